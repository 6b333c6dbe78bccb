// What installers and upgrade chains do to their tables that SQL Server runs: names written with a trailing
// blank, a column dropped under a trigger, an identity column's type changed once its key is gone, table
// types made behind TYPE_ID guards; and the ORDER BY of a table expression SQL Server refuses.
// Each table is a sequence of batches on one database, as a script's run.

#include "Fixture.h"

namespace {

class InstallerTables : public DialectTest {
protected:
    void SetUp() override
    {
        DialectTest::SetUp();
        ok("CREATE TABLE [dbo].[Pedidos] ([Id] int IDENTITY(1,1) NOT NULL, [Cliente] varchar(20) NULL, "
           "[Nota] varchar(20) NULL, CONSTRAINT [PK_Pedidos] PRIMARY KEY CLUSTERED ([Id]))");
        ok("INSERT INTO Pedidos (Cliente, Nota) VALUES ('ana', 'x'), ('luis', NULL)");
    }
};

// [Comment ] names what Comment names: the server compares names without their trailing blanks.
const DialectTest::BatchAnswer kTrailingBlanks[] = {
    {"CREATE TABLE [Avisos ] ([Comentario ] varchar(10), [Id] int)"},
    {"INSERT INTO [Avisos] ([Comentario], Id) VALUES ('hola', 1)"},
    {"ALTER TABLE [dbo].[Avisos ] ADD [Leido ] bit NULL"},
    {"UPDATE Avisos SET Leido=1 WHERE [Comentario ]='hola'"},
    {"SELECT COUNT(*) FROM [Avisos ] WHERE [Leido]=1", "1"},
    {"SELECT COUNT(*) FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME='Avisos' AND COLUMN_NAME='Leido'", "1"},
};

TEST_F(InstallerTables, NamesWithATrailingBlankNameTheObjectWithoutIt)
{
    runBatches(kTrailingBlanks);
}

// A column goes from a table whose AFTER trigger reads its rows; the trigger still fires, with the columns
// left. A body that names the dropped column fails when it runs, as on the server.
const DialectTest::BatchAnswer kDropUnderTrigger[] = {
    {"CREATE TABLE Historial (Id int, Cliente varchar(20))"},
    {"CREATE TRIGGER tr_Pedidos ON dbo.Pedidos AFTER INSERT, UPDATE AS\nBEGIN\n  SET NOCOUNT ON;\n"
     "  INSERT INTO Historial (Id, Cliente) SELECT i.Id, i.Cliente FROM inserted i\nEND"},
    {"UPDATE Pedidos SET Nota='y' WHERE Id=1"},
    {"ALTER TABLE [dbo].[Pedidos] DROP COLUMN [Nota]"},
    {"UPDATE Pedidos SET Cliente='eva' WHERE Id=2"},
    {"INSERT INTO Pedidos (Cliente) VALUES ('rosa')"},
    {"SELECT COUNT(*) FROM Historial", "3"},
    {"SELECT Cliente FROM Historial WHERE Id=3", "rosa"},
    // a trigger that reads which columns an UPDATE set notes each column's
    {"ALTER TABLE Pedidos ADD Extra int NULL"},
    {"CREATE TRIGGER tr_Cambios ON Pedidos AFTER UPDATE AS\nIF (COLUMNS_UPDATED() & 2) = 2\n"
     "  INSERT INTO Historial (Id, Cliente) SELECT Id, 'cambio' FROM inserted"},
    {"ALTER TABLE Pedidos DROP COLUMN Extra"},
    {"UPDATE Pedidos SET Cliente='eva' WHERE Id=2"},
    {"SELECT COUNT(*) FROM Historial", "5"},
    {"SELECT COUNT(*) FROM Historial WHERE Cliente='cambio'", "1"},
};

TEST_F(InstallerTables, AColumnDroppedUnderAnAfterTriggerLeavesTheTriggerFiring)
{
    runBatches(kDropUnderTrigger);
}

// An identity column changes its type once its key is dropped, keeps counting, and takes its key again.
const DialectTest::BatchAnswer kIdentityRetyped[] = {
    {"ALTER TABLE [dbo].[Pedidos] DROP CONSTRAINT [PK_Pedidos]"},
    {"ALTER TABLE [dbo].[Pedidos] ALTER COLUMN [Id] bigint NOT NULL"},
    {"ALTER TABLE [dbo].[Pedidos] ADD CONSTRAINT [PK_Pedidos] PRIMARY KEY CLUSTERED ([Id])"},
    {"INSERT INTO Pedidos (Cliente) VALUES ('rosa')"},
    {"SELECT MAX(Id) FROM Pedidos", "3"},
    {"SELECT DATA_TYPE FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME='Pedidos' AND COLUMN_NAME='Id'",
     "bigint"},
    {"SELECT COLUMNPROPERTY(OBJECT_ID('Pedidos'), 'Id', 'IsIdentity')", "1"},
    {"SELECT COUNT(*) FROM sys.key_constraints WHERE name='PK_Pedidos'", "1"},
};

TEST_F(InstallerTables, AnIdentityColumnChangesItsTypeOnceItsKeyIsGone)
{
    runBatches(kIdentityRetyped);
}

// Table types: made behind a TYPE_ID guard, listed by sys.types, dropped; a column cannot be of one.
const DialectTest::BatchAnswer kTableTypes[] = {
    {"IF TYPE_ID(N'lista_enteros') IS NULL\n\tBEGIN\n\t\tCREATE TYPE [dbo].lista_enteros AS TABLE (n int NOT "
     "NULL);\n\tEND"},
    {"IF TYPE_ID(N'lista_enteros') IS NULL\n\tCREATE TYPE [dbo].lista_enteros AS TABLE (n int NOT NULL)"},
    {"CREATE TYPE dbo.lista_enteros AS TABLE (n int)", nullptr, 219},
    {"SELECT TYPE_NAME(TYPE_ID('[dbo].[lista_enteros]'))", "lista_enteros"},
    {"SELECT is_table_type FROM sys.types WHERE name='lista_enteros'", "1"},
    {"SELECT TYPE_ID('int')", "56"},
    {"CREATE TYPE Codigo FROM varchar(10) NOT NULL"},
    {"SELECT is_table_type FROM sys.types WHERE user_type_id=TYPE_ID('Codigo')", "0"},
    {"CREATE TABLE Listas (l lista_enteros)", nullptr, 350},
    {"DROP TYPE dbo.lista_enteros"},
    {"SELECT TYPE_ID('lista_enteros')", "NULL"},
};

TEST_F(InstallerTables, TableTypesAreMadeListedAndDropped)
{
    runBatches(kTableTypes);
}

// A variable of a table type is a table variable with the type's columns, keys and defaults, in a batch and
// in a procedure, and a procedure's READONLY parameter of the type; a type that is not there is 2715.
const DialectTest::BatchAnswer kTableTypeVariables[] = {
    {"CREATE TYPE [dbo].[LineasPedido] AS TABLE ([Articulo] varchar(10) NOT NULL, [Cantidad] int NOT NULL "
     "DEFAULT 1, PRIMARY KEY ([Articulo]))"},
    {"DECLARE @l dbo.LineasPedido\r\nINSERT INTO @l (Articulo) VALUES ('a'),('b')\r\nSELECT SUM(Cantidad) "
     "FROM @l",
     "2"},
    {"declare @l as [dbo].[LineasPedido];insert @l values('x',3);select count(*)*10+max(Cantidad) from @l",
     "13"},
    {"DECLARE @l LineasPedido\r\nINSERT INTO @l VALUES ('a',1),('a',2)", nullptr, 2627},
    {"DECLARE @l dbo.LineasPedido INSERT @l VALUES ('ana',4) SELECT COUNT(*) FROM Pedidos p JOIN @l AS l ON "
     "l.Articulo=p.Cliente",
     "1"},
    {"DECLARE @n int=7\r\nDECLARE @a dbo.LineasPedido\r\nINSERT INTO @a VALUES ('z', @n)\r\nSELECT Cantidad "
     "FROM @a",
     "7"},
    {"CREATE PROCEDURE dbo.pLineas AS\r\nBEGIN\r\n  DECLARE @l dbo.LineasPedido\r\n  INSERT INTO @l VALUES "
     "('p', 5)\r\n  UPDATE @l SET Cantidad=Cantidad+1\r\n  SELECT Cantidad FROM @l\r\nEND"},
    {"EXEC dbo.pLineas", "6"},
    {"DECLARE @x dbo.NoHay\r\nSELECT COUNT(*) FROM @x", nullptr, 2715},
    // a READONLY parameter of the type reads the caller's rows; one not passed is an empty table
    {"CREATE PROCEDURE dbo.pSuma @l dbo.LineasPedido READONLY AS SELECT SUM(Cantidad) FROM @l"},
    {"DECLARE @x dbo.LineasPedido\r\nINSERT @x VALUES ('a',2),('b',3)\r\nEXEC dbo.pSuma @x", "5"},
    {"DECLARE @x [dbo].[LineasPedido]; INSERT INTO @x VALUES ('a',2); EXEC pSuma @l=@x;", "2"},
    {"EXEC dbo.pSuma", "NULL"},
    {"create procedure [dbo].[pPedidosDe]\r\n\t@l as [dbo].[LineasPedido] readonly,\r\n\t@min int = "
     "0\r\nas\r\n"
     "select count(*) from Pedidos p where p.Cliente in (select Articulo from @l where Cantidad>=@min)"},
    {"DECLARE @x dbo.LineasPedido\r\nINSERT INTO @x VALUES ('ana',1),('luis',5)\r\nEXEC pPedidosDe @x, 2",
     "1"},
    {"DECLARE @x dbo.LineasPedido\r\nINSERT INTO @x VALUES ('ana',1),('luis',5)\r\nEXEC pPedidosDe @x", "2"},
};

TEST_F(InstallerTables, AVariableOfATableTypeHoldsRows)
{
    runBatches(kTableTypeVariables);
}

// ORDER BY picks the rows of a TOP in a table expression; without TOP, OFFSET or FOR XML the server refuses it
// before the batch runs.
const DialectTest::BatchAnswer kOrderedTableExpressions[] = {
    {"SELECT * FROM (SELECT Cliente FROM Pedidos ORDER BY Cliente) d", nullptr, 1033},
    {"INSERT INTO Pedidos (Cliente) VALUES ('no corre')\n"
     "SELECT COUNT(*) FROM Pedidos WHERE Id IN (SELECT Id FROM Pedidos ORDER BY Id)",
     nullptr, 1033},
    {"WITH c AS (SELECT Cliente FROM Pedidos ORDER BY Cliente) SELECT COUNT(*) FROM c", nullptr, 1033},
    {"CREATE VIEW dbo.vPedidos AS SELECT Id, Cliente FROM Pedidos ORDER BY Id", nullptr, 1033},
    {"SELECT Cliente FROM (SELECT TOP 1 Cliente FROM Pedidos ORDER BY Cliente DESC) d", "luis"},
    {"SELECT COUNT(*) FROM (SELECT Id FROM Pedidos ORDER BY Id OFFSET 1 ROWS) d", "1"},
    {"CREATE VIEW dbo.vPedidos AS SELECT TOP 100 PERCENT Id, Cliente FROM Pedidos ORDER BY Id"},
    {"SELECT TOP 1 Cliente, ROW_NUMBER() OVER (ORDER BY Id DESC) AS n FROM vPedidos ORDER BY Id", "ana"},
    {"SELECT STUFF((SELECT ','+Cliente FROM Pedidos ORDER BY Id FOR XML PATH('')),1,1,'')", "ana,luis"},
};

TEST_F(InstallerTables, AnOrderedTableExpressionNeedsTopOffsetOrForXml)
{
    runBatches(kOrderedTableExpressions);
}

} // namespace
