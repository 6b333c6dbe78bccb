// Variables, parameters and function results hold their declared types: the operators compute in them, a
// conversion to text shows them, an assignment converts into them as the server does, and a value written
// from one into a column goes through the column's own rule. SQL Server's answers.

#include "Fixture.h"

#include <QSqlQuery>

namespace {

class TypedVariables : public DialectTest {};

// Each batch on its own; the first value of its last result, or the error it ends with.
TEST_F(TypedVariables, OperatorsComputeInTheDeclaredType)
{
    const ServerAnswer cases[] = {
        {"DECLARE @m money = 10 SELECT CONVERT(varchar, @m / 3, 2)", "3.3333"},
        {"declare @m MONEY set @m=10 select @m/3", 3.3333},
        {"DECLARE @m money SELECT @m = 10 SELECT CONVERT(varchar, @m*2/3, 2)", "6.6667"},
        {"DECLARE @m [money] = 10 /* importe */ SELECT CONVERT(varchar,@m/*x*/ / 3,2)", "3.3333"},
        {"DECLARE @s smallmoney = 10 SELECT CONVERT(varchar, @s / 3, 2)", "3.3333"},
        {"DECLARE @m money = 10, @q int = 3 SELECT @m / @q", 3.3333},
        {"DECLARE @m money = 10 SELECT CAST(@m AS varchar(20))", "10.00"},
        {"DECLARE @m money = 3.3333, @p decimal(5,2) = 0.10 SELECT CONVERT(varchar(40), @m * @p)",
         "0.333330"},
        {"DECLARE @d decimal(10,2) = 10 SELECT CONVERT(varchar(40), @d / 3)", "3.333333"},
        {"DECLARE @d decimal(10,2) = 10, @i int = 3 SELECT CONVERT(varchar(40), @d / @i)", "3.3333333333333"},
        {"DECLARE @p decimal(10,2) = 12.5, @q int = 3 SELECT CONVERT(varchar(40), @p * @q)", "37.50"},
        {"DECLARE @d decimal(10,3) = 2 SELECT CAST(@d AS varchar(20))", "2.000"},
        {"DECLARE @n numeric(12,4) = 1\nSELECT CONVERT(varchar(40), @n / 8)", "0.125000"},
        {"DECLARE @i int = 2147483647 SELECT @i + 1", QVariant(), 8115},
        {"DECLARE @i int = 65536 SELECT @i * @i", QVariant(), 8115},
        {"DECLARE @f float = 10 SELECT @f / 4", 2.5},
    };
    expectAnswers(cases);
}

// SET, SELECT and DECLARE convert into the variable's type by the server's rules.
TEST_F(TypedVariables, AssignmentConvertsIntoTheType)
{
    const ServerAnswer cases[] = {
        {"DECLARE @d decimal(10,2) SET @d = 1 SELECT CONVERT(varchar(20), @d)", "1.00"},
        {"DECLARE @i int SET @i = '7.9'", QVariant(), 245},
        {"DECLARE @m money = 'abc'", QVariant(), 235},
        {"DECLARE @d decimal(10,2) = 'abc'", QVariant(), 8114},
        {"DECLARE @f float = 'abc'", QVariant(), 8114},
        {"DECLARE @m money = '' SELECT @m", 0},
        {"DECLARE @i int = '' SELECT @i", 0},
    };
    expectAnswers(cases);
}

// Procedures (IN and OUTPUT), scalar and table-valued functions and triggers hold their parameters and
// variables in their types; a function's result is of its RETURNS type, NULL when it returns NULL.
TEST_F(TypedVariables, ProceduresFunctionsAndTriggers)
{
    ok("CREATE PROCEDURE tv_tercio @x money, @r money OUTPUT AS SET @r = @x / 3");
    ok("CREATE PROCEDURE tv_iva @base decimal(12,2) AS SELECT CONVERT(varchar(40), @base * 0.21)");
    ok("CREATE FUNCTION dbo.tv_third(@x money) RETURNS money AS BEGIN RETURN @x / 3 END");
    ok("CREATE FUNCTION dbo.tv_share(@x decimal(10,2), @n int) RETURNS decimal(12,4) AS\n"
       "BEGIN\n  RETURN @x / @n\nEND");
    ok("CREATE FUNCTION dbo.tv_nothing() RETURNS money AS BEGIN DECLARE @r money RETURN @r END");
    ok("CREATE FUNCTION dbo.tv_parts(@total money, @n int) RETURNS @t TABLE (parte money) AS\n"
       "BEGIN\n  DECLARE @i int = 0\n  WHILE @i < @n\n  BEGIN\n    INSERT @t VALUES (@total / @n)\n"
       "    SET @i += 1\n  END\n  RETURN\nEND");
    ok("CREATE FUNCTION dbo.tv_inline(@p money) RETURNS TABLE AS RETURN SELECT @p / 3 AS v");
    ok("CREATE TABLE tv_stock (id int PRIMARY KEY, precio money, tercio money)");
    ok("CREATE TRIGGER tv_stock_alta ON tv_stock AFTER INSERT AS\nBEGIN\n  DECLARE @p money\n"
       "  SELECT @p = precio FROM inserted\n"
       "  UPDATE tv_stock SET tercio = @p / 3 WHERE id IN (SELECT id FROM inserted)\nEND");
    ok("INSERT INTO tv_stock (id, precio) VALUES (1, 10)");
    const ServerAnswer cases[] = {
        {"DECLARE @r money EXEC tv_tercio 10, @r OUTPUT SELECT CONVERT(varchar, @r, 2)", "3.3333"},
        {"DECLARE @r money EXEC tv_tercio @r = @r OUTPUT, @x = 20 SELECT @r", 6.6667},
        {"EXEC tv_iva 100", "21.0000"},
        {"SELECT dbo.tv_third(10)", 3.3333},
        {"SELECT dbo.tv_share(10, 3)", 3.3333},
        {"SELECT dbo.tv_nothing()", QVariant()},
        {"SELECT SUM(parte) FROM dbo.tv_parts(10, 3)", 9.9999},
        {"SELECT CONVERT(varchar, v, 2) FROM dbo.tv_inline(10)", "3.3333"},
        {"SELECT tercio FROM tv_stock WHERE id = 1", 3.3333},
    };
    expectAnswers(cases);
}

// A value written into a column from a variable or a parameter is stored by the column's rule, as a literal
// is: converted, rounded to the column's scale, or refused with the statement ending and nothing changed.
TEST_F(TypedVariables, ColumnsTakeVariablesByTheirRule)
{
    ok("CREATE TABLE tv_dest (id int PRIMARY KEY, fecha datetime, n int, c varchar(3), d decimal(10,2), "
       "m money, t varchar(30))");
    ok("INSERT INTO tv_dest VALUES (1, '20200101', 5, 'abc', 1, 1, 'x')");
    ok("CREATE PROCEDURE tv_alta @fecha varchar(20) AS\nBEGIN TRY\n  UPDATE tv_dest SET fecha = @fecha WHERE "
       "id = 1\n"
       "  SELECT 0\nEND TRY\nBEGIN CATCH\n  SELECT ERROR_NUMBER()\nEND CATCH");
    const ServerAnswer cases[] = {
        {"DECLARE @f varchar(20) = 'notadate' UPDATE tv_dest SET fecha = @f", QVariant(), 241},
        {"DECLARE @v varchar(20) = 'x1' UPDATE tv_dest SET n = @v", QVariant(), 245},
        {"DECLARE @x decimal(12,2) = 123456789.5 UPDATE tv_dest SET d = @x", QVariant(), 8115},
        {"DECLARE @x varchar(10) = 'abc' UPDATE tv_dest SET m = @x", QVariant(), 235},
        {"DECLARE @x varchar(20) = 'nofecha' INSERT INTO tv_dest (id, fecha) VALUES (2, @x)", QVariant(),
         241},
        {"DECLARE @x varchar(20) = 'zz' INSERT INTO tv_dest (id, n) SELECT 3, @x", QVariant(), 245},
        // nothing of the failed statements changed the row
        {"SELECT CONVERT(varchar(8), fecha, 112) + '|' + CAST(n AS varchar) + '|' + c + '|' + "
         "CAST(d AS varchar) + '|' + CAST(m AS varchar) + '|' + CAST((SELECT COUNT(*) FROM tv_dest) AS "
         "varchar) "
         "FROM tv_dest",
         "20200101|5|abc|1.00|1.00|1"},
        // the error reaches CATCH
        {"BEGIN TRY DECLARE @f varchar(20) = 'notadate' UPDATE tv_dest SET fecha = @f SELECT 0 END TRY BEGIN "
         "CATCH SELECT ERROR_NUMBER() END CATCH",
         241},
        {"EXEC tv_alta 'notadate'", 241},
        // converted and rounded by the column
        {"DECLARE @x decimal(10,3) = 1.005 UPDATE tv_dest SET d = @x SELECT COUNT(*) FROM tv_dest WHERE d = "
         "1.01",
         1},
        {"DECLARE @x float = 7.9 UPDATE tv_dest SET n = @x SELECT n FROM tv_dest", 7},
        {"DECLARE @x varchar(10) = '12.345678' UPDATE tv_dest SET m = @x SELECT m FROM tv_dest", 12.3457},
        {"DECLARE @x int = 1 UPDATE tv_dest SET fecha = @x SELECT CONVERT(varchar(8), fecha, 112) FROM "
         "tv_dest",
         "19000102"},
        // a date or an amount into a text column is its text
        {"DECLARE @d datetime = '20200101' UPDATE tv_dest SET t = @d SELECT t FROM tv_dest",
         "Ene  1 2020 12:00AM"},
        {"DECLARE @m money = 10 UPDATE tv_dest SET t = @m SELECT t FROM tv_dest", "10.00"},
        {"DECLARE @x decimal(10,3) = 2 INSERT INTO tv_dest (id, t) VALUES (4, @x) SELECT t FROM tv_dest "
         "WHERE id = 4",
         "2.000"},
    };
    expectAnswers(cases);
}

// PRINT of a date or an amount shows its conversion to text, in the session's language.
TEST_F(TypedVariables, PrintShowsTheConversionToText)
{
    ok("CREATE PROCEDURE tv_muestra @m money, @d datetime AS BEGIN PRINT @m PRINT @d END");
    struct Case {
        const char* tsql;
        const char* printed;
    };
    const Case cases[] = {
        {"DECLARE @d datetime = '20200101' PRINT @d", "Ene  1 2020 12:00AM"},
        {"DECLARE @m money = 1.5\nPRINT @m", "1.50"},
        {"DECLARE @x decimal(10,3) = 1.5 PRINT @x", "1.500"},
        {"DECLARE @d smalldatetime = '20201231 23:59' PRINT @d", "Dic 31 2020 11:59PM"},
        {"EXEC tv_muestra 2.5, '20200315 13:30'", "2.50|Mar 15 2020  1:30PM"},
        // an expression converts as its type does, by the same rule as CONVERT's style 0
        {"DECLARE @m money = 1.5\nPRINT @m*2", "3.00"},
        {"declare @n decimal(9,2)=2.5 print @n+1", "3.50"},
        {"DECLARE @d datetime='20200101' PRINT @d+1", "Ene  2 2020 12:00AM"},
        {"DECLARE @f float = 1234567.891 PRINT @f", "1.23457e+006"},
        {"DECLARE @m money = 1.5 PRINT (@m)", "1.50"},
        {"DECLARE @m money = 1.5 PRINT /* importe */ ( @m )", "1.50"},
        {"declare @i int = 41 print @i+1", "42"},
        {"DECLARE @t varchar(10) = 'uno' PRINT @t + 'dos'", "unodos"},
        {"PRINT N'tres'", "tres"},
        {"print 1.5*2", "3.0"},
    };
    for (const Case& c : cases) {
        const auto r = tsql_->execute(QString::fromUtf8(c.tsql));
        ASSERT_TRUE(r.ok) << c.tsql << " -> " << r.error.description.toStdString();
        QStringList printed;
        for (const dialect::SqlError& m : r.messages)
            printed << m.description;
        EXPECT_EQ(printed.join(QLatin1Char('|')).toStdString(), c.printed) << c.tsql;
    }
}

// A variable alone in a select list is of its declared type, as a column is.
TEST_F(TypedVariables, ASelectedVariableIsOfItsType)
{
    const auto r = tsql_->execute("DECLARE @d datetime = '20200101', @m money = 2 SELECT @d, @m");
    ASSERT_TRUE(r.ok) << r.error.description.toStdString();
    ASSERT_EQ(r.rowColumns.size(), 2u);
    EXPECT_EQ(r.rowColumns[0].type.toStdString(), "datetime");
    EXPECT_EQ(r.rowColumns[1].type.toStdString(), "money");
}

// A short binary literal compared with a variable or parameter declared binary, or given to one, is its
// bytes, as beside a binary column; beside an integer it is still the integer. binary(n) pads, and both cut
// to their length.
TEST_F(TypedVariables, ABinaryLiteralMeetingABinaryVariableIsItsBytes)
{
    ok("CREATE PROCEDURE dbo.pHuella @h varbinary(4) AS\nIF @h=0x0A0B SELECT 'igual' ELSE SELECT 'distinta'");
    ok("CREATE PROCEDURE dbo.pEntero @i int AS SELECT @i");
    const BatchAnswer batches[] = {
        {"DECLARE @b varbinary(8)=0x00FF4100 SELECT CASE WHEN @b=0x00FF4100 THEN 1 ELSE 0 END", "1"},
        {"declare @b VARBINARY(8) = 0x00FF4100\nIF @b=0x00ff4100 SELECT 'si' ELSE SELECT 'no'", "si"},
        {"DECLARE @b varbinary(8)=0x00FF4100 SELECT COUNT(*) FROM (SELECT 1 AS x UNION ALL SELECT 2) [t] "
         "WHERE @b=0x00FF4100",
         "2"},
        {"DECLARE @b varbinary(8)=0x00FF4100 SELECT CASE WHEN 0x00FF4100/*b*/=/*c*/@b THEN 1 ELSE 0 END", "1"},
        {"DECLARE @b varbinary(8)=0x00FF4100 SELECT CASE WHEN @b<>0x00FF4100 THEN 1 ELSE 0 END", "0"},
        {"DECLARE @b varbinary(8)=0x00FF4100 SELECT CASE WHEN @b<0x01 THEN 1 ELSE 0 END", "1"},
        {"DECLARE @b varbinary(8)=0x00FF4100 SELECT CASE WHEN @b > 0x01 THEN 1 ELSE 0 END", "0"},
        {"DECLARE @b varbinary(8)=0x00FF4100 SELECT CASE WHEN @b IN (0x01,0x00FF4100) THEN 1 ELSE 0 END", "1"},
        {"DECLARE @b varbinary(8)=0x00FF4100 SELECT CASE WHEN @b NOT IN (0x01, 0x00FF4100) THEN 1 ELSE 0 END",
         "0"},
        {"DECLARE @b varbinary(8)=0x00FF4100 SELECT CASE WHEN @b BETWEEN 0x00 AND 0x01 THEN 1 ELSE 0 END", "1"},
        {"DECLARE @b varbinary(8)=0x00FF4100 SELECT CASE @b WHEN 0x01 THEN 'uno' WHEN 0x00FF4100 THEN 'dos' "
         "ELSE 'otro' END",
         "dos"},
        {"DECLARE @b varbinary(8)=0x00FF4100, @i int=65 SELECT CASE @b WHEN 0x01 THEN 'uno' WHEN 0x00FF4100 "
         "THEN CASE @i WHEN 0x41 THEN 'A' END END",
         "A"},
        {"DECLARE @c binary(4)=0x41 SELECT CASE WHEN @c=0x41000000 THEN 1 ELSE 0 END", "1"},
        {"DECLARE @i int=65 SELECT CASE WHEN @i=0x41 THEN 1 ELSE 0 END", "1"},
        {"EXEC sp_executesql N'SELECT CASE WHEN @p=0x0A0B THEN 1 ELSE 0 END', N'@p varbinary(4)', @p=0x0A0B",
         "1"},
        {"EXEC dbo.pHuella 0x0A0B", "igual"},
        {"exec dbo.pHuella @h=0x0a0b", "igual"},
        {"EXEC dbo.pEntero 0x0100", "256"},
        {"DECLARE @c binary(4)=0x41 SELECT DATALENGTH(@c)", "4"},
        {"DECLARE @v varbinary(2)=0x0A0B0C SELECT DATALENGTH(@v)", "2"},
    };
    runBatches(batches);
}

// A binary value held by a character variable, parameter or function result is its bytes as that type's
// characters: a varchar's one to a byte in the server's code page, an nvarchar's two; converted back it is
// the same bytes, every one of the 256, and compared with them it is equal.
TEST_F(TypedVariables, ABinaryValueThroughATextKeepsItsBytes)
{
    ok("CREATE FUNCTION dbo.fBytes() RETURNS varchar(10) AS BEGIN RETURN 0x41E9 END");
    ok("create function [dbo].[fClave](@p varchar(50)) returns varchar(50) as\nbegin\n  declare @h "
       "varchar(50)\n  set @h=hashbytes('SHA1',@p)\n  return @h\nend");
    ok("CREATE PROCEDURE dbo.pLargo @v varchar(40), @l int OUTPUT AS SET @l = DATALENGTH(@v)");
    const BuiltBatch batches[] = {
        {QStringLiteral("DECLARE @v varchar(255) = HASHBYTES('SHA1', 'abc') SELECT DATALENGTH(@v)"), "20"},
        {QStringLiteral("DECLARE @v varchar(255) = HASHBYTES('SHA1', 'abc')\nSELECT CASE WHEN "
                        "CONVERT(varbinary(255),@v)=HASHBYTES('SHA1','abc') THEN 1 ELSE 0 END"),
         "1"},
        {QStringLiteral("SELECT dbo.fBytes()"), "A\u00e9"},
        {QStringLiteral("SELECT CONVERT(varchar(20), CONVERT(varbinary(10), dbo.fBytes()), 1)"), "0x41E9"},
        {QStringLiteral("SELECT DATALENGTH(CONVERT(varbinary(50), dbo.fClave('secreto')))"), "20"},
        {QStringLiteral("SELECT CASE WHEN CONVERT(varbinary(50), dbo.fClave('secreto'))=HASHBYTES('SHA1', "
                        "'secreto') THEN 1 ELSE 0 END"),
         "1"},
        {QStringLiteral("DECLARE @l int EXEC dbo.pLargo 0x00FF8190, @l OUTPUT SELECT @l"), "4"},
        {QStringLiteral(
             "DECLARE @n nvarchar(10) = 0x41004200 SELECT @n+'/'+CAST(DATALENGTH(@n) AS varchar(5))"),
         "AB/4"},
        {QStringLiteral("SELECT CONVERT(varchar(5), 0x80414243)"), "\u20acABC"},
        // compared with the binary it holds, the binary converts to the text's type
        {QStringLiteral("DECLARE @v varchar(255) = HASHBYTES('SHA1','abc'); SELECT CASE WHEN "
                        "@v=HASHBYTES('SHA1','abc') THEN 1 ELSE 0 END"),
         "1"},
        {QStringLiteral("declare @v varchar(255)=hashbytes('SHA1','abc')\nselect case when hashbytes('SHA1', "
                        "'abc') /* huella */ = @v then 1 else 0 end"),
         "1"},
        {QStringLiteral("DECLARE @v varchar(255) = HASHBYTES('SHA1','abc') SELECT CASE WHEN @v <> "
                        "HASHBYTES('SHA1','abd') THEN 1 ELSE 0 END"),
         "1"},
        {QStringLiteral("DECLARE @n nvarchar(255) = HASHBYTES('SHA1','abcd') SELECT CASE WHEN "
                        "HASHBYTES('SHA1','abcd')=@n THEN 1 ELSE 0 END"),
         "1"},
        {QStringLiteral("DECLARE @v varchar(10) = 0x41E9 SELECT CASE WHEN @v = CONVERT(varbinary(10), 'A\u00e9') "
                        "THEN 1 ELSE 0 END"),
         "1"},
        // a binary literal beside a binary value is its bytes
        {QStringLiteral("SELECT CASE WHEN 0x41=CONVERT(varbinary, 'A') THEN 1 ELSE 0 END"), "1"},
        {QStringLiteral("SELECT CASE WHEN CAST('AB' AS varbinary(2))=0x4142 THEN 1 ELSE 0 END"), "1"},
        {QStringLiteral("SELECT CASE WHEN HASHBYTES('MD5','')=0xD41D8CD98F00B204E9800998ECF8427E THEN 1 ELSE 0 "
                        "END"),
         "1"},
        {QStringLiteral("SELECT CASE WHEN 0x4143 > CONVERT(varbinary(2), 'AB') THEN 1 ELSE 0 END"), "1"},
    };
    runBatches(batches);
}

// DATALENGTH counts a function's result in its type: a schema function's RETURNS type, a text function's
// argument's type (a varchar one byte a character, an nvarchar two), a trimmed char by its characters.
TEST_F(TypedVariables, AFunctionsResultIsCountedInItsType)
{
    ok("CREATE FUNCTION dbo.fCorto() RETURNS varchar(20) AS BEGIN RETURN 'abc' END");
    ok("CREATE FUNCTION [dbo].[fAncho]() RETURNS nvarchar(20) AS BEGIN RETURN N'abc' END");
    ok("CREATE TABLE dbo.tTextos (v varchar(10), n nvarchar(10), c char(5))");
    ok("INSERT INTO dbo.tTextos VALUES ('xy', N'xy', 'ab')");
    const BatchAnswer batches[] = {
        {"SELECT DATALENGTH(dbo.fCorto())", "3"},
        {"select datalength([dbo].[fCorto]())", "3"},
        {"SELECT DATALENGTH(dbo.fAncho())", "6"},
        {"SELECT DATALENGTH(UPPER(v)) FROM tTextos", "2"},
        {"SELECT DATALENGTH(LEFT(v,1)) FROM tTextos", "1"},
        {"SELECT DATALENGTH( REPLACE(v,'x','zz') ) FROM dbo.tTextos", "3"},
        {"SELECT DATALENGTH(LTRIM(RTRIM([v]))) FROM [dbo].[tTextos]", "2"},
        {"SELECT DATALENGTH(SUBSTRING(n,1,1)) FROM tTextos", "2"},
        {"SELECT DATALENGTH(lower(n)) FROM tTextos", "4"},
        {"SELECT DATALENGTH(RTRIM(c)) FROM tTextos", "2"},
        {"SELECT DATALENGTH(c) FROM tTextos", "5"},
        {"SELECT DATALENGTH(UPPER('abc'))", "3"},
        {"SELECT DATALENGTH(UPPER(N'abc'))", "6"},
        {"SELECT DATALENGTH(ISNULL(dbo.fCorto(), ''))", "3"},
        {"SELECT DATALENGTH(dbo.fCorto() + 'x')", "4"},
        {"SELECT DATALENGTH(dbo.fAncho() + 'x')", "8"},
        {"SELECT DATALENGTH(CONCAT(v, 'a')) FROM tTextos", "3"},
        {"SELECT DATALENGTH(v + '-' + v) FROM tTextos", "5"},
        {"SELECT DATALENGTH(n + 'a') FROM tTextos", "6"},
        {"SELECT DATALENGTH(v + N'a') FROM tTextos", "6"},
        {"DECLARE @s varchar(20) = 'hola' SELECT DATALENGTH(UPPER(@s))", "4"},
    };
    runBatches(batches);
}

TEST_F(TypedVariables, EveryByteGoesThroughATextAndBack)
{
    QString every;
    for (int b = 0; b < 256; ++b)
        every += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    const BuiltBatch batches[] = {
        {QStringLiteral("DECLARE @b varbinary(256) = 0x%1, @v varchar(256)\nSET @v = @b\nSELECT "
                        "CAST(DATALENGTH(@v) AS varchar(5))+'/'+CAST(LEN(@v) AS varchar(5))+'/'+CASE WHEN "
                        "CAST(@v AS varbinary(256))=@b THEN 'igual' ELSE 'distinta' END")
             .arg(every),
         "256/256/igual"},
    };
    runBatches(batches);
}

// A text of more than a megabyte is held as its bytes: it keeps its value wherever it goes, through variables,
// parameters, OUTPUT, a function's result, a column, and the statements whose rows the caller reads.
TEST_F(TypedVariables, ALongTextKeepsItsValueWhereverItGoes)
{
#define ACT_LONG_TEXT "DECLARE @s varchar(max)=REPLICATE(CAST('ab' AS varchar(max)),600000)\n"
    ok("CREATE PROCEDURE dbo.pLargo @t varchar(max), @n int OUTPUT AS SET @n=LEN(@t)");
    ok("CREATE FUNCTION dbo.fLargo(@t varchar(max)) RETURNS varchar(max) AS BEGIN RETURN @t+'!' END");
    ok("CREATE TABLE tLargo (v varchar(max))");
    const BatchAnswer batches[] = {
        {ACT_LONG_TEXT "SELECT LEN(@s)", "1200000"},
        {ACT_LONG_TEXT "SELECT DATALENGTH(@s)", "1200000"},
        {ACT_LONG_TEXT "SELECT SUBSTRING(@s,1199999,2)", "ab"},
        {ACT_LONG_TEXT "SET @s=@s+'x ' SELECT LEN(@s)", "1200001"},
        {ACT_LONG_TEXT "SET @s=@s+@s; SELECT LEN(@s)", "2400000"},
        {ACT_LONG_TEXT "select len(@s+@s)", "2400000"},
        {ACT_LONG_TEXT "SELECT CASE WHEN @s=REPLICATE(CAST('ab' AS varchar(max)),600000) THEN 1 ELSE 0 END",
         "1"},
        {ACT_LONG_TEXT "DECLARE @c varchar(10)=@s SELECT @c", "ababababab"},
        {ACT_LONG_TEXT "DECLARE @n int EXEC dbo.pLargo @s, @n OUTPUT SELECT @n", "1200000"},
        {ACT_LONG_TEXT "SELECT RIGHT(dbo.fLargo(@s),3)", "ab!"},
        {ACT_LONG_TEXT "INSERT INTO tLargo VALUES (@s) SELECT LEN([v]) FROM tLargo", "1200000"},
        {"DECLARE @n nvarchar(max)=REPLICATE(CAST(N'ñ€' AS nvarchar(max)),400000) SELECT LEN(@n)", "800000"},
        {"DECLARE @n nvarchar(max)=REPLICATE(CAST(N'ñ€' AS nvarchar(max)),400000) SELECT RIGHT(@n,2)", "ñ€"},
        {"DECLARE @q varchar(max)=REPLICATE(CAST('a''?' AS varchar(max)),400000) SELECT LEN(@q), @q+'?'",
         "1200000"},
        {ACT_LONG_TEXT "SELECT LEFT(@s,3)+'|'+RIGHT(@s,3)+'|'+SUBSTRING(@s,0,3)", "aba|bab|ab"},
        {ACT_LONG_TEXT "SELECT LEN(LEFT(@s,1100001)), LEN(RIGHT(@s,1100001))", "1100001"},
        {ACT_LONG_TEXT "SET @s=LEFT(@s,1100000)+'x' SELECT RIGHT(@s,3)", "abx"},
        {ACT_LONG_TEXT "DECLARE @t varchar(max)=@s SET @s='x' SELECT LEN(@t)", "1200000"},
        {ACT_LONG_TEXT
         "SET @s=@s+'x' DECLARE @t varchar(max)=@s SET @s=@s+'y' SELECT RIGHT(@t,2)+RIGHT(@s,2)",
         "bxxy"},
        {ACT_LONG_TEXT "DECLARE @i int=0\nWHILE @i<3 BEGIN SET @s=@s+'x'; SET @i+=1 END\nSELECT RIGHT(@s,4)",
         "bxxx"},
        {ACT_LONG_TEXT "DECLARE @t varchar(max),@n int\nSELECT @t=@s+'x',@n=LEN(@s) SELECT CAST(@n AS "
                       "varchar(10))+RIGHT(@t,2)",
         "1200000bx"},
        {ACT_LONG_TEXT "DECLARE @t VARCHAR(MAX) select @t=@s; SELECT @@ROWCOUNT", "1"},
        {"DECLARE @v varchar(max)=REPLICATE(CAST('ñ' AS varchar(max)),1100000) SELECT DATALENGTH(@v)",
         "1100000"},
        {"DECLARE @n nvarchar(max)=REPLICATE(CAST(N'ñ€' AS nvarchar(max)),400000) SELECT DATALENGTH(@n)",
         "1600000"},
        {"DECLARE @e nvarchar(max)=REPLICATE(CAST(N'a😀' AS nvarchar(max)),400000)\n"
         "SELECT CAST(LEN(@e) AS varchar(10))+SUBSTRING(@e,2,2)+RIGHT(@e,3)",
         "1200000😀a😀"},
        // a long text into a type that reads it as a number or a date is converted as a short one is
        {ACT_LONG_TEXT "DECLARE @b bit=@s", nullptr, 245},
        {ACT_LONG_TEXT "DECLARE @b BIT; SET @b=@s", nullptr, 245},
        {ACT_LONG_TEXT "declare @b bit select @b=@s", nullptr, 245},
        {ACT_LONG_TEXT "DECLARE @i int=@s", nullptr, 245},
        {ACT_LONG_TEXT "DECLARE @d decimal(10,2)=@s", nullptr, 8114},
        {ACT_LONG_TEXT "DECLARE @f float=@s", nullptr, 8114},
        {ACT_LONG_TEXT "DECLARE @t datetime=@s", nullptr, 241},
        {ACT_LONG_TEXT "SELECT CAST(@s AS bit)", nullptr, 245},
        {ACT_LONG_TEXT "SELECT CONVERT(int,@s)", nullptr, 245},
        {"DECLARE @b bit=CAST('1' AS varchar(max))+REPLICATE(CAST(' ' AS varchar(max)),1100000) SELECT @b",
         "1"},
        {"DECLARE @i int=CAST('42' AS varchar(max))+REPLICATE(CAST(' ' AS varchar(max)),1100000) SELECT @i",
         "42"},
    };
    runBatches(batches);
    // a message holds 2,047 characters, so the value in it is cut
    for (const char* batch : {ACT_LONG_TEXT "DECLARE @i int=@s", ACT_LONG_TEXT "DECLARE @b bit SET @b=@s"}) {
        const auto r = tsql_->execute(QString::fromUtf8(batch));
        EXPECT_EQ(r.error.description.size(), 2047) << batch;
        EXPECT_TRUE(r.error.description.startsWith(
            QLatin1String("Conversion failed when converting the varchar value 'ababab")))
            << batch;
        EXPECT_TRUE(r.error.description.endsWith(QLatin1String("aba..."))) << batch;
    }
#undef ACT_LONG_TEXT
}

// A statement whose rows go to the caller reads its variables as they are held, every digit and byte, not
// as their values would be written into its text; so do the rows INSERT ... EXEC takes. (The SQLite ODBC
// driver hands a float of the rows over to 15 digits, so the rows are read back through QSQLITE only.)
class BoundVariables : public DialectTest {};

// The values a statement reads are bound, through either driver: every digit of a float, quotes, question
// marks and accents of a text, a variable named twice; no value makes the statement's text longer.
TEST_F(BoundVariables, ValuesAreBoundNotWrittenIn)
{
    ASSERT_NE(handle_, nullptr);
    sqlite3_limit(handle_, SQLITE_LIMIT_SQL_LENGTH, 20000);
    const BatchAnswer batches[] = {
        {"DECLARE @f float = 0.1 SET @f=@f+0.2 SELECT CASE WHEN @f=0.30000000000000004 THEN 1 ELSE 0 END", "1"},
        {"DECLARE @f FLOAT=0.1;SET @f=@f+0.2;SELECT CASE WHEN @f=0.3 THEN 1 ELSE 0 END", "0"},
        {"DECLARE @s nvarchar(20)=N'a''?ñ€' SELECT CASE WHEN @s=N'a''?ñ€' THEN LEN(@s) END", "5"},
        {"declare @s VARCHAR(10)='ab' select @s+'-'+@s/*dos veces*/", "ab-ab"},
        {"DECLARE @b varbinary(4)=0x00FF0041 SELECT DATALENGTH(@b+@b)", "8"},
        {"DECLARE @x int SELECT ISNULL(@x, 7)", "7"},
        {"DECLARE @s varchar(max)=REPLICATE(CAST('x' AS varchar(max)),15000) SELECT LEN(@s+@s)", "30000"},
    };
    runBatches(batches);
}

TEST_F(BoundVariables, RowsReadTheVariablesAsTheyAreHeld)
{
    const BatchAnswer batches[] = {
        {"DECLARE @f float = 0.1 SET @f = @f + 0.2 SELECT @f", "0.30000000000000004"},
        {"declare @f FLOAT=1;set @f=@f/3;select @f", "0.3333333333333333"},
        {"DECLARE @s nvarchar(20) = N'a''ño€' SELECT @s + N'!', LEN(@s)", "a'ño€!"},
        {"DECLARE @b varbinary(8) = 0x00FF4100 SELECT DATALENGTH(@b)", "4"},
        {"DECLARE @b varbinary(8) = 0x00FF4100 SELECT CAST(SUBSTRING(@b, 3, 1) AS varchar(1))", "A"},
        {"DECLARE @x int SELECT ISNULL(@x, 7)", "7"},
        {"DECLARE @d decimal(38,2) = 123456789012345678901234567890.25 SELECT @d + 0.5",
         "123456789012345678901234567890.75"},
        {"DECLARE @k varchar(10) = 'b ' SELECT COUNT(*) FROM (SELECT 'b' AS k UNION ALL SELECT 'c') t "
         "WHERE [k]=@k",
         "1"},
        {"CREATE PROCEDURE dbo.pSuma AS\nBEGIN\n  DECLARE @f float = 0.1\n  SET @f = @f + 0.2\n  SELECT @f\nEND"},
        {"DECLARE @t TABLE (v float) INSERT INTO @t EXEC dbo.pSuma SELECT v FROM @t", "0.30000000000000004"},
        {"EXEC dbo.pSuma", "0.30000000000000004"},
    };
    runBatches(batches);
}

} // namespace
