#include "Fixture.h"

// Whole expressions typed as the server types them: DATALENGTH of a value whose type its function or its
// branches give, the bitwise operators read from the left at the level of + and -, a quantified comparison's
// operand of any form, and the comparisons inside common tables in front of an INSERT.

namespace {

class WholeExpressions : public DialectTest {
protected:
    void SetUp() override
    {
        DialectTest::SetUp();
        ok("CREATE TABLE [dbo].[Mov]([Id] int NOT NULL PRIMARY KEY, [D] date NULL, [Dt] datetime NULL,\n"
           " [Sd] smalldatetime NULL, [B] varbinary(4) NULL, [N] int NULL)\n"
           "INSERT dbo.Mov VALUES (1, '20240305', '20240305 10:00', '20240305', 0x0400, 6),"
           " (2, '20241225', '20241225', '20241225', 0x05, 3)");
    }
};

struct ExpressionCase {
    const char* name;
    const char* tsql;
    const char* answer; // the first row's values joined by '|'
};

QString expressionRow(dialect::SqliteTsql::Result& r)
{
    QStringList values;
    if (r.rows && r.rows->next())
        for (int i = 0; i < r.rows->record().count(); ++i)
            values << (r.rows->value(i).isNull() ? QStringLiteral("NULL") : r.rows->value(i).toString());
    return values.join(QLatin1Char('|'));
}

} // namespace

TEST_F(WholeExpressions, DataLengthCountsTheBytesOfTheExpressionsType)
{
    const ExpressionCase cases[] = {
        {"coalesce_of_date_and_datetime", "SELECT DATALENGTH(COALESCE([D],Dt)) FROM Mov WHERE Id=1", "8"},
        {"case_of_date_and_smalldatetime",
         "select datalength(case when id=1 then d else sd end),datalength(CASE WHEN Id=2 THEN Sd ELSE D "
         "END)\n"
         "from dbo.Mov where id=1",
         "4|4"},
        {"isnull_is_its_first_arguments", "SELECT DATALENGTH(ISNULL(D,Dt)) FROM Mov WHERE Id=1", "3"},
        {"coalesce_of_variables",
         "DECLARE @d date='20240305',@t datetime\nSELECT DATALENGTH(COALESCE(@d,@t)),DATALENGTH(IIF(1=1,@d,@t))",
         "8|8"},
        {"case_of_integers",
         "select datalength(case when 1=1 then cast(1 as tinyint) else cast(2 as bigint) end),\n"
         "DATALENGTH(COALESCE(CAST(1 AS tinyint),CAST(2 AS smallint)))",
         "8|2"},
        {"column_beside_a_variable", "DECLARE @t datetime\nSELECT DATALENGTH(COALESCE(D,@t)) FROM Mov WHERE Id=1",
         "8"},
        {"newid", "SELECT DATALENGTH(NEWID()),DATALENGTH(COALESCE(NULL,NEWID()))", "16|16"},
        {"binary_literal",
         "SELECT DATALENGTH(0x0400),DATALENGTH(SUBSTRING(0x41424344,2,2)),SUBSTRING(0x0400,1,1)&4", "2|2|4"},
        {"newid_beside_a_text", "SELECT CASE WHEN NEWID()<>'00000000-0000-0000-0000-000000000000' THEN 1 END",
         "1"},
    };
    for (const ExpressionCase& c : cases) {
        auto r = execute(QString::fromUtf8(c.tsql));
        ASSERT_TRUE(r.ok) << c.name << ": " << r.error.description.toStdString();
        EXPECT_EQ(expressionRow(r).toStdString(), c.answer) << c.name;
    }
}

TEST_F(WholeExpressions, AnIntegerConvertedToBinaryIsAsManyBytesAsItsTypeHolds)
{
    const ExpressionCase cases[] = {
        {"conversions",
         "SELECT CONVERT(varchar(20),CAST(CAST(260 AS smallint) AS varbinary(4)),1),\n"
         "convert(varchar(20),convert(varbinary(4),cast(4 as tinyint)),1),"
         "CONVERT(varchar(20),CONVERT(binary(4),CAST(4 AS tinyint)),1),CONVERT(varchar(20),CAST(4 AS varbinary(8)),1)",
         "0x0104|0x04|0x00000004|0x00000004"},
        {"variable", "DECLARE @s smallint=260, @g bigint=1\nSELECT CONVERT(varchar(20),CAST(@s AS varbinary(4)),1),"
                     "CONVERT(varchar(20),CAST(@g AS varbinary(8)),1)",
         "0x0104|0x0000000000000001"},
        {"column",
         "DECLARE @t TABLE ([s] smallint, t tinyint)\nINSERT @t VALUES (260, 4)\n"
         "SELECT CONVERT(varchar(20),CONVERT(varbinary(4),[s]),1),CONVERT(varchar(20),CONVERT(varbinary(4),t),1) FROM @t",
         "0x0104|0x04"},
    };
    for (const ExpressionCase& c : cases) {
        auto r = execute(QString::fromUtf8(c.tsql));
        ASSERT_TRUE(r.ok) << c.name << ": " << r.error.description.toStdString();
        EXPECT_EQ(expressionRow(r).toStdString(), c.answer) << c.name;
    }
}

TEST_F(WholeExpressions, BitwiseOperatorsAreReadFromTheLeftBesideAdditions)
{
    const ExpressionCase cases[] = {
        {"exclusive_or", "SELECT 5^3,[N]^1,-1^2 FROM Mov WHERE Id=1", "6|7|-3"},
        {"binary_operand", "SELECT 0x05^1,B^1,b&4|1 FROM Mov WHERE Id=1", "4|1025|1"},
        {"from_the_left", "SELECT 1+2^3,1&3^2,1&2+3,2|1*4,8|6&3", "0|3|3|6|2"},
        {"in_a_condition", "SELECT COUNT(*) FROM Mov WHERE N&2=2 AND (N^1)>6", "1"},
        {"null_operand", "SELECT 1^NULL", "NULL"},
        {"bigint_column",
         "DECLARE @t TABLE (g bigint)\nINSERT @t VALUES (5000000000)\nSELECT (g|1)+1,g^1,g&g FROM @t",
         "5000000002|5000000001|5000000000"},
        {"assigned", "DECLARE @v int=5, @w int=5\nSET @v^=3\nSELECT @w^=6\nSELECT @v,@w", "6|3"},
    };
    for (const ExpressionCase& c : cases) {
        auto r = execute(QString::fromUtf8(c.tsql));
        ASSERT_TRUE(r.ok) << c.name << ": " << r.error.description.toStdString();
        EXPECT_EQ(expressionRow(r).toStdString(), c.answer) << c.name;
    }
}

TEST_F(WholeExpressions, QuantifiedComparisonsTakeAnyOperand)
{
    const ExpressionCase cases[] = {
        {"case",
         "SELECT COUNT(*) FROM Mov WHERE CASE WHEN Id=1 THEN 3 ELSE 6 END<ALL(SELECT N FROM Mov WHERE N>3)",
         "1"},
        {"arithmetic", "SELECT COUNT(*) FROM Mov WHERE N*2 > ANY (SELECT N FROM Mov)", "2"},
        {"collated", "SELECT COUNT(*) FROM Mov WHERE 'x' COLLATE Latin1_General_CS_AS=SOME(SELECT 'X')", "0"},
    };
    for (const ExpressionCase& c : cases) {
        auto r = execute(QString::fromUtf8(c.tsql));
        ASSERT_TRUE(r.ok) << c.name << ": " << r.error.description.toStdString();
        EXPECT_EQ(expressionRow(r).toStdString(), c.answer) << c.name;
    }
}

// A report's rows copied through common tables that filter by a date text, in the session's day-first order.
TEST_F(WholeExpressions, CommonTablesBeforeAnInsertConvertTheirComparisons)
{
    ok("CREATE TABLE Copia (Id int NULL, D date NULL)");
    const ExpressionCase cases[] = {
        {"literal",
         "WITH c AS (SELECT Id,D FROM Mov WHERE D>='25/12/2024') INSERT INTO Copia SELECT Id,D FROM c", "2"},
        {"variable",
         "DECLARE @f varchar(10)='25/12/2024'\n"
         ";WITH c AS (SELECT Id, Dt FROM dbo.Mov WHERE Dt=@f), e AS (SELECT * FROM c)\n"
         "INSERT Copia (Id, D) SELECT Id, Dt FROM e",
         "2"},
        {"between_in_the_query",
         "WITH c AS (SELECT Id,D FROM Mov) INSERT INTO Copia(Id,D)\n"
         "SELECT Id,D FROM c WHERE D BETWEEN '01/03/2024' AND '31/03/2024'",
         "1"},
    };
    for (const ExpressionCase& c : cases) {
        ok("DELETE FROM Copia");
        auto r = execute(QString::fromUtf8(c.tsql));
        ASSERT_TRUE(r.ok) << c.name << ": " << r.error.description.toStdString();
        EXPECT_EQ(column(QStringLiteral("SELECT Id FROM Copia")).toStdString(), c.answer) << c.name;
    }
}

// A CASE, COALESCE, IIF or CHOOSE is of the type of highest precedence among its results: a text result
// beside a date is the date it reads as in the session's DATEFORMAT (241 when it is none), beside a number
// that number (245 when it is none).
TEST_F(WholeExpressions, ChoicesConvertTheirResultsToTheHighestType)
{
    const ExpressionCase cases[] = {
        {"case_of_a_date_column_and_a_text",
         "SELECT CONVERT(varchar(8),CASE WHEN Id=2 THEN D ELSE '25/12/2024' END,112) FROM Mov WHERE Id=1",
         "20241225"},
        {"coalesce_of_a_text_and_a_date",
         "select convert(char(10),coalesce(null,'01/03/2024',[Dt]),103)+'|'+\n"
         "CONVERT(char(10),IIF(Id=1,'31/12/2024',D),112) from dbo.Mov where Id=1",
         "01/03/2024|20241231"},
        {"text_beside_an_int",
         "SELECT CASE WHEN N>5 THEN N ELSE '7' END+1,CHOOSE(2,N,'40')+1 FROM Mov WHERE Id=2", "8|41"},
    };
    for (const ExpressionCase& c : cases) {
        auto r = execute(QString::fromUtf8(c.tsql));
        ASSERT_TRUE(r.ok) << c.name << ": " << r.error.description.toStdString();
        EXPECT_EQ(expressionRow(r).toStdString(), c.answer) << c.name;
    }
    EXPECT_EQ(native("SELECT CASE WHEN Id=1 THEN 'x' ELSE N END FROM Mov WHERE Id=1"), 245);
    EXPECT_EQ(native("SELECT COALESCE(NULL,'ayer',D) FROM Mov"), 241);
}
