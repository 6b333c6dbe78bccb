// The interpreter of procedural T-SQL: statements of a tree run in a frame of variables; plain statements go
// to the engine as any batch's do, bound to the frame.

#include "dbaccess/dialect/procedural/Interpreter.h"
#include "dbaccess/dialect/text/ObjectNames.h"
#include "platform/Secrets.h"

#include <QScopeGuard>

#include <sqlite3.h>

#include <atomic>

namespace dialect {
namespace detail {
QString systemVariable(const QString& name);
}

namespace procedural {

using namespace detail;

// `entering`: a GOTO goes on at a label inside this list.
Flow Interpreter::list(const std::vector<Stmt>& statements, bool entering)
{
    for (size_t i = 0; i < statements.size(); ++i) {
        Flow flow = entering ? Flow::Goto : run(statements[i]);
        entering = false;
        while (flow == Flow::Goto) {
            const std::optional<size_t> at = labelAt(statements);
            if (!at)
                return flow;
            i = *at;
            flow = statements[i].kind == Stmt::Label ? Flow::Next : list(statements[i].kids, true);
        }
        if (flow != Flow::Next)
            return flow;
    }
    return Flow::Next;
}

// The label a GOTO goes to: in the list, or in a BEGIN ... END of it (the reader allows no other place).
std::optional<size_t> Interpreter::labelAt(const std::vector<Stmt>& statements) const
{
    for (size_t i = 0; i < statements.size(); ++i) {
        const Stmt& s = statements[i];
        if ((s.kind == Stmt::Label && s.name == jumpTo_) || (s.kind == Stmt::Block && labelAt(s.kids)))
            return i;
    }
    return std::nullopt;
}

Flow Interpreter::run(const Stmt& s)
{
    s_.line = s.line;
    switch (s.kind) {
    case Stmt::DeclareTable:
        return declareTable(s) ? plain(s) : lastFailed();
    case Stmt::Plain:
        return plain(s);
    case Stmt::Declare:
        return declare(s);
    case Stmt::Assign:
        return assign(s);
    case Stmt::SelectAssign:
        return selectAssign(s);
    case Stmt::If: {
        bool value = false;
        if (!truth(s.query, &value))
            return lastFailed();
        if (value)
            return run(s.kids[0]);
        return s.kids.size() > 1 ? run(s.kids[1]) : Flow::Next;
    }
    case Stmt::While:
        return loop(s);
    case Stmt::Block:
        return list(s.kids);
    case Stmt::Break:
        return Flow::Break;
    case Stmt::Continue:
        return Flow::Continue;
    case Stmt::Return:
        return returnValue(s);
    case Stmt::Print:
        return print(s);
    case Stmt::Raise:
        return raise(s);
    case Stmt::Throw:
        return throwError(s);
    case Stmt::Try:
        return tryCatch(s);
    case Stmt::Exec:
        return exec(s);
    case Stmt::ExecText:
        return execText(s);
    case Stmt::ExecuteSql:
        return executeSql(s);
    case Stmt::DeclareCursor:
        return declareCursor(s);
    case Stmt::Open:
    case Stmt::Fetch:
    case Stmt::Close:
    case Stmt::Deallocate:
        return cursor(s);
    case Stmt::Refused:
        return failed(s.error);
    case Stmt::InsertExec:
        return insertExec(s);
    case Stmt::RowCount:
        return rowCountLimit(s);
    case Stmt::Label:
        return Flow::Next;
    case Stmt::Goto:
        jumpTo_ = s.name;
        return Flow::Goto;
    }
    return Flow::Next;
}

bool Interpreter::declareTable(const Stmt& s)
{
    // a table variable an outer activation declared under the same name is not this one's
    QStringList& variables = e_.tableVariables();
    if (f_.ownTables.contains(s.name))
        return true;
    if (!takeTable(e_, f_, s.name, variables.contains(s.name)))
        return false;
    variables << s.name;
    return true;
}

Flow Interpreter::plain(const Stmt& s)
{
    if (!e_.runHeld(s.program)) {
        s_.assigned.clear();
        s_.assignedRow.clear();
        return Flow::Error;
    }
    s_.assignedRow.clear();
    if (!s_.assigned.isEmpty()) {
        const QHash<QString, QVariant> assigned = std::exchange(s_.assigned, {});
        for (auto it = assigned.begin(); it != assigned.end(); ++it)
            if (!assignVariable(e_, f_, it.key(), it.value()))
                return lastFailed();
    }
    return Flow::Next;
}

Flow Interpreter::declare(const Stmt& s)
{
    for (const Declared& d : s.targets) {
        auto& slot = f_.vars[d.name];
        slot.first = d.type;
    }
    if (!s.query.valid() && !s.query.refused() && !s.query.namedWhenRun())
        return Flow::Next;
    QVariantList values;
    if (!lastRow(s.query, &values))
        return lastFailed();
    for (size_t i = 0; i < s.targets.size(); ++i)
        if (s.columns[i] >= 0 && !assignVariable(e_, f_, s.targets[i].name, values.value(s.columns[i]),
                                                 valueType(e_, s.targets[i].typeParts)))
            return lastFailed();
    return Flow::Next;
}

Flow Interpreter::assign(const Stmt& s)
{
    QVariantList values;
    if (!lastRow(s.query, &values))
        return lastFailed();
    if (!assignVariable(e_, f_, s.targets[0].name, values.value(0), valueType(e_, s.targets[0].typeParts)))
        return lastFailed();
    s_.rowcount = 1;
    e_.setLastStatementError(0);
    return Flow::Next;
}

Flow Interpreter::selectAssign(const Stmt& s)
{
    // the values' types, read once for all the rows
    QStringList from;
    for (const Declared& target : s.targets)
        from << valueType(e_, target.typeParts);
    // the values a running assignment (@s += x) gave, in the order SQLite computed the rows: the last one is
    // the variable's whatever row came last
    const auto running = [&] {
        const QHash<QString, QVariant> kept = std::exchange(s_.assigned, {});
        for (auto it = kept.begin(); it != kept.end(); ++it)
            if (!assignVariable(e_, f_, it.key(), it.value()))
                return false;
        return true;
    };
    if (s.query.oneRow) {
        QVariantList values;
        if (!lastRow(s.query, &values)) {
            s_.assigned.clear();
            return lastFailed();
        }
        for (size_t i = 0; i < s.targets.size(); ++i)
            if (!assignVariable(e_, f_, s.targets[i].name, values.value(qsizetype(i)), from[qsizetype(i)]))
                return lastFailed();
        if (!running())
            return lastFailed();
        s_.rowcount = 1;
        e_.setLastStatementError(0);
        return Flow::Next;
    }
    qint64 count = 0;
    bool assigned = true;
    const bool ok = rows(s.query, [&](sqlite3_stmt* st) {
        ++count;
        for (size_t i = 0; i < s.targets.size() && assigned; ++i)
            assigned = assignVariable(e_, f_, s.targets[i].name, columnValue(st, int(i)), from[qsizetype(i)]);
        return assigned;
    });
    if (!ok || !assigned) {
        s_.assigned.clear();
        return lastFailed();
    }
    if (!running())
        return lastFailed();
    s_.rowcount = count;
    e_.setLastStatementError(0);
    return Flow::Next;
}

Flow Interpreter::loop(const Stmt& s)
{
    for (;;) {
        bool value = false;
        if (!truth(s.query, &value))
            return lastFailed();
        if (!value)
            return Flow::Next;
        const Flow flow = run(s.kids[0]);
        if (flow == Flow::Break)
            return Flow::Next;
        if (flow == Flow::Return || flow == Flow::Error || flow == Flow::Goto)
            return flow;
    }
}

Flow Interpreter::returnValue(const Stmt& s)
{
    if (s.hasQuery) {
        QVariantList values;
        if (!lastRow(s.query, &values))
            return lastFailed();
        f_.returned = values.value(0);
        f_.returnedParts = s.typeParts;
    }
    return Flow::Return;
}

Flow Interpreter::print(const Stmt& s)
{
    QVariantList values;
    if (s.hasQuery && !lastRow(s.query, &values))
        return lastFailed();
    e_.message(0, withoutSecrets(values.value(0).toString()));
    s_.rowcount = 0;
    return Flow::Next;
}

Flow Interpreter::execText(const Stmt& s)
{
    QVariantList values;
    if (!lastRow(s.query, &values))
        return lastFailed();
    const Bindings* was = e_.setBindings(nullptr);
    const bool ok = e_.runText(values.value(0).toString());
    e_.setBindings(was);
    if (!ok && !s_.failedIn)
        s_.failedIn = QString(); // a level below this one, of no routine's name
    return ok ? Flow::Next : Flow::Error;
}

Flow Interpreter::rowCountLimit(const Stmt& s)
{
    QVariantList values;
    if (!lastRow(s.query, &values))
        return lastFailed();
    e_.options().rowCountLimit = std::max<qint64>(values.value(0).toLongLong(), 0);
    s_.rowcount = 0;
    e_.setLastStatementError(0);
    return Flow::Next;
}

Flow Interpreter::insertExec(const Stmt& s)
{
    std::vector<QVariantList> taken;
    std::vector<QVariantList>* before = s_.collecting;
    s_.collecting = &taken;
    const Flow flow = run(s.kids[0]);
    s_.collecting = before;
    if (flow == Flow::Error)
        return flow;
    if (taken.empty()) {
        s_.rowcount = 0;
        return Flow::Next;
    }
    const Bindings* was = e_.setBindings(nullptr);
    QStringList columns;
    QStringList marks;
    for (qsizetype c = 0; c < taken.front().size(); ++c) {
        columns << QStringLiteral("c%1").arg(c + 1);
        marks << QStringLiteral("?%1").arg(c + 1);
    }
    bool ok = e_.exec(QStringLiteral("DROP TABLE IF EXISTS temp.\"#__insert_exec\"")) &&
              e_.exec(QStringLiteral("CREATE TEMP TABLE \"#__insert_exec\" (%1)")
                          .arg(columns.join(QLatin1String(", "))));
    const QString insert = QStringLiteral("INSERT INTO temp.\"#__insert_exec\" VALUES (%1)")
                               .arg(marks.join(QLatin1String(", ")));
    for (size_t r = 0; ok && r < taken.size(); ++r) {
        std::vector<QVariantList> none;
        ok = e_.query(insert, taken[r], &none);
    }
    e_.setBindings(was);
    if (!ok)
        return lastFailed();
    // the statement's own count (@@ROWCOUNT aliases it), whatever its triggers ran
    const bool ran = e_.runHeld(s.program);
    const SqlError keep = e_.lastError();
    e_.setBindings(nullptr);
    e_.exec(QStringLiteral("DROP TABLE IF EXISTS temp.\"#__insert_exec\""));
    e_.setBindings(was);
    e_.fail(keep);
    return ran ? Flow::Next : Flow::Error;
}

QString Interpreter::withoutSecrets(const QString& text)
{
    if (text.isEmpty() || f_.source.isEmpty())
        return text;
    if (!f_.secretVariables) {
        // a procedure run many times is read once; a script of many batches keeps no more than a few
        auto known = s_.secretVariables.constFind(f_.source);
        if (known == s_.secretVariables.cend()) {
            if (s_.secretVariables.size() >= 64)
                s_.secretVariables.clear();
            QStringList names;
            for (const QString& name : platform::secretVariables(f_.source))
                names << name.toLower();
            known = s_.secretVariables.insert(f_.source, names);
        }
        f_.secretVariables = *known;
    }
    QStringList values;
    for (const QString& name : *f_.secretVariables)
        if (const auto v = f_.vars.constFind(name); v != f_.vars.cend() && !v->second.isNull())
            values << v->second.toString();
    return values.isEmpty() ? text : platform::hideValues(text, values);
}

Flow Interpreter::raise(const Stmt& s)
{
    QVariantList v;
    if (!lastRow(s.query, &v))
        return lastFailed();
    const int severity = v.value(1).toInt();
    const int state = v.value(2).toInt();
    SqlError error;
    if (v.value(0).typeId() == QMetaType::LongLong || v.value(0).typeId() == QMetaType::Int)
        error = errors::messageNotFound(v.value(0).toString(), severity, QString::number(state));
    else
        error = errors::raisedWith(v.value(0).toString(), v, 3);
    if (error.native == 2786)
        return failed(error, true);
    if (severity <= 10) {
        e_.message(error.native, withoutSecrets(error.description));
        return Flow::Next;
    }
    s_.severity = severity;
    s_.errorState = state;
    return failed(error, severity < 20);
}

Flow Interpreter::throwError(const Stmt& s)
{
    SqlError error;
    if (s.hasQuery) {
        QVariantList v;
        if (!lastRow(s.query, &v))
            return lastFailed();
        const int number = v.value(0).toInt();
        if (number < 50000)
            return failed(errors::throwNumberOutOfRange(number));
        error = errors::error(number, v.value(1).toString());
        s_.severity = 16;
        s_.errorState = v.value(2).toInt();
    } else if (f_.handling) {
        error = *f_.handling;
    } else {
        return failed(errors::rethrowOutsideCatch());
    }
    // THROW ends the batch unless a CATCH block takes it: a caller's batch too, whatever its error's number.
    e_.fail(error);
    if (e_.catching() == 0)
        e_.thrownUncaught();
    return Flow::Error;
}

Flow Interpreter::tryCatch(const Stmt& s)
{
    ++e_.catching();
    const int severityBefore = s_.severity;
    s_.severity = 16;
    s_.errorState = 1;
    s_.failedIn.reset();
    Flow flow = run(s.kids[0]);
    --e_.catching();
    // A name missing when its statement is compiled at this level (deferred name resolution) is no error a
    // CATCH of the same level takes: the batch ends. One raised in a routine or dynamic SQL it called is.
    const bool uncaught =
        flow == Flow::Error && e_.lastError().native == errors::native::InvalidObject && !s_.failedIn;
    if (flow != Flow::Error || uncaught) {
        s_.severity = severityBefore;
        return flow;
    }
    const SqlError caught = e_.lastError();
    const int caughtLine = s_.line;
    e_.fail(SqlError{});
    e_.setLastStatementError(caught.native);
    const auto saved = f_.vars;
    const std::optional<SqlError> handlingBefore = f_.handling;
    f_.handling = caught;
    auto set = [&](const char* name, const QVariant& v) { f_.vars[QLatin1String(name)] = {QString(), v}; };
    set("@__error_number", caught.native);
    set("@__error_message", caught.description);
    // RAISERROR set its own; the server's errors have theirs
    set("@__error_severity", s_.severity == 16 ? errors::severityOf(caught.native) : s_.severity);
    set("@__error_state", s_.errorState);
    set("@__error_line", caughtLine);
    const QString procedure = s_.failedIn.value_or(f_.routineName);
    s_.failedIn.reset();
    set("@__error_procedure", procedure.isEmpty() ? QVariant() : QVariant(procedure));
    flow = run(s.kids[1]);
    for (const QLatin1String key : kErrorVariables) {
        if (saved.contains(key))
            f_.vars[key] = saved[key];
        else
            f_.vars.remove(key);
    }
    f_.handling = handlingBefore;
    return flow;
}

namespace {

// A table set aside, or put back, under another name: its definition and rows go with it.
QString renamedTable(const QString& from, const QString& to)
{
    return QStringLiteral("ALTER TABLE temp.%1 RENAME TO %2").arg(quoteIdent(from), quoteIdent(to));
}

} // namespace

Flow runBody(Engine& e, const Body& body, Frame& frame)
{
    const Bindings* was = e.setBindings(&frame);
    Interpreter run(e, frame);
    const Flow flow = run.list(body.statements);
    e.setBindings(nullptr);
    if (body.cursorVariables)
        for (const auto& [type, value] : std::as_const(frame.vars))
            if (type == QLatin1String("cursor") && value.isValid())
                frame.state.cursors.remove(value.toString());
    for (const QString& key : std::as_const(frame.localCursors))
        frame.state.cursors.remove(key);
    releaseTables(e, frame);
    e.setBindings(was);
    return flow;
}

void releaseTables(Engine& e, Frame& frame)
{
    if (!frame.ownTables.isEmpty() || !frame.setAside.empty()) {
        const SqlError keep = e.lastError();
        QStringList& variables = e.tableVariables();
        QStringList ends;
        for (const QString& table : std::as_const(frame.ownTables)) {
            ends << QLatin1String("DROP TABLE IF EXISTS temp.") + quoteIdent(table);
            variables.removeOne(table);
        }
        for (auto it = frame.setAside.rbegin(); it != frame.setAside.rend(); ++it) {
            ends << renamedTable(it->first, it->second);
            if (const qsizetype at = variables.indexOf(it->first); at >= 0)
                variables[at] = it->second;
        }
        e.alterTempTables(ends, true);
        frame.ownTables.clear();
        frame.setAside.clear();
        e.fail(keep);
    }
}

bool takeTable(Engine& e, Frame& f, const QString& table, bool outerHolds)
{
    if (f.ownTables.contains(table))
        return true;
    if (outerHolds) {
        static std::atomic<quint64> serial{0};
        const QString aside = QStringLiteral("%1~%2").arg(table).arg(++serial);
        if (!e.alterTempTables({renamedTable(table, aside)}))
            return false;
        f.setAside.emplace_back(aside, table);
        QStringList& variables = e.tableVariables();
        if (const qsizetype at = variables.indexOf(table); at >= 0)
            variables[at] = aside;
    }
    f.ownTables << table;
    return true;
}

Flow runModuleBody(Engine& e, const Body& body, Frame& frame, TextReading reading)
{
    const Engine::TempTableScope temp(e, &frame);
    const SessionOptions kept = e.options();
    const auto restore = qScopeGuard([&] {
        e.options().restoreSettings(kept);
        e.options().scopeIdentity = kept.scopeIdentity;
    });
    e.options().scopeIdentity = QVariant();
    e.options().reading = reading;
    return runBody(e, body, frame);
}

std::shared_ptr<State> makeState(qint64& rowCount)
{
    return std::make_shared<State>(rowCount);
}

void batchEnded(State& s)
{
    s.statements.clear();
    s.captures.clear();
    s.statementFrom = 0;
    s.heldFrom.reset();
    s.nesting = 0;
}

bool isProcedural(const std::vector<Node>& nodes)
{
    static constexpr ListedWord words[] = {"DECLARE", "WHILE", "RETURN",     "BREAK", "CONTINUE", "THROW",
                                        "OPEN",    "FETCH", "DEALLOCATE", "GOTO",  "CLOSE"};
    std::function<bool(const Node&)> scan = [&](const Node& n) {
        if (n.kind == Node::Module)
            return false;
        // a condition whose sources' columns are named when it runs is a query the interpreter runs
        if (n.kind == Node::If && namesColumnsWhenRun(n.toks))
            return true;
        if (!n.toks.empty()) {
            const Token& f = n.toks.front();
            if (n.kind == Node::Simple) {
                for (const ListedWord w : words)
                    if (f.is(w))
                        return true;
                if (f.is("INSERT") && (findTop(n.toks, 1, n.toks.size(), "EXEC") != npos ||
                                       findTop(n.toks, 1, n.toks.size(), "EXECUTE") != npos))
                    return true;
                if ((f.is("EXEC") || f.is("EXECUTE")) &&
                    std::any_of(n.toks.begin(), n.toks.end(),
                                [](const Token& t) { return t.is("SP_EXECUTESQL"); }))
                    return true;
                // a message to compute or format
                if (f.is("PRINT") && !(n.toks.size() == 2 &&
                                       (n.toks[1].kind == Token::String || n.toks[1].kind == Token::NString ||
                                        n.toks[1].kind == Token::Number)))
                    return true;
                if (f.is("RAISERROR") && n.toks.size() > 4 && n.toks[4].kind == Token::Number &&
                    n.toks[4].text.toInt() <= 10)
                    return true;
                if ((f.is("BEGIN") || f.is("END")) && n.toks.size() > 1 &&
                    (n.toks[1].is("TRY") || n.toks[1].is("CATCH")))
                    return true;
            }
            for (const Token& t : n.toks)
                if ((t.kind == Token::Word && t.is("CURSOR_STATUS")) ||
                    (t.kind == Token::Variable &&
                     (!t.text.startsWith(QLatin1String("@@")) || systemVariable(t.text).isEmpty() ||
                      t.text.compare(QLatin1String("@@NESTLEVEL"), Qt::CaseInsensitive) == 0)))
                    return true;
        }
        for (const Node& k : n.kids)
            if (scan(k))
                return true;
        return false;
    };
    for (const Node& n : nodes)
        if (scan(n))
            return true;
    return false;
}

Program translateBatch(const LexResult& lex, const QString& tsql, const QString& currentDb, DateOrder order)
{
    const std::shared_ptr<const Body> body = parseBody(lex.tokens, 0, tsql, currentDb, order);
    if (body->compileError)
        return Program{failStep(*body->compileError)};
    return Program{nativeStep([body, tsql](Engine& e) {
        if (!bodyCompiles(e, *body))
            return false;
        Frame frame(e.procedural());
        frame.source = tsql;
        return runBody(e, *body, frame) != Flow::Error;
    })};
}

bool collecting(const State& s)
{
    return s.collecting != nullptr;
}

bool collectRows(Engine& e, const QString& sql, const Bindings* bindings)
{
    State& s = e.procedural();
    const QByteArray utf8 = sql.toUtf8();
    sqlite3* h = e.handle();
    sqlite3_stmt* raw = nullptr;
    const int prepared = sqlite3_prepare_v2(h, utf8.constData(), int(utf8.size()), &raw, nullptr);
    const State::Kept st(raw, &sqlite3_finalize);
    if (prepared != SQLITE_OK || !raw)
        return e.fail(sqliteError(e, sql));
    if (SqlError error; bindings && !bindings->bind(raw, &error))
        return e.fail(error);
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW)
        s.collecting->push_back(rowValues(raw));
    if (rc != SQLITE_DONE)
        return e.fail(sqliteError(e));
    return true;
}

} // namespace procedural
} // namespace dialect
