// Procedures and functions with bodies: stored as written, read again when they run. A scalar function is
// a function of SQLite's, a table-valued one a virtual table of it.

#include "dbaccess/dialect/catalog/Catalog.h"
#include "dbaccess/dialect/schema/Constraints.h"
#include "dbaccess/dialect/functions/BuiltIns.h"
#include "dbaccess/dialect/functions/Functions.h"
#include "dbaccess/dialect/text/ObjectNames.h"
#include "dbaccess/dialect/procedural/ModuleSupport.h"
#include "dbaccess/dialect/functions/Registration.h"
#include "dbaccess/dialect/types/TypeFacts.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <sqlite3.h>

namespace dialect::procedural {

using namespace detail;

namespace {

struct FunctionData {
    Engine* engine;
    QString name;
};

// A function's body running inside its caller's statement (Engine::functionBodies): every error of the body
// is the calling statement's.
class FunctionBodyRun {
public:
    explicit FunctionBodyRun(Engine& e) : e_(e), catching_(std::exchange(e.catching(), 1))
    {
        ++e_.functionBodies();
    }
    ~FunctionBodyRun()
    {
        --e_.functionBodies();
        e_.catching() = catching_;
    }
    FunctionBodyRun(const FunctionBodyRun&) = delete;
    FunctionBodyRun& operator=(const FunctionBodyRun&) = delete;

private:
    Engine& e_;
    const int catching_;
};

void resultValue(sqlite3_context* ctx, const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        sqlite3_result_null(ctx);
    else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int ||
             v.typeId() == QMetaType::Bool)
        sqlite3_result_int64(ctx, v.toLongLong());
    else if (v.typeId() == QMetaType::Double)
        sqlite3_result_double(ctx, v.toDouble());
    else if (v.typeId() == QMetaType::QByteArray) { // binary, or an amount no double holds
        const QByteArray bytes = v.toByteArray();
        sqlite3_result_blob(ctx, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    } else if (isHeldText(v)) {
        resultLent(ctx, v.value<Utf8Text>());
    } else {
        const QByteArray text = v.toString().toUtf8();
        sqlite3_result_text64(ctx, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
}

void callFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    const auto* d = static_cast<const FunctionData*>(sqlite3_user_data(ctx));
    Engine& e = *d->engine;
    const SqlError before = e.lastError();
    bool found = false;
    const Admitted<Routine> r = storedRoutine(e, d->name, &found);
    if (!r || r->xtype != QLatin1String("FN")) {
        const QByteArray why =
            (found ? e.lastError().description
                   : QStringLiteral("Cannot find either column \"dbo\" or the user-defined function "
                                    "or aggregate \"dbo.%1\", or the name is ambiguous.")
                         .arg(d->name))
                .toUtf8();
        sqlite3_result_error(ctx, why.constData(), int(why.size()));
        return;
    }
    // the types the call's arguments are written with, which a sql_variant parameter keeps
    const auto* parts = argc > 0 ? static_cast<const QStringList*>(
                                       sqlite3_value_pointer(argv[argc - 1], kArgumentTypes))
                                 : nullptr;
    std::vector<Argument> args;
    QVariantList values;
    for (int i = 0; i < (parts ? argc - 1 : argc); ++i) {
        values << argumentValue(argv[i]);
        Argument a;
        a.column = sqlite3_value_pointer(argv[i], kDefaultArgument) ? -1 : i;
        if (parts && !parts->value(i).isEmpty())
            a.typeParts = QStringList{parts->value(i)};
        args.push_back(a);
    }
    QVariant returned;
    Flow flow;
    {
        const FunctionBodyRun running(e);
        flow = callRoutine(e, r, args, values, nullptr, &returned);
    }
    if (flow == Flow::Error) {
        e.procedural().functionError = e.lastError();
        const QByteArray why = e.lastError().description.toUtf8();
        e.fail(before);
        sqlite3_result_error(ctx, why.constData(), int(why.size()));
        return;
    }
    // the type its callers read its result as, as the definition that ran says
    if (ConstraintCatalogue* c = e.constraints())
        c->knowFunctionType(d->name, r->returns);
    resultValue(ctx, returned);
}

// The names SQLite knows a function of the database by: with its schema (ObjectNames.h), and its name alone,
// which a table source and the views and triggers of earlier builds call it by, where that takes no function
// (a table-valued one: no row source) of the engine's place.
QStringList sqlNamesOf(const QString& name, bool tableValued)
{
    QStringList sqlNames{functionSqlName(name)};
    if (!name.contains(QLatin1Char('.')) && !reservedName(name) &&
        (tableValued || (!functions::engineFunction(name) && !functions::serverFunction(name))))
        sqlNames << name;
    return sqlNames;
}

bool registerFunction(Engine& e, const QString& name)
{
    for (const QString& sqlName : sqlNamesOf(name, false)) {
        auto* data = new FunctionData{&e, name};
        const QByteArray utf8 = sqlName.toUtf8();
        e.defineFunction(utf8.constData(), name);
        // deterministic, as SQLite asks of a function a generated column (a computed column) calls
        if (createFunction(e.handle(), utf8.constData(), -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, data,
                           callFunction, nullptr, nullptr,
                           [](void* p) { delete static_cast<FunctionData*>(p); }) != SQLITE_OK)
            return false;
    }
    return true;
}

QString tableSql(const Routine& r)
{
    return QLatin1String("temp.") + quoteIdent(r.returnTable);
}

// The tables of a function's own table variables (their declarations as keepTableVariables left them: the
// table's name, and the steps that make it when it is missing), made again as declared now.
bool makeFunctionTables(Engine& e, const std::vector<Stmt>& list)
{
    for (const Stmt& s : list) {
        if (!makeFunctionTables(e, s.kids))
            return false;
        if (s.name.isEmpty() || s.program.size() != 1 || s.program[0].kind != Step::If)
            continue;
        if (!e.exec(QLatin1String("DROP TABLE IF EXISTS temp.") + quoteIdent(s.name)) ||
            !e.runHeld(s.program[0].elseSteps))
            return false;
    }
    return true;
}

// A multi-statement table-valued function's returned table and its table variables' tables: temporary tables
// of the connection, made where no statement runs (when the function is created or the database opens, or
// the query that calls it is read), emptied at each call.
bool makeReturnTable(Engine& e, const Admitted<Routine>& routine, bool again)
{
    const Routine& r = *routine;
    const Engine::AdmittedRun running(e, routine);
    QVariant there;
    if (!again &&
        Engine::OwnStatements::value(e, QStringLiteral("SELECT 1 FROM temp.sqlite_master WHERE name = ?1"),
                                     {r.returnTable}, &there) &&
        there.isValid())
        return true;
    const Bindings* was = e.setBindings(nullptr);
    const bool ok = e.exec(QLatin1String("DROP TABLE IF EXISTS ") + tableSql(r)) &&
                    e.runText(QStringLiteral("CREATE TABLE %1 %2").arg(r.returnTable, r.returnColumns)) &&
                    makeFunctionTables(e, r.body->statements);
    e.setBindings(was);
    return ok;
}

// A table-valued function's rows for its arguments: an inline one's query, a multi-statement one's table as
// its body left it.
bool tableFunctionRows(Engine& e, const Admitted<Routine>& routine, const QVariantList& values,
                       std::vector<QVariantList>* rows)
{
    const Routine& r = *routine;
    if (r.xtype == QLatin1String("IF")) {
        Frame frame(e.procedural());
        for (size_t p = 0; p < r.parameters.size(); ++p) {
            frame.vars.insert(r.parameters[p].name, {r.parameters[p].type, QVariant()});
            if (!assignVariable(e, frame, r.parameters[p].name,
                                qsizetype(p) < values.size() ? values[qsizetype(p)]
                                                             : r.parameters[p].defaultValue))
                return false;
        }
        Query q;
        q.step = r.body->statements[0].program[0];
        return queryRows(e, frame, q, rows);
    }
    std::vector<Argument> args(size_t(values.size()));
    for (size_t i = 0; i < args.size(); ++i)
        args[i].column = int(i);
    const QString empty = QLatin1String("DELETE FROM ") + tableSql(r);
    QVariant returned;
    bool ok;
    {
        const FunctionBodyRun running(e);
        ok = e.exec(empty) && callRoutine(e, routine, args, values, nullptr, &returned) != Flow::Error &&
             e.query(QLatin1String("SELECT * FROM ") + tableSql(r), {}, rows);
    }
    const SqlError keep = e.lastError();
    e.exec(empty);
    e.fail(keep);
    return ok;
}

// An inline table-valued function is an eponymous virtual table of SQLite: its parameters are hidden columns
// that f(a, b) in FROM sets, its rows those of its query with the parameters bound.
struct InlineTable {
    sqlite3_vtab base{};
    Engine* engine = nullptr;
    QString name;
    Admitted<Routine> routine;
    int columns = 0;
};

struct InlineCursor {
    sqlite3_vtab_cursor base{};
    std::vector<QVariantList> rows;
    size_t at = 0;
};

int inlineConnect(sqlite3* h, void* aux, int, const char* const*, sqlite3_vtab** out, char** err)
{
    const auto* d = static_cast<const FunctionData*>(aux);
    Engine& e = *d->engine;
    const SqlError before = e.lastError();
    bool found = false;
    const Admitted<Routine> r = storedRoutine(e, d->name, &found);
    const bool multi = r && r->xtype == QLatin1String("TF");
    if (!r || (r->xtype != QLatin1String("IF") && !multi) || (multi && !makeReturnTable(e, r, false))) {
        e.fail(before);
        *err = sqlite3_mprintf("Invalid object name '%s'.", d->name.toUtf8().constData());
        return SQLITE_ERROR;
    }
    // an inline function's body is its one query; a multi-statement one's first statement may be anything
    const Step* step = multi ? nullptr : &r->body->statements[0].program[0];
    if (step && step->kind == Step::Fail) { // a query the layer cannot run: refused where it is used
        e.procedural().functionError = step->error;
        *err = sqlite3_mprintf("%s", step->error.description.toUtf8().constData());
        return SQLITE_ERROR;
    }
    const QByteArray sql = !step                  ? (QLatin1String("SELECT * FROM ") + tableSql(*r)).toUtf8()
                           : step->utf8.isEmpty() ? step->sql.toUtf8()
                                                  : step->utf8;
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &raw, nullptr) != SQLITE_OK) {
        *err = sqlite3_mprintf("%s", sqlite3_errmsg(h));
        sqlite3_finalize(raw);
        return SQLITE_ERROR;
    }
    QStringList columns;
    const int n = sqlite3_column_count(raw);
    for (int c = 0; c < n; ++c)
        columns << quoteIdent(QString::fromUtf8(sqlite3_column_name(raw, c)));
    sqlite3_finalize(raw);
    for (size_t p = 0; p < r->parameters.size(); ++p)
        columns << QStringLiteral("\"tsql_p%1\" HIDDEN").arg(p + 1);
    const QByteArray declared =
        QStringLiteral("CREATE TABLE x(%1)").arg(columns.join(QLatin1String(", "))).toUtf8();
    const int rc = sqlite3_declare_vtab(h, declared.constData());
    if (rc != SQLITE_OK)
        return rc;
    auto* t = new InlineTable;
    t->engine = &e;
    t->name = d->name;
    t->routine = r;
    t->columns = n;
    *out = &t->base;
    return SQLITE_OK;
}

int inlineDisconnect(sqlite3_vtab* v)
{
    delete reinterpret_cast<InlineTable*>(v);
    return SQLITE_OK;
}

int inlineBestIndex(sqlite3_vtab* v, sqlite3_index_info* info)
{
    const auto* t = reinterpret_cast<const InlineTable*>(v);
    int mask = 0;
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        if (c.iColumn < t->columns || c.op != SQLITE_INDEX_CONSTRAINT_EQ)
            continue;
        if (!c.usable)
            return SQLITE_CONSTRAINT;
        const int parameter = c.iColumn - t->columns;
        info->aConstraintUsage[i].argvIndex = parameter + 1;
        info->aConstraintUsage[i].omit = 1;
        mask |= 1 << parameter;
    }
    info->idxNum = mask;
    info->estimatedCost = 1000;
    return SQLITE_OK;
}

int inlineOpen(sqlite3_vtab*, sqlite3_vtab_cursor** out)
{
    *out = &(new InlineCursor)->base;
    return SQLITE_OK;
}

int inlineClose(sqlite3_vtab_cursor* c)
{
    delete reinterpret_cast<InlineCursor*>(c);
    return SQLITE_OK;
}

int inlineFilter(sqlite3_vtab_cursor* cur, int mask, const char*, int argc, sqlite3_value** argv)
{
    auto* c = reinterpret_cast<InlineCursor*>(cur);
    auto* t = reinterpret_cast<InlineTable*>(cur->pVtab);
    Engine& e = *t->engine;
    const Routine& r = *t->routine;
    int given = 0;
    const SqlError before = e.lastError();
    // SQLite keeps the table of a function the connection has dropped since
    bool found = false;
    if (!storedRoutine(e, t->name, &found) && !found) {
        sqlite3_free(cur->pVtab->zErrMsg);
        cur->pVtab->zErrMsg = sqlite3_mprintf("%s", errors::functionMessage(errors::invalidObject(t->name)).constData());
        return SQLITE_ERROR;
    }
    QVariantList values;
    for (size_t p = 0; p < r.parameters.size(); ++p) {
        sqlite3_value* v = (mask & (1 << p)) && given < argc ? argv[given++] : nullptr;
        values << (v && !sqlite3_value_pointer(v, kDefaultArgument) ? argumentValue(v)
                                                                     : r.parameters[p].defaultValue);
    }
    c->rows.clear();
    c->at = 0;
    if (!tableFunctionRows(e, t->routine, values, &c->rows)) {
        // the calling statement's error, as a scalar function's is
        e.procedural().functionError = e.lastError();
        sqlite3_free(cur->pVtab->zErrMsg);
        cur->pVtab->zErrMsg = sqlite3_mprintf("%s", e.lastError().description.toUtf8().constData());
        e.fail(before);
        return SQLITE_ERROR;
    }
    return SQLITE_OK;
}

int inlineNext(sqlite3_vtab_cursor* cur)
{
    ++reinterpret_cast<InlineCursor*>(cur)->at;
    return SQLITE_OK;
}

int inlineEof(sqlite3_vtab_cursor* cur)
{
    const auto* c = reinterpret_cast<const InlineCursor*>(cur);
    return c->at >= c->rows.size();
}

int inlineColumn(sqlite3_vtab_cursor* cur, sqlite3_context* ctx, int column)
{
    const auto* c = reinterpret_cast<const InlineCursor*>(cur);
    resultValue(ctx, c->rows[c->at].value(column));
    return SQLITE_OK;
}

int inlineRowid(sqlite3_vtab_cursor* cur, sqlite3_int64* rowid)
{
    *rowid = sqlite3_int64(reinterpret_cast<const InlineCursor*>(cur)->at);
    return SQLITE_OK;
}

const sqlite3_module kInlineModule = {
    0,           nullptr,     inlineConnect, inlineBestIndex, inlineDisconnect, inlineDisconnect,
    inlineOpen,  inlineClose, inlineFilter,  inlineNext,      inlineEof,        inlineColumn,
    inlineRowid, nullptr,     nullptr,       nullptr,         nullptr,          nullptr,
    nullptr,     nullptr,     nullptr,       nullptr,         nullptr,          nullptr};

bool registerInlineFunction(Engine& e, const QString& name)
{
    for (const QString& sqlName : sqlNamesOf(name, true)) {
        auto* data = new FunctionData{&e, name};
        if (sqlite3_create_module_v2(e.handle(), sqlName.toUtf8().constData(), &kInlineModule, data,
                                     [](void* p) { delete static_cast<FunctionData*>(p); }) != SQLITE_OK)
            return false;
    }
    return true;
}

} // namespace

Admitted<Routine> storedRoutine(Engine& e, const QString& name, bool* found)
{
    *found = false;
    std::vector<QVariantList> rows;
    const SqlError before = e.lastError();
    // a procedure's or function's `translated` holds the reading options it was made under, when not the
    // defaults (readingText)
    if (!Engine::OwnStatements::query(
            e,
            namePastAscii(name) ? QStringLiteral("SELECT xtype, definition, translated FROM "
                                                 "main._tsql_modules WHERE name = ?1 COLLATE " TSQL_NAMES
                                                 " AND xtype IN ('P', 'FN', 'IF', 'TF')")
                                : QStringLiteral("SELECT xtype, definition, translated FROM "
                                                 "main._tsql_modules WHERE name = ?1 COLLATE NOCASE AND "
                                                 "xtype IN ('P', 'FN', 'IF', 'TF')"),
            {name}, &rows) ||
        rows.empty()) {
        e.fail(before);
        return {};
    }
    *found = true;
    const QString definition = rows[0][1].toString();
    const QString options = rows[0][2].toString();
    const QString key = options.isEmpty() ? definition : options + QChar(u'\x1') + definition;
    State& s = e.procedural();
    // a body bound to the schema as it was read is read again once the schema moved: one whose names were
    // bound to its tables' columns or whose texts compare in its columns' collations, and a module of another
    // schema, which reads its one-part names as its schema holds them (namesInModuleSchema). One read while
    // every column had the default collation is read again once one has another.
    ConstraintCatalogue* catalogue = e.constraints();
    const auto generation = [&] { return catalogue ? catalogue->watch().mainGeneration(e.handle()) : quint64(0); };
    const bool collated = e.collatedColumns();
    if (auto known = s.routines.value(key)) {
        const auto bound = s.routinesOfSchemas.constFind(key);
        if (bound == s.routinesOfSchemas.constEnd() ? !collated
                                                    : *bound == State::kHoldsAlways || *bound == generation())
            return known;
    }
    SqlError error;
    const DatabaseNames known = databaseNamesOf(e);
    const DatabaseNamesScope here(&known);
    Admitted<Routine> r = parseRoutine(definition, e.context().databaseName, &error, readingOfText(options),
                                       [&e](std::vector<Token>& tokens) {
                                           e.respellNames(tokens);
                                           namesInModuleSchema(e, tokens);
                                       });
    if (!r) {
        e.fail(error);
        return {};
    }
    s.routines.insert(key, r);
    if (known.boundToSchema || known.boundToCollations ||
        !sameName(schemaOfStored(name), QStringLiteral("dbo")))
        s.routinesOfSchemas.insert(key, generation());
    else if (collated)
        s.routinesOfSchemas.insert(key, State::kHoldsAlways);
    else
        s.routinesOfSchemas.remove(key);
    return r;
}

bool callProcedure(Engine& e, const QString& name, const ExecArgs& args)
{
    bool found = false;
    const auto r = storedRoutine(e, name, &found);
    if (!r)
        return found ? false : e.fail(errors::procedureNotFound(name));
    std::vector<Argument> list;
    for (qsizetype i = 0; i < args.values.size(); ++i) {
        Argument a;
        a.name = args.names.value(i).toLower();
        a.column = int(i);
        if (!args.parts.value(i).isEmpty())
            a.typeParts = QStringList{args.parts.value(i)};
        list.push_back(a);
    }
    QVariant returned;
    Frame top(e.procedural());
    const Bindings* was = e.setBindings(&top);
    const Flow flow = callRoutine(e, r, list, args.values, &top, &returned);
    e.setBindings(was);
    return flow != Flow::Error;
}

namespace {

// tsql_assign('@v', value[, result]): an UPDATE row's value for the variable, kept for it; the value itself,
// or the result given beside it.
void updateAssignFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    auto& e = *static_cast<Engine*>(sqlite3_user_data(ctx));
    e.procedural().assigned.insert(argumentValue(argv[0]).toString(), argumentValue(argv[1]));
    sqlite3_result_value(ctx, argv[argc - 1]);
}

// tsql_assign_row(row): whether the row (the target's row number) is another than the one the UPDATE's
// variables were last assigned for, which it becomes.
void updateAssignRowFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    auto& e = *static_cast<Engine*>(sqlite3_user_data(ctx));
    QVariant& last = e.procedural().assignedRow;
    const QVariant row = argumentValue(argv[0]);
    const bool other = !(last.isValid() && last == row);
    if (other)
        last = row;
    sqlite3_result_int(ctx, other ? 1 : 0);
}

// tsql_then(a, ..., z): z, once the arguments before it were computed in their order.
void thenFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc > 0)
        sqlite3_result_value(ctx, argv[argc - 1]);
}

// tsql_assigned('@v', @v): the value an earlier row of the statement gave the variable, else its own.
void updateAssignedFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    auto& e = *static_cast<Engine*>(sqlite3_user_data(ctx));
    const QHash<QString, QVariant>& kept = e.procedural().assigned;
    const auto at = kept.isEmpty() ? kept.end() : kept.find(argumentValue(argv[0]).toString());
    if (at == kept.end())
        return sqlite3_result_value(ctx, argv[1]);
    resultValue(ctx, *at);
}

} // namespace

namespace {

// tsql_routine_parameters(name): a routine's parameters as JSON rows [place, name as written, type, mode,
// result], a function's result first (place 0, no name), for INFORMATION_SCHEMA.PARAMETERS.
void parametersFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    auto* e = static_cast<Engine*>(sqlite3_user_data(ctx));
    if (argc != 1 || sqlite3_value_type(argv[0]) != SQLITE_TEXT)
        return sqlite3_result_error(ctx, "tsql_routine_parameters", -1);
    const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])),
                                           sqlite3_value_bytes(argv[0]));
    const SqlError before = e->lastError();
    bool found = false;
    Admitted<Routine> r;
    {
        const Engine::OwnStatements own(*e);
        r = storedRoutine(*e, name, &found);
    }
    e->fail(before);
    QJsonArray rows;
    if (r) {
        const QString yes = QStringLiteral("YES");
        const QString no = QStringLiteral("NO");
        if (r->xtype != QLatin1String("P"))
            rows.append(QJsonArray{0, QString(), r->xtype == QLatin1String("FN") ? r->returns : QStringLiteral("table"),
                                   QStringLiteral("OUT"), yes});
        const Toks written = tokenize(r->definition).tokens;
        for (size_t i = 0; i < r->parameters.size(); ++i) {
            const Parameter& p = r->parameters[i];
            QString spelled = p.name;
            for (const Token& x : written)
                if (x.kind == Token::Variable && x.text.compare(p.name, Qt::CaseInsensitive) == 0) {
                    spelled = x.text;
                    break;
                }
            rows.append(QJsonArray{int(i + 1), spelled, p.type,
                                   p.output ? QStringLiteral("INOUT") : QStringLiteral("IN"), no});
        }
    }
    const QByteArray json = QJsonDocument(rows).toJson(QJsonDocument::Compact);
    sqlite3_result_text(ctx, json.constData(), int(json.size()), SQLITE_TRANSIENT);
}

} // namespace

bool install(Engine& e)
{
    static constexpr struct {
        const char* name;
        int args;
        SqlFunctionCall call;
    } kFunctions[] = {
        {"tsql_assign", 2, updateAssignFunction},
        {"tsql_assign", 3, updateAssignFunction},
        {"tsql_assigned", 2, updateAssignedFunction},
        {"tsql_assign_row", 1, updateAssignRowFunction},
        {"tsql_then", -1, thenFunction},
        {"APPLOCK_MODE", 3, lockModeFunction},
        {"APPLOCK_TEST", 4, lockTestFunction},
        {"tsql_capture", -1, captureFunction},
        {"tsql_touched", 2, touchedFunction},
        {"tsql_instead", -1, insteadFunction},
        {"TRIGGER_NESTLEVEL", 0, triggerNestLevelFunction},
        {"tsql_routine_parameters", 1, parametersFunction},
    };
    for (const auto& f : kFunctions)
        if (createFunction(e.handle(), f.name, f.args, SQLITE_UTF8, &e, f.call, nullptr, nullptr, nullptr) !=
            SQLITE_OK)
            return e.fail(errors::layerFailure("procedural functions"));
    // a scalar function's RETURNS type, which types its calls' results, as its definition reads
    if (ConstraintCatalogue* c = e.constraints())
        c->setFunctionReader([&e](const QString& name) {
            const SqlError before = e.lastError();
            bool found = false;
            const Admitted<Routine> r = storedRoutine(e, name, &found);
            e.fail(before);
            return r && r->xtype == QLatin1String("FN") ? r->returns : QString();
        });
    std::vector<QVariantList> rows;
    // a read-only or foreign file has no module table: nothing to register then
    if (Engine::OwnStatements::query(
            e, QStringLiteral("SELECT name, xtype FROM main._tsql_modules WHERE xtype IN ('FN', 'IF', 'TF')"),
            {}, &rows))
        for (const QVariantList& r : rows) {
            if (r[1].toString() == QLatin1String("FN")) {
                registerFunction(e, r[0].toString());
                continue;
            }
            registerInlineFunction(e, r[0].toString());
            bool found = false;
            if (r[1].toString() == QLatin1String("TF"))
                if (const auto routine = storedRoutine(e, r[0].toString(), &found))
                    makeReturnTable(e, routine, true);
        }
    bool any = false;
    if (layerTableKept(e, kBodies, &any) && any)
        e.procedural().triggers = true;
    e.fail(SqlError{});
    return true;
}

bool functionError(State& s, const QString& message, SqlError* error)
{
    if (!s.functionError || s.functionError->description != message)
        return false;
    *error = *s.functionError;
    s.functionError.reset();
    return true;
}

QString nameInSchemaOf(const QString& module, const QString& name)
{
    const QString schema = schemaOfStored(module);
    if (name.contains(QLatin1Char('.')) || sameName(schema, QStringLiteral("dbo")))
        return QString();
    return storedName(schema, name);
}

void warnMissingProcedures(Engine& e, const Body& body, const QString& module)
{
    const std::function<void(const std::vector<Stmt>&)> walk = [&](const std::vector<Stmt>& list) {
        for (const Stmt& s : list) {
            walk(s.kids);
            const QString inSchema = nameInSchemaOf(module, s.name);
            // the system's procedures are the server's own, and a module may call itself
            if (s.kind != Stmt::Exec || s.name.isEmpty() ||
                s.name.startsWith(QLatin1String("sp_"), Qt::CaseInsensitive) ||
                s.name.startsWith(QLatin1String("xp_"), Qt::CaseInsensitive) || sameName(s.name, module) ||
                sameName(inSchema, module) || answeredProcedure(s.name, ExecArgs{}))
                continue;
            QString type;
            if (!objectExists(e, s.name, &type) && (inSchema.isEmpty() || !objectExists(e, inSchema, &type)))
                e.message(2007,
                          QStringLiteral("The module '%1' depends on the missing object '%2'. The module "
                                         "will still be created; however, it cannot run successfully "
                                         "until the object exists.")
                              .arg(module, s.name));
        }
    };
    walk(body.statements);
}

void defineRoutine(const Node& n, const QString& currentDb, Program& out, TextReading reading)
{
    SqlError error;
    const Admitted<Routine> r = parseRoutine(n.source, currentDb, &error, reading);
    if (!r) {
        out.push_back(failStep(error));
        return;
    }
    // a function is its batch's one statement: what follows its body is refused, never kept
    if (r->tail) {
        out.push_back(failStep(detail::notFirstInBatch(n)));
        return;
    }
    const bool alter = n.toks.front().is("ALTER");
    const bool orAlter = n.toks.size() > 2 && n.toks[1].is("OR") && n.toks[2].is("ALTER");
    const QString source = n.source;
    const QString name = r->name;
    const QString xtype = r->xtype;
    out.push_back(nativeStep([=](Engine& e) {
        // a function may call itself
        if (xtype == QLatin1String("FN") && !registerFunction(e, name))
            return e.fail(errors::layerFailure("function"));
        if ((xtype == QLatin1String("IF") || xtype == QLatin1String("TF")) &&
            !registerInlineFunction(e, name))
            return e.fail(errors::layerFailure("function"));
        if (xtype == QLatin1String("TF") && !makeReturnTable(e, r, true))
            return false;
        if (!bodyCompiles(e, *r->body))
            return false;
        QString type;
        const bool exists = objectExists(e, name, &type);
        if (alter && !orAlter && !exists)
            return e.fail(errors::invalidObject(name));
        if (!alter && !orAlter && exists)
            return e.fail(errors::objectAlreadyExists(name));
        if (!exists && !makeWayForObject(e, name))
            return false;
        if (!recordModule(e, name, xtype, QString(), source, QString(), true))
            return false;
        warnMissingProcedures(e, *r->body, name);
        const QString options = readingText(reading);
        const Engine::OwnStatements own(e);
        QVariant ignored;
        return options.isEmpty() ||
               Engine::OwnStatements::value(
                   e,
                   QStringLiteral(
                       "UPDATE main._tsql_modules SET translated = ?1 WHERE name = ?2 COLLATE " TSQL_NAMES),
                   {options, name}, &ignored);
    }));
}

} // namespace dialect::procedural
