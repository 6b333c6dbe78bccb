// What a statement compares with columns that their declared types decide when it runs (ColumnTexts): the
// bound predicates' operands (Binder.cpp), binary literals beside a column, and sql_variant values compared,
// with the statement's tables the columns are read from.

#include "dbaccess/dialect/translate/Binder.h"
#include "dbaccess/dialect/translate/OperatorTypes.h"
#include "dbaccess/dialect/translate/Translation.h"
#include "dbaccess/dialect/types/ExactDecimal.h"

#include <algorithm>

namespace dialect::detail {

namespace {

// The places of a statement's bound predicates compared with columns.
class ComparedPlaces {
public:
    ComparedPlaces(const Toks& t, ColumnTexts& texts) : t_(t), texts_(texts) {}

    void run()
    {
        const bool variants = std::any_of(t_.begin(), t_.end(), variantWord);
        for (const BoundNode& n : boundPredicates(t_)) {
            if (variants)
                variantValue(n);
            binaryLiterals(n);
        }
        deferredOperands(t_, texts_);
        branchOperands(t_, texts_);
        if (texts_.places.empty() || !texts_.sources.empty())
            return;
        sources();
    }

private:
    static bool binaryLiteral(const Token& x)
    {
        return x.kind == Token::Number && x.text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
    }

    // A variable declared sql_variant, or a conversion to it.
    static bool variantWord(const Token& x)
    {
        const QString& word = x.kind == Token::Variable ? declaredTypeOf(x) : x.text;
        return (x.kind == Token::Variable || x.kind == Token::String) && word.size() == 11 &&
               word.compare(QLatin1String("sql_variant"), Qt::CaseInsensitive) == 0;
    }

    // Whether an operand is a column alone: its qualifier and name in `slot`.
    bool column(const BoundNode& operand, ColumnTexts::Slot* slot) const
    {
        return plainColumn(t_, operand.range, &slot->qualifier, &slot->column);
    }

    bool binaryAlone(const BoundNode& operand) const
    {
        return operand.range.second == operand.range.first + 1 && binaryLiteral(t_[operand.range.first]);
    }

    // The binary literal `operand` compared with the column of `where`.
    void add(const BoundNode& operand, const ColumnTexts::Slot& where)
    {
        ColumnTexts::Slot slot = where;
        slot.token = operand.range.first;
        slot.end = operand.range.second;
        slot.compared = true;
        texts_.places.push_back(std::move(slot));
    }

    bool variantOperand(Range r) const;
    ColumnTexts::Slot::Operand typedOperand(Range r) const;
    void variantValue(const BoundNode& n);
    void binaryLiterals(const BoundNode& n);
    void sources();

    const Toks& t_;
    ColumnTexts& texts_;
};

// Whether [from, to) is a sql_variant value: a variable of the type, or a conversion to it.
bool ComparedPlaces::variantOperand(Range r) const
{
    auto [from, to] = r;
    while (to - from >= 3 && t_[from].isOp("(") && matchParen(t_, from) == to - 1) {
        ++from;
        --to;
    }
    if (to == from + 1)
        return t_[from].kind == Token::Variable && variantWord(t_[from]);
    return to > from + 4 && t_[from].text.compare(QLatin1String("tsql_convert"), Qt::CaseInsensitive) == 0 &&
           t_[from + 1].isOp("(") && t_[from + 2].kind == Token::String && variantWord(t_[from + 2]) &&
           matchParen(t_, from + 1) == to - 1;
}

// An operand with the typing part its form gives it (ResultTypes.cpp): a literal's, a variable's declared
// type, else its expression's.
ColumnTexts::Slot::Operand ComparedPlaces::typedOperand(Range r) const
{
    const auto [from, to] = r;
    const Token& x = t_[to - 1];
    if (to == from + 1 && x.kind == Token::String)
        return {from, to, QLatin1String(x.upper == QLatin1String("N") ? "tnvarchar" : "tvarchar")};
    if (to == from + 1 && x.kind == Token::Variable)
        return {from, to, QLatin1Char('t') + declaredTypeOf(x)};
    if (x.kind == Token::Number && to <= from + 2) {
        const bool hex = binaryLiteral(x);
        const bool exponent = !hex && x.text.contains(QLatin1Char('e'), Qt::CaseInsensitive);
        const bool point = x.text.contains(QLatin1Char('.'));
        return {from, to,
                QLatin1String(hex        ? "tvarbinary"
                              : exponent ? "tfloat"
                              : point    ? "tnumeric"
                                         : "tint")};
    }
    return {from, to, expressionTypeParts(t_, from, to).value(0)};
}

// A predicate of a sql_variant value that is no column's (a variable's, a conversion's) with any value: both
// compare by their order keys. Beside a plain column, the column's own slot writes both.
void ComparedPlaces::variantValue(const BoundNode& n)
{
    ColumnTexts::Slot where;
    const std::vector<BoundNode>& o = n.children;
    if (column(o[0], &where) || (n.kind == BoundNode::Compare && column(o[1], &where)))
        return;
    const bool left = variantOperand(o[0].range);
    if (!left && (o.size() != 2 || !variantOperand(o[1].range)))
        return;
    ColumnTexts::Slot slot;
    slot.compared = slot.itself = slot.variable = true;
    std::tie(slot.token, slot.end) = o[left ? 0 : 1].range;
    if (left)
        for (size_t i = 1; i < o.size(); ++i)
            slot.operands.push_back(typedOperand(o[i].range));
    else // value op variant
        slot.operands.push_back(typedOperand(o[0].range));
    texts_.places.push_back(std::move(slot));
}

// A binary literal beside a plain column (compared with it, or in its IN list): the column's type says
// whether it is bytes or a number.
void ComparedPlaces::binaryLiterals(const BoundNode& n)
{
    ColumnTexts::Slot where;
    const std::vector<BoundNode>& o = n.children;
    if (n.kind == BoundNode::Compare) {
        for (size_t side = 0; side < 2; ++side)
            if (binaryAlone(o[side]) && column(o[1 - side], &where))
                add(o[side], where);
    } else if (n.kind == BoundNode::In && column(o[0], &where)) {
        for (size_t i = 1; i < o.size(); ++i)
            if (binaryAlone(o[i]))
                add(o[i], where);
    }
}
// The tables of the statement, for the compared columns.
void ComparedPlaces::sources()
{
    for (size_t k = 0; k < t_.size(); ++k) {
        if (!t_[k].is("FROM") && !t_[k].is("UPDATE") && !t_[k].is("INTO"))
            continue;
        const size_t end = levelStop(t_, k + 1, t_.size(), [](const Token& x) {
            return x.isOneOf({"WHERE", "SET", "GROUP", "ORDER", "UNION", "HAVING", "VALUES", "SELECT"});
        });
        for (const Source& s : fromSources(t_, k + 1, end))
            texts_.sources.push_back({s.name, s.alias, k, k});
    }
    // each one's query, where the statement names tables in several places
    auto& found = texts_.sources;
    const bool one =
        std::all_of(found.begin(), found.end(), [&](const auto& s) { return s.from == found[0].from; });
    size_t from = npos;
    Range query;
    for (ColumnTexts::Source& s : found) {
        if (!one && s.from != from)
            query = queryAround(t_, from = s.from);
        s.from = one ? 0 : query.first;
        s.to = one ? size_t(-1) : query.second;
    }
}

} // namespace

void comparedDates(const Toks& t, ColumnTexts& texts)
{
    ComparedPlaces(t, texts).run();
}

} // namespace dialect::detail
