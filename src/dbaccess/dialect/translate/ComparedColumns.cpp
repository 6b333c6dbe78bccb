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

// The places of a statement's tokens compared with columns, found one form at a time.
class ComparedPlaces {
public:
    ComparedPlaces(const Toks& t, ColumnTexts& texts) : t_(t), texts_(texts) {}

    void run()
    {
        findAssignments();
        const bool variants = std::any_of(t_.begin(), t_.end(), [](const Token& x) { return variantWord(x); });
        for (size_t k = 1; k < t_.size(); ++k) {
            const bool assigning =
                std::find(assignments_.begin(), assignments_.end(), k) != assignments_.end();
            if (!assigning && variants && (isComparison(t_[k]) || t_[k].is("BETWEEN") || t_[k].is("IN")) &&
                variantBeside(k))
                variantValue(k);
            binaryLiterals(k);
        }
        deferredOperands(t_, texts_);
        if (texts_.places.empty() || !texts_.sources.empty())
            return;
        sources();
    }

private:
    static bool isComparison(const Token& x)
    {
        return x.isOp("=") || x.isOp("<>") || x.isOp("!=") || x.isOp("<") || x.isOp(">") || x.isOp("<=") ||
               x.isOp(">=");
    }

    // Whether an operator binds the token beside it to more than itself.
    static bool bindsTighter(const Token& x)
    {
        return x.kind == Token::Op &&
               (x.isOp("+") || x.isOp("-") || x.isOp("*") || x.isOp("/") || x.isOp("%") || x.isOp("||") ||
                x.isOp("->") || x.isOp("->>") || x.isOp("."));
    }

    // Whether the token at k stands alone: no operator binds it to what is beside it.
    bool alone(size_t k) const
    {
        return !(k + 1 < t_.size() && bindsTighter(t_[k + 1])) && !(k > 0 && bindsTighter(t_[k - 1]));
    }

    // The plain column ending at `last` (a name, maybe qualified), when nothing binds it to more.
    bool columnBefore(size_t last, ColumnTexts::Slot* slot) const
    {
        if (last >= t_.size() || !t_[last].isName())
            return false;
        size_t first = last;
        if (last >= 2 && t_[last - 1].isOp(".") && t_[last - 2].isName()) {
            first = last - 2;
            slot->qualifier = t_[first].text;
        }
        slot->column = t_[last].text;
        return !(first > 0 && bindsTighter(t_[first - 1]));
    }

    // The plain column starting at `first`, when nothing binds it to more.
    bool columnAfter(size_t first, ColumnTexts::Slot* slot) const
    {
        if (first >= t_.size() || !t_[first].isName())
            return false;
        size_t last = first;
        if (first + 2 < t_.size() && t_[first + 1].isOp(".") && t_[first + 2].isName()) {
            last = first + 2;
            slot->qualifier = t_[first].text;
        }
        slot->column = t_[last].text;
        return !(last + 1 < t_.size() && (bindsTighter(t_[last + 1]) || t_[last + 1].isOp("(")));
    }

    // The token at `token` compared with the column of `where` ([columnFrom, columnTo), when given).
    void add(size_t token, const ColumnTexts::Slot& where, size_t columnFrom = 0, size_t columnTo = 0)
    {
        ColumnTexts::Slot slot = where;
        slot.token = token;
        slot.end = token + 1;
        slot.compared = true;
        slot.columnFrom = columnFrom;
        slot.columnTo = columnTo;
        texts_.places.push_back(std::move(slot));
    }

    // The operand from `from` on, signs included: its end, or npos when none starts there.
    size_t rightOperand(size_t from) const
    {
        size_t first = from;
        while (first < t_.size() && (t_[first].isOp("-") || t_[first].isOp("+")))
            ++first;
        const size_t end = first < t_.size() ? operandEnd(t_, first) : first;
        return end == first ? npos : end;
    }

    // An UPDATE's SET list assigns with the `=` after each column: no comparison there (a subquery of the
    // list compares).
    void findAssignments()
    {
        const size_t set = !t_.empty() && t_[0].is("UPDATE") ? findTop(t_, 1, t_.size(), "SET") : npos;
        if (set == npos)
            return;
        const size_t setEnd = std::min(
            {findTop(t_, set + 1, t_.size(), "FROM"), findTop(t_, set + 1, t_.size(), "WHERE"), t_.size()});
        for (const Range& item : splitCommas(t_, set + 1, setEnd)) {
            size_t eq = item.first;
            while (eq < item.second && !t_[eq].isOp("="))
                ++eq;
            assignments_.push_back(eq);
        }
    }

    // A binary literal compared with a plain column: the column's type says whether it is bytes or a number.
    bool hexAt(size_t k) const
    {
        return k < t_.size() && t_[k].kind == Token::Number &&
               t_[k].text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) && alone(k);
    }

    // A variable declared sql_variant, or a conversion to it.
    static bool variantWord(const Token& x)
    {
        const QString& word = x.kind == Token::Variable ? declaredTypeOf(x) : x.text;
        return (x.kind == Token::Variable || x.kind == Token::String) && word.size() == 11 &&
               word.compare(QLatin1String("sql_variant"), Qt::CaseInsensitive) == 0;
    }
    // Whether a sql_variant variable or a conversion may stand beside the comparison at k: a variable of the
    // type, or a call, next to it.
    bool variantBeside(size_t k) const
    {
        size_t before = k - 1;
        if (before >= 2 && t_[before - 1].is("COLLATE"))
            before -= 2;
        if (t_[before].is("NOT") && before > 0)
            --before;
        const Token& x = t_[before];
        const Token* y = k + 1 < t_.size() ? &t_[k + 1] : nullptr;
        return (x.kind == Token::Variable && variantWord(x)) || x.isOp(")") ||
               (y && ((y->kind == Token::Variable && variantWord(*y)) ||
                      y->text.compare(QLatin1String("tsql_convert"), Qt::CaseInsensitive) == 0));
    }
    bool variantOperand(size_t from, size_t to) const;
    ColumnTexts::Slot::Operand typedOperand(size_t from, size_t to) const;
    void variantValue(size_t k);
    void binaryLiterals(size_t k);
    void sources();

    const Toks& t_;
    ColumnTexts& texts_;
    std::vector<size_t> assignments_;
};

// Whether [from, to) is a sql_variant value: a variable of the type, or a conversion to it.
bool ComparedPlaces::variantOperand(size_t from, size_t to) const
{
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

// [from, to) with the typing part its form gives it (ResultTypes.cpp): a literal's, a variable's declared
// type, else its expression's.
ColumnTexts::Slot::Operand ComparedPlaces::typedOperand(size_t from, size_t to) const
{
    const Token& x = t_[to - 1];
    if (to == from + 1 && x.kind == Token::String)
        return {from, to, QLatin1String(x.upper == QLatin1String("N") ? "tnvarchar" : "tvarchar")};
    if (to == from + 1 && x.kind == Token::Variable)
        return {from, to, QLatin1Char('t') + declaredTypeOf(x)};
    if (x.kind == Token::Number && to <= from + 2) {
        const bool hex = x.text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
        const bool exponent = !hex && x.text.contains(QLatin1Char('e'), Qt::CaseInsensitive);
        const bool point = x.text.contains(QLatin1Char('.'));
        return {from, to, QLatin1String(hex ? "tvarbinary" : exponent ? "tfloat" : point ? "tnumeric" : "tint")};
    }
    return {from, to, expressionTypeParts(t_, from, to).value(0)};
}

// A comparison of a sql_variant value that is no column's (a variable's, a conversion's) with any value:
// both compare by their order keys. Beside a plain column, the column's own slot writes both.
void ComparedPlaces::variantValue(size_t k)
{
    ColumnTexts::Slot where;
    size_t before = t_[k].is("BETWEEN") || t_[k].is("IN") ? (t_[k - 1].is("NOT") && k >= 2 ? k - 2 : k - 1)
                                                          : k - 1;
    if (before >= 2 && t_[before - 1].is("COLLATE")) // the collation the translator gives a variable
        before -= 2;
    const size_t from = t_[before].kind == Token::Variable ? before : operandStart(t_, before + 1);
    if (from > before || columnBefore(before, &where))
        return;
    // a variable alone is an operand of its own
    const auto operandAt = [&](size_t first) {
        return first < t_.size() && t_[first].kind == Token::Variable ? first + 1 : rightOperand(first);
    };
    // the places of the values beside it first, typed only where a sql_variant is compared
    std::vector<Range> others;
    if (t_[k].is("IN")) {
        const size_t close = k + 1 < t_.size() && t_[k + 1].isOp("(") ? matchParen(t_, k + 1) : npos;
        if (close == npos || (k + 2 < t_.size() && t_[k + 2].is("SELECT")))
            return;
        others = splitCommas(t_, k + 2, close);
    } else if (t_[k].is("BETWEEN")) {
        const size_t low = operandAt(k + 1);
        const size_t high = low != npos && low < t_.size() && t_[low].is("AND") ? operandAt(low + 1) : npos;
        if (high == npos)
            return;
        others = {{k + 1, low}, {low + 1, high}};
    } else {
        const size_t end = operandAt(k + 1);
        if (end == npos || columnAfter(k + 1, &where))
            return;
        others = {{k + 1, end}};
    }
    const bool left = variantOperand(from, before + 1);
    if (!left && (others.size() != 1 || !variantOperand(others[0].first, others[0].second)))
        return;
    ColumnTexts::Slot slot;
    slot.compared = slot.itself = slot.variable = true;
    slot.token = left ? from : others[0].first;
    slot.end = left ? before + 1 : others[0].second;
    if (!left) // value op variant
        others = {{from, before + 1}};
    for (const Range& r : others)
        slot.operands.push_back(typedOperand(r.first, r.second));
    texts_.places.push_back(std::move(slot));
}

// A binary literal beside a plain column (alone or in an IN list).
void ComparedPlaces::binaryLiterals(size_t k)
{
    ColumnTexts::Slot where;
    if (isComparison(t_[k]) && hexAt(k + 1) && columnBefore(k - 1, &where)) {
        add(k + 1, where);
    } else if (isComparison(t_[k]) && hexAt(k - 1) && columnAfter(k + 1, &where)) {
        add(k - 1, where);
    } else if (t_[k].is("IN") && k + 1 < t_.size() && t_[k + 1].isOp("(") &&
               columnBefore(t_[k - 1].is("NOT") && k >= 2 ? k - 2 : k - 1, &where)) {
        const size_t close = matchParen(t_, k + 1);
        for (size_t i = k + 2; close != npos && i < close && (t_[i + 1].isOp(",") || i + 1 == close); i += 2)
            if (hexAt(i))
                add(i, where);
    }
}

// The tables of the statement, for the compared columns.
void ComparedPlaces::sources()
{
    for (size_t k = 0; k < t_.size(); ++k) {
        if (!t_[k].is("FROM") && !t_[k].is("UPDATE") && !t_[k].is("INTO"))
            continue;
        size_t end = k + 1;
        for (int depth = 0; end < t_.size(); ++end) {
            if (t_[end].isOp("("))
                ++depth;
            else if (t_[end].isOp(")") && --depth < 0)
                break;
            else if (depth == 0 && (t_[end].is("WHERE") || t_[end].is("SET") || t_[end].is("GROUP") ||
                                    t_[end].is("ORDER") || t_[end].is("UNION") || t_[end].is("HAVING") ||
                                    t_[end].is("VALUES") || t_[end].is("SELECT")))
                break;
        }
        for (const Source& s : fromSources(t_, k + 1, end))
            texts_.sources.push_back({s.name, s.alias, k, k});
    }
    // each one's query, where the statement names tables in several places
    auto& found = texts_.sources;
    const bool one = std::all_of(found.begin(), found.end(), [&](const auto& s) { return s.from == found[0].from; });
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
