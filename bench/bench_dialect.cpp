// Cost of the T-SQL layer: the corpus's statements run through SqliteTsql::execute, against the
// same statements, already rewritten, run straight on sqlite3. The ratio Layer/Direct is the
// layer's overhead (parse once, cached rewrites).
#include "../tests/dbaccess/dialect/CorpusSchema.h"
#include "dbaccess/dialect/Program.h"
#include "dbaccess/dialect/SqliteTsql.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

struct Workload {
    QStringList tsql;
    QStringList sqlite; // the same statements as the layer runs them
};

// A fresh in-memory database with the fixture schema; the statements that rewrite to a single
// SQLite statement and run there.
std::unique_ptr<dialect::SqliteTsql> openDatabase(const QString& name, Workload* work)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(QStringLiteral(":memory:"));
    db.open();
    auto layer =
        std::make_unique<dialect::SqliteTsql>(db, dialect::ServerContext{QString(), "EMPRESA", "sa"});
    layer->install(nullptr);
    const QString path = QFileInfo(QStringLiteral(__FILE__))
                             .dir()
                             .filePath(QStringLiteral("../tests/fixtures/tsql/corpus.sql"));
    const auto entries = corpus::readCorpus(path);
    for (const QString& ddl : corpus::fixtureSchema(entries))
        layer->execute(ddl);
    if (work) {
        for (const corpus::Entry& e : entries) {
            // inserts would grow the tables with the iteration count and skew the comparison
            if (!e.skipReason.isEmpty() ||
                e.text.trimmed().startsWith(QLatin1String("insert"), Qt::CaseInsensitive))
                continue;
            const dialect::Program p = dialect::translate(e.text, QStringLiteral("EMPRESA"));
            if (p.size() != 1 || p[0].kind != dialect::Step::Sql)
                continue;
            if (!layer->execute(e.text).ok)
                continue;
            work->tsql << e.text;
            work->sqlite << p[0].sql;
        }
    }
    return layer;
}

void BM_Layer(benchmark::State& state)
{
    Workload work;
    auto layer = openDatabase(QStringLiteral("bench_layer"), &work);
    for (auto _ : state) {
        for (const QString& s : work.tsql) {
            auto r = layer->execute(s);
            if (r.rows)
                while (r.rows->next()) {
                }
        }
    }
    state.counters["statements"] = double(work.tsql.size());
    layer.reset();
    QSqlDatabase::removeDatabase(QStringLiteral("bench_layer"));
}

void BM_Direct(benchmark::State& state)
{
    Workload work;
    auto layer = openDatabase(QStringLiteral("bench_direct"), &work);
    sqlite3* h = dialect::sqliteHandle(layer->database());
    std::vector<QByteArray> utf8;
    for (const QString& s : work.sqlite)
        utf8.push_back(s.toUtf8());
    for (auto _ : state) {
        for (const QByteArray& s : utf8)
            sqlite3_exec(h, s.constData(), nullptr, nullptr, nullptr);
    }
    state.counters["statements"] = double(utf8.size());
    layer.reset();
    QSqlDatabase::removeDatabase(QStringLiteral("bench_direct"));
}

BENCHMARK(BM_Layer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Direct)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
