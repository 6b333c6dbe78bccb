#include "dbaccess/dialect/Errors.h"
#include "dbaccess/dialect/FunctionSupport.h"

#include <QRegularExpression>

namespace dialect {

namespace functions {

namespace {

const QString kIsoFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");
// Days from 1900-01-01 beyond which no date type reaches (0001-01-01 is day -693595).
constexpr double kDaysBeyondRange = 3.0e6;

// The date and the time a date text's match names; the time's captures (hour, minute, second, fraction)
// start at `timeAt`. Invalid when they name no moment.
QDateTime matchedDateTime(const QRegularExpressionMatch& m, int timeAt, int y, int mo, int d)
{
    int h = 0, mi = 0, se = 0, ms = 0;
    if (!m.captured(timeAt).isEmpty()) {
        h = m.captured(timeAt).toInt();
        mi = m.captured(timeAt + 1).toInt();
        se = m.captured(timeAt + 2).toInt();
        const QString frac = m.captured(timeAt + 3);
        if (!frac.isEmpty())
            ms = (frac + QStringLiteral("00")).left(3).toInt();
    }
    const QDate date(y, mo, d);
    const QTime time(h, mi, se, ms);
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

} // namespace

DateParts dateParts(DateOrder order, int fourDigitAt)
{
    static const char* const names[] = {"mdy", "dmy", "ymd", "ydm", "myd", "dym"};
    const char* const name = names[int(order)];
    DateParts p{int(strchr(name, 'y') - name), int(strchr(name, 'm') - name), int(strchr(name, 'd') - name)};
    if (fourDigitAt < 0 || fourDigitAt == p.year)
        return p;
    // A year of four digits is found where it stands; month and day keep their order around it.
    const bool monthFirst = p.month < p.day;
    int rest[2], n = 0;
    for (int k = 0; k < 3; ++k)
        if (k != fourDigitAt)
            rest[n++] = k;
    return {fourDigitAt, monthFirst ? rest[0] : rest[1], monthFirst ? rest[1] : rest[0]};
}

namespace {

// Three numbers with one separator: their year, month and day under `order`; false when no part or more
// than one has four digits' room for a year (parts of three digits are no date part).
bool threeNumbers(const QRegularExpressionMatch& m, DateOrder order, int* y, int* mo, int* d)
{
    const QString parts[3] = {m.captured(1), m.captured(3), m.captured(4)};
    int fourAt = -1;
    for (int k = 0; k < 3; ++k) {
        if (parts[k].size() == 3)
            return false;
        if (parts[k].size() == 4) {
            if (fourAt >= 0)
                return false;
            fourAt = k;
        }
    }
    const DateParts p = dateParts(order, fourAt);
    if (parts[p.month].size() > 2 || parts[p.day].size() > 2 || parts[p.year].size() == 1)
        return false;
    *y = parts[p.year].toInt();
    if (parts[p.year].size() == 2)
        *y += *y < 50 ? 2000 : 1900;
    *mo = parts[p.month].toInt();
    *d = parts[p.day].toInt();
    return true;
}

} // namespace

QDateTime parseDate(const QString& text, int style, DateOrder order)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return {};
    static const QRegularExpression iso(QStringLiteral(
        "^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[T ](\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,7}))?)?)?$"));
    static const QRegularExpression separated(QStringLiteral(
        "^(\\d{1,4})([/"
        ".-])(\\d{1,4})\\2(\\d{1,4})(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,3}))?)?)?$"));
    static const QRegularExpression compact(
        QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    int y = 0, mo = 0, d = 0;
    QRegularExpressionMatch m = iso.match(s);
    if (m.hasMatch()) {
        y = m.captured(1).toInt();
        mo = m.captured(2).toInt();
        d = m.captured(3).toInt();
    } else if ((m = compact.match(s)).hasMatch()) {
        y = m.captured(1).toInt();
        mo = m.captured(2).toInt();
        d = m.captured(3).toInt();
    } else if ((m = separated.match(s)).hasMatch()) {
        // A style names the order; without one the session's date order does.
        const bool mdy = style == 101 || style == 1 || style == 110 || style == 10;
        const DateOrder read = style > 0 ? (mdy ? DateOrder::Mdy : DateOrder::Dmy) : order;
        if (!threeNumbers(m, read, &y, &mo, &d))
            return {};
        return matchedDateTime(m, 5, y, mo, d);
    } else {
        return {};
    }
    return matchedDateTime(m, 4, y, mo, d);
}

QString formatIso(const QDateTime& dt)
{
    return dt.toString(kIsoFormat);
}

// smalldatetime keeps whole minutes, rounded
QDateTime toMinute(const QDateTime& dt)
{
    const int second = dt.time().second();
    return dt.addSecs(second >= 30 ? 60 - second : -second).addMSecs(-dt.time().msec());
}

QDateTime dayNumber(double days)
{
    // Past any date type's range (and NaN): no moment, rather than a cast out of the integer's range.
    if (!(days > -kDaysBeyondRange && days < kDaysBeyondRange))
        return {};
    return QDateTime(QDate(1900, 1, 1), QTime(0, 0)).addMSecs(qRound64(days * 86400000.0));
}

QString formatStyle(const QDateTime& dt, int style)
{
    switch (style) {
    case 1:
        return dt.toString(QStringLiteral("MM/dd/yy"));
    case 101:
        return dt.toString(QStringLiteral("MM/dd/yyyy"));
    case 2:
        return dt.toString(QStringLiteral("yy.MM.dd"));
    case 102:
        return dt.toString(QStringLiteral("yyyy.MM.dd"));
    case 3:
        return dt.toString(QStringLiteral("dd/MM/yy"));
    case 103:
        return dt.toString(QStringLiteral("dd/MM/yyyy"));
    case 4:
        return dt.toString(QStringLiteral("dd.MM.yy"));
    case 104:
        return dt.toString(QStringLiteral("dd.MM.yyyy"));
    case 5:
        return dt.toString(QStringLiteral("dd-MM-yy"));
    case 105:
        return dt.toString(QStringLiteral("dd-MM-yyyy"));
    case 8:
    case 108:
        return dt.toString(QStringLiteral("HH:mm:ss"));
    case 10:
        return dt.toString(QStringLiteral("MM-dd-yy"));
    case 110:
        return dt.toString(QStringLiteral("MM-dd-yyyy"));
    case 11:
        return dt.toString(QStringLiteral("yy/MM/dd"));
    case 111:
        return dt.toString(QStringLiteral("yyyy/MM/dd"));
    case 12:
        return dt.toString(QStringLiteral("yyMMdd"));
    case 112:
        return dt.toString(QStringLiteral("yyyyMMdd"));
    case 20:
    case 120:
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case 21:
    case 121:
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    case 23:
        return dt.toString(QStringLiteral("yyyy-MM-dd"));
    case 126:
        return formatIso(dt);
    default:
        return formatIso(dt);
    }
}

namespace {

Part datePart(const QString& p)
{
    const QString s = p.toLower();
    if (s == QLatin1String("year") || s == QLatin1String("yy") || s == QLatin1String("yyyy"))
        return Part::Year;
    if (s == QLatin1String("quarter") || s == QLatin1String("qq") || s == QLatin1String("q"))
        return Part::Quarter;
    if (s == QLatin1String("month") || s == QLatin1String("mm") || s == QLatin1String("m"))
        return Part::Month;
    if (s == QLatin1String("dayofyear") || s == QLatin1String("dy") || s == QLatin1String("y"))
        return Part::DayOfYear;
    if (s == QLatin1String("day") || s == QLatin1String("dd") || s == QLatin1String("d"))
        return Part::Day;
    if (s == QLatin1String("week") || s == QLatin1String("wk") || s == QLatin1String("ww"))
        return Part::Week;
    if (s == QLatin1String("weekday") || s == QLatin1String("dw") || s == QLatin1String("w"))
        return Part::Weekday;
    if (s == QLatin1String("hour") || s == QLatin1String("hh"))
        return Part::Hour;
    if (s == QLatin1String("minute") || s == QLatin1String("mi") || s == QLatin1String("n"))
        return Part::Minute;
    if (s == QLatin1String("second") || s == QLatin1String("ss") || s == QLatin1String("s"))
        return Part::Second;
    if (s == QLatin1String("millisecond") || s == QLatin1String("ms"))
        return Part::Millisecond;
    return Part::Bad;
}

QDateTime argDate(sqlite3_context* ctx, sqlite3_value* v)
{
    if (sqlite3_value_type(v) == SQLITE_INTEGER || sqlite3_value_type(v) == SQLITE_FLOAT)
        return dayNumber(sqlite3_value_double(v));
    return parseDate(argText(v), 0, optionsOf(ctx).dateOrder);
}

// The day of the week counted from the session's first day (DATEFIRST: 1 Monday ... 7 Sunday).
int weekday(const QDate& d, int dateFirst)
{
    return (d.dayOfWeek() - dateFirst + 7) % 7 + 1;
}

qint64 partOf(Part p, const QDateTime& d, int dateFirst = 1)
{
    switch (p) {
    case Part::Year:
        return d.date().year();
    case Part::Quarter:
        return (d.date().month() - 1) / 3 + 1;
    case Part::Month:
        return d.date().month();
    case Part::DayOfYear:
        return d.date().dayOfYear();
    case Part::Day:
        return d.date().day();
    case Part::Week: {
        // week 1 holds 1 January; each week begins on the session's first day
        const QDate first(d.date().year(), 1, 1);
        return (d.date().dayOfYear() - 1 + weekday(first, dateFirst) - 1) / 7 + 1;
    }
    case Part::Weekday:
        return weekday(d.date(), dateFirst);
    case Part::Hour:
        return d.time().hour();
    case Part::Minute:
        return d.time().minute();
    case Part::Second:
        return d.time().second();
    case Part::Millisecond:
        return d.time().msec();
    case Part::Bad:
        break;
    }
    return 0;
}

} // namespace

void fnDateAdd(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[1]) || isNull(v[2]))
        return sqlite3_result_null(ctx);
    const Part p = datePart(argText(v[0]));
    const qint64 n = sqlite3_value_int64(v[1]);
    QDateTime d = argDate(ctx, v[2]);
    if (!d.isValid())
        return resultError(ctx, errors::dateConversion());
    // No count of any part reaches past the range from within it beyond this (milliseconds of 10000 years).
    if (n > qint64(4.0e14) || n < -qint64(4.0e14))
        return resultError(ctx, errors::dateAddOverflow());
    switch (p) {
    case Part::Year:
        if (n > 10000 || n < -10000)
            return resultError(ctx, errors::dateAddOverflow());
        d = d.addYears(int(n));
        break;
    case Part::Quarter:
        if (n > 40000 || n < -40000)
            return resultError(ctx, errors::dateAddOverflow());
        d = d.addMonths(int(n * 3));
        break;
    case Part::Month:
        if (n > 120000 || n < -120000)
            return resultError(ctx, errors::dateAddOverflow());
        d = d.addMonths(int(n));
        break;
    case Part::DayOfYear:
    case Part::Day:
    case Part::Weekday:
        d = d.addDays(n);
        break;
    case Part::Week:
        d = d.addDays(n * 7);
        break;
    case Part::Hour:
        d = d.addSecs(n * 3600);
        break;
    case Part::Minute:
        d = d.addSecs(n * 60);
        break;
    case Part::Second:
        d = d.addSecs(n);
        break;
    case Part::Millisecond:
        d = d.addMSecs(n);
        break;
    case Part::Bad:
        return sqlite3_result_error(ctx, "Invalid parameter 1 specified for dateadd.", -1);
    }
    if (!d.isValid() || d.date() < QDate(1753, 1, 1) || d.date() > QDate(9999, 12, 31))
        return resultError(ctx, errors::dateAddOverflow());
    resultText(ctx, formatIso(d));
}

void fnDateDiff(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[1]) || isNull(v[2]))
        return sqlite3_result_null(ctx);
    const Part p = datePart(argText(v[0]));
    const QDateTime a = argDate(ctx, v[1]);
    const QDateTime b = argDate(ctx, v[2]);
    if (!a.isValid() || !b.isValid())
        return resultError(ctx, errors::dateConversion());
    const qint64 days = a.date().daysTo(b.date());
    // boundaries crossed, as SQL Server counts them
    const qint64 secA = a.time().msecsSinceStartOfDay() / 1000;
    const qint64 secB = b.time().msecsSinceStartOfDay() / 1000;
    qint64 r = 0;
    switch (p) {
    case Part::Year:
        r = b.date().year() - a.date().year();
        break;
    case Part::Quarter:
        r = (b.date().year() * 4 + (b.date().month() - 1) / 3) -
            (a.date().year() * 4 + (a.date().month() - 1) / 3);
        break;
    case Part::Month:
        r = (b.date().year() * 12 + b.date().month()) - (a.date().year() * 12 + a.date().month());
        break;
    case Part::DayOfYear:
    case Part::Day:
    case Part::Weekday:
        r = days;
        break;
    case Part::Week: {
        // weeks start on Sunday for DATEDIFF
        const qint64 ja = a.date().toJulianDay() + 1;
        const qint64 jb = b.date().toJulianDay() + 1;
        r = (jb - jb % 7) / 7 - (ja - ja % 7) / 7;
        break;
    }
    case Part::Hour:
        r = days * 24 + b.time().hour() - a.time().hour();
        break;
    case Part::Minute:
        r = days * 1440 + (b.time().hour() * 60 + b.time().minute()) -
            (a.time().hour() * 60 + a.time().minute());
        break;
    case Part::Second:
        r = days * 86400 + secB - secA;
        break;
    case Part::Millisecond:
        r = a.msecsTo(b);
        break;
    case Part::Bad:
        return sqlite3_result_error(ctx, "Invalid parameter 1 specified for datediff.", -1);
    }
    sqlite3_result_int64(ctx, r);
}

void fnDatePart(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[1]))
        return sqlite3_result_null(ctx);
    const Part p = datePart(argText(v[0]));
    const QDateTime d = argDate(ctx, v[1]);
    if (p == Part::Bad || !d.isValid())
        return sqlite3_result_error(ctx, "Invalid parameter specified for datepart.", -1);
    sqlite3_result_int64(ctx, partOf(p, d, optionsOf(ctx).dateFirst));
}

template <Part P> void fnPart(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[0]))
        return sqlite3_result_null(ctx);
    const QDateTime d = argDate(ctx, v[0]);
    if (!d.isValid())
        return resultError(ctx, errors::dateConversion());
    sqlite3_result_int64(ctx, partOf(P, d));
}

template void fnPart<Part::Year>(sqlite3_context*, int, sqlite3_value**);
template void fnPart<Part::Month>(sqlite3_context*, int, sqlite3_value**);
template void fnPart<Part::Day>(sqlite3_context*, int, sqlite3_value**);

// EOMONTH(date [, months]): the last day of the date's month, that many months on, as a date.
void fnEndOfMonth(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    if (isNull(v[0]) || (argc > 1 && isNull(v[1])))
        return sqlite3_result_null(ctx);
    const QDateTime d = argDate(ctx, v[0]);
    if (!d.isValid())
        return resultError(ctx, errors::dateConversion());
    const qint64 months = argc > 1 ? sqlite3_value_int64(v[1]) : 0;
    const qint64 index = qint64(d.date().year()) * 12 + d.date().month() - 1 + months;
    if (months > 120000 || months < -120000 || index < 1 * 12 || index > 9999 * 12 + 11)
        return resultError(ctx, errors::dateAddOverflow());
    const QDate first(int(index / 12), int(index % 12) + 1, 1);
    resultText(ctx, first.addDays(first.daysInMonth() - 1).toString(QStringLiteral("yyyy-MM-dd")));
}

// @@DATEFIRST
void fnDateFirst(sqlite3_context* ctx, int, sqlite3_value**)
{
    sqlite3_result_int(ctx, optionsOf(ctx).dateFirst);
}

void fnGetDate(sqlite3_context* ctx, int, sqlite3_value**)
{
    resultText(ctx, formatIso(QDateTime::currentDateTime()));
}

void fnCheckNow(sqlite3_context* ctx, int, sqlite3_value** v)
{
    const QDateTime now = QDateTime::currentDateTime();
    resultText(ctx, formatIso(sqlite3_value_int(v[0]) ? now.toUTC() : now));
}

void fnIsDate(sqlite3_context* ctx, int, sqlite3_value** v)
{
    sqlite3_result_int(
        ctx, !isNull(v[0]) && parseDate(argText(v[0]), 0, optionsOf(ctx).dateOrder).isValid() ? 1 : 0);
}

} // namespace functions

using namespace functions;

namespace {

enum class DateKind { Date, DateTime, SmallDateTime, DateTime2, None };

DateKind dateKind(const QString& declared)
{
    const QString t = declared.trimmed().toLower().section(QLatin1Char('('), 0, 0).trimmed();
    return t == QLatin1String("date")            ? DateKind::Date
           : t == QLatin1String("datetime")      ? DateKind::DateTime
           : t == QLatin1String("smalldatetime") ? DateKind::SmallDateTime
           : t == QLatin1String("datetime2")     ? DateKind::DateTime2
                                                 : DateKind::None;
}

// A text as the server reads it into a date type under the session's date order: yyyymmdd and
// yyyy-mm-ddThh:mm:ss[.mmm] always name year, month, day; three numbers with one separator are read in the
// order (a year of four digits where it stands, day and month in the order's sequence around it), so that
// yyyy-mm-dd with no T is year, day, month for datetime and smalldatetime under a day-first order; date and
// datetime2 read a year-first text as year, month, day whatever the order.
QDateTime literalDate(const QString& text, DateKind kind, DateOrder order)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return QDateTime(QDate(1900, 1, 1), QTime(0, 0));
#define TSQL_TIME "(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,7}))?)?"
    static const QRegularExpression compact(
        QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})(?:[ T]+" TSQL_TIME ")?$"));
    static const QRegularExpression isoT(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})T" TSQL_TIME "$"));
    static const QRegularExpression separated(
        QStringLiteral("^(\\d{1,4})([-/.])(\\d{1,4})\\2(\\d{1,4})(?:\\s+" TSQL_TIME ")?$"));
    static const QRegularExpression timeOnly(QStringLiteral("^" TSQL_TIME "$"));
#undef TSQL_TIME
    int y = 1900, mo = 1, d = 1;
    int timeAt = 0; // first capture of the time
    QRegularExpressionMatch m;
    if ((m = compact.match(s)).hasMatch() || (m = isoT.match(s)).hasMatch()) {
        y = m.captured(1).toInt();
        mo = m.captured(2).toInt();
        d = m.captured(3).toInt();
        timeAt = 4;
    } else if ((m = separated.match(s)).hasMatch()) {
        const bool yearFirst = m.captured(1).size() == 4;
        const bool isoReading = yearFirst && (kind == DateKind::Date || kind == DateKind::DateTime2);
        if (!threeNumbers(m, isoReading ? DateOrder::Ymd : order, &y, &mo, &d))
            return {};
        timeAt = 5;
    } else if ((m = timeOnly.match(s)).hasMatch()) {
        timeAt = 1;
    } else {
        return {};
    }
    return matchedDateTime(m, timeAt, y, mo, d);
}

// The value as a column of the kind keeps it: datetime three-hundredths of a second, smalldatetime whole
// minutes, date the day.
QDateTime rounded(const QDateTime& dt, DateKind kind)
{
    switch (kind) {
    case DateKind::Date:
        return QDateTime(dt.date(), QTime(0, 0));
    case DateKind::SmallDateTime:
        return toMinute(dt);
    case DateKind::DateTime: {
        const int ms = dt.time().msec();
        return dt.addMSecs(qRound(qRound(ms * 0.3) / 0.3) - ms);
    }
    case DateKind::DateTime2:
    case DateKind::None:
        break;
    }
    return dt;
}

bool inRange(const QDateTime& dt, DateKind kind)
{
    if (!dt.isValid())
        return false;
    switch (kind) {
    case DateKind::SmallDateTime:
        return dt >= QDateTime(QDate(1900, 1, 1), QTime(0, 0)) &&
               dt <= QDateTime(QDate(2079, 6, 6), QTime(23, 59));
    case DateKind::DateTime:
    case DateKind::None:
        return dt.date() >= QDate(1753, 1, 1) && dt.date() <= QDate(9999, 12, 31);
    case DateKind::Date:
    case DateKind::DateTime2:
        break;
    }
    return dt.date() >= QDate(1, 1, 1) && dt.date() <= QDate(9999, 12, 31);
}

// The stored form of a moment in a column of the kind; false when it falls outside the kind's range.
bool storedForm(const QDateTime& dt, DateKind kind, QString* stored)
{
    if (!dt.isValid())
        return false;
    const QDateTime r = rounded(dt, kind);
    if (!inRange(r, kind))
        return false;
    *stored = kind == DateKind::Date ? r.date().toString(QStringLiteral("yyyy-MM-dd")) : formatIso(r);
    return true;
}

QString typeName(DateKind kind)
{
    switch (kind) {
    case DateKind::Date:
        return QStringLiteral("date");
    case DateKind::SmallDateTime:
        return QStringLiteral("smalldatetime");
    case DateKind::DateTime2:
        return QStringLiteral("datetime2");
    case DateKind::DateTime:
    case DateKind::None:
        break;
    }
    return QStringLiteral("datetime");
}

} // namespace

bool isDateType(const QString& declared)
{
    return dateKind(declared) != DateKind::None;
}

bool isBinaryType(const QString& declared)
{
    const QString t = declared.trimmed().section(QLatin1Char('('), 0, 0).trimmed();
    return t.compare(QLatin1String("binary"), Qt::CaseInsensitive) == 0 ||
           t.compare(QLatin1String("varbinary"), Qt::CaseInsensitive) == 0 ||
           t.compare(QLatin1String("image"), Qt::CaseInsensitive) == 0;
}

bool storedDate(const QString& text, const QString& declared, DateOrder order, QString* stored)
{
    const DateKind kind = dateKind(declared);
    return storedForm(literalDate(text, kind, order), kind, stored);
}

bool numberAsDate(double days, const QString& declared, QString* stored)
{
    return storedForm(functions::dayNumber(days), dateKind(declared), stored);
}

bool earlierStoredDate(const QString& text, const QString& declared, QString* stored)
{
    // The ISO texts an earlier build wrote, read year-month-day as that build read them; any other text as
    // the server reads it.
    static const QRegularExpression iso(QStringLiteral(
        "^\\s*(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[T ]+(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,7}))?)?)?\\s*$"));
    const DateKind kind = dateKind(declared);
    const QRegularExpressionMatch m = iso.match(text);
    const QDateTime dt = m.hasMatch()
                             ? functions::matchedDateTime(m, 4, m.captured(1).toInt(), m.captured(2).toInt(),
                                                          m.captured(3).toInt())
                             : literalDate(text, kind, DateOrder::Dmy);
    return storedForm(dt, kind, stored);
}

bool convertedDate(const QString& text, const QString& type, int style, DateOrder order, QString* stored)
{
    const DateKind kind = dateKind(type) == DateKind::None ? DateKind::DateTime : dateKind(type);
    // A style names the order of a day-first or month-first text; ISO and compact texts read alike in all.
    QDateTime dt = style > 0 ? functions::parseDate(text, style, order) : QDateTime();
    if (!dt.isValid())
        dt = literalDate(text, kind, order);
    return storedForm(dt, kind, stored);
}

QString dateTypeName(const QString& declared)
{
    return typeName(dateKind(declared));
}

bool looksLikeDate(const QString& text)
{
    // Most texts compared are no dates, and a date starts with a digit.
    qsizetype first = 0;
    while (first < text.size() && text[first].isSpace())
        ++first;
    if (first == text.size() || !text[first].isDigit() || text.size() > 40)
        return false;
    static const QRegularExpression re(QStringLiteral(
        "^\\s*(?:\\d{8}|\\d{1,4}[-/.]\\d{1,2}[-/.]\\d{1,4})(?:[ T]+\\d{1,2}:\\d{2}[0-9:.]*)?\\s*$"));
    return re.match(text).hasMatch();
}

namespace functions {

void fnNumberDate(sqlite3_context* ctx, int, sqlite3_value** v)
{
    const int type = sqlite3_value_type(v[0]);
    QString stored;
    if ((type != SQLITE_INTEGER && type != SQLITE_FLOAT) ||
        !numberAsDate(sqlite3_value_double(v[0]), argText(v[1]), &stored))
        return sqlite3_result_value(ctx, v[0]);
    resultText(ctx, stored);
}

void fnToDate(sqlite3_context* ctx, int, sqlite3_value** v)
{
    const int type = sqlite3_value_type(v[0]);
    if (type == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const QString declared = argText(v[1]);
    QString stored;
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        if (!numberAsDate(sqlite3_value_double(v[0]), declared, &stored))
            return resultError(ctx, errors::arithmeticOverflow(dateTypeName(declared)));
        return resultText(ctx, stored);
    }
    const QString text = argText(v[0]);
    if (!storedDate(text, declared, optionsOf(ctx).dateOrder, &stored))
        return resultError(ctx, errors::dateTextNotStored(text, declared));
    // Most values come in their stored form already: SQLite keeps the argument's own text.
    if (stored == text)
        return sqlite3_result_value(ctx, v[0]);
    resultText(ctx, stored);
}

void fnEarlierDate(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    const int type = sqlite3_value_type(v[0]);
    const QString declared = argText(v[1]);
    QString stored;
    // An 8-digit integer is what SQLite's affinity made of a yyyymmdd text; as days it would be no date.
    const qint64 n = type == SQLITE_INTEGER ? sqlite3_value_int64(v[0]) : 0;
    const bool yyyymmdd = n >= 10000101 && n <= 99991231 && storedDate(QString::number(n), declared, DateOrder::Dmy, &stored);
    const bool converted =
        yyyymmdd || (type == SQLITE_INTEGER || type == SQLITE_FLOAT
                         ? numberAsDate(sqlite3_value_double(v[0]), declared, &stored)
                         : type == SQLITE_TEXT && earlierStoredDate(argText(v[0]), declared, &stored));
    if (!converted) // tsql_earlier_date(value, type, 1): NULL for a value that names no date
        return argc > 2 ? sqlite3_result_null(ctx) : sqlite3_result_value(ctx, v[0]);
    resultText(ctx, stored);
}


} // namespace functions

} // namespace dialect
