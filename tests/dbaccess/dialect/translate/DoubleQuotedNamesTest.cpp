// A double-quoted token is a name under QUOTED_IDENTIFIER ON, in every statement and every body: one that
// names no column is 207 and changes nothing, never a text that matches every row. Under OFF it is a text.

#include "Fixture.h"

namespace {

class DoubleQuotedNames : public DialectTest {
protected:
    void SetUp() override
    {
        DialectTest::SetUp();
        ok(QStringLiteral("CREATE TABLE [dbo].[Articulos] ([Id] int NOT NULL PRIMARY KEY, [descr] varchar(20) "
                          "NULL, [Stock] int NULL)"));
        ok(QStringLiteral("INSERT INTO Articulos VALUES (1,'uno',5),(2,'dos',0),(3,'x',7)"));
    }

    QString unchanged() { return column(QStringLiteral("SELECT descr+':'+CAST(Stock AS varchar) FROM Articulos")); }
};

// SQL Server's answers, in order on one database: 207 where the name is no column, the rows as they were.
const DialectTest::BatchAnswer kQuotedNames[] = {
    {"DELETE FROM Articulos WHERE \"desc\" <> 'x'", nullptr, 207},
    {"delete Articulos where\"nocolumna\"='nocolumna'", nullptr, 207},
    {"UPDATE dbo.Articulos SET Stock=0 WHERE \"nocolumna\" = 'nocolumna'", nullptr, 207},
    {"UPDATE Articulos SET descr=\"otra\" WHERE Id=1", nullptr, 207},
    {"SELECT \"nocol\" FROM Articulos", nullptr, 207},
    {"SELECT Id FROM Articulos ORDER BY \"Nada\"", nullptr, 207},
    {"SELECT COUNT(*) FROM Articulos a JOIN Articulos b ON a.Id=b.\"Idx\"", nullptr, 207},
    {"IF EXISTS (SELECT 1 FROM Articulos WHERE \"descr\"=\"uno\") SELECT 1", nullptr, 207},
    {"EXEC('DELETE FROM Articulos WHERE \"desc\"<>''x''')", nullptr, 207},
    {"exec sp_executesql N'UPDATE Articulos SET Stock = 9 WHERE \"nocol\" = @v', N'@v int', 1", nullptr, 207},
    {"DECLARE @n int; SELECT @n = COUNT(*) FROM Articulos WHERE \"nocol\" IS NULL; SELECT @n", nullptr, 207},
    // a name that is a column reads as the column, in any case, with or without a table before it
    {"SELECT COUNT(*) FROM Articulos WHERE \"DESCR\" <> 'x' /* dos filas */", "2"},
    {"SELECT \"a\".\"descr\" FROM [dbo].\"Articulos\" \"a\" WHERE \"a\".\"Id\"=2", "dos"},
    {"SELECT descr AS \"Descripción\" FROM Articulos WHERE Id=3", "x"},
    {"SELECT MAX(\"Stock\") FROM Articulos GROUP BY \"descr\" ORDER BY 1 DESC", "7"},
    // bodies: the columns of a table that exists are resolved when the module is made; nothing is stored
    {"CREATE PROCEDURE dbo.pa_Borra AS\nDELETE FROM Articulos WHERE \"desc\" <> 'x'", nullptr, 207},
    {"EXEC pa_Borra", nullptr, 2812},
    {"CREATE VIEW vw_Malos AS SELECT Id, \"nocol\" AS c FROM Articulos", nullptr, 207},
    {"SELECT COUNT(*) FROM sys.views WHERE name='vw_Malos'", "0"},
    {"CREATE FUNCTION dbo.fn_Cuenta() RETURNS int AS BEGIN RETURN (SELECT COUNT(*) FROM Articulos WHERE "
     "\"nocol\"='a') END",
     nullptr, 207},
    {"create trigger tr_Articulos on Articulos after insert as\nupdate Articulos set Stock=0 where "
     "\"nocol\"='a'",
     nullptr, 207},
    {"SELECT COUNT(*) FROM sys.objects WHERE name IN ('pa_Borra','fn_Cuenta','tr_Articulos')", "0"},
    {"CREATE PROCEDURE dbo.pa_Bien AS SELECT \"descr\" FROM Articulos WHERE \"Id\"=1", nullptr, 0},
    {"EXEC dbo.pa_Bien", "uno"},
    // under QUOTED_IDENTIFIER OFF a double-quoted token is a text, also in a module made under it
    {"SET QUOTED_IDENTIFIER OFF", nullptr, 0},
    {"SELECT COUNT(*) FROM Articulos WHERE descr = \"dos\"", "1"},
    {"DELETE FROM Articulos WHERE descr = \"descr\"; SELECT @@ROWCOUNT", "0"},
    {"CREATE PROCEDURE dbo.pa_Texto AS SELECT \"descr\" + '!' FROM Articulos WHERE Id=1", nullptr, 0},
    {"SET QUOTED_IDENTIFIER ON", nullptr, 0},
    {"EXEC pa_Texto", "descr!"},
    {"SELECT \"descr\" + '!' FROM Articulos WHERE Id=1", "uno!"},
};

} // namespace

TEST_F(DoubleQuotedNames, ANameThatIsNoColumnIs207AndChangesNothingUnderQuotedIdentifierOn)
{
    const QString before = unchanged();
    ASSERT_EQ(before, QStringLiteral("uno:5,dos:0,x:7"));
    runBatches(kQuotedNames);
    EXPECT_EQ(unchanged(), before);
}
