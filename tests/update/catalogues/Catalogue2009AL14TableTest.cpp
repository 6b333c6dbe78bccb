#include "Catalogue2009AL14Tally.h"
#include "update/catalogues/StepKey.h"

#include <gtest/gtest.h>

using namespace al14_tests;

TEST(Catalogue2009AL14Table, FirstHalfTalliesMatchTheirStatedTotals)
{
    const std::vector<Step> steps = steps2009To2011();
    const size_t split = indexOf(steps, QStringLiteral("15/03/2010"));
    ASSERT_EQ(split, 73u);
    // 02/01/2009 to 10/02/2010: 20 of its statements write menu rows (17 inserts, 3 deletes); the other is
    // the index of 01/08/2009.
    EXPECT_EQ(
        tallyOf(steps, 0, split).summary(),
        std::string("steps 73, keys 73, empty 0, columns 69 (63 distinct, 20 tables, 0 on statistics), "
                    "scripts 78 (55 files, 64 with drops), statistics scripts 0, statements 29 (menu rows 17 "
                    "of 14 keys, menu deletes 3, menu updates 0, grants 0, fills 8, other 1), built at run "
                    "time 0, statistics statements 0, direct 1, behind the box 0, tasks 0 (0 grants), error "
                    "notices 0, named 0"));
    // 15/03/2010 to 24/11/2011: 9 inserts of 8 menu rows, 2 renames, 2 grants, 12 fills and the primary-key
    // drop on the main database; 4 inserts on the statistics database, after the connection is opened again.
    EXPECT_EQ(tallyOf(steps, split, steps.size()).summary(),
              std::string(
                  "steps 68, keys 68, empty 2, columns 71 (67 distinct, 19 tables, 0 on statistics), "
                  "scripts 66 (45 files, 66 with drops), statistics scripts 4, statements 26 (menu rows 9 of "
                  "8 keys, menu deletes 0, menu updates 2, grants 2, fills 12, other 1), built at run time "
                  "0, statistics statements 4, direct 0, behind the box 18, tasks 0 (0 grants), error "
                  "notices 0, named 1"));

    const StretchTally half = tallyOf(steps, 0, steps.size());
    EXPECT_EQ(half.steps, 141);
    EXPECT_EQ(half.keys, 141);
    EXPECT_EQ(half.empty, 2);
    EXPECT_EQ(half.columns, 140);
    EXPECT_EQ(half.distinctColumns.size(), 126);
    EXPECT_EQ(half.scripts + half.statsScripts, 148);
    EXPECT_EQ(half.statements + half.statsStatements, 59);
    EXPECT_EQ(half.direct, 1);
}

TEST(Catalogue2009AL14Table, FirstHalfChainsWithoutGapsIntoTheSecond)
{
    const std::vector<Step> steps = steps2009To2011();
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front().keys.first(), QStringLiteral("02/01/2009"));
    QSet<QString> keys;
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(steps[i].keys.first().toStdString());
        for (const QString& k : steps[i].keys) {
            EXPECT_TRUE(StepKey::parse(k).has_value());
            EXPECT_FALSE(keys.contains(k));
            keys << k;
        }
        const QString expected =
            i + 1 < steps.size() ? steps[i + 1].keys.first() : QStringLiteral("28/11/2011");
        EXPECT_EQ(steps[i].next, expected);
    }
}

TEST(Catalogue2009AL14Table, SecondHalfTalliesMatchTheirStatedTotals)
{
    const std::vector<Step> steps = steps2011To2017();
    const size_t split = indexOf(steps, QStringLiteral("28/04/2014"));
    ASSERT_EQ(split, 65u);
    // 28/11/2011 to 11/04/2014: 14 menu inserts, the PROCESO of D6029, the delete of D9809 and 2 fixes, the 4
    // classification rows and the colour update inside the walk of 29/11/2013 (with its error notice); grants
    // and task-key fixes are the window's tasks.
    EXPECT_EQ(
        tallyOf(steps, 0, split).summary(),
        std::string("steps 65, keys 65, empty 2, columns 49 (45 distinct, 14 tables, 0 on statistics), "
                    "scripts 61 (49 files, 18 with drops), statistics scripts 1, statements 18 (menu "
                    "rows 14 of 14 keys, menu deletes 1, menu updates 1, grants 0, fills 2, other 0), "
                    "built at run time 4, statistics statements 0, direct 0, behind the box 12, tasks 8 "
                    "(4 grants), error notices 8, named 2"));
    // 28/04/2014 to 27/03/2017: 3 menu rows, the rename of D016020, one fill, the 4 classification rows and
    // the PROCESO fix of 11/06/2016.
    EXPECT_EQ(
        tallyOf(steps, split, steps.size()).summary(),
        std::string("steps 75, keys 76, empty 1, columns 60 (56 distinct, 21 tables, 2 on statistics), "
                    "scripts 87 (70 files, 0 with drops), statistics scripts 1, statements 5 (menu rows "
                    "3 of 3 keys, menu deletes 0, menu updates 1, grants 0, fills 1, other 0), built at "
                    "run time 5, statistics statements 0, direct 0, behind the box 0, tasks 0 (0 "
                    "grants), error notices 0, named 2"));

    // The whole table: the colour walk's update counts once among the statements.
    const std::vector<Step> all = wholeTable();
    const StretchTally whole = tallyOf(all, 0, all.size());
    EXPECT_EQ(whole.steps, 281);
    EXPECT_EQ(whole.keys, 282);
    EXPECT_EQ(whole.columns, 249);
    EXPECT_EQ(whole.distinctColumns.size(), 225);
    EXPECT_EQ(whole.scripts + whole.statsScripts, 298);
    EXPECT_EQ(whole.statsScripts, 6);
    EXPECT_EQ(whole.statements + whole.statsStatements + whole.builtStatements + 1, 92);
    EXPECT_EQ(whole.direct, 1);
}

TEST(Catalogue2009AL14Table, SecondHalfChainsFrom28112011BackTo12012011AndOnTo28032017)
{
    const std::vector<Step> all = wholeTable();
    ASSERT_EQ(all.size(), 281u);
    EXPECT_EQ(&catalogue2009AL14().steps.back() - &catalogue2009AL14().steps.front(), 280);
    EXPECT_EQ(catalogue2009AL14().steps.back().keys, QStringList{QStringLiteral("27/03/2017")});
    QSet<QString> keys;
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(all[i].keys.first().toStdString());
        for (const QString& k : all[i].keys) {
            EXPECT_FALSE(keys.contains(k));
            keys << k;
        }
        EXPECT_EQ(all[i].next, i + 1 < all.size() ? all[i + 1].keys.first() : QStringLiteral("28/03/2017"));
    }
    EXPECT_EQ(all[141].keys.first(), QStringLiteral("28/11/2011"));
    EXPECT_EQ(all[142].keys.first(), QStringLiteral("12/01/2011"));
}
