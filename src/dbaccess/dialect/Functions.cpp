#include "dbaccess/dialect/Engine.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUuid>

#include <sqlite3.h>

#include <cmath>
#include <memory>

namespace dialect {

const char* const kCollation = "TSQLCI";

namespace {

struct FunctionData {
    ServerContext context;
};

// ---- helpers ---------------------------------------------------------------------------------

QString argText(sqlite3_value* v)
{
    const unsigned char* p = sqlite3_value_text(v);
    return p ? QString::fromUtf8(reinterpret_cast<const char*>(p), sqlite3_value_bytes(v)) : QString();
}

bool isNull(sqlite3_value* v)
{
    return sqlite3_value_type(v) == SQLITE_NULL;
}

void resultText(sqlite3_context* ctx, const QString& s)
{
    const QByteArray u = s.toUtf8();
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

const ServerContext& contextOf(sqlite3_context* ctx)
{
    return static_cast<std::shared_ptr<FunctionData>*>(sqlite3_user_data(ctx))->get()->context;
}

QString trimRight(const QString& s)
{
    int n = int(s.size());
    while (n > 0 && s[n - 1] == QLatin1Char(' '))
        --n;
    return s.left(n);
}

// Date and time values are ISO texts, as QSQLITE writes QDateTime values.
const QString kIsoFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");

QDateTime parseDate(const QString& text, int style = 0)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return {};
    static const QRegularExpression iso(QStringLiteral(
        "^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[T ](\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,7}))?)?)?$"));
    static const QRegularExpression slash(
        QStringLiteral("^(\\d{1,2})[/.-](\\d{1,2})[/"
                       ".-](\\d{2,4})(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,3}))?)?)?$"));
    static const QRegularExpression compact(
        QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0, ms = 0;
    QRegularExpressionMatch m = iso.match(s);
    if (m.hasMatch()) {
        y = m.captured(1).toInt();
        mo = m.captured(2).toInt();
        d = m.captured(3).toInt();
    } else if ((m = compact.match(s)).hasMatch()) {
        y = m.captured(1).toInt();
        mo = m.captured(2).toInt();
        d = m.captured(3).toInt();
    } else if ((m = slash.match(s)).hasMatch()) {
        const int a = m.captured(1).toInt();
        const int b = m.captured(2).toInt();
        y = m.captured(3).toInt();
        if (y < 100)
            y += y < 50 ? 2000 : 1900;
        const bool mdy = style == 101 || style == 1 || style == 110 || style == 10;
        d = mdy ? b : a;
        mo = mdy ? a : b;
    } else {
        return {};
    }
    if (!m.captured(4).isEmpty()) {
        h = m.captured(4).toInt();
        mi = m.captured(5).toInt();
        se = m.captured(6).toInt();
        QString frac = m.captured(7);
        if (!frac.isEmpty())
            ms = (frac + QStringLiteral("00")).left(3).toInt();
    }
    const QDate date(y, mo, d);
    const QTime time(h, mi, se, ms);
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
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

} // namespace

bool isDateType(const QString& declared)
{
    const QString t = declared.trimmed().toLower().section(QLatin1Char('('), 0, 0).trimmed();
    return t == QLatin1String("date") || t == QLatin1String("datetime") || t == QLatin1String("datetime2") ||
           t == QLatin1String("smalldatetime");
}

bool storedDate(const QString& text, const QString& declared, QString* stored)
{
    static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}(?:[T ][0-9:.]+)?$"));
    const QString s = text.trimmed();
    if (iso.match(s).hasMatch()) {
        *stored = text;
        return true;
    }
    QDateTime dt = s.isEmpty() ? QDateTime(QDate(1900, 1, 1), QTime(0, 0)) : parseDate(s);
    if (!dt.isValid())
        return false;
    const QString type = declared.trimmed().toLower().section(QLatin1Char('('), 0, 0).trimmed();
    if (type == QLatin1String("date")) {
        *stored = dt.date().toString(QStringLiteral("yyyy-MM-dd"));
        return true;
    }
    if (type == QLatin1String("smalldatetime"))
        dt = toMinute(dt);
    *stored = formatIso(dt);
    return true;
}

namespace {

// ---- collation -------------------------------------------------------------------------------

int compareCi(void*, int n1, const void* p1, int n2, const void* p2)
{
    const auto* a = static_cast<const unsigned char*>(p1);
    const auto* b = static_cast<const unsigned char*>(p2);
    while (n1 > 0 && a[n1 - 1] == ' ')
        --n1;
    while (n2 > 0 && b[n2 - 1] == ' ')
        --n2;
    const int n = std::min(n1, n2);
    for (int i = 0; i < n; ++i) {
        unsigned char ca = a[i];
        unsigned char cb = b[i];
        if ((ca | cb) & 0x80) {
            const QString sa = QString::fromUtf8(reinterpret_cast<const char*>(a), n1);
            const QString sb = QString::fromUtf8(reinterpret_cast<const char*>(b), n2);
            const int c = sa.compare(sb, Qt::CaseInsensitive);
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        if (ca >= 'A' && ca <= 'Z')
            ca = ca + 32;
        if (cb >= 'A' && cb <= 'Z')
            cb = cb + 32;
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return n1 == n2 ? 0 : (n1 < n2 ? -1 : 1);
}

// ---- text functions --------------------------------------------------------------------------

void fnLen(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[0]))
        return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, trimRight(argText(v[0])).size());
}

void fnDataLength(sqlite3_context* ctx, int, sqlite3_value** v)
{
    switch (sqlite3_value_type(v[0])) {
    case SQLITE_NULL:
        return sqlite3_result_null(ctx);
    case SQLITE_BLOB:
        return sqlite3_result_int64(ctx, sqlite3_value_bytes(v[0]));
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return sqlite3_result_int64(ctx, 8);
    default:
        return sqlite3_result_int64(ctx, argText(v[0]).size() * 2);
    }
}

void fnCharIndex(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    if (isNull(v[0]) || isNull(v[1]))
        return sqlite3_result_null(ctx);
    const QString find = argText(v[0]);
    const QString in = argText(v[1]);
    int start = argc > 2 && !isNull(v[2]) ? sqlite3_value_int(v[2]) : 1;
    if (start < 1)
        start = 1;
    if (find.isEmpty())
        return sqlite3_result_int(ctx, 0);
    const qsizetype at = in.indexOf(find, start - 1, Qt::CaseInsensitive);
    sqlite3_result_int64(ctx, at < 0 ? 0 : at + 1);
}

void fnLeft(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[0]) || isNull(v[1]))
        return sqlite3_result_null(ctx);
    const int n = sqlite3_value_int(v[1]);
    if (n < 0)
        return sqlite3_result_error(ctx, "Invalid length parameter passed to the left function.", -1);
    resultText(ctx, argText(v[0]).left(n));
}

void fnRight(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[0]) || isNull(v[1]))
        return sqlite3_result_null(ctx);
    const int n = sqlite3_value_int(v[1]);
    if (n < 0)
        return sqlite3_result_error(ctx, "Invalid length parameter passed to the right function.", -1);
    resultText(ctx, argText(v[0]).right(n));
}

void fnSpace(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[0]))
        return sqlite3_result_null(ctx);
    const int n = sqlite3_value_int(v[0]);
    resultText(ctx, n > 0 ? QString(n, QLatin1Char(' ')) : QString());
}

void fnReplicate(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[0]) || isNull(v[1]))
        return sqlite3_result_null(ctx);
    const int n = sqlite3_value_int(v[1]);
    resultText(ctx, n > 0 ? argText(v[0]).repeated(n) : QString());
}

void fnStr(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    if (isNull(v[0]))
        return sqlite3_result_null(ctx);
    const int length = argc > 1 ? sqlite3_value_int(v[1]) : 10;
    const int decimals = argc > 2 ? sqlite3_value_int(v[2]) : 0;
    const QString s = QString::number(sqlite3_value_double(v[0]), 'f', decimals);
    resultText(ctx, s.size() > length ? QString(length, QLatin1Char('*'))
                                      : s.rightJustified(length, QLatin1Char(' ')));
}

// ---- conversions -----------------------------------------------------------------------------

QString baseType(const QString& type, int* length, int* scale)
{
    const int paren = int(type.indexOf(QLatin1Char('(')));
    *length = 0;
    *scale = -1;
    if (paren < 0)
        return type.trimmed().toLower();
    const QStringList args = type.mid(paren + 1).chopped(1).split(QLatin1Char(','));
    *length = args.value(0).trimmed().toInt();
    if (args.size() > 1)
        *scale = args[1].trimmed().toInt();
    return type.left(paren).trimmed().toLower();
}

bool isCharType(const QString& t)
{
    return t.contains(QLatin1String("char")) || t == QLatin1String("text") || t == QLatin1String("ntext") ||
           t == QLatin1String("sysname");
}

void conversionError(sqlite3_context* ctx, const QString& value, const QString& type)
{
    const QByteArray m = QStringLiteral("Conversion failed when converting the value '%1' to data type %2.")
                             .arg(value, type)
                             .toUtf8();
    sqlite3_result_error(ctx, m.constData(), int(m.size()));
}

void fnConvert(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    int length = 0;
    int scale = -1;
    const QString type = baseType(argText(v[0]), &length, &scale);
    sqlite3_value* x = v[1];
    const int style = argc > 2 && !isNull(v[2]) ? sqlite3_value_int(v[2]) : 0;
    if (isNull(x))
        return sqlite3_result_null(ctx);
    const int xt = sqlite3_value_type(x);
    if (isCharType(type)) {
        QString s;
        if (xt == SQLITE_INTEGER) {
            s = QString::number(sqlite3_value_int64(x));
        } else if (xt == SQLITE_FLOAT) {
            const double d = sqlite3_value_double(x);
            s = QString::number(d, 'f', 6);
            while (s.contains(QLatin1Char('.')) &&
                   (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
                s.chop(1);
        } else {
            s = argText(x);
            if (style != 0) {
                const QDateTime dt = parseDate(s);
                if (dt.isValid())
                    s = formatStyle(dt, style);
            }
        }
        if (length > 0 && s.size() > length)
            s = s.left(length);
        return resultText(ctx, s);
    }
    if (type == QLatin1String("int") || type == QLatin1String("bigint") ||
        type == QLatin1String("smallint") || type == QLatin1String("tinyint") ||
        type == QLatin1String("bit") || type == QLatin1String("integer")) {
        qint64 n = 0;
        if (xt == SQLITE_INTEGER) {
            n = sqlite3_value_int64(x);
        } else if (xt == SQLITE_FLOAT) {
            n = qint64(std::trunc(sqlite3_value_double(x)));
        } else {
            const QString s = argText(x).trimmed();
            bool ok = false;
            n = s.toLongLong(&ok);
            if (!ok) {
                if (type == QLatin1String("bit") &&
                    (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
                     s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)) {
                    n = s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ? 1 : 0;
                } else if (s.isEmpty()) {
                    n = 0;
                } else {
                    return conversionError(ctx, s, type);
                }
            }
        }
        if (type == QLatin1String("bit"))
            n = n != 0 ? 1 : 0;
        return sqlite3_result_int64(ctx, n);
    }
    if (type == QLatin1String("decimal") || type == QLatin1String("numeric") ||
        type == QLatin1String("money") || type == QLatin1String("smallmoney") ||
        type == QLatin1String("float") || type == QLatin1String("real")) {
        double d = 0;
        if (xt == SQLITE_INTEGER || xt == SQLITE_FLOAT) {
            d = sqlite3_value_double(x);
        } else {
            const QString s = argText(x).trimmed();
            bool ok = false;
            d = s.toDouble(&ok);
            if (!ok && !s.isEmpty())
                return conversionError(ctx, s, type);
        }
        int places = -1;
        if (type == QLatin1String("money") || type == QLatin1String("smallmoney"))
            places = 4;
        else if (type == QLatin1String("decimal") || type == QLatin1String("numeric"))
            places = scale < 0 ? 0 : scale;
        if (places >= 0) {
            const double f = std::pow(10.0, places);
            d = std::round(d * f) / f;
        }
        return sqlite3_result_double(ctx, d);
    }
    if (type.contains(QLatin1String("date")) || type == QLatin1String("time")) {
        QDateTime dt;
        if (xt == SQLITE_INTEGER || xt == SQLITE_FLOAT) {
            // days since 1900-01-01, as SQL Server converts numbers
            const double days = sqlite3_value_double(x);
            dt = QDateTime(QDate(1900, 1, 1), QTime(0, 0)).addMSecs(qint64(days * 86400000.0));
        } else {
            const QString s = argText(x);
            dt = parseDate(s, style);
            if (!dt.isValid()) {
                const QByteArray m = QStringLiteral("Conversion failed when converting date and/or time from "
                                                    "character string.")
                                         .toUtf8();
                return sqlite3_result_error(ctx, m.constData(), int(m.size()));
            }
        }
        if (type == QLatin1String("date"))
            return resultText(ctx, dt.date().toString(QStringLiteral("yyyy-MM-dd")));
        if (type == QLatin1String("time"))
            return resultText(ctx, dt.time().toString(QStringLiteral("HH:mm:ss.zzz")));
        if (type == QLatin1String("smalldatetime"))
            dt = toMinute(dt);
        return resultText(ctx, formatIso(dt));
    }
    sqlite3_result_value(ctx, x);
}

// ---- dates -----------------------------------------------------------------------------------

enum class Part {
    Year,
    Quarter,
    Month,
    DayOfYear,
    Day,
    Week,
    Weekday,
    Hour,
    Minute,
    Second,
    Millisecond,
    Bad
};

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

QDateTime argDate(sqlite3_value* v)
{
    if (sqlite3_value_type(v) == SQLITE_INTEGER || sqlite3_value_type(v) == SQLITE_FLOAT)
        return QDateTime(QDate(1900, 1, 1), QTime(0, 0))
            .addMSecs(qint64(sqlite3_value_double(v) * 86400000.0));
    return parseDate(argText(v));
}

void fnDateAdd(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[1]) || isNull(v[2]))
        return sqlite3_result_null(ctx);
    const Part p = datePart(argText(v[0]));
    const qint64 n = sqlite3_value_int64(v[1]);
    QDateTime d = argDate(v[2]);
    if (!d.isValid())
        return sqlite3_result_error(
            ctx, "Conversion failed when converting date and/or time from character string.", -1);
    switch (p) {
    case Part::Year:
        d = d.addYears(int(n));
        break;
    case Part::Quarter:
        d = d.addMonths(int(n * 3));
        break;
    case Part::Month:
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
    resultText(ctx, formatIso(d));
}

void fnDateDiff(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[1]) || isNull(v[2]))
        return sqlite3_result_null(ctx);
    const Part p = datePart(argText(v[0]));
    const QDateTime a = argDate(v[1]);
    const QDateTime b = argDate(v[2]);
    if (!a.isValid() || !b.isValid())
        return sqlite3_result_error(
            ctx, "Conversion failed when converting date and/or time from character string.", -1);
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

qint64 partOf(Part p, const QDateTime& d)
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
    case Part::Week:
        return d.date().weekNumber();
    case Part::Weekday:
        return d.date().dayOfWeek(); // Monday 1, as with the Spanish language setting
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

void fnDatePart(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[1]))
        return sqlite3_result_null(ctx);
    const Part p = datePart(argText(v[0]));
    const QDateTime d = argDate(v[1]);
    if (p == Part::Bad || !d.isValid())
        return sqlite3_result_error(ctx, "Invalid parameter specified for datepart.", -1);
    sqlite3_result_int64(ctx, partOf(p, d));
}

template <Part P> void fnPart(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[0]))
        return sqlite3_result_null(ctx);
    const QDateTime d = argDate(v[0]);
    if (!d.isValid())
        return sqlite3_result_error(
            ctx, "Conversion failed when converting date and/or time from character string.", -1);
    sqlite3_result_int64(ctx, partOf(P, d));
}

void fnGetDate(sqlite3_context* ctx, int, sqlite3_value**)
{
    resultText(ctx, formatIso(QDateTime::currentDateTime()));
}

void fnIsDate(sqlite3_context* ctx, int, sqlite3_value** v)
{
    sqlite3_result_int(ctx, !isNull(v[0]) && parseDate(argText(v[0])).isValid() ? 1 : 0);
}

void fnIsNumeric(sqlite3_context* ctx, int, sqlite3_value** v)
{
    const int t = sqlite3_value_type(v[0]);
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT)
        return sqlite3_result_int(ctx, 1);
    if (t == SQLITE_NULL)
        return sqlite3_result_int(ctx, 0);
    bool ok = false;
    argText(v[0]).trimmed().toDouble(&ok);
    sqlite3_result_int(ctx, ok ? 1 : 0);
}

void fnCeiling(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[0]))
        return sqlite3_result_null(ctx);
    if (sqlite3_value_type(v[0]) == SQLITE_INTEGER)
        return sqlite3_result_int64(ctx, sqlite3_value_int64(v[0]));
    sqlite3_result_double(ctx, std::ceil(sqlite3_value_double(v[0])));
}

void fnFloor(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[0]))
        return sqlite3_result_null(ctx);
    if (sqlite3_value_type(v[0]) == SQLITE_INTEGER)
        return sqlite3_result_int64(ctx, sqlite3_value_int64(v[0]));
    sqlite3_result_double(ctx, std::floor(sqlite3_value_double(v[0])));
}

void fnPower(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[0]) || isNull(v[1]))
        return sqlite3_result_null(ctx);
    sqlite3_result_double(ctx, std::pow(sqlite3_value_double(v[0]), sqlite3_value_double(v[1])));
}

void fnNewId(sqlite3_context* ctx, int, sqlite3_value**)
{
    resultText(ctx, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
}

// ---- server and catalogue ----------------------------------------------------------------------

void fnServerProperty(sqlite3_context* ctx, int, sqlite3_value** v)
{
    const QString p = argText(v[0]).trimmed().toLower();
    if (p == QLatin1String("productversion"))
        return resultText(ctx, QString::fromUtf8(sqlite3_libversion()));
    if (p == QLatin1String("edition"))
        return resultText(ctx, QStringLiteral("SQLite embedded"));
    if (p == QLatin1String("machinename") || p == QLatin1String("servername"))
        return resultText(ctx, QSysInfo::machineHostName());
    if (p == QLatin1String("productlevel"))
        return resultText(ctx, QStringLiteral("RTM"));
    sqlite3_result_null(ctx);
}

void fnVersion(sqlite3_context* ctx, int, sqlite3_value**)
{
    resultText(ctx,
               QStringLiteral("SQLite %1 (embedded engine)").arg(QString::fromUtf8(sqlite3_libversion())));
}

void fnSystemUser(sqlite3_context* ctx, int, sqlite3_value**)
{
    const ServerContext& c = contextOf(ctx);
    resultText(ctx, c.loginName.isEmpty() ? QStringLiteral("sa") : c.loginName);
}

void fnUserName(sqlite3_context* ctx, int, sqlite3_value**)
{
    resultText(ctx, QStringLiteral("dbo"));
}

void fnDbName(sqlite3_context* ctx, int, sqlite3_value**)
{
    resultText(ctx, contextOf(ctx).databaseName);
}

void fnHostName(sqlite3_context* ctx, int, sqlite3_value**)
{
    resultText(ctx, QSysInfo::machineHostName());
}

// Runs a catalogue query with one text parameter; returns the first row's two columns.
bool lookup(sqlite3* h, const char* sql, const QString& arg, qint64* id, QString* type)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) != SQLITE_OK)
        return false;
    const QByteArray a = arg.toUtf8();
    sqlite3_bind_text(st, 1, a.constData(), int(a.size()), SQLITE_STATIC);
    bool found = false;
    if (sqlite3_step(st) == SQLITE_ROW) {
        found = true;
        *id = sqlite3_column_int64(st, 0);
        *type = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    }
    sqlite3_finalize(st);
    return found;
}

bool lookupId(sqlite3* h, const char* sql, qint64 idArg, QString* type)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) != SQLITE_OK)
        return false;
    sqlite3_bind_int64(st, 1, idArg);
    bool found = false;
    if (sqlite3_step(st) == SQLITE_ROW) {
        found = true;
        *type = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    }
    sqlite3_finalize(st);
    return found;
}

const char* kMasterByName =
    "SELECT rowid, CASE type WHEN 'table' THEN 'U' WHEN 'view' THEN 'V' ELSE 'TR' END "
    "FROM main.sqlite_master WHERE type IN ('table','view','trigger') AND name = ?1 "
    "COLLATE NOCASE";
const char* kTempByName =
    "SELECT rowid + 1500000000, CASE type WHEN 'table' THEN 'U' WHEN 'view' THEN 'V' ELSE 'TR' "
    "END FROM temp.sqlite_master WHERE type IN ('table','view','trigger') AND name = ?1 "
    "COLLATE NOCASE";
const char* kModuleByName = "SELECT id, xtype FROM main._tsql_modules WHERE name = ?1 COLLATE NOCASE";

void fnObjectId(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    if (isNull(v[0]))
        return sqlite3_result_null(ctx);
    QString name = argText(v[0]).trimmed();
    // [db].[dbo].[name], dbo.name, tempdb..#name
    QStringList parts;
    QString cur;
    bool bracket = false;
    for (QChar c : name) {
        if (c == QLatin1Char('[')) {
            bracket = true;
        } else if (c == QLatin1Char(']')) {
            bracket = false;
        } else if (c == QLatin1Char('.') && !bracket) {
            parts << cur;
            cur.clear();
        } else if (c != QLatin1Char('"')) {
            cur += c;
        }
    }
    parts << cur;
    name = parts.last().trimmed();
    if (parts.size() >= 3) {
        const QString db = parts[parts.size() - 3];
        if (!db.isEmpty() && db.compare(contextOf(ctx).databaseName, Qt::CaseInsensitive) != 0 &&
            db.compare(QLatin1String("tempdb"), Qt::CaseInsensitive) != 0)
            return sqlite3_result_null(ctx);
    }
    const QString wanted = argc > 1 && !isNull(v[1]) ? argText(v[1]).trimmed().toUpper() : QString();
    sqlite3* h = sqlite3_context_db_handle(ctx);
    qint64 id = 0;
    QString type;
    const bool temp = name.startsWith(QLatin1Char('#'));
    bool found =
        temp ? lookup(h, kTempByName, name, &id, &type)
             : (lookup(h, kMasterByName, name, &id, &type) || lookup(h, kModuleByName, name, &id, &type));
    if (!found || (!wanted.isEmpty() && type.trimmed().toUpper() != wanted))
        return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, id);
}

void fnObjectProperty(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[0]))
        return sqlite3_result_null(ctx);
    const qint64 id = sqlite3_value_int64(v[0]);
    const QString prop = argText(v[1]).trimmed().toLower();
    sqlite3* h = sqlite3_context_db_handle(ctx);
    QString type;
    QString reason;
    bool found = lookupId(h,
                          "SELECT CASE type WHEN 'table' THEN 'U' WHEN 'view' THEN 'V' ELSE 'TR' END FROM "
                          "main.sqlite_master WHERE rowid = ?1 AND type IN ('table','view','trigger')",
                          id, &type);
    if (!found) {
        found = lookupId(h, "SELECT xtype FROM main._tsql_modules WHERE id = ?1", id, &type);
        if (found)
            lookupId(h, "SELECT reason FROM main._tsql_modules WHERE id = ?1", id, &reason);
    }
    if (!found)
        return sqlite3_result_null(ctx);
    type = type.trimmed().toUpper();
    int r = 0;
    if (prop == QLatin1String("isusertable") || prop == QLatin1String("istable"))
        r = type == QLatin1String("U");
    else if (prop == QLatin1String("isview"))
        r = type == QLatin1String("V");
    else if (prop == QLatin1String("istrigger"))
        r = type == QLatin1String("TR");
    else if (prop == QLatin1String("isprocedure"))
        r = type == QLatin1String("P");
    else if (prop == QLatin1String("isscalarfunction"))
        r = type == QLatin1String("FN");
    else if (prop == QLatin1String("istablefunction"))
        r = type == QLatin1String("TF") || type == QLatin1String("IF");
    else if (prop == QLatin1String("isinlinefunction"))
        r = type == QLatin1String("IF");
    else if (prop == QLatin1String("execistriggerdisabled"))
        r = type == QLatin1String("TR") && reason == QLatin1String("disabled");
    else if (prop == QLatin1String("ismsshipped") || prop == QLatin1String("issystemtable"))
        r = 0;
    else
        return sqlite3_result_null(ctx);
    sqlite3_result_int(ctx, r);
}

// Declared type helpers for the catalogue views.
void fnTypeName(sqlite3_context* ctx, int, sqlite3_value** v)
{
    int length, scale;
    QString t = baseType(argText(v[0]), &length, &scale);
    const int space = int(t.indexOf(QLatin1Char(' ')));
    if (t.isEmpty())
        t = QStringLiteral("sql_variant");
    resultText(ctx, space > 0 && !t.startsWith(QLatin1String("double")) ? t.left(space) : t);
}

void fnTypeLength(sqlite3_context* ctx, int, sqlite3_value** v)
{
    int length, scale;
    const QString t = baseType(argText(v[0]), &length, &scale);
    if (!isCharType(t))
        return sqlite3_result_null(ctx);
    if (t == QLatin1String("text") || t == QLatin1String("ntext"))
        return sqlite3_result_int(ctx, t == QLatin1String("text") ? 2147483647 : 1073741823);
    sqlite3_result_int(ctx, length == 0 ? 1 : length);
}

void fnTypeId(sqlite3_context* ctx, int, sqlite3_value** v)
{
    int length, scale;
    const QString t = baseType(argText(v[0]), &length, &scale);
    static const struct {
        const char* name;
        int id;
    } ids[] = {{"image", 34},      {"text", 35},          {"uniqueidentifier", 36},
               {"date", 40},       {"time", 41},          {"datetime2", 42},
               {"tinyint", 48},    {"smallint", 52},      {"int", 56},
               {"integer", 56},    {"smalldatetime", 58}, {"real", 59},
               {"money", 60},      {"datetime", 61},      {"float", 62},
               {"ntext", 99},      {"bit", 104},          {"decimal", 106},
               {"numeric", 108},   {"smallmoney", 122},   {"bigint", 127},
               {"varbinary", 165}, {"varchar", 167},      {"binary", 173},
               {"char", 175},      {"timestamp", 189},    {"nvarchar", 231},
               {"nchar", 239},     {"xml", 241},          {"sysname", 231}};
    for (const auto& e : ids)
        if (t == QLatin1String(e.name))
            return sqlite3_result_int(ctx, e.id);
    sqlite3_result_int(ctx, 0);
}

using Fn = void (*)(sqlite3_context*, int, sqlite3_value**);

} // namespace

bool registerFunctions(sqlite3* h, const ServerContext* context)
{
    if (sqlite3_create_collation_v2(h, kCollation, SQLITE_UTF8, nullptr, compareCi, nullptr) != SQLITE_OK)
        return false;
    auto data = std::make_shared<FunctionData>();
    if (context)
        data->context = *context;
    struct Def {
        const char* name;
        int args;
        Fn fn;
        bool deterministic;
    };
    static const Def defs[] = {
        {"LEN", 1, fnLen, true},
        {"DATALENGTH", 1, fnDataLength, true},
        {"CHARINDEX", 2, fnCharIndex, true},
        {"CHARINDEX", 3, fnCharIndex, true},
        {"tsql_left", 2, fnLeft, true},
        {"tsql_right", 2, fnRight, true},
        {"SPACE", 1, fnSpace, true},
        {"REPLICATE", 2, fnReplicate, true},
        {"STR", 1, fnStr, true},
        {"STR", 2, fnStr, true},
        {"STR", 3, fnStr, true},
        {"tsql_convert", 2, fnConvert, true},
        {"tsql_convert", 3, fnConvert, true},
        {"tsql_dateadd", 3, fnDateAdd, true},
        {"tsql_datediff", 3, fnDateDiff, true},
        {"tsql_datepart", 2, fnDatePart, true},
        {"YEAR", 1, fnPart<Part::Year>, true},
        {"MONTH", 1, fnPart<Part::Month>, true},
        {"DAY", 1, fnPart<Part::Day>, true},
        {"GETDATE", 0, fnGetDate, false},
        {"ISDATE", 1, fnIsDate, true},
        {"ISNUMERIC", 1, fnIsNumeric, true},
        {"CEILING", 1, fnCeiling, true},
        {"FLOOR", 1, fnFloor, true},
        {"POWER", 2, fnPower, true},
        {"NEWID", 0, fnNewId, false},
        {"SERVERPROPERTY", 1, fnServerProperty, false},
        {"tsql_version", 0, fnVersion, false},
        {"SYSTEM_USER", 0, fnSystemUser, false},
        {"SUSER_SNAME", 0, fnSystemUser, false},
        {"USER_NAME", 0, fnUserName, false},
        {"DB_NAME", 0, fnDbName, false},
        {"DB_NAME", 1, fnDbName, false},
        {"HOST_NAME", 0, fnHostName, false},
        {"OBJECT_ID", 1, fnObjectId, false},
        {"OBJECT_ID", 2, fnObjectId, false},
        {"OBJECTPROPERTY", 2, fnObjectProperty, false},
        {"tsql_type_name", 1, fnTypeName, true},
        {"tsql_type_length", 1, fnTypeLength, true},
        {"tsql_type_id", 1, fnTypeId, true},
    };
    for (const Def& d : defs) {
        auto* holder = new std::shared_ptr<FunctionData>(data);
        const int flags = SQLITE_UTF8 | (d.deterministic ? SQLITE_DETERMINISTIC : 0);
        const int rc =
            sqlite3_create_function_v2(h, d.name, d.args, flags, holder, d.fn, nullptr, nullptr, [](void* p) {
                delete static_cast<std::shared_ptr<FunctionData>*>(p);
            });
        if (rc != SQLITE_OK)
            return false;
    }
    return true;
}

} // namespace dialect
