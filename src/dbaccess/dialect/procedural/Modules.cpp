// Procedures, functions, views and triggers; EXEC of system procedures.

#include "dbaccess/dialect/text/ObjectNames.h"
#include "dbaccess/dialect/text/Parser.h"
#include "dbaccess/dialect/catalog/Catalog.h"
#include "dbaccess/dialect/catalog/Principals.h"
#include "dbaccess/dialect/schema/Constraints.h"
#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/functions/FunctionSupport.h"
#include "dbaccess/dialect/procedural/Procedural.h"
#include "dbaccess/dialect/translate/Rules.h"
#include "dbaccess/dialect/translate/TokenForms.h"
#include "dbaccess/dialect/translate/Translation.h"
#include "platform/SqlStatements.h"

#include <QHash>
#include <QRegularExpression>

#include <functional>
#include <optional>

namespace dialect::detail {

struct ParsedExec {
    QString name;
    ExecArgs args;
    bool dynamic = false;
    QString dynamicText;
    bool ok = true;
    std::optional<QString> syntaxNear; // a token where an argument ends without its comma
    bool nearKeyword = false;          // that token is a reserved word
};

ParsedExec parseExec(const Toks& t)
{
    ParsedExec p;
    size_t k = 1;
    if (k < t.size() && t[k].kind == Token::Variable && k + 1 < t.size() && t[k + 1].isOp("="))
        k += 2; // @ret =
    if (k < t.size() && t[k].isOp("(")) {
        // EXEC ('text' + N'text')
        const size_t close = matchParen(t, k);
        p.dynamic = true;
        for (size_t j = k + 1; j < close && j < t.size(); ++j) {
            if (t[j].kind == Token::String || t[j].kind == Token::NString)
                p.dynamicText += t[j].text;
            else if (!t[j].isOp("+") && !t[j].isOp("||"))
                p.ok = false;
        }
        return p;
    }
    // The name's parts are joined by dots (master..sp_x, [dbo].[sp_x]): a name after a blank is an argument.
    p.name = k < t.size() && t[k].isName() ? readStoredName(t, k) : QString();
    if (k < t.size() && t.back().isOp(",")) {
        p.syntaxNear = QStringLiteral(",");
        return p;
    }
    for (const auto& part : splitCommas(t, k, t.size())) {
        size_t j = part.first;
        if (j == part.second) {
            p.syntaxNear = QStringLiteral(",");
            return p;
        }
        QString pname;
        if (j + 1 < part.second && t[j].kind == Token::Variable && t[j + 1].isOp("=")) {
            pname = t[j].text.toLower();
            j += 2;
        }
        QVariant v;
        QString typePart;
        if (j < part.second) {
            const Token& a = t[j];
            typePart = expressionTypeParts(t, j, j + 1).value(0);
            if (a.kind == Token::String || a.kind == Token::NString)
                v = a.text;
            else if (a.kind == Token::Number && !a.text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
                v = numberLiteralValue(a.text, false);
            else if (a.kind == Token::Number) // a binary literal is its bytes, which the parameter converts
                v = QByteArray::fromHex((a.text.size() % 2 ? "0" : "") + a.text.mid(2).toLatin1());
            else if (a.is("NULL") || a.is("DEFAULT"))
                v = QVariant();
            else if (a.isOp("-") && j + 1 < part.second && t[j + 1].kind == Token::Number)
                v = numberLiteralValue(t[++j].text, true);
            else if (a.kind == Token::Word && platform::sql::isReservedWord(a.text)) {
                // no value: REPLACE INTO t ... as a batch's first statement calls no procedure
                p.syntaxNear = a.text;
                p.nearKeyword = true;
                return p;
            } else if (a.isName()) // a bare word is taken for a string, as SQL Server takes it
                v = a.text;
            else
                p.ok = false;
            ++j;
            if (j < part.second && (t[j].is("OUTPUT") || t[j].is("OUT")))
                ++j;
            // SQL Server: a value followed by another without a comma is a syntax error (102).
            if (p.ok && j < part.second) {
                p.syntaxNear = t[j].text;
                return p;
            }
        }
        p.args.names << pname;
        p.args.values << v;
        p.args.parts << typePart;
    }
    return p;
}

void Translator::exec(const Toks& t, Ctx& ctx, Program& out)
{
    (void)ctx;
    ParsedExec p = parseExec(t);
    if (p.syntaxNear) {
        syntaxError = p.nearKeyword ? errors::syntaxNearKeyword(*p.syntaxNear) : errors::syntaxNear(*p.syntaxNear);
        return;
    }
    if (!p.ok) {
        out.push_back(
            failStep(errors::notOnEmbeddedEngine(QStringLiteral("EXEC with expressions or variables"))));
        return;
    }
    if (p.dynamic) {
        const QString text = p.dynamicText;
        out.push_back(nativeStep([text](Engine& e) { return e.runText(text); }));
        return;
    }
    if (std::optional<Step> answered = answeredProcedure(p.name, p.args)) {
        out.push_back(std::move(*answered));
        return;
    }
    const QString name = p.name;
    const ExecArgs args = p.args;
    Step step = nativeStep([name, args](Engine& e) {
        bool handled = false;
        bool ok = runRuleProcedure(e, name, args, &handled);
        if (!handled)
            ok = procedural::runLockProcedure(e, name, args, &handled);
        if (!handled)
            ok = runSystemProcedure(e, name, args, &handled);
        if (handled)
            return ok;
        QString xtype;
        if (moduleExists(e, name, &xtype))
            return procedural::callProcedure(e, name, args);
        return e.fail(errors::procedureNotFound(name));
    });
    step.serverCatalogue = usesServerCatalogue(name);
    out.push_back(std::move(step));
}

// The row of the event a native trigger reads as inserted (NEW) or deleted (OLD); none (empty) where the
// event has no such row.
QString eventRow(const QStringList& columns, bool inserted, bool empty)
{
    QStringList cols;
    for (const QString& c : columns)
        cols << (empty ? QStringLiteral("NULL") : QLatin1String(inserted ? "NEW." : "OLD.") + quoteIdent(c)) +
                    QLatin1String(" AS ") + quoteIdent(c);
    return QLatin1String("(SELECT ") + cols.join(QLatin1String(", ")) +
           (empty ? QLatin1String(" LIMIT 0)") : QLatin1String(")"));
}

// The typing parts of a statement of the body (its slots' and its functions' type texts): a column of the
// event's row is typed as its table's.
void rowsTypedAsTable(ColumnTexts& texts, const QStringList& columns, const QString& table)
{
    QStringList rows;
    for (const bool inserted : {true, false})
        for (const bool empty : {true, false})
            rows << eventRow(columns, inserted, empty);
    // a column's part names its tables, comma-separated, after their length (columnTypeText)
    static const QRegularExpression columnPart(QStringLiteral("c(\\d+):"));
    const auto retype = [&](QString& parts) {
        if (!parts.contains(QLatin1String("(SELECT ")))
            return;
        QString out;
        qsizetype k = 0;
        for (auto m = columnPart.match(parts); m.hasMatch(); m = columnPart.match(parts, k)) {
            const qsizetype at = m.capturedEnd();
            QString tables = parts.mid(at, m.captured(1).toLongLong());
            for (const QString& r : rows)
                tables.replace(r, table);
            out += parts.mid(k, m.capturedStart() - k) + QLatin1Char('c') + QString::number(tables.size()) +
                   QLatin1Char(':') + tables;
            k = at + m.captured(1).toLongLong();
        }
        parts = out + parts.mid(k);
    };
    for (ColumnTexts::Slot& slot : texts.places) {
        retype(slot.ownType);
        retype(slot.valueType);
        retype(slot.numberType);
        for (ColumnTexts::Slot::Operand& o : slot.operands)
            retype(o.type);
    }
    for (ColumnTexts::Ordered& o : texts.ordered)
        for (QString& parts : o.types)
            retype(parts);
    for (Token& k : texts.tokens)
        if (k.kind == Token::String)
            retype(k.text);
}

Program translateTriggerBody(const Toks& body, const QString& src, const QString& currentDb,
                             const QStringList& columns, const QString& event, QString* reason)
{
    Program steps;
    // inserted and deleted are the row of the event
    const Toks replaced = procedural::triggerRowsRead(body, [&](const Token& t, bool inserted) {
        const bool empty = inserted ? event == QLatin1String("DELETE") : event == QLatin1String("INSERT");
        return raw(eventRow(columns, inserted, empty), t.spaceBefore);
    });
    Translator tr;
    tr.currentDb = currentDb;
    for (const Node& n : parseBatch(replaced, src)) {
        if (n.kind != Node::Simple || n.toks.empty()) {
            *reason = QStringLiteral("the trigger body uses control flow (IF, BEGIN ... END)");
            return {};
        }
        const Token& f = n.toks.front();
        if (f.is("SET") && !(n.toks.size() > 1 && n.toks[1].kind == Token::Variable))
            continue;
        if (!(f.is("INSERT") || f.is("UPDATE") || f.is("DELETE") || f.is("SELECT"))) {
            *reason = QStringLiteral("the trigger body uses %1").arg(f.upper);
            return {};
        }
        Program part;
        tr.simple(n, part);
        for (const Step& s : part) {
            if (s.kind != Step::Sql || !s.attach.isEmpty()) {
                *reason = s.kind == Step::Fail ? s.error.description
                                               : QStringLiteral("the trigger body names another database");
                return {};
            }
            steps.push_back(s);
        }
    }
    // session settings alone: a trigger that does nothing, as it is on the server (SQLite makes none
    // without a statement)
    if (steps.empty())
        steps.push_back(sqlStep(QStringLiteral("SELECT 0 WHERE 0")));
    return steps;
}

namespace {

// What a CREATE / ALTER [OR ALTER] of a module says before its body.
struct ModuleHead {
    QString name;
    QString source;
    QString db;
    bool alter = false;
    bool orAlter = false;
};

// ALTER needs the object, CREATE its name free; *type tells what holds the name.
bool mayDefine(Engine& e, const ModuleHead& h, QString* type, bool* exists)
{
    *exists = objectExists(e, h.name, type);
    if (h.alter && !h.orAlter && !*exists)
        return e.fail(errors::invalidObject(h.name));
    if (!h.alter && !h.orAlter && *exists)
        return e.fail(errors::objectAlreadyExists(h.name));
    return *exists || makeWayForObject(e, h.name);
}

// How many levels the views under the view `name` nest, itself the first: a view over tables only is 1.
// Counted from the views' texts, up to one past the server's 32.
int viewNesting(Engine& e, const QString& name)
{
    constexpr int kPast = 33;
    std::vector<QVariantList> rows;
    if (!Engine::OwnStatements::query(
            e, QStringLiteral("SELECT lower(name), sql FROM main.sqlite_master WHERE type = 'view'"), {},
            &rows))
        return 0;
    QHash<QString, QString> texts;
    for (const QVariantList& r : rows)
        texts.insert(r[0].toString(), r[1].toString());
    QHash<QString, int> depths;
    const std::function<int(const QString&)> depthOf = [&](const QString& view) {
        if (const auto known = depths.constFind(view); known != depths.cend())
            return *known;
        depths.insert(view, kPast); // a view reached again below itself counts as past the limit
        int below = 0;
        for (const Token& x : tokenize(texts.value(view)).tokens) {
            const QString n = x.isName() ? x.text.toLower() : QString();
            if (below < kPast && n != view && texts.contains(n))
                below = std::max(below, depthOf(n));
        }
        depths.insert(view, std::min(kPast, below + 1));
        return depths.value(view);
    };
    return depthOf(name.toLower());
}

// What CREATE VIEW writes: its column list and its query as SQLite reads it, or why the layer keeps the view
// without making it.
struct ViewText {
    QString columns;
    QString body;
    QString reason;
    std::shared_ptr<ColumnTexts> ordered; // amounts past a double ordered as the tables are now
    // A union whose branches differ in type: its query, where each of its columns of such branches is
    // followed by an empty token for its type's mark, and each such column's place in the select list with
    // that token's place. The view's text marks the column with its type as a query's result column has it
    // (the one of highest precedence among its branches'), which SQLite cannot tell.
    Toks query;
    std::vector<std::pair<size_t, size_t>> unionColumns;
    std::vector<ResultColumn> unionTypes;
};

// The columns of a union at the head of the view's query `b` whose branches differ in type, each followed by
// an empty token for its type's mark; `written`: the query's T-SQL, which types them.
void markUnionColumns(Toks* b, const Toks& written, ViewText* v)
{
    const size_t select = findTop(*b, 0, b->size(), "SELECT");
    const size_t writtenSelect = findTop(written, 0, written.size(), "SELECT");
    if (select == npos || writtenSelect == npos)
        return;
    const auto mixed = mixedBranchColumns(*b, select);
    if (mixed.empty())
        return;
    const auto first = branchItems(*b, select, b->size()).front();
    // each mark's place past the marks before it
    for (size_t i = 0; i < mixed.size(); ++i) {
        const size_t at = first[mixed[i]].second + i;
        b->insert(b->begin() + qsizetype(at), raw(QString()));
        v->unionColumns.push_back({mixed[i], at});
    }
    v->query = *b;
    v->unionTypes = resultColumns(Toks(written.begin() + qsizetype(writtenSelect), written.end()));
}

// The view's query with its union columns' types marked, read from the tables as they are now; none when it
// has no such column.
Toks unionTypesMarked(Engine& e, const ViewText& v)
{
    if (v.unionColumns.empty())
        return {};
    std::vector<ResultColumn> types = v.unionTypes;
    readResultTypes(e.handle(), e.constraints(), types);
    Toks q = v.query;
    for (const auto& [place, mark] : v.unionColumns)
        if (const QString type = place < types.size() ? types[place].type : QString(); !type.isEmpty())
            q[mark] = raw(QLatin1String(kComputedTypeMarkStart) + type + QLatin1String("*/"));
    return q;
}

// Reads the view's column list and query from k into `v`; a step failing the batch where the text is refused.
std::optional<Step> readView(const Toks& t, size_t k, const ModuleHead& h, ViewText* v)
{
    // [ (columns) ] [WITH options] AS select
    if (k < t.size() && t[k].isOp("(")) {
        const size_t close = matchParen(t, k);
        if (close != npos) {
            v->columns = sqlText(t, k, close + 1);
            k = close + 1;
        }
    }
    const size_t as = findTop(t, k, t.size(), "AS");
    if (as == npos) {
        v->reason = QStringLiteral("no AS clause");
        return std::nullopt;
    }
    // The view is its batch's one statement: its query ends where a statement ends, and a statement after it
    // is the server's 111, not a tail that runs.
    size_t bodyEnd = platform::sql::simpleStatementEnd(t, as + 1);
    size_t next = bodyEnd;
    while (next < t.size() && t[next].isOp(";"))
        ++next;
    if (next < t.size())
        return failStep(notFirstInBatch(t));
    // WITH CHECK OPTION guards writes through the view; they read it from the view's text.
    if (bodyEnd >= as + 4 && t[bodyEnd - 3].is("WITH") && t[bodyEnd - 2].is("CHECK") &&
        t[bodyEnd - 1].is("OPTION"))
        bodyEnd -= 3;
    // a view's rows have no order: ORDER BY only picks the rows of a TOP
    if (orderedWithoutTop(t, as + 1, bodyEnd, true))
        return failStep(errors::orderByInTableExpression());
    Ctx ctx;
    ctx.currentDb = h.db;
    ctx.viewQuery = true;
    Toks b = normalize(t, as + 1, bodyEnd, ctx);
    // a union's branches of different types convert to the highest
    if (std::optional<Toks> branched = ctx.failed ? std::nullopt : branchValues(b))
        b = std::move(*branched);
    if (!ctx.failed)
        markUnionColumns(&b, Toks(t.begin() + qsizetype(as + 1), t.begin() + qsizetype(bodyEnd)), v);
    if (ctx.failed)
        v->reason = ctx.error.description;
    else if (ctx.variables)
        v->reason = QStringLiteral("the view uses variables");
    else if (!ctx.attach.isEmpty())
        v->reason =
            QStringLiteral("the view names another database (%1)").arg(ctx.attach.join(QLatin1String(", ")));
    else
        v->body = sqlText(b);
    // what it compares converts by the types of its tables as they are when it is made
    if (v->reason.isEmpty() && (v->ordered = withOrderedOperands(b, comparedTexts(b)))) {
        v->ordered->tokens = b;
        v->ordered->build = [](const Toks& changed) { return sqlText(changed); };
    }
    return std::nullopt;
}

// Makes the SQLite view `sql` and resolves its names; false when that fails the batch (a table or column it
// lacks, nesting too deep), `why` set when the layer keeps the view without making it.
bool makeView(Engine& e, const ModuleHead& h, const QString& sql, QString* why)
{
    Savepoint inner(e);
    if (!e.exec(sql))
        *why = e.lastError().description;
    // a view's names are resolved as it is made: a table or column it lacks makes none
    SqlError unresolved;
    if (why->isEmpty() &&
        !procedural::prepares(e, (QLatin1String("SELECT * FROM ") + quoteIdent(h.name)).toUtf8(), &unresolved)) {
        const QString missing = unresolved.description.section(QLatin1Char('\''), 1, 1);
        QString kept;
        const bool named = unresolved.native == errors::native::InvalidObject || unresolved.native == 207;
        // one the layer keeps without running it (a view it cannot run) is there
        if (named &&
            !(unresolved.native == errors::native::InvalidObject && objectExists(e, missing, &kept))) {
            inner.end(false);
            e.fail(unresolved);
            return false;
        }
        *why = unresolved.description;
    }
    if (why->isEmpty() && viewNesting(e, h.name) > 32) {
        inner.end(false);
        e.fail(errors::nestingTooDeep());
        return false;
    }
    inner.end(why->isEmpty());
    return true;
}

void view(const Toks& t, size_t k, const ModuleHead& h, Program& out)
{
    ViewText v;
    if (std::optional<Step> refused = readView(t, k, h, &v))
        return out.push_back(std::move(*refused));
    Step step = nativeStep([h, v](Engine& e) {
        QString type;
        bool exists = false;
        if (!mayDefine(e, h, &type, &exists))
            return false;
        Savepoint sp(e);
        bool ok = true;
        if (exists) {
            if (type == QLatin1String("view"))
                ok = e.exec(QLatin1String("DROP VIEW ") + quoteIdent(h.name));
            else
                ok = dropModule(e, h.name, QString(), QStringLiteral("view"));
        }
        QString why = v.reason;
        QString typed;
        const Toks marked = ok && why.isEmpty() ? unionTypesMarked(e, v) : Toks();
        std::shared_ptr<ColumnTexts> ordered = v.ordered;
        if (ordered && !marked.empty()) {
            ordered = std::make_shared<ColumnTexts>(*v.ordered);
            ordered->tokens = marked;
        }
        if (ok && why.isEmpty() && ordered && !e.typedValues(*ordered, &typed, /*errorsWhenRun=*/true))
            return sp.end(false);
        if (ok && why.isEmpty()) {
            const QString sql = QLatin1String("CREATE VIEW ") + quoteIdent(h.name) +
                                (v.columns.isEmpty() ? QString() : QLatin1Char(' ') + v.columns) +
                                QLatin1String(" AS ") +
                                (!typed.isEmpty() ? typed : marked.empty() ? v.body : sqlText(marked));
            if (!makeView(e, h, sql, &why))
                return sp.end(false);
        }
        if (ok && !why.isEmpty())
            ok = recordModule(e, h.name, QStringLiteral("V"), QString(), h.source, why, true);
        else if (ok)
            ok = recordObjectText(e, h.name, "view", h.source);
        return sp.end(ok);
    });
    // Text after the query that no query takes is the batch's syntax error, not a view kept for its name.
    step.syntaxCheck = v.body.toUtf8();
    out.push_back(std::move(step));
}

void trigger(const Toks& t, size_t k, const ModuleHead& h, Program& out)
{
    if (k >= t.size() || !t[k].is("ON")) {
        out.push_back(failStep(errors::syntaxNear(h.name)));
        return;
    }
    if (k + 1 < t.size() && (t[k + 1].is("DATABASE") || t[k + 1].is("ALL"))) {
        out.push_back(failStep(errors::databaseTriggersNotSupported()));
        return;
    }
    procedural::TriggerHead head;
    if (!procedural::readTriggerHead(t, &head)) {
        // no event before its AS, or no AS
        const size_t as = findTop(t, k, t.size(), "AS");
        out.push_back(
            failStep(as == npos ? errors::syntaxNear(t.back().text) : errors::syntaxNearKeyword(t[as].text)));
        return;
    }
    const Toks body(t.begin() + long(head.bodyAt), t.end());
    out.push_back(nativeStep([h, head, body](Engine& e) {
        QString type;
        bool exists = false;
        if (!mayDefine(e, h, &type, &exists))
            return false;
        const QStringList columns = tableColumns(e, head.table);
        if (columns.isEmpty())
            return e.fail(errors::invalidTriggerTable(head.table));
        const QString realTable = realTableName(e, head.table);
        Savepoint sp(e);
        bool ok = !exists || dropTrigger(e, h.name);
        QString reason;
        // its texts compare in its tables' columns' collations as they are now
        const DatabaseNames known = databaseNamesOf(e);
        const DatabaseNamesScope here(&known);
        for (int i = 0; ok && reason.isEmpty() && i < head.events.size(); ++i) {
            const Program steps =
                translateTriggerBody(body, h.source, h.db, columns, head.events[i], &reason);
            if (!reason.isEmpty())
                break;
            QString sql =
                QStringLiteral("CREATE TRIGGER %1 %2 %3 ON %4 FOR EACH ROW BEGIN %5; ")
                    .arg(quoteIdent(i == 0 ? h.name : h.name + QLatin1Char('$') + QString::number(i + 1)),
                         head.timing, head.events[i], quoteIdent(realTable),
                         QLatin1String(kNativeTriggerBegins));
            // The values its statements write take their columns' stored forms as the tables are now.
            for (const Step& s : steps) {
                QString typed;
                // inserted and deleted hold its table's columns
                std::shared_ptr<ColumnTexts> texts = s.texts ? std::make_shared<ColumnTexts>(*s.texts) : nullptr;
                if (texts) {
                    for (const char* rows : {"inserted", "deleted"})
                        texts->sources.push_back({realTable, QLatin1String(rows)});
                    rowsTypedAsTable(*texts, columns, realTable);
                }
                if (texts && !e.typedValues(*texts, &typed, /*errorsWhenRun=*/true))
                    return false;
                sql += (typed.isEmpty() ? s.sql : typed) + QLatin1String("; ");
                // the identity it made is the session's @@IDENTITY after the statement that fired it
                if (s.insert && !e.identityColumn(s.insert->table).isEmpty())
                    sql += QLatin1String("SELECT tsql_identity_made(last_insert_rowid()); ");
            }
            sql += QLatin1String(kNativeTriggerEnds) + QLatin1String("; END");
            Savepoint inner(e);
            if (!e.exec(sql))
                reason = e.lastError().description;
            inner.end(reason.isEmpty());
        }
        if (ok && !reason.isEmpty()) {
            // drop the parts already made, keep the definition for existence checks
            ok = dropTrigger(e, h.name) &&
                 recordModule(e, h.name, QStringLiteral("TR"), realTable, h.source, reason, true);
        } else if (ok) {
            ok = recordObjectText(e, h.name, "trigger", h.source);
        }
        return sp.end(ok);
    }));
}

} // namespace

void Translator::module(const Node& n, Program& out)
{
    const Toks& t = n.toks;
    size_t k = 1;
    const bool alter = t[0].is("ALTER");
    bool orAlter = false;
    if (k + 1 < t.size() && t[k].is("OR") && t[k + 1].is("ALTER")) {
        orAlter = true;
        k += 2;
    }
    const Token kind = t[k++];
    const QString name = readStoredName(t, k);
    const ModuleHead head{name, n.source, currentDb, alter, orAlter};
    if (kind.is("PROCEDURE") || kind.is("PROC") || kind.is("FUNCTION"))
        procedural::defineRoutine(n, currentDb, out, reading);
    else if (kind.is("VIEW"))
        view(t, k, head, out);
    else if (kind.is("RULE") || kind.is("DEFAULT"))
        createRuleForm(t, n.source, out);
    else if (kind.is("TRIGGER")) {
        if (!procedural::defineTrigger(n, currentDb, out, reading))
            trigger(t, k, head, out);
    } else
        out.push_back(failStep(errors::syntaxNear(kind.text)));
}

} // namespace dialect::detail
