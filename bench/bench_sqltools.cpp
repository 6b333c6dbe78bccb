// A 10,000-batch script file through the script runner (progress box attached) against the same statements
// run by the sqlite3 command-line shell, with the databases on disk and on an in-memory filesystem
// (/dev/shm: on disk the waits for the disk hide the runner's own cost); prints the ratio for each.
// The second argument of each benchmark is the place: 0 disk, 1 memory.
#include "dbaccess/DB_Dll.h"
#include "platform/Services.h"
#include "runtime/Session.h"
#include "sqltools/Progress.h"
#include "sqltools/ScriptRunner.h"

#include "BenchRatio.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

namespace {

// BENCH_SQLTOOLS_BATCHES overrides the count (syscall traces of a short run).
const int kBatches = qEnvironmentVariableIsSet("BENCH_SQLTOOLS_BATCHES")
                         ? qEnvironmentVariableIntValue("BENCH_SQLTOOLS_BATCHES")
                         : 10000;

class NoExit : public platform::ProgramExit {
public:
    void end(int) override {}
};

QString insertLine(int i)
{
    return QStringLiteral("INSERT INTO B (a, b) VALUES (%1, 'fila %1')").arg(i);
}

void writeFile(const QString& path, const QString& text)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(text.toUtf8());
}

struct Fixture {
    QTemporaryDir dir;
    QTemporaryDir memory{QStringLiteral("/dev/shm/bench_sqltools-XXXXXX")};
    QString tsqlScript;
    QString sqliteScript;
    int serial = 0;

    Fixture()
    {
        QString tsql = QStringLiteral("CREATE TABLE B (a int, b varchar(20))\r\nGO\r\n");
        QString plain = QStringLiteral("CREATE TABLE B (a int, b varchar(20));\n");
        for (int i = 0; i < kBatches; ++i) {
            tsql += insertLine(i) + QStringLiteral("\r\nGO\r\n");
            plain += insertLine(i) + QStringLiteral(";\n");
        }
        tsqlScript = dir.filePath(QStringLiteral("bench.sql"));
        sqliteScript = dir.filePath(QStringLiteral("bench_sqlite.sql"));
        writeFile(tsqlScript, tsql);
        writeFile(sqliteScript, plain);
    }
    QString nextName() { return QStringLiteral("BENCH%1").arg(++serial); }
    // Where the databases of a run go.
    QString dataFolder(bool inMemory) const
    {
        return inMemory && memory.isValid() ? memory.path() : dir.path();
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void RunnerScript(benchmark::State& state)
{
    Fixture& f = fixture();
    platform::AutomaticOperator op([](const QString&) {});
    platform::Settings settings(f.dir.filePath(QStringLiteral("none.ini")), f.dir.path());
    platform::ThreadSleeper sleeper;
    platform::QtEventPump pump;
    NoExit exit;
    platform::QtProcessLauncher launcher;
    platform::Identity identity(QStringLiteral("PC"), QStringLiteral("bench"), f.dir.path());
    platform::PasswordCodec codec(f.dir.filePath(QStringLiteral(".key")));
    platform::Services services{op, settings, sleeper, pump, exit, launcher, identity, codec};

    QWidget form;
    auto* box = new sqltools::StatusBox(&form);
    box->resize(400, 20);
    form.show();
    for (auto _ : state) {
        state.PauseTiming();
        runtime::Session session(services);
        session.gParametroAdicional = QStringLiteral("Automatica");
        session.environment = [&f](const QString& name) {
            return name.compare(QLatin1String("TEMP"), Qt::CaseInsensitive) == 0 ? f.dir.path() : QString();
        };
        dbaccess::DB_Dll& db = session.gBaseDatos();
        const QString name = f.nextName();
        db.gCnn.setEnvironment([&] {
            ado::Environment env;
            env.dataFolder = f.dataFolder(state.range(1) == 1);
            return env;
        }());
        db.gCnn.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=sqlite;Database =") + name +
                     QStringLiteral(";UId=sa;Pwd=;"));
        db.gDBName = name;
        db.gOpenFlag = true;
        db.gEsAdmin = true;
        sqltools::ScriptRunner runner(session, db);
        bool drop = false;
        state.ResumeTiming();
        runner.Ejecutar(f.tsqlScript, state.range(0) ? &form : nullptr, {}, drop, false);
        state.PauseTiming();
        state.counters["repaints"] = box->immediateRepaints();
        if (runner.executedStatements() != kBatches + 2)
            state.SkipWithError("not every batch ran");
        state.ResumeTiming();
    }
}
BENCHMARK(RunnerScript)
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kBatches >= 10000 ? 3 : 1)
    ->UseRealTime();

void ShellScript(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        const QString db =
            QDir(f.dataFolder(state.range(0) == 1)).filePath(f.nextName() + QStringLiteral(".sqlite"));
        QProcess shell;
        shell.start(QStringLiteral("sqlite3"), {db, QStringLiteral(".read ") + f.sqliteScript});
        if (!shell.waitForFinished(-1) || shell.exitCode() != 0)
            state.SkipWithError("sqlite3 failed");
    }
}
BENCHMARK(ShellScript)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kBatches >= 10000 ? 3 : 1)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The runner's own figure is the one in memory. On disk both sides wait for the disk at each commit,
    // so that ratio says more about fsync than about the runner.
    benchratio::Reporter reporter(
        {{"script runner / sqlite3 shell (the runner's figure: databases in memory)", "RunnerScript/1/1",
          "ShellScript/1"},
         {"script runner / sqlite3 shell, databases on disk (dominated by fsync at each commit)",
          "RunnerScript/1/0", "ShellScript/0"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
