// The SQL console with a 300,000-row result of six columns, one a datetime (BENCH_CONSOLE_ROWS overrides the
// count): the time to run and show it (Ejecutar), to replace it by a one-row result, and to leave the window
// (Salir), each with the window painted afterwards, and the process's resident memory after each step.
// ConsoleQuery runs the same select without a window: what reading the rows costs whatever the grid does.
#include "dbaccess/DB_Dll.h"
#include "platform/Services.h"
#include "platform/Toolkit.h"
#include "runtime/Session.h"
#include "sqltools/ConsoleModel.h"
#include "sqltools/Torvask.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>
#include <unistd.h>

namespace {

const int kRows = qEnvironmentVariableIsSet("BENCH_CONSOLE_ROWS")
                      ? qEnvironmentVariableIntValue("BENCH_CONSOLE_ROWS")
                      : 300000;
const QString kBigSelect = QStringLiteral("SELECT * FROM BIGT");
const QString kSmallSelect = QStringLiteral("SELECT 1 AS uno");

class NoExit : public platform::ProgramExit {
public:
    void end(int) override {}
};

double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// Lets the window lay itself out and paint, as the operator's screen would.
void paint(QWidget& w)
{
    QApplication::processEvents();
    w.repaint();
    QApplication::processEvents();
}

struct Fixture {
    QTemporaryDir dir;
    platform::AutomaticOperator op{[](const QString&) {}};
    platform::Settings settings{dir.filePath(QStringLiteral("none.ini")), dir.path()};
    platform::ThreadSleeper sleeper;
    platform::QtEventPump pump;
    NoExit exit;
    platform::QtProcessLauncher launcher;
    platform::Identity identity{QStringLiteral("PC"), QStringLiteral("bench"), dir.path()};
    platform::PasswordCodec codec{dir.filePath(QStringLiteral(".key"))};
    platform::Services services{op, settings, sleeper, pump, exit, launcher, identity, codec};
    std::unique_ptr<runtime::Session> session;
    bool ready = false;

    Fixture()
    {
        session = std::make_unique<runtime::Session>(services);
        dbaccess::DB_Dll& db = session->gBaseDatos();
        db.gCnn.setEnvironment([this] {
            ado::Environment env;
            env.dataFolder = dir.path();
            return env;
        }());
        if (!db.gCnn.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=sqlite;Database =BIG;UId=sa;Pwd=;")).ok())
            return;
        db.gDBName = QStringLiteral("BIG");
        db.gServidor = QStringLiteral("sqlite");
        db.gOpenFlag = true;
        db.gEsAdmin = true;
        if (!db.gCnn
                 .Execute(
                     QStringLiteral("CREATE TABLE BIGT (ID int NOT NULL PRIMARY KEY, NOMBRE varchar(40), "
                                    "IMPORTE money, FECHA datetime, ACTIVO bit, CANTIDAD decimal(12,2))"))
                 .ok())
            return;
        // The rows go in straight through SQLite, in one transaction: the T-SQL layer is not what is
        // measured.
        {
            QSqlDatabase raw =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_fill"));
            raw.setDatabaseName(db.embeddedFile());
            if (!raw.open())
                return;
            raw.transaction();
            QSqlQuery q(raw);
            q.prepare(QStringLiteral("INSERT INTO BIGT VALUES (?, ?, ?, ?, ?, ?)"));
            for (int i = 0; i < kRows; ++i) {
                q.bindValue(0, i);
                q.bindValue(1, QStringLiteral("ARTICULO NUMERO %1").arg(i));
                q.bindValue(2, 1234.5 + i);
                q.bindValue(3, QStringLiteral("2026-12-14T10:30:05.319"));
                q.bindValue(4, i % 2);
                q.bindValue(5, QStringLiteral("%1.25").arg(i % 1000));
                q.exec();
            }
            raw.commit();
            raw.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("bench_fill"));
        ready = true;
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

std::unique_ptr<sqltools::Torvask> openConsole(Fixture& f)
{
    auto console = std::make_unique<sqltools::Torvask>(f.services, f.session->gBaseDatos());
    console->resize(1366, 700);
    console->show();
    paint(*console);
    return console;
}

void run(sqltools::Torvask& console, const QString& sql)
{
    console.TxtSql->setPlainText(sql);
    console.CmdEjecutar_Click();
    paint(console);
}

void ConsoleQuery(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ready)
        return state.SkipWithError("no database");
    for (auto _ : state) {
        sqltools::ConsoleModel model(f.services, f.session->gBaseDatos());
        model.Ejecutar(kBigSelect, QString(), false);
        state.PauseTiming();
        state.counters["rss_mb_result_held"] = residentMegabytes();
        state.ResumeTiming();
    }
}
BENCHMARK(ConsoleQuery)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// Times `timed` on a fresh console (with the big result on screen first when `bigFirst`) and records the
// resident memory after it under `counter`.
template <typename Timed>
void timeOnConsole(benchmark::State& state, bool bigFirst, const char* counter, Timed timed)
{
    Fixture& f = fixture();
    if (!f.ready)
        return state.SkipWithError("no database");
    for (auto _ : state) {
        state.PauseTiming();
        auto console = openConsole(f);
        if (bigFirst)
            run(*console, kBigSelect);
        state.ResumeTiming();
        timed(*console);
        state.PauseTiming();
        state.counters[counter] = residentMegabytes();
        console.reset();
        state.ResumeTiming();
    }
}

// Ejecutar on SELECT * FROM BIGT until the window is painted with its rows.
void ConsoleShow(benchmark::State& state)
{
    timeOnConsole(state, false, "rss_mb_shown", [](sqltools::Torvask& c) { run(c, kBigSelect); });
}
BENCHMARK(ConsoleShow)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// With the big result on screen, Ejecutar on SELECT 1 AS uno until the window is painted again.
void ConsoleReplace(benchmark::State& state)
{
    timeOnConsole(state, true, "rss_mb_replaced", [](sqltools::Torvask& c) { run(c, kSmallSelect); });
}
BENCHMARK(ConsoleReplace)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// With the big result on screen, Salir until the events it leaves are handled.
void ConsoleSalir(benchmark::State& state)
{
    timeOnConsole(state, true, "rss_mb_after_salir", [](sqltools::Torvask& c) {
        c.cmdCancelar_Click();
        QApplication::processEvents();
    });
}
BENCHMARK(ConsoleSalir)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // as the program starts
    platform::readLocalTimeZoneOnce();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    fixture();
    benchmark::AddCustomContext("rss_mb_with_the_table_filled", std::to_string(residentMegabytes()));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
