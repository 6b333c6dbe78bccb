#include "dbaccess/dialect/errors/Errors.h"
#include "dbaccess/dialect/types/DateTexts.h"
#include "dbaccess/dialect/text/AsciiScan.h"
#include "dbaccess/dialect/types/SessionOptions.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

namespace dialect {

// Helpers of this file only; a named namespace, as the folder's files compile together.
namespace datetext {
namespace {

// The server's language table for the languages SET LANGUAGE knows.
const DateNames kNames[] = {
    {"us_english",
     {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
      "November", "December"},
     {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
     {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"},
     "en-US"},
    {"Español",
     {"Enero", "Febrero", "Marzo", "Abril", "Mayo", "Junio", "Julio", "Agosto", "Septiembre", "Octubre",
      "Noviembre", "Diciembre"},
     {"Ene", "Feb", "Mar", "Abr", "May", "Jun", "Jul", "Ago", "Sep", "Oct", "Nov", "Dic"},
     {"lunes", "martes", "miércoles", "jueves", "viernes", "sábado", "domingo"},
     "es-ES"},
    {"British",
     {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
      "November", "December"},
     {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
     {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"},
     "en-GB"},
    {"Deutsch",
     {"Januar", "Februar", "März", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober",
      "November", "Dezember"},
     {"Jan", "Feb", "Mär", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"},
     {"Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag", "Sonntag"},
     "de-DE"},
    {"Français",
     {"janvier", "février", "mars", "avril", "mai", "juin", "juillet", "août", "septembre", "octobre",
      "novembre", "décembre"},
     {"janv", "févr", "mars", "avr", "mai", "juin", "juil", "août", "sept", "oct", "nov", "déc"},
     {"lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi", "dimanche"},
     "fr-FR"},
    {"Italiano",
     {"gennaio", "febbraio", "marzo", "aprile", "maggio", "giugno", "luglio", "agosto", "settembre",
      "ottobre", "novembre", "dicembre"},
     {"gen", "feb", "mar", "apr", "mag", "giu", "lug", "ago", "set", "ott", "nov", "dic"},
     {"lunedì", "martedì", "mercoledì", "giovedì", "venerdì", "sabato", "domenica"},
     "it-IT"},
    {"Português",
     {"janeiro", "fevereiro", "março", "abril", "maio", "junho", "julho", "agosto", "setembro", "outubro",
      "novembro", "dezembro"},
     {"jan", "fev", "mar", "abr", "mai", "jun", "jul", "ago", "set", "out", "nov", "dez"},
     {"segunda-feira", "terça-feira", "quarta-feira", "quinta-feira", "sexta-feira", "sábado", "domingo"},
     "pt-PT"},
    {"Brasileiro",
     {"Janeiro", "Fevereiro", "Março", "Abril", "Maio", "Junho", "Julho", "Agosto", "Setembro", "Outubro",
      "Novembro", "Dezembro"},
     {"Jan", "Fev", "Mar", "Abr", "Mai", "Jun", "Jul", "Ago", "Set", "Out", "Nov", "Dez"},
     {"Segunda-Feira", "Terça-Feira", "Quarta-Feira", "Quinta-Feira", "Sexta-Feira", "Sábado", "Domingo"},
     "pt-BR"},
};

int digit(QChar c)
{
    return c >= u'0' && c <= u'9' ? c.unicode() - u'0' : -1;
}

// `n` digits at `at` as a number; -1 when any is no digit.
int number(QStringView s, qsizetype at, int n)
{
    int v = 0;
    for (int k = 0; k < n; ++k) {
        const int d = digit(s[at + k]);
        if (d < 0)
            return -1;
        v = v * 10 + d;
    }
    return v;
}

QDateTime moment(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    const QDate date(y, mo, d);
    const QTime time(h, mi, s, ms);
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

// The engine's own forms, which nearly every value read is in: yyyy-MM-ddTHH:mm:ss.zzz, and yyyy-MM-dd
// where a year-first text is year-month-day.
std::optional<QDateTime> storedForm(QStringView s, bool yearFirstIsIso)
{
    if ((s.size() != 23 && s.size() != 10) || s[4] != u'-' || s[7] != u'-')
        return std::nullopt;
    const int y = number(s, 0, 4), mo = number(s, 5, 2), d = number(s, 8, 2);
    if (y < 0 || mo < 0 || d < 0)
        return std::nullopt;
    if (s.size() == 10)
        return yearFirstIsIso ? std::optional(moment(y, mo, d)) : std::nullopt;
    if (s[10] != u'T' || s[13] != u':' || s[16] != u':' || s[19] != u'.')
        return std::nullopt;
    const int h = number(s, 11, 2), mi = number(s, 14, 2), se = number(s, 17, 2), ms = number(s, 20, 3);
    if (h < 0 || mi < 0 || se < 0 || ms < 0)
        return std::nullopt;
    return moment(y, mo, d, h, mi, se, ms);
}

int fullYear(QStringView digits)
{
    const int y = digits.toInt();
    // the server's two-digit year cutoff, 2049
    return digits.size() <= 2 ? (y < 50 ? 2000 + y : 1900 + y) : y;
}

struct Ymd {
    int y = 1900, m = 1, d = 1;
};

// Which of three numbers are the year, month and day under an order; the year is the one of four digits
// when one is, and month and day keep their order around it.
bool threeNumbers(const QStringView (&parts)[3], DateOrder order, Ymd* out)
{
    static const char* const names[] = {"mdy", "dmy", "ymd", "ydm", "myd", "dym"};
    const char* const name = names[int(order)];
    int year = int(strchr(name, 'y') - name), month = int(strchr(name, 'm') - name),
        day = int(strchr(name, 'd') - name);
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
    if (fourAt >= 0 && fourAt != year) {
        const bool monthFirst = month < day;
        int rest[2], n = 0;
        for (int k = 0; k < 3; ++k)
            if (k != fourAt)
                rest[n++] = k;
        year = fourAt;
        month = monthFirst ? rest[0] : rest[1];
        day = monthFirst ? rest[1] : rest[0];
    }
    if (parts[month].size() > 2 || parts[day].size() > 2 || parts[year].size() == 1)
        return false;
    out->y = fullYear(parts[year]);
    out->m = parts[month].toInt();
    out->d = parts[day].toInt();
    return true;
}

constexpr int kNamedLanguages = int(std::size(kNames));

// Each language's month names and then abbreviations, made once.
const std::array<QString, 24>& monthWords(const DateNames& names)
{
    static const auto words = [] {
        std::array<std::array<QString, 24>, kNamedLanguages> all;
        for (int l = 0; l < kNamedLanguages; ++l)
            for (int k = 0; k < 12; ++k) {
                all[l][k] = QString::fromUtf8(kNames[l].months[k]);
                all[l][12 + k] = QString::fromUtf8(kNames[l].shortMonths[k]);
            }
        return all;
    }();
    return words[&names - kNames];
}

// Whether a word may name a month in some language, by its length and its folded first and last letters:
// most texts compared are codes and names, and this turns them away without comparing them with every name.
bool mayNameAMonth(QStringView word)
{
    const auto key = [](QStringView w) {
        return quint64(w.size()) << 32 | quint64(w.front().toCaseFolded().unicode()) << 16 |
               w.back().toCaseFolded().unicode();
    };
    static const std::vector<quint64> keys = [&] {
        std::vector<quint64> all;
        for (const DateNames& names : kNames)
            for (const QString& w : monthWords(names))
                all.push_back(key(w));
        std::sort(all.begin(), all.end());
        return all;
    }();
    return !word.isEmpty() && std::binary_search(keys.begin(), keys.end(), key(word));
}

// The month a word names in the language, 1 to 12; 0 when none.
int monthNamed(QStringView word, const DateNames& names)
{
    if (word.size() < 3 || word.size() > 10)
        return 0;
    const std::array<QString, 24>& words = monthWords(names);
    // the case is folded a character for a character: a word of another length is none of them
    for (int k = 0; k < 24; ++k)
        if (words[k].size() == word.size() && word.compare(words[k], Qt::CaseInsensitive) == 0)
            return k % 12 + 1;
    return 0;
}

// A date written with its month's name: the month and one or two numbers around it (the year, of four
// digits where a day stands beside it; without one the day is the first number).
bool alphabetic(QStringView s, const DateNames& names, Ymd* out)
{
    int month = 0;
    QStringView numbers[3];
    int count = 0;
    qsizetype k = 0;
    while (k < s.size()) {
        const QChar c = s[k];
        if (c.isSpace() || c == u',' || c == u'-' || c == u'/' || c == u'.') {
            ++k;
            continue;
        }
        qsizetype end = k;
        if (c.isDigit()) {
            while (end < s.size() && s[end].isDigit())
                ++end;
            if (count == 2)
                return false;
            numbers[count++] = s.mid(k, end - k);
        } else if (c.isLetter()) {
            while (end < s.size() && s[end].isLetter())
                ++end;
            if (month)
                return false;
            month = monthNamed(s.mid(k, end - k), names);
            if (!month)
                return false;
        } else {
            return false;
        }
        k = end;
    }
    if (!month || count == 0)
        return false;
    out->m = month;
    out->d = 1;
    if (count == 1) {
        if (numbers[0].size() != 4)
            return false;
        out->y = numbers[0].toInt();
        return true;
    }
    const int yearAt = numbers[0].size() == 4 ? 0 : 1;
    const QStringView day = numbers[1 - yearAt];
    const QStringView year = numbers[yearAt];
    if (day.size() > 2 || year.size() == 3 || year.size() > 4)
        return false;
    out->y = fullYear(year);
    out->d = day.toInt();
    return true;
}

struct Hms {
    int h = 0, mi = 0, s = 0, ms = 0;
};

// The time that ends a text: its start, or -1 when none does; `beforeT` when a T stands before it.
qsizetype timeAtEnd(QStringView s, Hms* out, bool* beforeT)
{
    static const QRegularExpression re(QStringLiteral("(?:^|(?<=[\\sT]))(\\d{1,2})(?::(\\d{1,2})(?::(\\d{1,2}"
                                                      ")(?:([.:])(\\d{0,9}))?)?)?\\s*([AaPp][Mm])?$"));
    const QRegularExpressionMatch m = re.match(s);
    if (!m.hasMatch() || (m.capturedView(2).isEmpty() && m.capturedView(6).isEmpty()))
        return -1;
    out->h = m.capturedView(1).toInt();
    out->mi = m.capturedView(2).toInt();
    out->s = m.capturedView(3).toInt();
    const QStringView fraction = m.capturedView(5);
    if (m.capturedView(4) == u":") // thousandths after a colon
        out->ms = fraction.toInt();
    else if (!fraction.isEmpty()) // tenths, hundredths, ... after a point
        out->ms = (fraction.toString() + QStringLiteral("00")).left(3).toInt();
    const QStringView half = m.capturedView(6);
    if (!half.isEmpty()) {
        if (out->h > 12 || out->h == 0)
            return -2;
        const bool pm = half.front().toUpper() == u'P';
        out->h = out->h % 12 + (pm ? 12 : 0);
    }
    const qsizetype start = m.capturedStart(0);
    *beforeT = start > 0 && (s[start - 1] == u'T' || s[start - 1] == u't');
    return start;
}

bool allDigits(QStringView s)
{
    for (const QChar c : s)
        if (digit(c) < 0)
            return false;
    return !s.isEmpty();
}

// Three numbers and one separator between them: their texts.
bool separated(QStringView s, QStringView (&parts)[3])
{
    qsizetype k = 0;
    QChar separator;
    for (int p = 0; p < 3; ++p) {
        const qsizetype from = k;
        while (k < s.size() && digit(s[k]) >= 0)
            ++k;
        if (k == from || k - from > 4)
            return false;
        parts[p] = s.mid(from, k - from);
        if (p == 2)
            return k == s.size();
        if (k == s.size())
            return false;
        if (p == 0) {
            separator = s[k];
            if (separator != u'-' && separator != u'/' && separator != u'.')
                return false;
        } else if (s[k] != separator) {
            return false;
        }
        ++k;
    }
    return false;
}

} // namespace
} // namespace datetext

DateKind dateKind(QStringView declared)
{
    QStringView t = declared.trimmed();
    const qsizetype paren = t.indexOf(u'(');
    if (paren >= 0)
        t = t.left(paren).trimmed();
    if (t.compare(u"datetime", Qt::CaseInsensitive) == 0)
        return DateKind::DateTime;
    if (t.compare(u"date", Qt::CaseInsensitive) == 0)
        return DateKind::Date;
    if (t.compare(u"smalldatetime", Qt::CaseInsensitive) == 0)
        return DateKind::SmallDateTime;
    if (t.compare(u"datetime2", Qt::CaseInsensitive) == 0)
        return DateKind::DateTime2;
    if (t.compare(u"time", Qt::CaseInsensitive) == 0)
        return DateKind::Time;
    return DateKind::None;
}

QString dateKindName(DateKind kind)
{
    switch (kind) {
    case DateKind::Date:
        return QStringLiteral("date");
    case DateKind::SmallDateTime:
        return QStringLiteral("smalldatetime");
    case DateKind::DateTime2:
        return QStringLiteral("datetime2");
    case DateKind::Time:
        return QStringLiteral("time");
    case DateKind::DateTime:
    case DateKind::None:
        break;
    }
    return QStringLiteral("datetime");
}

const DateNames& dateNames(QStringView language)
{
    using namespace datetext;
    static const auto languages = [] {
        std::array<QString, kNamedLanguages> all;
        for (int l = 0; l < kNamedLanguages; ++l)
            all[l] = QString::fromUtf8(kNames[l].language);
        return all;
    }();
    for (int l = 0; l < kNamedLanguages; ++l)
        if (language.compare(languages[l], Qt::CaseInsensitive) == 0)
            return kNames[l];
    return kNames[0];
}

QDateTime readDateText(QStringView text, DateKind kind, DateOrder order, const DateNames& names)
{
    using namespace datetext;
    const bool yearFirstIsIso =
        kind == DateKind::Date || kind == DateKind::DateTime2 || kind == DateKind::Time;
    if (const auto stored = storedForm(text, yearFirstIsIso))
        return *stored;
    QStringView s = text.trimmed();
    if (s.isEmpty())
        return moment(1900, 1, 1);
    Hms time;
    bool afterT = false;
    const qsizetype timeAt = timeAtEnd(s, &time, &afterT);
    if (timeAt == -2)
        return {};
    QStringView date = timeAt >= 0 ? s.left(timeAt).trimmed() : s;
    if (afterT)
        date.chop(1);
    Ymd ymd;
    QStringView parts[3];
    if (date.isEmpty()) {
        if (afterT)
            return {};
    } else if (allDigits(date)) {
        // yyyymmdd, yymmdd, or a year alone
        if (date.size() == 8)
            ymd = {number(date, 0, 4), number(date, 4, 2), number(date, 6, 2)};
        else if (date.size() == 6)
            ymd = {fullYear(date.left(2)), number(date, 2, 2), number(date, 4, 2)};
        else if (date.size() == 4 && timeAt < 0)
            ymd = {number(date, 0, 4), 1, 1};
        else
            return {};
    } else if (separated(date, parts)) {
        const bool yearFirst = parts[0].size() == 4;
        // ISO 8601 with its T is year-month-day in every type
        if (afterT && !(yearFirst && date[4] == u'-'))
            return {};
        if (!threeNumbers(parts, (yearFirst && (afterT || yearFirstIsIso)) ? DateOrder::Ymd : order, &ymd))
            return {};
    } else if (afterT || !alphabetic(date, names, &ymd)) {
        return {};
    }
    return moment(ymd.y, ymd.m, ymd.d, time.h, time.mi, time.s, time.ms);
}

std::optional<DateOrder> styleOrder(int style)
{
    switch (style % 100) {
    case 1:
    case 10:
    case 22:
        return DateOrder::Mdy;
    case 3:
    case 4:
    case 5:
    case 6:
    case 13:
        return DateOrder::Dmy;
    case 2:
    case 11:
    case 12:
    case 20:
    case 21:
    case 23:
    case 25:
    case 26:
    case 27:
        return DateOrder::Ymd;
    default:
        return std::nullopt;
    }
}

namespace datetext {
namespace {

QString two(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString fraction(const QDateTime& dt, DateKind kind, QChar point)
{
    const QString ms = QStringLiteral("%1").arg(dt.time().msec(), 3, 10, QLatin1Char('0'));
    if (kind == DateKind::DateTime2 || kind == DateKind::Time)
        return point + ms + QStringLiteral("0000");
    return point + ms;
}

QString hour12(const QDateTime& dt, bool padded)
{
    const int h = dt.time().hour() % 12 == 0 ? 12 : dt.time().hour() % 12;
    return padded ? QStringLiteral("%1").arg(h, 2) : two(h);
}

QString half(const QDateTime& dt)
{
    return dt.time().hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
}

// A date's text in the style when the kind shows one part alone: a date has no time to show (a style of both
// shows its date part), nor a time a date (ODBC's and ISO's styles show its time part). Nothing, with the
// style the part is shown in, when the style's own text does.
std::optional<QString> partAlone(const QDateTime& dt, DateKind kind, int& style, const DateNames& names)
{
    const QDate d = dt.date();
    if (kind == DateKind::Date) {
        switch (style) {
        case 0:
        case 100:
        case 9:
        case 109:
            return QStringLiteral("%1 %2 %3")
                .arg(QString::fromUtf8(names.shortMonths[d.month() - 1]))
                .arg(d.day(), 2)
                .arg(QString::number(d.year()).rightJustified(4, u'0'));
        case 13:
        case 113:
            style = 106;
            break;
        case 20:
        case 21:
        case 25:
        case 120:
        case 121:
        case 126:
        case 127:
            style = 23;
            break;
        case 22:
            style = 1;
            break;
        default:
            break;
        }
    }
    if (kind == DateKind::Time) {
        switch (style) {
        case 20:
        case 120:
            return dt.toString(QStringLiteral("HH:mm:ss"));
        case 21:
        case 25:
        case 121:
        case 126:
        case 127:
            return dt.toString(QStringLiteral("HH:mm:ss")) + fraction(dt, kind, u'.');
        default:
            break;
        }
    }
    return std::nullopt;
}

// The styles that show the date alone.
std::optional<QString> dateStyle(const QDate& d, int style, const QString& year, const QString& month)
{
    switch (style) {
    case 1:
    case 101:
        return two(d.month()) + u'/' + two(d.day()) + u'/' + year;
    case 2:
    case 102:
        return year + u'.' + two(d.month()) + u'.' + two(d.day());
    case 3:
    case 103:
        return two(d.day()) + u'/' + two(d.month()) + u'/' + year;
    case 4:
    case 104:
        return two(d.day()) + u'.' + two(d.month()) + u'.' + year;
    case 5:
    case 105:
        return two(d.day()) + u'-' + two(d.month()) + u'-' + year;
    case 6:
    case 106:
        return two(d.day()) + u' ' + month + u' ' + year;
    case 7:
    case 107:
        return month + u' ' + two(d.day()) + QStringLiteral(", ") + year;
    case 10:
    case 110:
        return two(d.month()) + u'-' + two(d.day()) + u'-' + year;
    case 11:
    case 111:
        return year + u'/' + two(d.month()) + u'/' + two(d.day());
    case 12:
    case 112:
        return year + two(d.month()) + two(d.day());
    case 23:
        return d.toString(QStringLiteral("yyyy-MM-dd"));
    default:
        return std::nullopt;
    }
}

// The styles that show the time, with the date or alone.
std::optional<QString> timeStyle(const QDateTime& dt, DateKind kind, int style, const QString& year,
                                 const QString& month)
{
    const QDate d = dt.date();
    const QString hms = dt.toString(QStringLiteral("HH:mm:ss"));
    switch (style) {
    case 0:
    case 100:
        return QStringLiteral("%1 %2 %3 %4:%5%6")
            .arg(month)
            .arg(d.day(), 2)
            .arg(year, hour12(dt, true), two(dt.time().minute()), half(dt));
    case 8:
    case 108:
    case 24:
        return hms;
    case 9:
    case 109:
        return QStringLiteral("%1 %2 %3 %4:%5:%6%7%8")
            .arg(month)
            .arg(d.day(), 2)
            .arg(year, hour12(dt, true), two(dt.time().minute()), two(dt.time().second()),
                 fraction(dt, kind, kind == DateKind::DateTime2 ? u'.' : u':'), half(dt));
    case 13:
    case 113:
        return two(d.day()) + u' ' + month + u' ' + year + u' ' + hms +
               fraction(dt, kind, kind == DateKind::DateTime2 ? u'.' : u':');
    case 14:
    case 114:
        return hms + fraction(dt, kind, kind == DateKind::DateTime2 ? u'.' : u':');
    case 20:
    case 120:
        return d.toString(QStringLiteral("yyyy-MM-dd ")) + hms;
    case 21:
    case 25:
    case 121:
        return d.toString(QStringLiteral("yyyy-MM-dd ")) + hms + fraction(dt, kind, u'.');
    case 22:
        return two(d.month()) + u'/' + two(d.day()) + u'/' + year + u' ' + hour12(dt, false) + u':' +
               two(dt.time().minute()) + u':' + two(dt.time().second()) + u' ' + half(dt);
    case 126:
    case 127: {
        // datetime leaves out milliseconds of 0
        const QString base = d.toString(QStringLiteral("yyyy-MM-dd")) + u'T' + hms;
        if (kind == DateKind::DateTime2)
            return base + fraction(dt, kind, u'.');
        return dt.time().msec() == 0 ? base : base + fraction(dt, kind, u'.');
    }
    default:
        return std::nullopt;
    }
}

} // namespace
} // namespace datetext

std::optional<QString> dateText(const QDateTime& dt, DateKind kind, int style, const DateNames& names)
{
    using namespace datetext;
    if (style < 0) {
        switch (kind) {
        case DateKind::Date:
            style = 23;
            break;
        case DateKind::Time:
            return dt.toString(QStringLiteral("HH:mm:ss")) + fraction(dt, kind, u'.');
        case DateKind::DateTime2:
            style = 121;
            break;
        default:
            style = 0;
        }
    }
    if (std::optional<QString> part = partAlone(dt, kind, style, names))
        return part;
    const QDate d = dt.date();
    const bool century = style >= 100 || style == 0 || style == 9 || style == 13 || style == 14;
    const QString year = century ? QString::number(d.year()).rightJustified(4, u'0') : two(d.year() % 100);
    const QString month = QString::fromUtf8(names.shortMonths[d.month() - 1]);
    if (std::optional<QString> date = dateStyle(d, style, year, month))
        return date;
    return timeStyle(dt, kind, style, year, month);
}

bool namesAMonth(QStringView text)
{
    using namespace datetext;
    if (text.size() > 40)
        return false;
    bool hasDigit = false;
    for (const QChar c : text)
        hasDigit = hasDigit || digit(c) >= 0;
    if (!hasDigit)
        return false;
    // the first word must be a month's name in some language: most texts compared are codes and names
    qsizetype from = 0;
    while (from < text.size() && !text[from].isLetter())
        ++from;
    qsizetype to = from;
    while (to < text.size() && text[to].isLetter())
        ++to;
    const QStringView word = text.mid(from, to - from);
    if (!mayNameAMonth(word) || !std::any_of(std::begin(kNames), std::end(kNames),
                     [&](const DateNames& n) { return monthNamed(word, n) != 0; }))
        return false;
    Hms time;
    bool afterT = false;
    const QStringView s = text.trimmed();
    const qsizetype at = timeAtEnd(s, &time, &afterT);
    const QStringView date = at >= 0 ? s.left(at) : s;
    Ymd ymd;
    for (const DateNames& n : kNames)
        if (alphabetic(date, n, &ymd))
            return true;
    return false;
}

namespace datetext {
namespace {

// Whether an ASCII text reads as looksLikeDate's expression reads it: eight digits, or three groups of
// digits parted by - / or ., then perhaps a time after blanks or a T.
bool digitDateForm(const QString& text)
{
    const auto separator = [](char16_t c) { return c == u'-' || c == u'/' || c == u'.'; };
    detail::AsciiScan s(text);
    s.blanks();
    const qsizetype first = s.digits();
    if (first != 8) {
        if (first < 1 || first > 4 || !separator(s.peek()))
            return false;
        ++s.at;
        const qsizetype second = s.digits();
        if (second < 1 || second > 2 || !separator(s.peek()))
            return false;
        ++s.at;
        const qsizetype third = s.digits();
        if (third < 1 || third > 4)
            return false;
    }
    const qsizetype dateEnd = s.at;
    if (s.endsHere())
        return true;
    s.at = dateEnd;
    const qsizetype before = s.at;
    while (s.peek() == u' ' || s.peek() == u'T')
        ++s.at;
    if (s.at == before)
        return false;
    const qsizetype hours = s.digits();
    if (hours < 1 || hours > 2 || !s.take(u':') || s.digits() < 2)
        return false;
    while (detail::AsciiScan::digit(s.peek()) || s.peek() == u':' || s.peek() == u'.')
        ++s.at;
    return s.endsHere();
}

} // namespace
} // namespace datetext

bool looksLikeDate(const QString& text)
{
    using datetext::digitDateForm;
    // Most texts compared are no dates: a date starts with digits or with a month's name.
    qsizetype first = 0;
    while (first < text.size() && text[first].isSpace())
        ++first;
    if (first == text.size() || text.size() > 40)
        return false;
    if (!text[first].isDigit())
        return namesAMonth(text);
    static const QRegularExpression re(QStringLiteral(
        "^\\s*(?:\\d{8}|\\d{1,4}[-/.]\\d{1,2}[-/.]\\d{1,4})(?:[ T]+\\d{1,2}:\\d{2}[0-9:.]*)?\\s*$"));
    if (!detail::AsciiScan::ascii(text))
        return re.match(text).hasMatch() || namesAMonth(text);
    return digitDateForm(text) || namesAMonth(text);
}

namespace errors {

SqlError dateTextNotStored(const QString& text, const QString& declared)
{
    const QString base = declared.trimmed().section(QLatin1Char('('), 0, 0).trimmed().toLower();
    const bool hasRange = base == QLatin1String("datetime") || base == QLatin1String("smalldatetime");
    // a day past the range in digits; a text of names is no date of the session's language
    return hasRange && looksLikeDate(text) && !namesAMonth(text) ? dateOutOfRange() : dateConversion();
}

} // namespace errors

} // namespace dialect
