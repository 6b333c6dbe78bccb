// The whole chain, end to end: the real program started as a separate process for its automatic run on an
// empty embedded database, without a display, as `make run` does; timed from start to exit. Reports passes
// per second of the whole process and its seconds (the engine alone: bench_update's BM_FillInDays).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

const QString kParameters =
    QStringLiteral("@Server=sqlite;@DbName=DEMO;@Usuario=sa;@Password=;@ParametroAdicional=Automatica;");

void BM_AutomaticRunWholeProcess(benchmark::State& state)
{
    double passes = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir data;
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ACTUALIZADOR_DATA_DIR"), data.path());
        // Its error log and script error files stay in the run's own folder.
        for (const char* name : {"TEMP", "TMP", "TMPDIR"})
            env.insert(QLatin1String(name), data.path());
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(data.path());
        program.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer clock;
        state.ResumeTiming();
        clock.start();
        program.start(QStringLiteral(ACT_PROGRAM), {kParameters});
        const bool ended = program.waitForFinished(-1);
        seconds += double(clock.nsecsElapsed()) / 1e9;
        state.PauseTiming();
        const QString out = QString::fromLocal8Bit(program.readAll());
        // 7: the end key was reached with failures, the demo's normal end (it has none of the family's
        // scripts).
        if (!ended || program.exitStatus() != QProcess::NormalExit ||
            (program.exitCode() != 0 && program.exitCode() != 7)) {
            state.SkipWithError("the automatic run failed");
            break;
        }
        static const QRegularExpression made(QStringLiteral("the update run made (\\d+) passes"));
        const QRegularExpressionMatch m = made.match(out);
        if (!m.hasMatch()) {
            state.SkipWithError("the program did not say how many passes it made");
            break;
        }
        passes += m.captured(1).toDouble();
        state.ResumeTiming();
    }
    state.counters["passes/s"] = benchmark::Counter(passes / seconds);
    state.counters["passes"] = benchmark::Counter(passes / double(state.iterations()));
    state.counters["seconds"] = benchmark::Counter(seconds / double(state.iterations()));
}
BENCHMARK(BM_AutomaticRunWholeProcess)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
