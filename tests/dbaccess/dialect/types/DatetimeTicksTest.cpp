// datetime values as SQL Server holds them, on its 1/300 s (.000, .003, .007), and smalldatetime on the
// minute, wherever a value is made: the clock, a column's default, DATEADD, a conversion, a value written
// into a column; and the values an earlier build stored off those grids, brought onto them when the file
// opens.

#include "AnswerTables.h"
#include "Fixture.h"

#include <unistd.h>

class DatetimeTicks : public DialectTest {};

namespace {

using Answer = DialectTest::ServerAnswer;

const char* const kMovementsSetUp[] = {
    "CREATE TABLE [dbo].[Movimientos] ([Id] int NOT NULL PRIMARY KEY, [Alta] datetime NOT NULL DEFAULT "
    "GETDATE(), "
    "[Hora] smalldatetime NULL DEFAULT (getdate()), [Dia] date NULL DEFAULT CURRENT_TIMESTAMP, "
    "[Vence] datetime NULL, [Preciso] datetime2 NULL)",
    "INSERT INTO dbo.Movimientos (Id, Vence, Preciso) VALUES (1, '2024-01-01T10:00:00.001', "
    "'2024-01-01T10:00:00.1234567'), (2, '20240102 23:59:59.999', NULL)",
    // each row reads the clock anew: values off the grid would not all fall on it
    "DECLARE @i int = 3\nWHILE @i <= 40\nBEGIN\n  INSERT INTO Movimientos (Id) VALUES (@i)\n  SET @i += "
    "1\nEND",
    "INSERT INTO Movimientos (Id, Alta, Vence) SELECT 41, GETDATE(), CURRENT_TIMESTAMP",
};

const Answer kCases[] = {
    // written into a datetime column
    {"SELECT CONVERT(varchar(23), Vence, 121) FROM Movimientos WHERE Id = 1", "2024-01-01 10:00:00.000"},
    {"select convert(varchar(23),[Vence],121) from [dbo].[Movimientos] where [Id]=2",
     "2024-01-03 00:00:00.000"},
    // the clock and the defaults that read it
    {"SELECT COUNT(*) FROM Movimientos WHERE DATEPART(ms, Alta) % 10 NOT IN (0, 3, 7)", 0},
    {"SELECT COUNT(*) FROM dbo.Movimientos m WHERE DATEPART(millisecond, m.Vence) % 10 NOT IN (0,3,7)", 0},
    {"SELECT COUNT(*) FROM Movimientos WHERE DATEPART(second, Hora) <> 0 OR DATEPART(ms, Hora) <> 0", 0},
    {"SELECT COUNT(*) FROM Movimientos WHERE DATEDIFF(minute, '19000101', Dia) % 1440 <> 0", 0},
    {"SELECT CASE WHEN DATEPART(ms, GETDATE()) % 10 IN (0, 3, 7) THEN 'tick' ELSE 'off' END", "tick"},
    {"SELECT CASE WHEN DATEPART(ms, CURRENT_TIMESTAMP)%10 IN (0,3,7) THEN 'tick' ELSE 'off' END", "tick"},
    {"SELECT CASE WHEN DATEPART(ms, CAST(SYSDATETIME() AS datetime)) % 10 IN (0, 3, 7) THEN 'tick' END",
     "tick"},
    {"SELECT COUNT(*) FROM sys.default_constraints WHERE parent_object_id = OBJECT_ID('dbo.Movimientos') "
     "AND definition = '(getdate())'",
     3},
    // DATEADD is of its date's type: a column's, a variable's, a conversion's, the clock's
    {"SELECT CONVERT(varchar(23), DATEADD(ms, 2, Vence), 121) FROM Movimientos WHERE Id = 1",
     "2024-01-01 10:00:00.003"},
    {"SELECT CONVERT(varchar(23), DATEADD(millisecond, 5, m.[Vence]), 121) FROM dbo.Movimientos AS m WHERE "
     "m.Id=1",
     "2024-01-01 10:00:00.007"},
    {"SELECT CONVERT(varchar(23), DATEADD(ms, -1, Vence), 121) FROM Movimientos WHERE Id = 2",
     "2024-01-03 00:00:00.000"},
    {"SELECT CONVERT(varchar(23), DATEADD(ms, 1, DATEADD(ms, 1, Vence)), 121) FROM Movimientos WHERE Id = 1",
     "2024-01-01 10:00:00.000"},
    {"DECLARE @v datetime = '20240101 10:00:00.003'\nSELECT CONVERT(varchar(23), DATEADD(ms, 1, @v), 121)",
     "2024-01-01 10:00:00.003"},
    {"SELECT CONVERT(varchar(23), DATEADD(ms, 4, CAST('20240101' AS datetime)), 121)",
     "2024-01-01 00:00:00.003"},
    {"SELECT CONVERT(varchar(19), DATEADD(second, 29, CAST('2024-01-01 10:00' AS smalldatetime)), 120)",
     "2024-01-01 10:00:00"},
    {"SELECT CONVERT(varchar(19), DATEADD(ss, 30, CONVERT(smalldatetime, '2024-01-01 10:00')), 120)",
     "2024-01-01 10:01:00"},
    {"SELECT CASE WHEN DATEPART(ms, DATEADD(ms, 1, GETDATE())) % 10 IN (0, 3, 7) THEN 'tick' END", "tick"},
    {"SELECT COUNT(*) FROM Movimientos WHERE DATEDIFF(mi, '19000101', DATEADD(dd, 1, Dia)) % 1440 <> 0", 0},
    // conversions from texts and from datetime2
    {"SELECT CONVERT(varchar(23), CAST('2024-01-01T10:00:00.005' AS datetime), 121)",
     "2024-01-01 10:00:00.007"},
    {"SELECT CONVERT(varchar(23), CONVERT(datetime, '31/12/2024 23:59:59.999', 103), 121)",
     "2025-01-01 00:00:00.000"},
    {"SELECT CONVERT(varchar(23), CAST(Preciso AS datetime), 121) FROM Movimientos WHERE Id = 1",
     "2024-01-01 10:00:00.123"},
    {"SELECT CONVERT(varchar(23), CAST(CAST('2024-01-01T10:00:00.1266' AS datetime2) AS datetime), 121)",
     "2024-01-01 10:00:00.127"},
    {"SELECT CONVERT(varchar(16), CAST('2024-01-01 10:00:29.998' AS smalldatetime), 120)",
     "2024-01-01 10:00"},
    // datetime plus days, and a value written again
    {"SELECT CONVERT(varchar(23), Vence + 0.00000005, 121) FROM Movimientos WHERE Id = 1",
     "2024-01-01 10:00:00.003"},
    {"UPDATE Movimientos SET Vence = DATEADD(ms, 1, Vence) WHERE Id = 2\n"
     "SELECT CONVERT(varchar(23), Vence, 121) FROM Movimientos WHERE Id = 2",
     "2024-01-03 00:00:00.000"},
};

const bool kCasesRespelled =
    answertables::spellingsHold({"DatetimeTicksTest.kCases", kCases, kMovementsSetUp});

// The statement after the first row update of an upgrade: where an open killed there stops.
bool rowsWritten = false;
int killAfterTheFirstRowUpdate(unsigned, void*, void* statement, void*)
{
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    if (rowsWritten)
        ::_exit(9);
    rowsWritten = sql && std::string_view(sql).starts_with("UPDATE main.");
    return 0;
}
int traceTheUpgrade(sqlite3* handle, const char**, const sqlite3_api_routines*)
{
    sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, &killAfterTheFirstRowUpdate, nullptr);
    return SQLITE_OK;
}

// A file of the build before: moments stored as the clock or a text gave them, defaults that read the clock
// as it is.
constexpr const char* kEarlierFile =
    "CREATE TABLE Citas (id int PRIMARY KEY, alta datetime DEFAULT "
    "(strftime('%Y-%m-%dT%H:%M:%f','now','localtime')), hora smalldatetime DEFAULT "
    "(strftime('%Y-%m-%dT%H:%M:%f','now','localtime')), dia date DEFAULT "
    "(strftime('%Y-%m-%dT%H:%M:%f','now','localtime')), utc datetime DEFAULT "
    "(strftime('%Y-%m-%dT%H:%M:%f','now')), preciso datetime2);"
    "CREATE UNIQUE INDEX UX_Citas ON Citas (alta);"
    "INSERT INTO Citas VALUES (1, '2004-06-08T10:20:30.000', '2004-06-08T10:20:30.500', "
    "'2004-06-08T10:20:30.500', '2004-06-08T10:20:30.506', '2004-06-08T10:20:30.001');"
    "INSERT INTO Citas VALUES (2, '2004-06-08T10:20:30.001', '2004-06-08T10:20:29.999', '2004-06-08', NULL, "
    "NULL);"
    "CREATE TABLE Avisos (id int PRIMARY KEY, cuando datetime);"
    "INSERT INTO Avisos VALUES (1, '2004-06-08T10:20:30.998');"
    "PRAGMA user_version = 10;";

} // namespace

TEST_F(DatetimeTicks, EachValueIsHeldAsTheServerHoldsIt)
{
    for (const char* s : kMovementsSetUp)
        ok(QString::fromUtf8(s));
    expectAnswers(kCases);
}

TEST_F(DatetimeTicks, AnEarlierFilesMomentsAndClockDefaultsComeOntoTheirTypesGrid)
{
    openEarlierFile(QStringLiteral("VIEJA"), kEarlierFile);
    // as stored: datetime2 as it was
    EXPECT_EQ(
        sqliteScalar(
            "SELECT group_concat(alta || '|' || hora || '|' || dia || '|' || IFNULL(utc, '-') || '|' "
            "|| IFNULL(preciso, '-'), ',') FROM (SELECT * FROM Citas ORDER BY id)")
            .toString(),
        QStringLiteral("2004-06-08T10:20:30.000|2004-06-08T10:21:00.000|2004-06-08|2004-06-08T10:20:30.507|"
                       "2004-06-08T10:20:30.001,"
                       "2004-06-08T10:20:30.001|2004-06-08T10:20:00.000|2004-06-08|-|-"));
    // the one a unique index kept from its form is left as it was, and said
    EXPECT_EQ(
        tsql_->upgradeLeftovers(),
        QStringList{QStringLiteral("VIEJA: Citas.alta (id=2): '2004-06-08T10:20:30.001' se dejó como estaba: "
                                   "otra fila tiene la misma fecha en un índice único")});
    EXPECT_EQ(column("SELECT CONVERT(varchar(23), cuando, 121) FROM Avisos"),
              QStringLiteral("2004-06-08 10:20:30.997"));
    // the defaults read the clock as their columns keep it
    ok("INSERT INTO Citas (id) VALUES (3)");
    EXPECT_EQ(
        column("SELECT CASE WHEN DATEPART(ms, alta) % 10 IN (0, 3, 7) AND DATEPART(ms, utc) % 10 IN (0, "
               "3, 7) AND DATEPART(second, hora) = 0 AND DATEDIFF(minute, '19000101', dia) % 1440 = 0 THEN "
               "'grid' ELSE 'off' END FROM Citas WHERE id = 3"),
        QStringLiteral("grid"));
    EXPECT_EQ(column("SELECT definition FROM sys.default_constraints WHERE parent_object_id = "
                     "OBJECT_ID('Citas') ORDER BY definition"),
              QStringLiteral("(getdate()),(getdate()),(getdate()),(getutcdate())"));
    EXPECT_EQ(sqliteScalar("PRAGMA user_version").toInt(), 15);
}

TEST_F(DatetimeTicks, AnUpgradeKilledAfterItsFirstTableIsMadeWholeAtTheNextOpen)
{
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(dir_.file(QStringLiteral("VIEJA.sqlite")).toLocal8Bit().constData(), &h),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(h, kEarlierFile, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(h);
    close();
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            sqlite3_auto_extension(reinterpret_cast<void (*)()>(&traceTheUpgrade));
            open(QStringLiteral("VIEJA"));
            ::_exit(0);
        },
        ::testing::ExitedWithCode(9), "");
    open(QStringLiteral("VIEJA"));
    EXPECT_EQ(sqliteScalar("PRAGMA user_version").toInt(), 15);
    EXPECT_EQ(column("SELECT CONVERT(varchar(23), alta, 121) FROM Citas ORDER BY id"),
              QStringLiteral("2004-06-08 10:20:30.000,2004-06-08 10:20:30.001"));
    EXPECT_EQ(column("SELECT CONVERT(varchar(23), cuando, 121) FROM Avisos"),
              QStringLiteral("2004-06-08 10:20:30.997"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Citas").toInt() + scalar("SELECT COUNT(*) FROM Avisos").toInt(),
              3);
    EXPECT_EQ(tsql_->upgradeLeftovers().size(), 1);
}
