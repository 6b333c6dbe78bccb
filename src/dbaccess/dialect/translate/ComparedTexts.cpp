// A text compared with a number is converted to the number's type, as SQL Server converts it (245 or 8114
// when it is none), where SQLite would order every number before every text: beside an operand whose written
// form makes it a number (a number function, arithmetic, a conversion). Beside a plain column the column's
// declared type decides when the statement runs (Dml.cpp's compared texts). A binary value beside a text
// variable converts to its type, and a binary literal beside a binary value is its bytes.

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

// Whether [from, to) is binary by its form: a conversion to a binary type, or HASHBYTES.
bool binaryByForm(const Toks& t, size_t from, size_t to)
{
    if (to < from + 3 || !t[from + 1].isOp("(") || matchParen(t, from + 1) != to - 1)
        return false;
    if (t[from].is("HASHBYTES") ||
        t[from].text.compare(QLatin1String("tsql_hashbytes"), Qt::CaseInsensitive) == 0)
        return true;
    if (!t[from].is("TSQL_CONVERT") || t[from + 2].kind != Token::String)
        return false;
    int length = 0;
    int scale = -1;
    return isBinaryType(baseType(t[from + 2].text, &length, &scale));
}

bool hexLiteral(const Token& x)
{
    return x.kind == Token::Number && x.text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
}

// A binary value compared with a text variable converts to the variable's type, as the server's precedence
// says (bytes as a varchar's characters, an nvarchar's pairs); a binary literal beside a binary value is its
// bytes, never the number SQLite reads. The edits by their operand's first token.
struct BinaryEdit {
    size_t end;
    std::vector<Token> with;
};

void comparedBinary(const Toks& t, Range a, Range b, std::map<size_t, BinaryEdit>* edits)
{
    for (int side = 0; side < 2; ++side, std::swap(a, b)) {
        if (b.second != b.first + 1 || !binaryByForm(t, a.first, a.second))
            continue;
        const Token& x = t[b.first];
        if (hexLiteral(x)) {
            (*edits)[b.first] = {b.second, {raw(blobLiteral(x.text), x.spaceBefore)}};
            return;
        }
        int length = 0;
        int scale = -1;
        const QString type = x.kind == Token::Variable && !x.text.startsWith(QLatin1String("@@"))
                                 ? baseType(declaredTypeOf(x), &length, &scale)
                                 : QString();
        if (type.isEmpty() || !isCharType(type))
            return;
        std::vector<Token> with{raw(QStringLiteral("tsql_convert"), t[a.first].spaceBefore), op("("),
                                str(type.startsWith(QLatin1Char('n')) ? QStringLiteral("nvarchar(max)")
                                                                      : QStringLiteral("varchar(max)")),
                                op(",")};
        with.insert(with.end(), t.begin() + qsizetype(a.first), t.begin() + qsizetype(a.second));
        with.push_back(op(")"));
        (*edits)[a.first] = {a.second, std::move(with)};
        return;
    }
}

// The binary operands of comparisons rewritten as comparedBinary says.
Toks binaryCompared(Toks t)
{
    std::map<size_t, BinaryEdit> edits;
    for (size_t k = 1; k + 1 < t.size(); ++k) {
        if (!comparesValues(t[k]))
            continue;
        // a binary literal or a text variable alone on one side, a binary value on the other
        const Token& before = t[k - 1];
        const Token& after = t[k + 1];
        if (hexLiteral(before) || hexLiteral(after) || before.kind == Token::Variable ||
            after.kind == Token::Variable) {
            const size_t from = before.kind == Token::Variable ? k - 1 : operandStart(t, k);
            const size_t end = after.kind == Token::Variable ? k + 2 : operandEnd(t, k + 1);
            if (from < k && end > k + 1)
                comparedBinary(t, {from, k}, {k + 1, end}, &edits);
        }
    }
    if (edits.empty())
        return t;
    Toks out;
    out.reserve(t.size() + 8 * edits.size());
    for (size_t k = 0; k < t.size(); ++k) {
        const auto e = edits.find(k);
        if (e == edits.end()) {
            out.push_back(t[k]);
            continue;
        }
        out.insert(out.end(), e->second.with.begin(), e->second.with.end());
        k = e->second.end - 1;
    }
    return out;
}

} // namespace

Toks convertComparedTexts(Toks t)
{
    t = binaryCompared(std::move(t));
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
