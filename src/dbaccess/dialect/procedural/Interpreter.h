#pragma once

// The interpreter's own declarations, shared by its statements (ProcRun.cpp), its values (ProcValues.cpp) and
// its cursors (ProcCursors.cpp).

#include "dbaccess/dialect/procedural/Tree.h"

namespace dialect::procedural {

// SQLite's error on the connection as the server reports it (a user function's own error as it raised it).
SqlError sqliteError(Engine& e, const QString& statement = QString());

// CURSOR_STATUS('local' | 'global' | 'variable', name), written as @__cursor_status_{n|v}_<name>.
int cursorStatus(const Frame& f, const QString& name);
// WHERE CURRENT OF, written as @__current_of_{n|g|v}_<name>: the rowid of the row the cursor stands on.
bool currentRow(const Frame& f, const QString& name, QVariant* rowid, SqlError* error);

class Interpreter {
public:
    Interpreter(Engine& e, Frame& f) : e_(e), f_(f), s_(f.state) {}

    Flow list(const std::vector<Stmt>& statements, bool entering = false);
    bool allRows(const Query& q, std::vector<QVariantList>* out);

private:
    Flow failed(SqlError error, bool raised = false)
    {
        error.description = withoutSecrets(error.description);
        return e_.statementFailed(error, raised) ? Flow::Next : Flow::Error;
    }
    // A text the frame shows (a message, an error) without the values its secret variables hold now.
    QString withoutSecrets(const QString& text);
    Flow lastFailed() { return failed(e_.lastError()); }

    // Statements and control flow (ProcRun.cpp; EXEC and sp_executesql in ProcCalls.cpp)
    std::optional<size_t> labelAt(const std::vector<Stmt>& statements) const;
    Flow run(const Stmt& s);
    // A table variable's declaration: its table taken for this activation (false: the engine's error).
    bool declareTable(const Stmt& s);
    // A statement the engine runs, then the variables it assigned given their values.
    Flow plain(const Stmt& s);
    // DECLARE of variables, with their initial values.
    Flow declare(const Stmt& s);
    // SET @v = value, and SELECT @a = x, @b = y over one row or many (the last row's values stay).
    Flow assign(const Stmt& s);
    Flow selectAssign(const Stmt& s);
    // WHILE: its body as long as its condition holds, BREAK and CONTINUE taken.
    Flow loop(const Stmt& s);
    // RETURN, with its value when it has one.
    Flow returnValue(const Stmt& s);
    Flow print(const Stmt& s);
    // EXEC of a text, a batch of its own without the frame's variables.
    Flow execText(const Stmt& s);
    // SET ROWCOUNT n.
    Flow rowCountLimit(const Stmt& s);
    Flow insertExec(const Stmt& s);
    Flow raise(const Stmt& s);
    Flow throwError(const Stmt& s);
    Flow tryCatch(const Stmt& s);
    Flow exec(const Stmt& s);
    Flow executeSql(const Stmt& s);

    // Queries bound to the frame (ProcValues.cpp)
    sqlite3_stmt* statement(const Query& q, State::Kept* fresh, QByteArray* text);
    bool rows(const Query& q, const std::function<bool(sqlite3_stmt*)>& row);
    bool oneRow(const Query& q, QVariantList* values);
    bool lastRow(const Query& q, QVariantList* values, bool* any = nullptr);
    bool truth(const Query& q, bool* value);

    // Cursors (ProcCursors.cpp)
    Flow declareCursor(const Stmt& s);
    bool cursorKey(const Stmt& s, QString* key);
    bool readCursor(const QString& key, std::vector<QVariantList>* out);
    Flow cursor(const Stmt& s);
    bool fetchPosition(const Stmt& s, const QString& key, qsizetype count, qsizetype* at);
    Flow fetchRow(const Stmt& s, const QString& key, qsizetype count, qsizetype at);

    Engine& e_;
    Frame& f_;
    State& s_;
    QString jumpTo_;
};

} // namespace dialect::procedural
