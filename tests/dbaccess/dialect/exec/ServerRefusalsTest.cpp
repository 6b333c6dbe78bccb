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
    {"ALTER TABLE falta DISABLE TRIGGER ALL", nullptr, 4902},
    {"alter table [dbo].[falta] enable trigger all", nullptr, 4902},
    {"ALTER TABLE master..t ENABLE TRIGGER ALL", nullptr, 4902},
    {"ALTER TABLE EMPRESA..t DISABLE TRIGGER ALL\r\nALTER TABLE EMPRESA..t ENABLE TRIGGER ALL", nullptr},
    {"DISABLE TRIGGER ALL ON falta", nullptr, 1088},
    {"UPDATE STATISTICS falta", nullptr, 208},
    {"update statistics master..t with fullscan", nullptr, 208},
    {"UPDATE STATISTICS [dbo].[t] WITH FULLSCAN, NORECOMPUTE", nullptr},
    {"ALTER TABLE t DROP COLUMN nada", nullptr, 4924},
    {"ALTER TABLE t ALTER COLUMN nada int NOT NULL", nullptr, 4924},
    {"alter table [t] alter column [nada] varchar(10)", nullptr, 4924},
    // a column is held only by what is on it: a foreign key's referenced column of another table is not it
    {"CREATE TABLE r (c int NOT NULL PRIMARY KEY)", nullptr},
    {"CREATE TABLE h (id int NOT NULL, rc int NULL, c int NOT NULL,\r\n"
     "  CONSTRAINT FK_h_r FOREIGN KEY (rc) REFERENCES r (c), CONSTRAINT ck_h CHECK (rc<>0))",
     nullptr},
    {"ALTER TABLE h DROP COLUMN c", nullptr},
    {"INSERT INTO h (id) VALUES (1)", nullptr},
    {"ALTER TABLE h DROP COLUMN rc", nullptr, 5074},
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

namespace {

// A change the server sends to no one table, and rows back to the caller from a table with a trigger, are
// found as the batch compiles: nothing before them runs. A module is checked against the objects there when
// it is made; one over a view made later fails when it runs.
const ServerRefusalsTest::BatchAnswer kCompiledChanges[] = {
    {"CREATE TABLE z (c varchar(20) PRIMARY KEY, nombre varchar(20))\r\nINSERT INTO z VALUES "
     "('a','uno'),('b','dos')"},
    {"CREATE VIEW vj AS SELECT t.id, t.c, z.nombre FROM t JOIN z ON z.c=t.c"},
    {"create view [dbo].[vt] as\r\nselect id, c from dbo.t where id>1"},
    {"INSERT INTO t VALUES (10, 1, 'antes')\r\nUPDATE vj SET c='x', nombre='y' WHERE id=1", nullptr, 4405},
    {"insert into t values (11,1,'antes')\r\ndelete from [dbo].[vj] where id=2", nullptr, 4405},
    {"INSERT t VALUES(12,1,'antes');WITH j AS (SELECT t.c,z.nombre FROM t JOIN z ON z.c=t.c) DELETE FROM j",
     nullptr, 4405},
    {"DECLARE @n int=1\r\nINSERT INTO t VALUES (13,1,'antes')\r\nUPDATE vj SET c='x',nombre='y' WHERE id=@n",
     nullptr, 4405},
    {"SELECT COUNT(*) FROM t WHERE id>=10", "0"},
    {"SELECT COUNT(*) FROM z WHERE nombre='y'", "0"},
    // a view of one table changes it
    {"INSERT INTO t VALUES (14,1,'antes')\r\nUPDATE vt SET c='x'"},
    {"SELECT COUNT(*) FROM t WHERE c='x'", "3"},
    // OUTPUT without INTO
    {"CREATE TRIGGER tr_t ON t AFTER UPDATE AS\r\nBEGIN\r\n  SET NOCOUNT ON;\r\n  UPDATE z SET nombre=nombre "
     "WHERE 1=0\r\nEND"},
    {"INSERT INTO t VALUES (15,1,'antes')\r\nUPDATE t SET c='y' OUTPUT inserted.id WHERE id=1", nullptr, 334},
    {"insert into t values (16,1,'antes')\r\nupdate [dbo].[t] set c='y'\r\noutput inserted.id, "
     "deleted.c\r\nwhere id=1",
     nullptr, 334},
    {"SELECT COUNT(*) FROM t WHERE id IN (15,16) OR c='y'", "0"},
    {"DECLARE @v TABLE (id int)\r\nUPDATE t SET c='y' OUTPUT inserted.id INTO @v WHERE id=1\r\nSELECT "
     "COUNT(*) FROM @v",
     "1"},
    // the trigger is of another action
    {"DELETE FROM t OUTPUT deleted.id WHERE id=3", "3"},
    {"insert into [dbo].[t](id,c)output inserted.c values(19,'nuevo')", "nuevo"},
    // a trigger made while the batch runs: the statement is refused when it runs
    {"INSERT INTO t VALUES (17,1,'antes')\r\nEXEC('CREATE TRIGGER tr_z ON z AFTER DELETE AS UPDATE t SET m=m "
     "WHERE 1=0')\r\n"
     "DELETE FROM z OUTPUT deleted.c WHERE c='a'",
     nullptr, 334},
    {"SELECT COUNT(*) FROM t WHERE id=17", "1"},
    {"SELECT COUNT(*) FROM z", "2"},
    // modules
    {"CREATE PROCEDURE p_vj AS UPDATE vj SET c='x', nombre='y'", nullptr, 4405},
    {"CREATE PROCEDURE p_out AS\r\nBEGIN\r\n  DELETE z OUTPUT deleted.nombre WHERE c='b'\r\nEND", nullptr,
     334},
    {"SELECT COUNT(*) FROM sys.procedures WHERE name IN ('p_vj','p_out')", "0"},
    {"CREATE PROCEDURE p_tarde AS\r\nBEGIN\r\n  UPDATE vk SET c='x', nombre='y'\r\nEND"},
    {"CREATE VIEW vk AS SELECT t.c, z.nombre FROM t, z WHERE z.c=t.c"},
    {"INSERT INTO t VALUES (18,1,'antes')\r\nEXEC p_tarde", nullptr, 4405},
    {"SELECT COUNT(*) FROM t WHERE id=18", "1"},
    {"SELECT COUNT(*) FROM z WHERE nombre='y'", "0"},
    // a common table expression over tables the batch makes first is refused at its turn
    {"CREATE TABLE n1 (a int)\r\nCREATE TABLE n2 (a int)\r\n"
     ";WITH j AS (SELECT n1.a, n2.a AS b FROM n1 JOIN n2 ON n2.a=n1.a) DELETE FROM j",
     nullptr, 4405},
    {"SELECT COUNT(*) FROM sys.tables WHERE name IN ('n1','n2')", "2"},
    {"CREATE PROCEDURE p_cte AS\r\nWITH j AS (SELECT n1.a FROM n1, n2 WHERE n2.a=n1.a)\r\nDELETE FROM j",
     nullptr, 4405},
    {"CREATE PROCEDURE p_cte AS\r\nWITH j AS (SELECT m1.a FROM m1, m2 WHERE m2.a=m1.a)\r\nDELETE FROM j"},
    {"CREATE TABLE m1 (a int)\r\nCREATE TABLE m2 (a int)"},
    {"EXEC p_cte", nullptr, 4405},
};

} // namespace

TEST_F(ServerRefusalsTest, ChangesOfSeveralTablesAndOutputBesideATriggerStopTheBatchAsItCompiles)
{
    runBatches(kCompiledChanges);
}

namespace {

// A trigger whose body only sets session options is a trigger all the same: listed, and enabled beside an
// OUTPUT without INTO.
const ServerRefusalsTest::BatchAnswer kSettingsOnlyTriggers[] = {
    {"CREATE TRIGGER [dbo].[tr_t] ON [dbo].[t] AFTER INSERT AS\r\nSET NOCOUNT ON"},
    {"create trigger tr_t2 on t for update, delete as\r\n  set nocount on;\r\n  SET XACT_ABORT ON -- nada mas"},
    {"SELECT COUNT(*) FROM sys.triggers WHERE parent_id=OBJECT_ID('dbo.t') AND is_disabled=0", "2"},
    {"SELECT OBJECTPROPERTY(OBJECT_ID(N'tr_t'), 'IsTrigger')", "1"},
    {"SELECT COUNT(*) FROM sys.objects WHERE type='TR' AND parent_object_id=OBJECT_ID('t')", "2"},
    {"INSERT INTO t (id) OUTPUT inserted.id VALUES (20)", nullptr, 334},
    {"DELETE FROM t OUTPUT deleted.id WHERE id=1", nullptr, 334},
    {"SELECT COUNT(*) FROM t", "3"},
    // they do nothing
    {"DECLARE @n TABLE (id int)\r\nINSERT INTO t (id) OUTPUT inserted.id INTO @n VALUES (21)\r\nSELECT "
     "@@ROWCOUNT",
     "1"},
    {"DISABLE TRIGGER ALL ON t"},
    {"INSERT INTO t (id) OUTPUT inserted.id VALUES (22)", "22"},
    {"ENABLE TRIGGER tr_t ON t"},
    {"INSERT INTO t (id) OUTPUT inserted.id VALUES (23)", nullptr, 334},
    {"DROP TRIGGER tr_t\r\nDROP TRIGGER tr_t2"},
    {"INSERT INTO t (id) OUTPUT inserted.id VALUES (24)", "24"},
};

} // namespace

TEST_F(ServerRefusalsTest, ATriggerOfSessionSettingsOnlyIsATrigger)
{
    runBatches(kSettingsOnlyTriggers);
}
