/*
 * Pins SQL Server's date answers against the dialect layer. It covers how each date function reads
 * text under SET DATEFORMAT, month names under SET LANGUAGE, DATENAME and DATEPART per language
 * and DATEFIRST, CONVERT styles and default casts per type, and FORMAT by pattern and culture.
 * Session settings carry from one case to the next within a test. Each test therefore changes
 * DATEFORMAT, LANGUAGE or DATEFIRST only after the cases that rely on the earlier setting. The
 * last test checks that error messages name the function as written and carry no tsql_ prefix.
 */
#include "Fixture.h"

// Dates as SQL Server reads, computes and writes them: each function's text arguments under the date
// orders, the month and day names of the languages SET LANGUAGE knows, CONVERT's styles and FORMAT. Each
// case with the server's answer, or the error number it raises.
class ServerDates : public DialectTest {
protected:
    // Row 1 fills every date type from 2004-06-08 13:05:09.123, the moment the style and FORMAT
    // cases write. smalldatetime and time get no milliseconds. Row 2 holds 2024-01-05 at midnight
    // in dt and d, with NULLs elsewhere.
    void SetUp() override
    {
        DialectTest::SetUp();
        ok("CREATE TABLE F (id int, dt datetime, d date, sd smalldatetime, d2 datetime2, t time)");
        // The unseparated yyyymmdd texts are read the same under any DATEFORMAT, so these rows do
        // not depend on the session's order.
        ok("INSERT INTO F VALUES (1, '20040608 13:05:09.123', '20040608', '20040608 13:05:09', "
           "'20040608 13:05:09.123', '13:05:09')");
        ok("INSERT INTO F VALUES (2, '20240105', '20240105', NULL, NULL, NULL)");
    }

    using Case = ServerAnswer;

    // Passes the braced list on to expectAnswers as its first element and count, so each test can
    // write its cases inline.
    void check(std::initializer_list<Case> cases) { expectAnswers({cases.begin(), cases.size()}); }

    // Holds no value; beside an error number it marks a case that must fail.
    const QVariant fails;
};

// Worked case under dmy: DATEADD reads '2024-03-05' as 3 May, and one day later is 4 May, written
// 04/05/2024 by style 103. DATEPART reads the same text year-first as March, so it answers 3.
TEST_F(ServerDates, EachFunctionReadsItsTextAsTheServerConvertsIt)
{
    // The Spanish session: dmy. DATEADD converts its text to datetime, where yyyy-mm-dd follows the order;
    // DATEDIFF, DATEPART, DATENAME, YEAR, MONTH and DAY to datetime2, where it is year-month-day.
    check({
        {"SELECT CONVERT(varchar(10), DATEADD(day, 1, '2024-03-05'), 103)", "04/05/2024"},
        {"SELECT CONVERT(varchar(10), DATEADD(day, 1, N'2024-03-05'), 103)", "04/05/2024"},
        {"SELECT CONVERT(varchar(10), CAST('2024-03-05' AS datetime), 103)", "03/05/2024"},
        {"SELECT CONVERT(varchar(10), CAST('2024-03-05' AS date), 103)", "05/03/2024"},
        {"SELECT CONVERT(varchar(10), DATEADD(month, 1, '05/03/2024'), 103)", "05/04/2024"},
        {"SELECT CONVERT(varchar(10), DATEADD(day, 1, '20240305'), 103)", "06/03/2024"},
        {"SELECT DATEPART(month, '2024-03-05')", 3},
        {"SELECT DATEPART(month, '05/03/2024')", 3},
        {"SELECT MONTH('2024-03-05')", 3},
        {"SELECT DAY('05/03/2024')", 5},
        {"SELECT DATEDIFF(day, '2024-03-05', '2024-03-06')", 1},
        {"SELECT DATEDIFF(day, '05/03/2024', '2024-03-06')", 1},
        {"SELECT DATENAME(day, '2024-03-05')", "5"},
        {"SELECT CONVERT(varchar(10), EOMONTH('2024-02-05'), 103)", "29/02/2024"},
        // a date value's own text is no written text: DATEADD keeps its day
        {"SELECT CONVERT(varchar(10), DATEADD(day, 1, d), 103) FROM F WHERE id = 1", "09/06/2004"},
        {"SELECT CONVERT(varchar(10), DATEADD(day, 1, CAST('20240305' AS date)), 103)", "06/03/2024"},
        {"SELECT ISDATE('2024-03-05')", 1},
        {"SELECT ISDATE('2024-13-05')", 1}, // year, day 13, month 5 under dmy
        {"SELECT ISDATE('2024-05-13')", 0},
    });
    // Under mdy, '05/03/2024' is 3 May, so one day later is 04/05/2024 and DATEPART's month is 5.
    // DATEDIFF counts month boundaries crossed: 31 January to 1 March crosses two.
    ok("SET DATEFORMAT mdy");
    check({
        {"SELECT CONVERT(varchar(10), DATEADD(day, 1, '2024-03-05'), 103)", "06/03/2024"},
        {"SELECT CONVERT(varchar(10), DATEADD(day, 1, '05/03/2024'), 103)", "04/05/2024"},
        {"SELECT DATEPART(month, '05/03/2024')", 5},
        {"SELECT DATEDIFF(month, '01/31/2024', '2024-03-01')", 2},
    });
    // Under ymd, '24.03.05' reads as year 24, month 3, day 5, so DATEPART(day) is 5.
    ok("SET DATEFORMAT ymd");
    check({
        {"SELECT CONVERT(varchar(10), DATEADD(day, 1, '2024/03/05'), 103)", "06/03/2024"},
        {"SELECT CONVERT(varchar(10), DATEADD(day, 1, '2024-03-05'), 103)", "06/03/2024"},
        {"SELECT DATEPART(day, '24.03.05')", 5},
    });
}

// The first cases run in the session's starting language; the SET LANGUAGE steps below change it
// for every later case in this test.
TEST_F(ServerDates, MonthNamesAreReadInTheSessionsLanguage)
{
    check({
        {"SELECT CONVERT(varchar(10), CAST('Ene 5 2024' AS datetime), 103)", "05/01/2024"},
        {"SELECT CONVERT(varchar(10), CAST('5 enero 2024' AS datetime), 103)", "05/01/2024"},
        {"SELECT CONVERT(varchar(10), CAST('DICIEMBRE 2024' AS datetime), 103)", "01/12/2024"},
        {"SELECT CONVERT(varchar(19), CAST('5 Mar 2024 10:30PM' AS datetime), 120)", "2024-03-05 22:30:00"},
        {"SELECT CONVERT(varchar(10), DATEADD(day, 1, 'Ago 31, 2024'), 103)", "01/09/2024"},
        {"SELECT DATEPART(month, '5 Septiembre 2024')", 9},
        // a name of another language is none (the server reads the current language's)
        {"SELECT CAST('March 5, 2024' AS datetime)", fails, 241},
        {"SELECT ISDATE('March 5, 2024')", 0},
        {"SELECT COUNT(*) FROM F WHERE dt >= '1 Jun 2004' AND dt < '9 junio 2004'", 1},
    });
    // A text stored into a datetime column is read by the same language rules, so 'Octubre' gives
    // month 10.
    ok("INSERT INTO F (id, dt) VALUES (3, '15 Octubre 2025')");
    check({{"SELECT CONVERT(varchar(10), dt, 103) FROM F WHERE id = 3", "15/10/2025"}});
    // In us_english the Spanish 'Ene' is no month name, so that cast fails with 241. The two-digit
    // year 96 reads as 1996.
    ok("SET LANGUAGE us_english");
    check({
        {"SELECT CONVERT(varchar(10), CAST('Mar 5 2024' AS datetime), 103)", "05/03/2024"},
        {"SELECT CONVERT(varchar(10), CAST('5 Mar 2024' AS datetime), 103)", "05/03/2024"},
        {"SELECT CONVERT(varchar(10), CAST('March 5, 2024' AS datetime), 103)", "05/03/2024"},
        {"SELECT CONVERT(varchar(10), CAST('2024 april 15' AS date), 103)", "15/04/2024"},
        {"SELECT CONVERT(varchar(10), CAST('Apr 15 96' AS datetime), 103)", "15/04/1996"},
        {"SELECT CAST('Ene 5 2024' AS datetime)", fails, 241},
    });
    // Each of these languages reads its own month name, whether full such as 'maggio' or
    // abbreviated such as 'févr'.
    ok("SET LANGUAGE Deutsch");
    check({{"SELECT CONVERT(varchar(10), CAST('5 März 2024' AS datetime), 103)", "05/03/2024"}});
    ok("SET LANGUAGE Français");
    check({{"SELECT CONVERT(varchar(10), CAST('5 févr 2024' AS datetime), 103)", "05/02/2024"}});
    ok("SET LANGUAGE Italiano");
    check({{"SELECT CONVERT(varchar(10), CAST('5 maggio 2024' AS datetime), 103)", "05/05/2024"}});
    ok("SET LANGUAGE Português");
    check({{"SELECT CONVERT(varchar(10), CAST('5 dezembro 2024' AS datetime), 103)", "05/12/2024"}});
}

// For each language, DATENAME of month and weekday for 3 February 2026 must match the pair in the
// table.
TEST_F(ServerDates, DateNameInEachLanguage)
{
    // 2026-02-03 is a Tuesday; Español names its months with a capital and its days without one, as
    // sys.syslanguages holds them
    const std::pair<const char*, std::pair<const char*, const char*>> languages[] = {
        {"us_english", {"February", "Tuesday"}},     {"Español", {"Febrero", "martes"}},
        {"British", {"February", "Tuesday"}},        {"Deutsch", {"Februar", "Dienstag"}},
        {"Français", {"février", "mardi"}},          {"Italiano", {"febbraio", "martedì"}},
        {"Português", {"fevereiro", "terça-feira"}}, {"Brasileiro", {"Fevereiro", "Terça-Feira"}},
    };
    for (const auto& [language, names] : languages) {
        // Brackets keep each language name a single delimited identifier.
        ok(QStringLiteral("SET LANGUAGE [%1]").arg(QString::fromUtf8(language)));
        EXPECT_EQ(scalar("SELECT DATENAME(month, '20260203')").toString(), QString::fromUtf8(names.first));
        EXPECT_EQ(scalar("SELECT DATENAME(weekday, '20260203')").toString(), QString::fromUtf8(names.second));
    }
    // Worked parts for 3 February 2026: dayofyear is 31 days of January plus 3, so 34. 1 January
    // 2021 falls on a Friday, which ISO counts in the previous year's week 53.
    ok("SET LANGUAGE Español");
    check({
        {"SELECT DATENAME(year, '20260203')", "2026"},
        {"SELECT DATENAME(quarter, '20260203')", "1"},
        {"SELECT DATENAME(dayofyear, '20260203')", "34"},
        {"SELECT DATENAME(hour, '20260203 14:05')", "14"},
        {"SELECT DATENAME(minute, '20260203 14:05')", "5"},
        {"SELECT DATENAME(second, '20260203 14:05:09')", "9"},
        {"SELECT DATENAME(millisecond, '20260203 14:05:09.250')", "250"},
        {"SELECT DATENAME(week, '20260203')", "6"},
        {"SELECT DATENAME(iso_week, '20260203')", "6"},
        {"SELECT DATEPART(iso_week, '20210101')", 53},
        {"SELECT DATEPART(microsecond, '20260203 14:05:09.250')", 250000},
        {"SELECT DATENAME(tzoffset, '20260203')", "+00:00"},
        {"SELECT DATENAME(mm, dt) FROM F WHERE id = 1", "Junio"},
        {"SELECT DATENAME(dw, dt) + ' ' + DATENAME(dd, dt) FROM F WHERE id = 1", "martes 8"},
        {"SELECT DATEPART(weekday, '20260203')", 2},
    });
    // Before this, DATEPART(weekday) of a Tuesday is 2, so Monday is day 1. DATEFIRST 7 makes
    // Sunday day 1, so Tuesday becomes 3 while its name stays martes.
    ok("SET DATEFIRST 7");
    check({{"SELECT DATEPART(weekday, '20260203')", 3}, {"SELECT DATENAME(weekday, '20260203')", "martes"}});
}

// First each type's text with no style, then every listed style on row 1's dt, then row 2 and
// other languages.
TEST_F(ServerDates, DatesAsTextByStyleAndType)
{
    check({
        // CAST and CONVERT without a style: each type's default, month abbreviations in the language
        {"SELECT CAST(dt AS varchar) FROM F WHERE id = 1", "Jun  8 2004  1:05PM"},
        {"SELECT CAST(dt AS varchar(30)) FROM F WHERE id = 2", "Ene  5 2024 12:00AM"},
        {"SELECT CAST(CAST('20040608' AS datetime) AS varchar)", "Jun  8 2004 12:00AM"},
        {"SELECT 'Fecha: ' + CONVERT(varchar(20), dt) FROM F WHERE id = 2", "Fecha: Ene  5 2024 12:00AM"},
        {"SELECT CAST(sd AS varchar) FROM F WHERE id = 1", "Jun  8 2004  1:05PM"},
        {"SELECT CAST(d AS varchar) FROM F WHERE id = 1", "2004-06-08"},
        {"SELECT CAST(d2 AS varchar(30)) FROM F WHERE id = 1", "2004-06-08 13:05:09.1230000"},
        {"SELECT CAST(t AS varchar) FROM F WHERE id = 1", "13:05:09.0000000"},
    });
    // In the pairs 1–7 and 10–12, a style under 100 writes a two-digit year and the same style
    // plus 100 a four-digit one. The other pairs listed print alike.
    const std::pair<int, const char*> styles[] = {
        {0, "Jun  8 2004  1:05PM"},
        {100, "Jun  8 2004  1:05PM"},
        {1, "06/08/04"},
        {101, "06/08/2004"},
        {2, "04.06.08"},
        {102, "2004.06.08"},
        {3, "08/06/04"},
        {103, "08/06/2004"},
        {4, "08.06.04"},
        {104, "08.06.2004"},
        {5, "08-06-04"},
        {105, "08-06-2004"},
        {6, "08 Jun 04"},
        {106, "08 Jun 2004"},
        {7, "Jun 08, 04"},
        {107, "Jun 08, 2004"},
        {8, "13:05:09"},
        {108, "13:05:09"},
        {9, "Jun  8 2004  1:05:09:123PM"},
        {109, "Jun  8 2004  1:05:09:123PM"},
        {10, "06-08-04"},
        {110, "06-08-2004"},
        {11, "04/06/08"},
        {111, "2004/06/08"},
        {12, "040608"},
        {112, "20040608"},
        {13, "08 Jun 2004 13:05:09:123"},
        {113, "08 Jun 2004 13:05:09:123"},
        {14, "13:05:09:123"},
        {114, "13:05:09:123"},
        {20, "2004-06-08 13:05:09"},
        {120, "2004-06-08 13:05:09"},
        {21, "2004-06-08 13:05:09.123"},
        {121, "2004-06-08 13:05:09.123"},
        {23, "2004-06-08"},
        {24, "13:05:09"},
        {25, "2004-06-08 13:05:09.123"},
        {126, "2004-06-08T13:05:09.123"},
        {127, "2004-06-08T13:05:09.123"},
    };
    // Each style's text is compared as a std::string, and a failure names the style that differs.
    for (const auto& [style, text] : styles)
        EXPECT_EQ(scalar(QStringLiteral("SELECT CONVERT(varchar(40), dt, %1) FROM F WHERE id = 1").arg(style))
                      .toString()
                      .toStdString(),
                  text)
            << "style " << style;
    // Row 2 has zero milliseconds, and style 126 then writes no fraction: 2024-01-05T00:00:00.
    // Style 99 is not one the server has, so it raises 281.
    check({
        {"SELECT CONVERT(varchar(30), dt, 126) FROM F WHERE id = 2", "2024-01-05T00:00:00"},
        {"SELECT CONVERT(varchar(30), dt, 106) FROM F WHERE id = 2", "05 Ene 2024"},
        {"SELECT CONVERT(varchar(30), dt, 99) FROM F WHERE id = 2", fails, 281},
        // a text read back in the session's language gives the same moment
        {"SELECT CASE WHEN CAST(CAST(dt AS varchar(30)) AS datetime) = CAST('20240105' AS datetime) THEN 1 "
         "ELSE 0 END FROM F WHERE id = 2",
         1},
    });
    // us_english abbreviates January as Jan where the starting session wrote Ene.
    ok("SET LANGUAGE us_english");
    check({
        {"SELECT CAST(dt AS varchar(30)) FROM F WHERE id = 2", "Jan  5 2024 12:00AM"},
        {"SELECT CONVERT(varchar(30), dt, 107) FROM F WHERE id = 2", "Jan 05, 2024"},
    });
    // German abbreviates March as Mär in style 106.
    ok("SET LANGUAGE Deutsch");
    check({{"SELECT CONVERT(varchar(30), CAST('20240305' AS datetime), 106)", "05 Mär 2024"}});
}

// With no culture, FORMAT follows the session's, so 1234.5 in N2 writes 1.234,50 as es-ES does.
// 2.005 in N2 rounds up to 2.01. An unknown culture raises 9818, and a NULL value gives NULL.
TEST_F(ServerDates, FormatWritesDatesAndNumbersByPatternAndCulture)
{
    check({
        {"SELECT FORMAT(dt, 'dd/MM/yyyy', 'es-ES') FROM F WHERE id = 1", "08/06/2004"},
        {"SELECT FORMAT(dt, 'dd/MM/yyyy') FROM F WHERE id = 1", "08/06/2004"},
        {"SELECT FORMAT(dt, 'yyyy-MM-dd HH:mm:ss.fff') FROM F WHERE id = 1", "2004-06-08 13:05:09.123"},
        {"SELECT FORMAT(dt, 'dddd d MMMM yyyy', 'es-ES') FROM F WHERE id = 1", "martes 8 junio 2004"},
        {"SELECT FORMAT(dt, 'MMM d, yyyy h:mm tt', 'en-US') FROM F WHERE id = 1", "Jun 8, 2004 1:05 PM"},
        {"SELECT FORMAT(dt, 'd', 'en-US') FROM F WHERE id = 1", "6/8/2004"},
        {"SELECT FORMAT(dt, 'd', 'de-DE') FROM F WHERE id = 1", "08.06.2004"},
        {"SELECT FORMAT(d, 'dd/MM/yy') FROM F WHERE id = 2", "05/01/24"},
        {"SELECT FORMAT(1234.5, 'N2', 'es-ES')", "1.234,50"},
        {"SELECT FORMAT(1234.5, 'N2', 'en-US')", "1,234.50"},
        {"SELECT FORMAT(-1234567.891, 'N2', 'en-US')", "-1,234,567.89"},
        {"SELECT FORMAT(1234.5, 'N2')", "1.234,50"},
        {"SELECT FORMAT(2.005, 'N2', 'en-US')", "2.01"},
        {"SELECT FORMAT(1234.5, 'F1', 'en-US')", "1234.5"},
        {"SELECT FORMAT(1234.5, '#,##0.00', 'en-US')", "1,234.50"},
        {"SELECT FORMAT(0.256, '0.0%', 'en-US')", "25.6%"},
        {"SELECT FORMAT(7, '000')", "007"},
        {"SELECT FORMAT(42, 'D5')", "00042"},
        {"SELECT FORMAT(1234.5, 'N2', 'xx-XX')", fails, 9818},
        {"SELECT FORMAT(NULL, 'N2')", QVariant()},
    });
}

// A standard pattern is the culture's own, and a culture of a region not listed takes its language's.
TEST_F(ServerDates, FormatStandardPatternsByCulture)
{
    // 't' with no culture gives the session's 24-hour 13:05, while en-US gives 1:05 PM. 's' writes
    // the same sortable form whatever the culture.
    check({
        {"SELECT FORMAT(dt, 'D', 'es-ES') FROM F WHERE id = 1", "martes, 8 de junio de 2004"},
        {"SELECT FORMAT(dt,'D','es-MX') FROM F WHERE id=1", "martes, 8 de junio de 2004"},
        {"SELECT FORMAT(dt, 'D') FROM F WHERE id = 1", "martes, 8 de junio de 2004"},
        {"SELECT FORMAT(dt, 't') FROM F WHERE id = 1", "13:05"},
        {"SELECT FORMAT(dt, 't', 'en-US') FROM F WHERE id = 1", "1:05 PM"},
        {"SELECT FORMAT(dt, 'T', 'de-DE') FROM F WHERE id = 1", "13:05:09"},
        {"SELECT FORMAT(dt, 'D', 'de-AT') FROM F WHERE id = 1", "Dienstag, 8. Juni 2004"},
        {"SELECT FORMAT(dt, 'g', 'en-GB') FROM F WHERE id = 1", "08/06/2004 13:05"},
        {"SELECT FORMAT(dt, 'G', 'fr-FR') FROM F WHERE id = 1", "08/06/2004 13:05:09"},
        {"SELECT FORMAT(dt, 'd', 'it-IT') FROM F WHERE id = 1", "08/06/2004"},
        {"SELECT FORMAT(dt, 'D', 'pt-BR') FROM F WHERE id = 1", "terça-feira, 8 de junho de 2004"},
        {"SELECT FORMAT(dt, 's', 'fr-FR') FROM F WHERE id = 1", "2004-06-08T13:05:09"},
    });
}

TEST_F(ServerDates, ErrorsNameTheFunctionsTheScriptWrote)
{
    // Calls missing an argument must fail with a message that has no tsql_ prefix in any letter
    // case.
    for (const char* tsql : {"SELECT DATEADD(day, 1)", "SELECT DATENAME(month)", "SELECT LEFT('abc')"}) {
        const auto r = tsql_->execute(QString::fromUtf8(tsql));
        ASSERT_FALSE(r.ok) << tsql;
        EXPECT_FALSE(r.error.description.contains(QLatin1String("tsql_"), Qt::CaseInsensitive))
            << tsql << " -> " << r.error.description.toStdString();
    }
    // The message for this call must name DATEADD itself.
    const auto r = tsql_->execute(QStringLiteral("SELECT DATEADD(day, 1)"));
    EXPECT_TRUE(r.error.description.contains(QLatin1String("DATEADD"))) << r.error.description.toStdString();
}
