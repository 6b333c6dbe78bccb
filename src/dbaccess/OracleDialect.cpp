/*
 * Rewrites one statement written for SQL Server into Oracle's words, as plain text. oracleDialect
 * runs a fixed chain of steps, each taking the previous step's output: the TOP row limit, function
 * names, bracketed identifiers, date literals, conversions, empty-text comparisons and TO_CHAR
 * date styles. Keyword searches run on a copy masked by sql::outsideLiterals, so words inside
 * quoted literals are not matched. findWord accepts whole words only, and it counts @, # and $ as
 * word characters.
 */
#include "dbaccess/OracleDialect.h"

#include "dbaccess/SqlLiterals.h"
#include "platform/Text.h"

#include <QRegularExpression>

namespace dbaccess {

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#') ||
           c == QLatin1Char('$');
}

// Returns the first case-insensitive match at or after from that has no word character on either
// side. For example, "OR" in "COLOR OR x" is turned down at 3, inside COLOR, and found at 6.
int findWord(const QString& masked, const QString& word, int from = 0)
{
    for (int at = masked.indexOf(word, from, Qt::CaseInsensitive); at >= 0;
         at = masked.indexOf(word, at + 1, Qt::CaseInsensitive)) {
        const int end = at + int(word.size());
        if ((at == 0 || !isWordChar(masked.at(at - 1))) &&
            (end >= masked.size() || !isWordChar(masked.at(end))))
            return at;
    }
    return -1;
}

QString replaceAll(const QString& text, const QString& what, const QString& by)
{
    return platform::text::replaceAll(text, what, by, Qt::CaseInsensitive);
}

// R1. The limit goes into WHERE when that is exact; a statement that orders, groups or has an OR in its
// condition is wrapped, because ROWNUM is applied before ORDER BY and GROUP BY and binds under OR.
QString rowLimit(const QString& text)
{
    // For "SELECT TOP 5 a FROM t", head is "SELECT ", count is "5" and body is "a FROM t". The
    // result is "SELECT  a FROM t  WHERE ROWNUM <= 5  ".
    const int top = findTopOutsideLiterals(text);
    if (top < 0)
        return text;
    const QString head = text.left(top);
    const QString rest = text.mid(top + 3).trimmed();
    // A TOP with nothing after its count leaves the statement unchanged.
    const int blank = rest.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return text;
    const QString count = rest.left(blank);
    const QString body = rest.mid(blank + 1);

    const QString masked = sql::outsideLiterals(body);
    const bool orders = masked.contains(
        QRegularExpression(QStringLiteral("\\bORDER\\s+BY\\b"), QRegularExpression::CaseInsensitiveOption));
    const bool groups = masked.contains(
        QRegularExpression(QStringLiteral("\\bGROUP\\s+BY\\b"), QRegularExpression::CaseInsensitiveOption));
    const bool hasWhere = findWord(masked, QStringLiteral("WHERE")) >= 0;
    const bool hasOr = findWord(masked, QStringLiteral("OR")) >= 0;
    if (orders || groups || (hasWhere && hasOr)) {
        // The wrapped query starts at the last SELECT before TOP. "SELECT TOP 5 a FROM t ORDER BY
        // a" becomes "SELECT * FROM (SELECT a FROM t ORDER BY a) WHERE ROWNUM <= 5".
        const int select = head.lastIndexOf(QLatin1String("SELECT"), -1, Qt::CaseInsensitive);
        const QString prefix = select < 0 ? QString() : head.left(select);
        const QString inner =
            (select < 0 ? head : head.mid(select)).trimmed() + QLatin1Char(' ') + body.trimmed();
        return prefix + QStringLiteral("SELECT * FROM (") + inner + QStringLiteral(") WHERE ROWNUM <= ") +
               count;
    }
    // Without wrapping, the limit is joined with AND when the whole text holds " WHERE ".
    // Otherwise it opens a WHERE of its own.
    const QString condition =
        (text.contains(QLatin1String(" WHERE "), Qt::CaseInsensitive) ? QStringLiteral(" AND ROWNUM <= ")
                                                                      : QStringLiteral(" WHERE ROWNUM <= ")) +
        count;
    return head + QLatin1Char(' ') + body + QLatin1Char(' ') + condition + QStringLiteral("  ");
}

// R4. Quoted literals that spell a date become TO_DATE calls.
QString dateLiterals(const QString& text)
{
    QString copy = text;
    int from = 0;
    for (;;) {
        // Quotes are paired on the unchanged input, starting after the previous literal's close.
        // Every case-insensitive occurrence of a matched literal is replaced in the copy.
        const int open = text.indexOf(QLatin1Char('\''), from);
        if (open < 0)
            break;
        const int close = text.indexOf(QLatin1Char('\''), open + 1);
        if (close < 0)
            break;
        const QString inside = text.mid(open + 1, close - open - 1);
        if (const auto date = sql::parseDate(inside)) {
            const QString replacement = QStringLiteral("TO_DATE('%1','DD/MM/YYYY')")
                                            .arg(date->toString(QStringLiteral("dd/MM/yyyy")));
            copy = replaceAll(copy, text.mid(open, close - open + 1), replacement);
        }
        from = close + 1;
    }
    // A literal that already sat directly after TO_DATE( comes out wrapped twice. The loop strips
    // one call and its extra format argument until no nesting is left.
    while (copy.contains(QLatin1String("TO_DATE(TO_DATE("), Qt::CaseInsensitive)) {
        copy = replaceAll(copy, QStringLiteral("TO_DATE(TO_DATE("), QStringLiteral("TO_DATE("));
        copy =
            replaceAll(copy, QStringLiteral("'DD/MM/YYYY'),'DD/MM/YYYY')"), QStringLiteral("'DD/MM/YYYY')"));
    }
    return copy;
}

// R7. Empty-text comparisons after the first WHERE.
QString emptyComparisons(const QString& text)
{
    QString out = text;
    // Each form is replaced only from the first WHERE on, so "SET a = ''" before it stays. "WHERE
    // b = ''" becomes "WHERE b  IS NULL ".
    for (const QString& form : {QStringLiteral("= ''"), QStringLiteral("=''")}) {
        const int where = out.indexOf(QLatin1String("WHERE "), 0, Qt::CaseInsensitive);
        if (where < 0)
            return out;
        out = out.left(where) + replaceAll(out.mid(where), form, QStringLiteral(" IS NULL "));
    }
    return out;
}

// R8. Style 103 of a TO_CHAR becomes the Oracle date format.
QString dateStyles(const QString& text)
{
    QString out = text;
    int at = out.indexOf(QLatin1String("103"));
    while (at >= 0) {
        // A 103 is replaced only when the nearest opening parenthesis before it belongs to
        // TO_CHAR(, as in "TO_CHAR(f,103)".
        const int paren = out.lastIndexOf(QLatin1Char('('), at);
        if (paren >= 7 && out.mid(paren - 7, 8).compare(QLatin1String("TO_CHAR("), Qt::CaseInsensitive) == 0)
            out.replace(at, 3, QStringLiteral("'DD/MM/YYYY'"));
        at = out.indexOf(QLatin1String("103"), at + 3);
    }
    return out;
}

} // namespace

int findTopOutsideLiterals(const QString& statement)
{
    const QString masked = sql::outsideLiterals(statement);
    for (int at = findWord(masked, QStringLiteral("TOP")); at >= 0;
         at = findWord(masked, QStringLiteral("TOP"), at + 1)) {
        // Only a TOP followed by a blank counts, so "TOP(5)" is not taken as a row limit.
        if (at + 3 < masked.size() && masked.at(at + 3) == QLatin1Char(' '))
            return at;
    }
    return -1;
}

QString oracleDialect(const QString& statement)
{
    // A single word is returned as it is, except LEN, which maps to LENGTH.
    if (platform::text::wordCount(statement) < 2) {
        if (statement.compare(QLatin1String("LEN"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("LENGTH");
        return statement;
    }
    // An odd count of single quotes means a literal never closes. The later steps pair quotes, so
    // the text comes back untouched.
    if (statement.count(QLatin1Char('\'')) % 2 != 0)
        return statement;

    QString text = rowLimit(statement);
    // LEN followed by zero to four blanks and a parenthesis is matched only after a blank, so a
    // name that merely ends in LEN is left alone.
    for (const QString& len : {QStringLiteral(" LEN("), QStringLiteral(" LEN ("), QStringLiteral(" LEN  ("),
                               QStringLiteral(" LEN   ("), QStringLiteral(" LEN    (")})
        text = replaceAll(text, len, QStringLiteral(" LENGTH("));
    text.replace(QLatin1Char('['), QLatin1Char('"'));
    text.replace(QLatin1Char(']'), QLatin1Char('"'));
    text = dateLiterals(text);
    text = replaceAll(text, QStringLiteral("Charindex"), QStringLiteral("InStr"));
    // This must run before dateStyles, which only looks inside TO_CHAR(. CONVERT(NVARCHAR,f,103)
    // thus ends as TO_CHAR(f,'DD/MM/YYYY').
    text = replaceAll(text, QStringLiteral("CONVERT(NVARCHAR,"), QStringLiteral("TO_CHAR("));
    text = replaceAll(text, QStringLiteral("CONVERT(INT,"), QStringLiteral("TO_NUMBER("));
    text = emptyComparisons(text);
    text = dateStyles(text);
    text = replaceAll(text, QStringLiteral("SUBSTRING("), QStringLiteral("SUBSTR("));
    text = replaceAll(text, QStringLiteral("ISNULL("), QStringLiteral("NVL("));
    return text;
}

} // namespace dbaccess
