/*
 * Implements SQLite scalar functions that follow the server's date functions: adding to dates,
 * counting boundaries between them, reading or naming a part, building and checking dates, reading
 * the clock, and rewriting stored date values. Date arguments pass through argDate, and part names
 * pass through datePart into the Part enum that partOf and the switches use. Session options from
 * optionsOf(ctx) supply the date order, the language's names and DATEFIRST. Results go back as
 * text through resultText, momentText or formatIso, and failures go back through resultError or
 * sqlite3_result_error.
 */
#include "dbaccess/dialect/errors/Errors.h"
#include "dbaccess/dialect/functions/FunctionSupport.h"
#include "dbaccess/dialect/types/DateTexts.h"

#include <QHash>

namespace dialect {

namespace functions {

// Reads a date text as the session would convert it, using the session's date order and the month
// and day names of its language.
QDateTime sessionDate(sqlite3_context* ctx, const QString& text, DateKind kind)
{
    const SessionOptions& o = optionsOf(ctx);
    return readDateText(text, kind, o.dateOrder, dateNames(o.language));
}

namespace {

// Maps a part name or abbreviation to its Part, ignoring case; any unknown name gives Part::Bad.
Part datePart(const QString& p)
{
    // each part's names, as DATEADD, DATEDIFF, DATEPART and DATENAME take them
    static const std::pair<const char*, Part> kNames[] = {
        {"year yy yyyy", Part::Year},
        {"quarter qq q", Part::Quarter},
        {"month mm m", Part::Month},
        {"dayofyear dy y", Part::DayOfYear},
        {"day dd d", Part::Day},
        {"week wk ww", Part::Week},
        {"weekday dw w", Part::Weekday},
        {"hour hh", Part::Hour},
        {"minute mi n", Part::Minute},
        {"second ss s", Part::Second},
        {"millisecond ms", Part::Millisecond},
        {"microsecond mcs", Part::Microsecond},
        {"nanosecond ns", Part::Nanosecond},
        {"iso_week isowk isoww", Part::IsoWeek},
        {"tzoffset tz", Part::TzOffset},
    };
    // Built once on first use: each space-separated word of a kNames entry becomes its own key, so
    // "yy", "yyyy" and "year" all map to Part::Year.
    static const QHash<QString, Part> parts = [] {
        QHash<QString, Part> all;
        for (const auto& [names, part] : kNames)
            for (const QString& name : QString::fromLatin1(names).split(u' '))
                all.insert(name, part);
        return all;
    }();
    // For example "MM" is lowered to "mm" and gives Part::Month.
    return parts.value(p.toLower(), Part::Bad);
}

// A function's date argument: a number counts days from 1900-01-01; a text is read as the server converts it
// there (datetime2 unless the function says otherwise).
QDateTime argDate(sqlite3_context* ctx, sqlite3_value* v, DateKind kind = DateKind::DateTime2)
{
    // Both integer and real values are read as day counts, so a fractional part can carry a time
    // of day.
    if (sqlite3_value_type(v) == SQLITE_INTEGER || sqlite3_value_type(v) == SQLITE_FLOAT)
        return dayNumber(sqlite3_value_double(v));
    return sessionDate(ctx, argText(v), kind);
}

// The day of the week counted from the session's first day (DATEFIRST: 1 Monday ... 7 Sunday).
int weekday(const QDate& d, int dateFirst)
{
    // Qt numbers Monday 1 through Sunday 7, and adding 7 keeps the operand of % non-negative. With
    // DATEFIRST 7, a Sunday gives (7-7+7)%7+1 = 1 and a Monday gives (1-7+7)%7+1 = 2.
    return (d.dayOfWeek() - dateFirst + 7) % 7 + 1;
}

// Gives 0 for TzOffset and Bad. The default dateFirst of 1 only affects Week and Weekday.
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
        // The offset of 1 January within its week shifts the day count. For example, if the year
        // starts on a Wednesday under DATEFIRST 7, 1 January has weekday 4: Saturday 4 January
        // gives (3+3)/7+1 = 1, and Sunday 5 January gives (4+3)/7+1 = 2.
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
    case Part::Microsecond:
        // QTime keeps only milliseconds, so microseconds and nanoseconds are those milliseconds
        // scaled.
        return d.time().msec() * 1000;
    case Part::Nanosecond:
        return d.time().msec() * 1000000;
    case Part::IsoWeek:
        // QDate::weekNumber gives the ISO 8601 week.
        return d.date().weekNumber();
    case Part::TzOffset:
    case Part::Bad:
        break;
    }
    return 0;
}

} // namespace

// Takes the part in v[0], the count in v[1] and the date in v[2], with optional type arguments
// after them. A NULL count or date gives NULL, but a NULL part does not.
void fnDateAdd(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    if (isNull(v[1]) || isNull(v[2]))
        return sqlite3_result_null(ctx);
    const Part p = datePart(argText(v[0]));
    // sqlite3_value_int64 truncates a real count toward zero.
    const qint64 n = sqlite3_value_int64(v[1]);
    // tsql_dateadd(part, n, date, 'type') or (part, n, column, 'tables', 'column'): the date's type, which is
    // the result's (a text written there converts to datetime); not known otherwise.
    DateKind kind = argc > 4   ? dateKind(columnTypeArgument(ctx, v, 3))
                    : argc > 3 ? dateKind(argText(v[3]))
                               : DateKind::None;
    // A time type is treated like an unknown type, so the result is a full moment checked against
    // the datetime range below.
    if (kind == DateKind::Time)
        kind = DateKind::None;
    QDateTime d = argDate(ctx, v[2], kind == DateKind::None ? DateKind::DateTime2 : kind);
    if (!d.isValid())
        return resultError(ctx, errors::dateConversion());
    // No count of any part reaches past the range from within it beyond this (milliseconds of 10000 years).
    if (n > qint64(4.0e14) || n < -qint64(4.0e14))
        return resultError(ctx, errors::dateAddOverflow());
    switch (p) {
    case Part::Year:
    case Part::Quarter:
    case Part::Month: {
        const qint64 months = p == Part::Year ? n * 12 : p == Part::Quarter ? n * 3 : n;
        // 120000 months is 10000 years. The check also keeps the int cast below in range after a
        // year count has been multiplied by 12.
        if (months > 120000 || months < -120000)
            return resultError(ctx, errors::dateAddOverflow());
        d = d.addMonths(int(months));
        break;
    }
    case Part::DayOfYear:
    case Part::Day:
    case Part::Weekday:
        // Day of year, day and weekday all step by whole days.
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
    case Part::Microsecond:
        // Integer division drops sub-millisecond amounts toward zero, so 1500 microseconds adds 1
        // ms and 999 adds nothing.
        d = d.addMSecs(n / 1000);
        break;
    case Part::Nanosecond:
        d = d.addMSecs(n / 1000000);
        break;
    case Part::IsoWeek:
    case Part::TzOffset:
    case Part::Bad:
        // An invalid part is reported only after the date and count have passed their checks.
        return sqlite3_result_error(ctx, "Invalid parameter 1 specified for dateadd.", -1);
    }
    // With a known type, momentText writes the value in that type's form and reports whether it
    // fits the type's range.
    if (kind != DateKind::None) { // a value of its date's type
        QString text;
        if (!momentText(d, kind, &text))
            return resultError(ctx, errors::dateAddOverflow());
        return resultText(ctx, text);
    }
    // 1753-01-01 to 9999-12-31 is the range of datetime.
    if (!d.isValid() || d.date() < QDate(1753, 1, 1) || d.date() > QDate(9999, 12, 31))
        return resultError(ctx, errors::dateAddOverflow());
    resultText(ctx, formatIso(d));
}

// Counts part boundaries crossed, not elapsed time. For example, Year from 2020-12-31 to
// 2021-01-01 gives 1. The result is negative when v[2] is earlier than v[1].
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
        // Julian days that are multiples of 7 fall on Mondays, so adding 1 makes each Sunday a
        // multiple. The week index then steps up at each Sunday, and a Saturday-to-Sunday pair
        // gives 1.
        r = (jb - jb % 7) / 7 - (ja - ja % 7) / 7;
        break;
    }
    case Part::Hour:
        // For example, 23:59 to 00:00 on the next day gives 1*24 + 0 - 23 = 1.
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
        // The exact millisecond difference; the next two cases scale it.
        r = a.msecsTo(b);
        break;
    case Part::Microsecond:
        r = a.msecsTo(b) * 1000;
        break;
    case Part::Nanosecond:
        r = a.msecsTo(b) * 1000000;
        break;
    case Part::IsoWeek:
    case Part::TzOffset:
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
    // An unknown part and an unreadable date both give the same error here. TzOffset is accepted
    // and yields 0 from partOf.
    if (p == Part::Bad || !d.isValid())
        return sqlite3_result_error(ctx, "Invalid parameter specified for datepart.", -1);
    // Week and Weekday follow the session's DATEFIRST.
    sqlite3_result_int64(ctx, partOf(p, d, optionsOf(ctx).dateFirst));
}

void fnDateName(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[1]))
        return sqlite3_result_null(ctx);
    const Part p = datePart(argText(v[0]));
    const QDateTime d = argDate(ctx, v[1]);
    // The part name is checked before the date, so an unknown part is reported even when the date
    // is also unreadable.
    if (p == Part::Bad)
        return sqlite3_result_error(ctx, "Invalid parameter 1 specified for datename.", -1);
    if (!d.isValid())
        return resultError(ctx, errors::dateConversion());
    const SessionOptions& o = optionsOf(ctx);
    const DateNames& names = dateNames(o.language);
    if (p == Part::Month)
        return resultText(ctx, names.months[d.date().month() - 1]);
    if (p == Part::Weekday)
        return resultText(ctx, names.days[d.date().dayOfWeek() - 1]);
    if (p == Part::TzOffset) // values here carry no offset
        return resultText(ctx, QStringLiteral("+00:00"));
    // Every other part is given as its number in decimal text.
    resultText(ctx, QString::number(partOf(p, d, o.dateFirst)));
}

template <Part P> void fnPart(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[0]))
        return sqlite3_result_null(ctx);
    const QDateTime d = argDate(ctx, v[0]);
    if (!d.isValid())
        return resultError(ctx, errors::dateConversion());
    // Uses partOf's default DATEFIRST of 1.
    sqlite3_result_int64(ctx, partOf(P, d));
}

// Explicit instantiations for the three parts, so these functions exist outside this translation
// unit.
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
    // Counts months from year 0. For example, 2024-01-15 with 1 month gives 2024*12+0+1 = 24289,
    // which is month 2 of 2024; the first of that month plus 28 days is 2024-02-29.
    const qint64 index = qint64(d.date().year()) * 12 + d.date().month() - 1 + months;
    // The index bounds keep the resulting year within 1 to 9999.
    if (months > 120000 || months < -120000 || index < 1 * 12 || index > 9999 * 12 + 11)
        return resultError(ctx, errors::dateAddOverflow());
    const QDate first(int(index / 12), int(index % 12) + 1, 1);
    resultText(ctx, first.addDays(first.daysInMonth() - 1).toString(QStringLiteral("yyyy-MM-dd")));
}

// DATEFROMPARTS(year, month, day): the date, NULL when any part is.
void fnDateFromParts(sqlite3_context* ctx, int, sqlite3_value** v)
{
    for (int i = 0; i < 3; ++i)
        if (isNull(v[i]))
            return sqlite3_result_null(ctx);
    const qint64 year = sqlite3_value_int64(v[0]);
    const qint64 month = sqlite3_value_int64(v[1]);
    const qint64 day = sqlite3_value_int64(v[2]);
    // The ranges are checked before the int casts. QDate still rejects impossible days such as 30
    // February, and those give the same error.
    const QDate d = year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= 31
                        ? QDate(int(year), int(month), int(day))
                        : QDate();
    if (!d.isValid())
        return resultError(ctx, errors::dateNotConstructed());
    resultText(ctx, d.toString(QStringLiteral("yyyy-MM-dd")));
}

// @@DATEFIRST
void fnDateFirst(sqlite3_context* ctx, int, sqlite3_value**)
{
    sqlite3_result_int(ctx, optionsOf(ctx).dateFirst);
}

void fnGetDate(sqlite3_context* ctx, int, sqlite3_value**)
{
    resultText(ctx, formatIso(toDatetimeTick(QDateTime::currentDateTime())));
}

void fnCheckNow(sqlite3_context* ctx, int, sqlite3_value** v)
{
    const QDateTime now = QDateTime::currentDateTime();
    // A non-zero v[0] selects UTC time.
    resultText(ctx, formatIso(toDatetimeTick(sqlite3_value_int(v[0]) ? now.toUTC() : now)));
}

void fnNow(sqlite3_context* ctx, int, sqlite3_value** v)
{
    // v[0] names the calling function. Either UTC name, in any case, selects UTC; any other name,
    // or NULL, selects local time.
    const auto* function = reinterpret_cast<const char*>(sqlite3_value_text(v[0]));
    const bool utc =
        function && (qstricmp(function, "getutcdate") == 0 || qstricmp(function, "sysutcdatetime") == 0);
    const DateKind kind = dateKind(argText(v[1]));
    QString text;
    // An unknown or time-only type writes a datetime2 moment. NULL is returned when momentText
    // fails.
    if (!momentText(utc ? QDateTime::currentDateTimeUtc() : QDateTime::currentDateTime(),
                    kind == DateKind::None || kind == DateKind::Time ? DateKind::DateTime2 : kind, &text))
        return sqlite3_result_null(ctx);
    resultText(ctx, text);
}

// ISDATE: whether the text converts to datetime.
void fnIsDate(sqlite3_context* ctx, int, sqlite3_value** v)
{
    // NULL is not a date, so the result is 0 rather than NULL.
    if (isNull(v[0]))
        return sqlite3_result_int(ctx, 0);
    const QDateTime d = sessionDate(ctx, argText(v[0]), DateKind::DateTime);
    // Years before 1753 are outside datetime's range, so they count as no date.
    sqlite3_result_int(ctx, d.isValid() && d.date().year() >= 1753 ? 1 : 0);
}

// Rewrites v[0] in the stored form of the type named in v[1]. Numbers are read as day counts, and
// texts are read with the session's date order and language.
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
    if (!storedDate(text, declared, optionsOf(ctx).dateOrder, &stored, optionsOf(ctx).language))
        return resultError(ctx, errors::dateTextNotStored(text, declared));
    // Most values come in their stored form already: SQLite keeps the argument's own text.
    if (stored == text)
        return sqlite3_result_value(ctx, v[0]);
    resultText(ctx, stored);
}

// Fast path: for text values, the column's kind is cached in aux-data slot 1 for the statement.
void fnEarlierDate(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    const int type = sqlite3_value_type(v[0]);
    if (type == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    if (type == SQLITE_TEXT) {
        // Nearly every value of a file is an ISO moment: read from its bytes, the column's kind read once for
        // the statement (its declared type is a constant of it).
        auto* kind = static_cast<DateKind*>(sqlite3_get_auxdata(ctx, 1));
        if (!kind) {
            sqlite3_set_auxdata(ctx, 1, new DateKind(dateKind(argText(v[1]))),
                                [](void* p) { delete static_cast<DateKind*>(p); });
            // Read back after setting, because SQLite may drop the data at once. kind can
            // therefore be null, and that sends the value to the general path below.
            kind = static_cast<DateKind*>(sqlite3_get_auxdata(ctx, 1));
        }
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(v[0]));
        const std::string_view text(bytes ? bytes : "", size_t(sqlite3_value_bytes(v[0])));
        char out[23];
        if (const int n = kind ? earlierIsoMoment(text, *kind, out) : 0) {
            // With a third argument, an already-stored value gives NULL, so a caller can tell that
            // nothing changes.
            if (text == std::string_view(out, size_t(n)))
                return argc > 2 ? sqlite3_result_null(ctx) : sqlite3_result_value(ctx, v[0]);
            return sqlite3_result_text(ctx, out, n, SQLITE_TRANSIENT);
        }
    }
    const QString declared = argText(v[1]);
    QString stored;
    // An 8-digit integer is what SQLite's affinity made of a yyyymmdd text; as days it would be no date.
    const qint64 n = type == SQLITE_INTEGER ? sqlite3_value_int64(v[0]) : 0;
    // For example, 20240115 becomes the text "20240115" and is read as a date in that form.
    const bool yyyymmdd =
        n >= 10000101 && n <= 99991231 && storedDate(QString::number(n), declared, DateOrder::Dmy, &stored);
    const bool converted =
        yyyymmdd || (type == SQLITE_INTEGER || type == SQLITE_FLOAT
                         ? earlierNumberDate(sqlite3_value_double(v[0]), declared, &stored)
                         : type == SQLITE_TEXT && earlierStoredDate(argText(v[0]), declared, &stored));
    // With a third argument, a text already in stored form gives NULL and an unconvertible value
    // gives 0. Any other value falls through to its stored text.
    if (argc > 2) {
        if (converted && type == SQLITE_TEXT && stored == argText(v[0]))
            return sqlite3_result_null(ctx);
        if (!converted)
            return sqlite3_result_int(ctx, 0);
    }
    // Without a third argument, an unconvertible value is passed through unchanged.
    if (!converted)
        return sqlite3_result_value(ctx, v[0]);
    resultText(ctx, stored);
}

} // namespace functions

} // namespace dialect
