#include "Fixture.h"

#include <QSqlDriver>

namespace {

// The texts SQLite prepares while a statement runs, the layer's own probes of a column aside.
int keepRunText(unsigned, void* context, void*, void* text)
{
    const QString sql = QString::fromUtf8(static_cast<const char*>(text));
    if (!sql.startsWith(QLatin1String("--")) && !sql.endsWith(QLatin1String(">= X'' LIMIT 1")))
        static_cast<QStringList*>(context)->append(sql);
    return 0;
}

// A query, whether SQLite runs it off the amount column's index (no sort of its own, no read of the whole
// table), and SQL Server's first column of its rows, comma-separated.
struct IndexedRows {
    const char* tsql;
    bool indexed;
    const char* firsts;
};

} // namespace

// Comparisons, ORDER BY and MIN/MAX over amount columns while they hold only amounts a double holds, and
// after one past a double arrives (and goes again): the same statement texts keep SQL Server's answers.
class AmountIndex : public DialectTest {
protected:
    void SetUp() override
    {
        DialectTest::SetUp();
        ok("CREATE TABLE dbo.FACTURAS (ID int NOT NULL PRIMARY KEY, CLIENTE int, IMPORTE money, "
           "SALDO decimal(28,6))");
        ok("CREATE INDEX IX_FACTURAS_IMPORTE ON dbo.FACTURAS (IMPORTE)");
        ok("CREATE INDEX IX_FACTURAS_SALDO ON FACTURAS (SALDO)");
        ok("CREATE TABLE PAGOS (FACTURA int, IMPORTE money)");
        ok("CREATE INDEX IX_PAGOS_IMPORTE ON PAGOS (IMPORTE)");
        ok("INSERT INTO FACTURAS VALUES (1, 7, 10.5, 1.25), (2, 7, -3, -0.5), (3, 8, 250, 100), "
           "(4, 8, 1000.25, 2000.000001), (5, 9, 0, 0), (6, 9, NULL, NULL)");
        ok("INSERT INTO PAGOS VALUES (1, 10.5), (3, 200), (3, 50), (4, 1000.25)");
    }

    sqlite3* handle()
    {
        const QVariant v = QSqlDatabase::database(connection_, false).driver()->handle();
        return *static_cast<sqlite3* const*>(v.constData());
    }

    // Runs `tsql`; its rows' first values, and in `plan` how SQLite runs the last text it prepared for it.
    QString runWithPlan(const QString& tsql, QString* plan)
    {
        QStringList texts;
        sqlite3_trace_v2(handle(), SQLITE_TRACE_STMT, &keepRunText, &texts);
        const QString rows = column(tsql);
        sqlite3_trace_v2(handle(), 0, nullptr, nullptr);
        plan->clear();
        if (texts.isEmpty())
            return rows;
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = "EXPLAIN QUERY PLAN " + texts.last().toUtf8();
        EXPECT_EQ(sqlite3_prepare_v2(handle(), sql.constData(), -1, &st, nullptr), SQLITE_OK)
            << sql.constData();
        while (st && sqlite3_step(st) == SQLITE_ROW)
            *plan += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3))) +
                     QLatin1String("; ");
        sqlite3_finalize(st);
        *plan += texts.last();
        return rows;
    }

    // The lowest amount of a table's IMPORTE, and whether SQLite's own MIN found it.
    void expectLowest(const char* table, const char* lowest, bool plain)
    {
        QString run;
        const QString tsql = QLatin1String("SELECT MIN(IMPORTE) FROM ") + QLatin1String(table);
        EXPECT_EQ(runWithPlan(tsql, &run).toStdString(), lowest) << table;
        EXPECT_EQ(!run.contains(QLatin1String("tsql_sort_key")), plain) << run.toStdString();
    }

    void expectIndexedRows(std::span<const IndexedRows> cases)
    {
        for (const IndexedRows& c : cases) {
            QString plan;
            EXPECT_EQ(runWithPlan(QString::fromUtf8(c.tsql), &plan).toStdString(), c.firsts) << c.tsql;
            const bool indexed = plan.contains(QLatin1String("USING INDEX IX_FACTURAS_")) ||
                                 plan.contains(QLatin1String("USING COVERING INDEX IX_FACTURAS_"));
            const bool offIndex = indexed && !plan.contains(QLatin1String("TEMP B-TREE")) &&
                                  !plan.contains(QLatin1String("SCAN FACTURAS;")) &&
                                  !plan.contains(QLatin1String("tsql_sort_key")) &&
                                  !plan.contains(QLatin1String("tsql_exact_"));
            EXPECT_EQ(offIndex, c.indexed) << c.tsql << "\n  " << plan.toStdString();
        }
    }
};

TEST_F(AmountIndex, NarrowAmountsUseTheIndexAndWideOnesStayExact)
{
    // SQL Server's answers while every amount fits a double: the index serves them
    const IndexedRows narrow[] = {
        {"select top 2 ID from dbo.[FACTURAS] where IMPORTE>100 order by IMPORTE desc", true, "4,3"},
        {"SELECT TOP 3 ID FROM FACTURAS ORDER BY [IMPORTE]", true, "6,2,5"},
        {"SELECT TOP(2) ID FROM [dbo].[FACTURAS] WHERE IMPORTE IS NOT NULL ORDER BY IMPORTE", true, "2,5"},
        {"SELECT MIN(IMPORTE) FROM FACTURAS", true, "-3"},
        {"select max( [IMPORTE] ) from dbo.FACTURAS", true, "1000.25"},
        {"SELECT MAX(SALDO)FROM FACTURAS", true, "2000.000001"},
        {"SELECT TOP 1 ID FROM FACTURAS WHERE SALDO<0 ORDER BY SALDO DESC", true, "2"},
        {"SELECT ID FROM FACTURAS WHERE IMPORTE<=0 ORDER BY IMPORTE", true, "2,5"},
        {"SELECT ID FROM FACTURAS WHERE IMPORTE BETWEEN -5 AND 11 ORDER BY IMPORTE DESC", true, "1,5,2"},
        {"SELECT ID FROM FACTURAS WHERE IMPORTE>=(SELECT MAX(IMPORTE) FROM PAGOS)", true, "4"},
        {"SELECT ID FROM FACTURAS WHERE IMPORTE=(SELECT MIN(IMPORTE) FROM dbo.FACTURAS /* lowest */)", true,
         "2"},
        {"SELECT ID FROM (SELECT TOP 2 ID, IMPORTE FROM FACTURAS ORDER BY IMPORTE) x WHERE x.IMPORTE<0", true,
         "2"},
    };
    // the same texts once a value past a double is in the column: the exact order, off the index
    const IndexedRows wide[] = {
        {"select top 2 ID from dbo.[FACTURAS] where IMPORTE>100 order by IMPORTE desc", false, "4,3"},
        {"SELECT TOP 3 ID FROM FACTURAS ORDER BY [IMPORTE]", false, "6,10,2"},
        {"SELECT TOP(2) ID FROM [dbo].[FACTURAS] WHERE IMPORTE IS NOT NULL ORDER BY IMPORTE", false, "10,2"},
        {"SELECT MIN(IMPORTE) FROM FACTURAS", false, "-900000000000000.0001"},
        {"select max( [IMPORTE] ) from dbo.FACTURAS", false, "1000.25"},
        {"SELECT MAX(SALDO)FROM FACTURAS", true, "2000.000001"},
        {"SELECT TOP 1 ID FROM FACTURAS WHERE SALDO<0 ORDER BY SALDO DESC", true, "2"},
        {"SELECT ID FROM FACTURAS WHERE IMPORTE<=0 ORDER BY IMPORTE", false, "10,2,5"},
        {"SELECT ID FROM FACTURAS WHERE IMPORTE BETWEEN -5 AND 11 ORDER BY IMPORTE DESC", false, "1,5,2"},
        {"SELECT ID FROM FACTURAS WHERE IMPORTE>=(SELECT MAX(IMPORTE) FROM PAGOS)", false, "4"},
        {"SELECT ID FROM FACTURAS WHERE IMPORTE=(SELECT MIN(IMPORTE) FROM dbo.FACTURAS /* lowest */)", false,
         "10"},
        {"SELECT ID FROM (SELECT TOP 2 ID, IMPORTE FROM FACTURAS ORDER BY IMPORTE) x WHERE x.IMPORTE<0",
         false, "10"},
    };
    expectIndexedRows(narrow);
    ok("INSERT INTO FACTURAS (ID, CLIENTE, IMPORTE, SALDO) VALUES (10, 9, -900000000000000.0001, 5)");
    expectIndexedRows(wide);
    // gone again: the exact order or SQLite's, the same rows
    ok("DELETE FROM FACTURAS WHERE ID = 10");
    expectIndexedRows(std::span(narrow).first(1));
    // a wide value written by UPDATE, then one of a decimal column
    ok("UPDATE FACTURAS SET IMPORTE = -900000000000000.0001 WHERE ID = 5");
    EXPECT_EQ(column("SELECT TOP 3 ID FROM FACTURAS ORDER BY [IMPORTE]"), "6,5,2");
    EXPECT_EQ(column("SELECT ID FROM FACTURAS WHERE IMPORTE<=0 ORDER BY IMPORTE"), "5,2");
    ok("UPDATE FACTURAS SET IMPORTE = 0 WHERE ID = 5");
    ok("UPDATE FACTURAS SET SALDO = -12345678901234567890.5 WHERE ID = 1");
    EXPECT_EQ(column("SELECT TOP 1 ID FROM FACTURAS WHERE SALDO<0 ORDER BY SALDO DESC"), "2");
    EXPECT_EQ(column("SELECT ID FROM FACTURAS WHERE SALDO=(SELECT MIN(SALDO) FROM FACTURAS)"), "1");
}

TEST_F(AmountIndex, WideValuesFromEveryPathAreSeen)
{
    // the rows of a SELECT INTO, a procedure's and a trigger's writes, a rolled-back delete
    expectLowest("FACTURAS", "-3", true);
    ok("SELECT * INTO FACTURAS2 FROM FACTURAS");
    ok("CREATE INDEX IX_F2 ON FACTURAS2 (IMPORTE)");
    expectLowest("FACTURAS2", "-3", true);
    ok("CREATE VIEW V_MENORES AS SELECT TOP 2 ID FROM FACTURAS2 WHERE IMPORTE IS NOT NULL ORDER BY IMPORTE");
    EXPECT_EQ(column("SELECT ID FROM V_MENORES ORDER BY 1"), "2,5");
    ok("CREATE PROCEDURE PONER_IMPORTE @id int, @importe money AS\n"
       "UPDATE FACTURAS SET IMPORTE=@importe WHERE ID=@id");
    ok("EXEC PONER_IMPORTE 2, -922337203685477.5807");
    expectLowest("FACTURAS", "-922337203685477.5807", false);
    ok("EXEC PONER_IMPORTE 2, -3");
    expectLowest("FACTURAS", "-3", true);
    ok("CREATE TRIGGER TR_PAGOS ON PAGOS FOR INSERT AS\n"
       "UPDATE f SET IMPORTE = f.IMPORTE - i.IMPORTE FROM FACTURAS f JOIN inserted i ON i.FACTURA = f.ID");
    ok("INSERT INTO PAGOS VALUES (5, 900000000000000.0001)");
    expectLowest("FACTURAS", "-900000000000000.0001", false);
    EXPECT_EQ(column("SELECT TOP 1 ID FROM FACTURAS WHERE IMPORTE<-4 ORDER BY IMPORTE DESC"), "5");
    ok("BEGIN TRAN");
    ok("DELETE FROM FACTURAS WHERE ID = 5");
    expectLowest("FACTURAS", "-3", true);
    ok("ROLLBACK");
    expectLowest("FACTURAS", "-900000000000000.0001", false);
    ok("INSERT INTO FACTURAS2 SELECT * FROM FACTURAS WHERE ID = 5");
    expectLowest("FACTURAS2", "-900000000000000.0001", false);
    // a view made while the amounts were narrow orders them exactly now
    ok("UPDATE FACTURAS2 SET IMPORTE = 1 WHERE ID = 2");
    EXPECT_EQ(column("SELECT ID FROM V_MENORES ORDER BY 1"), "5,5");
}

TEST_F(AmountIndex, TwoAmountsJoined)
{
    const char* const joined = "SELECT f.ID FROM FACTURAS f JOIN PAGOS p ON p.FACTURA=f.ID\n"
                               "WHERE p.IMPORTE<f.IMPORTE ORDER BY f.IMPORTE DESC, p.IMPORTE";
    QString run;
    EXPECT_EQ(runWithPlan(QString::fromUtf8(joined), &run), "3,3");
    EXPECT_FALSE(run.contains(QLatin1String("tsql_"))) << run.toStdString();
    ok("INSERT INTO PAGOS VALUES (2, -900000000000000.0001)");
    EXPECT_EQ(runWithPlan(QString::fromUtf8(joined), &run), "3,3,2");
    EXPECT_TRUE(run.contains(QLatin1String("tsql_sort_key"))) << run.toStdString();
    ok("UPDATE FACTURAS SET IMPORTE = -922337203685477.5807 WHERE ID = 2");
    EXPECT_EQ(column(joined), "3,3");
    EXPECT_EQ(column("SELECT TOP 1 p.FACTURA FROM PAGOS p JOIN FACTURAS f ON f.ID=p.FACTURA "
                     "ORDER BY f.IMPORTE, p.IMPORTE"),
              "2");
}

TEST_F(AmountIndex, ANameReusedInASubqueryAsksEveryTableOfIt)
{
    // the inner x is PAGOS: while both hold only narrow amounts SQLite compares, then the exact order
    const char* const reused =
        "SELECT x.ID FROM FACTURAS x WHERE EXISTS(SELECT 1 FROM PAGOS x WHERE x.IMPORTE<-1)\n"
        "ORDER BY x.ID";
    QString run;
    EXPECT_EQ(runWithPlan(QString::fromUtf8(reused), &run), "");
    EXPECT_FALSE(run.contains(QLatin1String("tsql_"))) << run.toStdString();
    ok("INSERT INTO PAGOS VALUES (9, -922337203685477.5807)");
    EXPECT_EQ(runWithPlan(QString::fromUtf8(reused), &run), "1,2,3,4,5,6");
    EXPECT_TRUE(run.contains(QLatin1String("tsql_exact_compare"))) << run.toStdString();
}
