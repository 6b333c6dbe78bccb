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
