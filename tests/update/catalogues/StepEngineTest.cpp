/*
 * Exercises the catalogue update engine through its public surface: StepKey comparison and date
 * parsing, UpdateRun walking a catalogue from the FECHAUPDATE row of TA_CONFIGURACION, and the
 * action kinds a step can hold. The fixture builds two toy catalogues, "newer" naming "older" as
 * its predecessor through a lambda that returns the fixture's own member. A typical test stores a
 * key with setKey, runs a catalogue through call(), then reads three results: the trace of marked
 * actions in run order, the log lines of Text1, and the key left in the table. Tests that loop
 * over cases rebuild both the catalogues and the UpdateRun, so one case's log, flags and tallies
 * cannot leak into the next.
 */
#include "CatalogueSupport.h"
#include "runtime/DbFixture.h"
#include "update/catalogues/Catalogues.h"
#include "update/catalogues/Forms.h"
#include "update/catalogues/StepKey.h"
#include "update/catalogues/UpdateRun.h"

#include <QDir>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace catalogues;

namespace {

using catalogue_tests::FIN;
using catalogue_tests::L;

// Builds a Step from its keys, the key it moves on to, its actions and the Muestra flag; the
// trailing member is left value-initialised.
Step makeStep(QStringList keys, QString next, Actions actions = {}, bool muestra = false)
{
    return Step{std::move(keys), std::move(next), std::move(actions), muestra, {}};
}

} // namespace

// Fixture owning the toy catalogues, the UpdateRun under test and the out-values runCatalogue
// writes back. The helpers read the stored key and the log straight from the session's database
// and from Text1.
class StepEngineTest : public DbRuntimeTest {
protected:
    // Order matters: the base fixture must prepare the session and database first, and the
    // catalogues are built before the run that will walk them.
    void SetUp() override
    {
        DbRuntimeTest::SetUp();
        reset();
        run = std::make_unique<UpdateRun>(session);
    }

    // An action that records its name when it runs.
    Action mark(const QString& name)
    {
        // The lambda captures this and a copy of name, so the action appends to the fixture's
        // trace whenever it runs; the trace order is therefore the execution order. Such actions
        // must not outlive the fixture.
        return Custom{name, [this, name](UpdateRun&) { trace << name; }};
    }

    // Two toy catalogues: the older one (steps of January 2020, end 15/01/2020) and one that follows it.
    void reset()
    {
        // Assigning a fresh Catalogue drops every field an earlier case changed, such as
        // closingLine, keyWriteLogs or edited steps, before the fields below are set again.
        older = Catalogue{};
        older.name = QStringLiteral("older");
        older.endKey = QStringLiteral("15/01/2020");
        older.fillBound = dayMonthYear(15, 1, 2020);
        // Step 0 moves from 10/01 to 12/01, step 1 answers to 12/01 or 13/01 and moves to the end
        // key 15/01, and step 2 has a text key that leads back into the date chain at 12/01.
        // Starting from "Paso-X" therefore runs ax and then a12.
        older.steps = {
            makeStep({QStringLiteral("10/01/2020")}, QStringLiteral("12/01/2020"),
                     {mark(QStringLiteral("a10"))}),
            makeStep({QStringLiteral("12/01/2020"), QStringLiteral("13/01/2020")},
                     QStringLiteral("15/01/2020"), {mark(QStringLiteral("a12"))}),
            makeStep({QStringLiteral("Paso-X")}, QStringLiteral("12/01/2020"), {mark(QStringLiteral("ax"))})};
        newer = Catalogue{};
        newer.name = QStringLiteral("newer");
        // The predecessor is taken by reference through the source on each use, so edits a test
        // makes to older after reset are what newer's predecessor run sees.
        newer.predecessor = olderSource();
        newer.endKey = QStringLiteral("01/02/2020");
        // newer's range starts where older's ends (15/01), and its only step, 20/01, lies inside
        // that range, so the walk has to fill in the days between them.
        newer.fillBound = dayMonthYear(1, 2, 2020);
        newer.steps = {makeStep({QStringLiteral("20/01/2020")}, QStringLiteral("01/02/2020"),
                                {mark(QStringLiteral("b20"))})};
    }
    // A catalogue with the driver's frame and no steps of its own, ending on 01/03/2020.
    static Catalogue driverFrame()
    {
        // Has no steps, so only its rules (columnRule, soloCamposRestart) and the key write to its
        // end key can have any effect; closing line and flag reset on entry are both off, so the
        // log and pregunta show only what those rules do.
        Catalogue driver;
        driver.name = QStringLiteral("driver");
        driver.endKey = QStringLiteral("01/03/2020");
        driver.fillBound = dayMonthYear(1, 3, 2020);
        driver.closingLine = false;
        driver.resetsFlagsOnEntry = false;
        return driver;
    }
    CatalogueSource olderSource()
    {
        // Returns a reference to the fixture member, so any catalogue holding this source depends
        // on the fixture staying alive.
        return [this]() -> const Catalogue& { return older; };
    }

    void setKey(const QString& value)
    {
        // Deleting before inserting leaves exactly one FECHAUPDATE row whatever state an earlier
        // case left; keyRows later checks that the engine kept it at one.
        exec(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'FECHAUPDATE'"));
        exec(QStringLiteral(
                 "INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('FECHAUPDATE', 'DATOS', '") +
             value + QStringLiteral("')"));
    }
    QString key()
    {
        ado::Recordset rs;
        rs.Open(QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'FECHAUPDATE'"),
                session.gBaseDatos().gCnn);
        return rs.Eof() ? QStringLiteral("<none>") : rs.value(0).toString();
    }
    int keyRows()
    {
        ado::Recordset rs;
        rs.Open(QStringLiteral("SELECT COUNT(*) FROM TA_CONFIGURACION WHERE CLAVE = 'FECHAUPDATE'"),
                session.gBaseDatos().gCnn);
        // COUNT(*) always yields one row, so no Eof check is needed here.
        return rs.value(0).toInt();
    }
    // The log uses CRLF line ends; empty parts are dropped so a trailing CRLF does not add an
    // empty entry to the compared list.
    QStringList lines() const { return run->Text1().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts); }
    void call(const Catalogue& c)
    {
        // Cleared on each call so that a check of ultima sees only this call's result; pregunta
        // and noActualizar are not reset here and keep whatever a test or an earlier call left.
        ultima.clear();
        // runCatalogue writes its results back into these three fixture members.
        run->runCatalogue(c, ultima, pregunta, noActualizar);
    }

    // Names of the marked actions in the order they ran, filled by the lambdas made in mark.
    QStringList trace;
    Catalogue older;
    Catalogue newer;
    std::unique_ptr<UpdateRun> run;
    // Receives the key runCatalogue reports at the end of a call, e.g. 01/02/2020 after newer
    // finishes.
    QString ultima;
    // Set by a step flagged Muestra and by the pre-key row, and cleared again by catalogues that
    // reset their flags on entry.
    bool pregunta = false;
    // Set when the operator declines a question that ends the run.
    bool noActualizar = false;
};

// equals trims and ignores case but keeps the text otherwise as written, so "6/9/2004" and
// "06/09/2004" are different keys even though both parse to the same date.
TEST(StepKeyTest, ComparesParsesAndFormats)
{
    EXPECT_TRUE(StepKey::equals(QStringLiteral(" paso-x "), QStringLiteral("Paso-X")));
    EXPECT_FALSE(StepKey::equals(QStringLiteral("6/9/2004"), QStringLiteral("06/09/2004")));
    EXPECT_FALSE(StepKey::equals(QStringLiteral("06/09/2004"), QStringLiteral("06/09/2005")));
    // "[" and "{" differ only in the bit that separates ASCII capitals from small letters, so case
    // folding must be limited to letters.
    EXPECT_FALSE(StepKey::equals(QStringLiteral("[a"), QStringLiteral("{a"))); // "[" is no capital "{"
    // Other than ASCII: as Qt compares without regard to case.
    EXPECT_TRUE(StepKey::equals(QString::fromUtf16(u"A\u00D1o"), QString::fromUtf16(u"a\u00F1O")));
    // Ñ and Ò are different letters, not case forms of each other, so folding must not merge them.
    EXPECT_FALSE(StepKey::equals(QString::fromUtf16(u"A\u00D1o"), QString::fromUtf16(u"A\u00D2o")));
    // The parse rules these cases fix: day and month of one or two digits, a year of exactly four,
    // slashes only, blanks around the text trimmed, no trailing characters, and only real calendar
    // dates (31/09 fails, 29/02/2020 passes as 2020 is a leap year).
    struct Case {
        const char* text;
        const char* parsed; // "" when no date
    } cases[] = {{"06/09/2004", "06/09/2004"},
                 {"6/9/2004", "06/09/2004"},
                 {" 15/1/2024 ", "15/01/2024"},
                 {"31/09/2004", ""},
                 {"abc", ""},
                 {"", ""},
                 {"2004-09-06", ""},
                 {"06/09/04", ""},
                 {"006/09/2004", ""},
                 {"06/09/20045", ""},
                 {"06/09/2004x", ""},
                 {"06//2004", ""},
                 {"06/09/2004/", ""},
                 {"29/02/2020", "29/02/2020"}};
    for (const Case& c : cases) {
        const auto d = StepKey::parse(QString::fromLatin1(c.text));
        // Comparing the formatted text lets one column cover both "no date" (an empty string) and
        // the zero padding that format adds, e.g. " 15/1/2024 " parses and formats back as
        // 15/01/2024.
        EXPECT_EQ(d ? StepKey::format(*d) : QString(), QString::fromLatin1(c.parsed)) << c.text;
    }
    // Digits other than ASCII's are no date.
    EXPECT_FALSE(StepKey::parse(QString::fromUtf16(u"0٦/09/2004")));
    // lookupForm trims and lowercases, and lowercasing also applies beyond ASCII, as Ñ shows.
    EXPECT_EQ(StepKey::lookupForm(QStringLiteral(" Paso-X ")), QStringLiteral("paso-x"));
    EXPECT_EQ(StepKey::lookupForm(QString::fromUtf16(u" AÑo ")), QString::fromUtf16(u"año"));
}

// One catalogue call from a stored key: what ran, what the log got, where the key ended.
TEST_F(StepEngineTest, FrameTable)
{
    // Per case: the stored key, whether key writes log a line, whether "Solo Campos nuevos" is on,
    // the marked actions expected to run, the expected log lines and the key expected at the end.
    struct Case {
        const char* name;
        const char* start;
        bool logs;
        bool solo;
        QStringList ran;
        QStringList log;
        const char* end;
    };
    // The "fill-in day by day" case traced: 08/01 matches no step, so the key moves one day at a
    // time, logging 08/01 and 09/01; 10/01 runs a10 and jumps to 12/01; 12/01 runs a12 and reaches
    // the end key 15/01. The same walk with keyWriteLogs off leaves no lines, so every L line here
    // comes from a key write. A short date keeps its first line as stored, and later lines are in
    // full form. A key already past fillBound runs nothing and stays as it is.
    const QList<Case> cases = {
        {"exact match", "12/01/2020", true, false, {"a12"}, {L + "12/01/2020"}, "15/01/2020"},
        {"text ignoring case and blanks",
         " paso-x ",
         true,
         false,
         {"ax", "a12"},
         {L + "paso-x", L + "12/01/2020"},
         "15/01/2020"},
        {"second key of a two-key row", "13/01/2020", true, false, {"a12"}, {L + "13/01/2020"}, "15/01/2020"},
        {"fill-in day by day",
         "08/01/2020",
         true,
         false,
         {"a10", "a12"},
         {L + "08/01/2020", L + "09/01/2020", L + "10/01/2020", L + "12/01/2020"},
         "15/01/2020"},
        {"fill-in without log lines", "08/01/2020", false, false, {"a10", "a12"}, {}, "15/01/2020"},
        {"short date filled in full form",
         "9/1/2020",
         true,
         false,
         {"a10", "a12"},
         {L + "9/1/2020", L + "10/01/2020", L + "12/01/2020"},
         "15/01/2020"},
        {"end key as text", "15/01/2020", true, false, {}, {}, "15/01/2020"},
        {"end key as a later date", "20/03/2021", true, false, {}, {}, "20/03/2021"},
        {"day before the end key", "14/01/2020", true, false, {}, {L + "14/01/2020"}, "15/01/2020"},
        {"solo write-back", "15/01/2020", true, true, {}, {L + "15/01/2020"}, "15/01/2020"},
    };
    // Each case rebuilds the catalogues and the run, so a case's log, flags and trace start empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        older.keyWriteLogs = c.logs;
        // With no closing line the log holds only what key writes and Muestra add, which is what
        // the case's log column lists.
        older.closingLine = false;
        trace.clear();
        run = std::make_unique<UpdateRun>(session);
        run->setSoloCamposNuevos(c.solo);
        setKey(QString::fromLatin1(c.start));
        call(older);
        EXPECT_EQ(trace, c.ran);
        EXPECT_EQ(lines(), c.log);
        EXPECT_EQ(key(), QString::fromLatin1(c.end));
        // Whichever path a case takes, the engine must update the one row rather than add a
        // second.
        EXPECT_EQ(keyRows(), 1);
    }
}

// The key 12/01 lies in older's range, so calling newer first runs older (a12, ending at 15/01)
// and then walks newer from there to 20/01 (b20) and on to its end 01/02. Both catalogues add a
// closing line, so FIN appears twice and is last.
TEST_F(StepEngineTest, PredecessorRunsFirstAndEachReturnLogsItsClosingLine)
{
    older.closingLine = true;
    setKey(QStringLiteral("12/01/2020"));
    call(newer);
    EXPECT_EQ(trace, (QStringList{"a12", "b20"}));
    EXPECT_EQ(key(), QStringLiteral("01/02/2020"));
    EXPECT_EQ(lines().first(), L + "12/01/2020");
    EXPECT_EQ(lines().filter(FIN).size(), 2);
    EXPECT_EQ(lines().last(), FIN);
    EXPECT_EQ(ultima, QStringLiteral("01/02/2020"));
}

// Making step 1 a Muestra step with key-write logging off means the only log line can come from
// the Muestra itself, and it carries the step's key 12/01.
TEST_F(StepEngineTest, MuestraLogsBeforeTheActionsAndSetsPregunta)
{
    older.steps[1].muestra = true;
    older.keyWriteLogs = false;
    older.closingLine = false;
    setKey(QStringLiteral("12/01/2020"));
    call(older);
    EXPECT_EQ(lines(), (QStringList{L + "12/01/2020"}));
    EXPECT_TRUE(pregunta);
    // Cleared by hand so that the check below shows only what newer does; older, run as its
    // predecessor, now starts at its end key 15/01 and runs no step, so no Muestra sets the flag
    // again.
    pregunta = false;
    call(newer); // resets Pregunta on entry; no Muestra runs
    EXPECT_FALSE(pregunta);
}

TEST_F(StepEngineTest, QuestionNoEndsTheCatalogueAndStopsTheChain)
{
    // A question appended to step 1 after a12, with a yes branch and a no branch that each mark
    // their own name; the numeric argument is passed through as it stands.
    older.steps[1].actions.push_back(Question{QStringLiteral("¿Continuar?"),
                                              36,
                                              QString(),
                                              platform::No,
                                              {mark(QStringLiteral("si"))},
                                              {mark(QStringLiteral("no"))},
                                              true});
    older.closingLine = true;
    // Primes the test operator to answer No to this prompt, so the no branch runs and, with the
    // last argument, the chain stops.
    ts.op.expectMessage(QStringLiteral("Continuar"), platform::No);
    setKey(QStringLiteral("12/01/2020"));
    call(newer);
    // Declining sets noActualizar, the key is not moved on from 12/01, and older adds no closing
    // line, so the only log line is newer's FIN.
    EXPECT_TRUE(noActualizar);
    EXPECT_EQ(trace, (QStringList{"a12", "no"}));
    EXPECT_EQ(key(), QStringLiteral("12/01/2020"));
    // The older catalogue left without its closing line; the newer one returned with its own.
    EXPECT_EQ(lines(), (QStringList{FIN}));
}

TEST_F(StepEngineTest, LastStepCanLeaveTheLoopInItsOwnPass)
{
    // With no end key and fillBound on the start day, only leaveAfterLastStep can end the walk
    // once the last step (step 1 after pop_back) has had its pass.
    older.endKey.reset();
    older.fillBound = dayMonthYear(12, 1, 2020);
    older.leaveAfterLastStep = true;
    older.steps.pop_back();
    older.steps[1].next = QStringLiteral("16/01/2020");
    older.closingLine = false;
    // Under "Solo Campos nuevos" the key written back is the key of the pass just made, not the
    // step's next key, so 16/01 is never stored.
    run->setSoloCamposNuevos(true);
    setKey(QStringLiteral("12/01/2020"));
    call(older);
    // The write-back under "Solo Campos nuevos" puts back the key of the last pass.
    EXPECT_EQ(lines(), (QStringList{L + "12/01/2020", L + "12/01/2020"}));
    EXPECT_EQ(key(), QStringLiteral("12/01/2020"));
}

TEST_F(StepEngineTest, PreKeyRowInsertsTheFirstKeyOrFillsAnEmptyRow)
{
    // Runs once with no FECHAUPDATE row at all and once with a row holding only blanks; both must
    // end the same way.
    for (const bool emptyRow : {false, true}) {
        SCOPED_TRACE(emptyRow);
        // Clears the whole configuration table, not only the key row, so the first pass truly
        // starts without one.
        exec(QStringLiteral("DELETE FROM TA_CONFIGURACION"));
        if (emptyRow)
            setKey(QStringLiteral("  "));
        run = std::make_unique<UpdateRun>(session);
        Catalogue c = catalogue2004();
        // The frame only: the one-off updates and the rows have their own tests.
        c.preKey->actions.clear();
        c.steps.clear();
        // fillBound on 06/09 and end key 07/09 leave one day to reach, so the pre-key row plus one
        // key write must end at 07/09 with one row.
        c.fillBound = dayMonthYear(6, 9, 2004);
        c.endKey = QStringLiteral("07/09/2004");
        call(c);
        EXPECT_EQ(key(), QStringLiteral("07/09/2004"));
        EXPECT_EQ(keyRows(), 1);
        // A single log line holding L with nothing after it, and pregunta set, is the expected
        // result whether the row was missing or blank.
        EXPECT_EQ(lines(), (QStringList{L}));
        EXPECT_TRUE(pregunta);
    }
}

TEST_F(StepEngineTest, KeysThatCannotRunStopWithoutWriting)
{
    struct Case {
        const char* name;
        const char* start;
    } cases[] = {{"not a date", "abc"}, {"empty without a pre-key row", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setKey(QString::fromLatin1(c.start));
        // StopRun leaves before any step runs and before any key write, so the stored text stays
        // exactly as set.
        EXPECT_THROW(call(older), StopRun);
        EXPECT_EQ(key(), QString::fromLatin1(c.start));
        EXPECT_TRUE(trace.isEmpty());
    }
}

TEST_F(StepEngineTest, AKeyWriteThatDoesNotTakeStopsAfterOnePass)
{
    // The trigger is created through a plain QSqlQuery; RAISE(ABORT) makes every UPDATE of the
    // table fail.
    QSqlQuery q(session.gBaseDatos().gCnn.database());
    ASSERT_TRUE(
        q.exec(QStringLiteral("CREATE TRIGGER refusing BEFORE UPDATE ON TA_CONFIGURACION BEGIN SELECT "
                              "RAISE(ABORT, 'read only'); END")));
    // setKey works by DELETE and INSERT, which the BEFORE UPDATE trigger does not block, so the
    // key can still be stored here.
    setKey(QStringLiteral("12/01/2020"));
    // a12 runs once, then the key write fails; the run stops rather than repeating the step from a
    // key that did not change.
    EXPECT_THROW(call(older), StopRun);
    EXPECT_EQ(trace, (QStringList{"a12"}));
    EXPECT_EQ(key(), QStringLiteral("12/01/2020"));
}

TEST_F(StepEngineTest, ErrorNoticeLooksOnlyAtTheStatementJustExecuted)
{
    // Step 0 runs a failing statement and then a notice; step 1 runs a succeeding statement and
    // then its own notice.
    older.steps[0].actions = {Statement{QStringLiteral("UPDATE NO_SUCH_TABLE SET X = 1")}, ErrorNotice{}};
    older.steps[1].actions = {Statement{QStringLiteral("UPDATE TA_CONFIGURACION SET GRUPO = 'DATOS'")},
                              ErrorNotice{}};
    // Only one message is primed, so step 1's notice must stay silent even though step 0's failure
    // came earlier in the same run.
    ts.op.expectMessage(QStringLiteral("NO_SUCH_TABLE"), platform::OK);
    setKey(QStringLiteral("10/01/2020"));
    call(older);
    EXPECT_EQ(key(), QStringLiteral("15/01/2020"));
}

TEST_F(StepEngineTest, AFailingDirectStatementStopsTheRunAtItsStep)
{
    // A failing direct statement must stop the run before the next action of the step, so "after"
    // never runs.
    older.steps[1].actions = {DirectStatement{QStringLiteral("UPDATE NO_SUCH_TABLE SET X = 1")},
                              mark(QStringLiteral("after"))};
    setKey(QStringLiteral("12/01/2020"));
    EXPECT_THROW(call(older), StopRun);
    EXPECT_TRUE(trace.isEmpty());
    // The key stays at 12/01, so the step that stopped the run is where the next run resumes.
    EXPECT_EQ(key(), QStringLiteral("12/01/2020"));
}

TEST_F(StepEngineTest, WriteKeyNowStoresTheNextKeyBeforeTheRestOfTheStep)
{
    QString seen;
    // WriteKeyNow stores the step's next key (15/01) at once; the custom action then reads it back
    // from the database mid-step.
    older.steps[1].actions = {WriteKeyNow{},
                              Custom{QStringLiteral("read"), [&](UpdateRun& r) { seen = r.readKey(); }}};
    setKey(QStringLiteral("12/01/2020"));
    call(older);
    EXPECT_EQ(seen, QStringLiteral("15/01/2020"));
    // Writing the key early must not add a second log line for the step's own key.
    EXPECT_EQ(lines().filter(L + "12/01/2020").size(), 1);
}

TEST_F(StepEngineTest, ColumnsAndGuardsUnderSoloCamposNuevos)
{
    exec(QStringLiteral("CREATE TABLE MA_T (ID int)"));
    // A column addition, a guard that runs only when "Solo Campos nuevos" is clear, and a script
    // with no file behind it.
    older.steps[1].actions = {forms::column("MA_T", "Nuevo", "float"),
                              forms::when(forms::soloClear(), {mark(QStringLiteral("datos"))}),
                              forms::script("no_existe.sql")};
    int scripts = 0;
    // The script runner is replaced by a counter, so any script reaching it would show up even
    // though the file does not exist.
    run->scriptRunner = [&](const QString&, const ScriptRun&, bool&) { ++scripts; };
    // With the flag set, only the column addition is expected to take effect: the guarded mark and
    // the script do not run.
    run->setSoloCamposNuevos(true);
    setKey(QStringLiteral("12/01/2020"));
    call(older);
    EXPECT_TRUE(session.gBaseDatos().ExisteCampoDB(QStringLiteral("MA_T"), QStringLiteral("Nuevo")));
    EXPECT_TRUE(trace.isEmpty());
    EXPECT_EQ(scripts, 0);
}

TEST_F(StepEngineTest, ScriptsResolveWithoutRegardToCaseAndMissingOnesAreLogged)
{
    // An empty file named in a different case from the one the step asks for.
    QFile f(session.programFolder + QStringLiteral("Vistas.SQL"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    QStringList ran;
    bool dropSeen = false;
    run->scriptRunner = [&](const QString& path, const ScriptRun&, bool& drop) {
        ran << QFileInfo(path).fileName();
        dropSeen = drop;
    };
    // With this parameter set, the script runner is expected to receive drop as true.
    session.gParametroAdicional = QStringLiteral("AUTOMATICA");
    older.steps[1].actions = {forms::script("vistas.sql"), forms::script("falta.sql")};
    setKey(QStringLiteral("12/01/2020"));
    call(older);
    EXPECT_EQ(ran, QStringList{QStringLiteral("Vistas.SQL")});
    EXPECT_TRUE(dropSeen);
    // The missing script is not passed to the runner but leaves exactly one log line naming it.
    EXPECT_EQ(lines().filter(QStringLiteral("falta.sql")).size(), 1);
}

TEST_F(StepEngineTest, AScriptAddedToTheFolderDuringTheRunIsFound)
{
    // The folder's listing is kept between lookups while the folder is unchanged; an hour-old folder is
    // one whose listing is kept.
    const QByteArray folder = QFile::encodeName(session.programFolder);
    // Sets the folder's modification time to an hour ago and leaves its access time as it is, so
    // the folder counts as unchanged and its listing can be kept.
    const auto age = [&folder] {
        // Each timespec is seconds then nanoseconds: the first entry is the access time, left
        // alone by UTIME_OMIT; the second is the modification time, now minus 3600 s.
        const timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr) - 3600, 0}};
        return utimensat(AT_FDCWD, folder.constData(), times, 0) == 0;
    };
    ASSERT_TRUE(age());
    // The first lookup lists the aged folder and keeps that listing, which has no NUEVO.sql.
    EXPECT_TRUE(run->resolveScript(run->scriptPath(QStringLiteral("NUEVO.sql"))).isEmpty());
    // Creating the file changes the folder's modification time, so the next lookup must list the
    // folder again rather than answer from the listing kept above.
    QFile f(session.programFolder + QStringLiteral("Nuevo.SQL"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(QFileInfo(run->resolveScript(run->scriptPath(QStringLiteral("NUEVO.sql")))).fileName(),
              QStringLiteral("Nuevo.SQL"));
    // Aged again so the listing that now holds Nuevo.SQL is kept; removing the file below changes
    // the folder once more, and the lookup must see it gone.
    ASSERT_TRUE(age());
    EXPECT_FALSE(run->resolveScript(run->scriptPath(QStringLiteral("nuevo.sql"))).isEmpty());
    ASSERT_TRUE(f.remove());
    EXPECT_TRUE(run->resolveScript(run->scriptPath(QStringLiteral("nuevo.sql"))).isEmpty());
}

// A folder listed long after its last change answers as the files themselves would: an entry of the exact
// name that is no plain file counts as there only when it exists.
TEST_F(StepEngineTest, AKeptListingAnswersAsTheFolderDoes)
{
    // A directory whose name ends like a script, a symlink to nothing, and a file in capitals, all
    // in a folder aged below so its listing is kept.
    const QString at = session.programFolder;
    ASSERT_TRUE(QDir(at).mkdir(QStringLiteral("Carpeta.sql")));
    ASSERT_EQ(::symlink("no-such-target", QFile::encodeName(at + QStringLiteral("Roto.sql")).constData()), 0);
    QFile upper(at + QStringLiteral("OTRO.SQL"));
    ASSERT_TRUE(upper.open(QIODevice::WriteOnly));
    upper.close();
    const QByteArray folder = QFile::encodeName(at);
    const timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr) - 3600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, folder.constData(), times, 0), 0);
    struct Case {
        const char* asked;
        const char* found; // file name resolved, empty when missing
    };
    // Pass 0 lists the folder and pass 1 answers from the kept listing; both must give the same
    // answers: the directory and OTRO.SQL (asked in either case) are found, the broken link and
    // nada.sql are not.
    for (int pass = 0; pass < 2; ++pass) // listed, then answered from the kept listing
        for (const Case c : {Case{"Carpeta.sql", "Carpeta.sql"}, Case{"Roto.sql", ""}, Case{"otro.sql", "OTRO.SQL"},
                             Case{"OTRO.SQL", "OTRO.SQL"}, Case{"nada.sql", ""}}) {
            const QString got = run->resolveScript(run->scriptPath(QString::fromLatin1(c.asked)));
            EXPECT_EQ(got.isEmpty() ? QString() : QFileInfo(got).fileName(), QString::fromLatin1(c.found))
                << c.asked << " pass " << pass;
        }
}

// Scripts asked for in turn from two folders, each found in its own; a name beyond ASCII in any case.
TEST_F(StepEngineTest, ScriptsOfTwoFoldersAskedInTurnAreFoundInTheirOwn)
{
    const QString at = session.programFolder;
    ASSERT_TRUE(QDir(at).mkdir(QStringLiteral("otra")));
    const QString other = at + QStringLiteral("otra/");
    // Solo.sql exists only in the program folder and Ñandú.SQL only in "otra", so each name must
    // be found in its own folder and missed in the other.
    for (const QString& path : {at + QStringLiteral("Solo.sql"), other + QStringLiteral("Ñandú.SQL")}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Both folders are aged, so their listings are kept between lookups.
    const timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr) - 3600, 0}};
    for (const QString& folder : {at, other})
        ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), times, 0), 0);
    // Several passes ask in turn from one folder and then the other; a listing kept for one folder
    // must never answer for the other.
    for (int pass = 0; pass < 3; ++pass) {
        EXPECT_EQ(run->resolveScript(at + QStringLiteral("solo.SQL")), at + QStringLiteral("Solo.sql")) << pass;
        EXPECT_TRUE(run->resolveScript(other + QStringLiteral("solo.sql")).isEmpty()) << pass;
        EXPECT_EQ(run->resolveScript(other + QStringLiteral("ñANDÚ.sql")), other + QStringLiteral("Ñandú.SQL"))
            << pass;
        EXPECT_TRUE(run->resolveScript(at + QStringLiteral("ñandú.sql")).isEmpty()) << pass;
        // The same folder written with backslashes resolves to the same file, and the result is
        // given with forward slashes.
        EXPECT_EQ(run->resolveScript(QString(other).replace(QLatin1Char('/'), QLatin1Char('\\')) +
                                     QStringLiteral("ÑANDÚ.SQL")),
                  other + QStringLiteral("Ñandú.SQL"))
            << pass;
    }
}

TEST_F(StepEngineTest, MenuRowsBindTheirTextsAsLiterals)
{
    // The name holds an apostrophe, which must reach the table as part of the text and not end an
    // SQL literal.
    const Action row =
        forms::menuRow(forms::GuardedByClave, "D90", "D9010", "Tablero d'Compras", "Reportes", "", "D9010");
    exec(QStringLiteral(
        "CREATE TABLE TA_MENU (MENU nvarchar(10), TITULO nvarchar(20), CLAVE nvarchar(20), NOMBRE "
        "nvarchar(100), IMAGEN nvarchar(50), PROCESO nvarchar(255), HABILITADO nvarchar(1), ORDEN "
        "nvarchar(20))"));
    // The same row action runs twice in one step; the table must end with one row under that name,
    // holding the exact text.
    older.steps[1].actions = {row, row};
    setKey(QStringLiteral("12/01/2020"));
    call(older);
    ado::Recordset rs;
    rs.Open(QStringLiteral("SELECT NOMBRE, COUNT(*) FROM TA_MENU GROUP BY NOMBRE"),
            session.gBaseDatos().gCnn);
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs.value(0).toString(), QStringLiteral("Tablero d'Compras"));
    EXPECT_EQ(rs.value(1).toInt(), 1);
}

TEST_F(StepEngineTest, DriverRulesRunOnceAndNeverRewindTheKey)
{
    exec(QStringLiteral("CREATE TABLE MA_X (ID int)"));
    // Step 0 of older adds MA_X.Nueva and marks a10, so a run of that step shows in both the table
    // and the trace.
    older.steps[0].actions = {forms::column("MA_X", "Nueva", "int"), mark(QStringLiteral("a10"))};
    Catalogue driver = driverFrame();

    struct Case {
        const char* name;
        bool columnRule;
        bool solo;
        QStringList ran;
    } cases[] = {{"column rule runs the step that adds the column", true, false, {"a10"}},
                 {"Solo Campos nuevos replays only the columns", false, true, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table is dropped and made again so Nueva is missing at the start of each case.
        exec(QStringLiteral("DROP TABLE MA_X"));
        exec(QStringLiteral("CREATE TABLE MA_X (ID int)"));
        // The driver is reused across cases, so both rule kinds are cleared before this case sets
        // one of them.
        driver.columnRule.reset();
        driver.soloCamposRestart.clear();
        // The column rule names the missing column and the key 10/01, so the engine replays
        // older's step from that key: a10 runs and the column appears.
        if (c.columnRule)
            driver.columnRule = ColumnRule{QStringLiteral("MA_X"), QStringLiteral("Nueva"),
                                           QStringLiteral("10/01/2020"), olderSource()};
        else
            driver.soloCamposRestart = {olderSource()};
        trace.clear();
        run = std::make_unique<UpdateRun>(session);
        run->setSoloCamposNuevos(c.solo);
        // The stored key 28/02 lies past 10/01; the replays must not move it back, only on to the
        // driver's end.
        setKey(QStringLiteral("28/02/2020"));
        pregunta = false;
        call(driver);
        EXPECT_EQ(trace, c.ran);
        EXPECT_TRUE(session.gBaseDatos().ExisteCampoDB(QStringLiteral("MA_X"), QStringLiteral("Nueva")));
        EXPECT_EQ(key(), QStringLiteral("01/03/2020")); // moved forward only
    }
}

TEST_F(StepEngineTest, GuardConditions)
{
    using namespace forms;
    exec(QStringLiteral("CREATE TABLE MA_T (ID int)"));
    // The stored value has blanks around it, so equality must trim before comparing.
    exec(QStringLiteral(
        "INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('USAX', 'DATOS', ' Si ')"));
    exec(
        QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('VACIA', 'DATOS', '  ')"));
    // Run just before each guard, so errorsEmpty has a statement to judge: good succeeds, bad
    // fails.
    const char* const good = "UPDATE MA_T SET ID = 1";
    const char* const bad = "UPDATE NO_SUCH_TABLE SET X = 1";
    struct Case {
        const char* name;
        Condition condition;
        const char* before; // the statement just before the guard
        bool runs;
    };
    // Per case the guard and its expected outcome: a missing setting counts as empty, as does one
    // of blanks only; settingEquals ignores case and blanks; ! negates the result. notAutomatic
    // and soloClear hold because this test sets neither the parameter nor the flag.
    const Case cases[] = {
        {"table exists", tableExists("MA_T"), good, true},
        {"table missing", tableMissing("MA_T"), good, false},
        {"negated table missing", !tableMissing("MA_T"), good, true},
        {"column missing", columnMissing("MA_T", "NOPE"), good, true},
        {"column there", columnMissing("MA_T", "ID"), good, false},
        {"no errors", errorsEmpty(), good, true},
        {"errors", errorsEmpty(), bad, false},
        {"negated, errors", !errorsEmpty(), bad, true},
        {"blank setting", settingEmpty("VACIA"), good, true},
        {"missing setting", settingEmpty("NO_EXISTE"), good, true},
        {"setting with a value", settingEmpty("USAX"), good, false},
        {"equal ignoring case and blanks", settingEquals("USAX", "SI"), good, true},
        {"different value", settingEquals("USAX", "NO"), good, false},
        {"negated equal", !settingEquals("USAX", "si"), good, false},
        {"not automatic", notAutomatic(), good, true},
        {"box clear", soloClear(), good, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        trace.clear();
        // runActions runs a list outside any catalogue, so no key is read or written; the guard's
        // body marks "ran".
        run->runActions({sql(c.before), when(c.condition, {mark(QStringLiteral("ran"))})});
        EXPECT_EQ(trace.size(), c.runs ? 1 : 0);
    }
}

TEST_F(StepEngineTest, TriggersComeBackOnAfterAFailingBody)
{
    using namespace forms;
    exec(QStringLiteral("CREATE TABLE T (id int, n int)"));
    exec(QStringLiteral("CREATE TABLE LOG (id int)"));
    // The trigger copies the id of every updated row of T into LOG, so LOG's count shows whether
    // the trigger fired.
    exec(QStringLiteral("CREATE TRIGGER TRG_T ON dbo.T FOR UPDATE AS\nSET NOCOUNT ON\nINSERT INTO LOG (id) "
                        "SELECT id FROM inserted"));
    exec(QStringLiteral("INSERT INTO T (id, n) VALUES (1, 0)"));
    const auto logged = [&] {
        ado::Recordset rs;
        rs.Open(QStringLiteral("SELECT COUNT(*) FROM LOG"), session.gBaseDatos().gCnn);
        return rs.value(0).toInt();
    };
    // A statement that fails inside the body is reported by the body's own error notice; an exception
    // leaves through the action. Either way the trigger fires again afterwards.
    ts.op.expectMessage(QStringLiteral("NO_SUCH_TABLE"), platform::OK);
    // Trigger off, body runs: T is updated without a LOG row, the second statement fails and its
    // notice reports it.
    run->runActions({triggersOff(
        "T", {sql("UPDATE T SET n = 1"), sql("UPDATE NO_SUCH_TABLE SET X = 1"), errorNotice()})});
    EXPECT_EQ(logged(), 0);
    // Here the body throws StopRun out of a custom action; runActions must let it leave while
    // still turning the trigger back on.
    EXPECT_THROW(run->runActions({triggersOff(
                     "T", {sql("UPDATE T SET n = 2"),
                           custom("fails", [](UpdateRun&) { throw StopRun(QStringLiteral("falla")); })})}),
                 StopRun);
    EXPECT_EQ(logged(), 0);
    // A plain update after both bodies adds one LOG row, so the trigger is on again.
    exec(QStringLiteral("UPDATE T SET n = 3"));
    EXPECT_EQ(logged(), 1);
}

TEST_F(StepEngineTest, ColourWalkGivesEachUncolouredCategoryAFreshColour)
{
    exec(QStringLiteral("CREATE TABLE V_TA_RUBROS (IDRUBRO nvarchar(4), COLOR int)"));
    // Rows 1 to 5 have NULL or 0 and need a colour; row 6 already has 7, so 7 counts as in use.
    exec(QStringLiteral(
        "INSERT INTO V_TA_RUBROS VALUES ('   1', NULL), ('   2', 0), ('   3', NULL), ('   4', 0), "
        "('   5', NULL), ('   6', 7)"));
    // 0 and colours in use are drawn again.
    QList<quint32> draws = {0, 7, 11, 11, 12, 0, 13, 7, 14, 15};
    // Replaces the random source with this list; once it is empty it returns 0, which the walk
    // never accepts.
    run->colourSource = [&] { return draws.isEmpty() ? 0u : draws.takeFirst(); };
    run->runActions({forms::colourWalk()});
    ado::Recordset rs;
    rs.Open(QStringLiteral("SELECT COLOR FROM V_TA_RUBROS ORDER BY IDRUBRO"), session.gBaseDatos().gCnn);
    QList<int> colours;
    for (; !rs.Eof(); rs.MoveNext())
        colours << rs.value(0).toInt();
    EXPECT_EQ(colours, (QList<int>{11, 12, 13, 14, 15, 7}));
    // A walk where every row gets a colour logs nothing.
    EXPECT_TRUE(run->Text1().isEmpty());
}

TEST_F(StepEngineTest, ColourWalkGivesUpOnACategoryAfterItsBound)
{
    exec(QStringLiteral("CREATE TABLE V_TA_RUBROS (IDRUBRO nvarchar(4), COLOR int)"));
    exec(QStringLiteral("INSERT INTO V_TA_RUBROS VALUES ('   1', NULL), ('   6', 7)"));
    int drawn = 0;
    // Always returns 7, the colour row 6 already holds, so row 1 can never be given one.
    run->colourSource = [&] {
        ++drawn;
        return 7u;
    };
    run->runActions({forms::colourWalk()});
    // The walk stops for the row after exactly 1000 draws.
    EXPECT_EQ(drawn, 1000);
    // The message shows the category key with its padding blanks and the number of tries, and says
    // the row keeps no colour.
    EXPECT_EQ(lines(),
              QStringList{QStringLiteral("Sin color libre para el rubro    1 tras 1000 intentos: queda "
                                         "sin color")});
    ado::Recordset rs;
    rs.Open(QStringLiteral("SELECT COUNT(*) FROM V_TA_RUBROS WHERE COLOR IS NULL"),
            session.gBaseDatos().gCnn);
    // Row 1 keeps NULL; the walk does not fall back to a used colour.
    EXPECT_EQ(rs.value(0).toInt(), 1);
}

TEST_F(StepEngineTest, SoloCamposNuevosReplayWalksIntoGuardsButNotQuestions)
{
    using namespace forms;
    exec(QStringLiteral("CREATE TABLE MA_Y (ID int)"));
    // The first guard holds because A is missing, the second only when the flag is clear, and the
    // third action is a question holding the addition of C.
    older.steps[0].actions = {
        when(columnMissing("MA_Y", "A"), {column("MA_Y", "A", "int"), mark(QStringLiteral("fill"))}),
        when(soloClear(), {column("MA_Y", "B", "int")}),
        question("¿Agregar C?", {column("MA_Y", "C", "int")})};
    Catalogue driver = driverFrame();
    driver.soloCamposRestart = {olderSource()};
    run->setSoloCamposNuevos(true);
    setKey(QStringLiteral("28/02/2020"));
    // Under "Solo Campos nuevos" the replay enters the first guard and adds A but skips its mark;
    // the soloClear guard stays closed, so B is not added; the question is neither asked nor
    // walked into, so C is not added.
    call(driver); // no question is asked: the strict operator would fail the test
    dbaccess::DB_Dll& db = session.gBaseDatos();
    EXPECT_TRUE(db.ExisteCampoDB(QStringLiteral("MA_Y"), QStringLiteral("A")));
    EXPECT_FALSE(db.ExisteCampoDB(QStringLiteral("MA_Y"), QStringLiteral("B")));
    EXPECT_FALSE(db.ExisteCampoDB(QStringLiteral("MA_Y"), QStringLiteral("C")));
    EXPECT_TRUE(trace.isEmpty());
}

TEST_F(StepEngineTest, MenuRowsByRoleFollowTheSettingsAndAreNotCopied)
{
    using namespace forms;
    exec(QStringLiteral(
        "CREATE TABLE TA_MENU (MENU nvarchar(10), TITULO nvarchar(20), CLAVE nvarchar(20), NOMBRE "
        "nvarchar(100), IMAGEN nvarchar(50), PROCESO nvarchar(255), HABILITADO nvarchar(1), ORDEN "
        "nvarchar(20))"));
    // byRole builds the process text from a prefix, a program setting and a suffix; before any
    // setting is stored, Visor yields "Visor.exe".
    const Action row = menuRow(WithOrder, "D60", "D6048", "Visor de Comprobantes Transporte", "Reportes",
                               byRole("SHELL:", "Visor", " @ParametroAdicional=T"), "D6048");
    const Action other = menuRow(Plain, "D60", "D6048", "Nota de Crédito por Descuento Financiero",
                                 "Reportes", byRole("SHELL:", "Visor", " @ParametroAdicional=N"));
    // Each row action runs twice; the table gains one row for each, not two.
    run->runActions({row, row, other, other});
    // Storing a program under the Visor setting changes what the same action objects produce
    // later, since the text is built each time the action runs.
    ts.settings.set(QStringLiteral("Programs"), QStringLiteral("Visor"), QStringLiteral("VisorNuevo.exe"));
    // The same row action now yields VisorNuevo.exe and adds a row, and the update rewrites the
    // other row's process text with the new program.
    run->runActions({row, menuUpdate("UPDATE TA_MENU SET PROCESO = ", byRole("Shell:", "Visor", " @P=X"),
                                     " WHERE NOMBRE = 'Nota de Crédito por Descuento Financiero'")});
    ado::Recordset rs;
    rs.Open(QStringLiteral("SELECT PROCESO, HABILITADO FROM TA_MENU"), session.gBaseDatos().gCnn);
    QStringList got;
    for (; !rs.Eof(); rs.MoveNext())
        got << rs.value(0).toString() + QLatin1Char('|') + rs.value(1).toString();
    got.sort();
    // Three rows in all, sorted: the first text of the row, its text after the setting change, and
    // the other row as the update left it; every row has HABILITADO 1.
    EXPECT_EQ(got,
              (QStringList{"SHELL:Visor.exe @ParametroAdicional=T|1",
                           "SHELL:VisorNuevo.exe @ParametroAdicional=T|1", "Shell:VisorNuevo.exe @P=X|1"}));
}

namespace {

// A table as a step leaves it: each column's declaration and default, then every row (but those of
// manyRows).
QStringList tableShape(dbaccess::DB_Dll& db, const QString& table)
{
    // One line per column (name, type, not-null flag, default as stored), then one line per row
    // with ID under 1000 and NULL written out, so two tables built the same way give equal lists.
    QStringList out;
    QSqlQuery q(db.gCnn.database());
    EXPECT_TRUE(
        q.exec(QStringLiteral("SELECT name, type, \"notnull\", dflt_value FROM pragma_table_info('%1') "
                              "ORDER BY cid")
                   .arg(table)));
    while (q.next())
        out << QStringLiteral("%1 %2 %3 %4")
                   .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                        q.value(3).toString());
    EXPECT_TRUE(q.exec(QStringLiteral("SELECT * FROM %1 WHERE ID < 1000 ORDER BY ID").arg(table)));
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i)
            values << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
        out << values.join(QLatin1Char('|'));
    }
    return out;
}

// Rows enough that a table's text is edited in place, not the table made again with them (ids from 1000).
QString manyRows(const QString& table)
{
    // Inserts ids 1000 to 1199, which tableShape leaves out of its row lines.
    return QStringLiteral(
               "DECLARE @i int\nSET @i=1000\nWHILE @i<1200 BEGIN\n  INSERT INTO %1 (ID) VALUES (@i)\n"
               "  SET @i=@i+1\nEND")
        .arg(table);
}

qint64 schemaVersion(dbaccess::DB_Dll& db)
{
    QSqlQuery q(db.gCnn.database());
    return q.exec(QStringLiteral("PRAGMA schema_version")) && q.next() ? q.value(0).toLongLong() : -1;
}

} // namespace

// A step's column additions to one table go in as one schema change on the embedded engine: the tables must
// end exactly as with the same additions one at a time, and each addition is counted as before.
TEST_F(StepEngineTest, ColumnsOfAStepGoInTogetherAndEndAsAddedOneByOne)
{
    // The statistics database is opened so the statsColumn additions have their tables.
    dbaccess::DB_Dll& bq = session.gBaseEstadisticas();
    openStatistics(bq);
    // JUNTOS gets the additions as one list and UNO one action at a time; both start with the same
    // columns, two small rows, the many-row block and a statistics table.
    for (const QString t : {"JUNTOS", "UNO"}) {
        exec(QStringLiteral("CREATE TABLE %1 (ID int NOT NULL PRIMARY KEY, N int)").arg(t));
        exec(QStringLiteral("INSERT INTO %1 (ID, N) VALUES (1, 5)").arg(t));
        exec(QStringLiteral("INSERT INTO %1 (ID, N) VALUES (2, NULL)").arg(t));
        exec(manyRows(t));
        exec(bq, QStringLiteral("CREATE TABLE S_%1 (ID int)").arg(t));
        exec(bq, QStringLiteral("INSERT INTO S_%1 (ID) VALUES (1)").arg(t));
    }
    const auto columnsOf = [](const QString& t) -> Actions {
        // Eight actions: four new columns, NOTA repeating Nota in another case, n repeating N, and
        // two statistics columns; only the six new columns count as added.
        return {forms::column(t, "Nota", "nvarchar(20)"),
                forms::column(t, "Conciliado", "bit", 0),
                forms::columnNotNull(t, "Marca", "bit", 1),
                forms::column(t, "Codigo", "nvarchar(4)", "   1"),
                forms::column(t, "NOTA", "nvarchar(20)"), // the same column again
                forms::column(t, "n", "int"),             // there already
                forms::statsColumn(QStringLiteral("S_") + t, "Visitas", "int", 0),
                forms::statsColumn(QStringLiteral("S_") + t, "Origen", "nvarchar(10)")};
    };
    const qint64 before = schemaVersion(session.gBaseDatos());
    run->runActions(columnsOf(QStringLiteral("JUNTOS")));
    // The main database takes all of JUNTOS's additions in one schema change.
    EXPECT_EQ(schemaVersion(session.gBaseDatos()), before + 1);
    EXPECT_EQ(run->tally().columnsAdded, 6);
    for (const Action& one : columnsOf(QStringLiteral("UNO")))
        run->runActions({one});
    // UNO's one-at-a-time run adds its own six, bringing the tally to twelve.
    EXPECT_EQ(run->tally().columnsAdded, 12);
    EXPECT_EQ(run->tally().failed(), false);
    const QStringList uno = tableShape(session.gBaseDatos(), QStringLiteral("UNO"));
    // Six columns (ID, N, Nota, Conciliado, Marca, Codigo) plus the two rows with ID under 1000.
    EXPECT_EQ(uno.size(), 6 + 2);
    EXPECT_EQ(tableShape(session.gBaseDatos(), QStringLiteral("JUNTOS")), uno);
    EXPECT_EQ(tableShape(bq, QStringLiteral("S_JUNTOS")), tableShape(bq, QStringLiteral("S_UNO")));
    // Three columns (ID, Visitas, Origen) plus one row.
    EXPECT_EQ(tableShape(bq, QStringLiteral("S_UNO")).size(), 3 + 1);
    QSqlQuery check(session.gBaseDatos().gCnn.database());
    // The file must still pass SQLite's integrity check after the grouped change.
    ASSERT_TRUE(check.exec(QStringLiteral("PRAGMA integrity_check")) && check.next());
    EXPECT_EQ(check.value(0).toString(), QStringLiteral("ok"));
}

// One column the group cannot take leaves the others to go in one by one, each with its own outcome.
TEST_F(StepEngineTest, AColumnThatFailsInAStepGroupFailsAloneAndTheOthersGoIn)
{
    exec(QStringLiteral("CREATE TABLE T_FALLA (ID int)"));
    exec(QStringLiteral("INSERT INTO T_FALLA (ID) VALUES (1)"));
    // T_FALLA has a row, so a NOT NULL column with no default cannot be added; the columns before
    // and after it must still go in.
    run->runActions({forms::column("T_FALLA", "Antes", "int"),
                     forms::columnNotNull("T_FALLA", "SinDefecto", "int"),
                     forms::column("T_FALLA", "Despues", "int", 3)});
    EXPECT_EQ(run->tally().columnsAdded, 2);
    EXPECT_TRUE(run->tally().failed());
    EXPECT_TRUE(session.gBaseDatos().ExisteCampoDB(QStringLiteral("T_FALLA"), QStringLiteral("Antes")));
    EXPECT_FALSE(session.gBaseDatos().ExisteCampoDB(QStringLiteral("T_FALLA"), QStringLiteral("SinDefecto")));
    EXPECT_TRUE(session.gBaseDatos().ExisteCampoDB(QStringLiteral("T_FALLA"), QStringLiteral("Despues")));
    // The failing column is named once in the log as table.column; the message shown is the whole
    // log if it is not.
    EXPECT_EQ(lines().filter(QStringLiteral("T_FALLA.SinDefecto")).size(), 1)
        << lines().join("\n").toStdString();
}

// The column additions of a step to several tables go in as one schema change too, counted one by one.
TEST_F(StepEngineTest, ColumnsOfAStepToSeveralTablesChangeTheSchemaOnce)
{
    for (const QString t : {"T_UNO", "T_DOS"}) {
        exec(QStringLiteral("CREATE TABLE %1 (ID int NOT NULL PRIMARY KEY, N int)").arg(t));
        exec(QStringLiteral("INSERT INTO %1 (ID, N) VALUES (1, 5)").arg(t));
        exec(manyRows(t));
    }
    const qint64 before = schemaVersion(session.gBaseDatos());
    // Six actions: three new columns over two tables (t_uno names T_UNO in another case), one
    // addition to a table that does not exist, one column already there and one repeat of Nota in
    // another case.
    run->runActions({forms::column("T_UNO", "Nota", "nvarchar(20)"),
                     forms::column("T_DOS", "Marca", "bit", 1),
                     forms::column("t_uno", "Codigo", "nvarchar(4)", "   1"),
                     forms::column("T_NADA", "Otro", "int"), // no such table: skipped
                     forms::column("T_DOS", "N", "int"),     // there already
                     forms::column("T_UNO", "NOTA", "nvarchar(20)")});
    // The additions to both tables make a single schema change.
    EXPECT_EQ(schemaVersion(session.gBaseDatos()), before + 1);
    EXPECT_EQ(run->tally().columnsAdded, 3);
    // The tally comes to three added and one skipped over the six actions.
    EXPECT_EQ(run->tally().columnsSkipped, 1);
    EXPECT_FALSE(run->tally().failed());
    // the rows there stay NULL under a default the file keeps in the form SQLite reads as none for them
    EXPECT_EQ(tableShape(session.gBaseDatos(), QStringLiteral("T_UNO")),
              (QStringList{"ID INT 1 ", "N INT 0 ", "Nota nvarchar(20) 0 ",
                           "Codigo nvarchar(4) 0 /*tsql:late*/('   1') COLLATE BINARY", "1|5|NULL|NULL"}));
    EXPECT_EQ(
        tableShape(session.gBaseDatos(), QStringLiteral("T_DOS")),
        (QStringList{"ID INT 1 ", "N INT 0 ", "Marca bit 0 /*tsql:late*/(1) COLLATE BINARY", "1|5|NULL"}));
}

// One table whose columns cannot go in leaves the batch to what went in before it; each column then has its
// own outcome: those in are counted as added, the failing one fails alone, those after it go in one by one.
TEST_F(StepEngineTest, AFailingTableInAStepBatchFailsAloneAndTheOtherTablesGetTheirColumns)
{
    for (const QString t : {"T_ANTES", "T_FALLA", "T_DESPUES"}) {
        exec(QStringLiteral("CREATE TABLE %1 (ID int)").arg(t));
        exec(QStringLiteral("INSERT INTO %1 (ID) VALUES (1)").arg(t));
    }
    // The middle table cannot take its NOT NULL column with no default because it holds a row; the
    // tables before and after it must still get theirs.
    run->runActions({forms::column("T_ANTES", "Antes", "int"),
                     forms::columnNotNull("T_FALLA", "SinDefecto", "int"),
                     forms::column("T_DESPUES", "Despues", "int", 3)});
    EXPECT_EQ(run->tally().columnsAdded, 2);
    EXPECT_TRUE(run->tally().failed());
    dbaccess::DB_Dll& db = session.gBaseDatos();
    EXPECT_TRUE(db.ExisteCampoDB(QStringLiteral("T_ANTES"), QStringLiteral("Antes")));
    EXPECT_FALSE(db.ExisteCampoDB(QStringLiteral("T_FALLA"), QStringLiteral("SinDefecto")));
    EXPECT_TRUE(db.ExisteCampoDB(QStringLiteral("T_DESPUES"), QStringLiteral("Despues")));
    EXPECT_EQ(lines().filter(QStringLiteral("T_FALLA.SinDefecto")).size(), 1)
        << lines().join("\n").toStdString();
    // A column that went in leaves no log line; only the failing one is named.
    EXPECT_TRUE(lines().filter(QStringLiteral("T_ANTES.Antes")).isEmpty());
}
