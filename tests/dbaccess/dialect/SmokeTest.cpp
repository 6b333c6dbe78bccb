#include "Fixture.h"

TEST_F(DialectTest, RunsSimpleStatements)
{
    ok("CREATE TABLE dbo.T (a int, b nvarchar(10))");
    ok("INSERT T (a, b) VALUES (1, N'x')");
    EXPECT_EQ(scalar("SELECT TOP 1 b FROM dbo.T with(nolock)").toString(), "x");
}
