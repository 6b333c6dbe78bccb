// Statement forms public installers and upgrade chains write, each with SQL Server's answer: a cursor over a
// query in parentheses, BEGIN followed by a semicolon, modules WITH EXECUTE AS, table hints that name an
// index or force a seek, a variable set beside columns in an UPDATE, a bracketed name holding a dot, NCHAR,
// sql_variant and SQL_VARIANT_PROPERTY, a statement on a table that is missing, SET ANSI_WARNINGS, computed
// columns written to and a comment left open; tables of a schema other than dbo. Each table is a sequence of
// batches on one database, as a script's run.

#include "Fixture.h"

namespace {

// Fixture for every test below. GoogleTest builds a new instance for each TEST_F and calls SetUp
// before the test body. Each table's answers therefore assume SetUp's two Articulos rows as the
// starting point. Within one table the batches run in order, and each batch sees what the earlier
// ones left, like the statements of one script.
class ScriptStatementForms : public DialectTest {
protected:
    // Creates and fills the one table that the batches share. Many answers depend on its exact
    // contents. COUNT(*) gives 2 until a batch adds or deletes rows. Ids are 1 and 2 because of
    // IDENTITY(1,1). Prices are 10.5 and 3. Changing either row changes answers across every table
    // below.
    void SetUp() override
    {
        // The base class's SetUp is called before any statement here, so whatever it prepares is
        // in place before the CREATE TABLE below runs through ok.
        DialectTest::SetUp();
        // PK_Articulos is named explicitly because hint entries refer to it by name.
        // INDEX(PK_Articulos), INDEX = PK_Articulos and FORCESEEK(PK_Articulos (Id)) must work,
        // while names the table lacks must fail. Precio as money makes SQL_VARIANT_PROPERTY answer
        // money with Scale 4. Codigo as varchar(10) is the column whose collation one entry reads.
        ok("CREATE TABLE [dbo].[Articulos] ([Id] int IDENTITY(1,1) NOT NULL CONSTRAINT [PK_Articulos] "
           "PRIMARY "
           "KEY, [Codigo] varchar(10) NULL, [Precio] money NULL)");
        // A1 and B2 get Ids 1 and 2 in the order listed. For example, Id=2 finds B2, MAX(Id) is 2,
        // and the FAST_FORWARD cursor over Precio fetches both rows, so its counter ends at 2.
        // B2's price 3 is what the IX_Articulos_Codigo hint entry reads, before a later UPDATE
        // entry raises it to 4.
        ok("INSERT INTO [dbo].[Articulos] ([Codigo],[Precio]) VALUES ('A1',10.5),('B2',3)");
    }
};

// Each entry is a batch followed by what it must give. It is either a text answer, or nullptr and
// a number where the batch must fail; the number is of the same kind as the native codes compared
// in the last test. Entries holding only a batch carry no expected answer. Entries depend on each
// other: fn_Doble, fn_Caros, pa_Cuenta, tr_Articulos, IX_Articulos_Codigo, Ventas.2024, Tarifas
// and Valores are each created by one entry and used by the entries after it.
const DialectTest::BatchAnswer kForms[] = {
    // a cursor's query in parentheses
    {"DECLARE @n int = 0, @p money\nDECLARE c CURSOR LOCAL FAST_FORWARD FOR (SELECT Precio FROM "
     "dbo.Articulos)\n"
     "OPEN c\nFETCH NEXT FROM c INTO @p\nWHILE @@FETCH_STATUS = 0\nBEGIN\n  SET @n = @n + 1\n"
     "  FETCH NEXT FROM c INTO @p\nEND\nCLOSE c\nDEALLOCATE c\nSELECT @n",
     "2"},
    {"declare @c varchar(10)\ndeclare cur cursor for\n((select Codigo from [dbo].[Articulos] where Id=2))\n"
     "open cur fetch next from cur into @c close cur deallocate cur\nselect @c",
     "B2"},
    // BEGIN; and BEGIN ;WITH open a block
    {"IF 1=1\nBEGIN;\n  SELECT 'si';\nEND;", "si"},
    {"IF NOT EXISTS (SELECT * FROM Articulos WHERE Codigo='Z9')\nBEGIN ;WITH c AS (SELECT MAX(Id) AS n FROM "
     "Articulos)\n  SELECT n FROM c\nEND",
     "2"},
    {"BEGIN;\nSELECT COUNT(*) FROM Articulos\nEND", "2"},
    // EXECUTE AS and the other options of a module's head
    {"CREATE FUNCTION dbo.fn_Doble (@n int)\nRETURNS int\nWITH EXECUTE AS CALLER\nAS\nBEGIN\n  RETURN "
     "@n*2\nEND"},
    {"SELECT dbo.fn_Doble(4)", "8"},
    {"create function [dbo].[fn_Caros](@minimo money) returns table with schemabinding as return "
     "(select Codigo from dbo.Articulos where Precio>=@minimo)"},
    {"SELECT Codigo FROM dbo.fn_Caros(5)", "A1"},
    {"CREATE PROCEDURE dbo.pa_Cuenta\nWITH RECOMPILE, EXECUTE AS OWNER\nAS\nSELECT COUNT(*) FROM "
     "dbo.Articulos"},
    {"EXEC dbo.pa_Cuenta", "2"},
    {"CREATE FUNCTION dbo.fn_Nulo(@a int) RETURNS int WITH RETURNS NULL ON NULL INPUT, EXECUTE AS SELF AS "
     "BEGIN RETURN @a+1 END"},
    {"SELECT ISNULL(dbo.fn_Nulo(NULL), -1)", "-1"},
    {"CREATE TRIGGER dbo.tr_Articulos ON dbo.Articulos WITH EXECUTE AS CALLER FOR UPDATE AS SET NOCOUNT ON"},
    {"SELECT COUNT(*) FROM sys.triggers WHERE name='tr_Articulos'", "1"},
    // table hints: accepted, and the result is the same
    {"SELECT Codigo FROM dbo.Articulos WITH (FORCESEEK) WHERE Id=2", "B2"},
    {"SELECT a.Codigo FROM dbo.Articulos AS a WITH (FORCESEEK(PK_Articulos (Id))) WHERE a.Id=1", "A1"},
    {"SELECT COUNT(*) FROM Articulos WITH (INDEX(PK_Articulos))", "2"},
    {"SELECT COUNT(*) FROM Articulos WITH (NOLOCK, INDEX = PK_Articulos) WHERE Precio>1", "2"},
    {"SELECT COUNT(*) FROM Articulos a WITH (REPEATABLEREAD) JOIN Articulos b WITH (FORCESCAN) ON b.Id=a.Id",
     "2"},
    {"UPDATE dbo.Articulos WITH (ROWLOCK, SERIALIZABLE) SET Precio=Precio WHERE Id=1\nSELECT @@ROWCOUNT",
     "1"},
    {"DELETE a FROM dbo.Articulos a WITH (READCOMMITTEDLOCK) WHERE a.Codigo='nada'\nSELECT @@ROWCOUNT", "0"},
    // an index the table does not have
    {"CREATE INDEX IX_Articulos_Codigo ON dbo.Articulos (Codigo)"},
    {"SELECT Precio FROM dbo.Articulos WITH (INDEX(IX_Articulos_Codigo)) WHERE Codigo='B2'", "3"},
    {"SELECT COUNT(*) FROM Articulos WITH (INDEX(0))", "2"},
    {"SELECT COUNT(*) FROM Articulos WITH (INDEX(IX_NoHay))", nullptr, 308},
    {"select a.Codigo from dbo.Articulos a with (nolock, index = [ix_falta]) where a.Id=1", nullptr, 308},
    {"SELECT Codigo FROM [dbo].[Articulos] WITH (FORCESEEK(IX_Otro (Id))) WHERE Id=1", nullptr, 308},
    {"SELECT COUNT(*) FROM Articulos x JOIN Articulos y WITH (INDEX(IX_Articulos_Codigo, PK_Nada)) ON "
     "y.Id=x.Id",
     nullptr, 308},
    // a variable set beside columns takes the row's value
    {"DECLARE @id int\nUPDATE Articulos SET @id = Articulos.Id, Precio = Precio + 1 WHERE Codigo = 'B2'\n"
     "SELECT @id",
     "2"},
    {"SELECT Precio FROM Articulos WHERE Id=2", "4"},
    {"DECLARE @c varchar(10), @n int = 0\nUPDATE dbo.Articulos SET Precio=Precio, @c=Codigo, @n=@n+1 WHERE "
     "Id=1\nSELECT @c+'/'+CAST(@n AS varchar(5))",
     "A1/1"},
    // variables alone: the table is unchanged and the rows are counted
    {"DECLARE @c varchar(10)\nUPDATE dbo.Articulos SET @c = Codigo WHERE Id = 2\nSELECT @c", "B2"},
    {"DECLARE @n int = 0\nUPDATE Articulos SET @n=@n+Id\nSELECT CONCAT(@n, '/', @@ROWCOUNT)", "3/2"},
    {"declare @x int\nupdate [dbo].[Articulos] set @x = 1 where Codigo = 'nada'\nselect @@rowcount", "0"},
    {"SELECT SUM(Precio) FROM Articulos", "14.5"},
    // variables first, in the order written; a column then reads their values of this row
    {"DECLARE @n int = 0\nUPDATE Articulos SET @n = @n + 1, Precio = @n\nSELECT CONCAT(SUM(Precio), '/', @n) "
     "FROM Articulos",
     "3.00/2"},
    {"DECLARE @i int = 1\nUPDATE Articulos SET Precio = @i, @i = @i + 10 WHERE Id = 1\nSELECT Precio FROM "
     "Articulos WHERE Id = 1",
     "11"},
    {"DECLARE @p money\nUPDATE Articulos SET @p = Id, Precio = @p * 10 WHERE Id = 2\nSELECT Precio FROM "
     "Articulos WHERE Id = 2",
     "20"},
    {"DECLARE @i int = 1, @j int = 0\nUPDATE Articulos SET @j = @i, @i = @i + 1 WHERE Id = 1\n"
     "SELECT CONCAT(@i, '/', @j)",
     "2/1"},
    {"DECLARE @i int = 1, @j int = 0\nUPDATE Articulos SET @i = @i + 1, @j = @i WHERE Id = 1\n"
     "SELECT CONCAT(@i, '/', @j)",
     "2/2"},
    // @v = column = expression: the column's new value; @v = column beside it: the value before
    {"DECLARE @t money = 0\nUPDATE Articulos SET @t = Precio = @t + Id\nSELECT CONCAT(@t, '/', SUM(Precio)) "
     "FROM Articulos",
     "3.00/4.00"},
    {"DECLARE @antes money\nUPDATE Articulos SET @antes = Precio, Precio = 7 WHERE Id = 2\n"
     "SELECT CONCAT(@antes, '/', Precio) FROM Articulos WHERE Id = 2",
     "3.00/7.00"},
    // a bracketed name holding a dot is one name of dbo
    {"CREATE TABLE [Ventas.2024] ([Id] int NOT NULL, [Importe] money NULL)"},
    {"INSERT INTO [Ventas.2024] (Id, Importe) VALUES (1, 2.5)\nSELECT COUNT(*) FROM dbo.[Ventas.2024]", "1"},
    {"SELECT CASE WHEN OBJECT_ID(N'[dbo].[Ventas.2024]') IS NULL THEN 0 ELSE 1 END", "1"},
    {"SELECT SCHEMA_NAME(schema_id)+'|'+name FROM sys.tables WHERE name LIKE 'Ventas%'", "dbo|Ventas.2024"},
    {"select schema_name(o.schema_id) + '|' + o.name from sys.objects o where o.type = 'U' and o.name like "
     "'%.2024'",
     "dbo|Ventas.2024"},
    {"SELECT TABLE_SCHEMA+'|'+TABLE_NAME FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_NAME LIKE 'Ventas%'",
     "dbo|Ventas.2024"},
    {"SELECT TABLE_SCHEMA+'|'+TABLE_NAME+'|'+COLUMN_NAME FROM INFORMATION_SCHEMA.COLUMNS WHERE "
     "COLUMN_NAME='Importe'",
     "dbo|Ventas.2024|Importe"},
    {"SELECT CASE WHEN OBJECT_ID('[Ventas.2024]')=OBJECT_ID('dbo.[Ventas.2024]') THEN 1 ELSE 0 END", "1"},
    {"SELECT OBJECT_SCHEMA_NAME(OBJECT_ID('[Ventas.2024]'))+'.'+OBJECT_NAME(OBJECT_ID('[Ventas.2024]'))",
     "dbo.Ventas.2024"},
    {"SELECT COUNT(*) FROM sys.objects WHERE name='2024'", "0"},
    // DEFAULT in VALUES, in a batch of more statements and with the table named by its database
    {"CREATE TABLE dbo.Tarifas (Id int NOT NULL, Tipo varchar(5) NULL DEFAULT 'base')"},
    {"INSERT INTO EMPRESA..Tarifas VALUES (1, DEFAULT)\nSELECT Tipo FROM Tarifas WHERE Id=1", "base"},
    {"insert into [EMPRESA].[dbo].[Tarifas] (Id, Tipo) values (2, default)\nselect count(*) from Tarifas "
     "where Tipo='base'",
     "2"},
    {"INSERT Tarifas VALUES (3, DEFAULT);\nINSERT INTO dbo.Tarifas (Id) VALUES (4)\n"
     "SELECT COUNT(*) FROM Tarifas WHERE Tipo='base'",
     "4"},
    // NCHAR
    {"SELECT NCHAR(65)+NCHAR(0x00F1)", "Añ"},
    {"SELECT UNICODE(NCHAR(8364))", "8364"},
    {"SELECT NCHAR(70000)", "NULL"},
    // sql_variant columns and variables, and the base type of what they hold
    {"CREATE TABLE dbo.Valores (Clave varchar(20) NOT NULL, Valor sql_variant NULL)\n"
     "INSERT INTO dbo.Valores VALUES ('Entero', 12), ('Texto', 'abc'), ('Fecha', GETDATE()), ('Nada', NULL)"},
    {"SELECT Valor FROM dbo.Valores WHERE Clave='Texto'", "abc"},
    {"SELECT SQL_VARIANT_PROPERTY(Valor,'BaseType') FROM dbo.Valores WHERE Clave='Entero'", "int"},
    {"SELECT SQL_VARIANT_PROPERTY(Valor,'BaseType')+'/'+CAST(SQL_VARIANT_PROPERTY(Valor,'MaxLength') AS "
     "varchar(5)) FROM dbo.Valores WHERE Clave='Texto'",
     "varchar/3"},
    {"select sql_variant_property(v.Valor, 'basetype') from dbo.Valores v where v.Clave = 'Fecha'",
     "datetime"},
    {"SELECT SQL_VARIANT_PROPERTY(Valor,'BaseType') FROM dbo.Valores WHERE Clave='Nada'", "NULL"},
    {"DECLARE @v sql_variant = 5\nSELECT CAST(SQL_VARIANT_PROPERTY(@v,'Precision') AS int)*100+"
     "CAST(SQL_VARIANT_PROPERTY(@v,'MaxLength') AS int)",
     "1004"},
    {"SELECT SQL_VARIANT_PROPERTY(CAST(46279.1 AS decimal(8,2)),'BaseType')", "decimal"},
    {"SELECT SQL_VARIANT_PROPERTY(CAST(46279.1 AS decimal(8,2)),'Precision')", "8"},
    {"SELECT SQL_VARIANT_PROPERTY(CAST(46279.1 AS decimal(8,2)),'Scale')", "2"},
    {"SELECT SQL_VARIANT_PROPERTY(Precio,'BaseType') FROM dbo.Articulos WHERE Id=1", "money"},
    {"SELECT SQL_VARIANT_PROPERTY(Precio,'Scale') FROM dbo.Articulos WHERE Id=1", "4"},
    {"CREATE TABLE dbo.Notas (Texto nvarchar(50) NULL)\nINSERT dbo.Notas VALUES (N'ñ')\n"
     "SELECT SQL_VARIANT_PROPERTY(Texto,'MaxLength') FROM dbo.Notas",
     "100"},
    {"SELECT SQL_VARIANT_PROPERTY(Codigo,'Collation') FROM dbo.Articulos WHERE Id=1",
     "SQL_Latin1_General_CP1_CI_AS"},
    // a table that is missing fails its statement alone: the rest of the batch runs
    {"CREATE INDEX IX_NoHay ON dbo.NoExiste (a)\nCREATE TABLE dbo.Hecha (a int)", nullptr, 1088},
    {"SELECT COUNT(*) FROM sys.tables WHERE name='Hecha'", "1"},
    {"SET IDENTITY_INSERT [dbo].[NoExiste] ON\nCREATE TABLE dbo.Hecha2 (a int)", nullptr, 1088},
    {"SELECT COUNT(*) FROM sys.tables WHERE name='Hecha2'", "1"},
    // SET ANSI_WARNINGS is the session's
    {"SET ANSI_WARNINGS OFF\nSELECT @@OPTIONS & 8", "0"},
    {"SET ANSI_WARNINGS ON\nSELECT @@OPTIONS & 8", "8"},
    // a computed column is not written to
    {"CREATE TABLE dbo.Lineas (Cant int, Precio money, Total AS Cant*Precio)\n"
     "INSERT dbo.Lineas (Cant, Precio) VALUES (2, 1.5)"},
    {"UPDATE dbo.Lineas SET Total = 1", nullptr, 271},
    {"INSERT INTO dbo.Lineas (Cant, Precio, Total) VALUES (1, 1, 1)", nullptr, 271},
    {"SELECT Total FROM dbo.Lineas", "3"},
    // a comment left open at the end of the batch
    {"SELECT 1\n/* sin cerrar", nullptr, 113},
    {"SELECT 'x' /* uno /* dos */", nullptr, 113},
};

// Runs kForms as one script, and the UPDATE entries chain on Precio. B2 goes from 3 to 4. SUM
// gives 14.5, that is 10.5 + 4, because updates that set only variables leave the rows as they
// were. Next, SET @n = @n + 1, Precio = @n writes 1 and 2, giving SUM 3.00 and @n 2. On Id 1,
// Precio = @i placed before @i = @i + 10 still yields 11, because variables are assigned first. On
// Id 2, @p = Id makes Precio 2 * 10 = 20.
TEST_F(ScriptStatementForms, FormsOfPublicScriptsRunWithTheServersAnswers)
{
    // The chain continues. SET @t = Precio = @t + Id gives row 1 the value 0+1 = 1 and row 2 the
    // value 1+2 = 3, so @t ends at 3 and SUM at 4. @antes then reads Id 2's 3 before Precio
    // becomes 7. The missing-table batches are each followed by a count of Hecha or Hecha2 to show
    // that the CREATE TABLE after the failing statement still ran. The ANSI_WARNINGS pair leaves
    // the option on, reading 0 then 8.
    runBatches(kForms);
}

// UPDATE and DELETE limited by TOP, bound defaults, names a default or a rule may not hold, sp_executesql's
// parameter list as the server reads it.
const DialectTest::BatchAnswer kMoreForms[] = {
    {"INSERT INTO dbo.Articulos (Codigo, Precio) VALUES ('C3',1),('D4',1),('E5',1),('F6',1),('G7',1),"
     "('H8',1),('I9',1),('J10',1)"},
    // TOP (n) in UPDATE and DELETE: n rows of those the statement meets
    {"UPDATE TOP (2) dbo.Articulos SET Precio=0 WHERE Precio=1\nSELECT @@ROWCOUNT", "2"},
    {"SELECT COUNT(*) FROM Articulos WHERE Precio=0", "2"},
    {"update top(1) [dbo].[Articulos] set [Precio] = 5\nselect @@rowcount", "1"},
    {"UPDATE TOP(10) PERCENT Articulos SET Precio=Precio\nSELECT @@ROWCOUNT", "1"},
    {"UPDATE TOP (25) PERCENT Articulos SET Codigo=Codigo WHERE Id>0\nSELECT @@ROWCOUNT", "3"},
    {"DECLARE @n int = 3\nUPDATE TOP (@n) a SET a.Precio = 9 FROM dbo.Articulos a WHERE a.Precio <> 9\n"
     "SELECT COUNT(*) FROM Articulos WHERE Precio=9",
     "3"},
    {"UPDATE TOP 2 Articulos SET Precio=1", nullptr, 102},
    // with OUTPUT, through a view, in a procedure
    {"DECLARE @t TABLE (id int)\nUPDATE TOP (1) Articulos SET Precio = Precio OUTPUT inserted.Id INTO @t "
     "WHERE "
     "Precio = 9\nSELECT COUNT(*) FROM @t",
     "1"},
    {"CREATE VIEW dbo.vArticulos AS SELECT Id, Codigo, Precio FROM dbo.Articulos"},
    {"UPDATE TOP (2) [dbo].[vArticulos] SET Codigo = Codigo WHERE Precio = 9\nSELECT @@ROWCOUNT", "2"},
    {"CREATE PROCEDURE dbo.pa_Marcar @n int, @filas int OUTPUT AS\nBEGIN\n  UPDATE TOP (@n) dbo.Articulos "
     "SET "
     "Codigo = Codigo\n  SET @filas = @@ROWCOUNT\nEND"},
    {"DECLARE @f int\nEXEC dbo.pa_Marcar 4, @f OUTPUT\nSELECT @f", "4"},
    {"DECLARE @c varchar(10), @k int = 0\nUPDATE TOP (2) Articulos SET @k = @k + 1, @c = Codigo WHERE Precio "
     "= 9\n"
     "SELECT CONCAT(@k, '/', @@ROWCOUNT)",
     "2/2"},
    {"CREATE TABLE dbo.Claves (k int NOT NULL PRIMARY KEY, v int NULL)\n"
     "INSERT dbo.Claves (k, v) VALUES (1,0),(2,0),(3,0),(4,0)\nUPDATE TOP (3) dbo.Claves SET k = k + 10\n"
     "SELECT COUNT(*) FROM dbo.Claves WHERE k > 10",
     "3"},
    {"UPDATE TOP (-1) dbo.Claves SET v = 1", nullptr, 127},
    // keys moved on by one: the server checks them at the statement's end, and assigns each row's variables
    // once
    {"CREATE TABLE dbo.Turnos (k int NOT NULL PRIMARY KEY, v int NULL)\nINSERT dbo.Turnos (k) VALUES "
     "(3),(1),(2)\n"
     "DECLARE @n int = 0, @ultimo int\nUPDATE dbo.Turnos SET @n = @n + 1, @ultimo = k, k = k + 1\n"
     "SELECT CONCAT(@n, '/', @@ROWCOUNT, '/', (SELECT SUM(k) FROM dbo.Turnos))",
     "3/3/9"},
    {"DELETE TOP (1) FROM dbo.Articulos WHERE Codigo LIKE '[C-J]%'\nSELECT @@ROWCOUNT", "1"},
    {"delete top(2) Articulos where Precio=9\nselect count(*) from Articulos", "7"},
    {"DELETE TOP (50) PERCENT FROM [dbo].[Articulos]\nSELECT COUNT(*) FROM Articulos", "3"},
    {"DELETE TOP (1) a FROM dbo.Articulos a WHERE a.Id < 0\nSELECT @@ROWCOUNT", "0"},
    {"DECLARE @t TABLE (id int)\nDELETE TOP (1) FROM dbo.Articulos OUTPUT deleted.Id INTO @t\n"
     "SELECT CONCAT(COUNT(*), '/', (SELECT COUNT(*) FROM dbo.Articulos)) FROM @t",
     "1/2"},
    // a name in a default or a rule is a constant's place: a column is not one
    {"CREATE TABLE dbo.Conceptos (a int NULL, b int NULL DEFAULT a)", nullptr, 128},
    {"create table dbo.Conceptos2 (a int, b int default (a+1))", nullptr, 128},
    {"CREATE RULE dbo.r_Columna AS @v > Precio", nullptr, 128},
    {"CREATE RULE r_Lista AS @valor IN ('S','N') OR [Codigo] LIKE 'X%'", nullptr, 128},
    {"ALTER TABLE dbo.Articulos ADD CONSTRAINT DF_Articulos_Precio DEFAULT ([Id]*2) FOR Precio", nullptr,
     128},
    {"ALTER TABLE dbo.Articulos ADD Coste money NULL DEFAULT Precio", nullptr, 128},
    {"CREATE TABLE dbo.Fechas (Id int NOT NULL, Alta datetime NOT NULL DEFAULT DATEADD(day, 1, GETDATE()),\n"
     "  Tipo varchar(10) NULL DEFAULT (CONVERT(varchar(10), 'x')), Usuario sysname DEFAULT USER)\n"
     "INSERT dbo.Fechas (Id) VALUES (1)\nSELECT Tipo + '/' + CAST(DATEDIFF(day, GETDATE(), Alta) AS "
     "varchar(3)) FROM dbo.Fechas",
     "x/1"},
    {"CREATE RULE r_Dia AS @d BETWEEN CONVERT(datetime, '20000101', 112) AND DATEADD(yy, 100, GETDATE())"},
    // defaults made apart and bound to columns and alias types
    {"CREATE DEFAULT dbo.df_Cero AS 0"},
    {"CREATE TABLE dbo.Saldos (Id int NOT NULL, Importe money NULL, Fecha datetime NULL, Nota varchar(10) "
     "NULL)"},
    {"EXEC sp_bindefault 'df_Cero', 'Saldos.Importe'"},
    {"INSERT dbo.Saldos (Id) VALUES (1)\nSELECT CAST(Importe AS int) FROM dbo.Saldos", "0"},
    {"create default [dbo].[df_Hoy]\nas getdate() -- el dia del alta\n"},
    {"exec sp_bindefault N'[dbo].[df_Hoy]', N'[dbo].[Saldos].[Fecha]'"},
    {"CREATE DEFAULT df_Texto AS 'N/' + 'A';"},
    {"EXEC sp_bindefault @defname = 'df_Texto', @objname = 'dbo.Saldos.Nota'"},
    {"INSERT INTO dbo.Saldos (Id) VALUES (2)\nSELECT COUNT(*) FROM dbo.Saldos WHERE Fecha IS NOT NULL AND "
     "Nota = 'N/A'",
     "1"},
    {"INSERT dbo.Saldos VALUES (3, DEFAULT, DEFAULT, DEFAULT)\nSELECT COUNT(*) FROM dbo.Saldos WHERE Importe "
     "= 0",
     "3"},
    {"ALTER TABLE dbo.Saldos ADD CONSTRAINT DF_Saldos_Importe DEFAULT 1 FOR Importe", nullptr, 1781},
    {"SELECT COUNT(*) FROM sys.default_constraints WHERE parent_object_id = OBJECT_ID('dbo.Saldos')", "0"},
    {"SELECT COUNT(*) FROM sys.objects WHERE name IN ('df_Cero','df_Hoy') AND type = 'D'", "2"},
    {"IF EXISTS (SELECT * FROM sysobjects WHERE name = 'df_Cero' AND type = 'D') DROP DEFAULT df_Cero",
     nullptr, 3716},
    {"EXEC sp_unbindefault 'Saldos.Importe'\nINSERT dbo.Saldos (Id) VALUES (4)\n"
     "SELECT COUNT(*) FROM dbo.Saldos WHERE Importe IS NULL",
     "1"},
    {"DROP DEFAULT dbo.df_Cero"},
    {"DROP DEFAULT df_Cero", nullptr, 3701},
    {"DROP DEFAULT IF EXISTS df_Cero\nSELECT 1", "1"},
    {"EXEC sp_bindefault 'df_Nada', 'Saldos.Importe'", nullptr, 15016},
    {"EXEC sp_bindefault 'df_Hoy', 'Saldos.NoHay'", nullptr, 15148},
    {"CREATE DEFAULT df_Hoy AS 1", nullptr, 2714},
    {"CREATE DEFAULT df_Mal AS", nullptr, 102},
    {"SELECT 1\nCREATE DEFAULT df_Otro AS 1", nullptr, 111},
    {"CREATE DEFAULT df_Columna AS Precio * 2", nullptr, 128},
    {"EXEC sp_addtype 'Cantidad', 'int', 'NULL'\nCREATE TABLE dbo.Antes (Id int, Cant Cantidad)"},
    {"CREATE DEFAULT df_Uno AS 1"},
    {"EXEC sp_bindefault 'df_Uno', 'Cantidad'"},
    {"CREATE TABLE dbo.Movs (Id int, Cant Cantidad)\nINSERT dbo.Movs (Id) VALUES (1)\nINSERT dbo.Antes (Id) "
     "VALUES (1)\n"
     "SELECT (SELECT Cant FROM dbo.Movs) + (SELECT Cant FROM dbo.Antes)",
     "2"},
    {"EXEC sp_unbindefault 'Cantidad'\nINSERT dbo.Movs (Id) VALUES (2)\nSELECT COUNT(*) FROM dbo.Movs WHERE "
     "Cant IS NULL",
     "1"},
    // sp_executesql's parameter list is a list of declarations
    {"EXEC sp_executesql N'SELECT @a', N'@a int = '", nullptr, 102},
    {"DECLARE @s varchar(10)\nEXEC sp_executesql N'SET @p = ''x''', N'@p varchar(10) OUTPUT OUTPUT', @s "
     "OUTPUT",
     nullptr, 102},
    {"DECLARE @s varchar(10)\nEXEC sp_executesql N'SET @p = ''x''', N'@p varchar(10) OUTPUT', @p = @s "
     "OUTPUT\n"
     "SELECT @s",
     "x"},
    // CONVERT's type bracketed, as generated scripts write it in defaults, computed columns and queries
    {"CREATE TABLE [dbo].[Marcas]([Id] [int] NOT NULL,[Activa] [bit] NOT NULL CONSTRAINT [DF_Marcas_Activa] "
     "DEFAULT (CONVERT([bit],(1))),[Alta] [varchar](10) NULL DEFAULT (CONVERT([varchar](10),getdate(),(112))),\n"
     "[Clave] AS (CONVERT([nvarchar](20),[Id],(0))))"},
    {"INSERT [dbo].[Marcas] ([Id]) VALUES (7)\nSELECT CAST([Activa] AS int)+LEN([Alta])+LEN([Clave]) FROM "
     "[dbo].[Marcas]",
     "10"},
    {"SELECT CONVERT( [decimal] ( 5 , 1 ) , 2.25 ) , TRY_CONVERT([int], 'x')", "2.3"},
    // elsewhere a bracketed type name is no function
    {"SELECT [varchar](10)", nullptr, 195},
};

// Starting from SetUp's two rows, the first kMoreForms entry brings Articulos to ten rows, Ids 1
// to 10. The PERCENT answers follow from that count. TOP (10) PERCENT of 10 rows gives 1, and TOP
// (25) PERCENT gives 2.5, answered as 3, so a fractional share is rounded up. The deletes then run
// 10 to 9 with TOP (1), to 7 with TOP (2), to 3 with TOP (50) PERCENT (3.5 of 7 rounded up is 4
// removed), and the OUTPUT delete answers 1/2.
TEST_F(ScriptStatementForms, MoreFormsOfPublicScriptsRunWithTheServersAnswers)
{
    // In Turnos the keys 3, 1, 2 become 4, 2, 3, so SUM(k) is 9. Moving 1 to 2 meets the existing
    // 2 partway through, which is why the answer needs the key check at the statement's end; @n
    // counts each row once, giving 3. For the alias type Cantidad, df_Uno reaches both Antes,
    // created before binding, and Movs, created after, so 1 + 1 = 2. In Marcas, 1 + LEN of a
    // style-112 date (8) + LEN('7') gives 10.
    runBatches(kMoreForms);
}

// A sql_variant keeps the base type of what was put in it, through a column, a variable and a conversion:
// SQL_VARIANT_PROPERTY answers of that type, CAST and CONVERT give the base value, a decimal shows its scale.
const DialectTest::BatchAnswer kVariantValues[] = {
    {"CREATE TABLE [dbo].[Parametros] ([Clave] varchar(20) NOT NULL PRIMARY KEY, [Valor] sql_variant NULL)"},
    {"INSERT INTO [dbo].[Parametros] ([Clave],[Valor]) VALUES ('Decimal', CAST(46279.1 AS decimal(8,2)))\n"
     "insert dbo.Parametros values ('Literal',1.25), ('Unicode',N'año'), ('Texto','abc'), ('Entero',7)\n"
     "DECLARE @m money = 3\nINSERT dbo.Parametros (Clave, Valor) VALUES ('Moneda', @m)\n"
     "INSERT INTO dbo.Parametros (Clave, Valor) SELECT 'Corto', CONVERT(smallint, 5)\n"
     "INSERT dbo.Parametros (Clave, Valor) SELECT 'Precio', a.Precio FROM dbo.Articulos a WHERE a.Id = 1"},
    {"SELECT SQL_VARIANT_PROPERTY(Valor,'BaseType') FROM dbo.Parametros WHERE Clave='Decimal'", "decimal"},
    {"SELECT CAST(SQL_VARIANT_PROPERTY(Valor,'Precision') AS int)*100+CAST(SQL_VARIANT_PROPERTY(Valor,'Scale') "
     "AS int) FROM dbo.Parametros WHERE Clave='Decimal'",
     "802"},
    {"SELECT Valor FROM dbo.Parametros WHERE Clave='Decimal'", "46279.10"},
    {"SELECT CAST(Valor AS varchar(20)) FROM dbo.Parametros WHERE Clave='Decimal'", "46279.10"},
    {"select sql_variant_property(p.Valor, 'BaseType') + '(' + cast(sql_variant_property(p.Valor, "
     "'Precision') as varchar(3)) + ',' + cast(sql_variant_property(p.Valor,'Scale') as varchar(3)) + ')' "
     "from dbo.Parametros p where p.Clave = 'Literal'",
     "numeric(3,2)"},
    {"SELECT SQL_VARIANT_PROPERTY(Valor,'BaseType') FROM [dbo].[Parametros] WHERE [Clave]=N'Unicode'", "nvarchar"},
    {"SELECT SQL_VARIANT_PROPERTY(Valor,'MaxLength') FROM [dbo].[Parametros] WHERE [Clave]=N'Unicode'", "6"},
    {"SELECT Valor FROM dbo.Parametros WHERE Clave='Unicode'", "año"},
    {"SELECT SQL_VARIANT_PROPERTY(Valor,'BaseType') FROM dbo.Parametros WHERE Clave='Texto'", "varchar"},
    {"SELECT SQL_VARIANT_PROPERTY(Valor,'BaseType') FROM dbo.Parametros WHERE Clave='Entero'", "int"},
    {"SELECT SQL_VARIANT_PROPERTY(Valor,'BaseType') FROM dbo.Parametros WHERE Clave='Moneda'", "money"},
    {"SELECT CONVERT(varchar(20), Valor) FROM dbo.Parametros WHERE Clave='Moneda'", "3.00"},
    {"SELECT SQL_VARIANT_PROPERTY(Valor,'BaseType') FROM dbo.Parametros WHERE Clave='Corto'", "smallint"},
    {"SELECT SQL_VARIANT_PROPERTY(Valor,'BaseType') FROM dbo.Parametros WHERE Clave='Precio'", "money"},
    {"UPDATE dbo.Parametros SET Valor=N'x' WHERE Clave='Texto'\n"
     "SELECT SQL_VARIANT_PROPERTY(Valor,'BaseType') FROM dbo.Parametros WHERE Clave='Texto'",
     "nvarchar"},
    // variables, as DECLARE, SET and SELECT give them a value
    {"DECLARE @v sql_variant = CAST(12.5 AS decimal(10,2))\nSELECT SQL_VARIANT_PROPERTY(@v,'BaseType')", "decimal"},
    {"DECLARE @v sql_variant = CAST(12.5 AS decimal(10,2))\nSELECT CAST(@v AS varchar(20))", "12.50"},
    {"DECLARE @d decimal(10,3) = 1.5, @v sql_variant\nSET @v = @d\n"
     "SELECT CAST(SQL_VARIANT_PROPERTY(@v,'Scale') AS int)",
     "3"},
    {"declare @v sql_variant\nselect @v = N'abc'\nselect sql_variant_property(@v, 'BaseType')", "nvarchar"},
    {"DECLARE @v sql_variant; SELECT @v = 1.5; SELECT SQL_VARIANT_PROPERTY(@v,'BaseType')", "numeric"},
    {"DECLARE @v sql_variant = 5\nSELECT SQL_VARIANT_PROPERTY(@v,'BaseType')", "int"},
    {"DECLARE @v sql_variant = 'abc'\nSELECT SQL_VARIANT_PROPERTY(@v,'MaxLength')", "3"},
    {"DECLARE @c varchar(20) = 'abc', @v sql_variant\nSET @v = @c\nSELECT SQL_VARIANT_PROPERTY(@v,'MaxLength')",
     "20"},
    {"DECLARE @v sql_variant = CAST(3 AS tinyint)\nSELECT SQL_VARIANT_PROPERTY(@v,'BaseType')", "tinyint"},
    // a parameter and a function's result
    {"CREATE PROCEDURE dbo.pa_Tipo @Valor sql_variant AS SELECT SQL_VARIANT_PROPERTY(@Valor,'BaseType')"},
    {"EXEC dbo.pa_Tipo 1.5", "numeric"},
    {"exec [dbo].[pa_Tipo] @Valor = N'abc'", "nvarchar"},
    {"DECLARE @m money = 2\nEXEC dbo.pa_Tipo @m", "money"},
    {"EXEC dbo.pa_Tipo 7", "int"},
    {"CREATE FUNCTION dbo.fn_Variante (@n int) RETURNS sql_variant AS BEGIN RETURN CAST(@n AS smallint) END"},
    {"SELECT SQL_VARIANT_PROPERTY(dbo.fn_Variante(3),'BaseType')", "smallint"},
    {"CREATE FUNCTION dbo.fn_Importe () RETURNS sql_variant AS\nBEGIN\n  DECLARE @d decimal(6,2) = 1.5\n"
     "  RETURN @d\nEND"},
    {"SELECT CAST(dbo.fn_Importe() AS varchar(10))", "1.50"},
    // conversions to and from sql_variant
    {"SELECT SQL_VARIANT_PROPERTY(CAST(N'xy' AS sql_variant),'BaseType')", "nvarchar"},
    {"SELECT SQL_VARIANT_PROPERTY(CONVERT(sql_variant, CAST(2 AS bit)),'BaseType')", "bit"},
    {"SELECT CAST(CAST(CAST(1.5 AS decimal(5,1)) AS sql_variant) AS int)", "1"},
    // arithmetic takes a variant only converted to its base type; a comparison takes it as it is
    {"SELECT Valor+1 FROM dbo.Parametros WHERE Clave='Entero'", nullptr, 402},
    {"select 2 * p.[Valor] from dbo.Parametros p where p.Clave = 'Decimal'", nullptr, 402},
    {"DECLARE @v sql_variant = CAST(1 AS decimal(5,1))\nSELECT @v - 1", nullptr, 402},
    {"SELECT Clave FROM dbo.Parametros WHERE Valor /* sin convertir */ + 0 > 1", nullptr, 402},
    {"SELECT CAST(Valor AS int)+1 FROM dbo.Parametros WHERE Clave='Entero'", "8"},
    {"SELECT CONVERT(decimal(10,2), Valor)*2 FROM dbo.Parametros WHERE Clave='Decimal'", "92558.2"},
    {"SELECT COUNT(*) FROM dbo.Parametros WHERE Valor=7", "1"},
    // a comparison reads a variant's base value, in its collation for a text
    {"SELECT COUNT(*) FROM dbo.Parametros WHERE Valor=N'año'", "1"},
    {"SELECT COUNT(*) FROM dbo.Parametros WHERE Valor = 46279.10", "1"},
    {"SELECT Clave FROM dbo.Parametros WHERE Valor=1.25", "Literal"},
    {"SELECT COUNT(*) FROM dbo.Parametros WHERE [Valor] IN (N'x', 'nada')", "1"},
    {"select count(*) from dbo.Parametros where Valor/*texto*/='AÑO'", "1"},
    {"SELECT COUNT(*) FROM dbo.Parametros WHERE Valor<>N'X' AND Clave IN ('Unicode','Texto')", "1"},
    {"SELECT COUNT(*) FROM [dbo].[Parametros] p WHERE p.[Valor] BETWEEN 3 AND 5", "2"},
    {"SELECT Clave FROM dbo.Parametros WHERE 10.50=Valor", "Precio"},
    {"DECLARE @d decimal(8,2) = 46279.1\nSELECT Clave FROM dbo.Parametros WHERE Valor = @d", "Decimal"},
    {"DECLARE @v sql_variant = CAST(3 AS money)\nSELECT Clave FROM dbo.Parametros WHERE @v=Valor", "Moneda"},
    {"declare @v sql_variant; set @v = N'AÑO'; select Clave from dbo.Parametros where Valor = @v", "Unicode"},
    {"CREATE TABLE dbo.Copia ([Id] int NOT NULL, [Dato] sql_variant NULL)\n"
     "INSERT dbo.Copia VALUES (1, CAST(1.25 AS decimal(5,2))), (2, N'AÑO'), (3, CAST(9 AS smallint))"},
    {"SELECT COUNT(*)\nFROM dbo.Parametros p\n  INNER JOIN [dbo].[Copia] c ON c.Dato=p.Valor", "2"},
    // values of two families are never equal; the higher family's is the greater: dates, approximate
    // numbers, exact numbers, texts, binaries, uniqueidentifiers
    {"SELECT COUNT(*) FROM dbo.Parametros WHERE Valor='7'", "0"},
    {"SELECT COUNT(*) FROM dbo.Parametros WHERE Valor>'zzz'", "6"},
    {"select count(*) from dbo.Parametros where Valor < 100", "7"},
    {"SELECT COUNT(*) FROM dbo.Parametros WHERE Valor<1E0", "8"},
    {"SELECT COUNT(*) FROM dbo.Parametros WHERE [Valor] IN (7,3)", "2"},
    {"SELECT COUNT(*) FROM dbo.Parametros WHERE N'b'>Valor", "1"},
    {"DECLARE @t varchar(10) = '7'\nSELECT COUNT(*) FROM dbo.Parametros WHERE Valor=@t", "0"},
    {"DECLARE @n int = 7\nSELECT Clave FROM dbo.Parametros WHERE @n=Valor", "Entero"},
    {"INSERT dbo.Copia VALUES (4, CAST('20240105' AS datetime))"},
    {"SELECT Id FROM dbo.Copia c WHERE c.Dato > 9", "4"},
    {"SELECT COUNT(*) FROM dbo.Copia WHERE Dato='2024-01-05'", "0"},
    {"SELECT COUNT(*) FROM dbo.Copia WHERE Dato=CONVERT(datetime,'20240105')", "1"},
    {"SELECT COUNT(*) FROM dbo.Copia c JOIN dbo.Parametros p ON p.Valor=c.Id", "1"},
    {"SELECT COUNT(*) FROM [dbo].[Copia] WHERE [Id]<[Dato]", "3"},
    // a variable or a conversion of the type beside a value
    {"DECLARE @v sql_variant = 5\nIF @v = '5' SELECT 'igual' ELSE SELECT 'distinto'", "distinto"},
    {"DECLARE @v sql_variant = N'Año'\nIF @v='AÑO' SELECT 1 ELSE SELECT 0", "1"},
    {"declare @v sql_variant; set @v = cast(2.5 as decimal(5,2))\nselect case when @v > 2 then 'mayor' else 'no' end",
     "mayor"},
    {"DECLARE @v sql_variant = CAST(1 AS float)\nSELECT CASE WHEN @v>99999 THEN 1 ELSE 0 END", "1"},
    {"DECLARE @v sql_variant = 'abc'\nSELECT CASE WHEN @v < 0 THEN 1 ELSE 0 END", "1"},
    {"DECLARE @v sql_variant = 'abc'\nSELECT COUNT(*) FROM dbo.Parametros WHERE Clave<>'' AND @v<0", "8"},
    {"DECLARE @v sql_variant = 3, @w sql_variant = CAST(3 AS money)\nIF (@v = @w) SELECT 1 ELSE SELECT 0", "1"},
    {"DECLARE @v sql_variant = 3, @w sql_variant = CAST(3 AS money)\nSELECT CASE WHEN @v=@w THEN 1 ELSE 0 END", "1"},
    {"DECLARE @v sql_variant = 4\nSELECT CASE WHEN @v BETWEEN 3 AND 5 THEN 1 ELSE 0 END", "1"},
    {"DECLARE @v sql_variant = 4\nSELECT CASE WHEN @v IN ('4', 5) THEN 1 ELSE 0 END", "0"},
    {"SELECT CASE WHEN CAST(N'b' AS sql_variant) > 'A' THEN 1 ELSE 0 END", "1"},
    {"SELECT CASE WHEN CONVERT(sql_variant, 10) = 10.0 THEN 1 ELSE 0 END", "1"},
    {"SELECT CASE WHEN CAST(GETDATE() AS sql_variant) > 99 THEN 1 ELSE 0 END", "1"},
    // ORDER BY, GROUP BY, MIN and MAX in the same order
    {"SELECT TOP 1 Clave FROM dbo.Parametros ORDER BY Valor", "Unicode"},
    {"SELECT TOP (1) p.Clave FROM dbo.Parametros p ORDER BY p.Valor DESC, p.Clave", "Decimal"},
    {"SELECT Clave FROM dbo.Parametros ORDER BY Valor OFFSET 2 ROWS FETCH NEXT 1 ROWS ONLY", "Literal"},
    {"SELECT TOP 1 Clave, Valor AS v FROM dbo.Parametros ORDER BY v ASC", "Unicode"},
    {"SELECT TOP 1 Clave, Valor FROM dbo.Parametros ORDER BY 2 DESC", "Decimal"},
    {"SELECT MIN(Valor) FROM dbo.Parametros", "año"},
    {"select max([Valor]) from [dbo].[Parametros]", "46279.10"},
    {"SELECT SQL_VARIANT_PROPERTY(MAX(Valor),'BaseType') FROM dbo.Parametros WHERE Clave<>'Decimal'", "money"},
    {"INSERT dbo.Copia VALUES (5, N'año'), (6, CAST(9 AS int)), (7, 9.0E0)"},
    {"SELECT COUNT(*) FROM (SELECT Dato FROM dbo.Copia GROUP BY Dato) g", "5"},
    {"SELECT TOP 1 COUNT(*) FROM dbo.Copia GROUP BY Dato ORDER BY COUNT(*) DESC", "2"},
    {"SELECT UPPER(CAST(MIN(Dato) AS nvarchar(10))) FROM dbo.Copia", "AÑO"},
    {"SELECT SQL_VARIANT_PROPERTY(MAX(Dato),'BaseType') FROM dbo.Copia", "datetime"},
    {"SELECT SQL_VARIANT_PROPERTY(MAX(Dato),'BaseType') FROM dbo.Copia WHERE Id<>4", "float"},
    {"SELECT COUNT(*) FROM (SELECT DISTINCT Dato FROM dbo.Copia) d", "5"},
    {"SELECT COUNT(*) FROM (SELECT DISTINCT c.[Dato] AS d, 1 AS n FROM [dbo].[Copia] c WHERE c.Id>1) x", "4"},
    {"SELECT TOP 1 UPPER(CAST(Dato AS nvarchar(10))) FROM (SELECT DISTINCT Dato FROM dbo.Copia) d ORDER BY Dato",
     "AÑO"},
};

// The answers rely on the rows that the second entry stores in Parametros. Decimal is
// decimal(8,2), so 8*100 + 2 = 802. The literal 1.25 is stored as numeric(3,2). N'año' has
// MaxLength 6, three characters of two bytes each. After the UPDATE entry, Texto holds N'x', so
// the text rows are 'año' and 'x'; later, IN (N'x','nada') finds 1, and Valor <> N'X' keeps only
// Unicode, since the comparison ignores case.
TEST_F(ScriptStatementForms, SqlVariantsKeepTheBaseTypeOfTheirValues)
{
    // Eight rows, two texts and six exact numbers (1.25, 3, 5, 7, 10.5, 46279.10). Valor > 'zzz'
    // gives 6 because every number ranks above every text. Valor < 100 gives 7, the five small
    // numbers plus both texts. Valor < 1E0 gives 8 because float ranks above exact numbers. For
    // Copia's seven rows, GROUP BY forms 5 groups: AÑO and año join, smallint 9 and int 9 join,
    // and float 9.0E0 stays apart.
    runBatches(kVariantValues);
}

// A sql_variant takes part in arithmetic only converted to its base type, whatever it holds: a variable as a
// column (402), nor is it a text function's argument (8116); a literal past int's range is a numeric of its
// digits; a function's sql_variant parameter keeps the base type of what a query passes it.
const DialectTest::BatchAnswer kVariantOperands[] = {
    {"CREATE TABLE [dbo].[Opciones] ([Clave] varchar(20) NOT NULL PRIMARY KEY, [Valor] sql_variant NULL)\n"
     "INSERT dbo.Opciones VALUES ('Entero', 7), ('Texto', 'abc'), ('Real', 2.5e0)"},
    // a variable holding an int, a float or a varchar, as a column holding one
    {"DECLARE @v sql_variant = 5\nSELECT @v+1", nullptr, 402},
    {"declare @v sql_variant\nset @v = 2.5e0\nselect 2 * @v", nullptr, 402},
    {"DECLARE @v sql_variant = 'abc'\nSELECT @v + 'x'", nullptr, 402},
    {"DECLARE @v sql_variant = N'a', @n int\nSET @n = @v /* sin convertir */ - 1", nullptr, 402},
    {"DECLARE @v sql_variant = 1, @w sql_variant = 2\nIF @v+@w > 2 PRINT 'mayor'", nullptr, 402},
    {"DECLARE @v sql_variant = 7\nSELECT Clave FROM dbo.Opciones WHERE Valor = @v % 5", nullptr, 402},
    {"SELECT [Valor]*2 FROM [dbo].[Opciones] WHERE [Clave]='Real'", nullptr, 402},
    // a text beside a variant column or variable: no text joined, no number read (245 before)
    {"SELECT 'a' + Valor FROM dbo.Opciones WHERE Clave='Entero'", nullptr, 402},
    {"select N'x'+o.Valor from dbo.Opciones o where o.Clave = 'Texto'", nullptr, 402},
    {"DECLARE @s varchar(10) = 'q'\nSELECT @s + [Valor] FROM [dbo].[Opciones] WHERE Clave='Texto'", nullptr, 402},
    // converted to its base type it takes part
    {"DECLARE @v sql_variant = 5\nSELECT CAST(@v AS int)+1", "6"},
    {"DECLARE @v sql_variant = 'abc'\nSELECT CONVERT(varchar(10), @v) + 'x'", "abcx"},
    {"SELECT 'a' + CAST(Valor AS varchar(10)) FROM dbo.Opciones WHERE Clave='Texto'", "aabc"},
    {"SELECT 'Clave ' + Clave + ': ' + 'x' FROM dbo.Opciones WHERE Clave = 'Texto'", "Clave Texto: x"},
    // nor is it given to a text function (8116), save CONCAT
    {"DECLARE @v sql_variant = 'abc'\nSELECT LEN(@v)", nullptr, 8116},
    {"declare @v sql_variant = N'abc'\nselect left(@v, 2)", nullptr, 8116},
    {"DECLARE @v sql_variant = 'abc', @n int\nSET @n = CHARINDEX('b', @v)", nullptr, 8116},
    {"DECLARE @v sql_variant = ' abc '\nIF UPPER(LTRIM(RTRIM(@v))) = 'ABC' PRINT 'igual'", nullptr, 8116},
    {"DECLARE @v sql_variant = 'abc'\nSELECT SUBSTRING(@v,1,2)", nullptr, 8116},
    {"DECLARE @v sql_variant = 'abc'\nSELECT REPLACE([Clave], 'e', @v) FROM dbo.Opciones WHERE Clave='Texto'",
     nullptr, 8116},
    {"DECLARE @v sql_variant = 'abc'\nSELECT LEN(CAST(@v AS varchar(10)))", "3"},
    {"DECLARE @v sql_variant = 'abc'\nSELECT CONCAT(@v, 'x')", "abcx"},
    // a column's values, whatever they hold, as it runs
    {"SELECT LEN(Valor) FROM dbo.Opciones", nullptr, 8116},
    {"select left(o.[Valor], 2) from [dbo].[Opciones] o where o.Clave='Texto'", nullptr, 8116},
    {"SELECT Clave FROM dbo.Opciones WHERE LTRIM(RTRIM(Valor)) = 'abc'", nullptr, 8116},
    {"SELECT LEN(CONVERT(varchar(10), Valor)) FROM dbo.Opciones WHERE Clave='Texto'", "3"},
    {"SELECT UPPER(Clave) + '|' + CONCAT(Valor, '') FROM dbo.Opciones WHERE Clave='Texto'", "TEXTO|abc"},
    // a literal past int's range is a numeric of its digits
    {"SELECT SQL_VARIANT_PROPERTY(3000000000,'BaseType')", "numeric"},
    {"SELECT SQL_VARIANT_PROPERTY(2147483647, 'BaseType')", "int"},
    {"SELECT CAST(SQL_VARIANT_PROPERTY(2147483648,'Precision') AS int)*100+CAST(SQL_VARIANT_PROPERTY("
     "2147483648,'Scale') AS int)",
     "1000"},
    {"SELECT 2147483647+1", nullptr, 8115},
    {"SELECT 2147483648+1", "2147483649"},
    {"DECLARE @v sql_variant = 3000000000\nSELECT SQL_VARIANT_PROPERTY(@v,'BaseType')", "numeric"},
    {"INSERT INTO dbo.Opciones (Clave, Valor) VALUES ('Grande', 3000000000)\n"
     "SELECT SQL_VARIANT_PROPERTY(Valor,'BaseType') FROM dbo.Opciones WHERE Clave='Grande'",
     "numeric"},
    {"SELECT 3000000000 AS Grande INTO dbo.Literales\n"
     "SELECT NUMERIC_PRECISION FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME='Literales'",
     "10"},
    {"SELECT Grande FROM dbo.Literales", "3000000000"},
    {"CREATE TABLE dbo.Grandes (Id bigint NOT NULL)\nINSERT dbo.Grandes VALUES (3000000000)\n"
     "SELECT COUNT(*) FROM dbo.Grandes WHERE Id = 3000000000 AND Id+1 > 3000000000",
     "1"},
    // a function's sql_variant parameter called in a query keeps its argument's base type, as EXEC gives it
    {"CREATE FUNCTION [dbo].[fn_TipoBase] (@Valor sql_variant)\nRETURNS varchar(30)\nAS\nBEGIN\n"
     "  RETURN CAST(SQL_VARIANT_PROPERTY(@Valor, 'BaseType') AS varchar(30))\nEND"},
    {"SELECT dbo.fn_TipoBase(CAST(1 AS smallint))", "smallint"},
    {"select [dbo].[fn_TipoBase](N'año')", "nvarchar"},
    {"SELECT dbo.fn_TipoBase(1.5)+'|'+dbo.fn_TipoBase('a')+'|'+dbo.fn_TipoBase(7)", "numeric|varchar|int"},
    {"DECLARE @m money = 2\nSELECT dbo.fn_TipoBase(@m)", "money"},
    {"DECLARE @t varchar(30) = dbo.fn_TipoBase(CONVERT(tinyint, 2))\nSELECT @t", "tinyint"},
    {"SELECT dbo.fn_TipoBase(a.Precio) FROM dbo.Articulos a WHERE a.Id = 1", "money"},
    {"SELECT dbo.fn_TipoBase(Valor) FROM dbo.Opciones WHERE Clave = 'Grande'", "numeric"},
    {"SELECT COUNT(*) FROM dbo.Articulos WHERE dbo.fn_TipoBase(Precio * 2) = 'money'", "2"},
    // a parameter of another type takes the value as before
    {"CREATE FUNCTION dbo.fn_Doble (@n int) RETURNS int AS BEGIN RETURN @n*2 END"},
    {"SELECT dbo.fn_Doble(CAST(2.7 AS decimal(5,1))) + dbo.fn_Doble(N'4')", "12"},
};

// Runs kVariantOperands. SQL_VARIANT_PROPERTY of 2147483648 gives Precision 10 and Scale 0, so
// 10*100 + 0 = 1000. 2147483647 + 1 must fail because both operands are int, while 2147483648 + 1
// is numeric and gives 2147483649. SELECT INTO of 3000000000 gives a column of precision 10, its
// digit count. fn_Doble truncates 2.7 to 2 and reads N'4' as 4, so 4 + 8 = 12.
TEST_F(ScriptStatementForms, SqlVariantsTakePartInArithmeticOnlyConverted)
{
    // Order matters inside this table. The Grande row is inserted before fn_TipoBase(Valor) reads
    // it back as numeric, and fn_TipoBase exists before any query calls it. WHERE
    // dbo.fn_TipoBase(Precio * 2) = 'money' counts 2 because both Articulos rows pass money
    // through the expression. Converted forms such as CAST(@v AS int), and CONCAT, are the entries
    // expected to succeed beside the failing 402 and 8116 ones.
    runBatches(kVariantOperands);
}

// A SELECT INTO column made of an expression is declared with the type the server gives the expression: a
// literal's, a conversion's, a function's result; a column its own; DATALENGTH of a sql_variant counts the
// bytes of its base type.
const DialectTest::BatchAnswer kSelectedIntoTypes[] = {
    {"CREATE TABLE dbo.Origen (Id int NOT NULL, Nombre varchar(30) NULL, Alta datetime NULL)\n"
     "INSERT dbo.Origen VALUES (1, 'Uno', '20240305 10:00')\n"
     "SELECT 5 AS m, 'abc' AS t, 2.50 AS d, GETDATE() AS f, N'ñu' [n], 1e0 AS r, 3000000000 AS g,\n"
     "  CONVERT(varchar(20), 7) AS c, CAST('20240305' AS date) AS fd, 'a'+'bc' AS j, Nombre, Alta,\n"
     "  Id*2 AS Doble, UPPER(Nombre) AS Mayus INTO dbo.Zz FROM dbo.Origen"},
    {"SELECT DATA_TYPE FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME='Zz' AND COLUMN_NAME='m'", "int"},
    {"select data_type+'('+cast(character_maximum_length as varchar(5))+')' from information_schema.columns "
     "where table_name = 'Zz' and column_name = 't'",
     "varchar(3)"},
    {"SELECT DATA_TYPE+'('+CAST(NUMERIC_PRECISION AS varchar(5))+','+CAST(NUMERIC_SCALE AS varchar(5))+')' "
     "FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME='Zz' AND COLUMN_NAME='d'",
     "numeric(3,2)"},
    {"SELECT DATA_TYPE FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME='Zz' AND COLUMN_NAME='f'",
     "datetime"},
    {"SELECT DATA_TYPE FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME='Zz' AND COLUMN_NAME='n'",
     "nvarchar"},
    {"SELECT DATA_TYPE FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME='Zz' AND COLUMN_NAME='r'", "float"},
    {"SELECT DATA_TYPE FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME='Zz' AND COLUMN_NAME='g'", "numeric"},
    {"SELECT DATA_TYPE+'/'+CAST(CHARACTER_MAXIMUM_LENGTH AS varchar(5)) FROM INFORMATION_SCHEMA.COLUMNS "
     "WHERE TABLE_NAME='Zz' AND COLUMN_NAME='c'",
     "varchar/20"},
    {"SELECT DATA_TYPE FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME='Zz' AND COLUMN_NAME='fd'", "date"},
    {"SELECT DATA_TYPE+'/'+CAST(CHARACTER_MAXIMUM_LENGTH AS varchar(5)) FROM INFORMATION_SCHEMA.COLUMNS "
     "WHERE TABLE_NAME='Zz' AND COLUMN_NAME='j'",
     "varchar/3"},
    {"SELECT DATA_TYPE+'/'+CAST(CHARACTER_MAXIMUM_LENGTH AS varchar(5)) FROM INFORMATION_SCHEMA.COLUMNS "
     "WHERE TABLE_NAME='Zz' AND COLUMN_NAME='Nombre'",
     "varchar/30"},
    {"SELECT DATA_TYPE FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME='Zz' AND COLUMN_NAME='Alta'",
     "datetime"},
    // the values stay as they were
    {"SELECT m+1 FROM dbo.Zz", "6"},
    {"SELECT CONVERT(varchar(20), d) FROM [dbo].[Zz]", "2.50"},
    {"SELECT t + n + '/' + j + '/' + c FROM dbo.Zz", "abcñu/abc/7"},
    {"SELECT COUNT(*) FROM dbo.Zz WHERE f > '20240101' AND fd = '20240305' AND T = 'ABC' AND g = 3000000000",
     "1"},
    {"SELECT CONVERT(varchar(10), Alta, 103) + ' ' + CAST(Doble AS varchar(5)) + Mayus FROM dbo.Zz",
     "05/03/2024 2UNO"},
    // a sql_variant counts its base type's bytes
    {"DECLARE @v sql_variant = 'abc'; SELECT DATALENGTH(@v)", "3"},
    {"DECLARE @v sql_variant = 'ñandú'\nSELECT DATALENGTH(@v)", "5"},
    {"DECLARE @v sql_variant = N'abc' SELECT DATALENGTH(@v)", "6"},
    {"DECLARE @v sql_variant\nSET @v = 7\nSELECT DATALENGTH(@v)", "4"},
    {"DECLARE @v sql_variant = CAST(7 AS smallint) SELECT DATALENGTH(@v)", "2"},
    {"CREATE TABLE dbo.Ajustes ([Clave] varchar(10) NOT NULL, [Valor] sql_variant NULL)\n"
     "INSERT dbo.Ajustes VALUES ('a', 'abcd')\nSELECT DATALENGTH([Valor]) FROM dbo.Ajustes",
     "4"},
};

// Runs kSelectedIntoTypes against the single Origen row. The expected column types follow the
// expressions. 'abc' gives varchar(3). 2.50 gives numeric(3,2), three digits with two after the
// point. CONVERT(varchar(20), 7) keeps length 20. 'a'+'bc' adds the lengths 1 and 2 to give
// varchar(3). Nombre keeps varchar(30), and Id*2 and UPPER(Nombre) yield 2 and UNO.
TEST_F(ScriptStatementForms, SelectIntoDeclaresTheTypesOfItsExpressions)
{
    // The value entries depend on Origen's row. Alta '20240305 10:00' in style 103 reads
    // 05/03/2024, followed by Doble 2 and Mayus UNO. T = 'ABC' matches column t with value abc, so
    // neither the column name nor the comparison depends on case. For DATALENGTH, 'ñandú' as
    // varchar counts 5 bytes, N'abc' counts 6, an int counts 4, and a smallint counts 2.
    runBatches(kSelectedIntoTypes);
}

// A schema other than dbo: constraint names made for its tables carry the table's name alone, messages name
// the table with its schema, and DBCC CHECKIDENT and IDENTITY_INSERT find its tables.
const DialectTest::BatchAnswer kSchemaTables[] = {
    {"CREATE SCHEMA [SUDO] AUTHORIZATION [dbo]"},
    {"CREATE TABLE [SUDO].[Bancos] ([codigo] int NOT NULL PRIMARY KEY, [nombre] varchar(20) NOT NULL)\n"
     "CREATE TABLE SUDO.Cheques (id int IDENTITY(1,1) PRIMARY KEY, codigo int REFERENCES SUDO.Bancos(codigo) "
     "DEFAULT 0)"},
    {"SELECT COUNT(*) FROM sys.foreign_keys WHERE name LIKE 'FK[_][_]Cheques[_][_]codigo[_][_]%'", "1"},
    {"SELECT COUNT(*) FROM sys.key_constraints WHERE name LIKE 'PK[_][_]Bancos[_][_]%'", "1"},
    {"SELECT OBJECT_SCHEMA_NAME(OBJECT_ID('SUDO.Bancos'))+'|'+OBJECT_NAME(OBJECT_ID('[SUDO].[Bancos]'))",
     "SUDO|Bancos"},
    {"SELECT TABLE_SCHEMA+'|'+TABLE_NAME FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_NAME='Cheques'",
     "SUDO|Cheques"},
    {"SELECT COUNT(*) FROM sys.default_constraints WHERE name LIKE 'DF[_][_]Cheques[_][_]codig%'", "1"},
    {"INSERT INTO SUDO.Cheques (codigo) VALUES (5)", nullptr, 547},
    {"INSERT INTO SUDO.Bancos (codigo, nombre) VALUES (5, 'Uno')\nINSERT SUDO.Cheques (codigo) VALUES (5)"},
    {"DBCC CHECKIDENT ('SUDO.Cheques', RESEED, 10) WITH NO_INFOMSGS\nINSERT SUDO.Cheques (codigo) VALUES "
     "(5)\n"
     "SELECT MAX(id) FROM SUDO.Cheques",
     "11"},
    {"DBCC CHECKIDENT('[SUDO].[Cheques]', RESEED, 20)\nINSERT SUDO.Cheques (codigo) VALUES (5)\n"
     "SELECT MAX(id) FROM [SUDO].[Cheques]",
     "21"},
    {"SET IDENTITY_INSERT [SUDO].[Cheques] ON\nINSERT SUDO.Cheques (id, codigo) VALUES (50, 5)\n"
     "SET IDENTITY_INSERT [SUDO].[Cheques] OFF\nSELECT MAX(id) FROM SUDO.Cheques",
     "50"},
    {"DBCC CHECKIDENT ('SUDO.NoHay', RESEED, 1)", nullptr, 2501},
    {"SET IDENTITY_INSERT SUDO.Bancos ON", nullptr, 8106},
};

// Runs the schema batches, then checks the messages of three direct statements. In the LIKE
// patterns, [_] matches a literal underscore, so PK[_][_]Bancos[_][_]% asks for a generated name
// whose table part is Bancos with no SUDO before it. RESEED 10 makes the next identity 11, RESEED
// 20 makes it 21, and IDENTITY_INSERT lets 50 be written, so MAX(id) answers 11, 21 and 50 in
// turn.
TEST_F(ScriptStatementForms, TablesOfAnotherSchemaAsTheServerNamesThem)
{
    // The tables must run first. Afterwards SUDO.Bancos holds one row, codigo 5, and
    // IDENTITY_INSERT on SUDO.Cheques is back OFF. The three statements below each rely on that
    // state.
    runBatches(kSchemaTables);
    // codigo 7 has no row in SUDO.Bancos, which holds only 5, so this insert into the referencing
    // column must fail. It is run here rather than as a table entry so that its message text can
    // be checked as well as its number.
    const auto conflict = tsql_->execute(QStringLiteral("INSERT INTO SUDO.Cheques (codigo) VALUES (7)"));
    // EXPECT_EQ lets the test continue on a mismatch, so the message check and the two statements
    // after it still run and report.
    EXPECT_EQ(conflict.error.native, 547);
    // The message must name the table with its schema, written exactly as "SUDO.Bancos" in double
    // quotes, followed by column 'codigo'. contains() compares the text literally, so any change
    // in quoting or wording fails here. The streamed description shows the actual message when it
    // does.
    EXPECT_TRUE(conflict.error.description.contains(QStringLiteral("table \"SUDO.Bancos\", column 'codigo'")))
        << conflict.error.description.toStdString();
    // Key 5 already exists from the table's batches, so a second Bancos row with codigo 5 must
    // fail.
    const auto key =
        tsql_->execute(QStringLiteral("INSERT INTO SUDO.Bancos (codigo, nombre) VALUES (5, 'Dos')"));
    // The number expected here is the one the server gives for this duplicate key, and it differs
    // from the codes checked for the other two statements.
    EXPECT_EQ(key.error.native, 2627);
    // Here the schema-qualified name appears in single quotes after the word object. The quoting
    // differs from the message checked above, and each check matches its own form.
    EXPECT_TRUE(key.error.description.contains(QStringLiteral("object 'SUDO.Bancos'")))
        << key.error.description.toStdString();
    // codigo 6 is new, so the key cannot collide. nombre is omitted, yet it is declared NOT NULL
    // with no default, so the missing value is the only cause for failure.
    const auto null = tsql_->execute(QStringLiteral("INSERT INTO SUDO.Bancos (codigo) VALUES (6)"));
    // The expected code is checked before the text, so a wrong number is reported on its own even
    // when the message happens to match.
    EXPECT_EQ(null.error.native, 515);
    // The message must name the table as 'SUDO.Bancos' in single quotes, with its schema. The
    // streamed description shows what the server actually said when the check fails.
    EXPECT_TRUE(null.error.description.contains(QStringLiteral("table 'SUDO.Bancos'")))
        << null.error.description.toStdString();
}

} // namespace
