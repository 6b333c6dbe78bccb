// Procedures, scalar functions and triggers with bodies: stored as written, read again when they run.
// A trigger with a body fires once per statement: SQLite row triggers hand each affected row to the
// engine (tsql_capture), and after the statement the body runs with inserted and deleted holding them.

#include "dbaccess/dialect/procedural/Tree.h"
#include "dbaccess/dialect/catalog/Catalog.h"

#include <sqlite3.h>

namespace dialect::procedural {

using namespace detail;

namespace {

const char kBodies[] = "_tsql_trigger_bodies";

QString insertedTable(const QString& trigger, bool inserted)
{
    return (inserted ? QLatin1String("_tsql_ins_") : QLatin1String("_tsql_del_")) + trigger.toLower();
}

struct FunctionData {
    Engine* engine;
    QString name;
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
    else {
        const QByteArray text = v.toString().toUtf8();
        sqlite3_result_text(ctx, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
}

QVariant argumentValue(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
        return sqlite3_value_double(v);
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
    default:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                                 sqlite3_value_bytes(v));
    }
}

void callFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    const auto* d = static_cast<const FunctionData*>(sqlite3_user_data(ctx));
    Engine& e = *d->engine;
    const SqlError before = e.lastError();
    bool found = false;
    const std::shared_ptr<const Routine> r = storedRoutine(e, d->name, &found);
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
    std::vector<Argument> args;
    QVariantList values;
    for (int i = 0; i < argc; ++i) {
        values << argumentValue(argv[i]);
        Argument a;
        a.column = i;
        args.push_back(a);
    }
    QVariant returned;
    const int catching = e.catching();
    e.catching() = 1; // every error of the body is the calling statement's
    const Flow flow = callRoutine(e, *r, args, values, nullptr, &returned);
    e.catching() = catching;
    if (flow == Flow::Error) {
        e.procedural().functionError = e.lastError();
        const QByteArray why = e.lastError().description.toUtf8();
        e.fail(before);
        sqlite3_result_error(ctx, why.constData(), int(why.size()));
        return;
    }
    Frame scratch(e.procedural());
    scratch.vars.insert(QStringLiteral("@r"), {r->returns, QVariant()});
    if (!assignVariable(e, scratch, QStringLiteral("@r"), returned)) {
        const QByteArray why = e.lastError().description.toUtf8();
        e.fail(before);
        sqlite3_result_error(ctx, why.constData(), int(why.size()));
        return;
    }
    resultValue(ctx, scratch.vars.value(QStringLiteral("@r")).second);
}

bool registerFunction(Engine& e, const QString& name)
{
    auto* data = new FunctionData{&e, name};
    const QByteArray utf8 = name.toUtf8();
    return sqlite3_create_function_v2(e.handle(), utf8.constData(), -1, SQLITE_UTF8, data, callFunction,
                                      nullptr, nullptr,
                                      [](void* p) { delete static_cast<FunctionData*>(p); }) == SQLITE_OK;
}

QString tableSql(const Routine& r)
{
    return QLatin1String("temp.") + quoteIdent(r.returnTable);
}

// A multi-statement table-valued function's returned table: a temporary table of the connection, made where
// no statement runs (when the function is created or the database opens), emptied at each call.
bool makeReturnTable(Engine& e, const Routine& r, bool again)
{
    QVariant there;
    if (!again &&
        e.value(QStringLiteral("SELECT 1 FROM temp.sqlite_master WHERE name = ?1"), {r.returnTable},
                &there) &&
        there.isValid())
        return true;
    const Bindings* was = e.setBindings(nullptr);
    const bool ok = e.exec(QLatin1String("DROP TABLE IF EXISTS ") + tableSql(r)) &&
                    e.runText(QStringLiteral("CREATE TABLE %1 %2").arg(r.returnTable, r.returnColumns));
    e.setBindings(was);
    return ok;
}

// A table-valued function's rows for its arguments: an inline one's query, a multi-statement one's table as
// its body left it.
bool tableFunctionRows(Engine& e, const Routine& r, const QVariantList& values,
                       std::vector<QVariantList>* rows)
{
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
    const int catching = e.catching();
    e.catching() = 1; // every error of the body is the calling statement's
    const bool ok = e.exec(empty) && callRoutine(e, r, args, values, nullptr, &returned) != Flow::Error &&
                    e.query(QLatin1String("SELECT * FROM ") + tableSql(r), {}, rows);
    e.catching() = catching;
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
    std::shared_ptr<const Routine> routine;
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
    const std::shared_ptr<const Routine> r = storedRoutine(e, d->name, &found);
    const bool multi = r && r->xtype == QLatin1String("TF");
    if (!r || (r->xtype != QLatin1String("IF") && !multi) || (multi && !makeReturnTable(e, *r, false))) {
        e.fail(before);
        *err = sqlite3_mprintf("Invalid object name '%s'.", d->name.toUtf8().constData());
        return SQLITE_ERROR;
    }
    const Step& step = r->body->statements[0].program[0];
    const QByteArray sql = multi                 ? (QLatin1String("SELECT * FROM ") + tableSql(*r)).toUtf8()
                           : step.utf8.isEmpty() ? step.sql.toUtf8()
                                                 : step.utf8;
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
    QVariantList values;
    for (size_t p = 0; p < r.parameters.size(); ++p)
        values << (((mask & (1 << p)) && given < argc) ? argumentValue(argv[given++])
                                                       : r.parameters[p].defaultValue);
    c->rows.clear();
    c->at = 0;
    if (!tableFunctionRows(e, r, values, &c->rows)) {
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
    auto* data = new FunctionData{&e, name};
    return sqlite3_create_module_v2(e.handle(), name.toUtf8().constData(), &kInlineModule, data,
                                    [](void* p) { delete static_cast<FunctionData*>(p); }) == SQLITE_OK;
}

State::Capture& captureFor(State& s, const QString& trigger, const QString& event)
{
    for (auto it = s.captures.rbegin(); it != s.captures.rend(); ++it)
        if (it->trigger == trigger && it->event == event)
            return *it;
    s.captures.push_back({trigger, event, {}, {}, {}});
    return s.captures.back();
}

// tsql_capture(trigger, event, values...): the row a statement changed (UPDATE: old values, then new ones)
void captureFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    auto* e = static_cast<Engine*>(sqlite3_user_data(ctx));
    if (argc < 2)
        return;
    const QString trigger = argumentValue(argv[0]).toString();
    const QString event = argumentValue(argv[1]).toString();
    State::Capture& c = captureFor(e->procedural(), trigger, event);
    QVariantList values;
    for (int i = 2; i < argc; ++i)
        values << argumentValue(argv[i]);
    if (event == QLatin1String("UPDATE")) {
        const qsizetype half = values.size() / 2;
        c.deleted.push_back(values.mid(0, half));
        c.inserted.push_back(values.mid(half));
    } else if (event == QLatin1String("INSERT")) {
        c.inserted.push_back(values);
    } else {
        c.deleted.push_back(values);
    }
    sqlite3_result_null(ctx);
}

// tsql_instead(trigger, event, values...): an INSTEAD OF trigger of a table takes the row in place of the
// statement (1: the statement skips it), except while its own body runs, whose statements write the table
// itself
void insteadFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    auto* e = static_cast<Engine*>(sqlite3_user_data(ctx));
    if (argc >= 1 && e->procedural().firingNow.contains(argumentValue(argv[0]).toString().toLower())) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    captureFunction(ctx, argc, argv);
    sqlite3_result_int(ctx, 1);
}

// tsql_touched(trigger, column): an UPDATE set the column
void touchedFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    auto* e = static_cast<Engine*>(sqlite3_user_data(ctx));
    if (argc == 2)
        captureFor(e->procedural(), argumentValue(argv[0]).toString(), QStringLiteral("UPDATE"))
            .touched.insert(argumentValue(argv[1]).toString().toLower());
    sqlite3_result_null(ctx);
}

// The trigger's body with inserted and deleted read from the tables that hold the statement's rows.
Toks pseudoTablesOf(const Toks& in, const QString& trigger)
{
    Toks out;
    for (size_t k = 0; k < in.size(); ++k) {
        const Token& t = in[k];
        const bool named = (t.is("INSERTED") || t.is("DELETED") ||
                            (t.kind == Token::Quoted &&
                             (t.text.compare(QLatin1String("inserted"), Qt::CaseInsensitive) == 0 ||
                              t.text.compare(QLatin1String("deleted"), Qt::CaseInsensitive) == 0)));
        const bool table = named && k > 0 &&
                           (in[k - 1].is("FROM") || in[k - 1].is("JOIN") || in[k - 1].isOp(",")) &&
                           !(k + 1 < in.size() && in[k + 1].isOp("."));
        if (!table) {
            out.push_back(t);
            continue;
        }
        const bool ins = t.text.compare(QLatin1String("inserted"), Qt::CaseInsensitive) == 0;
        Token name = t;
        name.kind = Token::Quoted;
        name.text = insertedTable(trigger, ins);
        out.push_back(name);
        const bool aliased =
            k + 1 < in.size() &&
            (in[k + 1].is("AS") || (in[k + 1].isName() && !isKeyword(in[k + 1], EndsTableName) &&
                                    !in[k + 1].is("WHERE") && !in[k + 1].is("ON")));
        if (!aliased)
            out.push_back(word(ins ? "inserted" : "deleted"));
    }
    return out;
}

struct TriggerHead {
    QString name;
    QString table;
    QString timing;
    QStringList events;
    size_t bodyAt = 0;
};

bool readTriggerHead(const Toks& t, TriggerHead* h)
{
    size_t k = 0;
    if (k < t.size() && (t[k].is("CREATE") || t[k].is("ALTER")))
        ++k;
    if (k + 1 < t.size() && t[k].is("OR") && t[k + 1].is("ALTER"))
        k += 2;
    if (k >= t.size() || !t[k].is("TRIGGER"))
        return false;
    ++k;
    auto name = [&]() {
        QString n;
        while (k < t.size() && (t[k].isName() || t[k].isOp("."))) {
            if (t[k].isName())
                n = t[k].text;
            ++k;
            if (k < t.size() && t[k - 1].isName() && !t[k].isOp("."))
                break;
        }
        return n;
    };
    h->name = name();
    if (k >= t.size() || !t[k].is("ON"))
        return false;
    ++k;
    h->table = name();
    h->timing = QStringLiteral("AFTER");
    if (k < t.size() && t[k].is("WITH")) // WITH ENCRYPTION, EXECUTE AS ...
        while (k < t.size() && !(t[k].is("FOR") || t[k].is("AFTER") || t[k].is("INSTEAD")))
            ++k;
    if (k < t.size() && t[k].is("INSTEAD")) {
        h->timing = QStringLiteral("INSTEAD OF");
        k += 2;
    } else if (k < t.size() && (t[k].is("FOR") || t[k].is("AFTER"))) {
        ++k;
    }
    while (k < t.size() && !t[k].is("AS")) {
        if (t[k].is("INSERT") || t[k].is("UPDATE") || t[k].is("DELETE"))
            h->events << t[k].upper;
        ++k;
    }
    if (k >= t.size() || h->events.isEmpty())
        return false;
    h->bodyAt = k + 1;
    return true;
}

// Whether a statement of a trigger body does, run once for each row, what it does run once for all of them:
// it works row by row on inserted or deleted, without counting or adding them up.
bool rowByRow(const Toks& t)
{
    bool pseudo = false;
    for (size_t k = 0; k < t.size(); ++k) {
        const Token& x = t[k];
        const bool name = x.is("INSERTED") || x.is("DELETED") ||
                          (x.kind == Token::Quoted &&
                           (x.text.compare(QLatin1String("inserted"), Qt::CaseInsensitive) == 0 ||
                            x.text.compare(QLatin1String("deleted"), Qt::CaseInsensitive) == 0));
        pseudo = pseudo || name;
        if (x.is("TOP") || x.is("DISTINCT") || x.is("GROUP") ||
            (x.kind == Token::Variable &&
             x.text.compare(QLatin1String("@@ROWCOUNT"), Qt::CaseInsensitive) == 0))
            return false;
        const bool call = k + 1 < t.size() && t[k + 1].isOp("(");
        if (call &&
            (x.is("COUNT") || x.is("COUNT_BIG") || x.is("SUM") || x.is("AVG") || x.is("MIN") || x.is("MAX")))
            return false;
    }
    return pseudo;
}

// A trigger body the row triggers of the layer run as they are: plain statements without variables, each
// working row by row on the statement's rows.
bool plainTriggerBody(const Toks& t, size_t from, const QString& source)
{
    const Toks body(t.begin() + long(from), t.end());
    for (const Token& x : body)
        if ((x.kind == Token::Variable && !x.text.startsWith(QLatin1String("@@"))) || x.is("COLUMNS_UPDATED"))
            return false;
    for (const Node& n : parseBatch(body, source)) {
        if (n.kind != Node::Simple || n.toks.empty())
            return false;
        const Token& f = n.toks.front();
        if (!(f.is("INSERT") || f.is("UPDATE") || f.is("DELETE") || f.is("SELECT") || f.is("SET")))
            return false;
        // UPDATE ... FROM ... JOIN inserted: the statement's rows all at once
        if (f.is("UPDATE") && findTop(n.toks, 1, n.toks.size(), "FROM") != npos)
            return false;
        // a count, a sum, @@ROWCOUNT or a statement that does not read the rows runs once per statement
        if (!f.is("SET") && !rowByRow(n.toks))
            return false;
    }
    return true;
}

struct Trigger {
    TriggerHead head;
    QStringList columns;
    QStringList types;
    std::shared_ptr<const Body> body;
};

std::shared_ptr<const Trigger> readTrigger(Engine& e, const QString& definition, const QString& currentDb,
                                           SqlError* error)
{
    const LexResult lex = tokenize(definition);
    auto tr = std::make_shared<Trigger>();
    if (lex.unterminated || !readTriggerHead(lex.tokens, &tr->head)) {
        *error = errors::syntaxNear(QStringLiteral("TRIGGER"));
        return nullptr;
    }
    const Toks body =
        pseudoTablesOf(Toks(lex.tokens.begin() + long(tr->head.bodyAt), lex.tokens.end()), tr->head.name);
    tr->body = parseBody(body, 0, definition, currentDb, e.options().dateOrder, {}, tr->head.name);
    if (tr->body->compileError) {
        *error = *tr->body->compileError;
        return nullptr;
    }
    return tr;
}

bool ensureBodies(Engine& e)
{
    return e.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS main.%1 (name TEXT PRIMARY KEY COLLATE NOCASE, "
                                 "parent TEXT, definition TEXT)")
                      .arg(QLatin1String(kBodies)));
}

// COLUMNS_UPDATED(): a bit by column ordinal, the first column the lowest bit of the leftmost byte. As a
// number it reads as the server converts the varbinary (big-endian), so `& mask` tests the last byte's
// columns; each byte is also there by its position for SUBSTRING(COLUMNS_UPDATED(), n, 1).
void setColumnsUpdated(Frame& frame, const State::Capture& c, const std::vector<StoredColumn>& columns)
{
    const bool all = c.event == QLatin1String("INSERT");
    const bool none = c.event == QLatin1String("DELETE");
    QByteArray bytes((qsizetype(columns.size()) + 7) / 8, '\0');
    for (size_t i = 0; i < columns.size(); ++i)
        if (!none && (all || c.touched.contains(columns[i].name.toLower())))
            bytes[qsizetype(i / 8)] = char(quint8(bytes[qsizetype(i / 8)]) | (1u << (i % 8)));
    quint64 number = 0;
    for (qsizetype i = std::max<qsizetype>(0, bytes.size() - 8); i < bytes.size(); ++i)
        number = (number << 8) | quint8(bytes[i]);
    frame.vars.insert(QStringLiteral("@__columns_updated"), {QString(), qlonglong(number)});
    for (qsizetype i = 0; i < bytes.size(); ++i)
        frame.vars.insert(QLatin1String("@__columns_updated_") + QString::number(i + 1),
                          {QString(), qlonglong(quint8(bytes[i]))});
}

bool fire(Engine& e, State& s, std::vector<State::Capture> captures)
{
    for (const State::Capture& c : captures) {
        std::vector<QVariantList> rows;
        if (!e.query(
                QStringLiteral("SELECT definition FROM main.%1 WHERE name = ?1").arg(QLatin1String(kBodies)),
                {c.trigger}, &rows))
            return false;
        if (rows.empty())
            continue;
        SqlError error;
        const std::shared_ptr<const Trigger> tr =
            readTrigger(e, rows[0][0].toString(), e.context().databaseName, &error);
        if (!tr)
            return e.fail(error);
        std::vector<StoredColumn> columns;
        if (!storedColumns(e, realTableName(e, tr->head.table), &columns))
            return false;
        // the tables of the statement's rows, with the table's columns and types
        for (const bool ins : {true, false}) {
            const QString table = insertedTable(tr->head.name, ins);
            QStringList defs;
            for (const StoredColumn& col : columns)
                if (col.hidden == 0)
                    defs << quoteIdent(col.name) + QLatin1Char(' ') + col.type;
            const std::vector<QVariantList>& data = ins ? c.inserted : c.deleted;
            if (!e.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (%2)")
                            .arg(quoteIdent(table), defs.join(QLatin1String(", ")))) ||
                !e.exec(QStringLiteral("DELETE FROM temp.%1").arg(quoteIdent(table))))
                return false;
            for (const QVariantList& row : data) {
                QStringList marks;
                for (qsizetype i = 0; i < row.size(); ++i)
                    marks << QStringLiteral("?%1").arg(i + 1);
                std::vector<QVariantList> none;
                if (!e.query(QStringLiteral("INSERT INTO temp.%1 VALUES (%2)")
                                 .arg(quoteIdent(table), marks.join(QLatin1String(", "))),
                             row, &none))
                    return false;
            }
        }
        // a trigger does not fire itself again (recursive triggers are off), and nesting ends at 32 levels
        if (!s.firingNow.isEmpty() && s.firingNow.back() == c.trigger.toLower())
            continue;
        if (s.firing + s.nesting >= 32)
            return e.fail(
                errors::error(217, QStringLiteral("Maximum stored procedure, function, trigger, or view "
                                                  "nesting level exceeded (limit 32).")));
        Frame frame(s);
        frame.nestLevel = s.firing + s.nesting + 1;
        frame.routineName = tr->head.name;
        for (const StoredColumn& col : columns)
            frame.vars.insert(QLatin1String("@__updated_") + col.name.toLower(),
                              {QString(), qlonglong(c.event == QLatin1String("INSERT") ||
                                                    c.touched.contains(col.name.toLower()))});
        setColumnsUpdated(frame, c, columns);
        s.rowcount = qint64(std::max(c.inserted.size(), c.deleted.size()));
        ++s.firing;
        s.firingNow << c.trigger.toLower();
        const IdentityScope scope(e);
        const Flow flow = runBody(e, *tr->body, frame);
        s.firingNow.removeLast();
        --s.firing;
        if (flow == Flow::Error)
            return false;
    }
    return true;
}

// The columns an UPDATE's SET list names (lower case), from `k` on.
QSet<QString> setColumns(const Toks& t, size_t k)
{
    QSet<QString> out;
    const size_t set = findTop(t, k, t.size(), "SET");
    if (set == npos)
        return out;
    size_t end = t.size();
    for (const char* w : {"FROM", "WHERE"})
        end = std::min(end, findTop(t, set + 1, t.size(), w)); // npos: not there
    for (const auto& [a, b] : splitCommas(t, set + 1, end)) {
        size_t eq = a;
        while (eq < b && !t[eq].isOp("="))
            ++eq;
        if (eq > a && eq < b && t[eq - 1].isName())
            out.insert(t[eq - 1].text.toLower());
    }
    return out;
}

// The table a translated INSERT, UPDATE or DELETE writes, which of them it is and an UPDATE's SET columns;
// false for other statements.
bool statementTarget(const Step& step, QString* table, QString* event, QSet<QString>* touched)
{
    const LexResult lex = tokenize(step.sql);
    const Toks& t = lex.tokens;
    size_t k = 0;
    if (k < t.size() && t[k].is("WITH")) { // the catalogue views or CTEs written in front
        while (k < t.size() && !(t[k].is("INSERT") || t[k].is("UPDATE") || t[k].is("DELETE"))) {
            if (t[k].isOp("(")) {
                k = matchParen(t, k);
                if (k == npos)
                    return false;
            }
            ++k;
        }
    }
    if (k >= t.size())
        return false;
    *event = t[k].upper;
    ++k;
    if (k + 1 < t.size() && t[k].is("OR"))
        k += 2;
    if (k < t.size() && (t[k].is("INTO") || t[k].is("FROM")))
        ++k;
    table->clear();
    while (k < t.size() && t[k].isName()) {
        *table = t[k].text;
        if (k + 1 >= t.size() || !t[k + 1].isOp("."))
            break;
        k += 2;
    }
    if (step.insert)
        *table = step.insert->table;
    if (*event == QLatin1String("UPDATE"))
        *touched = setColumns(t, k);
    return !table->isEmpty() && (*event == QLatin1String("INSERT") || *event == QLatin1String("UPDATE") ||
                                 *event == QLatin1String("DELETE"));
}

// A statement that changed no row still fires its table's triggers with bodies once, as the server fires
// them.
bool noRowCaptures(Engine& e, const Step& step, std::vector<State::Capture>* out)
{
    QString table;
    QString event;
    QSet<QString> touched; // UPDATE(col) answers from the SET list when no row was changed
    if (!statementTarget(step, &table, &event, &touched))
        return true;
    std::vector<QVariantList> rows;
    if (!e.query(QStringLiteral("SELECT b.name, b.definition FROM main.%1 b JOIN main.sqlite_master m ON "
                                "m.type = 'trigger' AND m.name = b.name WHERE b.parent = ?1 COLLATE NOCASE")
                     .arg(QLatin1String(kBodies)),
                 {table}, &rows))
        return false;
    for (const QVariantList& row : rows) {
        SqlError error;
        const auto tr = readTrigger(e, row[1].toString(), e.context().databaseName, &error);
        if (tr && tr->head.events.contains(event))
            out->push_back({row[0].toString(), event, {}, {}, touched});
    }
    return true;
}

} // namespace

std::shared_ptr<const Routine> storedRoutine(Engine& e, const QString& name, bool* found)
{
    *found = false;
    std::vector<QVariantList> rows;
    const SqlError before = e.lastError();
    if (!e.query(
            QStringLiteral("SELECT xtype, definition FROM main._tsql_modules WHERE name = ?1 COLLATE NOCASE "
                           "AND xtype IN ('P', 'FN', 'IF', 'TF')"),
            {name}, &rows) ||
        rows.empty()) {
        e.fail(before);
        return nullptr;
    }
    *found = true;
    const QString definition = rows[0][1].toString();
    State& s = e.procedural();
    if (auto known = s.routines.value(definition))
        return known;
    SqlError error;
    std::shared_ptr<const Routine> r = parseRoutine(definition, e.context().databaseName, &error);
    if (!r) {
        e.fail(error);
        return nullptr;
    }
    s.routines.insert(definition, r);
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
        list.push_back(a);
    }
    QVariant returned;
    Frame top(e.procedural());
    const Bindings* was = e.setBindings(&top);
    const Flow flow = callRoutine(e, *r, list, args.values, &top, &returned);
    e.setBindings(was);
    return flow != Flow::Error;
}

bool install(Engine& e)
{
    sqlite3* h = e.handle();
    if (sqlite3_create_function_v2(h, "tsql_capture", -1, SQLITE_UTF8, &e, captureFunction, nullptr, nullptr,
                                   nullptr) != SQLITE_OK ||
        sqlite3_create_function_v2(h, "tsql_touched", 2, SQLITE_UTF8, &e, touchedFunction, nullptr, nullptr,
                                   nullptr) != SQLITE_OK ||
        sqlite3_create_function_v2(h, "tsql_instead", -1, SQLITE_UTF8, &e, insteadFunction, nullptr, nullptr,
                                   nullptr) != SQLITE_OK)
        return e.fail(errors::layerFailure("procedural functions"));
    std::vector<QVariantList> rows;
    // a read-only or foreign file has no module table: nothing to register then
    if (e.query(
            QStringLiteral("SELECT name, xtype FROM main._tsql_modules WHERE xtype IN ('FN', 'IF', 'TF')"),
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
                    makeReturnTable(e, *routine, true);
        }
    // Triggers an earlier build only recorded (bodies it could not run) are made again from their text, so
    // that they fire; one that still cannot be made stays recorded as it was.
    if (e.query(QStringLiteral(
                    "SELECT name, parent, definition, reason FROM main._tsql_modules WHERE xtype = 'TR' "
                    "AND IFNULL(reason, '') NOT IN ('', 'disabled') AND reason NOT LIKE 'not made: %' AND "
                    "definition IS NOT NULL"),
                {}, &rows)) {
        for (const QVariantList& r : rows) {
            const QString name = r[0].toString();
            if (!e.exec(QStringLiteral(
                            "DELETE FROM main._tsql_modules WHERE name = %1 COLLATE NOCASE AND xtype = 'TR'")
                            .arg(quoteLiteral(name))))
                break; // a file that cannot be written keeps them recorded
            // one that cannot be made says why and is not tried again at every open
            const SqliteTsql::Result made = e.execute(r[2].toString());
            if (!made.ok)
                recordModule(e, name, QStringLiteral("TR"), r[1].toString(), r[2].toString(),
                             QLatin1String("not made: ") + made.error.description, true);
        }
    }
    QVariant any;
    if (e.value(QStringLiteral("SELECT 1 FROM main.sqlite_master WHERE type = 'table' AND name = '%1'")
                    .arg(QLatin1String(kBodies)),
                {}, &any) &&
        any.isValid())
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

bool hasTriggers(const State& s)
{
    return s.triggers;
}

bool withTriggers(Engine& e, const Step& step, const std::function<bool()>& statement)
{
    State& s = e.procedural();
    const size_t before = s.captures.size();
    // the savepoint's statements (new names each time) are not kept with the batch's bound statements
    const Bindings* was = e.setBindings(nullptr);
    Savepoint sp(e);
    e.setBindings(was);
    bool ok = statement();
    if (ok && s.captures.size() == before && e.options().rowCount == 0)
        ok = noRowCaptures(e, step, &s.captures);
    if (ok && s.captures.size() > before) {
        std::vector<State::Capture> mine(s.captures.begin() + long(before), s.captures.end());
        s.captures.resize(before);
        ok = fire(e, s, std::move(mine));
    }
    e.setBindings(nullptr);
    const bool kept = sp.end(ok) && ok;
    e.setBindings(was);
    if (s.rolledBackInTrigger && s.firing == 0) {
        // ROLLBACK in a trigger takes back the whole transaction and ends the batch
        s.rolledBackInTrigger = false;
        const SqlError keep = e.lastError();
        if (e.visibleLevels() > 0)
            e.rollbackTransaction(QString());
        e.fail(keep);
    }
    return kept;
}

void defineRoutine(const Node& n, const QString& currentDb, Program& out)
{
    SqlError error;
    const std::shared_ptr<const Routine> r = parseRoutine(n.source, currentDb, &error);
    if (!r) {
        out.push_back(failStep(error));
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
        if (xtype == QLatin1String("TF") && !makeReturnTable(e, *r, true))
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
        return recordModule(e, name, xtype, QString(), source, QString(), true);
    }));
}

bool defineTrigger(const Node& n, const QString& currentDb, Program& out)
{
    const Toks& t = n.toks;
    TriggerHead head;
    if (!readTriggerHead(t, &head))
        return false;
    // INSTEAD OF runs here whatever its body: SQLite has no such trigger on tables
    const bool instead = head.timing != QLatin1String("AFTER");
    if (!instead && plainTriggerBody(t, head.bodyAt, n.source))
        return false;
    // the body is read now: a syntax error stores nothing
    const Toks pseudo = pseudoTablesOf(Toks(t.begin() + long(head.bodyAt), t.end()), head.name);
    const std::shared_ptr<const Body> parsed =
        parseBody(pseudo, 0, n.source, currentDb, DateOrder::Dmy, {}, head.name);
    if (parsed->compileError) {
        out.push_back(failStep(*parsed->compileError));
        return true;
    }
    const bool alter = t.front().is("ALTER");
    const bool orAlter = t.size() > 2 && t[1].is("OR") && t[2].is("ALTER");
    const QString source = n.source;
    const Toks bodyTokens(t.begin() + long(head.bodyAt), t.end());
    QSet<QString> touched;
    bool everyColumn = false; // COLUMNS_UPDATED() tells of each column
    for (const Token& x : withInternalNames(bodyTokens)) {
        if (x.kind == Token::Variable && x.text.startsWith(QLatin1String("@__updated_")))
            touched.insert(x.text.mid(11));
        everyColumn = everyColumn ||
                      (x.kind == Token::Variable && x.text.startsWith(QLatin1String("@__columns_updated")));
    }
    out.push_back(nativeStep([=](Engine& e) {
        QString type;
        const bool exists = objectExists(e, head.name, &type);
        std::vector<StoredColumn> columns;
        const QString table = realTableName(e, head.table);
        if (table.isEmpty() || !storedColumns(e, table, &columns) || columns.empty())
            return e.fail(errors::invalidTriggerTable(head.table));
        // inserted and deleted are there to read the body against
        for (const bool ins : {true, false}) {
            QStringList defs;
            for (const StoredColumn& col : columns)
                if (col.hidden == 0)
                    defs << quoteIdent(col.name) + QLatin1Char(' ') + col.type;
            if (!e.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (%2)")
                            .arg(quoteIdent(insertedTable(head.name, ins)), defs.join(QLatin1String(", ")))))
                return false;
        }
        if (!bodyCompiles(e, *parsed))
            return false;
        if (alter && !orAlter && !exists)
            return e.fail(errors::invalidObject(head.name));
        if (!alter && !orAlter && exists)
            return e.fail(errors::objectAlreadyExists(head.name));
        Savepoint sp(e);
        bool ok = ensureBodies(e) && (!exists || dropTrigger(e, head.name)) &&
                  (exists || makeWayForObject(e, head.name));
        QStringList olds;
        QStringList news;
        for (const StoredColumn& c : columns) {
            if (c.hidden != 0)
                continue;
            olds << QLatin1String("OLD.") + quoteIdent(c.name);
            news << QLatin1String("NEW.") + quoteIdent(c.name);
        }
        int part = 0;
        auto partName = [&]() {
            ++part;
            return part == 1 ? head.name : head.name + QLatin1Char('$') + QString::number(part);
        };
        QVariant kind;
        ok = ok &&
             e.value(QStringLiteral("SELECT type FROM main.sqlite_master WHERE name = ?1"), {table}, &kind);
        const bool view = kind.toString() == QLatin1String("view");
        // SQLite's own INSTEAD OF on a view; on a table a BEFORE trigger that skips the row it takes
        const QString timing = !instead ? QStringLiteral("AFTER")
                               : view   ? QStringLiteral("INSTEAD OF")
                                        : QStringLiteral("BEFORE");
        const QString action = instead && !view
                                   ? QStringLiteral("WHEN tsql_instead(%1, %2, %3) BEGIN SELECT "
                                                    "RAISE(IGNORE); END")
                                   : QStringLiteral("BEGIN SELECT tsql_capture(%1, %2, %3); END");
        for (const QString& event : head.events) {
            const QString values = event == QLatin1String("INSERT") ? news.join(QLatin1String(", "))
                                   : event == QLatin1String("DELETE")
                                       ? olds.join(QLatin1String(", "))
                                       : (olds + news).join(QLatin1String(", "));
            ok = ok && e.exec(QStringLiteral("CREATE TRIGGER main.%1 %2 %3 ON %4 FOR EACH ROW ")
                                  .arg(quoteIdent(partName()), timing, event, quoteIdent(table)) +
                              action.arg(quoteLiteral(head.name), quoteLiteral(event), values));
            if (event == QLatin1String("UPDATE"))
                for (const StoredColumn& c : columns)
                    if (everyColumn || touched.contains(c.name.toLower()))
                        ok =
                            ok &&
                            e.exec(QStringLiteral("CREATE TRIGGER main.%1 %6 UPDATE OF %2 ON %3 FOR EACH "
                                                  "ROW BEGIN SELECT tsql_touched(%4, %5); END")
                                       .arg(quoteIdent(partName()), quoteIdent(c.name), quoteIdent(table),
                                            quoteLiteral(head.name), quoteLiteral(c.name.toLower()), timing));
        }
        QVariant ignored;
        ok =
            ok && e.value(QStringLiteral(
                              "INSERT OR REPLACE INTO main.%1 (name, parent, definition) VALUES (?1, ?2, ?3)")
                              .arg(QLatin1String(kBodies)),
                          {head.name, table, source}, &ignored);
        if (ok)
            e.procedural().triggers = true;
        return sp.end(ok) && ok;
    }));
    return true;
}

} // namespace dialect::procedural
