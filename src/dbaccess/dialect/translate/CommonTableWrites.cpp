// UPDATE and DELETE through a common table expression of their WITH: the change goes to the one table under
// it, found by the rowid the expression is given to carry, with the server's rules for a view's changes.

#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/text/ObjectNames.h"
#include "dbaccess/dialect/translate/CommonTableShapes.h"

namespace dialect::detail {

namespace {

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
    ctx.fail(e);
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
    appendRange(*out, t, 0, body + 1);
    out->push_back(word("INTO"));
    const Toks table = nameTokens(levels.back().shape.sources[size_t(std::max(0, levels.back().changed))].table);
    appendRange(*out, table, 0, table.size());
    appendRange(*out, columns, 0, columns.size());
    appendRange(*out, t, rest, t.size());
    return true;
}

// An UPDATE or DELETE of a statement with a WITH, as its parts lie: its SET, its own FROM (T-SQL's second
// one, whose reference the target may name by its alias) and WHERE, the expression it names and the
// expression's reference in the statement.
struct ChangeParts {
    bool update = false;
    size_t set = npos;
    size_t from = npos;
    size_t where = npos;
    size_t fromEnd = npos;
    QString written;
    QString cteName;
};

// The parts of the UPDATE or DELETE at `body`; false when it is neither or has no target.
bool readChangeParts(const Toks& t, size_t body, ChangeParts* parts)
{
    const bool update = t[body].is("UPDATE");
    if (!update && !t[body].is("DELETE"))
        return false;
    size_t k = writeTop(t, body).target;
    if (!update && k < t.size() && t[k].is("FROM"))
        ++k;
    if (k >= t.size() || !t[k].isName())
        return false;
    const QString target = readObject(t, k, nullptr);
    const size_t afterTarget = k;
    const size_t set = update ? findTop(t, afterTarget, t.size(), "SET") : npos;
    if (update && set == npos)
        return false;
    const size_t from = findTop(t, update ? set + 1 : afterTarget, t.size(), "FROM");
    const size_t where =
        findTop(t, from == npos ? (update ? set + 1 : afterTarget) : from + 1, t.size(), "WHERE");
    *parts = {update, set, from, where, where != npos ? where : t.size(), target, target};
    if (from != npos) {
        const auto sources = fromSources(t, from + 1, parts->fromEnd);
        const int at = targetReference(sources, target);
        if (at >= 0) {
            parts->cteName = sources[size_t(at)].name;
            parts->written =
                sources[size_t(at)].alias.isEmpty() ? sources[size_t(at)].name : sources[size_t(at)].alias;
        }
    }
    return true;
}

// The columns an UPDATE sets into *sets, each a table's column behind the expressions, and its value's
// tokens; for a DELETE the levels down to its one table. The statement's translation when it ends here (a
// refusal, or columns the schema must name), nullopt when it goes on.
std::optional<bool> changedColumns(const Toks& t, const ChangeParts& parts, Change& change, Ctx& ctx,
                                   bool* needsColumns, std::vector<std::pair<QString, Range>>* sets)
{
    auto& [ctes, cte, levels] = change;
    if (!parts.update) {
        levels.clear();
        if (auto error = chainOfOneTable(t, ctes, *cte, &levels))
            return refused(t, ctes, *error, ctx);
        return std::nullopt;
    }
    for (const Range& item : splitCommas(t, parts.set + 1, parts.from != npos ? parts.from : parts.fromEnd)) {
        size_t name = item.first;
        if (name + 2 < item.second && t[name + 1].isOp("."))
            name += 2;
        if (name + 1 >= item.second || !t[name + 1].isOp("="))
            return refused(t, ctes, errors::syntaxNear(QStringLiteral("SET")), ctx);
        QString column = t[name].text;
        bool unknown = false;
        if (auto error = columnThrough(t, ctes, &levels, &column, &unknown))
            return refused(t, ctes, *error, ctx);
        if (unknown)
            return columnsWhenRun(t, ctes, ctx, needsColumns);
        sets->push_back({column, {name + 2, item.second}});
    }
    return std::nullopt;
}

// The statement's WITH into *out, each expression's query carrying the table's rowid as a last column, the
// one it reads from another expression passing that one's on.
void withCarryingRowids(const Toks& t, size_t body, const std::vector<ExpressionLevel>& levels,
                        const QString& rowid, const QString& baseRow, Toks* out)
{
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
            appendRange(x, nameTokens(source.table), 0, nameTokens(source.table).size());
        else
            x.push_back(quotedToken(source.alias.isEmpty() ? source.name : source.alias, true));
        x.push_back(op("."));
        x.push_back(last ? madeToken(Token::Word, baseRow, false) : quotedToken(rowid, false));
        x.push_back(word("AS"));
        x.push_back(quotedToken(rowid, true));
    }
    size_t copied = 0;
    for (const auto& [at, tokens] : added) {
        appendRange(*out, t, copied, at);
        appendRange(*out, tokens, 0, tokens.size());
        copied = at;
    }
    appendRange(*out, t, copied, body);
}

// The UPDATE's SET list into `statement`: a value that reads columns is computed from the expression's row
// (`rows`, which selects the rowids the change keeps) that stands for the table's row.
void setsThroughRows(const Toks& t, const ChangeParts& parts, const std::vector<std::pair<QString, Range>>& sets,
             const Toks& rows, const Toks& baseTable, const QString& baseRow, Toks& statement)
{
    for (const auto& [column, value] : sets) {
        if (!statement.back().is("SET"))
            statement.push_back(op(","));
        statement.push_back(quotedToken(column, true));
        statement.push_back(op("="));
        if (!readsColumns(t, value.first, value.second)) {
            appendRange(statement, t, value.first, value.second);
            continue;
        }
        statement.push_back(op("(", true));
        statement.push_back(word("SELECT", false));
        appendRange(statement, t, value.first, value.second);
        const size_t whereAt = rows.size();
        appendRange(statement, rows, 4, whereAt);
        statement.push_back(word("WHERE"));
        appendRange(statement, rows, 1, 4);
        statement.push_back(op("="));
        appendRange(statement, baseTable, 0, baseTable.size());
        statement.push_back(op("."));
        statement.push_back(madeToken(Token::Word, baseRow, false));
        if (parts.where != npos) {
            statement.push_back(word("AND"));
            statement.push_back(op("(", true));
            appendRange(statement, t, parts.where + 1, t.size());
            statement.push_back(op(")"));
        }
        statement.push_back(op(")"));
    }
}

} // namespace

bool writeThroughCommonTable(const Toks& t, size_t body, Toks* out, Ctx& ctx, bool* needsColumns)
{
    if (t[body].is("INSERT"))
        return insertThroughCommonTable(t, body, out, ctx, needsColumns);
    ChangeParts parts;
    if (!readChangeParts(t, body, &parts))
        return false;
    // the expressions from the one the statement names down to the table under them (one built on another
    // passes the change on to it)
    Change change;
    if (!changeThrough(t, body, parts.cteName, ctx, &change) || ctx.failed)
        return change.cte != nullptr;
    std::vector<std::pair<QString, Range>> sets;
    if (const std::optional<bool> ended = changedColumns(t, parts, change, ctx, needsColumns, &sets))
        return *ended;
    const std::vector<ExpressionLevel>& levels = change.levels;
    const Source& base = levels.back().shape.sources[size_t(levels.back().changed)];
    const QString rowid = QStringLiteral("tsql_rowid");
    const QString baseRow = rowNumberOf(base.name);
    withCarryingRowids(t, body, levels, rowid, baseRow, out);
    // the rows of the statement: the expression's rows its FROM and WHERE keep
    Toks rows;
    rows.push_back(word("SELECT"));
    rows.push_back(quotedToken(parts.written, true));
    rows.push_back(op("."));
    rows.push_back(quotedToken(rowid, false));
    rows.push_back(word("FROM"));
    if (parts.from != npos)
        appendRange(rows, t, parts.from + 1, parts.fromEnd);
    else
        rows.push_back(quotedToken(change.cte->name, true));
    Toks statement;
    const Toks baseTable = nameTokens(base.table);
    // a TOP keeps its place: the base table's rows are limited as the expression's would be
    const size_t top = writeTop(t, body).target;
    if (parts.update) {
        statement.push_back(word("UPDATE"));
        appendRange(statement, t, body + 1, top);
        appendRange(statement, baseTable, 0, baseTable.size());
        statement.push_back(word("SET"));
        setsThroughRows(t, parts, sets, rows, baseTable, baseRow, statement);
    } else {
        statement.push_back(word("DELETE"));
        appendRange(statement, t, body + 1, top);
        statement.push_back(word("FROM"));
        appendRange(statement, baseTable, 0, baseTable.size());
    }
    statement.push_back(word("WHERE"));
    statement.push_back(madeToken(Token::Word, baseRow, true));
    statement.push_back(word("IN"));
    statement.push_back(op("(", true));
    appendRange(statement, rows, 0, rows.size());
    if (parts.where != npos)
        appendRange(statement, t, parts.where, t.size());
    statement.push_back(op(")"));
    appendRange(*out, statement, 0, statement.size());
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

// The columns the expressions of a WITH show, read from the schema as the statement runs.
struct ShownColumns {
    Engine& e;
    const Toks& t;
    std::vector<CommonTable> ctes;
    std::vector<ExpressionShape> shapes;

    // The columns a source of `c` shows: a table's as stored, or those another expression shows.
    bool ofSource(const CommonTable& c, const Source& source, QStringList* out)
    {
        if (const CommonTable* other = commonSource(ctes, c, source))
            return ofExpression(size_t(other - ctes.data()), out);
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
    }

    // The columns of a `*` of the expression at `i`.
    bool ofStar(size_t i, const Star& star, QStringList* out)
    {
        const ExpressionShape& shape = shapes[i];
        if (!plainSources(t, shape.fromAt + 1, shape.fromEnd))
            return false;
        for (size_t s = 0; s < shape.sources.size(); ++s)
            if ((star.source < 0 || size_t(star.source) == s) && !ofSource(ctes[i], shape.sources[s], out))
                return false;
        return true;
    }

    // The columns the expression at `i` shows, in its order.
    bool ofExpression(size_t i, QStringList* out)
    {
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
                if (!ofStar(i, shape.starItems[star], out))
                    return false;
            if (j < shape.columns.size())
                *out << shape.columns[j].name;
        }
        return true;
    }
};

// The text's edits: at the first token replaced, up to the second, the tokens written instead.
using ColumnEdits = std::map<size_t, std::pair<size_t, Toks>>;

Token sourceReference(const Source& source)
{
    return quotedToken(source.alias.isEmpty() ? source.name : source.alias, true);
}

// Each `*` of the expression at `i` written as the columns it shows (all of its sources' columns, or the `*`
// stays); 8156 when it shows two columns of one name.
bool starsAsColumns(ShownColumns& shown, size_t i, ColumnEdits& edits)
{
    const ExpressionShape& shape = shown.shapes[i];
    if (QStringList names; !shape.starItems.empty() && shown.ofExpression(i, &names))
        for (qsizetype n = 1; n < names.size(); ++n)
            for (qsizetype m = 0; m < n; ++m)
                if (!names[n].isEmpty() && sameName(names[m], names[n]))
                    return shown.e.fail(errors::columnShownTwice(names[n], shown.ctes[i].name));
    for (const Star& star : shape.starItems) {
        Toks columns;
        for (size_t s = 0; s < shape.sources.size(); ++s) {
            QStringList names;
            if (star.source >= 0 && size_t(star.source) != s)
                continue;
            if (!shown.ofStar(i, {star.at, int(s)}, &names)) {
                columns.clear();
                break;
            }
            for (const QString& name : names) {
                if (!columns.empty())
                    columns.push_back(op(","));
                columns.insert(columns.end(), {sourceReference(shape.sources[s]), op("."), quotedToken(name, false)});
            }
        }
        if (!columns.empty())
            edits[star.at.first] = {star.at.second, std::move(columns)};
    }
    return true;
}

// Each column the expression at `i` names alone, over several sources, qualified by the one source that has
// it (209 for two, 207 for none).
bool columnsQualified(ShownColumns& shown, size_t i, ColumnEdits& edits)
{
    const ExpressionShape& shape = shown.shapes[i];
    if (shape.sources.size() < 2 ||
        std::none_of(shape.columns.begin(), shape.columns.end(), [](const Exposed& x) { return x.at != npos; }))
        return true;
    std::vector<QStringList> columns(shape.sources.size());
    for (size_t s = 0; s < shape.sources.size(); ++s)
        if (!shown.ofSource(shown.ctes[i], shape.sources[s], &columns[s]))
            return shown.e.fail(errors::notOnEmbeddedEngine(QLatin1String(kUnknownColumns)));
    for (const Exposed& x : shape.columns) {
        if (x.at == npos)
            continue;
        int in = -1;
        for (size_t s = 0; s < columns.size(); ++s) {
            if (!std::any_of(columns[s].begin(), columns[s].end(),
                             [&](const QString& name) { return sameName(name, x.column); }))
                continue;
            if (in >= 0)
                return shown.e.fail(errors::ambiguousColumn(x.column));
            in = int(s);
        }
        if (in < 0)
            return shown.e.fail(errors::invalidColumnName(x.column));
        edits[x.at] = {x.at, {sourceReference(shape.sources[size_t(in)]), op(".")}};
    }
    return true;
}

// The statement with its edits made.
Toks editedStatement(const Toks& t, ColumnEdits& edits)
{
    Toks named;
    size_t copied = 0;
    for (auto& [at, edit] : edits) {
        appendRange(named, t, copied, at);
        appendRange(named, edit.second, 0, edit.second.size());
        copied = edit.first;
        if (at == copied) // a name qualified: written right after its table's
            named.push_back(t[copied++]), named.back().spaceBefore = false;
    }
    appendRange(named, t, copied, t.size());
    return named;
}

} // namespace

Step writeThroughQualifiedColumns(const Toks& t, size_t body, const Ctx& ctx)
{
    const QString currentDb = ctx.currentDb;
    const DateOrder order = ctx.dateOrder;
    return nativeStep([t, body, currentDb, order](Engine& e) {
        ShownColumns shown{e, t, commonTablesOf(t, body), {}};
        for (const CommonTable& c : shown.ctes)
            shown.shapes.push_back(shapeOf(t, c));
        ColumnEdits edits;
        for (size_t i = 0; i < shown.ctes.size(); ++i)
            if (!starsAsColumns(shown, i, edits) || !columnsQualified(shown, i, edits))
                return false;
        if (edits.empty())
            return e.fail(errors::notOnEmbeddedEngine(QLatin1String(kUnknownColumns)));
        Translator tr;
        tr.currentDb = currentDb;
        tr.dateOrder = order;
        const Admitted<Program> program = translateWrittenAgain(e, tr, editedStatement(t, edits));
        return program && e.run(program);
    });
}

} // namespace dialect::detail
