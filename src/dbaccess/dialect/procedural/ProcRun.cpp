// The interpreter of procedural T-SQL: statements of a tree run in a frame of variables; plain statements go
// to the engine as any batch's do, bound to the frame.

#include "dbaccess/dialect/catalog/Principals.h"
#include "dbaccess/dialect/procedural/Interpreter.h"
#include "dbaccess/dialect/translate/Rules.h"
#include "dbaccess/dialect/text/ObjectNames.h"
#include "platform/Secrets.h"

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
    case Stmt::DeclareTable: {
        // a table variable an outer activation declared under the same name is not this one's
        QStringList& variables = e_.tableVariables();
        if (!f_.ownTables.contains(s.name)) {
            if (!takeTable(e_, f_, s.name, variables.contains(s.name)))
                return lastFailed();
            variables << s.name;
        }
        [[fallthrough]];
    }
    case Stmt::Plain: {
        if (!e_.run(s.program)) {
            s_.assigned.clear();
            return Flow::Error;
        }
        if (!s_.assigned.isEmpty()) {
            const QHash<QString, QVariant> assigned = std::exchange(s_.assigned, {});
            for (auto it = assigned.begin(); it != assigned.end(); ++it)
                if (!assignVariable(e_, f_, it.key(), it.value()))
                    return lastFailed();
        }
        return Flow::Next;
    }
    case Stmt::Declare: {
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
            if (s.columns[i] >= 0 && !assignVariable(e_, f_, s.targets[i].name, values.value(s.columns[i])))
                return lastFailed();
        return Flow::Next;
    }
    case Stmt::Assign: {
        QVariantList values;
        if (!lastRow(s.query, &values))
            return lastFailed();
        if (!assignVariable(e_, f_, s.targets[0].name, values.value(0)))
            return lastFailed();
        s_.rowcount = 1;
        e_.setLastStatementError(0);
        return Flow::Next;
    }
    case Stmt::SelectAssign: {
        if (s.query.oneRow) {
            QVariantList values;
            if (!lastRow(s.query, &values))
                return lastFailed();
            for (size_t i = 0; i < s.targets.size(); ++i)
                if (!assignVariable(e_, f_, s.targets[i].name, values.value(qsizetype(i))))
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
                assigned = assignVariable(e_, f_, s.targets[i].name, columnValue(st, int(i)));
            return assigned;
        });
        if (!ok || !assigned)
            return lastFailed();
        s_.rowcount = count;
        e_.setLastStatementError(0);
        return Flow::Next;
    }
    case Stmt::If: {
        bool value = false;
        if (!truth(s.query, &value))
            return lastFailed();
        if (value)
            return run(s.kids[0]);
        return s.kids.size() > 1 ? run(s.kids[1]) : Flow::Next;
    }
    case Stmt::While:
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
    case Stmt::Block:
        return list(s.kids);
    case Stmt::Break:
        return Flow::Break;
    case Stmt::Continue:
        return Flow::Continue;
    case Stmt::Return: {
        if (s.hasQuery) {
            QVariantList values;
            if (!lastRow(s.query, &values))
                return lastFailed();
            f_.returned = values.value(0);
        }
        return Flow::Return;
    }
    case Stmt::Print: {
        QVariantList values;
        if (s.hasQuery && !lastRow(s.query, &values))
            return lastFailed();
        e_.message(0, withoutSecrets(values.value(0).toString()));
        s_.rowcount = 0;
        return Flow::Next;
    }
    case Stmt::Raise:
        return raise(s);
    case Stmt::Throw:
        return throwError(s);
    case Stmt::Try:
        return tryCatch(s);
    case Stmt::Exec:
        return exec(s);
    case Stmt::ExecText: {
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
    case Stmt::RowCount: {
        QVariantList values;
        if (!lastRow(s.query, &values))
            return lastFailed();
        e_.options().rowCountLimit = std::max<qint64>(values.value(0).toLongLong(), 0);
        s_.rowcount = 0;
        e_.setLastStatementError(0);
        return Flow::Next;
    }
    case Stmt::Label:
        return Flow::Next;
    case Stmt::Goto:
        jumpTo_ = s.name;
        return Flow::Goto;
    }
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
    const bool ran = e_.run(s.program);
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
            return failed(errors::error(35100, QStringLiteral("Error number %1 in the THROW statement is "
                                                              "outside the valid range. Specify an error "
                                                              "number in the valid range of 50000 to "
                                                              "2147483647.")
                                                   .arg(number)));
        error = errors::error(number, v.value(1).toString());
        s_.severity = 16;
        s_.errorState = v.value(2).toInt();
    } else if (f_.handling) {
        error = *f_.handling;
    } else {
        return failed(
            errors::error(10704, QStringLiteral("To rethrow an error, a THROW statement must be used "
                                                "inside a CATCH block.")));
    }
    // THROW ends the batch unless a CATCH block takes it.
    e_.fail(error);
    if (e_.catching() > 0)
        return Flow::Error;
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
    for (const char* name : {"@__error_number", "@__error_message", "@__error_severity", "@__error_state",
                             "@__error_line", "@__error_procedure"}) {
        const QString key = QLatin1String(name);
        if (saved.contains(key))
            f_.vars[key] = saved[key];
        else
            f_.vars.remove(key);
    }
    f_.handling = handlingBefore;
    return flow;
}

Flow Interpreter::exec(const Stmt& s)
{
    QVariantList values;
    if (s.hasQuery && !lastRow(s.query, &values))
        return lastFailed();
    QString name = s.name;
    if (!s.variable.isEmpty()) {
        name = storedNameOfText(f_.vars.value(s.variable).second.toString());
        if (sameName(schemaOfStored(name), QStringLiteral("sys")))
            name = nameOfStored(name);
    }
    ExecArgs args;
    for (const Argument& a : s.args) {
        args.names << a.name;
        args.values << (a.column >= 0 ? values.value(a.column) : QVariant());
    }
    QVariant returned = qlonglong(0);
    bool found = false;
    const auto routine = storedRoutine(e_, name, &found);
    if (found && !routine)
        return lastFailed();
    Flow flow = Flow::Next;
    if (routine) {
        flow = callRoutine(e_, *routine, s.args, values, &f_, &returned);
    } else if (std::optional<Step> answered = answeredProcedure(name, args)) {
        flow = e_.run(Program{*answered}) ? Flow::Next : Flow::Error;
    } else {
        bool handled = false;
        const Bindings* was = e_.setBindings(nullptr);
        bool ok = runRuleProcedure(e_, name, args, &handled);
        if (!handled)
            ok = runSystemProcedure(e_, name, args, &handled);
        e_.setBindings(was);
        if (!handled)
            return failed(errors::procedureNotFound(name));
        if (!ok)
            return lastFailed();
    }
    if (flow == Flow::Next && !s.rcVariable.isEmpty() && !assignVariable(e_, f_, s.rcVariable, returned))
        return lastFailed();
    return flow == Flow::Error ? Flow::Error : Flow::Next;
}

Flow Interpreter::executeSql(const Stmt& s)
{
    QVariantList values;
    if (s.hasQuery && !lastRow(s.query, &values))
        return lastFailed();
    // The statement and its parameters' definitions come first, as an extended procedure's arguments do: by
    // place, whatever name they are given (@stmt or @statement, @params or @parameters). The rest are the
    // statement's parameters.
    QString text;
    QString definitions;
    std::vector<Argument> rest;
    for (size_t i = 0; i < s.args.size(); ++i) {
        const Argument& a = s.args[i];
        const QVariant v = a.column >= 0 ? values.value(a.column) : QVariant();
        if (i == 0)
            text = v.toString();
        else if (i == 1)
            definitions = v.toString();
        else
            rest.push_back(a);
    }
    // the text is read under the session's reading options as it runs
    const TextReading reading = e_.options().reading;
    const QString key = reading.keyTag() + definitions + QChar(u'\x1') + text;
    std::shared_ptr<const Routine> routine = s_.dynamicTexts.value(key);
    if (!routine) {
        auto r = std::make_shared<Routine>();
        r->name = QStringLiteral("sp_executesql");
        r->xtype = QStringLiteral("P");
        r->definition = text;
        const LexResult defs = tokenize(definitions);
        size_t k = 0;
        QString near;
        if (!parseParameters(defs.tokens, k, &r->parameters, &near) || k < defs.tokens.size())
            return failed(errors::syntaxNear(near.isEmpty() ? definitions : near));
        LexResult lex = tokenize(text);
        if (lex.unterminated)
            return failed(errors::unterminated(text, lex.openComment));
        // a module's definition is a batch of its own: the @names of its head and body are its own
        if (startsModule(lex.tokens, 0)) {
            const Bindings* was = e_.setBindings(nullptr);
            const bool ok = e_.runText(text);
            e_.setBindings(was);
            return ok ? Flow::Next : Flow::Error;
        }
        readAsSession(lex.tokens, text, reading);
        r->reading = reading;
        const DatabaseNames known = databaseNamesOf(e_);
        const DatabaseNamesScope here(&known);
        r->body =
            parseBody(lex.tokens, 0, text, e_.context().databaseName, e_.options().dateOrder, r->parameters);
        if (const std::optional<SqlError> refused = detail::textRefused(lex.tokens, r->body->compileError))
            return failed(*refused);
        routine = r;
        // a name bound to the columns the tables have now is bound again each time
        if (!known.boundToSchema)
            s_.dynamicTexts.insert(key, routine);
    }
    QVariant returned;
    return callRoutine(e_, *routine, rest, values, &f_, &returned, 3);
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

Flow callRoutine(Engine& e, const Routine& r, const std::vector<Argument>& args, const QVariantList& values,
                 Frame* caller, QVariant* returned, int firstNumber)
{
    State& s = e.procedural();
    auto failed = [&](const SqlError& error) {
        return e.statementFailed(error, false) ? Flow::Next : Flow::Error;
    };
    Frame callee(s);
    callee.source = r.definition;
    // procedures, functions and triggers count alike, however they were reached
    callee.nestLevel = std::max(caller ? caller->nestLevel : 0, s.nesting + s.firing) + 1;
    callee.routineName = r.name;
    if (callee.nestLevel > 32)
        return failed(errors::nestingTooDeep());
    for (const Parameter& p : r.parameters)
        callee.vars.insert(p.name, {p.type, QVariant()});
    std::vector<bool> given(r.parameters.size(), false);
    QHash<QString, QString> tableArguments; // a table-valued parameter's: the caller's table variable
    // the parameter each argument goes to
    std::vector<int> target(args.size(), -1);
    size_t position = 0;
    bool named = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const Argument& a = args[i];
        int index = -1;
        if (a.name.isEmpty() && named)
            return failed(errors::error(
                119,
                QStringLiteral("Must pass parameter number %1 and subsequent parameters as '@name = value'. "
                               "After the form '@name = value' has been used, all subsequent parameters "
                               "must be passed in the form '@name = value'.")
                    .arg(firstNumber + int(i))));
        named = named || !a.name.isEmpty();
        if (a.name.isEmpty()) {
            if (position >= r.parameters.size())
                return failed(
                    errors::error(8144, QStringLiteral("Procedure or function %1 has too many arguments "
                                                       "specified.")
                                            .arg(r.name)));
            index = int(position++);
        } else {
            for (size_t p = 0; p < r.parameters.size(); ++p)
                if (r.parameters[p].name == a.name)
                    index = int(p);
            if (index < 0)
                return failed(errors::error(
                    8145, QStringLiteral("%1 is not a parameter for procedure %2.").arg(a.name, r.name)));
        }
        target[i] = index;
        const Parameter& p = r.parameters[size_t(index)];
        if (given[size_t(index)])
            return failed(errors::error(
                8143, QStringLiteral("Parameter '%1' was supplied multiple times.").arg(p.name)));
        if (!a.outputVariable.isEmpty() && !p.output)
            return failed(
                errors::error(8162, QStringLiteral("The formal parameter \"%1\" was not declared as an "
                                                   "OUTPUT parameter, but the actual parameter passed "
                                                   "in requested output.")
                                        .arg(p.name)));
        if (!p.tableType.isEmpty()) {
            tableArguments.insert(p.name, a.column < 0 ? QString() : values.value(a.column).toString());
        } else if (a.column < 0) {
            if (p.hasDefault && !assignVariable(e, callee, p.name, p.defaultValue))
                return failed(e.lastError());
        } else if (!assignVariable(e, callee, p.name, values.value(a.column))) {
            return failed(e.lastError());
        }
        given[size_t(index)] = true;
    }
    // a table-valued parameter is a copy of the caller's rows, or empty when none is passed
    QStringList tableParameters;
    for (const Parameter& p : r.parameters) {
        if (p.tableType.isEmpty())
            continue;
        const QString table = parameterTable(p.name);
        const QString from = tableArguments.value(p.name);
        if (!e.exec(QLatin1String("DROP TABLE IF EXISTS temp.") + quoteIdent(table)) ||
            !makeTableOfType(e, p.tableType, table) ||
            (from.startsWith(QLatin1String("#__tv")) &&
             !e.exec(QStringLiteral("INSERT INTO temp.%1 SELECT * FROM temp.%2")
                         .arg(quoteIdent(table), quoteIdent(from)))))
            return failed(e.lastError());
        tableParameters << table;
    }
    for (size_t p = 0; p < r.parameters.size(); ++p) {
        if (given[p] || !r.parameters[p].tableType.isEmpty())
            continue;
        if (!r.parameters[p].hasDefault)
            return failed(
                errors::error(201, QStringLiteral("Procedure or function '%1' expects parameter '%2', "
                                                  "which was not supplied.")
                                       .arg(r.name, r.parameters[p].name)));
        if (!assignVariable(e, callee, r.parameters[p].name, r.parameters[p].defaultValue))
            return failed(e.lastError());
    }
    ++s.nesting;
    Flow flow = Flow::Next;
    // a stored procedure returns with the transaction count it was called with, or says so (266)
    const bool counted = r.xtype == QLatin1String("P") && r.name != QLatin1String("sp_executesql");
    const int levels = counted ? e.tranCount() : 0;
    {
        const IdentityScope scope(e);
        const Engine::TempTableScope temp(e, &callee);
        // the module runs under the reading options it was made under
        const SettingsScope settings(e);
        e.options().reading = r.reading;
        flow = runBody(e, *r.body, callee);
        for (const QString& table : tableParameters)
            e.exec(QLatin1String("DROP TABLE IF EXISTS temp.") + quoteIdent(table));
    }
    --s.nesting;
    if (flow == Flow::Error) {
        if (!s.failedIn)
            s.failedIn = r.name;
        return Flow::Error;
    }
    // a procedure's status is 0 for no value and for NULL; a function gives its NULL
    if (returned)
        *returned = callee.returned && (r.xtype != QLatin1String("P") || !callee.returned->isNull())
                        ? *callee.returned
                        : QVariant(qlonglong(0));
    if (caller) {
        for (size_t i = 0; i < args.size(); ++i) {
            const Argument& a = args[i];
            if (a.outputVariable.isEmpty() || target[i] < 0 || !r.parameters[size_t(target[i])].output)
                continue;
            if (!assignVariable(e, *caller, a.outputVariable,
                                callee.vars.value(r.parameters[size_t(target[i])].name).second))
                return failed(e.lastError());
        }
    }
    // an informational error: outside TRY the batch goes on, under XACT_ABORT too
    if (counted && e.tranCount() != levels) {
        const SqlError mismatch =
            errors::error(266, QStringLiteral("Transaction count after EXECUTE indicates a mismatching "
                                              "number of BEGIN and COMMIT statements. Previous count = "
                                              "%1, current count = %2.")
                                   .arg(levels)
                                   .arg(e.tranCount()));
        return e.statementFailed(mismatch, true) ? Flow::Next : Flow::Error;
    }
    return Flow::Next;
}

SettingsScope::SettingsScope(Engine& e) : e_(e), kept_(e.options()) {}

SettingsScope::~SettingsScope()
{
    e_.options().restoreSettings(kept_);
}

IdentityScope::IdentityScope(Engine& e) : e_(e), kept_(e.options().scopeIdentity)
{
    e.options().scopeIdentity = QVariant();
}

IdentityScope::~IdentityScope()
{
    e_.options().scopeIdentity = kept_;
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
    const int n = sqlite3_column_count(raw);
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        QVariantList row;
        for (int c = 0; c < n; ++c)
            row.push_back(columnValue(raw, c));
        s.collecting->push_back(std::move(row));
    }
    if (rc != SQLITE_DONE)
        return e.fail(sqliteError(e));
    return true;
}

} // namespace procedural
} // namespace dialect
