// CROSS APPLY and OUTER APPLY. SQLite has no lateral join, but a table-valued function in FROM may take the
// columns of the tables before it as arguments: APPLY of a function is a join on it (OUTER: a LEFT JOIN that
// keeps the row without one). A derived table correlated to the outer row cannot be written so.

#include "dbaccess/dialect/Errors.h"
#include "dbaccess/dialect/translate/Translation.h"

namespace dialect::detail {

namespace {

// Words that end a table source's alias.
bool endsSource(const Token& t)
{
    static const char* const words[] = {"WHERE",  "JOIN",   "INNER",     "LEFT",  "RIGHT", "FULL",
                                        "CROSS",  "OUTER",  "ORDER",     "GROUP", "UNION", "LIMIT",
                                        "HAVING", "EXCEPT", "INTERSECT", "ON",    "WINDOW"};
    if (t.kind != Token::Word)
        return t.kind != Token::Quoted;
    for (const char* w : words)
        if (t.is(w))
            return true;
    return false;
}

} // namespace

Toks rewriteApply(Toks t, Ctx& ctx)
{
    for (size_t k = 0; k + 1 < t.size(); ++k) {
        if (!(t[k].is("CROSS") || t[k].is("OUTER")) || !t[k + 1].is("APPLY"))
            continue;
        const bool outer = t[k].is("OUTER");
        size_t at = k + 2;
        // name [. name] ( arguments ) [AS] [alias]
        while (at + 1 < t.size() && t[at].isName() && t[at + 1].isOp("."))
            at += 2;
        if (at + 1 >= t.size() || !t[at].isName() || !t[at + 1].isOp("(")) {
            ctx.failed = true;
            ctx.error = errors::notOnEmbeddedEngine(QStringLiteral("APPLY of a derived table or subquery"));
            return t;
        }
        size_t end = matchParen(t, at + 1);
        if (end == npos)
            return t;
        ++end;
        if (end < t.size() && t[end].is("AS"))
            ++end;
        if (end < t.size() && !endsSource(t[end]))
            ++end;
        Token join = t[k];
        join.text = join.upper = QStringLiteral("JOIN");
        t[k + 1] = join;
        if (outer) {
            t[k].text = t[k].upper = QStringLiteral("LEFT");
            t.insert(t.begin() + long(end), {word("ON"), raw(QStringLiteral("1"))});
        } else {
            t.erase(t.begin() + long(k));
        }
    }
    return t;
}

} // namespace dialect::detail
