#pragma once

// The pieces of the T-SQL translator shared by its units (Translate.cpp holds the overview).

#include "dbaccess/dialect/errors/Errors.h"
#include "dbaccess/dialect/exec/Admitted.h"
#include "dbaccess/dialect/exec/Program.h"
#include "dbaccess/dialect/text/Keywords.h"
#include "dbaccess/dialect/text/Parser.h"
#include "dbaccess/dialect/text/Tokens.h"
#include "dbaccess/dialect/types/DateTexts.h"
#include "dbaccess/dialect/types/NumberTypes.h"
#include "dbaccess/dialect/types/SessionOptions.h"
#include "dbaccess/dialect/types/TypeFacts.h"

#include <QHash>
#include <QRegularExpression>

#include <functional>
#include <map>
#include <optional>

namespace dialect {
class ConstraintCatalogue;
}

namespace dialect::detail {

// A batch of nothing but column additions becomes one step that changes the schema once.
void joinColumnAdditions(Program& program);

// A WITH statement whose recursive expressions stop at MAXRECURSION (Recursion.cpp).
Toks limitRecursion(const Toks& t);
// A set operation's columns whose branches differ in type, their items of a lower type converted to the
// highest where the text settles every branch's type; none when it has none (UnionColumns.cpp).
std::optional<Toks> branchValues(const Toks& t);
// The same where a column decides a branch's type: its items as places of `texts`, bound when it runs.
void branchOperands(const Toks& t, ColumnTexts& texts);
// The places in the select list of the columns of the set operation whose first SELECT is at `select` whose
// branches differ in type.
std::vector<size_t> mixedBranchColumns(const Toks& t, size_t select);
// A query's OPTION (...) without the hints of the server's plans, which change no result here; MAXRECURSION
// stays for limitRecursion when the statement has common table expressions. False when there is none to leave
// out, or a hint not known (the statement then fails as the text reads).
bool withoutPlanHints(const Toks& t, Toks* out);

// Token-level rewriting: names, hints, literals, functions, TOP (Normalize.cpp) ------------------
struct Ctx {
    QString currentDb;
    DateOrder dateOrder = DateOrder::Dmy; // how the date texts the translator reads itself are read
    QStringList attach;
    bool variables = false;
    SqlError error; // set when a form cannot be translated
    bool failed = false;
    // The tables `error` was found against: the server finds it once they are there, as the batch compiles
    // or, for one the batch makes first, at the statement's turn.
    QStringList boundTo;
    QString selectInto; // SELECT INTO: "CREATE [TEMP] TABLE target" of the statement's text
    bool sequences = false; // the statement takes numbers of sequences (NEXT VALUE FOR)
    bool viewQuery = false; // the text is a view's query: its own columns are compared where it is read

    bool fail(SqlError e)
    {
        failed = true;
        error = std::move(e);
        return false;
    }
};
// NEXT VALUE FOR the same sequence in several places of one statement gives one number for each row: the
// second and later places of a row (of each row of a VALUES list) say which place they are.
void oneNumberForEachRow(Toks& t);
void normalizeRange(const Toks& in, size_t from, size_t to, Toks& out, Ctx& ctx);
// CAST(x AS type) / CONVERT(type, x [, style]) at k as tsql_convert('type', x [, style]).
bool rewriteConversion(const Toks& in, size_t& k, size_t to, Toks& out, Ctx& ctx);
bool rewriteVariantConversion(const Toks& in, size_t& k, size_t to, Toks& out, Ctx& ctx);
// `SELECT name = expression` as `expression AS name` in [from, to) (SelectAliases.cpp); false when it has
// none. `wrong`: the first token where a select list is no list (npos: none).
bool selectAliases(const Toks& t, size_t from, size_t to, Toks* out, size_t* wrong);
// SQL Server's arithmetic and averages on rewritten tokens (Operators.cpp); *refused when the server
// refuses what the form says: a chain of more operands than it takes in an expression (8632), a sql_variant
// variable given to a text function (8116). `declared`, when given, types the columns named without reading
// any table: those of a table being defined.
Toks rewriteArithmetic(Toks t, std::optional<SqlError>* refused, const DeclaredColumnType& declared = {});
Toks rewriteAverages(Toks t);
// The operands of &, | and ^ of rewritten tokens that may be binary read as the integers their bytes make, as
// the server converts a binary beside an integer (Operators.cpp).
Toks binaryBitOperands(Toks t);
// Values of the type a column's declared type or the numbers beside them give (ColumnTyped.cpp).
Toks rewriteColumnTyped(Toks t);
// The results of each CASE, COALESCE, IIF and CHOOSE whose types differ but as texts, each written
// tsql_branch_value(result, place, part...), which converts a value of a lower type by its parts to the
// highest among them when the statement runs, as a set operation's column's (ResultTypes.cpp): a text beside
// a number is that number (245 when it is none), beside a date the date it reads as.
Toks convertedChoices(Toks t);
Toks rewriteTextLengths(Toks t);
// CROSS / OUTER APPLY of a table function or a derived table as SQLite's join on it (Apply.cpp); a derived
// table whose columns have no names fails ctx.
Toks rewriteApply(Toks t, Ctx& ctx);
// The type of [from, to) of the statement's own tokens in parts, as a select list's column is typed
// (ResultTypes.cpp): "t" and a type its form settles, "n" and a type text read when the statement runs (a
// column's among them), "s" and such a text under a text function; several for the branches of a CASE or
// COALESCE and texts joined by +; none when the form does not tell.
QStringList expressionTypeParts(const Toks& t, size_t from, size_t to);
// The type a value's form gives it as a typed DATALENGTH's last arguments (a type, or the tables and name of
// the column or schema function whose type it is, and 1 for a text function's result over it); none when the
// form does not tell (ColumnTyped.cpp).
QStringList resultTypeArguments(const Toks& t, Range r);
// The names of a SELECT's columns at `select` (its first SELECT when a UNION follows); nothing when one has
// no name or a `*` hides them (Apply.cpp).
std::optional<QStringList> selectedNames(const Toks& t, size_t select, size_t end);
// Whether the token after a table source ends it rather than being its alias (Apply.cpp).
bool endsSource(const Token& t);
// The first token of [k, to) at k's depth that `stops` takes, or the ")" that closes that depth; `to` when
// neither comes.
template <class Stop> size_t levelStop(const Toks& t, size_t k, size_t to, Stop&& stops)
{
    for (int depth = 0; k < to; ++k) {
        const Token& x = t[k];
        if (x.isOp("("))
            ++depth;
        else if (x.isOp(")") ? --depth < 0 : depth == 0 && stops(x))
            return k;
    }
    return to;
}
// The nearest token before k, after `from`, at k's depth that `stops` takes, or the "(" that opens that
// depth; npos when neither comes.
template <class Stop> size_t levelStopBack(const Toks& t, size_t from, size_t k, Stop&& stops)
{
    for (int depth = 0; k-- > from;) {
        const Token& x = t[k];
        if (x.isOp(")"))
            ++depth;
        else if (x.isOp("(") ? depth-- == 0 : depth == 0 && stops(x))
            return k;
    }
    return npos;
}
// The "(" that opens the parentheses k stands in (after `from`); npos at the top.
inline size_t openingParen(const Toks& t, size_t from, size_t k)
{
    return levelStopBack(t, from, k, [](const Token&) { return false; });
}
// Where the items of a SELECT whose next token is k begin: past DISTINCT and TOP (n) [PERCENT] [WITH TIES];
// `to` when nothing follows (Apply.cpp).
size_t selectListStart(const Toks& t, size_t k, size_t to);
// Where the items of the SELECT at `select` begin and end (Apply.cpp).
Range selectListRange(const Toks& t, size_t select, size_t end);
// The number type text (NumberTypes.h) of [from, to) of the statement `t`'s own tokens, its columns read when
// the statement runs; "?" when its form does not tell (OperatorTypes.cpp).
QString numberTypeTextOf(const Toks& t, size_t from, size_t to);
// The operand of rewritten tokens that starts at `first` ends before the result; the one that ends before
// `end` starts at the result (ComputedCollation.cpp).
size_t operandEnd(const Toks& t, size_t first);
size_t operandStart(const Toks& t, size_t end);
// Texts computed by a function or a concatenation, and values beside no column, take the layer's collation
// where they are compared, sorted or grouped (ComputedCollation.cpp).
Toks collateComputedTexts(Toks t, Ctx& ctx);
// CHARINDEX, REPLACE and PATINDEX whose operands are of an accent-insensitive collation, written to search in
// it (ImplicitCollation.cpp).
Toks collatedTextSearches(Toks t);
// SQLite's name of the database's collation, and of the one a COLLATE clause names (ImplicitCollation.cpp).
QString databaseCollation();
QString collationOfClause(const QString& name);
// Whether [from, to) is a uniqueidentifier made by NEWID() or a conversion (ComputedCollation.cpp).
bool madeGuid(const Toks& t, size_t from, size_t to);
// [from, to) of a derived table's VALUES with the layer's collation on the texts and variables of its first
// row, which give the table's columns theirs (ComputedCollation.cpp).
Toks valuesCollated(const Toks& t, size_t from, size_t to);
// For each operand of rewritten tokens, what tells whether it may hold such a value: a type text read when
// the statement runs, "w" when its form says it may, empty when it cannot (OperatorTypes.cpp). `allTables`
// takes every table of the statement when one of them is a column's (comma-separated).
std::vector<QString> comparedTypeTexts(const Toks& t, const std::vector<Range>& operands,
                                       QString* allTables = nullptr);
// Binary values of rewritten tokens compared with texts or with binary literals (ComparedTexts.cpp).
Toks convertBinaryOperands(Toks t);
// What the statement compares with columns and with values of a date type, which their types convert when it
// runs (ComparedColumns.cpp).
void comparedDates(const Toks& t, ColumnTexts& texts);
// Subqueries of rewritten tokens used as expressions fail with 512 at a second row (Subqueries.cpp).
Toks checkScalarSubqueries(Toks t);
// Rewritten tokens with each long run of AND or OR in balanced groups, so that SQLite reads a shallow tree;
// `overLimit` is set when one expression holds more names and constants than the server takes
// (ConditionChains.cpp).
Toks balancedConditions(Toks t, bool* overLimit);
// The T-SQL forms SQLite has no counterpart of in [from, to) (nested joins, PIVOT and UNPIVOT, STRING_AGG,
// FOR XML PATH(''), OFFSET ... FETCH, ANY, SOME and ALL) written as T-SQL the translator reads, into `out`;
// false when there are none. A form it cannot write fails ctx (VendorForms.cpp).
bool rewriteVendorForms(const Toks& in, size_t from, size_t to, Ctx& ctx, Toks* out);
// Whether the DEFAULT at t[k] is an argument of a function call, and the call's value for it
// (CallArguments.cpp).
bool isDefaultArgument(const Toks& t, size_t k);
void defaultArgument(const Token& written, Toks& out);
// The vendor forms that join texts (TextJoins.cpp): STRING_AGG(value, separator) [WITHIN GROUP (ORDER BY
// ...)], failing ctx when malformed, and (SELECT ... FOR XML PATH(''))[.value(...)]; true when `t` changed.
bool rewriteStringAggregates(Toks& t, Ctx& ctx);
// HASHBYTES, PARSE, TRY_PARSE and STRING_SPLIT as the layer's functions take them (BuiltInForms.cpp).
bool rewriteBuiltInCalls(Toks& t, Ctx& ctx);
bool rewriteXmlPaths(Toks& t);
// PIVOT and UNPIVOT of a derived table or common table expression (Pivots.cpp).
bool rewritePivots(Toks& t, Ctx& ctx);
// The start of the table source that ends just before the PIVOT or UNPIVOT at `pivot` (its alias included),
// its end at *sourceEnd; npos when there is none (Pivots.cpp).
size_t pivotSourceStart(const Toks& t, size_t pivot, size_t* sourceEnd);
// The SELECT a source [first, last] of the statement stands for: `(SELECT ...) alias`, or the common table
// expression of its name, its end (the closing parenthesis) at *selectEnd; npos when it is neither.
size_t pivotSourceSelect(const Toks& t, size_t first, size_t last, size_t* selectEnd);
// The "(" of the query of the statement's common table expression `name`; npos when it has none (Pivots.cpp).
size_t commonTableOpen(const Toks& t, const QString& name);
// t[from, to) appended to `out`; `w` in place of t[from, to) (VendorForms.cpp).
void appendRange(Toks& out, const Toks& t, size_t from, size_t to);
void replaceTokens(Toks& t, size_t from, size_t to, const Toks& w);
// Where the statement after a WITH's common table expressions begins; 0 when `t` has no such list.
size_t afterCommonTables(const Toks& t);
// A WITH statement whose UPDATE or DELETE (at `body`) changes one of its common table expressions, into `out`
// as the change of the table under it, through the expressions it is built on (CommonTableWrites.cpp); false
// when it changes none. A change the server refuses fails ctx. `needsColumns`: set (and `out` left empty)
// when which table a column is can only be read off the schema; without it that is refused.
bool writeThroughCommonTable(const Toks& t, size_t body, Toks* out, Ctx& ctx, bool* needsColumns = nullptr);
// That statement run with the expressions' columns named by their tables, read off the schema when it runs.
Step writeThroughQualifiedColumns(const Toks& t, size_t body, const Ctx& ctx);
// The change `statement` (as written) makes through the view it names, run: whether it ran, or nothing when
// its table is no view whose change the layer writes (ViewWrites.cpp).
std::optional<bool> writeThroughView(Engine& e, const Toks& statement, const QString& currentDb,
                                     DateOrder order);
// The OUTPUT clause of an INSERT, UPDATE, DELETE or MERGE (`kind` 'I', 'U', 'D', 'M', at `body` of `t`) cut
// from it into `statement`; `consumer` reads the clause's items from the statement's rows, as a SELECT for
// the caller or an INSERT into the clause's INTO table (OutputClause.cpp). False when it has none.
struct OutputClause {
    Toks consumer;
    bool into = false;
};
// `rowNumber`: the name the changed table's row numbers are read by (rowNumberOf).
bool cutOutputClause(const Toks& t, size_t body, char kind, const QString& rowNumber, Toks* statement,
                     OutputClause* clause);
// MERGE (Merge.cpp): the statements it runs, read from `t` with the MERGE at `body`, as tokens for the
// translator's forms; `prepare` makes the tables they work in, `checkMatches` asks for 8672 after the pairs
// are made (mergeMatchesOnce). The work tables are mergeTables().
struct MergeParts {
    QString table;
    std::function<bool(Engine&)> prepare;
    struct Statement {
        Toks tokens;
        bool counted = false; // one of the MERGE's own changes (the others fill its work tables)
        bool eachInsertedRow = false; // run once for each row of mergeInsertedRows (INSERT DEFAULT VALUES)
    };
    std::vector<Statement> statements;
    bool checkMatches = false;
};
bool readMerge(const Toks& t, size_t body, Ctx& ctx, MergeParts* out);
bool mergeMatchesOnce(Engine& e);
// How many source rows the MERGE's INSERT clause takes.
bool mergeInsertedRows(Engine& e, qint64* count);
QStringList mergeTables();
// Steps that run as one statement (OutputClause.cpp): those `counted` make its count and, with an OUTPUT
// clause (`consumer`), the rows it shows; `workTables` go when it ends.
struct StatementPart {
    Step step;
    bool counted = true;
    // when set, how many times the step runs
    std::function<bool(Engine&, qint64*)> times;
};
Step statementStep(const QString& table, std::vector<StatementPart> parts, std::optional<Step> consumer,
                   char kind, const QStringList& workTables);
// An aggregate over an aggregate or a subquery in [from, to) of T-SQL tokens.
bool nestedAggregate(const Toks& t, size_t from, size_t to);
// Whether the token at k calls an aggregate function (GROUPING too).
bool isAggregate(const Toks& t, size_t k, size_t to);
// 8120 or 8121 when a grouped query of [from, to) names a column neither grouped nor aggregated.
std::optional<SqlError> ungroupedColumn(const Toks& t, size_t from, size_t to);
// SQL Server's query forms SQLite lacks, written as forms it has: grouping sets (ROLLUP, CUBE, GROUPING
// SETS, WITH ROLLUP / CUBE, GROUPING(), GROUPING_ID()) and a derived table's column list; an xml method or
// FOR XML / JSON fails ctx. False when [from, to) has none, else `out` holds the statement rewritten
// (GroupingSets.cpp).
bool rewriteQueryForms(const Toks& in, size_t from, size_t to, Toks* out, Ctx& ctx);
Toks normalize(const Toks& in, size_t from, size_t to, Ctx& ctx);
// Tokens [from, to) of a normalized computed column's expression, written as a query's item would be, the
// columns it reads of the types `declared` gives.
Toks computedExpression(const Toks& t, size_t from, size_t to, const DeclaredColumnType& declared,
                        bool persisted);
// The columns of a SELECT (T-SQL tokens) as SQL Server reads them: the type where the written form tells it
// (a conversion, a date function, a decimal or float literal) and which expressions have no name; nothing
// when every column is as SQLite reports it or a `*` hides the columns' places (ResultTypes.cpp). `into`: a
// SELECT INTO's, each column's type as its new table declares it where the form settles it.
std::vector<ResultColumn> resultColumns(const Toks& t, bool into = false);
// The SQL Server type of the expression [from, to) of T-SQL tokens, its columns' types read from `declared`;
// empty when its form does not tell (ResultTypes.cpp).
QString expressionTypeName(const Toks& t, size_t from, size_t to, const DeclaredColumnType& declared);
// The declared types of columns and schema functions' results, read against the connection.
DeclaredColumnType storedTypes(sqlite3* h, ConstraintCatalogue* catalogue);
// The columns' types of `columns` that depend on the tables or on schema functions' RETURNS types, read
// against the connection (ResultTypes.cpp).
void readResultTypes(sqlite3* h, ConstraintCatalogue* catalogue, std::vector<ResultColumn>& columns);

// Statements ------------------------------------------------------------------------------------
// The computed columns of a CREATE TABLE's or an ALTER TABLE ... ADD's T-SQL tokens, each as a query of its
// expression (SELECT expression FROM tsql_computed), by name in lower case (CreateTable.cpp).
QHash<QString, Toks> computedColumnQueries(const Toks& in);
// The SQL Server type of such a query, the columns it reads of the types `declared` gives; empty when its
// form does not tell.
QString computedColumnType(const Toks& query, const DeclaredColumnType& declared);
// The types of the computed columns `queries` of a CREATE TABLE's T-SQL tokens whose form tells them, the
// columns they read declared in it.
QHash<QString, QString> computedColumnTypes(const Toks& in, const QHash<QString, Toks>& queries);
// One column definition written for SQLite, and what it says about the column.
struct ColumnDef {
    QString sql;
    QString name;
    QString type; // as written for SQLite; empty when none is given
    bool nullable = true;
    bool hasDefault = false;
    bool identity = false;
    bool inlinePk = false;
    bool withValues = false; // DEFAULT ... WITH VALUES: an added nullable column's rows get the default
    QString computedDefault; // a default SQLite's ADD COLUMN does not take (a call, an expression)
    // An added computed column's expression as a query (computedColumnQueries), typed by the table's columns
    // when it is added.
    Toks typeQuery;
    // A computed column's expression as written, and as `sql` holds it, its arithmetic typed by the columns
    // the translator knew (an added column's are read when it is added).
    Toks computed;
    QString computedSql;
    bool persisted = false;
    QString identityMark; // an identity's seed and increment other than 1, as its table text keeps them
    // A computed column that calls one of the database's scalar functions alone: the function (lower case),
    // whose RETURNS type it takes when the table is made, and where in `sql` that type goes.
    QString typedBy;
    qsizetype typeAt = -1;
};

// The first token in [k, to) that is none of the clauses SQL Server takes after a table's, index's or key's
// column list and the engine has no use for: WITH (...), WITH FILLFACTOR = n, ON filegroup (ON [PRIMARY] is
// gone from normalized tokens), TEXTIMAGE_ON, FILESTREAM_ON (CreateTable.cpp).
size_t afterStorageClauses(const Toks& t, size_t k, size_t to);
// The columns of each PRIMARY KEY or UNIQUE in `item` (a column's definition when `column`, else a table
// constraint) whose options say IGNORE_DUP_KEY = ON (ColumnClauses.cpp).
std::vector<QStringList> keysIgnoringDuplicates(const Toks& t, Range item, bool column);
// The CHECKs in [from, to) as the engine runs them: a date text compared with a date column (its declared
// type by `declaredOf`, empty for no column) reads as the column stores dates; the time now is one value of
// the statement, which SQLite takes there (CreateTable.cpp).
void typedChecks(Toks& t, size_t from, size_t to, const std::function<QString(const QString&)>& declaredOf,
                 DateOrder order);
// The constant a column default written in [from, to) stands for: a literal alone in its parentheses (a minus
// before a number taken in), or integer arithmetic of literals computed as SQL Server computes int
// arithmetic ((((1)/(1))/(1901)) is 0); nothing for any other default (ColumnDefaults.cpp).
std::optional<Token> defaultConstant(const Toks& t, size_t from, size_t to);
// The default of a column of `type` whose definition ends at `to`, written in the form the column stores: a
// date column's constant or clock, a decimal's number at its scale, a uniqueidentifier's text; nothing when
// it is written so already or is none of these. [from, end) is the default's value (ColumnDefaults.cpp).
struct TypedDefault {
    size_t from;
    size_t end;
    QString sql;
};
std::optional<TypedDefault> typedDefault(const Toks& t, const TypeInfo& type, size_t to, DateOrder order);
// The default's text when it is a constant the column would not hold as written (a text in a number column,
// one past a text column's length): the rows there are given it as a computed default, through the column's
// stored form. Empty when the column holds it, or it is no constant (ColumnDefaults.cpp).
QString unstoredDefault(const Toks& t, const TypeInfo& type, size_t to, DateOrder order);
// The default of a written column `columnSql` when it is no constant (a call, an expression), which SQLite's
// ADD COLUMN does not take; empty for a literal, a signed number, NULL or none (ColumnDefaults.cpp).
QString computedDefault(const QString& columnSql);
// The syntax error of the first column item of `items` (CREATE TABLE's or ALTER TABLE ADD's) with such a
// token after its type; nothing when none has one (ColumnClauses.cpp).
std::optional<SqlError> strayInColumns(const Toks& t, const std::vector<Range>& items);
struct Translator;
// Whether a type name (upper case) is one of SQL Server's own; a name the layer does not know may be an alias
// type (AliasTypes.cpp).
bool isSystemType(const QString& upperName);
// Whether a column item of `items` names a type of no name the server has: an alias type the database may
// have (AliasTypes.cpp).
bool namesAliasType(const Toks& t, const std::vector<Range>& items);
// Whether `type` is a type of the server's or the database's own (AliasTypes.cpp).
bool typeKnown(Engine& e, const QString& type);
// CREATE TABLE and ALTER TABLE ADD of [the tokens `t`] whose column items `items` name alias types, each made
// its base type; 2715 for a type the database does not have (AliasTypes.cpp).
bool tableOfAliases(Engine& e, Translator& tr, const Toks& t, const std::vector<Range>& items, Ctx ctx);
// The mark of an identity column item's IDENTITY(seed, increment), empty when both are 1 (CreateTable.cpp).
QString identityMark(const Toks& t, Range item);

struct Translator {
    QString currentDb;
    // The session's date order where the statement being translated runs: a SET DATEFORMAT or SET LANGUAGE
    // of the batch changes it for the statements after it.
    DateOrder dateOrder = DateOrder::Dmy;
    // A syntax error found while translating: SQL Server compiles a batch whole, so none of it runs.
    std::optional<SqlError> syntaxError;
    // Procedural code: variables are bound to the statements that name them.
    bool variablesBound = false;
    // The columns of the statement's sources are named already (columnsWhenRun).
    bool sourcesNamed = false;
    // The computed columns of the CREATE TABLE or ALTER TABLE ... ADD being translated, by name (lower case):
    // their expressions as queries, and the types CREATE TABLE's columns tell.
    QHash<QString, Toks> computedQueries;
    QHash<QString, QString> computedTypes;
    // The declared types of the columns of the CREATE TABLE being translated, by name (lower case).
    QHash<QString, QString> definedColumns;
    // The columns being defined or altered are a #table's, whose texts take tempdb's collation (the server's),
    // not the database's.
    bool tempColumns = false;
    // The reading options the batch began under, which a module it makes keeps.
    TextReading reading;

    void node(const Node& n, Program& out);           // Translate.cpp
    void simple(const Node& n, Program& out);         // Translate.cpp
    void module(const Node& n, Program& out);         // Modules.cpp
    void exec(const Toks& t, Ctx& ctx, Program& out); // Modules.cpp

    // DML (Dml.cpp): the SQLite text; ctx.failed when impossible
    QString update(const Toks& t, Ctx& ctx);
    QString del(const Toks& t, Ctx& ctx);
    QString insert(const Toks& t, Ctx& ctx);
    QString select(const Toks& t, Ctx& ctx);
    void truncate(const Toks& t, Ctx& ctx, Program& out);
    // CREATE TABLE / INDEX (CreateTable.cpp)
    ColumnDef columnDef(const Toks& t, size_t from, size_t to);
    // The collation a text column declared without one takes (CreateTable.cpp).
    QString columnsCollation() const;
    void createTable(const Toks& t, Ctx& ctx, Program& out);
    void createTableTyped(const Toks& t, const std::vector<Range>& items, bool temp, const QString& table,
                          const QString& nameSql, Ctx& ctx, Program& out);
    void createIndex(const Toks& t, Ctx& ctx, Program& out); // CreateIndex.cpp
    // ALTER TABLE (AlterTable.cpp; its forms in AlterColumns.cpp and AlterConstraints.cpp)
    void alterTable(const Toks& t, Ctx& ctx, Program& out);
    void alterTableForms(const Toks& t, Ctx& ctx, Program& out);
    void triggerSwitch(const Toks& t, size_t k, const QString& table, bool enable, Program& out);
    // DROP (Drop.cpp)
    void drop(const Toks& t, Ctx& ctx, Program& out);
};

// A statement whose PIVOT, UNPIVOT or APPLY reads columns only the database names (a table pivoted, a `*` in
// the query it reads, UNPIVOT's list): the step that names them when it runs and runs the statement so
// written, its variables bound when `bound`; nothing when it has none (SourceColumns.cpp).
std::optional<Step> columnsWhenRun(const Toks& in, const QString& currentDb, DateOrder order, bool bound);
// Whether columnsWhenRun makes such a step of the statement.
bool namesColumnsWhenRun(const Toks& in);
// `toks`, a statement written again as it runs out of an admitted one, through the door: `write` translates
// it (by `tr`) into the program it is given. Empty, with the engine's error set, when the translator or the
// gate turned it away (SourceColumns.cpp).
Admitted<Program> admittedAgain(Engine& e, const Toks& toks, const Translator& tr,
                                const std::function<void(Program&)>& write);
// The statement `toks` so admitted as `tr` translates a batch's statement.
Admitted<Program> translateWrittenAgain(Engine& e, Translator& tr, Toks toks);

// A statement that runs as written or is answered without its tokens rewritten (SET, PRINT, DBCC, principals,
// EXEC...): its translation, or nullptr when its tokens are rewritten first (RawForms.cpp).
using RawForm = void (*)(Translator& tr, const Toks& in, Program& out);
RawForm rawForm(const Toks& in);
// CREATE SEQUENCE and ALTER SEQUENCE (SequenceForms.cpp).
void sequenceForm(Translator& tr, const Toks& in, Program& out);
// CREATE, DROP and UPDATE STATISTICS (StatisticsForms.cpp).
void createStatisticsForm(Translator& tr, const Toks& in, Program& out);
void dropStatisticsForm(Translator& tr, const Toks& in, Program& out);
void updateStatisticsForm(Translator& tr, const Toks& in, Program& out);

// The statements of a batch with no procedural code, read from its tokens `lr` into `nodes`: each translated,
// or the batch's compile error alone (Translate.cpp).
Program translateStatements(const LexResult& lr, std::vector<Node> nodes, const QString& currentDb,
                            DateOrder order, TextReading reading = {});

// One statement of a long batch that runs as it is read (LongBatch.cpp), its steps ready to run; nothing when
// only the batch read whole can run it: a module, a syntax error or refusal, catalogue views, or a procedure
// called by its name alone as the batch's first statement (`first`). The door gates what it makes.
std::optional<Program> translateStatement(Translator& tr, const Node& n, bool first);
// SQL Server's answer to the first thing in tokens [from, to) of a script that reaches the engine's own
// surface (its and the layer's tables and functions, SQLite's own spellings) instead of the server's; none
// when nothing does (Surface.cpp).
std::optional<SqlError> engineSurfaceIn(const Toks& t, size_t from, size_t to);
// The same in a statement the layer wrote again as it runs: each stretch of tokens read off a text (the
// script's, a definition the database keeps) is read as one, and what the layer made itself between them
// (its functions, collations, row numbers) is the translator's.
std::optional<SqlError> engineSurfaceInWrittenAgain(const Toks& t);
// The same in the SQLite text a file keeps of any view or trigger (the layer's translation, an earlier
// build's, or one written past the layer), before the layer runs or remakes it: it may call the functions
// the layer's translations write into such texts (`callable`: the layer's and the database's among them),
// but none of SQLite's it keeps for its own statements, name none of SQLite's tables or row sources but the
// JSON rows an APPLY reads, and use none of SQLite's statement forms (a trigger may skip its row,
// RAISE(IGNORE), as the layer's own do).
std::optional<SqlError> engineSurfaceInStoredText(const Toks& t,
                                                  const std::function<bool(const QString&)>& callable);
// What the database holds, which a script's names may name: the engine that translates says, for the
// translation under way on its thread (nothing is known otherwise).
struct DatabaseNames {
    // a function of the database by its stored name, which a call of a name of more parts may name
    std::function<bool(const QString&)> function;
    // whether a table or view of that name (a #table's, a table variable's among the session's) declares a
    // column of this name: rowid, oid and _rowid_ name a column only where their table declares it
    std::function<bool(const QString& table, const QString& column)> tableColumn;
    // whether a table hint may name this index of the table (hintableIndex)
    std::function<bool(const QString& table, const QString& index)> tableIndex;
    // set once a translation asked tableColumn: it holds for the schema of that moment only
    mutable bool boundToSchema = false;
    // SQLite's name of the collation the column of the first of `tables` (comma-separated) that has it is
    // declared in, empty for a column of no text type: there only while a column of the database has another
    // collation than the layer's default, whose translations then hold for the schema of their moment
    std::function<QString(const QString& tables, const QString& column)> columnCollation;
    // set once a translation asked columnCollation: it holds while the columns keep their collations
    mutable bool boundToCollations = false;
    // SQLite's name of the database's own collation, which its new columns and its texts take; empty: the
    // layer's default
    QString defaultCollation;
    // set once a translation declared a column of another collation than the layer's default
    mutable bool collatedColumn = false;
    // the names the translation reads tables' row numbers by (rowNumberOf), by table in lower case: a
    // statement written again when it runs keeps them
    mutable QHash<QString, QString> rowNumbers;
};
const DatabaseNames* databaseNames();
// What the database of `e` holds, for the translations run within its scope.
DatabaseNames databaseNamesOf(Engine& e);
class DatabaseNamesScope {
public:
    explicit DatabaseNamesScope(const DatabaseNames* known);
    ~DatabaseNamesScope();
    DatabaseNamesScope(const DatabaseNamesScope&) = delete;
    DatabaseNamesScope& operator=(const DatabaseNamesScope&) = delete;

private:
    const DatabaseNames* outer_;
};
// UPDATE ... SET with variables written for SQLite (UpdateVariables.cpp): each row's assignments made in the
// order written before its columns take their values; false when the list assigns no variable.
bool rewriteVariableSets(Toks& t);
// A statement's compound assignments (SET col += x, -=, *=, /=, %=, &=, ^=, |=) as the plain assignments they
// stand for, col = col + (x); none when it has none (UpdateVariables.cpp).
std::optional<Toks> plainAssignments(const Toks& t);
// Whether the token is rowid, oid or _rowid_, plain or quoted: names SQLite also reads as its row numbers.
bool rowNumberName(const Token& x);
// SQL Server's 207 for such a name at k of tokens [from, to) of a script where it reads a column no table in
// its scope declares; none where a table there declares it, or where the name reads no column
// (RowNumberNames.cpp).
std::optional<SqlError> unboundRowNumberName(const Toks& t, size_t from, size_t to, size_t k);
// The source (its alias, or its name) of a query around a subquery that such a name at k, unqualified, reads
// where the subquery's own sources declare no such column; empty elsewhere. SQLite would read the subquery's
// row number there: the translator writes the name qualified.
QString outerRowNumberSource(const Toks& t, size_t from, size_t to, size_t k);
// The name the layer reads the row number of `table` by, which no script's name reaches: the first of rowid,
// _rowid_ and oid the table declares no column of, as the translation's database says (rowid where nothing
// says).
QString rowNumberOf(const QString& table);
// The same of the table source written at `at` (a table, a derived table or VALUES, with its alias's column
// list): the first of rowid, _rowid_ and oid no column of it takes.
QString rowNumberOfSource(const Toks& t, size_t at);
// SQL Server's answer to SQLite's own spelling at k of tokens [from, to) of a script (a statement form,
// clause, operator, type or collation name, a hidden column): none when the token is the server's
// (EngineSpellings.cpp).
std::optional<SqlError> engineSpelling(const Toks& t, size_t from, size_t to, size_t k);
// A statement's form of SQLite's own at k: ON CONFLICT, INSERT OR REPLACE, REPLACE INTO, CREATE TABLE AS
// SELECT, CREATE TEMP, a query of VALUES alone, IF NOT EXISTS, ADD COLUMN (EngineSpellings.cpp).
std::optional<SqlError> statementSpelling(const Toks& t, size_t from, size_t to, size_t k);

// SET DATEFORMAT, SET LANGUAGE and SET DATEFIRST as steps that change the engine's session (Session.cpp);
// nothing for another SET option.
std::optional<Step> sessionOption(const Toks& in);
// The date order a SET DATEFORMAT or SET LANGUAGE statement leaves, or nothing for another statement.
std::optional<DateOrder> dateOrderSetBy(const Toks& in);
// The tokens of `source` as the reading options read them: `reading` as the text begins, then as its SET
// ANSI_NULLS and SET QUOTED_IDENTIFIER statements leave them (Session.cpp). True when the text is read
// otherwise than by default anywhere, or sets those options: its translation then depends on them.
bool readAsSession(Toks& t, const QString& source, TextReading reading);

// A procedure of the installation that the layer answers itself, or nothing (ConfigProcedure.cpp).
std::optional<Step> answeredProcedure(const QString& name, const ExecArgs& args);
// The values an INSERT or UPDATE writes into columns, typed where `commonTables` (WITH c AS (...) before the
// statement) names their sources, and the date texts a statement compares with columns (Dml.cpp).
std::shared_ptr<ColumnTexts> insertTexts(const Toks& t, const Toks& commonTables = {});
std::shared_ptr<ColumnTexts> updateTexts(const Toks& t, const Toks& commonTables = {});
std::shared_ptr<ColumnTexts> comparedTexts(const Toks& t);
// The comparisons, ORDER BY items and MIN/MAX of rewritten tokens whose operands may hold amounts past a
// double, into `texts` (OrderedOperands.cpp).
void orderedOperands(const Toks& t, ColumnTexts& texts);
// `texts` with them (made when there are some and it is null).
std::shared_ptr<ColumnTexts> withOrderedOperands(const Toks& t, std::shared_ptr<ColumnTexts> texts);

// The table and columns of an INSERT (normalized tokens), and where its SQL takes a column list.
std::shared_ptr<InsertTarget> insertTarget(const Toks& t);
// UPDATE or DELETE (at `verb`) TOP (n) [PERCENT]: where its target is named (after the verb without the
// clause), the count's tokens in their parentheses, and whether the count is a percent of the rows the
// statement meets.
struct WriteTop {
    size_t target = 1;
    Range count{0, 0};
    bool percent = false;
    bool unenclosed = false; // TOP n without parentheses, which the server reads only in a SELECT
};
WriteTop writeTop(const Toks& t, size_t verb = 0);
// Past a column's default value at k: operands joined by arithmetic and bit operators; npos when none is
// there (ColumnClauses.cpp).
size_t pastDefaultValue(const Toks& t, size_t k, size_t to);
// A column named where only a constant stands, read at the DEFAULT or RULE at k (ConstantPlaces.cpp): a
// column's default, CREATE DEFAULT's value, CREATE RULE's condition (128).
std::optional<SqlError> columnInConstantPlace(const Toks& t, size_t from, size_t to, size_t k);
// The table an UPDATE writes (its alias resolved), empty when it has no SET.
QString updatedTable(const Toks& t);
// The table a DELETE removes rows from, its alias in the FROM clause resolved.
QString deletedTable(const Toks& t);
// An UPDATE in the parts of a key move (Dml.cpp); nothing when its form has none.
std::optional<KeyMove> keyMoveOf(const Toks& t);
// The reference of an UPDATE's or DELETE's FROM clause that its target (a table name or an alias) names:
// its index, kTargetNotInFrom when the clause does not hold it, kTargetAmbiguous when it names a table held
// more than once with no unaliased reference (8154).
inline constexpr int kTargetNotInFrom = -1;
inline constexpr int kTargetAmbiguous = -2;
int targetReference(const std::vector<Source>& sources, const QString& target);

} // namespace dialect::detail

namespace dialect {

// Translates a T-SQL text into steps (Run.cpp). `currentDb` is the connection's database name (names
// of the form CurrentDb.dbo.T lose their prefix); `order` the session's date order as the text begins.
Program translate(const QString& tsql, const QString& currentDb, DateOrder order = DateOrder::Dmy);
// The same, from the text's tokens; `reading` the session's reading options as the text begins (the tokens
// were read by them: readAsSession), which a module keeps.
Program translate(const LexResult& lex, const QString& tsql, const QString& currentDb,
                  DateOrder order = DateOrder::Dmy);
Program translate(const LexResult& lex, const QString& tsql, const QString& currentDb, DateOrder order,
                  TextReading reading);
// The same as the door let it through (or its refusal), which what runs a batch takes.
Admitted<Program> admittedTranslation(const LexResult& lex, const QString& tsql, const QString& currentDb,
                                      DateOrder order = DateOrder::Dmy, TextReading reading = {});

// MAXRECURSION's limit as a function of the connection (Recursion.cpp).
bool registerRecursionLimit(Engine& e);
} // namespace dialect
