// MERGE as SQL Server runs it: matched rows updated or deleted by the first clause whose condition holds,
// source rows no target row matches inserted, target rows no source row matches changed BY SOURCE; a table,
// a query or VALUES as its source; @@ROWCOUNT the rows of every action; OUTPUT with $action; the triggers of
// each action firing once; and the server's refusals (10713, 8672, 10711).

#include "Fixture.h"

namespace {

class MergeStatement : public DialectTest {
protected:
    void SetUp() override
    {
        DialectTest::SetUp();
        ok("CREATE TABLE [dbo].[Stock] ([Codigo] varchar(10) NOT NULL PRIMARY KEY, [Cantidad] int NULL, "
           "[Nota] varchar(20) NULL)");
        ok("INSERT INTO Stock (Codigo, Cantidad) VALUES ('A', 1), ('B', 2), ('C', 3)");
        ok("CREATE TABLE Entradas (Codigo varchar(10), Cantidad int)");
        // 'a' is 'A' to the server's collation
        ok("INSERT INTO Entradas VALUES ('a', 10), ('D', 4)");
    }
};

const DialectTest::BatchAnswer kMergeUpsert[] = {
    {"MERGE INTO dbo.Stock AS t\nUSING Entradas AS s ON t.Codigo = s.Codigo\n"
     "WHEN MATCHED THEN UPDATE SET t.Cantidad = t.Cantidad + s.Cantidad\n"
     "WHEN NOT MATCHED THEN INSERT (Codigo, Cantidad) VALUES (s.Codigo, s.Cantidad);\nSELECT @@ROWCOUNT",
     "2"},
    {"SELECT Cantidad FROM Stock WHERE Codigo='A'", "11"},
    {"SELECT CAST(COUNT(*) AS varchar(3)) + MAX(Codigo) FROM Stock", "4D"},
    // the same statement with other values
    {"merge into dbo.Stock as t using Entradas as s on t.Codigo = s.Codigo when matched then update set "
     "t.Cantidad = t.Cantidad + 100 when not matched then insert (Codigo, Cantidad) values (s.Codigo, 0);"},
    {"SELECT SUM(Cantidad) FROM Stock", "220"},
};

TEST_F(MergeStatement, MatchedRowsChangeAndTheOthersAreInserted)
{
    runBatches(kMergeUpsert);
}

const DialectTest::BatchAnswer kMergeClauses[] = {
    // the first matched clause whose condition holds takes the row; BY SOURCE the target's others
    {"merge Stock t using (select Codigo, Cantidad from Entradas) s on (t.Codigo = s.Codigo)\n"
     "when matched and s.Cantidad > 5 then delete\n"
     "when matched then update set Nota = 'visto'\n"
     "when not matched by source and t.Cantidad < 3 then update set Nota = 'sin entrada'\n"
     "when not matched by source then delete;"},
    {"SELECT COUNT(*) FROM Stock", "1"},
    {"SELECT Codigo + '/' + Nota FROM Stock", "B/sin entrada"},
    // VALUES as the source, a target without alias, INSERT without a column list
    {"MERGE [Stock] USING (VALUES ('B', 5), ('E', 1)) AS v (Codigo, Cantidad) ON [Stock].[Codigo] = "
     "v.Codigo\n"
     "WHEN MATCHED THEN UPDATE SET Cantidad = v.Cantidad\n"
     "WHEN NOT MATCHED BY TARGET THEN INSERT VALUES (v.Codigo, v.Cantidad, 'nuevo');"},
    {"SELECT SUM(Cantidad) FROM Stock", "6"},
    {"SELECT Nota FROM Stock WHERE Codigo = 'E'", "nuevo"},
};

TEST_F(MergeStatement, ClausesTakeTheRowsTheirConditionsGiveThem)
{
    runBatches(kMergeClauses);
}

// OUTPUT names each row's action; the triggers of each action fire once.
const DialectTest::BatchAnswer kMergeActions[] = {
    {"CREATE TABLE Disparos (Filas int)"},
    {"CREATE TRIGGER tr_Stock ON Stock AFTER INSERT, UPDATE, DELETE AS\n"
     "INSERT INTO Disparos SELECT (SELECT COUNT(*) FROM inserted) + (SELECT COUNT(*) FROM deleted)"},
    {"DECLARE @log TABLE (Accion nvarchar(10), Codigo varchar(10));\n"
     "MERGE Stock AS t USING Entradas AS s ON t.Codigo = s.Codigo\n"
     "WHEN MATCHED THEN UPDATE SET Cantidad = 0\n"
     "WHEN NOT MATCHED THEN INSERT (Codigo, Cantidad) VALUES (s.Codigo, s.Cantidad)\n"
     "WHEN NOT MATCHED BY SOURCE THEN DELETE\n"
     "OUTPUT $action, ISNULL(inserted.Codigo, deleted.Codigo) INTO @log;\n"
     "SELECT MIN(Accion) + MAX(Accion) + CAST(COUNT(*) AS varchar(3)) + MAX(CASE WHEN Accion = 'INSERT' "
     "THEN Codigo END) FROM @log",
     "DELETEUPDATE4D"},
    {"SELECT COUNT(*) FROM Disparos", "3"},
    {"SELECT SUM(Filas) FROM Disparos", "5"},
};

TEST_F(MergeStatement, OutputNamesTheActionAndEachActionFiresItsTriggersOnce)
{
    runBatches(kMergeActions);
}

// Two clauses of one action are one action: its triggers fire once, with the rows of both, after the whole
// MERGE (an UPDATE trigger sees the row the INSERT clause added).
const DialectTest::BatchAnswer kMergeActionsFireOnce[] = {
    {"CREATE TABLE Disparos (Accion char(1), Filas int, EnStock int)"},
    {"CREATE TRIGGER tr_StockU ON dbo.Stock AFTER UPDATE AS\nBEGIN\n SET NOCOUNT ON\n"
     " INSERT INTO Disparos SELECT 'U', (SELECT COUNT(*) FROM inserted), (SELECT COUNT(*) FROM Stock)\nEND"},
    {"CREATE TRIGGER [tr_StockD] ON [dbo].[Stock] FOR DELETE AS\nBEGIN\n SET NOCOUNT ON;\n"
     " IF EXISTS(SELECT * FROM deleted) INSERT INTO Disparos SELECT 'D', COUNT(*), NULL FROM deleted;\nEND"},
    {"MERGE Stock AS t USING Entradas AS s ON t.Codigo=s.Codigo\n"
     "WHEN MATCHED THEN UPDATE SET t.Cantidad=s.Cantidad\n"
     "WHEN NOT MATCHED THEN INSERT (Codigo,Cantidad) VALUES (s.Codigo,s.Cantidad)\n"
     "when not matched by source then update set Nota='sin entrada';\nSELECT @@ROWCOUNT",
     "4"},
    {"SELECT CAST(COUNT(*) AS varchar(3))+'/'+CAST(MAX(Filas) AS varchar(3))+'/'+CAST(MAX(EnStock) AS "
     "varchar(3)) FROM Disparos WHERE Accion='U'",
     "1/3/4"},
    {"SELECT COUNT(*) FROM Stock WHERE Nota='sin entrada'", "2"},
    // an UPDATE clause that takes no row still fires the action's triggers once
    {"DELETE FROM Disparos"},
    {"MERGE Stock t USING (SELECT 'B' AS Codigo) s ON t.Codigo=s.Codigo\n"
     "WHEN MATCHED AND 1=0 THEN UPDATE SET Nota=NULL\n"
     "WHEN NOT MATCHED BY SOURCE AND t.Codigo='Z' THEN UPDATE SET Nota=NULL;"},
    {"SELECT CAST(COUNT(*) AS varchar(3))+'/'+CAST(SUM(Filas) AS varchar(3)) FROM Disparos", "1/0"},
    // two DELETE clauses: one firing with the rows of both; OUTPUT gives each row once
    {"DELETE FROM Disparos"},
    {"DECLARE @ids TABLE (Codigo varchar(10), Accion nvarchar(10));\n"
     "MERGE Stock /* destino */ AS t USING Entradas AS s ON t.Codigo = s.Codigo\n"
     "WHEN MATCHED AND s.Cantidad>5 THEN DELETE\n"
     "WHEN NOT MATCHED BY SOURCE AND t.Codigo<>'C' THEN DELETE\n"
     "OUTPUT deleted.Codigo, $action INTO @ids;\n"
     "SELECT CAST(COUNT(*) AS varchar(3))+MIN(Codigo)+MAX(Codigo)+MIN(Accion)+MAX(Accion)+"
     "CAST(@@ROWCOUNT AS varchar(3)) FROM @ids",
     "2ABDELETEDELETE2"},
    {"SELECT CAST(COUNT(*) AS varchar(3))+'/'+CAST(SUM(Filas) AS varchar(3)) FROM Disparos", "1/2"},
    {"SELECT CAST(COUNT(*) AS varchar(3))+MIN(Codigo)+MAX(Codigo) FROM Stock", "2CD"},
};

TEST_F(MergeStatement, TheTriggersOfAnActionFireOnceAfterTheWholeStatement)
{
    runBatches(kMergeActionsFireOnce);
}

// A MERGE that a MERGE's trigger runs, itself or through a procedure, works on its own rows: the outer
// statement's source and pairs are not the inner one's.
const DialectTest::BatchAnswer kNestedMerges[] = {
    {"CREATE TABLE Totales (Codigo varchar(10) NOT NULL PRIMARY KEY, Veces int)"},
    {"CREATE PROCEDURE dbo.Contar @Codigo varchar(10) AS\nSET NOCOUNT ON\n"
     "MERGE dbo.Totales AS t USING (SELECT @Codigo AS Codigo) AS s ON t.Codigo=s.Codigo\n"
     "WHEN MATCHED THEN UPDATE SET Veces=Veces+1\nWHEN NOT MATCHED THEN INSERT VALUES (s.Codigo, 1);"},
    {"CREATE TRIGGER tr_StockI ON Stock AFTER INSERT AS\nBEGIN\n DECLARE @c varchar(10)\n"
     " SELECT @c=MIN(Codigo) FROM inserted\n IF @c IS NOT NULL EXEC dbo.Contar @c\nEND"},
    {"CREATE TRIGGER tr_StockU ON Stock AFTER UPDATE AS\nBEGIN\n SET NOCOUNT ON;\n"
     " MERGE Totales AS t USING (SELECT Codigo FROM inserted) AS s ON t.Codigo=s.Codigo\n"
     " WHEN MATCHED THEN UPDATE SET Veces=Veces+10\n"
     " WHEN NOT MATCHED THEN INSERT (Codigo, Veces) VALUES (s.Codigo, 10);\nEND"},
    {"MERGE Stock t USING Entradas s ON t.Codigo=s.Codigo\n"
     "WHEN MATCHED THEN UPDATE SET Cantidad=s.Cantidad\n"
     "WHEN NOT MATCHED THEN INSERT (Codigo, Cantidad) VALUES (s.Codigo, s.Cantidad);\nSELECT @@ROWCOUNT",
     "2"},
    {"SELECT CAST(COUNT(*) AS varchar(3))+'/'+CAST(SUM(Cantidad) AS varchar(5)) FROM Stock", "4/19"},
    {"SELECT Codigo+':'+CAST(Veces AS varchar(5)) FROM Totales WHERE Codigo='A'", "A:10"},
    {"SELECT Codigo+':'+CAST(Veces AS varchar(5)) FROM Totales WHERE Codigo='D'", "D:1"},
    // once more: every source row matches now
    {"MERGE Stock t USING Entradas s ON t.Codigo=s.Codigo\n"
     "WHEN MATCHED THEN UPDATE SET Cantidad=s.Cantidad+1\n"
     "WHEN NOT MATCHED THEN INSERT (Codigo, Cantidad) VALUES (s.Codigo, s.Cantidad);"},
    {"SELECT CAST(COUNT(*) AS varchar(3))+'/'+CAST(SUM(Veces) AS varchar(5)) FROM Totales", "2/31"},
    {"SELECT CAST(COUNT(*) AS varchar(3))+'/'+CAST(SUM(Cantidad) AS varchar(5)) FROM Stock", "4/21"},
};

TEST_F(MergeStatement, AMergeItsTriggersRunKeepsItsOwnRows)
{
    runBatches(kNestedMerges);
}

// TOP (n) [PERCENT]: that many of the rows the clauses take are changed, whichever their actions.
const DialectTest::BatchAnswer kMergeTop[] = {
    {"MERGE TOP (0) Stock AS t USING Entradas AS s ON t.Codigo=s.Codigo\n"
     "WHEN MATCHED THEN UPDATE SET Cantidad=0;\nSELECT @@ROWCOUNT",
     "0"},
    {"SELECT SUM(Cantidad) FROM Stock", "6"},
    {"merge top(2) into Stock t using Entradas s on t.Codigo=s.Codigo\n"
     "when not matched by source then update set Nota='x'\n"
     "when not matched then insert (Codigo) values (s.Codigo);\nselect @@rowcount",
     "2"},
    {"SELECT COUNT(*) FROM Stock WHERE Nota='x' OR Cantidad IS NULL", "2"},
    {"DECLARE @n int = 50;\nMERGE TOP (@n) PERCENT Stock AS t USING (SELECT Codigo FROM Stock) AS s ON "
     "t.Codigo=s.Codigo\nWHEN MATCHED THEN UPDATE SET Nota='y';\nSELECT @@ROWCOUNT",
     "2"},
    {"SELECT COUNT(*) FROM Stock WHERE Nota='y'", "2"},
};

TEST_F(MergeStatement, TopLimitsTheRowsTheClausesChange)
{
    runBatches(kMergeTop);
}

// INSERT DEFAULT VALUES: a row of the table's defaults for each source row, its identity numbered; one firing.
const DialectTest::BatchAnswer kMergeDefaultValues[] = {
    {"CREATE TABLE Avisos (Id int IDENTITY(1,1) NOT NULL PRIMARY KEY, Texto varchar(20) NULL DEFAULT "
     "('pendiente'), Veces int NULL)"},
    {"CREATE TABLE Altas (Filas int)"},
    {"CREATE TRIGGER tr_Avisos ON Avisos AFTER INSERT AS\nBEGIN\n SET NOCOUNT ON\n"
     " INSERT INTO Altas SELECT COUNT(*) FROM inserted\nEND"},
    {"DECLARE @ids TABLE (Id int);\n"
     "MERGE Avisos AS t USING Entradas AS s ON t.Id=s.Cantidad\n"
     "WHEN NOT MATCHED BY TARGET THEN INSERT DEFAULT VALUES\nOUTPUT inserted.Id INTO @ids;\n"
     "SELECT CAST(@@ROWCOUNT AS varchar(3))+'/'+CAST(SUM(Id) AS varchar(5)) FROM @ids",
     "2/3"},
    {"SELECT CAST(COUNT(*) AS varchar(3))+MIN(Texto)+MAX(Texto) FROM Avisos WHERE Veces IS NULL",
     "2pendientependiente"},
    {"SELECT CAST(COUNT(*) AS varchar(3))+'/'+CAST(SUM(Filas) AS varchar(3)) FROM Altas", "1/2"},
    // a condition on the clause, and TOP
    {"MERGE TOP (1) Avisos t USING (VALUES (7), (8), (9)) AS v (n) ON t.Id=v.n\n"
     "WHEN NOT MATCHED AND v.n>7 THEN INSERT DEFAULT VALUES;\nSELECT @@ROWCOUNT",
     "1"},
    {"SELECT MAX(Id) FROM Avisos", "3"},
};

TEST_F(MergeStatement, InsertDefaultValuesAddsARowOfDefaultsForEachSourceRow)
{
    runBatches(kMergeDefaultValues);
}

// The upsert of a procedure: its parameters as the source's one row, the target under a lock hint.
const DialectTest::BatchAnswer kMergeUpsertProcedure[] = {
    {"CREATE PROCEDURE dbo.GuardarStock @Codigo varchar(10), @Cantidad int AS\nBEGIN\n SET NOCOUNT ON;\n"
     " MERGE dbo.Stock WITH (HOLDLOCK) AS target\n"
     " USING (SELECT @Codigo AS Codigo, @Cantidad AS Cantidad) AS source\n"
     " ON (target.Codigo = source.Codigo)\n"
     " WHEN MATCHED THEN\n  UPDATE SET Cantidad = source.Cantidad\n"
     " WHEN NOT MATCHED THEN\n  INSERT (Codigo, Cantidad) VALUES (source.Codigo, source.Cantidad);\nEND"},
    {"EXEC dbo.GuardarStock 'b', 20"},
    {"EXEC dbo.GuardarStock @Codigo = 'Z', @Cantidad = 9"},
    {"SELECT CAST(SUM(Cantidad) AS varchar(5)) + '/' + CAST(COUNT(*) AS varchar(5)) FROM Stock", "33/4"},
};

TEST_F(MergeStatement, AProcedureUpsertsItsParameters)
{
    runBatches(kMergeUpsertProcedure);
}

const DialectTest::BatchAnswer kMergeRefusals[] = {
    {"MERGE Stock t USING Entradas s ON t.Codigo = s.Codigo WHEN MATCHED THEN DELETE", nullptr, 10713},
    {"MERGE Stock t USING Entradas s ON t.Codigo = s.Codigo WHEN MATCHED THEN INSERT VALUES ('x', 1, NULL);",
     nullptr, 10711},
    {"INSERT INTO Entradas VALUES ('A', 1)"},
    {"MERGE Stock t USING Entradas s ON t.Codigo = s.Codigo WHEN MATCHED THEN UPDATE SET Cantidad = 0;",
     nullptr, 8672},
    {"SELECT SUM(Cantidad) FROM Stock", "6"},
    {"SELECT COUNT(*) FROM Stock", "3"},
};

TEST_F(MergeStatement, WhatTheServerRefusesChangesNothing)
{
    runBatches(kMergeRefusals);
}

} // namespace
