// Errors of names: objects, columns, types, schemas and functions missing, taken or not bound.

#include "dbaccess/dialect/errors/Errors.h"

namespace dialect::errors {

SqlError identifierTooLong(const QString& name)
{
    return error(103,
                 QStringLiteral("The identifier that starts with '%1' is too long. Maximum length is %2.")
                     .arg(name.left(kLongestIdentifier))
                     .arg(kLongestIdentifier));
}

SqlError cannotFindObject(int number, const QString& name)
{
    return error(number,
                 QStringLiteral("Cannot find the object \"%1\" because it does not exist or you do not "
                                "have permissions.")
                     .arg(name));
}

SqlError undeclaredVariable(const QString& name, bool table)
{
    return error(table ? 1087 : 137,
                 QStringLiteral("Must declare the %1 variable \"%2\".")
                     .arg(table ? QLatin1String("table") : QLatin1String("scalar"), name));
}

QString tableVariableTable(int n, const QString& variable)
{
    return QStringLiteral("#__tv%1_%2").arg(n).arg(variable.mid(1));
}

QString shownTableName(const QString& table)
{
    if (!table.startsWith(QLatin1String("#__tv")))
        return table;
    const qsizetype mark = table.indexOf(QLatin1Char('_'), 5);
    return mark < 0 ? table : QLatin1Char('@') + table.mid(mark + 1);
}

QString qualifiedTableName(const QString& table)
{
    const QString shown = shownTableName(table);
    return shown.contains(QLatin1Char('.')) ? shown : QLatin1String("dbo.") + shown;
}

} // namespace dialect::errors
