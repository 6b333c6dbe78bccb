// Cost of the T-SQL layer against raw sqlite3 on the same handle (same functions and collation), two ways.
// Corpus: every entry of the system's statement corpus that the layer runs (multi-statement texts, column
// additions and other native steps included), on tables holding rows, the database restored before each
// round so that no statement fails on a repeat. The raw side runs, through sqlite3_exec, exactly the SQLite
// statements the layer sent for them (recorded once with sqlite3_trace_v2). The layer's rewrites are cached
// after the first round: this is the warm figure.
// Cold: distinct INSERT, SELECT and UPDATE texts, as an update run or a script sends them, each one new to
// the layer; the raw side runs their rewritten texts.
#include "../tests/dbaccess/dialect/CorpusSchema.h"
#include "BenchRatio.h"
#include "MemoryLayer.h"
#include "dbaccess/dialect/SqliteTsql.h"

#include <QCoreApplication>
#include <QSqlDatabase>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstring>

namespace {

constexpr int kRowsPerTable = 2000;
constexpr int kColdStatements = 3000;
// The fewest SQLite statements a round of the corpus must send and run whole on each side (3,040 on
// 2026-12-17): fewer, and the ratio measures a corpus that lost its statements.
constexpr int kCorpusStatements = 3000;

QStringList userTables(sqlite3* h)
{
    QStringList out;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'",
                       -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return out;
}

// kRowsPerTable rows in each of the tables, numbers, dates or texts as the column's type asks.
void fillTables(sqlite3* h, const QStringList& tables)
{
    for (const QString& table : tables) {
        QStringList columns;
        QStringList values;
        sqlite3_stmt* st = nullptr;
        const QByteArray info =
            QStringLiteral("SELECT name, type FROM pragma_table_info('%1')").arg(table).toUtf8();
        sqlite3_prepare_v2(h, info.constData(), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            const QString type =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))).toUpper();
            columns << dialect::quoteIdent(name);
            if (type.contains(QLatin1String("DATE")))
                values << QStringLiteral("date('2024-01-01', '+' || (x % 365) || ' days')");
            else if (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("TEXT")))
                values << QStringLiteral("'v' || x");
            else
                values << QStringLiteral("x % 1000");
        }
        sqlite3_finalize(st);
        const QString sql =
            QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < "
                           "%1) INSERT INTO %2 (%3) SELECT %4 FROM c")
                .arg(kRowsPerTable)
                .arg(dialect::quoteIdent(table), columns.join(QLatin1Char(',')),
                     values.join(QLatin1Char(',')));
        sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    }
}

// The main database as bytes, put back before each round.
// The main database's pages, copied back through the backup interface: deserializing would give main a new
// schema object under the layer's temporary triggers, which still point at the old one.
class Snapshot {
public:
    explicit Snapshot(sqlite3* h) : h_(h)
    {
        sqlite3_open(":memory:", &copy_);
        copy(h_, copy_);
    }
    ~Snapshot() { sqlite3_close(copy_); }
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;

    void restore() const { copy(copy_, h_); }

private:
    static void copy(sqlite3* from, sqlite3* to)
    {
        sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main");
        if (b) {
            sqlite3_backup_step(b, -1);
            sqlite3_backup_finish(b);
        }
    }

    sqlite3* h_;
    sqlite3* copy_ = nullptr;
};

int runAll(dialect::SqliteTsql& layer, const QStringList& texts)
{
    int failures = 0;
    for (const QString& s : texts) {
        auto r = layer.execute(s);
        if (!r.ok)
            ++failures;
        if (r.rows)
            while (r.rows->next()) {
            }
    }
    return failures;
}

// A statement the layer sent, with the connection's setting it ran under that no statement sets: the schema's
// rows written directly (an edit of a table's text), set through sqlite3_db_config.
struct Sent {
    QByteArray sql;
    bool writableSchema = false;
};

int traceStatement(unsigned, void* context, void* statement, void*)
{
    auto* stmt = static_cast<sqlite3_stmt*>(statement);
    char* sql = sqlite3_expanded_sql(stmt);
    // Statements of triggers are reported as comments; they run inside their statement on both sides.
    if (sql && std::strncmp(sql, "--", 2) != 0) {
        int writable = 0;
        sqlite3_db_config(sqlite3_db_handle(stmt), SQLITE_DBCONFIG_WRITABLE_SCHEMA, -1, &writable);
        static_cast<std::vector<Sent>*>(context)->push_back({QByteArray(sql), writable != 0});
    }
    sqlite3_free(sql);
    return 0;
}

struct Corpus {
    std::unique_ptr<dialect::SqliteTsql> layer;
    std::unique_ptr<Snapshot> start;
    QStringList texts;     // the corpus entries the layer runs
    std::vector<Sent> raw; // what it sent to sqlite3 for them
};

// The layer's statements sent again as they were, each under the setting it ran under; the failures.
int replay(sqlite3* h, const std::vector<Sent>& raw)
{
    int failures = 0;
    int writable = 0;
    for (const Sent& s : raw) {
        if (int(s.writableSchema) != writable)
            sqlite3_db_config(h, SQLITE_DBCONFIG_WRITABLE_SCHEMA, writable = int(s.writableSchema), nullptr);
        if (sqlite3_exec(h, s.sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            ++failures;
    }
    if (writable)
        sqlite3_db_config(h, SQLITE_DBCONFIG_WRITABLE_SCHEMA, 0, nullptr);
    return failures;
}

// The database with the fixture schema and its rows, and the entries that run on it, in order.
Corpus openCorpus(const QString& name)
{
    Corpus c;
    c.layer = benchlayer::open(name);
    sqlite3* h = dialect::sqliteHandle(c.layer->database());
    const QString path = QStringLiteral(ACT_FIXTURES_DIR "/tsql/corpus.sql");
    const auto entries = corpus::readCorpus(path);
    const QStringList before = userTables(h);
    for (const QString& ddl : corpus::fixtureSchema(entries))
        c.layer->execute(ddl);
    QStringList tables = userTables(h);
    for (const QString& t : before)
        tables.removeAll(t);
    fillTables(h, tables);
    c.start = std::make_unique<Snapshot>(h);
    for (const corpus::Entry& e : entries)
        if (e.skipReason.isEmpty())
            c.texts << e.text;
    // Keeps the entries that run, until a whole round runs without a failure.
    for (bool changed = true; changed;) {
        changed = false;
        c.start->restore();
        QStringList kept;
        for (const QString& s : c.texts) {
            auto r = c.layer->execute(s);
            r.rows.reset();
            if (r.ok)
                kept << s;
            else
                changed = true;
        }
        c.texts = kept;
    }
    c.start->restore();
    sqlite3_trace_v2(h, SQLITE_TRACE_STMT, traceStatement, &c.raw);
    runAll(*c.layer, c.texts);
    sqlite3_trace_v2(h, 0, nullptr, nullptr);
    return c;
}

void BM_CorpusLayer(benchmark::State& state)
{
    Corpus c = openCorpus(QStringLiteral("corpus_layer"));
    int failures = 0;
    for (auto _ : state) {
        state.PauseTiming();
        c.start->restore();
        state.ResumeTiming();
        failures += runAll(*c.layer, c.texts);
    }
    if (failures)
        state.SkipWithError("a corpus statement failed on a repeat");
    state.counters["texts"] = double(c.texts.size());
    state.counters["statements"] = double(c.raw.size());
    benchlayer::close(c.layer, QStringLiteral("corpus_layer"));
}

void BM_CorpusSqlite(benchmark::State& state)
{
    Corpus c = openCorpus(QStringLiteral("corpus_sqlite"));
    sqlite3* h = dialect::sqliteHandle(c.layer->database());
    int failures = 0;
    for (auto _ : state) {
        state.PauseTiming();
        c.start->restore();
        state.ResumeTiming();
        failures += replay(h, c.raw);
    }
    // a round that did not run all of the layer's statements measures less than the layer's did
    if (failures)
        state.SkipWithError("a statement the layer sent failed when sent again");
    state.counters["statements"] = double(c.raw.size());
    benchlayer::close(c.layer, QStringLiteral("corpus_sqlite"));
}

// Texts never sent before: a settings table read, written and added to with new keys.
struct Cold {
    QStringList tsql;
    std::vector<QByteArray> sqlite;
};

Cold coldStatements(int& serial)
{
    Cold c;
    for (int i = 0; i < kColdStatements / 3; ++i) {
        const QString key = QStringLiteral("K%1").arg(++serial);
        c.tsql
            << QStringLiteral("INSERT INTO TA_FRIO (CLAVE, GRUPO, VALOR) VALUES ('%1', 'DATOS', 'valor %2')")
                   .arg(key)
                   .arg(serial)
            << QStringLiteral("SELECT VALOR, VALORAUX FROM TA_FRIO with(nolock)  WHERE CLAVE = '%1'").arg(key)
            << QStringLiteral("UPDATE TA_FRIO SET VALOR = 'otro %2' WHERE CLAVE = '%1'").arg(key).arg(serial);
    }
    for (const QString& s : c.tsql)
        c.sqlite.push_back(dialect::SqliteTsql::rewrite(s, QStringLiteral("EMPRESA")).toUtf8());
    return c;
}

std::unique_ptr<dialect::SqliteTsql> openCold(const QString& name)
{
    auto layer = benchlayer::open(name);
    layer->execute(
        QStringLiteral("CREATE TABLE TA_FRIO (CLAVE nvarchar(100) NOT NULL, GRUPO nvarchar(50) NULL, "
                       "VALOR nvarchar(4000) NULL, VALORAUX ntext NULL)"));
    layer->execute(QStringLiteral("CREATE INDEX IX_TA_FRIO ON TA_FRIO (CLAVE)"));
    return layer;
}

void BM_ColdLayer(benchmark::State& state)
{
    auto layer = openCold(QStringLiteral("cold_layer"));
    static int serial = 0;
    int failures = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const Cold c = coldStatements(serial);
        state.ResumeTiming();
        failures += runAll(*layer, c.tsql);
    }
    if (failures)
        state.SkipWithError("a statement failed");
    state.counters["statements"] = double(kColdStatements);
    state.counters["us/statement"] =
        benchmark::Counter(double(state.iterations()) * kColdStatements,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    benchlayer::close(layer, QStringLiteral("cold_layer"));
}

void BM_ColdSqlite(benchmark::State& state)
{
    auto layer = openCold(QStringLiteral("cold_sqlite"));
    sqlite3* h = dialect::sqliteHandle(layer->database());
    static int serial = 0;
    int failures = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const Cold c = coldStatements(serial);
        state.ResumeTiming();
        for (const QByteArray& s : c.sqlite)
            failures += sqlite3_exec(h, s.constData(), nullptr, nullptr, nullptr) == SQLITE_OK ? 0 : 1;
    }
    if (failures)
        state.SkipWithError("a rewritten statement failed");
    state.counters["statements"] = double(kColdStatements);
    state.counters["us/statement"] =
        benchmark::Counter(double(state.iterations()) * kColdStatements,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    benchlayer::close(layer, QStringLiteral("cold_sqlite"));
}

// A flat chain of `terms` operands (SELECT 1+1+..., SELECT 'a'+'a'+...) read and answered: every pass of the
// layer over it is linear in its length. The raw side parses the same text in SQLite, as a measure of reading
// it once.
QString flatChain(int terms, bool texts)
{
    const QLatin1String term = texts ? QLatin1String("'a'") : QLatin1String("1");
    QString out = QStringLiteral("SELECT ") + term;
    out.reserve(out.size() + qsizetype(terms) * (term.size() + 1));
    for (int i = 1; i < terms; ++i)
        out += QLatin1Char('+') + term;
    return out;
}

void BM_FlatChainLayer(benchmark::State& state)
{
    auto layer = benchlayer::open(QStringLiteral("chain_layer"));
    const QString text = flatChain(int(state.range(0)), state.range(1) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(layer->execute(text).ok);
    benchlayer::close(layer, QStringLiteral("chain_layer"));
}

void BM_FlatChainSqlite(benchmark::State& state)
{
    auto layer = benchlayer::open(QStringLiteral("chain_sqlite"));
    sqlite3* h = dialect::sqliteHandle(layer->database());
    QString text = flatChain(int(state.range(0)), state.range(1) != 0);
    text.replace(QLatin1Char('+'), state.range(1) != 0 ? QStringLiteral("||") : QStringLiteral("+"));
    const QByteArray utf8 = text.toUtf8();
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, utf8.constData(), int(utf8.size()), &st, nullptr);
        sqlite3_finalize(st);
    }
    benchlayer::close(layer, QStringLiteral("chain_sqlite"));
}

BENCHMARK(BM_CorpusLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CorpusSqlite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColdLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColdSqlite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatChainLayer)->ArgsProduct({{1000, 10000, 100000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatChainSqlite)->ArgsProduct({{1000, 10000, 100000}, {0, 1}})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchratio::Reporter reporter(
        {{"T-SQL layer / sqlite3, corpus (warm)", "BM_CorpusLayer", "BM_CorpusSqlite", true, kCorpusStatements},
         {"T-SQL layer / sqlite3, never-seen statements", "BM_ColdLayer", "BM_ColdSqlite", true,
          kColdStatements}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
