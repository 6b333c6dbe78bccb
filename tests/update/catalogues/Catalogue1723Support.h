/*
 * Tallies the actions of the steps whose first key falls in a range and compares each tally with
 * the totals a test states, and sets up a fixture that runs one catalogue against a fresh embedded
 * database. Counts::walk descends through guards and folds named custom actions in through a table
 * of Named entries. It gathers unknown names instead of failing at once, and expect then checks
 * every stated total that is not negative. KeyWriteLink sits between the session and its
 * connection, counting key writes and letting a test answer statements itself, and the fixture
 * installs it before building its UpdateRun.
 */
#pragma once

// What the tests of the 2017 and 2018-2023 catalogues share: the tally of a stretch of a table, and one
// catalogue call on a fresh embedded database with its key writes, log and the scripts the runner got.

#include "runtime/DbFixture.h"
#include "update/catalogues/Catalogues.h"
#include "update/catalogues/StepKey.h"
#include "update/catalogues/UpdateRun.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace tally {

// What a named row does, in the tally's terms.
struct Named {
    // The amounts one custom action of that name adds to the statements, error notices and tasks
    // of the tally.
    int statements = 0;
    int errorNotices = 0;
    int tasks = 0;
    QString statsScript{}; // the file it runs on the statistics database, if any
};

// Running totals of one stretch; the sets hold lowercased names, so two spellings that differ only
// in case count once.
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

    // Adds each action to the totals. A Guard adds its own setting read, if any, and then walks
    // the actions it holds, so nested actions count as if they stood at the top level.
    void walk(const catalogues::Actions& actions, const QHash<QString, Named>& named)
    {
        using namespace catalogues;
        for (const Action& action : actions) {
            std::visit(
                [&](const auto& a) {
                    using T = std::decay_t<decltype(a)>;
                    if constexpr (std::is_same_v<T, AddColumn>) {
                        ++columns;
                        // A column is known by its table and trimmed name, lowercased: adding the
                        // same column twice raises columns by two but distinctColumns by one.
                        distinctColumns.insert((a.table + QLatin1Char('.') + a.column.trimmed()).toLower());
                        tables.insert(a.table.toLower());
                    } else if constexpr (std::is_same_v<T, Script>) {
                        // Scripts on the statistics database have their own totals and never count
                        // as scripts or as scripts with drops.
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
                        // A plain statement also counts as a menu statement when its text holds an
                        // insert into TA_MENU, in any case; menu rows and menu updates always
                        // count as both.
                        if (a.sql.contains(QLatin1String("INSERT INTO TA_MENU"), Qt::CaseInsensitive))
                            ++menuStatements;
                    } else if constexpr (std::is_same_v<T, MenuRow> || std::is_same_v<T, MenuUpdate>) {
                        ++statements;
                        ++menuStatements;
                    } else if constexpr (std::is_same_v<T, Setting>) {
                        ++settings;
                    } else if constexpr (std::is_same_v<T, Guard>) {
                        // Only guards that read a setting count here; guards on other kinds of
                        // condition add nothing of their own but still walk their actions.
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
                        // A custom action adds what its Named entry states. A name missing from
                        // the table is recorded and adds nothing, and the return ends only this
                        // action's visit, so the walk goes on.
                        const auto it = named.find(a.name);
                        if (it == named.end()) {
                            unknownNamed << a.name;
                            return;
                        }
                        statements += it->statements;
                        errorNotices += it->errorNotices;
                        tasks += it->tasks;
                        // An empty statsScript means the custom action adds no statistics script.
                        if (!it->statsScript.isEmpty()) {
                            ++statsScripts;
                            statsFiles.insert(it->statsScript.toLower());
                        }
                    } else {
                        // Any other kind of action lands in unknownNamed, so expect fails instead
                        // of leaving it out of every total.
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
    // Both bounds and every step's first key must parse, since the optionals are dereferenced
    // unchecked. The range is inclusive at both ends and only a step's first key decides it; a
    // step that counts adds all its keys.
    const QDate a = *StepKey::parse(QString::fromLatin1(from));
    const QDate b = *StepKey::parse(QString::fromLatin1(to));
    Counts c;
    for (const catalogues::Step& step : catalogue.steps) {
        const QDate d = *StepKey::parse(step.keys.first());
        if (d < a || d > b)
            continue;
        ++c.steps;
        c.keys += step.keys.size();
        // A step with no actions counts as empty and walks nothing.
        c.empty += step.actions.empty() ? 1 : 0;
        c.walk(step.actions, named);
    }
    return c;
}

// Totals stated for a stretch; -1 where none is stated.
struct Stated {
    // name labels the failures through SCOPED_TRACE; from and to are the keys handed to of.
    const char* name;
    const char* from;
    const char* to;
    // Every total defaults to -1, so a Stated entry names only the totals it checks.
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
    // Unknown custom names or kinds of action fail the check, listed by name, whichever totals are
    // stated.
    EXPECT_TRUE(c.unknownNamed.isEmpty()) << c.unknownNamed.join(QLatin1String(", ")).toStdString();
    const struct {
        const char* what;
        // qsizetype holds both the int totals and the sizes of the sets.
        qsizetype counted;
        int stated;
    } rows[] = {{"steps", c.steps, s.steps},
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
                {"early key writes", c.keyWritesNow, s.keyWritesNow}};
    for (const auto& row : rows) {
        // Any negative stated total is not checked.
        if (row.stated >= 0) {
            EXPECT_EQ(row.counted, row.stated) << row.what;
        }
    }
}

} // namespace tally

// Counts the key writes that reach the connection; a test may answer other statements itself.
class KeyWriteLink : public dbaccess::ConnectionLink {
public:
    ado::Status execute(ado::Connection& cnn, const QString& sql, qint64* recordsAffected,
                        ado::Recordset* result) override
    {
        // The match is on the start of the text and is case-sensitive, so a key write spelt
        // otherwise is not counted. It is counted before onStatement can answer it, so writes a
        // test answers still count.
        if (sql.startsWith(QLatin1String("UPDATE TA_CONFIGURACION SET VALOR")) &&
            sql.contains(QLatin1String("FECHAUPDATE")))
            ++keyWrites;
        if (onStatement)
            if (std::optional<ado::Status> st = onStatement(sql))
                return *st;
        return ConnectionLink::execute(cnn, sql, recordsAffected, result);
    }
    int keyWrites = 0;
    std::function<std::optional<ado::Status>(const QString&)> onStatement;
};

class CatalogueCallTest : public DbRuntimeTest {
protected:
    void SetUp() override
    {
        DbRuntimeTest::SetUp();
        session.gParametroAdicional = QStringLiteral("Automatica");
        ts.op.setStrict(false);
        // Installed before the run is created, so the statements the run sends go through link and
        // are counted.
        session.gBaseDatos().setLink(&link);
        run = std::make_unique<catalogues::UpdateRun>(session);
        // Scripts are never run: the runner only appends each file name, without its folder, to
        // scriptsRun in call order.
        run->scriptRunner = [this](const QString& path, const catalogues::ScriptRun&, bool&) {
            scriptsRun << QFileInfo(path).fileName();
        };
    }
    // Removes the link so the session keeps no pointer to this fixture's link once the test is
    // over.
    void TearDown() override { session.gBaseDatos().setLink(nullptr); }

    void setKey(const QString& value) { storeUpdateKey(value); }
    // VALOR of a configuration key, "-" when there is no row.
    QString value(const char* clave)
    {
        ado::Recordset rs;
        EXPECT_TRUE(rs.Open(QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = '%1'")
                                .arg(QLatin1String(clave)),
                            session.gBaseDatos().gCnn)
                        .ok());
        // A missing row gives "-", which tells it apart from a row whose VALOR is empty.
        return rs.Eof() ? QStringLiteral("-") : rs.value(0).toString();
    }
    QString key() { return run->readKey(); }
    // The run's text split on CRLF with empty lines dropped, so blank lines never show in lines,
    // keyLines or closingLines.
    QStringList lines() const { return run->Text1().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts); }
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

    void call(const catalogues::Catalogue& catalogue, const QString& from)
    {
        setKey(from);
        // Reset after setKey so keyWrites counts from zero for this call alone.
        link.keyWrites = 0;
        // The three out values of runCatalogue are dropped; a test sees only the database, the
        // log, scriptsRun and link.
        QString ultima;
        bool pregunta = false;
        bool noActualizar = false;
        run->runCatalogue(catalogue, ultima, pregunta, noActualizar);
    }
    // The steps of `catalogue` before `endKey` alone, ending there: a stretch without the rest.
    static catalogues::Catalogue upTo(const catalogues::Catalogue& catalogue, const QString& endKey)
    {
        // Works on a copy: steps whose first key is at or after endKey are removed, the
        // predecessor is cleared, and endKey and fillBound both become the given key, which must
        // parse.
        catalogues::Catalogue c = catalogue;
        const QDate end = *catalogues::StepKey::parse(endKey);
        std::erase_if(c.steps, [&end](const catalogues::Step& s) {
            return *catalogues::StepKey::parse(s.keys.first()) >= end;
        });
        c.predecessor = {};
        c.endKey = endKey;
        c.fillBound = *catalogues::StepKey::parse(endKey);
        return c;
    }
    void runStep(const catalogues::Catalogue& catalogue, const QString& stepKey)
    {
        const catalogues::Step* step = catalogue.find(stepKey);
        // On a missing key ASSERT_NE records the failure and returns from this method, so no
        // actions run.
        ASSERT_NE(step, nullptr) << stepKey.toStdString();
        run->runActions(step->actions);
    }
    int count(const QString& sql)
    {
        ado::Recordset rs;
        EXPECT_TRUE(rs.Open(sql, session.gBaseDatos().gCnn).ok()) << sql.toStdString();
        // No row gives -1; a NULL value gives 0 through toInt.
        return rs.Eof() ? -1 : rs.value(0).toInt();
    }
    void createMenu()
    {
        exec(QStringLiteral("CREATE TABLE TA_MENU (MENU nvarchar(10) NULL, TITULO nvarchar(20) NULL, CLAVE "
                            "nvarchar(20) NULL, NOMBRE nvarchar(150) NULL, IMAGEN nvarchar(50) NULL, PROCESO "
                            "nvarchar(255) NULL, HABILITADO bit NULL, ORDEN nvarchar(20) NULL)"));
    }

    KeyWriteLink link;
    std::unique_ptr<catalogues::UpdateRun> run;
    QStringList scriptsRun;
};
