// CROSS APPLY and OUTER APPLY. SQLite has no lateral join, but a table-valued function in FROM may take the
// columns of the tables before it as arguments: APPLY of a function is a join on it (OUTER: a LEFT JOIN that
// keeps the row without one), and APPLY of a derived table a join on json_each of its rows for the outer row,
// made into one JSON array, its columns read back by their places.

#include "dbaccess/dialect/errors/Errors.h"
#include "dbaccess/dialect/translate/Translation.h"

#include <optional>

namespace dialect::detail {

size_t selectListStart(const Toks& t, size_t k, size_t to)
{
    while (k < to && (t[k].is("DISTINCT") || t[k].is("ALL")))
        ++k;
    if (k < to && t[k].is("TOP")) {
        const size_t close = k + 1 < to && t[k + 1].isOp("(") ? matchParen(t, k + 1) : k + 1;
        k = close == npos ? to : close + 1;
        while (k < to && t[k].isOneOf({"PERCENT", "WITH", "TIES"}))
            ++k;
    }
    return std::min(k, to);
}

Range selectListRange(const Toks& t, size_t select, size_t end)
{
    const size_t k = selectListStart(t, select + 1, end);
    return {k, levelStop(t, k, end, [](const Token& x) {
                return x.isOneOf(
                    {"FROM", "WHERE", "UNION", "EXCEPT", "INTERSECT", "GROUP", "ORDER", "INTO", "LIMIT"});
            })};
}

std::optional<QStringList> selectedNames(const Toks& t, size_t select, size_t end)
{
    const auto [k, listEnd] = selectListRange(t, select, end);
    QStringList names;
    for (const Range& item : splitCommas(t, k, listEnd)) {
        const auto [a, b] = item;
        if (b <= a)
            return std::nullopt;
        const size_t as = findTop(t, a, b, "AS");
        if (as != npos && as + 2 == b && (t[as + 1].isName() || t[as + 1].kind == Token::String))
            names << t[as + 1].text;
        else if (b - a >= 3 && t[a + 1].isOp("=") && t[a].isName())
            names << t[a].text;
        else if (t[b - 1].isOp("*"))
            return std::nullopt;
        else if (t[b - 1].isName() && (b - a == 1 || t[b - 2].isOp(".") || t[b - 2].isName() ||
                                       t[b - 2].isOp(")") || t[b - 2].kind != Token::Op))
            names << t[b - 1].text;
        else
            return std::nullopt;
    }
    return names;
}

bool endsSource(const Token& t)
{
    if (t.kind != Token::Word)
        return t.kind != Token::Quoted;
    return t.isOneOf({"WHERE", "JOIN", "INNER", "LEFT", "RIGHT", "FULL", "CROSS", "OUTER", "ORDER", "GROUP",
                      "UNION", "LIMIT", "HAVING", "EXCEPT", "INTERSECT", "ON", "WINDOW"});
}

namespace {

// An APPLY of a derived table as read: where it stands, its alias, the names the statement reads its columns
// by and the derived table's own names of them.
struct AppliedTable {
    bool outer = false;
    size_t open = 0;  // the derived table's bracket
    size_t close = 0; // and its closing one
    size_t end = 0;   // past the alias and column list
    Token alias;
    QStringList names;
    QStringList
        own; // which json_array reads; a column list is written as a common table expression's inside it
};

// Reads the APPLY at k; nullopt when its columns have no names.
std::optional<AppliedTable> readApplied(const Toks& t, size_t k)
{
    AppliedTable a;
    a.outer = t[k].is("OUTER");
    a.open = k + 2;
    a.close = matchParen(t, a.open);
    if (a.close == npos)
        return std::nullopt;
    size_t end = a.close + 1;
    if (end < t.size() && t[end].is("AS"))
        ++end;
    if (end >= t.size() || !t[end].isName() || endsSource(t[end]))
        return std::nullopt;
    a.alias = t[end++];
    if (end < t.size() && t[end].isOp("(")) {
        const size_t listClose = matchParen(t, end);
        if (listClose == npos)
            return std::nullopt;
        for (const Range& r : splitCommas(t, end + 1, listClose)) {
            if (r.second != r.first + 1 || !t[r.first].isName())
                return std::nullopt;
            a.names << t[r.first].text;
        }
        end = listClose + 1;
    }
    a.end = end;
    const size_t open = a.open;
    if (t[open + 1].is("WITH") && open + 3 < a.close && t[open + 2].isName() && t[open + 3].isOp("(")) {
        const size_t listClose = matchParen(t, open + 3);
        for (const Range& r : splitCommas(t, open + 4, listClose == npos ? open + 4 : listClose))
            if (r.second == r.first + 1 && t[r.first].isName())
                a.own << t[r.first].text;
        if (a.names.isEmpty())
            a.names = a.own;
    } else if (t[open + 1].is("VALUES")) {
        for (qsizetype i = 0; i < a.names.size(); ++i)
            a.own << QStringLiteral("column%1").arg(i + 1);
    } else if (const std::optional<QStringList> selected = selectedNames(t, open + 1, a.close)) {
        a.own = *selected;
        if (a.names.isEmpty())
            a.names = a.own;
    }
    if (a.names.isEmpty() || a.own.size() != a.names.size())
        return std::nullopt;
    a.alias.spaceBefore = true;
    return a;
}

// The join on json_each of the derived table's rows, made into one JSON array.
Toks appliedJoin(const Toks& t, const AppliedTable& a)
{
    Toks w;
    if (a.outer)
        w.push_back(word("LEFT"));
    w.insert(w.end(), {word("JOIN"), raw(QStringLiteral("json_each")), op("("), op("("),
                       word("SELECT", false), raw(QStringLiteral("json_group_array")), op("("),
                       raw(QStringLiteral("json_array"), false), op("(")});
    // a binary or float value goes as an object of its bytes' digits, which no other value is in the array
    for (const QString& n : a.own) {
        w.insert(w.end(),
                 {raw(QStringLiteral("tsql_carried"), false), op("("), quotedToken(n, false), op(")")});
        w.push_back(op(","));
    }
    w.back() = op(")");
    w.insert(w.end(), {op(")"), word("FROM"), op("(", true)});
    appendRange(w, t, a.open + 1, a.close);
    w.insert(w.end(), {op(")"), op(")"), op(")"), word("AS")});
    w.push_back(a.alias);
    if (a.outer)
        w.insert(w.end(), {word("ON"), raw(QStringLiteral("1"))});
    return w;
}

// The read of the applied table's column at place i, from the row's array.
Toks appliedColumn(const Token& alias, qsizetype i)
{
    Token at = alias;
    at.spaceBefore = false;
    const QString path = QStringLiteral("$[%1]").arg(i);
    const auto call = [&](const char* function) {
        const Token f = word(function);
        Token place = str(path);
        place.spaceBefore = true;
        return Toks{f, op("("), at, op("."), raw(QStringLiteral("value"), false), op(","), place, op(")")};
    };
    Toks r{op("(", true), word("CASE", false)};
    const Toks type = call("json_type");
    const Toks value = call("json_extract");
    r.insert(r.end(), type.begin(), type.end());
    r.insert(r.end(), {word("WHEN"), str(QStringLiteral("object")), word("THEN"),
                       raw(QStringLiteral("tsql_uncarried")), op("(")});
    r.insert(r.end(), value.begin(), value.end());
    r.insert(r.end(), {op(")"), word("ELSE")});
    r.insert(r.end(), value.begin(), value.end());
    r.insert(r.end(), {word("END"), op(")")});
    return r;
}

// [CROSS|OUTER] APPLY (SELECT ... | VALUES ...) [AS] alias [(columns)] at k: a join on json_each of the
// derived table's rows; the statement's reads of its columns (alias.c, or c alone) read them from the row's
// array. False with ctx failed when its columns have no names.
bool applyDerived(Toks& t, size_t k, Ctx& ctx)
{
    const std::optional<AppliedTable> a = readApplied(t, k);
    if (!a) {
        return ctx.fail(errors::notOnEmbeddedEngine(
            QStringLiteral("APPLY of a derived table whose columns are not named")));
    }
    const Toks w = appliedJoin(t, *a);
    const auto placeOf = [&](const QString& name) {
        for (qsizetype n = 0; n < a->names.size(); ++n)
            if (sameName(a->names[n], name))
                return n;
        return qsizetype(-1);
    };
    Toks out;
    out.reserve(t.size() + w.size());
    for (size_t i = 0; i < t.size(); ++i) {
        if (i == k) {
            out.insert(out.end(), w.begin(), w.end());
            i = a->end - 1;
            continue;
        }
        const Token& x = t[i];
        // alias.c, or c alone (a column of another table's of that name would have made it ambiguous)
        qsizetype column = -1;
        size_t count = 1;
        if (x.isName() && sameName(x.text, a->alias.text) && i + 2 < t.size() && t[i + 1].isOp(".") &&
            t[i + 2].isName()) {
            column = placeOf(t[i + 2].text);
            count = 3;
        } else if (x.isName() && !(i > 0 && (t[i - 1].isOp(".") || t[i - 1].is("AS"))) &&
                   !(i + 1 < t.size() && (t[i + 1].isOp("(") || t[i + 1].isOp(".")))) {
            column = placeOf(x.text);
        }
        if (column >= 0) {
            Toks r = appliedColumn(a->alias, column);
            r.front().spaceBefore = x.spaceBefore;
            out.insert(out.end(), r.begin(), r.end());
            i += count - 1;
            continue;
        }
        out.push_back(x);
    }
    t = std::move(out);
    return true;
}

} // namespace

Toks rewriteApply(Toks t, Ctx& ctx)
{
    for (size_t k = 0; k + 1 < t.size(); ++k) {
        if (!(t[k].is("CROSS") || t[k].is("OUTER")) || !t[k + 1].is("APPLY"))
            continue;
        const bool outer = t[k].is("OUTER");
        size_t at = k + 2;
        // name [. name] ( arguments ) [AS] [alias]
        while (at + 1 < t.size() && t[at].isName() && t[at + 1].isOp("."))
            at += 2;
        if (at == k + 2 && at + 1 < t.size() && t[at].isOp("(") &&
            t[at + 1].isOneOf({"SELECT", "VALUES", "WITH"})) {
            if (!applyDerived(t, k, ctx))
                return t;
            continue;
        }
        if (at + 1 >= t.size() || !t[at].isName() || !t[at + 1].isOp("(")) {
            ctx.fail(errors::notOnEmbeddedEngine(QStringLiteral("APPLY of a derived table or subquery")));
            return t;
        }
        size_t end = matchParen(t, at + 1);
        if (end == npos)
            return t;
        ++end;
        if (end < t.size() && t[end].is("AS"))
            ++end;
        if (end < t.size() && !endsSource(t[end]))
            ++end;
        Token join = t[k];
        join.text = QStringLiteral("JOIN");
        join.setUpper(join.text);
        t[k + 1] = join;
        if (outer) {
            t[k].text = QStringLiteral("LEFT");
            t[k].setUpper(t[k].text);
            t.insert(t.begin() + long(end), {word("ON"), raw(QStringLiteral("1"))});
        } else {
            t.erase(t.begin() + long(k));
        }
    }
    return t;
}

} // namespace dialect::detail
