// Token helpers of the layer: building, writing back and finding tokens.

#include "dbaccess/dialect/text/Tokens.h"
#include "dbaccess/dialect/text/Keywords.h"
#include "platform/Text.h"

#include <QSet>

namespace dialect::detail {

Token madeToken(Token::Kind kind, const QString& text, bool space)
{
    Token t;
    t.kind = kind;
    t.text = text;
    t.spaceBefore = space;
    return t;
}

Token raw(const QString& text, bool space)
{
    return madeToken(Token::Word, text, space);
}

Token word(const char* w, bool space)
{
    Token t = raw(QLatin1String(w), space);
    t.setUpper(t.text.toUpper());
    return t;
}

Token op(const char* o, bool space)
{
    return madeToken(Token::Op, QLatin1String(o), space);
}

Token str(const QString& s)
{
    return madeToken(Token::String, s, true);
}

Token numberToken(const QString& text, bool space)
{
    return madeToken(Token::Number, text, space);
}

Token variableToken(const QString& name, bool space)
{
    return madeToken(Token::Variable, name, space);
}

Token tempNameToken(const QString& name, bool space)
{
    return madeToken(Token::TempName, name, space);
}

Token quotedToken(const QString& name, bool space)
{
    return madeToken(Token::Quoted, name, space);
}

namespace {

bool wordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#') ||
           c == QLatin1Char('$');
}

// Whether `after` written right behind `before` would read as one token with it, or open a comment: a word,
// number or call followed by a word or number, two quotes, two signs.
bool wouldJoin(QChar before, QChar after)
{
    if (wordCharacter(before))
        return wordCharacter(after) || after == QLatin1Char('\'') || after == QLatin1Char('"');
    switch (before.unicode()) {
    case '-':
        return after == QLatin1Char('-') || after == QLatin1Char('>');
    case '/':
        return after == QLatin1Char('*');
    case '*':
        return after == QLatin1Char('/');
    case '.':
        return after.isDigit();
    case '\'':
    case '"':
    case '|':
    case '=':
        return after == before;
    case '<':
    case '>':
    case '!':
        return after == QLatin1Char('=') || after == QLatin1Char('<') || after == QLatin1Char('>');
    default:
        return false;
    }
}

// Whether the text ends with a number written with its point last ("1."), which SQLite reads as one unknown
// token with a word right behind it ("1.AS"); a name before a point ("t1.") ends no number.
bool endsWithPointedNumber(const QString& out)
{
    qsizetype k = out.size() - 1;
    if (k < 1 || out[k] != QLatin1Char('.') || !out[k - 1].isDigit())
        return false;
    while (k > 0 && out[k - 1].isDigit())
        --k;
    return k == 0 || !wordCharacter(out[k - 1]);
}

} // namespace

void appendSql(QString& out, const Token& t)
{
    const QString written = tokenSql(t);
    if (!out.isEmpty() && !written.isEmpty()) {
        const QChar last = out.constData()[out.size() - 1];
        if ((t.spaceBefore || wouldJoin(last, written.front()) ||
             (last == QLatin1Char('.') && wordCharacter(written.front()) && endsWithPointedNumber(out))) &&
            !last.isSpace())
            out += QLatin1Char(' ');
    }
    out += written;
}

QString sqlText(const Toks& t, size_t from, size_t to)
{
    if (to == npos || to > t.size())
        to = t.size();
    // Room for every token with a blank and its quotes, so that the text is not moved as it grows.
    qsizetype room = 0;
    for (size_t k = from; k < to; ++k)
        room += t[k].text.size() + 4;
    QString out;
    out.reserve(room);
    for (size_t k = from; k < to; ++k)
        appendSql(out, t[k]);
    return out;
}

Toks conditionQuery(const Toks& condition)
{
    Toks out;
    out.reserve(condition.size() + 8);
    out.insert(out.end(), {word("SELECT", false), word("CASE"), word("WHEN")});
    out.insert(out.end(), condition.begin(), condition.end());
    out.insert(out.end(), {word("THEN"), numberToken(QStringLiteral("1")), word("ELSE"),
                           numberToken(QStringLiteral("0")), word("END")});
    return out;
}

size_t matchParen(const Toks& t, size_t open)
{
    int depth = 0;
    for (size_t k = open; k < t.size(); ++k) {
        if (t[k].isOp("("))
            ++depth;
        else if (t[k].isOp(")") && --depth == 0)
            return k;
    }
    return npos;
}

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

size_t matchCase(const Toks& t, size_t caseAt)
{
    int cases = 0;
    for (size_t k = caseAt; k < t.size(); ++k) {
        if (t[k].isOp("(")) {
            k = matchParen(t, k);
            if (k == npos)
                return npos;
        } else if (t[k].is("CASE")) {
            ++cases;
        } else if (t[k].is("END") && --cases == 0) {
            return k;
        }
    }
    return npos;
}

size_t matchCaseBack(const Toks& t, size_t endAt)
{
    int ends = 0;
    for (size_t k = endAt + 1; k-- > 0;) {
        if (t[k].isOp(")")) {
            k = matchParenBack(t, k);
            if (k == npos)
                return npos;
        } else if (t[k].is("END")) {
            ++ends;
        } else if (t[k].is("CASE") && --ends == 0) {
            return k;
        }
    }
    return npos;
}

// First token at paren depth 0 in [from, to) that is the word `w`.
size_t findTop(const Toks& t, size_t from, size_t to, ListedWord w)
{
    int depth = 0;
    for (size_t k = from; k < to && k < t.size(); ++k) {
        if (t[k].isOp("("))
            ++depth;
        else if (t[k].isOp(")"))
            --depth;
        else if (depth == 0 && t[k].is(w))
            return k;
    }
    return npos;
}

// Splits [from, to) at top-level commas.
std::vector<std::pair<size_t, size_t>> splitCommas(const Toks& t, size_t from, size_t to)
{
    std::vector<std::pair<size_t, size_t>> parts;
    int depth = 0;
    size_t start = from;
    for (size_t k = from; k < to; ++k) {
        if (t[k].isOp("("))
            ++depth;
        else if (t[k].isOp(")"))
            --depth;
        else if (depth == 0 && t[k].isOp(",")) {
            parts.push_back({start, k});
            start = k + 1;
        }
    }
    if (start < to)
        parts.push_back({start, to});
    return parts;
}

// The column and constraint items of a stored CREATE TABLE text, or nothing when it has no list.
std::optional<std::vector<std::pair<size_t, size_t>>> columnDefinitions(const Toks& t)
{
    size_t open = 0;
    while (open < t.size() && !t[open].isOp("("))
        ++open;
    const size_t close = matchParen(t, open);
    if (close == npos)
        return std::nullopt;
    return splitCommas(t, open + 1, close);
}

bool startsTableConstraint(const Token& first)
{
    static const QSet<QString> kWords = {QStringLiteral("CONSTRAINT"), QStringLiteral("PRIMARY"),
                                         QStringLiteral("UNIQUE"), QStringLiteral("FOREIGN"),
                                         QStringLiteral("CHECK")};
    return first.kind == Token::Word && kWords.contains(first.upper);
}

// The names the layer and SQLite keep for themselves: to a script they are no objects, as SQL Server's
// internal tables are none.
bool reservedName(const QString& name)
{
    if (name.size() < 5)
        return false;
    const QChar first = name.front();
    if (first == QLatin1Char('_'))
        return name.startsWith(QLatin1String("_tsql_"), Qt::CaseInsensitive);
    if (first != QLatin1Char('s') && first != QLatin1Char('S') && first != QLatin1Char('p') &&
        first != QLatin1Char('P') && first != QLatin1Char('j') && first != QLatin1Char('J') &&
        first != QLatin1Char('d') && first != QLatin1Char('D') && first != QLatin1Char('f') &&
        first != QLatin1Char('F'))
        return false;
    if (name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive) ||
        name.startsWith(QLatin1String("pragma_"), Qt::CaseInsensitive))
        return true;
    for (const QLatin1String source : {QLatin1String("json_each"), QLatin1String("json_tree"),
                                       QLatin1String("dbstat"), QLatin1String("fts3tokenize")})
        if (name.size() == source.size() && name.compare(source, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool sameName(const QString& a, const QString& b)
{
    return platform::text::sameCi(a, b);
}

bool isTextType(const QString& upperName)
{
    static const char* const names[] = {"CHAR", "VARCHAR", "NCHAR", "NVARCHAR", "TEXT", "NTEXT", "SYSNAME"};
    for (const char* n : names)
        if (upperName == QLatin1String(n))
            return true;
    return false;
}

bool isTextFunction(const QString& upperName)
{
    static const char* const names[] = {"LTRIM",
                                        "RTRIM",
                                        "UPPER",
                                        "LOWER",
                                        "TSQL_LEFT",
                                        "TSQL_RIGHT",
                                        "SUBSTRING",
                                        "REPLACE",
                                        "REPLICATE",
                                        "SPACE",
                                        "STR",
                                        "CHAR",
                                        "NCHAR",
                                        "TRIM",
                                        "DB_NAME",
                                        "SYSTEM_USER",
                                        "SUSER_SNAME",
                                        "STUFF",
                                        "CONCAT",
                                        "CONCAT_WS",
                                        "REVERSE",
                                        "TSQL_REPLICATE",
                                        "TSQL_REPLICATE_COLUMN",
                                        "TSQL_DATENAME",
                                        "FORMAT"};
    for (const char* n : names)
        if (upperName == QLatin1String(n))
            return true;
    return false;
}

namespace {

// toUpper() of a type's name, which is nearly always ASCII: made without the Unicode tables.
QString upperText(const QString& text)
{
    switch (platform::text::upperCaseOf(text)) {
    case platform::text::UpperCase::Same:
        return text;
    case platform::text::UpperCase::Unicode:
        return text.toUpper();
    case platform::text::UpperCase::Ascii:
        break;
    }
    QString out(text.size(), Qt::Uninitialized);
    platform::text::writeAsciiUpper(text, reinterpret_cast<char16_t*>(out.data()));
    return out;
}

} // namespace

TypeInfo readType(const Toks& t, size_t k, size_t to)
{
    TypeInfo ti;
    if (k >= to || !t[k].isName())
        return ti;
    QString name = t[k].text;
    ++k;
    // "double precision", "character varying", "national char varying"
    while (k < to && t[k].kind == Token::Word &&
           (t[k].is("PRECISION") || t[k].is("VARYING") ||
            (sameName(name, QStringLiteral("national")) && (t[k].is("CHAR") || t[k].is("CHARACTER"))))) {
        name += QLatin1Char(' ') + t[k].text;
        ++k;
    }
    ti.upperName = upperText(name);
    ti.sql = name;
    if (k < to && t[k].isOp("(")) {
        const size_t close = matchParen(t, k);
        if (close != npos && close < to) {
            ti.sql += QLatin1Char('(');
            bool first = true;
            for (size_t a = k + 1; a < close; ++a) {
                if (t[a].isOp(","))
                    continue;
                if (!first)
                    ti.sql += QLatin1Char(',');
                first = false;
                if (t[a].is("MAX"))
                    ti.sql += QLatin1String("-1");
                else
                    ti.sql += t[a].text;
            }
            ti.sql += QLatin1Char(')');
            k = close + 1;
        }
    }
    ti.text = isTextType(ti.upperName) || ti.upperName.contains(QLatin1String("CHAR"));
    ti.end = k;
    return ti;
}

// Reads a (normalized) object name at k: name or db . name. Returns the bare object name.
QString readObject(const Toks& t, size_t& k, QString* sql)
{
    if (k >= t.size())
        return QString();
    QString name = t[k].text;
    QString text = tokenSql(t[k]);
    ++k;
    while (k + 1 < t.size() && t[k].isOp(".") && (t[k + 1].isName() || t[k + 1].kind == Token::TempName)) {
        name = t[k + 1].text;
        text += QLatin1Char('.') + tokenSql(t[k + 1]);
        k += 2;
    }
    if (sql)
        *sql = text;
    return name;
}

// Table sources of a FROM clause (normalized tokens) in [from, to).
std::vector<Source> fromSources(const Toks& t, size_t from, size_t to, bool derived)
{
    std::vector<Source> list;
    bool expect = true;
    for (size_t k = from; k < to;) {
        if (t[k].isOp("(")) {
            const size_t close = matchParen(t, k);
            if (close == npos)
                break;
            const size_t open = k;
            k = close + 1;
            if (derived && expect && open + 1 < close && t[open + 1].is("SELECT")) {
                if (k < to && t[k].is("AS"))
                    ++k;
                if (k < to && t[k].isName() && !isKeyword(t[k], EndsTableName))
                    list.push_back({QString(), t[k++].text, QString(), open});
            }
            expect = false;
            continue;
        }
        if (t[k].isOp(",") || t[k].is("JOIN")) {
            expect = true;
            ++k;
            continue;
        }
        if (expect && (t[k].isName() || t[k].kind == Token::TempName)) {
            Source s;
            s.name = readObject(t, k, &s.table);
            if (k < to && t[k].is("AS"))
                ++k;
            if (k < to && t[k].isName() && !isKeyword(t[k], EndsTableName)) {
                s.alias = t[k].text;
                ++k;
            }
            list.push_back(s);
            expect = false;
            continue;
        }
        ++k;
    }
    return list;
}

} // namespace dialect::detail
