// Query forms of SQL Server that SQLite lacks, written as forms it has before the tokens are rewritten: a
// GROUP BY with grouping sets (GroupingSets.cpp), a derived table's column list, (query) AS d (a, b), named
// through a common table expression inside it, and an xml data type method (.value(), .nodes(), ...) and
// FOR XML or FOR JSON refused where they are written.

#include "dbaccess/dialect/translate/GroupingSets.h"

namespace dialect::detail {

namespace {

// (query) [AS] d (a, b, ...) in FROM: (WITH __dn (a, b, ...) AS (query) SELECT * FROM __dn) AS d.
bool rewriteColumnLists(Toks& t)
{
    bool any = false;
    int serial = 0;
    for (size_t close = 0; close + 2 < t.size(); ++close) {
        if (!t[close].isOp(")"))
            continue;
        size_t k = close + 1;
        if (t[k].is("AS"))
            ++k;
        if (k + 1 >= t.size() || !t[k].isName() || !t[k + 1].isOp("(") ||
            (t[k].kind == Token::Word && isKeyword(t[k], Keyword(EndsOperand | EndsName | EndsTableName))))
            continue;
        const size_t listClose = matchParen(t, k + 1);
        if (listClose == npos)
            continue;
        // the parenthesis closes a query standing where a table does
        const size_t open = matchParenBack(t, close);
        if (open == npos || open == 0 || !(t[open + 1].is("SELECT") || t[open + 1].is("VALUES")) ||
            !(isWordOf(t[open - 1], {"FROM", "JOIN", "APPLY"}) || t[open - 1].isOp(",")))
            continue;
        bool names = true;
        for (const auto& [a, b] : splitCommas(t, k + 2, listClose))
            names = names && b == a + 1 && t[a].isName();
        if (!names)
            continue;
        const Token cte = nameToken(QStringLiteral("__d%1").arg(++serial));
        Toks head{word("WITH", false), cte};
        head.insert(head.end(), t.begin() + long(k) + 1, t.begin() + long(listClose) + 1);
        head.push_back(word("AS"));
        head.push_back(op("(", true));
        Toks tail{op(")"), word("SELECT"), op("*", true), word("FROM"), cte, op(")")};
        Toks alias{word("AS"), t[k]};
        alias.back().spaceBefore = true;
        Toks out(t.begin(), t.begin() + long(open) + 1);
        out.insert(out.end(), head.begin(), head.end());
        const Toks body = valuesCollated(t, open + 1, close);
        appendSpaced(out, body, 0, body.size());
        out.insert(out.end(), tail.begin(), tail.end());
        out.insert(out.end(), alias.begin(), alias.end());
        const size_t next = out.size();
        out.insert(out.end(), t.begin() + long(listClose) + 1, t.end());
        t = std::move(out);
        close = next - 1;
        any = true;
    }
    return any;
}

bool xmlMethod(const Toks& t, size_t dot, size_t to)
{
    return dot + 3 < to && t[dot + 1].kind == Token::Word &&
           isWordOf(t[dot + 1], {"VALUE", "QUERY", "EXIST", "NODES", "MODIFY"}) && t[dot + 2].isOp("(") &&
           (t[dot + 3].kind == Token::String || t[dot + 3].kind == Token::NString);
}

} // namespace

bool rewriteQueryForms(const Toks& in, size_t from, size_t to, Toks* out, Ctx& ctx)
{
    bool grouping = false;
    bool columnLists = false;
    for (size_t k = from; k < to; ++k) {
        const Token& x = in[k];
        if (x.kind == Token::Op) {
            if (x.isOp(".") && xmlMethod(in, k, to)) {
                return ctx.fail(errors::notOnEmbeddedEngine(
                    QStringLiteral("The xml data type method %1()").arg(in[k + 1].text.toLower())));
            }
            if (!columnLists && x.isOp(")") && k + 2 < to) {
                const size_t alias = in[k + 1].is("AS") ? k + 2 : k + 1;
                columnLists = alias + 1 < to && in[alias + 1].isOp("(") && in[alias].isName() &&
                              !(in[alias].kind == Token::Word &&
                                isKeyword(in[alias], Keyword(EndsOperand | EndsName | EndsTableName)));
            }
        } else if (x.kind == Token::Word && x.is("FOR") && k + 1 < to &&
                   (in[k + 1].is("XML") || in[k + 1].is("JSON"))) {
            return ctx.fail(errors::notOnEmbeddedEngine(QLatin1String("FOR ") + in[k + 1].upper));
        } else if (x.kind == Token::Word && !grouping) {
            grouping = isWordOf(x, {"ROLLUP", "CUBE", "GROUPING", "GROUPING_ID"}) ||
                       (x.is("GROUP") && k + 3 < to && in[k + 1].is("BY") && in[k + 2].isOp("(") &&
                        in[k + 3].isOp(")"));
        }
    }
    if (!grouping && !columnLists)
        return false;
    Toks t(in.begin() + long(from), in.begin() + long(to));
    bool changed = columnLists && rewriteColumnLists(t);
    for (int n = 0; grouping && n < 64 && rewriteOneGrouping(t, ctx); ++n)
        changed = true;
    if (ctx.failed || !changed)
        return false;
    *out = std::move(t);
    return true;
}

} // namespace dialect::detail
