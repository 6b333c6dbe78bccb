/*
 * Cuts T-SQL text into words, variables, temp names, quoted identifiers, string literals, numbers
 * and single- or two-character operators. Whitespace and comments yield no token but set the
 * following token's `spaceBefore`. Each token records its span, starting line and whether it opens
 * a line. An open string, bracket or block comment sets `unterminated` instead of stopping the
 * scan. `quoteLiteral`, `quoteIdent` and `tokenSql` go the other way, turning tokens back into SQL
 * text.
 */
#include "dbaccess/dialect/Lexer.h"

namespace dialect {

namespace {

bool isIdentStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isIdentPart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#') ||
           c == QLatin1Char('@');
}

} // namespace

LexResult tokenize(const QString& s)
{
    LexResult r;
    // The capacity is only a guess at the token count, one per four characters. The vector still
    // grows past it if needed.
    r.tokens.reserve(s.size() / 4 + 4);
    const int n = int(s.size());
    int i = 0;
    int line = 0;
    bool space = false;
    bool atLineStart = true;
    // `end` is taken from the current `i`, so every caller advances past the token before pushing.
    // Clearing the flags afterwards makes them describe only the gap before the next token.
    auto push = [&](Token::Kind kind, QString text, int start) {
        Token t;
        t.kind = kind;
        t.text = std::move(text);
        if (kind == Token::Word)
            t.upper = t.text.toUpper();
        t.pos = start;
        t.end = i;
        t.line = line;
        t.spaceBefore = space;
        t.lineStart = atLineStart;
        r.tokens.push_back(std::move(t));
        space = false;
        atLineStart = false;
    };
    // Called after `push`, so a token spanning lines keeps the line it starts on, and the newlines
    // inside it still advance `line`.
    auto countLines = [&](int from, int to) {
        for (int k = from; k < to && k < n; ++k)
            if (s[k] == QLatin1Char('\n'))
                ++line;
    };
    while (i < n) {
        const QChar c = s[i];
        if (c == QLatin1Char('\n')) {
            ++line;
            atLineStart = true;
            space = true;
            ++i;
            continue;
        }
        if (c.isSpace()) {
            space = true;
            ++i;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
            // Stops at the newline without consuming it, so the newline branch still counts the
            // line and marks the line start.
            while (i < n && s[i] != QLatin1Char('\n'))
                ++i;
            space = true;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            // T-SQL block comments nest.
            int depth = 0;
            const int start = i;
            while (i < n) {
                if (s[i] == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
                    ++depth;
                    i += 2;
                } else if (s[i] == QLatin1Char('*') && i + 1 < n && s[i + 1] == QLatin1Char('/')) {
                    i += 2;
                    if (--depth == 0)
                        break;
                } else {
                    ++i;
                }
            }
            if (depth > 0)
                r.unterminated = true;
            countLines(start, i);
            space = true;
            continue;
        }
        const int start = i;
        // Only an N immediately followed by a quote starts a Unicode literal: N'x' gives an
        // NString "x". A bare N, or Name, still lexes as a word.
        const bool nstring =
            (c == QLatin1Char('N') || c == QLatin1Char('n')) && i + 1 < n && s[i + 1] == QLatin1Char('\'');
        if (c == QLatin1Char('\'') || nstring) {
            i += nstring ? 2 : 1;
            QString text;
            bool closed = false;
            while (i < n) {
                if (s[i] == QLatin1Char('\'')) {
                    // A doubled quote stands for one quote, so 'it''s' yields the text it's.
                    if (i + 1 < n && s[i + 1] == QLatin1Char('\'')) {
                        text += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                text += s[i++];
            }
            if (!closed)
                r.unterminated = true;
            push(nstring ? Token::NString : Token::String, std::move(text), start);
            countLines(start, i);
            continue;
        }
        // Brackets and double quotes both yield Quoted tokens, and a doubled closer stands for
        // itself: [a]]b] gives a]b.
        if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
            ++i;
            QString text;
            bool closed = false;
            while (i < n) {
                if (s[i] == close) {
                    if (i + 1 < n && s[i + 1] == close) {
                        text += close;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                text += s[i++];
            }
            if (!closed)
                r.unterminated = true;
            push(Token::Quoted, std::move(text), start);
            countLines(start, i);
            continue;
        }
        // The loop takes digits and dots together, so "1.2.3" is one token. An exponent is
        // consumed only when a digit or sign follows the e: "1.5e-3" is one token, while "1e" is
        // "1" followed by the word "e".
        if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s[i + 1].isDigit())) {
            if (c == QLatin1Char('0') && i + 1 < n &&
                (s[i + 1] == QLatin1Char('x') || s[i + 1] == QLatin1Char('X'))) {
                i += 2;
                while (i < n && isxdigit(s[i].toLatin1()))
                    ++i;
            } else {
                while (i < n && (s[i].isDigit() || s[i] == QLatin1Char('.')))
                    ++i;
                if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E')) && i + 1 < n &&
                    (s[i + 1].isDigit() || s[i + 1] == QLatin1Char('-') || s[i + 1] == QLatin1Char('+'))) {
                    i += 2;
                    while (i < n && s[i].isDigit())
                        ++i;
                }
            }
            push(Token::Number, s.mid(start, i - start), start);
            continue;
        }
        // The sigil is kept in the text, and '@' and '#' are identifier parts too. So @@ROWCOUNT
        // is one Variable, and ##g one TempName.
        if (c == QLatin1Char('@') || c == QLatin1Char('#')) {
            ++i;
            while (i < n && (isIdentPart(s[i])))
                ++i;
            push(c == QLatin1Char('@') ? Token::Variable : Token::TempName, s.mid(start, i - start), start);
            continue;
        }
        if (isIdentStart(c)) {
            ++i;
            while (i < n && isIdentPart(s[i]))
                ++i;
            push(Token::Word, s.mid(start, i - start), start);
            continue;
        }
        // Operators: two-character ones first.
        static const char* const two[] = {"<>", "<=", ">=", "!=", "!<", "!>", "||", "+=", "-=", "*=", "/="};
        // A pair from `two` wins over its first character, so "<>" is one Op, while "<" followed
        // by "x" is a single-character Op.
        if (i + 1 < n) {
            const QString pair = s.mid(i, 2);
            bool found = false;
            for (const char* op : two) {
                if (pair == QLatin1String(op)) {
                    found = true;
                    break;
                }
            }
            if (found) {
                i += 2;
                push(Token::Op, pair, start);
                continue;
            }
        }
        ++i;
        push(Token::Op, QString(c), start);
    }
    return r;
}

// Doubles each quote, undoing what the lexer did: it's becomes 'it''s'. No N prefix is written.
QString quoteLiteral(const QString& s)
{
    QString out;
    out.reserve(s.size() + 2);
    out += QLatin1Char('\'');
    for (QChar c : s) {
        if (c == QLatin1Char('\''))
            out += QLatin1Char('\'');
        out += c;
    }
    out += QLatin1Char('\'');
    return out;
}

// Doubles each double quote: a"b becomes "a""b".
QString quoteIdent(const QString& s)
{
    QString out = s;
    out.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

// Literals come back with single quotes. Bracketed names and temp names are double-quoted, so #tmp
// becomes "#tmp". Every other kind returns its text as written.
QString tokenSql(const Token& t)
{
    switch (t.kind) {
    case Token::String:
    case Token::NString:
        return quoteLiteral(t.text);
    case Token::Quoted:
    case Token::TempName:
        return quoteIdent(t.text);
    default:
        return t.text;
    }
}

} // namespace dialect
