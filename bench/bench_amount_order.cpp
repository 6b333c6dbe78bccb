// Amounts ordered and compared through their index: TOP 100 ordered by an indexed money column against the
// same by an indexed int column (100,000 rows), MIN and MAX (apart and in one statement), a join ordered by two amounts, and the TOP 100
// compared with a money variable (a procedure's parameter, sp_executesql's). The "Wide" runs ask the same of
// a copy of the table that holds one amount past a double, which the exact order serves.
#include "BenchRatio.h"
#include "MemoryLayer.h"
#include "dbaccess/dialect/SqliteTsql.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

constexpr int kRows = 100000;

struct Amounts {
    std::unique_ptr<dialect::SqliteTsql> layer;

    Amounts()
    {
        layer = benchlayer::open(QStringLiteral("amounts"));
        run("CREATE TABLE MOVIMIENTOS (ID int NOT NULL PRIMARY KEY, CUENTA int, IMPORTE money, CANTIDAD "
            "int)");
        run("CREATE TABLE COBROS (ID int NOT NULL PRIMARY KEY, MOVIMIENTO int, IMPORTE money)");
        // the rows straight into SQLite, as the layer stores them: amounts with two places, as doubles
        sqlite3* h = dialect::sqliteHandle(layer->database());
        sqlite3_exec(h,
                     "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 100000) "
                     "INSERT INTO MOVIMIENTOS SELECT x, x % 97, ((x * 7919) % 200000) / 100.0 - 400, "
                     "(x * 7919) % 200000 - 40000 FROM n;"
                     "INSERT INTO COBROS SELECT ID, ID, IMPORTE / 2 FROM MOVIMIENTOS;",
                     nullptr, nullptr, nullptr);
        run("CREATE INDEX IX_MOV_IMPORTE ON MOVIMIENTOS (IMPORTE)");
        run("CREATE INDEX IX_MOV_CANTIDAD ON MOVIMIENTOS (CANTIDAD)");
        run("CREATE INDEX IX_COBROS_IMPORTE ON COBROS (IMPORTE)");
        run("SELECT * INTO MOVIMIENTOS_W FROM MOVIMIENTOS");
        run("CREATE INDEX IX_MOVW_IMPORTE ON MOVIMIENTOS_W (IMPORTE)");
        run("UPDATE MOVIMIENTOS_W SET IMPORTE = -900000000000000.0001 WHERE ID = 1");
        run("CREATE PROCEDURE MOV_DESDE @desde money AS\n"
            "SELECT TOP 100 ID, IMPORTE FROM MOVIMIENTOS WHERE IMPORTE > @desde ORDER BY IMPORTE DESC");
    }

    // Runs a batch and reads its rows; the number read.
    int run(const char* tsql)
    {
        auto r = layer->execute(QString::fromUtf8(tsql));
        int rows = 0;
        while (r.ok && r.rows && r.rows->next())
            ++rows;
        return rows;
    }
};

Amounts& amounts()
{
    static Amounts a;
    return a;
}

template <const char* Tsql> void BM_Amounts(benchmark::State& state)
{
    Amounts& a = amounts();
    for (auto _ : state)
        benchmark::DoNotOptimize(a.run(Tsql));
}

constexpr char kTopMoney[] =
    "SELECT TOP 100 ID, IMPORTE FROM MOVIMIENTOS WHERE IMPORTE > 500 ORDER BY IMPORTE DESC";
constexpr char kTopInt[] =
    "SELECT TOP 100 ID, CANTIDAD FROM MOVIMIENTOS WHERE CANTIDAD > 50000 ORDER BY CANTIDAD DESC";
constexpr char kTopMoneyWide[] =
    "SELECT TOP 100 ID, IMPORTE FROM MOVIMIENTOS_W WHERE IMPORTE > 500 ORDER BY IMPORTE DESC";
constexpr char kTopMoneyProcedure[] = "DECLARE @v money = 500 EXEC MOV_DESDE @v";
constexpr char kTopMoneyExecutesql[] =
    "DECLARE @v money = 500 EXEC sp_executesql N'SELECT TOP 100 ID, IMPORTE FROM MOVIMIENTOS "
    "WHERE IMPORTE > @v ORDER BY IMPORTE DESC', N'@v money', @v = @v";
constexpr char kMinMaxMoney[] = "SELECT MIN(IMPORTE) FROM MOVIMIENTOS; SELECT MAX(IMPORTE) FROM MOVIMIENTOS";
constexpr char kMinMaxInt[] = "SELECT MIN(CANTIDAD) FROM MOVIMIENTOS; SELECT MAX(CANTIDAD) FROM MOVIMIENTOS";
constexpr char kMinMaxTogether[] = "SELECT MIN(CANTIDAD),MAX(CANTIDAD) FROM MOVIMIENTOS";
constexpr char kMinMaxMoneyTogether[] = "SELECT MIN(IMPORTE) AS desde, MAX(IMPORTE) AS hasta FROM dbo.MOVIMIENTOS";
constexpr char kJoinTwoAmounts[] =
    "SELECT TOP 100 m.ID FROM MOVIMIENTOS m JOIN COBROS c ON c.MOVIMIENTO = m.ID "
    "WHERE m.IMPORTE > 1500 AND c.IMPORTE > 750 ORDER BY m.IMPORTE DESC, c.IMPORTE";

BENCHMARK_TEMPLATE(BM_Amounts, kTopMoney)->Name("BM_TopByMoney")->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Amounts, kTopInt)->Name("BM_TopByInt")->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Amounts, kTopMoneyWide)->Name("BM_TopByMoneyWide")->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Amounts, kTopMoneyProcedure)
    ->Name("BM_TopByMoneyParameter")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Amounts, kTopMoneyExecutesql)
    ->Name("BM_TopByMoneyExecutesql")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Amounts, kMinMaxMoney)->Name("BM_MinMaxMoney")->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Amounts, kMinMaxInt)->Name("BM_MinMaxInt")->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Amounts, kMinMaxTogether)->Name("BM_MinMaxTogether")->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Amounts, kMinMaxMoneyTogether)
    ->Name("BM_MinMaxMoneyTogether")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Amounts, kJoinTwoAmounts)->Name("BM_JoinTwoAmounts")->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchratio::Reporter reporter(
        {{"TOP 100 by money / by int", "BM_TopByMoney", "BM_TopByInt", true},
         {"MIN, MAX of money / of int", "BM_MinMaxMoney", "BM_MinMaxInt", true},
         {"MIN and MAX in one statement / in two", "BM_MinMaxTogether", "BM_MinMaxInt", true},
         {"TOP 100 by a money parameter / by money", "BM_TopByMoneyParameter", "BM_TopByMoney", true}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    amounts().layer.reset();
    return 0;
}
