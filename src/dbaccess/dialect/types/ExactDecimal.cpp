#include "dbaccess/dialect/types/ExactDecimal.h"
#include "dbaccess/dialect/SqliteTsql.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace dialect::exact {

namespace {

using Units = __int128;
using Unsigned = unsigned __int128;

// Built once, on the first call, as 10^0 through 10^kMaxDigits; C++ makes a static local's
// initialization run once even across threads.
const std::array<Units, kMaxDigits + 1>& powers()
{
    static const auto table = [] {
        std::array<Units, kMaxDigits + 1> t{};
        t[0] = 1;
        for (int k = 1; k <= kMaxDigits; ++k)
            t[k] = t[k - 1] * 10;
        return t;
    }();
    return table;
}

// The negation happens in unsigned arithmetic, so the most negative __int128 gives its magnitude
// without signed overflow.
Unsigned magnitude(Units u)
{
    return u < 0 ? Unsigned(0) - Unsigned(u) : Unsigned(u);
}

// Past 38 digits nothing here holds a value.
bool inRange(Units u)
{
    return magnitude(u) < Unsigned(powers()[kMaxDigits]);
}

} // namespace

bool powerOfTen(int n, __int128* out)
{
    if (n < 0 || n > kMaxDigits)
        return false;
    *out = powers()[n];
    return true;
}

// Zero counts as one digit; 999 stops at n = 3 because 999 < 10^3, and the count never passes
// kMaxDigits + 1.
int digitsOf(__int128 units)
{
    const Unsigned m = magnitude(units);
    int n = 1;
    while (n <= kMaxDigits && m >= Unsigned(powers()[n]))
        ++n;
    return n;
}

// Accepts one leading sign and one point. Leading zeros are not counted toward the digit limit but
// still add to the scale after the point: "0.05" gives units 5, scale 2, and "-.5" gives -5, scale
// 1. Fails when there are no digits, more than kMaxDigits significant digits or more than
// kMaxDigits places.
bool parse(QStringView s, Decimal* out)
{
    s = s.trimmed();
    qsizetype k = 0;
    const bool negative = k < s.size() && s[k] == u'-';
    if (k < s.size() && (s[k] == u'-' || s[k] == u'+'))
        ++k;
    Units units = 0;
    int scale = 0;
    int digits = 0;
    bool point = false;
    bool anyDigit = false;
    for (; k < s.size(); ++k) {
        const QChar c = s[k];
        if (c == u'.' && !point) {
            point = true;
            continue;
        }
        if (c.unicode() < '0' || c.unicode() > '9')
            return false;
        anyDigit = true;
        if (digits == 0 && c == u'0') {
            scale += point ? 1 : 0;
            continue;
        }
        if (++digits > kMaxDigits)
            return false;
        units = units * 10 + (c.unicode() - '0');
        scale += point ? 1 : 0;
    }
    if (!anyDigit || scale > kMaxDigits)
        return false;
    *out = Decimal{negative ? -units : units, scale};
    return true;
}

// A currency sign and a sign are each taken once before any digit or point, in either order, and
// commas before the point are dropped, so "$1,234.5" is parsed as "1234.5".
bool parseMoney(QStringView s, Decimal* out)
{
    static constexpr char16_t kCurrencies[] = u"$\u00a2\u00a3\u00a4\u00a5\u20ac";
    s = s.trimmed();
    QString digits;
    digits.reserve(s.size());
    bool currency = false;
    bool sign = false;
    bool point = false;
    bool anyDigit = false;
    for (qsizetype k = 0; k < s.size(); ++k) {
        const QChar c = s[k];
        if (QStringView(kCurrencies).contains(c) && !currency && !anyDigit && !point) {
            currency = true;
        } else if ((c == u'-' || c == u'+') && !sign && !anyDigit && !point) {
            sign = true;
            digits += c;
        } else if (c == u'.' && !point) {
            point = true;
            digits += c;
        } else if (c == u',' && !point) {
        } else if (c.unicode() >= '0' && c.unicode() <= '9') {
            anyDigit = true;
            digits += c;
        } else {
            return false;
        }
    }
    // A text with no digits at all, such as "" or "$", is zero.
    if (!anyDigit) {
        *out = Decimal{0, 0};
        return true;
    }
    return parse(digits, out);
}

// Reads the shortest round-trip text: digits become units and the exponent moves the scale, so
// 1.5e-07 gives units 15, scale 8, while 1e+20 gives units 1, scale -20, multiplied out below to
// scale 0.
bool fromDouble(double d, Decimal* out)
{
    if (!std::isfinite(d))
        return false;
    char buf[64];
    const auto written = std::to_chars(buf, buf + sizeof buf, d); // the shortest text that reads back as d
    if (written.ec != std::errc())
        return false;
    const char* p = buf;
    const bool negative = *p == '-';
    p += negative ? 1 : 0;
    Units units = 0;
    int scale = 0;
    bool fraction = false;
    for (; p < written.ptr && *p != 'e'; ++p) {
        if (*p == '.') {
            fraction = true;
            continue;
        }
        units = units * 10 + (*p - '0'); // at most 17 significant digits
        scale += fraction ? 1 : 0;
    }
    if (p < written.ptr) {
        ++p;
        p += *p == '+' ? 1 : 0;
        int exponent = 0;
        std::from_chars(p, written.ptr, exponent);
        scale -= exponent;
    }
    Decimal x{negative ? -units : units, std::max(scale, 0)};
    if (scale < 0) {
        Units unit = 0;
        if (!powerOfTen(-scale, &unit) || __builtin_mul_overflow(x.units, unit, &x.units) ||
            !inRange(x.units))
            return false;
    }
    // 1e-40 gives scale 40; the cut of 2 drops both places, leaving units 0 at scale kMaxDigits.
    if (x.scale > kMaxDigits) {
        // a tiny value: what 38 places keep of it
        const int cut = x.scale - kMaxDigits;
        x.scale = kMaxDigits;
        Units unit = 0;
        x.units = powerOfTen(cut, &unit) ? x.units / unit : 0;
    }
    *out = x;
    return true;
}

// Writes the digits, then 'e' and -scale, so from_chars rounds only once: units 125, scale 2 reads
// "125e-2" as 1.25.
double toDouble(const Decimal& d)
{
    char text[96];
    char* end = text + 48;
    char* p = end;
    Unsigned u = magnitude(d.units);
    do {
        *--p = char('0' + int(u % 10));
        u /= 10;
    } while (u != 0);
    if (d.units < 0)
        *--p = '-';
    *end = 'e';
    const auto exponent = std::to_chars(end + 1, text + sizeof text, -d.scale);
    double out = 0;
    std::from_chars(p, exponent.ptr, out);
    return out;
}

// Fifteen digits or fewer always survive a double; longer values are converted there and back and
// compared.
bool heldByDouble(const Decimal& d)
{
    if (digitsOf(d.units) <= 15)
        return true;
    Decimal back;
    if (!fromDouble(toDouble(d), &back))
        return false;
    return compare(back, d) == 0;
}

// Lowering the scale rounds half away from zero unless `truncate`: 1.25 at scale 1 keeps 12 with
// rest 5 and becomes 1.3, and -1.25 becomes -1.3. Raising the scale fails when the units leave the
// range.
bool atScale(Decimal* x, int scale, bool truncate)
{
    if (x->scale > scale) {
        const int cut = x->scale - scale;
        Units unit = 0;
        if (!powerOfTen(cut, &unit)) {
            x->units = 0; // a 38-digit value is below half of 10^39
        } else {
            Units kept = x->units / unit;
            const Unsigned rest = magnitude(x->units % unit);
            if (!truncate && rest >= Unsigned(unit / 2)) // unit is even: no doubling past 2^127
                kept += x->units < 0 ? -1 : 1;
            x->units = kept;
        }
        x->scale = scale;
        return true;
    }
    Units unit = 0;
    if (!powerOfTen(scale - x->scale, &unit) || __builtin_mul_overflow(x->units, unit, &x->units) ||
        !inRange(x->units))
        return false;
    x->scale = scale;
    return true;
}

// Raises the smaller scale to the larger; false when that overflows.
bool aligned(Decimal* a, Decimal* b)
{
    return a->scale < b->scale ? atScale(a, b->scale) : atScale(b, a->scale);
}

// Opposite signs or a zero settle the order from the units alone. When alignment fails, the value
// with the smaller scale could not grow, so it is the larger in magnitude.
int compare(Decimal a, Decimal b)
{
    if ((a.units < 0) != (b.units < 0) || a.units == 0 || b.units == 0)
        return a.units < b.units ? -1 : a.units > b.units ? 1 : 0;
    if (!aligned(&a, &b)) // the one that cannot grow is the larger in magnitude
        return (a.scale < b.scale) == (a.units > 0) ? 1 : -1;
    return a.units < b.units ? -1 : a.units > b.units ? 1 : 0;
}

// '*' multiplies units and adds scales: 1.5 * 2.25 is 15 * 225 = 3375 at scale 3. Other signs
// align first; '%' takes the dividend's sign and fails on a zero divisor, and any sign other than
// '+' subtracts.
bool apply(char sign, Decimal a, Decimal b, Decimal* out)
{
    if (sign == '*') {
        out->scale = a.scale + b.scale;
        if (__builtin_mul_overflow(a.units, b.units, &out->units) || !inRange(out->units))
            return false;
        // a product past 38 places keeps what its type keeps of it
        return out->scale <= kMaxDigits || atScale(out, kMaxDigits);
    }
    if (!aligned(&a, &b))
        return false;
    out->scale = a.scale;
    if (sign == '%') {
        if (b.units == 0)
            return false;
        out->units = a.units % b.units;
        return true;
    }
    return !(sign == '+' ? __builtin_add_overflow(a.units, b.units, &out->units)
                         : __builtin_sub_overflow(a.units, b.units, &out->units)) &&
           inRange(out->units);
}

// 1 / 3 at scale 2: shift 2, numerator 100, 100 / 3 = 33, so 0.33, cut toward zero. A negative
// shift scales the denominator instead.
bool quotient(const Decimal& a, const Decimal& b, int scale, Decimal* out)
{
    if (b.units == 0)
        return false;
    // a / b at `scale`: a.units * 10^(scale + b.scale - a.scale) / b.units, toward zero
    const int shift = scale + b.scale - a.scale;
    Units numerator = a.units;
    Units denominator = b.units;
    Units unit = 0;
    if (!powerOfTen(std::abs(shift), &unit) ||
        __builtin_mul_overflow(shift >= 0 ? numerator : denominator, unit,
                               shift >= 0 ? &numerator : &denominator))
        return false;
    *out = Decimal{numerator / denominator, scale};
    return inRange(out->units);
}

// Magnitudes below 10^precision pass; any precision above kMaxDigits passes, and a negative one
// fails.
bool withinPrecision(const Decimal& x, int precision)
{
    Units limit = 0;
    return precision > kMaxDigits || (powerOfTen(precision, &limit) && magnitude(x.units) < Unsigned(limit));
}

// Digits are written backwards, with the point after `scale` of them and zeros padding short
// fractions: units 5, scale 3 writes 5, 0, 0, '.', then the leading '0', giving "0.005".
QString text(const Decimal& d)
{
    char buf[96];
    char* end = buf + sizeof buf;
    char* p = end;
    Unsigned u = magnitude(d.units);
    int written = 0;
    do {
        *--p = char('0' + int(u % 10));
        u /= 10;
        if (++written == d.scale)
            *--p = '.';
    } while (u != 0 || written < d.scale);
    if (written == d.scale && d.scale > 0)
        *--p = '0';
    if (d.units < 0)
        *--p = '-';
    return QString::fromLatin1(p, end - p);
}

// Trailing fractional zeros go: units 1500, scale 3 becomes 15, scale 1.
Decimal normalized(Decimal d)
{
    while (d.scale > 0 && d.units % 10 == 0) {
        d.units /= 10;
        --d.scale;
    }
    return d;
}

// Whole numbers that fit qint64, and values a double holds exactly, stay ordinary numbers.
bool needsWideForm(const Decimal& d)
{
    const Decimal n = normalized(d);
    if (n.scale == 0 && n.units >= std::numeric_limits<qint64>::min() &&
        n.units <= std::numeric_limits<qint64>::max())
        return false;
    return !heldByDouble(n);
}

QByteArray wideForm(const Decimal& d)
{
    QByteArray out(kWideMark, 2);
    out += text(normalized(d)).toLatin1();
    return out;
}

// Texts over 42 characters after the mark are rejected before parsing.
bool fromWideForm(const char* bytes, int size, Decimal* out)
{
    if (!isWideForm(bytes, size) || size > 2 + 42)
        return false;
    return parse(QString::fromLatin1(bytes + 2, size - 2), out);
}

} // namespace dialect::exact

namespace dialect {

bool wideNumberText(const QByteArray& bytes, QString* digits)
{
    Decimal d;
    if (!exact::fromWideForm(bytes, &d))
        return false;
    *digits = exact::text(d);
    return true;
}

// The wide form's bytes as an upper-case hex literal, X'...'.
QString wideLiteral(const Decimal& d)
{
    return QLatin1String("X'") + QString::fromLatin1(exact::wideForm(d).toHex().toUpper()) +
           QLatin1Char('\'');
}

// Texts with an exponent, or that parse fails, become doubles. Otherwise "-42" becomes qlonglong
// -42, "1.50" the double 1.5, and values needing the wide form return its bytes.
QVariant numberLiteralValue(const QString& text, bool negative)
{
    Decimal d;
    if (!text.contains(QLatin1Char('e'), Qt::CaseInsensitive) && exact::parse(text, &d)) {
        if (negative)
            d.units = -d.units;
        if (exact::needsWideForm(d))
            return exact::wideForm(d);
        if (!text.contains(QLatin1Char('.')))
            return qlonglong(d.units);
        return exact::toDouble(d);
    }
    const double x = text.toDouble();
    return negative ? -x : x;
}

} // namespace dialect
