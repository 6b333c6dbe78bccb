/*
 * Builds every SqlError the dialect reports, each with a server-style native number, a message
 * text and, by default, SQL state 42000. The kReaches table tells callers how far a failure of a
 * given number reaches: its statement, the whole batch, or the batch before it starts. Helpers
 * also build the text of RAISERROR messages, map table variables to table names and back, and pack
 * an error into a text message and read it back out. Most builders just fill one message template
 * and pass it to error(), so the text and its number always travel together.
 */
#include "dbaccess/dialect/Errors.h"
#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/types/DateTexts.h"

namespace dialect::errors {

// Common constructor for every error below: it sets the number and text and always stamps SQL
// state 42000. Callers that need another state, as connectionNotOpen and statementTerminated do,
// overwrite sqlState after the call.
SqlError error(int number, const QString& text)
{
    SqlError e;
    e.native = number;
    e.sqlState = QStringLiteral("42000");
    e.description = text;
    return e;
}

// Uses the native::NestedTooDeeply constant, not the literal 217 that nestingTooDeep uses. So the
// two are told apart only by the values those constants hold.
SqlError nestedTooDeeply()
{
    return error(native::NestedTooDeeply,
                 QStringLiteral("Some part of your SQL statement is nested too deeply. "
                                "Rewrite the query or break it up into smaller queries."));
}

SqlError expressionTooComplex()
{
    return error(8632, QStringLiteral("Internal error: An expression services limit has been reached. Please look "
                                      "for potentially complex expressions in your query, and try to simplify "
                                      "them."));
}

SqlError syntaxNear(const QString& near)
{
    // The near text is put between the quotes as given, with no trimming or case change. This
    // differs from syntaxNearKeyword, which upper-cases its keyword.
    return error(native::SyntaxError, QStringLiteral("Incorrect syntax near '%1'.").arg(near));
}

SqlError syntaxNearKeyword(const QString& keyword)
{
    // The keyword is upper-cased, so "select" is reported as 'SELECT'; number 156 is listed as a
    // compile-time failure in kReaches.
    return error(156, QStringLiteral("Incorrect syntax near the keyword '%1'.").arg(keyword.toUpper()));
}

SqlError unclosedQuote(const QString& tail)
{
    return error(native::UnclosedQuote,
                 QStringLiteral("Unclosed quotation mark after the character string '%1'.").arg(tail));
}

SqlError invalidObject(const QString& name)
{
    return error(native::InvalidObject, QStringLiteral("Invalid object name '%1'.").arg(name));
}

// Shares the InvalidObject number with invalidObject, so reachOf treats a missing database here
// the same as a missing table: it ends the batch.
SqlError databaseNotOnServer(const QString& database)
{
    return error(native::InvalidObject,
                 QStringLiteral("Invalid object name '%1.dbo'. The database does not exist.").arg(database));
}

SqlError dateConversion()
{
    return error(native::DateConversion,
                 QStringLiteral("Conversion failed when converting date and/or time from character string."));
}

SqlError dateOutOfRange()
{
    return error(native::DateOutOfRange,
                 QStringLiteral("The conversion of a varchar data type to a datetime data "
                                "type resulted in an out-of-range value."));
}

SqlError invalidDateStyle(int style, const QString& type)
{
    return error(
        281, QStringLiteral("%1 is not a valid style number when converting from %2 to a character string.")
                 .arg(style)
                 .arg(type));
}

SqlError dateAddOverflow()
{
    return error(native::DateAddOverflow,
                 QStringLiteral("Adding a value to a 'datetime' column caused an overflow."));
}

SqlError dateNotConstructed()
{
    return error(289, QStringLiteral("Cannot construct data type date, some of the arguments have values which "
                                     "are not valid."));
}

// Chooses between the out-of-range and the conversion error for a text that could not be stored in
// a column of the declared type.
SqlError dateTextNotStored(const QString& text, const QString& declared)
{
    // Reduces the declared type to its lower-case base name. Example: " DateTime(3) " trims to
    // "DateTime(3)", the part before '(' is "DateTime", and that gives "datetime".
    const QString base = declared.trimmed().section(QLatin1Char('('), 0, 0).trimmed().toLower();
    // Only these two base types give the out-of-range error. Any other declared type, such as date
    // or datetime2, always gets the plain conversion error.
    const bool hasRange = base == QLatin1String("datetime") || base == QLatin1String("smalldatetime");
    // a day past the range in digits; a text of names is no date of the session's language
    return hasRange && looksLikeDate(text) && !namesAMonth(text) ? dateOutOfRange() : dateConversion();
}

SqlError databaseNotUpgraded(const QString& database, const QString& reason)
{
    return error(
        native::DatabaseNotUpgraded,
        QStringLiteral("Cannot open database '%1': it was written by an earlier build and could not be "
                       "brought up to this build's stored forms (%2). Nothing was changed; the next "
                       "open tries again.")
            .arg(database, reason));
}

SqlError nullsInAlteredColumn(const QString& column, const QString& table)
{
    return error(native::NullNotAllowed,
                 QStringLiteral("Cannot insert the value NULL into column '%1', table "
                                "'%2'; column does not allow nulls. UPDATE fails.")
                     .arg(column, table));
}

SqlError checkConflict()
{
    return error(native::ConstraintConflict,
                 QStringLiteral("The ALTER TABLE statement conflicted with the CHECK constraint."));
}

SqlError switchingDatabases(const QString& database)
{
    // Builds the text on the generic "not supported" message and adds a hint. Example: database
    // "Sales" gives "USE [Sales] is not supported on the embedded engine; three-part names reach
    // its tables".
    SqlError e = notOnEmbeddedEngine(QStringLiteral("USE [%1]").arg(database));
    e.description += QStringLiteral("; three-part names reach its tables");
    return e;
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

SqlError invalidDefaultColumn(const QString& column, const QString& table)
{
    return error(native::InvalidDefaultColumn,
                 QStringLiteral("Column '%1' in table '%2' is invalid for creating a default constraint.")
                     .arg(column, table));
}

SqlError defaultAlreadyBound()
{
    return error(native::DefaultAlreadyBound, QStringLiteral("Column already has a DEFAULT bound to it."));
}

SqlError nestedAggregate()
{
    return error(
        native::NestedAggregate,
        QStringLiteral("Cannot perform an aggregate function on an expression containing an aggregate or a "
                       "subquery."));
}

SqlError objectAlreadyExists(const QString& name)
{
    return error(native::ObjectExists,
                 QStringLiteral("There is already an object named '%1' in the database.").arg(name));
}

SqlError renameTaken(const QString& name, const QString& kind)
{
    return error(15335, QStringLiteral("Error: The new name '%1' is already in use as a %2 name and would cause "
                                       "a duplicate that is not permitted.")
                            .arg(name, kind));
}

SqlError unknownObjectType(const QString& kind)
{
    return error(343, QStringLiteral("Unknown object type '%1' used in a CREATE, DROP, or ALTER statement.")
                          .arg(kind));
}

SqlError procedureNotFound(const QString& name)
{
    return error(native::ProcedureNotFound,
                 QStringLiteral("Could not find stored procedure '%1'.").arg(name));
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
    return error(native::CannotDrop,
                 QStringLiteral("Cannot drop the %1 '%2', because it does not exist or you "
                                "do not have permission.")
                     .arg(kind, name));
}

SqlError notAConstraint(const QString& name)
{
    return error(native::NotAConstraint, QStringLiteral("'%1' is not a constraint.").arg(name));
}

SqlError primaryKeyExists(const QString& table)
{
    return error(1779, QStringLiteral("Table '%1' already has a primary key defined on it.").arg(table));
}

SqlError multiPartNotBound(const QString& name)
{
    return error(native::MultiPartNotBound,
                 QStringLiteral("The multi-part identifier \"%1\" could not be bound.").arg(name));
}

SqlError ambiguousTable(const QString& name)
{
    return error(8154, QStringLiteral("The table '%1' is ambiguous.").arg(name));
}

SqlError addedColumnNeedsNullOrDefault()
{
    return error(
        native::AddedColumnNeedsNullOrDefault,
        QStringLiteral("ALTER TABLE only allows columns to be added that can contain nulls, or have a "
                       "DEFAULT definition specified."));
}

SqlError topWithOffset()
{
    return error(10741, QStringLiteral("A TOP cannot be used in the same query or sub-query as an OFFSET."));
}

SqlError unpivotTypeConflict(const QString& column)
{
    return error(8167, QStringLiteral("The type of column \"%1\" conflicts with the type of other columns "
                                      "specified in the UNPIVOT list.")
                           .arg(column));
}

SqlError negativeOffset()
{
    return error(10742, QStringLiteral("The offset specified in an OFFSET clause may not be negative."));
}

SqlError fetchOfNoRows()
{
    return error(10744, QStringLiteral("The number of rows provided for a FETCH clause must be greater then zero."));
}

SqlError tiesWithoutOrder()
{
    return error(1062, QStringLiteral("The TOP N WITH TIES clause is not allowed without a corresponding ORDER BY "
                                      "clause."));
}

// Uses the same native number as alteredColumnMissing; only the DROP or ALTER in the text tells
// the two apart.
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
        native::InvalidTriggerTable,
        QStringLiteral("The object '%1' does not exist or is invalid for this operation.").arg(table));
}

SqlError divideByZero()
{
    return error(native::DivideByZero, QStringLiteral("Divide by zero error encountered."));
}

// Only tinyint and smallint get error 220 with the value in it. Every other type falls through to
// the generic arithmetic overflow, which does not show the value.
SqlError integerOverflow(const QString& type, qint64 value)
{
    // The name "integer" is shown as "int". Example: ("integer", 5000000000) gives "...converting
    // expression to data type int."
    if (type != QLatin1String("tinyint") && type != QLatin1String("smallint"))
        return arithmeticOverflow(type == QLatin1String("integer") ? QStringLiteral("int") : type);
    // Example: ("smallint", 40000) gives "Arithmetic overflow error for data type smallint, value
    // = 40000."
    return error(220, QStringLiteral("Arithmetic overflow error for data type %1, value = %2.")
                          .arg(type, QString::number(value)));
}

SqlError arithmeticOverflow(const QString& type)
{
    return error(
        native::ArithmeticOverflow,
        QStringLiteral("Arithmetic overflow error converting expression to data type %1.").arg(type));
}

SqlError valueNotConverted(const QString& value, const QString& type)
{
    return error(native::ValueConversion,
                 QStringLiteral("Conversion failed when converting the varchar value '%1' to data type %2.")
                     .arg(value, type));
}

SqlError guidNotConverted()
{
    return error(
        native::GuidConversion,
        QStringLiteral("Conversion failed when converting from a character string to uniqueidentifier."));
}

SqlError operandTypeClash(const QString& from, const QString& to)
{
    return error(206, QStringLiteral("Operand type clash: %1 is incompatible with %2").arg(from, to));
}

SqlError numericNotConverted()
{
    return error(native::NumericConversion, QStringLiteral("Error converting data type varchar to numeric."));
}

SqlError invalidMinusOperand(const QString& type)
{
    return invalidOperand(type, QStringLiteral("minus"));
}

SqlError negativeTop()
{
    return error(127, QStringLiteral("A TOP N value may not be negative."));
}

SqlError invalidTopCount()
{
    return error(1014, QStringLiteral("A TOP or FETCH clause contains an invalid value."));
}

SqlError invalidOperand(const QString& type, const QString& what)
{
    return error(8117, QStringLiteral("Operand data type %1 is invalid for %2 operator.").arg(type, what));
}

SqlError subqueryReturnedMany()
{
    return error(512,
                 QStringLiteral("Subquery returned more than 1 value. This is not permitted when the "
                                "subquery follows =, !=, <, <= , >, >= or when the subquery is used as an "
                                "expression."));
}

SqlError nullableKeyColumn(const QString& table)
{
    return error(
        native::NullableKeyColumn,
        QStringLiteral("Cannot define PRIMARY KEY constraint on nullable column in table '%1'.").arg(table));
}

// Uses the NumericConversion number, as numericNotConverted does, so both end the batch under
// kReaches; only the target type named in the text differs.
SqlError varcharNotConverted(const QString& type)
{
    return error(native::NumericConversion,
                 QStringLiteral("Error converting data type varchar to %1.").arg(type));
}

SqlError moneyNotConverted()
{
    return error(
        native::MoneyConversion,
        QStringLiteral("Cannot convert a char value to money. The char value has incorrect syntax."));
}

SqlError dateNotImplicit(const QString& type)
{
    return error(
        native::ImplicitConversion,
        QStringLiteral("Implicit conversion from data type datetime to %1 is not allowed. Use the CONVERT "
                       "function to run this query.")
            .arg(type));
}

SqlError numericOverflow(const QString& type)
{
    return error(native::ArithmeticOverflow,
                 QStringLiteral("Arithmetic overflow error converting numeric to data type %1.").arg(type));
}

SqlError invalidEscape(const QString& escape)
{
    return error(
        native::InvalidEscape,
        QStringLiteral("The invalid escape character \"%1\" was specified in a LIKE predicate.").arg(escape));
}

SqlError invalidLength(const QString& function)
{
    return error(native::InvalidLength,
                 QStringLiteral("Invalid length parameter passed to the %1 function.").arg(function));
}

// Example: ("SUBSTRING", 2, 3) gives "The SUBSTRING function requires 2 to 3 arguments."
SqlError argumentCount(const QString& function, int least, int most)
{
    return error(
        native::ArgumentCount,
        QStringLiteral("The %1 function requires %2 to %3 arguments.").arg(function).arg(least).arg(most));
}

SqlError invalidDateFirst(const QString& value)
{
    // the server writes the number it read, without the zeros before it
    bool number = false;
    // If the text parses as an integer it is rewritten through QString::number, so "007" is
    // reported as 7. Text that does not parse, such as "x", is echoed as given.
    const qint64 n = value.toLongLong(&number);
    return error(
        2742, QStringLiteral("SET DATEFIRST %1 is out of range.").arg(number ? QString::number(n) : value));
}

SqlError columnSetTwice(const QString& column)
{
    return error(
        native::ColumnSetTwice,
        QStringLiteral("The column name '%1' is specified more than once in the SET clause or column "
                       "list of an INSERT. A column cannot be assigned more than one value in the "
                       "same clause. Modify the clause to make sure that a column is updated only "
                       "once. If this statement updates or inserts columns into a view, column "
                       "aliasing can conceal the duplication in your code.")
            .arg(column));
}

SqlError viewNotUpdatable(const QString& view)
{
    return error(native::ViewNotUpdatable,
                 QStringLiteral("View or function '%1' is not updatable because the embedded engine changes "
                                "base tables only.")
                     .arg(view));
}

SqlError groupedViewNotUpdatable(const QString& view)
{
    return error(4403,
                 QStringLiteral("Cannot update the view or function '%1' because it contains aggregates, "
                                "or a DISTINCT or GROUP BY clause, or PIVOT or UNPIVOT operator.")
                     .arg(view));
}

SqlError modificationOfSeveralTables(const QString& view)
{
    return error(native::ViewNotUpdatable,
                 QStringLiteral("View or function '%1' is not updatable because the modification affects "
                                "multiple base tables.")
                     .arg(view));
}

SqlError derivedFieldNotUpdatable(const QString& view)
{
    return error(4406,
                 QStringLiteral("Update or insert of view or function '%1' failed because it contains a "
                                "derived or constant field.")
                     .arg(view));
}

SqlError invalidColumnName(const QString& column)
{
    return error(207, QStringLiteral("Invalid column name '%1'.").arg(column));
}

SqlError mergeNotTerminated()
{
    return error(10713, QStringLiteral("A MERGE statement must be terminated by a semi-colon (;)."));
}

SqlError mergeActionNotAllowed(const QString& action, const QString& clause)
{
    return error(10711, QStringLiteral(
                            "An action of type '%1' is not allowed in the '%2' clause of a MERGE statement.")
                            .arg(action, clause));
}

SqlError mergeChangesRowTwice()
{
    return error(8672, QStringLiteral(
                           "The MERGE statement attempted to UPDATE or DELETE the same row more than once. "
                           "This happens when a target row matches more than one source row. A MERGE "
                           "statement cannot UPDATE/DELETE the same row of the target table multiple times. "
                           "Refine the ON clause to ensure a target row matches at most one source row, or "
                           "use the GROUP BY clause to group the source rows."));
}

SqlError outputOfTriggeredTable(const QString& table)
{
    return error(334,
                 QStringLiteral("The target table '%1' of the DML statement cannot have any enabled triggers "
                                "if the statement contains an OUTPUT clause without INTO clause.")
                     .arg(table));
}

SqlError noTransactionToEnd(const QString& verb)
{
    // Only the exact upper-case "COMMIT" selects CommitWithoutBegin. Any other verb, including
    // lower-case "commit", gets the rollback number, while the text still shows the verb as
    // passed.
    return error(
        verb == QLatin1String("COMMIT") ? native::CommitWithoutBegin : native::RollbackWithoutBegin,
        QStringLiteral("The %1 TRANSACTION request has no corresponding BEGIN TRANSACTION.").arg(verb));
}

SqlError noTransactionToSave()
{
    return error(native::SaveWithoutTransaction,
                 QStringLiteral("Cannot issue SAVE TRANSACTION when there is no active transaction."));
}

SqlError noSavepointNamed(const QString& name)
{
    return error(
        native::NoSuchSavepoint,
        QStringLiteral("Cannot roll back %1. No transaction or savepoint of that name was found.").arg(name));
}

// Takes the failure by value and keeps its native number and SQL state; only the description
// grows. The whole flag picks which rollback sentence is added: the full one, or the one where the
// outer transaction stays open.
SqlError openTransactionRolledBack(SqlError failure, bool whole)
{
    failure.description +=
        whole ? QStringLiteral(" (3998) Uncommittable transaction is detected at the end of the batch. The "
                               "transaction is rolled back.")
              : QStringLiteral(" (3998) The transaction levels this batch began are rolled back; the "
                               "transaction open before it stays open.");
    return failure;
}

// Reported as a plain syntax error near the statement's first word, which makes it a compile-time
// failure under kReaches.
SqlError foreignTransactionStatement(const QString& first)
{
    return syntaxNear(first);
}

SqlError transactionOpenedBehindTheLayer()
{
    return error(
        native::NotOnEmbeddedEngine,
        QStringLiteral("The statement opened a transaction without BEGIN TRANSACTION on the embedded "
                       "engine; it was rolled back."));
}

SqlError uncommittableTransaction()
{
    return error(3930, QStringLiteral("The current transaction cannot be committed and cannot support "
                                      "operations that write to the log file. Roll back the transaction."));
}

// Makes the name of the table that backs a table variable. mid(1) drops the variable's first
// character, so the caller must pass the name with its leading '@'. Example: (3, "@rows") gives
// "#__tv3_rows".
QString tableVariableTable(int n, const QString& variable)
{
    return QStringLiteral("#__tv%1_%2").arg(n).arg(variable.mid(1));
}

QString duplicateKeyValue(const QString& value)
{
    return QStringLiteral(" The duplicate key value is (%1).").arg(value);
}

// Turns a backing-table name made by tableVariableTable back into the variable name for messages.
// Any other name is returned unchanged.
QString shownTableName(const QString& table)
{
    if (!table.startsWith(QLatin1String("#__tv")))
        return table;
    // The search starts at index 5, just past "#__tv", so the underscores of the prefix are
    // skipped. The first '_' after the counter's digits is the separator, because digits contain
    // none. Example: "#__tv12_my_t" finds '_' at 7 and gives "@my_t".
    const qsizetype mark = table.indexOf(QLatin1Char('_'), 5);
    return mark < 0 ? table : QLatin1Char('@') + table.mid(mark + 1);
}

SqlError transactionEndedInTrigger()
{
    return error(3609, QStringLiteral("The transaction ended in the trigger. The batch has been aborted."));
}

namespace {

// One row of kReaches: an error number and how far a failure with that number reaches.
struct ReachRow {
    int number;
    Reach reach;
};

// Every error not listed here ends only its statement.
constexpr ReachRow kReaches[] = {
    // Compilation: the batch never starts.
    {native::SyntaxError, Reach::Compile},
    {native::UnclosedQuote, Reach::Compile},
    {native::NestedAggregate, Reach::Compile},
    {156, Reach::Compile},   // incorrect syntax near a keyword
    {1033, Reach::Compile},  // ORDER BY in a derived table without TOP
    {1062, Reach::Compile},  // WITH TIES without ORDER BY
    {10741, Reach::Compile}, // TOP beside OFFSET
    {10742, Reach::Compile}, // a negative OFFSET
    {10744, Reach::Compile}, // FETCH of no rows
    {8167, Reach::Compile},  // UNPIVOT of columns of different types
    {170, Reach::Compile},
    {195, Reach::Compile},  // not a recognized built-in function
    {4121, Reach::Compile}, // no function of that two-part name
    {111, Reach::Compile},  // a module not first in its batch
    {343, Reach::Compile},  // CREATE of no kind of object the server has
    {134, Reach::Compile},  // a variable declared twice
    {137, Reach::Compile},  // a variable not declared
    {1087, Reach::Compile}, // a table variable not declared
    {141, Reach::Compile},  // a SELECT that assigns and returns rows
    {132, Reach::Compile},  // a label declared twice
    {133, Reach::Compile},  // a GOTO to no label
    {127, Reach::Compile},  // TOP of a negative number
    {4403, Reach::Compile}, // a change through a grouped view or common table expression
    {4406, Reach::Compile}, // a change of a computed column of one
    {10711, Reach::Compile}, // a MERGE clause's action it does not take
    {10713, Reach::Compile}, // a MERGE without its semicolon
    {3609, Reach::Batch},   // the transaction ended in a trigger
    {217, Reach::Batch},    // nesting past 32 levels
    // Conversions of values.
    {native::DateConversion, Reach::Batch},
    {native::DateOutOfRange, Reach::Batch},
    {native::ValueConversion, Reach::Batch},
    {native::NumericConversion, Reach::Batch},
    {native::GuidConversion, Reach::Batch},
    {8117, Reach::Batch}, // an operand's type the operator does not take, found as the batch is compiled
    // Arithmetic under ARITHABORT, which an ADO session has on.
    {native::ArithmeticOverflow, Reach::Batch},
    {native::DivideByZero, Reach::Batch},
    {native::DateAddOverflow, Reach::Batch},
    {220, Reach::Batch},
    {232, Reach::Batch},
    // A name missing when its statement runs (deferred name resolution).
    {native::InvalidObject, Reach::Batch},
    {207, Reach::Batch},
    {native::MultiPartNotBound, Reach::Batch},
    // Another session, or a database that can no longer be written or reached.
    {1205, Reach::Batch}, // deadlock victim: the transaction is rolled back too
    {1222, Reach::Batch},
    {3617, Reach::Batch}, // the client's attention (a command timeout, a cancel) ends the batch
    {823, Reach::Batch},
    {1105, Reach::Batch},
    {3906, Reach::Batch},
    {native::DatabaseNotUpgraded, Reach::Batch},
    {native::CannotOpenDatabase, Reach::Batch},
    {native::DatabaseMissing, Reach::Batch},
};

} // namespace

// Linear scan of kReaches in table order; the first row whose number matches decides the result.
Reach reachOf(int number)
{
    for (const ReachRow& row : kReaches)
        if (row.number == number)
            return row.reach;
    // Any number not in the table, including 0 or a user number above 50000, is treated as ending
    // only its own statement.
    return Reach::Statement;
}

// True exactly when reachOf falls back to Reach::Statement; both Compile and Batch rows make it
// false.
bool endsOnlyItsStatement(int number)
{
    return reachOf(number) == Reach::Statement;
}

// Decides whether execution of the rest of the batch must stop after an error with this number.
bool endsTheBatch(int number, bool raisedByRaiserror)
{
    // NotOnEmbeddedEngine is decided by the flag alone, before the table is consulted. raised()
    // and raisedWith() report with this same number, so a user's RAISERROR lets the batch go on,
    // while the engine's own refusals with that number stop it.
    if (number == native::NotOnEmbeddedEngine)
        return !raisedByRaiserror;
    return !endsOnlyItsStatement(number);
}

// Wraps a user message as an error with the NotOnEmbeddedEngine number, so endsTheBatch must be
// told it was raised by RAISERROR.
SqlError raised(const QString& message)
{
    // RAISERROR's message holds 2,047 characters: a longer one shows its first 2,044 and an ellipsis
    if (message.size() > 2047)
        return error(native::NotOnEmbeddedEngine, message.left(2044) + QLatin1String("..."));
    return error(native::NotOnEmbeddedEngine, message);
}

// Expands a RAISERROR-style format against values, starting at index first of the list. It returns
// either the formatted message or error 2786 when an argument's kind does not fit its specifier.
SqlError raisedWith(const QString& format, const QVariantList& values, int first)
{
    // Strings and byte arrays count as text; every other variant type counts as a number for the
    // type check below.
    const auto isText = [](const QVariant& v) {
        return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray;
    };
    QString out;
    int next = first;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        // Ordinary characters pass through, and so does a '%' that is the last character of the
        // format.
        if (c != QLatin1Char('%') || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        // "%%" writes one literal '%' and consumes no value.
        if (format[i + 1] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        // Skips the width, precision, flag and size characters of the specification. The character
        // that stops the scan is taken as the type, whatever it is.
        qsizetype j = i + 1;
        while (j < format.size() &&
               (format[j].isDigit() || QStringLiteral("-+ #.*lhI64").contains(format[j])))
            ++j;
        // A specification that runs to the end of the format with no type character is copied as
        // written, and the loop ends there.
        if (j >= format.size()) {
            out += format.mid(i);
            break;
        }
        const QChar type = format[j];
        // The 1-based position of the value within the substitution parameters, computed before
        // next advances; it is the number shown in error 2786.
        const int position = next - first + 1;
        // Values past the end of the list read as a null variant, so extra specifiers print
        // "(null)" instead of failing. Example: "%d of %d" with the single value 5 gives "5 of
        // (null)".
        const QVariant v = next < values.size() ? values[next++] : QVariant();
        // These specifiers want a number; every other type character wants text.
        const bool number = type == QLatin1Char('d') || type == QLatin1Char('i') ||
                            type == QLatin1Char('u') || type == QLatin1Char('x') ||
                            type == QLatin1Char('X') || type == QLatin1Char('o');
        // A null value passes any specifier. A number under %s, or a string under %d, stops the
        // formatting with error 2786. Example: "%s" with the integer 7 at position 1 reports
        // "substitution parameter 1".
        if (!v.isNull() && number == isText(v))
            return error(2786, QStringLiteral("The data type of substitution parameter %1 does not match the "
                                              "expected type of the format specification.")
                                   .arg(position));
        // Integer specifiers print the value in decimal through toLongLong.
        if (type == QLatin1Char('d') || type == QLatin1Char('i') || type == QLatin1Char('u'))
            out += v.isNull() ? QStringLiteral("(null)") : QString::number(v.toLongLong());
        else if (type == QLatin1Char('x') || type == QLatin1Char('X'))
            out += QString::number(v.toLongLong(), 16);
        else
            out += v.isNull() ? QStringLiteral("(null)") : v.toString();
        // Resumes after the type character; the loop's ++i then moves to the next character of the
        // format.
        i = j;
    }
    // Sends the finished text through raised(), so the 2047-character limit also applies to
    // formatted messages.
    return raised(out);
}

// Gives severity 14 to numbers 2601 and 2627 and 16 to every other number.
int severityOf(int number)
{
    // a duplicate key is the user's to mend
    return number == 2601 || number == 2627 ? 14 : 16;
}

SqlError messageNotFound(const QString& number, int severity, const QString& state)
{
    return error(
        native::MessageNotFound,
        QStringLiteral("Error %1, severity %2, state %3 was raised, but no message with that error number "
                       "was found in sys.messages. If error is larger than 50000, make sure the "
                       "user-defined message is added using sp_addmessage.")
            .arg(number)
            .arg(severity)
            .arg(state));
}

// Generic refusal: the caller names the feature and gets "<what> is not supported on the embedded
// engine" under NotOnEmbeddedEngine.
SqlError notOnEmbeddedEngine(const QString& what)
{
    return error(native::NotOnEmbeddedEngine,
                 QStringLiteral("%1 is not supported on the embedded engine").arg(what));
}

// what is read as UTF-8 and placed in parentheses after the fixed text.
SqlError layerFailure(const char* what)
{
    return error(
        native::NotOnEmbeddedEngine,
        QStringLiteral("The embedded engine could not run the statement (%1)").arg(QString::fromUtf8(what)));
}

SqlError variablesNotSupported()
{
    return error(native::NotOnEmbeddedEngine,
                 QStringLiteral("Variables are not supported on the embedded engine"));
}

SqlError databaseTriggersNotSupported()
{
    return error(native::NotOnEmbeddedEngine,
                 QStringLiteral("Database triggers are not supported on the embedded engine"));
}

// Appends a hint to the generic refusal, giving "CREATE LOGIN is not supported on the embedded
// engine; use sp_addlogin".
SqlError createLoginNotSupported()
{
    SqlError e = notOnEmbeddedEngine(QStringLiteral("CREATE LOGIN"));
    e.description += QStringLiteral("; use sp_addlogin");
    return e;
}

SqlError procedureNotRunnable(const QString& name)
{
    return error(
        native::NotOnEmbeddedEngine,
        QStringLiteral("The procedure '%1' is recorded but cannot run on the embedded engine.").arg(name));
}

// Borrows the SyntaxError number, so reachOf gives Compile and the batch never starts.
SqlError tableDefinitionFixed(const QString& table)
{
    return error(
        native::SyntaxError,
        QStringLiteral("The table definition of '%1' cannot be changed on the embedded engine.").arg(table));
}

SqlError connectionNotOpen(const QString& sqlState)
{
    SqlError e = error(native::NotOnEmbeddedEngine, QStringLiteral("The connection is not open."));
    // The caller's SQL state replaces the 42000 stamped by error().
    e.sqlState = sqlState;
    return e;
}

SqlError serverCatalogueUnusable(const QString& reason)
{
    return error(native::NotOnEmbeddedEngine,
                 QStringLiteral("The server catalogue cannot be used: %1").arg(reason));
}

SqlError passwordNotStored(const QString& login)
{
    return error(native::NotOnEmbeddedEngine,
                 QStringLiteral("The password of '%1' could not be stored.").arg(login));
}

SqlError renameNotSupported()
{
    return error(native::NotOnEmbeddedEngine,
                 QStringLiteral("sp_rename of this kind of object is not supported on the embedded engine"));
}

SqlError executeSqlParametersNotSupported()
{
    return error(native::NotOnEmbeddedEngine,
                 QStringLiteral("sp_executesql with parameters is not supported on the embedded engine"));
}

SqlError databaseAlreadyExists(const QString& name)
{
    return error(native::DatabaseExists,
                 QStringLiteral("Database '%1' already exists. Choose a different database name.").arg(name));
}

SqlError databaseFileNotCreated(const QString& name)
{
    return error(native::DatabaseNotCreated,
                 QStringLiteral("CREATE DATABASE failed. The file for '%1' could not be created.").arg(name));
}

SqlError databaseNameRefused(const QString& name, const QString& why)
{
    return error(
        native::DatabaseNotCreated,
        QStringLiteral("CREATE DATABASE failed. '%1' is not a database name of the embedded engine. %2")
            .arg(name, why));
}

SqlError databaseFileRefused(const QString& name, const QString& why)
{
    return error(native::CannotOpenDatabase,
                 QStringLiteral("Cannot open database \"%1\". %2").arg(name, why));
}

SqlError unknownLogin(const QString& login)
{
    return error(native::UnknownLogin,
                 QStringLiteral("'%1' is not a valid login or you do not have permission.").arg(login));
}

SqlError unknownUser(const QString& user)
{
    return error(native::UnknownUser,
                 QStringLiteral("User '%1' does not exist in the current database.").arg(user));
}

// With detail set, the message also points to sys.databases; the number is the same either way.
SqlError unknownDatabase(const QString& database, bool detail)
{
    QString text =
        QStringLiteral("The database '%1' does not exist. Supply a valid database name.").arg(database);
    if (detail)
        text += QStringLiteral(" To see available databases, use sys.databases.");
    return error(native::UnknownDatabase, text);
}

SqlError unknownDatabaseRole(const QString& role)
{
    return error(native::UnknownDatabaseRole,
                 QStringLiteral("The role '%1' does not exist in the current database.").arg(role));
}

SqlError userAlreadyExists(const QString& user)
{
    return error(
        native::UserExists,
        QStringLiteral("User, group, or role '%1' already exists in the current database.").arg(user));
}

SqlError userPasswordOutsideContainedDatabase()
{
    return error(33233,
                 QStringLiteral("You can only create a user with a password in a contained database."));
}

SqlError loginAlreadyExists(const QString& login)
{
    return error(native::LoginExists, QStringLiteral("The server principal '%1' already exists.").arg(login));
}

SqlError loginHasOtherUser()
{
    return error(native::LoginHasUser,
                 QStringLiteral("The login already has an account under a different user name."));
}

SqlError ambiguousRename(const QString& kind)
{
    // An empty kind adds nothing, so the text reads "@objtype is wrong". Otherwise the kind is
    // shown in parentheses, as in "@objtype (INDEX) is wrong".
    const QString claimed = kind.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(kind);
    return error(
        native::AmbiguousRename,
        QStringLiteral("Either the parameter @objname is ambiguous or the claimed @objtype%1 is wrong.")
            .arg(claimed));
}

SqlError notAServerRole(const QString& role)
{
    return error(native::NotAServerRole, QStringLiteral("'%1' is not a fixed server role.").arg(role));
}

SqlError unknownRoleMember(const QString& member)
{
    return error(native::UnknownRoleMember,
                 QStringLiteral("User or role '%1' does not exist in this database.").arg(member));
}

namespace {
// Prefix shared by functionMessage and fromFunctionMessage. A message that starts with it is taken
// to carry an error number before ": ".
const QLatin1String kFunctionTag("Msg ");
} // namespace

SqlError identityInsertOff(const QString& table)
{
    return error(544, QStringLiteral("Cannot insert explicit value for identity column in table '%1' when "
                                     "IDENTITY_INSERT is set to OFF.")
                          .arg(table));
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
                           .arg(table));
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

SqlError unknownLanguage(const QString& name)
{
    return error(2740,
                 QStringLiteral("SET LANGUAGE failed because '%1' is not an official language name or a "
                                "language alias on this SQL Server.")
                     .arg(name));
}

SqlError invalidDateOrder(const QString& name)
{
    return error(2741, QStringLiteral("SET DATEFORMAT date order '%1' is invalid.").arg(name));
}

// Packs an error as "Msg <number>: <description>" in UTF-8; only the number and text are kept.
// Example: native 547 with text "x" gives "Msg 547: x".
QByteArray functionMessage(const SqlError& e)
{
    return (kFunctionTag + QString::number(e.native) + QLatin1String(": ") + e.description).toUtf8();
}

// Reverses functionMessage. It returns false, leaving *e untouched, when the message is not in
// that form. On success the rebuilt error has SQL state 42000 whatever the packed one had.
bool fromFunctionMessage(const QString& message, SqlError* e)
{
    if (!message.startsWith(kFunctionTag))
        return false;
    // Looks for the first ": " after the prefix; a colon inside the number part would end the
    // number early.
    const qsizetype colon = message.indexOf(QLatin1String(": "), kFunctionTag.size());
    bool number = false;
    // A missing separator gives colon -1, and the number is left unparsed. "Msg : x" gives an
    // empty number text, and toInt fails. Both cases return false below.
    const int native =
        colon > 0 ? message.mid(kFunctionTag.size(), colon - kFunctionTag.size()).toInt(&number) : 0;
    if (!number)
        return false;
    *e = error(native, message.mid(colon + 2));
    return true;
}

// %2 appears twice in the template, and the single multi-argument arg() fills both with the column
// name.
SqlError columnHasDependents(const QString& object, const QString& column, const QString& verb)
{
    return error(5074, QStringLiteral("The object '%1' is dependent on column '%2'. ALTER TABLE %3 COLUMN %2 "
                                      "failed because one or more objects access this column.")
                           .arg(object, column, verb));
}

SqlError dataTruncated()
{
    return error(8152, QStringLiteral("String or binary data would be truncated."));
}

// Overrides the state with 01000 instead of 42000, while the number stays 3621.
SqlError statementTerminated()
{
    SqlError e = error(3621, QStringLiteral("The statement has been terminated."));
    e.sqlState = QStringLiteral("01000");
    return e;
}

SqlError multipleIdentities(const QString& table)
{
    return error(2744, QStringLiteral("Multiple identity columns specified for table '%1'. Only one identity "
                                      "column per table is allowed.")
                           .arg(table));
}

// The table name is always shown under dbo. An empty column drops the ", column '...'" part.
// Example: ("INSERT", "FOREIGN KEY", "fk", "db", "t", "") gives "...in database \"db\", table
// \"dbo.t\"."
SqlError keyConflict(const char* statement, const char* kind, const QString& name, const QString& database,
                     const QString& table, const QString& column)
{
    return error(
        native::ConstraintConflict,
        QStringLiteral("The %1 statement conflicted with the %2 constraint \"%3\". The conflict occurred "
                       "in database \"%4\", table \"dbo.%5\"%6.")
            .arg(QLatin1String(statement), QLatin1String(kind), name, database, table,
                 column.isEmpty() ? QString() : QStringLiteral(", column '%1'").arg(column)));
}

SqlError referencedTable(const QString& table)
{
    return error(
        3726,
        QStringLiteral("Could not drop object 'dbo.%1' because it is referenced by a FOREIGN KEY constraint.")
            .arg(table));
}

SqlError invalidReferencedTable(const QString& key, const QString& table)
{
    return error(1767, QStringLiteral("Foreign key '%1' references invalid table '%2'.").arg(key, table));
}

SqlError constraintMissing(const QString& name)
{
    return error(4917, QStringLiteral("Constraint '%1' does not exist.").arg(name));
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

// Number 217 is listed in kReaches as ending the whole batch, not just the statement that went too
// deep.
SqlError nestingTooDeep()
{
    return error(217, QStringLiteral("Maximum stored procedure, function, trigger, or view nesting level "
                                     "exceeded (limit 32)."));
}

SqlError joinedTextTooLong()
{
    return error(9829,
                 QStringLiteral("STRING_AGG aggregation result exceeded the limit of 8000 bytes. Use LOB "
                                "types to avoid result truncation."));
}

// %1 appears twice, so the schema shows both as the lone column name and as the first part of
// "schema.name". Number 4121 is a compile-time failure in kReaches.
SqlError unknownFunction(const QString& schema, const QString& name)
{
    return error(4121, QStringLiteral("Cannot find either column \"%1\" or the user-defined function or "
                                      "aggregate \"%1.%2\", or the name is ambiguous.")
                           .arg(schema, name));
}

// Number 1033 is listed in kReaches as a compile-time failure, so a batch with this error never
// starts.
SqlError orderByInTableExpression()
{
    return error(1033, QStringLiteral("The ORDER BY clause is invalid in views, inline functions, derived "
                                      "tables, subqueries, and common table expressions, unless TOP, OFFSET or "
                                      "FOR XML is also specified."));
}

} // namespace dialect::errors
