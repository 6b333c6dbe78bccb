#pragma once

// T-SQL's procedural part on the embedded engine: variables, control flow, cursors, dynamic SQL, procedures,
// functions and triggers with bodies. A batch or module body is read into a tree of statements (Tree.h) once;
// its plain statements are translated as any batch's are, with their variables left as SQLite parameters
// bound at each run, so a loop prepares each statement once.

#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/translate/Translation.h"

#include <functional>
#include <memory>

namespace dialect::procedural {

class State;
std::shared_ptr<State> makeState(qint64& rowCount);
// Registers the functions the stored modules and triggers need on the engine's connection.
bool install(Engine& e);
// The batch ended: statements kept for it are released.
void batchEnded(State& s);

// Whether a parsed batch needs the procedural interpreter (variables, DECLARE, WHILE, TRY, cursors, ...).
bool isProcedural(const std::vector<detail::Node>& nodes);
// The whole batch as one step run by the interpreter (or the batch's compile error).
Program translateBatch(const LexResult& lex, const QString& tsql, const QString& currentDb, DateOrder order);

// CREATE / ALTER PROCEDURE and FUNCTION: the body is read now (a syntax error stores nothing) and kept to
// run, with the reading options it is created under.
void defineRoutine(const detail::Node& n, const QString& currentDb, Program& out, TextReading reading = {});
// CREATE / ALTER TRIGGER whose body the statement-level runner takes: nothing when it is a plain one.
bool defineTrigger(const detail::Node& n, const QString& currentDb, Program& out, TextReading reading = {});
// What CREATE / ALTER TRIGGER says before its body (at bodyAt); false when that cannot be read.
struct TriggerHead {
    QString name;
    QString table;
    QString timing; // AFTER or INSTEAD OF
    QStringList events;
    size_t bodyAt = 0;
};
bool readTriggerHead(const detail::Toks& t, TriggerHead* h);
// A trigger body whose inserted and deleted tables (`inserted` which) are read from what `rows` writes for
// each; one without an alias keeps its own name as its alias.
detail::Toks triggerRowsRead(const detail::Toks& body,
                             const std::function<Token(const Token&, bool inserted)>& rows);
// A statement with its parameters' values bound (SqliteTsql::execute), read as sp_executesql reads its text.
bool runWithValues(Engine& e, const QString& text, const StatementValues& values);
// EXEC of a stored procedure with constant arguments.
bool callProcedure(Engine& e, const QString& name, const ExecArgs& args);
// sp_getapplock and sp_releaseapplock (ApplicationLocks.cpp).
bool runLockProcedure(Engine& e, const QString& name, const ExecArgs& args, bool* handled);

// Triggers with bodies: whether any exists on the connection's database, and a statement (`step`) run so that
// they fire once after it, also when it changed no row (and it is undone with them when they fail).
bool hasTriggers(const State& s);
// The SQLite triggers that note the rows of the triggers with bodies named (every one that is there when none
// is named), made again where they no longer note their table's columns as they are now; the tables a firing
// fills are made again at the next. A statement asks this once the schema moved (withTriggers).
bool capturesFollowTables(Engine& e, const QStringList& triggers = {});
// The triggers SQLite runs itself that an earlier build made of bodies reading the rows whole (*): made again
// from their text at the open, as bodies run here, so that * reads the table as it is when they fire. One
// that cannot be made is left as it was and listed among the upgrade's leftovers.
void remakeWholeRowTriggers(Engine& e, const QString& database);
bool withTriggers(Engine& e, const Step& step, const std::function<bool()>& statement);
// The statements `actions` runs as the actions of one statement (a MERGE's): each trigger fires once after
// the last of them, with the rows of all.
bool withTriggersOnce(Engine& e, const std::function<bool()>& actions);
// What statements noted so far: the rows for their triggers and the values an UPDATE gave its variables. A
// statement that failed and runs again (its keys moved) forgets what it noted after the mark.
struct Noted {
    size_t captures = 0;
    QHash<QString, QVariant> assigned;
    QVariant assignedRow;
};
Noted notedSoFar(const State& s);
void forgetNotedAfter(State& s, const Noted& mark);

// INSERT ... EXEC: whether result rows are being taken, and a query's rows taken.
bool collecting(const State& s);
bool collectRows(Engine& e, const QString& sql, const Bindings* bindings);

// The error a user function's body raised, when SQLite reports `message` for the statement that called it.
bool functionError(State& s, const QString& message, SqlError* error);

// Whether SQLite reads a statement; false with the server's error for what it does not.
bool prepares(Engine& e, const QByteArray& utf8, SqlError* error);

} // namespace dialect::procedural
