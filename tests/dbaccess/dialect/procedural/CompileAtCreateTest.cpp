// Modules compiled when they are made as SQL Server compiles them: a syntax error stores nothing, the tables
// a body names are resolved when it runs, a view's names when it is made, and what the embedded engine
// cannot run is refused where it runs, never for the whole module.

#include "Fixture.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// A batch and SQL Server's answer: the error it raises (and its text, where given), or the rows of its last
// result ("a|b;c|d", NULL for a null; empty when it returns none).
struct CreateRecord {
    const char* tsql;
    const char* rows;
    int native = 0;
    const char* message = nullptr;
};

class CompileAtCreate : public DialectTest {
protected:
    void SetUp() override
    {
        DialectTest::SetUp();
        ok("CREATE TABLE [dbo].[Facturas] ([Id] int NOT NULL PRIMARY KEY, [Cliente] varchar(20) NULL, "
           "[Importe] money NULL)");
        ok("INSERT INTO [dbo].[Facturas] VALUES (1,'ALFA',100.50),(2,'ALFA',20.25),(3,'BETA',5.00)");
    }

    void play(std::span<const CreateRecord> records)
    {
        for (const CreateRecord& c : records) {
            auto r = tsql_->execute(QString::fromUtf8(c.tsql));
            if (c.native) {
                EXPECT_FALSE(r.ok) << c.tsql;
                EXPECT_EQ(r.error.native, c.native) << c.tsql << " -> " << r.error.description.toStdString();
                if (c.message) {
                    EXPECT_EQ(r.error.description.toStdString(), c.message) << c.tsql;
                }
                continue;
            }
            ASSERT_TRUE(r.ok) << c.tsql << " -> " << r.error.native << " "
                              << r.error.description.toStdString();
            EXPECT_EQ(rowsText(r).toStdString(), c.rows) << c.tsql;
        }
    }
};

// SQL Server's answers, run in order on one database.
const CreateRecord kBeforeTheTable[] = {
    // deferred name resolution: made over a table that is not there, 208 when it runs
    {"CREATE PROCEDURE [dbo].[pa_Pendientes]\nAS\nSET NOCOUNT ON\nPRINT 'Leyendo ' + "
     "QUOTENAME(N'Pendientes')\n"
     "SELECT QUOTENAME([Nombre]) FROM [dbo].[Pendientes] ORDER BY [Nombre]",
     ""},
    {"EXEC [dbo].[pa_Pendientes]", nullptr, 208, "Invalid object name 'Pendientes'."},
    {"CREATE PROCEDURE dbo.pa_Resumen AS\n  select Nombre, count(*) from Pendientes group by Nombre with "
     "rollup",
     ""},
    {"CREATE PROCEDURE pa_Derivada AS SELECT D.n FROM (SELECT COUNT(*) FROM dbo.Pendientes) AS D(n)", ""},
    // a function it calls by schema and name may come later
    {"CREATE PROCEDURE pa_Total AS SELECT dbo.fn_Doble(21)", ""},
    // a view's names are resolved when it is made: nothing is stored
    {"CREATE VIEW [dbo].[vw_SinTabla] AS SELECT Id FROM dbo.NoExiste", nullptr, 208,
     "Invalid object name 'NoExiste'."},
    {"SELECT * FROM vw_SinTabla", nullptr, 208, "Invalid object name 'vw_SinTabla'."},
    // columns of a table that is there are resolved when the module is made
    {"CREATE PROCEDURE pa_Columna AS UPDATE Facturas SET NoCol = 1 WHERE Id = 1", nullptr, 207},
    // a syntax error stores nothing, wherever it stands
    {"CREATE PROCEDURE pa_Mal @x xml AS\nSELECT @x.value('(/a)[1]', 'int')\nSELECT 1 +", nullptr, 102,
     "Incorrect syntax near '+'."},
    // a function's BEGIN may follow RETURNS without AS
    {"CREATE FUNCTION dbo.fn_EsPar (@n int)\nRETURNS bit\nBEGIN\n\tRETURN CASE WHEN @n%2=0 THEN 1 ELSE 0 "
     "END\nEND",
     ""},
    {"SELECT dbo.fn_EsPar(4), dbo.fn_EsPar(7)", "1|0"},
    {"CREATE FUNCTION [dbo].[fn_Serie](@n int) RETURNS @t TABLE (i int)\nBEGIN\n DECLARE @i int = 1\n"
     " WHILE @i <= @n BEGIN INSERT INTO @t VALUES (@i) SET @i += 1 END\n RETURN\nEND",
     ""},
    {"SELECT COUNT(*), SUM(i) FROM dbo.fn_Serie(4)", "4|10"},
    // an xml method is refused where it runs, not when the module is made
    {"CREATE PROCEDURE pa_Xml @x xml AS BEGIN DECLARE @v int SET @v = @x.value('(/r/@v)[1]', 'int') SELECT "
     "@v "
     "END",
     ""},
    {"EXEC pa_Xml '<r v=\"5\"/>'", nullptr, 50000,
     "The xml data type method value() is not supported on the embedded engine"},
    // so is a function of the server's that the embedded engine lacks
    {"CREATE PROCEDURE pa_Parecido @a varchar(20), @b varchar(20) AS SELECT DIFFERENCE(@a, @b)", ""},
    {"EXEC pa_Parecido 'Garcia', 'Garsia'", nullptr, 50000,
     "DIFFERENCE is not supported on the embedded engine"},
    {"CREATE PROCEDURE pa_Lista AS\nSELECT STUFF((SELECT ',' + Cliente FROM dbo.Facturas FOR XML PATH('')), "
     "1, 1, '')",
     ""},
    {"EXEC pa_Lista", "ALFA,ALFA,BETA"},
    {"CREATE PROCEDURE pa_Filas AS\nSELECT Cliente FROM dbo.Facturas FOR XML RAW", ""},
    {"EXEC pa_Filas", nullptr, 50000, "FOR XML is not supported on the embedded engine"},
    {"CREATE FUNCTION dbo.fn_Xml (@x xml) RETURNS int AS BEGIN RETURN (SELECT COUNT(*) FROM @x.nodes('/r/i') "
     "AS T(c)) END",
     ""},
    {"SELECT dbo.fn_Xml('<r><i/></r>')", nullptr, 50000,
     "The xml data type method nodes() is not supported on the embedded engine"},
};

const CreateRecord kAfterTheTable[] = {
    {"EXEC pa_Pendientes", "[Caja]]1];[Mesa 2]"},
    {"EXEC dbo.pa_Resumen", "Caja]1|1;Mesa 2|1;NULL|2"},
    {"EXEC pa_Derivada", "2"},
    {"EXEC pa_Total", "42"},
    {"CREATE TRIGGER tr_Pendientes ON dbo.Pendientes AFTER INSERT AS\nBEGIN\n DECLARE @x xml = '<a/>'\n"
     " IF @x.exist('/a') = 1 PRINT 'si'\nEND",
     ""},
    {"INSERT INTO Pendientes VALUES ('Silla 3')", nullptr, 50000},
};

TEST_F(CompileAtCreate, ModulesAreMadeAsTheServerMakesThemAndRefuseWhenTheyRun)
{
    play(kBeforeTheTable);
    EXPECT_EQ(native("CREATE VIEW vw_Columna AS SELECT NoCol FROM Facturas"), 207);
    EXPECT_EQ(native("EXEC pa_Mal"), 2812);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sysobjects WHERE name IN ('pa_Mal', 'vw_SinTabla', 'vw_Columna', "
                     "'pa_Columna')")
                  .toInt(),
              0);
    ok("CREATE TABLE [dbo].[Pendientes] ([Nombre] varchar(30) NOT NULL)");
    ok("INSERT INTO dbo.Pendientes VALUES ('Mesa 2'), ('Caja]1')");
    ok("CREATE FUNCTION dbo.fn_Doble (@x int) RETURNS int AS BEGIN RETURN @x * 2 END");
    play(kAfterTheTable);
    // the refused trigger's statement changed nothing
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Pendientes").toInt(), 2);
}

// A module that calls a procedure not made yet is made, with the server's warning (2007, severity 10).
TEST_F(CompileAtCreate, CallOfAMissingProcedureIsMadeWithAWarning)
{
    const auto made =
        tsql_->execute(QStringLiteral("CREATE PROCEDURE dbo.pa_Llama AS\nEXEC dbo.pa_Despues 1"));
    ASSERT_TRUE(made.ok) << made.error.description.toStdString();
    ASSERT_EQ(made.messages.size(), 1u);
    EXPECT_EQ(made.messages[0].native, 2007);
    EXPECT_EQ(made.messages[0].description.toStdString(),
              "The module 'pa_Llama' depends on the missing object 'pa_Despues'. The module will still be "
              "created; however, it cannot run successfully until the object exists.");
    EXPECT_EQ(native("EXEC pa_Llama"), 2812);
    ok("CREATE PROCEDURE pa_Despues @n int AS SELECT @n + 1");
    EXPECT_EQ(scalar("EXEC pa_Llama").toInt(), 2);
    // one it can find says nothing
    const auto quiet = tsql_->execute(QStringLiteral("CREATE PROCEDURE pa_Otra AS EXEC pa_Despues 2"));
    ASSERT_TRUE(quiet.ok);
    EXPECT_TRUE(quiet.messages.empty());
}

} // namespace
