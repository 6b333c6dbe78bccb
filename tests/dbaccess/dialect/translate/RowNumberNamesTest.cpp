// rowid, oid and _rowid_ are column names like any other: a table in the statement's scope that declares one
// has it, and where none does the name is SQL Server's 207, whatever another table or the batch declares.
// SQLite's own row numbers stay the layer's.

#include "dbaccess/dialect/Fixture.h"

namespace {

class RowNumberNames : public DialectTest {
protected:
    void SetUp() override
    {
        DialectTest::SetUp();
        ok(QStringLiteral("CREATE TABLE t1 (a int NULL, b varchar(10) NULL)"));
        ok(QStringLiteral("INSERT INTO t1 VALUES (10, 'x'); INSERT INTO t1 VALUES (20, 'y')"));
        // RowID declared by another table, values far from any row number
        ok(QStringLiteral("CREATE TABLE t2 ([RowID] int NULL, a int NULL)"));
        ok(QStringLiteral("INSERT INTO t2 VALUES (501, 1); INSERT INTO t2 VALUES (502, 2)"));
    }

    // The first rows' values and t1's and t2's contents, as they stand.
    QString state()
    {
        return column(QStringLiteral("SELECT CONCAT(a, b) FROM t1 ORDER BY a")) + QLatin1Char('|') +
               column(QStringLiteral("SELECT CONCAT(RowID, ':', a) FROM t2 ORDER BY a"));
    }
};

TEST_F(RowNumberNames, ANameNoTableInScopeDeclaresIsInvalidWhereverItStands)
{
    const QString before = state();
    const char* const texts[] = {
        "SELECT 'S1', rowid FROM t1",
        "select a, [rowid] from t1",
        "SELECT oid FROM t1 WHERE a=10",
        "SELECT a FROM t1 WHERE _rowid_=1",
        "SELECT a FROM t1 ORDER BY rowid DESC",
        "UPDATE t1 SET a = 99 WHERE rowid = 1",
        "update dbo.t1 set a=rowid",
        "UPDATE t1 SET rowid=7 WHERE a=10",
        "DELETE FROM t1 WHERE ROWID=1",
        "delete t1 where oid in (select min(oid) from t1)",
        "INSERT INTO t1 (rowid, a) VALUES (500, 1)",
        "SELECT a FROM t1 WHERE a IN (SELECT rowid FROM t1)",
        "SELECT (SELECT MAX(x.rowid) FROM t1 x) FROM t2",
        // another table of the statement declares it, not the one named
        "SELECT x.rowid FROM t1 x JOIN t2 y ON y.a=1",
        "SELECT t1.RowID FROM t2, t1",
        "SELECT x.[OID] FROM t2 AS x",
        "select a from t1 where exists (select 1 from t1 z where z.rowid=2)",
        // the batch declares one, for another table
        "CREATE TABLE #h (rowid int); SELECT rowid FROM t1",
        "DECLARE @v TABLE (oid int); SELECT oid FROM t1",
        "SELECT a FROM (SELECT a FROM t2) d WHERE d.RowID=501",
        "SELECT a INTO #u FROM t2; SELECT rowid FROM #u",
        "WITH c AS (SELECT a FROM t1) SELECT rowid FROM c",
        "SELECT\n  rowid -- a comment\nFROM [dbo].[t1]",
        "SELECT 1 WHERE rowid=1",
        "IF EXISTS (SELECT 1 FROM t1 WHERE rowid=1) PRINT 'x'",
        "DECLARE @n int; SELECT @n = rowid FROM t1",
        "DECLARE @s nvarchar(100) = N'SELECT rowid FROM t1'; EXEC(@s)",
        "EXEC sp_executesql N'SELECT oid FROM t1 WHERE a=@a', N'@a int', @a=10",
    };
    for (const char* text : texts) {
        const auto r = tsql_->execute(QString::fromUtf8(text));
        EXPECT_FALSE(r.ok) << text;
        EXPECT_EQ(r.error.native, 207) << text << "\n -> " << r.error.description.toStdString();
        EXPECT_TRUE(r.error.description.startsWith(QLatin1String("Invalid column name '")))
            << text << "\n -> " << r.error.description.toStdString();
        EXPECT_EQ(state(), before) << text;
    }
}

TEST_F(RowNumberNames, ATableThatDeclaresTheNameHasItInEveryStatementForm)
{
    const BatchAnswer batches[] = {
        {"SELECT RowID FROM t2 WHERE a=2", "502"},
        {"SELECT rowid FROM t2 ORDER BY rowid DESC", "502"},
        {"SELECT y.rowid FROM t1 x JOIN t2 y ON y.a=1 WHERE x.a=10", "501"},
        {"SELECT COUNT(*) FROM t1 WHERE a IN (SELECT [ROWID]-491 FROM t2)", "1"},
        {"SELECT (SELECT MAX(rowid) FROM t2) FROM t1 WHERE a=10", "502"},
        {"SELECT d.rowid FROM (SELECT * FROM t2) d WHERE d.a=1", "501"},
        {"WITH c AS (SELECT rowid AS oid FROM t2) SELECT MAX(oid) FROM c", "502"},
        {"UPDATE t2 SET a=a+10 WHERE rowid=501; SELECT a FROM t2 WHERE RowID=501", "11"},
        {"UPDATE t2 SET RowID=601 WHERE a=2; SELECT MAX(rowid) FROM t2", "601"},
        {"update y set y.a=x.a from t2 y join t1 x on x.a=10 where y.rowid=601; select a from t2 where rowid=601",
         "10"},
        {"DELETE FROM t2 WHERE rowid=601; SELECT COUNT(*) FROM t2", "1"},
        {"INSERT INTO t2 (rowid, a) VALUES (700, 7); SELECT a FROM t2 WHERE rowid=700", "7"},
        {"DECLARE @s nvarchar(100) = N'SELECT rowid FROM t2 WHERE a=7'; EXEC(@s)", "700"},
        {"DECLARE @n int; SELECT @n=RowID FROM t2 WHERE a=7; SELECT @n", "700"},
        {"EXEC sp_executesql N'SELECT rowid FROM t2 WHERE a=@a', N'@a int', @a=7", "700"},
        {"SELECT RowID, a INTO #r FROM t2; SELECT MAX(rowid) FROM #r", "700"},
        {"select * into #s from dbo.t2 where a>7; select max(s.rowid) from #s s", "501"},
        // a subquery reads the outer query's column where its own tables have none
        {"SELECT (SELECT COUNT(*) FROM t1 WHERE a<rowid) FROM t2 WHERE a=7", "2"},
        {"SELECT COUNT(*) FROM t2 WHERE EXISTS (SELECT 1 FROM t1 WHERE t1.a+491=[RowID])", "1"},
        {"select count(*) from t2 y where y.a in (select x.a/10 from t1 x where x.a<>oid)", nullptr, 207},
        {"UPDATE t2 SET a=(SELECT COUNT(*) FROM t1 WHERE t1.a<rowid/40) WHERE RowID=501;\n"
         "SELECT a FROM t2 WHERE rowid=501",
         "1"},
    };
    runBatches(batches);
}

TEST_F(RowNumberNames, ATableCanAddSuchColumnsAndUseThem)
{
    const BatchAnswer batches[] = {
        // as public upgrade scripts write them
        {"ALTER TABLE dbo.t1 ADD RowID int NOT NULL IDENTITY (1, 1)"},
        {"ALTER TABLE [dbo].[t1] ADD [oid] int NULL"},
        {"alter table t1 add _rowid_ varchar(5) null"},
        {"UPDATE t1 SET oid=a*2, _rowid_='r'+b"},
        {"SELECT CONCAT(rowid, '/', oid, '/', _rowid_) FROM t1 WHERE a=20", "2/40/ry"},
        {"SELECT COUNT(*) FROM t1 x JOIN t1 y ON y.oid=x.a*2 WHERE x.rowid=y.RowID", "2"},
        {"UPDATE t1 SET a=99 WHERE rowid=1; SELECT a FROM t1 WHERE oid=20", "99"},
        {"DELETE FROM t1 WHERE _rowid_='ry'; SELECT COUNT(*) FROM t1", "1"},
        {"INSERT INTO t1 (a, oid) VALUES (30, 60); SELECT MAX(RowID) FROM t1", "3"},
        // the column's name is the table's alone: t2 and a new table without it still have none
        {"SELECT oid FROM t2", nullptr, 207},
        {"CREATE TABLE t3 (rowid int IDENTITY(1,1) NOT NULL, oid int NULL, [_rowid_] int NULL, c int NULL)"},
        {"INSERT t3 (oid, _rowid_, c) VALUES (8, 9, 5); SELECT rowid+oid+_rowid_+c FROM t3", "23"},
        {"CREATE TABLE t4 (c int NULL)"},
        {"INSERT t4 VALUES (1); SELECT rowid FROM t4", nullptr, 207},
        {"ALTER TABLE t4 ADD rowid int NULL"},
        {"SELECT COUNT(rowid) FROM t4", "0"},
        {"SELECT rowid FROM t4"},
    };
    runBatches(batches);
}

// A text that failed on a missing column answers with the column once the table has it, and the other way.
TEST_F(RowNumberNames, TheSameTextIsBoundAgainAfterTheSchemaChanged)
{
    const BatchAnswer batches[] = {
        {"SELECT COUNT(rowid) FROM t1", nullptr, 207},
        {"ALTER TABLE t1 ADD rowid int NULL"},
        {"SELECT COUNT(rowid) FROM t1", "0"},
        {"ALTER TABLE t1 DROP COLUMN rowid"},
        {"SELECT COUNT(rowid) FROM t1", nullptr, 207},
    };
    runBatches(batches);
}

TEST_F(RowNumberNames, ProceduresAndTriggersBindTheNamesOfTheirTables)
{
    ok(QStringLiteral("CREATE PROCEDURE dbo.pFila @a int AS\nSELECT RowID FROM t2 WHERE a=@a"));
    EXPECT_EQ(column(QStringLiteral("EXEC dbo.pFila 2")), QStringLiteral("502"));
    EXPECT_EQ(native(QStringLiteral("CREATE PROCEDURE dbo.pMala AS\nSELECT rowid FROM t1")), 207);
    EXPECT_EQ(native(QStringLiteral("CREATE PROCEDURE dbo.pMala2 AS\nBEGIN\n  UPDATE t1 SET a=1 WHERE oid=1\nEND")),
              207);
    ok(QStringLiteral("CREATE TABLE log2 (n int NULL)"));
    ok(QStringLiteral("CREATE TRIGGER trT2 ON t2 AFTER UPDATE AS\nINSERT INTO log2 SELECT i.RowID FROM inserted i"));
    ok(QStringLiteral("UPDATE t2 SET a=5 WHERE a=1"));
    EXPECT_EQ(column(QStringLiteral("SELECT n FROM log2")), QStringLiteral("501"));
    EXPECT_EQ(native(QStringLiteral("CREATE TRIGGER trT1 ON t1 AFTER UPDATE AS\nSELECT i.rowid FROM inserted i")),
              207);
}

// A rule's condition, a default's value and a VALUES row take no column, not even one their table declares
// (128); a CHECK and a computed column read their own table's.
TEST_F(RowNumberNames, RulesAndDefaultsTakeNoColumnAndChecksReadTheirTable)
{
    ok(QStringLiteral("CREATE TABLE t5 ([rowid] int NULL, c int NULL)"));
    const BatchAnswer batches[] = {
        {"CREATE RULE r_fila AS @v > rowid", nullptr, 128},
        {"create rule r_oid as @valor between 0 and [oid]", nullptr, 128},
        {"CREATE TABLE x2 (rowid int NULL, c int NULL DEFAULT rowid)", nullptr, 128},
        {"CREATE TABLE x3 (c int NULL CONSTRAINT DF_x3 DEFAULT ((_rowid_)))", nullptr, 128},
        {"ALTER TABLE t5 ADD d int NULL DEFAULT (rowid+1)", nullptr, 128},
        {"ALTER TABLE [dbo].[t5] ADD CONSTRAINT [DF_t5_c] DEFAULT (rowid) FOR [c]", nullptr, 128},
        {"INSERT t1 VALUES (rowid, 'x')", nullptr, 128},
        {"ALTER TABLE t5 WITH CHECK ADD CONSTRAINT CK_t5 CHECK (rowid>-5)"},
        {"INSERT t5 VALUES (-6, 1)", nullptr, 547},
        {"CREATE TABLE x5 (rowid int NULL CHECK (rowid>0), d AS rowid*2)"},
        {"INSERT x5 (rowid) VALUES (3); SELECT d FROM x5", "6"},
        {"CREATE TABLE x6 (c int NULL CHECK (rowid>0))", nullptr, 207},
        {"SELECT COUNT(*) FROM sys.tables WHERE name IN ('x2', 'x3', 'x6')", "0"},
    };
    runBatches(batches);
}

// A module's body is bound to its tables as they are when it runs, whether this build or an earlier one recorded
// it: a table that gained or lost such a column since is read as it is now.
TEST_F(RowNumberNames, ModuleBodiesAreBoundToTheTablesAsTheyAreNow)
{
    // as an earlier build recorded it, reading SQLite's row numbers of t1
    const QByteArray earlier =
        "INSERT INTO _tsql_modules (id, name, xtype, definition, reason) VALUES ((SELECT IFNULL(MAX(id), 0) + 1 "
        "FROM _tsql_modules), 'pViejo', 'P', 'CREATE PROCEDURE pViejo AS\nSELECT COUNT(*) FROM t1 WHERE "
        "rowid=1', NULL)";
    ASSERT_EQ(sqlite3_exec(handle_, earlier.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    const BatchAnswer batches[] = {
        {"EXEC dbo.pViejo", nullptr, 207},
        {"ALTER TABLE t1 ADD rowid int NULL"},
        {"EXEC dbo.pViejo", "0"},
        {"UPDATE t1 SET rowid=1 WHERE a=20\nEXEC pViejo", "1"},
        {"ALTER TABLE t1 DROP COLUMN rowid"},
        {"EXEC dbo.pViejo", nullptr, 207},
        // made by this build while its table had the column
        {"CREATE PROCEDURE dbo.pNuevo AS\nSELECT MAX(RowID) FROM dbo.t2"},
        {"EXEC dbo.pNuevo", "502"},
        {"ALTER TABLE t2 DROP COLUMN RowID"},
        {"EXEC dbo.pNuevo", nullptr, 207},
        {"ALTER TABLE t2 ADD [RowID] int NULL"},
        {"UPDATE t2 SET RowID=a*3\nEXEC dbo.pNuevo", "6"},
    };
    runBatches(batches);
}

// A cursor over a catalogue view reads its rows as written: they have no row number to find them again by.
TEST_F(RowNumberNames, CursorsOverCatalogueViewsRunInProceduresAndTriggers)
{
    ok(QStringLiteral("CREATE PROCEDURE dbo.pCursor AS\nBEGIN\n"
                      "  DECLARE @n sysname, @c int = 0\n"
                      "  DECLARE c CURSOR LOCAL FOR SELECT name FROM sys.objects WHERE type='U'\n"
                      "  OPEN c\n  FETCH NEXT FROM c INTO @n\n"
                      "  WHILE @@FETCH_STATUS=0 BEGIN SET @c=@c+1; FETCH NEXT FROM c INTO @n END\n"
                      "  CLOSE c\n  DEALLOCATE c\n"
                      "  SELECT @c\nEND"));
    EXPECT_EQ(column(QStringLiteral("EXEC dbo.pCursor")), QStringLiteral("2"));
    ok(QStringLiteral("CREATE TABLE cuenta (n int NULL)"));
    ok(QStringLiteral("CREATE TRIGGER trT1 ON t1 AFTER INSERT AS\nBEGIN\n"
                      "  DECLARE @x sysname\n"
                      "  DECLARE o CURSOR FOR SELECT TABLE_NAME FROM INFORMATION_SCHEMA.TABLES\n"
                      "  OPEN o\n  FETCH NEXT FROM o INTO @x\n"
                      "  WHILE @@FETCH_STATUS=0 BEGIN INSERT cuenta VALUES (1); FETCH NEXT FROM o INTO @x END\n"
                      "  CLOSE o\n  DEALLOCATE o\nEND"));
    ok(QStringLiteral("INSERT t1 VALUES (30, 'z')"));
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM cuenta")), QStringLiteral("3"));
}

// The layer reads SQLite's row numbers for its own work (UPDATE and DELETE with FROM, MERGE, writes through a
// common table expression, cursors): a table whose columns take such names keeps that work right.
TEST_F(RowNumberNames, TheLayersOwnRowNumbersAreNotATablesColumns)
{
    ok(QStringLiteral("CREATE TABLE cola (rowid int NULL, [OID] int NULL, v int NULL)"));
    ok(QStringLiteral("INSERT cola VALUES (7, 7, 1); INSERT cola VALUES (7, 7, 2); INSERT cola VALUES (7, 7, 3)"));
    const BatchAnswer batches[] = {
        {"UPDATE c SET v=c.v+100 FROM cola c JOIN t1 x ON x.a=10 WHERE c.v=2; SELECT SUM(v) FROM cola", "106"},
        {"delete c from cola c join t1 x on x.a=20 where c.v=3; select count(*) from cola", "2"},
        {"WITH w AS (SELECT v FROM cola WHERE v>50) UPDATE w SET v=v+1; SELECT SUM(v) FROM cola", "104"},
        {"MERGE cola AS tg USING (SELECT 1 AS k) AS s ON tg.v=1 WHEN MATCHED THEN UPDATE SET v=5; "
         "SELECT SUM(v) FROM cola",
         "108"},
        {"MERGE INTO cola tg USING t2 s ON tg.v=s.a+4 WHEN MATCHED THEN UPDATE SET tg.v=s.RowID;\n"
         "SELECT SUM(v) FROM cola",
         "604"},
        {"DECLARE @v int\nDECLARE k CURSOR FOR SELECT v FROM cola ORDER BY v FOR UPDATE\nOPEN k\n"
         "FETCH NEXT FROM k INTO @v\nUPDATE cola SET v=v+10 WHERE CURRENT OF k\nCLOSE k\nDEALLOCATE k\n"
         "SELECT SUM(v) FROM cola",
         "614"},
        {"CREATE PROCEDURE dbo.pUno AS\nDECLARE @v int\nDECLARE k CURSOR LOCAL FOR SELECT v FROM dbo.cola c FOR UPDATE\n"
         "OPEN k\nFETCH NEXT FROM k INTO @v\nUPDATE dbo.cola SET v=v+1 WHERE CURRENT OF k\nCLOSE k"},
        {"EXEC dbo.pUno; SELECT SUM(v) FROM cola", "615"},
        {"SELECT COUNT(*) FROM cola WHERE rowid=7 AND oid=7", "2"},
        // a MERGE's source and an OUTPUT clause's rows keep them apart from such columns too
        {"MERGE cola AS tg USING (SELECT rowid, v FROM cola) AS s ON tg.v=s.v\n"
         "WHEN MATCHED THEN UPDATE SET tg.v=tg.v+1;\nSELECT SUM(v) FROM cola",
         "617"},
        {"merge into cola using (select 7 as [rowid], 1 as k union all select 7, 2) s\n"
         "on cola.rowid=s.rowid and s.k=1 and cola.v<200\n"
         "when not matched then insert (rowid, oid, v) values (s.rowid, s.rowid, 1000*s.k);\n"
         "select sum(v)+sum(rowid) from cola",
         "2638"},
        {"DECLARE @o TABLE (a int, b int, r int)\n"
         "UPDATE cola SET v=v+1 OUTPUT deleted.v, inserted.v, inserted.rowid INTO @o WHERE v<1000\n"
         "SELECT CONCAT(COUNT(*), '/', SUM(b-a), '/', SUM(r)) FROM @o",
         "2/2/14"},
        {"DELETE FROM cola OUTPUT deleted.[rowid] WHERE v=2000", "7"},
    };
    runBatches(batches);
}

} // namespace
