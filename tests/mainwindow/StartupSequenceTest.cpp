#include "StartupFixture.h"

#include "mainwindow/Sorvalt.h"
#include "platform/Ini.h"
#include "runtime/ConfigStore.h"
#include "runtime/MascaraConsulta.h"
#include "runtime/ReportaError.h"
#include "support/WriterHoldingTheLock.h"

#include <QFile>
#include <sqlite3.h>
#include <QTcpServer>

using mainwindow::StartupEnd;
using mainwindow::StartupSequence;
using testsupport::WriterHoldingTheLock;

namespace {

int count(dbaccess::DB_Dll& db, const QString& sql)
{
    ado::Recordset rs;
    db.AbrirRecordset(sql, rs);
    return rs.State() == ado::adStateOpen && !rs.Eof() ? rs.value(0).toInt() : -1;
}

} // namespace

TEST_F(StartupTest, AutomaticStartOnFreshEmbeddedDatabaseCreatesWhatStartUpNeedsAndEndsWithZero)
{
    for (int run = 0; run < 2; ++run) {
        StartupSequence seq(session, globals, update, sink());
        ASSERT_EQ(seq.run(kEmbedded + QStringLiteral("@ParametroAdicional=Automatica;")), StartupEnd::Ended);
        EXPECT_EQ(seq.exitCode(), 0);
        EXPECT_TRUE(ts.exit.ended);
        EXPECT_EQ(ts.exit.code, 0);
        if (run == 0) {
            session.gBaseDatos().gCnn.Close();
            session.gBaseDatos().gOpenFlag = false;
        }
    }
    EXPECT_EQ(update.automatic, 2);
    dbaccess::DB_Dll& db = session.gBaseDatos();
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM @Admin_V_TA_CAJAS")), 1);
    EXPECT_EQ(ModGlobal::Cfg(session, QStringLiteral("Supervisor_Activo")).trimmed(),
              ModGlobal::Cfg(session, QStringLiteral("Monitor_Activo")).trimmed());
    EXPECT_FALSE(ModGlobal::Cfg(session, QStringLiteral("VersionSQL")).trimmed().isEmpty());
    EXPECT_FALSE(ModGlobal::Cfg(session, QStringLiteral("SqlEdition")).trimmed().isEmpty());
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM TA_CONFIGURACION WHERE CLAVE = 'VERSIONSQL'")),
              1);
    EXPECT_EQ(session.gCaja, QStringLiteral("1"));
    EXPECT_EQ(platform::IniFile(ts.dir().file(QStringLiteral("qelvix.ini")))
                  .read(QStringLiteral("KestGestion"), QStringLiteral("PathSistema")),
              session.programFolder);
    EXPECT_TRUE(logHas(QStringLiteral("UtilZelMP2021.ocx: not applicable")));
    EXPECT_TRUE(ts.op.prompts().isEmpty()) << ts.op.prompts().join(QLatin1Char('\n')).toStdString();
}

namespace {

QByteArray contents(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QVariant fileValue(const QString& file, const char* sql)
{
    sqlite3* h = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &h, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    QVariant v;
    if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        v = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(h);
    return v;
}

} // namespace

TEST_F(StartupTest, AnEarlierBuildsDatabaseBusyPastTheWaitStopsTheRunUnwrittenAndTheNextRunUpgradesIt)
{
    const QString file = ts.dir().file(QStringLiteral("demo.sqlite"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ACT_FIXTURES_DIR "/earlier-build/EARLIER.sqlite"), file));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    const QByteArray before = contents(file);
    const QString automatic = kEmbedded + QStringLiteral("@ParametroAdicional=Automatica;");
    {
        WriterHoldingTheLock other(file); // for longer than the open waits
        ASSERT_TRUE(other.held);
        ts.op.expectMessage(QStringLiteral("Desea Intentarlo Nuevamente"), platform::No);
        StartupSequence seq(session, globals, update, sink());
        ASSERT_EQ(seq.run(automatic), StartupEnd::Ended);
        EXPECT_EQ(seq.exitCode(), Sorvalt::kExitNotUpgraded);
        EXPECT_EQ(ts.exit.code, Sorvalt::kExitNotUpgraded);
        EXPECT_EQ(update.automatic, 0);
        const QString prompts = ts.op.prompts().join(QLatin1Char('\n'));
        EXPECT_TRUE(prompts.contains(QStringLiteral("Cannot open database 'demo'")) &&
                    prompts.contains(QStringLiteral("earlier build")))
            << prompts.toStdString();
        // The login was accepted: the operator is told what frees the file, not to check the login.
        EXPECT_FALSE(prompts.contains(QStringLiteral("Verifique el Usuario"))) << prompts.toStdString();
        EXPECT_TRUE(prompts.contains(QStringLiteral("Cierre los programas que usan la base de datos")))
            << prompts.toStdString();
    }
    EXPECT_EQ(contents(file), before); // nothing written: no table made, no key changed, no date converted

    dbaccess::DB_Dll& db = session.gBaseDatos();
    db.gCnn.Close();
    db.gOpenFlag = false;
    ts.exit.ended = false;
    log.clear();
    StartupSequence again(session, globals, update, sink());
    ASSERT_EQ(again.run(automatic), StartupEnd::Ended);
    EXPECT_EQ(again.exitCode(), 0) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(update.automatic, 1);
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM @Admin_V_TA_CAJAS")), 1);
    EXPECT_EQ(ModGlobal::Cfg(session, QStringLiteral("FECHAUPDATE")).trimmed(), QStringLiteral("01/01/2004"));
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM MV_STOCK WHERE Fecha = '05/01/2003'")), 6);
    // What could not be converted is left for the operator, listed in the run log and in BQERR.LOG.
    const QString runLog = log.join(QLatin1Char('\n'));
    QFile errorLog(db.errorLogPath());
    ASSERT_TRUE(errorLog.open(QIODevice::ReadOnly)) << errorLog.fileName().toStdString();
    const QString logged = QString::fromLatin1(errorLog.readAll());
    // The run's own error log, where its other errors go, lists them too.
    QFile runErrorLog(ModGlobal::ArchivoLogErrores(session));
    ASSERT_TRUE(runErrorLog.open(QIODevice::ReadOnly)) << runErrorLog.fileName().toStdString();
    const QString runLogged = QString::fromLatin1(runErrorLog.readAll());
    // What it changed is counted by column there too.
    for (const char* leftover :
         {"MV_FECHAS.Fecha (ID=1): '05/01/2003'", "MV_FECHAS.Num (ID=3): '2958465.9999999'",
          "MV_FECHAS.Num: 3 valores llevados a la forma guardada de la columna"}) {
        EXPECT_TRUE(runLog.contains(QLatin1String(leftover))) << runLog.toStdString();
        EXPECT_TRUE(logged.contains(QLatin1String(leftover))) << logged.toStdString();
        EXPECT_TRUE(runLogged.contains(QLatin1String(leftover))) << runLogged.toStdString();
    }
    db.gCnn.Close();
    db.gOpenFlag = false;
    EXPECT_EQ(fileValue(file, "PRAGMA user_version").toInt(), 15);
}

TEST_F(StartupTest, SettingsWritesThatRunOutOfTimeUnderAnotherProgramsLockAreLoggedAndKept)
{
    const QString automatic = kEmbedded + QStringLiteral("@ParametroAdicional=Automatica;");
    StartupSequence first(session, globals, update, sink());
    ASSERT_EQ(first.run(automatic), StartupEnd::Ended);
    ASSERT_TRUE(session.startupFailures.isEmpty())
        << session.startupFailures.join(QLatin1Char('\n')).toStdString();
    dbaccess::DB_Dll& db = session.gBaseDatos();
    WriterHoldingTheLock other(db.gCnn.embeddedFile());
    ASSERT_TRUE(other.held);
    db.gCnn.setCommandTimeout(1); // the lock outlasts it
    log.clear();
    StartupSequence seq(session, globals, update, sink());
    seq.recordServerData();
    const char* keys[] = {"Supervisor_Activo", "Monitor_Activo", "VersionSQL", "SqlEdition"};
    ASSERT_EQ(session.startupFailures.size(), 4) << log.join(QLatin1Char('\n')).toStdString();
    QFile errorLog(ModGlobal::ArchivoLogErrores(session));
    ASSERT_TRUE(errorLog.open(QIODevice::ReadOnly));
    const QByteArray logged = errorLog.readAll();
    for (int i = 0; i < 4; ++i) {
        const QString expected =
            QStringLiteral("configuracion %1 no grabada al iniciar: (1222) ").arg(QLatin1String(keys[i]));
        EXPECT_TRUE(session.startupFailures[i].startsWith(expected))
            << session.startupFailures[i].toStdString();
        EXPECT_TRUE(logHas(QStringLiteral("start-up: ") + expected)) << keys[i];
        EXPECT_TRUE(logged.contains(expected.toUtf8())) << keys[i];
    }
}

TEST_F(StartupTest, AWaitForAnotherProgramsLockIsLoggedWhileItLasts)
{
    const QString automatic = kEmbedded + QStringLiteral("@ParametroAdicional=Automatica;");
    {
        StartupSequence first(session, globals, update, sink());
        ASSERT_EQ(first.run(automatic), StartupEnd::Ended);
    }
    dbaccess::DB_Dll& db = session.gBaseDatos();
    const QString file = db.gCnn.embeddedFile();
    db.gCnn.Close();
    db.gOpenFlag = false;
    auto other = std::make_unique<WriterHoldingTheLock>(file);
    ASSERT_TRUE(other->held);
    log.clear();
    // The other program lets go once the log has said that start-up waits for it.
    QStringList seen;
    StartupSequence seq(session, globals, update, [&](const QString& line) {
        seen << line;
        // A bound on the waits that only fails the test, should the log never say so.
        if (line.startsWith(QStringLiteral("start-up: connected to")))
            session.gBaseDatos().gCnn.setCommandTimeout(10);
        if (line.contains(QStringLiteral("waiting for a lock another program holds")))
            other.reset();
    });
    seq.lockNoticeAfter = std::chrono::milliseconds(0);
    ASSERT_EQ(seq.run(automatic), StartupEnd::Ended);
    EXPECT_EQ(seq.exitCode(), 0);
    EXPECT_FALSE(other) << seen.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(seen.filter(QStringLiteral("start-up: waiting for a lock another program holds on the database "
                                         "(0 s so far)"))
                  .size(),
              1);
    EXPECT_TRUE(session.startupFailures.isEmpty());
}

// A start of the main window asks, once connected and before it writes, whether a run holds the database;
// the operator's choice to end there ends the program with that status, the database unwritten by it. The
// automatic modes take the run's lock instead.
TEST_F(StartupTest, AMainWindowStartEndsAtOnceWhenTheOperatorWillNotWaitForTheRunHoldingTheDatabase)
{
    {
        StartupSequence first(session, globals, update, sink());
        ASSERT_EQ(first.run(kEmbedded + QStringLiteral("@ParametroAdicional=Automatica;")), StartupEnd::Ended);
        EXPECT_EQ(update.asked, 0);
    }
    session.gBaseDatos().gCnn.Close();
    session.gBaseDatos().gOpenFlag = false;
    ts.exit.ended = false;
    update.askedStatus = 6;
    const int runsBefore = update.modal + update.automatic;
    StartupSequence seq(session, globals, update, sink());
    EXPECT_EQ(seq.run(kEmbedded), StartupEnd::Ended);
    EXPECT_EQ(update.asked, 1);
    EXPECT_EQ(seq.exitCode(), 6);
    EXPECT_TRUE(ts.exit.ended);
    EXPECT_EQ(update.modal + update.automatic, runsBefore);
}

TEST_F(StartupTest, DispatchFollowsTheRunModeWithoutRegardToCase)
{
    struct Case {
        const char* mode;
        StartupEnd end;
        int modal;
        int automatic;
    };
    const Case cases[] = {{"desdemenu", StartupEnd::Ended, 1, 0},
                          {"AUTOMATICA", StartupEnd::Ended, 0, 1},
                          {"Otra", StartupEnd::MainWindow, 0, 0},
                          {"", StartupEnd::MainWindow, 0, 0}};
    for (const Case& c : cases) {
        RecordingUpdate u;
        ts.exit.ended = false;
        session.gParametroAdicional = QString::fromLatin1(c.mode);
        StartupSequence seq(session, globals, u, sink());
        EXPECT_EQ(seq.dispatch(), c.end) << c.mode;
        EXPECT_EQ(u.modal, c.modal) << c.mode;
        EXPECT_EQ(u.automatic, c.automatic) << c.mode;
        EXPECT_EQ(ts.exit.ended, c.end == StartupEnd::Ended) << c.mode;
    }
}

TEST_F(StartupTest, FailedAutomaticRunEndsWithItsStatus)
{
    update.automaticStatus = 5;
    session.gParametroAdicional = QStringLiteral("Automatica");
    StartupSequence seq(session, globals, update, sink());
    seq.dispatch();
    EXPECT_EQ(ts.exit.code, 5);
}

TEST_F(StartupTest, UnreachableServerEndsNonZeroAfterTheOperatorDeclinesToRetry)
{
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 closedPort = probe.serverPort();
    probe.close();
    ts.settings.set(QStringLiteral("Database"), QStringLiteral("SqlServerPort"), QString::number(closedPort));
    ts.op.expectMessage(QStringLiteral("Desea Intentarlo Nuevamente"), platform::No);

    StartupSequence seq(session, globals, update, sink());
    EXPECT_EQ(seq.run(QStringLiteral("@Server=127.0.0.1;@DbName=x;@Usuario=sa;@Password=secreto;"
                                     "@ParametroAdicional=Automatica;")),
              StartupEnd::Ended);
    EXPECT_EQ(seq.exitCode(), Sorvalt::kExitNoConnection);
    EXPECT_EQ(ts.exit.code, Sorvalt::kExitNoConnection);
    EXPECT_EQ(update.automatic, 0);
    EXPECT_FALSE(log.join(QLatin1Char('\n')).contains(QStringLiteral("secreto")));
}

TEST_F(StartupTest, ValorAuxCheckIsDueForOldOrMissingUpdateKeys)
{
    struct Case {
        const char* key;
        bool due;
    };
    const Case cases[] = {
        {"", true},         {"  ", true},          {"16/05/2005", true},  {"17/05/2005", false},
        {"1/1/2004", true}, {"01/06/2005", false}, {"no es fecha", false}};
    for (const Case& c : cases)
        EXPECT_EQ(Sorvalt::needsValorAux(QString::fromLatin1(c.key)), c.due) << c.key;
}

TEST_F(StartupTest, OldConfigurationTableGetsItsValorAuxColumn)
{
    dbaccess::DB_Dll& db = session.gBaseDatos();
    db.gServidor = QStringLiteral("sqlite");
    db.gDBName = QStringLiteral("old");
    db.OpenServerADODB(false, 3, QString(), false, false);
    ASSERT_TRUE(db.gOpenFlag);
    db.EjecutaConsultaSQL(
        QStringLiteral("CREATE TABLE TA_CONFIGURACION (CLAVE nvarchar(100), GRUPO nvarchar(50), "
                       "VALOR nvarchar(100), PoliticaNegocio bit)"));
    db.EjecutaConsultaSQL(QStringLiteral(
        "INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('FECHAUPDATE','DATOS','16/05/2005')"));
    ASSERT_FALSE(db.ExisteCampoDB(QStringLiteral("TA_CONFIGURACION"), QStringLiteral("ValorAux")));
    // The configuration reader fails on a table without the column, and says so.
    ts.op.setStrict(false);
    ASSERT_TRUE(Sorvalt::InicializaConexion(session, QString(), &globals));
    EXPECT_TRUE(db.ExisteCampoDB(QStringLiteral("TA_CONFIGURACION"), QStringLiteral("ValorAux")));
    EXPECT_TRUE(globals.gConsultas.gUsarMascarasConsultas);
    EXPECT_TRUE(globals.gConsultas.gRutaMascaraConsultas.endsWith(QStringLiteral("consultas.brq")));
}

// The update run of older versions wrote "CONSULTAS.BRQ": the lookups read that file, not a new one of their
// own.
TEST_F(StartupTest, TheLookupsReadTheMasksFileTheUpdateRunWrote)
{
    QFile upper(ts.dir().file(QStringLiteral("CONSULTAS.BRQ")));
    ASSERT_TRUE(upper.open(QIODevice::WriteOnly));
    upper.write(
        ModGlobal::CodificaMascara({QStringLiteral("TARJETAS"), QStringLiteral("V_MV_TARJETAS"), {}, {}}));
    upper.close();
    dbaccess::DB_Dll& db = session.gBaseDatos();
    db.gServidor = QStringLiteral("sqlite");
    db.gDBName = QStringLiteral("masks");
    db.OpenServerADODB(false, 3, QString(), false, false);
    ASSERT_TRUE(db.gOpenFlag);
    ts.op.setStrict(false);
    ASSERT_TRUE(Sorvalt::InicializaConexion(session, QString(), &globals));
    QList<ModGlobal::MascaraConsulta> masks;
    ASSERT_TRUE(ModGlobal::LeeMascaras(globals.gConsultas.gRutaMascaraConsultas, &masks))
        << globals.gConsultas.gRutaMascaraConsultas.toStdString();
    ASSERT_EQ(masks.size(), 1);
    EXPECT_EQ(masks.first().tabla, QStringLiteral("V_MV_TARJETAS"));
}

TEST_F(StartupTest, CommandLineReachesTheConnectionAndTheSession)
{
    QFile ini(ts.dir().file(QStringLiteral("qelvix.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[TESTPC|TESTER]\r\nFlatToolbars=0\r\n");
    ini.close();
    // No configuration table in this database: its read is reported.
    ts.op.setStrict(false);
    ASSERT_TRUE(Sorvalt::InicializaConexion(
        session,
        QStringLiteral("@UsuarioLogeado = ana; @SERVER= sqlite ;@dbname=demo;@Usuario=sa;@Password=a=b;"
                       "@Menu=M1;@ParametroAdicional=Otra;"),
        &globals));
    dbaccess::DB_Dll& db = session.gBaseDatos();
    EXPECT_TRUE(db.gOpenFlag);
    EXPECT_EQ(db.gServidor, QStringLiteral("sqlite"));
    EXPECT_EQ(db.gDBName, QStringLiteral("demo"));
    EXPECT_EQ(db.gUsuario, QStringLiteral("sa"));
    EXPECT_EQ(db.gUserPassWord, QStringLiteral("a=b"));
    EXPECT_EQ(db.gCnn.CommandTimeout(), 700);
    EXPECT_EQ(session.gMenu, QStringLiteral("M1"));
    EXPECT_EQ(session.gParametroAdicional, QStringLiteral("Otra"));
    EXPECT_EQ(session.gIdentidadPC, QStringLiteral("TESTPC|TESTER"));
    EXPECT_EQ(globals.gFlatToolbars, 0);
    EXPECT_EQ(session.gColorFondo, 0xFFFFFF);
}

TEST_F(StartupTest, NoServerOpensTheConnectionDialogAndItsCancelEndsTheProgram)
{
    int shown = 0;
    session.gBaseDatos().setConnectionDialog([&shown](dbaccess::AccessRequest&) {
        ++shown;
        return false;
    });
    EXPECT_FALSE(Sorvalt::InicializaConexion(session, QString(), &globals));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(ts.exit.code, Sorvalt::kExitNoConnection);
}

TEST(ConnectionText, GetParametroConexionTakesTheUntrimmedValue)
{
    struct Case {
        const char* text;
        const char* member;
        const char* value;
    };
    const Case cases[] = {{"Provider=SQLOLEDB;Server= SRV1 ;Database=db;", "server", " SRV1 "},
                          {"Provider=SQLOLEDB;Server=SRV1", "Server", ""},
                          {"Provider=SQLOLEDB;", "Database", ""},
                          {"Data Source=ORA;User Id=u;", "user id", "u"}};
    for (const Case& c : cases)
        EXPECT_EQ(
            mainwindow::GetParametroConexion(QString::fromLatin1(c.text), QString::fromLatin1(c.member)),
            QString::fromLatin1(c.value))
            << c.text;
    EXPECT_EQ(mainwindow::Comillas(QStringLiteral("C:\\a b\\x.ocx")), QStringLiteral("\"C:\\a b\\x.ocx\""));
}
