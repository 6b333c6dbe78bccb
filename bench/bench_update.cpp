// An update run over 10,000 fill-in days on the embedded engine: every pass reads FECHAUPDATE, writes the
// next day, reads it back and logs a line. Reports passes per second and statements per pass, with the
// journal the run uses (WAL, synchronous NORMAL) beside SQLite's default (rollback journal, FULL).
#include "dbaccess/DB_Dll.h"
#include "platform/Services.h"
#include "runtime/Session.h"
#include "update/UpdateDriver.h"
#include "update/catalogues/Catalogues.h"
#include "update/catalogues/UpdateRun.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

constexpr int kDays = 10000;

void BM_FillInDays(benchmark::State& state)
{
    const bool runJournal = state.range(0) == 1;
    QTemporaryDir dir;
    platform::Settings settings(dir.filePath(QStringLiteral("none.ini")), dir.path() + QStringLiteral("/"));
    platform::SystemServices system(std::make_unique<platform::AutomaticOperator>([](const QString&) {}),
                                    settings);
    runtime::Session session(system.services());
    session.programFolder = dir.path() + QStringLiteral("/");
    dbaccess::DB_Dll& db = session.gBaseDatos();
    db.setReconnectWindowFactory({});
    db.gServidor = QStringLiteral("sqlite");
    db.gDBName = db.gUsuario = db.gUserPassWord = QStringLiteral("BENCH");
    db.OpenServerADODB(false, 3, QString(), false, false);
    db.gCnn.Execute(QStringLiteral("CREATE TABLE TA_CONFIGURACION (CLAVE nvarchar(100) NOT NULL, GRUPO "
                                   "nvarchar(50) NULL, VALOR nvarchar(4000) NULL, VALORAUX ntext NULL, "
                                   "PoliticaNegocio bit NULL)"));
    if (runJournal)
        update::UpdateDriver::makeKeyWritesCheap(db);

    catalogues::Catalogue c;
    c.name = QStringLiteral("bench");
    const QDate start(2000, 1, 1);
    c.fillBound = start.addDays(kDays - 1);
    double passes = 0;
    double statements = 0;
    for (auto _ : state) {
        state.PauseTiming();
        db.gCnn.Execute(QStringLiteral("DELETE FROM TA_CONFIGURACION"));
        db.gCnn.Execute(QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES "
                                       "('FECHAUPDATE', 'DATOS', '01/01/2000')"));
        catalogues::UpdateRun run(session);
        QString ultima;
        bool pregunta = false;
        bool no = false;
        state.ResumeTiming();
        run.runCatalogue(c, ultima, pregunta, no);
        passes += double(run.passes());
        statements += double(run.statements());
    }
    state.counters["passes/s"] = benchmark::Counter(passes, benchmark::Counter::kIsRate);
    state.counters["statements/pass"] = statements / passes;
}
BENCHMARK(BM_FillInDays)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("wal")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
