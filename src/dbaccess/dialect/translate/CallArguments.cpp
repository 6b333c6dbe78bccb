// DEFAULT written as an argument of a function call: the function takes its parameter's default, which the
// call passes as tsql_default()'s value (functions/Functions.h).

#include "dbaccess/dialect/translate/Translation.h"

namespace dialect::detail {

bool isDefaultArgument(const Toks& t, size_t k)
{
    if (k == 0 || k + 1 >= t.size() || !(t[k - 1].isOp("(") || t[k - 1].isOp(",")) ||
        !(t[k + 1].isOp(")") || t[k + 1].isOp(",")))
        return false;
    // a call's parentheses follow its name; a row of VALUES keeps DEFAULT as the column's
    const size_t open = openingParen(t, 0, k);
    return open != npos && open > 0 && t[open - 1].isName() && !t[open - 1].is("VALUES") &&
           !t[open - 1].is("IN");
}

void defaultArgument(const Token& written, Toks& out)
{
    out.insert(out.end(), {raw(QStringLiteral("tsql_default"), written.spaceBefore), op("("), op(")")});
}

} // namespace dialect::detail
