// The expressions of a statement's WITH and their queries' shapes, as a change through one reads them.

#include "dbaccess/dialect/translate/CommonTableShapes.h"

namespace dialect::detail {

namespace {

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

} // namespace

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

const CommonTable* namedCommonTable(const std::vector<CommonTable>& ctes, const QString& name)
{
    for (const CommonTable& c : ctes)
        if (!c.derived && sameName(c.name, name))
            return &c;
    return nullptr;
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
    const auto items = splitCommas(t, selectListStart(t, select + 1, s.fromAt), s.fromAt);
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

} // namespace dialect::detail
