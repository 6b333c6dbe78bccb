// Cost of the ADO stand-in against plain QSqlQuery doing the same work, on QSQLITE and on QODBC (through
// the SQLite ODBC driver). Each pair runs in the same process; compare the pairs' times.
#include "BenchRatio.h"
#include "dbaccess/ado/Connection.h"
#include "dbaccess/ado/Recordset.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <string>

namespace {

struct Fixture {
    QTemporaryDir dir;
    ado::Connection cnn;
    QSqlDatabase plain;

    explicit Fixture(bool odbc)
    {
        ado::Environment env;
        env.dataFolder = dir.path();
        env.embeddedThroughOdbc = odbc;
        cnn.setEnvironment(env);
        cnn.Open("Provider=SQLOLEDB;Data Source=sqlite;Initial Catalog=bench;User ID=a;Password=b;");
        cnn.Execute("CREATE TABLE rows1000 (id int PRIMARY KEY, name nvarchar(30), amount float)");
        cnn.BeginTrans();
        for (int i = 0; i < 1000; ++i)
            cnn.Execute(QStringLiteral("INSERT INTO rows1000 VALUES (%1, 'name %1', %1.5)").arg(i));
        cnn.CommitTrans();
        cnn.Execute("CREATE TABLE one (id int)");
        plain =
            QSqlDatabase::addDatabase(odbc ? "QODBC" : "QSQLITE", odbc ? "bench-plain-odbc" : "bench-plain");
        plain.setDatabaseName(odbc ? "DRIVER={SQLite3};Database=" + dir.filePath("bench.sqlite") + ";"
                                   : dir.filePath("bench.sqlite"));
        plain.open();
    }
};

Fixture& fixture(bool odbc)
{
    static Fixture sqlite(false);
    static Fixture viaOdbc(true);
    return odbc ? viaOdbc : sqlite;
}

void AdoExecute(benchmark::State& state)
{
    Fixture& f = fixture(state.range(0) != 0);
    for (auto _ : state) {
        qint64 n = 0;
        f.cnn.Execute("UPDATE one SET id = 1 WHERE id = 2", &n);
        benchmark::DoNotOptimize(n);
    }
}

void PlainExecute(benchmark::State& state)
{
    Fixture& f = fixture(state.range(0) != 0);
    for (auto _ : state) {
        QSqlQuery q(f.plain);
        q.exec("UPDATE one SET id = 1 WHERE id = 2");
        benchmark::DoNotOptimize(q.numRowsAffected());
    }
}

void AdoReadRecordset(benchmark::State& state)
{
    Fixture& f = fixture(state.range(0) != 0);
    for (auto _ : state) {
        ado::Recordset rs;
        rs.Open("SELECT id, name, amount FROM rows1000", f.cnn);
        double sum = 0;
        for (; !rs.Eof(); rs.MoveNext())
            sum += rs.value(0).toDouble() + rs.value(2).toDouble() + rs.value(1).toString().size();
        benchmark::DoNotOptimize(sum);
    }
}

void PlainReadRecordset(benchmark::State& state)
{
    Fixture& f = fixture(state.range(0) != 0);
    for (auto _ : state) {
        QSqlQuery q(f.plain);
        q.setForwardOnly(true);
        q.exec("SELECT id, name, amount FROM rows1000");
        double sum = 0;
        while (q.next())
            sum += q.value(0).toDouble() + q.value(2).toDouble() + q.value(1).toString().size();
        benchmark::DoNotOptimize(sum);
    }
}

// Argument 0: QSQLITE; 1: QODBC.
BENCHMARK(AdoExecute)->Arg(0)->Arg(1);
BENCHMARK(PlainExecute)->Arg(0)->Arg(1);
BENCHMARK(AdoReadRecordset)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainReadRecordset)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Each Ado benchmark's time as a ratio to its Plain twin (target: at most 1.5), from the medians when
    // the benchmarks ran repeated.
    benchratio::Reporter reporter({
        {"AdoExecute/0 / PlainExecute/0", "AdoExecute/0", "PlainExecute/0"},
        {"AdoExecute/1 / PlainExecute/1", "AdoExecute/1", "PlainExecute/1"},
        {"AdoReadRecordset/0 / PlainReadRecordset/0", "AdoReadRecordset/0", "PlainReadRecordset/0"},
        {"AdoReadRecordset/1 / PlainReadRecordset/1", "AdoReadRecordset/1", "PlainReadRecordset/1"},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
