// The columns of a UNION, EXCEPT or INTERSECT: their type is the one of highest precedence among their
// branches' items, so a value of a lower type converts to the highest as it does where it is compared with it
// (a date beside a datetime is a datetime at midnight, a text beside a date the date it reads as, a text
// beside a number that number). Where the text settles every branch's type the conversion is written as the
// statement is translated; where a column decides one, the statement's ColumnTexts bind it when it runs. A
// value that stays as it is keeps its column's collation.

#include "dbaccess/dialect/translate/Binder.h"
#include "dbaccess/dialect/translate/OperatorTypes.h"
#include "dbaccess/dialect/translate/Translation.h"
#include "dbaccess/dialect/types/TypeFacts.h"

#include <map>
#include <set>

namespace dialect::detail {

namespace {

// One column of a set operation whose branches differ in type: each branch's item (its name and COLLATE
// clause left out) and its one part, empty where it has none (a NULL).
struct BranchColumn {
    size_t place = 0; // among the select list's items
    std::vector<Range> items;
    QStringList parts;
    // the first branch's column written alone, whose name the column keeps by an alias put at `aliasAt`
    // (past its COLLATE clause) should it be converted
    QString name;
    size_t aliasAt = 0;
};

// The columns of the set operation whose first SELECT is at `select`, up to `end`, whose branches differ in
// type.
std::vector<BranchColumn> mixedColumns(const Toks& t, size_t select, size_t end)
{
    const auto branches = branchItems(t, select, end);
    std::vector<BranchColumn> columns;
    if (branches.size() < 2)
        return columns;
    StatementTables tables(t);
    for (size_t i = 0; i < branches.front().size(); ++i) {
        BranchColumn c{i, {}, {}, {}, 0};
        for (const auto& items : branches) {
            if (items.size() != branches.front().size())
                return {};
            Range item = items[i];
            // (an empty token is a view's mark for the column's type)
            while (item.second > item.first + 1 && t[item.second - 1].text.isEmpty())
                --item.second;
            const size_t written = item.second;
            const QString name = selectItemName(t, &item);
            if (item.second - item.first > 2 && t[item.second - 2].is("COLLATE"))
                item.second -= 2;
            if (&items == &branches.front() && item.second == written &&
                (item.second == item.first + 1 ||
                 (item.second == item.first + 3 && t[item.first + 1].isOp("."))))
                std::tie(c.name, c.aliasAt) = std::pair(name, written);
            // a column is its table's, never the set operation's own of its name
            const QString own = item.second > item.first && t[item.second - 1].isName()
                                    ? tables.tableColumn(item, t[item.second - 1].text)
                                    : QString();
            const QStringList parts = own.isEmpty() ? expressionTypeParts(t, item.first, item.second)
                                                    : QStringList{QLatin1Char('n') + own};
            if (parts.size() > 1)
                break;
            c.items.push_back(item);
            c.parts << parts.value(0);
        }
        QStringList typed = c.parts;
        typed.removeAll(QString());
        typed.removeDuplicates();
        if (c.items.size() == branches.size() && typed.size() > 1)
            columns.push_back(std::move(c));
    }
    return columns;
}

std::vector<BranchColumn> mixedColumns(const Toks& t)
{
    std::vector<BranchColumn> columns;
    for (const auto& [select, end] : setOperations(t)) {
        std::vector<BranchColumn> found = mixedColumns(t, select, end);
        std::move(found.begin(), found.end(), std::back_inserter(columns));
    }
    return columns;
}

} // namespace

std::vector<Range> setOperations(const Toks& t)
{
    std::vector<Range> found;
    std::vector<size_t> opens;
    std::set<size_t> seen;
    for (size_t k = 0; k < t.size(); ++k) {
        if (t[k].isOp("(")) {
            opens.push_back(k);
        } else if (t[k].isOp(")")) {
            if (!opens.empty())
                opens.pop_back();
        } else if (t[k].is("UNION") || t[k].is("EXCEPT") || t[k].is("INTERSECT")) {
            const size_t start = opens.empty() ? 0 : opens.back() + 1;
            const size_t end = opens.empty() ? t.size() : matchParen(t, opens.back());
            if (end == npos || !seen.insert(start).second)
                continue;
            if (const size_t select = findTop(t, start, end, "SELECT"); select != npos && select < k)
                found.push_back({select, end});
        }
    }
    return found;
}

std::optional<Toks> branchValues(const Toks& t)
{
    std::map<size_t, ConversionAround> opens;
    std::map<size_t, Toks> closes;
    for (const BranchColumn& c : mixedColumns(t)) {
        bool deferred = false;
        const QString highest = settledType(c.parts, &deferred);
        for (size_t b = 0; b < c.items.size() && !deferred; ++b) {
            const QString own = settledType({c.parts[b]}, &deferred);
            const QString target = comparedConversion(own, highest);
            if (target.isEmpty())
                continue;
            const auto [from, to] = c.items[b];
            ConversionAround around = conversionAround(target, own, t[from].spaceBefore);
            closes[to].insert(closes[to].begin(), around.close.begin(), around.close.end());
            opens[from] = std::move(around);
        }
        if (!c.name.isEmpty() && (deferred || opens.count(c.items.front().first)))
            closes[c.aliasAt].insert(closes[c.aliasAt].end(), {word("AS"), quotedToken(c.name, true)});
    }
    if (closes.empty())
        return std::nullopt;
    Toks out;
    out.reserve(t.size() + 8 * opens.size());
    for (size_t k = 0; k <= t.size(); ++k) {
        if (const auto c = closes.find(k); c != closes.end())
            out.insert(out.end(), c->second.begin(), c->second.end());
        if (k == t.size())
            break;
        if (const auto o = opens.find(k); o != opens.end()) {
            out.insert(out.end(), o->second.open.begin(), o->second.open.end());
            Token first = t[k];
            first.spaceBefore = false;
            out.push_back(std::move(first));
            continue;
        }
        out.push_back(t[k]);
    }
    return out;
}

void branchOperands(const Toks& t, ColumnTexts& texts)
{
    for (const BranchColumn& c : mixedColumns(t)) {
        bool deferred = false;
        if (settledType(c.parts, &deferred); !deferred)
            continue; // written as the text was translated
        for (size_t b = 0; b < c.items.size(); ++b) {
            if (c.parts[b].isEmpty())
                continue;
            ColumnTexts::Slot slot;
            std::tie(slot.token, slot.end) = c.items[b];
            slot.compared = true;
            slot.bound = true;
            slot.ownType = c.parts[b];
            slot.valueType = c.parts.join(QLatin1Char('\n'));
            texts.places.push_back(std::move(slot));
        }
    }
}

std::vector<size_t> mixedBranchColumns(const Toks& t, size_t select)
{
    std::vector<size_t> places;
    for (const BranchColumn& c : mixedColumns(t, select, t.size()))
        places.push_back(c.place);
    return places;
}

} // namespace dialect::detail
