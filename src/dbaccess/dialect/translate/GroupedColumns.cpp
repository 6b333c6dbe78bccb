// A grouped query names a column in its select list or HAVING only inside an aggregate or when the GROUP BY
// names it (8120, 8121); SQLite would answer with an arbitrary row's value. Read before anything is rewritten.
// A column is taken as grouped when its name appears anywhere in the GROUP BY, so no query the server runs
// is refused; in a nested query only the columns of its own tables are looked at (any other may be an outer
// reference, a constant of the group).

#include "dbaccess/dialect/translate/GroupingSets.h"

#include <optional>

namespace dialect::detail {

namespace {

// Whether an aggregate is called at k (not over a window) in [k, to).
bool groupingAggregate(const Toks& t, size_t k, size_t to)
{
    if (!isAggregate(t, k, to))
        return false;
    const size_t close = matchParen(t, k + 1);
    return close != npos && !(close + 1 < to && t[close + 1].is("OVER"));
}

// Where the part of [k, to) that names no column of the group ends: an aggregate's call, a subquery, a
// window, a type or a date part written as a word; k when none starts there.
size_t skipped(const Toks& t, size_t k, size_t to)
{
    const Token& x = t[k];
    const auto closeOf = [&](size_t open) { return std::min(matchParen(t, open), to - 1) + 1; };
    if (x.isOp("(") && k + 1 < to && t[k + 1].is("SELECT"))
        return closeOf(k);
    if (x.kind == Token::Word && k + 1 < to && t[k + 1].isOp("(")) {
        if (isAggregate(t, k, to))
            return closeOf(k + 1);
        // the first argument of these is a type or a date part, never a column
        static constexpr ListedWord kWordFirst[] = {"CONVERT",  "TRY_CONVERT", "DATEADD", "DATEDIFF",
                                                    "DATEPART", "DATENAME"};
        for (const ListedWord w : kWordFirst)
            if (x.is(w) && k + 2 < to)
                return k + 3;
    }
    if (x.is("OVER") && k + 1 < to && t[k + 1].isOp("("))
        return closeOf(k + 1);
    if (x.is("WITHIN") && k + 2 < to && t[k + 1].is("GROUP") && t[k + 2].isOp("("))
        return closeOf(k + 2);
    if ((x.is("AS") || x.is("COLLATE") || x.is("FOR") || x.is("USING")) && k + 1 < to)
        return k + 2; // CAST's type, a collation's name, NEXT VALUE FOR's sequence
    return k;
}

// A word that is a value of the session, never a column.
bool valueWord(const Token& x)
{
    for (const char* w : {"NULL", "CURRENT_TIMESTAMP", "CURRENT_USER", "SESSION_USER", "SYSTEM_USER", "USER",
                          "DEFAULT"})
        if (x.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The expression of a select list's item without its alias.
Range itemValue(const Toks& t, Range item)
{
    auto [from, to] = item;
    if (to - from >= 3 && t[from].isName() && t[from + 1].isOp("="))
        return {from + 2, to};
    if (to - from >= 3 && t[to - 2].is("AS"))
        return {from, to - 2};
    if (to - from >= 2 && t[to - 1].isName() && !t[to - 1].is("END") &&
        (t[to - 2].kind != Token::Op || t[to - 2].isOp(")")) && !t[to - 2].is("COLLATE"))
        return {from, to - 1};
    return item;
}

struct Ungrouped {
    size_t at = npos; // the column's name
    QString qualifier;
};

// The first column of [from, to) outside aggregates whose name the GROUP BY does not hold; `own`: the
// query's sources, of which alone a nested query's columns are looked at.
Ungrouped ungroupedIn(const Toks& t, size_t from, size_t to, const QStringList& grouped,
                      const std::vector<Source>* own)
{
    for (size_t k = from; k < to;) {
        if (const size_t next = skipped(t, k, to); next != k) {
            k = next;
            continue;
        }
        const Token& x = t[k];
        const bool name =
            (x.kind == Token::Quoted || (x.kind == Token::Word && !isKeyword(x, Keyword(~0u)) && !valueWord(x))) &&
            !(k > from && t[k - 1].isOp("."));
        if (!name) {
            ++k;
            continue;
        }
        size_t last = k;
        while (last + 2 < to && t[last + 1].isOp(".") && t[last + 2].isName())
            last += 2;
        const size_t end = last + 1;
        if (end < to && t[end].isOp("(")) { // a function's name
            k = end;
            continue;
        }
        const QString qualifier = last > k ? t[last - 2].text : QString();
        bool ours = !own;
        if (own && !qualifier.isEmpty())
            for (const Source& s : *own)
                ours = ours || sameName(s.alias.isEmpty() ? s.name : s.alias, qualifier);
        if (ours && !grouped.contains(t[last].text, Qt::CaseInsensitive))
            return {last, qualifier};
        k = end;
    }
    return {};
}

QString shownColumn(const Toks& t, const Ungrouped& u, const std::vector<Source>& sources)
{
    QString table;
    for (const Source& s : sources)
        if (u.qualifier.isEmpty() ? sources.size() == 1
                                  : sameName(s.alias.isEmpty() ? s.name : s.alias, u.qualifier))
            table = s.name;
    if (table.isEmpty())
        table = u.qualifier;
    return table.isEmpty() ? t[u.at].text : table + QLatin1Char('.') + t[u.at].text;
}

} // namespace

std::optional<SqlError> ungroupedColumn(const Toks& t, size_t from, size_t to)
{
    for (size_t k = from; k < to; ++k) {
        if (!t[k].is("SELECT"))
            continue;
        const QuerySpec q = specAt(t, k, to);
        if (q.listEnd <= q.list)
            continue;
        const auto items = splitCommas(t, q.list, q.listEnd);
        bool aggregated = q.group != npos;
        for (size_t j = q.list; j < q.listEnd && !aggregated;) {
            if (t[j].isOp("(") && j + 1 < q.listEnd && t[j + 1].is("SELECT")) {
                j = std::min(matchParen(t, j), q.listEnd - 1) + 1;
                continue;
            }
            aggregated = groupingAggregate(t, j, q.listEnd);
            ++j;
        }
        if (!aggregated)
            continue;
        QStringList grouped;
        const size_t tail = std::min({q.order, q.tail, q.end});
        for (size_t j = q.group + 2; q.group != npos && j < std::min(q.having, tail); ++j)
            if (t[j].isName())
                grouped << t[j].text;
        const std::vector<Source> sources =
            q.from == npos ? std::vector<Source>()
                           : fromSources(t, q.from + 1, std::min({q.where, q.group, q.having, tail}));
        const bool nested = k > 0 && t[k - 1].isOp("(");
        for (const Range& item : items) {
            const Range value = itemValue(t, item);
            const Ungrouped u = ungroupedIn(t, value.first, value.second, grouped, nested ? &sources : nullptr);
            if (u.at != npos)
                return errors::ungroupedColumn(shownColumn(t, u, sources), false);
        }
        if (q.having != npos) {
            const Ungrouped u = ungroupedIn(t, q.having + 1, tail, grouped, nested ? &sources : nullptr);
            if (u.at != npos)
                return errors::ungroupedColumn(shownColumn(t, u, sources), true);
        }
    }
    return std::nullopt;
}

} // namespace dialect::detail
