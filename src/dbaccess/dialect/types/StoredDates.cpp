// A date as its column stores it: the one text form, the rounding and the range of each date type.

#include "dbaccess/dialect/types/DateTexts.h"

#include <algorithm>

namespace dialect {

namespace {

const QString kIsoFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");
// Days from 1900-01-01 beyond which no date type reaches (0001-01-01 is day -693595).
constexpr double kDaysBeyondRange = 3.0e6;

} // namespace

QString formatIso(const QDateTime& dt)
{
    // Written digit by digit: every date made or stored passes here.
    const QDate d = dt.date();
    const QTime t = dt.time();
    if (!d.isValid() || d.year() < 1 || d.year() > 9999)
        return dt.toString(kIsoFormat);
    char16_t out[23];
    std::copy_n(u"0000-00-00T00:00:00.000", 23, out);
    // each part's place, value and digits
    const int parts[][3] = {{0, d.year(), 4},    {5, d.month(), 2},   {8, d.day(), 2},  {11, t.hour(), 2},
                            {14, t.minute(), 2}, {17, t.second(), 2}, {20, t.msec(), 3}};
    for (const auto& [at, value, digits] : parts)
        for (int i = at + digits - 1, v = value; i >= at; --i, v /= 10)
            out[i] = char16_t(u'0' + v % 10);
    return QString(reinterpret_cast<const QChar*>(out), 23);
}

// smalldatetime keeps whole minutes, rounded
static QDateTime toMinute(const QDateTime& dt)
{
    const int second = dt.time().second();
    return dt.addSecs(second >= 30 ? 60 - second : -second).addMSecs(-dt.time().msec());
}

QDateTime toDatetimeTick(const QDateTime& dt)
{
    const int ms = dt.time().msec();
    return ms == tickMs(ms) ? dt : dt.addMSecs(tickMs(ms) - ms);
}

QDateTime dayNumber(double days)
{
    // Past any date type's range (and NaN): no moment, rather than a cast out of the integer's range.
    if (!(days > -kDaysBeyondRange && days < kDaysBeyondRange))
        return {};
    return QDateTime(QDate(1900, 1, 1), QTime(0, 0)).addMSecs(qRound64(days * 86400000.0));
}

namespace {

// A column's kind; time columns keep their texts as written.
DateKind columnKind(const QString& declared)
{
    const DateKind kind = dateKind(declared);
    return kind == DateKind::Time ? DateKind::None : kind;
}

// A text as the server reads it into a column of the kind under the session's date order and language.
QDateTime literalDate(const QString& text, DateKind kind, DateOrder order, const QString& language)
{
    return readDateText(text, kind == DateKind::None ? DateKind::DateTime : kind, order, dateNames(language));
}

} // namespace

QDateTime roundedTo(const QDateTime& dt, DateKind kind)
{
    switch (kind) {
    case DateKind::Date:
        return QDateTime(dt.date(), QTime(0, 0));
    case DateKind::SmallDateTime:
        return toMinute(dt);
    case DateKind::DateTime:
        return toDatetimeTick(dt);
    case DateKind::DateTime2:
    case DateKind::Time:
    case DateKind::None:
        break;
    }
    return dt;
}

namespace {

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
    case DateKind::Time:
        break;
    }
    return dt.date() >= QDate(1, 1, 1) && dt.date() <= QDate(9999, 12, 31);
}

} // namespace

bool momentText(const QDateTime& dt, DateKind kind, QString* text)
{
    if (!dt.isValid())
        return false;
    const QDateTime r = roundedTo(dt, kind);
    if (!inRange(r, kind))
        return false;
    *text = kind == DateKind::Date ? r.date().toString(QStringLiteral("yyyy-MM-dd")) : formatIso(r);
    return true;
}

bool isDateType(const QString& declared)
{
    return columnKind(declared) != DateKind::None;
}

int datePrecedence(const QString& declared)
{
    // in DateKind's order
    static constexpr int kPrecedence[] = {1, 3, 2, 4, 0, 0};
    return kPrecedence[int(columnKind(declared))];
}

bool isBinaryType(const QString& declared)
{
    const QString t = declared.trimmed().section(QLatin1Char('('), 0, 0).trimmed();
    return t.compare(QLatin1String("binary"), Qt::CaseInsensitive) == 0 ||
           t.compare(QLatin1String("varbinary"), Qt::CaseInsensitive) == 0 ||
           t.compare(QLatin1String("image"), Qt::CaseInsensitive) == 0;
}

bool numberAsDate(double days, const QString& declared, QString* stored)
{
    return momentText(dayNumber(days), columnKind(declared), stored);
}

namespace {

// An earlier build's moment as a column of the kind keeps it without leaving its day: where the rounding
// would reach the next day (a year's, a month's last moment), the day's last tick.
bool earlierMomentText(const QDateTime& dt, DateKind kind, QString* text)
{
    if (dt.isValid() && roundedTo(dt, kind).date() != dt.date())
        return momentText(
            QDateTime(dt.date(), kind == DateKind::SmallDateTime ? QTime(23, 59) : QTime(23, 59, 59, 997)),
            kind, text);
    return momentText(dt, kind, text);
}

} // namespace

bool earlierNumberDate(double days, const QString& declared, QString* stored)
{
    return earlierMomentText(dayNumber(days), columnKind(declared), stored);
}

// Read without a QDateTime: the upgrade of a file meets it in nearly every date of every row.
int earlierIsoMoment(std::string_view text, DateKind kind, char* out)
{
    const qsizetype size = qsizetype(text.size());
    if (size != 10 && size != 19 && size != 23)
        return 0;
    int i = 0;
    const auto digits = [&](int n, int* value) {
        int v = 0;
        for (int k = 0; k < n; ++k, ++i) {
            const char c = text[size_t(i)];
            if (c < '0' || c > '9')
                return false;
            v = v * 10 + (c - '0');
        }
        *value = v;
        return true;
    };
    const auto mark = [&](char c) { return text[size_t(i++)] == c; };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
    if (!digits(4, &year) || !mark('-') || !digits(2, &month) || !mark('-') || !digits(2, &day) ||
        !QDate::isValid(year, month, day))
        return 0;
    if (size > 10) {
        const char between = text[size_t(i++)];
        if ((between != ' ' && between != 'T') || !digits(2, &hour) || !mark(':') || !digits(2, &minute) ||
            !mark(':') || !digits(2, &second) || hour > 23 || minute > 59 || second > 59)
            return 0;
        if (size == 23 && (!mark('.') || !digits(3, &ms)))
            return 0;
    }
    switch (kind) {
    case DateKind::Date:
        if (year < 1)
            return 0;
        text.copy(out, 10);
        return 10;
    case DateKind::SmallDateTime:
        if (year < 1900 || year > 2078 || second != 0 || ms != 0)
            return 0;
        break;
    case DateKind::DateTime:
        if (year < 1753 || tickMs(ms) != ms)
            return 0;
        break;
    case DateKind::DateTime2:
        if (year < 1)
            return 0;
        break;
    case DateKind::Time:
    case DateKind::None:
        return 0;
    }
    // yyyy-mm-ddThh:mm:ss.fff
    for (int k = 0; k < 23; ++k)
        out[k] = k == 10 ? 'T' : k < size ? text[size_t(k)] : "0000-00-00T00:00:00.000"[k];
    return 23;
}

bool earlierStoredDate(const QString& text, const QString& declared, QString* stored)
{
    // The ISO texts an earlier build wrote, read year-month-day as that build read them; any other text as
    // the server reads it.
    const DateKind kind = columnKind(declared);
    const QString s = text.trimmed();
    const bool iso = s.size() >= 8 && s[4] == u'-' && s[0].isDigit() && s[3].isDigit();
    const QDateTime dt = iso ? readDateText(s, DateKind::DateTime2, DateOrder::Ymd, dateNames(u"us_english"))
                             : literalDate(text, kind, DateOrder::Dmy, QString());
    return earlierMomentText(dt, kind, stored);
}

bool storedDate(const QString& text, const QString& declared, DateOrder order, QString* stored,
                const QString& language, int style)
{
    const DateKind kind = columnKind(declared);
    // A style names the order of a day-first or month-first text; ISO and compact texts read alike in all.
    const std::optional<DateOrder> styled = style > 0 ? styleOrder(style) : std::nullopt;
    QDateTime dt;
    if (styled)
        dt = readDateText(text, DateKind::DateTime2, *styled, dateNames(language));
    if (!dt.isValid())
        dt = literalDate(text, kind, order, language);
    return momentText(dt, kind, stored);
}

QString dateTypeName(const QString& declared)
{
    return dateKindName(columnKind(declared));
}

} // namespace dialect
