// Order of amounts past a double. SQLite orders every number before every blob and blobs by their bytes, so
// a wide value (types/ExactDecimal.h) is out of place in its native <, ORDER BY and MIN/MAX. These compare
// numbers and wide values alike by their exact value; the sort key's bytes order as the values do, so
// SQLite's own sorter, MIN and MAX (also as window functions) order by it.

#include "dbaccess/dialect/functions/FunctionSupport.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace dialect::functions {

namespace {

// Key classes, in SQLite's order of storage classes; a number's class says its sign.
enum KeyClass : char { kNegative = 1, kZero = 2, kPositive = 3, kText = 4, kBlob = 5 };
// After a number's digits: how SQLite held it, so the key gives the value back in its own form. Below any
// digit, so that a shorter key of the same digits (a smaller magnitude) still sorts first.
enum Held : char { kInteger = 1, kReal = 2, kWide = 3 };
constexpr int kPointBias = 0x8000;

// |value| = 0.digits x 10^point, digits without zeros at the end; false for zero.
bool digitsOf(const QString& text, QByteArray* digits, int* point)
{
    QStringView s(text);
    if (s.startsWith(u'-'))
        s = s.mid(1);
    const qsizetype dot = s.indexOf(u'.');
    const QStringView whole = dot < 0 ? s : s.left(dot);
    const QString all = whole.toString() + (dot < 0 ? QString() : s.mid(dot + 1).toString());
    qsizetype lead = 0;
    while (lead < all.size() && all[lead] == u'0')
        ++lead;
    qsizetype last = all.size();
    while (last > lead && all[last - 1] == u'0')
        --last;
    if (last == lead)
        return false;
    *digits = all.mid(lead, last - lead).toLatin1();
    *point = int(whole.size() - lead);
    return true;
}

void numberKey(bool negative, const QByteArray& digits, int point, Held held, QByteArray* key)
{
    const int biased = kPointBias + point;
    key->reserve(digits.size() + 5);
    key->append(negative ? kNegative : kPositive);
    const char hi = char((biased >> 8) & 0xff);
    const char lo = char(biased & 0xff);
    key->append(negative ? char(~hi) : hi);
    key->append(negative ? char(~lo) : lo);
    for (const char c : digits)
        key->append(negative ? char(0xff - uchar(c)) : c);
    if (negative)
        key->append(char(0xff)); // after all digits: a longer magnitude sorts first
    key->append(held);
}

bool decimalKey(const Decimal& d, Held held, QByteArray* key)
{
    QByteArray digits;
    int point = 0;
    if (!digitsOf(exact::text(d), &digits, &point)) {
        key->append(kZero);
        key->append(held);
        return true;
    }
    numberKey(d.units < 0, digits, point, held, key);
    return true;
}

// A double past 38 digits, from its shortest exponent form.
void doubleKey(double x, QByteArray* key)
{
    if (x == 0) {
        key->append(kZero);
        key->append(kReal);
        return;
    }
    const QString e = QString::number(std::abs(x), 'e', QLocale::FloatingPointShortest);
    const qsizetype at = e.indexOf(u'e');
    QByteArray digits;
    int point = 0;
    digitsOf(e.left(at), &digits, &point);
    numberKey(x < 0, digits, point + e.mid(at + 1).toInt(), kReal, key);
}

// The key of a number as SQLite holds it, or of a text read as one; false for anything else.
bool numberKey(sqlite3_value* v, QByteArray* key)
{
    Decimal d;
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return decimalKey(Decimal{sqlite3_value_int64(v), 0}, kInteger, key);
    case SQLITE_FLOAT:
        if (exact::fromDouble(sqlite3_value_double(v), &d))
            return decimalKey(d, kReal, key);
        doubleKey(sqlite3_value_double(v), key);
        return true;
    case SQLITE_BLOB:
        return isWide(v, &d) && decimalKey(d, kWide, key);
    case SQLITE_TEXT:
        return exact::parse(argText(v), &d) && decimalKey(d, exact::needsWideForm(d) ? kWide : kReal, key);
    default:
        return false;
    }
}

// NULL's key is none; texts and other blobs follow the numbers, as SQLite orders them.
bool sortKey(sqlite3_value* v, QByteArray* key)
{
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_NULL)
        return false;
    if (type != SQLITE_TEXT && numberKey(v, key))
        return true;
    key->clear();
    key->append(type == SQLITE_TEXT ? kText : kBlob);
    const auto* p = static_cast<const char*>(
        type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(v)) : sqlite3_value_blob(v));
    key->append(p, sqlite3_value_bytes(v));
    return true;
}

int compareKeys(const QByteArray& a, const QByteArray& b)
{
    const int n = int(std::min(a.size(), b.size()));
    const int c = n ? std::memcmp(a.constData(), b.constData(), size_t(n)) : 0;
    if (c != 0)
        return c < 0 ? -1 : 1;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// A number's key without how it was held: equal values compare equal whatever SQLite holds them as.
QByteArray valueOnly(QByteArray key)
{
    if (!key.isEmpty() && key[0] <= kPositive)
        key.chop(1);
    return key;
}

bool isNumber(sqlite3_value* v)
{
    const int type = sqlite3_value_type(v);
    return type == SQLITE_INTEGER || type == SQLITE_FLOAT || isWide(v);
}

// -1, 0 or 1 for two values neither of which is NULL. A text beside a number is read as a number, as the
// server converts it; two texts compare in the collation.
int compareValues(sqlite3_value* a, sqlite3_value* b)
{
    const bool textA = sqlite3_value_type(a) == SQLITE_TEXT;
    const bool textB = sqlite3_value_type(b) == SQLITE_TEXT;
    if (textA && textB) {
        const unsigned char* pa = sqlite3_value_text(a);
        const unsigned char* pb = sqlite3_value_text(b);
        return std::clamp(compareCollated(nullptr, sqlite3_value_bytes(a), pa, sqlite3_value_bytes(b), pb),
                          -1, 1);
    }
    QByteArray ka;
    QByteArray kb;
    if (!((textA && isNumber(b) && numberKey(a, &ka)) || sortKey(a, &ka)))
        return 0;
    if (!((textB && isNumber(a) && numberKey(b, &kb)) || sortKey(b, &kb)))
        return 0;
    return compareKeys(valueOnly(ka), valueOnly(kb));
}

} // namespace

void appendNumberOrder(const Decimal* exactValue, double approximate, QByteArray* key)
{
    QByteArray k;
    Decimal d;
    if (exactValue)
        decimalKey(*exactValue, kWide, &k);
    else if (exact::fromDouble(approximate, &d))
        decimalKey(d, kReal, &k);
    else
        doubleKey(approximate, &k);
    key->append(valueOnly(k));
}

void fnExactCompare(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[0]) || isNull(v[1]))
        return sqlite3_result_null(ctx);
    sqlite3_result_int(ctx, compareValues(v[0], v[1]));
}

void fnExactBetween(sqlite3_context* ctx, int, sqlite3_value** v)
{
    // value >= low AND value <= high, NULLs as AND takes them
    const std::optional<int> low =
        isNull(v[0]) || isNull(v[1]) ? std::nullopt : std::optional<int>(compareValues(v[0], v[1]));
    const std::optional<int> high =
        isNull(v[0]) || isNull(v[2]) ? std::nullopt : std::optional<int>(compareValues(v[0], v[2]));
    if ((low && *low < 0) || (high && *high > 0))
        return sqlite3_result_int(ctx, 0);
    if (!low || !high)
        return sqlite3_result_null(ctx);
    sqlite3_result_int(ctx, 1);
}

void fnSortKey(sqlite3_context* ctx, int, sqlite3_value** v)
{
    QByteArray key;
    if (!sortKey(v[0], &key))
        return sqlite3_result_null(ctx);
    sqlite3_result_blob(ctx, key.constData(), int(key.size()), SQLITE_TRANSIENT);
}

void fnFromSortKey(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (sqlite3_value_type(v[0]) != SQLITE_BLOB || sqlite3_value_bytes(v[0]) < 2)
        return sqlite3_result_value(ctx, v[0]);
    const auto* p = static_cast<const char*>(sqlite3_value_blob(v[0]));
    const int n = sqlite3_value_bytes(v[0]);
    const char kind = p[0];
    if (kind == kText)
        return sqlite3_result_text(ctx, p + 1, n - 1, SQLITE_TRANSIENT);
    if (kind == kBlob)
        return sqlite3_result_blob(ctx, p + 1, n - 1, SQLITE_TRANSIENT);
    const Held held = Held(p[n - 1]);
    // 0.digits x 10^point as a plain decimal text
    QString text = QStringLiteral("0");
    if (kind != kZero) {
        const bool negative = kind == kNegative;
        if (n < (negative ? 6 : 5) || (kind != kNegative && kind != kPositive))
            return sqlite3_result_null(ctx); // no key of a number
        const uchar hi = uchar(negative ? ~p[1] : p[1]);
        const uchar lo = uchar(negative ? ~p[2] : p[2]);
        const int point = ((hi << 8) | lo) - kPointBias;
        QByteArray bytes(p + 3, n - 4 - (negative ? 1 : 0));
        if (negative)
            for (char& c : bytes)
                c = char(0xff - uchar(c));
        const QString digits = QString::fromLatin1(bytes);
        text = point <= 0               ? QLatin1String("0.") + QString(-point, u'0') + digits
               : point >= digits.size() ? digits + QString(point - digits.size(), u'0')
                                        : digits.left(point) + u'.' + digits.mid(point);
        if (negative)
            text.prepend(u'-');
    }
    if (bool ok = false; held == kReal && kind != kZero) {
        const double x = text.toDouble(&ok);
        if (ok)
            return sqlite3_result_double(ctx, x);
    }
    Decimal d;
    if (!exact::parse(text, &d))
        return sqlite3_result_null(ctx);
    if (held == kInteger && d.scale == 0 && d.units >= std::numeric_limits<qint64>::min() &&
        d.units <= std::numeric_limits<qint64>::max())
        return sqlite3_result_int64(ctx, qint64(d.units));
    if (held == kReal)
        return sqlite3_result_double(ctx, exact::toDouble(d));
    resultDecimal(ctx, d);
}

} // namespace dialect::functions
