// #tables of nested scopes: a trigger's go with it; a procedure's #table of a caller's #table's name hides
// the caller's inside the procedure (and its callees) until it returns. And the GLOBAL word of a cursor
// statement takes the connection's cursor even where a LOCAL one of that name stands. Batches run one after
// the other on one connection, as a script's do.

#include "dbaccess/dialect/Fixture.h"

namespace {

using NestedBatch = DialectTest::BatchAnswer;

class NestedTempTablesTest : public DialectTest {};

// 208: Invalid object name '#nuevos'.
const NestedBatch kTriggerTempTables[] = {
    {"CREATE TABLE [dbo].[Movimientos] ([Id] int NOT NULL, [Importe] money NULL)"},
    {"CREATE TABLE #Registro (Id int NULL)"},
    {"CREATE TRIGGER [dbo].[trMovimientos] ON [dbo].[Movimientos] AFTER INSERT\nAS\nBEGIN\n  SET NOCOUNT "
     "ON\n  SELECT Id INTO #nuevos FROM inserted\n  CREATE TABLE #Aux([n] int)\n  INSERT INTO #Aux(n) SELECT "
     "COUNT(*) FROM #nuevos\n  INSERT INTO #Registro(Id) SELECT Id FROM #nuevos\nEND"},
    {"INSERT INTO dbo.Movimientos(Id,Importe) VALUES(1,10)\nSELECT COUNT(*) FROM #nuevos", nullptr, 208},
    {"select count(*) from #Aux", nullptr, 208},
    // made again by the next firing: nothing of the last one is left over
    {"INSERT INTO dbo.Movimientos(Id,Importe) VALUES(2,20)\nSELECT CAST(COUNT(*) AS "
     "varchar(5))+'/'+CAST(MAX(Id) "
     "AS varchar(5)) FROM #Registro",
     "2/2"},
    {"SELECT * FROM [#nuevos]", nullptr, 208},
};

TEST_F(NestedTempTablesTest, TriggersDropTheirTempTablesWhenTheyEnd)
{
    runBatches(kTriggerTempTables);
}

const NestedBatch kHiddenTempTables[] = {
    {"CREATE TABLE [dbo].[Cuentas] ([Id] int NOT NULL, [Saldo] money NULL)"},
    {"INSERT INTO dbo.Cuentas VALUES (1, 10) INSERT INTO dbo.Cuentas VALUES (2, 20) INSERT INTO dbo.Cuentas "
     "VALUES (3, 30)"},
    {"CREATE PROCEDURE dbo.pLee @r varchar(20) OUTPUT AS\nSELECT @r = CAST(COUNT(*) AS "
     "varchar(5))+'/'+CAST(MAX(x) "
     "AS varchar(5)) FROM #t"},
    {"CREATE PROCEDURE [dbo].[pInterior] @r varchar(40) OUTPUT\nAS\nBEGIN\n  SET NOCOUNT ON\n  CREATE TABLE "
     "#t (x int PRIMARY KEY)\n  INSERT INTO #t VALUES (2)\n  DECLARE @hijo varchar(20)\n  EXEC dbo.pLee "
     "@hijo OUTPUT\n  SELECT @r = CAST(COUNT(*) AS varchar(5))+'/'+CAST(MAX(x) AS varchar(5))+' '+@hijo FROM "
     "#t\nEND"},
    {"CREATE PROCEDURE dbo.pCopia @r int OUTPUT AS\nSELECT Id AS x, Saldo INTO #T FROM dbo.Cuentas WHERE "
     "Id>1\n"
     "SELECT @r=SUM(x) FROM #t"},
    {"CREATE TABLE #t (x int PRIMARY KEY)\nINSERT INTO #t VALUES (99)\nINSERT INTO #t VALUES (98)"},
    // the procedure and its callee see its own #t; the caller's is there again, untouched, after it
    {"DECLARE @r varchar(40)\nEXEC dbo.pInterior @r OUTPUT\nSELECT @r+'|'+CAST(COUNT(*) AS varchar(5))+'/'+"
     "CAST(MAX(x) AS varchar(5)) FROM #t",
     "1/2 1/2|2/99"},
    {"declare @r varchar(40)\nexec [dbo].[pInterior] @r=@r output\nexec dbo.pInterior @r output\nselect @r",
     "1/2 1/2"},
    // SELECT ... INTO of the caller's name, in another case
    {"DECLARE @s int\nEXEC dbo.pCopia @s OUTPUT\nSELECT CAST(@s AS varchar(5))+'|'+CAST(SUM(x) AS "
     "varchar(5)) "
     "FROM #t",
     "5|197"},
    // a callee of a callee hides the hiding one's in turn
    {"CREATE PROCEDURE dbo.pExterior AS\nBEGIN\n  CREATE TABLE #t (x int PRIMARY KEY)\n  INSERT #t VALUES "
     "(7)\n"
     "  DECLARE @r varchar(40)\n  EXEC dbo.pInterior @r OUTPUT\n  SELECT @r+'|'+CAST(MAX(x) AS varchar(5)) "
     "FROM "
     "#t\nEND"},
    {"EXEC dbo.pExterior", "1/2 1/2|7"},
    {"SELECT MAX(x) FROM #t", "99"},
    // through sp_executesql as well
    {"DECLARE @n int\nEXEC sp_executesql N'CREATE TABLE #t (x int); INSERT #t VALUES (5); SELECT @n=MAX(x) "
     "FROM #t', N'@n int OUTPUT', @n OUTPUT\nSELECT CAST(@n AS varchar(5))+'|'+CAST(MAX(x) AS varchar(5)) "
     "FROM "
     "#t",
     "5|99"},
    // a procedure whose last result reads its own #table: the #table goes all the same
    {"CREATE PROCEDURE dbo.pResumen AS\nSET NOCOUNT ON\nSELECT Id, Saldo INTO #resumen FROM dbo.Cuentas\n"
     "CREATE TABLE #t (x int)\nINSERT #t VALUES (1)\nSELECT r.Id FROM #resumen r JOIN #t ON #t.x=r.Id"},
    {"EXEC dbo.pResumen\nSELECT MAX(x) FROM #t", "99"},
    {"EXEC dbo.pResumen"},
    {"SELECT COUNT(*) FROM #resumen", nullptr, 208},
    // and EXEC of a text
    {"DECLARE @sql nvarchar(200)\nSET @sql=N'SELECT 3 AS x INTO #t; INSERT INTO #t VALUES (4); INSERT INTO "
     "dbo.Apuntes SELECT SUM(x) FROM #t'\nCREATE TABLE dbo.Apuntes (Id int)\nEXEC (@sql)\nSELECT "
     "CAST(MAX(x) AS varchar(5))+'|'+(SELECT CAST(MAX(Id) AS varchar(5)) FROM dbo.Apuntes) FROM #t",
     "99|7"},
    {"EXEC('CREATE TABLE #t (x int) INSERT #t VALUES (1)') SELECT MAX(x) FROM #t", "99"},
    {"DELETE FROM dbo.Apuntes"},
    // a trigger's own #t of the statement's caller's name
    {"CREATE TRIGGER dbo.trApuntes ON dbo.Apuntes FOR INSERT AS\nCREATE TABLE #t (x int)\nINSERT INTO "
     "#t SELECT Id FROM inserted\nINSERT INTO dbo.Cuentas SELECT x, NULL FROM #t"},
    {"INSERT INTO dbo.Apuntes VALUES (4)\nSELECT CAST(MAX(x) AS varchar(5))+'|'+(SELECT CAST(MAX(Id) AS "
     "varchar(5)) FROM dbo.Cuentas) FROM #t",
     "99|4"},
};

TEST_F(NestedTempTablesTest, AProcedureOwnTempTableHidesTheCallersOfTheSameName)
{
    runBatches(kHiddenTempTables);
}

const NestedBatch kGlobalCursorNames[] = {
    {"CREATE TABLE [dbo].[Saldos] ([Id] int NOT NULL, [Saldo] money NULL)"},
    {"INSERT INTO dbo.Saldos VALUES (1, 10) INSERT INTO dbo.Saldos VALUES (2, 20) INSERT INTO dbo.Saldos "
     "VALUES (3, 30)"},
    {"DECLARE cDoble CURSOR GLOBAL FOR SELECT Id FROM dbo.Saldos WHERE Id>=2 ORDER BY Id\nOPEN cDoble"},
    {"DECLARE @g int, @l int\nDECLARE cDoble CURSOR LOCAL FOR SELECT Id FROM dbo.Saldos ORDER BY Id\nOPEN "
     "cDoble\nFETCH NEXT FROM GLOBAL cDoble INTO @g\nFETCH NEXT FROM cDoble INTO @l\nUPDATE dbo.Saldos SET "
     "Saldo=0 WHERE CURRENT OF GLOBAL cDoble\nSELECT CAST(@g AS varchar(5))+'/'+CAST(@l AS varchar(5))+'/'+"
     "(SELECT CAST(COUNT(*) AS varchar(5)) FROM dbo.Saldos WHERE Saldo=0 AND Id=2)",
     "2/1/1"},
    {"declare @l int\ndeclare cDoble cursor local for select Id from dbo.Saldos order by Id\nopen cDoble\n"
     "close global cDoble\nfetch next from cDoble into @l\nselect cast(@l as "
     "varchar(5))+'/'+cast(cursor_status"
     "('global','cDoble') as varchar(5))+'/'+cast(cursor_status('local','cDoble') as varchar(5))",
     "1/-1/1"},
    {"DECLARE cDoble CURSOR LOCAL FOR SELECT Id FROM dbo.Saldos\nOPEN cDoble\nDEALLOCATE GLOBAL "
     "cDoble\nSELECT CAST(CURSOR_STATUS('global','cDoble') AS varchar(5))+'/'+CAST(CURSOR_STATUS('local',"
     "'cDoble') AS varchar(5))",
     "-3/1"},
    // 16916: A cursor with the name 'cDoble' does not exist.
    {"DECLARE @l int\nDECLARE cDoble CURSOR LOCAL FOR SELECT Id FROM dbo.Saldos\nOPEN cDoble\nFETCH NEXT "
     "FROM GLOBAL cDoble INTO @l",
     nullptr, 16916},
};

TEST_F(NestedTempTablesTest, TheGlobalWordTakesTheConnectionsCursor)
{
    runBatches(kGlobalCursorNames);
}

} // namespace
