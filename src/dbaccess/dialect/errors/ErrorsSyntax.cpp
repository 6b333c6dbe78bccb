// Errors of a batch's text and of statements the server does not compile: syntax, nesting, row limits,
// changes through views and common table expressions, MERGE and OUTPUT.

#include "dbaccess/dialect/errors/Errors.h"

namespace dialect::errors {

SqlError casesNestedTooDeeply()
{
    return error(125, QStringLiteral("Case expressions may only be nested to level %1.").arg(kCaseNestingLimit));
}

SqlError syntaxNearKeyword(const QString& keyword)
{
    return error(native::SyntaxNearKeyword, QStringLiteral("Incorrect syntax near the keyword '%1'.").arg(keyword.toUpper()));
}

SqlError ungroupedColumn(const QString& column, bool having)
{
    return error(having ? 8121 : 8120,
                 QStringLiteral("Column '%1' is invalid in the %2 because it is not contained in either an "
                                "aggregate function or the GROUP BY clause.")
                     .arg(column, having ? QStringLiteral("HAVING clause") : QStringLiteral("select list")));
}

SqlError unterminated(const QString& text, bool openComment)
{
    return openComment ? error(113, QStringLiteral("Missing end comment mark '*/'."))
                       : unclosedQuote(text.right(40));
}

SqlError wrongArgumentCount(const QString& function, bool tooMany)
{
    return tooMany ? error(8144, QStringLiteral("Procedure or function %1 has too many arguments specified.")
                                     .arg(function))
                   : error(313, QStringLiteral("An insufficient number of arguments were supplied for the "
                                               "procedure or function %1.")
                                    .arg(function));
}

SqlError foreignTransactionStatement(const QString& first)
{
    return syntaxNear(first);
}

} // namespace dialect::errors
