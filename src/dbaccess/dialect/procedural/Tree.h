#pragma once

#include "dbaccess/dialect/procedural/DynamicTexts.h"
#include "dbaccess/dialect/procedural/Procedural.h"
#include "dbaccess/dialect/translate/Door.h"

#include <QHash>
#include <QSet>

#include <functional>
#include <map>
#include <optional>

namespace dialect::procedural {

class State;

// A value computed by SQLite: the step of "SELECT <expressions> [FROM ...]" with the variables as parameters.
struct Query {
    Step step;
    // a SELECT of values alone (no table, no subquery): one row, read once
    bool oneRow = false;
    bool valid() const { return step.kind == Step::Sql; }
    // a form the layer cannot run, refused when the query runs
    bool refused() const { return step.kind == Step::Fail; }
    // its sources' columns named and it translated when it runs (a pivoted table, a `*` an APPLY reads)
    bool namedWhenRun() const { return bool(step.translatedWhenRun); }
};

// A variable as declared: its name (lower case, with @), its type as written (empty: sql_variant-like).
struct Declared {
    QString name;
    QString type;
    // the value assigned: the types its written form gives it (expressionTypeParts)
    QStringList typeParts = {};
};

// A procedure's or sp_executesql's parameter.
struct Parameter {
    QString name; // lower case, with @
    QString type;
    QString tableType; // a READONLY parameter's table type: a table of the caller's rows in the body
    bool output = false;
    bool hasDefault = false;
    QVariant defaultValue;
};

// An argument of EXEC: by position or name, a value computed by `value` or a variable given for OUTPUT.
struct Argument {
    QString name;           // "@p" when given by name
    int column = -1;        // column of Stmt::query holding its value; -1: DEFAULT
    QStringList typeParts;  // the types its written form gives it (expressionTypeParts)
    QString outputVariable; // OUTPUT into this variable
};

struct Stmt {
    enum Kind {
        Plain,        // `program`: a statement of the batch as the translator makes it
        Declare,      // `targets` with `query` columns for those with initial values (`columns`)
        Assign,       // SET @v = query
        SelectAssign, // SELECT @a = x, @b = y FROM ...: the last row's values, none when no row
        If,           // query's one value; kids[0] then, kids[1] else
        While,        // kids[0] while the query's value is true
        Block,
        Break,
        Continue,
        Return, // query's value when there is one
        Print,
        Raise,      // RAISERROR: query = message, severity, state, arguments...
        Throw,      // query = number, message, state; none: throw the error being handled again
        Try,        // kids[0] try block, kids[1] catch block
        Exec,       // a procedure (name, or `variable` holding it) with `args`; `rcVariable` gets RETURN
        ExecText,   // EXEC (query): dynamic SQL
        ExecuteSql, // sp_executesql: query = statement, parameter definitions, arguments...
        DeclareCursor,
        Open,
        Fetch,
        Close,
        Deallocate,
        Refused,      // a form not run here: `error` when reached (the whole batch is refused first)
        InsertExec,   // INSERT ... EXEC: kids[0] runs, its result rows go in through `program`
        RowCount,     // SET ROWCOUNT @n: query's value is the session's row limit
        Label,        // `name`: where a GOTO goes on
        Goto,         // to the label `name`
        DeclareTable, // DECLARE @t TABLE: `program` makes the table `name`, the running activation's own
    };
    Stmt() = default;
    explicit Stmt(Kind k) : kind(k) {}
    Kind kind = Plain;
    Program program;
    Query query;
    std::vector<Declared> targets; // DECLARE CURSOR: its query's columns, each with its type parts
    std::vector<int> columns; // Declare: column of `query` for each target (-1: none)
    std::vector<Stmt> kids;
    QString name;     // procedure, cursor
    QString variable; // EXEC @name
    QString rcVariable;
    QStringList typeParts; // RETURN: the types its value's written form gives it (expressionTypeParts)
    std::vector<Argument> args;
    // FETCH: NEXT, PRIOR, FIRST, LAST, ABSOLUTE, RELATIVE; the number for the last two is query's value
    QString direction;
    SqlError error;
    bool hasQuery = false;
    bool local = false;  // DECLARE CURSOR ... LOCAL
    bool global = false; // OPEN, FETCH, CLOSE, DEALLOCATE of GLOBAL name: not a LOCAL one of that name
    int line = 0;        // 1-based, in its batch or module text (ERROR_LINE)
};

// A parsed batch or module body and the variables it declares (a name it uses must be among them).
struct Body {
    std::vector<Stmt> statements;
    bool cursorVariables = false; // the cursors its cursor variables hold are released when it ends
    std::optional<SqlError> compileError;
    bool module = false; // a procedure's, function's or trigger's
    // the functions it calls by schema and name (lower case), which need not be there when it is made
    QSet<QString> laterFunctions;
};

// A procedure or function as stored: its parameters and body; a function also its return type.
struct Routine {
    QString name;
    QString xtype; // P, FN, IF, TF
    std::vector<Parameter> parameters;
    QString returns; // a scalar function's type; a table function's returned variable
    std::shared_ptr<const Body> body;
    // RETURNS @t TABLE (...): the connection's temporary table standing for @t, and its column list as
    // written
    QString returnTable;
    QString returnColumns;
    // SET ANSI_NULLS and QUOTED_IDENTIFIER as it was created: its body is read, and runs, under them.
    TextReading reading;
    QString definition; // the text it was read from
    // A function's text goes on past its body: a statement SQL Server refuses in the function's batch,
    // which an earlier build kept in the definition and never ran.
    bool tail = false;
};

// Reads T-SQL tokens of a batch or a module body (from `from`) into statements. `parameters` are declared
// already (a module's); a `module`'s forms the layer cannot run are refused where they run.
std::shared_ptr<const Body> parseBody(const detail::Toks& tokens, size_t from, const QString& source,
                                      const QString& currentDb, DateOrder order,
                                      const std::vector<Parameter>& parameters = {},
                                      const QString& triggerName = QString(), bool module = false);
// The parameters of a procedure head or an sp_executesql definition at k, up to AS (or the end); false on a
// syntax error, *near the token.
bool parseParameters(const detail::Toks& t, size_t& k, std::vector<Parameter>* out, QString* near);
// A module's text read again: CREATE/ALTER PROCEDURE or FUNCTION with its parameters and body; `respell`
// gives its names the schema's spelling (Engine::respellNames).
Admitted<Routine> parseRoutine(const QString& definition, const QString& currentDb, SqlError* error,
                               TextReading reading = {},
                               const std::function<void(std::vector<Token>&)>& respell = {});
// Tokens whose procedural names (@@FETCH_STATUS, ERROR_NUMBER(), UPDATE(col) in a trigger) are written as
// the interpreter's variables.
detail::Toks withInternalNames(const detail::Toks& in);
// The variables ERROR_NUMBER(), ERROR_MESSAGE() and their kin read inside a CATCH block and what it calls.
inline constexpr QLatin1String kErrorVariables[] = {
    QLatin1String("@__error_number"), QLatin1String("@__error_message"), QLatin1String("@__error_severity"),
    QLatin1String("@__error_state"),  QLatin1String("@__error_line"),    QLatin1String("@__error_procedure")};

// The interpreter (ProcRun.cpp, ProcValues.cpp, ProcCursors.cpp) ------------------------------------
enum class Flow { Next, Break, Continue, Return, Error, Goto };

// One scope of variables: a batch, a procedure's or a function's run, a trigger's.
struct Frame : Bindings {
    explicit Frame(State& s) : state(s) {}
    State& state;
    QHash<QString, std::pair<QString, QVariant>> vars; // name -> (declared type, value)
    int nestLevel = 0;
    std::optional<QVariant> returned; // RETURN's value, NULL included
    QStringList returnedParts;        // and the types its written form gives it
    QString routineName;
    // The text its body was read from (a batch, a module's definition, a text run by EXEC), and the variables
    // that text gives a secret (lower case), read at the first message: what the frame prints or raises
    // shows their values as "***".
    QString source;
    std::optional<QStringList> secretVariables;
    std::optional<SqlError> handling; // the error a CATCH block handles
    // the LOCAL cursors it declared: name -> their key among the connection's cursors, released when it ends
    QHash<QString, QString> localCursors;
    // The tables the activation made for itself, dropped when it ends, and the outer activations' tables of
    // the same names it set aside meanwhile (name while aside, own name), put back then.
    QStringList ownTables;
    std::vector<std::pair<QString, QString>> setAside;
    bool bind(sqlite3_stmt* statement, SqlError* error) const override;
    bool values(sqlite3_stmt* statement, QVariantList* out, SqlError* error) const override;
    bool narrow(const QString& name) const override;
    // The value a statement's parameter (its name as SQLite gives it) takes in this frame.
    bool parameter(const char* name, QVariant* out, SqlError* error) const;
    // The key of the cursor a name means here: its own LOCAL one, else the GLOBAL one.
    QString cursorKey(const QString& name) const
    {
        return localCursors.isEmpty() ? name : localCursors.value(name, name);
    }
};
// Makes `table` the frame's own; when an outer activation holds a table of that name (`outerHolds`), that
// one is set aside until the frame's activation ends.
bool takeTable(Engine& e, Frame& f, const QString& table, bool outerHolds);
// The frame's activation ended: its own tables go, the outer ones it set aside come back.
void releaseTables(Engine& e, Frame& frame);
// Whether SQLite reads every statement of a body (a syntax error is the body's; missing tables are not).
bool bodyCompiles(Engine& e, const Body& body);
// A module's EXEC of a procedure that is not there yet: the server makes the module and says so (2007).
void warnMissingProcedures(Engine& e, const Body& body, const QString& module);
// Runs statements in a frame (bound to its variables while they run).
Flow runBody(Engine& e, const Body& body, Frame& frame);
// Every row of a query bound to the frame.
bool queryRows(Engine& e, Frame& f, const Query& q, std::vector<QVariantList>* out);
// The type a value's type parts (expressionTypeParts) give it where it may be a date type, its columns read as
// the tables are now; empty when they tell none.
QString valueType(Engine& e, const QStringList& parts);
// A value of the type `from` (empty: not known, a text's rule) converted to the declared `type`, as the
// server converts an assignment, an argument, a RETURN or an OUTPUT value; false with the engine's error.
bool typedValue(Engine& e, const QString& type, const QVariant& in, const QString& from, QVariant* out);
// Gives a variable a value of the type `from`, converted to its declared type (typedValue).
bool assignVariable(Engine& e, Frame& f, const QString& name, const QVariant& value,
                    const QString& from = {});
// A routine run with the caller's arguments (`values` hold their computed values); OUTPUT values go back into
// the caller's variables, the RETURN value to `returned`.
// `firstNumber`: the place of args[0] among the call's arguments (sp_executesql's own come first).
// Makes the table `table` of the table type `type` as the database keeps it (2715 when it has none).
bool makeTableOfType(Engine& e, const QString& type, const QString& table);
// The table a table-valued parameter's name stands for in its routine's body.
QString parameterTable(const QString& parameter);

Flow callRoutine(Engine& e, const Admitted<Routine>& r, const std::vector<Argument>& args,
                 const QVariantList& values, Frame* caller, QVariant* returned, int firstNumber = 1);
// A stored module's routine, read once per definition; empty with *found false when there is none.
Admitted<Routine> storedRoutine(Engine& e, const QString& name, bool* found);
// A procedure named by one part inside the module `module` of a schema other than dbo is looked for in that
// schema first: the name it has there; empty for a module of dbo or a name of more parts.
QString nameInSchemaOf(const QString& module, const QString& name);
// What procedural code keeps on a connection.
class State {
public:
    explicit State(qint64& rowCount) : rowcount(rowCount) {}
    using Kept = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;
    // Queries of the running batch, prepared once for their text.
    std::map<QByteArray, Kept> statements;
    struct Cursor {
        Query query;
        std::vector<QVariantList> rows;
        qsizetype position = -1;
        bool open = false;
        // over one base table: each row's rowid first (WHERE CURRENT OF); `reread` reads a row again by it
        // (KEYSET, DYNAMIC); `plain` is the query as written
        bool keyed = false;
        Query plain;
        Query reread;
        QString kind; // KEYSET, DYNAMIC, READ_ONLY, or empty: the rows of OPEN
        // its columns' type parts (expressionTypeParts), and the types they give them at OPEN, which FETCH
        // INTO converts from
        std::vector<QStringList> columnParts;
        QStringList columnTypes;
    };
    QHash<QString, Cursor> cursors; // by name, or "@variable#n" for a cursor variable's
    int cursorSerial = 0;
    QVariant cursorKey; // the rowid a KEYSET or DYNAMIC cursor reads again
    int fetchStatus = -1;
    // @@ROWCOUNT: the session's one counter, which plain statements set as well.
    qint64& rowcount;
    int line = 0;                    // of the statement running now, for ERROR_LINE()
    std::optional<QString> failedIn; // the innermost routine an error ended, for ERROR_PROCEDURE()
    int severity = 16;               // of the last RAISERROR, for ERROR_SEVERITY()
    int errorState = 1;
    int nesting = 0;
    QHash<QString, Admitted<Routine>> routines;     // by definition text
    // a body bound to the schema as it was read (names bound to its tables' columns, texts compared in their
    // columns' collations, a module of another schema's one-part names): the main schema's generation it was
    // read at; kHoldsAlways for one read bound to none while a column had another collation than the default
    QHash<QString, quint64> routinesOfSchemas;
    static constexpr quint64 kHoldsAlways = ~quint64(0);
    DynamicTexts dynamicTexts; // sp_executesql's, by reading options, definitions and text
    QHash<QString, QStringList> secretVariables;    // Frame::secretVariables by source
    // Triggers with bodies: whether the database has any, and the rows their capture functions took.
    bool triggers = false;
    // the schema's generation their captures were last made to follow (capturesFollowTables)
    quint64 capturesFollow = 0;
    struct Capture {
        QString trigger;
        QString event; // INSERT, UPDATE, DELETE
        std::vector<QVariantList> inserted;
        std::vector<QVariantList> deleted;
        QSet<QString> touched; // columns the UPDATE set
    };
    std::vector<Capture> captures;
    // Where the running statement's captures begin; while the actions of one statement run (a MERGE's),
    // where theirs begin, which wait for its end.
    size_t statementFrom = 0;
    std::optional<size_t> heldFrom;
    int firing = 0;
    QStringList firingNow; // the triggers firing, innermost last
    // the error a user function's body ended with, for the statement that called it
    std::optional<SqlError> functionError;
    // INSERT ... EXEC: the result rows of the statements run now go here instead of to the caller
    std::vector<QVariantList>* collecting = nullptr;
    // UPDATE ... SET @v = column = expression: the value the last row gave each such variable (lower case),
    // which it takes once the statement has run
    QHash<QString, QVariant> assigned;
    QVariant assignedRow; // the row number of the row they were last assigned for
    // sp_getapplock's locks, by principal and resource as written (compared in binary): on the one connection
    // each is granted at once; a transaction's ends with it
    struct AppLock {
        QString mode;
        bool session = false;
        int count = 0;
    };
    QHash<QString, AppLock> appLocks;
};

// A module's or trigger's body run in scopes of its own: its #tables; SCOPE_IDENTITY(), which begins NULL in
// it and is the caller's again after it, whatever it inserted (@@IDENTITY keeps the inner value); and the
// session's options, which it reads and runs under the `reading` it was made under and which come back as
// they were when it returns, whatever it SET, as the server restores them.
Flow runModuleBody(Engine& e, const Body& body, Frame& frame, TextReading reading);

// Values of SQLite's columns and parameters.
QVariant columnValue(sqlite3_stmt* st, int column);
// The values of the statement's row, each column's by columnValue.
QVariantList rowValues(sqlite3_stmt* st);
bool bindValue(sqlite3_stmt* st, int index, const QVariant& v); // false: no memory
// A value given to a sql_variant (a parameter, a function's result) as it keeps it: with the base type its
// one type part (expressionTypeParts) gives it, where its stored form tells another.
QVariant variantValue(Engine& e, const QVariant& v, const QStringList& parts);

} // namespace dialect::procedural
