// A routine's call: EXEC of a procedure and sp_executesql's text through the door, the call's arguments bound
// to the routine's parameters, its body run in a frame of its own, its OUTPUT values and status given back.

#include "dbaccess/dialect/catalog/Principals.h"
#include "dbaccess/dialect/procedural/Interpreter.h"
#include "dbaccess/dialect/text/ObjectNames.h"
#include "dbaccess/dialect/translate/Rules.h"

namespace dialect::procedural {

using namespace detail;

Flow Interpreter::exec(const Stmt& s)
{
    QVariantList values;
    if (s.hasQuery && !lastRow(s.query, &values))
        return lastFailed();
    QString name = s.name;
    if (!s.variable.isEmpty()) {
        const QString written = f_.vars.value(s.variable).second.toString();
        name = storedNameOfText(written);
        if (name.isEmpty())
            return failed(errors::procedureNotFound(written));
        if (sameName(schemaOfStored(name), QStringLiteral("sys")))
            name = nameOfStored(name);
    }
    ExecArgs args;
    for (const Argument& a : s.args) {
        args.names << a.name;
        args.values << (a.column >= 0 ? values.value(a.column) : QVariant());
        args.parts << a.typeParts.value(0);
    }
    QVariant returned = qlonglong(0);
    bool found = false;
    // a module of another schema finds a procedure named by one part in its schema first
    Admitted<Routine> routine;
    if (const QString inSchema = nameInSchemaOf(f_.routineName, name); !inSchema.isEmpty())
        routine = storedRoutine(e_, inSchema, &found);
    if (!found)
        routine = storedRoutine(e_, name, &found);
    if (found && !routine)
        return lastFailed();
    Flow flow = Flow::Next;
    if (routine) {
        flow = callRoutine(e_, routine, s.args, values, &f_, &returned);
    } else if (std::optional<Step> answered = answeredProcedure(name, args)) {
        flow = e_.runHeld(Program{*answered}) ? Flow::Next : Flow::Error;
    } else {
        bool handled = false;
        const Bindings* was = e_.setBindings(nullptr);
        bool ok = runRuleProcedure(e_, name, args, &handled);
        if (!handled)
            ok = runLockProcedure(e_, name, args, &handled);
        if (!handled)
            ok = runSystemProcedure(e_, name, args, &handled);
        e_.setBindings(was);
        if (!handled)
            return failed(errors::procedureNotFound(name));
        if (!ok)
            return lastFailed();
    }
    // a procedure's status is an int, a function's value of its RETURNS type
    if (flow == Flow::Next && !s.rcVariable.isEmpty() &&
        !assignVariable(e_, f_, s.rcVariable, returned,
                        routine && routine->xtype == QLatin1String("FN") ? routine->returns : QString()))
        return lastFailed();
    return flow == Flow::Error ? Flow::Error : Flow::Next;
}

namespace {

// sp_executesql's parameters' definitions, read before its statement whatever that is (102 when malformed).
std::optional<SqlError> readDefinitions(const QString& definitions, std::vector<Parameter>* parameters)
{
    const LexResult defs = tokenize(definitions);
    size_t k = 0;
    QString near;
    if (!parseParameters(defs.tokens, k, parameters, &near) || k < defs.tokens.size())
        return errors::syntaxNear(near.isEmpty() ? definitions : near);
    return std::nullopt;
}

// sp_executesql's statement `lex` with its parameters, read as a procedure of its own.
Door::Reading<Routine> readDynamicText(Engine& e, const LexResult& lex, const QString& text,
                                       std::vector<Parameter> parameters, TextReading reading)
{
    auto r = std::make_shared<Routine>();
    r->name = QStringLiteral("sp_executesql");
    r->xtype = QStringLiteral("P");
    r->definition = text;
    r->reading = reading;
    r->parameters = std::move(parameters);
    if (lex.unterminated)
        return {nullptr, errors::unterminated(text, lex.openComment)};
    r->body = parseBody(lex.tokens, 0, text, e.context().databaseName, e.options().dateOrder, r->parameters);
    return {r, r->body->compileError};
}

// sp_executesql's text with its parameters' definitions, read through the door once for the session's reading
// options and kept; false with the engine's error. A module's definition is a batch of its own, run at once
// (*ran true, no routine).
bool dynamicRoutine(Engine& e, const QString& text, const QString& definitions, Admitted<Routine>* routine,
                    bool* ran)
{
    *ran = false;
    State& s = e.procedural();
    // the text is read under the session's reading options as it runs
    const TextReading reading = e.options().reading;
    const QString key = reading.keyTag() + definitions + QChar(u'\x1') + text;
    // once a column has another collation than the default, its texts compare in the columns' collations of
    // the schema's moment: one read before holds while the schema does
    const bool collated = e.collatedColumns() && e.constraints();
    const quint64 generation = collated ? e.constraints()->watch().mainGeneration(e.handle()) : 0;
    if (const DynamicTexts::Kept* kept = s.dynamicTexts.find(key);
        kept && (kept->generation ? *kept->generation == generation : !collated)) {
        *routine = kept->routine;
        return true;
    }
    std::vector<Parameter> parameters;
    if (std::optional<SqlError> malformed = readDefinitions(definitions, &parameters))
        return e.fail(*malformed);
    LexResult lex = tokenize(text);
    // a module's definition is a batch of its own: the @names of its head and body are its own
    if (!lex.unterminated && startsModule(lex.tokens, 0)) {
        *ran = true;
        const Bindings* was = e.setBindings(nullptr);
        const bool ok = e.runText(text);
        e.setBindings(was);
        return ok;
    }
    readAsSession(lex.tokens, text, reading);
    const DatabaseNames known = databaseNamesOf(e);
    const DatabaseNamesScope here(&known);
    Door::Entered<Routine> entered = Door::admit<Routine>(Origin::DynamicSql, lex.tokens, [&] {
        return readDynamicText(e, lex, text, std::move(parameters), reading);
    });
    if (entered.error)
        return e.fail(*entered.error);
    *routine = entered.admitted;
    // a name bound to the columns the tables have now is bound again each time
    if (!known.boundToSchema)
        s.dynamicTexts.keep(key, {*routine, collated ? std::optional<quint64>(generation) : std::nullopt});
    return true;
}

} // namespace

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
    Admitted<Routine> routine;
    bool ran = false;
    const bool read = dynamicRoutine(e_, text, definitions, &routine, &ran);
    if (ran)
        return read ? Flow::Next : Flow::Error;
    if (!read)
        return lastFailed();
    QVariant returned;
    return callRoutine(e_, routine, rest, values, &f_, &returned, 3);
}

bool runWithValues(Engine& e, const QString& text, const StatementValues& given)
{
    Admitted<Routine> routine;
    bool ran = false;
    const bool read = dynamicRoutine(e, text, given.parameters, &routine, &ran);
    if (ran || !read)
        return read;
    // each value by place, converted to its parameter's type as an argument is
    std::vector<Argument> args(size_t(given.values.size()));
    for (size_t i = 0; i < args.size(); ++i)
        args[i].column = int(i);
    Frame top(e.procedural());
    const Bindings* was = e.setBindings(&top);
    QVariant returned;
    const Flow flow = callRoutine(e, routine, args, given.values, &top, &returned, 3);
    e.setBindings(was);
    return flow != Flow::Error;
}

namespace {

// Where a call's arguments went: the parameter each one gives (-1: none yet), the parameters given, and a
// table-valued parameter's table variable of the caller.
struct BoundArguments {
    std::vector<int> target;
    std::vector<bool> given;
    QHash<QString, QString> tableArguments;
};

// The parameter an argument at `i` names or stands for by place, as the server matches them (119, 8144, 8145).
std::optional<SqlError> parameterOf(const Routine& r, const Argument& a, size_t i, int firstNumber, bool named,
                                    size_t& position, int* index)
{
    if (a.name.isEmpty() && named)
        return errors::namedParametersAfter(firstNumber + int(i));
    if (a.name.isEmpty()) {
        if (position >= r.parameters.size())
            return errors::wrongArgumentCount(r.name, true);
        *index = int(position++);
        return std::nullopt;
    }
    for (size_t p = 0; p < r.parameters.size(); ++p)
        if (r.parameters[p].name == a.name)
            *index = int(p);
    if (*index < 0)
        return errors::notAParameter(a.name, r.name);
    return std::nullopt;
}

// Each argument's value given to its parameter in the callee's frame.
std::optional<SqlError> bindArguments(Engine& e, const Routine& r, const std::vector<Argument>& args,
                                      const QVariantList& values, int firstNumber, Frame& callee,
                                      BoundArguments* bound)
{
    bound->target.assign(args.size(), -1);
    bound->given.assign(r.parameters.size(), false);
    size_t position = 0;
    bool named = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const Argument& a = args[i];
        int index = -1;
        if (std::optional<SqlError> refused = parameterOf(r, a, i, firstNumber, named, position, &index))
            return refused;
        named = named || !a.name.isEmpty();
        bound->target[i] = index;
        const Parameter& p = r.parameters[size_t(index)];
        if (bound->given[size_t(index)])
            return errors::parameterSuppliedTwice(p.name);
        if (!a.outputVariable.isEmpty() && !p.output)
            return errors::parameterNotOutput(p.name);
        if (!p.tableType.isEmpty()) {
            bound->tableArguments.insert(p.name, a.column < 0 ? QString() : values.value(a.column).toString());
        } else if (a.column < 0) {
            if (p.hasDefault && !assignVariable(e, callee, p.name, p.defaultValue))
                return e.lastError();
        } else if (!assignVariable(e, callee, p.name,
                                   p.type.compare(QLatin1String("sql_variant"), Qt::CaseInsensitive) == 0
                                       ? variantValue(e, values.value(a.column), a.typeParts)
                                       : values.value(a.column),
                                   valueType(e, a.typeParts))) {
            return e.lastError();
        }
        bound->given[size_t(index)] = true;
    }
    return std::nullopt;
}

// A table-valued parameter's table: a copy of the caller's rows, or empty when none is passed; false with the
// engine's error.
bool makeTableParameters(Engine& e, const Routine& r, const QHash<QString, QString>& tableArguments,
                         QStringList* tables)
{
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
            return false;
        *tables << table;
    }
    return true;
}

// The parameters no argument gave take their defaults; one without a default is missing (201).
std::optional<SqlError> giveDefaults(Engine& e, const Routine& r, const std::vector<bool>& given, Frame& callee)
{
    for (size_t p = 0; p < r.parameters.size(); ++p) {
        if (given[p] || !r.parameters[p].tableType.isEmpty())
            continue;
        if (!r.parameters[p].hasDefault)
            return errors::parameterNotSupplied(r.name, r.parameters[p].name);
        if (!assignVariable(e, callee, r.parameters[p].name, r.parameters[p].defaultValue))
            return e.lastError();
    }
    return std::nullopt;
}

// The body run in the callee's frame (runModuleBody), its table-valued parameters' tables dropped after it.
Flow runCallee(Engine& e, const Routine& r, Frame& callee, const QStringList& tableParameters)
{
    State& s = e.procedural();
    ++s.nesting;
    const Flow flow = runModuleBody(e, *r.body, callee, r.reading);
    for (const QString& table : tableParameters)
        e.exec(QLatin1String("DROP TABLE IF EXISTS temp.") + quoteIdent(table));
    --s.nesting;
    return flow;
}

// The OUTPUT parameters' values back in the caller's variables; false with the engine's error.
bool giveOutputs(Engine& e, const Routine& r, const std::vector<Argument>& args, const std::vector<int>& target,
                 const Frame& callee, Frame& caller)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const Argument& a = args[i];
        if (a.outputVariable.isEmpty() || target[i] < 0 || !r.parameters[size_t(target[i])].output)
            continue;
        const auto& [type, value] = callee.vars.value(r.parameters[size_t(target[i])].name);
        if (!assignVariable(e, caller, a.outputVariable, value, type))
            return false;
    }
    return true;
}

} // namespace

Flow callRoutine(Engine& e, const Admitted<Routine>& routine, const std::vector<Argument>& args,
                 const QVariantList& values, Frame* caller, QVariant* returned, int firstNumber)
{
    const Routine& r = *routine;
    const Engine::AdmittedRun running(e, routine);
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
    // ERROR_NUMBER() and its kin answer in what a CATCH block calls, a function its statements call included
    // (no caller's frame then: the one the statement is bound to)
    static const QString handled(kErrorVariables[0]);
    if (const Frame* from = caller ? caller : dynamic_cast<const Frame*>(e.bindings());
        from && from->vars.contains(handled))
        for (const QLatin1String name : kErrorVariables)
            if (const auto v = from->vars.constFind(name); v != from->vars.cend())
                callee.vars.insert(name, *v);
    BoundArguments bound;
    if (std::optional<SqlError> refused = bindArguments(e, r, args, values, firstNumber, callee, &bound))
        return failed(*refused);
    QStringList tableParameters;
    if (!makeTableParameters(e, r, bound.tableArguments, &tableParameters))
        return failed(e.lastError());
    if (std::optional<SqlError> missing = giveDefaults(e, r, bound.given, callee))
        return failed(*missing);
    // a stored procedure returns with the transaction count it was called with, or says so (266)
    const bool counted = r.xtype == QLatin1String("P") && r.name != QLatin1String("sp_executesql");
    const int levels = counted ? e.tranCount() : 0;
    if (runCallee(e, r, callee, tableParameters) == Flow::Error) {
        if (!s.failedIn)
            s.failedIn = r.name;
        return Flow::Error;
    }
    // a procedure's status is 0 for no value and for NULL; a function gives its NULL
    if (returned)
        *returned = callee.returned && (r.xtype != QLatin1String("P") || !callee.returned->isNull())
                        ? *callee.returned
                        : QVariant(qlonglong(0));
    if (returned && r.returns.compare(QLatin1String("sql_variant"), Qt::CaseInsensitive) == 0)
        *returned = variantValue(e, *returned, callee.returnedParts);
    else if (returned && r.xtype == QLatin1String("FN") &&
             !typedValue(e, r.returns, *returned, valueType(e, callee.returnedParts), returned))
        return failed(e.lastError());
    if (caller && !giveOutputs(e, r, args, bound.target, callee, *caller))
        return failed(e.lastError());
    // an informational error: outside TRY the batch goes on, under XACT_ABORT too
    if (counted && e.tranCount() != levels) {
        const SqlError mismatch = errors::tranCountMismatch(levels, e.tranCount());
        return e.statementFailed(mismatch, true) ? Flow::Next : Flow::Error;
    }
    return Flow::Next;
}

} // namespace dialect::procedural
