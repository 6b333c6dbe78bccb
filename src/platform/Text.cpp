#include "platform/Text.h"

#include <QRegularExpression>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

namespace platform::text {

QString nullSafe(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return QString();
    return value.toString();
}

bool sameTrimmedCi(QStringView a, QStringView b)
{
    if (!a.isEmpty() && !b.isEmpty()) {
        const char16_t x = a.front().unicode();
        const char16_t y = b.front().unicode();
        // above the blanks and below 0x80 a character is its own trimmed start and folds only to ASCII
        const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
        if (x > u' ' && x < 0x80 && y > u' ' && y < 0x80 && lower(x) != lower(y))
            return false;
    }
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

UpperCase upperCaseOf(QStringView text)
{
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    qsizetype k = 0;
    while (k < n && p[k] < 0x80 && !(p[k] >= u'a' && p[k] <= u'z'))
        ++k;
    if (k == n)
        return UpperCase::Same;
    for (qsizetype i = k; i < n; ++i)
        if (p[i] >= 0x80)
            return UpperCase::Unicode;
    return UpperCase::Ascii;
}

void writeAsciiUpper(QStringView text, char16_t* out)
{
    const char16_t* p = text.utf16();
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = p[i] >= u'a' && p[i] <= u'z' ? char16_t(p[i] - 0x20) : p[i];
}

bool sameCi(QStringView a, QStringView b)
{
    const char16_t* x = a.utf16();
    const char16_t* y = b.utf16();
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t p = x[i];
        char16_t q = y[i];
        if (p == q)
            continue;
        if ((p | q) >= 0x80)
            return a.compare(b, Qt::CaseInsensitive) == 0;
        p = p >= u'A' && p <= u'Z' ? char16_t(p + 32) : p;
        q = q >= u'A' && q <= u'Z' ? char16_t(q + 32) : q;
        if (p != q)
            return false;
    }
    // equal so far: a longer rest is at least one more character, whatever it folds to
    return a.size() == b.size();
}

QString quotedDoubling(QStringView text, char16_t quote)
{
    const char16_t* in = text.utf16();
    const qsizetype n = text.size();
    qsizetype doubled = 0;
    for (qsizetype i = 0; i < n; ++i)
        doubled += in[i] == quote;
    QString out(n + doubled + 2, Qt::Uninitialized);
    auto* w = reinterpret_cast<char16_t*>(out.data());
    *w++ = quote;
    if (doubled == 0) {
        std::copy(in, in + n, w);
        w += n;
    } else {
        for (qsizetype i = 0; i < n; ++i) {
            if (in[i] == quote)
                *w++ = quote;
            *w++ = in[i];
        }
    }
    *w = quote;
    return out;
}

bool containsCi(QStringView text, QLatin1StringView word)
{
    const qsizetype m = word.size();
    if (m == 0)
        return true;
    const auto lower = [](char16_t c) -> char16_t { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    const char* w = word.data();
    const char16_t first = lower(char16_t(uchar(w[0])));
    // With a letter first, (c | 0x20) finds it in either case at one comparison a character.
    const char16_t fold = first >= u'a' && first <= u'z' ? 0x20 : 0;
    const char16_t* t = text.utf16();
    const qsizetype n = text.size();
    char16_t seen = 0; // every character ORed: 0x80 or more when one is not ASCII
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = t[i];
        seen |= c;
        if (char16_t(c | fold) != first || n - i < m)
            continue;
        qsizetype k = 1;
        while (k < m && lower(t[i + k]) == lower(char16_t(uchar(w[k]))))
            ++k;
        if (k == m)
            return true;
    }
    return seen >= 0x80 && text.contains(word, Qt::CaseInsensitive);
}

bool containsAnyCi(QStringView text, std::initializer_list<QLatin1StringView> words)
{
    // A bit for each word (of the first 32) beginning with an ASCII character, in either case, by its first
    // character and by its second (a word of one character is in every second's bits): most first letters of
    // a script's text begin no pair of a word.
    constexpr size_t kBits = 32;
    std::array<quint32, 128> starting{};
    std::array<quint32, 128> second{};
    quint32 single = 0;
    const QLatin1StringView* w = words.begin();
    const size_t bitted = std::min(words.size(), kBits);
    const auto mark = [](std::array<quint32, 128>& table, uchar c, quint32 bit) {
        table[c] |= bit;
        if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')
            table[c ^ 0x20] |= bit;
    };
    for (size_t j = 0; j < bitted; ++j) {
        if (w[j].isEmpty())
            return true;
        const uchar c = uchar(w[j].front().toLatin1());
        const uchar d = w[j].size() > 1 ? uchar(w[j][1].toLatin1()) : 0;
        if (c >= 0x80 || d >= 0x80)
            return std::any_of(words.begin(), words.end(),
                               [&](QLatin1StringView x) { return containsCi(text, x); });
        mark(starting, c, 1u << j);
        if (w[j].size() > 1)
            mark(second, d, 1u << j);
        else
            single |= 1u << j;
    }
    for (quint32& bits : second)
        bits |= single;
    const auto lower = [](char16_t c) -> char16_t { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    const char16_t* t = text.utf16();
    const qsizetype n = text.size();
    char16_t seen = 0; // every character ORed: 0x80 or more when one is not ASCII
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = t[i];
        seen |= c;
        if (c >= 0x80 || starting[c] == 0)
            continue;
        const char16_t next = i + 1 < n ? t[i + 1] : 0;
        for (quint32 bits = starting[c] & (next < 0x80 ? second[next] : single); bits != 0; bits &= bits - 1) {
            const QLatin1StringView word = w[std::countr_zero(bits)];
            const qsizetype m = word.size();
            if (n - i < m)
                continue;
            qsizetype k = 1;
            while (k < m && lower(t[i + k]) == lower(char16_t(uchar(word[k].toLatin1()))))
                ++k;
            if (k == m)
                return true;
        }
    }
    // Words past the first 32 are looked for one by one; a text with other characters is given to QString's
    // own search, as containsCi does.
    return std::any_of(words.begin() + bitted, words.end(),
                       [&](QLatin1StringView x) { return containsCi(text, x); }) ||
           (seen >= 0x80 && std::any_of(words.begin(), words.begin() + bitted, [&](QLatin1StringView x) {
                return text.contains(x, Qt::CaseInsensitive);
            }));
}

namespace {

// currencyText for the usual shape, "-?digits[.digits]" (what a double written in full gives), worked on
// in one buffer; nullopt for any other text.
std::optional<QString> plainCurrencyText(QStringView t)
{
    constexpr qsizetype kDecimals = 4;
    const auto digit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    const qsizetype n = t.size();
    qsizetype i = 0;
    const bool negative = n > 0 && t[0] == QLatin1Char('-');
    if (negative)
        ++i;
    const qsizetype wholeFrom = i;
    while (i < n && digit(t[i]))
        ++i;
    const qsizetype wholeTo = i;
    qsizetype fractionFrom = i;
    if (wholeTo == wholeFrom)
        return std::nullopt;
    if (i < n) {
        if (t[i] != QLatin1Char('.'))
            return std::nullopt;
        fractionFrom = ++i;
        while (i < n && digit(t[i]))
            ++i;
        if (i < n || i == fractionFrom)
            return std::nullopt;
    }
    const qsizetype fractionSize = n - fractionFrom;
    // The whole digits and four decimals, with room for a carry in front.
    QVarLengthArray<char16_t, 64> digits;
    digits.append(u'0');
    for (qsizetype k = wholeFrom; k < wholeTo; ++k)
        digits.append(t[k].unicode());
    for (qsizetype k = 0; k < kDecimals; ++k)
        digits.append(k < fractionSize ? t[fractionFrom + k].unicode() : u'0');
    if (fractionSize > kDecimals && t[fractionFrom + kDecimals] >= QLatin1Char('5')) {
        qsizetype k = digits.size() - 1;
        for (; digits[k] == u'9'; --k)
            digits[k] = u'0';
        ++digits[k];
    }
    const qsizetype point = digits.size() - kDecimals;
    qsizetype intFrom = 0;
    while (intFrom < point - 1 && digits[intFrom] == u'0')
        ++intFrom;
    qsizetype decTo = digits.size();
    while (decTo > point && digits[decTo - 1] == u'0')
        --decTo;
    if (point - intFrom == 1 && digits[intFrom] == u'0' && decTo == point)
        return QStringLiteral("0");
    QString out;
    out.reserve(1 + point - intFrom + 1 + kDecimals);
    if (negative)
        out += QLatin1Char('-');
    out += QStringView(digits.constData() + intFrom, point - intFrom);
    if (decTo > point) {
        out += QLatin1Char('.');
        out += QStringView(digits.constData() + point, decTo - point);
    }
    return out;
}

} // namespace

QString currencyText(const QString& text)
{
    // Every amount of a row loop comes through here: the usual shape is read without the pattern.
    if (std::optional<QString> plain = plainCurrencyText(text))
        return *std::move(plain);
    const QString zero = QStringLiteral("0");
    QString t = text.trimmed();
    static const QRegularExpression shape(
        QStringLiteral("^([+-]?)([0-9.,]*[0-9][0-9.,]*)(?:[eE]([+-]?[0-9]{1,4}))?$"));
    const QRegularExpressionMatch m = shape.match(t);
    if (!m.hasMatch())
        return zero;
    const bool negative = m.captured(1) == QLatin1String("-");
    const QString mantissa = m.captured(2);
    const int exponent = m.captured(3).toInt();
    // Beyond this no engine type holds the number; below it the amount rounds to nothing.
    if (exponent > 400)
        return zero;
    const qsizetype dots = mantissa.count(QLatin1Char('.'));
    const qsizetype commas = mantissa.count(QLatin1Char(','));
    QChar decimal;
    if (dots && commas)
        decimal = mantissa.lastIndexOf(QLatin1Char('.')) > mantissa.lastIndexOf(QLatin1Char(','))
                      ? QLatin1Char('.')
                      : QLatin1Char(',');
    else if (dots == 1)
        decimal = QLatin1Char('.');
    else if (commas == 1)
        decimal = QLatin1Char(',');
    // Marks that are not the decimal one group thousands.
    QString whole, fraction;
    bool inFraction = false;
    for (const QChar c : mantissa) {
        if (c == decimal)
            inFraction = true;
        else if (c.isDigit())
            (inFraction ? fraction : whole) += c;
    }
    // Move the decimal point by the exponent, on the digits themselves: no binary round trip.
    if (exponent > 0) {
        fraction = fraction.leftJustified(exponent, QLatin1Char('0'));
        whole += fraction.left(exponent);
        fraction = fraction.mid(exponent);
    } else if (exponent < 0) {
        whole = whole.rightJustified(-exponent, QLatin1Char('0'));
        fraction.prepend(whole.right(-exponent));
        whole.chop(-exponent);
    }
    // Four decimals, rounded half away from zero.
    constexpr int kDecimals = 4;
    QString digits = whole + fraction.left(kDecimals).leftJustified(kDecimals, QLatin1Char('0'));
    if (fraction.size() > kDecimals && fraction.at(kDecimals) >= QLatin1Char('5')) {
        qsizetype i = digits.size() - 1;
        for (; i >= 0 && digits.at(i) == QLatin1Char('9'); --i)
            digits[i] = QLatin1Char('0');
        if (i < 0)
            digits.prepend(QLatin1Char('1'));
        else
            digits[i] = QChar(digits.at(i).unicode() + 1);
    }
    QString intPart = digits.left(digits.size() - kDecimals);
    QString decPart = digits.right(kDecimals);
    while (intPart.size() > 1 && intPart.startsWith(QLatin1Char('0')))
        intPart.remove(0, 1);
    if (intPart.isEmpty())
        intPart = zero;
    while (decPart.endsWith(QLatin1Char('0')))
        decPart.chop(1);
    if (intPart == zero && decPart.isEmpty())
        return zero;
    return (negative ? QStringLiteral("-") : QString()) + intPart +
           (decPart.isEmpty() ? QString() : QLatin1Char('.') + decPart);
}

double toCurrency(const QString& text)
{
    return currencyText(text).toDouble();
}

QString replaceAll(const QString& text, const QString& what, const QString& by, Qt::CaseSensitivity cs)
{
    if (what.isEmpty())
        return text;
    QString out = text;
    out.replace(what, by, cs);
    return out;
}

QString removeChar(const QString& text, QChar c)
{
    QString out = text;
    out.remove(c);
    return out;
}

QString left(const QString& text, int n)
{
    return n <= 0 ? QString() : text.left(n);
}

QString padCode(const QString& code, int width)
{
    const QString t = code.trimmed();
    return t.size() >= width ? t : t.rightJustified(width, QLatin1Char(' '));
}

std::optional<ParameterItem> nextParameterItem(const QString& text, qsizetype from, qsizetype* semicolon)
{
    const qsizetype size = text.size();
    for (qsizetype at = text.indexOf(QLatin1Char('@'), from); at >= 0;
         at = text.indexOf(QLatin1Char('@'), at + 1)) {
        qsizetype p = at + 1;
        while (p < size && (text.at(p).isLetterOrNumber() || text.at(p) == QLatin1Char('_')))
            ++p;
        if (p == at + 1)
            continue;
        const QString name = text.mid(at + 1, p - at - 1);
        while (p < size && text.at(p) == QLatin1Char(' '))
            ++p;
        if (p >= size || text.at(p) != QLatin1Char('='))
            continue;
        // The ";" found for an earlier item still ends this one when it stands after its "=".
        qsizetype end = semicolon && (*semicolon == -1 || *semicolon > p) ? *semicolon : -2;
        if (end == -2) {
            end = text.indexOf(QLatin1Char(';'), p + 1);
            if (semicolon)
                *semicolon = end;
        }
        return ParameterItem{at, name, p + 1, end < 0 ? size : end};
    }
    return std::nullopt;
}

int wordCount(const QString& text)
{
    return int(text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).size());
}

} // namespace platform::text
