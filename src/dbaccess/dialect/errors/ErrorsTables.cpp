// Errors of tables as their definitions keep them: keys, constraints, defaults, identities, dependents.

#include "dbaccess/dialect/errors/Errors.h"

namespace dialect::errors {

QString duplicateKeyValue(const QString& value)
{
    return QStringLiteral(" The duplicate key value is (%1).").arg(value);
}

SqlError uniqueIndexDuplicates(const QString& table, const QString& index, const QString& value)
{
    return error(1505,
                 QStringLiteral("The CREATE UNIQUE INDEX statement terminated because a duplicate key was "
                                "found for the object name '%1' and the index name '%2'.")
                         .arg(qualifiedTableName(table), index) +
                     (value.isNull() ? QString() : duplicateKeyValue(value)));
}

SqlError noIdentityColumn(const QString& table)
{
    return error(8106, QStringLiteral("Table '%1' does not have the identity property. Cannot perform SET "
                                      "operation.")
                           .arg(qualifiedTableName(table)));
}

SqlError keyConflict(const char* statement, const char* kind, const QString& name, const QString& database,
                     const QString& table, const QString& column)
{
    return error(
        native::ConstraintConflict,
        QStringLiteral("The %1 statement conflicted with the %2 constraint \"%3\". The conflict occurred "
                       "in database \"%4\", table \"%5\"%6.")
            .arg(QLatin1String(statement), QLatin1String(kind), name, database, qualifiedTableName(table),
                 column.isEmpty() ? QString() : QStringLiteral(", column '%1'").arg(column)));
}

SqlError referencedTable(const QString& table)
{
    return error(3726, QStringLiteral(
                           "Could not drop object '%1' because it is referenced by a FOREIGN KEY constraint.")
                           .arg(qualifiedTableName(table)));
}

} // namespace dialect::errors
