// Grouping sets, a query form of SQL Server that SQLite lacks (the others are in QueryForms.cpp), written as
// forms it has before the tokens are rewritten.
//
// Grouping sets: a GROUP BY with ROLLUP, CUBE, GROUPING SETS or WITH ROLLUP / CUBE is one query per grouping
// set over the same rows, joined by UNION ALL, each with the expressions its set leaves out as NULL and
// GROUPING() of them 1; a query around them takes the select list's names, ORDER BY, TOP and INTO. Without
// ORDER BY a ROLLUP's rows come as the server's stream aggregate gives them: each group's rows, then its
// subtotal, the grand total last.

#include "dbaccess/dialect/translate/GroupingSets.h"

#include <algorithm>
#include <string_view>

namespace dialect::detail {

namespace {

using SetMask = quint64;
constexpr size_t kMostGroupingSets = 4096;
constexpr size_t kMostGroupingExpressions = 64;

} // namespace

Token nameToken(const QString& text, bool space)
{
    Token t = raw(text, space);
    t.setUpper(text.toUpper());
    return t;
}

namespace {

Token valueToken(qint64 n, bool space)
{
    return madeToken(Token::Number, QString::number(n), space);
}

} // namespace

void appendSpaced(Toks& out, const Toks& in, size_t from, size_t to)
{
    const size_t first = out.size();
    out.insert(out.end(), in.begin() + long(from), in.begin() + long(to));
    if (out.size() > first)
        out[first].spaceBefore = true;
}

namespace {

bool sameToken(const Token& a, const Token& b)
{
    if (a.isName() && b.isName())
        return a.text.compare(b.text, Qt::CaseInsensitive) == 0;
    return a.kind == b.kind && a.text == b.text;
}

// A column named as written at k ([qualifier .] name): its parts; none when k does not start one.
QStringList columnAt(const Toks& t, size_t k, size_t to, size_t* end)
{
    QStringList parts;
    if (k >= to || !t[k].isName() || (k > 0 && t[k - 1].isOp(".")))
        return parts;
    size_t j = k;
    parts << t[j].text;
    while (j + 2 < to && t[j + 1].isOp(".") && t[j + 2].isName()) {
        j += 2;
        parts << t[j].text;
    }
    if (j + 1 < to && (t[j + 1].isOp("(") || t[j + 1].isOp(".")))
        return {};
    *end = j + 1;
    return parts;
}

// Two references to one column: the same name, and the same table where both name theirs.
bool sameColumn(const QStringList& a, const QStringList& b)
{
    if (a.isEmpty() || b.isEmpty() || a.back().compare(b.back(), Qt::CaseInsensitive) != 0)
        return false;
    return a.size() < 2 || b.size() < 2 || a[a.size() - 2].compare(b[b.size() - 2], Qt::CaseInsensitive) == 0;
}

} // namespace

bool isWordOf(const Token& t, WordList words)
{
    return t.isOneOf(words);
}

QuerySpec specAt(const Toks& t, size_t select, size_t to)
{
    QuerySpec q;
    q.select = select;
    q.list = selectListStart(t, select + 1, to);
    q.compound = select > 0 && isWordOf(t[select - 1], {"UNION", "ALL", "EXCEPT", "INTERSECT"});
    int depth = 0;
    size_t k = q.list;
    for (; k < to; ++k) {
        const Token& x = t[k];
        if (x.isOp("(")) {
            ++depth;
            continue;
        }
        if (x.isOp(")") && --depth < 0)
            break;
        if (depth > 0)
            continue;
        if (x.isOp(";") || isWordOf(x, {"UNION", "EXCEPT", "INTERSECT"})) {
            q.compound = q.compound || !x.isOp(";");
            break;
        }
        if (x.kind != Token::Word)
            continue;
        if (x.is("INTO") && q.into == npos && q.from == npos)
            q.into = k;
        else if (x.is("FROM") && q.from == npos)
            q.from = k;
        else if (x.is("GROUP") && k + 1 < to && t[k + 1].is("BY") && q.group == npos && q.from != npos)
            q.group = k;
        else if (x.is("WHERE") && q.where == npos)
            q.where = k;
        else if (x.is("HAVING") && q.having == npos)
            q.having = k;
        else if (x.is("ORDER") && k + 1 < to && t[k + 1].is("BY") && q.order == npos) {
            if (q.compound)
                break; // the whole query's
            q.order = k;
        } else if ((x.is("OPTION") || x.is("FOR")) && q.tail == npos && (q.group != npos || q.having != npos))
            q.tail = k;
    }
    q.end = k;
    q.listEnd = std::min({q.into, q.from, q.where, q.group, q.having, q.order, q.tail, q.end});
    return q;
}

namespace {

// The grouping expressions and sets of a GROUP BY.
class GroupingSets {
public:
    GroupingSets(const Toks& t, Ctx& ctx) : t_(t), ctx_(ctx) {}

    std::vector<Range> expressions;
    std::vector<SetMask> sets;
    bool rollup = false;    // a ROLLUP among plain expressions: the server's order is known
    bool otherSets = false; // CUBE or GROUPING SETS

    bool read(size_t from, size_t to)
    {
        if (from < to && t_[from].is("ALL"))
            return false;
        if (to >= from + 3 && t_[to - 2].is("WITH") && (t_[to - 1].is("ROLLUP") || t_[to - 1].is("CUBE"))) {
            std::vector<SetMask> items;
            for (const auto& [a, b] : splitCommas(t_, from, to - 2))
                items.push_back(composite(a, b));
            const bool cube = t_[to - 1].is("CUBE");
            rollup = !cube;
            otherSets = cube;
            sets = cube ? cubeOf(items) : rollupOf(items);
            return ok();
        }
        sets = {0};
        for (const auto& [a, b] : splitCommas(t_, from, to)) {
            const std::vector<SetMask> element = elementSets(a, b);
            std::vector<SetMask> crossed;
            for (const SetMask s : sets)
                for (const SetMask e : element)
                    crossed.push_back(s | e);
            sets = std::move(crossed);
            if (sets.size() > kMostGroupingSets)
                return fail();
        }
        return ok();
    }

    int indexOf(size_t a, size_t b) const
    {
        for (size_t i = 0; i < expressions.size(); ++i)
            if (same(expressions[i], {a, b}))
                return int(i);
        return -1;
    }

    bool same(Range x, Range y) const
    {
        size_t end = 0;
        const QStringList cx = columnAt(t_, x.first, x.second, &end);
        if (!cx.isEmpty() && end == x.second) {
            const QStringList cy = columnAt(t_, y.first, y.second, &end);
            return !cy.isEmpty() && end == y.second && sameColumn(cx, cy);
        }
        if (x.second - x.first != y.second - y.first)
            return false;
        for (size_t i = 0; i < x.second - x.first; ++i)
            if (!sameToken(t_[x.first + i], t_[y.first + i]))
                return false;
        return true;
    }

private:
    bool ok() const { return !ctx_.failed && !sets.empty(); }

    bool fail()
    {
        if (!ctx_.failed)
            ctx_.fail(errors::notOnEmbeddedEngine(
                QStringLiteral("GROUP BY with more than %1 grouping sets").arg(kMostGroupingSets)));
        return false;
    }

    SetMask expression(size_t a, size_t b)
    {
        const int known = indexOf(a, b);
        if (known >= 0)
            return SetMask(1) << known;
        if (expressions.size() == kMostGroupingExpressions) {
            fail();
            return 0;
        }
        expressions.push_back({a, b});
        return SetMask(1) << (expressions.size() - 1);
    }

    // (a, b) of ROLLUP, CUBE or GROUPING SETS, or one expression; () is the empty set.
    SetMask composite(size_t a, size_t b)
    {
        if (a < b && t_[a].isOp("(") && matchParen(t_, a) == b - 1) {
            SetMask m = 0;
            for (const auto& [x, y] : splitCommas(t_, a + 1, b - 1))
                m |= expression(x, y);
            return m;
        }
        return a < b ? expression(a, b) : 0;
    }

    std::vector<SetMask> listOf(size_t open)
    {
        std::vector<SetMask> items;
        for (const auto& [a, b] : splitCommas(t_, open + 1, matchParen(t_, open)))
            items.push_back(composite(a, b));
        return items;
    }

    static std::vector<SetMask> rollupOf(const std::vector<SetMask>& items)
    {
        std::vector<SetMask> out;
        for (size_t n = items.size() + 1; n-- > 0;) {
            SetMask m = 0;
            for (size_t i = 0; i < n; ++i)
                m |= items[i];
            out.push_back(m);
        }
        return out;
    }

    std::vector<SetMask> cubeOf(const std::vector<SetMask>& items)
    {
        if (items.size() > 12) {
            fail();
            return {};
        }
        std::vector<SetMask> out;
        for (size_t chosen = (size_t(1) << items.size()); chosen-- > 0;) {
            SetMask m = 0;
            for (size_t i = 0; i < items.size(); ++i)
                if (chosen & (size_t(1) << (items.size() - 1 - i)))
                    m |= items[i];
            out.push_back(m);
        }
        return out;
    }

    // Whether [a, b) is `word ( ... )`, its parenthesis at `*open`.
    bool call(size_t a, size_t b, ListedWord w, size_t* open) const
    {
        size_t k = a + 1;
        if (std::string_view(w.text) == "GROUPING") {
            if (!(k < b && t_[k].is("SETS")))
                return false;
            ++k;
        }
        if (!(t_[a].is(w) && k < b && t_[k].isOp("(") && matchParen(t_, k) == b - 1))
            return false;
        *open = k;
        return true;
    }

    std::vector<SetMask> elementSets(size_t a, size_t b)
    {
        size_t open = 0;
        if (call(a, b, "ROLLUP", &open)) {
            rollup = true;
            return rollupOf(listOf(open));
        }
        if (call(a, b, "CUBE", &open)) {
            otherSets = true;
            return cubeOf(listOf(open));
        }
        if (call(a, b, "GROUPING", &open)) {
            otherSets = true;
            std::vector<SetMask> out;
            for (const auto& [x, y] : splitCommas(t_, open + 1, b - 1)) {
                size_t inner = 0;
                std::vector<SetMask> more;
                if (call(x, y, "ROLLUP", &inner))
                    more = rollupOf(listOf(inner));
                else if (call(x, y, "CUBE", &inner))
                    more = cubeOf(listOf(inner));
                else
                    more = {composite(x, y)};
                out.insert(out.end(), more.begin(), more.end());
            }
            if (out.empty())
                out.push_back(0);
            return out;
        }
        return {composite(a, b)};
    }

    const Toks& t_;
    Ctx& ctx_;
};

// The tokens of one query of a grouping set: a select list item, HAVING or an ORDER BY key with the grouping
// expressions the set leaves out written as NULL, and GROUPING() and GROUPING_ID() as their values.
class SetWriter {
public:
    SetWriter(const Toks& t, const GroupingSets& g, SetMask set, Ctx& ctx)
        : t_(t), g_(g), set_(set), ctx_(ctx)
    {
    }

    void write(size_t from, size_t to, Toks& out)
    {
        for (size_t k = from; k < to; ++k) {
            const Token& x = t_[k];
            if (x.kind == Token::Word && k + 1 < to && t_[k + 1].isOp("(")) {
                const size_t close = matchParen(t_, k + 1);
                if (close == npos || close >= to) {
                    out.push_back(x);
                    continue;
                }
                if (x.is("GROUPING") || x.is("GROUPING_ID")) {
                    out.push_back(valueToken(groupingValue(k + 2, close), x.spaceBefore));
                    k = close;
                    continue;
                }
                if (isAggregate(t_, k, to)) {
                    size_t end = close + 1;
                    // the aggregate's own clauses: WITHIN GROUP (...), OVER (...)
                    while (end + 1 < to &&
                           (t_[end].is("OVER") || (t_[end].is("WITHIN") && t_[end + 1].is("GROUP")))) {
                        const size_t open = t_[end].is("OVER") ? end + 1 : end + 2;
                        const size_t shut = open < to && t_[open].isOp("(") ? matchParen(t_, open) : npos;
                        if (shut == npos || shut >= to)
                            break;
                        end = shut + 1;
                    }
                    out.insert(out.end(), t_.begin() + long(k), t_.begin() + long(end));
                    k = end - 1;
                    continue;
                }
            }
            if (x.isOp("(") && k + 1 < to && t_[k + 1].is("SELECT")) { // a subquery keeps its own names
                const size_t close = matchParen(t_, k);
                const size_t end = close == npos || close >= to ? to : close + 1;
                out.insert(out.end(), t_.begin() + long(k), t_.begin() + long(end));
                k = end - 1;
                continue;
            }
            if (const size_t end = grouped(k, to); end != npos) {
                const int i = g_.indexOf(k, end);
                if (set_ & (SetMask(1) << i)) {
                    out.insert(out.end(), t_.begin() + long(k), t_.begin() + long(end));
                } else {
                    Token null = word("NULL", x.spaceBefore);
                    out.push_back(null);
                }
                k = end - 1;
                continue;
            }
            out.push_back(x);
        }
    }

private:
    // The end of a grouping expression written at k, or npos.
    size_t grouped(size_t k, size_t to) const
    {
        if (k > 0 && t_[k - 1].isOp("."))
            return npos;
        size_t end = 0;
        const QStringList column = columnAt(t_, k, to, &end);
        size_t best = npos;
        for (const Range& e : g_.expressions) {
            const size_t length = e.second - e.first;
            if (!column.isEmpty() && g_.same({k, end}, e))
                return end;
            if (k + length <= to && (best == npos || k + length > best) && g_.same({k, k + length}, e) &&
                !(k + length < to && t_[k + length].isOp(".")))
                best = k + length;
        }
        return best;
    }

    // GROUPING(e): 1 where the set leaves e out; GROUPING_ID(a, b, ...): those bits, a's the highest.
    qint64 groupingValue(size_t from, size_t to)
    {
        qint64 value = 0;
        for (const auto& [a, b] : splitCommas(t_, from, to)) {
            const int i = g_.indexOf(a, b);
            if (i < 0 && !ctx_.failed) {
                ctx_.failed = true;
                ctx_.error = errors::error(
                    8161, QStringLiteral("Argument 1 of the GROUPING function does not match any of the "
                                         "expressions in the GROUP BY clause."));
            }
            value = value * 2 + (i >= 0 && !(set_ & (SetMask(1) << i)) ? 1 : 0);
        }
        return value;
    }

    const Toks& t_;
    const GroupingSets& g_;
    SetMask set_;
    Ctx& ctx_;
};

// A select list item: its expression's end and its name (an alias, or a column's name), if any.
struct SelectItem {
    Range expression;
    Token name;
    bool named = false;
};

SelectItem listItemOf(const Toks& t, size_t a, size_t b)
{
    SelectItem item;
    item.expression = {a, b};
    if (b >= a + 3 && t[b - 2].is("AS") && (t[b - 1].isName() || t[b - 1].kind == Token::String)) {
        item.expression.second = b - 2;
        item.name = t[b - 1];
        item.named = true;
    } else if (b >= a + 2 && (t[b - 1].isName() || t[b - 1].kind == Token::String) && !t[b - 1].is("END") &&
               !t[b - 2].is("COLLATE") && !t[b - 2].isOp(".") &&
               (t[b - 2].kind != Token::Op || t[b - 2].isOp(")")) &&
               !(t[b - 2].kind == Token::Word && isKeyword(t[b - 2], EndsOperand))) {
        item.expression.second = b - 1;
        item.name = t[b - 1];
        item.named = true;
    } else {
        size_t end = 0;
        const QStringList column = columnAt(t, a, b, &end);
        if (!column.isEmpty() && end == b) {
            item.name = madeToken(Token::Quoted, column.back(), true);
            item.named = true;
        }
    }
    if (item.named) {
        item.name.spaceBefore = true;
        if (item.name.kind == Token::String)
            item.name.kind = Token::Quoted;
    }
    return item;
}

class GroupingRewrite {
public:
    GroupingRewrite(const Toks& t, const QuerySpec& q, Ctx& ctx) : t_(t), q_(q), ctx_(ctx), sets_(t, ctx) {}

    // The query written anew, in `out`; false when it is not one to rewrite (or ctx failed).
    bool run(Toks& out)
    {
        const size_t groupEnd = std::min({q_.having, q_.order, q_.tail, q_.end});
        if (!sets_.read(q_.group + 2, groupEnd))
            return false;
        for (const auto& [a, b] : splitCommas(t_, q_.list, q_.listEnd)) {
            if (a < b && (t_[b - 1].isOp("*"))) {
                ctx_.failed = true;
                ctx_.error = errors::notOnEmbeddedEngine(QStringLiteral("SELECT * with grouping sets"));
                return false;
            }
            items_.push_back(listItemOf(t_, a, b));
        }
        orderKeys();
        out.push_back(word("SELECT", t_[q_.select].spaceBefore));
        appendSpaced(out, t_, q_.select + 1, q_.list);
        for (size_t i = 0; i < items_.size(); ++i) {
            if (i > 0)
                out.push_back(op(","));
            out.push_back(nameToken(QStringLiteral("__c%1").arg(i + 1)));
            if (items_[i].named) {
                out.push_back(word("AS"));
                out.push_back(items_[i].name);
            }
        }
        if (q_.into != npos)
            appendSpaced(out, t_, q_.into, q_.from);
        out.push_back(word("FROM"));
        out.push_back(op("(", true));
        for (size_t s = 0; s < sets_.sets.size(); ++s) {
            if (s > 0) {
                out.push_back(word("UNION"));
                out.push_back(word("ALL"));
            }
            level(sets_.sets[s], out);
        }
        out.push_back(op(")"));
        out.push_back(word("AS"));
        out.push_back(nameToken(QStringLiteral("__grouping_sets")));
        if (!outerOrder_.empty()) {
            out.push_back(word("ORDER"));
            out.push_back(word("BY"));
            out.insert(out.end(), outerOrder_.begin(), outerOrder_.end());
        }
        if (q_.tail != npos)
            appendSpaced(out, t_, q_.tail, q_.end);
        return !ctx_.failed;
    }

private:
    // A key of the outer ORDER BY: the item it names, else a hidden column each set's query computes.
    struct Key {
        Range expression{0, 0};
        int item = -1;
        bool grouping = false; // GROUPING() of the grouping expression `expression`
    };

    int itemOf(Range r) const
    {
        for (size_t i = 0; i < items_.size(); ++i)
            if (sets_.same(items_[i].expression, r))
                return int(i);
        return -1;
    }

    void addKey(const Key& key, const Toks& direction)
    {
        if (!outerOrder_.empty())
            outerOrder_.push_back(op(","));
        if (key.item >= 0) {
            outerOrder_.push_back(nameToken(QStringLiteral("__c%1").arg(key.item + 1)));
        } else {
            keys_.push_back(key);
            outerOrder_.push_back(nameToken(QStringLiteral("__o%1").arg(keys_.size())));
        }
        outerOrder_.insert(outerOrder_.end(), direction.begin(), direction.end());
    }

    void orderKeys()
    {
        if (q_.order != npos) {
            const size_t end = q_.tail != npos ? q_.tail : q_.end;
            for (auto [a, b] : splitCommas(t_, q_.order + 2, end)) {
                Toks direction;
                if (b > a + 1 && (t_[b - 1].is("ASC") || t_[b - 1].is("DESC"))) {
                    direction.push_back(t_[b - 1]);
                    --b;
                }
                Key key;
                key.expression = {a, b};
                if (b == a + 1 && t_[a].kind == Token::Number && t_[a].text.toInt() >= 1 &&
                    t_[a].text.toInt() <= int(items_.size()))
                    key.item = t_[a].text.toInt() - 1;
                for (size_t i = 0; key.item < 0 && b == a + 1 && t_[a].isName() && i < items_.size(); ++i)
                    if (items_[i].named && sameToken(items_[i].name, t_[a]))
                        key.item = int(i);
                if (key.item < 0)
                    key.item = itemOf(key.expression);
                addKey(key, direction);
            }
            return;
        }
        // the server's stream aggregate: the groups in order, each subtotal after its group's rows
        if (!sets_.rollup || sets_.otherSets || q_.compound)
            return;
        for (const Range& e : sets_.expressions) {
            Key grouping;
            grouping.expression = e;
            grouping.grouping = true;
            addKey(grouping, {});
            Key value;
            value.expression = e;
            value.item = itemOf(e);
            addKey(value, {});
        }
    }

    void level(SetMask set, Toks& out)
    {
        SetWriter writer(t_, sets_, set, ctx_);
        out.push_back(word("SELECT"));
        for (size_t i = 0; i < items_.size(); ++i) {
            if (i > 0)
                out.push_back(op(","));
            const size_t first = out.size();
            writer.write(items_[i].expression.first, items_[i].expression.second, out);
            if (out.size() > first)
                out[first].spaceBefore = true;
            out.push_back(word("AS"));
            out.push_back(nameToken(QStringLiteral("__c%1").arg(i + 1)));
        }
        for (size_t k = 0; k < keys_.size(); ++k) {
            out.push_back(op(","));
            if (keys_[k].grouping) {
                const int i = sets_.indexOf(keys_[k].expression.first, keys_[k].expression.second);
                out.push_back(valueToken(set & (SetMask(1) << i) ? 0 : 1, true));
            } else {
                const size_t first = out.size();
                writer.write(keys_[k].expression.first, keys_[k].expression.second, out);
                if (out.size() > first)
                    out[first].spaceBefore = true;
            }
            out.push_back(word("AS"));
            out.push_back(nameToken(QStringLiteral("__o%1").arg(k + 1)));
        }
        appendSpaced(out, t_, q_.from, q_.group);
        out.push_back(word("GROUP"));
        out.push_back(word("BY"));
        if (set == 0) {
            // one group of every row, none when there is no row
            out.push_back(word("NULL"));
        } else {
            bool first = true;
            for (size_t i = 0; i < sets_.expressions.size(); ++i) {
                if (!(set & (SetMask(1) << i)))
                    continue;
                if (!first)
                    out.push_back(op(","));
                first = false;
                appendSpaced(out, t_, sets_.expressions[i].first, sets_.expressions[i].second);
            }
        }
        if (q_.having != npos) {
            out.push_back(word("HAVING"));
            const size_t first = out.size();
            writer.write(q_.having + 1, std::min({q_.order, q_.tail, q_.end}), out);
            if (out.size() > first)
                out[first].spaceBefore = true;
        }
    }

    const Toks& t_;
    const QuerySpec& q_;
    Ctx& ctx_;
    GroupingSets sets_;
    std::vector<SelectItem> items_;
    std::vector<Key> keys_;
    Toks outerOrder_;
};

// Whether the GROUP BY at k holds a grouping set form, or its query asks GROUPING() of it.
bool groupsBySets(const Toks& t, size_t group, const QuerySpec& q)
{
    const size_t end = std::min({q.having, q.order, q.tail, q.end});
    for (size_t k = group + 2; k < end; ++k)
        if (isWordOf(t[k], {"ROLLUP", "CUBE"}) ||
            (t[k].is("GROUPING") && k + 1 < end && t[k + 1].is("SETS")) ||
            (k == group + 2 && k + 1 < end && t[k].isOp("(") && t[k + 1].isOp(")")))
            return true;
    for (size_t k = q.list; k + 1 < q.end; ++k)
        if ((t[k].is("GROUPING") || t[k].is("GROUPING_ID")) && t[k + 1].isOp("("))
            return true;
    return false;
}

} // namespace

size_t owningSelect(const Toks& t, size_t from, size_t clause)
{
    const size_t k = levelStopBack(t, from, clause, [](const Token& x) { return x.is("SELECT"); });
    return k != npos && t[k].is("SELECT") ? k : npos;
}

bool rewriteOneGrouping(Toks& t, Ctx& ctx)
{
    size_t best = npos;
    QuerySpec spec;
    int bestDepth = -1;
    int depth = 0;
    for (size_t k = 0; k + 1 < t.size(); ++k) {
        if (t[k].isOp("("))
            ++depth;
        else if (t[k].isOp(")"))
            --depth;
        if (depth <= bestDepth || !t[k].is("GROUP") || !t[k + 1].is("BY"))
            continue;
        const size_t select = owningSelect(t, 0, k);
        if (select == npos)
            continue;
        const QuerySpec q = specAt(t, select, t.size());
        if (q.group != k || !groupsBySets(t, k, q))
            continue;
        best = k;
        bestDepth = depth;
        spec = q;
    }
    if (best == npos)
        return false;
    Toks written;
    GroupingRewrite rewrite(t, spec, ctx);
    if (!rewrite.run(written))
        return false;
    Toks out(t.begin(), t.begin() + long(spec.select));
    out.insert(out.end(), written.begin(), written.end());
    out.insert(out.end(), t.begin() + long(spec.end), t.end());
    t = std::move(out);
    return true;
}

} // namespace dialect::detail
