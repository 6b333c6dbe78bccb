#include "RunProtocolDriver.h"

#include "dbaccess/Transaction.h"
#include "update/StepsFrom2024.h"

#include <QFile>
#include <QSqlQuery>

using namespace catalogues;
using namespace catalogues::forms;

// A step that runs TareasAutomaticas.sql beside the program between two statements of its own.
class StepTransaction : public RunProtocolDriver {
protected:
    void SetUp() override
    {
        RunProtocolDriver::SetUp();
        exec(QStringLiteral("CREATE TABLE T (a int)"));
        steps = update::stepsFrom2024();
        steps.steps = {step("05/11/2025", "07/11/2025",
                            {sql("INSERT INTO T (a) VALUES (1)"), runScript("TareasAutomaticas.sql"),
                             sql("INSERT INTO T (a) VALUES (2)")}),
                       step("07/11/2025", kEnd, {sql("INSERT INTO T (a) VALUES (3)")})};
    }
    void writeScript(const QByteArray& text)
    {
        QFile file(session.programFolder + QStringLiteral("TareasAutomaticas.sql"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    bool table(const char* name) { return session.gBaseDatos().ExisteTablaDB(QString::fromLatin1(name)); }
    QStringList rowsOfT()
    {
        ado::Recordset rs;
        QStringList out;
        session.gBaseDatos().gCnn.Execute(QStringLiteral("SELECT a FROM T ORDER BY a"), nullptr, &rs);
        for (; rs.State() == ado::adStateOpen && !rs.Eof(); rs.MoveNext())
            out << rs.value(0).toString();
        return out;
    }
    QByteArray errorLog()
    {
        QFile log(ModGlobal::ArchivoLogErrores(session));
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }
    int finishedStatus() const
    {
        return driver->tally().scriptsMissing() > 0 ? update::kExitRunWithFailures : 0;
    }
    Catalogue steps;
};

struct ScriptCase {
    const char* name;
    const char* script;
    // Empty: the step goes on to its key. Otherwise the stop's text names this.
    const char* endedBy;
    bool auditT1; // AUDIT_T1 is there after the run
    QStringList rows;
    int failures = 0; // statements of the script that failed, each counted
};

void PrintTo(const ScriptCase& c, std::ostream* os)
{
    *os << c.name;
}

// Inside the step a script sees none of the step's transaction, as on SQL Server, where the step's script runs
// statement by statement: @@TRANCOUNT counts its own levels, its COMMIT and ROLLBACK end only those, and a
// statement that fails on a duplicate key lets the rest of its batch run.
class ScriptInAStep : public StepTransaction, public ::testing::WithParamInterface<ScriptCase> {
protected:
    // T as another connection reads it: what the run committed.
    QStringList committedRowsOfT()
    {
        const QString name = QStringLiteral("committed-read");
        QStringList out;
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            other.setDatabaseName(session.gBaseDatos().embeddedFile());
            if (other.open()) {
                QSqlQuery q(other);
                q.exec(QStringLiteral("SELECT a FROM T ORDER BY a"));
                while (q.next())
                    out << q.value(0).toString();
            }
            other.close();
        }
        QSqlDatabase::removeDatabase(name);
        return out;
    }
};

TEST_P(ScriptInAStep, SeesOnlyItsOwnTransactionAndEndsTheStepOnlyByLeavingOneOpen)
{
    const ScriptCase& c = GetParam();
    writeScript(c.script);
    const int status = runDriver(steps);
    const QString log = driver->Text1();
    EXPECT_EQ(table("AUDIT_T1"), c.auditT1);
    EXPECT_EQ(rowsOfT(), c.rows);
    EXPECT_EQ(committedRowsOfT(), c.rows); // nothing held in a transaction the close would drop
    EXPECT_EQ(driver->tally().statementsFailed, c.failures) << log.toStdString();
    if (!*c.endedBy) {
        const int expected = c.failures > 0 ? update::kExitRunWithFailures : finishedStatus();
        EXPECT_EQ(status, expected) << log.toStdString();
        EXPECT_EQ(key(), kEnd);
        EXPECT_TRUE(table("AUDIT_T2"));
        return;
    }
    EXPECT_EQ(status, update::kExitRunStopped) << log.toStdString();
    EXPECT_EQ(key(), QStringLiteral("05/11/2025"));
    EXPECT_FALSE(table("AUDIT_T2")); // nothing of the step ran after it
    const QString stop = QString::fromUtf8(c.endedBy) + QStringLiteral(" TareasAutomaticas.sql");
    EXPECT_TRUE(log.contains(stop)) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("FECHAUPDATE queda en 05/11/2025."))) << log.toStdString();
    const QByteArray logged = errorLog();
    EXPECT_TRUE(logged.contains(stop.toLatin1()) && logged.contains("05/11/2025")) << logged.toStdString();

    // Once the script is mended, the step runs again from its start.
    writeScript("CREATE TABLE AUDIT_T2 (a int)\r\nGO\r\n");
    EXPECT_EQ(runDriver(steps), finishedStatus()) << driver->Text1().toStdString();
    EXPECT_EQ(key(), kEnd);
    EXPECT_TRUE(table("AUDIT_T2"));
    QStringList after = c.rows;
    after << QStringLiteral("1") << QStringLiteral("2") << QStringLiteral("3");
    after.sort();
    EXPECT_EQ(rowsOfT(), after);
}

const QStringList kAllRows{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};

// SQL Server's answers. A script's BEGIN and ROLLBACK in the middle, or a COMMIT of nothing, used to end the
// step's transaction on this engine and stop the step: on SQL Server they end nothing of the step's.
INSTANTIATE_TEST_SUITE_P(
    Table, ScriptInAStep,
    ::testing::Values(
        ScriptCase{
            "rollback_in_the_middle",
            "CREATE TABLE AUDIT_T1 (a int)\r\nGO\r\nBEGIN TRANSACTION\r\nROLLBACK TRANSACTION\r\nGO\r\n"
            "CREATE TABLE AUDIT_T2 (a int)\r\nGO\r\n",
            "",
            true,
            kAllRows},
        ScriptCase{"a_commit_of_nothing_fails_and_ends_nothing",
                   "CREATE TABLE AUDIT_T1 (a int)\r\nGO\r\nCOMMIT TRANSACTION\r\nGO\r\n"
                   "CREATE TABLE AUDIT_T2 (a int)\r\nGO\r\n",
                   "",
                   true,
                   kAllRows,
                   1},
        ScriptCase{"a_commit_of_nothing_then_a_begin_left_open",
                   "CREATE TABLE AUDIT_T1 (a int)\r\nGO\r\nCOMMIT TRANSACTION\r\nBEGIN TRANSACTION\r\nGO\r\n"
                   "CREATE TABLE AUDIT_T2 (a int)\r\nGO\r\n",
                   "Quedo abierta una transaccion que inicio el script",
                   false,
                   {},
                   1},
        ScriptCase{"trancount_guard_alone",
                   "CREATE TABLE AUDIT_T1 (a int)\r\nGO\r\nIF @@TRANCOUNT > 0 ROLLBACK\r\nGO\r\n"
                   "CREATE TABLE AUDIT_T2 (a int)\r\nGO\r\n",
                   "",
                   true,
                   kAllRows},
        ScriptCase{"trancount_guard_after_a_failure",
                   "CREATE TABLE AUDIT_T1 (a int)\r\nGO\r\nBEGIN TRANSACTION\r\nINSERT INTO NADA VALUES (1)\r\n"
                   "COMMIT TRANSACTION\r\nGO\r\nIF @@TRANCOUNT > 0 ROLLBACK TRANSACTION\r\nGO\r\n"
                   "CREATE TABLE AUDIT_T2 (a int)\r\nGO\r\n",
                   "",
                   true,
                   kAllRows,
                   1},
        ScriptCase{"its_own_begin_and_rollback",
                   "BEGIN TRANSACTION\r\nINSERT INTO T (a) VALUES (9)\r\nCREATE TABLE AUDIT_T1 (a int)\r\n"
                   "ROLLBACK\r\nGO\r\nBEGIN TRAN t1\r\nINSERT INTO T (a) VALUES (8)\r\nROLLBACK TRAN t1\r\nGO\r\n"
                   "CREATE TABLE AUDIT_T2 (a int)\r\nGO\r\n",
                   "",
                   false,
                   kAllRows},
        ScriptCase{"nested_begins_count_its_own_levels",
                   "BEGIN TRAN\r\nBEGIN TRAN\r\nCOMMIT\r\nIF @@TRANCOUNT = 1 CREATE TABLE AUDIT_T1 (a int)\r\n"
                   "COMMIT\r\nGO\r\nCOMMIT\r\nGO\r\nCREATE TABLE AUDIT_T2 (a int)\r\nGO\r\n",
                   "",
                   true,
                   kAllRows,
                   1},
        ScriptCase{"sqlite_savepoint_is_refused_with_nothing_lost",
                   "CREATE TABLE AUDIT_T1 (a int)\r\nGO\r\nSAVEPOINT x\r\nINSERT INTO T (a) VALUES (9)\r\nGO\r\n"
                   "CREATE TABLE AUDIT_T2 (a int)\r\nGO\r\n",
                   "",
                   true,
                   kAllRows,
                   1},
        ScriptCase{"a_duplicate_then_error_checks_that_run",
                   "CREATE TABLE AUDIT_K (a int PRIMARY KEY)\r\nGO\r\nINSERT INTO AUDIT_K VALUES (1)\r\n"
                   "INSERT INTO AUDIT_K VALUES (1)\r\nIF @@ERROR <> 0 CREATE TABLE AUDIT_T1 (a int)\r\n"
                   "INSERT INTO T (a) VALUES (9)\r\nGO\r\nCREATE TABLE AUDIT_T2 (a int)\r\nGO\r\n",
                   "",
                   true,
                   {"1", "2", "3", "9"},
                   1},
        ScriptCase{"a_transaction_left_open",
                   "CREATE TABLE AUDIT_T1 (a int)\r\nGO\r\nBEGIN TRANSACTION\r\nINSERT INTO T (a) VALUES "
                   "(9)\r\nGO\r\n",
                   "Quedo abierta una transaccion que inicio el script",
                   false,
                   {}},
        ScriptCase{
            "balanced_begin_and_commit",
            "CREATE TABLE AUDIT_T1 (a int)\r\nGO\r\nBEGIN TRANSACTION\r\nINSERT INTO AUDIT_T1 VALUES (1)\r\n"
            "GO\r\nCOMMIT TRANSACTION\r\nGO\r\nCREATE TABLE AUDIT_T2 (a int)\r\nGO\r\n",
            "",
            true,
            kAllRows}),
    [](const auto& info) { return std::string(info.param.name); });

struct PassCase {
    const char* name;
    const char* script;
    QStringList rows;   // T afterwards: what one run of each batch in the order of its dependencies leaves
    int failures;       // counted once, however many passes ran
    const char* logged; // written once in the run's log ("" none)
};

void PrintTo(const PassCase& c, std::ostream* os)
{
    *os << c.name;
}

// The passes that find objects made later in the script never apply a statement's work twice: a run that an
// error ended is undone when it may run again, and what still fails after the passes leaves what one run
// leaves.
class ScriptPassesInAStep : public StepTransaction, public ::testing::WithParamInterface<PassCase> {};

TEST_P(ScriptPassesInAStep, LeaveWhatOneRunInDependencyOrderLeavesAndCountEachFailureOnce)
{
    const PassCase& c = GetParam();
    writeScript(c.script);
    runDriver(steps);
    const QString log = driver->Text1();
    EXPECT_EQ(key(), kEnd) << log.toStdString();
    EXPECT_EQ(rowsOfT(), c.rows) << log.toStdString();
    EXPECT_EQ(driver->tally().statementsFailed, c.failures) << log.toStdString();
    if (*c.logged) {
        EXPECT_EQ(log.count(QString::fromUtf8(c.logged)), 1) << log.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScriptPassesInAStep,
    ::testing::Values(
        PassCase{"failing_in_every_pass",
                 "INSERT INTO T (a) VALUES (5)\r\nINSERT INTO T (a) SELECT 7 FROM AUD_NOPE\r\nGO\r\n",
                 {"1", "2", "3", "5"},
                 1,
                 "(208) Invalid object name 'AUD_NOPE'"},
        PassCase{"ended_by_a_conversion_while_a_208_is_left_elsewhere",
                 "INSERT INTO T (a) VALUES (5)\r\nINSERT INTO T (a) VALUES ('x')\r\nGO\r\n"
                 "INSERT INTO AUD_NOPE VALUES (1)\r\nGO\r\n",
                 {"1", "2", "3", "5"},
                 2,
                 "(245)"},
        PassCase{"a_208_a_later_batch_resolves",
                 "INSERT INTO T (a) VALUES (5)\r\nINSERT INTO T (a) SELECT a FROM AUD_LATER\r\nGO\r\n"
                 "CREATE TABLE AUD_LATER (a int)\r\nINSERT INTO AUD_LATER VALUES (6)\r\nGO\r\n",
                 {"1", "2", "3", "5", "6"},
                 0,
                 ""},
        PassCase{"failing_after_updates_and_deletes",
                 "INSERT INTO T (a) VALUES (5)\r\nGO\r\nUPDATE T SET a = a + 10 WHERE a = 5\r\n"
                 "DELETE FROM T WHERE a = 1\r\nINSERT INTO T (a) SELECT a FROM AUD_LATER\r\nGO\r\n"
                 "CREATE TABLE AUD_LATER (a int)\r\nINSERT INTO AUD_LATER VALUES (6)\r\nGO\r\n",
                 {"2", "3", "6", "15"},
                 0,
                 ""},
        PassCase{"its_own_transaction_around_a_failing_batch",
                 "BEGIN TRANSACTION\r\nGO\r\nINSERT INTO T (a) VALUES (5)\r\n"
                 "INSERT INTO T (a) SELECT a FROM AUD_LATER\r\nGO\r\nCOMMIT TRANSACTION\r\nGO\r\n"
                 "CREATE TABLE AUD_LATER (a int)\r\nINSERT INTO AUD_LATER VALUES (6)\r\nGO\r\n",
                 {"1", "2", "3", "5", "6"},
                 0,
                 ""},
        PassCase{"its_own_rollback_inside_a_batch_that_runs_again",
                 "BEGIN TRANSACTION\r\nINSERT INTO T (a) VALUES (8)\r\nROLLBACK\r\n"
                 "INSERT INTO T (a) VALUES (5)\r\nINSERT INTO T (a) SELECT a FROM AUD_LATER\r\nGO\r\n"
                 "CREATE TABLE AUD_LATER (a int)\r\nGO\r\n",
                 {"1", "2", "3", "5"},
                 0,
                 ""}),
    [](const auto& info) { return std::string(info.param.name); });

// What one step's script sets ends with it: the next step's script runs under the session's own settings, so
// a duplicate in its transaction ends only its statement and its INSERT needs no identity value.
TEST_F(RunProtocolDriver, SettingsOneStepsScriptLeftOnDoNotReachTheNextStepsScript)
{
    exec(QStringLiteral("CREATE TABLE TI (id int IDENTITY(1,1) PRIMARY KEY, b int)"));
    exec(QStringLiteral("CREATE TABLE K (a int PRIMARY KEY)"));
    const auto write = [&](const char* name, const QByteArray& text) {
        QFile file(session.programFolder + QString::fromLatin1(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    write("uno.sql", "SET XACT_ABORT ON\r\nSET IDENTITY_INSERT TI ON\r\nSET NOCOUNT OFF\r\nGO\r\n");
    write("dos.sql", "BEGIN TRAN\r\nINSERT INTO K VALUES (10)\r\nINSERT INTO K VALUES (10)\r\n"
                     "INSERT INTO K VALUES (11)\r\nCOMMIT\r\nGO\r\nINSERT INTO TI (b) VALUES (1)\r\nGO\r\n");
    Catalogue c = update::stepsFrom2024();
    c.steps = {step("05/11/2025", "07/11/2025", {script("uno.sql")}),
               step("07/11/2025", kEnd, {script("dos.sql")})};
    runDriver(c);
    EXPECT_EQ(key(), kEnd) << driver->Text1().toStdString();
    ado::Recordset rs;
    ASSERT_TRUE(session.gBaseDatos()
                    .gCnn
                    .Execute(QStringLiteral("SELECT (SELECT COUNT(*) FROM K), (SELECT COUNT(*) FROM TI)"),
                             nullptr, &rs)
                    .ok());
    EXPECT_EQ(rs.value(0).toInt(), 2) << driver->Text1().toStdString();
    EXPECT_EQ(rs.value(1).toInt(), 1) << driver->Text1().toStdString();
    EXPECT_EQ(driver->tally().statementsFailed, 1) << driver->Text1().toStdString(); // the duplicate
}

// What a SQL Server reports: a batch that ended the transaction there leaves @@TRANCOUNT at 0.
class TranCountServer : public dbaccess::ConnectionLink {
public:
    ado::Status execute(ado::Connection& cnn, const QString& sql, qint64* recordsAffected,
                        ado::Recordset* result) override
    {
        if (sql.contains(QLatin1String("sp_fin_de_transaccion"))) {
            ended = true;
            return {};
        }
        if (sql.trimmed() == QLatin1String("SELECT @@TRANCOUNT")) {
            ++probes;
            if (ended)
                return ConnectionLink::execute(cnn, QStringLiteral("SELECT 0"), recordsAffected, result);
        }
        return ConnectionLink::execute(cnn, sql, recordsAffected, result);
    }
    bool ended = false;
    int probes = 0;
};

TEST_F(StepTransaction, OnSqlServerATranCountBelowTheStepsStopsItTheSameWay)
{
    writeScript("CREATE TABLE AUDIT_T1 (a int)\r\nGO\r\nEXEC sp_fin_de_transaccion\r\nGO\r\n"
                "CREATE TABLE AUDIT_T2 (a int)\r\nGO\r\n");
    TranCountServer server;
    session.gBaseDatos().setLink(&server);
    driver = std::make_unique<update::UpdateDriver>(session);
    driver->driverSteps = &steps;
    driver->transactionByTranCount = true;
    const int status = driver->VerificaCampos();
    session.gBaseDatos().setLink(nullptr);
    EXPECT_TRUE(server.ended);
    EXPECT_GT(server.probes, 1);
    EXPECT_EQ(status, update::kExitRunStopped) << driver->Text1().toStdString();
    EXPECT_EQ(key(), QStringLiteral("05/11/2025"));
    EXPECT_TRUE(
        driver->Text1().contains(QStringLiteral("La transaccion del paso 05/11/2025 termino en el script "
                                                "TareasAutomaticas.sql (EXEC sp_fin_de_transaccion)")))
        << driver->Text1().toStdString();
    EXPECT_FALSE(table("AUDIT_T2"));
    // Here the transaction was still open underneath: the stop rolled it back.
    EXPECT_FALSE(table("AUDIT_T1"));
    EXPECT_TRUE(rowsOfT().isEmpty());
}

// The real step 05/09/2026 with a vendor's script that guards with @@TRANCOUNT after a failure: the run goes
// on past it (it used to stop there with the key kept), the script's earlier work stays and the failure is
// counted.
TEST_F(StepTransaction, TheScriptOfStep05092026ThatGuardsWithTranCountAfterAFailureLetsTheRunGoOn)
{
    exec(QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = '05/09/2026' WHERE CLAVE = 'FECHAUPDATE'"));
    writeScript("CREATE TABLE AUDIT_T1 (a int)\r\nGO\r\nINSERT INTO NADA VALUES (1)\r\nGO\r\n"
                "IF @@TRANCOUNT > 0 ROLLBACK\r\nGO\r\nBEGIN TRANSACTION\r\nINSERT INTO T (a) VALUES (9)\r\n"
                "ROLLBACK\r\nGO\r\nCREATE TABLE AUDIT_T2 (a int)\r\nGO\r\n");
    const Catalogue real = update::stepsFrom2024();
    EXPECT_EQ(runDriver(real), update::kExitRunWithFailures) << driver->Text1().toStdString();
    EXPECT_NE(key(), QStringLiteral("05/09/2026"));
    EXPECT_GE(driver->tally().statementsFailed, 1);
    EXPECT_TRUE(driver->Text1().contains(QStringLiteral("Error en el paso 05/09/2026: script TareasAutomaticas.sql")))
        << driver->Text1().toStdString();
    EXPECT_TRUE(table("AUDIT_T1"));
    EXPECT_TRUE(table("AUDIT_T2"));
    EXPECT_TRUE(rowsOfT().isEmpty());
}

// The real step 05/09/2026 with a vendor's script whose batches meet the errors SQL Server lets a batch go on
// after, one that ends its batch and two that do not compile: the run goes to the end key, the statements
// after an error that ends only itself ran once (their batches are never run again), and the batches with a
// syntax error left nothing in any of the passes the missing table brings.
TEST_F(StepTransaction, TheScriptOfStep05092026RunsItsBatchesAsSqlServerDoes)
{
    exec(QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = '05/09/2026' WHERE CLAVE = 'FECHAUPDATE'"));
    writeScript("DROP VIEW v_que_no_existe\r\nCREATE TABLE AUDIT_T1 (a int)\r\nINSERT INTO T (a) VALUES "
                "(10)\r\nGO\r\n"
                "RAISERROR('aviso', 16, 1)\r\nINSERT INTO T (a) VALUES (11)\r\nGO\r\n"
                "CREATE TABLE T (a int)\r\nSAVE TRANSACTION s\r\nINSERT INTO T (a) VALUES (12)\r\nGO\r\n"
                "INSERT INTO T (a) VALUES (60)\r\nSELEC 1\r\nGO\r\n"
                "INSERT INTO T (a) VALUES (61); SELECT (1\r\nGO\r\n"
                "INSERT INTO NADA VALUES (1)\r\nGO\r\n"
                "CREATE TABLE AUDIT_T2 (a int) ON [PRIMARY]\r\nINSERT INTO AUDIT_T2 VALUES (1)\r\n"
                "INSERT INTO T (a) SELECT a + 12 FROM AUDIT_T2\r\nGO\r\n");
    const Catalogue real = update::stepsFrom2024();
    EXPECT_EQ(runDriver(real), update::kExitRunWithFailures) << driver->Text1().toStdString();
    EXPECT_NE(key(), QStringLiteral("05/09/2026"));
    EXPECT_GE(driver->tally().statementsFailed, 1);
    EXPECT_TRUE(table("AUDIT_T1"));
    EXPECT_TRUE(table("AUDIT_T2"));
    EXPECT_EQ(rowsOfT(), (QStringList{"10", "11", "12", "13"})) << driver->Text1().toStdString();
}
