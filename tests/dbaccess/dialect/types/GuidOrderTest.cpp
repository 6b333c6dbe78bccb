// uniqueidentifier ordered as SQL Server orders it, by its byte groups: the last group's six bytes first,
// then the fourth group's two, then the third, second and first groups, each read from its last byte. ORDER
// BY, MIN and MAX, indexes and < and > alike; a text too short for its 36 characters is 8170; files an
// earlier build wrote take the order at their first open.

#include "Fixture.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace {

class GuidOrder : public DialectTest {};

// One byte set in each value: its place in the order is that byte's significance.
const char* const kDocuments =
    "CREATE TABLE [dbo].[Documentos] ([Id] [uniqueidentifier] NOT NULL PRIMARY KEY, [N] int NOT NULL)\n"
    "INSERT INTO dbo.Documentos VALUES ('00000000-0000-0000-0000-000000000001', 1), "
    "('00000000-0000-0000-0000-010000000000', 2), ('00000000-0000-0000-0100-000000000000', 3), "
    "('00000000-0000-0000-0001-000000000000', 4), ('00000000-0000-0100-0000-000000000000', 5), "
    "('00000000-0000-0001-0000-000000000000', 6), ('01000000-0000-0000-0000-000000000000', 7), "
    "('00000001-0000-0000-0000-000000000000', 8), ('00000000-0100-0000-0000-000000000000', 9), "
    "('00000000-0001-0000-0000-000000000000', 10)";

constexpr const char* kServersOrder = "7,8,9,10,5,6,4,3,1,2";

TEST_F(GuidOrder, OrderedAndComparedByByteGroups)
{
    ok(kDocuments);
    EXPECT_EQ(column("SELECT N FROM Documentos ORDER BY Id"), kServersOrder);
    EXPECT_EQ(column("select d.N from dbo.Documentos d order by d.Id desc"), "2,1,3,4,6,5,10,9,8,7");
    const ServerAnswer cases[] = {
        {"SELECT MIN(Id) FROM Documentos", "01000000-0000-0000-0000-000000000000"},
        {"SELECT CAST(MAX([Id]) AS varchar(36)) FROM [dbo].[Documentos]",
         "00000000-0000-0000-0000-010000000000"},
        {"SELECT TOP 1 N FROM Documentos ORDER BY Id", 7},
        {"SELECT COUNT(*) FROM Documentos WHERE Id>'00000000-0000-0000-0000-000000000001'", 1},
        {"SELECT COUNT(*) FROM Documentos WHERE Id < '00000000-0000-0001-0000-000000000000'", 5},
        {"SELECT COUNT(*) FROM Documentos WHERE Id BETWEEN '00000000-0000-0100-0000-000000000000' AND "
         "'00000000-0000-0000-0100-000000000000'",
         4},
        {"select count(*) from Documentos a join Documentos b on a.Id<b.Id where b.N=3", 7},
        {"DECLARE @a uniqueidentifier='00000000-0000-0000-0000-000000000001', "
         "@b uniqueidentifier='01000000-0000-0000-0000-000000000000'\n"
         "SELECT CASE WHEN @a>@b THEN 1 ELSE 0 END",
         1},
        {"DECLARE @g UNIQUEIDENTIFIER = '00000000-0000-0001-0000-000000000000'; "
         "SELECT COUNT(*) FROM Documentos WHERE @g < Id",
         4},
        {"SELECT CASE WHEN CAST('00000000-0000-0000-0000-000000000001' AS uniqueidentifier)>"
         "CONVERT(uniqueidentifier, '01000000-0000-0000-0000-000000000000') THEN 1 ELSE 0 END",
         1},
        {"SELECT COUNT(*) FROM Documentos WHERE N = 7 AND NEWID() <> Id", 1},
        // the value's length and its text
        {"SELECT DATALENGTH(Id) FROM Documentos WHERE N = 1", 16},
        {"SELECT CONVERT(varchar(10), Id) FROM Documentos WHERE N = 1", QVariant(), 8170},
        {"SELECT CAST(d.Id AS nchar(20)) FROM Documentos d WHERE d.N = 2", QVariant(), 8170},
        {"DECLARE @g uniqueidentifier = NEWID() SELECT CONVERT(varchar, @g)", QVariant(), 8170},
        {"SELECT CAST(NEWID() AS char(35))", QVariant(), 8170},
        {"SELECT CONVERT(varchar(36), Id) FROM Documentos WHERE N = 7",
         "01000000-0000-0000-0000-000000000000"},
        {"SELECT LEN(CAST(Id AS nvarchar(50))) FROM Documentos WHERE N = 2", 36},
    };
    expectAnswers(cases);
}

// A file an earlier build wrote, whose uniqueidentifier column and its index ordered as texts.
TEST_F(GuidOrder, AnEarlierFileTakesTheOrderAtItsFirstOpen)
{
    const QByteArray path = QFile::encodeName(dir_.file(QStringLiteral("VIEJA.sqlite")));
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(path.constData(), &h), SQLITE_OK);
    // that build's text collation, as far as these values go
    dialecttest::registerByteOrder(h, "TSQLCI");
    ASSERT_EQ(sqlite3_exec(h,
                           "CREATE TABLE Documentos (Id uniqueidentifier COLLATE TSQLCI NOT NULL, N int);"
                           "CREATE UNIQUE INDEX IX_Documentos_Id ON Documentos (Id);"
                           "INSERT INTO Documentos VALUES ('00000000-0000-0000-0000-000000000001', 1), "
                           "('00000000-0000-0000-0000-010000000000', 2), "
                           "('01000000-0000-0000-0000-000000000000', 7);"
                           "PRAGMA user_version = 9;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(h);
    close();
    open(QStringLiteral("VIEJA"));
    EXPECT_TRUE(tsql_->upgradeLeftovers().isEmpty()) << tsql_->upgradeLeftovers().join(u'\n').toStdString();
    EXPECT_EQ(column("SELECT N FROM Documentos ORDER BY Id"), "7,1,2");
    EXPECT_EQ(
        column("SELECT N FROM Documentos WHERE Id > '01000000-0000-0000-0000-000000000000' ORDER BY Id"),
        "1,2");
    EXPECT_EQ(sqliteScalar("PRAGMA integrity_check").toString(), "ok");
}

} // namespace
