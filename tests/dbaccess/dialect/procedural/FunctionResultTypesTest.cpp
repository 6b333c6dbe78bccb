// A call of a scalar function is of the function's RETURNS type in the expression that calls it: the
// operators compute in that type and a conversion to text shows it, as with a column of the type, whenever
// the function was made. SQL Server's answers.

#include "AnswerTables.h"

namespace {

class FunctionResultTypes : public DialectTest {};

const char* const kResultFunctions[] = {
    "CREATE FUNCTION dbo.fr_diez() RETURNS money AS BEGIN RETURN 10 END",
    "CREATE FUNCTION dbo.fr_tercio() RETURNS money AS BEGIN RETURN 10.0 / 3 END",
    "CREATE FUNCTION dbo.fr_medio(@x decimal(10,2)) RETURNS decimal(10,2) AS BEGIN RETURN @x / 2 END",
    "CREATE FUNCTION dbo.fr_siete() RETURNS int AS BEGIN RETURN 7 END",
    "CREATE FUNCTION dbo.fr_grande() RETURNS int AS BEGIN RETURN 65536 END",
    "CREATE FUNCTION dbo.fr_corto() RETURNS varchar(3) AS BEGIN RETURN NULL END",
    "CREATE TABLE fr_real (x float)",
    "INSERT INTO fr_real VALUES (1.0 / 3)",
};

const DialectTest::ServerAnswer kResults[] = {
    // money: two places in style 0, four in style 2; money with an int is money, rounded to four places
    {"SELECT CONVERT(varchar, dbo.fr_tercio())", "3.33"},
    {"SELECT CONVERT(varchar(40), [dbo].[fr_tercio]())", "3.33"},
    {"SELECT CONVERT(varchar,[dbo].[fr_tercio]()*2)", "6.67"},
    {"SELECT CONVERT(varchar, dbo.fr_tercio() * 3)", "10.00"},
    {"select dbo.fr_diez()/3", 3.3333},
    {"SELECT CONVERT(varchar(20), dbo.fr_diez() / 3 /* importe */, 2)", "3.3333"},
    {"Select Cast(dbo.fr_diez() AS varchar(20))", "10.00"},
    // decimal(10,2): its scale shows, and the operators take its precision and scale
    {"SELECT CAST(dbo.fr_medio(3) AS varchar(20))", "1.50"},
    {"SELECT CONVERT(varchar(40), dbo.fr_medio(3)*2)", "3.00"},
    {"SELECT CONVERT(varchar(40), dbo.fr_medio(3) + 1)", "2.50"},
    {"SELECT CONVERT(varchar(40), [dbo].[fr_medio](3) / 3)", "0.500000"},
    // int: checked against int's range; beside a decimal, a decimal(10,0)
    {"SELECT dbo.fr_grande() * 65536", QVariant(), 8115},
    {"SELECT dbo.fr_grande()+2147483647", QVariant(), 8115},
    {"SELECT CONVERT(varchar(40), dbo.fr_siete() / 2.0)", "3.500000"},
    // varchar(3): ISNULL is of its first argument's type
    {"SELECT ISNULL(dbo.fr_corto(), 'abcdef')", "abc"},
    // a float shows its own digits, not a scale
    {"SELECT CONVERT(varchar, x) FROM fr_real", "0.333333"},
};

const bool kResultsRespelled = answertables::spellingsHold(
    {"FunctionResultTypesTest.kResults", kResults, kResultFunctions, answertables::Order::Each});

TEST_F(FunctionResultTypes, ACallIsOfItsReturnsType)
{
    for (const char* sql : kResultFunctions)
        ok(QString::fromUtf8(sql));
    expectAnswers(kResults);
}

// A module made before the function it calls types the call when it runs; a function changed types it anew.
TEST_F(FunctionResultTypes, TypedWhenTheCallRuns)
{
    ok("CREATE PROCEDURE fr_usa AS SELECT CONVERT(varchar, dbo.fr_luego() / 3)");
    ok("CREATE FUNCTION dbo.fr_luego() RETURNS money AS BEGIN RETURN 10 END");
    EXPECT_EQ(scalar("EXEC fr_usa").toString().toStdString(), "3.33");
    ok("ALTER FUNCTION dbo.fr_luego() RETURNS decimal(10,1) AS BEGIN RETURN 10 END");
    EXPECT_EQ(scalar("EXEC fr_usa").toString().toStdString(), "3.333333");
}

// A call alone in a select list is of the function's type, as a column is.
TEST_F(FunctionResultTypes, ASelectedCallIsOfItsType)
{
    ok("CREATE FUNCTION dbo.fr_dia() RETURNS datetime AS BEGIN RETURN '20240315 10:30' END");
    ok("CREATE FUNCTION dbo.fr_pago() RETURNS money AS BEGIN RETURN 2 END");
    const auto r = tsql_->execute("SELECT dbo.fr_dia(), [dbo].[fr_pago]()");
    ASSERT_TRUE(r.ok) << r.error.description.toStdString();
    ASSERT_EQ(r.rowColumns.size(), 2u);
    EXPECT_EQ(r.rowColumns[0].type.toStdString(), "datetime");
    EXPECT_EQ(r.rowColumns[1].type.toStdString(), "money");
}

// A computed column that calls such a function is of its RETURNS type, as the table's other columns are.
TEST_F(FunctionResultTypes, AComputedColumnCallingAFunctionIsOfItsType)
{
    ok("CREATE FUNCTION dbo.fr_importe(@cantidad int, @precio money) RETURNS money AS\n"
       "BEGIN RETURN @cantidad*@precio END");
    ok("CREATE TABLE [dbo].[fr_lineas] ([Cantidad] int, [Precio] money,\n"
       "  [Importe] AS ([dbo].[fr_importe]([Cantidad],[Precio])), Doble AS dbo.fr_importe(Cantidad,Precio)*2)");
    ok("INSERT INTO fr_lineas (Cantidad, Precio) VALUES (3, 7)");
    EXPECT_EQ(scalar("SELECT CONVERT(varchar, Importe, 2) FROM fr_lineas").toString().toStdString(), "21.0000");
    EXPECT_EQ(scalar("select convert(varchar(20),[Importe]) from [dbo].[fr_lineas]").toString().toStdString(),
              "21.00");
    EXPECT_EQ(scalar("SELECT CONVERT(varchar, Importe*2, 2) FROM fr_lineas").toString().toStdString(),
              "42.0000");
}

} // namespace
