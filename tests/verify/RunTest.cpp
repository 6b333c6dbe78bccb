/*
 * Tests the verification run by swapping every piece of work for a recorder that appends one text
 * line to `calls`, then comparing that list with the expected order of steps and of the status box
 * showing and hiding. `recorders` builds the seams, `run` wraps a fresh `VerificationRun` with a
 * callback that records "show" and "hide", and `defaults` fills the four script paths from the
 * program folder. Before each run a test sets `tableResult` and `scriptEnds` to choose how steps
 * end, and queues on `ts.op` the prompts it expects along with the answer to each one.
 */
#include "sqltools/SqlFixture.h"

#include "sqltools/ScriptRunner.h"
#include "verify/VerificationRun.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

using verify::VerificationOptions;
using verify::VerificationRun;

namespace {

// Renders a flag as "1" or "0" so the drop and line-mode arguments read compactly inside a
// recorded script line.
QString yesNo(bool b)
{
    return b ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

// A run whose every piece of work is recorded instead of done.
class RunTest : public SqlTest {
protected:
    // The script recorder joins path, filter, drop flag and line mode with '|'. For example,
    // "script /f/Completo.sql|CREATE TRIGGER|0|0" is Completo.sql run with the CREATE TRIGGER
    // filter, no drop and no line mode. An empty filter shows as two adjacent bars.
    verify::VerificationSeams recorders()
    {
        verify::VerificationSeams s;
        s.runScript = [this](const QString& path, QWidget*, const QString& filter, bool& drop,
                             bool lineMode) {
            calls << QStringLiteral("script %1|%2|%3|%4").arg(path, filter, yesNo(drop), yesNo(lineMode));
            // The end is looked up by file name alone, not the full path, so scripts in different
            // folders that share a name get the same end; any name not in the table ends as Ran.
            return scriptEnds.value(QFileInfo(path).fileName(), verify::StepEnd::Ran);
        };
        s.createIndexes = [this] { calls << QStringLiteral("indexes"); };
        s.createTable = [this] {
            calls << QStringLiteral("table");
            // Unless a test sets a failure first, this is a default-constructed status, which the
            // run treats as success.
            return tableResult;
        };
        s.checkFields = [this] {
            calls << QStringLiteral("fields");
            // The fields step always succeeds here; no test makes it fail.
            return verify::StepEnd::Ran;
        };
        return s;
    }

    // Passes no parent window, and records "show" or "hide" each time the run reports its status
    // box appearing or disappearing, so the box's timing is checked along with the steps.
    VerificationRun::Outcome run(const VerificationOptions& o)
    {
        // The seams are rebuilt for every run, and each lambda captures `this`, so all of them
        // write into the same `calls` list that the test reads afterwards.
        VerificationRun r(session, recorders());
        return r.run(o, nullptr, [this](bool shown) {
            calls << (shown ? QStringLiteral("show") : QStringLiteral("hide"));
        });
    }

    QString folder() const { return session.programFolder; }

    // Each file name is joined to the program folder with no separator in between, so the folder
    // string must already end with one.
    VerificationOptions defaults() const
    {
        VerificationOptions o;
        o.vistas = folder() + QStringLiteral("vistas.sql");
        o.stores = folder() + QStringLiteral("Stores.sql");
        o.menu = folder() + QStringLiteral("Menujr.sql");
        o.completo = folder() + QStringLiteral("Completo.sql");
        return o;
    }

    // Every seam and the show/hide callback append here; a test running more than once must clear
    // it between runs.
    QStringList calls;
    ado::Status tableResult;
    QHash<QString, verify::StepEnd> scriptEnds; // by file name; Ran when not listed
};

// Each case ticks some options on top of the defaults and expects a Finished run with exactly the
// listed calls. The "everything" case fixes the full order: table and fields before the box shows,
// then views, triggers, procedures, menu, indexes, the complete script, the trigger drop, and last
// the operator's own file with drop and line mode both set.
TEST_F(RunTest, TickedBoxesRunTheirStepsInTheFixedOrder)
{
    struct Case {
        const char* name;
        std::function<void(VerificationOptions&)> tick;
        QStringList expected; // "%F" stands for the program folder
    };
    const QList<Case> cases{
        {"nothing_ticked", [](VerificationOptions&) {}, {QStringLiteral("show"), QStringLiteral("hide")}},
        {"only_triggers",
         [](VerificationOptions& o) { o.disparadores = true; },
         {QStringLiteral("show"), QStringLiteral("script %FCompleto.sql|CREATE TRIGGER|0|0"),
          QStringLiteral("hide")}},
        {"everything",
         [](VerificationOptions& o) {
             // The chained assignment sets all ten step flags to true at once.
             o.tablas = o.campos = o.vistasOn = o.disparadores = o.procesos = o.menuOn = o.completoOn =
                 o.indices = o.desactivarTrigger = o.archivoOn = true;
             o.archivo = QStringLiteral("/datos/propio.sql");
         },
         {QStringLiteral("table"), QStringLiteral("fields"), QStringLiteral("show"),
          QStringLiteral("script %Fvistas.sql||0|0"),
          QStringLiteral("script %FCompleto.sql|CREATE TRIGGER|0|0"),
          QStringLiteral("script %FStores.sql||0|0"), QStringLiteral("script %FMenujr.sql||0|0"),
          QStringLiteral("indexes"), QStringLiteral("script %FCompleto.sql||0|0"),
          QStringLiteral("script %FCOMPLETODROP.SQL|drop trigger|0|0"),
          QStringLiteral("script /datos/propio.sql||1|1"), QStringLiteral("hide")}},
        {"drop_without_complete_script",
         [](VerificationOptions& o) { o.desactivarTrigger = true; },
         {QStringLiteral("show"), QStringLiteral("script %FCOMPLETODROP.SQL|drop trigger|0|0"),
          QStringLiteral("hide")}},
        {"drop_of_another_file_runs_it_unchanged",
         [](VerificationOptions& o) {
             // When the complete script is not the default Completo.sql, the drop step runs that
             // file itself with the "drop trigger" filter instead of COMPLETODROP.SQL.
             o.desactivarTrigger = true;
             o.completo = QStringLiteral("/otra/Objetos.sql");
         },
         {QStringLiteral("show"), QStringLiteral("script /otra/Objetos.sql|drop trigger|0|0"),
          QStringLiteral("hide")}},
        {"empty_custom_file_reaches_the_runner_empty",
         [](VerificationOptions& o) { o.archivoOn = true; },
         {QStringLiteral("show"), QStringLiteral("script ||1|1"), QStringLiteral("hide")}},
        {"tables_and_fields_come_before_the_box_shows",
         [](VerificationOptions& o) { o.tablas = o.campos = true; },
         {QStringLiteral("table"), QStringLiteral("fields"), QStringLiteral("show"), QStringLiteral("hide")}},
    };
    for (const Case& c : cases) {
        // The fixture lives across cases, so calls left over from the previous case must go before
        // this one runs.
        calls.clear();
        VerificationOptions o = defaults();
        c.tick(o);
        // Every case that finishes ends on the "PROCESO FINALIZADO" notice, and the test answers
        // it with OK.
        ts.op.expectMessage(QStringLiteral("PROCESO FINALIZADO"), platform::OK);
        EXPECT_EQ(run(o), VerificationRun::Outcome::Finished) << c.name;
        QStringList expected;
        for (const QString& e : c.expected)
            expected << QString(e).replace(QStringLiteral("%F"), folder());
        EXPECT_EQ(calls, expected) << c.name;
    }
}

// The files on disk have a different case from the default names vistas.sql and COMPLETODROP.SQL.
// The recorded paths show that the run passes on the file's real name as found in the folder.
TEST_F(RunTest, ScriptNamesResolveInTheirFolderWhateverTheCase)
{
    script(QStringLiteral("completodrop.sql"), "DROP TRIGGER x\r\n");
    script(QStringLiteral("VISTAS.SQL"), "SELECT 1\r\n");
    VerificationOptions o = defaults();
    o.desactivarTrigger = o.vistasOn = true;
    ts.op.expectMessage(QStringLiteral("PROCESO FINALIZADO"), platform::OK);
    run(o);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("show"),
                                  QStringLiteral("script ") + folder() + QStringLiteral("VISTAS.SQL||0|0"),
                                  QStringLiteral("script ") + folder() +
                                      QStringLiteral("completodrop.sql|drop trigger|0|0"),
                                  QStringLiteral("hide")}));
}

// The timeout is read inside the table step, while the run is in progress. It must be 0 there and
// back to 700 afterwards, both after a run that finishes and after one aborted at that same step.
TEST_F(RunTest, CommandTimeoutIsLiftedForTheRunAndRestoredHoweverItEnds)
{
    db().gCnn.setCommandTimeout(700);
    int inside = -1;
    verify::VerificationSeams s = recorders();
    s.createTable = [&] {
        inside = db().gCnn.CommandTimeout();
        return tableResult;
    };
    VerificationOptions o = defaults();
    o.tablas = true;

    ts.op.expectMessage(QStringLiteral("PROCESO FINALIZADO"), platform::OK);
    EXPECT_EQ(VerificationRun(session, s).run(o, nullptr), VerificationRun::Outcome::Finished);
    EXPECT_EQ(inside, 0);
    EXPECT_EQ(db().gCnn.CommandTimeout(), 700);

    // A failing table step asked about: Abort ends the run without its end notice, saying where it stopped.
    tableResult = ado::Status::fail(2714, QStringLiteral("There is already an object named V_TA_Percepcion"),
                                    QStringLiteral("Microsoft OLE DB Provider for SQL Server"));
    inside = -1;
    // Answering Abort to the table error ends the run. Only the abort notice follows, naming
    // Tablas.
    ts.op.expectError(QStringLiteral("There is already an object"), platform::Abort);
    ts.op.expectMessage(QStringLiteral("El proceso fue abortado en: Tablas."), platform::OK);
    EXPECT_EQ(VerificationRun(session, s).run(o, nullptr), VerificationRun::Outcome::Aborted);
    EXPECT_EQ(inside, 0);
    EXPECT_EQ(db().gCnn.CommandTimeout(), 700);
}

// Retry calls the table step again, which is why "table" appears twice. Ignore then lets fields
// and the rest go ahead, yet the outcome stays Failed.
TEST_F(RunTest, FailingTableStepIsRetriedOrPassedOver)
{
    tableResult = ado::Status::fail(2714, QStringLiteral("exists"), QStringLiteral("x"));
    VerificationOptions o = defaults();
    o.tablas = o.campos = true;
    ts.op.expectError(QStringLiteral("exists"), platform::Retry);
    ts.op.expectError(QStringLiteral("exists"), platform::Ignore);
    // Passed over, the table is still a failure: the run names it instead of saying it finished.
    ts.op.expectMessage(QStringLiteral("El proceso terminó con errores en: Tablas."), platform::OK);
    EXPECT_EQ(run(o), VerificationRun::Outcome::Failed);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("table"), QStringLiteral("table"), QStringLiteral("fields"),
                                  QStringLiteral("show"), QStringLiteral("hide")}));
}

// Abortar in a step stops the steps still to come, and no finished message follows; a failed step lets the
// run go on, and the run ends by naming it instead of saying it finished.
TEST_F(RunTest, AbortStopsWhatIsStillToComeAndAFailureIsNeverCalledFinished)
{
    // In the first run the aborted views script stops indexes and the complete script. The only
    // prompt is the abort notice. In the second run the views fail instead, the run goes on, and
    // it makes five calls.
    VerificationOptions o = defaults();
    o.vistasOn = o.indices = o.completoOn = true;

    scriptEnds[QStringLiteral("vistas.sql")] = verify::StepEnd::Aborted;
    ts.op.expectMessage(QStringLiteral("El proceso fue abortado en: Vistas."), platform::OK);
    EXPECT_EQ(run(o), VerificationRun::Outcome::Aborted);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("show"),
                                  QStringLiteral("script ") + folder() + QStringLiteral("vistas.sql||0|0"),
                                  QStringLiteral("hide")}));
    // One prompt in all: an aborted run shows no error prompt of its own and no finished notice,
    // only the abort notice.
    EXPECT_EQ(ts.op.prompts().size(), 1) << ts.op.prompts().join('|').toStdString();

    calls.clear();
    scriptEnds[QStringLiteral("vistas.sql")] = verify::StepEnd::Failed;
    ts.op.expectMessage(QStringLiteral("El proceso terminó con errores en: Vistas."), platform::OK);
    EXPECT_EQ(run(o), VerificationRun::Outcome::Failed);
    EXPECT_EQ(calls.size(), 5) << calls.join('|').toStdString(); // show, vistas, indexes, complete, hide
    for (const QString& p : ts.op.prompts())
        EXPECT_FALSE(p.contains(QStringLiteral("FINALIZADO"))) << p.toStdString();
}

// The message after Abortar names where the run stopped and the steps that had failed before it.
TEST_F(RunTest, AnAbortedRunSaysWhereItStopped)
{
    // The table fails and is ignored, procedures run, and the menu script aborts. The notice names
    // Menú as where the run stopped and Tablas as the earlier failure, and the indexes that came
    // after the abort never run.
    VerificationOptions o = defaults();
    o.tablas = o.procesos = o.menuOn = o.indices = true;
    tableResult = ado::Status::fail(208, QStringLiteral("Invalid object name 'X'."), QStringLiteral("x"));
    scriptEnds[QStringLiteral("Menujr.sql")] = verify::StepEnd::Aborted;
    ts.op.expectError(QStringLiteral("Invalid object name"), platform::Ignore);
    ts.op.expectMessage(QStringLiteral("El proceso fue abortado en: Menú. Antes hubo errores en: Tablas."),
                        platform::OK);
    EXPECT_EQ(run(o), VerificationRun::Outcome::Aborted);
    EXPECT_FALSE(calls.contains(QStringLiteral("indexes")));
    for (const QString& p : ts.op.prompts())
        EXPECT_FALSE(p.contains(QStringLiteral("FINALIZADO"))) << p.toStdString();
}

// The real runner's end as the run judges it: a missing file answered with Abortar stops the run; an object a
// repeated run finds already there is no failure.
TEST_F(RunTest, AMissingScriptAnsweredWithAbortStopsTheRunBeforeTheIndexes)
{
    // Only `createIndexes` is set, so the script comes from the run's own runner. It reports the
    // missing Stores.sql, and answering Abort there stops the run before the indexes.
    VerificationOptions o = defaults();
    o.procesos = o.indices = true;
    verify::VerificationSeams s;
    bool indexes = false;
    s.createIndexes = [&] { indexes = true; };
    ts.op.expectMessage(QStringLiteral("(53) No se encontró el archivo ") + folder() +
                            QStringLiteral("Stores.sql"),
                        platform::Abort);
    ts.op.expectMessage(QStringLiteral("El proceso fue abortado en: Procesos Almacenados."), platform::OK);
    EXPECT_EQ(VerificationRun(session, s).run(o, nullptr), VerificationRun::Outcome::Aborted);
    EXPECT_FALSE(indexes);

    // `judgeScriptRun` takes an aborted flag, the statement errors and the line mode. An object
    // already present (2714) still counts as Ran, a missing file (53) counts as Failed, and the
    // aborted flag alone, with no errors, gives Aborted.
    EXPECT_EQ(verify::judgeScriptRun(
                  false, {{2714, QStringLiteral("exists"), QStringLiteral("CREATE VIEW V"), false}},
                  /*lineMode=*/false),
              verify::StepEnd::Ran);
    EXPECT_EQ(verify::judgeScriptRun(false, {{53, QStringLiteral("No se encontró"), QString(), false}},
                                     /*lineMode=*/false),
              verify::StepEnd::Failed);
    EXPECT_EQ(verify::judgeScriptRun(true, {}, /*lineMode=*/false), verify::StepEnd::Aborted);
}

// The operator's own file runs one statement per line with no later pass: a statement lost to a missing table
// is a failure of the step, and the run does not end as finished.
TEST_F(RunTest, TheOperatorsFileWithAMissingTableEndsWithErrors)
{
    // Writes a one-line script that inserts into a table that does not exist. The run uses no
    // seams, so the real runner executes the file, and its prompt naming NOEXISTE is answered No.
    QFile file(folder() + QStringLiteral("propio.sql"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("INSERT INTO NOEXISTE VALUES (1)\r\n");
    file.close();
    VerificationOptions o = defaults();
    o.archivoOn = true;
    o.archivo = file.fileName();
    ts.op.expectMessage(QStringLiteral("NOEXISTE"), platform::No);
    ts.op.expectMessage(QStringLiteral("El proceso terminó con errores en: Archivo SQL."), platform::OK);
    // In line mode the lost statement is not retried later, so the step fails and the notice names
    // Archivo SQL instead of reporting the run finished.
    EXPECT_EQ(VerificationRun(session, {}).run(o, nullptr), VerificationRun::Outcome::Failed);
    for (const QString& p : ts.op.prompts())
        EXPECT_FALSE(p.contains(QStringLiteral("FINALIZADO"))) << p.toStdString();
}
