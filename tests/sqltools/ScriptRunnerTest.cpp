#include "RecordingServer.h"
#include "SqlFixture.h"

#include "sqltools/Progress.h"
#include "sqltools/ScriptRunner.h"

#include <QFileInfo>
#include <QWidget>

using platform::InputAnswer;
using sqltools::RunnerOptions;
using sqltools::ScriptRunner;

namespace {
const QDateTime kNow(QDate(2025, 3, 9), QTime(9, 5, 7));
const QString kStars(112, '*');
} // namespace

class ScriptRunnerTest : public SqlTest {
protected:
    // Runs a script on the main database in batch mode; returns the drop permission as it came back.
    bool run(const QByteArray& bytes, const QString& filtro = {}, bool permiteDrop = false,
             const QString& name = QStringLiteral("script.sql"))
    {
        runner.Ejecutar(script(name, bytes), nullptr, filtro, permiteDrop, false);
        return permiteDrop;
    }

    qint64 count(const QString& table)
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toLongLong();
    }
    bool exists(const QString& table) { return db().ExisteTablaDB(table); }

    void SetUp() override
    {
        SqlTest::SetUp();
        runner.setClock([] { return kNow; });
    }

    ScriptRunner runner{session, db()};
};

TEST_F(ScriptRunnerTest, ObjectCreatedLaterInTheFileIsUsedOnALaterPassWithoutDuplicatingRows)
{
    run("CREATE TABLE T1 (a int)\r\nGO\r\n"
        "INSERT INTO T1 (a) VALUES (1)\r\nGO\r\n"
        "INSERT INTO T2 (a) SELECT a FROM T1\r\nGO\r\n"
        "CREATE TABLE T2 (a int)\r\nGO\r\n");
    EXPECT_EQ(count("T1"), 1);
    EXPECT_EQ(count("T2"), 1);
    EXPECT_FALSE(runner.loggedErrors());
    EXPECT_EQ(runner.errorFilePath(), env["TEMP"] + "/Script957.TXT");
    // A script that runs clean leaves no empty error file.
    EXPECT_FALSE(QFileInfo::exists(runner.errorFilePath()));
}

TEST_F(ScriptRunnerTest, SyntaxErrorIsWrittenInTheRecordLayoutAndAnnounced)
{
    ts.op.expectNotice("Se detectaron errores, consulte el archivo");
    run("SELECT 1 FROM\r\n");
    const QString text = readFile(runner.errorFilePath());
    const QStringList lines = text.split("\r\n");
    ASSERT_GE(lines.size(), 7) << text.toStdString();
    EXPECT_EQ(lines[0], kStars);
    EXPECT_EQ(lines[1], "09/03/2025 - 09:05:07");
    EXPECT_TRUE(lines[2].startsWith("  Error 102 ")) << lines[2].toStdString();
    EXPECT_EQ(lines[3], kStars);
    EXPECT_EQ(lines[4], "SELECT 1 FROM");
    EXPECT_EQ(lines[5], "");
    EXPECT_EQ(lines[6], kStars);
    EXPECT_EQ(ts.launcher.opened, QStringList{runner.errorFilePath()});
}

TEST_F(ScriptRunnerTest, AutomaticModeWritesTheFileButNeitherAnnouncesNorOpensIt)
{
    session.gParametroAdicional = "automatica";
    run("SELEC 1\r\n");
    EXPECT_TRUE(runner.loggedErrors());
    EXPECT_TRUE(readFile(runner.errorFilePath()).contains("SELEC 1"));
    EXPECT_TRUE(ts.launcher.opened.isEmpty());
}

TEST_F(ScriptRunnerTest, RefusedDropCodeRunsNoBatch)
{
    ts.op.expectInput("Ingresa la Clave para permitir", InputAnswer::value("nope"));
    ts.op.expectNotice("OPERACION ABORTADA!!!");
    EXPECT_FALSE(run("CREATE TABLE A1 (a int)\r\nGO\r\nDROP TABLE A1\r\nGO\r\n"));
    EXPECT_FALSE(exists("A1"));
    EXPECT_EQ(runner.executedStatements(), 0);
}

TEST_F(ScriptRunnerTest, SupervisorCodeIsAskedOnceAndHandedBack)
{
    ts.op.expectInput("DROP TABLE A1", InputAnswer::value("druv@"));
    EXPECT_TRUE(
        run("CREATE TABLE A1 (a int)\r\nGO\r\nDROP TABLE A1\r\nGO\r\nCREATE TABLE A2 (a int)\r\nGO\r\n"
            "truncate table A2\r\n"));
    EXPECT_FALSE(exists("A1"));
    EXPECT_TRUE(exists("A2"));
    // The typed code never reaches a log.
    for (const QString& p : ts.op.prompts())
        EXPECT_FALSE(p.contains("druv@", Qt::CaseInsensitive)) << p.toStdString();
}

TEST_F(ScriptRunnerTest, SupervisorCodeComesFromTheSettings)
{
    ts.settings.set("Security", "SupervisorCode", "otra");
    db().EjecutaConsultaSQL(QStringLiteral("CREATE TABLE X (a int)"));
    ts.op.expectInput("", InputAnswer::value("DRUV@"));
    ts.op.expectNotice("OPERACION ABORTADA");
    EXPECT_FALSE(run("DROP TABLE X\r\n"));
    EXPECT_TRUE(exists("X"));
    ts.op.expectInput("", InputAnswer::value("OTRA"));
    EXPECT_TRUE(run("DROP TABLE X\r\n"));
    EXPECT_FALSE(exists("X"));
}

TEST_F(ScriptRunnerTest, PlaceholdersAreReplaced)
{
    run("CREATE TABLE P (d varchar(40), n varchar(40), y varchar(40))\r\nGO\r\n"
        "INSERT INTO P VALUES ('<date>', '<DATABASE>', '<DATE+YEAR>')\r\n");
    EXPECT_EQ(scalar("SELECT d FROM P").toString(), "09/03/2025");
    EXPECT_EQ(scalar("SELECT n FROM P").toString(), "EMPRESA");
    EXPECT_EQ(scalar("SELECT y FROM P").toString(), "01/03/2026");
}

TEST_F(ScriptRunnerTest, FiltroRunsOnlyMatchingBatches)
{
    run("CREATE TABLE F1 (a int)\r\nGO\r\nCREATE TABLE F2 (a int)\r\nGO\r\n", "table f2");
    EXPECT_FALSE(exists("F1"));
    EXPECT_TRUE(exists("F2"));
}

TEST_F(ScriptRunnerTest, LinuxAndUtf16FilesRunBatchByBatch)
{
    run("CREATE TABLE U1 (a varchar(10))\nGO\nINSERT INTO U1 VALUES ('\xC3\xB1')\nGO\n");
    EXPECT_EQ(scalar("SELECT a FROM U1").toString(), QString::fromUtf8("ñ"));

    const QString utf16 = QString::fromUtf8("CREATE TABLE U2 (a int)\r\nGO\r\nINSERT INTO U2 VALUES (7)\r\n");
    QByteArray bytes("\xFF\xFE");
    bytes.append(reinterpret_cast<const char*>(utf16.utf16()), utf16.size() * 2);
    run(bytes);
    EXPECT_EQ(scalar("SELECT a FROM U2").toInt(), 7);
}

TEST_F(ScriptRunnerTest, MissingScriptGoesToTheErrorReporterNamingTheFile)
{
    ts.op.expectMessage("No se encontró el archivo " + ts.dir().file("nada.sql"), platform::Abort);
    bool drop = false;
    const QString path = ts.dir().file("nada.sql");
    runner.Ejecutar(path, nullptr, {}, drop, false);
    EXPECT_EQ(runner.executedStatements(), 0);
    // Nothing was written to it, so it was not made.
    EXPECT_FALSE(runner.errorFilePath().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(runner.errorFilePath()));
}

TEST_F(ScriptRunnerTest, EmptyPathDoesNothing)
{
    bool drop = false;
    runner.Ejecutar({}, nullptr, {}, drop, false);
    EXPECT_TRUE(runner.errorFilePath().isEmpty());
}

TEST_F(ScriptRunnerTest, AccountsViewScriptGetsThePlainView)
{
    db().EjecutaConsultaSQL(
        QStringLiteral("CREATE TABLE TA_CONFIGURACION (CLAVE varchar(50), GRUPO varchar(50), "
                       "VALOR varchar(255), VALORAUX varchar(255), PoliticaNegocio bit)"));
    run("CREATE TABLE MA_CUENTAS (CODIGO varchar(10))\r\nGO\r\n"
        "CREATE VIEW dbo.SS_MA_CUENTAS AS SELECT CODIGO AS X FROM MA_CUENTAS\r\nGO\r\n"
        "INSERT INTO MA_CUENTAS VALUES ('1')\r\n",
        {}, false, "VISTAS.sql");
    EXPECT_EQ(scalar("SELECT CODIGO FROM SS_MA_CUENTAS").toString(), "1");
}

TEST_F(ScriptRunnerTest, OneStatementPerLineMode)
{
    bool drop = true;
    runner.Ejecutar(script("l1.sql", "CREATE TABLE L (a varchar(20),\r\n b int)\r\ngo\r\n"), nullptr, {},
                    drop, true);
    runner.Ejecutar(script("l2.sql", "xx INSERT INTO L VALUES ('uno', 1)\r\n"
                                     "INSERT INTO L VALUES ('<DATABASE>', 2)\r\n"),
                    nullptr, {}, drop, true);
    EXPECT_EQ(count("L"), 2);
    EXPECT_EQ(scalar("SELECT a FROM L WHERE b = 2").toString(), "EMPRESA");

    ts.op.expectMessage("Ocurrio el siguiente error", platform::No);
    runner.Ejecutar(script("l3.sql", "INSERT INTO NOPE VALUES (1)\r\nINSERT INTO NOPE VALUES (2)\r\n"),
                    nullptr, {}, drop, true);
    EXPECT_FALSE(runner.loggedErrors());
}

TEST_F(ScriptRunnerTest, ProgressShowsInThePicStatusBox)
{
    QWidget form;
    auto* box = new sqltools::StatusBox(&form);
    box->resize(300, 20);
    form.show();
    bool drop = false;
    runner.Ejecutar(script("p.sql", "CREATE TABLE PR (a int)\r\nGO\r\nSELECT 1\r\n"), &form, {}, drop, false);
    EXPECT_EQ(box->face().caption, "Ciclo: 1(1 de 1) 1%");
}

TEST_F(ScriptRunnerTest, StatisticsRunnerUsesItsOwnDatabaseAndSkipsCommentLines)
{
    openDatabase(session.gBaseEstadisticas(), "BQ_ESTADISTICAS");
    bool drop = false;
    Sorvalt::Ejecutar(session,
                      script("bq.sql", "-- drop table viejo\r\nCREATE TABLE S1 (n varchar(30))\r\nGO\r\n"
                                       "INSERT INTO S1 VALUES ('<DATABASE>')\r\n"),
                      nullptr, {}, drop, false);
    EXPECT_EQ(scalar("SELECT n FROM S1", &session.gBaseEstadisticas()).toString(), "BQ_ESTADISTICAS");
    EXPECT_FALSE(exists("S1"));
}

TEST_F(ScriptRunnerTest, BatchesThatStillFailAfterTheLastPassAreListedQuietErrorsIncluded)
{
    session.gParametroAdicional = "Automatica";
    run("CREATE TABLE F1 (a int)\r\nGO\r\n"
        "INSERT INTO NOWHERE (a) VALUES (1)\r\nGO\r\n" // 208 in every pass: quiet, never in the file
        "SELEC 1\r\nGO\r\n"
        "INSERT INTO F1 (a) SELECT a FROM F2\r\nGO\r\n" // works once F2 exists
        "CREATE TABLE F2 (a int)\r\nGO\r\n");
    const auto& failures = runner.failures();
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].native, 208);
    EXPECT_TRUE(failures[0].statement.contains("NOWHERE"));
    EXPECT_FALSE(failures[0].unwritable);
    // a batch that begins with an unknown name calls it as a procedure
    EXPECT_EQ(failures[1].native, 2812);
    EXPECT_TRUE(failures[1].statement.contains("SELEC 1"));
    EXPECT_FALSE(readFile(runner.errorFilePath()).contains("NOWHERE"));

    // A run without failures lists none.
    run("CREATE TABLE F3 (a int)\r\n");
    EXPECT_TRUE(runner.failures().empty());
}

// A batch goes on past a statement that ended only itself, as on SQL Server: each failed statement is
// reported with its number and text, and the batch, having run to its end, is not run again in a later pass.
TEST_F(ScriptRunnerTest, EveryStatementThatFailedInABatchThatWentOnIsReportedAndTheBatchRunsOnce)
{
    session.gParametroAdicional = "Automatica";
    run("CREATE TABLE K1 (a int NOT NULL PRIMARY KEY)\r\nCREATE TABLE K2 (a int)\r\nGO\r\n"
        "INSERT INTO K1 (a) VALUES (1)\r\nINSERT INTO K1 (a) VALUES (1)\r\nINSERT INTO K1 (a) VALUES "
        "(NULL)\r\n"
        "IF @@ERROR <> 0 INSERT INTO K2 (a) VALUES (7)\r\nINSERT INTO K2 (a) VALUES (8)\r\nGO\r\n"
        "INSERT INTO K2 (a) SELECT a FROM K3\r\nGO\r\n" // 208 in the first pass: a second pass runs
        "CREATE TABLE K3 (a int)\r\nGO\r\n");
    const auto& failures = runner.failures();
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].native, 2627);
    EXPECT_EQ(failures[1].native, 515);
    EXPECT_TRUE(failures[1].statement.contains("INSERT INTO K2 (a) VALUES (8)"));
    EXPECT_EQ(count("K1"), 1);
    EXPECT_EQ(count("K2"), 2); // 7 and 8, once
    const QString file = readFile(runner.errorFilePath());
    EXPECT_EQ(file.count("Error 2627"), 1) << file.toStdString();
    EXPECT_EQ(file.count("Error 515"), 1) << file.toStdString();
}

namespace {

// A SQL Server whose login speaks us_english: it answers the runner's question for the session's language.
class EnglishServer : public RecordingServer {
public:
    ado::Status execute(ado::Connection& cnn, const QString& sql, qint64* recordsAffected,
                        ado::Recordset* result) override
    {
        if (result && sql.contains(QLatin1String("@@LANGUAGE")))
            result->openDetached(
                {{QStringLiteral("language")}, {QStringLiteral("datefirst"), ado::adInteger}},
                {{QStringLiteral("us_english"), 7}});
        return RecordingServer::execute(cnn, sql, recordsAffected, result);
    }
};

} // namespace

// On SQL Server a script's SET DATEFORMAT would outlive it on the connection: the runner puts the login's
// language (and with it its date order) and first weekday back once the script ends, and leaves a script that
// names none of them alone.
TEST_F(ScriptRunnerTest, AScriptsDateOrderEndsWithItOnTheServer)
{
    EnglishServer server;
    db().setLink(&server);
    run("SET DATEFORMAT ymd\r\nGO\r\nINSERT INTO T1 VALUES ('2000/12/31')\r\nGO\r\n");
    const QStringList withOrder = server.statements;
    server.statements.clear();
    run("INSERT INTO T1 VALUES ('31/12/2000')\r\nGO\r\n");
    db().setLink(nullptr);
    ASSERT_GE(withOrder.size(), 3);
    EXPECT_EQ(withOrder.first(), "SELECT @@LANGUAGE, @@DATEFIRST");
    EXPECT_EQ(withOrder.last(), "SET LANGUAGE N'us_english'; SET DATEFIRST 7");
    EXPECT_FALSE(server.statements.join('\n').contains("LANGUAGE"))
        << server.statements.join('\n').toStdString();
}

namespace {

// A SQL Server as the runner's guard and settings see it: no transaction open before a batch, its own one
// level after, the login's SET options; AUD_LATER missing until a batch makes it.
class GuardedServer : public RecordingServer {
public:
    ado::Status execute(ado::Connection& cnn, const QString& sql, qint64* recordsAffected,
                        ado::Recordset* result) override
    {
        answerGuardQuery(sql, result);
        made = made || sql.contains(QLatin1String("CREATE TABLE AUD_LATER"));
        const ado::Status st = RecordingServer::execute(cnn, sql, recordsAffected, nullptr);
        if (made || !sql.contains(QLatin1String("FROM AUD_LATER")))
            return st;
        ado::Error e;
        e.Number = ado::errnum::CommandText;
        e.NativeError = 208;
        e.Description = QStringLiteral("Invalid object name 'AUD_LATER'.");
        cnn.Errors().replace({e});
        return ado::Status(e);
    }

    // The statements as the guard and the batches: begin, insert, create, rollback, commit.
    QStringList steps() const
    {
        QStringList out;
        for (const QString& s : statements) {
            if (s.startsWith(QLatin1String("SELECT @@TRANCOUNT;")))
                out << "begin";
            else if (s.startsWith(QLatin1String("ROLLBACK TRANSACTION")))
                out << "rollback";
            else if (s.startsWith(QLatin1String("COMMIT TRANSACTION")))
                out << "commit";
            else if (s.contains(QLatin1String("INSERT INTO T")))
                out << "insert";
            else if (s.contains(QLatin1String("CREATE TABLE AUD_LATER")))
                out << "create";
        }
        return out;
    }

    bool made = false;
};

} // namespace

// On SQL Server each run of a batch that may run again is a transaction of the runner's: the run that met the
// missing table is rolled back before the next pass runs the batch again, so its INSERT is applied once.
TEST_F(ScriptRunnerTest, OnSqlServerARunThatFailsIsRolledBackBeforeItRunsAgain)
{
    session.gParametroAdicional = "Automatica";
    db().gCnn.Close();
    GuardedServer server;
    db().setLink(&server);
    run("INSERT INTO T (a) VALUES (5)\r\nINSERT INTO T (a) SELECT a FROM AUD_LATER\r\nGO\r\n"
        "CREATE TABLE AUD_LATER (a int)\r\nGO\r\n");
    db().setLink(nullptr);
    EXPECT_EQ(server.steps(), (QStringList{"begin", "insert", "rollback", "begin", "create", "commit",
                                           "begin", "insert", "commit"}))
        << server.statements.join('\n').toStdString();
    EXPECT_TRUE(runner.failures().empty());
}

// On SQL Server what a script sets is set back when it ends: the login's options as @@OPTIONS and the session
// told them before it, no row limit, and IDENTITY_INSERT off for the tables it named.
TEST_F(ScriptRunnerTest, OnSqlServerTheSettingsAScriptChangedAreSetBackWhenItEnds)
{
    session.gParametroAdicional = "Automatica";
    db().gCnn.Close();
    GuardedServer server;
    db().setLink(&server);
    run("SET XACT_ABORT ON\r\nSET ROWCOUNT 1\r\nGO\r\nSET IDENTITY_INSERT dbo.T ON\r\nGO\r\n");
    db().setLink(nullptr);
    const QStringList& sent = server.statements;
    ASSERT_GE(sent.size(), 3);
    EXPECT_TRUE(sent.first().startsWith("SELECT @@OPTIONS")) << sent.first().toStdString();
    EXPECT_EQ(sent[sent.size() - 2], "SET IDENTITY_INSERT dbo.T OFF");
    const QString back = sent.last();
    for (const char* setting :
         {"SET XACT_ABORT OFF", "SET NOCOUNT OFF", "SET ANSI_WARNINGS ON", "SET ANSI_NULLS ON",
          "SET QUOTED_IDENTIFIER ON", "SET CONCAT_NULL_YIELDS_NULL ON", "SET ARITHABORT ON", "SET ROWCOUNT 0",
          "SET LOCK_TIMEOUT -1", "SET TEXTSIZE 2147483647", "SET TRANSACTION ISOLATION LEVEL READ COMMITTED",
          "SET DEADLOCK_PRIORITY 0"})
        EXPECT_TRUE(back.contains(QLatin1String(setting))) << setting << " in " << back.toStdString();
}

// Each batch reaches the server as its lines make it (blank lines left out, every line ended by CRLF),
// however the runner holds it: a script mostly of one batch, a file with LF line ends, a batch that runs
// again.
TEST_F(ScriptRunnerTest, EachBatchIsSentAsItsLinesMakeIt)
{
    QByteArray data;
    for (int i = 0; i < 40; ++i)
        data += "INSERT INTO D (a) VALUES (" + QByteArray::number(i) + ")\r\n";
    const QString big = QString::fromLatin1(data);
    struct Case {
        const char* name;
        QByteArray script;
        QStringList batches;
    };
    const Case cases[] = {
        {"blank_lines",
         "CREATE TABLE A (a int)\r\nGO\r\nINSERT 1\r\n\r\n  \r\nINSERT 2\r\n",
         {"CREATE TABLE A (a int)\r\n", "INSERT 1\r\nINSERT 2\r\n"}},
        {"lf_line_ends", "X 1\nX 2\nGO\nX 3", {"X 1\r\nX 2\r\n", "X 3\r\n"}},
        {"mostly_one_batch",
         "CREATE TABLE D (a int)\r\nGO\r\n" + data + "GO\r\nSELECT 9\r\n",
         {"CREATE TABLE D (a int)\r\n", big, "SELECT 9\r\n"}},
        {"one_batch_without_a_last_line_end", data + "SELECT 9", {big + "SELECT 9\r\n"}},
        {"one_batch_retried",
         "CREATE TABLE D (a int)\r\nGO\r\n" + data + "INSERT INTO D SELECT 1 FROM NOPE\r\n",
         {"CREATE TABLE D (a int)\r\n", big + "INSERT INTO D SELECT 1 FROM NOPE\r\n"}},
    };
    session.gParametroAdicional = "Automatica";
    db().gCnn.Close();
    for (const Case& c : cases) {
        RecordingServer server;
        server.failWhen("NOPE", 208);
        db().setLink(&server);
        run(c.script);
        db().setLink(nullptr);
        // the runner's own statements (settings, guards) left out; a batch that failed ran in every pass
        QStringList sent;
        for (const QString& s : server.statements)
            if (c.batches.contains(s) && !sent.contains(s))
                sent << s;
        EXPECT_EQ(sent, c.batches) << c.name;
    }
}
