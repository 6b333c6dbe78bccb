#include "Fixture.h"

// Amounts no double holds (money's limits, 18 to 38 digits) computed, summed, rounded and converted exactly
// as SQL Server does, read back as text so every digit is checked.
class WideArithmetic : public DialectTest {
protected:
    void SetUp() override
    {
        DialectTest::SetUp();
        ok("CREATE TABLE W (id int, d decimal(18,4), r decimal(12,5), m money, i int, b bigint, f float)");
        ok("INSERT INTO W VALUES (1, 99999999.99, 9999.99999, 7, 7, 7, 0.5)");
        ok("INSERT INTO W VALUES (2, 12345.6789, 0.00001, 0.5, 2147483647, 9223372036854775807, 2.5)");
        // digits written as texts, converted where they are used
        ok("CREATE TABLE T (g int, s varchar(60))");
        ok("INSERT INTO T VALUES (1, '922337203685477.0000'), (1, '0.5807'), (2, '922337203685477.5807'), "
           "(2, '0.0001'), (3, '1234567890123456789012345678.9012345678'), (3, '-0.9012345678'), "
           "(3, '1')");
    }
};

// Values no double holds, written once: money's ends, decimal(18,4)'s and 38 digits.
#define MONEY_TOP "CAST('922337203685477.5807' AS money)"
#define MONEY_BOTTOM "CAST('-922337203685477.5808' AS money)"
#define D18 "CAST('99999999999999.9999' AS decimal(18,4))"
#define D38 "CAST('1234567890123456789012345678.9012345678' AS decimal(38,10))"
#define N38 "CAST('99999999999999999999999999999999999999' AS decimal(38,0))"

TEST_F(WideArithmetic, OperatorsAreExactToEveryDigit)
{
    const QVariant fails;
    const ServerAnswer cases[] = {
        // money keeps its four places to its limits, and overflows past them
        {"SELECT CONVERT(varchar(50), " MONEY_TOP " + 0, 2)", "922337203685477.5807"},
        {"SELECT CONVERT(varchar(50), " MONEY_TOP " - 1, 2)", "922337203685476.5807"},
        {"SELECT CONVERT(varchar(50), " MONEY_BOTTOM " + 1, 2)", "-922337203685476.5808"},
        {"SELECT CONVERT(varchar(50), " MONEY_TOP " / 2, 2)", "461168601842738.7904"},
        {"SELECT CONVERT(varchar(50), " MONEY_TOP " - m, 2) FROM W WHERE id = 1", "922337203685470.5807"},
        {"SELECT " MONEY_TOP " + 1", fails, 8115},
        {"SELECT " MONEY_TOP " + m FROM W WHERE id = 2", fails, 8115},
        {"SELECT " MONEY_BOTTOM " - 1", fails, 8115},
        {"SELECT " MONEY_TOP " * 2", fails, 8115},
        // a decimal beside money is a decimal: no money overflow, the decimal's scale
        {"SELECT CAST(" MONEY_TOP " + d AS varchar(50)) FROM W WHERE id = 2", "922337203697823.2596"},
        {"SELECT CAST(" MONEY_TOP " * r AS varchar(50)) FROM W WHERE id = 2", "9223372036.854775807"},
        {"SELECT CAST(" MONEY_TOP " * 1.0 AS varchar(50))", "922337203685477.58070"},
        {"SELECT CAST(d - " MONEY_TOP " AS varchar(50)) FROM W WHERE id = 2", "-922337203673131.9018"},
        {"SELECT CAST(" MONEY_TOP " / 1.0 AS varchar(50))", "922337203685477.5807000"},
        // decimals past a double's digits
        {"SELECT CAST(9999999999.99 * 99.999 AS varchar(50))", "999989999999.00001"},
        {"SELECT CAST(d * 10000000000 AS varchar(50)) FROM W WHERE id = 1", "999999999900000000.0000"},
        {"SELECT CAST(" D18 " * 10000000000 AS varchar(50))", "999999999999999999000000.0000"},
        {"SELECT CAST(" D18 " + 0.0001 AS varchar(50))", "100000000000000.0000"},
        {"SELECT CAST(" D18 " - d AS varchar(50)) FROM W WHERE id = 2", "99999999987654.3210"},
        {"SELECT CAST(" D38 " * 2 AS varchar(60))", "2469135780246913578024691357.80246914"},
        {"SELECT CAST(" D38 " + " D38 " AS varchar(60))", "2469135780246913578024691357.802469136"},
        {"SELECT CAST(" D38 " / 2 AS varchar(60))", "617283945061728394506172839.4506172839"},
        {"SELECT CAST(" D38 " % 7 AS varchar(60))", "4.9012345678"},
        {"SELECT CAST(" N38 " - 1 AS varchar(60))", "99999999999999999999999999999999999998"},
        {"SELECT " N38 " + 1", fails, 8115},
        {"SELECT " N38 " * 10", fails, 8115},
        {"SELECT " D38 " / 0", fails, 8134},
        // int and bigint beside decimals are decimals
        {"SELECT CAST(i * CAST('1234567890123.4567' AS decimal(17,4)) AS varchar(50)) FROM W WHERE id = 2",
         "2651214355151416074362.5849"},
        {"SELECT CAST(b + 0.5 AS varchar(50)) FROM W WHERE id = 2", "9223372036854775807.5"},
        {"SELECT CAST(b * 10.0 AS varchar(50)) FROM W WHERE id = 2", "92233720368547758070.0"},
        {"SELECT CAST(CAST(b AS decimal(19,0)) * b AS varchar(50)) FROM W WHERE id = 2",
         "85070591730234615847396907784232501249"},
        {"SELECT CAST(b - " D18 " AS varchar(50)) FROM W WHERE id = 2", "9223272036854775807.0001"},
        {"SELECT b * 10 FROM W WHERE id = 2", fails, 8115},
        // float above decimal: the wide value's double
        {"SELECT f * " D18 " FROM W WHERE id = 1", 50000000000000.0},
        {"SELECT " D38 " - f FROM W WHERE id = 1", 1.2345678901234568e27},
        // a value of no known type beside a wide one
        {"SELECT CAST(x * 3 AS varchar(50)) FROM (SELECT CAST('12345678901234567.89' AS decimal(20,2)) AS x) "
         "q",
         "37037036703703703.67"},
    };
    expectAnswers(cases);
}

// Stored values at their types' ends beside each other in every operator: decimal beside money is a
// decimal, bigint beside decimal a decimal.
TEST_F(WideArithmetic, StoredEndsInEveryOperator)
{
    ok("CREATE TABLE S (m money, d decimal(19,4), x decimal(38,10), b bigint, i int)");
    ok("INSERT INTO S VALUES (922337203685477.5807, 99999999999999.9999, "
       "1234567890123456789012345678.9012345678, 9223372036854775807, 2147483647)");
    const QVariant fails;
    const ServerAnswer cases[] = {
        {"SELECT CAST(m + d AS varchar(60)) FROM S", "1022337203685477.5806"},
        {"SELECT CAST(m - d AS varchar(60)) FROM S", "822337203685477.5808"},
        {"SELECT CAST(m * d AS varchar(60)) FROM S", "92233720368547757977766279631.4522419"},
        {"SELECT CAST(m / d AS varchar(60)) FROM S", "9.2233720368547758162"},
        {"SELECT CAST(m % d AS varchar(60)) FROM S", "22337203685477.5816"},
        {"SELECT CAST(b + x AS varchar(60)) FROM S", "1234567899346828825867121485.901234568"},
        {"SELECT CAST(x - b AS varchar(60)) FROM S", "1234567880900084752157569871.901234568"},
        {"SELECT CAST(d * b AS varchar(60)) FROM S", "922337203685477579777662796314522.4193"},
        {"SELECT CAST(x / b AS varchar(60)) FROM S", "133852118.8552697383"},
        {"SELECT x * i FROM S", fails, 8115},
        {"SELECT m + m FROM S", fails, 8115},
        {"SELECT CAST(-m AS varchar(60)) FROM S", "-922337203685477.58"},
        {"SELECT CAST(-x + x AS varchar(60)) FROM S", "0.000000000"},
        {"SELECT CAST(- -x AS varchar(60)) FROM S", "1234567890123456789012345678.9012345678"},
        {"SELECT CAST(-(-(-d)) AS varchar(60)) FROM S", "-99999999999999.9999"},
        {"SELECT CAST(SUM(m - 1) AS varchar(60)) FROM S", "922337203685476.58"},
        {"SELECT CAST(ROUND(x, -27) AS varchar(60)) FROM S", "1000000000000000000000000000.0000000000"},
        {"SELECT CAST(CAST(x AS decimal(38,2)) AS varchar(60)) FROM S", "1234567890123456789012345678.90"},
        {"SELECT m FROM S WHERE m - 0.5807 = 922337203685477", "922337203685477.5807"},
    };
    expectAnswers(cases);
}

// Stored amounts summed by their columns' types: money to its limit and no further, 38 digits exactly.
TEST_F(WideArithmetic, StoredColumnsSumToTheirLimits)
{
    ok("CREATE TABLE P (g int, m money, x decimal(38,10))");
    ok("INSERT INTO P VALUES (1, 922337203685477, 1234567890123456789012345678.9012345678), "
       "(1, 0.5807, -0.9012345678), (2, 922337203685477.5807, 1), (2, 0.0001, NULL)");
    const QVariant fails;
    const ServerAnswer cases[] = {
        {"SELECT CONVERT(varchar(50), SUM(m), 2) FROM P WHERE g = 1", "922337203685477.5807"},
        {"SELECT CAST(SUM(x) AS varchar(60)) FROM P WHERE g = 1", "1234567890123456789012345678.0000000000"},
        {"SELECT CAST(AVG(x) AS varchar(60)) FROM P WHERE g = 1", "617283945061728394506172839.0000000000"},
        {"SELECT CONVERT(varchar(50), AVG(m), 2) FROM P WHERE g = 2", "461168601842738.7904"},
        {"SELECT CONVERT(varchar(50), SUM(p.m - 1), 2) FROM P p WHERE p.g = 1", "922337203685475.5807"},
        {"SELECT SUM(m) FROM P WHERE g = 2", fails, 8115},
        {"SELECT SUM(m) FROM P", fails, 8115},
    };
    expectAnswers(cases);
}

// A variable of a batch holding a wide value computes with it as a column does.
TEST_F(WideArithmetic, VariablesComputeExactly)
{
    const ServerAnswer cases[] = {
        {"DECLARE @m money = 922337203685477.5807; SELECT CONVERT(varchar(50), @m - 1, 2)",
         "922337203685476.5807"},
        {"DECLARE @x decimal(38,10) = 1234567890123456789012345678.9012345678; SET @x = -@x / 2; "
         "SELECT CAST(@x AS varchar(60))",
         "-617283945061728394506172839.4506172839"},
        {"DECLARE @d decimal(20,2) = 0; SET @d = @d + 12345678901234567.89; SET @d = @d * 2; "
         "SELECT CAST(@d AS varchar(60))",
         "24691357802469135.78"},
    };
    expectAnswers(cases);
}

TEST_F(WideArithmetic, AggregatesSumEveryDigit)
{
    const QVariant fails;
    const ServerAnswer cases[] = {
        {"SELECT CAST(SUM(d * r) AS varchar(50)) FROM W", "999999998900.123456889"},
        {"SELECT CAST(SUM(d * 10000000000) AS varchar(50)) FROM W", "1000123456689000000.0000"},
        {"SELECT CONVERT(varchar(50), SUM(CAST(s AS money)), 2) FROM T WHERE g = 1", "922337203685477.5807"},
        {"SELECT SUM(CAST(s AS money)) FROM T WHERE g = 2", fails, 8115},
        {"SELECT CAST(SUM(CAST(s AS decimal(38,10))) AS varchar(60)) FROM T WHERE g = 3",
         "1234567890123456789012345679.0000000000"},
        {"SELECT CAST(SUM(CAST(s AS decimal(19,4))) AS varchar(60)) FROM T WHERE g = 2",
         "922337203685477.5808"},
        {"SELECT CAST(AVG(CAST(s AS decimal(19,4))) AS varchar(60)) FROM T WHERE g = 2",
         "461168601842738.790400"},
        {"SELECT CAST(SUM(CAST(s AS decimal(19,4))) OVER () AS varchar(60)) FROM T WHERE g = 2",
         "922337203685477.5808"},
        {"SELECT COUNT(*) FROM (SELECT AVG(CAST(s AS decimal(19,4))) OVER () AS a FROM T WHERE g = 2) q "
         "WHERE a = CAST('461168601842738.7904' AS decimal(19,4))",
         2},
        {"SELECT CAST(AVG(x) AS varchar(60)) FROM (SELECT CAST(s AS decimal(19,4)) AS x FROM T WHERE g = 2) "
         "q",
         "461168601842738.7904"},
    };
    expectAnswers(cases);
}

TEST_F(WideArithmetic, FunctionsKeepTheDigitsOfTheirType)
{
    const QVariant fails;
    const ServerAnswer cases[] = {
        {"SELECT CAST(ABS(-" D38 ") AS varchar(60))", "1234567890123456789012345678.9012345678"},
        {"SELECT CAST(ABS(" MONEY_BOTTOM " + 1) AS varchar(60))", "922337203685476.58"},
        {"SELECT CAST(ROUND(" D38 ", 2) AS varchar(60))", "1234567890123456789012345678.9000000000"},
        {"SELECT CAST(ROUND(" D38 ", 3, 1) AS varchar(60))", "1234567890123456789012345678.9010000000"},
        {"SELECT CAST(ROUND(" D38 ", -3) AS varchar(60))", "1234567890123456789012346000.0000000000"},
        {"SELECT CAST(CEILING(" D38 ") AS varchar(60))", "1234567890123456789012345679"},
        {"SELECT CAST(FLOOR(-" D38 ") AS varchar(60))", "-1234567890123456789012345679"},
        {"SELECT CAST(FLOOR(" D18 ") AS varchar(60))", "99999999999999"},
        {"SELECT CAST(POWER(CAST('12345678901.23' AS decimal(20,2)), 2) AS varchar(60))",
         "152415787532275580095.51"},
        {"SELECT POWER(" N38 ", 2)", fails, 8115},
        {"SELECT SIGN(-" D38 ")", -1},
        {"SELECT CAST(ISNULL(" D38 ", 0) AS varchar(60))", "1234567890123456789012345678.9012345678"},
        {"SELECT CAST(COALESCE(NULL, " D18 ") AS varchar(60))", "99999999999999.9999"},
        {"SELECT STR(" D18 ", 25, 4)", "     100000000000000.0000"},
        {"SELECT ISNUMERIC(" D38 ")", 1},
    };
    expectAnswers(cases);
}

TEST_F(WideArithmetic, ConversionsAreExactToThirtyEightDigits)
{
    const QVariant fails;
    const ServerAnswer cases[] = {
        {"SELECT CAST(CAST('12345678901234567.89' AS decimal(20,2)) AS varchar(50))", "12345678901234567.89"},
        {"SELECT CAST(CAST('12345678901234567890123456789' AS decimal(38,0)) AS varchar(50))",
         "12345678901234567890123456789"},
        {"SELECT CAST(CAST(' -12345678901234567.895 ' AS numeric(20,2)) AS varchar(50))",
         "-12345678901234567.90"},
        {"SELECT CAST('123456789012345678901' AS decimal(20,0))", fails, 8115},
        {"SELECT CAST(CAST(12345678901234567.89 AS decimal(20,2)) AS varchar(50))", "12345678901234567.89"},
        {"SELECT CAST(CAST(12345678901234567890123456789 AS decimal(38,0)) AS varchar(50))",
         "12345678901234567890123456789"},
        {"SELECT CAST(CAST(-12345678901234567890.123 AS decimal(22,2)) AS varchar(50))",
         "-12345678901234567890.12"},
        {"SELECT CAST(12345678901234567890123456789 AS decimal(28,0))", fails, 8115},
        {"SELECT CAST(CAST(" D38 " AS decimal(38,2)) AS varchar(60))", "1234567890123456789012345678.90"},
        {"SELECT CAST(CAST(" D38 " AS decimal(30,2)) AS varchar(60))", "1234567890123456789012345678.90"},
        {"SELECT CAST(" D38 " AS decimal(29,2))", fails, 8115},
        {"SELECT CONVERT(varchar(50), CAST(" D18 " AS money), 2)", "99999999999999.9999"},
        {"SELECT CAST('922337203685477.5808' AS money)", fails, 8115},
        {"SELECT CAST(" MONEY_TOP " AS smallmoney)", fails, 8115},
        {"SELECT CAST(" D38 " AS money)", fails, 8115},
        // a wide value's text: money's styles, a decimal at its scale, 8115 when it does not fit
        {"SELECT CAST(" MONEY_TOP " AS varchar(50))", "922337203685477.58"},
        {"SELECT CONVERT(varchar(50), " MONEY_TOP ", 1)", "922,337,203,685,477.58"},
        {"SELECT CONVERT(nvarchar(50), " MONEY_BOTTOM ", 2)", "-922337203685477.5808"},
        {"SELECT CAST(" D18 " AS nvarchar(30))", "99999999999999.9999"},
        {"SELECT CAST(CAST('100000000000000000' AS decimal(20,2)) AS varchar(30))", "100000000000000000.00"},
        {"SELECT CAST(" D38 " AS varchar(20))", fails, 8115},
        // integers: toward zero, 8115 past the type
        {"SELECT CAST(CAST('-12345678901234567.89' AS decimal(20,2)) AS bigint)", -12345678901234567LL},
        {"SELECT CAST(" D18 " AS bigint)", 99999999999999LL},
        {"SELECT CAST(" D38 " AS bigint)", fails, 8115},
        {"SELECT CAST(" D18 " AS int)", fails, 8115},
        // float: the nearest double
        {"SELECT CAST(" D18 " AS float)", 100000000000000.0},
        {"SELECT CAST(" MONEY_TOP " AS float)", 922337203685477.6},
    };
    expectAnswers(cases);
}

#undef MONEY_TOP
#undef MONEY_BOTTOM
#undef D18
#undef D38
#undef N38
