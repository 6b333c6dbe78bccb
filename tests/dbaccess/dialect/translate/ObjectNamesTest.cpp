// OBJECT_ID answers from the catalogue's names kept on the connection: each answer must follow a change made
// earlier in the same batch, one a rollback undid, and one made beside the layer on the same connection.

#include "Fixture.h"

#include <QSqlDriver>

#include <sqlite3.h>

namespace {

struct ObjectChange {
    const char* label;
    const char* name;
    const char* xtype;
    const char* make;
    const char* unmake;
};

void PrintTo(const ObjectChange& c, std::ostream* os)
{
    *os << c.label;
}

// Every change runs on a table N_B(id int NOT NULL) that holds one named check.
const ObjectChange kObjectChanges[] = {
    {"table", "N_T", "U", "CREATE TABLE N_T (id int)", "DROP TABLE N_T"},
    {"view", "N_V", "V", "CREATE VIEW N_V AS SELECT id FROM N_B", "DROP VIEW N_V"},
    {"trigger", "N_TR", "TR", "CREATE TRIGGER N_TR ON N_B FOR DELETE AS DELETE FROM N_B WHERE 1 = 0",
     "DROP TRIGGER N_TR"},
    {"procedure", "N_P", "P", "CREATE PROCEDURE N_P AS SELECT 1", "DROP PROCEDURE N_P"},
    {"check", "N_CK", "C", "ALTER TABLE N_B ADD CONSTRAINT N_CK CHECK (id > 0)",
     "ALTER TABLE N_B DROP CONSTRAINT N_CK"},
    {"key", "N_UQ", "UQ", "ALTER TABLE N_B ADD CONSTRAINT N_UQ UNIQUE (id)",
     "ALTER TABLE N_B DROP CONSTRAINT N_UQ"},
    {"default", "N_DF", "D", "ALTER TABLE N_B ADD CONSTRAINT N_DF DEFAULT (0) FOR id",
     "ALTER TABLE N_B DROP CONSTRAINT N_DF"},
};

class ObjectNames : public DialectTest, public ::testing::WithParamInterface<ObjectChange> {
protected:
    void SetUp() override
    {
        DialectTest::SetUp();
        ok("CREATE TABLE N_B (id int NOT NULL, CONSTRAINT N_B_CK CHECK (id < 1000))");
        // the names are read once before each change, so that a kept answer could go stale
        EXPECT_TRUE(id().isNull());
    }

    QVariant id() { return idOf(GetParam().name); }

    QVariant idOf(const char* name)
    {
        return scalar(QStringLiteral("SELECT OBJECT_ID(N'[dbo].[%1]')").arg(QLatin1String(name)));
    }

    // The answer of the classic guard, which reads OBJECT_ID once in each arm of sysobjects.
    int guard()
    {
        const ObjectChange& c = GetParam();
        return scalar(QStringLiteral("SELECT COUNT(*) FROM dbo.sysobjects WHERE id = OBJECT_ID(N'dbo.%1', "
                                     "'%2') AND xtype = '%2'")
                          .arg(QLatin1String(c.name), QLatin1String(c.xtype)))
            .toInt();
    }
};

TEST_P(ObjectNames, FollowTheBatchesThatMakeAndDropTheObject)
{
    ok(GetParam().make);
    EXPECT_FALSE(id().isNull());
    EXPECT_EQ(guard(), 1);
    EXPECT_TRUE(idOf("N_B_CK").toLongLong() > 0);
    ok(GetParam().unmake);
    EXPECT_TRUE(id().isNull());
    EXPECT_EQ(guard(), 0);
    EXPECT_TRUE(idOf("N_B_CK").toLongLong() > 0);
}

TEST_P(ObjectNames, ForgetWhatARollbackUndid)
{
    ok("BEGIN TRANSACTION");
    ok(GetParam().make);
    EXPECT_EQ(guard(), 1);
    ok("ROLLBACK TRANSACTION");
    EXPECT_TRUE(id().isNull());
    EXPECT_EQ(guard(), 0);

    ok(GetParam().make);
    const QVariant made = id();
    ASSERT_FALSE(made.isNull());
    ok("BEGIN TRANSACTION");
    ok(GetParam().unmake);
    EXPECT_TRUE(id().isNull());
    ok("ROLLBACK TRANSACTION");
    EXPECT_EQ(id(), made);
    EXPECT_EQ(guard(), 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ObjectNames, ::testing::ValuesIn(kObjectChanges),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(DialectTest, ObjectIdFollowsTheChangesOfItsOwnBatch)
{
    ok("CREATE TABLE N_LOG (step int, id int)");
    EXPECT_TRUE(scalar("SELECT OBJECT_ID('N_T')").isNull());
    ok("INSERT INTO N_LOG SELECT 1, OBJECT_ID('N_T')\n"
       "CREATE TABLE N_T (id int NOT NULL)\n"
       "INSERT INTO N_LOG SELECT 2, OBJECT_ID('dbo.n_t', 'U')\n"
       "ALTER TABLE N_T ADD CONSTRAINT PK_N_T PRIMARY KEY (id);\n"
       "INSERT INTO N_LOG SELECT 3, OBJECT_ID('PK_N_T', 'PK')");
    ok("EXEC sp_rename 'N_T', 'N_T2'");
    ok("INSERT INTO N_LOG SELECT 4, OBJECT_ID('N_T2')\n"
       "INSERT INTO N_LOG SELECT 5, OBJECT_ID('N_T')\n"
       "DROP TABLE N_T2\n"
       "INSERT INTO N_LOG SELECT 6, COALESCE(OBJECT_ID('N_T2'), OBJECT_ID('PK_N_T'))");
    EXPECT_EQ(scalar("SELECT STRING_AGG(CASE WHEN id IS NULL THEN 'none' WHEN id = (SELECT id FROM N_LOG "
                     "WHERE step = 2) THEN 'table' ELSE 'other' END, ',') WITHIN GROUP (ORDER BY step) FROM "
                     "N_LOG")
                  .toString(),
              "none,table,other,table,none,none");
}

TEST_F(DialectTest, ObjectIdFollowsChangesMadeBesideTheLayer)
{
    ok("CREATE TABLE N_B (id int NOT NULL)");
    EXPECT_TRUE(scalar("SELECT OBJECT_ID('RAW_T')").isNull());
    const QVariant handle = QSqlDatabase::database(connection_, false).driver()->handle();
    ASSERT_STREQ(handle.typeName(), "sqlite3*");
    sqlite3* h = *static_cast<sqlite3* const*>(handle.data());
    const auto raw = [h](const char* sql) {
        ASSERT_EQ(sqlite3_exec(h, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql << sqlite3_errmsg(h);
    };

    raw("CREATE TABLE RAW_T (a int)");
    const QVariant made = scalar("SELECT OBJECT_ID('raw_t', 'U')");
    EXPECT_FALSE(made.isNull());
    raw("ALTER TABLE RAW_T RENAME TO RAW_U");
    EXPECT_TRUE(scalar("SELECT OBJECT_ID('RAW_T')").isNull());
    EXPECT_EQ(scalar("SELECT OBJECT_ID('RAW_U')"), made);
    raw("CREATE VIEW RAW_V AS SELECT a FROM RAW_U");
    EXPECT_FALSE(scalar("SELECT OBJECT_ID('RAW_V', 'V')").isNull());
    raw("DROP VIEW RAW_V; DROP TABLE RAW_U");
    EXPECT_TRUE(scalar("SELECT COALESCE(OBJECT_ID('RAW_U'), OBJECT_ID('RAW_V'))").isNull());
    EXPECT_FALSE(scalar("SELECT OBJECT_ID('N_B')").isNull());
}

TEST_F(DialectTest, ObjectIdOfTemporaryTablesAndOtherDatabases)
{
    ok("CREATE TABLE N_B (id int NOT NULL)");
    EXPECT_TRUE(scalar("SELECT OBJECT_ID('tempdb..#N_B')").isNull());
    ok("CREATE TABLE #N_B (id int)");
    EXPECT_FALSE(scalar("SELECT OBJECT_ID('tempdb..#N_B')").isNull());
    EXPECT_NE(scalar("SELECT OBJECT_ID('tempdb..#N_B')"), scalar("SELECT OBJECT_ID('N_B')"));
    EXPECT_TRUE(scalar("SELECT OBJECT_ID('OTRA.dbo.N_B')").isNull());
    EXPECT_FALSE(scalar("SELECT OBJECT_ID('EMPRESA.dbo.N_B')").isNull());
    ok("DROP TABLE #N_B");
    EXPECT_TRUE(scalar("SELECT OBJECT_ID('tempdb..#N_B')").isNull());
    EXPECT_FALSE(scalar("SELECT OBJECT_ID('N_B')").isNull());
}

} // namespace
