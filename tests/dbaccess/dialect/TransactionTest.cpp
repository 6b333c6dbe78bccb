#include "Fixture.h"

#include <QFile>

#include <sqlite3.h>

namespace {

// A second connection to the same database file, as another program would hold it.
class OtherConnection {
public:
    explicit OtherConnection(const QString& file)
    {
        sqlite3_open_v2(QFile::encodeName(file).constData(), &h_, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~OtherConnection() { sqlite3_close(h_); }
    OtherConnection(const OtherConnection&) = delete;
    OtherConnection& operator=(const OtherConnection&) = delete;
    // SQLite's result code, without waiting for a lock.
    int exec(const char* sql) { return sqlite3_exec(h_, sql, nullptr, nullptr, nullptr); }

private:
    sqlite3* h_ = nullptr;
};

} // namespace

class TransactionTest : public DialectTest {
protected:
    void SetUp() override
    {
        DialectTest::SetUp();
        ok(QStringLiteral("PRAGMA journal_mode=WAL"));
        ok(QStringLiteral("CREATE TABLE t (a int)"));
    }
    QString file() { return dir_.file(QStringLiteral("EMPRESA.sqlite")); }
    QStringList rows()
    {
        auto r = tsql_->execute(QStringLiteral("SELECT a FROM t ORDER BY a"));
        QStringList out;
        while (r.ok && r.rows && r.rows->next())
            out << r.rows->value(0).toString();
        return out;
    }
    // Whether a transaction is still open on the layer's connection.
    bool open() { return native(QStringLiteral("COMMIT TRANSACTION")) != 3902; }
};

TEST_F(TransactionTest, BeginTransactionTakesTheWriteLockSoALaterWriteCannotMeetAStaleSnapshot)
{
    ok(QStringLiteral("BEGIN TRANSACTION"));
    ok(QStringLiteral("SELECT COUNT(*) FROM t"));
    OtherConnection other(file());
    // The writer that would have made our snapshot stale finds the database locked instead.
    EXPECT_EQ(other.exec("INSERT INTO t VALUES (99)"), SQLITE_BUSY);
    ok(QStringLiteral("INSERT INTO t VALUES (1)"));
    ok(QStringLiteral("COMMIT TRANSACTION"));
    EXPECT_EQ(rows(), QStringList{QStringLiteral("1")});
}

TEST_F(TransactionTest, BeginTransactionWhileAnotherHoldsTheWriteLockFailsWithTheLockError)
{
    OtherConnection other(file());
    ASSERT_EQ(other.exec("BEGIN IMMEDIATE"), SQLITE_OK);
    ok(QStringLiteral("PRAGMA busy_timeout = 50"));
    EXPECT_EQ(native(QStringLiteral("BEGIN TRANSACTION")), 1222);
    EXPECT_FALSE(open());
    ASSERT_EQ(other.exec("COMMIT"), SQLITE_OK);
    ok(QStringLiteral("BEGIN TRANSACTION"));
    ok(QStringLiteral("COMMIT TRANSACTION"));
}

TEST_F(TransactionTest, NestedLevelsCommitWithTheOutermostAndRollbackUndoesThemAll)
{
    ok(QStringLiteral("BEGIN TRANSACTION\nINSERT INTO t VALUES (1)\nBEGIN TRANSACTION\n"
                      "INSERT INTO t VALUES (2)\nCOMMIT TRANSACTION"));
    EXPECT_TRUE(open()); // that COMMIT ended the inner level only
    EXPECT_EQ(rows(), QStringList({QStringLiteral("1"), QStringLiteral("2")}));

    ok(QStringLiteral("BEGIN TRANSACTION\nBEGIN TRANSACTION\nINSERT INTO t VALUES (3)\nCOMMIT TRANSACTION\n"
                      "ROLLBACK TRANSACTION"));
    EXPECT_FALSE(open());
    EXPECT_EQ(rows(), QStringList({QStringLiteral("1"), QStringLiteral("2")}));
}

TEST_F(TransactionTest, AFailedBatchGivesBackTheTransactionsItBeganAndNothingElse)
{
    const QString failing = QStringLiteral(
        "BEGIN TRANSACTION\nINSERT INTO t VALUES (5)\nINSERT INTO nada VALUES (1)\nCOMMIT TRANSACTION");
    struct Case {
        const char* name;
        bool outer; // the batch runs inside a transaction begun before it
    } cases[] = {{"alone", false}, {"inside a transaction", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ok(QStringLiteral("DELETE FROM t"));
        if (c.outer)
            ok(QStringLiteral("BEGIN TRANSACTION\nINSERT INTO t VALUES (1)"));
        const auto r = tsql_->execute(failing);
        ASSERT_FALSE(r.ok);
        EXPECT_EQ(r.error.native, 208);
        EXPECT_TRUE(r.error.description.contains(QStringLiteral("(3998)")))
            << r.error.description.toStdString();
        if (c.outer) {
            ok(QStringLiteral("INSERT INTO t VALUES (2)"));
            ok(QStringLiteral("COMMIT TRANSACTION")); // the outer one, still there and still its own
            EXPECT_EQ(rows(), QStringList({QStringLiteral("1"), QStringLiteral("2")}));
        } else {
            EXPECT_TRUE(rows().isEmpty());
        }
        EXPECT_FALSE(open());
    }
    // A failed batch that began nothing says nothing of transactions.
    const auto plain = tsql_->execute(QStringLiteral("INSERT INTO nada VALUES (1)"));
    EXPECT_FALSE(plain.error.description.contains(QStringLiteral("3998")));
}
