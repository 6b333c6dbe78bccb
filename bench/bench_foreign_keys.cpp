// Cost of the layer's FOREIGN KEY actions and checks on invoices and their lines, each round on the same rows
// made again (not timed): 10,000 invoices with 10 lines each.
// Cascade: DELETE of 1,000 invoices whose key deletes their 10,000 lines, against the same lines deleted by
// hand first and then the invoices (no action, nothing left to find).
// No action: DELETE of 1,000 invoices without lines over the 100,000 lines of the others, and one of 1,000
// invoices with lines, refused.
// Rows: 2,000 one-row INSERTs of lines, checked by their key, against the same into a table without one.
#include "BenchRatio.h"
#include "MemoryLayer.h"
#include "dbaccess/dialect/SqliteTsql.h"

#include <QCoreApplication>
#include <QSqlDatabase>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

constexpr int kInvoices = 10000;
constexpr int kLinesPerInvoice = 10;
constexpr int kDeleted = 1000;

void run(dialect::SqliteTsql& layer, const QString& tsql, benchmark::State& state)
{
    const auto r = layer.execute(tsql);
    if (!r.ok)
        state.SkipWithError(r.error.description.toUtf8().constData());
}

// The invoices and their lines as they were: `childless` invoices past kInvoices have no lines. The rows
// go in through SQLite itself, as the layer would write them.
void fill(dialect::SqliteTsql& layer, const char* action, int childless, benchmark::State& state)
{
    run(layer,
        QStringLiteral("IF OBJECT_ID('Lineas') IS NOT NULL DROP TABLE Lineas\n"
                       "IF OBJECT_ID('Facturas') IS NOT NULL DROP TABLE Facturas\n"
                       "CREATE TABLE Facturas (Id int NOT NULL PRIMARY KEY, Cliente varchar(20) NULL)\n"
                       "CREATE TABLE Lineas (Id int NOT NULL PRIMARY KEY, Factura int NOT NULL, Importe int "
                       "NULL, CONSTRAINT FK_Lineas_Facturas FOREIGN KEY (Factura) REFERENCES Facturas (Id) "
                       "%1)")
            .arg(QLatin1String(action)),
        state);
    sqlite3* h = dialect::sqliteHandle(layer.database());
    const QByteArray rows =
        QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %1) INSERT "
                       "INTO Facturas (Id, Cliente) SELECT x, 'C' || (x % 97) FROM n;\n"
                       "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %2) INSERT "
                       "INTO Lineas (Id, Factura, Importe) SELECT x, (x - 1) / %3 + 1, x % 1000 FROM n;")
            .arg(kInvoices + childless)
            .arg(kInvoices * kLinesPerInvoice)
            .arg(kLinesPerInvoice)
            .toUtf8();
    if (sqlite3_exec(h, rows.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        state.SkipWithError(sqlite3_errmsg(h));
}

void BM_CascadeDelete(benchmark::State& state)
{
    auto layer = benchlayer::open(QStringLiteral("fk_cascade"));
    for (auto _ : state) {
        state.PauseTiming();
        fill(*layer, "ON DELETE CASCADE", 0, state);
        state.ResumeTiming();
        run(*layer, QStringLiteral("DELETE FROM Facturas WHERE Id % 10 = 3"), state);
    }
    const auto left = layer->execute(QStringLiteral("SELECT COUNT(*) FROM Lineas"));
    if (left.ok && left.rows && left.rows->next())
        state.counters["lines left"] = left.rows->value(0).toDouble();
    layer.reset();
    QSqlDatabase::removeDatabase(QStringLiteral("fk_cascade"));
}

void BM_ByHandDelete(benchmark::State& state)
{
    auto layer = benchlayer::open(QStringLiteral("fk_by_hand"));
    for (auto _ : state) {
        state.PauseTiming();
        fill(*layer, "ON DELETE CASCADE", 0, state);
        state.ResumeTiming();
        run(*layer,
            QStringLiteral(
                "DELETE FROM Lineas WHERE Factura % 10 = 3\nDELETE FROM Facturas WHERE Id % 10 = 3"),
            state);
    }
    layer.reset();
    QSqlDatabase::removeDatabase(QStringLiteral("fk_by_hand"));
}

void BM_NoActionDelete(benchmark::State& state)
{
    auto layer = benchlayer::open(QStringLiteral("fk_no_action"));
    for (auto _ : state) {
        state.PauseTiming();
        fill(*layer, "", kDeleted, state);
        state.ResumeTiming();
        run(*layer, QStringLiteral("DELETE FROM Facturas WHERE Id > %1").arg(kInvoices), state);
    }
    layer.reset();
    QSqlDatabase::removeDatabase(QStringLiteral("fk_no_action"));
}

// The same key refusing a DELETE of 1,000 invoices that all have lines.
void BM_NoActionRefused(benchmark::State& state)
{
    auto layer = benchlayer::open(QStringLiteral("fk_refused"));
    for (auto _ : state) {
        state.PauseTiming();
        fill(*layer, "", 0, state);
        state.ResumeTiming();
        const auto r = layer->execute(QStringLiteral("DELETE FROM Facturas WHERE Id <= %1").arg(kDeleted));
        if (r.ok || r.error.native != 547)
            state.SkipWithError("the delete was not refused with 547");
    }
    layer.reset();
    QSqlDatabase::removeDatabase(QStringLiteral("fk_refused"));
}

// One-row INSERTs, as a script sends them, into the lines with their key and into a table without one.
void insertRows(benchmark::State& state, bool key)
{
    auto layer = benchlayer::open(key ? QStringLiteral("fk_rows_key") : QStringLiteral("fk_rows_plain"));
    QStringList statements;
    for (int i = 1; i <= 2000; ++i)
        statements << QStringLiteral("INSERT INTO %1 (Id, Factura, Importe) VALUES (%2, %3, 5)")
                          .arg(key ? QStringLiteral("Lineas") : QStringLiteral("Sueltas"))
                          .arg(kInvoices * kLinesPerInvoice + i)
                          .arg(i % kInvoices + 1);
    const QString batch = statements.join(QLatin1Char('\n'));
    for (auto _ : state) {
        state.PauseTiming();
        fill(*layer, "", 0, state);
        run(*layer,
            QStringLiteral(
                "IF OBJECT_ID('Sueltas') IS NOT NULL DROP TABLE Sueltas\n"
                "CREATE TABLE Sueltas (Id int NOT NULL PRIMARY KEY, Factura int NOT NULL, Importe int "
                "NULL)"),
            state);
        state.ResumeTiming();
        run(*layer, batch, state);
    }
    layer.reset();
    QSqlDatabase::removeDatabase(key ? QStringLiteral("fk_rows_key") : QStringLiteral("fk_rows_plain"));
}

void BM_InsertWithKey(benchmark::State& state)
{
    insertRows(state, true);
}

void BM_InsertWithoutKey(benchmark::State& state)
{
    insertRows(state, false);
}

BENCHMARK(BM_CascadeDelete)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ByHandDelete)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoActionDelete)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoActionRefused)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertWithKey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertWithoutKey)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchratio::Reporter reporter(
        {{"cascading delete / the same rows deleted by hand", "BM_CascadeDelete", "BM_ByHandDelete", true},
         {"one-row INSERTs checked by a key / into a table without one", "BM_InsertWithKey",
          "BM_InsertWithoutKey", true}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
