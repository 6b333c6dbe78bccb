// UPDATE and DELETE through a common table expression of their WITH: the change goes to the one table under
// it, found by the rowid the expression is given to carry, with the server's rules for a view's changes.

#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/text/ObjectNames.h"
#include "dbaccess/dialect/translate/Translation.h"

namespace dialect::detail {

namespace {

// One common table expression of a WITH: its name, its column list and its query, as token places.
struct CommonTable {
    QString name;
    size_t listOpen = npos; // "(" of its column list, when it has one
    size_t queryOpen = 0;   // "(" after AS
    size_t queryClose = 0;
};

std::vector<CommonTable> commonTablesOf(const Toks& t, size_t body)
{
    std::vector<CommonTable> list;
    for (size_t k = 1; k < body && t[k].isName();) {
        CommonTable c;
        c.name = t[k].text;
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
    return list;
}

// What a column of the expression is: a column of one of its tables (`source`, -1 when the name alone does
// not tell which) or a value it computes.
struct Exposed {
    QString name;   // as the expression names it
    QString column; // the table's column; empty for a computed value
    int source = -1;
    size_t at = npos; // the column's name, when written without its table
};

struct ExpressionShape {
    std::vector<Source> sources;
    std::vector<Exposed> columns;
    std::vector<int> stars; // sources whose columns all show under their names (-1: every source's)
    size_t fromAt = npos;   // FROM of the query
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
    s.fromAt = findTop(t, select, end, "FROM");
    if (s.refused || s.fromAt == npos)
        return s;
    if (groupsRows(t, select, s.fromAt, end)) {
        s.refused = errors::groupedViewNotUpdatable(c.name);
        return s;
    }
    size_t fromEnd = end;
    for (const ListedWord w : WordList{"WHERE", "GROUP", "ORDER", "LIMIT", "WINDOW"})
        fromEnd = std::min(fromEnd, findTop(t, s.fromAt + 1, end, w));
    s.sources = fromSources(t, s.fromAt + 1, fromEnd);
    size_t first = select + 1;
    while (first < s.fromAt && t[first].is("DISTINCT"))
        ++first;
    std::vector<QString> listed;
    if (c.listOpen != npos)
        for (const Range& r : splitCommas(t, c.listOpen + 1, matchParen(t, c.listOpen)))
            listed.push_back(t[r.first].text);
    const auto items = splitCommas(t, first, s.fromAt);
    for (size_t i = 0; i < items.size(); ++i) {
        auto [from, to] = items[i];
        if (to - from == 1 && t[from].isOp("*")) {
            s.stars.push_back(-1);
            continue;
        }
        if (to - from == 3 && t[from].isName() && t[from + 1].isOp(".") && t[from + 2].isOp("*")) {
            s.stars.push_back(sourceCalled(s.sources, t[from].text));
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

// The expression of `ctes` written before `of` that a source of its query names, when it names one.
const CommonTable* commonSource(const std::vector<CommonTable>& ctes, const CommonTable& of, const Source& s)
{
    if (s.table.contains(QLatin1Char('.')))
        return nullptr;
    for (const CommonTable& c : ctes) {
        if (&c == &of)
            break;
        if (sameName(c.name, s.name))
            return &c;
    }
    return nullptr;
}

// One step from the changed expression down to its table: an expression, its shape and the source of its
// query that takes the change.
struct Level {
    const CommonTable* cte = nullptr;
    ExpressionShape shape;
    int changed = -1;
    std::vector<int> stars; // as written (a column list may name what one shows)
};

// The expression `c` as the next level of `levels`, or the server's refusal of a change through it.
std::optional<SqlError> reachLevel(const Toks& t, const std::vector<CommonTable>& ctes, const CommonTable& c,
                                   std::vector<Level>* levels)
{
    Level level{&c, shapeOf(t, c), -1, {}};
    level.stars = level.shape.stars;
    if (level.shape.refused)
        return level.shape.refused;
    if (level.shape.fromAt == npos || level.shape.sources.empty())
        return errors::derivedFieldNotUpdatable(c.name);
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
std::optional<SqlError> columnThrough(const Toks& t, const std::vector<CommonTable>& ctes, std::vector<Level>* levels,
                                      QString* name, bool* unknown)
{
    for (size_t l = 0;; ++l) {
        Level& level = (*levels)[l];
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
                                        std::vector<Level>* levels)
{
    for (const CommonTable* c = &top; c;) {
        if (auto error = reachLevel(t, ctes, *c, levels))
            return error;
        Level& level = levels->back();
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

const char kUnknownColumns[] = "a change of a common table expression whose column names no table";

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
    const std::vector<CommonTable> ctes = commonTablesOf(t, body);
    const auto cte = std::find_if(ctes.begin(), ctes.end(),
                                  [&](const CommonTable& c) { return sameName(c.name, target); });
    if (cte == ctes.end())
        return false;
    const auto refuse = [&](const SqlError& e) { return refused(t, ctes, e, ctx); };
    std::vector<Level> levels;
    if (auto error = reachLevel(t, ctes, *cte, &levels))
        return refuse(*error);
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
        if (std::any_of(levels.begin(), levels.end(), [](const Level& l) { return !l.shape.columns.empty(); }))
            return refuse(errors::notOnEmbeddedEngine(QLatin1String(kUnknownColumns)));
    } else {
        for (const Exposed& e : levels.front().shape.columns)
            names.push_back(e.name);
    }
    Toks columns;
    for (QString name : names) {
        bool unknown = false;
        if (auto error = columnThrough(t, ctes, &levels, &name, &unknown))
            return refuse(*error);
        if (unknown) {
            if (!needsColumns)
                return refuse(errors::notOnEmbeddedEngine(QLatin1String(kUnknownColumns)));
            *needsColumns = true;
            return true;
        }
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
    const std::vector<CommonTable> ctes = commonTablesOf(t, body);
    const auto cte = std::find_if(ctes.begin(), ctes.end(),
                                  [&](const CommonTable& c) { return sameName(c.name, cteName); });
    if (cte == ctes.end())
        return false;
    const auto refuse = [&](const SqlError& e) { return refused(t, ctes, e, ctx); };
    // the expressions from the one the statement names down to the table under them (one built on another
    // passes the change on to it)
    std::vector<Level> levels;
    if (auto error = reachLevel(t, ctes, *cte, &levels))
        return refuse(*error);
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
            if (unknown) {
                if (!needsColumns)
                    return refuse(errors::notOnEmbeddedEngine(QLatin1String(kUnknownColumns)));
                *needsColumns = true;
                return true;
            }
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
    std::map<size_t, Toks> added; // before the token there
    for (size_t l = 0; l < levels.size(); ++l) {
        const Level& level = levels[l];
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
        x.push_back(last ? word("rowid", false) : quotedToken(rowid, false));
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
            statement.push_back(word("rowid", false));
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
    statement.push_back(word("rowid"));
    statement.push_back(word("IN"));
    statement.push_back(op("(", true));
    copyInto(statement, rows, 0, rows.size());
    if (where != npos)
        copyInto(statement, t, where, t.size());
    statement.push_back(op(")"));
    copyInto(*out, statement, 0, statement.size());
    return true;
}

Step writeThroughQualifiedColumns(const Toks& t, size_t body, const Ctx& ctx)
{
    const QString currentDb = ctx.currentDb;
    const DateOrder order = ctx.dateOrder;
    return nativeStep([t, body, currentDb, order](Engine& e) {
        // the columns of a source: a table's as stored, or those another expression names
        const std::vector<CommonTable> ctes = commonTablesOf(t, body);
        const auto columnsOf = [&](const CommonTable& c, const Source& source, QStringList* out) {
            if (const CommonTable* other = commonSource(ctes, c, source)) {
                const ExpressionShape shape = shapeOf(t, *other);
                for (const Exposed& x : shape.columns)
                    *out << x.name;
                return shape.stars.empty();
            }
            const Toks parts = tokenize(source.table).tokens;
            const bool temp = source.name.startsWith(QLatin1Char('#'));
            const QString stored = parts.size() >= 3 && !sameName(parts[parts.size() - 3].text, QStringLiteral("dbo"))
                                       ? storedName(parts[parts.size() - 3].text, source.name)
                                       : source.name;
            std::vector<QVariantList> rows;
            if (!e.query(QStringLiteral("SELECT name FROM pragma_table_info(?1, '%1')")
                             .arg(QLatin1String(temp ? "temp" : "main")),
                         {stored}, &rows))
                return false;
            for (const QVariantList& r : rows)
                *out << r[0].toString();
            return !rows.empty();
        };
        Toks named = t;
        size_t grown = 0; // tokens added before the places read off `t`
        for (const CommonTable& c : ctes) {
            const ExpressionShape shape = shapeOf(t, c);
            if (shape.sources.size() < 2)
                continue;
            std::vector<QStringList> columns(shape.sources.size());
            for (size_t i = 0; i < shape.sources.size(); ++i)
                if (!columnsOf(c, shape.sources[i], &columns[i]))
                    return e.fail(errors::notOnEmbeddedEngine(QLatin1String(kUnknownColumns)));
            for (const Exposed& x : shape.columns) {
                if (x.at == npos)
                    continue;
                int in = -1;
                for (size_t i = 0; i < columns.size(); ++i) {
                    if (!std::any_of(columns[i].begin(), columns[i].end(),
                                     [&](const QString& name) { return sameName(name, x.column); }))
                        continue;
                    if (in >= 0)
                        return e.fail(errors::ambiguousColumn(x.column));
                    in = int(i);
                }
                if (in < 0)
                    return e.fail(errors::invalidColumnName(x.column));
                const Source& source = shape.sources[size_t(in)];
                Toks ref{quotedToken(source.alias.isEmpty() ? source.name : source.alias, true), op(".")};
                named.insert(named.begin() + qsizetype(x.at + grown), ref.begin(), ref.end());
                named[x.at + grown + ref.size()].spaceBefore = false;
                grown += ref.size();
            }
        }
        if (!grown)
            return e.fail(errors::notOnEmbeddedEngine(QLatin1String(kUnknownColumns)));
        Translator tr;
        tr.currentDb = currentDb;
        tr.dateOrder = order;
        Node n;
        n.toks = std::move(named);
        Program program;
        tr.node(n, program);
        if (tr.syntaxError)
            return e.fail(*tr.syntaxError);
        return e.run(program);
    });
}

} // namespace dialect::detail
