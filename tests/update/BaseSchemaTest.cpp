#include "ChainWalk.h"

#include "update/BaseSchema.h"

#include <QHash>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Tables the database has before any step: the configuration, which the program makes on opening.
const QSet<QString> kAlwaysThere = {QStringLiteral("ta_configuracion")};

QSet<QString> baseTables()
{
    QSet<QString> out;
    for (const update::base_schema::BaseTable& t : update::base_schema::tables())
        out.insert(t.name.toLower());
    return out;
}

} // namespace

// Walks every step of every catalogue in the order a run meets them: each table an action names is in the
// base schema or made by an earlier step (or by a script of the demo's set that an earlier step runs).
TEST(BaseSchemaTest, EveryTableAStepNamesIsInTheBaseOrMadeByAnEarlierStep)
{
    const QSet<QString> base = baseTables();
    QSet<QString> made = kAlwaysThere;
    QHash<QString, QString> missing; // table -> first step that names it
    QSet<QString> namedBeforeMade;
    for (const chainwalk::ChainStep& step : chainwalk::steps())
        chainwalk::forEachAutomatic(*step.actions, [&](const catalogues::Action& action) {
            const chainwalk::SqlTables t = chainwalk::tablesOf(action, QStringLiteral(ACT_DEMO_SCRIPTS));
            for (const QString& name : t.named)
                if (!base.contains(name) && !made.contains(name) && !missing.contains(name))
                    missing.insert(name, step.catalogue->name + QLatin1Char(' ') + step.key);
            for (const QString& name : t.created) {
                made.insert(name);
                if (base.contains(name))
                    namedBeforeMade.insert(name);
            }
        });
    QStringList lines;
    for (auto it = missing.cbegin(); it != missing.cend(); ++it)
        lines << it.key() + QStringLiteral(" (") + it.value() + QLatin1Char(')');
    lines.sort();
    EXPECT_TRUE(lines.isEmpty()) << lines.size() << " tables named but neither in the base nor made before:\n"
                                 << lines.join(QLatin1Char('\n')).toStdString();
    QStringList both = namedBeforeMade.values();
    both.sort();
    // A table a step makes itself stays out of the base, which would keep that step from making it as it
    // does.
    EXPECT_TRUE(both.isEmpty()) << "in the base but made by a step: "
                                << both.join(QLatin1Char(' ')).toStdString();
}

// The other way round: the base holds nothing the steps do not name, but for the tables the named tasks of
// the steps and the end of the run read.
TEST(BaseSchemaTest, EveryBaseTableIsNamedByAStepOrReadByItsTasks)
{
    const QHash<QString, QString> readByTasks = {
        {QStringLiteral("ta_codigospostales"), QStringLiteral("InsertaCP")},
        {QStringLiteral("v_ta_ctrl_chequeras"), QStringLiteral("CorrigeCuentaPrincipal")},
        {QStringLiteral("ta_logos"), QString()}, // the company-logo check at the end of every run
    };
    QSet<QString> named;
    QSet<QString> tasks;
    for (const chainwalk::ChainStep& step : chainwalk::steps())
        chainwalk::forEachAutomatic(*step.actions, [&](const catalogues::Action& action) {
            named.unite(chainwalk::tablesOf(action, QStringLiteral(ACT_DEMO_SCRIPTS)).named);
            if (const auto* t = std::get_if<catalogues::Task>(&action.v))
                tasks.insert(t->name);
        });
    for (const QString& t : baseTables()) {
        if (readByTasks.contains(t)) {
            const QString task = readByTasks.value(t);
            EXPECT_TRUE(task.isEmpty() || tasks.contains(task)) << t.toStdString();
            EXPECT_FALSE(named.contains(t)) << t.toStdString() << " is named by a step";
        } else {
            EXPECT_TRUE(named.contains(t)) << t.toStdString();
        }
    }
}

// The triggers the steps drop are made by an earlier step, a shipped script, or the base.
TEST(BaseSchemaTest, EveryTriggerAStepDropsIsThere)
{
    static const QRegularExpression drops(
        QStringLiteral("^\\s*DROP\\s+TRIGGER\\s+(?:\\[?dbo\\]?\\.)?\\[?(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression makes(
        QStringLiteral("\\bCREATE\\s+TRIGGER\\s+(?:\\[?dbo\\]?\\.)?\\[?(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    QSet<QString> made;
    for (const auto& [name, sql] : update::base_schema::triggers())
        made.insert(name.toLower());
    QStringList missing;
    for (const chainwalk::ChainStep& step : chainwalk::steps())
        chainwalk::forEachAutomatic(*step.actions, [&](const catalogues::Action& action) {
            QString text;
            if (const auto* st = std::get_if<catalogues::Statement>(&action.v); st && !st->statistics)
                text = st->sql;
            else if (const auto* sc = std::get_if<catalogues::Script>(&action.v); sc && !sc->statistics)
                text = chainwalk::scriptText(QStringLiteral(ACT_DEMO_SCRIPTS), sc->file);
            for (auto it = makes.globalMatch(text); it.hasNext();)
                made.insert(it.next().captured(1).toLower());
            if (const QRegularExpressionMatch m = drops.match(text);
                m.hasMatch() && !made.contains(m.captured(1).toLower()))
                missing << step.key + QLatin1Char(' ') + m.captured(1);
        });
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char('\n')).toStdString();
}
