#include "dbaccess/ado/Connection.h"
#include "dbaccess/ado/Recordset.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// The server's path (QODBC, the statement sent as written, the driver's own cancel) runs here with the SQLite
// ODBC driver named as the server's driver: no T-SQL layer stands between the batch and the driver.
class ServerPathCancel : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(c.Open("Provider=SQLOLEDB;Data Source=localhost;Initial Catalog=" + dir_.path() +
                           "/servidor.db;User ID=a;Password=b;")
                        .ok());
        ASSERT_FALSE(c.isEmbedded());
    }

    static ado::Environment sqliteAsServer()
    {
        ado::Environment env;
        env.sqlServerDriver = QStringLiteral("SQLite3");
        return env;
    }

    // What a batch ends with: its first value, or its first error's number and text.
    QString outcome(const QString& sql)
    {
        ado::Recordset rs;
        const ado::Status s = c.Execute(sql, nullptr, &rs);
        if (!s.ok())
            return QStringLiteral("error %1 %2").arg(s.number()).arg(c.Errors().Item(0).Description);
        if (rs.State() != ado::adStateOpen || rs.Fields().Count() == 0)
            return QStringLiteral("no rows");
        return rs.Eof() ? QStringLiteral("empty") : rs.value(0).toString();
    }

    // A statement that runs far longer than any test, unless it is stopped.
    static constexpr const char* kEndless =
        "WITH c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x<100000000) SELECT COUNT(*) FROM c";

    testsupport::TempDir dir_;
    ado::Connection c{sqliteAsServer()};
};

// The tick runs on the caller's thread while the server's statement runs; Cancel from it reaches the driver
// there and then, the batch ends with the driver's words for the cancel, and the connection goes on.
TEST_F(ServerPathCancel, CancelFromTheTickStopsTheRunningStatement)
{
    const std::thread::id caller = std::this_thread::get_id();
    int ticks = 0;
    bool elsewhere = false;
    c.setWhileRunning([&] {
        elsewhere = elsewhere || std::this_thread::get_id() != caller;
        if (++ticks == 3)
            c.Cancel();
    });
    const ado::Status s = c.Execute(kEndless);
    ASSERT_FALSE(s.ok());
    EXPECT_GE(ticks, 3);
    EXPECT_FALSE(elsewhere);
    EXPECT_EQ(s.number(), ado::errnum::OperationCancelled);
    ASSERT_EQ(c.Errors().Count(), 1);
    EXPECT_EQ(c.Errors().Item(0).Description, "Operation canceled");
    EXPECT_EQ(c.Errors().Item(0).SQLState, "HY008");

    // the next command runs whole, with the tick or without it, and a cancel asked between commands stops
    // none of them
    EXPECT_EQ(outcome("SELECT 42"), "42");
    c.Cancel();
    EXPECT_EQ(outcome("CREATE TABLE despues (a int)"), "no rows");
    c.setWhileRunning({});
    EXPECT_EQ(outcome("SELECT COUNT(*) FROM despues"), "0");
}

// A batch that runs beside the tick answers as it does without one: rows, nothing, or its error.
TEST_F(ServerPathCancel, ABatchBesideTheTickAnswersAsWithoutIt)
{
    ASSERT_EQ(outcome("CREATE TABLE t (a int)"), "no rows");
    ASSERT_EQ(outcome("INSERT INTO t VALUES (5)"), "no rows");
    const char* const batches[] = {"SELECT a*2 FROM t", "SELECT a FROM t WHERE a=0", "INSERT INTO t VALUES (6)",
                                   "SELECT * FROM no_existe", "SELEC 1"};
    for (const char* batch : batches) {
        c.setWhileRunning({});
        const QString alone = outcome(batch);
        c.setWhileRunning([] {});
        EXPECT_EQ(outcome(batch), alone) << batch;
    }
    c.setWhileRunning({});
    EXPECT_EQ(outcome("SELECT COUNT(*) FROM t"), "3");
}

} // namespace
