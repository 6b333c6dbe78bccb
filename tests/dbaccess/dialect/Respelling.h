#pragma once

// Other spellings of a statement text that SQL Server reads as the same statement: its optional blanks
// removed, doubled or made line breaks, its keywords in another case, a comment between every two tokens.
// They are made from the layer's own tokens, so that literals, bracketed names and numbers stay as written.

#include "dbaccess/dialect/text/Keywords.h"
#include "dbaccess/dialect/text/Lexer.h"

#include <QString>

#include <optional>

namespace respelling {

enum class Spelling { Tight, Doubled, LineBreaks, Lower, Mixed, BlockComments, LineComments };

inline constexpr Spelling kSpellings[] = {Spelling::Tight,       Spelling::Doubled, Spelling::LineBreaks,
                                          Spelling::Lower,       Spelling::Mixed,   Spelling::BlockComments,
                                          Spelling::LineComments};

inline const char* spellingName(Spelling s)
{
    switch (s) {
    case Spelling::Tight:
        return "without optional blanks";
    case Spelling::Doubled:
        return "with doubled blanks";
    case Spelling::LineBreaks:
        return "with line breaks for blanks";
    case Spelling::Lower:
        return "with keywords in lower case";
    case Spelling::Mixed:
        return "with keywords in mixed case";
    case Spelling::BlockComments:
        return "with /*c*/ between tokens";
    case Spelling::LineComments:
        return "with -- c between tokens";
    }
    return "";
}

// Whether a spelling keeps each token on its line (ERROR_LINE() and the like answer alike).
inline bool keepsLines(Spelling s)
{
    return s != Spelling::LineBreaks && s != Spelling::LineComments;
}

namespace respelling_detail {

inline bool wordEdge(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#') ||
           c == QLatin1Char('$');
}

// Whether two written tokens need a blank between them: two words or numbers always, anything else when
// the text without one reads otherwise.
inline bool needsBlank(const QString& before, const QString& after)
{
    if (wordEdge(before.back()) && wordEdge(after.front()))
        return true;
    const dialect::LexResult again = dialect::tokenize(before + after);
    if (again.unterminated || again.tokens.size() != 2)
        return true;
    return again.tokens[0].pos != 0 || again.tokens[1].pos != before.size() ||
           again.tokens[1].end != before.size() + after.size();
}

// A batch separator: GO first on its line, with only a count after it on that line.
inline bool separator(const dialect::Token& t)
{
    return t.lineStart && t.is("GO");
}

inline QString recased(const dialect::Token& t, const QString& written, Spelling s)
{
    if ((s != Spelling::Lower && s != Spelling::Mixed) || t.kind != dialect::Token::Word || separator(t) ||
        !dialect::detail::isKeyword(t, dialect::detail::Keyword(~0u)))
        return written;
    if (s == Spelling::Lower)
        return written.toLower();
    QString mixed = written.toLower();
    for (qsizetype i = 0; i < mixed.size(); i += 2)
        mixed[i] = mixed[i].toUpper();
    return mixed;
}

} // namespace respelling_detail

// The text spelled as `s` says; nothing when it does not read as whole tokens (a quote or comment left
// open).
inline std::optional<QString> respell(const QString& text, Spelling s)
{
    using namespace respelling_detail;
    const dialect::LexResult lex = dialect::tokenize(text);
    if (lex.unterminated)
        return std::nullopt;
    QString out;
    if (!lex.tokens.empty() && keepsLines(s))
        out = QString(lex.tokens.front().line, QLatin1Char('\n'));
    QString before;
    for (size_t k = 0; k < lex.tokens.size(); ++k) {
        const dialect::Token& t = lex.tokens[k];
        const QString written = text.mid(t.pos, t.end - t.pos);
        if (k > 0) {
            const dialect::Token& p = lex.tokens[k - 1];
            const bool blank = t.spaceBefore || needsBlank(before, written);
            if (separator(t) || (separator(p) && t.line != p.line)) {
                out += QLatin1Char('\n');
            } else if (t.line != p.line && keepsLines(s)) {
                out += QString(t.line - p.line, QLatin1Char('\n'));
            } else if (separator(p) ||
                       (t.is("GO") && (s == Spelling::LineBreaks || s == Spelling::LineComments))) {
                out += QLatin1Char(' '); // a count after GO, or a GO that must not begin a line
            } else {
                switch (s) {
                case Spelling::Tight:
                    out += needsBlank(before, written) ? QStringLiteral(" ") : QString();
                    break;
                case Spelling::Doubled:
                    out += blank ? QStringLiteral("  ") : QString();
                    break;
                case Spelling::LineBreaks:
                    out += blank ? QStringLiteral("\n") : QString();
                    break;
                case Spelling::Lower:
                case Spelling::Mixed:
                    out += blank ? QStringLiteral(" ") : QString();
                    break;
                case Spelling::BlockComments:
                    out += QStringLiteral("/*c*/");
                    break;
                case Spelling::LineComments:
                    // (a minus right before it would be read into the comment)
                    out += before.endsWith(QLatin1Char('-')) ? QStringLiteral(" -- c\n")
                                                             : QStringLiteral("-- c\n");
                    break;
                }
            }
        }
        out += recased(t, written, s);
        before = written;
    }
    return out;
}

} // namespace respelling
