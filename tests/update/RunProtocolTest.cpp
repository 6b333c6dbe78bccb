#include "RunProtocolDriver.h"

#include "dbaccess/Transaction.h"
#include "runtime/DbFixture.h"
#include "runtime/ReportaError.h"
#include "support/NoCountLink.h"
#include "support/WriterHoldingTheLock.h"
#include "update/RunLock.h"
#include "update/UpdateDriver.h"
#include "update/catalogues/Forms.h"
#include "update/catalogues/MissingScripts.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>

#include <sqlite3.h>

using namespace catalogues;
using namespace catalogues::forms;

namespace {

// A broken-off program: thrown where the test wants the run to die.
struct Crash {};

// Fails the statements that hold `marker` with the server's error `native` (a full disk by default).
class FailingStatementLink : public dbaccess::ConnectionLink {
public:
    ado::Status execute(ado::Connection& cnn, const QString& sql, qint64* recordsAffected,
                        ado::Recordset* result) override
    {
        if (!marker.isEmpty() && sql.contains(marker, Qt::CaseInsensitive)) {
            ado::Error e;
            e.Number = -2147467259;
            e.NativeError = native;
            e.SQLState = QStringLiteral("42000");
            e.Description = description;
            cnn.Errors().replace({e});
            return ado::Status(e);
        }
        return ConnectionLink::execute(cnn, sql, recordsAffected, result);
    }
    QString marker;
    int native = 1105;
    QString description = QStringLiteral("Could not allocate space in the database because the disk is full");
};

} // namespace

// The run's protocol on its own, with a small table.
class RunProtocol : public DbRuntimeTest {
protected:
    void SetUp() override
    {
        DbRuntimeTest::SetUp();
        exec(QStringLiteral("CREATE TABLE V_MV_TROPA (IdTropa int)"));
        exec(QStringLiteral("CREATE TABLE T (a int)"));
        session.gParametroAdicional = QStringLiteral("Automatica");
        ts.op.setStrict(false);
    }

    // 05/11/2025 and 07/11/2025, then the end key.
    static Catalogue table(Actions first, Actions second = {})
    {
        Catalogue c;
        c.name = QStringLiteral("toy");
        c.resetsFlagsOnEntry = false;
        c.endKey = kEnd;
        c.fillBound = QDate(2025, 11, 4);
        c.closingLine = false;
        c.steps = {step("05/11/2025", "07/11/2025", std::move(first)),
                   step("07/11/2025", kEnd, std::move(second))};
        return c;
    }
    void setKey(const QString& value, const QString& group = QStringLiteral("DATOS"))
    {
        exec(QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('FECHAUPDATE', '") +
             group + QStringLiteral("', '") + value + QStringLiteral("')"));
    }
    QStringList keys()
    {
        return values(QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'FECHAUPDATE'"));
    }
    QStringList values(const QString& sql)
    {
        ado::Recordset rs;
        QStringList out;
        if (!session.gBaseDatos().gCnn.Execute(sql, nullptr, &rs).ok())
            return {QStringLiteral("<cannot read>")};
        for (; rs.State() == ado::adStateOpen && !rs.Eof(); rs.MoveNext())
            out << rs.value(0).toString();
        return out;
    }
    // Runs the table to its end, or until it stops.
    std::unique_ptr<UpdateRun> runTable(const Catalogue& c)
    {
        auto run = std::make_unique<UpdateRun>(session);
        QString ultima;
        bool pregunta = false, no = false;
        run->runCatalogue(c, ultima, pregunta, no);
        return run;
    }
};

TEST_F(RunProtocol, KeyWritesHoldWhenTheConnectionReportsNoRowCounts)
{
    testsupport::NoCountLink link;
    link.noCount = true; // as after a script on SQL Server
    session.gBaseDatos().setLink(&link);
    setKey(QStringLiteral("05/11/2025"));
    const auto run =
        runTable(table({sql("INSERT INTO T (a) VALUES (1)")}, {sql("INSERT INTO T (a) VALUES (2)")}));
    session.gBaseDatos().setLink(nullptr);
    EXPECT_EQ(keys(), QStringList{kEnd});
    EXPECT_EQ(run->tally().keyWrites, 2);
    EXPECT_FALSE(run->tally().failed()) << run->Text1().toStdString();
}

TEST_F(RunProtocol, TwoKeyRowsBothMoveAndAreReportedOnce)
{
    setKey(QStringLiteral("05/11/2025"));
    setKey(QStringLiteral("05/11/2025"), QStringLiteral("OTRO"));
    const auto run = runTable(table({}));
    EXPECT_EQ(keys(), (QStringList{kEnd, kEnd}));
    EXPECT_EQ(run->Text1().count(QStringLiteral("filas FECHAUPDATE")), 1) << run->Text1().toStdString();
}

TEST_F(RunProtocol, AStepAndItsKeyWriteCommitTogether)
{
    setKey(QStringLiteral("05/11/2025"));
    const Catalogue c = table({sql("INSERT INTO T (a) VALUES (1)"), sql("INSERT INTO T (a) VALUES (2)")});
    auto run = std::make_unique<UpdateRun>(session);
    run->beforeKeyWrite = [](const Catalogue&, const QString&) { throw Crash{}; };
    QString ultima;
    bool pregunta = false, no = false;
    EXPECT_THROW(run->runCatalogue(c, ultima, pregunta, no), Crash);
    EXPECT_EQ(values(QStringLiteral("SELECT COUNT(*) FROM T")), QStringList{QStringLiteral("0")});
    EXPECT_EQ(keys(), QStringList{QStringLiteral("05/11/2025")});

    runTable(c);
    EXPECT_EQ(values(QStringLiteral("SELECT COUNT(*) FROM T")), QStringList{QStringLiteral("2")});
    EXPECT_EQ(keys(), QStringList{kEnd});
}

TEST_F(RunProtocol, ALinkLostInsideAStepStopsItBeforeAnythingElseRunsOrTheKeyMoves)
{
    setKey(QStringLiteral("05/11/2025"));
    const Catalogue c = table(
        {sql("INSERT INTO T (a) VALUES (1)"),
         custom("link lost and reopened", [](UpdateRun& r) { ASSERT_TRUE(r.db().ReintentaConectar()); }),
         sql("INSERT INTO T (a) VALUES (2)")});
    EXPECT_THROW(runTable(c), StopRun);
    EXPECT_EQ(values(QStringLiteral("SELECT COUNT(*) FROM T")), QStringList{QStringLiteral("0")});
    EXPECT_EQ(keys(), QStringList{QStringLiteral("05/11/2025")});
}

TEST_F(RunProtocol, AFullDiskOrALockConflictStopsTheRunBeforeTheKeyMovesAndTheRestartAddsTheColumns)
{
    struct Case {
        const char* name;
        int native;
        const char* description;
        const char* why; // in the stop's text
    } cases[] = {{"a full disk", 1105, "Could not allocate space in the database because the disk is full",
                  "no admite mas cambios"},
                 {"a lock wait that ran out", 1222, "Lock request time out period exceeded.", "bloqueada"},
                 {"a deadlock", 1205,
                  "Transaction (Process ID 53) was deadlocked on lock resources with another process and has "
                  "been chosen as the deadlock victim. Rerun the transaction.",
                  "bloqueada"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("DROP TABLE V_MV_TROPA"));
        exec(QStringLiteral("CREATE TABLE V_MV_TROPA (IdTropa int)"));
        exec(QStringLiteral("DELETE FROM TA_CONFIGURACION"));
        QFile::remove(ModGlobal::ArchivoLogErrores(session));
        setKey(QStringLiteral("05/11/2025"));
        const Catalogue t = table(
            {column("V_MV_TROPA", "Remanente", "float"), column("V_MV_TROPA", "TieneRemanente", "bit")});
        FailingStatementLink failing;
        failing.marker = QStringLiteral("TieneRemanente");
        failing.native = c.native;
        failing.description = QString::fromLatin1(c.description);
        session.gBaseDatos().setLink(&failing);
        auto run = std::make_unique<UpdateRun>(session);
        QString ultima;
        bool pregunta = false, no = false;
        try {
            run->runCatalogue(t, ultima, pregunta, no);
            ADD_FAILURE() << "the run went on";
        } catch (const StopRun& stop) {
            EXPECT_TRUE(stop.text.contains(QLatin1String(c.why))) << stop.text.toStdString();
            EXPECT_TRUE(stop.text.contains(QString::number(c.native))) << stop.text.toStdString();
            EXPECT_TRUE(stop.text.contains(QStringLiteral("05/11/2025"))) << stop.text.toStdString();
        }
        session.gBaseDatos().setLink(nullptr);
        EXPECT_EQ(keys(), QStringList{QStringLiteral("05/11/2025")});
        EXPECT_TRUE(run->Text1().contains(
            QStringLiteral("Error en el paso 05/11/2025: campo V_MV_TROPA.TieneRemanente: (%1)")
                .arg(c.native)))
            << run->Text1().toStdString();
        QFile log(ModGlobal::ArchivoLogErrores(session));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_TRUE(log.readAll().contains("V_MV_TROPA.TieneRemanente"));
        // The column added before the failure went with the step's transaction.
        EXPECT_FALSE(
            session.gBaseDatos().ExisteCampoDB(QStringLiteral("V_MV_TROPA"), QStringLiteral("Remanente")));

        const auto again = runTable(t);
        EXPECT_EQ(keys(), QStringList{kEnd});
        EXPECT_TRUE(
            session.gBaseDatos().ExisteCampoDB(QStringLiteral("V_MV_TROPA"), QStringLiteral("Remanente")));
        EXPECT_TRUE(session.gBaseDatos().ExisteCampoDB(QStringLiteral("V_MV_TROPA"),
                                                       QStringLiteral("TieneRemanente")));
        EXPECT_EQ(again->tally().columnsAdded, 2);
        EXPECT_FALSE(again->tally().failed()) << again->Text1().toStdString();
    }
}

TEST_F(RunProtocol, AWriterHoldingTheDatabaseStopsTheRunBeforeTheStepInsteadOfFailingItsStatements)
{
    setKey(QStringLiteral("05/11/2025"));
    const Catalogue t = table({sql("INSERT INTO T (a) VALUES (1)")});
    // The lock is waited for as long as the command time-out; the other writer outlasts it.
    session.gBaseDatos().gCnn.setCommandTimeout(1);
    testsupport::WriterHoldingTheLock other(session.gBaseDatos().gCnn.embeddedFile());
    ASSERT_TRUE(other.held);
    EXPECT_THROW(runTable(t), StopRun);
    other.release();
    EXPECT_EQ(keys(), QStringList{QStringLiteral("05/11/2025")});
    EXPECT_EQ(values(QStringLiteral("SELECT COUNT(*) FROM T")), QStringList{QStringLiteral("0")});

    const auto again = runTable(t);
    EXPECT_EQ(keys(), QStringList{kEnd});
    EXPECT_EQ(values(QStringLiteral("SELECT COUNT(*) FROM T")), QStringList{QStringLiteral("1")});
}

TEST_F(RunProtocol, ABatchThatFailsInsideItsOwnTransactionLeavesTheStepToCommitWithItsKey)
{
    setKey(QStringLiteral("05/11/2025"));
    const Catalogue t =
        table({sql("INSERT INTO T (a) VALUES (1)"),
               sql("BEGIN TRANSACTION\r\nINSERT INTO T (a) VALUES (2)\r\nINSERT INTO NADA (a) "
                   "VALUES (3)\r\nCOMMIT TRANSACTION"),
               sql("INSERT INTO T (a) VALUES (4)")});
    const auto run = runTable(t);
    EXPECT_EQ(keys(), QStringList{kEnd});
    EXPECT_EQ(values(QStringLiteral("SELECT a FROM T ORDER BY a")),
              (QStringList{QStringLiteral("1"), QStringLiteral("4")}));
    EXPECT_EQ(run->tally().statementsFailed, 1);
    EXPECT_TRUE(run->Text1().contains(QStringLiteral("3998"))) << run->Text1().toStdString();
    // Nothing stayed open behind the run.
    QSqlQuery q(session.gBaseDatos().gCnn.database());
    EXPECT_TRUE(q.exec(QStringLiteral("BEGIN")));
    q.exec(QStringLiteral("ROLLBACK"));
}

// On the embedded engine a statement or irregular row of a step cannot end the step's transaction, as a
// script cannot: its COMMIT or ROLLBACK of nothing fails (3902, 3903, counted) and the step goes on. A level
// it begins and leaves open still stops the step at its key write. (These used to end the step's transaction
// and stop it there.)
TEST_F(RunProtocol, AStatementOrIrregularRowCannotEndTheStepsTransactionButALevelLeftOpenStopsIt)
{
    struct Case {
        const char* name;
        Action ending;
        const char* named; // in the stop's text; empty: the step goes on
        int failures = 0;
    } cases[] = {
        {"statement", sql("COMMIT TRANSACTION"), "", 1},
        {"statement guarded by trancount", sql("IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION"), ""},
        {"direct statement", direct("IF @@TRANCOUNT > 0 COMMIT TRANSACTION"), ""},
        {"irregular row",
         custom("cierre propio",
                [](UpdateRun& r) { r.db().gCnn.Execute(QStringLiteral("COMMIT\r\nBEGIN TRANSACTION")); }),
         "Quedo abierta una transaccion que inicio cierre propio"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("DELETE FROM T"));
        exec(QStringLiteral("DELETE FROM TA_CONFIGURACION"));
        setKey(QStringLiteral("05/11/2025"));
        const Catalogue t =
            table({sql("INSERT INTO T (a) VALUES (1)"), c.ending, sql("INSERT INTO T (a) VALUES (2)")});
        if (!*c.named) {
            const auto run = runTable(t);
            EXPECT_EQ(keys(), QStringList{kEnd});
            EXPECT_EQ(run->tally().statementsFailed, c.failures) << run->Text1().toStdString();
            EXPECT_EQ(values(QStringLiteral("SELECT a FROM T ORDER BY a")),
                      QStringList({QStringLiteral("1"), QStringLiteral("2")}));
            continue;
        }
        try {
            runTable(t);
            ADD_FAILURE() << "the run went on";
        } catch (const StopRun& stop) {
            EXPECT_TRUE(stop.text.contains(QLatin1String(c.named))) << stop.text.toStdString();
            EXPECT_TRUE(stop.text.contains(QStringLiteral("paso 05/11/2025"))) << stop.text.toStdString();
        }
        EXPECT_EQ(keys(), QStringList{QStringLiteral("05/11/2025")});
        EXPECT_TRUE(values(QStringLiteral("SELECT a FROM T")).isEmpty());
    }
}

// The parts of the protocol that live in the database layer, through the SQLite ODBC driver: the key write
// read back under NOCOUNT with two key rows, the step's transaction, and the run lock.
class RunProtocolOdbc : public RunProtocol {
protected:
    void SetUp() override
    {
        ts.settings.set(QStringLiteral("Database"), QStringLiteral("EmbeddedThroughOdbc"),
                        QStringLiteral("1"));
        RunProtocol::SetUp();
    }
};

TEST_F(RunProtocolOdbc, KeyWriteTransactionAndLockHoldThroughTheOdbcDriver)
{
    dbaccess::DB_Dll& db = session.gBaseDatos();
    ASSERT_TRUE(db.gCnn.isEmbedded());
    ASSERT_EQ(db.gCnn.database().driverName(), QStringLiteral("QODBC"));
    setKey(QStringLiteral("05/11/2025"));
    setKey(QStringLiteral("05/11/2025"), QStringLiteral("OTRO"));
    testsupport::NoCountLink link;
    link.noCount = true;
    db.setLink(&link);
    UpdateRun run(session);
    {
        dbaccess::Transaction tx(db.gCnn);
        ASSERT_TRUE(tx.active());
        run.GrabaFecha(QStringLiteral("07/11/2025"));
        EXPECT_EQ(keys(), (QStringList{QStringLiteral("07/11/2025"), QStringLiteral("07/11/2025")}));
        // Broken off before its commit: the key goes back with the rest of the step.
    }
    EXPECT_EQ(keys(), (QStringList{QStringLiteral("05/11/2025"), QStringLiteral("05/11/2025")}));
    {
        dbaccess::Transaction tx(db.gCnn);
        run.GrabaFecha(kEnd);
        EXPECT_TRUE(tx.commit().ok());
    }
    db.setLink(nullptr);
    EXPECT_EQ(keys(), (QStringList{kEnd, kEnd}));
    EXPECT_EQ(run.tally().keyWrites, 2);
    EXPECT_EQ(run.Text1().count(QStringLiteral("filas FECHAUPDATE")), 1);

    update::RunLock lock(db);
    EXPECT_EQ(lock.acquire(), update::RunLock::Outcome::Acquired);
    EXPECT_TRUE(QFile::exists(update::RunLock::lockFilePath(db.gCnn.embeddedFile())));
    EXPECT_TRUE(db.gCnn.embeddedFile().endsWith(QStringLiteral("EMPRESA.sqlite")));
}


TEST_F(RunProtocolDriver, AScriptStepUnderNoCountReachesTheEndKey)
{
    QFile file(session.programFolder + QStringLiteral("uno.sql"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("CREATE TABLE UNO (a int)\r\nGO\r\nINSERT INTO UNO (a) VALUES (1)\r\nGO\r\n");
    file.close();
    testsupport::NoCountLink link;
    session.gBaseDatos().setLink(&link);
    Catalogue c = update::stepsFrom2024();
    c.steps = {step("05/11/2025", "07/11/2025", {script("uno.sql")}),
               step("07/11/2025", kEnd, {sql("INSERT INTO UNO (a) VALUES (2)")})};
    const int status = runDriver(c);
    session.gBaseDatos().setLink(nullptr);
    EXPECT_TRUE(link.noCount); // the runner did send it
    EXPECT_EQ(key(), kEnd) << driver->Text1().toStdString();
    EXPECT_EQ(driver->tally().scriptsRun, 1);
    EXPECT_EQ(driver->tally().statementsFailed, 0) << driver->Text1().toStdString();
    // Only the end-of-run tasks' catalogue scripts are missing here.
    EXPECT_EQ(status, driver->tally().scriptsMissing() > 0 ? update::kExitRunWithFailures : 0);
}

TEST_F(RunProtocolDriver, EveryFailureIsLoggedCountedAndSummedUpAndTheRunEndsWithStatus7)
{
    exec(QStringLiteral("CREATE TABLE V_MV_TROPA (IdTropa int)"));
    Catalogue c = update::stepsFrom2024();
    c.steps = {step("05/11/2025", "07/11/2025",
                    {script("falta.sql"), sql("SELEC 1"), column("NO_EXISTE", "Campo", "int"),
                     column("V_MV_TROPA", "Remanente", "float")}),
               step("07/11/2025", kEnd, {})};
    EXPECT_EQ(runDriver(c), update::kExitRunWithFailures);
    EXPECT_EQ(key(), kEnd);
    const QString log = driver->Text1();
    EXPECT_TRUE(log.contains(QStringLiteral("No se encontró el script falta.sql (paso 05/11/2025)")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Error en el paso 05/11/2025: sentencia SELEC 1: (2812)")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(
        QStringLiteral("Campo NO_EXISTE.Campo omitido en el paso 05/11/2025: no existe la tabla NO_EXISTE")))
        << log.toStdString();
    const RunTally& t = driver->tally();
    EXPECT_EQ(t.stepsRun, 2);
    EXPECT_EQ(t.keyWrites, 2);
    EXPECT_EQ(t.columnsAdded, 1);
    EXPECT_GE(t.columnsSkipped, 1);
    EXPECT_GE(t.scriptsMissing(), 1);
    EXPECT_EQ(t.statementsFailed, 1);
    EXPECT_TRUE(t.missingScripts.contains(QStringLiteral("falta.sql")));
    // The summary closes the log, its counts just before the closing line.
    const QStringList lines = log.split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.last(), QStringLiteral("ACTUALIZACION FINALIZADA.."));
    EXPECT_TRUE(lines.at(lines.size() - 3).startsWith(QStringLiteral("Scripts faltantes: falta.sql")));
    EXPECT_TRUE(
        lines.at(lines.size() - 2)
            .startsWith(QStringLiteral("Resumen: pasos ejecutados 2, fechas grabadas 2, campos agregados 1")))
        << lines.at(lines.size() - 2).toStdString();

    QFile errorLog(ModGlobal::ArchivoLogErrores(session));
    ASSERT_TRUE(errorLog.open(QIODevice::ReadOnly));
    const QByteArray logged = errorLog.readAll();
    EXPECT_TRUE(logged.contains("falta.sql"));
    EXPECT_TRUE(logged.contains("SELEC 1"));
}

TEST_F(RunProtocolDriver, ALongListOfMissingScriptsGoesToAFileAndTheLogShowsItsHead)
{
    Catalogue c = update::stepsFrom2024();
    Actions scripts;
    for (int i = 1; i <= 25; ++i)
        scripts.push_back(script(QStringLiteral("falta%1.sql").arg(i, 2, 10, QLatin1Char('0'))));
    c.steps = {step("05/11/2025", kEnd, scripts)};
    EXPECT_EQ(runDriver(c), update::kExitRunWithFailures);
    const QStringList missing = driver->tally().missingScripts;
    ASSERT_GT(missing.size(), catalogues::kMissingScriptsShown);
    const QString path = catalogues::missingScriptsFilePath(ModGlobal::ArchivoLogErrores(session));
    const QStringList line =
        driver->Text1().split(QStringLiteral("\r\n")).filter(QStringLiteral("Scripts faltantes: "));
    ASSERT_EQ(line.size(), 1);
    EXPECT_TRUE(line[0].contains(QStringLiteral("falta01.sql, falta02.sql"))) << line[0].toStdString();
    EXPECT_TRUE(line[0].contains(QStringLiteral("falta20.sql ... y %1 mas (lista completa en ")
                                     .arg(missing.size() - catalogues::kMissingScriptsShown) +
                                 path + QLatin1Char(')')))
        << line[0].toStdString();
    EXPECT_FALSE(line[0].contains(QStringLiteral("falta21.sql")));
    QFile list(path);
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLatin1(list.readAll()),
              missing.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    list.close();
    // A run that misses nothing leaves no list of an earlier run behind.
    EXPECT_TRUE(catalogues::writeMissingScripts(path, {}));
    EXPECT_FALSE(QFile::exists(path));
}

// Each miss is counted and logged; the list names each script once, as first spelled, whatever its case.
TEST_F(RunProtocolDriver, AScriptMissingInSeveralSpellingsIsListedOnceAsFirstSpelled)
{
    Catalogue c = update::stepsFrom2024();
    c.steps = {step("05/11/2025", "07/11/2025",
                    {script("Falta.sql"), script("FALTA.SQL"), script("otra.sql"), script("falta.sql")}),
               // After a name other than ASCII: the one with a Kelvin sign is the same name as key.sql.
               step("07/11/2025", "08/11/2025",
                    {script("Año.sql"), script("AÑO.SQL"), script("OTRA.sql"), script("\u212Aey.sql"),
                     script("key.sql"), script("nueva.sql"), script("NUEVA.sql")}),
               step("08/11/2025", kEnd, {})};
    runDriver(c);
    const QStringList expected = {QStringLiteral("Falta.sql"), QStringLiteral("otra.sql"),
                                  QStringLiteral("Año.sql"), QStringLiteral("\u212Aey.sql"),
                                  QStringLiteral("nueva.sql")};
    const QStringList listed = driver->tally().missingScripts;
    EXPECT_EQ(listed.mid(0, expected.size()), expected) << listed.join(QLatin1Char(',')).toStdString();
    const QStringList lines = driver->Text1().split(QStringLiteral("\r\n"));
    const auto missesIn = [&](const char* key) {
        return lines.filter(QRegularExpression(QStringLiteral("^No se encontró el script .* \\(paso ") +
                                               QLatin1String(key) + QStringLiteral("\\)$")))
            .size();
    };
    EXPECT_EQ(missesIn("05/11/2025"), 4);
    EXPECT_EQ(missesIn("07/11/2025"), 7);
    EXPECT_EQ(lines.count(QStringLiteral("No se encontró el script FALTA.SQL (paso 05/11/2025)")), 1);
    EXPECT_EQ(lines.count(QStringLiteral("No se encontró el script key.sql (paso 07/11/2025)")), 1);
}

// A step that wrote its key before its last actions leaves the next pass to read what they left there.
TEST_F(RunProtocolDriver, TheNextPassStartsFromTheKeyTheTableHoldsAfterTheStepsLastAction)
{
    exec(QStringLiteral("CREATE TABLE PASOS (Paso nvarchar(10))"));
    Catalogue c = update::stepsFrom2024();
    c.steps = {step("05/11/2025", "06/11/2025",
                    {writeKeyNow(),
                     sql("update [TA_CONFIGURACION] set VALOR='09/11/2025'/*salta*/\r\n"
                         "where CLAVE='FECHAUPDATE'")}),
               step("06/11/2025", kEnd, {sql("INSERT INTO PASOS VALUES ('06')")}),
               step("09/11/2025", "10/11/2025", {sql("INSERT INTO PASOS VALUES ('09')")}),
               step("10/11/2025", kEnd, {sql("INSERT INTO PASOS VALUES ('10')")})};
    runDriver(c);
    EXPECT_EQ(key(), kEnd);
    ado::Recordset rs;
    session.gBaseDatos().gCnn.Execute(QStringLiteral("SELECT Paso FROM PASOS ORDER BY Paso"), nullptr, &rs);
    QStringList ran;
    for (; !rs.Eof(); rs.MoveNext())
        ran << rs.value(0).toString();
    EXPECT_EQ(ran, QStringList({QStringLiteral("09"), QStringLiteral("10")}));
}

TEST_F(RunProtocolDriver, AStopStatesTheKeyTheTableHolds)
{
    exec(QStringLiteral("CREATE TABLE V_MV_TROPA (IdTropa int)"));
    FailingStatementLink full;
    full.marker = QStringLiteral("Remanente");
    session.gBaseDatos().setLink(&full);
    Catalogue c = update::stepsFrom2024();
    c.steps = {step("05/11/2025", "07/11/2025",
                    {sql("INSERT INTO V_MV_TROPA (IdTropa) VALUES (1)"),
                     column("V_MV_TROPA", "Remanente", "float")}),
               step("07/11/2025", kEnd, {})};
    EXPECT_EQ(runDriver(c), update::kExitRunStopped);
    session.gBaseDatos().setLink(nullptr);
    EXPECT_EQ(key(), QStringLiteral("05/11/2025"));
    EXPECT_TRUE(driver->Text1().contains(QStringLiteral("FECHAUPDATE queda en 05/11/2025.")))
        << driver->Text1().toStdString();
    EXPECT_TRUE(driver->Text1().contains(QStringLiteral("Resumen: ")));
    ado::Recordset rs;
    ASSERT_TRUE(session.gBaseDatos()
                    .gCnn.Execute(QStringLiteral("SELECT COUNT(*) FROM V_MV_TROPA"), nullptr, &rs)
                    .ok());
    EXPECT_EQ(rs.value(0).toInt(), 0);
}
