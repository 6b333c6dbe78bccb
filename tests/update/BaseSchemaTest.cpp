#include "ChainWalk.h"

#include "update/BaseSchema.h"

#include <QHash>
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

// Walks every step of every catalogue in the order a run meets them: each table an action names is in the base
// schema or made by an earlier step (or by a script of the demo's set that an earlier step runs).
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
    // A table a step makes itself stays out of the base, which would keep that step from making it as it does.
    EXPECT_TRUE(both.isEmpty()) << "in the base but made by a step: " << both.join(QLatin1Char(' ')).toStdString();
}

// The other way round: the base holds nothing the steps do not name.
TEST(BaseSchemaTest, EveryBaseTableIsNamedByAStep)
{
    QSet<QString> named;
    for (const chainwalk::ChainStep& step : chainwalk::steps())
        chainwalk::forEachAutomatic(*step.actions, [&](const catalogues::Action& action) {
            named.unite(chainwalk::tablesOf(action, QStringLiteral(ACT_DEMO_SCRIPTS)).named);
        });
    for (const QString& t : baseTables())
        EXPECT_TRUE(named.contains(t)) << t.toStdString();
}
