#pragma once

// A translated program: the steps the engine runs, what they write and compare, and how they are made.

#include "dbaccess/dialect/SqliteTsql.h"
#include "dbaccess/dialect/exec/Admitted.h"
#include "dbaccess/dialect/text/Lexer.h"
#include "dbaccess/dialect/text/Tokens.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace dialect {

class Engine;
class Bindings;
namespace detail {
struct ColumnAddition;
}
struct KeyMove;

// The values a statement writes into columns, the date texts it compares with columns and the columns it
// compares with numbers. The column
// types are known only when the statement runs: then a text or number that lands in a date column, or a
// date text compared with one, is put in the column's stored date form, a value written into a money or
// decimal column is rounded to its scale, and `build` writes the statement again.
struct ColumnTexts {
    struct Slot {
        size_t token = 0;      // index of the value's first token in `tokens`
        size_t end = 0;        // one past its last token (token + 1 for a literal)
        QString column;        // the column it goes to; empty when only its position is known
        int position = -1;     // place in the table's column order (INSERT without a column list)
        bool compared = false; // compared with `column` (of `qualifier`, or of any of `sources`)
        bool plain = false;    // a column as it is: only a date column changes it
        bool variable = false; // a variable as it is: stored by the column's rule unless of its type
        QString qualifier;
        // [token, end) is the column itself, compared with the column `beside` (of `besideQualifier`)
        QString beside;
        QString besideQualifier;
        // [token, end) is the compared column itself (a sql_variant one compares by its base value)
        bool itself = false;
        // the column itself's: the values compared with it, each with its typing part (ResultTypes.cpp; none
        // for the column `beside`): where either side is a sql_variant, both compare in sql_variant's order.
        // With `variable`, [token, end) is a sql_variant value that is no column's.
        struct Operand {
            size_t from = 0, to = 0;
            QString type;
        };
        std::vector<Operand> operands;
        bool assigned = false; // a text an UPDATE's SET assigns, never compared
        // a text's: [columnFrom, columnTo) is the plain column it is compared with, when one is
        size_t columnFrom = 0, columnTo = 0;
        // the type text (NumberTypes.h) of a written number that is no integer: into a text column it is its
        // text as CAST writes it
        QString numberType;
        // a written value's type where it may be a date type (a part as expressionTypeParts writes it, or a
        // set operation's parts one a line): into a date column such a value converts by its parts, never read
        // again as a text. A bound operand's: the type of what it is compared with.
        QString valueType;
        // [token, end) is an operand of a predicate the binder bound (translate/Binder.h), of this type (its
        // parts one a line), compared with `column` (of `qualifier`) when that is a column alone, else with a
        // value of `valueType`: it converts to the other's type when that ranks above it (a text beside a date,
        // a number or a uniqueidentifier), as both are read when the statement runs
        bool bound = false;
        QString ownType;
    };
    struct Source {
        QString name;
        QString alias;
        // the query it is a table of: [from, to) of `tokens`, where a column it has binds before an outer one's
        size_t from = 0;
        size_t to = size_t(-1);
    };
    // A comparison, ORDER BY item or MIN/MAX whose operands may hold amounts past a double (types/
    // ExactDecimal.h), which SQLite orders after every number: when the statement runs and one of `types`
    // (type texts, NumberTypes.h; "w": may be such an amount) says so, it is written with the layer's exact
    // order. Token places: Compare: left [a, b), the operator at b, right [b + 1, c). Between: value [a, b),
    // [NOT] BETWEEN [b, c), low [c + 1, d), AND at d, high [d + 1, e). Sort: [a, b), written as the select
    // list's [c, d) when c < d (a place in it). Extreme: the MIN or MAX at a, its argument [b, c), the call
    // with its OVER ends at d. Group: a GROUP BY item [a, b), written anew only for a sql_variant. Distinct:
    // the DISTINCT at a of a select list that ends at b, its query without GROUP BY ending at c: where an item
    // is a sql_variant, grouped by its items instead.
    struct Ordered {
        enum Kind { Compare, Between, Sort, Extreme, Group, Distinct };
        Kind kind = Compare;
        size_t a = 0, b = 0, c = 0, d = 0, e = 0;
        std::vector<QString> types;
        bool operator==(const Ordered&) const = default;
    };
    QString table;
    std::vector<Token> tokens;
    std::vector<Slot> places;
    std::vector<Ordered> ordered;
    // A select of MIN and MAX calls alone over one table (every item one of `ordered`'s Extremes): the FROM's
    // place, else 0. SQLite reads a single MIN or MAX off an index's end but scans for several, so where an
    // index orders every argument, each call is asked on its own.
    size_t extremesFrom = 0;
    // The statement's tables, comma-separated, when a type of `ordered` is a column's: a column of its name
    // in any of them may be the one it reads.
    QString orderedTables;
    std::vector<Source> sources; // the tables of the statement, for compared columns
    std::function<QString(const std::vector<Token>&)> build;
};

// The table an INSERT writes and the columns it names (none: the table's columns in order), for the identity
// column's rules, which need the table as it is when the statement runs.
// The arguments of an EXEC of a procedure.
struct ExecArgs {
    QStringList names;   // "@loginame" or empty for positional
    QVariantList values; // text, number or null
    QStringList parts;   // the base type a literal's form gives it (expressionTypeParts), for a sql_variant
    QVariant get(int position, const char* name) const;
};

struct InsertTarget {
    QString table;
    QStringList columns;
    // Where a column list goes in the step's SQL when the statement names none (-1: it cannot take one).
    qsizetype listAt = -1;
    // Where the rows' source (VALUES, SELECT, DEFAULT VALUES) begins in the step's SQL (-1: none).
    qsizetype sourceAt = -1;
    bool otherDatabase = false; // the target is named with a database other than the current one
    // The place in its row of each DEFAULT a VALUES list writes, in the order written: the column's default
    // is put there when the statement runs.
    std::vector<int> defaults;
};

// One step of a translated T-SQL text. A text is translated once into a list of steps and the
// list is kept in the rewrite cache; running it needs no further parsing.
struct Step {
    enum Kind {
        Sql,    // run `sql` on SQLite
        If,     // run `sql` (a one-value query); non-zero runs `thenSteps`, else `elseSteps`
        Native, // run `native`
        Fail,   // report `error` (a form this layer cannot run), only when reached
        NoOp,   // accepted and ignored (SET options, ALTER DATABASE ...)
    };
    Kind kind = NoOp;
    QString sql;           // Native: what it mostly runs, for tools (may be empty)
    QByteArray utf8;       // `sql` encoded once, for running it
    bool rows = false;     // returns a result set
    // If: a condition the layer writes whole, nothing of a script's in it (a look-up of its own), compiled
    // and run as the layer's own statement.
    bool layers = false;
    // Sql with rows: its columns as SQL Server reads them (see resultColumns).
    std::vector<ResultColumn> resultColumns;
    int missingNative = 0; // native number for "no such object" instead of 208 (DROP: 3701)
    QStringList attach;    // other databases the statement names
    std::vector<Step> thenSteps;
    std::vector<Step> elseSteps;
    std::function<bool(Engine&)> native;
    // Native of a statement whose sources' columns are named when it runs: its translation then, through the
    // door, which `native` runs (a query of procedural code runs the one step it gives, bound to its frame);
    // empty when it failed.
    std::function<Admitted<std::vector<Step>>(Engine&)> translatedWhenRun;
    SqlError error;
    bool raised = false;    // Fail: RAISERROR's own error, which ends only its statement
    QByteArray syntaxCheck; // Native: SQLite text compiled with the batch, so a syntax error in it runs none
    // Native or Fail: what the server checks when it compiles the batch against the objects there then
    // (false: none of the batch runs; the engine's error says why)
    std::function<bool(Engine&)> compileCheck;
    std::shared_ptr<const ColumnTexts> texts; // Sql: values to put in their columns' stored forms
    // Sql of a SELECT INTO: "CREATE [TEMP] TABLE target", which `sql` follows with " AS " and the select.
    QString selectInto;
    bool serverCatalogue = false;             // Native: works on the server catalogue (logins, users)
    // Native: an ADD of columns only that SQLite takes as written; a batch of nothing else joins them.
    std::shared_ptr<const detail::ColumnAddition> addition;
    // Needs the catalogue views (sysobjects, INFORMATION_SCHEMA.TABLES, ...) made as TEMP views for it: it
    // names them and cannot take them written in front of it (or is a native step of such a statement).
    bool catalogViews = false;
    std::shared_ptr<const InsertTarget> insert; // Sql: an INSERT
    QString updates; // Sql: the table an UPDATE writes (a row version it holds is renewed)
    QString deletes; // Sql: the table a DELETE removes rows from
    // The statement goes on in the next step: its steps are done or undone as one (Engine::run).
    bool continues = false;
    // Sql of an UPDATE: the statement written in parts, asked for only when a key it moves meets one it has
    // not moved yet (KeyMoves.cpp); nothing when its form has none.
    std::shared_ptr<const std::function<std::optional<KeyMove>(Engine&)>> keyMove;
    // Sql of an INSERT, UPDATE or DELETE: the change run through the view it names, asked for only when SQLite
    // refuses it because its table is one; nothing when it is no view the layer changes through.
    std::shared_ptr<const std::function<std::optional<bool>(Engine&)>> throughView;
};

// An UPDATE in parts: `rows` queries the rows it writes (the row number of the table written, then the new
// values of `columns` in order, its values put in their columns' forms by its texts), and `head` writes them
// from a table of those rows named "tsql_src" (its "tsql_rowid", "tsql_v1", ...) that follows it after FROM.
struct KeyMove {
    Step rows;
    QString head;
    QString table;       // as stored
    QStringList columns; // as written, without qualifier
    QString rowNumber = QStringLiteral("rowid"); // the name the table's row number is read by (rowNumberOf)
};

using Program = std::vector<Step>;

namespace detail {
// Tokens [from, end) of a statement replaced by `with` (from == end: put before `from`).
struct TokenEdit {
    size_t from;
    size_t end;
    Toks with;
    // among insertions at one place: lower first (a conversion's opening goes after the others there, its
    // closing before them, so that it stays inside what they write around its operand)
    int order = 0;
};
// What goes around an operand of the type `from` so that it reads as a value of `type`, as the server converts
// it where it is compared (TypedValues.cpp): put before and after it, so that what is converted inside it
// stays converted. A value of a date type is read in its stored form.
struct ConversionAround {
    Toks open;
    Toks close;
};
ConversionAround conversionAround(const QString& type, const QString& from, bool spaceBefore);
// What the statement's run knows: its variables' values, and whether a type text is of a number.
struct VariableValues {
    const Bindings* variables; // may be null
    std::function<bool(const QString&)> number;
};
// How the places of `texts.ordered` are written when `mayHoldWide` says a type text may hold such an amount,
// or `variant` that it is a sql_variant column's (ordered, grouped and compared in sql_variant's order); a
// variable alone as an operand counts as its value now is where `values` answers for it.
void orderedEdits(const ColumnTexts& texts, const std::function<bool(const QString&)>& mayHoldWide,
                  std::vector<TokenEdit>* out, const VariableValues* values = nullptr,
                  const std::function<bool(const QString&)>& variant = {});
} // namespace detail

namespace detail {
// Steps as the translator and the procedural part make them.
inline Step failStep(const SqlError& error)
{
    Step s;
    s.kind = Step::Fail;
    s.error = error;
    return s;
}
inline Step sqlStep(const QString& sql, const QStringList& attach = {})
{
    Step s;
    s.kind = Step::Sql;
    s.sql = sql;
    s.attach = attach;
    return s;
}
inline Step nativeStep(std::function<bool(Engine&)> f)
{
    Step s;
    s.kind = Step::Native;
    s.native = std::move(f);
    return s;
}
} // namespace detail

} // namespace dialect
