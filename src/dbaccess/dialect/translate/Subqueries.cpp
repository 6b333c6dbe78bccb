// A subquery used as an expression must give one row at most: SQL Server fails the statement with 512 at a
// second one, where SQLite takes the first. Such a subquery of rewritten tokens is grouped into one group
// whose count a layer function checks: its value, type and affinity stay as written. A subquery that cannot
// give two rows (an aggregate without GROUP BY, TOP, no FROM) and one read as rows (EXISTS, IN, FROM, a
// compound's part) are left as they are.

#include "dbaccess/dialect/translate/Translation.h"

#include <algorithm>

namespace dialect::detail {

namespace {

bool isAggregateName(const Token& x)
{
    if (x.kind != Token::Word)
        return false;
    // the layer's own: tsql_avgint, tsql_sumcolumn, ..., STRING_AGG in its order
    const QString upper = x.upper.isEmpty() ? x.text.toUpper() : x.upper;
    if (upper.startsWith(QLatin1String("TSQL_AVG")) || upper.startsWith(QLatin1String("TSQL_SUM")) ||
        upper == QLatin1String("TSQL_STRING_AGG"))
        return true;
    static const QString kAggregates =
        QStringLiteral("|COUNT|COUNT_BIG|SUM|TOTAL|AVG|MIN|MAX|GROUP_CONCAT|STRING_AGG|JSON_GROUP_ARRAY|"
                       "JSON_GROUP_OBJECT|STDEV|STDEVP|VAR|VARP|CHECKSUM_AGG|GROUPING|");
    return kAggregates.contains(QLatin1Char('|') + upper + QLatin1Char('|'));
}

// The words after which a parenthesis holds an expression's operand.
bool takesOperand(const Token& x)
{
    return x.isOneOf({"SELECT", "WHERE",  "AND",    "OR",    "NOT",     "WHEN", "THEN",
                      "ELSE",   "CASE",   "IS",     "LIKE",  "BETWEEN", "ON",   "HAVING",
                      "BY",     "RETURN", "VALUES", "LIMIT", "OFFSET",  "SET"});
}

// Whether the parenthesis at `open` holds an operand of an expression, by what stands before it.
bool operandParen(const Toks& t, size_t open)
{
    if (open == 0) { // a condition read alone: an operand when an operator follows it
        const size_t close = matchParen(t, 0);
        return close != npos && close + 1 < t.size() &&
               ((t[close + 1].kind == Token::Op && !t[close + 1].isOp(";")) || t[close + 1].is("IS") ||
                t[close + 1].is("NOT") || t[close + 1].is("BETWEEN") || t[close + 1].is("LIKE") ||
                t[close + 1].is("IN"));
    }
    const Token& p = t[open - 1];
    if (p.kind == Token::Word)
        return takesOperand(p);
    if (p.kind != Token::Op || p.isOp(")"))
        return false;
    if (p.isOp("("))
        return operandParen(t, open - 1) ||
               (open >= 2 && t[open - 2].kind == Token::Word && !t[open - 2].is("IN") &&
                !t[open - 2].is("EXISTS") && !isKeyword(t[open - 2], EndsOperand));
    if (!p.isOp(","))
        return true;
    // a list's item: a derived table's in FROM; an operand of a select list, SET, VALUES or a call (an ORDER
    // BY or GROUP BY item, after FROM, is left as it is)
    const size_t j = levelStopBack(t, 0, open - 1, [](const Token& x) {
        return x.isOneOf({"FROM", "JOIN", "APPLY", "SELECT", "SET", "VALUES"});
    });
    return j != npos && !t[j].isOneOf({"FROM", "JOIN", "APPLY"});
}

// Whether the subquery [open + 1, close) may give more than one row and can be checked by one group: it
// reads a FROM, has no aggregate, no GROUP BY or HAVING of its own, no DISTINCT, no TOP (a LIMIT here), no
// ORDER BY, no window, and is no compound.
bool checkable(const Toks& t, size_t open, size_t close)
{
    size_t first = open + 2;
    if (first < close && t[first].is("DISTINCT"))
        return false;
    bool from = false;
    int depth = 0;
    for (size_t k = open + 2; k < close; ++k) {
        const Token& x = t[k];
        if (x.isOp("(")) {
            ++depth;
            continue;
        }
        if (x.isOp(")")) {
            --depth;
            continue;
        }
        if (x.kind != Token::Word)
            continue;
        if ((isAggregateName(x) && k + 1 < close && t[k + 1].isOp("(")) || x.is("OVER"))
            return false;
        if (depth > 0)
            continue;
        if (x.is("FROM"))
            from = true;
        else if (x.isOneOf({"GROUP", "HAVING", "ORDER", "LIMIT", "OFFSET", "UNION", "EXCEPT", "INTERSECT",
                            "WINDOW", "FOR"}))
            return false;
    }
    return from;
}

} // namespace

Toks checkScalarSubqueries(Toks t)
{
    std::vector<size_t> closes;
    for (size_t k = 0; k + 1 < t.size(); ++k) {
        if (!t[k].isOp("(") || !t[k + 1].is("SELECT") || !operandParen(t, k))
            continue;
        const size_t close = matchParen(t, k);
        if (close != npos && checkable(t, k, close))
            closes.push_back(close);
    }
    if (closes.empty())
        return t;
    std::sort(closes.begin(), closes.end());
    Toks out;
    out.reserve(t.size() + 12 * closes.size());
    size_t next = 0;
    for (size_t k = 0; k < t.size(); ++k) {
        if (next < closes.size() && closes[next] == k) {
            out.insert(out.end(),
                       {word("GROUP"), word("BY"), word("NULL"), word("HAVING"), word("tsql_one_row"),
                        op("("), word("count", false), op("("), op("*"), op(")"), op(")")});
            ++next;
        }
        out.push_back(t[k]);
    }
    return out;
}

} // namespace dialect::detail
