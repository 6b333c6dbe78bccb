#include "Fixture.h"

#include <QSqlDriver>

namespace {

// The texts SQLite prepares for the statements over FACTURAS, the layer's own probes of the column aside.
int keepFacturasText(unsigned, void* context, void*, void* text)
{
    const QString sql = QString::fromUtf8(static_cast<const char*>(text));
    if (sql.contains(QLatin1String("FACTURAS")) && !sql.startsWith(QLatin1String("--")) &&
        !sql.endsWith(QLatin1String(">= X'' LIMIT 1")))
        static_cast<QStringList*>(context)->append(sql);
    return 0;
}

// The SQLite connection the SQLite ODBC driver opens, caught as it opens.
thread_local sqlite3** caughtOdbcHandle = nullptr;

int catchOdbcHandle(sqlite3* handle, const char**, const sqlite3_api_routines*)
{
    if (caughtOdbcHandle)
        *caughtOdbcHandle = handle;
    return SQLITE_OK;
}

// A batch, SQL Server's first column of its rows (comma-separated), and whether SQLite ran its statement over
// FACTURAS off the amount column's index, with no exact comparison of its own.
struct VariableRows {
    const char* tsql;
    const char* firsts;
    bool indexed;
};

// A loop whose variable is narrow, then wide, then narrow again; sp_executesql with a money parameter. Both
// engines' paths run them.
const VariableRows kTopRowLoop = {
    "DECLARE @v money = 5, @i int = 0 CREATE TABLE #t (N int IDENTITY, ID int)\n"
    "WHILE @i<3 BEGIN\n"
    "  INSERT INTO #t (ID) SELECT TOP 1 ID FROM FACTURAS WHERE IMPORTE<@v ORDER BY IMPORTE DESC\n"
    "  SET @i=@i+1\n"
    "  SET @v=CASE @i WHEN 1 THEN $-900000000000000.0001 ELSE $500 END\n"
    "END\n"
    "SELECT ID FROM #t ORDER BY N",
    "5,3", true};
const VariableRows kExecutesqlMoney = {
    "EXEC sp_executesql N'SELECT ID FROM FACTURAS WHERE IMPORTE>=@v ORDER BY IMPORTE', N'@v money', @v=250",
    "3,4", true};

} // namespace

// An amount column compared with a variable or parameter: while neither the column nor the variable holds an
// amount past a double, the index serves the comparison; otherwise the exact one gives the same rows.
class AmountVariableIndex : public DialectTest {
protected:
    void SetUp() override
    {
        DialectTest::SetUp();
        const QVariant v = QSqlDatabase::database(connection_, false).driver()->handle();
        handle_ = *static_cast<sqlite3* const*>(v.constData());
        makeTables();
    }

    void makeTables()
    {
        ok("CREATE TABLE dbo.FACTURAS (ID int NOT NULL PRIMARY KEY, CLIENTE int, IMPORTE money, "
           "SALDO decimal(28,6))");
        ok("CREATE INDEX IX_FACTURAS_IMPORTE ON dbo.FACTURAS (IMPORTE)");
        ok("INSERT INTO FACTURAS VALUES (1, 7, 10.5, 1.25), (2, 7, -3, -0.5), (3, 8, 250, 100), "
           "(4, 8, 1000.25, 2000.000001), (5, 9, 0, 0), (6, 9, NULL, NULL)");
        ok("CREATE PROCEDURE dbo.FACTURAS_DESDE @desde money AS\n"
           "SELECT TOP 2 ID FROM dbo.[FACTURAS] where [IMPORTE]>@desde order by IMPORTE desc");
        ok("create procedure ENTRE @desde money, @hasta decimal(38,10) as\n"
           "select ID from FACTURAS where IMPORTE/*from*/between @desde\nand(@hasta) order by IMPORTE");
    }

    sqlite3* handle_ = nullptr;

    void expectRows(std::span<const VariableRows> cases)
    {
        for (const VariableRows& c : cases) {
            QStringList texts;
            sqlite3_trace_v2(handle_, SQLITE_TRACE_STMT, &keepFacturasText, &texts);
            const QString rows = column(QString::fromUtf8(c.tsql));
            sqlite3_trace_v2(handle_, 0, nullptr, nullptr);
            EXPECT_EQ(rows.toStdString(), c.firsts) << c.tsql;
            ASSERT_FALSE(texts.isEmpty()) << c.tsql;
            QString plan;
            sqlite3_stmt* st = nullptr;
            const QByteArray sql = "EXPLAIN QUERY PLAN " + texts.last().toUtf8();
            EXPECT_EQ(sqlite3_prepare_v2(handle_, sql.constData(), -1, &st, nullptr), SQLITE_OK)
                << sql.constData();
            while (st && sqlite3_step(st) == SQLITE_ROW)
                plan += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3))) +
                        QLatin1String("; ");
            sqlite3_finalize(st);
            plan += texts.last();
            const bool offIndex =
                (plan.contains(QLatin1String("USING INDEX IX_FACTURAS_IMPORTE (IMPORTE")) ||
                 plan.contains(QLatin1String("USING COVERING INDEX IX_FACTURAS_IMPORTE (IMPORTE"))) &&
                !plan.contains(QLatin1String("TEMP B-TREE")) && !plan.contains(QLatin1String("tsql_exact_"));
            EXPECT_EQ(offIndex, c.indexed) << c.tsql << "\n  " << plan.toStdString();
        }
    }
};

TEST_F(AmountVariableIndex, ProcedureParametersUseTheIndexWhileNarrow)
{
    const VariableRows cases[] = {
        {"EXEC FACTURAS_DESDE 100", "4,3", true},
        {"exec dbo.FACTURAS_DESDE @desde=-3", "4,3", true},
        {"EXEC FACTURAS_DESDE 1000.25", "", true},
        {"EXEC FACTURAS_DESDE NULL", "", true},
        // a money value past a double: the exact comparison, the same rows
        {"EXEC FACTURAS_DESDE -900000000000000.0001", "4,3", false},
        {"EXEC FACTURAS_DESDE 922337203685477.5807", "", false},
        {"EXEC FACTURAS_DESDE 250", "4", true},
        // BETWEEN with a money and a decimal(38,10) bound
        {"EXEC ENTRE -5, 11", "2,5,1", true},
        {"EXEC ENTRE 0, 10.5000000001", "5,1", true},
        {"EXEC ENTRE 10.5, 10.4999999999", "", true},
        // an argument takes its parameter's scale first: 10.49999999999 is 10.5000000000, 10.50004 is 10.5000
        {"EXEC ENTRE -5, 10.49999999999", "2,5,1", true},
        {"EXEC ENTRE 10.50004, 11", "1", true},
        {"EXEC ENTRE NULL, 1000", "", true},
        {"EXEC ENTRE -5, 12345678901234567890.0000000001", "2,5,1,3,4", false},
        {"EXEC ENTRE -900000000000000.0001, 10.5", "2,5,1", false},
        {"EXEC ENTRE 10.5, 250", "1,3", true},
    };
    expectRows(cases);
}

TEST_F(AmountVariableIndex, ALoopAndSpExecutesqlChooseByEachValue)
{
    const VariableRows cases[] = {
        // one statement of a loop, its variable narrow, then past a double, then narrow again
        {"DECLARE @v decimal(38,4) = -10, @n int = 0, @vueltas int = 0\n"
         "WHILE @vueltas<3 BEGIN\n"
         "  SELECT @n=@n*10+COUNT(*) FROM FACTURAS WHERE IMPORTE>=@v\n"
         "  SET @vueltas=@vueltas+1\n"
         "  SET @v=CASE @vueltas WHEN 1 THEN 999999999999999.9999 ELSE 250 END\n"
         "END\n"
         "SELECT @n",
         "502", true},
        kTopRowLoop,
        kExecutesqlMoney,
        {"exec sp_executesql N'select ID from FACTURAS where IMPORTE<=@v order by IMPORTE', N'@v "
         "decimal(38,2)', "
         "@v=10.50",
         "2,5,1", true},
        {"EXEC sp_executesql N'SELECT ID FROM FACTURAS WHERE IMPORTE<@v ORDER BY IMPORTE', N'@v money', "
         "@v=-900000000000000.0001",
         "", false},
        {"EXEC sp_executesql N'SELECT ID FROM FACTURAS WHERE IMPORTE>=@v ORDER BY IMPORTE', "
         "N'@v decimal(38,20)', @v=10.50000000000000000001",
         "3,4", false},
    };
    expectRows(cases);
}

TEST_F(AmountVariableIndex, AWideColumnOrAVariableOfAnotherTypeKeepsTheServersAnswer)
{
    // variables of other types convert as SQL Server converts them, and a wide column stays exact
    EXPECT_EQ(
        column("DECLARE @t varchar(20) = '250.00' SELECT ID FROM FACTURAS WHERE IMPORTE>=@t ORDER BY ID"),
        "3,4");
    EXPECT_EQ(column("DECLARE @f float = 10.5 SELECT ID FROM FACTURAS WHERE IMPORTE<=@f ORDER BY ID"),
              "1,2,5");
    EXPECT_EQ(column("DECLARE @i int = 0 SELECT ID FROM FACTURAS WHERE IMPORTE>@i ORDER BY ID"), "1,3,4");
    EXPECT_EQ(column("DECLARE @m money = 7.5 SELECT ID FROM FACTURAS WHERE CLIENTE>@m ORDER BY ID"),
              "3,4,5,6");
    ok("INSERT INTO FACTURAS (ID, CLIENTE, IMPORTE) VALUES (10, 9, -900000000000000.0001)");
    const VariableRows wide[] = {
        {"EXEC FACTURAS_DESDE -5", "4,3", false},
        {"EXEC ENTRE -922337203685477, -3", "10,2", false},
        {"DECLARE @v money = -5 SELECT ID FROM FACTURAS WHERE @v>IMPORTE", "10", false},
    };
    expectRows(wide);
    ok("DELETE FROM FACTURAS WHERE ID = 10");
    const VariableRows narrowAgain[] = {{"EXEC FACTURAS_DESDE -5", "4,3", true}};
    expectRows(narrowAgain);
}

// The same through QODBC and the SQLite ODBC driver, where the layer binds the variables on the driver's
// connection.
class AmountVariableIndexOverOdbc : public AmountVariableIndex {
protected:
    void SetUp() override
    {
        static const int registered = sqlite3_auto_extension(reinterpret_cast<void (*)()>(&catchOdbcHandle));
        ASSERT_EQ(registered, SQLITE_OK);
        caughtOdbcHandle = &handle_;
        openThroughOdbc(QStringLiteral("EMPRESA"));
        caughtOdbcHandle = nullptr;
        ASSERT_NE(handle_, nullptr);
        makeTables();
    }
};

TEST_F(AmountVariableIndexOverOdbc, VariablesAndParametersChooseByTheirValues)
{
    const VariableRows cases[] = {
        {"EXEC FACTURAS_DESDE 100", "4,3", true},
        {"EXEC FACTURAS_DESDE -900000000000000.0001", "4,3", false},
        {"DECLARE @d money=-5,@h decimal(38,10)=11 EXEC ENTRE @d,@h", "2,5,1", true},
        kTopRowLoop,
        kExecutesqlMoney,
        {"DECLARE @v money=$-922337203685477.5808 SELECT ID FROM FACTURAS WHERE IMPORTE>@v ORDER BY IMPORTE",
         "2,5,1,3,4", false},
    };
    expectRows(cases);
}
