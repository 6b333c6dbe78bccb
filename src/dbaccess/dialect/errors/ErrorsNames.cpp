// Errors of names: objects, columns, types, schemas and functions missing, taken or not bound.

#include "dbaccess/dialect/errors/Errors.h"

namespace dialect::errors {

SqlError invalidObject(const QString& name)
{
    return error(native::InvalidObject, QStringLiteral("Invalid object name '%1'.").arg(name));
}

SqlError identifierTooLong(const QString& name)
{
    return error(103,
                 QStringLiteral("The identifier that starts with '%1' is too long. Maximum length is %2.")
                     .arg(name.left(kLongestIdentifier))
                     .arg(kLongestIdentifier));
}

SqlError databaseNotOnServer(const QString& database)
{
    return error(native::InvalidObject,
                 QStringLiteral("Invalid object name '%1.dbo'. The database does not exist.").arg(database));
}

SqlError databaseMissing(const QString& database)
{
    return error(native::DatabaseMissing,
                 QStringLiteral("Database '%1' does not exist. Make sure that the name is entered correctly.")
                     .arg(database));
}

SqlError cannotFindObject(int number, const QString& name)
{
    return error(number,
                 QStringLiteral("Cannot find the object \"%1\" because it does not exist or you do not "
                                "have permissions.")
                     .arg(name));
}

SqlError objectAlreadyExists(const QString& name)
{
    return error(2714, QStringLiteral("There is already an object named '%1' in the database.").arg(name));
}

SqlError undeclaredVariable(const QString& name, bool table)
{
    return error(table ? 1087 : 137,
                 QStringLiteral("Must declare the %1 variable \"%2\".")
                     .arg(table ? QLatin1String("table") : QLatin1String("scalar"), name));
}

SqlError cursorMissing(const QString& name)
{
    return error(16916, QStringLiteral("A cursor with the name '%1' does not exist.").arg(name));
}

SqlError cursorNotOpen()
{
    return error(16917, QStringLiteral("Cursor is not open."));
}

SqlError objectNotInDatabase(const QString& object, const QString& database)
{
    return error(15009,
                 QStringLiteral("The object '%1' does not exist in database '%2' or is invalid for this "
                                "operation.")
                     .arg(object, database));
}

SqlError renameTaken(const QString& name, const QString& kind)
{
    return error(15335, QStringLiteral("Error: The new name '%1' is already in use as a %2 name and would cause "
                                       "a duplicate that is not permitted.")
                            .arg(name, kind));
}

SqlError procedureNotFound(const QString& name)
{
    return error(2812, QStringLiteral("Could not find stored procedure '%1'.").arg(name));
}

SqlError principalMissing(const QString& verb, const QString& kind, const QString& name)
{
    return error(15151, QStringLiteral("Cannot %1 the %2 '%3', because it does not exist or you do not have "
                                       "permission.")
                            .arg(verb, kind, name));
}

SqlError schemaMissing(const QString& schema)
{
    return error(2760, QStringLiteral("The specified schema name \"%1\" either does not exist or you do not "
                                      "have permission to use it.")
                           .arg(schema));
}

SqlError schemaInUse(const QString& schema, const QString& object)
{
    return error(3729, QStringLiteral("Cannot drop schema '%1' because it is being referenced by object '%2'.")
                           .arg(schema, object));
}

SqlError cannotDrop(const QString& kind, const QString& name)
{
    return error(3701, QStringLiteral("Cannot drop the %1 '%2', because it does not exist or you "
                                      "do not have permission.")
                           .arg(kind, name));
}

SqlError notAConstraint(const QString& name)
{
    return error(3728, QStringLiteral("'%1' is not a constraint.").arg(name));
}

SqlError ambiguousTable(const QString& name)
{
    return error(8154, QStringLiteral("The table '%1' is ambiguous.").arg(name));
}

SqlError droppedColumnMissing(const QString& column, const QString& table)
{
    return error(native::AlteredColumnMissing,
                 QStringLiteral("ALTER TABLE DROP COLUMN failed because column '%1' does not exist in table '%2'.")
                     .arg(column, table));
}

SqlError alteredColumnMissing(const QString& column, const QString& table)
{
    return error(
        native::AlteredColumnMissing,
        QStringLiteral("ALTER TABLE ALTER COLUMN failed because column '%1' does not exist in table '%2'.")
            .arg(column, table));
}

SqlError invalidTriggerTable(const QString& table)
{
    return error(
        8197, QStringLiteral("The object '%1' does not exist or is invalid for this operation.").arg(table));
}

SqlError notASystemType(const QString& type)
{
    return error(243, QStringLiteral("Type %1 is not a defined system type.").arg(type));
}

SqlError invalidCollation(const QString& name)
{
    return error(448, QStringLiteral("Invalid collation '%1'.").arg(name));
}

SqlError collationConflict(const QString& left, const QString& right, const QString& operation)
{
    return error(468, QStringLiteral("Cannot resolve the collation conflict between \"%1\" and \"%2\" in the %3 "
                                     "operation.")
                          .arg(left, right, operation));
}

SqlError invalidColumnName(const QString& column)
{
    return error(207, QStringLiteral("Invalid column name '%1'.").arg(column));
}

SqlError ambiguousColumn(const QString& column)
{
    return error(209, QStringLiteral("Ambiguous column name '%1'.").arg(column));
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

SqlError tableOrObjectMissing(const QString& name)
{
    return error(
        2501, QStringLiteral("Cannot find a table or object with the name \"%1\". Check the system catalog.")
                  .arg(name));
}

SqlError indexExists(const QString& index, const QString& table)
{
    return error(1913,
                 QStringLiteral("The operation failed because an index or statistics with name '%1' already "
                                "exists on table '%2'.")
                     .arg(index, table));
}

SqlError hintedIndexMissing(const QString& index, const QString& table)
{
    return error(308, QStringLiteral("Index '%1' on table '%2' (specified in the FROM clause) does not exist.")
                          .arg(index, table));
}

SqlError columnNotPermitted(const QString& name)
{
    return error(128,
                 QStringLiteral("The name \"%1\" is not permitted in this context. Valid expressions are "
                                "constants, constant expressions, and (in some contexts) variables. Column "
                                "names are not permitted.")
                     .arg(name));
}

SqlError unknownType(int column, const QString& type)
{
    return error(2715, QStringLiteral("Column, parameter, or variable #%1: Cannot find data type %2.")
                           .arg(column)
                           .arg(type));
}

SqlError typeExists(const QString& name)
{
    return error(219,
                 QStringLiteral("The type '%1' already exists, or you do not have permission to create it.")
                     .arg(name));
}

SqlError typeMissing(const QString& name)
{
    return error(
        218,
        QStringLiteral("Cannot find the type '%1', because it does not exist or you do not have permission.")
            .arg(name));
}

SqlError columnOfTableType(const QString& column)
{
    return error(350, QStringLiteral("The column \"%1\" does not have a valid data type. A column cannot be of a "
                                     "user-defined table type.")
                          .arg(column));
}

SqlError unknownFunction(const QString& schema, const QString& name)
{
    return error(4121, QStringLiteral("Cannot find either column \"%1\" or the user-defined function or "
                                      "aggregate \"%1.%2\", or the name is ambiguous.")
                           .arg(schema, name));
}

} // namespace dialect::errors
