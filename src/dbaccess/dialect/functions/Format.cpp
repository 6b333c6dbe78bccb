// FORMAT(value, pattern [, culture]): dates and numbers written by .NET's format patterns in a culture (the
// session language's when none is given), as the server writes them.

#include "dbaccess/dialect/errors/Errors.h"
#include "dbaccess/dialect/functions/FunctionSupport.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace dialect::functions {

namespace formatting {
namespace {

// A run of one pattern letter: its length.
int runOf(const QString& f, qsizetype at)
{
    // Counts the identical characters starting at `at`, which is at least 1 while `at` is inside
    // `f`: "yyyy" read at 0 gives 4, so the caller skips the whole run in one step.
    qsizetype end = at;
    while (end < f.size() && f[end] == f[at])
        ++end;
    return int(end - at);
}

// Zero-pads on the left to `width` but never cuts a longer number: padded(7, 2) is "07" and
// padded(2024, 2) is "2024".
QString padded(qint64 n, int width)
{
    return QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
}

// Walks the pattern one run of a letter at a time; each case writes its field and falls through to
// `k += n`, except quotes, backslash and % which set `k` themselves and `continue`.
QString customDate(const QDateTime& dt, const QString& f, const QLocale& locale, const QString& dateSeparator)
{
    QString out;
    const QDate d = dt.date();
    const QTime t = dt.time();
    for (qsizetype k = 0; k < f.size();) {
        const QChar c = f[k];
        const int n = runOf(f, k);
        // d and M: the number, its two digits, or its short or long name
        const QLocale::FormatType form = n == 3 ? QLocale::ShortFormat : QLocale::LongFormat;
        switch (c.unicode()) {
        case 'd':
            // d and dd give the day number; ddd gives the short weekday name and dddd or longer
            // the long one, in `locale`'s language.
            out += n <= 2 ? padded(d.day(), n) : locale.dayName(d.dayOfWeek(), form);
            break;
        case 'M':
            out += n <= 2 ? padded(d.month(), n) : locale.monthName(d.month(), form);
            break;
        case 'y':
            // y gives the year modulo 100 without padding, yy gives it in two digits, and longer
            // runs pad the full year to the run's length (2024 as "yyyyy" is "02024").
            out += n == 1   ? QString::number(d.year() % 100)
                   : n == 2 ? padded(d.year() % 100, 2)
                            : padded(d.year(), n);
            break;
        case 'h':
            // h maps hours 0 and 12 to 12 for the 12-hour clock; runs longer than two still pad to
            // only two digits.
            out += padded(t.hour() % 12 == 0 ? 12 : t.hour() % 12, std::min(n, 2));
            break;
        case 'H':
            out += padded(t.hour(), std::min(n, 2));
            break;
        case 'm':
            out += padded(t.minute(), std::min(n, 2));
            break;
        case 's':
            out += padded(t.second(), std::min(n, 2));
            break;
        case 'f':
        case 'F': {
            // Milliseconds give the first three of seven fraction digits: 45 ms as "ffff" is
            // "0450"; F then drops trailing zeros and may leave nothing.
            QString digits = (padded(t.msec(), 3) + QStringLiteral("0000")).left(std::min(n, 7));
            if (c == u'F')
                while (digits.endsWith(QLatin1Char('0')))
                    digits.chop(1);
            out += digits;
            break;
        }
        case 't': {
            // A single t writes only the first character of the AM or PM text.
            const QString half = t.hour() < 12 ? locale.amText() : locale.pmText();
            out += n == 1 ? half.left(1) : half;
            break;
        }
        case '/':
            out += dateSeparator;
            break;
        case '\'':
        case '"': {
            // Quoted text is copied without its quotes; an unclosed quote takes the rest of the
            // pattern.
            const qsizetype close = f.indexOf(c, k + 1);
            const qsizetype end = close < 0 ? f.size() : close;
            out += f.mid(k + 1, end - k - 1);
            k = close < 0 ? f.size() : close + 1;
            continue;
        }
        case '\\':
            // A backslash writes the next character as it stands; a trailing backslash writes
            // nothing and moves `k` past the end, which ends the loop.
            if (k + 1 < f.size())
                out += f[k + 1];
            k += 2;
            continue;
        case '%':
            // A lone % is dropped, so "%d" reaches here as a custom one-letter pattern rather than
            // the standard short date.
            k += 1;
            continue;
        default:
            // Any other run, such as ':' or '-', is copied as written.
            out += QString(n, c);
        }
        k += n;
    }
    return out;
}

// Single-letter patterns pick the culture's standard formats (ordered d, D, t, T); any other
// single letter gives nullopt, and longer patterns are custom. The '/' separator becomes '.' when
// the short date format contains one.
std::optional<QString> formattedDate(const QDateTime& dt, const QString& pattern, const QString& culture,
                                     const QLocale& locale)
{
    const QStringList& standard = cultureNames(culture).formats; // d, D, t, T
    const QString separator = standard[0].contains(u'.') ? QStringLiteral(".") : QStringLiteral("/");
    QString f = pattern;
    if (pattern.size() == 1) {
        switch (pattern[0].unicode()) {
        case 'd':
        case 'D':
        case 't':
        case 'T':
            // The index in "dDtT" is the index in `standard`: d is 0 and T is 3.
            f = standard[QStringLiteral("dDtT").indexOf(pattern[0])];
            break;
        case 'g':
            f = standard[0] + u' ' + standard[2];
            break;
        case 'G':
            f = standard[0] + u' ' + standard[3];
            break;
        case 's':
            // The quotes keep the separators literal, so the sortable form does not depend on the
            // culture.
            f = QStringLiteral("yyyy'-'MM'-'dd'T'HH':'mm':'ss");
            break;
        default:
            return std::nullopt;
        }
    }
    return customDate(dt, f, locale, separator);
}

// Digits of an integer text in groups of three.
QString grouped(const QString& digits, const QString& separator)
{
    QString out;
    for (qsizetype k = 0; k < digits.size(); ++k) {
        // A separator goes before each digit that leaves a multiple of three digits to its right:
        // "1234567" becomes "1,234,567". It expects digits only, which is why callers pass
        // absolute values.
        if (k > 0 && (digits.size() - k) % 3 == 0)
            out += separator;
        out += digits[k];
    }
    return out;
}

// |value| at `places` decimals, rounded half away from zero as the server's decimals round.
QString fixed(double value, int places, const QLocale& locale, bool groups)
{
    // Writes only the magnitude; the caller adds the sign. The 'f' text's point is replaced by the
    // locale's decimal point.
    const QString s = QString::number(std::fabs(roundToScale(value, places)), 'f', places);
    const qsizetype dot = s.indexOf(u'.');
    const QString whole = dot < 0 ? s : s.left(dot);
    QString out = groups ? grouped(whole, locale.groupSeparator()) : whole;
    if (dot >= 0)
        out += locale.decimalPoint() + s.mid(dot + 1);
    return out;
}

// A custom number pattern: zeros and #, one point, groups with a comma, % as a percentage.
QString customNumber(double value, const QString& pattern, const QLocale& locale)
{
    // Places come from the fraction: "#,##0.0#" of 1234.5 has at most 2 places and at least 1, and
    // one required integer digit, so "1234.50" trims to "1,234.5".
    const qsizetype dot = pattern.indexOf(u'.');
    const QString whole = dot < 0 ? pattern : pattern.left(dot);
    const QString fraction = dot < 0 ? QString() : pattern.mid(dot + 1);
    const int maxPlaces = int(fraction.count(u'0') + fraction.count(u'#'));
    const int minPlaces = int(fraction.count(u'0'));
    const int minWhole = int(whole.count(u'0'));
    const bool groups = whole.contains(u',');
    const bool percent = pattern.contains(u'%');
    const double v = percent ? value * 100 : value;
    QString s = QString::number(std::fabs(roundToScale(v, maxPlaces)), 'f', maxPlaces);
    qsizetype point = s.indexOf(u'.');
    QString intPart = point < 0 ? s : s.left(point);
    QString frac = point < 0 ? QString() : s.mid(point + 1);
    while (frac.size() > minPlaces && frac.endsWith(u'0'))
        frac.chop(1);
    // Without a 0 before the point a zero integer part is dropped: "#.##" of 0.5 gives ".5".
    if (intPart == QLatin1String("0") && minWhole == 0)
        intPart.clear();
    while (intPart.size() < minWhole)
        intPart.prepend(u'0');
    QString out = groups ? grouped(intPart, locale.groupSeparator()) : intPart;
    if (!frac.isEmpty())
        out += locale.decimalPoint() + frac;
    if (percent)
        out += locale.percent();
    // the literal text around the digits stays as written
    qsizetype first = 0;
    // Only the text before the first and after the last of "0#.,%" is kept around the formatted
    // digits.
    while (first < pattern.size() && !QStringLiteral("0#.,%").contains(pattern[first]))
        ++first;
    qsizetype last = pattern.size();
    while (last > first && !QStringLiteral("0#.,%").contains(pattern[last - 1]))
        --last;
    out = pattern.left(first) + out + pattern.mid(last);
    // The sign is added only when a nonzero digit shows, so -0.001 as "0.00" is "0.00"; it goes
    // before any literal prefix.
    const bool negative = value < 0 && out.contains(QRegularExpression(QStringLiteral("[1-9]")));
    return negative ? locale.negativeSign() + out : out;
}

std::optional<QString> formattedNumber(double value, bool integer, const QString& pattern,
                                       const QLocale& locale)
{
    if (pattern.isEmpty())
        return std::nullopt;
    const QChar kind = pattern[0].toUpper();
    bool hasPlaces = false;
    // A standard pattern is one letter, or a letter followed by a count from 0 to 99: "N3" is
    // standard, while "N100" and "0.00" are custom. The letter's case is ignored.
    const int places = pattern.size() > 1 ? pattern.mid(1).toInt(&hasPlaces) : 0;
    const bool standard = pattern.size() == 1 || (hasPlaces && places >= 0 && places <= 99);
    if (!standard)
        return customNumber(value, pattern, locale);
    // The sign comes from the unrounded value, because `fixed` writes only the magnitude.
    const QString sign = value < 0 ? locale.negativeSign() : QString();
    switch (kind.unicode()) {
    case 'N':
        return sign + fixed(value, hasPlaces ? places : 2, locale, true);
    case 'F':
        return sign + fixed(value, hasPlaces ? places : 2, locale, false);
    case 'P':
        // Non-English locales put a no-break space before the percent sign; for C they also write
        // the symbol after the amount instead of before it.
        return sign + fixed(value * 100, hasPlaces ? places : 2, locale, true) +
               (locale.language() == QLocale::English ? QString() : QStringLiteral("\u00a0")) +
               locale.percent();
    case 'C': {
        const QString amount = fixed(value, hasPlaces ? places : 2, locale, true);
        const QString symbol = locale.currencySymbol();
        return locale.language() == QLocale::English ? sign + symbol + amount
                                                     : sign + amount + QStringLiteral("\u00a0") + symbol;
    }
    case 'D': {
        // D applies only to values SQLite holds as integers. Zeros pad to `places` after the sign:
        // -42 as "D5" is "-00042".
        if (!integer)
            return std::nullopt;
        QString digits = QString::number(qint64(std::fabs(value)));
        while (digits.size() < places)
            digits.prepend(u'0');
        return sign + digits;
    }
    case 'G':
        // G writes integers unchanged and doubles with `places` significant digits (15 when none
        // are given) in the locale's decimal point.
        return integer ? QString::number(qint64(value))
                       : QString::number(value, 'g', hasPlaces && places > 0 ? places : 15)
                             .replace(u'.', locale.decimalPoint());
    default:
        // Letters without a standard meaning, and single characters such as "0" or "#", are read
        // as custom patterns.
        return customNumber(value, pattern, locale);
    }
}

} // namespace
} // namespace formatting

void fnFormat(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    using namespace formatting;
    // A NULL value, pattern or given culture makes the result NULL.
    if (isNull(v[0]) || isNull(v[1]) || (argc > 2 && isNull(v[2])))
        return sqlite3_result_null(ctx);
    QString culture;
    QLocale locale;
    // When cultureOf returns false it has already raised an error, so no result is set here.
    if (!cultureOf(ctx, argc > 2 ? std::optional(argText(v[2]).trimmed()) : std::nullopt, &culture, &locale))
        return;
    const QString pattern = argText(v[1]);
    std::optional<QString> out;
    const int type = sqlite3_value_type(v[0]);
    Decimal wide;
    // Integers and floats are both formatted as doubles; the integer flag only selects the D and G
    // behavior.
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        out = formattedNumber(sqlite3_value_double(v[0]), type == SQLITE_INTEGER, pattern, locale);
    } else if (isWide(v[0], &wide)) { // its digits past a double's are not shown
        out = formattedNumber(exact::toDouble(wide), false, pattern, locale);
    } else {
        // Any other value is read as a datetime2 text under the session's settings; a text it
        // cannot read raises an argument-type error naming varchar.
        const QDateTime dt = sessionDate(ctx, argText(v[0]), DateKind::DateTime2);
        if (!dt.isValid())
            return resultError(
                ctx, errors::invalidArgumentType(QStringLiteral("varchar"), 1, QStringLiteral("format")));
        out = formattedDate(dt, pattern, culture, locale);
    }
    // nullopt, from an unknown one-letter date pattern or D of a non-integer, gives NULL rather
    // than an error.
    if (!out)
        return sqlite3_result_null(ctx);
    resultText(ctx, *out);
}

} // namespace dialect::functions
