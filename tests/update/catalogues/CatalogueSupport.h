#pragma once

// What the catalogue tests share: a walk over a table's actions, its tally, and one catalogue call on a
// fresh embedded database with the key writes, the log and the scripts the runner was given.

#include "runtime/DbFixture.h"
#include "update/catalogues/Step.h"
#include "update/catalogues/StepKey.h"
#include "update/catalogues/UpdateRun.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

// Calls `fn` for every action, the actions inside guards and question branches included.
inline void forEachAction(const catalogues::Actions& actions,
                          const std::function<void(const catalogues::Action&)>& fn)
{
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

    void add(const catalogues::Step& step)
    {
        ++steps;
        keys += step.keys.size();
        if (step.actions.empty())
            ++empty;
        walk(step.actions);
    }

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
                        EXPECT_TRUE(customStatements.contains(a.name))
                            << "unknown named row " << a.name.toStdString();
                        statements += customStatements.value(a.name);
                    } else {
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
    t.customStatements = std::move(customStatements);
    const QDate a = *StepKey::parse(from);
    const QDate b = *StepKey::parse(to);
    for (const catalogues::Step& step : steps) {
        const QDate d = *StepKey::parse(step.keys.first());
        if (d >= a && d <= b)
            t.add(step);
    }
    return t;
}

// Totals a source states for the steps whose first key lies from `from` to `to`; -1 where it states none.
struct StatedCounts {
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
    SCOPED_TRACE(s.name);
    const CatalogueTally t = tallyOf(steps, QString::fromLatin1(s.from), QString::fromLatin1(s.to));
    const struct {
        const char* what;
        qsizetype counted;
        int stated;
    } rows[] = {{"steps", t.steps, s.steps},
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
                {"tasks", t.tasks, s.tasks}};
    for (const auto& row : rows) {
        if (row.stated >= 0) {
            EXPECT_EQ(row.counted, row.stated) << row.what;
        }
    }
}

// Counts the key writes that reach the connection, and lets a test look at or fail other statements.
class RecordingLink : public dbaccess::ConnectionLink {
public:
    ado::Status execute(ado::Connection& cnn, const QString& sql, qint64* recordsAffected,
                        ado::Recordset* result) override
    {
        if (sql.contains(QLatin1String("UPDATE TA_CONFIGURACION SET VALOR")))
            ++keyWrites;
        if (onStatement)
            if (std::optional<ado::Status> st = onStatement(cnn, sql, recordsAffected, result))
                return *st;
        return ConnectionLink::execute(cnn, sql, recordsAffected, result);
    }
    int keyWrites = 0;
    // Returns a status to answer the statement itself, or nothing to let it run.
    std::function<std::optional<ado::Status>(ado::Connection&, const QString&, qint64*, ado::Recordset*)>
        onStatement;
};

class CatalogueRunTest : public DbRuntimeTest {
protected:
    void SetUp() override
    {
        DbRuntimeTest::SetUp();
        session.gParametroAdicional = QStringLiteral("Automatica");
        ts.op.setStrict(false); // questions and error notices get their automatic answers
        session.gBaseDatos().setLink(&link);
        newRun();
    }
    void TearDown() override { session.gBaseDatos().setLink(nullptr); }

    // A fresh run whose script runner only records the file names it is given.
    void newRun()
    {
        run = std::make_unique<catalogues::UpdateRun>(session);
        run->scriptRunner = [this](const QString& path, const catalogues::ScriptRun&, bool&) {
            scriptsRun << QFileInfo(path).fileName();
        };
        scriptsRun.clear();
    }

    void setKey(const QString& value)
    {
        exec(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'FECHAUPDATE'"));
        exec(QStringLiteral(
                 "INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('FECHAUPDATE', 'DATOS', '") +
             value + QStringLiteral("')"));
    }
    QString key() { return run->readKey(); }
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
    int closingLines() const { return lines().count(QStringLiteral("ACTUALIZACION FINALIZADA..")); }

    // One catalogue call, with its predecessors, from `from`.
    void call(const catalogues::Catalogue& catalogue, const QString& from)
    {
        setKey(from);
        link.keyWrites = 0;
        QString ultima;
        bool pregunta = false;
        bool noActualizar = false;
        run->runCatalogue(catalogue, ultima, pregunta, noActualizar);
    }
    // The actions of one step, without the frame around them.
    void runStep(const catalogues::Catalogue& catalogue, const QString& stepKey)
    {
        const catalogues::Step* step = catalogue.find(stepKey);
        ASSERT_NE(step, nullptr) << stepKey.toStdString();
        run->runActions(step->actions);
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
                if (file.isEmpty() || !run->resolveScript(run->scriptPath(file)).isEmpty())
                    return;
                QFile f(run->scriptPath(file));
                EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << file.toStdString();
            });
    }

    RecordingLink link;
    std::unique_ptr<catalogues::UpdateRun> run;
    QStringList scriptsRun;
};
