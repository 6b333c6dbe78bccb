#pragma once

// The errors the T-SQL layer reports itself, with SQL Server's native numbers and texts, so that
// callers reading the error collection see what the server would have said. An error of a number and a text
// that only takes values is a Message here; one whose number or text depends on more is a function, written
// by family in the Errors*.cpp file its section names.

#include "dbaccess/dialect/SqliteTsql.h"

namespace dialect::errors {

namespace native {
constexpr int SyntaxError = 102;
constexpr int SyntaxNearKeyword = 156;
constexpr int NestedAggregate = 130;
constexpr int UnclosedQuote = 105;
constexpr int InvalidObject = 208;
constexpr int DateConversion = 241;
constexpr int DateOutOfRange = 242;
constexpr int DateAddOverflow = 517;
constexpr int ValueConversion = 245;
constexpr int NullNotAllowed = 515;
constexpr int ConstraintConflict = 547;
constexpr int DatabaseMissing = 911;
constexpr int DatabaseNotUpgraded = kDatabaseNotUpgradedNative; // 946
constexpr int CannotOpenDatabase = 4060;
constexpr int ObjectNotFound = 1088;
constexpr int TableNotFound = 4902;
constexpr int AlteredColumnMissing = 4924;
constexpr int NumericConversion = 8114;
constexpr int GuidConversion = 8169;
constexpr int ArithmeticOverflow = 8115;
constexpr int DivideByZero = 8134;
constexpr int NotOnEmbeddedEngine = 50000; // a form this layer cannot run
// The server's principals and databases.
constexpr int DatabaseNotCreated = 1802;
constexpr int LoginExists = 15025;
} // namespace native

// ---- The table itself (Errors.cpp): an error of a number, how far each number reaches, the severity, and
// errors carried through SQLite's function messages.

// An error of a native number with SQLSTATE 42000.
SqlError error(int number, const QString& text);
// A message holds 2,047 characters: a longer one shows its first 2,044 and an ellipsis.
constexpr qsizetype kMessageCharacters = 2047;
SqlError withinMessage(SqlError e);

// An error of a number and a text alone, as the server's table of messages keeps it: the values it is given
// take the text's places %1, %2, ... in order. Called as a function of those values.
template <typename... Values> struct Message {
    int number;
    const char16_t* text;

    SqlError operator()(const Values&... values) const
    {
        const QStringView written(text);
        if constexpr (sizeof...(Values) == 0)
            return error(number, QString::fromRawData(written.data(), written.size()));
        else
            return error(number, written.arg(shown(values)...));
    }

private:
    static const QString& shown(const QString& value) { return value; }
    static QString shown(qint64 value) { return QString::number(value); }
};

// How far an error reaches in a batch, as SQL Server (XACT_ABORT OFF, ARITHABORT ON) decides it.
enum class Reach {
    Statement, // the statement is undone and the batch goes on (@@ERROR holds the number)
    Batch,     // the batch ends there; what ran before it stays
    Compile,   // found when the batch is compiled: none of it runs
};

// The reach of a native number. Most errors end only their statement; the few that end the batch or stop its
// compilation are listed in one table. A user error (50000, RAISERROR's) ends only its statement.
Reach reachOf(int number);

// Whether an error ends only the statement that raised it and lets the batch go on.
bool endsOnlyItsStatement(int number);

// Whether an error met while a batch runs on the embedded engine ends it: its reach says so, or it is the
// layer's own refusal of a form it cannot run (50000 not raised by RAISERROR), after which the batch cannot
// go on as written.
bool endsTheBatch(int number, bool raisedByRaiserror);

// The severity SQL Server gives an error it raises itself (ERROR_SEVERITY()).
int severityOf(int number);

// A duplicate key of a constraint (2627) or a unique index (2601).
inline bool duplicateKey(int number)
{
    return number == 2601 || number == 2627;
}

// An error raised inside a function registered on SQLite travels as SQLite's error text; these write it
// with its native number and read it back.
QByteArray functionMessage(const SqlError& e);
bool fromFunctionMessage(const QString& message, SqlError* e);

// ---- A batch's text and statements the server does not compile (ErrorsSyntax.cpp).

// How deep statements may stand in one another (BEGIN ... END, IF, WHILE, TRY, an IF's BEGIN a level of
// its own): every recursive reader and runner of statements stops there with 191, far above any real script
// and far below the stack of any thread (a level takes a few KB of it in a Debug build; expressions
// stop at the engine's own depth of 1000, with the same 191).
constexpr int kNestingLimit = 128;

// A statement or expression nested deeper than kNestingLimit.
inline constexpr Message<> nestedTooDeeply{191, u"Some part of your SQL statement is nested too deeply. "
                                                u"Rewrite the query or break it up into smaller queries."};

// How deep the server lets CASE expressions stand in one another; one deeper is 125.
constexpr int kCaseNestingLimit = 10;
SqlError casesNestedTooDeeply();

// How many names and constants the server takes in one expression; one more is 8632.
constexpr size_t kExpressionOperandLimit = 65535;
inline constexpr Message<> expressionTooComplex{
    8632, u"Internal error: An expression services limit has been reached. Please look for potentially "
          u"complex expressions in your query, and try to simplify them."};
inline constexpr Message<QString> syntaxNear{native::SyntaxError, u"Incorrect syntax near '%1'."};

// 156: a keyword where the statement needs something else (SELECT FROM ...), named in upper case.
SqlError syntaxNearKeyword(const QString& keyword);
inline constexpr Message<QString> unclosedQuote{native::UnclosedQuote,
                                                u"Unclosed quotation mark after the character string '%1'."};
// A text that ends inside a quote (105, naming its last characters) or inside a /* comment (113).
SqlError unterminated(const QString& text, bool openComment);
inline constexpr Message<> nestedAggregate{
    native::NestedAggregate,
    u"Cannot perform an aggregate function on an expression containing an aggregate or a subquery."};
// 8120 (select list) or 8121 (HAVING): a grouped query names `column` outside aggregates and its GROUP BY.
SqlError ungroupedColumn(const QString& column, bool having);

// CREATE, DROP or ALTER of a kind of object the server has none of.
inline constexpr Message<QString> unknownObjectType{
    343, u"Unknown object type '%1' used in a CREATE, DROP, or ALTER statement."};

// The row limits of a query the server does not compile: TOP beside OFFSET (10741), a negative OFFSET
// (10742), FETCH of no rows (10744), WITH TIES without ORDER BY (1062).
inline constexpr Message<> topWithOffset{
    10741, u"A TOP cannot be used in the same query or sub-query as an OFFSET."};
inline constexpr Message<> negativeOffset{10742,
                                          u"The offset specified in an OFFSET clause may not be negative."};
inline constexpr Message<> fetchOfNoRows{
    10744, u"The number of rows provided for a FETCH clause must be greater then zero."};
inline constexpr Message<> tiesWithoutOrder{
    1062, u"The TOP N WITH TIES clause is not allowed without a corresponding ORDER BY clause."};
// A column UNPIVOT lists whose type is not the first listed column's.
inline constexpr Message<QString> unpivotTypeConflict{
    8167,
    u"The type of column \"%1\" conflicts with the type of other columns specified in the UNPIVOT list."};
// TOP (-1) as written
inline constexpr Message<> negativeTop{127, u"A TOP N value may not be negative."};
inline constexpr Message<QString, int, int> argumentCount{189,
                                                          u"The %1 function requires %2 to %3 arguments."};
// 8144 (too many) or 313 (too few): arguments a procedure or function of fixed parameters is given.
SqlError wrongArgumentCount(const QString& function, bool tooMany);
inline constexpr Message<QString> columnSetTwice{
    264, u"The column name '%1' is specified more than once in the SET clause or column list of an INSERT. A "
         u"column cannot be assigned more than one value in the same clause. Modify the clause to make sure "
         u"that a column is updated only once. If this statement updates or inserts columns into a view, "
         u"column aliasing can conceal the duplication in your code."};

// A change through a view or common table expression that the server cannot send to one table's columns: 4403
// (aggregates, DISTINCT, GROUP BY), 4405 (several tables), 4406 (a computed column).
inline constexpr Message<QString> groupedViewNotUpdatable{
    4403,
    u"Cannot update the view or function '%1' because it contains aggregates, or a DISTINCT or GROUP BY "
    u"clause, or PIVOT or UNPIVOT operator."};
inline constexpr Message<QString> modificationOfSeveralTables{
    4405, u"View or function '%1' is not updatable because the modification affects multiple base tables."};
inline constexpr Message<QString> derivedFieldNotUpdatable{
    4406,
    u"Update or insert of view or function '%1' failed because it contains a derived or constant field."};
// A row an INSERT or UPDATE through a view WITH CHECK OPTION writes is one the view would not show.
inline constexpr Message<> checkOptionFailed{
    550,
    u"The attempted insert or update failed because the target view either specifies WITH CHECK OPTION "
    u"or spans a view that specifies WITH CHECK OPTION and one or more rows resulting from the operation "
    u"did not qualify under the CHECK OPTION constraint."};
// A view, derived table or common table expression (%2) that shows two columns of one name.
inline constexpr Message<QString, QString> columnShownTwice{
    8156, u"The column '%1' was specified multiple times for '%2'."};

// MERGE: 10713 without its closing semicolon; 10711 an action its clause does not take ("INSERT", "WHEN
// MATCHED"); 8672 a target row that more than one source row would change.
inline constexpr Message<> mergeNotTerminated{10713,
                                              u"A MERGE statement must be terminated by a semi-colon (;)."};
inline constexpr Message<QString, QString> mergeActionNotAllowed{
    10711, u"An action of type '%1' is not allowed in the '%2' clause of a MERGE statement."};
inline constexpr Message<> mergeChangesRowTwice{
    8672, u"The MERGE statement attempted to UPDATE or DELETE the same row more than once. This happens when "
          u"a target row matches more than one source row. A MERGE statement cannot UPDATE/DELETE the same "
          u"row of the target table multiple times. Refine the ON clause to ensure a target row matches at "
          u"most one source row, or use the GROUP BY clause to group the source rows."};

// OUTPUT without INTO changing a table with enabled triggers, found when the batch compiles.
inline constexpr Message<QString> outputOfTriggeredTable{
    334, u"The target table '%1' of the DML statement cannot have any enabled triggers if the statement "
         u"contains an OUTPUT clause without INTO clause."};

// 102: one of SQLite's own transaction statements, which would open or end a transaction the layer does not
// count.
SqlError foreignTransactionStatement(const QString& first);

// Procedures, functions, triggers or views nested past 32 levels
inline constexpr Message<> nestingTooDeep{
    217, u"Maximum stored procedure, function, trigger, or view nesting level exceeded (limit 32)."};

// ORDER BY in a view, derived table, subquery or common table expression without TOP or OFFSET
inline constexpr Message<> orderByInTableExpression{
    1033,
    u"The ORDER BY clause is invalid in views, inline functions, derived tables, subqueries, and common "
    u"table expressions, unless TOP, OFFSET or FOR XML is also specified."};

// ---- Sequences (ErrorsSequences.cpp).

// 11700-11706 of a sequence's options, 11728 of one that has handed out its last number.
SqlError sequenceOptions(int number, const QString& sequence);
// A value out of the range of the sequence's type.
inline constexpr Message<QString> sequenceArgumentValue{
    11708, u"An invalid value was specified for argument '%1' for the given data type."};
// 11709 (CREATE with RESTART) and 11710 (ALTER with START WITH).
SqlError sequenceArgumentNotHere(bool alter);

// ---- Rules, defaults and statistics.

// A value written to a column that the column's rule refuses (table: schema.name).
inline constexpr Message<QString, QString, QString> ruleConflict{
    513, u"A column insert or update conflicts with a rule imposed by a previous CREATE RULE statement. The "
         u"statement was terminated. The conflict occurred in database '%1', table '%2', column '%3'."};
// DROP RULE of a rule bound to a column or a type.
inline constexpr Message<QString, QString> ruleBound{
    3716, u"The rule '%1' cannot be dropped because it is bound to one or more %2."};
// CREATE STATISTICS of a column the table does not have.
inline constexpr Message<QString> statisticsColumnMissing{
    1911, u"Column name '%1' does not exist in the target table or view."};
// sp_bindrule of a rule that does not exist.
inline constexpr Message<QString> ruleMissing{15017, u"The rule '%1' does not exist."};
// DROP DEFAULT of a default bound to a column or a type.
inline constexpr Message<QString, QString> defaultBound{
    3716, u"The default '%1' cannot be dropped because it is bound to one or more %2."};
// sp_bindefault of a default that does not exist.
inline constexpr Message<QString> defaultMissing{15016, u"The default '%1' does not exist."};
// sp_bindrule or sp_unbindrule of a name that is no table column and no alias type.
inline constexpr Message<QString> typeOrColumnMissing{
    15148, u"The data type or table column '%1' does not exist or you do not have permission."};

// ---- Names of objects, columns, types, schemas and functions (ErrorsNames.cpp).

// The table that holds the table variable `variable` (@t, lower case), the `n`th of its batch or module, and
// the name a message gives a table: the variable's own for such a table.
QString tableVariableTable(int n, const QString& variable);
QString shownTableName(const QString& table);
// The same with its schema, as the messages that name a table with one show it: dbo.t, s.t.
QString qualifiedTableName(const QString& table);
inline constexpr Message<QString> invalidObject{native::InvalidObject, u"Invalid object name '%1'."};
// 103: a name longer than the server's names may be.
inline constexpr qsizetype kLongestIdentifier = 128;
SqlError identifierTooLong(const QString& name);
inline constexpr Message<QString> databaseNotOnServer{
    native::InvalidObject, u"Invalid object name '%1.dbo'. The database does not exist."};
inline constexpr Message<QString> databaseMissing{
    native::DatabaseMissing, u"Database '%1' does not exist. Make sure that the name is entered correctly."};
SqlError cannotFindObject(int number, const QString& name); // 1088, 4902
inline constexpr Message<QString> objectAlreadyExists{
    2714, u"There is already an object named '%1' in the database."};

// sp_rename's new name is taken (%2: "object", "COLUMN", "INDEX").
inline constexpr Message<QString, QString> renameTaken{
    15335, u"Error: The new name '%1' is already in use as a %2 name and would cause a duplicate that is not "
           u"permitted."};
inline constexpr Message<QString> procedureNotFound{2812, u"Could not find stored procedure '%1'."};
inline constexpr Message<QString, QString> cannotDrop{
    3701, u"Cannot drop the %1 '%2', because it does not exist or you do not have permission."};

// %1 ("drop", "alter", "add") of a schema, user, role or principal (%2) the database has none of.
inline constexpr Message<QString, QString, QString> principalMissing{
    15151, u"Cannot %1 the %2 '%3', because it does not exist or you do not have permission."};

// An object made in a schema the database has none of.
inline constexpr Message<QString> schemaMissing{
    2760, u"The specified schema name \"%1\" either does not exist or you do not have permission to use it."};

// DROP SCHEMA of a schema that still holds an object.
inline constexpr Message<QString, QString> schemaInUse{
    3729, u"Cannot drop schema '%1' because it is being referenced by object '%2'."};
inline constexpr Message<QString> notAConstraint{3728, u"'%1' is not a constraint."};

// An UPDATE's or DELETE's target names a table its FROM clause holds more than once.
inline constexpr Message<QString> ambiguousTable{8154, u"The table '%1' is ambiguous."};
inline constexpr Message<QString, QString> alteredColumnMissing{
    native::AlteredColumnMissing,
    u"ALTER TABLE ALTER COLUMN failed because column '%1' does not exist in table '%2'."};

// 4924: ALTER TABLE ... DROP COLUMN of a column the table lacks.
inline constexpr Message<QString, QString> droppedColumnMissing{
    native::AlteredColumnMissing,
    u"ALTER TABLE DROP COLUMN failed because column '%1' does not exist in table '%2'."};
inline constexpr Message<QString> invalidTriggerTable{
    8197, u"The object '%1' does not exist or is invalid for this operation."};
inline constexpr Message<QString> invalidColumnName{207, u"Invalid column name '%1'."};
inline constexpr Message<QString> ambiguousColumn{209, u"Ambiguous column name '%1'."};
inline constexpr Message<QString> tableOrObjectMissing{
    2501, u"Cannot find a table or object with the name \"%1\". Check the system catalog."};
inline constexpr Message<QString, QString> indexExists{
    1913,
    u"The operation failed because an index or statistics with name '%1' already exists on table '%2'."};
// A table hint naming an index its table does not have.
inline constexpr Message<QString, QString> hintedIndexMissing{
    308, u"Index '%1' on table '%2' (specified in the FROM clause) does not exist."};
inline constexpr Message<int, QString> unknownType{
    2715, u"Column, parameter, or variable #%1: Cannot find data type %2."};
// CAST or CONVERT to a name that is none of the server's own types (an alias type's included).
inline constexpr Message<QString> notASystemType{243, u"Type %1 is not a defined system type."};
// COLLATE with a name that is none of the server's collations.
inline constexpr Message<QString> invalidCollation{448, u"Invalid collation '%1'."};
// A comparison of texts of two columns' collations, neither named by a COLLATE clause.
inline constexpr Message<QString, QString, QString> collationConflict{
    468, u"Cannot resolve the collation conflict between \"%1\" and \"%2\" in the %3 operation."};
// A set operation's column (%4 from 1) whose branches bring two columns' collations, none named by COLLATE.
inline constexpr Message<QString, QString, QString, qint64> setColumnCollationConflict{
    451, u"Cannot resolve collation conflict between \"%1\" and \"%2\" in %3 operator occurring in SELECT "
         u"statement column %4."};
// A column named in a default.
inline constexpr Message<QString> columnNotPermitted{
    128, u"The name \"%1\" is not permitted in this context. Valid expressions are constants, constant "
         u"expressions, and (in some contexts) variables. Column names are not permitted."};
inline constexpr Message<QString> typeExists{
    219, u"The type '%1' already exists, or you do not have permission to create it."};
inline constexpr Message<QString> typeMissing{
    218, u"Cannot find the type '%1', because it does not exist or you do not have permission."};
inline constexpr Message<QString> columnOfTableType{
    350,
    u"The column \"%1\" does not have a valid data type. A column cannot be of a user-defined table type."};

// 137, or 1087 for a name where a table stands: a variable the batch or module does not declare.
SqlError undeclaredVariable(const QString& name, bool table = false);
// 16916 and 16917: a cursor of no such name, one not open.
inline constexpr Message<QString> cursorMissing{16916, u"A cursor with the name '%1' does not exist."};
inline constexpr Message<> cursorNotOpen{16917, u"Cursor is not open."};
// A system procedure's object the database has none of (or none of the kind it takes).
inline constexpr Message<QString, QString> objectNotInDatabase{
    15009, u"The object '%1' does not exist in database '%2' or is invalid for this operation."};

// A function name that is none of the server's built-ins.
inline constexpr Message<QString> unknownBuiltIn{195, u"'%1' is not a recognized built-in function name."};
// A two-part function name that names no function
inline constexpr Message<QString, QString> unknownFunction{
    4121,
    u"Cannot find either column \"%1\" or the user-defined function or aggregate \"%1.%2\", or the name "
    u"is ambiguous."};

// ---- Conversions, dates, arithmetic and functions' arguments (ErrorsValues.cpp).

inline constexpr Message<> dateConversion{
    native::DateConversion, u"Conversion failed when converting date and/or time from character string."};

// A text of a date's shape that names no day (242).
inline constexpr Message<> dateOutOfRange{
    native::DateOutOfRange,
    u"The conversion of a varchar data type to a datetime data type resulted in an out-of-range value."};

// 517: DATEADD past datetime's range.
inline constexpr Message<> dateAddOverflow{native::DateAddOverflow,
                                           u"Adding a value to a 'datetime' column caused an overflow."};

// DATEFROMPARTS of a year, month and day that name no date.
inline constexpr Message<> dateNotConstructed{
    289, u"Cannot construct data type date, some of the arguments have values which are not valid."};

// A CONVERT style the server has none of for a date type's text.
inline constexpr Message<int, QString> invalidDateStyle{
    281, u"%1 is not a valid style number when converting from %2 to a character string."};

inline constexpr Message<> divideByZero{native::DivideByZero, u"Divide by zero error encountered."};
inline constexpr Message<QString> arithmeticOverflow{
    native::ArithmeticOverflow, u"Arithmetic overflow error converting expression to data type %1."};

// 220: an integer value past a tinyint's or smallint's range, as the server names it with the value; 8115 for
// another type.
SqlError integerOverflow(const QString& type, qint64 value);           // "int", "bigint"
SqlError valueNotConverted(const QString& value, const QString& type); // 245: "int"
inline constexpr Message<> numericNotConverted{native::NumericConversion,
                                               u"Error converting data type varchar to numeric."};
// A text that reads as no number of the type (%1: "float").
inline constexpr Message<QString> varcharNotConverted{native::NumericConversion,
                                                      u"Error converting data type varchar to %1."};
inline constexpr Message<> moneyNotConverted{
    235, u"Cannot convert a char value to money. The char value has incorrect syntax."};
inline constexpr Message<> guidNotConverted{
    native::GuidConversion,
    u"Conversion failed when converting from a character string to uniqueidentifier."};
// A uniqueidentifier into a text shorter than its 36 characters.
inline constexpr Message<> guidTextTooShort{
    8170, u"Insufficient result space to convert uniqueidentifier value to char."};

// A value of a type the other cannot take ("int", "uniqueidentifier").
inline constexpr Message<QString, QString> operandTypeClash{
    206, u"Operand type clash: %1 is incompatible with %2"};
// A conversion the server makes of no value of the type, even under TRY_CONVERT ("int", "date").
inline constexpr Message<QString, QString> conversionNotAllowed{
    529, u"Explicit conversion from data type %1 to %2 is not allowed."};

// 8117: unary minus of a text or a date (`type` "varchar", "datetime").
SqlError invalidMinusOperand(const QString& type);
// An arithmetic operator between types it does not take (a sql_variant not converted); %3 "add",
// "subtract", "multiply", "divide", "modulo".
inline constexpr Message<QString, QString, QString> incompatibleOperands{
    402, u"The data types %1 and %2 are incompatible in the %3 operator."};
// A TOP count that is negative or NULL when it runs.
inline constexpr Message<> invalidTopCount{1014, u"A TOP or FETCH clause contains an invalid value."};

// An operand type the operator or aggregate (%2: "sum", "avg") does not take.
inline constexpr Message<QString, QString> invalidOperand{
    8117, u"Operand data type %1 is invalid for %2 operator."};
// An argument of a type the function does not take (%2 from 1, %3 "len", "left").
inline constexpr Message<QString, int, QString> invalidArgumentType{
    8116, u"Argument data type %1 is invalid for argument %2 of %3 function."};

// A subquery used as an expression gave more than one row.
inline constexpr Message<> subqueryReturnedMany{
    512, u"Subquery returned more than 1 value. This is not permitted when the subquery follows =, !=, <, <= "
         u", >, >= or when the subquery is used as an expression."};

// A date value into a number column, which the server converts only when told to.
inline constexpr Message<QString> dateNotImplicit{257,
                                                  u"Implicit conversion from data type datetime to %1 is not "
                                                  u"allowed. Use the CONVERT function to run this query."};
// A value past its type's range (%1: "numeric", "money").
inline constexpr Message<QString> numericOverflow{
    native::ArithmeticOverflow, u"Arithmetic overflow error converting numeric to data type %1."};
inline constexpr Message<QString> invalidEscape{
    506, u"The invalid escape character \"%1\" was specified in a LIKE predicate."};
// %1: "substring".
inline constexpr Message<QString> invalidLength{536, u"Invalid length parameter passed to the %1 function."};
SqlError invalidDateFirst(const QString& value); // 2742: outside 1..7
inline constexpr Message<QString> unknownLanguage{2740,
                                                  u"SET LANGUAGE failed because '%1' is not an official "
                                                  u"language name or a language alias on this SQL Server."};
inline constexpr Message<QString> invalidDateOrder{2741, u"SET DATEFORMAT date order '%1' is invalid."};
inline constexpr Message<> dataTruncated{8152, u"String or binary data would be truncated."};

// 3621, informational (SQLSTATE 01000): the note that follows a truncation that ended its statement
SqlError statementTerminated();

// STRING_AGG of a type that is no max type past 8,000 bytes
inline constexpr Message<> joinedTextTooLong{9829,
                                             u"STRING_AGG aggregation result exceeded the limit of 8000 "
                                             u"bytes. Use LOB types to avoid result truncation."};

// A function's argument the server does not take: a culture (9818), a percentile (1031), a text PARSE cannot
// read (9819: text, type, culture), a count of arguments (174), a parameter's type (214).
inline constexpr Message<QString> cultureNotSupported{
    9818, u"The culture parameter '%1' provided in the function call is not supported."};
inline constexpr Message<> invalidPercent{1031, u"Percent values must be between 0 and 100."};
inline constexpr Message<QString, QString, QString> parseFailed{
    9819, u"Error converting string value '%1' into data type %2 using culture '%3'."};
inline constexpr Message<QString, int> functionArgumentCount{174,
                                                             u"The %1 function requires %2 argument(s)."};
inline constexpr Message<QString, QString> parameterOfType{214,
                                                           u"Procedure expects parameter '%1' of type '%2'."};

// ---- Tables as their definitions keep them: keys, constraints, defaults, identities (ErrorsTables.cpp).

// The end of a duplicate key's text (2627, 2601) that names the key's value ("3", "3, abc").
QString duplicateKeyValue(const QString& value);
// 3604, a message: an INSERT skipped rows whose key a key WITH (IGNORE_DUP_KEY = ON) held already.
inline constexpr Message<> duplicateKeyIgnored{3604, u"Duplicate key was ignored."};
// 1505: a unique index (or key) made over rows that hold one key twice; `value` as duplicateKeyValue shows it
// (empty: not shown).
SqlError uniqueIndexDuplicates(const QString& table, const QString& index, const QString& value);
inline constexpr Message<QString, QString> nullsInAlteredColumn{
    native::NullNotAllowed,
    u"Cannot insert the value NULL into column '%1', table '%2'; column does not allow nulls. UPDATE fails."};
// 515 of an added NOT NULL column whose default gives a row NULL.
inline constexpr Message<QString, QString> nullsInAddedColumn{
    native::NullNotAllowed, u"Cannot insert the value NULL into column '%1', table '%2'; column does not "
                            u"allow nulls. ALTER TABLE fails."};
inline constexpr Message<> checkConflict{native::ConstraintConflict,
                                         u"The ALTER TABLE statement conflicted with the CHECK constraint."};
inline constexpr Message<QString, QString> invalidDefaultColumn{
    1752, u"Column '%1' in table '%2' is invalid for creating a default constraint."};
inline constexpr Message<> defaultAlreadyBound{1781, u"Column already has a DEFAULT bound to it."};

// ADD PRIMARY KEY on a table that has one.
inline constexpr Message<QString> primaryKeyExists{1779,
                                                   u"Table '%1' already has a primary key defined on it."};
inline constexpr Message<> addedColumnNeedsNullOrDefault{
    4901, u"ALTER TABLE only allows columns to be added that can contain nulls, or have a DEFAULT definition "
          u"specified."};

// ALTER TABLE ... ADD PRIMARY KEY on a column that allows NULL.
inline constexpr Message<QString> nullableKeyColumn{
    8111, u"Cannot define PRIMARY KEY constraint on nullable column in table '%1'."};
inline constexpr Message<QString> identityInsertOff{
    544,
    u"Cannot insert explicit value for identity column in table '%1' when IDENTITY_INSERT is set to OFF."};
inline constexpr Message<> identityDefault{339,
                                           u"DEFAULT or NULL are not allowed as explicit identity values."};
inline constexpr Message<QString> identityValueMissing{
    545, u"Explicit value must be specified for identity column in table '%1' either when IDENTITY_INSERT is "
         u"set to ON or when a replication user is inserting into a NOT FOR REPLICATION identity column."};
inline constexpr Message<QString> identityNeedsColumnList{
    8101, u"An explicit value for the identity column in table '%1' can only be specified when a column list "
          u"is used and IDENTITY_INSERT is ON."};
SqlError noIdentityColumn(const QString& table); // 8106
inline constexpr Message<QString, QString> identityInsertElsewhere{
    8107, u"IDENTITY_INSERT is already ON for table '%1'. Cannot perform SET operation for table '%2'."};
inline constexpr Message<QString> notIdentityTable{7997, u"'%1' does not contain an identity column."};

// 5074 and 4922 of ALTER TABLE ALTER or DROP COLUMN
inline constexpr Message<QString, QString, QString> columnHasDependents{
    5074, u"The object '%1' is dependent on column '%2'. ALTER TABLE %3 COLUMN %2 failed because one or more "
          u"objects access this column."};
inline constexpr Message<QString> multipleIdentities{
    2744,
    u"Multiple identity columns specified for table '%1'. Only one identity column per table is allowed."};

// Constraints enforced. 547: `statement` INSERT, UPDATE, DELETE or ALTER TABLE; `kind` FOREIGN KEY, REFERENCE
// (the referenced table's side) or CHECK; `table` and `column` where the conflict is (the column named only
// for a key of one).
SqlError keyConflict(const char* statement, const char* kind, const QString& name, const QString& database,
                     const QString& table, const QString& column);
SqlError referencedTable(const QString& table); // 3726
inline constexpr Message<QString, QString> invalidReferencedTable{
    1767, u"Foreign key '%1' references invalid table '%2'."};
inline constexpr Message<QString> constraintMissing{4917, u"Constraint '%1' does not exist."};

// ---- Transactions and RAISERROR (ErrorsTransactions.cpp).

// 3902 or 3903: `verb` is "COMMIT" or "ROLLBACK".
SqlError noTransactionToEnd(const QString& verb);

// SAVE TRANSACTION outside a transaction.
inline constexpr Message<> noTransactionToSave{
    628, u"Cannot issue SAVE TRANSACTION when there is no active transaction."};

// ROLLBACK TRANSACTION of a name that is neither the transaction's nor a savepoint's.
inline constexpr Message<QString> noSavepointNamed{
    6401, u"Cannot roll back %1. No transaction or savepoint of that name was found."};

// `failure` ended a batch that had begun a transaction, which was then rolled back (3998 says so): the whole
// transaction, or only the levels the batch began inside one that stays open.
SqlError openTransactionRolledBack(SqlError failure, bool whole);

// 50000: a statement left SQLite in a transaction no BEGIN TRANSACTION began; it was rolled back.
inline constexpr Message<> transactionOpenedBehindTheLayer{
    native::NotOnEmbeddedEngine, u"The statement opened a transaction without BEGIN TRANSACTION on the "
                                 u"embedded engine; it was rolled back."};

// A write or COMMIT in a transaction that can only be rolled back (XACT_STATE() -1).
inline constexpr Message<> uncommittableTransaction{
    3930, u"The current transaction cannot be committed and cannot support operations that write to the log "
          u"file. Roll back the transaction."};

// A ROLLBACK in a trigger ended the transaction, and with it the batch.
inline constexpr Message<> transactionEndedInTrigger{
    3609, u"The transaction ended in the trigger. The batch has been aborted."};

// 50000: RAISERROR's own message.
SqlError raised(const QString& message);

// RAISERROR's message with `values` from `first` on put in its printf places; 2786 when a value's type does
// not fit its place (a text for %d, a number for %s).
SqlError raisedWith(const QString& format, const QVariantList& values, int first);

// RAISERROR of a message number the server does not hold (18054).
inline constexpr Message<QString, int, QString> messageNotFound{
    18054, u"Error %1, severity %2, state %3 was raised, but no message with that error number was found in "
           u"sys.messages. If error is larger than 50000, make sure the user-defined message is added using "
           u"sp_addmessage."};

// ---- Procedural T-SQL: variables, labels, calls, THROW, cursors and application locks.

inline constexpr Message<QString> variableDeclaredTwice{
    134, u"The variable name '%1' has already been declared. "
         u"Variable names must be unique within a query batch or "
         u"stored procedure."};
inline constexpr Message<> assignmentWithRetrieval{
    141, u"A SELECT statement that assigns a value to a variable must "
         u"not be combined with data-retrieval operations."};
inline constexpr Message<QString> labelDeclaredTwice{
    132, u"The label '%1' has already been declared. Label names "
         u"must be unique within a query batch or stored procedure."};
inline constexpr Message<QString> labelMissing{
    133, u"A GOTO statement references the label '%1' but the label has not been declared."};
// The first statement of a batch CREATE of a module (%1 %2: "CREATE PROCEDURE") must be.
inline constexpr Message<QString, QString> moduleNotFirst{
    111, u"'%1 %2' must be the first statement in a query batch."};
// A parameter passed by place after one passed by name (%1: its number).
inline constexpr Message<int> namedParametersAfter{
    119,
    u"Must pass parameter number %1 and subsequent parameters as '@name = value'. After the form '@name = "
    u"value' has been used, all subsequent parameters must be passed in the form '@name = value'."};
inline constexpr Message<QString, QString> notAParameter{8145, u"%1 is not a parameter for procedure %2."};
inline constexpr Message<QString> parameterSuppliedTwice{8143,
                                                         u"Parameter '%1' was supplied multiple times."};
inline constexpr Message<QString> parameterNotOutput{
    8162,
    u"The formal parameter \"%1\" was not declared as an OUTPUT parameter, but the actual parameter passed "
    u"in requested output."};
inline constexpr Message<QString, QString> parameterNotSupplied{
    201, u"Procedure or function '%1' expects parameter '%2', which was not supplied."};
// A module that ended with another @@TRANCOUNT than it began with (%1 before, %2 after).
inline constexpr Message<int, int> tranCountMismatch{
    266, u"Transaction count after EXECUTE indicates a mismatching number of BEGIN and COMMIT statements. "
         u"Previous count = %1, current count = %2."};
inline constexpr Message<int> throwNumberOutOfRange{
    35100,
    u"Error number %1 in the THROW statement is outside the valid range. Specify an error number in the "
    u"valid range of 50000 to 2147483647."};
inline constexpr Message<> rethrowOutsideCatch{
    10704, u"To rethrow an error, a THROW statement must be used inside a CATCH block."};
inline constexpr Message<QString> cursorExists{16915, u"A cursor with the name '%1' already exists."};
inline constexpr Message<> cursorAlreadyOpen{16905, u"The cursor is already open."};
inline constexpr Message<> cursorReadOnly{16929, u"The cursor is READ ONLY."};
inline constexpr Message<> rowNotFetched{16930, u"The requested row is not in the fetch buffer."};
inline constexpr Message<QString> cursorVariableEmpty{
    16950, u"The variable '%1' does not currently have a cursor allocated to it."};
inline constexpr Message<> fetchTargetsMismatch{
    16924,
    u"Cursorfetch: The number of variables declared in the INTO list must match that of selected columns."};
inline constexpr Message<QString> invalidAppLockParameter{
    1228, u"An invalid parameter \"%1\" was passed to the application lock function or procedure."};
inline constexpr Message<> appLockWithoutTransaction{
    1226, u"You attempted to acquire a transactional application lock without an active transaction."};
inline constexpr Message<QString, QString> appLockNotHeld{
    1223, u"Cannot release the application lock (Database Principal: '%1', Resource: '%2') because it is not "
          u"currently held."};

// ---- System procedures: sp_helptext, extended properties, roles.

inline constexpr Message<> otherDatabaseQualifier{
    15250, u"The database name component of the object qualifier must be the name of the current database."};
inline constexpr Message<QString> notATable{15218, u"Object '%1' is not a table."};
inline constexpr Message<QString> computedColumnMissing{15645, u"Column '%1' does not exist."};
inline constexpr Message<QString> notAComputedColumn{15646, u"Column '%1' is not a computed column."};
inline constexpr Message<QString> noTextForObject{15197, u"There is no text for object '%1'."};
inline constexpr Message<> roleHasMembers{
    15144, u"The role has members. It must be empty before it can be dropped."};
inline constexpr Message<QString> invalidProcedureOption{
    15600, u"An invalid parameter or option was specified for procedure '%1'."};
inline constexpr Message<QString> propertyPlaceInvalid{
    15135,
    u"Object is invalid. Extended properties are not permitted on '%1', or the object does not exist."};
inline constexpr Message<QString, QString> propertyExists{
    15233, u"Property cannot be added. Property '%1' already exists for '%2'."};
inline constexpr Message<QString, QString> propertyMissing{
    15217, u"Property cannot be updated or deleted. Property '%1' does not exist for '%2'."};

// ---- What the embedded engine does not do; the server's databases, logins, users and roles
// (ErrorsServer.cpp).

// 946: a database an earlier build wrote could not be brought to this build's stored forms at its open.
inline constexpr Message<QString, QString> databaseNotUpgraded{
    native::DatabaseNotUpgraded,
    u"Cannot open database '%1': it was written by an earlier build and could not be brought up to this "
    u"build's stored forms (%2). Nothing was changed; the next open tries again."};

// 50000: USE of another database of this server; a connection of the embedded engine stays in its own.
SqlError switchingDatabases(const QString& database);

// 50000: what the embedded engine does not do.
inline constexpr Message<QString> notOnEmbeddedEngine{native::NotOnEmbeddedEngine,
                                                      u"%1 is not supported on the embedded engine"};
inline constexpr Message<> variablesNotSupported{native::NotOnEmbeddedEngine,
                                                 u"Variables are not supported on the embedded engine"};
inline constexpr Message<> databaseTriggersNotSupported{
    native::NotOnEmbeddedEngine, u"Database triggers are not supported on the embedded engine"};
SqlError createLoginNotSupported();
inline constexpr Message<QString> tableDefinitionFixed{
    native::SyntaxError, u"The table definition of '%1' cannot be changed on the embedded engine."};
SqlError connectionNotOpen(const QString& sqlState);

// 50000: a change through a view of one table, which the server makes and SQLite does not.
SqlError viewNotUpdatable(const QString& view);
bool isViewNotUpdatable(const SqlError& e);
// 50000: the layer itself failed on a statement (what it threw).
SqlError layerFailure(const char* what);
// Memory a statement asked for could not be had; it ends the batch.
inline constexpr Message<> outOfMemory{
    701, u"There is insufficient system memory in resource pool 'default' to run this query."};
inline constexpr Message<QString> serverCatalogueUnusable{native::NotOnEmbeddedEngine,
                                                          u"The server catalogue cannot be used: %1"};
inline constexpr Message<QString> passwordNotStored{native::NotOnEmbeddedEngine,
                                                    u"The password of '%1' could not be stored."};
inline constexpr Message<> renameNotSupported{
    native::NotOnEmbeddedEngine, u"sp_rename of this kind of object is not supported on the embedded engine"};
inline constexpr Message<> executeSqlParametersNotSupported{
    native::NotOnEmbeddedEngine, u"sp_executesql with parameters is not supported on the embedded engine"};
inline constexpr Message<QString> databaseAlreadyExists{
    1801, u"Database '%1' already exists. Choose a different database name."};
inline constexpr Message<QString> databaseFileNotCreated{
    native::DatabaseNotCreated, u"CREATE DATABASE failed. The file for '%1' could not be created."};
// nothing created
inline constexpr Message<QString, QString> databaseNameRefused{
    native::DatabaseNotCreated,
    u"CREATE DATABASE failed. '%1' is not a database name of the embedded engine. %2"};

// A database file refused where others may write (a link, another user's file): %2 says why.
inline constexpr Message<QString, QString> databaseFileRefused{native::CannotOpenDatabase,
                                                               u"Cannot open database \"%1\". %2"};
inline constexpr Message<QString> unknownLogin{15007,
                                               u"'%1' is not a valid login or you do not have permission."};
inline constexpr Message<QString> unknownUser{15008, u"User '%1' does not exist in the current database."};

// `detail` adds the hint sp_addlogin gives; sp_defaultdb says less.
SqlError unknownDatabase(const QString& database, bool detail);
inline constexpr Message<QString> unknownDatabaseRole{
    15014, u"The role '%1' does not exist in the current database."};
inline constexpr Message<QString> userAlreadyExists{
    15023, u"User, group, or role '%1' already exists in the current database."};

// CREATE USER ... WITH PASSWORD, which only a contained database takes.
inline constexpr Message<> userPasswordOutsideContainedDatabase{
    33233, u"You can only create a user with a password in a contained database."};
inline constexpr Message<QString> loginAlreadyExists{native::LoginExists,
                                                     u"The server principal '%1' already exists."};
inline constexpr Message<> loginHasOtherUser{
    15063, u"The login already has an account under a different user name."};

// `kind` is the claimed @objtype as the message shows it ("COLUMN"), or empty.
SqlError ambiguousRename(const QString& kind);
inline constexpr Message<QString> notAServerRole{15402, u"'%1' is not a fixed server role."};
inline constexpr Message<QString> unknownRoleMember{15410,
                                                    u"User or role '%1' does not exist in this database."};

} // namespace dialect::errors
