#pragma once

// A text of ASCII characters read a run at a time, where a fixed pattern is checked faster than by a
// regular expression; blanks and digits as the expressions' \s and \d read them.

#include <QString>

namespace dialect::detail {

struct AsciiScan {
    const QChar* p;
    qsizetype n;
    qsizetype at = 0;

    // Null when the text holds a character past ASCII: the expression reads it then.
    static bool ascii(const QString& text)
    {
        for (const QChar c : text)
            if (c.unicode() >= 0x80)
                return false;
        return true;
    }
    explicit AsciiScan(const QString& text) : p(text.constData()), n(text.size()) {}

    static bool blank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }
    static bool digit(char16_t c) { return c >= u'0' && c <= u'9'; }
    char16_t peek() const { return at < n ? p[at].unicode() : u'\0'; }
    qsizetype blanks()
    {
        const qsizetype from = at;
        while (at < n && blank(p[at].unicode()))
            ++at;
        return at - from;
    }
    qsizetype digits()
    {
        const qsizetype from = at;
        while (at < n && digit(p[at].unicode()))
            ++at;
        return at - from;
    }
    bool take(char16_t c)
    {
        if (peek() != c || at >= n)
            return false;
        ++at;
        return true;
    }
    // Nothing but blanks to the end.
    bool endsHere()
    {
        blanks();
        return at == n;
    }
};

} // namespace dialect::detail
