// A unique index, UNIQUE or PRIMARY KEY admits one NULL key, as SQL Server's do: every statement that writes
// rows and every statement that makes an index keeps to it, with the server's numbers and texts. Files an
// earlier build wrote get the rule at their first open; an index whose rows hold a NULL key twice is left and
// listed until the rows are mended.

#include "Fixture.h"

namespace {

class UniqueNullKeys : public DialectTest {};

const char* const kCustomers =
    "CREATE TABLE [dbo].[Clientes] ([Id] int NOT NULL PRIMARY KEY, [Nif] varchar(12) NULL CONSTRAINT "
    "[UQ_Clientes_Nif] UNIQUE, [Email] nvarchar(60) NULL, [Serie] char(2) NULL, [Numero] int NULL)\n"
    "CREATE UNIQUE NONCLUSTERED INDEX [IX_Clientes_Email] ON [dbo].[Clientes] ([Email])\n"
    "ALTER TABLE dbo.Clientes ADD CONSTRAINT UQ_Clientes_Serie UNIQUE (Serie, Numero)";

// Each statement on the same table, in order.
TEST_F(UniqueNullKeys, OneNullPerKeyWhateverWritesIt)
{
    ok(kCustomers);
    const ServerAnswer cases[] = {
        {"INSERT INTO dbo.Clientes (Id, Nif, Email, Serie, Numero) VALUES (1, NULL, 'a@x.es', 'A', 1)"},
        {"insert Clientes values(2,null,N'b@x.es','A',2)", QVariant(), 2627},
        {"INSERT INTO [Clientes] ([Id],[Nif],[Email],[Serie],[Numero]) VALUES (2, 'B2', NULL, 'A', 2)"},
        {"INSERT INTO [Clientes] ([Id],[Nif],[Email],[Serie],[Numero]) VALUES (3, 'B3', NULL, 'A', 3)",
         QVariant(), 2601},
        // several columns: NULLs equal each other, the other columns compare by the collation
        {"INSERT Clientes(Id,Nif,Email,Serie,Numero) VALUES (4,'B4','d@x.es','a ',NULL)"},
        {"INSERT Clientes(Id,Nif,Email,Serie,Numero) VALUES (5,'B5','e@x.es','A',NULL)", QVariant(), 2627},
        {"INSERT Clientes(Id,Nif,Email,Serie,Numero) VALUES (5,'B5','e@x.es','B',NULL)"},
        {"INSERT Clientes(Id,Nif,Email,Serie,Numero) VALUES (6,'B6','f@x.es',NULL,NULL)"},
        {"INSERT Clientes(Id,Nif,Email,Serie,Numero) VALUES (7,'B7','g@x.es',NULL,NULL)", QVariant(), 2627},
        {"INSERT Clientes(Id,Nif,Email,Serie,Numero) VALUES (7,'B7','g@x.es',NULL,1)"},
        // every writer: UPDATE, INSERT ... SELECT, MERGE, a SELECT of several rows
        {"UPDATE dbo.Clientes SET Nif = NULL WHERE Id = 2", QVariant(), 2627},
        {"update Clientes set Email=null where Id in (4,5)", QVariant(), 2601},
        {"INSERT INTO Clientes (Id, Nif, Email, Serie, Numero) SELECT Id + 100, NULL, 'x' + Email, 'Z', Id "
         "FROM Clientes WHERE Id = 7",
         QVariant(), 2627},
        {"MERGE dbo.Clientes AS c USING (SELECT 8 AS Id) AS s ON c.Id = s.Id WHEN NOT MATCHED THEN "
         "INSERT (Id, Nif, Email, Serie, Numero) VALUES (s.Id, 'B8', NULL, 'Z', 8);",
         QVariant(), 2601},
        {"INSERT Clientes SELECT 9, 'B9', 'h@x.es', 'Z', 9 UNION ALL SELECT 10, 'B10', NULL, 'Z', 10",
         QVariant(), 2601},
        {"SELECT COUNT(*) FROM Clientes", 6},
        // the keys move as one statement: the NULL goes from one row to another
        {"UPDATE Clientes SET Nif = CASE WHEN Nif IS NULL THEN 'B1' ELSE NULL END WHERE Id IN (1, 2)"},
        {"SELECT Id FROM Clientes WHERE Nif IS NULL", 2},
        {"DELETE FROM Clientes WHERE Id = 2"},
        {"INSERT INTO Clientes VALUES (2, NULL, 'b@x.es', 'A', 2)"},
        // a key that no longer is admits them again
        {"ALTER TABLE dbo.Clientes DROP CONSTRAINT UQ_Clientes_Nif"},
        {"INSERT INTO Clientes VALUES (11, NULL, 'k@x.es', 'Z', 11)"},
        {"DROP INDEX IX_Clientes_Email ON dbo.Clientes"},
        {"INSERT INTO Clientes VALUES (12, 'B12', NULL, 'Z', 12)"},
        {"INSERT INTO Clientes VALUES (13, 'B13', NULL, 'Z', 13)"},
        // an index made over rows that hold one key twice is the server's 1505, and is not made
        {"CREATE UNIQUE INDEX IX_Clientes_Nif ON Clientes (Nif)", QVariant(), 1505},
        {"ALTER TABLE Clientes ADD CONSTRAINT UQ_Clientes_Nif2 UNIQUE (Nif)", QVariant(), 1505},
        {"CREATE UNIQUE INDEX IX_Clientes_Email ON dbo.Clientes (Email)", QVariant(), 1505},
        {"CREATE UNIQUE INDEX [IX_Clientes_Id2] ON [Clientes] ([Id], [Serie])"},
        // a filtered index admits the NULLs it leaves out
        {"CREATE UNIQUE INDEX IX_Clientes_Nif ON Clientes (Nif) WHERE Nif IS NOT NULL"},
        {"INSERT INTO Clientes VALUES (14, NULL, 'n@x.es', 'Z', 14)"},
        {"SELECT COUNT(*) FROM Clientes WHERE Nif IS NULL", 3},
        {"SELECT COUNT(*) FROM sys.indexes WHERE object_id = OBJECT_ID('dbo.Clientes')", 4},
    };
    runAnswers(cases);
}

TEST_F(UniqueNullKeys, TheServersTextsNameTheNullKey)
{
    ok(kCustomers);
    ok("INSERT INTO Clientes VALUES (1, NULL, NULL, NULL, NULL)");
    const struct {
        const char* tsql;
        const char* text;
    } cases[] = {
        {"INSERT INTO Clientes (Id, Email, Serie, Numero) VALUES (2, 'b@x.es', 'A', 1)",
         "Violation of UNIQUE KEY constraint 'UQ_Clientes_Nif'. Cannot insert duplicate key in object "
         "'dbo.Clientes'. The duplicate key value is (<NULL>)."},
        {"INSERT INTO Clientes (Id, Nif, Serie, Numero) VALUES (2, 'B2', 'A', 1)",
         "Cannot insert duplicate key row in object 'dbo.Clientes' with unique index 'IX_Clientes_Email'. "
         "The "
         "duplicate key value is (<NULL>)."},
        {"INSERT INTO Clientes VALUES (2, 'B2', 'b@x.es', NULL, NULL)",
         "Violation of UNIQUE KEY constraint 'UQ_Clientes_Serie'. Cannot insert duplicate key in object "
         "'dbo.Clientes'. The duplicate key value is (<NULL>, <NULL>)."},
    };
    for (const auto& c : cases) {
        const auto r = tsql_->execute(QString::fromUtf8(c.tsql));
        EXPECT_FALSE(r.ok) << c.tsql;
        EXPECT_EQ(r.error.description.toStdString(), c.text) << c.tsql;
    }
    ok("INSERT INTO Clientes VALUES (2, 'B2', 'b@x.es', 'A', 1)\n"
       "CREATE TABLE dbo.Copia (Id int, Nif varchar(12))\n"
       "INSERT dbo.Copia VALUES (1, 'b2'), (2, NULL), (3, 'B2')");
    const auto r = tsql_->execute("CREATE UNIQUE INDEX IX_Copia_Nif ON dbo.Copia (Nif)");
    EXPECT_EQ(r.error.native, 1505);
    EXPECT_EQ(
        r.error.description.toStdString(),
        "The CREATE UNIQUE INDEX statement terminated because a duplicate key was found for the object name "
        "'dbo.Copia' and the index name 'IX_Copia_Nif'. The duplicate key value is (b2).");
}

// A #table keeps the rule too, and a column made nullable brings its key under it.
TEST_F(UniqueNullKeys, TempTablesAndAlteredColumns)
{
    ok("CREATE TABLE #pendientes (Ref varchar(10) NULL UNIQUE, N int)\nINSERT #pendientes VALUES (NULL, 1)");
    EXPECT_EQ(native("INSERT #pendientes VALUES (NULL, 2)"), 2627);
    ok("CREATE TABLE Lotes (Id int NOT NULL, Codigo varchar(8) NOT NULL)\n"
       "CREATE UNIQUE INDEX IX_Lotes_Codigo ON Lotes (Codigo)\n"
       "ALTER TABLE Lotes ALTER COLUMN Codigo varchar(8) NULL\n"
       "INSERT Lotes VALUES (1, NULL)");
    EXPECT_EQ(native("INSERT Lotes VALUES (2, NULL)"), 2601);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Lotes").toInt(), 1);
}

// Files an earlier build wrote: unique indexes that admitted any number of NULLs.
constexpr const char* kEarlierOneNull =
    "CREATE TABLE Articulos (Id int NOT NULL PRIMARY KEY, Ean varchar(13) NULL UNIQUE, "
    "Ref varchar(10) NULL);"
    "CREATE UNIQUE INDEX IX_Articulos_Ref ON Articulos (Ref);"
    "INSERT INTO Articulos VALUES (1, NULL, NULL), (2, '84000', 'R2');"
    "PRAGMA user_version = 8;";

constexpr const char* kEarlierTwoNulls =
    "CREATE TABLE Articulos (Id int NOT NULL PRIMARY KEY, Ean varchar(13) NULL UNIQUE, "
    "Ref varchar(10) NULL);"
    "CREATE UNIQUE INDEX IX_Articulos_Ref ON Articulos (Ref);"
    "INSERT INTO Articulos VALUES (1, NULL, 'R1'), (2, NULL, 'R2'), (3, '84000', NULL);"
    "PRAGMA user_version = 8;";

TEST_F(UniqueNullKeys, AnEarlierFilesIndexesAdmitOneNullOnceOpened)
{
    openEarlierFile(QStringLiteral("VIEJA"), kEarlierOneNull);
    EXPECT_TRUE(tsql_->upgradeLeftovers().isEmpty()) << tsql_->upgradeLeftovers().join(u'\n').toStdString();
    EXPECT_EQ(native("INSERT INTO Articulos VALUES (3, NULL, 'R3')"), 2627);
    EXPECT_EQ(native("INSERT INTO Articulos VALUES (3, '84003', NULL)"), 2601);
    ok("INSERT INTO Articulos VALUES (3, '84003', 'R3')");
}

TEST_F(UniqueNullKeys, AnIndexWhoseRowsHoldTwoNullsIsLeftAndTriedAgainAtEachOpen)
{
    openEarlierFile(QStringLiteral("VIEJA"), kEarlierTwoNulls);
    const QString first = tsql_->upgradeLeftovers().join(u'\n');
    EXPECT_TRUE(first.contains(QLatin1String("Articulos")) && first.contains(QLatin1String("<NULL>")))
        << first.toStdString();
    // the other index took the rule; the one left admits NULLs as before
    EXPECT_EQ(native("INSERT INTO Articulos VALUES (4, '84004', NULL)"), 2601);
    ok("INSERT INTO Articulos VALUES (4, NULL, 'R4')");
    close();
    open(QStringLiteral("VIEJA"));
    EXPECT_FALSE(tsql_->upgradeLeftovers().isEmpty());
    // the operator mends the rows; the next open gives the index the rule
    ok("UPDATE Articulos SET Ean = '8400' + CAST(Id AS varchar(2)) WHERE Id IN (1, 2)");
    close();
    open(QStringLiteral("VIEJA"));
    EXPECT_TRUE(tsql_->upgradeLeftovers().isEmpty()) << tsql_->upgradeLeftovers().join(u'\n').toStdString();
    EXPECT_EQ(native("INSERT INTO Articulos VALUES (5, NULL, 'R5')"), 2627);
}

} // namespace
