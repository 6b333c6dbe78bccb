#include "Fixture.h"

#include <QFile>
#include <QSqlQuery>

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
        ASSERT_TRUE(QSqlQuery(tsql_->database()).exec(QStringLiteral("PRAGMA journal_mode=WAL")));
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
    ASSERT_TRUE(QSqlQuery(tsql_->database()).exec(QStringLiteral("PRAGMA busy_timeout = 50")));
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
        // It says what went: the whole transaction, or only the level the batch began inside the outer one.
        EXPECT_EQ(r.error.description.contains(QStringLiteral("The transaction is rolled back.")), !c.outer)
            << r.error.description.toStdString();
        EXPECT_EQ(r.error.description.contains(QStringLiteral("the transaction open before it stays open")),
                  c.outer)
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

// A sequence of batches on one connection with SQL Server's answer to each: its native number (0 when it
// succeeds) and, for a query, its one value.
struct TranBatch {
    const char* text;
    int native = 0;
    const char* value = nullptr;
};

struct TranSequence {
    const char* name;
    std::vector<TranBatch> batches;
    QStringList rows; // of t once the sequence ran; nothing is left open
};

void PrintTo(const TranSequence& c, std::ostream* os)
{
    *os << c.name;
}

class TransactionSequence : public TransactionTest, public ::testing::WithParamInterface<TranSequence> {
protected:
    void runBatches()
    {
        for (const TranBatch& b : GetParam().batches) {
            const QString text = QString::fromUtf8(b.text);
            SCOPED_TRACE(b.text);
            auto r = tsql_->execute(text);
            EXPECT_EQ(r.ok ? 0 : r.error.native, b.native) << r.error.description.toStdString();
            if (b.value) {
                ASSERT_TRUE(r.ok && r.rows && r.rows->next());
                EXPECT_EQ(r.rows->value(0).toString(), QString::fromUtf8(b.value));
            }
        }
    }
};

TEST_P(TransactionSequence, AnswersAsSqlServer)
{
    runBatches();
    EXPECT_EQ(scalar(QStringLiteral("SELECT @@TRANCOUNT")).toInt(), 0);
    EXPECT_FALSE(open());
    EXPECT_EQ(rows(), GetParam().rows);
}

// Inside an update step's transaction a script sees none of it, as on SQL Server where the step's script runs
// statement by statement: the same answers, and the step's own work and transaction are still there after.
TEST_P(TransactionSequence, AnswersTheSameInsideAStepsTransaction)
{
    ok(QStringLiteral("BEGIN TRANSACTION\nINSERT INTO t VALUES (100)"));
    tsql_->setFrame(true);
    runBatches();
    EXPECT_EQ(scalar(QStringLiteral("SELECT @@TRANCOUNT")).toInt(), 0);
    EXPECT_EQ(tsql_->openTransaction().levels, 1);
    tsql_->setFrame(false);
    EXPECT_EQ(scalar(QStringLiteral("SELECT @@TRANCOUNT")).toInt(), 1);
    ok(QStringLiteral("COMMIT TRANSACTION"));
    EXPECT_FALSE(open());
    QStringList expected = GetParam().rows;
    expected << QStringLiteral("100");
    EXPECT_EQ(rows(), expected);
}

const char* const kCount = "SELECT @@TRANCOUNT";

INSTANTIATE_TEST_SUITE_P(
    Table, TransactionSequence,
    ::testing::Values(
        TranSequence{"rollback_to_a_savepoint_keeps_what_came_before",
                     {{"BEGIN TRAN\nINSERT INTO t VALUES (1)"},
                      {"SAVE TRANSACTION s"},
                      {"INSERT INTO t VALUES (2)"},
                      {"ROLLBACK TRANSACTION s"},
                      {kCount, 0, "1"},
                      {"COMMIT"}},
                     {"1"}},
        TranSequence{"save_in_the_middle_of_a_batch",
                     {{"BEGIN TRAN\nINSERT INTO t VALUES (1)\nSAVE TRAN s\nINSERT INTO t VALUES (2)\n"
                       "ROLLBACK TRAN s\nCOMMIT"}},
                     {"1"}},
        TranSequence{"save_without_a_transaction", {{"SAVE TRANSACTION s", 628}, {kCount, 0, "0"}}, {}},
        TranSequence{"rollback_to_an_unknown_name",
                     {{"BEGIN TRAN\nINSERT INTO t VALUES (1)"},
                      {"ROLLBACK TRANSACTION nada", 6401},
                      {kCount, 0, "1"},
                      {"COMMIT TRANSACTION"}},
                     {"1"}},
        TranSequence{
            "savepoint_names_keep_their_case",
            {{"BEGIN TRAN\nSAVE TRAN s\nINSERT INTO t VALUES (1)"}, {"ROLLBACK TRAN S", 6401}, {"COMMIT"}},
            {"1"}},
        TranSequence{
            "rollback_without_a_name_ends_every_level",
            {{"BEGIN TRAN\nINSERT INTO t VALUES (1)\nBEGIN TRAN\nSAVE TRAN s\nINSERT INTO t VALUES (2)"},
             {kCount, 0, "2"},
             {"ROLLBACK"},
             {kCount, 0, "0"}},
            {}},
        TranSequence{"rollback_to_a_savepoint_leaves_the_levels_begun_after_it",
                     {{"BEGIN TRAN\nINSERT INTO t VALUES (1)\nSAVE TRAN s"},
                      {"BEGIN TRAN\nINSERT INTO t VALUES (2)"},
                      {"ROLLBACK TRAN s"},
                      {kCount, 0, "2"},
                      {"INSERT INTO t VALUES (3)"},
                      {"COMMIT"},
                      {"COMMIT"}},
                     {"1", "3"}},
        TranSequence{"a_savepoint_outlives_the_inner_commit",
                     {{"BEGIN TRAN\nINSERT INTO t VALUES (1)"},
                      {"BEGIN TRAN\nSAVE TRAN s\nINSERT INTO t VALUES (2)\nCOMMIT"},
                      {"INSERT INTO t VALUES (3)"},
                      {"ROLLBACK TRAN s"},
                      {kCount, 0, "1"},
                      {"COMMIT"}},
                     {"1"}},
        TranSequence{"rollback_of_the_outermost_name_ends_everything",
                     {{"BEGIN TRAN t1\nINSERT INTO t VALUES (1)\nBEGIN TRAN\nINSERT INTO t VALUES (2)"},
                      {"ROLLBACK TRAN t1"},
                      {kCount, 0, "0"}},
                     {}},
        TranSequence{"rollback_of_an_inner_transaction_name",
                     {{"BEGIN TRAN t1\nBEGIN TRAN t2\nINSERT INTO t VALUES (1)"},
                      {"ROLLBACK TRAN t2", 6401},
                      {kCount, 0, "2"},
                      {"COMMIT TRAN t2"},
                      {"COMMIT"}},
                     {"1"}},
        TranSequence{"commit_and_rollback_with_nothing_open",
                     {{"COMMIT", 3902},
                      {"COMMIT TRANSACTION", 3902},
                      {"ROLLBACK", 3903},
                      {"ROLLBACK TRANSACTION s", 3903},
                      {"COMMIT WORK", 3902}},
                     {}},
        TranSequence{"work_forms",
                     {{"BEGIN TRANSACTION\nINSERT INTO t VALUES (1)"},
                      {"COMMIT WORK"},
                      {"BEGIN TRAN\nINSERT INTO t VALUES (2)"},
                      {"ROLLBACK WORK"}},
                     {"1"}},
        TranSequence{"trancount_guard",
                     {{"IF @@TRANCOUNT > 0 ROLLBACK"},
                      {"BEGIN TRAN\nINSERT INTO t VALUES (1)"},
                      {"IF @@TRANCOUNT > 0 ROLLBACK TRAN"},
                      {kCount, 0, "0"},
                      {"INSERT INTO t VALUES (2)\nIF @@TRANCOUNT > 0 COMMIT\nIF @@TRANCOUNT = 0 SELECT 7"}},
                     {"2"}},
        TranSequence{"xact_state",
                     {{"SELECT XACT_STATE()", 0, "0"},
                      {"BEGIN TRAN"},
                      {"SELECT XACT_STATE()", 0, "1"},
                      {"COMMIT"},
                      {"SELECT XACT_STATE()", 0, "0"}},
                     {}},
        TranSequence{"a_failed_batch_gives_back_the_transaction_it_began_by_identity",
                     {{"BEGIN TRAN\nINSERT INTO t VALUES (1)"},
                      {"COMMIT\nBEGIN TRAN\nINSERT INTO t VALUES (2)\nINSERT INTO nada VALUES (1)", 208},
                      {kCount, 0, "0"}},
                     {"1"}},
        TranSequence{"nested_begins_and_one_commit_leave_one_level",
                     {{"BEGIN TRAN\nINSERT INTO t VALUES (1)\nBEGIN TRAN\nCOMMIT"}, {kCount, 0, "1"}, {"COMMIT"}},
                     {"1"}},
        TranSequence{"a_commit_after_the_scripts_own_commit",
                     {{"BEGIN TRAN\nINSERT INTO t VALUES (1)\nCOMMIT"}, {"COMMIT", 3902}, {"ROLLBACK", 3903}},
                     {"1"}},
        TranSequence{"its_own_begin_and_rollback",
                     {{"INSERT INTO t VALUES (1)"},
                      {"BEGIN TRAN\nINSERT INTO t VALUES (2)\nROLLBACK"},
                      {"BEGIN TRAN t1\nINSERT INTO t VALUES (3)\nROLLBACK TRAN t1"},
                      {kCount, 0, "0"}},
                     {"1"}},
        TranSequence{"sqlite_savepoint_is_refused_and_the_batch_runs_nothing",
                     {{"SAVEPOINT x\nINSERT INTO t VALUES (1)\nBEGIN TRAN\nINSERT INTO t VALUES (2)\nCOMMIT", 102},
                      {kCount, 0, "0"},
                      {"SELECT XACT_STATE()", 0, "0"}},
                     {}},
        TranSequence{"sqlite_end_transaction_is_refused",
                     {{"BEGIN TRAN\nINSERT INTO t VALUES (1)"},
                      {"END TRANSACTION", 102},
                      {"END", 102},
                      {kCount, 0, "1"},
                      {"COMMIT"}},
                     {"1"}},
        TranSequence{"a_give_back_keeps_the_savepoints_made_before_it",
                     {{"BEGIN TRAN\nINSERT INTO t VALUES (1)"},
                      {"SAVE TRAN s\nINSERT INTO t VALUES (2)\nBEGIN TRAN\nINSERT INTO t VALUES (3)\n"
                       "INSERT INTO nada VALUES (1)",
                       208},
                      {kCount, 0, "1"},
                      {"ROLLBACK TRAN s"},
                      {"COMMIT"}},
                     {"1"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransactionTest, FormsTheEngineDoesNotRunAreRefusedNotTakenForATransaction)
{
    EXPECT_EQ(native(QStringLiteral("BEGIN TRY\nINSERT INTO t VALUES (1)\nEND TRY")), 102); // no CATCH block
    EXPECT_EQ(native(QStringLiteral("BEGIN TRAN\nSAVE TRAN @punto")), 137);
    EXPECT_EQ(native(QStringLiteral("SAVE TRANSACTION")), 102);
    EXPECT_FALSE(open());
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(TransactionTest, SqlitesOwnTransactionStatementsAreRefusedWithNothingChanged)
{
    const char* const forms[] = {"SAVEPOINT x",     "RELEASE x",
                                 "RELEASE SAVEPOINT x", "END",
                                 "END TRANSACTION", "BEGIN DEFERRED",
                                 "BEGIN IMMEDIATE", "BEGIN EXCLUSIVE TRANSACTION",
                                 "ROLLBACK TO x",   "ROLLBACK TRANSACTION TO SAVEPOINT x"};
    for (const char* form : forms) {
        SCOPED_TRACE(form);
        EXPECT_EQ(native(QString::fromLatin1(form) + QStringLiteral("\nINSERT INTO t VALUES (1)")), 102);
        EXPECT_EQ(scalar(QStringLiteral("SELECT @@TRANCOUNT")).toInt(), 0);
        EXPECT_FALSE(open());
    }
    // Inside a transaction they end nothing either.
    ok(QStringLiteral("BEGIN TRAN\nINSERT INTO t VALUES (2)"));
    for (const char* form : forms)
        EXPECT_EQ(native(QString::fromLatin1(form)), 102) << form;
    EXPECT_EQ(native(QStringLiteral("BEGIN")), 102);
    EXPECT_EQ(scalar(QStringLiteral("SELECT @@TRANCOUNT")).toInt(), 1);
    ok(QStringLiteral("COMMIT"));
    // What a closed connection kept is what the layer committed.
    close();
    DialectTest::open(QStringLiteral("EMPRESA"));
    EXPECT_EQ(rows(), QStringList{QStringLiteral("2")});
}

TEST_F(TransactionTest, ATransactionOpenedBehindTheLayerFailsTheStatementAndIsRolledBack)
{
    sqlite3* handle = dialect::sqliteHandle(QSqlDatabase::database(connection_, false));
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(sqlite3_exec(handle, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto r = tsql_->execute(QStringLiteral("INSERT INTO t VALUES (1)"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.native, 50000);
    EXPECT_NE(sqlite3_get_autocommit(handle), 0); // nothing left open for the close to drop
    EXPECT_TRUE(rows().isEmpty());
    ok(QStringLiteral("INSERT INTO t VALUES (2)"));
    EXPECT_EQ(rows(), QStringList{QStringLiteral("2")});
}

TEST_F(TransactionTest, InsideAStepsTransactionAScriptCannotEndIt)
{
    ok(QStringLiteral("BEGIN TRANSACTION\nINSERT INTO t VALUES (1)"));
    tsql_->setFrame(true);
    const quint64 step = tsql_->openTransaction().id;
    EXPECT_EQ(scalar(QStringLiteral("SELECT @@TRANCOUNT")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT XACT_STATE()")).toInt(), 0);
    ok(QStringLiteral("IF @@TRANCOUNT > 0 ROLLBACK"));
    EXPECT_EQ(native(QStringLiteral("COMMIT")), 3902);
    EXPECT_EQ(native(QStringLiteral("ROLLBACK")), 3903);
    EXPECT_EQ(native(QStringLiteral("SAVE TRAN s")), 628);
    // A batch that fails gives back only what it began.
    EXPECT_EQ(native(QStringLiteral("BEGIN TRAN\nINSERT INTO t VALUES (2)\nINSERT INTO nada VALUES (1)")), 208);
    // XACT_ABORT rolls back the script's levels, not the step's.
    EXPECT_EQ(native(QStringLiteral("SET XACT_ABORT ON\nBEGIN TRAN\nINSERT INTO t VALUES (3)\n"
                                    "SELECT 1/0")),
              8134);
    ok(QStringLiteral("SET XACT_ABORT OFF"));
    EXPECT_EQ(tsql_->openTransaction().levels, 1);
    EXPECT_EQ(tsql_->openTransaction().id, step);
    tsql_->setFrame(false);
    ok(QStringLiteral("COMMIT"));
    EXPECT_EQ(rows(), QStringList{QStringLiteral("1")});
}

// A batch guard is a level the batch neither sees nor ends: undone, the batch's work is gone; kept, what the
// batch's own transaction statements did stands, and no transaction is left open behind the layer.
TEST_F(TransactionTest, ABatchGuardIsALevelTheBatchNeitherSeesNorEnds)
{
    quint64 guard = tsql_->beginBatchGuard();
    ASSERT_NE(guard, 0u);
    EXPECT_EQ(scalar(QStringLiteral("SELECT @@TRANCOUNT")).toInt(), 0);
    ok(QStringLiteral("INSERT INTO t VALUES (1)\nBEGIN TRAN\nINSERT INTO t VALUES (2)\nROLLBACK"));
    EXPECT_EQ(native(QStringLiteral("COMMIT")), 3902);
    EXPECT_TRUE(tsql_->endBatchGuard(guard, false));
    EXPECT_TRUE(rows().isEmpty());

    // A savepoint inside the batch's own transaction, committed: the guard's end commits it all.
    guard = tsql_->beginBatchGuard();
    ok(QStringLiteral("BEGIN TRAN\nINSERT INTO t VALUES (3)\nSAVE TRAN s\nINSERT INTO t VALUES (4)\nCOMMIT"));
    EXPECT_TRUE(tsql_->endBatchGuard(guard, true));
    EXPECT_EQ(tsql_->openTransaction().levels, 0);
    EXPECT_FALSE(open());

    // The batch's transaction left open for a later batch: it counts and ends as the script's own.
    guard = tsql_->beginBatchGuard();
    ok(QStringLiteral("BEGIN TRAN\nINSERT INTO t VALUES (5)"));
    EXPECT_TRUE(tsql_->endBatchGuard(guard, true));
    EXPECT_EQ(scalar(QStringLiteral("SELECT @@TRANCOUNT")).toInt(), 1);
    guard = tsql_->beginBatchGuard();
    ok(QStringLiteral("INSERT INTO t VALUES (6)\nCOMMIT"));
    EXPECT_FALSE(tsql_->endBatchGuard(guard, false)); // the COMMIT took the guard with it: not undone
    EXPECT_EQ(tsql_->openTransaction().levels, 0);
    EXPECT_EQ(rows(), (QStringList{"3", "4", "5", "6"}));
}

// A batch and SQL Server's answer: its first error (0 when none), how many statements failed in it, and
// afterwards t's and k's rows and @@TRANCOUNT.
struct ErrorCase {
    const char* name;
    const char* batch;
    int native;
    int failed;
    QStringList t;
    QStringList k;
    int tranCount = 0;
};

void PrintTo(const ErrorCase& c, std::ostream* os)
{
    *os << c.name;
}

class StatementErrors : public TransactionTest, public ::testing::WithParamInterface<ErrorCase> {
protected:
    void SetUp() override
    {
        TransactionTest::SetUp();
        ok(QStringLiteral("CREATE TABLE k (a int NOT NULL PRIMARY KEY CHECK (a > 0))"));
    }
    QStringList column(const char* table)
    {
        auto r = tsql_->execute(QStringLiteral("SELECT a FROM %1 ORDER BY a").arg(QLatin1String(table)));
        QStringList out;
        while (r.ok && r.rows && r.rows->next())
            out << r.rows->value(0).toString();
        return out;
    }
};

TEST_P(StatementErrors, EndTheStatementOrTheBatchAsOnSqlServer)
{
    const ErrorCase& c = GetParam();
    const auto r = tsql_->execute(QString::fromUtf8(c.batch));
    EXPECT_EQ(r.ok ? 0 : r.error.native, c.native) << r.error.description.toStdString();
    EXPECT_EQ(int(r.errors.size()), c.failed);
    EXPECT_EQ(scalar(QStringLiteral("SELECT @@TRANCOUNT")).toInt(), c.tranCount);
    if (c.tranCount > 0)
        ok(QStringLiteral("COMMIT"));
    EXPECT_EQ(column("t"), c.t);
    EXPECT_EQ(column("k"), c.k);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StatementErrors,
    ::testing::Values(
        ErrorCase{"duplicate_key_ends_its_statement_and_sets_error",
                  "INSERT INTO k VALUES (1)\nINSERT INTO k VALUES (1)\nIF @@ERROR <> 0 INSERT INTO t VALUES (9)\n"
                  "INSERT INTO k VALUES (2)",
                  2627, 1, {"9"}, {"1", "2"}},
        ErrorCase{"error_is_zero_after_a_statement_that_worked",
                  "INSERT INTO k VALUES (1)\nINSERT INTO k VALUES (1)\nINSERT INTO k VALUES (2)\n"
                  "IF @@ERROR = 0 INSERT INTO t VALUES (8)",
                  2627, 1, {"8"}, {"1", "2"}},
        ErrorCase{"null_ends_its_statement", "INSERT INTO k VALUES (NULL)\nINSERT INTO t VALUES (1)", 515, 1,
                  {"1"}, {}},
        ErrorCase{"check_constraint_ends_its_statement",
                  "INSERT INTO k VALUES (-1)\nINSERT INTO t VALUES (1)\nINSERT INTO k VALUES (0)", 547, 2, {"1"},
                  {}},
        ErrorCase{"each_failed_statement_is_reported",
                  "BEGIN TRAN\nINSERT INTO k VALUES (1)\nINSERT INTO k VALUES (1)\nINSERT INTO k VALUES (NULL)\n"
                  "INSERT INTO t VALUES (1)\nCOMMIT",
                  2627, 2, {"1"}, {"1"}},
        ErrorCase{"conversion_ends_the_batch_keeping_what_ran",
                  "INSERT INTO t VALUES (1)\nSELECT CONVERT(int, 'abc')\nINSERT INTO t VALUES (2)", 245, 1, {"1"},
                  {}},
        ErrorCase{"divide_by_zero_ends_the_batch", "INSERT INTO t VALUES (1)\nSELECT 1/0\nINSERT INTO t VALUES (2)",
                  8134, 1, {"1"}, {}},
        ErrorCase{"overflow_ends_the_batch",
                  "INSERT INTO t VALUES (1)\nSELECT 2147483647 + 1\nINSERT INTO t VALUES (2)", 8115, 1, {"1"}, {}},
        ErrorCase{"missing_table_at_run_time_ends_the_batch",
                  "INSERT INTO t VALUES (1)\nINSERT INTO nada VALUES (1)\nINSERT INTO t VALUES (2)", 208, 1, {"1"},
                  {}},
        ErrorCase{"statement_errors_then_one_that_ends_the_batch",
                  "INSERT INTO k VALUES (1)\nINSERT INTO k VALUES (1)\nINSERT INTO nada VALUES (1)\n"
                  "INSERT INTO t VALUES (2)",
                  2627, 2, {}, {"1"}},
        ErrorCase{"a_syntax_error_runs_nothing_of_the_batch",
                  "INSERT INTO t VALUES (1)\nINSERT INTO k VALUES (1)\nSAVE TRANSACTION", 102, 1, {}, {}},
        ErrorCase{"xact_abort_ends_the_batch_and_rolls_back",
                  "SET XACT_ABORT ON\nBEGIN TRAN\nINSERT INTO t VALUES (1)\nINSERT INTO k VALUES (1)\n"
                  "INSERT INTO k VALUES (1)\nINSERT INTO t VALUES (2)\nCOMMIT",
                  2627, 1, {}, {}},
        ErrorCase{"without_xact_abort_the_transaction_goes_on",
                  "BEGIN TRAN\nINSERT INTO t VALUES (1)\nINSERT INTO k VALUES (1)\nINSERT INTO k VALUES (1)\n"
                  "INSERT INTO t VALUES (2)",
                  2627, 1, {"1", "2"}, {"1"}, 1}),
    [](const auto& info) { return std::string(info.param.name); });
