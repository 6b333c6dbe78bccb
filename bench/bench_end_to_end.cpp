// The whole chain, end to end: the real program started as a separate process for its automatic run, without
// a display, as `make run` does; timed from start to exit.
// - BM_AutomaticRunWholeProcess: from an empty embedded database to the end key. Reports passes per second
//   of the whole process and its seconds (the engine alone: bench_update's BM_FillInDays).
// - BM_RunWithRows/rows:N: from key 06/09/2004 with N rows in the stock, voucher-line and journal tables
//   (DemoData.h says what the generator writes) to the end key.
// With --compare=PROGRAM (another build of the program, such as an older commit's) each benchmark also runs
// that program, and the ratios of their medians are printed at the end. The two programs' runs are
// interleaved:
// --compare turns on Google Benchmark's random interleaving, so the repetitions of every benchmark of both
// programs run in a random order rather than all of this build's first.
#include "BenchRatio.h"
#include "DemoData.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <memory>

namespace {

const QString kParameters =
    QStringLiteral("@Server=sqlite;@DbName=DEMO;@Usuario=sa;@Password=;@ParametroAdicional=Automatica;");

QString gOther; // the program of --compare

// One automatic run of `program` on the data folder; false with the reason when it did not reach its end.
bool runProgram(const QString& program, const QString& folder, double* seconds, double* passes, QString* why)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ACTUALIZADOR_DATA_DIR"), folder);
    // Its error log and script error files stay in the run's own folder.
    for (const char* name : {"TEMP", "TMP", "TMPDIR"})
        env.insert(QLatin1String(name), folder);
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(program, {kParameters});
    const bool ended = process.waitForFinished(-1);
    *seconds = double(clock.nsecsElapsed()) / 1e9;
    const QString out = QString::fromLocal8Bit(process.readAll());
    // 7: the end key was reached with failures, the demo's normal end (it has none of the family's scripts).
    if (!ended || process.exitStatus() != QProcess::NormalExit ||
        (process.exitCode() != 0 && process.exitCode() != 7)) {
        *why = QStringLiteral("the automatic run of %1 failed (exit status %2): %3")
                   .arg(program)
                   .arg(process.exitCode())
                   .arg(out.right(600));
        return false;
    }
    static const QRegularExpression made(QStringLiteral("the update run made (\\d+) passes"));
    const QRegularExpressionMatch m = made.match(out);
    if (!m.hasMatch()) {
        *why = QStringLiteral("the program did not say how many passes it made");
        return false;
    }
    *passes = m.captured(1).toDouble();
    return true;
}

QString programOf(int which)
{
    return which == 0 ? QStringLiteral(ACT_PROGRAM) : gOther;
}

// Times each iteration's run of `program` on a fresh data folder that `source` (when given) is copied into as
// DEMO.sqlite; reports seconds a run and, for runs from the empty key, passes.
void timeRuns(benchmark::State& state, const QString& program, const QString& source)
{
    double passes = 0;
    double seconds = 0;
    for (auto _ : state) {
        QTemporaryDir data;
        if (!source.isEmpty())
            QFile::copy(source, data.filePath(QStringLiteral("DEMO.sqlite")));
        double s = 0;
        double p = 0;
        QString why;
        if (!runProgram(program, data.path(), &s, &p, &why)) {
            state.SkipWithError(why.toStdString().c_str());
            break;
        }
        state.SetIterationTime(s);
        seconds += s;
        passes += p;
    }
    if (source.isEmpty()) {
        state.counters["passes/s"] = benchmark::Counter(passes / seconds);
        state.counters["passes"] = benchmark::Counter(passes / double(state.iterations()));
    }
    state.counters["seconds"] = benchmark::Counter(seconds / double(state.iterations()));
}

void BM_AutomaticRunWholeProcess(benchmark::State& state)
{
    timeRuns(state, programOf(int(state.range(0))), QString());
}

// The generated databases, made once per size and copied for each run.
QString generated(int rows, QString* error)
{
    static std::map<int, std::unique_ptr<QTemporaryDir>> made;
    auto& dir = made[rows];
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        if (!demodata::makeDemoAt2004(dir->path(), rows, error)) {
            dir.reset();
            return {};
        }
    }
    return dir->filePath(QStringLiteral("DEMO.sqlite"));
}

void BM_RunWithRows(benchmark::State& state)
{
    QString error;
    const QString source = generated(int(state.range(0)), &error);
    if (source.isEmpty()) {
        state.SkipWithError(("the generator failed: " + error).toStdString().c_str());
        return;
    }
    timeRuns(state, programOf(int(state.range(1))), source);
}

} // namespace

int main(int argc, char** argv)
{
    // The generator runs the program's own classes in this process, without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Our own option first: Google Benchmark refuses the ones it does not know.
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(QLatin1String("--compare="))) {
            gOther = QDir(arg.mid(10)).absolutePath();
        } else if (arg.startsWith(QLatin1String("--make-demo="))) {
            // --make-demo=ROWS,FOLDER: only write FOLDER/DEMO.sqlite as the benchmark would, and end.
            const QStringList parts = arg.mid(12).split(QLatin1Char(','));
            QString error;
            if (parts.size() == 2 && QDir().mkpath(parts[1]) &&
                demodata::makeDemoAt2004(QDir(parts[1]).absolutePath(), parts[0].toInt(), &error))
                return 0;
            std::fprintf(stderr, "--make-demo=ROWS,FOLDER: %s\n", qPrintable(error));
            return 1;
        } else
            args.push_back(argv[i]);
    }
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    if (!gOther.isEmpty())
        args.push_back(interleave); // after the caller's own flags, so it wins
    int count = int(args.size());
    const int programs = gOther.isEmpty() ? 1 : 2;
    for (int which = 0; which < programs; ++which)
        benchmark::RegisterBenchmark("BM_AutomaticRunWholeProcess", BM_AutomaticRunWholeProcess)
            ->Args({which})
            ->ArgNames({"program"})
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->UseManualTime();
    for (const int rows : {20000, 100000})
        for (int which = 0; which < programs; ++which)
            benchmark::RegisterBenchmark("BM_RunWithRows", BM_RunWithRows)
                ->Args({rows, which})
                ->ArgNames({"rows", "program"})
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->UseManualTime();
    std::vector<benchratio::Ratio> ratios{{"100,000 rows / 20,000 rows",
                                           "BM_RunWithRows/rows:100000/program:0",
                                           "BM_RunWithRows/rows:20000/program:0"}};
    if (!gOther.isEmpty()) {
        ratios.push_back({"whole run, this build / the --compare program",
                          "BM_AutomaticRunWholeProcess/program:0", "BM_AutomaticRunWholeProcess/program:1"});
        for (const char* rows : {"20000", "100000"})
            ratios.push_back({std::string(rows) + " rows, this build / the --compare program",
                              std::string("BM_RunWithRows/rows:") + rows + "/program:0",
                              std::string("BM_RunWithRows/rows:") + rows + "/program:1"});
    }
    benchmark::Initialize(&count, args.data());
    benchratio::Reporter reporter(ratios);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
