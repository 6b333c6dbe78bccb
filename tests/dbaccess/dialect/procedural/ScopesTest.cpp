// What belongs to a scope (a batch, a procedure's run, a trigger's, an EXEC of a text) ends with it: LOCAL
// cursors, SCOPE_IDENTITY(), #tables made inside a nested scope, the SET options set inside a module or a
// text it runs; and a procedure that returns with another transaction count than it was called with says so
// (266). Batches run one after the other on one
// connection, as a script's do.

#include "dbaccess/dialect/Fixture.h"

namespace {

using ScopedBatch = DialectTest::BatchAnswer;

class ScopesTest : public DialectTest {};

const ScopedBatch kCursorScopes[] = {
    {"CREATE TABLE [dbo].[Cuentas] ([Id] int NOT NULL, [Saldo] money NULL)"},
    {"INSERT INTO dbo.Cuentas VALUES (1, 10) INSERT INTO dbo.Cuentas VALUES (2, 20) INSERT INTO dbo.Cuentas "
     "VALUES (3, 30)"},
    // a LOCAL cursor left open goes with its batch: the same batch runs again
    {"DECLARE @Id int, @Total int\nSET @Total=0\nDECLARE cCuentas CURSOR LOCAL FAST_FORWARD FOR\n  SELECT Id "
     "FROM dbo.Cuentas ORDER BY Id\nOPEN cCuentas\nFETCH NEXT FROM cCuentas INTO @Id\nWHILE "
     "@@FETCH_STATUS=0\nBEGIN\n  SET @Total=@Total+@Id\n  FETCH NEXT FROM cCuentas INTO @Id\nEND\nSELECT "
     "@Total",
     "6"},
    {"DECLARE @Id int, @Total int\nSET @Total=0\nDECLARE cCuentas CURSOR LOCAL FAST_FORWARD FOR\n  SELECT Id "
     "FROM dbo.Cuentas ORDER BY Id\nOPEN cCuentas\nFETCH NEXT FROM cCuentas INTO @Id\nWHILE "
     "@@FETCH_STATUS=0\nBEGIN\n  SET @Total=@Total+@Id\n  FETCH NEXT FROM cCuentas INTO @Id\nEND\nSELECT "
     "@Total",
     "6"},
    {"select cursor_status('global','cCuentas')", "-3"},
    // a batch an error ends takes its LOCAL cursor with it: run again it reports its own error again
    {"declare @id int\ndeclare c_fallo cursor local for select Id from dbo.Cuentas\nopen c_fallo\nfetch next "
     "from c_fallo into @id\nwhile @@fetch_status=0\nbegin\n  select convert(int, "
     "'x'+convert(varchar(5),@id))\n"
     "  fetch next from c_fallo into @id\nend\nclose c_fallo\ndeallocate c_fallo",
     nullptr, 245},
    {"declare @id int\ndeclare c_fallo cursor local for select Id from dbo.Cuentas\nopen c_fallo\nfetch next "
     "from c_fallo into @id\nwhile @@fetch_status=0\nbegin\n  select convert(int, "
     "'x'+convert(varchar(5),@id))\n"
     "  fetch next from c_fallo into @id\nend\nclose c_fallo\ndeallocate c_fallo",
     nullptr, 245},
    // neither word: GLOBAL ('default to local cursor' is off), the connection's until DEALLOCATE
    {"DECLARE cGlobal CURSOR FOR SELECT Id FROM dbo.Cuentas OPEN cGlobal"},
    {"SELECT CAST(CURSOR_STATUS('global', 'cGlobal') AS varchar(3)) + '/' + CAST(CURSOR_STATUS('local', "
     "'cGlobal') AS varchar(3))",
     "1/-3"},
    {"DECLARE cGlobal CURSOR FOR SELECT Id FROM dbo.Cuentas", nullptr, 16915},
    // a LOCAL cursor of the same name stands beside it and is the one the batch's statements name
    {"DECLARE @Id int DECLARE cGlobal CURSOR LOCAL FOR SELECT Id FROM dbo.Cuentas WHERE Id=3 OPEN cGlobal "
     "FETCH "
     "NEXT FROM cGlobal INTO @Id SELECT @Id",
     "3"},
    {"CLOSE cGlobal DEALLOCATE cGlobal SELECT CURSOR_STATUS('global', 'cGlobal')", "-3"},
    // a procedure's LOCAL cursor ends with its run, and is not its caller's
    {"CREATE PROCEDURE [dbo].[SumaCuentas] @Total int OUTPUT\nAS\nDECLARE @Id int\nSET @Total = 0\nDECLARE "
     "c1 "
     "CURSOR LOCAL STATIC READ_ONLY FOR SELECT Id FROM dbo.Cuentas\nOPEN c1\nFETCH NEXT FROM c1 INTO "
     "@Id\nWHILE "
     "@@FETCH_STATUS = 0\nBEGIN\n  SET @Total = @Total + @Id\n  FETCH NEXT FROM c1 INTO @Id\nEND"},
    {"DECLARE @r int EXEC dbo.SumaCuentas @r OUTPUT EXEC dbo.SumaCuentas @Total = @r OUTPUT SELECT @r", "6"},
    {"DECLARE c1 CURSOR LOCAL FOR SELECT Id FROM dbo.Cuentas WHERE Id = 2\nOPEN c1\nDECLARE @r int, @Id int\n"
     "EXEC dbo.SumaCuentas @r OUTPUT\nFETCH NEXT FROM c1 INTO @Id\nSELECT @r * 10 + @Id",
     "62"},
    {"DECLARE @r int EXEC [dbo].[SumaCuentas] @r OUTPUT SELECT CURSOR_STATUS('global','c1')", "-3"},
    // EXEC of a text is a batch of its own
    {"EXEC('DECLARE cTexto CURSOR LOCAL FOR SELECT Id FROM dbo.Cuentas OPEN cTexto') EXEC('DECLARE cTexto "
     "CURSOR LOCAL FOR SELECT Id FROM dbo.Cuentas OPEN cTexto') SELECT CURSOR_STATUS('global','cTexto')",
     "-3"},
};

TEST_F(ScopesTest, LocalCursorsEndWithTheirBatchOrModuleAndGlobalOnesWithTheConnection)
{
    runBatches(kCursorScopes);
}

const ScopedBatch kIdentityScopes[] = {
    {"CREATE TABLE dbo.Pedidos (Id int IDENTITY(1,1) PRIMARY KEY, Cliente varchar(10) NULL)"},
    {"CREATE TABLE dbo.Bitacora (Id int IDENTITY(100,1) NOT NULL, Pedido int NULL)"},
    {"CREATE TABLE dbo.SinIdentidad (Pedido int NULL)"},
    {"CREATE TABLE dbo.Lineas (Id int IDENTITY(50,10) NOT NULL, Pedido int NULL)"},
    {"CREATE TRIGGER dbo.trPedidos ON dbo.Pedidos AFTER INSERT AS\nBEGIN\n  SET NOCOUNT ON\n  DECLARE @p "
     "int\n  "
     "SELECT @p = Id FROM inserted\n  INSERT INTO dbo.Bitacora (Pedido) VALUES (@p)\nEND"},
    {"CREATE TRIGGER dbo.trLineas ON dbo.Lineas AFTER INSERT AS\nBEGIN\n  DECLARE @p int\n  SELECT @p = "
     "Pedido "
     "FROM inserted\n  IF @p IS NOT NULL INSERT INTO dbo.SinIdentidad (Pedido) VALUES (@p)\nEND"},
    // the trigger's insert is @@IDENTITY's, not SCOPE_IDENTITY()'s; the next batch begins a scope of its own
    {"INSERT INTO dbo.Pedidos (Cliente) VALUES ('ana') SELECT CAST(SCOPE_IDENTITY() AS varchar(10)) + '/' + "
     "CAST(@@IDENTITY AS varchar(10))",
     "1/100"},
    {"SELECT ISNULL(CAST(SCOPE_IDENTITY() AS varchar(10)), 'null') + '/' + CAST(@@IDENTITY AS varchar(10))",
     "null/100"},
    // an insert into a table without IDENTITY: @@IDENTITY NULL, SCOPE_IDENTITY() as it was
    {"INSERT INTO dbo.Pedidos (Cliente) VALUES ('luis')\nINSERT INTO dbo.SinIdentidad VALUES (2)\nSELECT "
     "ISNULL(CAST(@@IDENTITY AS varchar(10)), 'null') + '/' + CAST(SCOPE_IDENTITY() AS varchar(10))",
     "null/2"},
    // a trigger that inserts only into a table without IDENTITY leaves the statement's own value
    {"INSERT INTO dbo.Lineas (Pedido) VALUES (2) SELECT CAST(@@IDENTITY AS varchar(10)) + '/' + "
     "CAST(SCOPE_IDENTITY() AS varchar(10))",
     "50/50"},
    // a procedure is a scope: its value goes out by OUTPUT, the caller's batch has none of its own
    {"CREATE PROCEDURE dbo.NuevoPedido @Cliente varchar(10), @Id int OUTPUT AS\nSET NOCOUNT ON\nINSERT INTO "
     "dbo.Pedidos (Cliente) VALUES (@Cliente)\nSET @Id = SCOPE_IDENTITY()"},
    {"DECLARE @Id int\nEXEC dbo.NuevoPedido 'eva', @Id OUTPUT\nSELECT CAST(@Id AS varchar(10)) + '/' + "
     "ISNULL(CAST(SCOPE_IDENTITY() AS varchar(10)), 'null') + '/' + CAST(@@IDENTITY AS varchar(10))",
     "3/null/102"},
};

TEST_F(ScopesTest, ScopeIdentityBelongsToItsScopeAndIdentityToTheLastStatementThatMadeOne)
{
    runBatches(kIdentityScopes);
}

const ScopedBatch kTempTableScopes[] = {
    // a #table made by EXEC of a text or by a procedure is dropped when that ends
    {"EXEC('CREATE TABLE #dinamica (a int) INSERT INTO #dinamica VALUES (1)')"},
    {"SELECT COUNT(*) FROM #dinamica", nullptr, 208},
    {"EXEC sp_executesql N'SELECT 1 AS a INTO #copia'"},
    {"SELECT COUNT(*) FROM #copia", nullptr, 208},
    {"CREATE PROCEDURE dbo.HazTemporal AS\nCREATE TABLE #trabajo (a int)\nINSERT INTO #trabajo VALUES (1)"},
    {"EXEC dbo.HazTemporal\nEXEC dbo.HazTemporal\nSELECT COUNT(*) FROM #trabajo", nullptr, 208},
    // the caller's #table is seen and written inside both, and stays
    {"CREATE TABLE #comun (a int)"},
    {"CREATE PROCEDURE dbo.UsaTemporal AS INSERT INTO #comun VALUES (8)"},
    {"EXEC ('INSERT INTO #comun VALUES (7) CREATE TABLE #dentro (b int)') EXEC dbo.UsaTemporal\nSELECT "
     "CAST(SUM(a) AS varchar(10)) + '/' + ISNULL(CAST(OBJECT_ID('tempdb..#dentro') AS varchar(20)), 'null') "
     "FROM #comun",
     "15/null"},
};

TEST_F(ScopesTest, TempTablesMadeInsideExecOrAProcedureEndWithIt)
{
    runBatches(kTempTableScopes);
}

const ScopedBatch kTransactionCounts[] = {
    {"CREATE TABLE dbo.Movimientos (Id int NOT NULL)"},
    {"CREATE PROCEDURE dbo.AbreTransaccion AS\nBEGIN TRANSACTION\nINSERT INTO dbo.Movimientos VALUES (1)"},
    {"CREATE PROCEDURE dbo.Deshace AS\nIF @@TRANCOUNT > 0 ROLLBACK TRANSACTION"},
    {"CREATE PROCEDURE dbo.Equilibrada AS\nBEGIN TRAN\nINSERT INTO dbo.Movimientos VALUES (2)\nCOMMIT TRAN"},
    // a procedure that leaves a transaction open: 266, and the transaction stays open
    {"EXEC dbo.AbreTransaccion", nullptr, 266},
    {"SELECT @@TRANCOUNT", "1"},
    {"ROLLBACK"},
    // whose ROLLBACK ends the caller's transaction: 266, and the batch goes on
    {"BEGIN TRANSACTION\nEXEC dbo.Deshace\nIF @@TRANCOUNT = 0 INSERT INTO dbo.Movimientos VALUES (3)",
     nullptr, 266},
    {"SELECT COUNT(*) FROM dbo.Movimientos WHERE Id = 3", "1"},
    // a CATCH block takes it; a balanced procedure raises nothing
    {"BEGIN TRY\n  EXEC dbo.Equilibrada\n  EXEC dbo.AbreTransaccion\nEND TRY\nBEGIN CATCH\n  SELECT "
     "CAST(ERROR_NUMBER() AS varchar(10)) + '/' + CAST(@@TRANCOUNT AS varchar(10)) + '/' + ERROR_MESSAGE()\n"
     "  ROLLBACK\nEND CATCH",
     "266/1/Transaction count after EXECUTE indicates a mismatching number of BEGIN and COMMIT statements. "
     "Previous count = 0, current count = 1."},
    {"SELECT @@TRANCOUNT", "0"},
};

TEST_F(ScopesTest, AProcedureReturningWithAnotherTransactionCountRaises266)
{
    runBatches(kTransactionCounts);
}

const ScopedBatch kSettingScopes[] = {
    {"CREATE TABLE dbo.Turnos (Id int IDENTITY(1,1) NOT NULL, Dia datetime NULL, Primero int NULL)"},
    {"CREATE PROCEDURE [dbo].[pFormatoIngles] @mes int OUTPUT, @primero int OUTPUT AS\nSET DATEFORMAT mdy\n"
     "SET DATEFIRST 7\nSET @mes = MONTH(CONVERT(datetime, '03/04/2026'))\nSET @primero = @@DATEFIRST"},
    // inside the procedure its settings hold; after it the caller's are back
    {"DECLARE @m int, @p int\nEXEC dbo.pFormatoIngles @m OUTPUT, @p OUTPUT\n"
     "SELECT CAST(@m AS varchar(2))+'/'+CAST(@p AS varchar(2))+'/'+\n"
     "  CAST(MONTH(CONVERT(datetime,'03/04/2026')) AS varchar(2))+'/'+CAST(@@DATEFIRST AS varchar(2))",
     "3/7/4/1"},
    // a procedure it calls runs under them
    {"create procedure dbo.pLeePrimero @p int output as select @p=@@datefirst"},
    {"create procedure dbo.pDomingo @p int output as begin set datefirst 7; exec dbo.pLeePrimero @p output "
     "end"},
    {"declare @p int; exec dbo.pDomingo @p output; select cast(@p as varchar(2))+'/'+cast(@@datefirst as "
     "varchar(2))",
     "7/1"},
    {"CREATE TRIGGER trTurnos ON dbo.Turnos AFTER INSERT AS\nBEGIN\n  SET NOCOUNT ON\n  SET DATEFIRST 7\n"
     "  SET LANGUAGE us_english\n  UPDATE t SET Primero = @@DATEFIRST FROM dbo.Turnos t JOIN inserted i ON "
     "i.Id = t.Id\nEND"},
    {"INSERT INTO dbo.Turnos (Dia) VALUES ('02/03/2026')\nSELECT CAST(Primero AS varchar(2))+'/'+"
     "CAST(@@DATEFIRST AS varchar(2))+'/'+@@LANGUAGE FROM dbo.Turnos",
     "7/1/Español"},
    // a text run by EXEC or sp_executesql is a batch of its own: what it sets ends with it
    {"EXEC('SET DATEFORMAT ymd SET DATEFIRST 3') EXEC sp_executesql N'SET LANGUAGE British'\nSELECT "
     "CAST(@@DATEFIRST AS varchar(2))+'/'+@@LANGUAGE+'/'+CONVERT(varchar(10), "
     "CONVERT(datetime, '02/03/2026'), 103)",
     "1/Español/02/03/2026"},
    {"EXEC('SET IDENTITY_INSERT dbo.Turnos ON')\nINSERT INTO dbo.Turnos (Id, Dia) VALUES (9, NULL)", nullptr,
     544},
};

TEST_F(ScopesTest, TheSetOptionsOfAModuleOrADynamicTextEndWithIt)
{
    runBatches(kSettingScopes);
}

// A module of a schema other than dbo finds what it names by one part in its own schema first, then in dbo:
// tables, views, table-valued functions and procedures, in procedures, functions, views and triggers.
const ScopedBatch kSchemaNames[] = {
    {"CREATE SCHEMA [Tareas]"},
    {"CREATE TABLE [Tareas].[Versions] ([Version] int NOT NULL)"},
    {"CREATE TABLE dbo.Versions (Version int NOT NULL, Nota varchar(10) NULL)"},
    {"CREATE TABLE dbo.Solo (Id int NOT NULL)\nINSERT INTO dbo.Solo VALUES (5)"},
    {"CREATE PROCEDURE [Tareas].[Instala] @v int AS\nSET NOCOUNT ON\nINSERT INTO Versions([Version]) "
     "VALUES(@v)\nUPDATE [Versions] SET Version=Version+1 WHERE Version=@v"},
    {"EXEC Tareas.Instala 7\nSELECT CAST((SELECT COUNT(*) FROM dbo.Versions) AS varchar(5))+'/'+CAST((SELECT "
     "MAX(Version) FROM Tareas.Versions) AS varchar(5))",
     "0/8"},
    // a name the schema does not hold is dbo's; a CTE's name and an alias are the statement's own
    {"create procedure Tareas.Cuenta as with Versions(v) as (select Id from Solo)\nselect count(*) from "
     "Versions v, Versions w"},
    {"exec Tareas.Cuenta", "1"},
    {"CREATE VIEW Tareas.vUltima AS SELECT MAX(v.Version) AS Ultima FROM Versions AS v"},
    {"SELECT Ultima FROM Tareas.vUltima", "8"},
    {"CREATE FUNCTION Tareas.Filas() RETURNS TABLE AS RETURN (SELECT Version FROM Versions)"},
    {"CREATE PROCEDURE Tareas.Lee AS SELECT COUNT(*) FROM Filas() f JOIN Versions ON "
     "Versions.Version=f.Version"},
    {"EXEC Tareas.Lee", "1"},
    // EXEC of one part: the schema's procedure first, dbo's when it has none
    {"CREATE PROCEDURE dbo.Instala @v int AS INSERT INTO dbo.Versions(Version, Nota) VALUES(@v, 'dbo')"},
    {"CREATE PROCEDURE dbo.SoloDbo AS INSERT INTO dbo.Versions(Version, Nota) VALUES(1, 'solo')"},
    {"CREATE PROCEDURE Tareas.Todo AS\nEXEC Instala 20\nEXECUTE SoloDbo"},
    {"EXEC Tareas.Todo\nSELECT CAST((SELECT COUNT(*) FROM Tareas.Versions) AS varchar(5))+'/'+(SELECT Nota "
     "FROM dbo.Versions)",
     "2/solo"},
    // a trigger belongs to its table's schema
    {"CREATE TABLE Tareas.Trabajos (Id int NOT NULL)"},
    {"CREATE TRIGGER Tareas.trTrabajos ON Tareas.Trabajos AFTER INSERT AS\nBEGIN\n  SET NOCOUNT ON\n"
     "  INSERT INTO Versions (Version) SELECT Id FROM inserted\nEND"},
    {"INSERT INTO Tareas.Trabajos VALUES (30)\nSELECT COUNT(*) FROM Tareas.Versions WHERE Version=30", "1"},
    // a table the schema makes later, or drops, is what a module read before names from then on
    {"CREATE PROCEDURE Tareas.Marca AS INSERT INTO Solo VALUES (9)"},
    {"EXEC Tareas.Marca\nSELECT COUNT(*) FROM dbo.Solo", "2"},
    {"CREATE TABLE Tareas.Solo (Id int NOT NULL)"},
    {"EXEC Tareas.Marca\nSELECT CAST((SELECT COUNT(*) FROM dbo.Solo) AS varchar(5))+'/'+CAST((SELECT "
     "COUNT(*) FROM Tareas.Solo) AS varchar(5))",
     "2/1"},
    {"DROP TABLE Tareas.Solo"},
    {"EXEC Tareas.Marca\nSELECT COUNT(*) FROM dbo.Solo", "3"},
    // without a table of that name in either schema
    {"CREATE PROCEDURE Tareas.Falta AS INSERT INTO Ninguna VALUES (1)"},
    {"EXEC Tareas.Falta", nullptr, 208},
    // dbo's modules look in dbo alone
    {"CREATE PROCEDURE dbo.Cuenta AS SELECT COUNT(*) FROM Versions"},
    {"EXEC dbo.Cuenta", "1"},
};

TEST_F(ScopesTest, OnePartNamesInsideAModuleOfAnotherSchemaAreLookedUpThereFirst)
{
    runBatches(kSchemaNames);
}

} // namespace
