// Forms installers and upgrade chains write that SQL Server runs: module texts run through sp_executesql,
// renames without a type, parameters written with AS, DEFAULT arguments, indexes made anew, the catalogue
// views their guards read, and the functions TRY_CONVERT, TRY_CAST, CHOOSE, DATEFROMPARTS and PARSENAME.
// Each table is a sequence of batches on one database, as a script's run.

#include "Fixture.h"

namespace {

class InstallerForms : public DialectTest {
protected:
    void SetUp() override
    {
        DialectTest::SetUp();
        ok("CREATE TABLE [dbo].[Articulos] ([Id] int IDENTITY(1,1) NOT NULL CONSTRAINT [PK_Articulos] PRIMARY "
           "KEY, [Codigo] varchar(10) NULL, [Precio] money NULL)");
        ok("INSERT INTO [dbo].[Articulos] ([Codigo],[Precio]) VALUES ('A1',10.5),('B2',3)");
    }
};

// A module's text given to sp_executesql is its own batch: its parameters are its own, not the call's.
const DialectTest::BatchAnswer kModuleTexts[] = {
    {"EXEC sp_executesql N'CREATE PROCEDURE [dbo].[pa_Suma] @a int, @b int AS SELECT @a+@b'"},
    {"EXEC dbo.pa_Suma 2, 3", "5"},
    {"exec dbo.sp_executesql @statement=N'create function dbo.fn_Por(@a int,@b int=10)\nreturns int\nas\nbegin\n"
     "  return @a*@b\nend'"},
    {"SELECT dbo.fn_Por(4,DEFAULT)", "40"},
    {"SELECT [dbo].[fn_Por](4, 2)", "8"},
    {"DECLARE @sql nvarchar(max) = N'ALTER PROCEDURE dbo.pa_Suma(@a int,@b int) AS SELECT @a-@b'\n"
     "EXECUTE sp_executesql @sql", nullptr},
    {"EXEC dbo.pa_Suma 2, 3", "-1"},
    // a parameter written with AS before its type
    {"CREATE PROCEDURE dbo.pa_Precio @codigo AS varchar(10), @minimo AS money = 0\nAS\n"
     "SELECT Precio FROM Articulos WHERE Codigo=@codigo AND Precio>=@minimo", nullptr},
    {"EXEC dbo.pa_Precio 'A1'", "10.5"},
    {"EXEC dbo.pa_Precio @codigo='B2', @minimo=1", "3"},
    // DEFAULT for a table function's argument, and in a procedure's body
    {"CREATE FUNCTION dbo.fn_Partes (@texto varchar(100), @sep char(1) = ';')\nRETURNS TABLE AS RETURN\n"
     "(SELECT @texto AS texto, @sep AS sep)", nullptr},
    {"SELECT sep FROM dbo.fn_Partes('x;y', DEFAULT)", ";"},
    {"CREATE PROCEDURE dbo.pa_Por AS BEGIN DECLARE @r int; SET @r = dbo.fn_Por(3, default); SELECT @r END",
     nullptr},
    {"EXEC dbo.pa_Por", "30"},
};

TEST_F(InstallerForms, ModuleTextsThroughSpExecuteSqlParametersWithAsAndDefaultArguments)
{
    runBatches(kModuleTexts);
}

// sp_rename of 'table.column' without a type renames the column, as the server resolves the name; an index
// named so is renamed too.
const DialectTest::BatchAnswer kRenames[] = {
    {"EXEC sp_rename 'Articulos.Codigo', 'Referencia'"},
    {"SELECT Referencia FROM Articulos WHERE Id=1", "A1"},
    {"EXEC sp_rename '[dbo].[Articulos].[Referencia]', 'Codigo'"},
    {"SELECT COUNT(*) FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME='Articulos' AND COLUMN_NAME='Codigo'", "1"},
    {"CREATE INDEX IX_Articulos_Codigo ON Articulos (Codigo)\nEXEC sp_rename N'Articulos.IX_Articulos_Codigo', "
     "N'IX_Codigo'"},
    {"SELECT COUNT(*) FROM sys.indexes WHERE name='IX_Codigo'", "1"},
    {"EXEC sp_rename 'Articulos.NoHay', 'Otra'", nullptr, 15248},
};

TEST_F(InstallerForms, RenameOfATableDotColumnWithoutTypeRenamesTheColumn)
{
    runBatches(kRenames);
}

// WITH (DROP_EXISTING = ON) makes the index anew; without an index of that name, 7999.
const DialectTest::BatchAnswer kIndexes[] = {
    {"CREATE NONCLUSTERED INDEX [IX_Precio] ON [dbo].[Articulos] ([Precio] ASC)"},
    {"CREATE NONCLUSTERED INDEX [IX_Precio] ON [dbo].[Articulos] ([Precio] ASC, [Codigo] ASC) "
     "WITH (PAD_INDEX = OFF, DROP_EXISTING = ON, ONLINE = OFF) ON [PRIMARY]"},
    {"SELECT COUNT(*) FROM sys.index_columns ic JOIN sys.indexes i ON i.object_id=ic.object_id AND "
     "i.index_id=ic.index_id WHERE i.name='IX_Precio'", "2"},
    {"CREATE INDEX IX_Precio ON Articulos (Precio)", nullptr, 1913},
    {"CREATE INDEX IX_Nuevo ON Articulos (Precio) WITH (DROP_EXISTING=ON)", nullptr, 7999},
    {"SELECT COUNT(*) FROM sys.stats WHERE object_id=OBJECT_ID('dbo.Articulos') AND name='IX_Precio'", "1"},
};

TEST_F(InstallerForms, CreateIndexWithDropExistingMakesTheIndexAnew)
{
    runBatches(kIndexes);
}

// The functions, and a procedure that calls them.
const DialectTest::BatchAnswer kFunctions[] = {
    {"SELECT TRY_CONVERT(int, 'abc')", "NULL"},
    {"SELECT TRY_CONVERT(int,'12')+1", "13"},
    {"SELECT TRY_CAST('31/02/2020' AS datetime)", "NULL"},
    {"SELECT ISNULL(TRY_CAST(Codigo AS int), -1) FROM Articulos WHERE Id=1", "-1"},
    {"SELECT TRY_CONVERT(decimal(5,2), '3.14159')", "3.14"},
    {"SELECT CHOOSE(2, 'uno', 'dos', 'tres')", "dos"},
    {"SELECT CHOOSE(4, 'uno', 'dos', 'tres')", "NULL"},
    {"SELECT DATEFROMPARTS(2024, 2, 29)", "2024-02-29"},
    {"SELECT DATEDIFF(day, DATEFROMPARTS(2023,12,31), '20240301')", "61"},
    {"SELECT DATEFROMPARTS(2023, 2, 29)", nullptr, 289},
    {"SELECT PARSENAME('srv.[mi base].dbo.Articulos', 3)", "mi base"},
    {"SELECT PARSENAME('dbo.Articulos', 1)", "Articulos"},
    {"SELECT PARSENAME('dbo.Articulos', 3)", "NULL"},
    {"CREATE PROCEDURE dbo.pa_Partes @n varchar(100) AS SELECT PARSENAME(@n, 2) + '|' + "
     "CHOOSE(2,'a','b') + '|' + CONVERT(varchar(10), DATEFROMPARTS(2020,1,2), 103) + '|' + "
     "ISNULL(CAST(TRY_CONVERT(int, @n) AS varchar(10)), 'x')"},
    {"EXEC dbo.pa_Partes 'dbo.T'", "dbo|b|02/01/2020|x"},
};

TEST_F(InstallerForms, TryConvertTryCastChooseDateFromPartsAndParseName)
{
    runBatches(kFunctions);
}

// A common table expression's SELECT INTO makes the table.
const DialectTest::BatchAnswer kSelectInto[] = {
    {"WITH c AS (SELECT Codigo, Precio FROM Articulos WHERE Precio>5)\nSELECT Codigo, Precio INTO dbo.Caros "
     "FROM c"},
    {"SELECT COUNT(*) FROM dbo.Caros", "1"},
    {";WITH n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<5) SELECT i INTO #n FROM n\n"
     "SELECT SUM(i) FROM #n", "15"},
};

TEST_F(InstallerForms, CommonTableExpressionSelectIntoMakesTheTable)
{
    runBatches(kSelectInto);
}

// The catalogue views drop guards read.
const DialectTest::BatchAnswer kCatalogue[] = {
    {"CREATE TRIGGER [dbo].[tr_Articulos] ON [dbo].[Articulos] AFTER UPDATE AS SET NOCOUNT ON"},
    {"SELECT COUNT(*) FROM sys.triggers WHERE name='tr_Articulos' AND parent_id=OBJECT_ID('Articulos') AND "
     "is_instead_of_trigger=0", "1"},
    {"IF EXISTS (SELECT * FROM sys.triggers WHERE object_id = OBJECT_ID(N'[dbo].[tr_Articulos]'))\n"
     "DROP TRIGGER [dbo].[tr_Articulos]\nSELECT COUNT(*) FROM sys.triggers", "0"},
    {"SELECT COUNT(*) FROM sys.stats WHERE object_id=OBJECT_ID('Articulos')", "1"},
    {"SELECT principal_id FROM sys.database_principals WHERE name=N'dbo'", "1"},
    {"IF NOT EXISTS (SELECT * FROM sys.database_principals WHERE name = N'db_owner' AND type='R') SELECT 0 "
     "ELSE SELECT 1", "1"},
    {"-- the list of articles\nCREATE VIEW dbo.vArticulos AS SELECT Codigo FROM Articulos"},
    {"SELECT OBJECT_DEFINITION(OBJECT_ID('dbo.vArticulos'))",
     "-- the list of articles\nCREATE VIEW dbo.vArticulos AS SELECT Codigo FROM Articulos"},
    {"SELECT COUNT(*) FROM sys.sql_modules m JOIN sys.views v ON v.object_id=m.object_id", "1"},
    {"SET QUOTED_IDENTIFIER OFF"},
    {"CREATE PROCEDURE dbo.pa_Comillas AS SELECT \"x\""},
    {"SET QUOTED_IDENTIFIER ON"},
    {"SELECT CAST(uses_quoted_identifier AS int)*10+CAST(uses_ansi_nulls AS int) FROM sys.sql_modules "
     "WHERE object_id=OBJECT_ID('dbo.pa_Comillas')", "1"},
};

TEST_F(InstallerForms, CatalogueViewsOfTriggersStatisticsPrincipalsAndModules)
{
    runBatches(kCatalogue);
}

} // namespace
