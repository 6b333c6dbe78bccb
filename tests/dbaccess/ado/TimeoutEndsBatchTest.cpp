#include "dbaccess/ado/Connection.h"
#include "dbaccess/ado/Recordset.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

class AdoTimeoutEndsBatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(
            c.Open("Provider=SQLOLEDB;Data Source=sqlite;Initial Catalog=corte;User ID=a;Password=b;").ok());
    }

    // ten rows whose tenfold cross join outlasts any timeout on any machine
    void tenRows()
    {
        ASSERT_TRUE(c.Execute("CREATE TABLE n (i int)").ok());
        ASSERT_TRUE(c.Execute("INSERT INTO n (i) VALUES (0), (1), (2), (3), (4), (5), (6), (7), (8), (9)").ok());
    }

    static ado::Environment inFolder(const QString& folder)
    {
        ado::Environment env;
        env.dataFolder = folder;
        return env;
    }

    testsupport::TempDir dir_;
    ado::Environment env_ = inFolder(dir_.path());
    ado::Connection c{env_};
};

TEST_F(AdoTimeoutEndsBatch, CommandTimeoutStopsALongStatement)
{
    tenRows();
    c.setCommandTimeout(1);
    const ado::Status s = c.Execute("SELECT count(*) FROM n a, n b, n c, n d, n e, n f, n g, n h, n i, n j");
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.number(), ado::errnum::QueryTimeout);
    EXPECT_EQ(c.Errors().Item(0).SQLState, "HYT00");
    EXPECT_TRUE(c.Execute("SELECT 1").ok());
}

// A command timeout is the client's attention: it ends the whole batch, as on SQL Server, and the statements
// after the one it cut do not run.
TEST_F(AdoTimeoutEndsBatch, NothingAfterTheStatementTheTimeoutCutRuns)
{
    tenRows();
    ASSERT_TRUE(c.Execute("CREATE TABLE hecho (paso int)").ok());
    c.setCommandTimeout(1);
    // a loop without end whose every turn outlasts the timeout on any machine
    const ado::Status s = c.Execute("INSERT INTO hecho VALUES (1)\r\n"
                                    "DECLARE @x bigint\r\n"
                                    "WHILE 1=1\r\n"
                                    "BEGIN\r\n"
                                    "  SELECT @x=COUNT(*) FROM n a,n b,n c,n d,n e,n f,n g,n h,n i,n j\r\n"
                                    "END\r\n"
                                    "INSERT INTO hecho VALUES (2)");
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.number(), ado::errnum::QueryTimeout);
    EXPECT_EQ(c.Errors().Item(c.Errors().Count() - 1).Description, "Query timeout expired");
    c.setCommandTimeout(30);
    ado::Recordset rs;
    ASSERT_TRUE(rs.Open("SELECT COUNT(*) FROM hecho WHERE paso = 2", c).ok());
    EXPECT_EQ(rs.value(0).toInt(), 0);
    ado::Recordset first;
    ASSERT_TRUE(first.Open("SELECT COUNT(*) FROM hecho WHERE paso = 1", c).ok());
    EXPECT_EQ(first.value(0).toInt(), 1);
}

// Cancel, from the call the connection makes while a statement runs, is the client's attention too: the
// batch ends there with the driver's words, nothing after it runs, and the next command runs whole.
TEST_F(AdoTimeoutEndsBatch, CancelWhileRunningEndsTheBatchAndTheNextCommandRuns)
{
    ASSERT_TRUE(c.Execute("CREATE TABLE hecho (paso int)").ok());
    int ticks = 0;
    c.setWhileRunning([&] {
        if (++ticks == 3)
            c.Cancel();
    });
    const ado::Status s = c.Execute("insert into hecho values(1)\n"
                                    "declare @i int=0\n"
                                    "while 1=1 begin set @i+=1 end\n"
                                    "insert into hecho values(2)");
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(s.number(), ado::errnum::OperationCancelled);
    EXPECT_EQ(c.Errors().Item(c.Errors().Count() - 1).Description, "Operation canceled");
    EXPECT_EQ(c.Errors().Item(c.Errors().Count() - 1).SQLState, "HY008");
    c.setWhileRunning({});
    ado::Recordset rs;
    ASSERT_TRUE(rs.Open("SELECT COUNT(*) FROM hecho WHERE paso = 2", c).ok());
    EXPECT_EQ(rs.value(0).toInt(), 0);
    // a cancel asked between commands stops none of them
    c.Cancel();
    ASSERT_TRUE(c.Execute("insert into hecho values(3)").ok());
    ado::Recordset after;
    ASSERT_TRUE(after.Open("SELECT COUNT(*) FROM hecho WHERE paso = 3", c).ok());
    EXPECT_EQ(after.value(0).toInt(), 1);
}

} // namespace
