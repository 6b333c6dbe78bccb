// UPDATE and DELETE through a common table expression of their WITH: the change goes to the one table under
// it, found by the rowid the expression is given to carry, with the server's rules for a view's changes.

#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/text/ObjectNames.h"
#include "dbaccess/dialect/translate/Translation.h"

namespace dialect::detail {

namespace {

// One common table expression of a WITH, or a derived table in the query of one: its name (a derived
// table's alias), its column list and its query, as token places.
struct CommonTable {
    QString name;
    size_t listOpen = npos; // "(" of its column list, when it has one
    size_t queryOpen = 0;   // "(" after AS; a derived table's own
    size_t queryClose = 0;
    size_t top = 0;         // the expression of the WITH it is written in (its own place for one)
    bool derived = false;
};

// The FROM of the query of `c` and the end of its sources; npos when it has none.
Range fromOf(const Toks& t, const CommonTable& c)
{
    const size_t select = c.queryOpen + 1;
    const size_t end = c.queryClose;
    if (select >= end || !t[select].is("SELECT"))
        return {npos, npos};
    const size_t from = findTop(t, select, end, "FROM");
    if (from == npos)
        return {npos, npos};
    size_t fromEnd = end;
    for (const ListedWord w : WordList{"WHERE", "GROUP", "ORDER", "LIMIT", "WINDOW"})
        fromEnd = std::min(fromEnd, findTop(t, from + 1, end, w));
    return {from, fromEnd};
}

// The expressions of the WITH before `body`, then the derived tables their queries read from.
std::vector<CommonTable> commonTablesOf(const Toks& t, size_t body)
{
    std::vector<CommonTable> list;
    for (size_t k = 1; k < body && t[k].isName();) {
        CommonTable c;
        c.name = t[k].text;
        c.top = list.size();
        ++k;
        if (t[k].isOp("(")) {
            c.listOpen = k;
            k = matchParen(t, k) + 1;
        }
        c.queryOpen = k + 1; // after AS
        c.queryClose = matchParen(t, c.queryOpen);
        list.push_back(c);
        k = c.queryClose + 1;
        if (k < body && t[k].isOp(","))
            ++k;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        const auto [from, fromEnd] = fromOf(t, list[i]);
        if (from == npos)
            continue;
        const size_t top = list[i].top;
        for (const Source& s : fromSources(t, from + 1, fromEnd, true)) {
            if (s.derived == npos)
                continue;
            CommonTable d{s.name, npos, s.derived, matchParen(t, s.derived), top, true};
            // (SELECT ...) [AS] alias (columns)
            size_t k = d.queryClose + 1;
            k += t[k].is("AS") ? 2 : 1;
            if (k < fromEnd && t[k].isOp("("))
                d.listOpen = k;
            list.push_back(d);
        }
    }
    return list;
}

// The expression of the WITH called `name`.
const CommonTable* namedCommonTable(const std::vector<CommonTable>& ctes, const QString& name)
{
    for (const CommonTable& c : ctes)
        if (!c.derived && sameName(c.name, name))
            return &c;
    return nullptr;
}

// What a column of the expression is: a column of one of its tables (`source`, -1 when the name alone does
// not tell which) or a value it computes.
struct Exposed {
    QString name;   // as the expression names it
    QString column; // the table's column; empty for a computed value
    int source = -1;
    size_t at = npos; // the column's name, when written without its table
};

// A select item of `*`: its tokens and the source it shows (-1: every source).
struct Star {
    Range at;
    int source = -1;
};

struct ExpressionShape {
    std::vector<Source> sources;
    std::vector<Exposed> columns;
    std::vector<int> stars; // sources whose columns all show under their names (-1: every source's)
    std::vector<Star> starItems;
    std::vector<size_t> starsBefore; // for each of `columns`, how many stars its select list has before it
    size_t fromAt = npos;   // FROM of the query
    size_t fromEnd = npos;
    std::optional<SqlError> refused;
};

int sourceCalled(const std::vector<Source>& sources, const QString& qualifier)
{
    for (size_t i = 0; i < sources.size(); ++i)
        if (sameName(sources[i].alias.isEmpty() ? sources[i].name : sources[i].alias, qualifier))
            return int(i);
    return -1;
}

bool groupsRows(const Toks& t, size_t select, size_t from, size_t end)
{
    if (t[select + 1].is("DISTINCT") || findTop(t, from, end, "GROUP") != npos ||
        findTop(t, from, end, "HAVING") != npos)
        return true;
    for (size_t k = select + 1; k < from; ++k) {
        if (t[k].isOp("(")) {
            // an aggregate's argument or a subquery: neither makes the row an aggregate's
            k = matchParen(t, k);
            if (k == npos)
                return false;
            continue;
        }
        if (isAggregate(t, k, from)) {
            const size_t close = k + 1 < from && t[k + 1].isOp("(") ? matchParen(t, k + 1) : npos;
            if (close == npos || close + 1 >= from || !t[close + 1].is("OVER"))
                return true;
        }
    }
    return false;
}

// The first select item after SELECT at `k`: past DISTINCT and TOP (n) [PERCENT] [WITH TIES].
size_t firstItem(const Toks& t, size_t k, size_t from)
{
    while (k < from && (t[k].is("DISTINCT") || t[k].is("ALL")))
        ++k;
    if (k + 1 < from && t[k].is("TOP")) {
        k = t[k + 1].isOp("(") ? matchParen(t, k + 1) + 1 : k + 2;
        if (k < from && t[k].is("PERCENT"))
            ++k;
        if (k + 1 < from && t[k].is("WITH") && t[k + 1].is("TIES"))
            k += 2;
    }
    return std::min(k, from);
}

ExpressionShape shapeOf(const Toks& t, const CommonTable& c)
{
    ExpressionShape s;
    const size_t select = c.queryOpen + 1;
    const size_t end = c.queryClose;
    if (select >= end || !t[select].is("SELECT"))
        return s;
    for (const ListedWord w : WordList{"UNION", "EXCEPT", "INTERSECT"})
        if (findTop(t, select, end, w) != npos)
            s.refused = errors::modificationOfSeveralTables(c.name);
    std::tie(s.fromAt, s.fromEnd) = fromOf(t, c);
    if (s.refused || s.fromAt == npos)
        return s;
    if (groupsRows(t, select, s.fromAt, end)) {
        s.refused = errors::groupedViewNotUpdatable(c.name);
        return s;
    }
    s.sources = fromSources(t, s.fromAt + 1, s.fromEnd, true);
    std::vector<QString> listed;
    if (c.listOpen != npos)
        for (const Range& r : splitCommas(t, c.listOpen + 1, matchParen(t, c.listOpen)))
            listed.push_back(t[r.first].text);
    const auto items = splitCommas(t, firstItem(t, select + 1, s.fromAt), s.fromAt);
    for (size_t i = 0; i < items.size(); ++i) {
        auto [from, to] = items[i];
        if (to - from == 1 && t[from].isOp("*")) {
            s.stars.push_back(-1);
            s.starItems.push_back({items[i], -1});
            continue;
        }
        if (to - from == 3 && t[from].isName() && t[from + 1].isOp(".") && t[from + 2].isOp("*")) {
            s.stars.push_back(sourceCalled(s.sources, t[from].text));
            s.starItems.push_back({items[i], s.stars.back()});
            continue;
        }
        Exposed e;
        if (const size_t as = findTop(t, from, to, "AS"); as != npos && as + 1 < to) {
            e.name = t[as + 1].text;
            to = as;
        } else if (to - from >= 2 && t[to - 1].isName() && !t[to - 2].isOp(".") && !t[to - 1].is("END")) {
            e.name = t[to - 1].text; // an alias written without AS
            --to;
        }
        if (to - from == 1 && t[from].isName()) {
            e.column = t[from].text;
            e.source = s.sources.size() == 1 ? 0 : -1;
            e.at = from;
        } else if (to - from == 3 && t[from].isName() && t[from + 1].isOp(".") && t[from + 2].isName()) {
            e.column = t[from + 2].text;
            e.source = sourceCalled(s.sources, t[from].text);
        }
        if (e.name.isEmpty())
            e.name = e.column;
        if (i < listed.size())
            e.name = listed[i];
        s.columns.push_back(e);
        s.starsBefore.push_back(s.starItems.size());
    }
    return s;
}

// The column of the expression a change names: the table's column behind it, or an error.
std::optional<SqlError> columnBehind(const ExpressionShape& s, const QString& table, const QString& name,
                                     Exposed* out)
{
    for (const Exposed& e : s.columns) {
        if (!sameName(e.name, name))
            continue;
        if (e.column.isEmpty())
            return errors::derivedFieldNotUpdatable(table);
        *out = e;
        return std::nullopt;
    }
    if (s.stars.empty())
        return errors::invalidColumnName(name);
    *out = {name, name, s.stars.size() == 1 && s.stars[0] >= 0 ? s.stars[0] : -1};
    if (out->source < 0 && s.sources.size() == 1)
        out->source = 0;
    return std::nullopt;
}

void copyInto(Toks& out, const Toks& t, size_t from, size_t to)
{
    out.insert(out.end(), t.begin() + qsizetype(from), t.begin() + qsizetype(to));
}

Toks nameTokens(const QString& sql)
{
    return tokenize(sql).tokens;
}

// Whether [from, to) reads any column: then it is computed for each row of the expression.
bool readsColumns(const Toks& t, size_t from, size_t to)
{
    for (size_t k = from; k < to; ++k)
        if (t[k].isName() && !(k + 1 < to && t[k + 1].isOp("(")) && !isKeyword(t[k], EndsOperand))
            return true;
    return false;
}

// The expression or derived table a source of the query of `of` names, when it names one: a derived table
// of that query, or an expression of the WITH written before the one `of` is in.
const CommonTable* commonSource(const std::vector<CommonTable>& ctes, const CommonTable& of, const Source& s)
{
    if (s.derived != npos) {
        for (const CommonTable& c : ctes)
            if (c.queryOpen == s.derived)
                return &c;
        return nullptr;
    }
    if (s.table.contains(QLatin1Char('.')))
        return nullptr;
    for (const CommonTable& c : ctes)
        if (!c.derived && c.top < of.top && sameName(c.name, s.name))
            return &c;
    return nullptr;
}

const char kUnknownColumns[] = "a change of a common table expression whose column names no table";

// One step from the changed expression down to its table: an expression, its shape and the source of its
// query that takes the change.
struct ExpressionLevel {
    const CommonTable* cte = nullptr;
    ExpressionShape shape;
    int changed = -1;
    std::vector<int> stars; // as written (a column list may name what one shows)
};

// The expression `c` as the next level of `levels`, or the server's refusal of a change through it.
std::optional<SqlError> reachLevel(const Toks& t, const std::vector<CommonTable>& ctes, const CommonTable& c,
                                   std::vector<ExpressionLevel>* levels)
{
    ExpressionLevel level{&c, shapeOf(t, c), -1, {}};
    level.stars = level.shape.stars;
    if (level.shape.refused)
        return level.shape.refused;
    if (level.shape.fromAt == npos)
        return errors::derivedFieldNotUpdatable(c.name);
    if (level.shape.sources.empty()) // a derived table with a column list, a function's rows
        return errors::notOnEmbeddedEngine(QLatin1String(kUnknownColumns));
    // a column list over `*` of another expression names that one's columns in their order
    ExpressionShape& shape = level.shape;
    if (c.listOpen != npos && shape.columns.empty() && shape.sources.size() == 1)
        if (const CommonTable* below = commonSource(ctes, c, shape.sources[0])) {
            const ExpressionShape under = shapeOf(t, *below);
            const auto listed = splitCommas(t, c.listOpen + 1, matchParen(t, c.listOpen));
            if (under.stars.empty() && under.columns.size() == listed.size()) {
                for (size_t i = 0; i < listed.size(); ++i)
                    shape.columns.push_back({t[listed[i].first].text, under.columns[i].name, 0});
                shape.stars.clear();
            }
        }
    levels->push_back(std::move(level));
    return std::nullopt;
}

// The table's column behind the column `name` of levels->front(), the levels below it reached as the column
// leads to them (each level's changed source must be one: 4405). *unknown, with no error, when which table
// has it is the schema's to say.
std::optional<SqlError> columnThrough(const Toks& t, const std::vector<CommonTable>& ctes, std::vector<ExpressionLevel>* levels,
                                      QString* name, bool* unknown)
{
    for (size_t l = 0;; ++l) {
        ExpressionLevel& level = (*levels)[l];
        Exposed e;
        if (auto error = columnBehind(level.shape, level.cte->name, *name, &e))
            return error;
        if (e.source < 0) {
            *unknown = true;
            return std::nullopt;
        }
        if (level.changed >= 0 && level.changed != e.source)
            return errors::modificationOfSeveralTables(level.cte->name);
        level.changed = e.source;
        *name = e.column;
        const CommonTable* next = commonSource(ctes, *level.cte, level.shape.sources[size_t(e.source)]);
        if (!next)
            return std::nullopt;
        if (l + 1 == levels->size())
            if (auto error = reachLevel(t, ctes, *next, levels))
                return error;
    }
}

// The expressions from `top` down to the one table under them, each with its one source, into `levels`; the
// server's refusal when one cannot pass a change on (several tables: 4405).
std::optional<SqlError> chainOfOneTable(const Toks& t, const std::vector<CommonTable>& ctes, const CommonTable& top,
                                        std::vector<ExpressionLevel>* levels)
{
    for (const CommonTable* c = &top; c;) {
        if (auto error = reachLevel(t, ctes, *c, levels))
            return error;
        ExpressionLevel& level = levels->back();
        if (level.shape.sources.size() > 1)
            return errors::modificationOfSeveralTables(c->name);
        level.changed = 0;
        c = commonSource(ctes, *c, level.shape.sources[0]);
    }
    return std::nullopt;
}

// The server's refusal `e` of the change into ctx, bound to the tables the expressions read (true).
bool refused(const Toks& t, const std::vector<CommonTable>& ctes, const SqlError& e, Ctx& ctx)
{
    ctx.failed = true;
    ctx.error = e;
    if (e.native != errors::native::SyntaxError && e.native != errors::native::NotOnEmbeddedEngine)
        for (const CommonTable& c : ctes)
            for (const Source& s : shapeOf(t, c).sources)
                if (!commonSource(ctes, c, s))
                    ctx.boundTo << s.name;
    return true;
}

// A change whose columns the schema must name: set *needsColumns (true), or refused where none is asked.
bool columnsWhenRun(const Toks& t, const std::vector<CommonTable>& ctes, Ctx& ctx, bool* needsColumns)
{
    if (!needsColumns)
        return refused(t, ctes, errors::notOnEmbeddedEngine(QLatin1String(kUnknownColumns)), ctx);
    *needsColumns = true;
    return true;
}

// A change through the expression of the WITH a statement names: the WITH's expressions, that one, and the
// levels under it, the first reached.
struct Change {
    std::vector<CommonTable> ctes;
    const CommonTable* cte = nullptr;
    std::vector<ExpressionLevel> levels;
};

// The change through the expression `name` of the statement's WITH into *change; false when the WITH has no
// such expression. The server's refusal of the first level fails ctx.
bool changeThrough(const Toks& t, size_t body, const QString& name, Ctx& ctx, Change* change)
{
    change->ctes = commonTablesOf(t, body);
    change->cte = namedCommonTable(change->ctes, name);
    if (!change->cte)
        return false;
    if (auto error = reachLevel(t, change->ctes, *change->cte, &change->levels))
        refused(t, change->ctes, *error, ctx);
    return true;
}

// INSERT [INTO] expression [(columns)] ...: the same rows into the table under it, each column the table's
// behind the expressions.
bool insertThroughCommonTable(const Toks& t, size_t body, Toks* out, Ctx& ctx, bool* needsColumns)
{
    size_t k = body + 1;
    if (k < t.size() && t[k].is("INTO"))
        ++k;
    if (k >= t.size() || !t[k].isName() || (k + 1 < t.size() && t[k + 1].isOp(".")))
        return false;
    const QString target = t[k++].text;
    Change change;
    if (!changeThrough(t, body, target, ctx, &change) || ctx.failed)
        return change.cte != nullptr;
    auto& [ctes, cte, levels] = change;
    const auto refuse = [&](const SqlError& e) { return refused(t, ctes, e, ctx); };
    // the columns written: those listed, or all the expression shows
    std::vector<QString> names;
    size_t rest = k;
    if (k + 1 < t.size() && t[k].isOp("(") && !t[k + 1].is("SELECT") && !t[k + 1].is("WITH")) {
        rest = matchParen(t, k) + 1;
        for (const Range& r : splitCommas(t, k + 1, rest - 1))
            names.push_back(t[r.first].text);
    } else if (levels.front().shape.columns.empty()) {
        // `*` all the way down: the table's own columns, in its order
        levels.clear();
        if (auto error = chainOfOneTable(t, ctes, *cte, &levels))
            return refuse(*error);
        if (std::any_of(levels.begin(), levels.end(), [](const ExpressionLevel& l) { return !l.shape.columns.empty(); }))
            return columnsWhenRun(t, ctes, ctx, needsColumns);
    } else if (!levels.front().shape.stars.empty()) {
        return columnsWhenRun(t, ctes, ctx, needsColumns); // a `*` beside named columns
    } else {
        for (const Exposed& e : levels.front().shape.columns)
            names.push_back(e.name);
    }
    Toks columns;
    for (QString name : names) {
        bool unknown = false;
        if (auto error = columnThrough(t, ctes, &levels, &name, &unknown))
            return refuse(*error);
        if (unknown)
            return columnsWhenRun(t, ctes, ctx, needsColumns);
        columns.push_back(columns.empty() ? op("(", true) : op(","));
        columns.push_back(quotedToken(name, !columns.empty()));
    }
    if (!columns.empty())
        columns.push_back(op(")"));
    copyInto(*out, t, 0, body + 1);
    out->push_back(word("INTO"));
    const Toks table = nameTokens(levels.back().shape.sources[size_t(std::max(0, levels.back().changed))].table);
    copyInto(*out, table, 0, table.size());
    copyInto(*out, columns, 0, columns.size());
    copyInto(*out, t, rest, t.size());
    return true;
}

} // namespace

bool writeThroughCommonTable(const Toks& t, size_t body, Toks* out, Ctx& ctx, bool* needsColumns)
{
    if (t[body].is("INSERT"))
        return insertThroughCommonTable(t, body, out, ctx, needsColumns);
    const bool update = t[body].is("UPDATE");
    if (!update && !t[body].is("DELETE"))
        return false;
    size_t k = body + 1;
    if (!update && k < t.size() && t[k].is("FROM"))
        ++k;
    if (k >= t.size() || !t[k].isName())
        return false;
    const QString target = readObject(t, k, nullptr);
    const size_t afterTarget = k;
    const size_t set = update ? findTop(t, afterTarget, t.size(), "SET") : npos;
    if (update && set == npos)
        return false;
    // the statement's own FROM (T-SQL's second one), whose reference the target may name by its alias
    const size_t from = findTop(t, update ? set + 1 : afterTarget, t.size(), "FROM");
    const size_t where =
        findTop(t, from == npos ? (update ? set + 1 : afterTarget) : from + 1, t.size(), "WHERE");
    const size_t fromEnd = where != npos ? where : t.size();
    QString written = target; // the expression's reference in the statement
    QString cteName = target;
    if (from != npos) {
        const auto sources = fromSources(t, from + 1, fromEnd);
        const int at = targetReference(sources, target);
        if (at >= 0) {
            cteName = sources[size_t(at)].name;
            written =
                sources[size_t(at)].alias.isEmpty() ? sources[size_t(at)].name : sources[size_t(at)].alias;
        }
    }
    // the expressions from the one the statement names down to the table under them (one built on another
    // passes the change on to it)
    Change change;
    if (!changeThrough(t, body, cteName, ctx, &change) || ctx.failed)
        return change.cte != nullptr;
    auto& [ctes, cte, levels] = change;
    const auto refuse = [&](const SqlError& e) { return refused(t, ctes, e, ctx); };
    // the columns an UPDATE sets, each a table's column behind the expressions
    std::vector<std::pair<QString, Range>> sets;
    if (update) {
        for (const Range& item : splitCommas(t, set + 1, from != npos ? from : fromEnd)) {
            size_t name = item.first;
            if (name + 2 < item.second && t[name + 1].isOp("."))
                name += 2;
            if (name + 1 >= item.second || !t[name + 1].isOp("="))
                return refuse(errors::syntaxNear(QStringLiteral("SET")));
            QString column = t[name].text;
            bool unknown = false;
            if (auto error = columnThrough(t, ctes, &levels, &column, &unknown))
                return refuse(*error);
            if (unknown)
                return columnsWhenRun(t, ctes, ctx, needsColumns);
            sets.push_back({column, {name + 2, item.second}});
        }
    } else {
        levels.clear();
        if (auto error = chainOfOneTable(t, ctes, *cte, &levels))
            return refuse(*error);
    }
    const Source& base = levels.back().shape.sources[size_t(levels.back().changed)];
    // WITH ...: each expression's query carries the table's rowid as a last column, the one it reads from
    // another expression passing that one's on
    const QString rowid = QStringLiteral("tsql_rowid");
    const QString baseRow = rowNumberOf(base.name);
    std::map<size_t, Toks> added; // before the token there
    for (size_t l = 0; l < levels.size(); ++l) {
        const ExpressionLevel& level = levels[l];
        const bool last = l + 1 == levels.size();
        const Source& source = level.shape.sources[size_t(level.changed)];
        if (level.cte->listOpen != npos)
            added[matchParen(t, level.cte->listOpen)].insert(added[matchParen(t, level.cte->listOpen)].end(),
                                                             {op(","), quotedToken(rowid, true)});
        // a `*` over another expression shows its rowid already
        const auto& stars = level.stars;
        if (!last && std::any_of(stars.begin(), stars.end(),
                                 [&](int star) { return star < 0 || star == level.changed; }))
            continue;
        Toks& x = added[level.shape.fromAt];
        x.push_back(op(","));
        if (last && source.alias.isEmpty())
            copyInto(x, nameTokens(source.table), 0, nameTokens(source.table).size());
        else
            x.push_back(quotedToken(source.alias.isEmpty() ? source.name : source.alias, true));
        x.push_back(op("."));
        x.push_back(last ? madeToken(Token::Word, baseRow, false) : quotedToken(rowid, false));
        x.push_back(word("AS"));
        x.push_back(quotedToken(rowid, true));
    }
    size_t copied = 0;
    for (const auto& [at, tokens] : added) {
        copyInto(*out, t, copied, at);
        copyInto(*out, tokens, 0, tokens.size());
        copied = at;
    }
    copyInto(*out, t, copied, body);
    // the rows of the statement: the expression's rows its FROM and WHERE keep
    Toks rows;
    rows.push_back(word("SELECT"));
    rows.push_back(quotedToken(written, true));
    rows.push_back(op("."));
    rows.push_back(quotedToken(rowid, false));
    rows.push_back(word("FROM"));
    if (from != npos)
        copyInto(rows, t, from + 1, fromEnd);
    else
        rows.push_back(quotedToken(cte->name, true));
    Toks statement;
    const Toks baseTable = nameTokens(base.table);
    if (update) {
        statement.push_back(word("UPDATE"));
        copyInto(statement, baseTable, 0, baseTable.size());
        statement.push_back(word("SET"));
        for (const auto& [column, value] : sets) {
            if (!statement.back().is("SET"))
                statement.push_back(op(","));
            statement.push_back(quotedToken(column, true));
            statement.push_back(op("="));
            if (!readsColumns(t, value.first, value.second)) {
                copyInto(statement, t, value.first, value.second);
                continue;
            }
            // a value computed from the expression's row that stands for the table's row
            statement.push_back(op("(", true));
            statement.push_back(word("SELECT", false));
            copyInto(statement, t, value.first, value.second);
            const size_t whereAt = rows.size();
            copyInto(statement, rows, 4, whereAt);
            statement.push_back(word("WHERE"));
            copyInto(statement, rows, 1, 4);
            statement.push_back(op("="));
            copyInto(statement, baseTable, 0, baseTable.size());
            statement.push_back(op("."));
            statement.push_back(madeToken(Token::Word, baseRow, false));
            if (where != npos) {
                statement.push_back(word("AND"));
                statement.push_back(op("(", true));
                copyInto(statement, t, where + 1, t.size());
                statement.push_back(op(")"));
            }
            statement.push_back(op(")"));
        }
    } else {
        statement.push_back(word("DELETE"));
        statement.push_back(word("FROM"));
        copyInto(statement, baseTable, 0, baseTable.size());
    }
    statement.push_back(word("WHERE"));
    statement.push_back(madeToken(Token::Word, baseRow, true));
    statement.push_back(word("IN"));
    statement.push_back(op("(", true));
    copyInto(statement, rows, 0, rows.size());
    if (where != npos)
        copyInto(statement, t, where, t.size());
    statement.push_back(op(")"));
    copyInto(*out, statement, 0, statement.size());
    return true;
}

namespace {

// Whether every source of the FROM [from, to) is a table, a view, an expression or a derived table of a
// query, whose columns a `*` shows (not a table variable, a function, VALUES, APPLY or a pivot).
bool plainSources(const Toks& t, size_t from, size_t to)
{
    bool expect = true;
    for (size_t k = from; k < to; ++k) {
        const Token& x = t[k];
        if (expect) {
            if (x.isOp("(") && k + 1 < to && t[k + 1].is("SELECT")) {
                k = matchParen(t, k);
            } else {
                if (!x.isName() && x.kind != Token::TempName)
                    return false;
                while (k + 2 < to && t[k + 1].isOp(".") && t[k + 2].isName())
                    k += 2;
                if (k + 1 < to && t[k + 1].isOp("(")) // a function's arguments
                    return false;
            }
            if (k == npos)
                return false;
            expect = false;
            continue;
        }
        if (x.is("APPLY") || x.is("PIVOT") || x.is("UNPIVOT"))
            return false;
        expect = x.isOp(",") || x.is("JOIN");
        if (x.isOp("(") && (k = matchParen(t, k)) == npos)
            return false;
    }
    return true;
}

} // namespace

Step writeThroughQualifiedColumns(const Toks& t, size_t body, const Ctx& ctx)
{
    const QString currentDb = ctx.currentDb;
    const DateOrder order = ctx.dateOrder;
    return nativeStep([t, body, currentDb, order](Engine& e) {
        const std::vector<CommonTable> ctes = commonTablesOf(t, body);
        std::vector<ExpressionShape> shapes;
        for (const CommonTable& c : ctes)
            shapes.push_back(shapeOf(t, c));
        // the columns a source shows: a table's as stored, or those another expression shows
        std::function<bool(size_t, QStringList*)> shown;
        const auto columnsOf = [&](const CommonTable& c, const Source& source, QStringList* out) {
            if (const CommonTable* other = commonSource(ctes, c, source))
                return shown(size_t(other - ctes.data()), out);
            const Toks parts = tokenize(source.table).tokens;
            const bool temp = source.name.startsWith(QLatin1Char('#'));
            const QString stored = parts.size() >= 3 && !sameName(parts[parts.size() - 3].text, QStringLiteral("dbo"))
                                       ? storedName(parts[parts.size() - 3].text, source.name)
                                       : source.name;
            std::vector<QVariantList> rows;
            if (!e.query(QStringLiteral("SELECT name FROM pragma_table_xinfo(?1, '%1') WHERE hidden <> 1")
                             .arg(QLatin1String(temp ? "temp" : "main")),
                         {stored}, &rows))
                return false;
            for (const QVariantList& r : rows)
                *out << r[0].toString();
            return !rows.empty();
        };
        // the columns of a `*` of the expression at `i`
        const auto starColumns = [&](size_t i, const Star& star, QStringList* out) {
            const ExpressionShape& shape = shapes[i];
            if (!plainSources(t, shape.fromAt + 1, shape.fromEnd))
                return false;
            for (size_t s = 0; s < shape.sources.size(); ++s)
                if ((star.source < 0 || size_t(star.source) == s) && !columnsOf(ctes[i], shape.sources[s], out))
                    return false;
            return true;
        };
        shown = [&](size_t i, QStringList* out) {
            const CommonTable& c = ctes[i];
            const ExpressionShape& shape = shapes[i];
            if (c.listOpen != npos) {
                for (const Range& r : splitCommas(t, c.listOpen + 1, matchParen(t, c.listOpen)))
                    *out << t[r.first].text;
                return true;
            }
            size_t star = 0;
            for (size_t j = 0; j <= shape.columns.size(); ++j) {
                for (; star < (j < shape.columns.size() ? shape.starsBefore[j] : shape.starItems.size()); ++star)
                    if (!starColumns(i, shape.starItems[star], out))
                        return false;
                if (j < shape.columns.size())
                    *out << shape.columns[j].name;
            }
            return true;
        };
        const auto reference = [](const Source& source) {
            return quotedToken(source.alias.isEmpty() ? source.name : source.alias, true);
        };
        // the text's edits: a `*` written as the columns it shows, a column written alone as its table's
        std::map<size_t, std::pair<size_t, Toks>> edits; // at the first token replaced, up to the second
        for (size_t i = 0; i < ctes.size(); ++i) {
            const ExpressionShape& shape = shapes[i];
            if (QStringList names; !shape.starItems.empty() && shown(i, &names))
                for (qsizetype n = 1; n < names.size(); ++n)
                    for (qsizetype m = 0; m < n; ++m)
                        if (!names[n].isEmpty() && sameName(names[m], names[n]))
                            return e.fail(errors::columnShownTwice(names[n], ctes[i].name));
            for (const Star& star : shape.starItems) {
                // all of its sources' columns, or the `*` stays
                Toks columns;
                for (size_t s = 0; s < shape.sources.size(); ++s) {
                    QStringList names;
                    if (star.source >= 0 && size_t(star.source) != s)
                        continue;
                    if (!starColumns(i, {star.at, int(s)}, &names)) {
                        columns.clear();
                        break;
                    }
                    for (const QString& name : names) {
                        if (!columns.empty())
                            columns.push_back(op(","));
                        columns.insert(columns.end(), {reference(shape.sources[s]), op("."), quotedToken(name, false)});
                    }
                }
                if (!columns.empty())
                    edits[star.at.first] = {star.at.second, std::move(columns)};
            }
            if (shape.sources.size() < 2 || std::none_of(shape.columns.begin(), shape.columns.end(),
                                                         [](const Exposed& x) { return x.at != npos; }))
                continue;
            std::vector<QStringList> columns(shape.sources.size());
            for (size_t s = 0; s < shape.sources.size(); ++s)
                if (!columnsOf(ctes[i], shape.sources[s], &columns[s]))
                    return e.fail(errors::notOnEmbeddedEngine(QLatin1String(kUnknownColumns)));
            for (const Exposed& x : shape.columns) {
                if (x.at == npos)
                    continue;
                int in = -1;
                for (size_t s = 0; s < columns.size(); ++s) {
                    if (!std::any_of(columns[s].begin(), columns[s].end(),
                                     [&](const QString& name) { return sameName(name, x.column); }))
                        continue;
                    if (in >= 0)
                        return e.fail(errors::ambiguousColumn(x.column));
                    in = int(s);
                }
                if (in < 0)
                    return e.fail(errors::invalidColumnName(x.column));
                edits[x.at] = {x.at, {reference(shape.sources[size_t(in)]), op(".")}};
            }
        }
        if (edits.empty())
            return e.fail(errors::notOnEmbeddedEngine(QLatin1String(kUnknownColumns)));
        Toks named;
        size_t copied = 0;
        for (auto& [at, edit] : edits) {
            copyInto(named, t, copied, at);
            copyInto(named, edit.second, 0, edit.second.size());
            copied = edit.first;
            if (at == copied) // a name qualified: written right after its table's
                named.push_back(t[copied++]), named.back().spaceBefore = false;
        }
        copyInto(named, t, copied, t.size());
        Translator tr;
        tr.currentDb = currentDb;
        tr.dateOrder = order;
        Program program;
        return translateWrittenAgain(e, tr, std::move(named), &program) && e.run(program);
    });
}

} // namespace dialect::detail
