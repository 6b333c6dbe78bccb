// A 10,000-batch script file through the script runner (progress box attached) against the same statements
// run by the sqlite3 command-line shell; prints the ratio of the two times.
#include "dbaccess/DB_Dll.h"
#include "platform/Services.h"
#include "runtime/Session.h"
#include "sqltools/Progress.h"
#include "sqltools/ScriptRunner.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>
#include <map>
#include <string>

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
            env.dataFolder = f.dir.path();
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
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kBatches >= 10000 ? 3 : 1)
    ->UseRealTime();

void ShellScript(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        const QString db = f.dir.filePath(f.nextName() + QStringLiteral(".sqlite"));
        QProcess shell;
        shell.start(QStringLiteral("sqlite3"), {db, QStringLiteral(".read ") + f.sqliteScript});
        if (!shell.waitForFinished(-1) || shell.exitCode() != 0)
            state.SkipWithError("sqlite3 failed");
    }
}
BENCHMARK(ShellScript)->Unit(benchmark::kMillisecond)->Iterations(kBatches >= 10000 ? 3 : 1)->UseRealTime();

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            times_[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        double runner = 0, shell = 0;
        for (const auto& [name, time] : times_) {
            if (name.rfind("RunnerScript/1", 0) == 0)
                runner = time;
            if (name.rfind("ShellScript", 0) == 0)
                shell = time;
        }
        if (runner > 0 && shell > 0)
            std::printf("ratio runner / sqlite3 shell (%d batches): %.2f\n", kBatches, runner / shell);
    }

private:
    std::map<std::string, double> times_;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
