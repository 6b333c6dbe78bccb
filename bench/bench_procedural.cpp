// Cost of procedural T-SQL on the embedded engine: a cursor loop over 10,000 rows, a trigger with a body over
// a 10,000-row INSERT, and, for scale, the same rows written by 10,000 never-seen INSERT texts (what a
// statement of the layer costs the first time it meets it).
#include "dbaccess/dialect/SqliteTsql.h"

#include <QCoreApplication>
#include <QSqlDatabase>

#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 10000;

struct Layer {
    explicit Layer(const QString& name) : name_(name)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        db.open();
        tsql = std::make_unique<dialect::SqliteTsql>(db, dialect::ServerContext{QString(), "EMPRESA", "sa"});
        tsql->install(nullptr);
    }
    ~Layer()
    {
        tsql.reset();
        QSqlDatabase::removeDatabase(name_);
    }
    void run(const QString& text)
    {
        const auto r = tsql->execute(text);
        if (!r.ok)
            qFatal("%s: %s", qPrintable(text.left(80)), qPrintable(r.error.description));
    }
    QString name_;
    std::unique_ptr<dialect::SqliteTsql> tsql;
};

void fill(Layer& l)
{
    l.run(QStringLiteral("CREATE TABLE src (id int PRIMARY KEY, art varchar(10), cant int)"));
    l.run(
        QStringLiteral("WITH n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) INSERT INTO src "
                       "SELECT i, 'A' + CAST(i % 50 AS varchar(5)), i % 7 FROM n OPTION (MAXRECURSION 0)")
            .arg(kRows));
}

void BM_CursorLoop(benchmark::State& state)
{
    Layer l(QStringLiteral("cursor"));
    fill(l);
    l.run(QStringLiteral("CREATE TABLE dst (id int, cant int)"));
    for (auto _ : state) {
        l.run(QStringLiteral("DECLARE @id int, @c int DECLARE cur CURSOR LOCAL FAST_FORWARD FOR SELECT id, "
                             "cant FROM src OPEN cur "
                             "FETCH NEXT FROM cur INTO @id, @c WHILE @@FETCH_STATUS = 0 BEGIN INSERT INTO "
                             "dst VALUES (@id, @c * 2) "
                             "FETCH NEXT FROM cur INTO @id, @c END CLOSE cur DEALLOCATE cur"));
        state.PauseTiming();
        l.run(QStringLiteral("DELETE FROM dst"));
        state.ResumeTiming();
    }
    state.counters["us/row"] = benchmark::Counter(double(state.iterations()) * kRows,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_TriggerOverInsert(benchmark::State& state)
{
    Layer l(QStringLiteral("trigger"));
    fill(l);
    l.run(QStringLiteral("CREATE TABLE stock (art varchar(10) PRIMARY KEY, cant int)"));
    l.run(QStringLiteral("INSERT INTO stock SELECT DISTINCT art, 0 FROM src"));
    l.run(QStringLiteral("CREATE TABLE mov (id int, art varchar(10), cant int)"));
    l.run(QStringLiteral(
        "CREATE TRIGGER trg ON mov AFTER INSERT AS BEGIN SET NOCOUNT ON; UPDATE s SET cant = "
        "s.cant + i.cant FROM stock s JOIN (SELECT art, SUM(cant) AS cant FROM inserted GROUP BY "
        "art) i ON i.art = s.art END"));
    for (auto _ : state) {
        l.run(QStringLiteral("INSERT INTO mov SELECT id, art, cant FROM src"));
        state.PauseTiming();
        l.run(QStringLiteral("DELETE FROM mov"));
        state.ResumeTiming();
    }
    state.counters["us/row"] = benchmark::Counter(double(state.iterations()) * kRows,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_NeverSeenInserts(benchmark::State& state)
{
    Layer l(QStringLiteral("cold"));
    l.run(QStringLiteral("CREATE TABLE dst (id int, cant int)"));
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (int i = 0; i < kRows; ++i)
            l.run(QStringLiteral("INSERT INTO dst VALUES (%1, %2)").arg(i).arg(round * 100000 + i));
        state.PauseTiming();
        l.run(QStringLiteral("DELETE FROM dst"));
        state.ResumeTiming();
    }
    state.counters["us/row"] = benchmark::Counter(double(state.iterations()) * kRows,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_CursorLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TriggerOverInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NeverSeenInserts)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
