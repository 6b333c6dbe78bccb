// Every activation of a batch, procedure, function or trigger has its own objects: its table variables (which
// no transaction holds, so a rollback leaves their rows), a trigger's inserted and deleted, and a
// multi-statement table-valued function's returned table from its first call on.

#include "../Fixture.h"

namespace {

class ActivationObjectsTest : public DialectTest {};

} // namespace

// The log kept in a table variable across ROLLBACK, then written to a real table, as upgrade scripts do.
TEST_F(ActivationObjectsTest, TableVariableRowsOutliveRollbacks)
{
    ok("CREATE TABLE Bitacora (paso int, texto nvarchar(200))");
    ok("CREATE TABLE Cuentas (id int PRIMARY KEY)");
    ok("INSERT INTO Cuentas VALUES (1)");
    ok("CREATE PROCEDURE dbo.pRegistra AS\nBEGIN\n  SET NOCOUNT ON;\n"
       "  DECLARE @log TABLE (texto varchar(20));\n  BEGIN TRAN;\n  INSERT INTO @log VALUES ('a');\n"
       "  ROLLBACK;\n  INSERT INTO Bitacora (paso, texto) SELECT 9, texto FROM @log;\nEND");
    const ServerAnswer cases[] = {
        // the rows stay and the identity goes on; the real table's row is taken back
        {"DECLARE @log TABLE (id int IDENTITY(1,1) PRIMARY KEY, msg varchar(50));\nBEGIN TRAN;\n"
         "INSERT INTO @log(msg) VALUES ('paso 1'),('paso 2');\nINSERT INTO Cuentas VALUES (10);\n"
         "ROLLBACK TRAN;\nINSERT INTO @log(msg) VALUES ('fin');\n"
         "SELECT CONCAT(STRING_AGG(CONCAT(id,':',msg),',') WITHIN GROUP (ORDER BY id),'/',"
         "(SELECT COUNT(*) FROM Cuentas)) FROM @log",
         "1:paso 1,2:paso 2,3:fin/1"},
        // XACT_ABORT: the CATCH block logs, rolls back the doomed transaction, then keeps the log
        {"DELETE FROM Bitacora;\nSET XACT_ABORT ON;\nDECLARE @log TABLE (paso int, texto nvarchar(200));\n"
         "BEGIN TRY\n  BEGIN TRANSACTION;\n  INSERT INTO @log VALUES (1, N'inicio');\n"
         "  INSERT INTO Cuentas (id) VALUES (1);\n  INSERT INTO @log VALUES (2, N'no llega');\n"
         "  COMMIT TRANSACTION;\nEND TRY\nBEGIN CATCH\n  INSERT INTO @log VALUES (3, ERROR_MESSAGE());\n"
         "  IF XACT_STATE() <> 0 ROLLBACK TRANSACTION;\n"
         "  INSERT INTO Bitacora (paso, texto) SELECT paso, texto FROM @log;\nEND CATCH;\n"
         "SET XACT_ABORT OFF;\n"
         "SELECT STRING_AGG(CAST(paso AS varchar(5)),',') WITHIN GROUP (ORDER BY paso) FROM Bitacora",
         "1,3"},
        // back to a savepoint
        {"declare @t table (n int)\nbegin tran\ninsert into @t values (1)\nsave tran antes\n"
         "insert into @t values (2)\ninsert into Cuentas values (20)\nrollback tran antes\ncommit\n"
         "select concat(sum(n),'/',(select count(*) from Cuentas)) from @t",
         "3/1"},
        // declared inside the transaction: the table itself stays, its default with it
        {"BEGIN TRANSACTION\nDECLARE @t TABLE ([n] int, [nombre] varchar(10) DEFAULT 'x')\n"
         "INSERT INTO @t ([n]) VALUES (5)\nROLLBACK\nINSERT INTO @t ([n]) VALUES (6)\n"
         "SELECT CONCAT(SUM([n]), MAX([nombre])) FROM @t",
         "11x"},
        // a procedure's own, while its caller holds one of the same name
        {"DELETE FROM Bitacora; DECLARE @log TABLE (n int); INSERT INTO @log VALUES (1),(2);\n"
         "EXEC dbo.pRegistra;\n"
         "SELECT CONCAT(COUNT(*),'/',(SELECT COUNT(*) FROM Bitacora WHERE paso=9)) FROM @log",
         "2/1"},
    };
    expectAnswers(cases);
    EXPECT_EQ(scalar("SELECT @@TRANCOUNT").toInt(), 0);
}

// A caller's, a callee's and a recursive procedure's levels' table variables of one name are tables apart.
TEST_F(ActivationObjectsTest, EachActivationHasItsOwnTableVariables)
{
    ok("CREATE PROCEDURE dbo.pHijo AS\nBEGIN\n  SET NOCOUNT ON;\n"
       "  DECLARE @t TABLE (nombre varchar(20), n int);\n  INSERT INTO @t VALUES ('hijo', 1);\n"
       "  RETURN (SELECT COUNT(*) FROM @t);\nEND");
    ok("CREATE PROCEDURE dbo.pPadre AS\nBEGIN\n  SET NOCOUNT ON;\n  DECLARE @t TABLE (x int);\n"
       "  DECLARE @rc int;\n  INSERT INTO @t VALUES (7), (8);\n  EXEC @rc = dbo.pHijo;\n"
       "  RETURN (SELECT COUNT(*) * 10 FROM @t) + @rc;\nEND");
    ok("CREATE PROCEDURE dbo.pNivel @n int, @suma int OUTPUT AS\nBEGIN\n  SET NOCOUNT ON;\n"
       "  DECLARE @t TABLE (v int);\n  DECLARE @m int, @s int;\n  INSERT INTO @t VALUES (@n);\n"
       "  IF @n > 1\n  BEGIN\n    SET @m = @n - 1;\n    EXEC dbo.pNivel @m, @s OUTPUT;\n  END\n"
       "  SELECT @suma = ISNULL(@s, 0) + COUNT(*) * 10 + MAX(v) FROM @t;\nEND");
    ok("CREATE FUNCTION dbo.fDoble (@x int) RETURNS int AS\nBEGIN\n  DECLARE @t TABLE (v int);\n"
       "  INSERT INTO @t VALUES (@x), (@x);\n  RETURN (SELECT SUM(v) FROM @t);\nEND");
    const ServerAnswer cases[] = {
        {"DECLARE @t TABLE (id int); INSERT INTO @t VALUES (1),(2),(3);\nDECLARE @rc int;\n"
         "EXEC @rc = dbo.pHijo;\nSELECT CONCAT(@rc, '/', COUNT(*), '/', SUM(id)) FROM @t",
         "1/3/6"},
        {"DECLARE @t TABLE (id int)\nINSERT @t VALUES (1)\nDECLARE @rc int\nEXEC @rc = pPadre\n"
         "SELECT CONCAT(@rc, '/', (SELECT COUNT(*) FROM @t))",
         "21/1"},
        // each level counts one row of its own: 11, 11+12, 23+13
        {"DECLARE @r int; EXEC dbo.pNivel 3, @r OUTPUT; SELECT @r", 36},
        {"DECLARE @t TABLE (v int); INSERT INTO @t VALUES (1),(2),(3);\n"
         "SELECT CONCAT(SUM(dbo.fDoble(v)), '/', COUNT(*)) FROM @t",
         "12/3"},
        // called once a row of a query over another table variable
        {"DECLARE @x TABLE (v int); INSERT INTO @x VALUES (4),(5);\n"
         "SELECT COUNT(DISTINCT dbo.fDoble(v)) FROM @x",
         2},
        // dynamic SQL is a batch of its own
        {"DECLARE @t TABLE (v int); INSERT @t VALUES (1);\n"
         "EXEC (N'DECLARE @t TABLE (w varchar(5)); INSERT INTO @t VALUES (''a''),(''b'');');\n"
         "SELECT COUNT(*) FROM @t",
         1},
    };
    expectAnswers(cases);
}

// A firing reads its own inserted and deleted for its whole run, whatever fires inside it.
TEST_F(ActivationObjectsTest, EachFiringKeepsItsOwnInsertedAndDeleted)
{
    ok("CREATE TABLE registro (orden int IDENTITY(1,1), tabla char(1), n int)");
    ok("CREATE TABLE a (n int)");
    ok("CREATE TABLE b (n int)");
    ok("CREATE TRIGGER trA ON a AFTER INSERT AS\nBEGIN\n  SET NOCOUNT ON;\n  IF TRIGGER_NESTLEVEL() < 3\n"
       "    INSERT INTO b (n) SELECT n + 10 FROM inserted;\n"
       "  INSERT INTO registro (tabla, n) SELECT 'a', n FROM inserted;\nEND");
    ok("CREATE TRIGGER trB ON b AFTER INSERT AS\nBEGIN\n  SET NOCOUNT ON;\n"
       "  INSERT INTO a (n) SELECT n + 10 FROM inserted;\n"
       "  INSERT INTO registro (tabla, n) SELECT 'b', n FROM inserted;\nEND");
    ok("CREATE TABLE c (id int, n int)");
    ok("CREATE TABLE d (id int, n int)");
    ok("INSERT INTO c VALUES (1, 5)");
    ok("INSERT INTO d VALUES (1, 0)");
    // a guard column stops it
    ok("CREATE TRIGGER [dbo].[trC] ON [dbo].[c] FOR UPDATE AS\nSET NOCOUNT ON\n"
       "IF EXISTS (SELECT 1 FROM inserted WHERE n < 100)\n"
       "  UPDATE d SET n = n + 1 WHERE id IN (SELECT id FROM inserted WHERE n < 100)\n"
       "INSERT INTO registro (tabla, n) SELECT 'c', i.n * 1000 + x.n FROM inserted i JOIN deleted x ON x.id "
       "= "
       "i.id");
    ok("CREATE TRIGGER [dbo].[trD] ON [dbo].[d] FOR UPDATE AS\nSET NOCOUNT ON\n"
       "IF UPDATE(n) UPDATE c SET n = n + 100 WHERE id IN (SELECT id FROM inserted)\n"
       "INSERT INTO registro (tabla, n) SELECT 'd', n FROM inserted");
    // recursive triggers are off: its own statement does not fire it again
    ok("CREATE TABLE e (n int)");
    ok("CREATE TRIGGER trE ON e AFTER INSERT AS\nBEGIN\n  SET NOCOUNT ON;\n"
       "  INSERT INTO e (n) SELECT n + 100 FROM inserted WHERE n < 100;\n"
       "  INSERT INTO registro (tabla, n) SELECT 'e', n FROM inserted;\nEND");
#define LOG "SELECT STRING_AGG(CONCAT(tabla, n), ',') WITHIN GROUP (ORDER BY orden) FROM registro"
    const ServerAnswer cases[] = {
        {"DELETE FROM registro; INSERT INTO a (n) VALUES (1);\n" LOG, "a21,b11,a1"},
        {"DELETE FROM registro\nUPDATE c SET n = 6 WHERE id = 1\n" LOG, "c106006,d1,c6005"},
        {"DELETE FROM registro; INSERT INTO e VALUES (1);\n" LOG, "e1"},
    };
#undef LOG
    expectAnswers(cases);
    EXPECT_EQ(column("SELECT n FROM e ORDER BY n"), "1,101");
}

// A multi-statement table-valued function answers from its first call on, alone, in a join and twice.
TEST_F(ActivationObjectsTest, MultiStatementTableFunctionAnswersFromItsFirstCall)
{
    ok("CREATE FUNCTION dbo.fSerie (@hasta int)\nRETURNS @r TABLE (n int, cuadrado int)\nAS\nBEGIN\n"
       "  DECLARE @i int = 1;\n  WHILE @i <= @hasta\n  BEGIN\n"
       "    INSERT INTO @r VALUES (@i, @i * @i);\n    SET @i += 1;\n  END\n  RETURN;\nEND");
    ok("CREATE FUNCTION dbo.fPares (@hasta int) RETURNS @r TABLE (n int) AS\nBEGIN\n"
       "  DECLARE @t TABLE (v int);\n  DECLARE @i int = 0;\n"
       "  WHILE @i < @hasta BEGIN INSERT INTO @t VALUES (@i); SET @i += 1; END\n"
       "  INSERT INTO @r SELECT v FROM @t WHERE v % 2 = 0;\n  RETURN;\nEND");
    const ServerAnswer cases[] = {
        {"SELECT SUM(cuadrado) FROM dbo.fSerie(3)", 14},
        {"SELECT COUNT(*) FROM dbo.fSerie(4) s JOIN dbo.fSerie(2) t ON t.n = s.n", 2},
        {"SELECT (SELECT SUM(n) FROM dbo.fSerie(3)) + (SELECT SUM(n) FROM dbo.fSerie(4))", 16},
        {"DECLARE @t TABLE (v int); INSERT @t VALUES (100);\n"
         "SELECT CONCAT((SELECT COUNT(*) FROM dbo.fPares(6)), '/', (SELECT SUM(v) FROM @t))",
         "3/100"},
    };
    expectAnswers(cases);
}
