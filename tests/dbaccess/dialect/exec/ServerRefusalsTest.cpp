#include "Fixture.h"

// Forms SQL Server refuses, with its number and how far the error reaches: a compile error runs none of the
// batch, a statement's error lets the batch go on.
class ServerRefusalsTest : public DialectTest {
public:
    using DialectTest::BatchAnswer;

protected:
    void SetUp() override
    {
        DialectTest::SetUp();
        ok("CREATE TABLE t (id int PRIMARY KEY, m money NULL, c varchar(20) NULL)\r\n"
           "INSERT INTO t VALUES (1, 2.5, 'a'), (2, 3, 'b'), (3, NULL, 'b')");
    }
};

namespace {

const ServerRefusalsTest::BatchAnswer kRefusals[] = {
    // names the statement needs
    {"ALTER TABLE falta ADD x int", nullptr, 4902},
    {"alter table [falta] drop column x", nullptr, 4902},
    {"ALTER TABLE t DROP COLUMN nada", nullptr, 4924},
    // a function of the schema that is not there, and one that is no built-in
    {"SELECT dbo.no_esta(1)", nullptr, 4121},
    {"select id from t where [dbo].[no_esta] (id)=1", nullptr, 4121},
    {"SELECT no_esta(1)", nullptr, 195},
    {"CREATE PROCEDURE p_llama AS SELECT dbo.fn_falta(1) AS v", nullptr},
    {"EXEC p_llama", nullptr, 4121},
    {"CREATE FUNCTION dbo.fn_falta (@a int) RETURNS int AS BEGIN RETURN @a*2 END", nullptr},
    {"EXEC p_llama", "2"},
    // views nest up to 32 levels; the one that would be the 33rd is not made
    {"CREATE VIEW v1 AS SELECT id AS a FROM t", nullptr},
    {"DECLARE @i int=2\r\nWHILE @i<=32 BEGIN\r\n  EXEC('CREATE VIEW [v'+CAST(@i AS varchar(3))+'] AS SELECT "
     "a FROM "
     "dbo.v'+CAST(@i-1 AS varchar(3)))\r\n  SET @i=@i+1\r\nEND",
     nullptr},
    {"SELECT COUNT(*) FROM v32", "3"},
    {"CREATE VIEW v33 AS SELECT a FROM v32", nullptr, 217},
    {"SELECT ISNULL(OBJECT_ID('v33'),0)", "0"},
    {"create view [w33]\r\nas\r\nselect x.a from (select a from [dbo].[v31]) x join v30 on v30.a=x.a",
     nullptr},
    {"CREATE VIEW w34 AS SELECT a FROM w33", nullptr, 217},
    // what does not compile
    {"SELECT FROM WHERE", nullptr, 156},
    {"select from t", nullptr, 156},
    {"SELECT CAST(m AS money)OR 1=0 FROM t", nullptr, 102},
    {"SELECT id, c AND 1=1 FROM t", nullptr, 102},
    {"SELECT CASE WHEN id=1 OR c='b' THEN 1 ELSE 0 END FROM t WHERE id=1 AND c='a'", "1"},
    {"IF (1=1) SELECT 1 ELSE", nullptr, 102},
    {"SELECT TOP 1 id FROM t ORDER BY id OFFSET 1 ROWS", nullptr, 10741},
    {"SELECT id FROM t ORDER BY id OFFSET -1 ROWS", nullptr, 10742},
    {"SELECT id FROM t ORDER BY id OFFSET 0 ROWS FETCH NEXT 0 ROWS ONLY", nullptr, 10744},
    {"SELECT id FROM t ORDER BY id OFFSET 1 ROWS FETCH FIRST 1 ROW ONLY", "2"},
    {"SELECT TOP (1) WITH TIES id FROM t", nullptr, 1062},
    {"SELECT TOP 1 WITH TIES c FROM t ORDER BY c DESC", "b"},
    {"SELECT 'no corre'\r\nSELECT TOP 1 WITH TIES id FROM t", nullptr, 1062},
    {"DECLARE @t TABLE (a int)\r\nEXEC('SELECT * FROM @t')", nullptr, 1087},
    // values
    {"SELECT CAST(256 AS tinyint)", nullptr, 220},
    {"SELECT CONVERT(smallint, 40000)", nullptr, 220},
    {"SELECT CAST(256.5 AS tinyint)", nullptr, 8115},
    {"CREATE TABLE b (x tinyint)", nullptr},
    {"INSERT INTO b VALUES (256)", nullptr, 220},
};

} // namespace

TEST_F(ServerRefusalsTest, EachFormGetsTheServersNumberAndReach)
{
    runBatches(kRefusals);
}

// The statement's error leaves the batch going: what ran and what follows stays.
// The missing function named as the server names it.
TEST_F(ServerRefusalsTest, AMissingFunctionOfTheSchemaIsNamedWithIt)
{
    const auto r = tsql_->execute(QStringLiteral("SELECT c, dbo.fnPrecio(m) FROM t"));
    EXPECT_EQ(r.error.native, 4121);
    EXPECT_EQ(r.error.description.toStdString(),
              "Cannot find either column \"dbo\" or the user-defined function "
              "or aggregate \"dbo.fnPrecio\", or the name is ambiguous.");
}

TEST_F(ServerRefusalsTest, AlterOfAMissingTableEndsOnlyItsStatement)
{
    ok("CREATE TABLE hecho (a int)");
    const auto r = tsql_->execute(
        QStringLiteral("INSERT INTO hecho VALUES (1)\r\nALTER TABLE no_esta ADD b int\r\nINSERT INTO hecho VALUES (2)"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.native, 4902);
    EXPECT_EQ(r.error.description.toStdString(),
              "Cannot find the object \"no_esta\" because it does not exist or you do not have permissions.");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM hecho").toInt(), 2);
}
