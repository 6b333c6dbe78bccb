// The columns of a UNION, EXCEPT or INTERSECT: their type is the one of highest precedence among their
// branches' items, so a value of a lower type converts to the highest when the statement runs as it does
// where it is compared with it (a date beside a datetime is a datetime at midnight, a text beside a date the
// date it reads as, a text beside a number that number). The branches' items at one place are written
// tsql_branch_value(item, place, part...), their parts as expressionTypeParts writes them, each followed by
// the column's collation (collateComputedTexts), which SQLite gives no function's result.

#include "dbaccess/dialect/translate/ImplicitCollation.h"
#include "dbaccess/dialect/translate/OperatorTypes.h"
#include "dbaccess/dialect/translate/Translation.h"

#include <algorithm>
#include <set>

namespace dialect::detail {

namespace {

// One column of a set operation: each branch's item (its name left out) and its one part, where it has one
// (a NULL has none).
struct BranchColumn {
    std::vector<Range> items;
    std::vector<size_t> ends; // past the item's COLLATE clause, which stays outside the call
    std::vector<QString> parts;
    QString name; // the first branch's column written alone, whose name the column keeps by an alias
};

// The columns of the set operation whose first SELECT is at `select`, up to `end`, whose branches may differ
// in type.
std::vector<BranchColumn> dateColumns(const Toks& t, size_t select, size_t end)
{
    const auto branches = branchItems(t, select, end);
    std::vector<BranchColumn> columns;
    if (branches.size() < 2)
        return columns;
    StatementTables tables(t);
    for (size_t i = 0; i < branches.front().size(); ++i) {
        BranchColumn c;
        bool dates = true;
        for (const auto& items : branches) {
            if (i >= items.size() || items.size() != branches.front().size())
                return {};
            Range item = items[i];
            const QString name = selectItemName(t, &item);
            const size_t written = item.second;
            if (item.second - item.first > 2 && t[item.second - 2].is("COLLATE"))
                item.second -= 2;
            const bool column =
                item == items[i] && (item.second == item.first + 1 ||
                                     (item.second == item.first + 3 && t[item.first + 1].isOp(".")));
            if (&items == &branches.front() && column)
                c.name = name;
            // a column is its table's, never the set operation's own of its name
            const QString own = item.second > item.first && t[item.second - 1].isName()
                                    ? tables.tableColumn(item, t[item.second - 1].text)
                                    : QString();
            const QStringList parts = own.isEmpty() ? expressionTypeParts(t, item.first, item.second)
                                                    : QStringList{QLatin1Char('n') + own};
            if (parts.size() > 1) {
                dates = false;
                break;
            }
            c.items.push_back(item);
            c.ends.push_back(written);
            c.parts.push_back(parts.isEmpty() ? QString() : parts.front());
        }
        QStringList typed;
        for (const QString& part : c.parts)
            if (!part.isEmpty() && !typed.contains(part))
                typed << part;
        if (dates && typed.size() > 1)
            columns.push_back(std::move(c));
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
    struct Wrap {
        Range item;
        size_t end;   // past its COLLATE clause
        size_t place; // among the column's parts
        const BranchColumn* column;
        bool first;
    };
    std::vector<BranchColumn> columns;
    for (const auto& [select, end] : setOperations(t)) {
        std::vector<BranchColumn> found = dateColumns(t, select, end);
        std::move(found.begin(), found.end(), std::back_inserter(columns));
    }
    if (columns.empty())
        return std::nullopt;
    std::vector<Wrap> wraps;
    for (const BranchColumn& c : columns)
        for (size_t b = 0, place = 0; b < c.items.size(); ++b)
            if (!c.parts[b].isEmpty())
                wraps.push_back({c.items[b], c.ends[b], place++, &c, b == 0});
    std::sort(wraps.begin(), wraps.end(), [](const Wrap& a, const Wrap& b) { return a.item < b.item; });
    ImplicitCollations collations(t);
    Toks out;
    out.reserve(t.size() + 8 * wraps.size());
    size_t at = 0;
    for (const Wrap& w : wraps) {
        if (w.item.first < at)
            continue; // inside an item already wrapped
        out.insert(out.end(), t.begin() + qsizetype(at), t.begin() + qsizetype(w.item.first));
        Token f = raw(QStringLiteral("tsql_branch_value"), t[w.item.first].spaceBefore);
        out.insert(out.end(), {f, op("(")});
        out.insert(out.end(), t.begin() + qsizetype(w.item.first), t.begin() + qsizetype(w.item.second));
        out.insert(out.end(), {op(","), numberToken(QString::number(w.place))});
        for (const QString& part : w.column->parts)
            if (!part.isEmpty())
                out.insert(out.end(), {op(","), str(part)});
        out.push_back(op(")"));
        out.insert(out.end(), t.begin() + qsizetype(w.item.second), t.begin() + qsizetype(w.end));
        if (w.end == w.item.second) { // a column, in its own collation
            const QString own = collations.active() ? collations.of(w.item.first, w.item.second).name
                                                    : databaseCollation();
            if (!own.isEmpty())
                out.insert(out.end(), {word("COLLATE"), raw(own)});
        }
        at = w.end;
        if (w.first && !w.column->name.isEmpty())
            out.insert(out.end(), {word("AS"), quotedToken(w.column->name, true)});
    }
    out.insert(out.end(), t.begin() + qsizetype(at), t.end());
    return out;
}

} // namespace dialect::detail
