#include "Fixture.h"

// A number turned into text keeps its type's form, by one rule whatever the path: CAST and CONVERT, a text
// function's argument, CONCAT, a text column written, a derived table's column. An integer shows its digits,
// a decimal its scale, money two places (style 0 and 1) or four (2), a float at most six significant digits
// (style 0, an exponent of three digits past them) or 8 and 16 with an exponent (1, 2). The answers are SQL
// Server's.
class NumberText : public DialectTest {
protected:
    void SetUp() override
    {
        DialectTest::SetUp();
        ok("CREATE TABLE [Num] ([i] int, b bigint, s smallint, t tinyint, bt bit, d decimal(12,3), "
           "n numeric(10,2), m money, sm smallmoney, f float, r real)");
        ok("INSERT INTO [Num] VALUES (7, 9000000000, -3, 255, 1, 25.088, 1.5, 1.5, 2.5, 1.5, 0.1)");
        ok("CREATE TABLE Big (a decimal(17,5), c decimal(10,2))");
        ok("INSERT INTO Big VALUES (999989999999.00001, 1.00)");
    }
};

TEST_F(NumberText, EachTypeAsTextAsTheServerWritesIt)
{
    const ServerAnswer cases[] = {
        // float and real: six significant digits at most
        {"SELECT CAST(f AS varchar(40)) FROM [Num]", "1.5"},
        {"select cast( f*3 as VARCHAR(40) ) from Num", "4.5"},
        {"SELECT CONVERT(varchar(40), r) FROM Num", "0.1"},
        {"SELECT CAST(123456789e0 AS varchar)", "1.23457e+008"},
        {"SELECT CAST(1234567E0 AS varchar(20))", "1.23457e+006"},
        {"SELECT CAST(0.00001e0 AS varchar)", "1e-005"},
        {"SELECT CONVERT(varchar(30), f, 1) FROM Num", "1.5000000e+000"},
        {"SELECT CONVERT(varchar(30), [f], 2) FROM [Num]", "1.500000000000000e+000"},
        // a number where a text goes: its text, as CAST writes it
        {"SELECT RTRIM(CAST(25.088 AS decimal(20,4)))", "25.0880"},
        {"SELECT LEN(n) FROM Num", 4},
        {"SELECT LEFT(m, 10) FROM Num", "1.50"},
        {"SELECT 'Total: '+LTRIM(sm) FROM Num", "Total: 2.50"},
        {"SELECT REPLACE(n*2,'.',',') FROM Num", "3,00"},
        {"SELECT CONCAT(i, '|', b, '|', s, '|', t, '|', bt, '|', n, '|', f) FROM Num",
         "7|9000000000|-3|255|1|1.50|1.5"},
        // a window aggregate and a derived table's column keep their type
        {"SELECT CONVERT(varchar, SUM(m) OVER (), 2) FROM Num", "1.5000"},
        {"SELECT CAST(x AS varchar(60)) FROM (SELECT d*n AS x FROM Num) q", "37.63200"},
        {"SELECT CAST(q.x AS varchar(50)) FROM (SELECT a * c AS x FROM Big) AS q", "999989999999.0000100"},
        {"SELECT CAST(x AS varchar(50)) FROM (SELECT x = a * c FROM Big) q", "999989999999.0000100"},
    };
    expectAnswers(cases);
}

TEST_F(NumberText, NumbersWrittenIntoTextColumns)
{
    const ServerAnswer cases[] = {
        {"CREATE TABLE Txt (k int, v varchar(40), w nvarchar(40))"},
        {"INSERT INTO Txt (k, v) SELECT 1, m FROM Num"},
        {"SELECT v FROM Txt WHERE k = 1", "1.50"},
        {"INSERT INTO Txt (k, v) VALUES (2, 1.50)"},
        {"SELECT v FROM Txt WHERE k = 2", "1.50"},
        {"INSERT INTO Txt (k, w) VALUES (3, CAST(2.5 AS money))"},
        {"SELECT w FROM Txt WHERE k = 3", "2.50"},
        {"UPDATE Txt SET v = n FROM Txt, Num WHERE k = 3"},
        {"SELECT v FROM Txt WHERE k = 3", "1.50"},
        {"INSERT INTO Txt (k, v) SELECT 4, f*1234567 FROM Num"},
        {"SELECT v FROM Txt WHERE k = 4", "1.85185e+006"},
    };
    runAnswers(cases);
}

// DATALENGTH counts a number's type's bytes; ISNULL is of its first argument's type.
TEST_F(NumberText, NumberLengthsFollowTheirTypes)
{
    const ServerAnswer cases[] = {
        {"SELECT DATALENGTH(ISNULL(CAST(NULL AS int), 1))", 4},
        {"SELECT DATALENGTH(isnull(cast(null as smallint), 7))", 2},
        {"SELECT DATALENGTH(s) FROM Num", 2},
        {"SELECT DATALENGTH(t) FROM Num", 1},
        {"SELECT DATALENGTH(ISNULL(d, 0)) FROM Num", 9},
        {"SELECT DATALENGTH(CAST(1 AS smallmoney))", 4},
        {"SELECT DATALENGTH(1)", 4},
        {"DECLARE @n smallint SELECT DATALENGTH(ISNULL(@n, 1))", 2},
        {"DECLARE @c varchar(3) SELECT ISNULL(@c, 'abcdef')", "abc"},
        {"declare @c varchar(3); select isnull( @c ,'abcdef')+'|'", "abc|"},
    };
    expectAnswers(cases);
}

// A datetime default written as int arithmetic is that int converted: (((1)/(1))/(1901)) is 0, 1900-01-01.
TEST_F(NumberText, DateDefaultOfIntArithmetic)
{
    const ServerAnswer cases[] = {
        {"CREATE TABLE Fechas (id int, alta datetime DEFAULT (((1)/(1))/(1901)), baja datetime)"},
        {"ALTER TABLE [dbo].[Fechas] ADD CONSTRAINT [DF_Fechas_baja] DEFAULT (((1)/(1))/(1901)) FOR [baja]"},
        {"INSERT INTO Fechas (id) VALUES (1)"},
        {"SELECT CONVERT(varchar(23), alta, 121) FROM Fechas", "1900-01-01 00:00:00.000"},
        {"SELECT CONVERT(varchar(23), baja, 121) FROM Fechas", "1900-01-01 00:00:00.000"},
        {"CREATE TABLE Fechas2 (id int, alta datetime DEFAULT ((2)*(3)-(1)))"},
        {"INSERT INTO Fechas2 (id) VALUES (1)"},
        {"SELECT CONVERT(varchar(23), alta, 121) FROM Fechas2", "1900-01-06 00:00:00.000"},
    };
    runAnswers(cases);
}

// TOP n WITH TIES returns every row tied with the last one by the ORDER BY.
TEST_F(NumberText, TopWithTies)
{
    ok("CREATE TABLE Ranking (id int, puntos int, nombre varchar(10))");
    ok("INSERT INTO Ranking VALUES (1, 10, 'a'), (2, 10, 'b'), (3, 20, 'c'), (4, 5, 'd')");
    EXPECT_EQ(column("SELECT TOP 1 WITH TIES x FROM (SELECT 1 AS x UNION ALL SELECT 1 UNION ALL SELECT 2) q "
                     "ORDER BY x"),
              QStringLiteral("1,1"));
    EXPECT_EQ(
        column("select top (2) with ties [id] from [dbo].[Ranking] r where r.id > 0 order by r.puntos desc"),
        QStringLiteral("3,1,2"));
    EXPECT_EQ(column("SELECT COUNT(*) FROM (SELECT TOP 2 WITH TIES id FROM Ranking ORDER BY puntos DESC) s"),
              QStringLiteral("3"));
    EXPECT_EQ(column("SELECT COUNT(*) FROM (SELECT TOP 1 WITH TIES puntos FROM Ranking GROUP BY puntos "
                     "ORDER BY COUNT(*)) s"),
              QStringLiteral("2"));
}
