#pragma once

// Exact decimal numbers of up to 38 digits, as SQL Server's decimal, numeric and money hold them: the one
// place that reads, rounds, scales, compares and writes them. Every operation checks its range (10^38
// does not fit in a signed 128-bit number twice over, so nothing here doubles a remainder or a unit).

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QVariant>

namespace dialect {

struct Decimal {
    __int128 units = 0; // the value times 10^scale
    int scale = 0;
};

namespace exact {

constexpr int kMaxDigits = 38;

// 10^n for 0 <= n <= 38; false beyond.
bool powerOfTen(int n, __int128* out);
// How many digits |units| has (1 for zero).
int digitsOf(__int128 units);

// A decimal text as the server reads one into a number: blanks around, a sign, digits and one point, at
// most 38 significant digits; no exponent.
bool parse(QStringView s, Decimal* out);
// A text as the server reads one into money: as parse, and a currency sign before or after the number's sign,
// commas anywhere among the digits (ignored); a sign, a point or a currency sign alone reads as 0.
bool parseMoney(QStringView s, Decimal* out);
// The decimal of a double's shortest text (exact for what a double holds of up to 17 digits); false for
// infinities and values past 38 digits.
bool fromDouble(double d, Decimal* out);
// The double nearest the decimal.
double toDouble(const Decimal& d);
// Whether the double nearest `d` reads back as `d` itself: what a REAL column can hold without change.
bool heldByDouble(const Decimal& d);

// To `scale` places: fewer rounds half away from zero (or cuts toward zero when `truncate`); more pads
// with zeros, false when the value would pass 38 digits.
bool atScale(Decimal* x, int scale, bool truncate = false);
// Both at the larger scale; false when that does not fit.
bool aligned(Decimal* a, Decimal* b);
// -1, 0 or 1.
int compare(Decimal a, Decimal b);
// a + b, a - b, a * b, a % b exactly ('%' keeps the dividend's sign); false when it does not fit or for a
// zero divisor.
bool apply(char sign, Decimal a, Decimal b, Decimal* out);
// a / b cut toward zero at `scale`; false when it does not fit or b is zero.
bool quotient(const Decimal& a, const Decimal& b, int scale, Decimal* out);
// Whether |x| has at most `precision` digits at its scale.
bool withinPrecision(const Decimal& x, int precision);

// The value at its own scale: "-12.50", "0.001", "3".
QString text(const Decimal& d);

// The value at the smallest scale that holds it (no zeros at the end of its fraction).
Decimal normalized(Decimal d);

// A value neither a bigint nor a double holds is carried and stored as a blob: the two bytes of
// kWideMark, then its normalized text ("-922337203685477.5807"). A value has one form only (a number
// when a double or a bigint holds it, else this blob), so SQLite finds equal values equal wherever it
// compares them: keys, joins, GROUP BY, DISTINCT.
inline constexpr char kWideMark[2] = {'\x1e', '#'};
// Whether `d` needs the wide form.
bool needsWideForm(const Decimal& d);
QByteArray wideForm(const Decimal& d);
// The decimal of a wide form; false for any other bytes.
bool fromWideForm(const char* bytes, int size, Decimal* out);
inline bool fromWideForm(const QByteArray& bytes, Decimal* out)
{
    return fromWideForm(bytes.constData(), int(bytes.size()), out);
}
inline bool isWideForm(const char* bytes, int size)
{
    return size > 2 && bytes && bytes[0] == kWideMark[0] && bytes[1] == kWideMark[1];
}

} // namespace exact

// A number no double holds as the blob literal of its wide form.
QString wideLiteral(const Decimal& d);
// A number literal's value (negated when `negative`): an integer, the double it reads as, or the wide form
// of a number no double holds.
QVariant numberLiteralValue(const QString& text, bool negative);

} // namespace dialect
