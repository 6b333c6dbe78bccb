#pragma once

// Date and time texts as SQL Server reads and writes them. Every path that takes a date text (a column's
// value, CAST and CONVERT, the date functions, comparisons, defaults) reads it here, told the type the
// server converts the text to there; every date written as text (CAST, CONVERT's styles) is written here.

#include "dbaccess/dialect/SqliteTsql.h"

#include <QDateTime>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <string_view>

namespace dialect {

enum class DateKind { Date, DateTime, SmallDateTime, DateTime2, Time, None };

// The kind of a declared type ("datetime", "date", "datetime2(3)", ...); None for other types.
DateKind dateKind(QStringView declared);
// "datetime", "date", ... of a kind ("datetime" for None).
QString dateKindName(DateKind kind);

// What a language of SET LANGUAGE calls the months and the days of the week (Monday first).
struct DateNames {
    QString language;
    QStringList months;
    QStringList shortMonths;
    QStringList days;
    QString culture;     // the culture FORMAT takes when given none
    QStringList formats; // that culture's standard date and time patterns d, D, t and T
};
// The names of a language as @@LANGUAGE shows it; us_english's for one not known.
const DateNames& dateNames(QStringView language);
// The names of the language whose culture is `culture` (by its language when no region matches); us_english's
// for one not known.
const DateNames& cultureNames(QStringView culture);

// A text as the server converts it to `kind` under the session's date order and language. The ISO forms
// (yyyymmdd, yyyy-mm-ddThh:mm:ss) are year-month-day everywhere; three numbers with one separator follow
// the date order, except that date, datetime2 and time read a year-first one as year-month-day; a month
// written by its name or abbreviation in the session's language (any case, commas optional) goes by its
// name, and then the order does not apply. Time parts: hh:mm[:ss[.fraction|:milliseconds]] with AM or PM,
// or hh AM. '' is 1900-01-01. Invalid when the text names no moment.
QDateTime readDateText(QStringView text, DateKind kind, DateOrder order, const DateNames& names);

// The date order a CONVERT style names for the text it reads (1, 101: mdy; 3, 103: dmy; ...).
std::optional<DateOrder> styleOrder(int style);

// A moment as CONVERT writes a value of `kind` in `style`; style -1 is CAST's (the kind's default: 0 for
// datetime and smalldatetime, ISO for date, time and datetime2); a date in a style of date and time shows
// the date part alone, a time in ODBC's and ISO's the time part. Month names in the session's language.
// Nothing for a style the server has none of.
std::optional<QString> dateText(const QDateTime& dt, DateKind kind, int style, const DateNames& names);

// Whether a text is written with a month's name or abbreviation in any language SET LANGUAGE knows, beside
// at least one number: the texts besides digit forms that may be dates.
bool namesAMonth(QStringView text);

// A moment as the engine's ISO text.
QString formatIso(const QDateTime& dt);
// A number of days since 1900-01-01 as a moment; invalid beyond any date type's range.
QDateTime dayNumber(double days);
// datetime keeps three-hundredths of a second, rounded (.000, .003, .007)
QDateTime toDatetimeTick(const QDateTime& dt);
// The milliseconds of datetime's three-hundredth nearest to `ms` (0-999; 999 gives 1000, the next second).
constexpr int tickMs(int ms)
{
    return ((ms * 3 + 5) / 10 * 10 + 1) / 3;
}
// The one rounding of a moment made or computed as a value of the kind: datetime to three-hundredths of a
// second, smalldatetime to the minute, date to the day; datetime2 and time as they are.
QDateTime roundedTo(const QDateTime& dt, DateKind kind);
// A moment as a value of the kind is written (rounded as roundedTo, a date without its time); false when
// it falls outside the kind's range.
bool momentText(const QDateTime& dt, DateKind kind, QString* text);

// Dates as their columns store them (StoredDates.cpp) ------------------------------------------------
// Whether a declared column type holds dates (date, datetime, datetime2, smalldatetime).
bool isDateType(const QString& declared);
// A date type's place in the server's precedence (date < smalldatetime < datetime < datetime2); 0 for any
// other type.
int datePrecedence(const QString& declared);
// Whether a declared column type holds bytes (binary, varbinary, image).
bool isBinaryType(const QString& declared);
// A text written into, compared with or defaulted in a date column of the declared type, or converted to it
// by CAST and CONVERT, as the column stores it (the engine's ISO text, read as the server reads the text
// under the session's date order and month names of `language`, @@LANGUAGE's name, or under the order a
// CONVERT style names; '' is 1900-01-01). False when it names no date in the type's range.
bool storedDate(const QString& text, const QString& declared, DateOrder order, QString* stored,
                const QString& language = QString(), int style = 0);
// A number of days since 1900-01-01 as a date column of the declared type stores it; false when it falls
// outside the type's range.
bool numberAsDate(double days, const QString& declared, QString* stored);
// What an earlier build left in a date column (an ISO text it read year-month-day, or a text as written),
// as the column stores it without moving it to another day: a moment whose rounding would reach the next
// day is its own day's last (23:59:59.997; a smalldatetime 23:59). False when it names no date in the
// type's range.
bool earlierStoredDate(const QString& text, const QString& declared, QString* stored);
// The same for a number of days since 1900-01-01 an earlier build left in a date column.
bool earlierNumberDate(double days, const QString& declared, QString* stored);
// The same for the bytes of an ISO moment's text with no blanks around it, in a column of the kind (dateKind
// of its declared type), read without a QDateTime: its stored form written to `out` (23 bytes at most) and
// its length; 0 when the text is left to earlierStoredDate (another form, or a moment the column rounds or
// cannot hold).
int earlierIsoMoment(std::string_view text, DateKind kind, char* out);
// "datetime", "smalldatetime", "date" or "datetime2" of a declared date type.
QString dateTypeName(const QString& declared);
// Whether a text has the shape of a date (digits with date separators, or yyyymmdd), so that it may be
// a date literal compared with a date column.
bool looksLikeDate(const QString& text);

namespace errors {

// A date text that names no day of the declared date type: 242 for datetime and smalldatetime when it has a
// date's shape, 241 otherwise.
SqlError dateTextNotStored(const QString& text, const QString& declared);

} // namespace errors

} // namespace dialect
