#include "Fixture.h"

// An identity value once handed out is never handed out again, as the server keeps it: a rolled back
// transaction, a savepoint returned to and a failed INSERT leave their gap, and the next row takes the next
// value. TRUNCATE and a reseed still start again.
class IdentityGaps : public DialectTest {};

TEST_F(IdentityGaps, ValuesTakenAreNotGivenAgain)
{
    const BatchAnswer batches[] = {
        {"CREATE TABLE [dbo].[Facturas] ([Id] int IDENTITY(1,1) NOT NULL PRIMARY KEY, [Numero] varchar(10) NOT "
         "NULL CONSTRAINT [UQ_Facturas_Numero] UNIQUE)"},
        {"INSERT INTO dbo.Facturas (Numero) VALUES ('A-1')"},
        {"BEGIN TRANSACTION\nINSERT INTO dbo.Facturas (Numero) VALUES ('A-2'),('A-3')\nROLLBACK TRANSACTION"},
        {"insert into Facturas(Numero) values('A-4') select scope_identity()", "4"},
        {"INSERT INTO Facturas (Numero) VALUES ('a-1')", nullptr, 2627},
        {"INSERT INTO Facturas (Numero) VALUES (NULL)", nullptr, 515},
        {"INSERT Facturas (Numero) VALUES ('A-7'); SELECT MAX(Id) FROM Facturas", "7"},
        {"begin tran\nsave tran antes\ninsert into [Facturas] ([Numero]) values ('A-8')\nrollback tran antes\n"
         "commit tran"},
        {"INSERT INTO Facturas (Numero) VALUES ('A-9') SELECT @@IDENTITY", "9"},
        {"SELECT COUNT(*) FROM Facturas", "4"},
        {"TRUNCATE TABLE Facturas"},
        {"INSERT INTO Facturas (Numero) VALUES ('B-1'); SELECT Id FROM Facturas", "1"},
        {"CREATE TABLE Big (Id bigint IDENTITY(1,1) PRIMARY KEY, Valor int NOT NULL)"},
        {"BEGIN TRAN INSERT INTO Big (Valor) VALUES (1) ROLLBACK"},
        {"INSERT INTO Big (Valor) VALUES (2) SELECT Id FROM Big", "2"},
    };
    runBatches(batches);
}

// One counter numbers a statement's new rows, whatever shape its source has (each arm of a UNION reads the
// same one); a #table and a table variable count from their own seed by their own increment.
TEST_F(IdentityGaps, OneCounterNumbersAStatementsRowsFromTheDeclaredSeed)
{
    const BatchAnswer batches[] = {
        {"CREATE TABLE A (v int) INSERT INTO A VALUES (1),(2)"},
        {"CREATE TABLE [dbo].[Movs] ([Id] int IDENTITY(1,1) NOT NULL PRIMARY KEY, [Q] varchar(5), [V] int)"},
        {"INSERT INTO Movs (Q, V) SELECT 'x', v FROM (SELECT v FROM A UNION ALL SELECT v FROM A) s"},
        {"insert into dbo.Movs(Q,V) select 'y',a.v from A a join A b on a.v=b.v union select 'z',9"},
        {"WITH c AS (SELECT v FROM A UNION ALL SELECT v+10 FROM A)\nINSERT INTO Movs (Q, V) SELECT 'w', v "
         "FROM c"},
        {"INSERT INTO Movs (Q, V) SELECT 'u', v FROM A INTERSECT SELECT 'u', v FROM A"},
        {"SELECT CAST(COUNT(DISTINCT Id) AS varchar)+'/'+CAST(MAX(Id) AS varchar) FROM Movs", "13/13"},
        {"CREATE TABLE #t (id int IDENTITY(0,1), v int)\nINSERT INTO #t (v) VALUES (1),(2)\n"
         "INSERT INTO #t (v) SELECT v FROM A UNION ALL SELECT v FROM A\nSELECT MIN(id)*100+MAX(id) FROM #t",
         "5"},
        {"CREATE TABLE #c (id int IDENTITY(10,-2), v int) INSERT INTO #c (v) VALUES (1),(2) SELECT MIN(id) "
         "FROM #c",
         "8"},
        {"DECLARE @t TABLE (id int IDENTITY(100,5), v int)\nINSERT INTO @t (v) VALUES (1),(2)\n"
         "INSERT INTO @t (v) VALUES (3)\nSELECT SUM(id) FROM @t",
         "315"},
    };
    runBatches(batches);
}

// A failed INSERT keeps the value it took whether or not triggers of T-SQL bodies are on the connection (a
// statement then runs inside a savepoint of the layer's, which its failure rolls back).
TEST_F(IdentityGaps, AFailedInsertTakesItsValueWithTriggersOnTheConnection)
{
    const BatchAnswer batches[] = {
        {"CREATE TABLE Vales (Id int IDENTITY(1,1), Importe money NOT NULL)"},
        {"CREATE TABLE Avisos (x int)"},
        {"CREATE TRIGGER TR_Avisos ON Avisos AFTER INSERT AS\nIF EXISTS(SELECT * FROM inserted WHERE x<0) "
         "PRINT 'negativo'"},
        {"INSERT INTO Avisos VALUES (1)"},
        {"INSERT INTO Vales (Importe) VALUES (10)"},
        {"INSERT INTO Vales (Importe) VALUES (NULL)", nullptr, 515},
        {"INSERT INTO Vales (Importe) VALUES (20) SELECT SCOPE_IDENTITY()", "3"},
        {"CREATE TABLE #u (id int IDENTITY(1,1) PRIMARY KEY, k int UNIQUE)\nINSERT INTO #u (k) VALUES (1)"},
        {"INSERT INTO #u (k) VALUES (1)", nullptr, 2627},
        {"INSERT INTO #u (k) VALUES (2) SELECT MAX(id) FROM #u", "3"},
    };
    runBatches(batches);
}
