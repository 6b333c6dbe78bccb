#include "AnswerTables.h"

namespace {

const char* const kBrokenViewsSetUp[] = {
    "CREATE TABLE [dbo].[a]([x] int NULL,[y] int NULL,[z] int NULL)",
    "CREATE TABLE [dbo].[b]([p] int NULL)",
    "CREATE VIEW [dbo].[vb] AS SELECT [p] FROM [dbo].[b]",
    "DROP TABLE [dbo].[b]",
    "CREATE TABLE [dbo].[tr]([a] int NULL,[b] int NULL)",
    "CREATE TABLE [dbo].[tr_log]([a] int NULL)",
    "CREATE TRIGGER [dbo].[tr_ins] ON [dbo].[tr] AFTER INSERT AS INSERT INTO [dbo].[tr_log]([a]) SELECT [a] "
    "FROM inserted",
};

// A view whose table was dropped (legal on SQL Server) breaks neither the catalogue nor edits of other
// tables; a view over a missing table is not made (208); a column of a table with a trigger is dropped.
const DialectTest::ServerAnswer kBrokenViews[] = {
    {"SELECT COUNT(*) FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME='a'", 3},
    {"SELECT COUNT(*) FROM sys.columns WHERE object_id=OBJECT_ID('a')", 3},
    {"SELECT COUNT(*) FROM syscolumns WHERE id=OBJECT_ID('a')", 3},
    {"ALTER TABLE [dbo].[a] DROP COLUMN [z]", QVariant(), 0},
    {"SELECT COUNT(*) FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME='a'", 2},
    {"EXEC sp_rename 'dbo.a.y', 'y2', 'COLUMN'", QVariant(), 0},
    {"SELECT COLUMN_NAME FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME='a' AND ORDINAL_POSITION=2", "y2"},
    {"SELECT * FROM vb", QVariant(), 208},
    {"alter table tr drop column b", QVariant(), 0},
    {"INSERT INTO tr(a)VALUES(5)", QVariant(), 0},
    {"SELECT a FROM tr_log", 5},
    {"CREATE VIEW v_nada AS SELECT c FROM nada", QVariant(), 208},
    {"SELECT COUNT(*) FROM sys.views WHERE name='v_nada'", 0},
};

const bool kBrokenViewsRespelled = answertables::spellingsHold(
    {"BrokenViewsTest.kBrokenViews", kBrokenViews, kBrokenViewsSetUp, answertables::Order::Script});

class BrokenViewsTest : public DialectTest {
protected:
    void SetUp() override
    {
        DialectTest::SetUp();
        for (const char* s : kBrokenViewsSetUp)
            ok(QString::fromUtf8(s));
    }
};

} // namespace

TEST_F(BrokenViewsTest, ABrokenViewLeavesTheCatalogueAndOtherTablesAlone)
{
    runAnswers(kBrokenViews);
    EXPECT_TRUE(kBrokenViewsRespelled);
}

// A file an earlier release wrote may hold a view over a table that is not there: the database opens and
// its catalogue reads.
TEST_F(BrokenViewsTest, AnEarlierFilesBrokenViewLeavesTheCatalogueReadable)
{
    openEarlierFile(QStringLiteral("VIEJA"),
                    "CREATE TABLE c(m int, n int); CREATE VIEW vc AS SELECT q FROM perdida;");
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME='c'")),
              2);
    EXPECT_EQ(native(QStringLiteral("ALTER TABLE c DROP COLUMN n")), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME='c'")),
              1);
}
