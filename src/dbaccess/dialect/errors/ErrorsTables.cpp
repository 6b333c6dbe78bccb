// Errors of tables as their definitions keep them: keys, constraints, defaults, identities, dependents.

#include "dbaccess/dialect/errors/Errors.h"

namespace dialect::errors {

SqlError nullsInAlteredColumn(const QString& column, const QString& table)
{
    return error(native::NullNotAllowed,
                 QStringLiteral("Cannot insert the value NULL into column '%1', table "
                                "'%2'; column does not allow nulls. UPDATE fails.")
                     .arg(column, table));
}

SqlError nullsInAddedColumn(const QString& column, const QString& table)
{
    return error(native::NullNotAllowed,
                 QStringLiteral("Cannot insert the value NULL into column '%1', table "
                                "'%2'; column does not allow nulls. ALTER TABLE fails.")
                     .arg(column, table));
}

SqlError checkConflict()
{
    return error(native::ConstraintConflict,
                 QStringLiteral("The ALTER TABLE statement conflicted with the CHECK constraint."));
}

SqlError invalidDefaultColumn(const QString& column, const QString& table)
{
    return error(1752,
                 QStringLiteral("Column '%1' in table '%2' is invalid for creating a default constraint.")
                     .arg(column, table));
}

SqlError defaultAlreadyBound()
{
    return error(1781, QStringLiteral("Column already has a DEFAULT bound to it."));
}

SqlError primaryKeyExists(const QString& table)
{
    return error(1779, QStringLiteral("Table '%1' already has a primary key defined on it.").arg(table));
}

SqlError addedColumnNeedsNullOrDefault()
{
    return error(
        4901, QStringLiteral("ALTER TABLE only allows columns to be added that can contain nulls, or have a "
                             "DEFAULT definition specified."));
}

SqlError nullableKeyColumn(const QString& table)
{
    return error(
        8111,
        QStringLiteral("Cannot define PRIMARY KEY constraint on nullable column in table '%1'.").arg(table));
}

QString duplicateKeyValue(const QString& value)
{
    return QStringLiteral(" The duplicate key value is (%1).").arg(value);
}

SqlError duplicateKeyIgnored()
{
    return error(3604, QStringLiteral("Duplicate key was ignored."));
}

SqlError uniqueIndexDuplicates(const QString& table, const QString& index, const QString& value)
{
    return error(1505,
                 QStringLiteral("The CREATE UNIQUE INDEX statement terminated because a duplicate key was "
                                "found for the object name '%1' and the index name '%2'.")
                         .arg(qualifiedTableName(table), index) +
                     (value.isNull() ? QString() : duplicateKeyValue(value)));
}

SqlError identityInsertOff(const QString& table)
{
    return error(544, QStringLiteral("Cannot insert explicit value for identity column in table '%1' when "
                                     "IDENTITY_INSERT is set to OFF.")
                          .arg(table));
}

SqlError identityDefault()
{
    return error(339, QStringLiteral("DEFAULT or NULL are not allowed as explicit identity values."));
}

SqlError identityValueMissing(const QString& table)
{
    return error(545,
                 QStringLiteral("Explicit value must be specified for identity column in table '%1' either "
                                "when IDENTITY_INSERT is set to ON or when a replication user is inserting "
                                "into a NOT FOR REPLICATION identity column.")
                     .arg(table));
}

SqlError identityNeedsColumnList(const QString& table)
{
    return error(8101, QStringLiteral("An explicit value for the identity column in table '%1' can only be "
                                      "specified when a column list is used and IDENTITY_INSERT is ON.")
                           .arg(table));
}

SqlError noIdentityColumn(const QString& table)
{
    return error(8106, QStringLiteral("Table '%1' does not have the identity property. Cannot perform SET "
                                      "operation.")
                           .arg(qualifiedTableName(table)));
}

SqlError identityInsertElsewhere(const QString& onTable, const QString& table)
{
    return error(8107, QStringLiteral("IDENTITY_INSERT is already ON for table '%1'. Cannot perform SET "
                                      "operation for table '%2'.")
                           .arg(onTable, table));
}

SqlError notIdentityTable(const QString& table)
{
    return error(7997, QStringLiteral("'%1' does not contain an identity column.").arg(table));
}

SqlError columnHasDependents(const QString& object, const QString& column, const QString& verb)
{
    return error(5074, QStringLiteral("The object '%1' is dependent on column '%2'. ALTER TABLE %3 COLUMN %2 "
                                      "failed because one or more objects access this column.")
                           .arg(object, column, verb));
}

SqlError multipleIdentities(const QString& table)
{
    return error(2744, QStringLiteral("Multiple identity columns specified for table '%1'. Only one identity "
                                      "column per table is allowed.")
                           .arg(table));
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

SqlError invalidReferencedTable(const QString& key, const QString& table)
{
    return error(1767, QStringLiteral("Foreign key '%1' references invalid table '%2'.").arg(key, table));
}

SqlError constraintMissing(const QString& name)
{
    return error(4917, QStringLiteral("Constraint '%1' does not exist.").arg(name));
}

} // namespace dialect::errors
