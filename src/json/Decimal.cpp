/*
 * Converts decimal text to and from a 96-bit coefficient with a power-of-ten scale, and compares
 * such values. Parsing gathers up to 40 significant digits and a running exponent into a Digits
 * record. It then tries scales from the wanted one down to 0 until roundedCoefficient fits 96
 * bits, and fromParts stores the result. Formatting writes the coefficient's digits backwards into
 * a local buffer, drops trailing fractional zeros and then places the point.
 */
#include "json/Decimal.h"

#include <array>
#include <cstdlib>

namespace json {

namespace {

using u128 = unsigned __int128;

// 2^96 - 1 is about 7.9e28, so it has at most 29 decimal digits; that is the bound
// roundedCoefficient tests before multiplying.
constexpr u128 maxCoefficient = (static_cast<u128>(1) << 96) - 1;
// Digits kept from the mantissa: the coefficient has at most 29 and rounding needs one more;
// anything beyond only matters as "something non-zero follows".
constexpr int keptDigits = 40;

// Significant digits of a mantissa, with leading zeros already skipped; d holds count digits, most
// significant first.
struct Digits {
    std::array<std::uint8_t, keptDigits> d{};
    int count = 0;
    bool sticky = false;       // a non-zero digit was dropped beyond the kept ones
    std::int64_t exponent = 0; // value = digits * 10^exponent (+ sticky)
};

// round(digits * 10^(exponent + scale)) half-even; false when it cannot fit 96 bits.
bool roundedCoefficient(const Digits& g, int scale, u128& out)
{
    // A positive shift appends zeros and a negative one drops digits. E.g. 12.5 is digits 1,2,5
    // with exponent -1; at scale 0, shift is -1, keep is 2 and v is 12. The round digit is 5 with
    // nothing after it and 12 is even, so the result stays 12, while 13.5 gives 14.
    const std::int64_t shift = g.exponent + scale;
    if (shift >= 0) {
        if (g.count + shift > 29)
            return false;
        u128 v = 0;
        for (int i = 0; i < g.count; ++i)
            v = v * 10 + g.d[i];
        for (std::int64_t i = 0; i < shift; ++i)
            v *= 10;
        if (v > maxCoefficient)
            return false;
        out = v;
        return true;
    }
    const std::int64_t drop = -shift;
    // Dropping more digits than exist leaves less than a tenth of a unit, which rounds to 0. When
    // drop equals count, keep is 0 and the first digit alone decides between 0 and 1.
    if (drop > g.count) {
        out = 0;
        return true;
    }
    const int keep = g.count - static_cast<int>(drop);
    if (keep > 30)
        return false;
    u128 v = 0;
    for (int i = 0; i < keep; ++i)
        v = v * 10 + g.d[i];
    const int roundDigit = g.d[keep];
    bool restNonZero = g.sticky;
    for (int i = keep + 1; i < g.count && !restNonZero; ++i)
        restNonZero = g.d[i] != 0;
    if (roundDigit > 5 || (roundDigit == 5 && (restNonZero || (v & 1))))
        ++v;
    if (v > maxCoefficient)
        return false;
    out = v;
    return true;
}

bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Writes v's digits so that they end just before end, and returns their count; a zero gives one
// '0'. Values that fit 64 bits use 64-bit division.
int writeDigits(u128 v, char16_t* end)
{
    int n = 0;
    if (v <= UINT64_MAX) {
        auto w = static_cast<std::uint64_t>(v);
        do {
            *--end = static_cast<char16_t>(u'0' + w % 10);
            w /= 10;
            ++n;
        } while (w != 0);
        return n;
    }
    do {
        *--end = static_cast<char16_t>(u'0' + static_cast<int>(v % 10));
        v /= 10;
        ++n;
    } while (v != 0);
    return n;
}

} // namespace

Decimal Decimal::fromInt(std::int64_t v)
{
    Decimal d;
    const bool neg = v < 0;
    // Negating in unsigned arithmetic also gives the magnitude of INT64_MIN; it is below 2^64, so
    // fromParts cannot refuse it.
    const std::uint64_t mag = neg ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    fromParts(mag, 0, neg, d);
    return d;
}

bool Decimal::fromParts(unsigned __int128 coefficient, int scale, bool negative, Decimal& out)
{
    if (coefficient > maxCoefficient || scale < 0 || scale > MaxScale)
        return false;
    out.lo_ = static_cast<std::uint64_t>(coefficient);
    out.hi_ = static_cast<std::uint32_t>(coefficient >> 64);
    out.scale_ = static_cast<std::uint8_t>(scale);
    // A zero is never negative, so -0 and 0 share one representation.
    out.negative_ = negative && coefficient != 0;
    return true;
}

Decimal::ParseResult Decimal::parse(QStringView t, Decimal& out)
{
    const qsizetype n = t.size();
    qsizetype i = 0;

    // Fast path: a plain integer of up to 18 digits, the common case.
    {
        qsizetype j = 0;
        bool neg = false;
        if (j < n && (t[j] == u'-' || t[j] == u'+'))
            neg = t[j++] == u'-';
        // Up to 18 digits stay below 10^18 and cannot overflow 64 bits. An empty text, a lone sign
        // or any non-digit falls through to the full parse below.
        if (j < n && n - j <= 18) {
            std::uint64_t v = 0;
            qsizetype k = j;
            for (; k < n && isDigit(t[k]); ++k)
                v = v * 10 + (t[k].unicode() - '0');
            if (k == n) {
                fromParts(v, 0, neg, out);
                return ParseResult::Ok;
            }
        }
    }

    bool negative = false;
    if (i < n && (t[i] == u'+' || t[i] == u'-'))
        negative = t[i++] == u'-';

    Digits g;
    std::int64_t dropped = 0; // significant digits not kept
    bool anyDigit = false;
    // Leading zeros are not stored, but in the fraction they still lower the exponent, so 0.05
    // gives digit 5 with exponent -2. Past 40 kept digits, an integer digit raises the exponent
    // through dropped, while a fraction digit changes nothing; any non-zero one sets sticky.
    auto takeDigit = [&](int digit, bool fraction) {
        anyDigit = true;
        if (g.count == 0 && digit == 0) {
            if (fraction)
                --g.exponent;
            return;
        }
        if (g.count < keptDigits) {
            g.d[g.count++] = static_cast<std::uint8_t>(digit);
            if (fraction)
                --g.exponent;
        } else {
            if (digit != 0)
                g.sticky = true;
            if (!fraction)
                ++dropped;
        }
    };
    for (; i < n && isDigit(t[i]); ++i)
        takeDigit(t[i].unicode() - '0', false);
    if (i < n && t[i] == u'.') {
        ++i;
        for (; i < n && isDigit(t[i]); ++i)
            takeDigit(t[i].unicode() - '0', true);
    }
    if (!anyDigit)
        return ParseResult::Malformed;
    std::int64_t exp = 0;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        bool expNeg = false;
        if (i < n && (t[i] == u'+' || t[i] == u'-'))
            expNeg = t[i++] == u'-';
        if (i >= n || !isDigit(t[i]))
            return ParseResult::Malformed;
        for (; i < n && isDigit(t[i]); ++i)
            if (exp < 1'000'000'000'000LL)
                exp = exp * 10 + (t[i].unicode() - '0');
        if (expNeg)
            exp = -exp;
    }
    if (i != n)
        return ParseResult::Malformed;

    g.exponent += exp + dropped;
    // Only zeros were read, so the result is a positive zero at scale 0 whatever the sign or
    // exponent.
    if (g.count == 0) {
        out = Decimal();
        return ParseResult::Ok;
    }
    // Keeps as many fractional places as the text has, up to 28, and gives up one place at a time
    // while the coefficient would exceed 96 bits. E.g. "1.23" has exponent -2, so it gets scale 2
    // and coefficient 123.
    const std::int64_t wanted = g.exponent < 0 ? -g.exponent : 0;
    for (int scale = wanted > MaxScale ? MaxScale : static_cast<int>(wanted); scale >= 0; --scale) {
        u128 c = 0;
        if (roundedCoefficient(g, scale, c)) {
            fromParts(c, scale, negative, out);
            return ParseResult::Ok;
        }
    }
    return ParseResult::Overflow;
}

int Decimal::format(char16_t* out) const
{
    char16_t buf[40];
    char16_t* end = buf + sizeof(buf) / sizeof(buf[0]);
    int n = writeDigits(coefficient(), end);
    char16_t* begin = end - n;
    int scale = scale_;
    // Trailing fractional zeros carry no value.
    while (scale > 0 && end[-1] == u'0' && n > 1) {
        --end;
        --n;
        --scale;
    }
    if (scale > 0 && end[-1] == u'0') // the coefficient was 0
        scale = 0;
    char16_t* o = out;
    if (negative_)
        *o++ = u'-';
    auto copy = [&o](const char16_t* from, const char16_t* to) {
        while (from != to)
            *o++ = *from++;
    };
    // Coefficient 25 at scale 4 takes the middle branch: "0.", then scale - n = 2 zeros, then
    // "25", giving 0.0025.
    if (scale == 0) {
        copy(begin, end);
    } else if (n <= scale) {
        *o++ = u'0';
        *o++ = u'.';
        for (int i = n; i < scale; ++i)
            *o++ = u'0';
        copy(begin, end);
    } else {
        copy(begin, end - scale);
        *o++ = u'.';
        copy(end - scale, end);
    }
    return static_cast<int>(o - out);
}

QString Decimal::toString() const
{
    char16_t buf[MaxTextLength];
    return QString(reinterpret_cast<const QChar*>(buf), format(buf));
}

double Decimal::toDouble() const
{
    return std::strtod(toString().toLatin1().constData(), nullptr);
}

bool operator==(const Decimal& a, const Decimal& b)
{
    // Zeros equal each other at any scale and never equal a non-zero value.
    if (a.isZero() || b.isZero())
        return a.isZero() && b.isZero();
    if (a.negative_ != b.negative_)
        return false;
    u128 ca = a.coefficient();
    u128 cb = b.coefficient();
    int sa = a.scale_;
    int sb = b.scale_;
    // Trailing zeros are stripped from the value with the larger scale until the scales match;
    // 1.50 (150, 2) becomes (15, 1) and equals 1.5. If a scale stays larger, a non-zero digit sits
    // in a place the other value lacks, so they differ.
    while (sa > sb && ca % 10 == 0) {
        ca /= 10;
        --sa;
    }
    while (sb > sa && cb % 10 == 0) {
        cb /= 10;
        --sb;
    }
    return sa == sb && ca == cb;
}

} // namespace json
