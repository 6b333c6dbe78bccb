// How a call's arguments reach a procedure's or sp_executesql's parameters, and what SQL Server refuses of
// them, against its answers.

#include "Fixture.h"

namespace {

class CallChecks : public DialectTest {
public:
    using Answer = ServerAnswer;

protected:
    void SetUp() override
    {
        DialectTest::SetUp();
        ok("CREATE TABLE dbo.Numeros (Id int PRIMARY KEY)");
        ok("INSERT INTO dbo.Numeros VALUES (1)\nINSERT INTO dbo.Numeros VALUES (2)\n"
           "INSERT INTO dbo.Numeros VALUES (3)\nINSERT INTO dbo.Numeros VALUES (4)");
        ok("CREATE PROCEDURE dbo.Sumar @a int, @b int = 0, @r int = NULL OUTPUT AS\nSET @r = @a + @b\n"
           "SELECT @r");
    }
};

// SQL Server's answers, in order on one database.
const CallChecks::Answer kCallCheckAnswers[] = {
    // OUTPUT asked of a parameter that is none: 8162
    {"DECLARE @v int = 1 EXEC dbo.Sumar @v OUTPUT", QVariant(), 8162},
    {"DECLARE @v int = 1 EXECUTE dbo.Sumar @a = 1, @b = @v OUT", QVariant(), 8162},
    // by place after a name: 119
    {"EXEC dbo.Sumar @b = 7, 3", QVariant(), 119},
    {"EXEC [dbo].[Sumar] @a=1,@b=2,NULL", QVariant(), 119},
    // the same parameter twice: 8143
    {"EXEC dbo.Sumar @a = 1, @a = 2", QVariant(), 8143},
    {"EXEC dbo.Sumar 1, @a = 2", QVariant(), 8143},
    // a variable the text names @__..., never declared: 137
    {"SELECT @__total", QVariant(), 137},
    {"DECLARE @n int = 1 SELECT @n + @__x", QVariant(), 137},
    {"DECLARE @n int SET @n = @__rowcount", QVariant(), 137},
    // sp_executesql with its statement and parameters given by name
    {"DECLARE @c int EXEC sp_executesql @statement = N'SELECT @c = COUNT(*) FROM dbo.Numeros WHERE Id > "
     "@desde', "
     "@params = N'@desde int, @c int OUTPUT', @desde = 2, @c = @c OUTPUT SELECT @c",
     2},
    {"EXEC sp_executesql @stmt = N'SELECT COUNT(*) FROM dbo.Numeros WHERE Id <= @hasta', "
     "@parameters = N'@hasta int', @hasta = 3",
     3},
    {"EXEC sp_executesql @statement = N'SELECT @a * @b', @params = N'@a int, @b int', 6, @b = 7", 42},
    // and its parameters checked as a procedure's
    {"DECLARE @v int EXEC sp_executesql N'SET @a = 1', N'@a int', @a = @v OUTPUT", QVariant(), 8162},
    {"EXEC sp_executesql N'SELECT @a', N'@a int', @a = 1, @a = 2", QVariant(), 8143},
    {"EXEC sp_executesql N'SELECT @a + @b', N'@a int, @b int', @a = 1, 2", QVariant(), 119},
};

TEST_F(CallChecks, CallsAreBoundAsSqlServerBindsThem)
{
    expectAnswers(kCallCheckAnswers);
    const auto r =
        tsql_->execute(QStringLiteral("EXEC sp_executesql N'SELECT @a + @b', N'@a int, @b int', @a = 1, 2"));
    EXPECT_TRUE(r.error.description.startsWith("Must pass parameter number 4 and subsequent parameters"))
        << r.error.description.toStdString();
    // what SQL Server takes still runs; the layer's own names still answer
    EXPECT_EQ(scalar("DECLARE @r int EXEC dbo.Sumar 2, 3, @r OUTPUT SELECT @r").toInt(), 5);
    EXPECT_EQ(scalar("DECLARE @__x int = 5 SELECT @__x").toInt(), 5);
    EXPECT_EQ(scalar("DECLARE @i int = 0 WHILE @i < 3 SET @i += 1 SELECT @@ROWCOUNT").toInt(), 1);
}

} // namespace
