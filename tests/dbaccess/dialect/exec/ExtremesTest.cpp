#include "Fixture.h"

#include <QSqlDriver>

// MIN and MAX asked together of one table: the answers SQL Server gives, read off the ends of an index where
// one orders the column, as a lone MIN or MAX is.
class Extremes : public DialectTest {
protected:
    void SetUp() override
    {
        DialectTest::SetUp();
        ok("CREATE TABLE [dbo].[Lecturas](\n  Id int IDENTITY(1,1) PRIMARY KEY,\n  Cod varchar(20) NULL,\n"
           "  Importe money NULL, Fecha datetime NULL, Cantidad int NULL, Libre int NULL)");
        ok("create index IX_Lecturas_Cod on dbo.Lecturas (Cod)\n"
           "CREATE INDEX [IX_Lecturas_Importe] ON [Lecturas]([Importe] DESC)\n"
           "CREATE NONCLUSTERED INDEX IX_Lecturas_Fecha ON Lecturas(Fecha, Cod)\n"
           "CREATE INDEX IX_Lecturas_Cantidad ON Lecturas(Cantidad)");
        // 2,000 rows: codes b0001..., amounts and dates rising, a NULL in every column now and then
        ok("WITH n AS (SELECT 1 AS i UNION ALL SELECT i+1 FROM n WHERE i<2000)\n"
           "INSERT INTO Lecturas(Cod,Importe,Fecha,Cantidad,Libre)\n"
           "SELECT CASE WHEN i%7=0 THEN NULL ELSE 'b'+RIGHT('0000'+CAST(i AS varchar(4)),4) END,\n"
           "  CASE WHEN i%11=0 THEN NULL ELSE i*1.25 END, DATEADD(day,i,'20200101'),\n"
           "  CASE WHEN i%13=0 THEN NULL ELSE 5000-i END, i%500\n"
           "FROM n OPTION (MAXRECURSION 0)");
        ok("INSERT INTO Lecturas(Cod) VALUES('A0000'),('c9999')");
        handle_ = *static_cast<sqlite3**>(tsql_->database().driver()->handle().data());
    }

    // The engine's steps while `query` runs (the second time, as a batch that runs it again does).
    qint64 stepsOf(const QString& query)
    {
        ok(query);
        qint64 steps = 0;
        sqlite3_progress_handler(
            handle_, 1, [](void* n) { return ++*static_cast<qint64*>(n), 0; }, &steps);
        ok(query);
        sqlite3_progress_handler(handle_, 0, nullptr, nullptr);
        return steps;
    }

    sqlite3* handle_ = nullptr;
};

TEST_F(Extremes, TogetherTheyAnswerAsAloneAndReadAnIndexsEnds)
{
    if (!dialecttest::odbcDriverOfRun().isEmpty())
        GTEST_SKIP() << "reaches the QSQLITE handle";
    struct Case {
        const char* query;
        const char* rows;
        bool throughIndex;
    };
    const Case cases[] = {
        {"SELECT MIN(Cantidad), MAX(Cantidad) FROM Lecturas", "3000|4999", true},
        {"select min(Cod),max(Cod) from dbo.Lecturas", "A0000|c9999", true},
        {"SELECT MAX([Importe]) AS Mayor,MIN([Importe]) Menor FROM [dbo].[Lecturas]", "2500|1.25", true},
        {"SELECT MIN(l.Fecha) desde, MAX(l.Fecha) hasta, MIN(l.Id), MAX(l.Id)\nFROM Lecturas AS l;",
         "2020-01-02T00:00:00.000|2025-06-23T00:00:00.000|1|2002", true},
        {"SELECT MIN(Libre),MAX(Libre) FROM Lecturas", "0|499", false},
        {"SELECT MIN(Cantidad), MAX(Libre) FROM Lecturas", "3000|499", false},
        {"SELECT MIN(Cantidad), MAX(Cantidad) FROM Lecturas WHERE Cod IS NOT NULL", "3000|4999", false},
        {"SELECT MIN(Cantidad),MAX(Cantidad) FROM Lecturas WHERE Libre<0", "NULL|NULL", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        auto r = ok(QString::fromUtf8(c.query));
        EXPECT_EQ(rowsText(r).toStdString(), c.rows);
        EXPECT_EQ(stepsOf(QString::fromUtf8(c.query)) < 1000, c.throughIndex);
    }
    const auto r = ok("SELECT MAX([Importe]) AS Mayor,MIN([Importe]) Menor, MIN(Cod) FROM [dbo].[Lecturas]");
    ASSERT_EQ(r.rowColumns.size(), 3u);
    EXPECT_EQ(r.rows->record().fieldName(0), QStringLiteral("Mayor"));
    EXPECT_EQ(r.rows->record().fieldName(1), QStringLiteral("Menor"));
    EXPECT_TRUE(r.rowColumns[2].unnamed);
    EXPECT_EQ(r.rowColumns[0].type, QStringLiteral("money"));
}

TEST_F(Extremes, TheIndexIsLookedForWhenTheStatementRuns)
{
    if (!dialecttest::odbcDriverOfRun().isEmpty())
        GTEST_SKIP() << "reaches the QSQLITE handle";
    const QString query = QStringLiteral("SELECT MIN(Libre) AS lo, MAX(Libre) AS hi FROM Lecturas");
    EXPECT_GE(stepsOf(query), 1000);
    ok("CREATE INDEX IX_Lecturas_Libre ON Lecturas(Libre)");
    EXPECT_LT(stepsOf(query), 1000);
    EXPECT_EQ(scalar(query).toInt(), 0);
    ok("DROP INDEX IX_Lecturas_Libre ON Lecturas");
    EXPECT_GE(stepsOf(query), 1000);
    // an amount past a double is ordered by the layer, never by the index
    ok("INSERT INTO Lecturas(Importe) VALUES(922337203685477.5807),(-922337203685477.5808)");
    auto r = ok("SELECT MIN(Importe),MAX(Importe) FROM Lecturas");
    EXPECT_EQ(rowsText(r), QStringLiteral("-922337203685477.5808|922337203685477.5807"));
}
