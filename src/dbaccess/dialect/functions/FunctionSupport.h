#pragma once

// What the T-SQL functions registered on every connection share: argument and result helpers, the date
// texts, and each family's functions, which Functions.cpp lists in its table.

#include "dbaccess/dialect/errors/Errors.h"
#include "dbaccess/dialect/functions/Functions.h"
#include "dbaccess/dialect/schema/Constraints.h"
#include "dbaccess/dialect/types/DateTexts.h"
#include "dbaccess/dialect/types/ExactDecimal.h"
#include "dbaccess/dialect/types/NumberText.h"
#include "dbaccess/dialect/types/NumberTypes.h"
#include "dbaccess/dialect/types/SessionOptions.h"
#include "dbaccess/dialect/types/StoredValue.h"
#include "dbaccess/dialect/types/StoredVariant.h"
#include "dbaccess/dialect/types/TypeFacts.h"

#include <QDateTime>
#include <QLocale>

#include <sqlite3.h>

#include <utility>

namespace dialect::functions {

struct FunctionData {
    ServerContext context;
    std::shared_ptr<const SessionOptions> options;
    std::shared_ptr<ConstraintCatalogue> constraints = std::make_shared<ConstraintCatalogue>();
};

// A wide value (types/ExactDecimal.h) reads as its decimal text.
QString argText(sqlite3_value* v);
// Whether `v` is a wide value, and which.
bool isWide(sqlite3_value* v, Decimal* out = nullptr);
// The decimal a number holds as SQLite carries it: an integer, a double (its shortest text) or a wide
// value; false for texts, other blobs and NULL.
bool numberDecimal(sqlite3_value* v, Decimal* out);
// An exact result as SQLite carries it: the double when it holds the value, else a bigint when it is
// whole and in range, else its wide form.
void resultDecimal(sqlite3_context* ctx, const Decimal& d);
bool isNull(sqlite3_value* v);
void resultText(sqlite3_context* ctx, const QString& s);
// Raises a server error of the layer's table from inside a function; the engine reports its number. While a
// TRY_ conversion is attempted (Attempt), the error is only noted.
void resultError(sqlite3_context* ctx, const SqlError& e);
struct Attempt {
    Attempt();
    ~Attempt();
    bool failed = false;
    Attempt* outer;
};
// What `make` reads of a function's constant argument `arg`, read at the statement's first row: SQLite keeps
// it while the argument stays the same constant (it may free it at once).
template <typename T, typename Make> T statementConstant(sqlite3_context* ctx, int arg, Make make)
{
    if (const auto* known = static_cast<const T*>(sqlite3_get_auxdata(ctx, arg)))
        return *known;
    T made = make();
    sqlite3_set_auxdata(ctx, arg, new T(made), [](void* p) { delete static_cast<T*>(p); });
    return made;
}
const ServerContext& contextOf(sqlite3_context* ctx);
const SessionOptions& optionsOf(sqlite3_context* ctx);
// The culture a function is given, or the session's when it names none, and its locale; false once 9818 is
// raised for a culture there is no locale of.
bool cultureOf(sqlite3_context* ctx, const std::optional<QString>& given, QString* culture, QLocale* locale);
ConstraintCatalogue& constraintsOf(sqlite3_context* ctx);

// Date and time values are ISO texts, as QSQLITE writes QDateTime values. A text as the server converts it to
// `kind` under the session's date order and language (types/DateTexts.h).
QDateTime sessionDate(sqlite3_context* ctx, const QString& text, DateKind kind);

// Text and numbers (TextFunctions.cpp).
void fnLen(sqlite3_context* ctx, int, sqlite3_value** v);
void fnDataLength(sqlite3_context* ctx, int, sqlite3_value** v);
// UPPER and LOWER of every letter, accented ones too (SQLite's own map only ASCII's).
void fnUpper(sqlite3_context* ctx, int, sqlite3_value** v);
void fnLower(sqlite3_context* ctx, int, sqlite3_value** v);
void fnBytesAsText(sqlite3_context* ctx, int, sqlite3_value** v);
// tsql_datalength(value, declared type) and tsql_datalength(value, tables, column): DATALENGTH of a value of
// that type: a varchar's characters, an nvarchar's twice, a char(n)'s n, a number's type's bytes (an int's
// 4). tsql_datalength(value, tables, column, 1): of a text function's result over that column.
// tsql_datalength(value, kPartsArgument, part...): of the type of highest precedence the parts name.
inline constexpr const char* kPartsArgument = "parts";
void fnDataLengthTyped(sqlite3_context* ctx, int argc, sqlite3_value** v);
void fnCharIndex(sqlite3_context* ctx, int argc, sqlite3_value** v);
void fnReplace(sqlite3_context* ctx, int, sqlite3_value** v);
// LEFT (Left) and RIGHT.
template <bool Left> void fnEnd(sqlite3_context* ctx, int, sqlite3_value** v);
void fnSpace(sqlite3_context* ctx, int, sqlite3_value** v);
void fnReplicate(sqlite3_context* ctx, int, sqlite3_value** v);
void fnReplicateTyped(sqlite3_context* ctx, int, sqlite3_value** v);
// tsql_replicate_column(text, count, tables, column): REPLICATE of a column, capped by its declared type.
void fnReplicateColumn(sqlite3_context* ctx, int, sqlite3_value** v);
void fnStr(sqlite3_context* ctx, int argc, sqlite3_value** v);
void fnSubstring(sqlite3_context* ctx, int, sqlite3_value** v);
void fnStuff(sqlite3_context* ctx, int, sqlite3_value** v);
void fnAscii(sqlite3_context* ctx, int, sqlite3_value** v);
void fnNChar(sqlite3_context* ctx, int, sqlite3_value** v);
void fnVariantProperty(sqlite3_context* ctx, int argc, sqlite3_value** v);
void fnToVariant(sqlite3_context* ctx, int argc, sqlite3_value** v);
void fnVariantValue(sqlite3_context* ctx, int argc, sqlite3_value** v);
void fnVariantKey(sqlite3_context* ctx, int argc, sqlite3_value** v);
void fnVariantKeyed(sqlite3_context* ctx, int argc, sqlite3_value** v);
// Whether `v` is a sql_variant's value kept with its base type (types/StoredVariant.h), and which.
bool variantArg(sqlite3_value* v, VariantValue* out = nullptr);
// The base type of a sql_variant's value: the one kept with it, else the one its stored form tells.
QString heldType(sqlite3_value* v);
// tsql_convert(type, value [, style]) of such a value: its base value converted as one of its base type.
void convertVariant(sqlite3_context* ctx, sqlite3_value** v, int argc, const VariantValue& w);
// readTypeText for an operator's operands: a sql_variant among them (a column, a variable, a function's
// result) is refused (402, in `refused`), as the server takes a variant only converted to its base type.
bool readOperandTypes(sqlite3_context* ctx, QStringView text, std::optional<NumberType>* out, SqlError* refused);
// 402 for an operator of `sign` whose operand is a variant's value (null: a variant's value already read).
SqlError variantOperand(QChar sign, sqlite3_value* left, sqlite3_value* right);
void fnQuoteName(sqlite3_context* ctx, int argc, sqlite3_value** v);
// A value joined as a text: a number as CONCAT writes it, NULL as nothing.
QByteArray joinedText(sqlite3_value* v);
void fnConcat(sqlite3_context* ctx, int argc, sqlite3_value** v);
// A text's bytes in the server's code page (1252), '?' for a character it lacks.
QByteArray codePageBytes(QStringView text);
// Bytes as a character type holds them: a varchar's one character a byte in the server's code page, which
// codePageBytes gives back byte for byte; an nvarchar's (`national`) two bytes a character, UTF-16LE.
QString textOfBytes(const QByteArray& bytes, bool national);
void fnIsNumeric(sqlite3_context* ctx, int, sqlite3_value** v);
// CEILING (Up) and FLOOR.
template <bool Up> void fnWhole(sqlite3_context* ctx, int, sqlite3_value** v);
void fnAbs(sqlite3_context* ctx, int, sqlite3_value** v);
void fnSign(sqlite3_context* ctx, int, sqlite3_value** v);
// POWER(x, y [, type text of x]): of x's type (an int's power is an int, 8115 past its range; money's is
// money); a float when x's type is not known.
void fnPower(sqlite3_context* ctx, int argc, sqlite3_value** v);
void fnNewId(sqlite3_context* ctx, int, sqlite3_value**);
// REVERSE, CONCAT_WS, tsql_hashbytes (HASHBYTES), tsql_string_split (STRING_SPLIT's pieces) and tsql_parse
// (PARSE and TRY_PARSE) (VendorFunctions.cpp).
void fnReverse(sqlite3_context* ctx, int argc, sqlite3_value** v);
void fnConcatWithSeparator(sqlite3_context* ctx, int argc, sqlite3_value** v);
void fnHashBytes(sqlite3_context* ctx, int argc, sqlite3_value** v);
// tsql_text_bytes(value, part...): a text's bytes as binary and varbinary take them, a varchar's in code page
// 1252, an nvarchar's in UTF-16LE (the parts type it, as HASHBYTES's); any other value as it is.
void fnTextBytes(sqlite3_context* ctx, int argc, sqlite3_value** v);
void fnStringSplit(sqlite3_context* ctx, int argc, sqlite3_value** v);
void fnParse(sqlite3_context* ctx, int argc, sqlite3_value** v);
// FORMAT(value, pattern [, culture]) (functions/Format.cpp).
void fnFormat(sqlite3_context* ctx, int argc, sqlite3_value** v);

// Arithmetic operators as the server computes them (OperatorFunctions.cpp).
// `left -> 'op'` and its `->> right`; 'op' is + - * / % with "int" before it when both operands are int.
void fnOperationLeft(sqlite3_context* ctx, int, sqlite3_value** v);
void fnOperationRight(sqlite3_context* ctx, int, sqlite3_value** v);
// tsql_operands(operations, operand...): the steps `value -> tsql_operands(...)` applies from the left
// (OperatorChains.cpp); `->` hands such a value and steps to appliedOperands.
void fnOperands(sqlite3_context* ctx, int argc, sqlite3_value** v);
void appliedOperands(sqlite3_context* ctx, sqlite3_value* first, sqlite3_value* steps);
// What a call of the operators' functions the translator did not write raises.
SqlError notAnOperation();
void fnTextNumber(sqlite3_context* ctx, int, sqlite3_value** v);
// The same of a value beside a number of the type `type` ("int", "bigint", "numeric", "money", "float").
void textAsNumber(sqlite3_context* ctx, sqlite3_value* value, const QString& type);
// tsql_negative(x): a minus before anything but a literal (SQLite negates a wide value to 0); a text or a
// date is 8117. tsql_negative(x, 'varchar'): before an operand its written form types as that type, 8117.
void fnNegative(sqlite3_context* ctx, int argc, sqlite3_value** v);
void fnTypedAsColumn(sqlite3_context* ctx, int, sqlite3_value** v);
// tsql_one_row(count): true for the rows of a subquery used as an expression, 512 past one.
void fnOneRow(sqlite3_context* ctx, int, sqlite3_value** v);
// The calls an earlier build wrote into stored view and trigger texts, computed as the operators are now:
// tsql_add, tsql_subtract and tsql_multiply (left, right [, int range]) and `x / tsql_divisor(y)`.
template <char Sign> void fnEarlierArithmetic(sqlite3_context* ctx, int argc, sqlite3_value** v);
void fnEarlierDivisor(sqlite3_context* ctx, int, sqlite3_value** v);

// A column's declared type in the first of the tables (comma-separated) that has it; empty when none does.
QString columnType(sqlite3* h, const QString& tables, const QString& column);
// The type a type text's column is declared with: a column's, or for no tables a schema function's RETURNS
// type (functionTypeText).
QString declaredType(sqlite3_context* ctx, const QString& tables, const QString& column);
// The same for a function's arguments v[tables] and v[tables + 1], read once per statement.
QString columnTypeArgument(sqlite3_context* ctx, sqlite3_value** v, int tables);
// A type text (NumberTypes.h) read against the connection's columns; false when the text is none.
bool readTypeText(sqlite3_context* ctx, QStringView text, std::optional<NumberType>* out);

// The layer's collation (SQL_Latin1_General_CP1_CI_AS) over two UTF-8 texts: letter case and trailing blanks
// ignored, an accent ordering only texts otherwise equal (Collations.cpp).
int compareCollated(void*, int n1, const void* p1, int n2, const void* p2);
// The server's collations the layer's names stand for (TypeFacts.h), registered on a connection.
bool registerCollations(sqlite3* h);
// LIKE and PATINDEX in the collation, and the marks on LIKE's pattern that say how it matches beside its
// operands: tsql_unicode_pattern (a Unicode operand), tsql_column_pattern (a column's type and collation),
// tsql_collated_pattern (a collation named in the statement).
void fnLike(sqlite3_context* ctx, int argc, sqlite3_value** v);
void fnPatIndex(sqlite3_context* ctx, int, sqlite3_value** v);
// CHARINDEX, REPLACE and PATINDEX in the collation the translator names as their first argument: an
// accent-insensitive one finds a text whatever its accents.
void fnCollatedCharIndex(sqlite3_context* ctx, int argc, sqlite3_value** v);
void fnCollatedReplace(sqlite3_context* ctx, int argc, sqlite3_value** v);
void fnCollatedPatIndex(sqlite3_context* ctx, int, sqlite3_value** v);
// tsql_collation_name(table, column): the server's name of a column's collation, as the catalogue shows it.
void fnCollationName(sqlite3_context* ctx, int, sqlite3_value** v);
void fnDatabasePropertyEx(sqlite3_context* ctx, int, sqlite3_value** v);
// COLLATIONPROPERTY(collation_name, property): CodePage, LCID, ComparisonStyle and Version of a collation the
// layer compares in (Collations.cpp).
void fnCollationProperty(sqlite3_context* ctx, int, sqlite3_value** v);
void fnUnicodePattern(sqlite3_context* ctx, int, sqlite3_value** v);
void fnColumnPattern(sqlite3_context* ctx, int, sqlite3_value** v);
void fnCollatedPattern(sqlite3_context* ctx, int, sqlite3_value** v);
// tsql_string_agg (STRING_AGG in its WITHIN GROUP order, texts in `compareText`'s) and tsql_xml_text (a text
// as FOR XML writes it) (TextAggregates.cpp).
bool registerTextAggregates(sqlite3* h, int (*compareText)(void*, int, const void*, int, const void*));

// SUM and AVG as the server computes them (AggregateFunctions.cpp).
// SUM as the server sums: integers exactly (8115 beyond bigint), decimals exactly at their scale.
void fnSumStep(sqlite3_context* ctx, int, sqlite3_value** v);
void fnSumInverse(sqlite3_context* ctx, int, sqlite3_value** v);
void fnSumFinal(sqlite3_context* ctx);
// AVG of no known type, over SUM's state: a double as SQLite's own, exact when a wide value came.
void fnAverageOfSum(sqlite3_context* ctx);
// tsql_average(sum, count, type text): AVG over a window or of DISTINCT values, from the SUM and COUNT of the
// same values, as the AVG of the type (NumberTypes.h) computes it.
void fnAverage(sqlite3_context* ctx, int, sqlite3_value** v);
// SUM and AVG of a type: tsql_sumint(x) of an int, smallint or tinyint (an int, 8115 past its range),
// tsql_sumcolumn(x, tables, column) of a column, tsql_sumtyped(x, type text) of an expression over columns;
// tsql_avgint, tsql_avgcolumn and tsql_avgtyped the same.
void fnSumTypedStep(sqlite3_context* ctx, int argc, sqlite3_value** v);
void fnAverageTypedStep(sqlite3_context* ctx, int argc, sqlite3_value** v);
void fnAverageFinal(sqlite3_context* ctx);

// Order of numbers and wide values by their exact value (functions/ExactOrder.cpp).
// tsql_exact_compare(a, b): -1, 0 or 1; NULL when either is NULL.
void fnExactCompare(sqlite3_context* ctx, int, sqlite3_value** v);
// tsql_exact_between(value, low, high): value >= low AND value <= high.
void fnExactBetween(sqlite3_context* ctx, int, sqlite3_value** v);
// tsql_sort_key(value): a blob whose bytes order as the values do; tsql_sorted_value(key) gives the value
// back as SQLite held it (MIN and MAX of keys).
void fnSortKey(sqlite3_context* ctx, int, sqlite3_value** v);
// Bytes appended to an order key that order as the value does among values of its family: a number's
// value (an exact one, else a double), a text's letters in a collation's order, a uniqueidentifier's in
// the server's order of its bytes.
void appendNumberOrder(const Decimal* exactValue, double approximate, QByteArray* key);
void appendCollationOrder(const unsigned char* s, int n, const CollationRules& rules, QByteArray* key);
void appendGuidOrder(const unsigned char* s, int n, QByteArray* key);

void fnFromSortKey(sqlite3_context* ctx, int, sqlite3_value** v);

// CONVERT and CAST (Convert.cpp).
// A value rounded to `places` decimals as the server rounds a decimal value.
double roundToScale(double d, int places);
// tsql_round(value, places [, limit, type]): what a money or decimal column stores of a written value;
// 8115 when it reaches the limit of the column's precision.
void fnRoundToScale(sqlite3_context* ctx, int argc, sqlite3_value** v);
// ROUND(value, places [, truncate [, digits]]): half away from zero, places before the point when negative;
// `digits` is how many integer digits the value's decimal type holds (8115 beyond them).
void fnRound(sqlite3_context* ctx, int argc, sqlite3_value** v);
// tsql_convert(type, value [, style [, scale]]): `scale` is a decimal value's, for its text, or kMoneyValue
// for money, which shows two places (style 0), two with thousands commas (1) or four (2); a text there is
// a type text (NumberTypes.h) read once per statement. Texts an earlier build stored have seven arguments
// (type, value, style, NULL, tables, column, what): the column's type after `what` ("sum", "avg", ...).
constexpr int kMoneyValue = -4;
// ... kFloatValue for float and real, which show six significant digits (0), 8 (1) or 16 (2);
constexpr int kFloatValue = -5;
// ... kGuidValue for a uniqueidentifier ("uniqueidentifier" as the type text), whose 36 characters a shorter
// text cannot hold (8170);
constexpr int kGuidValue = -6;
// ... and kDateValue - DateKind for a value of a date type, which shows as that type's text and converts to
// another date type from its stored form, whatever the session's date order.
constexpr int kDateValue = -100;
void fnConvert(sqlite3_context* ctx, int argc, sqlite3_value** v);
void fnConvertible(sqlite3_context* ctx, int argc, sqlite3_value** v);
// tsql_binary_text(value, tables, column): a binary value compared with a column or a schema function's result
// (no tables), which converts to the text type it is declared with, as the server's precedence says; beside
// any other type it stays as it is.
void fnBinaryText(sqlite3_context* ctx, int argc, sqlite3_value** v);
// tsql_branch_value(value, place, part...): a value of a set operation's branch, its type the part at
// `place` (expressionTypeParts) of the column's parts, one a branch: where all are of date types, a value of a
// lower one converts by its parts to the highest; any other as it is.
void fnBranchValue(sqlite3_context* ctx, int argc, sqlite3_value** v);
// The declared type the parts (as expressionTypeParts writes them) v[from, to) name together: a settled type,
// or a column's, the highest by precedence; empty when they name none.
QString partDeclaredType(sqlite3_context* ctx, sqlite3_value** v, int from, int to);
// tsql_bits(value): an operand of & or |; binary bytes are the integer they make, big-endian, as the server
// converts them beside an integer (int up to four bytes, bigint past them); anything else as it is.
void fnBitsOperand(sqlite3_context* ctx, int argc, sqlite3_value** v);
// l ^ r of two integers, a binary one read as fnBitsOperand reads it.
void fnExclusiveOr(sqlite3_context* ctx, int argc, sqlite3_value** v);
// tsql_number_text(value, scale or type text [, 'function argument']): a number where a text goes (a text
// function's argument), written as CAST writes it to varchar; a text, a date or NULL stays as it is. With the
// function's name and the argument's place ("len 1"), a value of a sql_variant column or function is refused
// (8116).
void fnNumberText(sqlite3_context* ctx, int argc, sqlite3_value** v);

// tsql_store(value, declared type): a value written into a column of the type, as it stores it
// (StoreFunction.cpp, by the rule of types/ColumnValues.cpp); the column's error when it cannot hold it.
void fnStore(sqlite3_context* ctx, int, sqlite3_value** v);
// tsql_amount_off(value, scale, upper, lower): 1 for an amount at or past its type's limits (upper, lower) or a
// double off its scale, 0 for any other value; NULL for a double whose units at the scale pass 15 digits or
// whose scale passes 11, where only ROUND at the scale can tell.
void fnAmountOff(sqlite3_context* ctx, int, sqlite3_value** v);

// Dates (DateFunctions.cpp).
enum class Part {
    Year,
    Quarter,
    Month,
    DayOfYear,
    Day,
    Week,
    Weekday,
    Hour,
    Minute,
    Second,
    Millisecond,
    Microsecond,
    Nanosecond,
    IsoWeek,
    TzOffset,
    Bad
};
// tsql_dateadd(part, n, date [, type | , tables, column]): the date's type, a written one or a column's, is
// the result's, rounded as that type keeps it; a text written there converts to datetime.
void fnDateAdd(sqlite3_context* ctx, int argc, sqlite3_value** v);
void fnDateDiff(sqlite3_context* ctx, int, sqlite3_value** v);
void fnDatePart(sqlite3_context* ctx, int, sqlite3_value** v);
// DATENAME: month and weekday by name in the session's language, other parts as numbers.
void fnDateName(sqlite3_context* ctx, int, sqlite3_value** v);
// YEAR, MONTH and DAY.
template <Part P> void fnPart(sqlite3_context* ctx, int, sqlite3_value** v);
void fnGetDate(sqlite3_context* ctx, int, sqlite3_value**);
void fnEndOfMonth(sqlite3_context* ctx, int argc, sqlite3_value** v);
void fnDateFromParts(sqlite3_context* ctx, int argc, sqlite3_value** v);
void fnParseName(sqlite3_context* ctx, int argc, sqlite3_value** v);
void fnChoose(sqlite3_context* ctx, int argc, sqlite3_value** v);
void fnDateFirst(sqlite3_context* ctx, int, sqlite3_value**);
void fnIsDate(sqlite3_context* ctx, int, sqlite3_value** v);
// tsql_date(value, declared type): any value written into or compared with a date column, as the column
// stores it; 8115 for a number and 241 or 242 for a text it cannot hold.
void fnToDate(sqlite3_context* ctx, int, sqlite3_value** v);
// tsql_earlier_date(value, declared type): what an earlier build stored, as the column stores it now; a
// value that names no date is left as it is. tsql_earlier_date(value, declared type, 1): what to write of
// it, read once for both questions: its stored form where that differs, NULL where nothing changes (NULL,
// or already its form), 0 for a value that names no date.
void fnEarlierDate(sqlite3_context* ctx, int argc, sqlite3_value** v);

// The server and the catalogue (ServerFunctions.cpp).
void fnServerProperty(sqlite3_context* ctx, int, sqlite3_value** v);
void fnVersion(sqlite3_context* ctx, int, sqlite3_value**);
void fnSystemUser(sqlite3_context* ctx, int, sqlite3_value**);
void fnUserName(sqlite3_context* ctx, int, sqlite3_value**);
// @@LANGUAGE of the session.
void fnLanguage(sqlite3_context* ctx, int, sqlite3_value**);
// A number the session keeps: @@IDENTITY (lastIdentity: the identity value the session's last INSERT made,
// NULL before one), SCOPE_IDENTITY() (scopeIdentity: the running scope's), @@ROWCOUNT (rowCount: the last
// statement's rows), @@LOCK_TIMEOUT (lockTimeout: SET LOCK_TIMEOUT's milliseconds, -1 for waiting without
// end).
template <auto Kept> void fnSessionValue(sqlite3_context* ctx, int, sqlite3_value**);
// @@OPTIONS: the session's SET options as the server's bit mask of them.
void fnOptions(sqlite3_context* ctx, int, sqlite3_value**);
void fnDbName(sqlite3_context* ctx, int, sqlite3_value**);
void fnHostName(sqlite3_context* ctx, int, sqlite3_value**);
void fnObjectId(sqlite3_context* ctx, int argc, sqlite3_value** v);
void fnObjectProperty(sqlite3_context* ctx, int, sqlite3_value** v);
void fnColLength(sqlite3_context* ctx, int, sqlite3_value** v);
void fnColumnProperty(sqlite3_context* ctx, int, sqlite3_value** v);
void fnTypeIdOfName(sqlite3_context* ctx, int, sqlite3_value** v);
// tsql_check_now(utc): the time now where SQLite takes only a value that stays the same within a statement
// (a CHECK); registered as such, and SQLite reads it once per statement.
void fnCheckNow(sqlite3_context* ctx, int, sqlite3_value** v);
// tsql_now(function, type): the clock as GETDATE, GETUTCDATE, SYSDATETIME or SYSUTCDATETIME reads it, as a
// value of the type (a date column's default: the column's). Deterministic to SQLite, so one statement reads
// it once.
void fnNow(sqlite3_context* ctx, int, sqlite3_value** v);
// tsql_rowversion(next): the database's next row version (1), or the last given (0: @@DBTS), as 8 bytes.
void fnRowVersion(sqlite3_context* ctx, int, sqlite3_value** v);
void fnTypeNameOfId(sqlite3_context* ctx, int, sqlite3_value** v);
// IDENT_SEED ('s'), IDENT_INCR ('i') and IDENT_CURRENT ('c').
template <char Part> void fnIdentPart(sqlite3_context* ctx, int, sqlite3_value** v);
// The id of a column's default constraint, 0 when it has none (syscolumns.cdefault).
void fnDefaultId(sqlite3_context* ctx, int, sqlite3_value** v);
// A declared type's bytes as SQL Server counts them (sys.columns.max_length, COL_LENGTH, DATALENGTH of a
// number): -1 for (max) and xml, 0 when the type is unknown.
int typeBytes(const QString& declared);
// The digits of a type's values and those after the point, as SQL_VARIANT_PROPERTY gives them (a decimal's,
// time's or datetime2's from its declaration); {0, 0} for a type without them.
std::pair<int, int> typeDigits(const QString& base, int length, int scale);
void fnTypeBytes(sqlite3_context* ctx, int, sqlite3_value** v);
// An integer type's value of binary bytes, as the server converts them: the type's width of the last bytes,
// most significant first (tinyint's one unsigned).
qint64 binaryAsInteger(const QByteArray& bytes, const QString& type);
// An integer's bytes as the server writes them, most significant first: as many as its integer type `type`
// holds (a tinyint's one, a smallint's two), or without one an int's four, a bigint's eight past int's range.
QByteArray integerBytes(qint64 n, const QString& type = {});
// The same written into binary(length) (`fixed`) or varbinary(length): its last `length` bytes, binary's
// padded with zeros on the left (length 0: all).
QByteArray integerIntoBinary(qint64 n, int length, bool fixed, const QString& type = {});
// DB_ID([name]) and OBJECT_NAME(id [, database id])
void fnDbId(sqlite3_context* ctx, int argc, sqlite3_value** v);
void fnObjectName(sqlite3_context* ctx, int argc, sqlite3_value** v);
// Types (TypeFunctions.cpp): TYPE_ID and TYPE_NAME of the system types and the database's own; tsql_types():
// sys.types' rows, the system types and the database's alias and table types, as a JSON array
void fnTypes(sqlite3_context* ctx, int, sqlite3_value**);
// Schemas (SchemaFunctions.cpp): a schema's id by name, nothing when the database has none of that name; its
// name by id, empty when none; the stored name of a table, view, trigger or module by id, empty when none.
std::optional<qint64> schemaId(sqlite3* h, const QString& name);
QString schemaNameOf(sqlite3* h, qint64 id);
// The id of the schema `name` where it can hold objects of the database's: sys and INFORMATION_SCHEMA hold
// the server's views alone.
std::optional<qint64> objectSchemaId(sqlite3* h, const QString& name);
QString storedNameOfId(sqlite3* h, qint64 id);
// The schema of a stored name and its name within it: a name of dbo may hold a dot of its own ([a.b]), so
// what stands before its first dot is a schema only where the database has one of that name holding its
// objects.
QString schemaOfStoredIn(sqlite3* h, const QString& stored);
QString nameInSchemaOf(sqlite3* h, const QString& stored);
// SCHEMA_ID([name]), SCHEMA_NAME([id]), OBJECT_SCHEMA_NAME(id); tsql_schemas(): sys.schemas' rows as JSON
void fnSchemaId(sqlite3_context* ctx, int argc, sqlite3_value** v);
void fnSchemaName(sqlite3_context* ctx, int argc, sqlite3_value** v);
void fnObjectSchemaName(sqlite3_context* ctx, int, sqlite3_value** v);
void fnSchemas(sqlite3_context* ctx, int, sqlite3_value**);
// tsql_schema_of(stored), tsql_name_in_schema(stored): a stored name's schema and its name within it
// (schemaOfStoredIn, nameInSchemaOf), for the catalogue views' texts.
void fnSchemaOf(sqlite3_context* ctx, int, sqlite3_value** v);
void fnNameInSchema(sqlite3_context* ctx, int, sqlite3_value** v);
void fnDatabases(sqlite3_context* ctx, int, sqlite3_value**);
void fnViewReads(sqlite3_context* ctx, int, sqlite3_value**);
void fnObjectDefinition(sqlite3_context* ctx, int, sqlite3_value**);
void fnColName(sqlite3_context* ctx, int, sqlite3_value**);
void fnTypeName(sqlite3_context* ctx, int, sqlite3_value** v);
void fnTypeLength(sqlite3_context* ctx, int, sqlite3_value** v);
void fnTypeId(sqlite3_context* ctx, int, sqlite3_value** v);
// tsql_function_type(stored name): a scalar function's RETURNS type as declared, NULL for none.
void fnFunctionType(sqlite3_context* ctx, int, sqlite3_value** v);

// Identities (GeneratedFunctions.cpp).
// tsql_identity_type(table text): the declared type the text keeps for its identity, NULL for int.
void fnIdentityType(sqlite3_context* ctx, int, sqlite3_value** v);
void fnComputedType(sqlite3_context* ctx, int, sqlite3_value** v);

} // namespace dialect::functions
