// The T-SQL layer's translator. A text is cut into tokens (Lexer.cpp), the tokens into a tree of
// statements (Parser.cpp: simple statements, IF with its branches, BEGIN ... END blocks and module
// definitions). Each statement becomes steps (Program.h): SQLite text whose tokens were rewritten
// (Normalize.cpp), or a native step that runs at execution time where the statement needs the
// database's current state (ALTER TABLE, DROP, modules, system procedures). The dispatch below
// picks the unit by the statement's first words; the steps are cached per text and run by the
// Engine (Run.cpp); a batch of procedural code goes to the interpreter instead (procedural/).

#include "dbaccess/dialect/catalog/Catalog.h"
#include "dbaccess/dialect/catalog/Principals.h"
#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/translate/Translation.h"

namespace dialect {

namespace detail {

// The step of ctx's refusal, found as the batch compiles unless a table of ctx.boundTo is not there yet.
Step refusalStep(const Ctx& ctx)
{
    Step s = failStep(ctx.error);
    if (!ctx.boundTo.isEmpty())
        s.compileCheck = [error = ctx.error, tables = ctx.boundTo](Engine& e) {
            QString type;
            for (const QString& table : tables)
                if (table.startsWith(QLatin1Char('#')) || !objectExists(e, table, &type))
                    return true;
            return e.fail(error);
        };
    return s;
}

namespace {

// Statements whose tokens are rewritten first -------------------------------------------------

using TokenForm = void (*)(Translator& tr, const Toks& t, Ctx& ctx, Program& out);

void dml(Translator& tr, const Toks& t, const Toks& head, Ctx& ctx, Program& out);

void query(Translator& tr, const Toks& t, Ctx& ctx, Program& out);
void dml(Translator& tr, const Toks& statement, Ctx& ctx, Program& out);

// The table a statement at `body` of `t` changes (an alias named by its reference's table).
QString changedTable(const Toks& t, size_t body)
{
    const Toks s(t.begin() + qsizetype(body), t.end());
    if (s.front().is("INSERT")) {
        const auto target = insertTarget(s);
        return target ? target->table : QString();
    }
    if (s.front().is("UPDATE"))
        return updatedTable(s);
    size_t k = writeTop(s).target;
    if (k < s.size() && (s[k].is("FROM") || s[k].is("INTO")))
        ++k;
    const QString target = readObject(s, k, nullptr);
    if (const size_t from = findTop(s, k, s.size(), "FROM"); from != npos) {
        const size_t where = findTop(s, from + 1, s.size(), "WHERE");
        const auto sources = fromSources(s, from + 1, where == npos ? s.size() : where);
        if (const int at = targetReference(sources, target); at >= 0)
            return sources[size_t(at)].name;
    }
    return target;
}

// The steps of a MERGE at `body`, each one of the statements it runs; false with ctx failed when it cannot be
// written.
bool mergeParts(Translator& tr, const Toks& statement, size_t body, Ctx& ctx,
                std::vector<StatementPart>* parts, QString* table)
{
    MergeParts merge;
    if (!readMerge(statement, body, ctx, &merge))
        return false;
    *table = merge.table;
    parts->push_back({nativeStep(merge.prepare), false, {}});
    for (size_t i = 0; i < merge.statements.size(); ++i) {
        Program p;
        dml(tr, merge.statements[i].tokens, ctx, p);
        if (ctx.failed || p.size() != 1)
            return false;
        parts->push_back({p.front(), merge.statements[i].counted, {}});
        if (merge.statements[i].eachInsertedRow)
            parts->back().times = mergeInsertedRows;
        // the pairs are made by the second statement; a target row two source rows would change is 8672
        if (i == 1 && merge.checkMatches)
            parts->push_back({nativeStep([](Engine& e) { return mergeMatchesOnce(e); }), false, {}});
    }
    return true;
}

// INSERT, UPDATE, DELETE or MERGE with an OUTPUT clause, and MERGE without one; false for another statement.
bool dmlOfParts(Translator& tr, const Toks& statement, Ctx& ctx, Program& out)
{
    const size_t body = statement.front().is("WITH") ? afterCommonTables(statement) : 0;
    if (body >= statement.size() || (body == 0 && statement.front().is("WITH")))
        return false;
    const Token& verb = statement[body];
    const char kind = verb.is("INSERT")   ? 'I'
                      : verb.is("UPDATE") ? 'U'
                      : verb.is("DELETE") ? 'D'
                      : verb.is("MERGE")  ? 'M'
                                          : 0;
    if (!kind)
        return false;
    Toks rest;
    OutputClause clause;
    const bool output = findTop(statement, body, statement.size(), "OUTPUT") != npos &&
                        cutOutputClause(statement, body, kind, rowNumberOf(changedTable(statement, body)), &rest,
                                        &clause);
    if (!output && kind != 'M')
        return false;
    if (!output)
        rest = statement;
    // which table a common table expression's column is the schema tells: the statement is written when it runs
    if (output && body && kind != 'M') {
        Toks through;
        Ctx probe;
        bool needsColumns = false;
        if (writeThroughCommonTable(rest, body, &through, probe, &needsColumns) && needsColumns) {
            out.push_back(writeThroughQualifiedColumns(statement, body, ctx));
            return true;
        }
    }
    std::vector<StatementPart> parts;
    QString table;
    if (kind == 'M') {
        if (!mergeParts(tr, rest, body, ctx, &parts, &table)) {
            out.push_back(failStep(ctx.failed ? ctx.error : errors::syntaxNear(QStringLiteral("MERGE"))));
            return true;
        }
    } else {
        Program inner;
        dml(tr, rest, ctx, inner);
        if (ctx.failed || inner.size() != 1) {
            out.push_back(ctx.failed ? refusalStep(ctx) : failStep(errors::syntaxNear(verb.text)));
            return true;
        }
        parts.push_back({inner.front(), true, {}});
        // through a common table expression: the table under it
        Toks through;
        Ctx unused;
        table = body && writeThroughCommonTable(rest, body, &through, unused) && !through.empty()
                    ? changedTable(through, afterCommonTables(through))
                    : changedTable(rest, body);
    }
    std::optional<Step> consumer;
    if (output) {
        Program read;
        Ctx readCtx;
        readCtx.currentDb = ctx.currentDb;
        readCtx.dateOrder = ctx.dateOrder;
        if (clause.into)
            dml(tr, clause.consumer, readCtx, read);
        else
            query(tr, clause.consumer, readCtx, read);
        if (readCtx.failed || read.size() != 1) {
            out.push_back(
                failStep(readCtx.failed ? readCtx.error : errors::syntaxNear(QStringLiteral("OUTPUT"))));
            return true;
        }
        consumer = read.front();
    }
    out.push_back(
        statementStep(table, std::move(parts), consumer, kind, kind == 'M' ? mergeTables() : QStringList()));
    return true;
}

// Whether `t` is an INSERT of a query's rows, given `head`'s common tables in front: they are put before its
// query (SQLite reads a WITH there too), so the statement is one INSERT whose comparisons are bound as any
// other's, the common tables' among them.
bool insertsQueryRows(Toks& t, const Toks& head)
{
    if (!t.front().is("INSERT"))
        return false;
    size_t k = 1;
    if (k < t.size() && t[k].is("INTO"))
        ++k;
    readObject(t, k, nullptr);
    if (k + 1 < t.size() && t[k].isOp("(") && !t[k + 1].is("SELECT")) {
        k = matchParen(t, k);
        if (k == npos)
            return false;
        ++k;
    }
    if (k >= t.size() || !t[k].is("SELECT"))
        return false;
    t.insert(t.begin() + qsizetype(k), head.begin(), head.end());
    return true;
}

void dml(Translator& tr, const Toks& statement, Ctx& ctx, Program& out)
{
    if (dmlOfParts(tr, statement, ctx, out))
        return;
    // WITH c AS (...) INSERT | UPDATE | DELETE: the common tables go before the statement's SQLite text
    if (!statement.front().is("WITH"))
        return dml(tr, statement, Toks(), ctx, out);
    Toks limited = limitRecursion(statement);
    size_t body = afterCommonTables(limited);
    if (!body)
        return out.push_back(sqlStep(sqlText(limited), ctx.attach));
    bool needsColumns = false;
    if (Toks through; writeThroughCommonTable(limited, body, &through, ctx, &needsColumns)) {
        if (ctx.failed)
            return out.push_back(refusalStep(ctx));
        if (needsColumns)
            return out.push_back(writeThroughQualifiedColumns(limited, body, ctx));
        limited = std::move(through);
        body = afterCommonTables(limited);
    }
    const Toks head(limited.begin(), limited.begin() + qsizetype(body));
    Toks statementAfter(limited.begin() + qsizetype(body), limited.end());
    if (insertsQueryRows(statementAfter, head))
        return dml(tr, statementAfter, Toks(), ctx, out);
    dml(tr, statementAfter, head, ctx, out);
}

namespace {

// `texts` of a statement with the common tables `head` in front: its places after theirs, and what the common
// tables compare among them, converted as the statement's own comparisons are.
std::shared_ptr<ColumnTexts> withCommonTables(const Toks& head, std::shared_ptr<ColumnTexts> texts)
{
    std::shared_ptr<ColumnTexts> before = comparedTexts(head);
    if (!before && !texts)
        return nullptr;
    if (!before)
        before = std::make_shared<ColumnTexts>();
    const size_t n = head.size();
    if (texts) {
        const auto shift = [n](size_t& at) { at += n; };
        for (ColumnTexts::Slot& slot : texts->places) {
            shift(slot.token);
            shift(slot.end);
            if (slot.columnTo > slot.columnFrom) {
                shift(slot.columnFrom);
                shift(slot.columnTo);
            }
            for (ColumnTexts::Slot::Operand& o : slot.operands) {
                shift(o.from);
                shift(o.to);
            }
            before->places.push_back(std::move(slot));
        }
        for (ColumnTexts::Ordered& o : texts->ordered) {
            for (size_t* at : {&o.a, &o.b, &o.c, &o.d, &o.e})
                shift(*at);
            before->ordered.push_back(std::move(o));
        }
        if (texts->extremesFrom > 0)
            before->extremesFrom = texts->extremesFrom + n;
        for (ColumnTexts::Source& source : texts->sources) {
            if (source.to != size_t(-1)) {
                shift(source.from);
                shift(source.to);
            }
            before->sources.push_back(std::move(source));
        }
        before->table = texts->table;
        before->orderedTables = texts->orderedTables;
    }
    return before;
}

} // namespace

void dml(Translator& tr, const Toks& t, const Toks& head, Ctx& ctx, Program& out)
{
    const QString commonTables = head.empty() ? QString() : sqlText(head) + QLatin1Char(' ');
    const Token& f = t.front();
    const QString sql = commonTables + (f.is("UPDATE")   ? tr.update(t, ctx)
                                        : f.is("DELETE") ? tr.del(t, ctx)
                                        : f.is("INSERT") ? tr.insert(t, ctx)
                                                         : sqlText(t));
    if (ctx.failed) {
        out.push_back(failStep(ctx.error));
        return;
    }
    Step s = sqlStep(sql, ctx.attach);
    s.rows = false;
    s.missingNative = -1; // DML: records affected
    if (f.is("INSERT")) {
        auto target = insertTarget(t);
        if (target && target->listAt >= 0)
            target->listAt += commonTables.size();
        if (target && target->sourceAt >= 0)
            target->sourceAt += commonTables.size();
        s.insert = std::move(target);
    } else if (f.is("UPDATE")) {
        s.updates = updatedTable(t);
        if (commonTables.isEmpty())
            s.keyMove = std::make_shared<const std::function<std::optional<KeyMove>(Engine&)>>([t](Engine& e) {
                // read when it runs: the target's row number by the name its columns leave free then
                const DatabaseNames known = databaseNamesOf(e);
                const DatabaseNamesScope here(&known);
                return keyMoveOf(t);
            });
    } else if (f.is("DELETE") && commonTables.isEmpty() && findTop(t, 1, t.size(), "OUTPUT") == npos) {
        s.deletes = deletedTable(t); // the one table whose rows it changes
    }
    std::shared_ptr<ColumnTexts> texts = f.is("UPDATE")   ? updateTexts(t, head)
                                         : f.is("INSERT") ? insertTexts(t, head)
                                         : f.is("DELETE") ? comparedTexts(t)
                                                          : nullptr;
    texts = withOrderedOperands(t, std::move(texts));
    if (!head.empty())
        texts = withCommonTables(head, std::move(texts));
    if (texts && !(texts->places.empty() && texts->ordered.empty())) {
        const bool headed = !head.empty();
        texts->tokens = headed ? head : Toks();
        texts->tokens.insert(texts->tokens.end(), t.begin(), t.end());
        const char kind = f.is("UPDATE") ? 'U' : f.is("INSERT") ? 'I' : 'D';
        const DatabaseNames* known = databaseNames();
        texts->build = [self = tr, kind, n = headed ? head.size() : 0, commonTables = headed ? QString() : commonTables,
                        rows = known ? known->rowNumbers : QHash<QString, QString>()](const Toks& changed) mutable {
            // the row numbers read by the names chosen when it was translated
            DatabaseNames chosen;
            chosen.rowNumbers = rows;
            const DatabaseNamesScope here(rows.isEmpty() ? databaseNames() : &chosen);
            Ctx c;
            // (conversions written into the common tables move the statement's start)
            const size_t at = n ? std::max(afterCommonTables(changed), n) : 0;
            const Toks statement(changed.begin() + qsizetype(at), changed.end());
            return (at ? sqlText(changed, 0, at) + QLatin1Char(' ') : commonTables) +
                   (kind == 'U'   ? self.update(statement, c)
                    : kind == 'I' ? self.insert(statement, c)
                                  : self.del(statement, c));
        };
        s.texts = std::move(texts);
    }
    out.push_back(s);
}

// Whether a statement with common table expressions in front changes rows: its statement after them.
bool cteStatementChangesRows(const Toks& t)
{
    for (size_t k = 1; k < t.size(); ++k) {
        if (t[k].isOp("(")) {
            k = matchParen(t, k);
            if (k == npos)
                return false;
        } else if (t[k].isOneOf({"INSERT", "UPDATE", "DELETE", "MERGE"})) {
            return true;
        } else if (t[k].is("SELECT")) {
            return false;
        }
    }
    return false;
}

void query(Translator& tr, const Toks& written, Ctx& ctx, Program& out)
{
    const std::optional<Toks> branched = branchValues(written);
    const Toks& t = branched ? *branched : written;
    bool selectInto = false;
    if (t.front().is("WITH")) {
        const size_t body = afterCommonTables(t);
        if (body && t[body].isOneOf({"INSERT", "UPDATE", "DELETE", "MERGE"}))
            return dml(tr, t, ctx, out);
        selectInto = body && t[body].is("SELECT") && findTop(t, body, t.size(), "INTO") != npos;
    }
    const bool select = t.front().is("SELECT");
    const QString sql = select       ? tr.select(t, ctx)
                        : selectInto ? tr.select(limitRecursion(t), ctx)
                                     : sqlText(t.front().is("WITH") ? limitRecursion(t) : t);
    Step s = sqlStep(sql, ctx.attach);
    s.rows = !sql.startsWith(QLatin1String("CREATE"));
    s.selectInto = ctx.selectInto;
    if (!select && t.front().is("WITH") && cteStatementChangesRows(t)) {
        // its rows are counted and its table's triggers fire, as a DML statement's
        s.rows = false;
        s.missingNative = -1;
    }
    // the date texts of a query after WITH, in its branches and its body, are read as a SELECT's
    std::shared_ptr<ColumnTexts> texts = select                   ? withOrderedOperands(t, comparedTexts(t))
                                         : t.front().is("WITH") ? comparedTexts(t)
                                                                : nullptr;
    if (texts) {
        texts->tokens = t;
        texts->build = [self = tr, select, selectInto](const Toks& changed) mutable {
            Ctx c;
            return select       ? self.select(changed, c)
                   : selectInto ? self.select(limitRecursion(changed), c)
                                : sqlText(limitRecursion(changed));
        };
        s.texts = std::move(texts);
    }
    out.push_back(s);
}

void truncateForm(Translator& tr, const Toks& t, Ctx& ctx, Program& out)
{
    tr.truncate(t, ctx, out);
}

void createForm(Translator& tr, const Toks& t, Ctx& ctx, Program& out)
{
    const size_t k = t.size() > 1 && t[1].is("UNIQUE") ? 2 : 1;
    if (k < t.size() && t[k].is("INDEX"))
        tr.createIndex(t, ctx, out);
    else if (t.size() > 1 && t[1].is("TABLE"))
        tr.createTable(t, ctx, out);
    else
        out.push_back(sqlStep(sqlText(t), ctx.attach));
}

void alterForm(Translator& tr, const Toks& t, Ctx& ctx, Program& out)
{
    if (t.size() > 1 && t[1].is("TABLE"))
        tr.alterTable(t, ctx, out);
    else
        out.push_back(sqlStep(sqlText(t), ctx.attach));
}

void dropForm(Translator& tr, const Toks& t, Ctx& ctx, Program& out)
{
    tr.drop(t, ctx, out);
}

struct TokenFormEntry {
    ListedWord first;
    TokenForm form;
};
const TokenFormEntry kTokenForms[] = {
    {"TRUNCATE", truncateForm},
    {"UPDATE", dml},
    {"DELETE", dml},
    {"INSERT", dml},
    {"MERGE", dml},
    {"SELECT", query},
    {"WITH", query},
    {"VALUES", query},
    {"CREATE", createForm},
    {"ALTER", alterForm},
    {"DROP", dropForm},
};

// The first statement of a batch that begins with a name no statement begins with calls that procedure, as
// SQL Server reads it ("sp_who", and "SELEC 1", which has none to call).
bool callsAProcedure(const Toks& t)
{
    if (t.empty() || (t[0].kind != Token::Word && t[0].kind != Token::Quoted) || rawForm(t) ||
        (t.size() > 1 && t[1].isOp(":")))
        return false;
    if (t[0].kind == Token::Quoted)
        return true;
    for (const auto& entry : kTokenForms)
        if (t[0].is(entry.first))
            return false;
    return !isKeyword(t[0], Keyword(~0u));
}

} // namespace

void Translator::simple(const Node& n, Program& out)
{
    const std::optional<Toks> plain = plainAssignments(n.toks);
    const Toks& in = plain ? *plain : n.toks;
    if (in.empty())
        return;
    if (const RawForm form = rawForm(in)) {
        form(*this, in, out);
        return;
    }
    // the server reads a MERGE only up to its semicolon
    if ((in[0].is("MERGE") ||
         (in[0].is("WITH") && afterCommonTables(in) && in[afterCommonTables(in)].is("MERGE"))) &&
        !n.source.isEmpty() && !n.source.endsWith(QLatin1Char(';'))) {
        out.push_back(failStep(errors::mergeNotTerminated()));
        return;
    }
    if (!sourcesNamed)
        if (std::optional<Step> named = columnsWhenRun(in, currentDb, dateOrder, variablesBound)) {
            out.push_back(std::move(*named));
            return;
        }
    Ctx ctx;
    ctx.currentDb = currentDb;
    ctx.dateOrder = dateOrder;
    const Toks t = normalize(in, 0, in.size(), ctx);
    const bool table = in.size() > 3 && (in[0].is("CREATE") || in[0].is("ALTER")) && in[1].is("TABLE");
    computedQueries = table ? computedColumnQueries(in) : QHash<QString, Toks>();
    computedTypes =
        table && in[0].is("CREATE") ? computedColumnTypes(in, computedQueries) : QHash<QString, QString>();
    definedColumns.clear();
    // a statement of hints only (WITH (NOLOCK)) leaves nothing to run: the server reads no statement there
    if (t.empty() && !ctx.failed) {
        out.push_back(failStep(errors::syntaxNear(in[std::min<size_t>(1, in.size() - 1)].text)));
        return;
    }
    if (ctx.failed || (ctx.variables && !variablesBound)) {
        out.push_back(failStep(ctx.failed ? ctx.error : errors::variablesNotSupported()));
        return;
    }
    for (const auto& [first, form] : kTokenForms) {
        if (in[0].is(first)) {
            const bool query = in[0].is("SELECT") || in[0].is("INSERT") || in[0].is("UPDATE") ||
                               in[0].is("DELETE") || in[0].is("WITH") || in[0].is("MERGE");
            Toks hinted;
            const size_t before = out.size();
            form(*this, query && withoutPlanHints(t, &hinted) ? hinted : t, ctx, out);
            // a change of a view: SQLite tells when it runs
            if (in[0].isOneOf({"INSERT", "UPDATE", "DELETE"}) && out.size() == before + 1 &&
                out.back().kind == Step::Sql)
                out.back().throughView = std::make_shared<const std::function<std::optional<bool>(Engine&)>>(
                    [toks = in, db = currentDb, order = dateOrder](Engine& e) {
                        return writeThroughView(e, toks, db, order);
                    });
            if (in[0].is("SELECT") && !out.empty() && (out.back().rows || !out.back().selectInto.isEmpty()))
                out.back().resultColumns = resultColumns(in, !out.back().selectInto.isEmpty());
            return;
        }
    }
    // A word no statement of the server begins with is never handed to the engine (PRAGMA, ATTACH).
    if (in[0].kind == Token::Word && !isKeyword(in[0], Keyword(~0u))) {
        out.push_back(failStep(errors::syntaxNear(in[0].text)));
        return;
    }
    out.push_back(sqlStep(sqlText(t), ctx.attach));
}

namespace {

// The steps [from, end) of `out` are one statement's: they are done or undone as one. A result set goes to
// the caller after its statement ended, so a statement that gives one is left as it is.
void oneStatement(Program& out, size_t from)
{
    if (out.size() - from < 2 ||
        std::any_of(out.begin() + qsizetype(from), out.end(),
                    [](const Step& s) { return s.rows || s.kind == Step::If; }))
        return;
    for (size_t k = from; k + 1 < out.size(); ++k)
        out[k].continues = true;
}

} // namespace

void Translator::node(const Node& n, Program& out)
{
    if (n.tooDeep || n.casesTooDeep) {
        if (!syntaxError)
            syntaxError = n.tooDeep ? errors::nestedTooDeeply() : errors::casesNestedTooDeeply();
        return;
    }
    const size_t from = out.size();
    switch (n.kind) {
    case Node::Simple:
        simple(n, out);
        markCatalogViewNatives(n.toks, out, from);
        oneStatement(out, from);
        return;
    case Node::Block:
        for (const Node& k : n.kids)
            node(k, out);
        return;
    case Node::Module:
        module(n, out);
        markCatalogViewNatives(n.toks, out, from);
        oneStatement(out, from);
        return;
    case Node::If: {
        Ctx ctx;
        ctx.currentDb = currentDb;
        ctx.dateOrder = dateOrder;
        const Toks cond = normalize(n.toks, 0, n.toks.size(), ctx);
        if (n.kids.size() > 1 && n.kids[1].kind == Node::Simple && n.kids[1].toks.empty()) {
            if (!syntaxError)
                syntaxError = errors::syntaxNear(QStringLiteral("ELSE"));
            return;
        }
        if (ctx.failed || ctx.variables || cond.empty() || n.kids.empty()) {
            out.push_back(failStep(ctx.failed      ? ctx.error
                                   : ctx.variables ? errors::variablesNotSupported()
                                                   : errors::syntaxNear(QStringLiteral("IF"))));
            return;
        }
        Step s;
        s.kind = Step::If;
        s.sql = sqlText(conditionQuery(cond));
        s.attach = ctx.attach;
        // the condition's date texts, text columns beside numbers and ordered amounts, as a query's
        if (std::shared_ptr<ColumnTexts> texts = withOrderedOperands(cond, comparedTexts(cond))) {
            texts->tokens = cond;
            texts->build = [](const Toks& changed) { return sqlText(conditionQuery(changed)); };
            s.texts = std::move(texts);
        }
        node(n.kids[0], s.thenSteps);
        if (n.kids.size() > 1)
            node(n.kids[1], s.elseSteps);
        out.push_back(std::move(s));
        return;
    }
    }
}

} // namespace detail

using namespace detail;

namespace {

// What the batch cannot be run with, found while reading it: a syntax error or one of the layer's refusals.
const Step* refusalIn(const Program& p)
{
    for (const Step& s : p) {
        if (s.kind == Step::Fail && !s.raised && !s.compileCheck &&
            (errors::reachOf(s.error.native) == errors::Reach::Compile ||
             s.error.native == errors::native::NotOnEmbeddedEngine))
            return &s;
        if (const Step* inner = refusalIn(s.thenSteps))
            return inner;
        if (const Step* inner = refusalIn(s.elseSteps))
            return inner;
    }
    return nullptr;
}

void encode(Program& p)
{
    for (Step& s : p) {
        if (s.kind == Step::Sql)
            s.utf8 = s.sql.toUtf8();
        encode(s.thenSteps);
        encode(s.elseSteps);
    }
}
} // namespace

Program detail::translateStatements(const LexResult& lr, std::vector<Node> nodes, const QString& currentDb,
                                    DateOrder order, TextReading reading)
{
    Program program;
    if (!nodes.empty() && nodes.front().kind == Node::Simple && callsAProcedure(nodes.front().toks))
        nodes.front().toks.insert(nodes.front().toks.begin(), word("EXEC"));
    Translator tr;
    tr.currentDb = currentDb;
    tr.dateOrder = order;
    tr.reading = reading;
    for (const Node& n : nodes) {
        if (n.kind == Node::Module && !tr.syntaxError && !firstInBatch(lr.tokens, n))
            tr.syntaxError = notFirstInBatch(n);
        tr.node(n, program);
    }
    if (tr.syntaxError) {
        program.clear();
        program.push_back(failStep(*tr.syntaxError));
        return program;
    }
    // SQL Server compiles the batch whole first: a syntax error anywhere in it runs none of it, and neither
    // does a form the layer cannot run.
    if (const Step* bad = refusalIn(program)) {
        Program refused{*bad};
        return refused;
    }
    encode(program);
    detail::joinColumnAdditions(program);
    return program;
}

namespace {

bool nodeNamesCatalogViews(const Node& n)
{
    return namesCatalogViews(n.toks) || std::any_of(n.kids.begin(), n.kids.end(), nodeNamesCatalogViews);
}

} // namespace

std::optional<Program> detail::translateStatement(Translator& tr, const Node& n, bool first)
{
    if (n.kind == Node::Module || (n.kind == Node::Simple && first && callsAProcedure(n.toks)) ||
        nodeNamesCatalogViews(n))
        return std::nullopt;
    // SET ANSI_NULLS or QUOTED_IDENTIFIER OFF changes how the statements after it read (a long batch begins
    // under the defaults)
    if (n.kind == Node::Simple && !n.toks.empty() && n.toks[0].is("SET") && n.toks.back().is("OFF")) {
        Toks set = n.toks;
        if (readAsSession(set, QString(), TextReading{}))
            return std::nullopt;
    }
    Program program;
    tr.node(n, program);
    if (tr.syntaxError || refusalIn(program) ||
        std::any_of(program.begin(), program.end(), [](const Step& s) { return s.addition != nullptr; }))
        return std::nullopt;
    encode(program);
    return program;
}

} // namespace dialect
