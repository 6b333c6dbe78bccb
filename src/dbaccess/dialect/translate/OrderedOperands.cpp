// Comparisons, ORDER BY items and MIN/MAX over amounts past a double. Such an amount is a blob, which SQLite
// orders after every number and by its bytes; the layer's functions (functions/ExactOrder.cpp) order by the
// exact value. Whether an operand may hold one depends on its columns' declared types, known when the
// statement runs: the places are found once here, and written anew only when a type says so, so that
// integers, short decimals, texts and dates keep SQLite's own comparisons and indexes.

#include "dbaccess/dialect/translate/Binder.h"
#include "dbaccess/dialect/translate/GroupingSets.h"

#include <optional>

namespace dialect::detail {

namespace {

// Whether the ORDER BY at k orders a compound SELECT, whose items SQLite takes only as its columns.
bool ordersCompound(const Toks& t, size_t k)
{
    const size_t at = levelStopBack(t, 0, k, [](const Token& x) {
        return x.isOneOf({"UNION", "EXCEPT", "INTERSECT"});
    });
    return at != npos && !t[at].isOp("(");
}

// The items of the ORDER BY list whose BY is at `by`, without ASC, DESC, NULLS FIRST/LAST or COLLATE.
std::vector<Range> orderItems(const Toks& t, size_t by)
{
    const size_t end = levelStop(t, by + 1, t.size(), [](const Token& x) {
        return x.isOp(";") || x.isOneOf({"LIMIT", "OFFSET", "HAVING", "UNION", "EXCEPT", "INTERSECT", "FOR",
                                         "OPTION", "ROWS", "RANGE", "GROUPS", "FETCH"});
    });
    std::vector<Range> items;
    for (auto [start, stop] : splitCommas(t, by + 1, end)) {
        for (;;) {
            if (stop > start && (t[stop - 1].is("ASC") || t[stop - 1].is("DESC")))
                --stop;
            else if (stop > start + 1 && (t[stop - 2].is("NULLS") || t[stop - 2].is("COLLATE")))
                stop -= 2;
            else
                break;
        }
        if (stop > start)
            items.push_back({start, stop});
    }
    return items;
}

// The plain items of the GROUP BY list that starts at `first`; none where it groups by sets (ROLLUP, CUBE,
// GROUPING SETS, ALL).
std::vector<Range> groupItems(const Toks& t, size_t first)
{
    const size_t end = levelStop(t, first, t.size(), [](const Token& x) {
        return x.isOp(";") || x.isOneOf({"HAVING", "ORDER", "UNION", "EXCEPT", "INTERSECT", "OPTION",
                                         "WINDOW", "LIMIT", "WITH"});
    });
    std::vector<Range> items = splitCommas(t, first, end);
    for (const Range& item : items)
        if (item.first >= item.second || t[item.first].isOneOf({"ROLLUP", "CUBE", "GROUPING", "ALL"}) ||
            t[item.first].isOp("("))
            return {};
    return items;
}

// The DISTINCT at `distinct`'s select list end and where its query ends (where a GROUP BY would go), when the
// query has none and the list no `*`: a compound's branch, a query grouped or with aggregates, have none.
std::optional<std::pair<size_t, size_t>> distinctPlace(const Toks& t, size_t distinct)
{
    const QuerySpec q = specAt(t, distinct - 1, t.size());
    if (q.into != npos || q.from == npos || q.group != npos || q.having != npos ||
        (q.end < t.size() && t[q.end].isOneOf({"UNION", "EXCEPT", "INTERSECT"})))
        return std::nullopt;
    const size_t end = levelStop(t, q.from, q.end, [](const Token& x) {
        return x.isOneOf({"ORDER", "OPTION", "FOR", "LIMIT"});
    });
    const size_t other = levelStop(t, distinct + 1, end, [](const Token& x) {
        return x.isOp("*") || x.isOneOf({"MIN", "MAX", "COUNT", "SUM", "AVG", "OVER"});
    });
    if (other != end)
        return std::nullopt;
    return std::make_pair(q.from, end);
}

// The items of the select list of the query whose ORDER BY is at k.
std::vector<Range> selectItems(const Toks& t, size_t k)
{
    const size_t select = owningSelect(t, 0, k);
    if (select == npos)
        return {};
    const QuerySpec q = specAt(t, select, k);
    return splitCommas(t, q.list, q.listEnd);
}

// An item's expression, without its alias.
Range unaliased(const Toks& t, Range item)
{
    if (item.second >= item.first + 3 && t[item.second - 2].is("AS"))
        item.second -= 2;
    return item;
}

// The expression of the select-list item an ORDER BY item [from, to) names: by its alias, or by its place
// (then `copied`: SQLite takes a place only as a term of its own, so the expression is written there).
std::optional<Range> namedItem(const Toks& t, size_t k, Range term, bool* copied)
{
    *copied = false;
    if (term.second != term.first + 1)
        return std::nullopt;
    const Token& name = t[term.first];
    const std::vector<Range> items = selectItems(t, k);
    if (name.kind == Token::Number) {
        bool number = false;
        const int place = name.text.toInt(&number);
        if (!number || place < 1 || size_t(place) > items.size())
            return std::nullopt;
        const Range item = unaliased(t, items[size_t(place) - 1]);
        // an aggregate written again would not be the one the list computes exactly
        for (size_t j = item.first; j < item.second; ++j)
            if (t[j].isOp("*") || t[j].is("MIN") || t[j].is("MAX") || t[j].is("SELECT"))
                return std::nullopt;
        *copied = true;
        return item;
    }
    for (const Range& item : items)
        if (item.second >= item.first + 3 && t[item.second - 2].is("AS") &&
            sameName(t[item.second - 1].text, name.text))
            return unaliased(t, item);
    return std::nullopt;
}

bool anyTyped(const std::vector<QString>& types)
{
    return std::any_of(types.begin(), types.end(), [](const QString& s) { return !s.isEmpty(); });
}

// `SELECT MIN(a), MAX(a) [AS] x ... FROM t [[AS] alias]`, each item a call of `extremes` over a column: the
// FROM's place, else 0.
size_t extremesAlone(const Toks& t, const std::vector<ColumnTexts::Ordered>& extremes)
{
    if (extremes.size() < 2 || !t[0].is("SELECT"))
        return 0;
    const auto name = [&](size_t k) { return k < t.size() && t[k].isName() && !isKeyword(t[k], EndsName); };
    size_t k = 1;
    for (size_t i = 0; i < extremes.size(); ++i) {
        const ColumnTexts::Ordered& o = extremes[i];
        if (o.kind != ColumnTexts::Ordered::Extreme || o.a != k || o.d != o.c + 1 || o.b != o.a + 2 ||
            !(o.c == o.b + 1 || (o.c == o.b + 3 && t[o.b + 1].isOp("."))) || !name(o.b) || !name(o.c - 1))
            return 0;
        k = o.d;
        if (k < t.size() && t[k].is("AS"))
            ++k;
        if (name(k))
            ++k;
        const bool last = i + 1 == extremes.size();
        if (k >= t.size() || !(last ? t[k].is("FROM") : t[k].isOp(",")))
            return 0;
        ++k;
    }
    const size_t from = k - 1;
    if (!name(k))
        return 0;
    if (k + 2 < t.size() && t[k + 1].isOp(".") && name(k + 2))
        k += 2;
    ++k;
    if (k < t.size() && t[k].is("AS"))
        ++k;
    if (name(k))
        ++k;
    while (k < t.size() && t[k].isOp(";"))
        ++k;
    return k == t.size() ? from : 0;
}

} // namespace

void orderedOperands(const Toks& t, ColumnTexts& texts)
{
    const bool any = std::any_of(t.begin(), t.end(), [](const Token& x) {
        return x.isOp("<") || x.isOp(">") || x.isOp("<=") || x.isOp(">=") || x.is("BETWEEN") ||
               x.is("ORDER") || x.is("MIN") || x.is("MAX") || x.is("GROUP") || x.is("DISTINCT");
    });
    if (!any)
        return;
    // Places first, then the operands' types at once (they share the statement's tables); outer places
    // before inner ones, so that what goes before a place at the same token nests right.
    std::vector<ColumnTexts::Ordered> found;
    std::vector<Range> operands;
    const auto add = [&](ColumnTexts::Ordered::Kind kind, std::initializer_list<size_t> at,
                         std::initializer_list<Range> ranges) {
        ColumnTexts::Ordered o;
        o.kind = kind;
        size_t* places[] = {&o.a, &o.b, &o.c, &o.d, &o.e};
        size_t i = 0;
        for (const size_t k : at)
            *places[i++] = k;
        operands.insert(operands.end(), ranges);
        o.types.resize(ranges.size());
        found.push_back(std::move(o));
    };
    // the range comparisons and BETWEENs the binder finds, a collation given to an operand aside
    for (const BoundNode& n : boundPredicates(t)) {
        const std::vector<BoundNode>& o = n.children;
        const Token& x = t[n.op];
        if (n.kind == BoundNode::Compare && (x.isOp("<") || x.isOp(">") || x.isOp("<=") || x.isOp(">=")) &&
            o[0].range.second == n.op && o[1].range.second == n.range.second)
            add(ColumnTexts::Ordered::Compare, {o[0].range.first, n.op, n.range.second},
                {o[0].range, o[1].range});
        else if (n.kind == BoundNode::Between && o[1].range.second < t.size() &&
                 t[o[1].range.second].is("AND") && o[2].range.second == n.range.second)
            add(ColumnTexts::Ordered::Between,
                {o[0].range.first, o[0].range.second, n.op, o[1].range.second, n.range.second},
                {o[0].range, o[1].range, o[2].range});
    }
    for (size_t k = 0; k + 1 < t.size(); ++k) {
        if (!t[k].is("ORDER") || !t[k + 1].is("BY") || ordersCompound(t, k))
            continue;
        for (const Range& item : orderItems(t, k + 1)) {
            bool copied = false;
            const auto named = namedItem(t, k, item, &copied);
            if (copied)
                add(ColumnTexts::Ordered::Sort, {item.first, item.second, named->first, named->second},
                    {*named});
            else if (t[item.first].kind != Token::Number)
                add(ColumnTexts::Ordered::Sort, {item.first, item.second}, {named.value_or(item)});
        }
    }
    for (size_t k = 0; k + 1 < t.size(); ++k)
        if (t[k].is("SELECT") && t[k + 1].is("DISTINCT"))
            if (const auto place = distinctPlace(t, k + 1)) {
                std::vector<Range> items = splitCommas(t, k + 2, place->first);
                for (Range& item : items)
                    item = unaliased(t, item);
                add(ColumnTexts::Ordered::Distinct, {k + 1, place->first, place->second}, {});
                operands.insert(operands.end(), items.begin(), items.end());
                found.back().types.resize(items.size());
            }
    for (size_t k = 0; k + 1 < t.size(); ++k)
        if (t[k].is("GROUP") && t[k + 1].is("BY"))
            for (const Range& item : groupItems(t, k + 2))
                add(ColumnTexts::Ordered::Group, {item.first, item.second}, {item});
    for (size_t k = 0; k + 1 < t.size(); ++k) {
        if (!(t[k].is("MIN") || t[k].is("MAX")) || !t[k + 1].isOp("(") || (k > 0 && t[k - 1].isOp(".")))
            continue;
        const size_t close = matchParen(t, k + 1);
        if (close == npos)
            continue;
        size_t first = k + 2;
        if (first < close && (t[first].is("DISTINCT") || t[first].is("ALL")))
            ++first;
        if (first >= close || splitCommas(t, first, close).size() != 1)
            continue;
        size_t end = close + 1;
        if (end < t.size() && t[end].is("OVER")) {
            if (end + 1 < t.size() && t[end + 1].isOp("(")) {
                const size_t over = matchParen(t, end + 1);
                if (over == npos)
                    continue;
                end = over + 1;
            } else {
                end += 2; // a window's name
            }
        }
        add(ColumnTexts::Ordered::Extreme, {k, first, close, std::min(end, t.size())}, {{first, close}});
    }
    if (found.empty())
        return;
    const std::vector<QString> types = comparedTypeTexts(t, operands, &texts.orderedTables);
    size_t at = 0;
    for (ColumnTexts::Ordered& o : found) {
        for (QString& type : o.types)
            type = types[at++];
        if (anyTyped(o.types))
            texts.ordered.push_back(std::move(o));
    }
    texts.extremesFrom = extremesAlone(t, texts.ordered);
}

std::shared_ptr<ColumnTexts> withOrderedOperands(const Toks& t, std::shared_ptr<ColumnTexts> texts)
{
    ColumnTexts found;
    orderedOperands(t, found);
    if (found.ordered.empty())
        return texts;
    if (!texts)
        texts = std::make_shared<ColumnTexts>();
    texts->ordered = std::move(found.ordered);
    texts->orderedTables = std::move(found.orderedTables);
    texts->extremesFrom = found.extremesFrom;
    return texts;
}

} // namespace dialect::detail
