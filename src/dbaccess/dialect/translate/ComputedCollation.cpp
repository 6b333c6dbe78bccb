// Collation of texts that are no column. SQLite gives a function result, a concatenation, a literal, a
// variable or a parameter no collation, so LTRIM(col) = 'ana' or @tipo = 'IN' would compare in binary; SQL
// Server's default collation ignores case and trailing blanks there too. Such an operand gets the layer's
// collation where it is compared, sorted or grouped, unless a column beside it brings the column's own.

#include "dbaccess/dialect/translate/Translation.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace dialect::detail {

size_t matchParenBack(const Toks& t, size_t close)
{
    int depth = 0;
    for (size_t k = close + 1; k-- > 0;) {
        if (t[k].isOp(")"))
            ++depth;
        else if (t[k].isOp("(") && --depth == 0)
            return k;
    }
    return npos;
}

// The operators that bind tighter than any other: a concatenation or a checked operation (Operators.cpp).
bool isJoin(const Token& t)
{
    return t.isOp("||") || t.isOp("->") || t.isOp("->>");
}

// Whether [from, to) is a text computed by a function or a concatenation.
bool computedText(const Toks& t, size_t from, size_t to)
{
    if (from >= to)
        return false;
    int depth = 0;
    bool joined = false;
    for (size_t k = from; k < to; ++k) {
        if (t[k].isOp("("))
            ++depth;
        else if (t[k].isOp(")"))
            --depth;
        else if (depth == 0 && t[k].is("COLLATE"))
            return false; // the statement chose its collation
        else if (depth == 0 &&
                 (t[k].isOp("||") || (t[k].isOp("->>") && k > from && t[k - 1].text == QLatin1String("+"))))
            joined = true; // a concatenation, or a + of operands that may be texts
    }
    if (joined)
        return true;
    if (t[from].isOp("(") && matchParen(t, from) == to - 1)
        return computedText(t, from + 1, to - 1);
    if (!(t[from].kind == Token::Word && from + 1 < to && t[from + 1].isOp("(") &&
          matchParen(t, from + 1) == to - 1))
        return false;
    const QString f = t[from].text.toUpper();
    if (f == QLatin1String("TSQL_CONVERT"))
        return from + 2 < to && t[from + 2].kind == Token::String &&
               t[from + 2].text.contains(QLatin1String("char"), Qt::CaseInsensitive);
    return isTextFunction(f) || f == QLatin1String("IFNULL") || f == QLatin1String("COALESCE") ||
           f == QLatin1String("SUBSTR");
}

// End (exclusive) of the operand that starts at `first`: terms joined by ||.
size_t operandEnd(const Toks& t, size_t first)
{
    size_t k = first;
    while (k < t.size()) {
        if (t[k].isOp("(")) {
            const size_t close = matchParen(t, k);
            if (close == npos)
                return first;
            k = close + 1;
        } else if (t[k].kind == Token::String || t[k].kind == Token::Number) {
            ++k;
        } else if ((t[k].isName() || t[k].kind == Token::TempName) && !isKeyword(t[k], EndsName)) {
            ++k;
            while (k + 1 < t.size() && t[k].isOp(".") && t[k + 1].isName())
                k += 2;
            if (k < t.size() && t[k].isOp("(")) {
                const size_t close = matchParen(t, k);
                if (close == npos)
                    return first;
                k = close + 1;
            }
        } else if (k > first && (isJoin(t[k - 1]) || t[k - 1].isOp("-") || t[k - 1].isOp("+"))) {
            return first; // a right operand of another form (CASE, a sign before a keyword): left alone
        } else {
            return k == first ? first : k;
        }
        if (!(k < t.size() && isJoin(t[k])))
            return k;
        ++k;
        // the right operand of a checked operation may carry signs: b -> '+' ->> -1
        while (k < t.size() && t[k - 1].isOp("->>") && (t[k].isOp("-") || t[k].isOp("+")))
            ++k;
    }
    return k;
}

// Start of the operand that ends just before `end`.
size_t operandStart(const Toks& t, size_t end)
{
    size_t k = end;
    while (k > 0) {
        const Token& last = t[k - 1];
        size_t start;
        if (last.isOp(")")) {
            start = matchParenBack(t, k - 1);
            if (start == npos)
                return end;
            if (start > 0 && t[start - 1].kind == Token::Word && !isKeyword(t[start - 1], EndsName))
                --start;
        } else if (last.kind == Token::String || last.kind == Token::Number || last.isName()) {
            if (isKeyword(last, EndsName))
                return k == end ? end : k;
            start = k - 1;
            while (start >= 2 && t[start - 1].isOp(".") && t[start - 2].isName())
                start -= 2;
        } else {
            return k;
        }
        while (start >= 2 && (t[start - 1].isOp("-") || t[start - 1].isOp("+")) &&
               (t[start - 2].isOp("->>") || t[start - 2].isOp("-") || t[start - 2].isOp("+")))
            --start; // signs of a checked operation's right operand
        if (!(start >= 1 && isJoin(t[start - 1])))
            return start;
        k = start - 1;
    }
    return k;
}

bool isComparison(const Token& t)
{
    return t.isOp("=") || t.isOp("<>") || t.isOp("!=") || t.isOp("<") || t.isOp(">") || t.isOp("<=") ||
           t.isOp(">=") || t.is("LIKE") || t.is("IN") || t.is("BETWEEN");
}

// The ends of the items of ORDER BY / GROUP BY lists, before ASC/DESC.
void sortItems(const Toks& t, size_t by, std::vector<size_t>* at)
{
    size_t k = by + 1;
    size_t itemStart = k;
    int depth = 0;
    auto item = [&](size_t end) {
        size_t stop = end;
        while (stop > itemStart && (t[stop - 1].is("ASC") || t[stop - 1].is("DESC")))
            --stop;
        if (computedText(t, itemStart, stop))
            at->push_back(stop);
    };
    for (; k < t.size(); ++k) {
        if (t[k].isOp("(")) {
            ++depth;
        } else if (t[k].isOp(")")) {
            if (depth-- == 0)
                break;
        } else if (depth == 0 && t[k].isOp(",")) {
            item(k);
            itemStart = k + 1;
        } else if (depth == 0 && (t[k].isOp(";") || t[k].is("LIMIT") || t[k].is("HAVING") ||
                                  t[k].is("UNION") || t[k].is("EXCEPT") || t[k].is("INTERSECT") ||
                                  t[k].is("ORDER") || t[k].is("FOR") || t[k].is("OPTION"))) {
            break;
        }
    }
    item(k);
}

// A text literal, a parameter or a variable standing alone at k, not part of a longer operand: a value that
// brings no collation of its own.
bool loneLiteral(const Toks& t, size_t k)
{
    if (!(t[k].kind == Token::String || t[k].kind == Token::NString || t[k].isOp("?") ||
          t[k].kind == Token::Variable))
        return false;
    const auto joins = [](const Token& x) { return isJoin(x) || x.isOp(".") || x.is("COLLATE"); };
    return !(k > 0 && joins(t[k - 1])) && !(k + 1 < t.size() && joins(t[k + 1]));
}

// Whether [from, to) is a column: a name, qualified or not, that calls nothing, in parentheses or not.
bool isColumn(const Toks& t, size_t from, size_t to)
{
    while (to - from > 2 && t[from].isOp("(") && matchParen(t, from) == to - 1) {
        ++from;
        --to;
    }
    if (from >= to || !(t[from].isName() && !isKeyword(t[from], EndsOperand)))
        return false;
    while (from + 2 < to && t[from + 1].isOp(".") && t[from + 2].isName())
        from += 2;
    return from + 1 == to;
}

// Whether [from, to) is a call of a schema's function, whose result brings no collation.
bool schemaCall(const Toks& t, size_t from, size_t to)
{
    return to - from > 2 && isSchemaFunction(t[from]) && t[from + 1].isOp("(") &&
           matchParen(t, from + 1) == to - 1;
}

bool endsSelectList(const Token& x)
{
    static constexpr ListedWord kEnds[] = {"FROM",  "INTO",      "WHERE",  "GROUP", "HAVING", "ORDER", "UNION",
                                           "EXCEPT", "INTERSECT", "OPTION", "FOR",   "LIMIT",  "WINDOW"};
    return x.kind == Token::Word && std::any_of(std::begin(kEnds), std::end(kEnds), [&](ListedWord w) {
               return x.is(w);
           });
}

// The ends of a select list's computed texts, before their aliases: a derived table, a DISTINCT, a UNION
// and an IN take the collation of the items they compare.
void selectItems(const Toks& t, size_t select, std::vector<size_t>* at)
{
    size_t k = select + 1;
    while (k < t.size() && (t[k].is("DISTINCT") || t[k].is("ALL")))
        ++k;
    const size_t start = k;
    for (int depth = 0; k < t.size(); ++k) {
        const Token& x = t[k];
        if (x.isOp("("))
            ++depth;
        else if (x.isOp(")") && --depth < 0)
            break;
        else if (depth == 0 && (x.isOp(";") || endsSelectList(x)))
            break;
    }
    for (auto [from, to] : splitCommas(t, start, k)) {
        if (to - from >= 3 && t[to - 2].is("AS"))
            to -= 2;
        else if (to - from >= 2 && t[to - 1].isName() && !t[to - 1].is("END") &&
                 (t[to - 2].kind != Token::Op || t[to - 2].isOp(")")))
            to -= 1;
        if (computedText(t, from, to))
            at->push_back(to);
    }
}

// Whether [from, to) is a uniqueidentifier made by NEWID() or a conversion: no column brings its order.
bool madeGuid(const Toks& t, size_t from, size_t to)
{
    while (to - from > 2 && t[from].isOp("(") && matchParen(t, from) == to - 1) {
        ++from;
        --to;
    }
    if (to < from + 3 || t[from].kind != Token::Word || !t[from + 1].isOp("(") ||
        matchParen(t, from + 1) != to - 1)
        return false;
    if (t[from].text.compare(QLatin1String("NEWID"), Qt::CaseInsensitive) == 0)
        return to == from + 3;
    return t[from].is("TSQL_CONVERT") && t[from + 2].kind == Token::String &&
           t[from + 2].text.compare(QLatin1String("uniqueidentifier"), Qt::CaseInsensitive) == 0;
}

// Whether the query at `select` is the first of a UNION, EXCEPT or INTERSECT at its level.
bool compound(const Toks& t, size_t select)
{
    for (size_t k = select + 1, depth = 0; k < t.size(); ++k) {
        if (t[k].isOp("("))
            ++depth;
        else if (t[k].isOp(")") && depth-- == 0)
            return false;
        else if (depth == 0 && (t[k].is("UNION") || t[k].is("EXCEPT") || t[k].is("INTERSECT")))
            return true;
    }
    return false;
}

Toks collateComputedTexts(Toks t)
{
    std::vector<size_t> at;   // insert the collation before these tokens
    std::vector<size_t> guid; // ... uniqueidentifier's there
    for (size_t k = 0; k < t.size(); ++k) {
        // a query's own result needs none: the items others compare do
        if (t[k].is("SELECT") && ((k + 1 < t.size() && t[k + 1].is("DISTINCT")) ||
                                  (k > 0 && (t[k - 1].isOp("(") || t[k - 1].is("AS") || t[k - 1].is("UNION") ||
                                             t[k - 1].is("ALL") || t[k - 1].is("EXCEPT") ||
                                             t[k - 1].is("INTERSECT"))) ||
                                  compound(t, k)))
            selectItems(t, k, &at);
        // COUNT(DISTINCT LTRIM(x)) counts as the collation tells texts apart
        else if (t[k].is("DISTINCT") && k >= 2 && t[k - 1].isOp("(") && t[k - 2].kind == Token::Word) {
            const size_t close = matchParen(t, k - 1);
            if (close != npos && computedText(t, k + 1, close))
                at.push_back(close);
        }
    }
    for (size_t k = 1; k < t.size(); ++k) {
        if ((t[k].is("ORDER") || t[k].is("GROUP")) && k + 1 < t.size() && t[k + 1].is("BY")) {
            sortItems(t, k + 1, &at);
            continue;
        }
        // NULLIF compares in the collation of its first argument that has one, a column's before this.
        if (t[k].is("NULLIF") && k + 1 < t.size() && t[k + 1].isOp("(")) {
            const size_t close = matchParen(t, k + 1);
            if (close != npos && !(t[close - 2].is("COLLATE")))
                at.push_back(close);
            continue;
        }
        if (t[k].is("CASE") && k + 2 < t.size() && loneLiteral(t, k + 1) && t[k + 2].is("WHEN")) {
            at.push_back(k + 2);
            continue;
        }
        if (!isComparison(t[k]))
            continue;
        const size_t op =
            k > 1 && t[k - 1].is("NOT") && (t[k].is("LIKE") || t[k].is("IN") || t[k].is("BETWEEN")) ? k - 1
                                                                                                    : k;
        const size_t leftStart = operandStart(t, op);
        if (!t[k].is("LIKE") && !t[k].is("IN")) {
            const size_t rightEnd = operandEnd(t, k + 1);
            const bool left = madeGuid(t, leftStart, op);
            const bool right = rightEnd > k + 1 && madeGuid(t, k + 1, rightEnd);
            if (left)
                guid.push_back(op);
            if (right)
                guid.push_back(rightEnd);
            if (left || right)
                continue;
        }
        if (computedText(t, leftStart, op)) {
            at.push_back(op);
            continue;
        }
        // A value (a literal, a parameter, a variable, a function's result) beside anything but a column: no
        // column brings its collation.
        // (Nor where the other names its collation: SQLite would take this one's first.)
        const auto namesCollation = [&](size_t end) { return end < t.size() && t[end].is("COLLATE"); };
        if (op > 0 && (loneLiteral(t, op - 1) || schemaCall(t, leftStart, op)) && !t[k].is("LIKE") &&
            (t[k].is("IN") || t[k].is("BETWEEN") ||
             (k + 1 < t.size() && !isColumn(t, k + 1, operandEnd(t, k + 1)) &&
              !namesCollation(operandEnd(t, k + 1))))) {
            at.push_back(op);
            continue;
        }
        if (t[k].is("IN") || t[k].is("BETWEEN"))
            continue;
        const size_t rightEnd = operandEnd(t, k + 1);
        if (computedText(t, k + 1, rightEnd) ||
            (!t[k].is("LIKE") && rightEnd > k + 1 &&
             ((loneLiteral(t, k + 1) && rightEnd == k + 2) || schemaCall(t, k + 1, rightEnd)) &&
             !isColumn(t, leftStart, op)))
            at.push_back(rightEnd);
    }
    at.insert(at.end(), guid.begin(), guid.end());
    if (at.empty())
        return t;
    std::sort(guid.begin(), guid.end());
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    Toks out;
    out.reserve(t.size() + 2 * at.size());
    size_t next = 0;
    for (size_t k = 0; k <= t.size(); ++k) {
        while (next < at.size() && at[next] == k) {
            // a uniqueidentifier variable, or one made, orders as its type does
            const bool ordered = std::binary_search(guid.begin(), guid.end(), k) ||
                                 (!out.empty() && out.back().kind == Token::Variable &&
                                  declaredTypeOf(out.back()).startsWith(QLatin1String("uniqueidentifier")));
            out.push_back(word("COLLATE"));
            out.push_back(raw(QLatin1String(ordered ? kGuidCollation : kCollation)));
            ++next;
        }
        if (k < t.size())
            out.push_back(std::move(t[k]));
    }
    return out;
}

Toks valuesCollated(const Toks& t, size_t from, size_t to)
{
    // SQLite takes a derived table's collations from its first row
    Toks out(t.begin() + long(from), t.begin() + long(to));
    if (out.size() < 3 || !out[0].is("VALUES") || !out[1].isOp("("))
        return out;
    const size_t close = matchParen(out, 1);
    if (close == npos)
        return out;
    const auto items = splitCommas(out, 2, close);
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (it->second == it->first + 1 && loneLiteral(out, it->first))
            out.insert(out.begin() + long(it->second), {word("COLLATE"), raw(QLatin1String(kCollation))});
    }
    return out;
}

} // namespace dialect::detail
