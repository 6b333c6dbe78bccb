// Long batches (data scripts of thousands of statements without GO) run as SQL Server runs any batch: every
// statement once, in order, and none of them when the batch does not compile, whatever stands around them.

#include "Fixture.h"

namespace {

// Enough for the batch to be read in several pieces.
constexpr int kRows = 2400;

// A batch of kRows INSERTs into f (values 1..kRows) with `before` in front, `middle` after the first half and
// `after` at the end; what it answers and the rows f keeps.
struct LongCase {
    const char* name;
    const char* before;
    const char* middle;
    const char* after;
    int native;
    int rows;
    int answer = -1; // the batch's result set's one value, when it has one
};

void PrintTo(const LongCase& c, std::ostream* os)
{
    *os << c.name;
}

class LongBatch : public DialectTest, public ::testing::WithParamInterface<LongCase> {
protected:
    void SetUp() override
    {
        DialectTest::SetUp();
        ok(QStringLiteral("CREATE TABLE f (a int)"));
        ok(QStringLiteral("CREATE TABLE g (id int IDENTITY(1,1) PRIMARY KEY, v int)"));
        ok(QStringLiteral("CREATE TABLE k (a int NOT NULL PRIMARY KEY)"));
    }

    static QString batch(const LongCase& c)
    {
        QString text = QString::fromUtf8(c.before);
        for (int i = 1; i <= kRows; ++i) {
            text += QStringLiteral("INSERT INTO f (a) VALUES (%1)\n").arg(i);
            if (i == kRows / 2)
                text += QString::fromUtf8(c.middle);
        }
        return text + QString::fromUtf8(c.after);
    }
};

TEST_P(LongBatch, RunsEachStatementOnceOrNoneOfThem)
{
    const LongCase& c = GetParam();
    auto r = tsql_->execute(batch(c));
    EXPECT_EQ(r.ok ? 0 : r.error.native, c.native) << r.error.description.toStdString();
    if (c.answer >= 0) {
        ASSERT_TRUE(r.rows && r.rows->next());
        EXPECT_EQ(r.rows->value(0).toInt(), c.answer);
    }
    r.rows.reset();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM f")).toInt(), c.rows);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(DISTINCT a) FROM f")).toInt(), c.rows);
    EXPECT_EQ(scalar(QStringLiteral("SELECT @@TRANCOUNT")).toInt(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LongBatch,
    ::testing::Values(
        LongCase{"inserts_only", "", "", "", 0, kRows},
        LongCase{"a_set_option_around_them", "SET NOCOUNT ON\n", "", "SET NOCOUNT OFF\n", 0, kRows},
        LongCase{"a_result_set_at_the_end", "", "", "SELECT COUNT(*) FROM f\n", 0, kRows, kRows},
        LongCase{"their_own_transaction", "BEGIN TRANSACTION\n", "", "COMMIT\n", 0, kRows},
        LongCase{"their_own_transaction_rolled_back", "BEGIN TRANSACTION\n", "", "ROLLBACK\n", 0, 0},
        LongCase{"a_table_made_in_the_middle", "", "CREATE TABLE h (a int)\nINSERT INTO h VALUES (1)\n",
                 "INSERT INTO f SELECT a + 100000 FROM h\n", 0, kRows + 1},
        LongCase{"their_own_transaction_and_a_syntax_error", "BEGIN TRANSACTION\n", "", "COMMIT\nSELEC 1\n",
                 102, 0},
        LongCase{"a_transaction_begun_in_the_middle", "", "BEGIN TRANSACTION\n", "COMMIT\n", 0, kRows},
        LongCase{"a_transaction_in_the_middle_then_a_syntax_error", "", "BEGIN TRANSACTION\n",
                 "COMMIT\nINSERT INTO f VALUES ((1)\n", 102, 0},
        LongCase{"an_error_after_a_transaction_began_in_the_middle", "", "BEGIN TRANSACTION\n",
                 "INSERT INTO f VALUES (CONVERT(int, 'x'))\nCOMMIT\n", 245, kRows / 2},
        LongCase{"an_if_and_a_block", "", "IF 1 = 1 INSERT INTO f VALUES (0)\n",
                 "BEGIN\nINSERT INTO f VALUES (-1)\nEND\n", 0, kRows + 2},
        LongCase{"a_result_set_in_the_middle", "", "SELECT COUNT(*) FROM f\n", "", 0, kRows, kRows / 2},
        LongCase{"a_duplicate_key_in_the_middle_goes_on", "INSERT INTO k VALUES (1)\n",
                 "INSERT INTO k VALUES (1)\n", "", 2627, kRows},
        LongCase{"a_conversion_error_in_the_middle_ends_it", "", "INSERT INTO f VALUES (CONVERT(int, 'x'))\n",
                 "", 245, kRows / 2},
        LongCase{"a_syntax_error_at_the_end", "", "", "SELEC 1\n", 102, 0},
        LongCase{"a_syntax_error_after_one_that_ended_it", "", "INSERT INTO f VALUES (CONVERT(int, 'x'))\n",
                 "INSERT INTO f VALUES ((1)\n", 102, 0},
        LongCase{"a_quote_left_open_at_the_end", "", "", "INSERT INTO f VALUES ('1)\n", 105, 0},
        LongCase{"a_module_not_first", "", "", "CREATE PROCEDURE p AS SELECT 1\n", 111, 0},
        LongCase{"a_refusal_at_the_end", "", "", "SAVEPOINT a\n", 102, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The level a long batch runs in sits inside the caller's transaction: rolling that back takes the rows back.
TEST_F(DialectTest, ALongBatchInsideATransactionGoesWithIt)
{
    ok(QStringLiteral("CREATE TABLE f (a int)"));
    ok(QStringLiteral("BEGIN TRANSACTION"));
    QString text;
    for (int i = 1; i <= kRows; ++i)
        text += QStringLiteral("INSERT INTO f (a) VALUES (%1)\n").arg(i);
    ok(text);
    EXPECT_EQ(scalar(QStringLiteral("SELECT @@TRANCOUNT")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM f")).toInt(), kRows);
    ok(QStringLiteral("ROLLBACK"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM f")).toInt(), 0);
}

} // namespace
