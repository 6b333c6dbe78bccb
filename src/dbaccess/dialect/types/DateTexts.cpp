#include "dbaccess/dialect/types/DateTexts.h"
#include "dbaccess/dialect/errors/Errors.h"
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

// The server's language table for the languages SET LANGUAGE knows: each one's name, its months, their short
// names, the days of the week from Monday, the culture FORMAT takes and that culture's standard patterns.
const char* const kLanguages[][6] = {
    {"us_english", "January February March April May June July August September October November December",
     "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec",
     "Monday Tuesday Wednesday Thursday Friday Saturday Sunday", "en-US",
     "M/d/yyyy|dddd, MMMM d, yyyy|h:mm tt|h:mm:ss tt"},
    {"Español", "Enero Febrero Marzo Abril Mayo Junio Julio Agosto Septiembre Octubre Noviembre Diciembre",
     "Ene Feb Mar Abr May Jun Jul Ago Sep Oct Nov Dic",
     "lunes martes miércoles jueves viernes sábado domingo", "es-ES",
     "dd/MM/yyyy|dddd, d 'de' MMMM 'de' yyyy|H:mm|H:mm:ss"},
    {"British", "January February March April May June July August September October November December",
     "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec",
     "Monday Tuesday Wednesday Thursday Friday Saturday Sunday", "en-GB",
     "dd/MM/yyyy|dd MMMM yyyy|HH:mm|HH:mm:ss"},
    {"Deutsch", "Januar Februar März April Mai Juni Juli August September Oktober November Dezember",
     "Jan Feb Mär Apr Mai Jun Jul Aug Sep Okt Nov Dez",
     "Montag Dienstag Mittwoch Donnerstag Freitag Samstag Sonntag", "de-DE",
     "dd.MM.yyyy|dddd, d. MMMM yyyy|HH:mm|HH:mm:ss"},
    {"Français", "janvier février mars avril mai juin juillet août septembre octobre novembre décembre",
     "janv févr mars avr mai juin juil août sept oct nov déc",
     "lundi mardi mercredi jeudi vendredi samedi dimanche", "fr-FR",
     "dd/MM/yyyy|dddd d MMMM yyyy|HH:mm|HH:mm:ss"},
    {"Italiano",
     "gennaio febbraio marzo aprile maggio giugno luglio agosto settembre ottobre novembre dicembre",
     "gen feb mar apr mag giu lug ago set ott nov dic",
     "lunedì martedì mercoledì giovedì venerdì sabato domenica", "it-IT",
     "dd/MM/yyyy|dddd d MMMM yyyy|HH:mm|HH:mm:ss"},
    {"Português", "janeiro fevereiro março abril maio junho julho agosto setembro outubro novembro dezembro",
     "jan fev mar abr mai jun jul ago set out nov dez",
     "segunda-feira terça-feira quarta-feira quinta-feira sexta-feira sábado domingo", "pt-PT",
     "dd/MM/yyyy|dddd, d 'de' MMMM 'de' yyyy|HH:mm|HH:mm:ss"},
    {"Brasileiro", "Janeiro Fevereiro Março Abril Maio Junho Julho Agosto Setembro Outubro Novembro Dezembro",
     "Jan Fev Mar Abr Mai Jun Jul Ago Set Out Nov Dez",
     "Segunda-Feira Terça-Feira Quarta-Feira Quinta-Feira Sexta-Feira Sábado Domingo", "pt-BR",
     "dd/MM/yyyy|dddd, d 'de' MMMM 'de' yyyy|HH:mm|HH:mm:ss"},
};

// The languages' names, made once.
const std::vector<DateNames>& allNames()
{
    static const std::vector<DateNames> all = [] {
        const auto words = [](const char* text) { return QString::fromUtf8(text).split(u' '); };
        std::vector<DateNames> names;
        for (const auto& l : kLanguages)
            names.push_back({QString::fromUtf8(l[0]), words(l[1]), words(l[2]), words(l[3]),
                             QString::fromUtf8(l[4]), QString::fromUtf8(l[5]).split(u'|')});
        return names;
    }();
    return all;
}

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
        for (const DateNames& names : allNames())
            for (const QString& w : names.months + names.shortMonths)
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
    // the case is folded a character for a character: a word of another length is none of them
    const auto same = [word](const QString& name) {
        return name.size() == word.size() && word.compare(name, Qt::CaseInsensitive) == 0;
    };
    for (int k = 0; k < 12; ++k)
        if (same(names.months[k]) || same(names.shortMonths[k]))
            return k + 1;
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

namespace datetext {
namespace {

// The date types' names, in DateKind's order.
const QLatin1StringView kKindNames[] = {QLatin1StringView("date"), QLatin1StringView("datetime"),
                                        QLatin1StringView("smalldatetime"), QLatin1StringView("datetime2"),
                                        QLatin1StringView("time")};

} // namespace
} // namespace datetext

DateKind dateKind(QStringView declared)
{
    QStringView t = declared.trimmed();
    const qsizetype paren = t.indexOf(u'(');
    if (paren >= 0)
        t = t.left(paren).trimmed();
    for (int k = 0; k < int(DateKind::None); ++k)
        if (t.compare(datetext::kKindNames[k], Qt::CaseInsensitive) == 0)
            return DateKind(k);
    return DateKind::None;
}

QString dateKindName(DateKind kind)
{
    return datetext::kKindNames[int(kind == DateKind::None ? DateKind::DateTime : kind)];
}

const DateNames& dateNames(QStringView language)
{
    for (const DateNames& names : datetext::allNames())
        if (language.compare(names.language, Qt::CaseInsensitive) == 0)
            return names;
    return datetext::allNames().front();
}

const DateNames& cultureNames(QStringView culture)
{
    const auto language = [](QStringView c) { return c.left(c.indexOf(u'-')); };
    for (const bool whole : {true, false})
        for (const DateNames& names : datetext::allNames())
            if (whole ? culture.compare(names.culture, Qt::CaseInsensitive) == 0
                      : language(culture).compare(language(names.culture), Qt::CaseInsensitive) == 0)
                return names;
    return datetext::allNames().front();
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

namespace datetext {
namespace {

// Each CONVERT style's text, a style of 100 and on written as the one without its century: d, m the day's and
// month's two digits, D the day padded with a blank, M the month's short name, Y the year, y the year of a
// style of 100 and on (two digits below), H the hour's two digits, h the 12-hour hour padded with a blank, i
// its two digits, n and s the minute's and second's, p AM or PM, f a point and the fraction, F the fraction
// after a colon (a point in datetime2), g f where it is no datetime's 0; the rest as written.
const std::pair<int, const char*> kStyles[] = {
    {0, "M D Y h:np"},    {1, "m/d/y"},          {2, "y.m.d"},          {3, "d/m/y"},
    {4, "d.m.y"},         {5, "d-m-y"},          {6, "d M y"},          {7, "M d, y"},
    {8, "H:n:s"},         {9, "M D Y h:n:sFp"},  {10, "m-d-y"},         {11, "y/m/d"},
    {12, "ymd"},          {13, "d M Y H:n:sF"},  {14, "H:n:sF"},        {20, "Y-m-d H:n:s"},
    {21, "Y-m-d H:n:sf"}, {22, "m/d/y i:n:s p"}, {23, "Y-m-d"},         {24, "H:n:s"},
    {25, "Y-m-d H:n:sf"}, {126, "Y-m-dTH:n:sg"}, {127, "Y-m-dTH:n:sg"},
};

std::string_view stylePattern(int style)
{
    if ((style >= 100 && style <= 114) || style == 120 || style == 121)
        style -= 100;
    for (const auto& [listed, pattern] : kStyles)
        if (listed == style)
            return pattern;
    return {};
}

QString two(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace
} // namespace datetext

std::optional<DateOrder> styleOrder(int style)
{
    // the order of the style's numbers; none where it names the month or writes no date
    const std::string_view pattern = datetext::stylePattern(style);
    const size_t first = pattern.find_first_of("dDmMyY");
    if (first == std::string_view::npos || pattern[first] == 'M')
        return std::nullopt;
    return pattern[first] == 'm' ? DateOrder::Mdy : pattern[first] == 'd' ? DateOrder::Dmy : DateOrder::Ymd;
}

std::optional<QString> dateText(const QDateTime& dt, DateKind kind, int style, const DateNames& names)
{
    using namespace datetext;
    if (style < 0) // CAST's: the kind's default style
        style = kind == DateKind::Date ? 23 : kind == DateKind::DateTime2 || kind == DateKind::Time ? 121 : 0;
    std::string_view pattern = stylePattern(style);
    if (pattern.empty())
        return std::nullopt;
    // a date shows its style's date part; a time the time part of ODBC's and ISO's styles
    const size_t time = pattern.find_first_of("Hhi");
    if (kind == DateKind::Date && time != std::string_view::npos && time > 0)
        pattern = pattern.substr(0, time - 1);
    else if (kind == DateKind::Time && time != std::string_view::npos && pattern.starts_with("Y-m-d"))
        pattern = pattern.substr(time);
    const QDate d = dt.date();
    const QTime t = dt.time();
    const bool sevenDigits = kind == DateKind::DateTime2 || kind == DateKind::Time;
    const QString fraction = QStringLiteral("%1").arg(t.msec(), 3, 10, QLatin1Char('0')) +
                             (sevenDigits ? QStringLiteral("0000") : QString());
    const int hour12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    QString out;
    for (const char c : pattern) {
        switch (c) {
        case 'd':
            out += two(d.day());
            break;
        case 'D':
            out += QStringLiteral("%1").arg(d.day(), 2);
            break;
        case 'm':
            out += two(d.month());
            break;
        case 'M':
            out += names.shortMonths[d.month() - 1];
            break;
        case 'y':
        case 'Y':
            out += c == 'Y' || style >= 100 ? QString::number(d.year()).rightJustified(4, u'0')
                                            : two(d.year() % 100);
            break;
        case 'H':
            out += two(t.hour());
            break;
        case 'h':
            out += QStringLiteral("%1").arg(hour12, 2);
            break;
        case 'i':
            out += two(hour12);
            break;
        case 'n':
            out += two(t.minute());
            break;
        case 's':
            out += two(t.second());
            break;
        case 'p':
            out += t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            break;
        case 'F':
            out += (kind == DateKind::DateTime2 ? u'.' : u':') + fraction;
            break;
        case 'g': // datetime leaves out milliseconds of 0
            if (!sevenDigits && t.msec() == 0)
                break;
            [[fallthrough]];
        case 'f':
            out += u'.' + fraction;
            break;
        default:
            out += QLatin1Char(c);
        }
    }
    return out;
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
    if (!mayNameAMonth(word) || std::none_of(allNames().begin(), allNames().end(),
                                             [&](const DateNames& n) { return monthNamed(word, n) != 0; }))
        return false;
    Hms time;
    bool afterT = false;
    const QStringView s = text.trimmed();
    const qsizetype at = timeAtEnd(s, &time, &afterT);
    const QStringView date = at >= 0 ? s.left(at) : s;
    Ymd ymd;
    for (const DateNames& n : allNames())
        if (alphabetic(date, n, &ymd))
            return true;
    return false;
}

namespace datetext {
namespace {

// Eight digits, or three groups of digits parted by - / or ., then perhaps a time after blanks or a T.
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
    while (detail::AsciiScan::blank(s.peek()) || s.peek() == u'T')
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
    return digitDateForm(text) || namesAMonth(text);
}

namespace errors {

SqlError dateTextNotStored(const QString& text, const QString& declared)
{
    const DateKind kind = dateKind(declared);
    const bool hasRange = kind == DateKind::DateTime || kind == DateKind::SmallDateTime;
    // a day past the range in digits; a text of names is no date of the session's language
    return hasRange && looksLikeDate(text) && !namesAMonth(text) ? dateOutOfRange() : dateConversion();
}

} // namespace errors

} // namespace dialect
