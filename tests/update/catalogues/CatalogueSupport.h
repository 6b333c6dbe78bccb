/*
 * Counts what stretches of catalogue tables ask for and compares those counts with totals stated
 * for them; it also gives fixtures that run catalogues on an embedded database. The three tallies
 * walk actions differently: CatalogueTally and tally::Counts choose steps by the date of their
 * first key, Tally by position between two keys, and each handles named rows in its own way.
 * Stated totals default to -1, and expectStated checks only those that are given.
 * CatalogueTestBase::SetUp installs RecordingLink and TearDown removes it. The derived fixtures
 * read the link's statements and key writes, the run's log and the scripts the recording runner
 * received.
 */
#pragma once

// What the catalogue tests share: walks and tallies of a table's actions, a link that records what reaches
// the database, and catalogue calls on a fresh embedded database with the key writes, the log and the
// scripts the runner was given.

#include "runtime/DbFixture.h"
#include "update/catalogues/Catalogues.h"
#include "update/catalogues/Step.h"
#include "update/catalogues/StepKey.h"
#include "update/catalogues/UpdateRun.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

// Calls `fn` for every action, the actions inside guards and question branches included.
inline void forEachAction(const catalogues::Actions& actions,
                          const std::function<void(const catalogues::Action&)>& fn)
{
    // Pre-order walk: fn sees a guard or question before the actions inside it, and a question's
    // yes branch comes before its no branch.
    for (const catalogues::Action& action : actions) {
        fn(action);
        if (const auto* g = std::get_if<catalogues::Guard>(&action.v))
            forEachAction(g->actions, fn);
        else if (const auto* q = std::get_if<catalogues::Question>(&action.v)) {
            forEachAction(q->onYes, fn);
            forEachAction(q->onNo, fn);
        }
    }
}

// A count against the total stated for it; -1 where none is stated.
struct CountCheck {
    const char* what;
    qsizetype counted;
    int stated;
};

// Checks each row whose stated total is zero or more, and names the row in any failure. {"steps",
// 5, -1} is skipped; {"steps", 5, 4} fails.
inline void expectStated(std::initializer_list<CountCheck> rows)
{
    for (const CountCheck& row : rows) {
        if (row.stated >= 0) {
            EXPECT_EQ(row.counted, row.stated) << row.what;
        }
    }
}

// Tally of whole steps, in which named rows count through a table of the statements each one
// sends.
struct CatalogueTally {
    int steps = 0;
    int keys = 0;
    int empty = 0;
    int columns = 0;
    QSet<QString> distinctColumns; // "table.column", lower case
    QSet<QString> tables;
    int scripts = 0;
    int scriptsWithDrops = 0;
    int directRuns = 0;
    QSet<QString> scriptFiles; // lower case, direct runs included
    int statements = 0;
    int menuInserts = 0;
    int menuUpdates = 0;
    int errorNotices = 0;
    int questions = 0;
    int messages = 0;
    int tasks = 0;

    // Named functions count as the statements they send.
    QHash<QString, int> customStatements;

    // keys counts every key of the step, the first one and any others.
    void add(const catalogues::Step& step)
    {
        ++steps;
        keys += step.keys.size();
        if (step.actions.empty())
            ++empty;
        walk(step.actions);
    }

    // forEachAction hands over nested actions one by one, so a guard adds nothing for its contents
    // here. A question counts only as a question, not as a message.
    void walk(const catalogues::Actions& actions)
    {
        using namespace catalogues;
        forEachAction(actions, [this](const Action& action) {
            std::visit(
                [&](const auto& a) {
                    using T = std::decay_t<decltype(a)>;
                    if constexpr (std::is_same_v<T, AddColumn>) {
                        ++columns;
                        distinctColumns.insert((a.table + QLatin1Char('.') + a.column).toLower());
                        tables.insert(a.table.toLower());
                    } else if constexpr (std::is_same_v<T, Script>) {
                        ++scripts;
                        scriptsWithDrops += a.dropAllowed ? 1 : 0;
                        scriptFiles.insert(a.file.toLower());
                    } else if constexpr (std::is_same_v<T, RunScript>) {
                        ++directRuns;
                        scriptFiles.insert(a.file.toLower());
                    } else if constexpr (std::is_same_v<T, Statement>) {
                        ++statements;
                        // A plain statement that begins with UPDATE TA_MENU, after trimming and in
                        // any case, also counts as a menu update.
                        if (a.sql.trimmed().startsWith(QLatin1String("UPDATE TA_MENU"), Qt::CaseInsensitive))
                            ++menuUpdates;
                    } else if constexpr (std::is_same_v<T, MenuRow>) {
                        ++statements;
                        ++menuInserts;
                    } else if constexpr (std::is_same_v<T, MenuUpdate>) {
                        ++statements;
                        ++menuUpdates;
                    } else if constexpr (std::is_same_v<T, ErrorNotice>) {
                        ++errorNotices;
                    } else if constexpr (std::is_same_v<T, Message>) {
                        ++messages;
                    } else if constexpr (std::is_same_v<T, Question>) {
                        ++questions;
                    } else if constexpr (std::is_same_v<T, Guard>) {
                        // its actions come on their own
                    } else if constexpr (std::is_same_v<T, Task>) {
                        ++tasks;
                    } else if constexpr (std::is_same_v<T, Custom>) {
                        // An unknown name fails the check and adds zero, since value() yields 0
                        // for a missing key.
                        EXPECT_TRUE(customStatements.contains(a.name))
                            << "unknown named row " << a.name.toStdString();
                        statements += customStatements.value(a.name);
                    } else {
                        // Any other action kind fails the test, so a new kind must be given a
                        // place in the tally before counts can pass.
                        ADD_FAILURE() << "action the tally does not know";
                    }
                },
                action.v);
        });
    }
};

// The statements each named row of the tables sends.
inline const QHash<QString, int> kNamedStatements = {
    {QStringLiteral("ALTER DATABASE ... SET ARITHABORT ON"), 1},
    {QStringLiteral("ROLLBACK of the column drop's open transaction"), 0},
    {QStringLiteral("PK_Mv_AgendaNovedades on (Numero, UNegocio)"), 2}};

// The tally of the steps whose first key lies from `from` to `to`.
inline CatalogueTally tallyOf(const std::vector<catalogues::Step>& steps, const QString& from,
                              const QString& to, QHash<QString, int> customStatements = kNamedStatements)
{
    namespace StepKey = catalogues::StepKey;
    CatalogueTally t;
    // The statement table is taken by value and moved in, so a caller may pass its own in place of
    // kNamedStatements.
    t.customStatements = std::move(customStatements);
    // from, to and every step's first key must parse, since the results are dereferenced without a
    // check.
    const QDate a = *StepKey::parse(from);
    const QDate b = *StepKey::parse(to);
    for (const catalogues::Step& step : steps) {
        const QDate d = *StepKey::parse(step.keys.first());
        // Both ends are included and table order plays no part: when from and to are the same day,
        // every step whose first key falls on that day is counted.
        if (d >= a && d <= b)
            t.add(step);
    }
    return t;
}

// Totals a source states for the steps whose first key lies from `from` to `to`; -1 where it states none.
struct StatedCounts {
    // Each total defaults to -1, so designated initializers name only what a source states; {.name
    // = "x", .from = ..., .to = ..., .steps = 4} checks steps alone.
    const char* name = "";
    const char* from = "";
    const char* to = "";
    int steps = -1, keys = -1, empty = -1;
    int columns = -1, distinctColumns = -1, tables = -1;
    int scripts = -1, scriptsWithDrops = -1, directRuns = -1, scriptFiles = -1;
    int statements = -1, menuInserts = -1, menuUpdates = -1;
    int errorNotices = -1, questions = -1, messages = -1, tasks = -1;
};

inline void expectCounts(const std::vector<catalogues::Step>& steps, const StatedCounts& s)
{
    // The trace carries the stretch's name, so a failure says which stretch it came from.
    SCOPED_TRACE(s.name);
    const CatalogueTally t = tallyOf(steps, QString::fromLatin1(s.from), QString::fromLatin1(s.to));
    // Distinct columns, tables and script files compare set sizes, so repeats of one file count
    // once.
    expectStated({{"steps", t.steps, s.steps},
                  {"keys", t.keys, s.keys},
                  {"empty steps", t.empty, s.empty},
                  {"column requests", t.columns, s.columns},
                  {"distinct columns", t.distinctColumns.size(), s.distinctColumns},
                  {"tables", t.tables.size(), s.tables},
                  {"scripts", t.scripts, s.scripts},
                  {"scripts with drops", t.scriptsWithDrops, s.scriptsWithDrops},
                  {"direct runs", t.directRuns, s.directRuns},
                  {"script files", t.scriptFiles.size(), s.scriptFiles},
                  {"statements", t.statements, s.statements},
                  {"menu inserts", t.menuInserts, s.menuInserts},
                  {"menu updates", t.menuUpdates, s.menuUpdates},
                  {"error notices", t.errorNotices, s.errorNotices},
                  {"questions", t.questions, s.questions},
                  {"messages", t.messages, s.messages},
                  {"tasks", t.tasks, s.tasks}});
}

namespace tally {

// What a named row does, in the tally's terms.
struct Named {
    // Statements, notices and tasks the named row adds to the walk's totals in place of itself.
    int statements = 0;
    int errorNotices = 0;
    int tasks = 0;
    QString statsScript{}; // the file it runs on the statistics database, if any
};

// Counts like CatalogueTally, but keeps scripts on the statistics database apart and also counts
// settings, log lines and early key writes.
struct Counts {
    int steps = 0, keys = 0, empty = 0;
    int columns = 0;
    QSet<QString> distinctColumns, tables;
    int scripts = 0, scriptsWithDrops = 0;
    QSet<QString> scriptFiles;
    int statsScripts = 0;
    QSet<QString> statsFiles;
    int statements = 0, menuStatements = 0;
    int settings = 0, settingReads = 0, tasks = 0, errorNotices = 0, logLines = 0, keyWritesNow = 0;
    QStringList unknownNamed;

    // Recurses only into guards. A question is not among the handled kinds, so it lands in
    // unknownNamed as an action of another kind and its branches are not walked.
    void walk(const catalogues::Actions& actions, const QHash<QString, Named>& named)
    {
        using namespace catalogues;
        for (const Action& action : actions) {
            std::visit(
                [&](const auto& a) {
                    using T = std::decay_t<decltype(a)>;
                    if constexpr (std::is_same_v<T, AddColumn>) {
                        ++columns;
                        // The column name is trimmed before joining, so "A" and "A " name one
                        // column; the table name is not trimmed.
                        distinctColumns.insert((a.table + QLatin1Char('.') + a.column.trimmed()).toLower());
                        tables.insert(a.table.toLower());
                    } else if constexpr (std::is_same_v<T, Script>) {
                        // Statistics scripts never raise scripts, scriptFiles or scriptsWithDrops;
                        // they have their own two counts.
                        if (a.statistics) {
                            ++statsScripts;
                            statsFiles.insert(a.file.toLower());
                        } else {
                            ++scripts;
                            scriptsWithDrops += a.dropAllowed ? 1 : 0;
                            scriptFiles.insert(a.file.toLower());
                        }
                    } else if constexpr (std::is_same_v<T, Statement>) {
                        ++statements;
                        // Any statement that contains INSERT INTO TA_MENU, anywhere in its text
                        // and in any case, counts as a menu statement.
                        if (a.sql.contains(QLatin1String("INSERT INTO TA_MENU"), Qt::CaseInsensitive))
                            ++menuStatements;
                    } else if constexpr (std::is_same_v<T, MenuRow> || std::is_same_v<T, MenuUpdate>) {
                        ++statements;
                        ++menuStatements;
                    } else if constexpr (std::is_same_v<T, Setting>) {
                        ++settings;
                    } else if constexpr (std::is_same_v<T, Guard>) {
                        // Only setting conditions count as reads; the guard's actions are walked
                        // whatever its condition.
                        if (a.condition.kind == Condition::Kind::SettingEmpty ||
                            a.condition.kind == Condition::Kind::SettingEquals)
                            ++settingReads;
                        walk(a.actions, named);
                    } else if constexpr (std::is_same_v<T, Task>) {
                        ++tasks;
                    } else if constexpr (std::is_same_v<T, ErrorNotice>) {
                        ++errorNotices;
                    } else if constexpr (std::is_same_v<T, LogLine>) {
                        ++logLines;
                    } else if constexpr (std::is_same_v<T, WriteKeyNow>) {
                        ++keyWritesNow;
                    } else if constexpr (std::is_same_v<T, Custom>) {
                        // A name missing from `named` is recorded and skipped; the return leaves
                        // only the visitor, so the walk goes on with the next action.
                        const auto it = named.find(a.name);
                        if (it == named.end()) {
                            unknownNamed << a.name;
                            return;
                        }
                        statements += it->statements;
                        errorNotices += it->errorNotices;
                        tasks += it->tasks;
                        // A named row with a statistics script adds one statistics run and its
                        // file, just as a Script with the statistics flag would.
                        if (!it->statsScript.isEmpty()) {
                            ++statsScripts;
                            statsFiles.insert(it->statsScript.toLower());
                        }
                    } else {
                        unknownNamed << QStringLiteral("<action of another kind>");
                    }
                },
                action.v);
        }
    }
};

// The tally of the steps whose first key lies from `from` to `to`.
inline Counts of(const catalogues::Catalogue& catalogue, const char* from, const char* to,
                 const QHash<QString, Named>& named)
{
    namespace StepKey = catalogues::StepKey;
    // Same inclusive day range as tallyOf; from, to and every first key must parse.
    const QDate a = *StepKey::parse(QString::fromLatin1(from));
    const QDate b = *StepKey::parse(QString::fromLatin1(to));
    Counts c;
    for (const catalogues::Step& step : catalogue.steps) {
        const QDate d = *StepKey::parse(step.keys.first());
        if (d < a || d > b)
            continue;
        ++c.steps;
        c.keys += step.keys.size();
        c.empty += step.actions.empty() ? 1 : 0;
        c.walk(step.actions, named);
    }
    return c;
}

// Totals stated for a stretch; -1 where none is stated.
struct Stated {
    // name, from and to have no defaults and must be given.
    const char* name;
    const char* from;
    const char* to;
    int steps = -1, keys = -1, empty = -1;
    int columns = -1, distinctColumns = -1, tables = -1;
    int scripts = -1, scriptFiles = -1, scriptsWithDrops = -1, statsScripts = -1, statsFiles = -1;
    int statements = -1, menuStatements = -1;
    int settings = -1, settingReads = -1, tasks = -1, errorNotices = -1, logLines = -1, keyWritesNow = -1;
};

inline void expect(const catalogues::Catalogue& catalogue, const Stated& s,
                   const QHash<QString, Named>& named)
{
    SCOPED_TRACE(s.name);
    const Counts c = of(catalogue, s.from, s.to, named);
    // Unknown names and kinds are reported together before any total, since they leave the counts
    // short.
    EXPECT_TRUE(c.unknownNamed.isEmpty()) << c.unknownNamed.join(QLatin1String(", ")).toStdString();
    expectStated({{"steps", c.steps, s.steps},
                  {"keys", c.keys, s.keys},
                  {"empty steps", c.empty, s.empty},
                  {"columns", c.columns, s.columns},
                  {"distinct columns", c.distinctColumns.size(), s.distinctColumns},
                  {"tables", c.tables.size(), s.tables},
                  {"scripts", c.scripts, s.scripts},
                  {"script files", c.scriptFiles.size(), s.scriptFiles},
                  {"scripts with drops", c.scriptsWithDrops, s.scriptsWithDrops},
                  {"statistics scripts", c.statsScripts, s.statsScripts},
                  {"statistics files", c.statsFiles.size(), s.statsFiles},
                  {"statements", c.statements, s.statements},
                  {"menu statements", c.menuStatements, s.menuStatements},
                  {"settings", c.settings, s.settings},
                  {"setting reads", c.settingReads, s.settingReads},
                  {"tasks", c.tasks, s.tasks},
                  {"error notices", c.errorNotices, s.errorNotices},
                  {"log lines", c.logLines, s.logLines},
                  {"early key writes", c.keyWritesNow, s.keyWritesNow}});
}

} // namespace tally

// Records every statement that reaches the database through the layer, counts the key writes, and lets a
// test answer or fail a statement itself.
class RecordingLink : public dbaccess::ConnectionLink {
public:
    ado::Status execute(ado::Connection& cnn, const QString& sql, qint64* recordsAffected,
                        ado::Recordset* result) override
    {
        // Every statement text is kept in order, including those the hook answers.
        statements << sql;
        // A key write is an UPDATE or INSERT on TA_CONFIGURACION that names FECHAUPDATE; the
        // prefix test is case-sensitive and allows no leading blanks.
        if (sql.contains(QLatin1String("FECHAUPDATE")) &&
            (sql.startsWith(QLatin1String("UPDATE TA_CONFIGURACION SET VALOR")) ||
             sql.startsWith(QLatin1String("INSERT INTO TA_CONFIGURACION"))))
            ++keyWrites;
        // The hook runs after recording and counting, so a statement it answers or fails still
        // appears in statements and may count as a key write.
        if (onStatement)
            if (std::optional<ado::Status> st = onStatement(cnn, sql, recordsAffected, result))
                return *st;
        // With no hook, or when the hook returns nothing, the statement runs on the real
        // connection.
        return ConnectionLink::execute(cnn, sql, recordsAffected, result);
    }
    int keyWrites = 0;
    QStringList statements;
    // Returns a status to answer the statement itself, or nothing to let it run.
    std::function<std::optional<ado::Status>(ado::Connection&, const QString&, qint64*, ado::Recordset*)>
        onStatement;
};

// A session on a new embedded database and a run whose scripts are only recorded; the operator gives every
// prompt its automatic answer unless a test expects it.
class CatalogueTestBase : public DbRuntimeTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first, so the session and its database exist before the link is
        // attached.
        DbRuntimeTest::SetUp();
        session.gBaseDatos().setLink(&link);
        ts.op.setStrict(false); // questions and error notices get their automatic answers
        newRun();
    }
    // Detaches the member link, so the database layer holds no pointer to it once the fixture is
    // gone.
    void TearDown() override { session.gBaseDatos().setLink(nullptr); }

    // A fresh run whose script runner only records the files it is given.
    void newRun()
    {
        // Replaces any earlier run, and with it the log that lines() reads.
        run = std::make_unique<catalogues::UpdateRun>(session);
        run->scriptRunner = [this](const QString& path, const catalogues::ScriptRun& how, bool& drop) {
            const QString name = QFileInfo(path).fileName();
            scriptsRun << name;
            // A path ending in a.sql with filter F gives "a.sql|F"; with no filter, only the name.
            // No script is executed.
            ran << name + (how.filter.isEmpty() ? QString() : QLatin1Char('|') + how.filter);
            drops << drop;
        };
        // scriptsRun is emptied for each new run, while ran and drops keep every entry made since
        // SetUp.
        scriptsRun.clear();
    }
    QStringList lines() const { return run->Text1().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts); }
    // The keys the log names, in order.
    QStringList keyLines() const
    {
        const QString prefix = QStringLiteral("Actualizando...");
        QStringList keys;
        for (const QString& line : lines())
            if (line.startsWith(prefix))
                keys << line.mid(prefix.size());
        return keys;
    }
    // Counts only lines equal to the closing text; a line with anything more is not counted.
    int closingLines() const { return lines().count(QStringLiteral("ACTUALIZACION FINALIZADA..")); }
    // One catalogue call, with its predecessors, from `from`.
    void call(const catalogues::Catalogue& catalogue, const QString& from)
    {
        // Stores the starting key, then zeroes key writes so only the call's own writes remain;
        // recorded statements are kept.
        storeUpdateKey(from);
        link.keyWrites = 0;
        // Fresh flags for each call; whatever the run leaves in them is dropped on return.
        QString ultima;
        bool pregunta = false;
        bool noActualizar = false;
        run->runCatalogue(catalogue, ultima, pregunta, noActualizar);
    }
    // The actions of one step, without the frame around them.
    void runStep(const catalogues::Catalogue& catalogue, const QString& stepKey)
    {
        // The step is looked up by key. On nullptr the assertion returns from this method, so
        // runActions is never reached.
        const catalogues::Step* step = catalogue.find(stepKey);
        ASSERT_NE(step, nullptr) << stepKey.toStdString();
        run->runActions(step->actions);
    }

    RecordingLink link;
    std::unique_ptr<catalogues::UpdateRun> run;
    QStringList scriptsRun; // file names
    QStringList ran;        // file names, with "|filter" when the run had one
    QList<bool> drops;      // whether each run allowed drops
};

// Catalogue calls from a stored key, in automatic mode.
class CatalogueCallTest : public CatalogueTestBase {
protected:
    void SetUp() override
    {
        // Set before the base SetUp, so it is already in place when that SetUp builds the run.
        session.gParametroAdicional = QStringLiteral("Automatica");
        CatalogueTestBase::SetUp();
    }
    // Only stores the key; link counters and recorded statements are left as they are.
    void setKey(const QString& value) { storeUpdateKey(value); }
    // VALOR of a configuration key, "-" when there is no row.
    QString value(const char* clave)
    {
        ado::Recordset rs;
        EXPECT_TRUE(rs.Open(QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = '%1'")
                                .arg(QLatin1String(clave)),
                            session.gBaseDatos().gCnn)
                        .ok());
        // "-" stands for no row, so a missing key is told apart from a stored empty value.
        return rs.Eof() ? QStringLiteral("-") : rs.value(0).toString();
    }
    // Reads the key through the run itself rather than with a query.
    QString key() { return run->readKey(); }
    // The steps of `catalogue` before `endKey` alone, ending there: a stretch without the rest.
    static catalogues::Catalogue upTo(const catalogues::Catalogue& catalogue, const QString& endKey)
    {
        // Clears only the predecessor; preKey and closingLine stay as in `catalogue`.
        catalogues::Catalogue c = catalogue;
        const QDate end = *catalogues::StepKey::parse(endKey);
        // Steps go by the date of their first key: any step on or after endKey's day is removed,
        // wherever it sits in the table.
        std::erase_if(c.steps, [&end](const catalogues::Step& s) {
            return *catalogues::StepKey::parse(s.keys.first()) >= end;
        });
        c.predecessor = {};
        c.endKey = endKey;
        // fillBound is endKey's own day, not the day before.
        c.fillBound = *catalogues::StepKey::parse(endKey);
        return c;
    }
    int count(const QString& sql)
    {
        ado::Recordset rs;
        EXPECT_TRUE(rs.Open(sql, session.gBaseDatos().gCnn).ok()) << sql.toStdString();
        // -1 when the query yields no row; otherwise the first column read as an integer.
        return rs.Eof() ? -1 : rs.value(0).toInt();
    }
    void createMenu()
    {
        // Creates TA_MENU with nullable columns, so menu statements in a catalogue have a table to
        // work on.
        exec(QStringLiteral("CREATE TABLE TA_MENU (MENU nvarchar(10) NULL, TITULO nvarchar(20) NULL, CLAVE "
                            "nvarchar(20) NULL, NOMBRE nvarchar(150) NULL, IMAGEN nvarchar(50) NULL, PROCESO "
                            "nvarchar(255) NULL, HABILITADO bit NULL, ORDEN nvarchar(20) NULL)"));
    }

    // An empty file beside the program for every script the table names, so each reaches the runner.
    void provideScripts(const catalogues::Catalogue& catalogue)
    {
        for (const catalogues::Step& step : catalogue.steps)
            forEachAction(step.actions, [this](const catalogues::Action& action) {
                QString file;
                if (const auto* s = std::get_if<catalogues::Script>(&action.v))
                    file = s->file;
                else if (const auto* r = std::get_if<catalogues::RunScript>(&action.v))
                    file = r->file;
                // Skips actions without a file and files the run already resolves, so existing
                // scripts are never replaced by empty ones.
                if (file.isEmpty() || !run->resolveScript(run->scriptPath(file)).isEmpty())
                    return;
                QFile f(run->scriptPath(file));
                // Opening for writing creates the file empty; it is closed when f leaves scope.
                EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << file.toStdString();
            });
    }
};

namespace catalogue_tests {

using namespace catalogues;

// Prefix of each progress line in the run's log, as progress() matches it.
inline const QString L = QStringLiteral("Actualizando...");
// Text of the closing line, for comparing against the log's lines.
inline const QString FIN = QStringLiteral("ACTUALIZACION FINALIZADA..");

// Reads a UTF-8 literal, so expected texts with non-ASCII letters compare equal to QString values.
inline QString s(const char* text)
{
    return QString::fromUtf8(text);
}

// What a stretch of a table does, counted from the table itself. Work inside named functions is not seen.
struct Tally {
    int rows = 0;
    int keys = 0;
    int empty = 0;
    // Rows whose muestra flag is false.
    int withoutMuestra = 0;
    int columns = 0;
    QSet<QString> distinctColumns; // "table.column", lower case
    QSet<QString> tables;
    int scripts = 0;
    QSet<QString> scriptFiles; // lower case
    int droppingScripts = 0;
    int filteredScripts = 0;
    int runs = 0;
    QSet<QString> runFiles; // lower case
    int statements = 0;     // statements and menu rows
    int direct = 0;
    int errorNotices = 0;
    int messages = 0; // message boxes and questions
    int questions = 0;
    int settings = 0;
    int settingReads = 0;
    int tasks = 0;
    // Names of named rows, in the order met, with repeats kept.
    QStringList customs;

    // Counts each action by kind through an if-chain and descends into guard and question
    // branches; a kind the chain does not name adds nothing.
    void add(const Actions& actions)
    {
        for (const Action& a : actions) {
            if (const auto* c = std::get_if<AddColumn>(&a.v)) {
                ++columns;
                // Table and column are joined before lowering, so case alone never makes two
                // entries; a repeated request raises columns but not distinctColumns.
                distinctColumns << (c->table + QLatin1Char('.') + c->column).toLower();
                tables << c->table.toLower();
            } else if (const auto* s = std::get_if<Script>(&a.v)) {
                ++scripts;
                scriptFiles << s->file.toLower();
                droppingScripts += s->dropAllowed ? 1 : 0;
                filteredScripts += s->filter.isEmpty() ? 0 : 1;
            } else if (const auto* r = std::get_if<RunScript>(&a.v)) {
                ++runs;
                runFiles << r->file.toLower();
            } else if (std::holds_alternative<Statement>(a.v) || std::holds_alternative<MenuRow>(a.v)) {
                ++statements;
            } else if (std::holds_alternative<DirectStatement>(a.v)) {
                ++direct;
            } else if (std::holds_alternative<ErrorNotice>(a.v)) {
                ++errorNotices;
            } else if (std::holds_alternative<Message>(a.v)) {
                ++messages;
            } else if (std::holds_alternative<Setting>(a.v)) {
                ++settings;
            } else if (std::holds_alternative<Task>(a.v)) {
                ++tasks;
            } else if (const auto* g = std::get_if<Guard>(&a.v)) {
                // Only guards that read a setting count as reads; the guard's own actions are
                // counted whatever its condition.
                if (g->condition.kind == Condition::Kind::SettingEquals ||
                    g->condition.kind == Condition::Kind::SettingEmpty)
                    ++settingReads;
                add(g->actions);
            } else if (const auto* q = std::get_if<Question>(&a.v)) {
                // A question counts both as a message and as a question, and both branches are
                // counted, since the tally does not pick the answer.
                ++messages;
                ++questions;
                add(q->onYes);
                add(q->onNo);
            } else if (const auto* f = std::get_if<Custom>(&a.v)) {
                customs << f->name;
            }
        }
    }

    // Every count on one line, so a stretch is checked against its totals in one comparison.
    QString summary() const
    {
        const auto n = [](qsizetype v) { return QString::number(v); };
        // Pairs such as "scripts 4/3" give uses, then distinct files: four scripts that name three
        // files.
        return QStringLiteral("rows ") + n(rows) + QStringLiteral(" keys ") + n(keys) +
               QStringLiteral(" empty ") + n(empty) + QStringLiteral(" withoutMuestra ") + n(withoutMuestra) +
               QStringLiteral(" columns ") + n(columns) + QLatin1Char('/') + n(distinctColumns.size()) +
               QStringLiteral(" tables ") + n(tables.size()) + QStringLiteral(" scripts ") + n(scripts) +
               QLatin1Char('/') + n(scriptFiles.size()) + QStringLiteral(" drops ") + n(droppingScripts) +
               QStringLiteral(" filtered ") + n(filteredScripts) + QStringLiteral(" runs ") + n(runs) +
               QStringLiteral(" statements ") + n(statements) + QStringLiteral(" direct ") + n(direct) +
               QStringLiteral(" notices ") + n(errorNotices) + QStringLiteral(" messages ") + n(messages) +
               QStringLiteral(" questions ") + n(questions) + QStringLiteral(" settings ") + n(settings) +
               QStringLiteral(" reads ") + n(settingReads) + QStringLiteral(" tasks ") + n(tasks) +
               QStringLiteral(" customs [") + customs.join(QStringLiteral(", ")) + QLatin1Char(']');
    }

    // The rows from the one keyed `first` to the one keyed `last`, in table order.
    static Tally of(const std::vector<Step>& steps, const QString& first, const QString& last)
    {
        Tally t;
        // Rows are chosen by table position: inside turns true at the first row whose first key
        // equals `first`. If `first` is never met, all counts stay zero; if `last` is never met,
        // counting runs to the table's end.
        bool inside = false;
        for (const Step& s : steps) {
            inside = inside || s.keys.first() == first;
            if (!inside)
                continue;
            ++t.rows;
            t.keys += int(s.keys.size());
            t.empty += s.actions.empty() ? 1 : 0;
            t.withoutMuestra += s.muestra ? 0 : 1;
            t.add(s.actions);
            // Break only after the `last` row is counted, so it is included.
            if (s.keys.first() == last)
                break;
        }
        return t;
    }
};

// Runs of stretches of a catalogue, where each key write and statement is looked at.
class CatalogueTest : public CatalogueTestBase {
protected:
    // Script files for every name, so the wrapper hands them to the runner.
    void stubScripts(const QStringList& names) { writeScriptStubs(names); }
    // Besides storing the key, clears the key-write count and the recorded statements, so a test
    // sees only what follows.
    void setKey(const QString& value)
    {
        storeUpdateKey(value);
        link.keyWrites = 0;
        link.statements.clear();
    }
    QString one(const QString& sql)
    {
        ado::Recordset rs;
        if (!rs.Open(sql, session.gBaseDatos().gCnn).ok())
            return QStringLiteral("<error>");
        if (rs.Eof())
            return QStringLiteral("<none>");
        return rs.value(0).isNull() ? QStringLiteral("<null>") : rs.value(0).toString();
    }
    QString key()
    {
        return one(QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'FECHAUPDATE'"));
    }
    QStringList progress() const
    {
        // Keeps only log lines that begin with the progress prefix, in log order.
        return lines().filter(QRegularExpression(QStringLiteral("^Actualizando\\.\\.\\.")));
    }
    bool hasColumn(const char* table, const char* column)
    {
        return session.gBaseDatos().ExisteCampoDB(QString::fromLatin1(table), QString::fromLatin1(column));
    }
    void raw(const QString& sql)
    {
        // Runs SQL directly on the Qt connection, not through the layer, so it is neither recorded
        // nor counted; a failure stops the test and shows the text.
        QSqlQuery q(session.gBaseDatos().gCnn.database());
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }
    // The same ultima, pregunta and noActualizar members go to every call within a test.
    void call(const Catalogue& c) { run->runCatalogue(c, ultima, pregunta, noActualizar); }
    // The row of `key` alone, from that key.
    void runRowOf(const Catalogue& full, const char* key);

    QString ultima;
    bool pregunta = false;
    bool noActualizar = false;
};

// The rows from `first` to `last` of a catalogue alone: no predecessor, no pre-key row, no closing line; the
// loop ends at the next key of `last`.
inline Catalogue slice(const Catalogue& full, const QString& first, const QString& last)
{
    // Starts from a copy, so every field not reset here stays as in `full`.
    Catalogue c = full;
    c.predecessor = {};
    c.preKey.reset();
    c.closingLine = false;
    c.steps.clear();
    bool inside = false;
    for (const Step& s : full.steps) {
        inside = inside || s.keys.first() == first;
        if (!inside)
            continue;
        c.steps.push_back(s);
        if (s.keys.first() == last) {
            c.endKey = s.next;
            // The loop's bound is one day before the next key of `last`. If `last` is never
            // reached, endKey and fillBound stay as in `full`.
            c.fillBound = StepKey::parse(s.next)->addDays(-1);
            break;
        }
    }
    return c;
}

inline void CatalogueTest::runRowOf(const Catalogue& full, const char* key)
{
    // The stored key is the row's own key, so the one-row slice runs from there.
    setKey(QString::fromLatin1(key));
    call(slice(full, QString::fromLatin1(key), QString::fromLatin1(key)));
}

} // namespace catalogue_tests
