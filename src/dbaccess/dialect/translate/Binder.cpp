// Predicates bound into typed trees, and the conversions between their operands written from the types
// (Binder.h). Comparisons are the weakest operators but NOT, AND and OR, so an operand is all that stands
// between its predicate's operator and the nearest word or sign that ends an expression.

#include "dbaccess/dialect/translate/Binder.h"

#include "dbaccess/dialect/translate/OperatorTypes.h"
#include "dbaccess/dialect/types/NumberTypes.h"
#include "dbaccess/dialect/types/TypeFacts.h"

#include <algorithm>
#include <map>
#include <utility>

namespace dialect::detail {

bool comparisonOperator(const Token& x)
{
    return x.kind == Token::Op &&
           (x.isOp("=") || x.isOp("<>") || x.isOp("!=") || x.isOp("<") || x.isOp(">") || x.isOp("<=") ||
            x.isOp(">=") || x.isOp("!<") || x.isOp("!>"));
}

namespace {

// A sign that ends an operand where it stands at the operand's own level.
bool endsBoundOperand(const Toks& t, size_t k)
{
    const Token& x = t[k];
    if (x.kind == Token::Op)
        return x.isOp(",") || x.isOp(";") || comparisonOperator(x);
    // a clause's word, or a keyword that is no call's name (LEFT(...), a window's OVER (...))
    return x.kind == Token::Word && !x.is("NULL") &&
           (isKeyword(x, EndsName) || (isKeyword(x, EndsOperand) && !(k + 1 < t.size() && t[k + 1].isOp("("))));
}

// The end of the operand that starts at `first`; `first` when none does.
size_t boundOperandEnd(const Toks& t, size_t first)
{
    size_t k = first;
    while (k < t.size()) {
        const Token& x = t[k];
        if (x.isOp("(")) {
            k = matchParen(t, k);
            if (k == npos)
                return first;
            ++k;
        } else if (x.isOp(")")) {
            break;
        } else if (x.is("CASE")) {
            k = matchCase(t, k);
            if (k == npos)
                return first;
            ++k;
        } else if (x.is("COLLATE") && k > first) {
            k += 2;
        } else if (endsBoundOperand(t, k)) {
            break;
        } else {
            ++k;
        }
    }
    return std::min(k, t.size());
}

} // namespace

size_t boundOperandStart(const Toks& t, size_t end)
{
    size_t k = end;
    while (k > 0) {
        const Token& x = t[k - 1];
        if (x.isOp(")")) {
            const size_t j = matchParenBack(t, k - 1);
            if (j == npos)
                return end;
            k = j;
        } else if (x.isOp("(")) {
            break;
        } else if (x.is("END")) {
            const size_t c = matchCaseBack(t, k - 1);
            if (c == npos)
                return end;
            k = c;
        } else if (k >= 2 && t[k - 2].is("COLLATE")) {
            k -= 2;
        } else if (endsBoundOperand(t, k - 1)) {
            break;
        } else {
            --k;
        }
    }
    return k;
}

namespace {

// Whether the `=` after the operand at `from` assigns: in an UPDATE's or MERGE's SET list, or to a variable of
// a SELECT's list.
bool assigns(const Toks& t, size_t k, size_t from)
{
    const bool variable = k == from + 1 && t[from].kind == Token::Variable;
    const size_t j = levelStopBack(t, 0, from, [](const Token& x) {
        return x.is("SET") || x.is("SELECT") || (x.kind == Token::Word && isKeyword(x, EndsName));
    });
    return j != npos && (t[j].is("SET") || (t[j].is("SELECT") && variable));
}

class Binding {
public:
    explicit Binding(const Toks& t) : t_(t), tables_(t) {}

    std::vector<BoundNode> predicates()
    {
        std::vector<BoundNode> out;
        for (size_t k = 1; k + 1 < t_.size(); ++k) {
            const Token& x = t_[k];
            if (comparisonOperator(x))
                compare(k, out);
            else if (x.is("BETWEEN"))
                between(k, out);
            else if (x.is("IN") && t_[k + 1].isOp("("))
                list(k, out);
        }
        return out;
    }

    BoundNode operand(size_t from, size_t to)
    {
        // the value, a collation given to it aside: a conversion goes around the value alone
        if (to - from > 2 && t_[to - 2].is("COLLATE"))
            to -= 2;
        BoundNode n;
        n.range = {from, to};
        n.type = expressionTypeParts(t_, from, to, tables_);
        // the same parts settle alike wherever they stand (a long chain compares one column many times)
        const QString key = n.type.join(QLatin1Char('\n'));
        auto known = settled_.constFind(key);
        if (known == settled_.constEnd()) {
            bool deferred = false;
            const QString type = settledType(n.type, &deferred);
            known = settled_.insert(key, {type, deferred});
        }
        n.settled = known->first;
        n.deferred = known->second;
        return n;
    }

private:
    // The value before a predicate's word at k (NOT before it aside); empty when none.
    Range valueBefore(size_t k) const
    {
        const size_t end = k >= 2 && t_[k - 1].is("NOT") ? k - 1 : k;
        return {boundOperandStart(t_, end), end};
    }

    void compare(size_t k, std::vector<BoundNode>& out)
    {
        // a quantified comparison (> ANY (...)) compares with each row of a query
        if (t_[k + 1].is("ALL") || t_[k + 1].is("ANY") || t_[k + 1].is("SOME"))
            return;
        const size_t from = boundOperandStart(t_, k);
        const size_t end = boundOperandEnd(t_, k + 1);
        if (from == k || end == k + 1 || (t_[k].isOp("=") && assigns(t_, k, from)))
            return;
        BoundNode n;
        n.kind = BoundNode::Compare;
        n.range = {from, end};
        n.op = k;
        n.children = {operand(from, k), operand(k + 1, end)};
        out.push_back(std::move(n));
    }

    void between(size_t k, std::vector<BoundNode>& out)
    {
        const Range value = valueBefore(k);
        const size_t low = boundOperandEnd(t_, k + 1);
        if (value.first == value.second || low == k + 1 || low >= t_.size() || !t_[low].is("AND"))
            return;
        const size_t high = boundOperandEnd(t_, low + 1);
        if (high == low + 1)
            return;
        BoundNode n;
        n.kind = BoundNode::Between;
        n.range = {value.first, high};
        n.op = k;
        n.children = {operand(value.first, value.second), operand(k + 1, low), operand(low + 1, high)};
        out.push_back(std::move(n));
    }

    void list(size_t k, std::vector<BoundNode>& out)
    {
        const Range value = valueBefore(k);
        const size_t close = matchParen(t_, k + 1);
        if (value.first == value.second || close == npos || close == k + 2 || t_[k + 2].is("SELECT"))
            return;
        BoundNode n;
        n.kind = BoundNode::In;
        n.range = {value.first, close + 1};
        n.op = k;
        n.children.push_back(operand(value.first, value.second));
        for (const Range& item : splitCommas(t_, k + 2, close)) {
            if (item.first == item.second || boundOperandEnd(t_, item.first) != item.second)
                return;
            n.children.push_back(operand(item.first, item.second));
        }
        out.push_back(std::move(n));
    }

    const Toks& t_;
    StatementTables tables_; // read once, when an operand's type first needs them
    QHash<QString, std::pair<QString, bool>> settled_;
};

// What an operand of a predicate is compared with: the other side of a comparison; a BETWEEN's or IN's value
// beside each bound or item (the highest of their types), and each of those beside the value.
struct Beside {
    QStringList parts;
    QString settled;
    bool deferred = false;
};
std::vector<Beside> besideOperands(const BoundNode& n)
{
    std::vector<Beside> beside(n.children.size());
    for (size_t i = 1; i < n.children.size(); ++i) {
        const BoundNode& c = n.children[i];
        beside[0].parts << c.type;
        beside[0].deferred = beside[0].deferred || c.deferred;
        if (dataTypePrecedence(c.settled) > dataTypePrecedence(beside[0].settled))
            beside[0].settled = c.settled;
        beside[i] = {n.children[0].type, n.children[0].settled, n.children[0].deferred};
    }
    if (beside.front().deferred)
        beside.front().settled.clear();
    return beside;
}

} // namespace

bool plainColumn(const Toks& t, Range r, QString* qualifier, QString* name)
{
    const auto [from, to] = r;
    const bool qualified = to == from + 3 && t[from].isName() && t[from + 1].isOp(".");
    if (!(to == from + 1 || qualified) || !t[to - 1].isName() || isKeyword(t[to - 1], EndsOperand))
        return false;
    *qualifier = qualified ? t[from].text : QString();
    *name = t[to - 1].text;
    return true;
}

namespace {

// The last statement bound, and its predicates: the token rewriter binds a statement's tokens, then its compared
// places and its ordered operands read the same tokens again.
struct LastBinding {
    Toks tokens;
    std::vector<BoundNode> predicates;

    bool holds(const Toks& t) const
    {
        return tokens.size() == t.size() &&
               std::equal(t.begin(), t.end(), tokens.begin(), [](const Token& a, const Token& b) {
                   return a.kind == b.kind && a.text == b.text && a.upper == b.upper;
               });
    }
};
thread_local LastBinding last;

// `n` and its operands moved to the places `at` gives the tokens they began at in `out`, which has conversions
// written around some of them; an operand whose tokens grew is typed again as what it became.
void moveBound(BoundNode& n, const std::vector<size_t>& at, Binding& again)
{
    const Range was = n.range;
    n.range = {at[was.first], at[was.second]};
    n.op = at[n.op];
    if (n.kind == BoundNode::Operand && n.range.second - n.range.first != was.second - was.first)
        n = again.operand(n.range.first, n.range.second);
    for (BoundNode& c : n.children)
        moveBound(c, at, again);
}

} // namespace

std::vector<BoundNode> boundPredicates(const Toks& t)
{
    // most statements of a data script compare nothing: they need neither a binding nor a kept copy
    const auto compares = [&](size_t k) {
        return comparisonOperator(t[k]) || t[k].is("BETWEEN") || (t[k].is("IN") && t[k + 1].isOp("("));
    };
    size_t k = 1;
    while (k + 1 < t.size() && !compares(k))
        ++k;
    if (k + 1 >= t.size())
        return {};
    if (!last.holds(t)) {
        last.predicates = Binding(t).predicates();
        last.tokens = t;
    }
    return last.predicates;
}

QString settledType(const QStringList& parts, bool* deferred)
{
    *deferred = false;
    const QString type = partsDeclaredType(parts.join(QLatin1Char('\n')), [&](const QString&, const QString&) {
        *deferred = true;
        return QString();
    });
    return *deferred ? QString() : type;
}

Toks convertSettledOperands(Toks t)
{
    t = convertBinaryOperands(std::move(t));
    std::map<size_t, ConversionAround> opens;
    std::map<size_t, Toks> closes;
    std::vector<BoundNode> predicates = boundPredicates(t);
    for (const BoundNode& n : predicates) {
        const std::vector<Beside> beside = besideOperands(n);
        for (size_t i = 0; i < n.children.size(); ++i) {
            const BoundNode& own = n.children[i];
            const QString target =
                own.deferred || beside[i].deferred ? QString() : comparedConversion(own.settled, beside[i].settled);
            const auto [from, to] = own.range;
            if (target.isEmpty() || opens.count(from))
                continue;
            ConversionAround around = conversionAround(target, own.settled, t[from].spaceBefore);
            closes[to].insert(closes[to].begin(), around.close.begin(), around.close.end());
            opens[from] = std::move(around);
        }
    }
    if (opens.empty())
        return t;
    Toks out;
    out.reserve(t.size() + 6 * opens.size());
    std::vector<size_t> at(t.size() + 1); // where what began at each token begins in out
    for (size_t k = 0; k <= t.size(); ++k) {
        if (const auto c = closes.find(k); c != closes.end())
            out.insert(out.end(), c->second.begin(), c->second.end());
        at[k] = out.size();
        if (k == t.size())
            break;
        if (const auto o = opens.find(k); o != opens.end()) {
            out.insert(out.end(), o->second.open.begin(), o->second.open.end());
            out.push_back(t[k]);
            out.back().spaceBefore = false;
            continue;
        }
        out.push_back(t[k]);
    }
    // what reads the statement's predicates next reads them off these tokens: bound once, moved
    Binding again(out);
    for (BoundNode& n : predicates)
        moveBound(n, at, again);
    last.tokens = out;
    last.predicates = std::move(predicates);
    return out;
}

namespace {

// The parts a place keeps: each settled one by the kind of its type alone (a text, a number of the kind a text
// converts to, a date type), so that statements whose literals differ share their places (ShapeCache).
QString keptParts(const QStringList& parts)
{
    QStringList kept;
    for (const QString& part : parts) {
        bool deferred = false;
        const QString settled = settledType({part}, &deferred);
        int length = 0;
        int scale = -1;
        if (deferred || settled.isEmpty())
            kept << part;
        else if (isCharType(baseType(settled, &length, &scale)))
            kept << QStringLiteral("tvarchar");
        else if (const QString number = numberConversionOf(settled); !number.isEmpty())
            kept << QLatin1Char('t') + number;
        else
            kept << QLatin1Char('t') + settled;
    }
    return kept.join(QLatin1Char('\n'));
}

// A column compared with what is no text literal: the column itself, which compares by its base value when it is
// a sql_variant, and what it is compared with, each by its type (a column beside it by its own declaration).
void columnItself(const Toks& t, const BoundNode& n, size_t i, ColumnTexts& texts)
{
    ColumnTexts::Slot slot;
    if (!plainColumn(t, n.children[i].range, &slot.qualifier, &slot.column))
        return;
    bool anyOther = false;
    for (size_t j = 0; j < n.children.size(); ++j) {
        const BoundNode& other = n.children[j];
        if (j == i || (n.kind != BoundNode::Compare && i > 0 && j > 0))
            continue;
        const auto [from, to] = other.range;
        anyOther = anyOther || !(to == from + 1 && t[from].kind == Token::String);
        QString qualifier;
        QString column;
        if (plainColumn(t, other.range, &qualifier, &column)) {
            slot.beside = column;
            slot.besideQualifier = qualifier;
            slot.operands.push_back({from, to, QString()});
        } else {
            slot.operands.push_back({from, to, keptParts({other.type.value(0)})});
        }
    }
    if (!anyOther)
        return;
    slot.token = n.children[i].range.first;
    slot.end = n.children[i].range.second;
    slot.compared = slot.itself = true;
    texts.places.push_back(std::move(slot));
}

} // namespace

void deferredOperands(const Toks& t, ColumnTexts& texts)
{
    for (const BoundNode& n : boundPredicates(t)) {
        if (n.kind == BoundNode::Compare || n.children.front().deferred)
            for (size_t i = 0; i < (n.kind == BoundNode::Compare ? 2 : 1); ++i)
                if (n.children[i].deferred)
                    columnItself(t, n, i, texts);
        const std::vector<Beside> beside = besideOperands(n);
        bool besideColumn = false;
        for (size_t i = 0; i < n.children.size(); ++i) {
            const BoundNode& own = n.children[i];
            const bool ownDeferred = own.deferred;
            const bool otherDeferred = beside[i].deferred;
            const QString& ownType = own.settled;
            const QString& otherType = beside[i].settled;
            // settled on both sides: written as the text was translated
            if (!ownDeferred && !otherDeferred)
                continue;
            // only what may rank below something converts (a text, a date type, binary)
            if (!ownDeferred && comparedConversion(ownType, QStringLiteral("datetimeoffset")).isEmpty() &&
                comparedConversion(ownType, QStringLiteral("bigint")).isEmpty())
                continue;
            if (!otherDeferred && comparedConversion(QStringLiteral("varchar"), otherType).isEmpty())
                continue;
            ColumnTexts::Slot slot;
            slot.token = own.range.first;
            slot.end = own.range.second;
            slot.compared = true;
            slot.bound = true;
            slot.ownType = keptParts(own.type);
            slot.valueType = keptParts(beside[i].parts);
            // beside a column alone, its table's declaration decides first
            const BoundNode* other = n.kind == BoundNode::Compare ? &n.children[1 - i]
                                     : i > 0                      ? &n.children[0]
                                                                  : nullptr;
            // (a set operation's column is of its branches' types, never a table's of its name); the first
            // operand beside it speaks for it where it is a sql_variant
            if (other && other->type.size() <= 1 && plainColumn(t, other->range, &slot.qualifier, &slot.column) &&
                !std::exchange(besideColumn, true)) {
                slot.columnFrom = other->range.first;
                slot.columnTo = other->range.second;
            }
            texts.places.push_back(std::move(slot));
        }
    }
}

} // namespace dialect::detail
