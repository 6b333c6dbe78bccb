// Masks by a text's patterns (connection keys, parameters, addresses, JSON, comments) and of error texts.
#include "platform/Secrets.h"

#include "platform/SecretsInternal.h"
#include "platform/SqlLexer.h"
#include "platform/Text.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace platform::secrets {

using sql::Token;
using sql::tokenize;

// SQL Server's message echoes the rest of the statement from the open quote: all of it goes, up to the
// last "'." of the text. A message after that one is masked to the end.
QString maskUnclosedQuote(QString text)
{
    static const QString lead = QStringLiteral("Unclosed quotation mark after the character string '");
    qsizetype at = text.indexOf(lead, 0, Qt::CaseInsensitive);
    if (at < 0)
        return text;
    const qsizetype close = text.lastIndexOf(QLatin1String("'."));
    QString out;
    qsizetype copied = 0;
    for (; at >= 0; at = text.indexOf(lead, at, Qt::CaseInsensitive)) {
        const qsizetype from = at + lead.size();
        at = from;
        if (QStringView(text).mid(from).startsWith(QLatin1String("***'")))
            continue;
        const qsizetype to = close >= from ? close : text.size();
        out += QStringView(text).mid(copied, from - copied);
        out += kHidden;
        copied = to;
        at = to;
    }
    if (copied == 0)
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

QuotedValues cutQuotedValues(const QString& text)
{
    // "converting the varchar value '", "convertir el valor nvarchar '": a lead, a type, a tail.
    struct Opening {
        QLatin1StringView lead;
        QLatin1StringView tail;
    };
    static constexpr Opening openings[] = {
        {QLatin1StringView("converting the "), QLatin1StringView(" value '")},
        {QLatin1StringView("convertir el valor "), QLatin1StringView(" '")}};
    static const QString closings[] = {QStringLiteral("' to data type "),
                                       QStringLiteral("' al tipo de datos ")};
    QuotedValues out;
    if (!text.contains(QLatin1String("onver"), Qt::CaseInsensitive))
        return out;
    // Where each lead and closing was last found (-2: not yet looked for): the messages come in the text's
    // order, so each stretch of it is looked through once.
    qsizetype leads[std::size(openings)] = {-2, -2};
    qsizetype found[std::size(closings)] = {-2, -2};
    // The first value at or after `from`: where it begins, or -1.
    const auto nextValue = [&](qsizetype from) {
        qsizetype first = -1;
        for (size_t o = 0; o < std::size(openings); ++o) {
            for (qsizetype after = from;;) {
                if (leads[o] == -2 || (leads[o] >= 0 && leads[o] < after))
                    leads[o] = text.indexOf(openings[o].lead, after, Qt::CaseInsensitive);
                if (leads[o] < 0)
                    break;
                qsizetype at = leads[o] + openings[o].lead.size();
                const qsizetype type = at;
                while (at < text.size() &&
                       (text.at(at).isLetterOrNumber() || text.at(at) == QLatin1Char('_')))
                    ++at;
                if (at > type &&
                    QStringView(text).mid(at).startsWith(openings[o].tail, Qt::CaseInsensitive)) {
                    at += openings[o].tail.size();
                    if (first < 0 || at < first)
                        first = at;
                    break;
                }
                after = leads[o] + 1;
            }
        }
        return first;
    };
    qsizetype copied = 0;
    for (qsizetype from = 0; from < text.size();) {
        const qsizetype valueFrom = nextValue(from);
        if (valueFrom < 0)
            break;
        qsizetype valueTo = -1;
        for (size_t c = 0; c < std::size(closings); ++c) {
            if (found[c] == -2 || (found[c] >= 0 && found[c] < valueFrom))
                found[c] = text.indexOf(closings[c], valueFrom, Qt::CaseInsensitive);
            if (found[c] >= 0 && (valueTo < 0 || found[c] < valueTo))
                valueTo = found[c];
        }
        if (valueTo < 0)
            valueTo = text.size(); // the message was cut short
        const QStringView value = QStringView(text).mid(valueFrom, valueTo - valueFrom);
        if (value.contains(QLatin1Char('\''))) {
            out.text += QStringView(text).mid(copied, valueFrom - copied);
            out.text += QChar(kMarkOpen) + QString::number(out.values.size()) + QChar(kMarkClose);
            out.values << value.toString();
            copied = valueTo;
        }
        from = std::max(valueTo, valueFrom + 1);
    }
    if (!out.values.isEmpty())
        out.text += QStringView(text).mid(copied);
    return out;
}

namespace {

// The contents of a text's comments as the lexer reads them (between "/*" and its "*/", nested, or after
// "--" to the line's end): a key written in a comment has its value there, never past the comment's end.
using Spans = std::vector<std::pair<qsizetype, qsizetype>>;

Spans commentContents(const QString& text)
{
    Spans out;
    if (!text.contains(QLatin1String("--")) && !text.contains(QLatin1String("/*")))
        return out;
    const std::vector<Token> tokens = tokenize(text).tokens;
    const auto starts = [&](qsizetype i, const char* two, qsizetype to) {
        return i + 1 < to && text.at(i) == QLatin1Char(two[0]) && text.at(i + 1) == QLatin1Char(two[1]);
    };
    qsizetype gapFrom = 0;
    for (size_t k = 0; k <= tokens.size(); ++k) {
        const qsizetype gapTo = k < tokens.size() ? tokens[k].pos : text.size();
        for (qsizetype i = gapFrom; i < gapTo;) {
            if (starts(i, "--", gapTo)) {
                qsizetype end = text.indexOf(QLatin1Char('\n'), i);
                if (end < 0 || end > gapTo)
                    end = gapTo;
                out.emplace_back(i + 2, end);
                i = end;
            } else if (starts(i, "/*", gapTo)) {
                // A nested comment's markers end the text around them: a value never runs over a "*/".
                int depth = 0;
                qsizetype j = i;
                qsizetype piece = i + 2;
                while (j < gapTo) {
                    if (starts(j, "/*", gapTo)) {
                        if (depth++ > 0)
                            out.emplace_back(piece, j);
                        piece = j += 2;
                    } else if (starts(j, "*/", gapTo)) {
                        out.emplace_back(piece, j);
                        piece = j += 2;
                        if (--depth == 0)
                            break;
                    } else {
                        ++j;
                    }
                }
                if (depth > 0)
                    out.emplace_back(piece, gapTo);
                i = j;
            } else {
                ++i;
            }
        }
        if (k < tokens.size())
            gapFrom = tokens[k].end;
    }
    return out;
}

// Where the piece of comment holding `at` ends, or -1 outside comments. The pieces come in the text's order.
qsizetype commentEnd(const Spans& comments, qsizetype at)
{
    const auto after = std::upper_bound(comments.begin(), comments.end(), at,
                                        [](qsizetype a, const auto& span) { return a < span.first; });
    if (after == comments.begin())
        return -1;
    const auto& [from, to] = *std::prev(after);
    return at >= from && at < to ? to : -1;
}

// A value cut at its comment's end loses the blanks before the end, so that "pwd=x */" masks to "pwd=*** */".
qsizetype withoutTrailingBlanks(const QString& text, qsizetype from, qsizetype to)
{
    while (to > from && text.at(to - 1).isSpace())
        --to;
    return to;
}

// A key written where a statement names a column or a variable (SET Password = NULL, CambiarPassword = 1
// WHERE ..., SELECT @Password = Password FROM ...): the statement's own masks took its value, which ends where
// the statement's syntax says, not at a semicolon.
bool isStatementsColumn(const QString& text, qsizetype at)
{
    static const QStringList words = {
        QStringLiteral("SET"), QStringLiteral("WHERE"),  QStringLiteral("AND"),
        QStringLiteral("OR"),  QStringLiteral("ON"),     QStringLiteral("WHEN"),
        QStringLiteral("NOT"), QStringLiteral("HAVING"), QStringLiteral("SELECT")};
    qsizetype k = at;
    while (k > 0 && text.at(k - 1).isSpace())
        --k;
    if (k == 0)
        return false;
    if (text.at(k - 1) == QLatin1Char(',') || text.at(k - 1) == QLatin1Char('.'))
        return true;
    qsizetype wordFrom = k;
    while (wordFrom > 0 && text.at(wordFrom - 1).isLetter())
        --wordFrom;
    if (wordFrom == k || (wordFrom > 0 && (text.at(wordFrom - 1).isLetterOrNumber() ||
                                           text.at(wordFrom - 1) == QLatin1Char('_'))))
        return false;
    const QStringView word = QStringView(text).mid(wordFrom, k - wordFrom);
    return std::any_of(words.cbegin(), words.cend(),
                       [&word](const QString& w) { return word.compare(w, Qt::CaseInsensitive) == 0; });
}

// A text with spans of it replaced by the mask, the spans given in the text's order.
class Spliced {
public:
    explicit Spliced(const QString& text) : text_(text) {}
    // Where the text is copied up to.
    qsizetype copied() const { return copied_; }
    void hide(qsizetype from, qsizetype to)
    {
        out_ += QStringView(text_).mid(copied_, from - copied_);
        out_ += kHidden;
        copied_ = to;
    }
    // A span inside the last one hidden only stretches it.
    void stretch(qsizetype to) { copied_ = to; }
    QString result()
    {
        if (copied_ == 0)
            return text_;
        out_ += QStringView(text_).mid(copied_);
        return std::move(out_);
    }

private:
    const QString& text_;
    QString out_;
    qsizetype copied_ = 0;
};

} // namespace

// Parameter-string passwords, found as the string's readers find them.
QString maskParameterPasswords(const QString& text)
{
    const Spans comments = commentContents(text);
    Spliced out(text);
    qsizetype semicolon = -2;
    for (auto item = platform::text::nextParameterItem(text, 0, &semicolon); item;
         item = platform::text::nextParameterItem(text, item->at + 1, &semicolon)) {
        if (!item->name.contains(QLatin1String("password"), Qt::CaseInsensitive) ||
            (commentEnd(comments, item->at) < 0 && isStatementsColumn(text, item->at)))
            continue;
        qsizetype valueTo = item->valueTo;
        if (const qsizetype end = commentEnd(comments, item->at); end >= 0 && valueTo > end) {
            valueTo = withoutTrailingBlanks(text, item->valueFrom, end);
            if (valueTo == item->valueFrom)
                continue;
        }
        if (valueTo <= out.copied())
            continue;
        if (item->valueFrom >= out.copied())
            out.hide(item->valueFrom, valueTo);
        else
            out.stretch(valueTo);
    }
    return out.result();
}

namespace {

// The next place of a character at or after a place, for places asked in the text's order: each stretch of
// the text is read once, however many keys ask.
class NextOf {
public:
    NextOf(const QString& text, QChar c) : text_(text), c_(c) {}
    qsizetype at(qsizetype from)
    {
        if (asked_ < 0 || from < asked_ || (found_ >= 0 && from > found_))
            found_ = text_.indexOf(c_, from);
        asked_ = from;
        return found_;
    }

private:
    const QString& text_;
    const QChar c_;
    qsizetype asked_ = -1; // the last place asked, and what it found (-1: none up to the end)
    qsizetype found_ = -1;
};

// A value quoted by `quote` that doubles it inside ('(?:[^']|'')*'), beginning at `from`, read before
// `limit`: it ends after the first run of an odd number of quotes; failing that, after the first quote of
// the last pair of the last run. `end` is -1 when no quote follows.
struct Quoted {
    qsizetype end = -1;
    bool odd = false;
};

Quoted quotedValue(const QString& text, qsizetype from, qsizetype limit, NextOf& quotes, QChar quote)
{
    Quoted out;
    for (qsizetype p = from + 1;;) {
        const qsizetype q = quotes.at(p);
        if (q < 0 || q >= limit)
            return out;
        qsizetype r = q;
        while (r < limit && text.at(r) == quote)
            ++r;
        out.end = (r - q) % 2 == 1 ? r : r - 1;
        if ((r - q) % 2 == 1) {
            out.odd = true;
            return out;
        }
        p = r;
    }
}

} // namespace

// Connection texts' password keys. A value masked already (by the statement rules or an earlier masking)
// is left as it is, so masking a masked text changes nothing; a value the statement rules masked in pieces
// ("*** ***") becomes one mask. The value is "..." or '...' or {...} with its closing quote doubled inside,
// or else runs to a semicolon or the line's end, never past the end of the comment its key is in.
QString maskConnectionKeys(const QString& text)
{
    static const QRegularExpression key(QStringLiteral("\\b(?:passwd|password|pwd)\\s*=\\s*+"),
                                        QRegularExpression::CaseInsensitiveOption);
    const Spans comments = commentContents(text);
    // The text is checked for valid UTF-16 once, not at every match: a lone surrogate is matched as a
    // replacement character of the same length.
    QString valid;
    if (!text.isValidUtf16()) {
        valid = text;
        for (QChar& c : valid)
            if (c.isSurrogate())
                c = QChar::ReplacementCharacter;
    }
    const QString& subject = valid.isEmpty() ? text : valid;
    NextOf doubleQuotes(text, QLatin1Char('"'));
    NextOf singleQuotes(text, QLatin1Char('\''));
    NextOf braces(text, QLatin1Char('}'));
    NextOf semicolons(text, QLatin1Char(';'));
    NextOf returns(text, QLatin1Char('\r'));
    NextOf newlines(text, QLatin1Char('\n'));
    // Asked at the comments' ends, which come in order too.
    NextOf doubleQuotesPast(text, QLatin1Char('"'));
    NextOf singleQuotesPast(text, QLatin1Char('\''));
    NextOf bracesPast(text, QLatin1Char('}'));
    const auto masked = [&text](qsizetype at) {
        const QStringView rest = QStringView(text).mid(at);
        if (rest.startsWith(QLatin1String("'***'")) || rest.startsWith(QLatin1String("N'***'")))
            return true;
        if (!rest.startsWith(kHidden))
            return false;
        // "***" followed by a word, or by blanks and another "***", is a value masked in pieces.
        qsizetype k = kHidden.size();
        if (k < rest.size() && (rest[k].isLetterOrNumber() || rest[k] == QLatin1Char('_')))
            return false;
        while (k < rest.size() && rest[k].isSpace())
            ++k;
        return k == kHidden.size() || !rest.mid(k).startsWith(kHidden);
    };
    // The plain value: up to a semicolon or the line's end, before `limit`.
    const auto plain = [&](qsizetype valueFrom, qsizetype limit) {
        qsizetype to = limit;
        for (NextOf* stop : {&semicolons, &returns, &newlines})
            if (const qsizetype found = stop->at(valueFrom); found >= 0 && found < to)
                to = found;
        return to;
    };
    Spliced out(text);
    for (qsizetype from = 0; from <= text.size();) {
        const QRegularExpressionMatch m = key.match(subject, from, QRegularExpression::NormalMatch,
                                                    QRegularExpression::DontCheckSubjectStringMatchOption);
        if (!m.hasMatch())
            break;
        const qsizetype at = m.capturedStart(0);
        const qsizetype valueFrom = m.capturedEnd(0);
        if (masked(valueFrom)) {
            from = at + 1;
            continue;
        }
        const qsizetype end = commentEnd(comments, at);
        // @Password = is a variable's or a parameter string's key: where it stands decides, as for a column.
        const qsizetype keyAt = at > 0 && text.at(at - 1) == QLatin1Char('@') ? at - 1 : at;
        if (end < 0 && isStatementsColumn(text, keyAt)) {
            from = at + 1;
            continue;
        }
        const qsizetype limit = end >= 0 ? end : text.size();
        // The quoted value read before the limit, and whether the value as written runs past it.
        Quoted quoted;
        NextOf* past = nullptr;
        const QChar first = valueFrom < text.size() ? text.at(valueFrom) : QChar();
        if (first == QLatin1Char('"')) {
            const qsizetype close = doubleQuotes.at(valueFrom + 1);
            quoted = {close >= 0 && close < limit ? close + 1 : -1, true};
            past = &doubleQuotesPast;
        } else if (first == QLatin1Char('\'')) {
            quoted = quotedValue(text, valueFrom, limit, singleQuotes, first);
            past = &singleQuotesPast;
        } else if (first == QLatin1Char('{')) {
            quoted = quotedValue(text, valueFrom, limit, braces, QLatin1Char('}'));
            past = &bracesPast;
        }
        qsizetype valueTo = quoted.end;
        bool runsPast = false;
        if (end >= 0) {
            if (quoted.end >= 0 && quoted.odd)
                runsPast = false;
            else if (past && past->at(end) >= 0)
                runsPast = true; // its closing quote is past the comment's end
            else if (quoted.end < 0)
                runsPast = plain(valueFrom, text.size()) > end;
        }
        if (runsPast) {
            if (valueTo < 0)
                valueTo = plain(valueFrom, end);
            // Blanks after the "=" may have taken the reading past the comment: then there is no value.
            valueTo = withoutTrailingBlanks(text, valueFrom, valueTo);
            if (valueTo <= valueFrom) {
                from = at + 1;
                continue;
            }
        } else if (valueTo < 0) {
            valueTo = plain(valueFrom, text.size());
        }
        out.hide(valueFrom, valueTo);
        from = std::max(valueTo, at + 1);
    }
    return out.result();
}

namespace {

// Replaces group 1 of every match of `pattern` with the mask, unless it is the mask already; a match is
// taken only where `wanted` says so.
template <typename Wanted>
QString maskGroup(const QString& text, const QRegularExpression& pattern, Wanted wanted)
{
    Spliced out(text);
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedView(1) == kHidden || m.capturedLength(1) == 0 || !wanted(m))
            continue;
        out.hide(m.capturedStart(1), m.capturedEnd(1));
    }
    return out.result();
}

} // namespace

// The password of an address with credentials: scheme://user:password@host.
QString maskAddressPasswords(const QString& text)
{
    static const QRegularExpression address(
        QStringLiteral("\\b[a-z][a-z0-9+.-]{0,31}://[^\\s/:@'\"]*:([^\\s/@'\"]+)@"),
        QRegularExpression::CaseInsensitiveOption);
    if (!text.contains(QLatin1String("://")))
        return text;
    return maskGroup(text, address, [](const QRegularExpressionMatch&) { return true; });
}

// A JSON member whose name names a secret: "password": "value".
QString maskJsonPasswords(const QString& text)
{
    static const QRegularExpression value(
        QStringLiteral("\"[^\"\\\\]{1,64}\"\\s*:\\s*\"((?:[^\"\\\\]|\\\\.)*)\""));
    if (!text.contains(QLatin1Char('"')) || !text.contains(QLatin1Char(':')))
        return text;
    return maskGroup(text, value, [](const QRegularExpressionMatch& m) {
        const QStringView whole = m.capturedView(0);
        return namesASecret(whole.mid(1, whole.indexOf(QLatin1Char('"'), 1) - 1).toString());
    });
}

// A key written in a comment with ":" or "=" (-- contraseña: x, /* password: x */): its value up to the end
// of that piece of comment. The key is the name before each ":" or "=", read back from it, so a long run of
// letters is read once.
QString maskCommentKeys(const QString& text)
{
    const auto isNameCharacter = [](QChar c) {
        return c.isLetterOrNumber() || c.isMark() || c == QLatin1Char('_') || c == QLatin1Char('.') ||
               c.category() == QChar::Punctuation_Connector;
    };
    const Spans comments = commentContents(text);
    Spliced out(text);
    for (const auto& [from, to] : comments) {
        qsizetype taken = from; // where the last key read (with the blanks after it) ends
        for (qsizetype sign = from; sign < to; ++sign) {
            const QChar c = text.at(sign);
            if (c != QLatin1Char(':') && c != QLatin1Char('='))
                continue;
            qsizetype nameTo = sign;
            while (nameTo > taken && text.at(nameTo - 1).isSpace())
                --nameTo;
            qsizetype nameFrom = nameTo;
            while (nameFrom > taken && isNameCharacter(text.at(nameFrom - 1)))
                --nameFrom;
            if (nameFrom == nameTo)
                continue;
            qsizetype valueFrom = sign + 1;
            while (valueFrom < to && text.at(valueFrom).isSpace())
                ++valueFrom;
            taken = valueFrom;
            if (!namesASecret(text.mid(nameFrom, nameTo - nameFrom)))
                continue;
            const qsizetype semicolon =
                QStringView(text).mid(valueFrom, to - valueFrom).indexOf(QLatin1Char(';'));
            const qsizetype end = semicolon < 0 ? to : valueFrom + semicolon;
            const qsizetype valueTo = withoutTrailingBlanks(text, valueFrom, end);
            if (valueTo > valueFrom && QStringView(text).mid(valueFrom, valueTo - valueFrom) != kHidden &&
                valueFrom >= out.copied())
                out.hide(valueFrom, valueTo);
            break;
        }
    }
    return out.result();
}

} // namespace platform::secrets

namespace platform {

QString maskSecretsOf(const QString& description, const QString& statement)
{
    return StatementSecrets(statement).mask(description);
}

struct StatementSecrets::Read {
    secrets::Masked masked;
};

StatementSecrets::StatementSecrets(QString statement) : statement_(std::move(statement)) {}
StatementSecrets::~StatementSecrets() = default;
StatementSecrets::StatementSecrets(StatementSecrets&&) noexcept = default;
StatementSecrets& StatementSecrets::operator=(StatementSecrets&&) noexcept = default;

QString StatementSecrets::mask(const QString& description)
{
    QString out = maskSecrets(description);
    if (!read_)
        read_ = std::make_unique<Read>(Read{secrets::maskText(statement_, 0)});
    const secrets::Masked& masked = read_->masked;
    const QStringList& hidden = masked.hidden;
    if (hidden.isEmpty() && !masked.secretNames)
        return out;
    // What the server quotes of a statement with secrets is taken for one of them, unless it is a name the
    // statement shows (Invalid object name 'dbo.T').
    static const QRegularExpression quoted(QStringLiteral("'((?:[^']|'')*)'?"));
    const auto isShownName = [&masked](QStringView quote) {
        bool named = false;
        for (QStringView part : quote.split(QLatin1Char('.'))) {
            part = part.trimmed();
            // a database's default schema left out (master..logins)
            if (part.isEmpty() && named)
                continue;
            if (part.startsWith(QLatin1Char('[')) && part.endsWith(QLatin1Char(']')))
                part = part.mid(1, part.size() - 2);
            if (!masked.names.contains(part.toString().toUpper()))
                return false;
            named = true;
        }
        return named;
    };
    // A conversion error's quoted value is one quote, whatever quotes it holds.
    const secrets::QuotedValues cut = secrets::cutQuotedValues(out);
    out =
        secrets::maskGroup(cut.values.isEmpty() ? out : cut.text, quoted,
                           [&](const QRegularExpressionMatch& m) { return !isShownName(m.capturedView(1)); });
    if (!cut.values.isEmpty())
        out =
            secrets::putBackQuotedValues(out, cut.values.size(), [&](qsizetype k) { return cut.values[k]; });
    return hideValues(std::move(out), hidden);
}

} // namespace platform
