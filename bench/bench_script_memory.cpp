// One data script through the script runner, for its peak memory: run it under /usr/bin/time -f %M (see
// script_memory.sh). Arguments: the number of INSERT lines and the lines between GO separators (0: one
// batch). Prints the script's size, the seconds the run took and the statements it sent.
#include "dbaccess/DB_Dll.h"
#include "platform/Services.h"
#include "runtime/Session.h"
#include "sqltools/ScriptRunner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

class NoExit : public platform::ProgramExit {
public:
    void end(int) override {}
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 56000;
    const int perBatch = argc > 2 ? QString::fromLatin1(argv[2]).toInt() : 0;
    QTemporaryDir dir(QStringLiteral("/dev/shm/bench_script_memory-XXXXXX"));
    if (!dir.isValid())
        return 1;
    const QString script = dir.filePath(QStringLiteral("datos.sql"));
    qint64 size = 0;
    {
        QFile f(script);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write("CREATE TABLE B (a int, b varchar(40), c money)\r\nGO\r\n");
        for (int i = 0; i < lines; ++i) {
            f.write(
                QStringLiteral("INSERT INTO B (a, b, c) VALUES (%1, 'fila numero %1 de la carga', %2.25)\r\n")
                    .arg(i)
                    .arg(i % 1000)
                    .toLatin1());
            if (perBatch > 0 && (i + 1) % perBatch == 0)
                f.write("GO\r\n");
        }
        size = f.size();
    }

    platform::AutomaticOperator op([](const QString&) {});
    platform::Settings settings(dir.filePath(QStringLiteral("none.ini")), dir.path());
    platform::ThreadSleeper sleeper;
    platform::QtEventPump pump;
    NoExit exit;
    platform::QtProcessLauncher launcher;
    platform::Identity identity(QStringLiteral("PC"), QStringLiteral("bench"), dir.path());
    platform::PasswordCodec codec(dir.filePath(QStringLiteral(".key")));
    platform::Services services{op, settings, sleeper, pump, exit, launcher, identity, codec};
    runtime::Session session(services);
    session.gParametroAdicional = QStringLiteral("Automatica");
    session.environment = [&dir](const QString& name) {
        return name.compare(QLatin1String("TEMP"), Qt::CaseInsensitive) == 0 ? dir.path() : QString();
    };
    dbaccess::DB_Dll& db = session.gBaseDatos();
    ado::Environment env;
    env.dataFolder = dir.path();
    db.gCnn.setEnvironment(env);
    if (!db.gCnn.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=sqlite;Database =MEM;UId=sa;Pwd=;")).ok())
        return 1;
    // Under a profiler the batch runs far past ADO's default 30 s: it must not be cancelled there.
    db.gCnn.setCommandTimeout(0);
    db.gDBName = QStringLiteral("MEM");
    db.gOpenFlag = true;
    db.gEsAdmin = true;

    sqltools::ScriptRunner runner(session, db);
    bool drop = false;
    QElapsedTimer timer;
    timer.start();
    runner.Ejecutar(script, nullptr, {}, drop, false);
    const double seconds = timer.elapsed() / 1000.0;
    std::printf("script %.1f MB, %d lines, %s: %.2f s, %d statements sent, %zu failures\n", size / 1e6, lines,
                perBatch > 0 ? qPrintable(QStringLiteral("GO every %1").arg(perBatch)) : "one batch", seconds,
                runner.executedStatements(), runner.failures().size());
    return runner.failures().empty() ? 0 : 2;
}
