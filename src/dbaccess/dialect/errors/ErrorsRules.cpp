// Errors of rules, defaults and statistics: a value a bound rule refuses, a rule or default still bound, the
// names sp_bindrule and sp_bindefault cannot find, and a column CREATE STATISTICS cannot find.

#include "dbaccess/dialect/errors/Errors.h"

namespace dialect::errors {

SqlError ruleConflict(const QString& database, const QString& table, const QString& column)
{
    return error(
        513, QStringLiteral("A column insert or update conflicts with a rule imposed by a previous CREATE "
                            "RULE statement. The statement was terminated. The conflict occurred in "
                            "database '%1', table '%2', column '%3'.")
                 .arg(database, table, column));
}

SqlError ruleBound(const QString& rule, const QString& kind)
{
    return error(3716,
                 QStringLiteral("The rule '%1' cannot be dropped because it is bound to one or more %2.")
                     .arg(rule, kind));
}

SqlError defaultBound(const QString& name, const QString& kind)
{
    return error(3716,
                 QStringLiteral("The default '%1' cannot be dropped because it is bound to one or more %2.")
                     .arg(name, kind));
}

SqlError defaultMissing(const QString& name)
{
    return error(15016, QStringLiteral("The default '%1' does not exist.").arg(name));
}

SqlError statisticsColumnMissing(const QString& column)
{
    return error(1911, QStringLiteral("Column name '%1' does not exist in the target table or view.").arg(column));
}

SqlError ruleMissing(const QString& rule)
{
    return error(15017, QStringLiteral("The rule '%1' does not exist.").arg(rule));
}

SqlError typeOrColumnMissing(const QString& name)
{
    return error(15148, QStringLiteral("The data type or table column '%1' does not exist or you do not have "
                                       "permission.")
                            .arg(name));
}

} // namespace dialect::errors
