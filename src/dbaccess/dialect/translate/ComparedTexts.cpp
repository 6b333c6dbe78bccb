// A text compared with a number is converted to the number's type, as SQL Server converts it (245 or 8114
// when it is none), where SQLite would order every number before every text: beside an operand whose written
// form makes it a number (a number function, arithmetic, a conversion). Beside a plain column the column's
// declared type decides when the statement runs (Dml.cpp's compared texts).

#include "dbaccess/dialect/translate/Translation.h"

#include <algorithm>
#include <map>

namespace dialect::detail {

namespace {

bool comparesValues(const Token& x)
{
    return x.isOp("=") || x.isOp("<>") || x.isOp("!=") || x.isOp("<") || x.isOp(">") || x.isOp("<=") ||
           x.isOp(">=");
}

// An operator that makes a text beside it part of a longer operand.
bool extendsText(const Token& x)
{
    return x.isOp("||") || x.isOp("->") || x.isOp("->>") || x.isOp(".") || x.is("COLLATE");
}

// The number type of the operand [from, to) by its form; a scalar subquery's is its one item's.
QString operandNumberType(const Toks& t, size_t from, size_t to)
{
    if (to - from > 3 && t[from].isOp("(") && t[from + 1].is("SELECT") && matchParen(t, from) == to - 1) {
        size_t first = from + 2;
        if (t[first].is("ALL"))
            ++first;
        const auto items = splitCommas(t, first, std::min(findTop(t, first, to - 1, "FROM"), to - 1));
        if (items.size() != 1)
            return {};
        from = items[0].first;
        to = items[0].second;
        if (to - from > 2 && t[to - 2].is("AS"))
            to -= 2;
    }
    return from < to ? comparedNumberType(t, from, to) : QString();
}

} // namespace

Toks convertComparedTexts(Toks t)
{
    std::map<size_t, QString> converted; // a text's token, the type it converts to
    for (size_t k = 1; k + 1 < t.size(); ++k) {
        if (!comparesValues(t[k]))
            continue;
        if (t[k + 1].kind == Token::String && !(k + 2 < t.size() && extendsText(t[k + 2]))) {
            size_t from = operandStart(t, k);
            while (from > 0 && from < k && (t[from - 1].isOp("-") || t[from - 1].isOp("+")))
                --from;
            if (const QString type = from < k ? operandNumberType(t, from, k) : QString(); !type.isEmpty())
                converted[k + 1] = type;
        } else if (t[k - 1].kind == Token::String && !(k >= 2 && extendsText(t[k - 2]))) {
            size_t first = k + 1;
            while (first < t.size() && (t[first].isOp("-") || t[first].isOp("+")))
                ++first;
            const size_t end = first < t.size() ? operandEnd(t, first) : first;
            if (const QString type = end > first ? operandNumberType(t, k + 1, end) : QString();
                !type.isEmpty())
                converted[k - 1] = type;
        }
    }
    if (converted.empty())
        return t;
    return withTextsAsNumbers(t, converted);
}

} // namespace dialect::detail
