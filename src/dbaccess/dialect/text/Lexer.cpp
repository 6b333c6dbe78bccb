// Tokens written back as SQL: literals, names and numbers as SQLite reads them.

#include "dbaccess/dialect/text/Lexer.h"
#include "dbaccess/dialect/text/ObjectNames.h"
#include "dbaccess/dialect/text/Tokens.h"
#include "platform/Text.h"

#include <algorithm>

namespace dialect {

QString quoteLiteral(const QString& s)
{
    return platform::text::quotedDoubling(s, u'\'');
}

QString quoteIdent(const QString& s)
{
    return platform::text::quotedDoubling(s, u'"');
}

QString tokenSql(const Token& t)
{
    switch (t.kind) {
    case Token::String:
    case Token::NString:
        return quoteLiteral(t.text);
    case Token::Quoted:
        // a call of a database's function, by the name SQLite knows it by
        return quoteIdent(detail::isFunctionCall(t) ? detail::functionSqlName(t.text) : t.text);
    case Token::TempName:
        return quoteIdent(t.text);
    case Token::Number:
        return binaryLiteralSql(t.text);
    case Token::Word:
        // SQLite's operator words are names to the server, a select list's aliases above all (SELECT 1 isnull,
        // FROM t natural JOIN u ON ...); so is a name holding @ or #, which SQLite reads as a parameter
        if (t.marked || t.isOneOf({"ISNULL", "NOTNULL", "GLOB", "MATCH", "REGEXP", "NATURAL"}))
            return quoteIdent(t.text);
        return t.text;
    default:
        return t.text;
    }
}

QString binaryLiteralSql(const QString& number)
{
    // Up to 16 hex digits SQLite reads 0x... as the integer SQL Server converts it to in arithmetic and
    // comparisons with numbers; a longer one (an image, a hash) only as a blob.
    const bool binary = number.startsWith(QLatin1String("0x")) || number.startsWith(QLatin1String("0X"));
    if (!binary || (number.size() > 2 && number.size() <= 18))
        return number;
    return blobLiteral(number);
}

QString blobLiteral(const QString& hex)
{
    QString digits = hex.mid(2);
    if (digits.size() % 2 != 0)
        digits.prepend(QLatin1Char('0')); // 0x123 is 0x0123
    return QLatin1String("X'") + digits + QLatin1Char('\'');
}

} // namespace dialect
