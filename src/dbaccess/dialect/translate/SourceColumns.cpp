// Statements whose PIVOT, UNPIVOT or APPLY reads columns only the database can name: a table pivoted, a `*`
// in the query a PIVOT, UNPIVOT or APPLY reads, and UNPIVOT's list, whose columns must share one type. Such a
// statement is written again when it runs, those columns named, and translated as written then, with the
// variables of its batch or module still bound.

#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/text/ObjectNames.h"
#include "dbaccess/dialect/translate/Door.h"
#include "dbaccess/dialect/translate/Translation.h"

namespace dialect::detail {

namespace {

// The table's name before the PIVOT or UNPIVOT at `at` (its alias passed over): [first, last]; npos when the
// source is no table.
size_t pivotedTable(const Toks& t, size_t at, size_t* last)
{
    size_t k = at - 1;
    // [AS] alias
    if (k >= 2 && t[k].isName() && t[k - 1].is("AS"))
        k -= 2;
    else if (k >= 1 && t[k].isName() && t[k - 1].isName() && !t[k - 1].is("FROM") && !t[k - 1].is("JOIN"))
        k -= 1;
    if (!t[k].isName() && t[k].kind != Token::TempName)
        return npos;
    *last = k;
    size_t first = k;
    while (first >= 2 && t[first - 1].isOp(".") && t[first - 2].isName())
        first -= 2;
    if (first == 0 || !(t[first - 1].is("FROM") || t[first - 1].is("JOIN") || t[first - 1].isOp(",")))
        return npos;
    return first == k && commonTableOpen(t, t[k].text) != npos ? npos : first;
}

bool isStarItem(const Toks& t, Range item)
{
    const auto [a, b] = item;
    return b > a && t[b - 1].isOp("*") && (b - a == 1 || t[b - 2].isOp("."));
}

// Whether the SELECT at `select` lists `*` or `q.*` among its items.
bool listsAStar(const Toks& t, size_t select, size_t end)
{
    const auto [from, to] = selectListRange(t, select, end);
    for (const Range& item : splitCommas(t, from, to))
        if (isStarItem(t, item))
            return true;
    return false;
}

// What of the statement needs the database: a table pivoted ([first, last] its name) or a query listing a `*`
// ([first, last) the SELECT and its closing parenthesis).
struct Site {
    enum Need { None, Table, Star };
    Need need = None;
    size_t first = npos;
    size_t last = npos;
};

Site nextSite(const Toks& t)
{
    for (size_t k = 1; k + 2 < t.size(); ++k) {
        if ((t[k].is("PIVOT") || t[k].is("UNPIVOT")) && t[k + 1].isOp("(")) {
            size_t last = npos;
            const size_t first = pivotedTable(t, k, &last);
            if (first != npos)
                return {Site::Table, first, last};
            size_t sourceLast = npos;
            const size_t source = pivotSourceStart(t, k, &sourceLast);
            size_t selectEnd = npos;
            const size_t select = source == npos ? npos : pivotSourceSelect(t, source, sourceLast, &selectEnd);
            if (select != npos && listsAStar(t, select, selectEnd))
                return {Site::Star, select, selectEnd};
        } else if (t[k].is("APPLY") && t[k + 1].isOp("(") && t[k + 2].is("SELECT")) {
            const size_t close = matchParen(t, k + 1);
            if (close != npos && listsAStar(t, k + 2, close))
                return {Site::Star, k + 2, close};
        }
    }
    return {};
}

// A source of a FROM clause: the name its columns are read by (an alias, or the table's own name), their
// names and their declared types (empty where the source does not tell).
struct SourceColumns {
    Token qualifier;
    QStringList names;
    QStringList types;
};

// The columns of the table [first, last] of `t` as the database holds them now, computed ones among them;
// false with 208 failed when there is no such table.
bool tableColumns(Engine& e, const Toks& t, size_t first, size_t last, SourceColumns* out)
{
    const bool temp = t[last].kind == Token::TempName;
    // dbo's by its own name, another schema's under "schema.name"
    const QString table = last >= first + 2 && !sameName(t[last - 2].text, QStringLiteral("dbo"))
                              ? storedName(t[last - 2].text, t[last].text)
                              : t[last].text;
    std::vector<QVariantList> rows;
    if (!e.query(QStringLiteral("SELECT name, type FROM pragma_table_xinfo(?1, '%1') WHERE hidden <> 1 ORDER "
                                "BY cid")
                     .arg(QLatin1String(temp ? "temp" : "main")),
                 {table}, &rows))
        return false;
    if (rows.empty())
        return e.fail(errors::invalidObject(t[last].text));
    out->qualifier = t[last];
    for (const QVariantList& r : rows) {
        out->names << r[0].toString();
        out->types << r[1].toString();
    }
    return true;
}

// Words after a table source that are no alias of it.
bool endsSourceAlias(const Token& x)
{
    return x.kind != Token::Quoted &&
           (isKeyword(x, EndsTableName) || x.is("PIVOT") || x.is("UNPIVOT") || x.is("INTERSECT") ||
            x.is("APPLY") || x.is("WINDOW"));
}

enum class Read { Done, Cannot, Failed, Inner };

// The columns of `c` once the PIVOT or UNPIVOT at `at` (its parenthesis closing at `close`) has turned them:
// a PIVOT keeps those its aggregate and FOR do not read and adds one for each value it lists; an UNPIVOT
// drops the columns it lists and adds its FOR column and its value column. False when its form is not one.
bool turnedColumns(const Toks& t, size_t at, size_t close, SourceColumns* c)
{
    const size_t forAt = findTop(t, at + 2, close, "FOR");
    const size_t in = forAt == npos ? npos : findTop(t, forAt, close, "IN");
    if (in == npos || in != forAt + 2 || !t[forAt + 1].isName() || !t[in + 1].isOp("(") ||
        matchParen(t, in + 1) + 1 != close)
        return false;
    QStringList listed;
    for (const Range& r : splitCommas(t, in + 2, close - 1)) {
        if (r.second != r.first + 1 || !t[r.first].isName())
            return false;
        listed << t[r.first].text;
    }
    const auto drop = [c](const QString& name) {
        for (qsizetype i = c->names.size(); i-- > 0;)
            if (sameName(c->names[i], name)) {
                c->names.removeAt(i);
                c->types.removeAt(i);
            }
    };
    if (t[at].is("UNPIVOT")) {
        if (forAt != at + 3 || !t[at + 2].isName())
            return false;
        for (const QString& name : std::as_const(listed))
            drop(name);
        c->names << t[forAt + 1].text << t[at + 2].text;
        c->types << QString() << QString();
        return true;
    }
    for (size_t k = at + 2; k < forAt; ++k)
        if (t[k].isName() && !(k + 1 < forAt && t[k + 1].isOp("(")))
            drop(t[k].text);
    drop(t[forAt + 1].text);
    for (const QString& name : std::as_const(listed)) {
        c->names << name;
        c->types << QString();
    }
    return true;
}

// A source read up to `end` put in *out with the alias after it; where the next one may start.
size_t sourceWithAlias(const Toks& t, size_t end, size_t to, SourceColumns&& c, std::vector<SourceColumns>* out)
{
    size_t k = end;
    if (k < to && t[k].is("AS"))
        ++k;
    if (k < to && t[k].isName() && !endsSourceAlias(t[k]))
        c.qualifier = t[k++];
    out->push_back(std::move(c));
    return k;
}

// The PIVOT or UNPIVOT at `k` turning the source just read; the alias after it names the result. *next past
// that alias.
Read turnedSource(const Toks& t, size_t k, size_t to, bool expect, std::vector<SourceColumns>* out, size_t* next)
{
    const size_t close = k + 1 < to && t[k + 1].isOp("(") ? matchParen(t, k + 1) : npos;
    if (expect || out->empty() || close == npos || close >= to || !turnedColumns(t, k, close, &out->back()))
        return Read::Cannot;
    k = close + 1;
    if (k < to && t[k].is("AS"))
        ++k;
    if (k >= to || !t[k].isName() || endsSourceAlias(t[k]))
        return Read::Cannot;
    out->back().qualifier = t[k++];
    *next = k;
    return Read::Done;
}

// The derived table (a query or VALUES) whose "(" is at `k`, closing at `close`, with its alias and column
// list; *next past them.
Read derivedSource(const Toks& t, size_t k, size_t close, size_t to, std::vector<SourceColumns>* out, Range* inner,
                   size_t* next)
{
    SourceColumns c;
    if (t[k + 1].is("SELECT")) {
        if (listsAStar(t, k + 1, close)) {
            *inner = {k + 1, close};
            return Read::Inner;
        }
        if (const std::optional<QStringList> names = selectedNames(t, k + 1, close))
            c.names = *names;
    } else if (!t[k + 1].is("VALUES")) {
        return Read::Cannot;
    }
    size_t a = close + 1;
    if (a < to && t[a].is("AS"))
        ++a;
    // a table the statement pivots is read as such a query, which needs no alias
    const bool turned = a < to && (t[a].is("PIVOT") || t[a].is("UNPIVOT"));
    if (!turned && (a >= to || !t[a].isName() || endsSourceAlias(t[a])))
        return Read::Cannot;
    if (!turned)
        c.qualifier = t[a++];
    if (a < to && t[a].isOp("(")) {
        const size_t listClose = matchParen(t, a);
        if (listClose == npos || listClose >= to)
            return Read::Cannot;
        c.names.clear();
        for (const Range& r : splitCommas(t, a + 1, listClose))
            c.names << (r.second == r.first + 1 ? t[r.first].text : QString());
        a = listClose + 1;
    }
    if (c.names.isEmpty() || c.names.contains(QString()))
        return Read::Cannot;
    c.types.resize(c.names.size());
    out->push_back(std::move(c));
    *next = a;
    return Read::Done;
}

// The source named at `k`: a table-valued function (the columns its table is declared with, its parameters
// hidden), a common table expression of the statement, or a table or view; *next past its alias.
Read namedSource(Engine& e, const Toks& t, size_t k, size_t to, std::vector<SourceColumns>* out, Range* inner,
                 size_t* next)
{
    const Token& x = t[k];
    size_t last = k;
    while (last + 2 < to && t[last + 1].isOp(".") && t[last + 2].isName())
        last += 2;
    SourceColumns c;
    if (last + 1 < to && t[last + 1].isOp("(")) {
        const size_t close = matchParen(t, last + 1);
        if (close == npos || close >= to)
            return Read::Cannot;
        if (!tableColumns(e, t, k, last, &c))
            return Read::Failed;
        *next = sourceWithAlias(t, close + 1, to, std::move(c), out);
        return Read::Done;
    }
    if (last == k && x.isName() && commonTableOpen(t, x.text) != npos) {
        size_t selectEnd = npos;
        const size_t select = pivotSourceSelect(t, k, k, &selectEnd);
        if (select == npos)
            return Read::Cannot;
        if (listsAStar(t, select, selectEnd)) {
            *inner = {select, selectEnd};
            return Read::Inner;
        }
        const std::optional<QStringList> names = selectedNames(t, select, selectEnd);
        if (!names)
            return Read::Cannot;
        c.qualifier = x;
        c.names = *names;
        c.types.resize(c.names.size());
    } else if (!tableColumns(e, t, k, last, &c)) {
        return Read::Failed;
    }
    *next = sourceWithAlias(t, last + 1, to, std::move(c), out);
    return Read::Done;
}

// The sources of the FROM clause in [from, to): Inner with *inner the SELECT of one of them that lists a `*`
// itself, which is named first; Cannot when one's columns cannot be told.
Read readSources(Engine& e, const Toks& t, size_t from, size_t to, std::vector<SourceColumns>* out,
                 Range* inner)
{
    bool expect = true;
    for (size_t k = from; k < to;) {
        const Token& x = t[k];
        if (x.isOp(",") || x.is("JOIN") || x.is("APPLY")) {
            expect = true;
            ++k;
            continue;
        }
        Read read = Read::Done;
        if (x.is("PIVOT") || x.is("UNPIVOT")) {
            read = turnedSource(t, k, to, expect, out, &k);
        } else if (x.isOp("(")) {
            const size_t close = matchParen(t, k);
            if (close == npos || close >= to)
                return Read::Cannot;
            if (!expect) { // ON (...), WITH (NOLOCK)
                k = close + 1;
                continue;
            }
            expect = false;
            read = derivedSource(t, k, close, to, out, inner, &k);
        } else if (!expect) {
            ++k;
            continue;
        } else if (!x.isName() && x.kind != Token::TempName) {
            return Read::Cannot;
        } else {
            expect = false;
            read = namedSource(e, t, k, to, out, inner, &k);
        }
        if (read != Read::Done)
            return read;
    }
    return Read::Done;
}

// The sources of the SELECT at `select` (to `end`), as readSources reads them.
Read sourcesOf(Engine& e, const Toks& t, size_t select, size_t end, std::vector<SourceColumns>* out,
               Range* inner)
{
    const size_t from = selectListRange(t, select, end).second;
    if (from >= end || !t[from].is("FROM"))
        return Read::Cannot;
    const size_t to = levelStop(t, from + 1, end, [](const Token& x) {
        return x.isOneOf(
            {"WHERE", "GROUP", "HAVING", "ORDER", "UNION", "EXCEPT", "INTERSECT", "OPTION", "FOR"});
    });
    return readSources(e, t, from + 1, to, out, inner);
}

// A source's columns as select items: q.[a], q.[b]...
void appendColumns(Toks& w, const SourceColumns& c)
{
    for (const QString& name : c.names) {
        if (!w.empty())
            w.push_back(op(","));
        Token q = c.qualifier;
        q.spaceBefore = true;
        w.insert(w.end(), {q, op("."), quotedToken(name, false)});
    }
}

// The `*` and `q.*` items of the SELECT at `select` written as its sources' columns, or those of a query it
// reads that lists a `*` itself (the caller looks again). False (`*failed` when the engine failed) when
// they cannot be told.
bool nameStarColumns(Engine& e, Toks& t, size_t select, size_t end, bool* failed)
{
    std::vector<SourceColumns> sources;
    Range inner;
    switch (sourcesOf(e, t, select, end, &sources, &inner)) {
    case Read::Inner:
        return nameStarColumns(e, t, inner.first, inner.second, failed);
    case Read::Failed:
        *failed = true;
        return false;
    case Read::Cannot:
        return false;
    case Read::Done:
        break;
    }
    const auto [from, to] = selectListRange(t, select, end);
    const std::vector<Range> items = splitCommas(t, from, to);
    for (size_t i = items.size(); i-- > 0;) {
        const auto [a, b] = items[i];
        if (!isStarItem(t, items[i]))
            continue;
        Toks w;
        for (const SourceColumns& c : sources)
            if (b - a == 1 || sameName(c.qualifier.text, t[b - 3].text))
                appendColumns(w, c);
        if (w.empty())
            return false;
        w.front().spaceBefore = t[a].spaceBefore;
        replaceTokens(t, a, b, w);
    }
    return true;
}

// The declared type of the select item [a, b) where its form tells it: a column of one of `sources`, or a
// CAST or CONVERT; empty otherwise.
QString itemType(const Toks& t, size_t a, size_t b, const std::vector<SourceColumns>& sources)
{
    // its name after it
    if (b - a >= 3 && t[b - 2].is("AS"))
        b -= 2;
    else if (b - a >= 2 && t[b - 1].isName() && (t[b - 2].isName() || t[b - 2].isOp(")")) &&
             !(b - a >= 3 && t[b - 2].isName() && t[b - 3].isOp(".")))
        b -= 1;
    const auto typeText = [&](size_t from, size_t to) {
        QString s;
        for (size_t k = from; k < to; ++k)
            s += t[k].text;
        return s;
    };
    if (b - a >= 6 && (t[a].is("CAST") || t[a].is("CONVERT")) && t[a + 1].isOp("(") &&
        matchParen(t, a + 1) == b - 1) {
        if (t[a].is("CONVERT")) {
            const std::vector<Range> args = splitCommas(t, a + 2, b - 1);
            return args.size() >= 2 ? typeText(args[0].first, args[0].second) : QString();
        }
        const size_t as = findTop(t, a + 2, b - 1, "AS");
        return as == npos ? QString() : typeText(as + 1, b - 1);
    }
    const bool qualified = b - a == 3 && t[a + 1].isOp(".");
    if (!(b - a == 1 || qualified) || !t[b - 1].isName())
        return {};
    for (const SourceColumns& c : sources) {
        if (qualified && !sameName(c.qualifier.text, t[a].text))
            continue;
        for (qsizetype i = 0; i < c.names.size(); ++i)
            if (sameName(c.names[i], t[b - 1].text))
                return c.types[i];
    }
    return {};
}

// A type's text as written or stored, in one form: "varchar(50)", "int".
QString typeForm(QString type)
{
    type = type.toLower().remove(QLatin1Char(' '));
    if (type == QLatin1String("integer"))
        return QStringLiteral("int");
    return type.replace(QLatin1String("numeric"), QLatin1String("decimal"));
}

// SQL Server's 8167 for an UNPIVOT whose listed columns are of different types, where the query it reads
// tells them; true when none is.
bool unpivotTypesAgree(Engine& e, const Toks& t)
{
    for (size_t k = 1; k + 1 < t.size(); ++k) {
        if (!t[k].is("UNPIVOT") || !t[k + 1].isOp("("))
            continue;
        const size_t close = matchParen(t, k + 1);
        const size_t in = close == npos ? npos : findTop(t, k + 2, close, "IN");
        size_t sourceLast = npos;
        const size_t source = pivotSourceStart(t, k, &sourceLast);
        size_t selectEnd = npos;
        const size_t select = source == npos ? npos : pivotSourceSelect(t, source, sourceLast, &selectEnd);
        if (in == npos || !t[in + 1].isOp("(") || select == npos)
            continue;
        const std::optional<QStringList> names = selectedNames(t, select, selectEnd);
        std::vector<SourceColumns> sources;
        Range inner;
        const Read read = sourcesOf(e, t, select, selectEnd, &sources, &inner);
        if (read == Read::Failed)
            return false;
        if (!names)
            continue;
        const auto [from, to] = selectListRange(t, select, selectEnd);
        const std::vector<Range> items = splitCommas(t, from, to);
        QString first;
        const size_t listClose = matchParen(t, in + 1);
        for (const Range& listed : splitCommas(t, in + 2, listClose == npos ? in + 2 : listClose)) {
            qsizetype at = -1;
            for (qsizetype n = 0; n < names->size() && at < 0 && listed.second == listed.first + 1; ++n)
                if (sameName(names->at(n), t[listed.first].text))
                    at = n;
            const QString type = at < 0 || size_t(at) >= items.size()
                                     ? QString()
                                     : typeForm(itemType(t, items[size_t(at)].first, items[size_t(at)].second,
                                                         sources));
            if (type.isEmpty())
                break;
            if (first.isEmpty())
                first = type;
            else if (type != first)
                return e.fail(errors::unpivotTypeConflict(names->at(at)));
        }
    }
    return true;
}

// The names of the columns of the derived table the APPLY at `k` applies, where they are named, and its
// closing parenthesis.
std::optional<QStringList> appliedNames(const Toks& t, size_t k, size_t* close)
{
    if (!(k + 2 < t.size() && t[k + 1].isOp("(") && (t[k + 2].is("SELECT") || t[k + 2].is("VALUES"))))
        return std::nullopt;
    *close = matchParen(t, k + 1);
    if (*close == npos)
        return std::nullopt;
    size_t a = *close + 1;
    if (a < t.size() && t[a].is("AS"))
        ++a;
    if (a >= t.size() || !t[a].isName() || endsSourceAlias(t[a]))
        return std::nullopt;
    if (++a < t.size() && t[a].isOp("(")) {
        const size_t listClose = matchParen(t, a);
        QStringList names;
        for (const Range& r : splitCommas(t, a + 1, listClose == npos ? a + 1 : listClose))
            names << t[r.first].text;
        return names;
    }
    return t[k + 2].is("SELECT") ? selectedNames(t, k + 2, *close) : std::nullopt;
}

// Whether t[i] names a column alone: no qualifier, no call.
bool bareName(const Toks& t, size_t i)
{
    return t[i].isName() && !(i > 0 && (t[i - 1].isOp(".") || t[i - 1].is("AS"))) &&
           !(i + 1 < t.size() && (t[i + 1].isOp("(") || t[i + 1].isOp(".")));
}

// A column of an APPLY's derived table named alone inside a subquery of the statement: the server reads the
// subquery's own tables first. For each, the subqueries around it from the innermost out; `visit` says
// whether to go on.
void innerNamesOfApplied(const Toks& t,
                         const std::function<bool(size_t name, const std::vector<Range>& scopes)>& visit)
{
    for (size_t k = 0; k + 2 < t.size(); ++k) {
        size_t close = npos;
        const std::optional<QStringList> names = t[k].is("APPLY") ? appliedNames(t, k, &close) : std::nullopt;
        if (!names)
            continue;
        std::vector<Range> subqueries;
        for (size_t i = 0; i + 1 < t.size(); ++i)
            if (t[i].isOp("(") && t[i + 1].is("SELECT") && (i <= k || i > close))
                subqueries.emplace_back(i, matchParen(t, i));
        for (size_t i = 0; i < t.size(); ++i) {
            if ((i > k && i <= close) || !bareName(t, i) || !names->contains(t[i].text, Qt::CaseInsensitive))
                continue;
            std::vector<Range> around;
            for (const Range& q : subqueries)
                if (q.first < i && i < q.second)
                    around.push_back(q);
            std::sort(around.begin(), around.end(), [](const Range& a, const Range& b) { return a > b; });
            if (!around.empty() && !visit(i, around))
                return;
        }
    }
}

// Those names written with the table of their own subquery that has such a column, which the APPLY's
// reads then pass over; false when the engine failed.
bool qualifyInnerNames(Engine& e, Toks& t)
{
    std::vector<std::pair<size_t, Token>> qualified;
    bool ok = true;
    innerNamesOfApplied(t, [&](size_t name, const std::vector<Range>& scopes) {
        for (const Range& q : scopes) {
            std::vector<SourceColumns> sources;
            Range inner;
            const Read read = sourcesOf(e, t, q.first + 1, q.second, &sources, &inner);
            if (read == Read::Failed)
                ok = false;
            if (read != Read::Done)
                return ok;
            for (const SourceColumns& c : sources)
                if (c.names.contains(t[name].text, Qt::CaseInsensitive)) {
                    qualified.emplace_back(name, c.qualifier);
                    return true;
                }
        }
        return true;
    });
    std::sort(qualified.begin(), qualified.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    qualified.erase(std::unique(qualified.begin(), qualified.end(),
                                [](const auto& a, const auto& b) { return a.first == b.first; }),
                    qualified.end());
    for (auto& [at, qualifier] : qualified) {
        qualifier.spaceBefore = t[at].spaceBefore;
        t[at].spaceBefore = false;
        t.insert(t.begin() + qsizetype(at), {qualifier, op(".")});
    }
    return ok;
}

} // namespace

bool namesColumnsWhenRun(const Toks& in)
{
    bool unpivot = false;
    bool some = false;
    for (size_t k = 1; k + 1 < in.size() && !unpivot; ++k) {
        const Token& x = in[k];
        if (x.kind == Token::Word && x.isOneOf({"PIVOT", "UNPIVOT", "APPLY"})) {
            some = true;
            unpivot = x.is("UNPIVOT") && in[k + 1].isOp("(");
        }
    }
    if (!some)
        return false;
    if (unpivot || nextSite(in).need != Site::None)
        return true;
    bool inner = false;
    innerNamesOfApplied(in, [&](size_t, const std::vector<Range>&) { return !(inner = true); });
    return inner;
}

std::optional<Step> columnsWhenRun(const Toks& in, const QString& currentDb, DateOrder order, bool bound)
{
    if (!namesColumnsWhenRun(in))
        return std::nullopt;
    auto translated = [in, currentDb, order, bound](Engine& e) -> Admitted<Program> {
        Toks t = in;
        for (Site s = nextSite(t); s.need != Site::None; s = nextSite(t)) {
            if (s.need == Site::Table) {
                // the table read as a derived table of its columns
                SourceColumns c;
                if (!tableColumns(e, t, s.first, s.last, &c))
                    return {};
                Toks w{op("(", true), word("SELECT", false)};
                Toks columns;
                appendColumns(columns, c);
                w.insert(w.end(), columns.begin(), columns.end());
                w.push_back(word("FROM"));
                appendRange(w, t, s.first, s.last + 1);
                w.push_back(op(")"));
                replaceTokens(t, s.first, s.last + 1, w);
                continue;
            }
            bool failed = false;
            if (!nameStarColumns(e, t, s.first, s.last, &failed)) {
                if (failed)
                    return {};
                break; // the translator refuses what is left
            }
        }
        if (!unpivotTypesAgree(e, t) || !qualifyInnerNames(e, t))
            return {};
        Translator tr;
        tr.currentDb = currentDb;
        tr.dateOrder = order;
        tr.variablesBound = bound;
        tr.sourcesNamed = true;
        return translateWrittenAgain(e, tr, std::move(t));
    };
    Step step = nativeStep([translated](Engine& e) {
        const Admitted<Program> program = translated(e);
        return program && e.run(program);
    });
    step.translatedWhenRun = std::move(translated);
    step.rows = in.front().is("SELECT") || in.front().is("WITH");
    return step;
}

Admitted<Program> admittedAgain(Engine& e, const Toks& toks, const Translator& tr,
                                const std::function<void(Program&)>& write)
{
    // the gate reads the database's own functions as a batch's compile does
    std::optional<DatabaseNames> known;
    if (!databaseNames())
        known = databaseNamesOf(e);
    const DatabaseNamesScope here(known ? &*known : databaseNames());
    Door::Entered<Program> entered = Door::admit<Program>(Origin::Rewritten, toks, [&] {
        auto program = std::make_shared<Program>();
        write(*program);
        return Door::Reading<Program>{std::move(program), tr.syntaxError};
    });
    if (entered.error) {
        e.fail(*entered.error);
        return {};
    }
    return std::move(entered.admitted);
}

Admitted<Program> translateWrittenAgain(Engine& e, Translator& tr, Toks toks)
{
    Node n;
    n.toks = std::move(toks);
    return admittedAgain(e, n.toks, tr, [&](Program& out) { tr.node(n, out); });
}

} // namespace dialect::detail
