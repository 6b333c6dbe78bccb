/*
 * Tests DB_Dll's reconnect behaviour on the DbTest fixture's link. It covers ReintentaConectar,
 * the silent rerun after one dropped link, the operator questions and program exit while the
 * server stays down, the reconnect window's progress series, and the private connection-error
 * classifier. The link counts opens and executes; it can drop a number of executes, refuse opens
 * while serverDown is set, and accept them again from a given open count. The fixture's services
 * record prompts, sleeps and the exit code, so each test asserts counts of opens, executes, sleeps
 * and prompts.
 */
#include "DbFixture.h"
#include "dbaccess/frmReconectar.h"

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>

using dbtest::DbTest;

namespace dbaccess {
// Reaches the private classifier.
struct DbDllProbe {
    // Returns the classifier's result and lets it update counter, which tracks silent reconnect
    // attempts across calls.
    static int evalua(DB_Dll& db, int number, int& counter)
    {
        return db.EvaluaErrorConexion(number, counter, "r");
    }
};
} // namespace dbaccess

namespace {

// Runs a test's action at every pump of the reconnect loop.
class ScriptedPump : public platform::EventPump {
public:
    // Each pump runs the test's action, so a test can inspect or press the reconnect model while
    // the loop is running.
    void processEvents() override
    {
        ++calls;
        if (action)
            action();
    }
    int calls = 0;
    std::function<void()> action;
};

} // namespace

TEST_P(DbTest, ReintentaConectarAddsTheTimeoutClauseAndKeepsTheCommandTimeout)
{
    open(*db);
    // The command timeout set before reconnecting must survive the reopen, while the connection
    // timeout becomes 5.
    db->gCnn.setCommandTimeout(700);
    const QString text = db->gConnString;
    ASSERT_TRUE(db->ReintentaConectar());
    EXPECT_EQ(link.opened.last(), text); // already holds "Connect Timeout=5;"
    EXPECT_EQ(db->gCnn.CommandTimeout(), 700);
    EXPECT_EQ(db->gCnn.ConnectionTimeout(), 5);

    // Text without a timeout clause is opened with ";Connect Timeout=5" appended, but gConnString
    // itself stays as it was.
    db->gConnString = QStringLiteral("PROVIDER=SQLOLEDB;Server=sqlite;Database =prueba");
    ASSERT_TRUE(db->ReintentaConectar());
    EXPECT_EQ(link.opened.last(), db->gConnString + QStringLiteral(";Connect Timeout=5"));
    EXPECT_EQ(db->gConnString, QStringLiteral("PROVIDER=SQLOLEDB;Server=sqlite;Database =prueba"));

    // An existing clause with another value, in capitals, is opened unchanged.
    db->gConnString = QStringLiteral("PROVIDER=SQLOLEDB;Server=sqlite;Database =prueba;CONNECT TIMEOUT=2");
    ASSERT_TRUE(db->ReintentaConectar());
    EXPECT_EQ(link.opened.last(), db->gConnString);
}

TEST_P(DbTest, ReintentaConectarWithoutAnyTextOpensNothing)
{
    // Without any connection text, there is no open call and the instance stays closed.
    EXPECT_FALSE(db->ReintentaConectar());
    EXPECT_EQ(link.openCalls, 0);
    EXPECT_FALSE(db->gOpenFlag);
}

TEST_P(DbTest, OneDroppedLinkIsOneSilentRerun)
{
    open(*db);
    exec(*db, QStringLiteral("CREATE TABLE T1 (a int)"));
    link.executed.clear();
    // The first execute fails and the link is reopened once. The statement then runs again: two
    // executes, two opens in all.
    link.dropNextExecutes = 1;
    db->EjecutaConsultaSQL(QStringLiteral("INSERT INTO T1 (a) VALUES (1)"));
    EXPECT_EQ(link.executed.size(), 2);
    EXPECT_EQ(link.openCalls, 2);
    // The statement succeeded: no stale network error for a caller that reads the collection.
    EXPECT_EQ(db->gCnn.Errors().Count(), 0);
    ado::Recordset rs;
    db->AbrirRecordset(QStringLiteral("SELECT COUNT(*) FROM T1"), rs);
    EXPECT_EQ(rs.value(0).toInt(), 1);
    EXPECT_TRUE(ts.op.prompts().isEmpty());
}

TEST_P(DbTest, ServerDownGivesFourSilentAttemptsThenTheQuestion)
{
    open(*db);
    link.dropNextExecutes = 1;
    link.serverDown = true;
    // The warning is answered Yes and the following question No. That allows one more open after
    // the four silent attempts, then the program exits with kExitConnectionLost.
    ts.op.expectMessage(QStringLiteral("AVISO AL OPERADOR"), platform::Yes)
        .expectMessage(QStringLiteral("Elija NO para cerrar la aplicacion"), platform::No);
    db->EjecutaConsultaSQL(QStringLiteral("SELECT 1"));
    EXPECT_EQ(link.openCalls, 1 + 4 + 1); // the first open, four silent attempts, one after Yes
    EXPECT_TRUE(ts.exit.ended);
    EXPECT_EQ(ts.exit.code, dbaccess::kExitConnectionLost);
    EXPECT_TRUE(ts.op.prompts().first().contains(
        QStringLiteral("Se perdio la conexion con la base de datos prueba\r\n Servidor sqlite\r\n")));
}

TEST_P(DbTest, ServerBackAfterTheQuestionRunsTheStatement)
{
    open(*db);
    exec(*db, QStringLiteral("CREATE TABLE T1 (a int)"));
    link.dropNextExecutes = 1;
    link.serverDown = true;
    // The open made after Yes is the one that succeeds, so the statement runs and no error
    // remains.
    link.serverUpAfterOpens = 1 + 4 + 1;
    ts.op.expectMessage(QStringLiteral("AVISO AL OPERADOR"), platform::Yes);
    db->EjecutaConsultaSQL(QStringLiteral("INSERT INTO T1 (a) VALUES (1)"));
    EXPECT_FALSE(ts.exit.ended);
    EXPECT_TRUE(db->gOpenFlag);
    EXPECT_EQ(db->gCnn.Errors().Count(), 0);
}

TEST_P(DbTest, SilentInstanceGivesUpQuietly)
{
    open(*db);
    // With SinMensajes set, a lost server produces neither a prompt nor an exit.
    db->SinMensajes = true;
    link.dropNextExecutes = 1;
    link.serverDown = true;
    db->EjecutaConsultaSQL(QStringLiteral("SELECT 1"));
    EXPECT_FALSE(ts.exit.ended);
    EXPECT_TRUE(ts.op.prompts().isEmpty());
}

TEST_P(DbTest, TransactionStatementsAreNeverRerun)
{
    open(*db);
    exec(*db, QStringLiteral("CREATE TABLE TRANSPORTES (a int)"));
    link.executed.clear();
    link.dropNextExecutes = 1;
    // COMMIT TRAN is not rerun and does not reopen: one execute, one open.
    db->EjecutaConsultaSQL(QStringLiteral("COMMIT TRAN"));
    EXPECT_EQ(link.executed.size(), 1);
    EXPECT_EQ(link.openCalls, 1);
    // A table whose name begins with the letters is an ordinary statement.
    link.executed.clear();
    link.dropNextExecutes = 1;
    // A name that only starts with TRANS is rerun like any other statement.
    db->EjecutaConsultaSQL(QStringLiteral("INSERT INTO TRANSPORTES (a) VALUES (1)"));
    EXPECT_EQ(link.executed.size(), 2);
}

TEST_P(DbTest, ClassifierIgnoresOtherNumbersAndCountsSilentAttempts)
{
    int counter = 0;
    // ObjectOpen is ignored: result 0, counter unchanged, nothing opened.
    EXPECT_EQ(dbaccess::DbDllProbe::evalua(*db, ado::errnum::ObjectOpen, counter), 0);
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(link.openCalls, 0);

    open(*db);
    db->gCnn.Close();
    // ObjectClosed on a closed connection returns 1 after reopening, without counting a silent
    // attempt.
    EXPECT_EQ(dbaccess::DbDllProbe::evalua(*db, ado::errnum::ObjectClosed, counter), 1);
    EXPECT_EQ(counter, 0);

    db->SinMensajes = true;
    link.serverDown = true;
    db->gCnn.Close();
    // Three calls while the server is down each return 0. The counter stops at 2, and only two
    // further opens happen.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(dbaccess::DbDllProbe::evalua(*db, ado::errnum::Unspecified, counter), 0);
    EXPECT_EQ(counter, 2);
    EXPECT_EQ(link.openCalls, 2 + 2); // two opens above, then two silent attempts only
}

TEST_P(DbTest, AsegurarConexionReportsTheLinkThatCameBack)
{
    open(*db);
    db->gCnn.Close();
    link.serverDown = true;
    // The first reopen fails, and the silent attempt that follows succeeds.
    link.serverUpAfterOpens = link.openCalls + 2; // the open fails, the silent attempt succeeds
    EXPECT_TRUE(db->AsegurarConexion());
    EXPECT_TRUE(db->gOpenFlag);
    EXPECT_TRUE(ts.op.prompts().isEmpty());
}

TEST_P(DbTest, RecordsetOnADeadServerAsksThenTheWindowRetriesUntilBack)
{
    ScriptedPump pump;
    platform::Services s = ts.services();
    // The same services, with ScriptedPump as the event pump.
    platform::Services services{s.op, s.settings, s.sleeper, pump, s.exit, s.launcher, s.identity, s.codec};
    dbaccess::DB_Dll d(services);
    d.setLink(&link);
    // An empty factory shows no window, but the model still drives the loop.
    d.setReconnectWindowFactory({});
    open(d);
    exec(d, QStringLiteral("CREATE TABLE T1 (a int)"));
    d.gCnn.Close();
    link.serverDown = true;
    const int before = link.openCalls;
    // One open, one silent attempt, a full series of 10, then 3 attempts of the next series before
    // the link comes back.
    link.serverUpAfterOpens = before + 2 + 13; // open, silent attempt, a series of 10, 3 of the next
    QList<int> progress;
    QList<bool> retryEnabled;
    // Records the progress and retry state only when the progress changes, so each step appears
    // once.
    pump.action = [&] {
        if (dbaccess::ReconnectModel* m = d.reconnectModel()) {
            if (progress.isEmpty() || progress.last() != m->progress()) {
                progress << m->progress();
                retryEnabled << m->retryEnabled();
            }
        }
    };
    ts.op.expectMessage(
        QStringLiteral("Queres que intentemos reconectar (Si) \r\no cerrar la aplicacion (No)?"),
        platform::Yes);
    ado::Recordset rs;
    d.AbrirRecordset(QStringLiteral("SELECT a FROM T1"), rs);
    EXPECT_EQ(rs.State(), ado::adStateOpen);
    EXPECT_FALSE(ts.exit.ended);
    // One series of ten attempts steps progress from 0 to 100 by 10. Retry becomes enabled only
    // when the series ends. The run sleeps 12 times, the first with 500, and the model is cleared
    // afterwards.
    EXPECT_EQ(progress.mid(0, 11), (QList<int>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
    EXPECT_EQ(retryEnabled.mid(1, 10),
              (QList<bool>{false, false, false, false, false, false, false, false, false, true}));
    EXPECT_EQ(ts.sleeper.calls.size(), 12);
    EXPECT_EQ(ts.sleeper.calls.first(), 500);
    EXPECT_EQ(d.reconnectModel(), nullptr);
}

TEST_P(DbTest, CerrarSistemaEndsTheProgram)
{
    ScriptedPump pump;
    platform::Services s = ts.services();
    platform::Services services{s.op, s.settings, s.sleeper, pump, s.exit, s.launcher, s.identity, s.codec};
    dbaccess::DB_Dll d(services);
    d.setLink(&link);
    // A real window is built this time. At progress 30 the pump finds it among the top-level
    // widgets, checks the bar and the disabled retry button, and clicks cancel. That ends the
    // program after three sleeps.
    d.setReconnectWindowFactory(
        [](dbaccess::ReconnectModel& m) { return std::make_unique<dbaccess::frmReconectar>(m); });
    open(d);
    d.gCnn.Close();
    link.serverDown = true;
    pump.action = [&] {
        dbaccess::ReconnectModel* m = d.reconnectModel();
        if (m && m->progress() == 30) {
            auto* w = qobject_cast<dbaccess::frmReconectar*>(QApplication::activeWindow());
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* f = qobject_cast<dbaccess::frmReconectar*>(top))
                    w = f;
            ASSERT_NE(w, nullptr);
            EXPECT_TRUE(w->isVisible());
            EXPECT_EQ(w->prgIntentos->value(), 30);
            EXPECT_FALSE(w->CmdReintentar->isEnabled());
            w->cmdCancelar->click();
        }
    };
    ts.op.expectMessage(QStringLiteral("Conexion a la base de datos"), platform::Yes);
    ado::Recordset rs;
    d.AbrirRecordset(QStringLiteral("SELECT 1"), rs);
    EXPECT_TRUE(ts.exit.ended);
    EXPECT_EQ(ts.sleeper.calls.size(), 3);
}

TEST_P(DbTest, WithoutAnOperatorTheRunStopsAfterTheSilentAttempts)
{
    QStringList log;
    // An automatic operator answers no questions, only logs lines. The run ends with a nonzero
    // code after the first open and four silent attempts, and the log never contains "clave".
    platform::AutomaticOperator automatic([&](const QString& line) { log << line; });
    platform::Services s = ts.services();
    platform::Services services{automatic, s.settings, s.sleeper,  s.pump,
                                s.exit,    s.launcher, s.identity, s.codec};
    dbaccess::DB_Dll d(services);
    d.setLink(&link);
    open(d);
    link.dropNextExecutes = 1;
    link.serverDown = true;
    d.EjecutaConsultaSQL(QStringLiteral("SELECT 1"));
    EXPECT_TRUE(ts.exit.ended);
    EXPECT_NE(ts.exit.code, 0);
    EXPECT_EQ(link.openCalls, 1 + 4);
    EXPECT_FALSE(log.join(QLatin1Char('\n')).contains(QStringLiteral("clave")));
}

TEST_P(DbTest, ReintentarStartsTheNextSeriesAtOnce)
{
    ScriptedPump pump;
    platform::Services s = ts.services();
    platform::Services services{s.op, s.settings, s.sleeper, pump, s.exit, s.launcher, s.identity, s.codec};
    dbaccess::DB_Dll d(services);
    d.setLink(&link);
    d.setReconnectWindowFactory({});
    open(d);
    d.gCnn.Close();
    link.serverDown = true;
    // One open, one silent attempt, three attempts of the first series, then one more before the
    // link comes back.
    link.serverUpAfterOpens = link.openCalls + 2 + 3 + 1; // open, silent attempt, 3 attempts, 1 more
    bool pressed = false;
    pump.action = [&] {
        dbaccess::ReconnectModel* m = d.reconnectModel();
        // Presses Reintentar once, at progress 30 after three sleeps. The next series starts
        // without another sleep, and its first attempt reconnects.
        if (m && !pressed && m->progress() == 30 && ts.sleeper.calls.size() == 3) {
            pressed = true;
            m->Reintentar = true;
        }
    };
    ts.op.expectMessage(QStringLiteral("Conexion a la base de datos"), platform::Yes);
    ado::Recordset rs;
    d.AbrirRecordset(QStringLiteral("SELECT 1"), rs);
    EXPECT_TRUE(pressed);
    EXPECT_FALSE(ts.exit.ended);
    EXPECT_EQ(ts.sleeper.calls.size(), 3); // the fourth attempt, first of the new series, reconnects
}
