// Batches as SQL Server runs them (XACT_ABORT OFF, an ADO session): most errors end only their statement, a
// few end the batch keeping what ran before, and a batch that does not compile runs none of its statements.

#include "Fixture.h"

#include "dbaccess/dialect/errors/Errors.h"

namespace {

// A batch and what SQL Server leaves: its first error (0 when none), t's and k's rows, and whether the object
// `made` exists afterwards.
struct BatchCase {
    const char* name;
    const char* batch;
    int native;
    QStringList t;
    QStringList k = {};
    const char* made = "b";
    bool exists = false;
};

void PrintTo(const BatchCase& c, std::ostream* os)
{
    *os << c.name;
}

class BatchRules : public DialectTest, public ::testing::WithParamInterface<BatchCase> {
protected:
    void SetUp() override
    {
        DialectTest::SetUp();
        ok(QStringLiteral("CREATE TABLE t (a int)"));
        ok(QStringLiteral("CREATE TABLE k (a int NOT NULL PRIMARY KEY CHECK (a > 0))"));
        ok(QStringLiteral("CREATE INDEX ix_t ON t (a)"));
    }

    QStringList column(const char* table)
    {
        auto r = tsql_->execute(QStringLiteral("SELECT a FROM %1 ORDER BY a").arg(QLatin1String(table)));
        QStringList out;
        while (r.ok && r.rows && r.rows->next())
            out << r.rows->value(0).toString();
        return out;
    }

    bool exists(const char* name)
    {
        return scalar(QStringLiteral("SELECT CASE WHEN OBJECT_ID('%1') IS NULL THEN 0 ELSE 1 END")
                          .arg(QLatin1String(name)))
                   .toInt() == 1;
    }
};

TEST_P(BatchRules, LeaveWhatSqlServerLeaves)
{
    const BatchCase& c = GetParam();
    const auto r = tsql_->execute(QString::fromUtf8(c.batch));
    EXPECT_EQ(r.ok ? 0 : r.error.native, c.native) << r.error.description.toStdString();
    EXPECT_EQ(column("t"), c.t);
    EXPECT_EQ(column("k"), c.k);
    EXPECT_EQ(exists(c.made), c.exists) << c.made;
    EXPECT_EQ(scalar(QStringLiteral("SELECT @@TRANCOUNT")).toInt(), 0);
}

// Data scripts write thousands of statements without GO: the same batch after so many of them leaves the
// same, and the ones before it all ran once or, when the batch does not compile, none of them did.
TEST_P(BatchRules, LeaveTheSameAtTheEndOfALongBatch)
{
    const BatchCase& c = GetParam();
    // A module opens its batch: after other statements the batch does not compile (111) and none of it runs.
    const bool moduleAfterOthers = QByteArray(c.batch).startsWith("CREATE VIEW");
    const int native = moduleAfterOthers ? 111 : c.native;
    ok(QStringLiteral("CREATE TABLE f (a int)"));
    constexpr int kBefore = 700;
    QString batch;
    for (int i = 1; i <= kBefore; ++i)
        batch += QStringLiteral("INSERT INTO f (a) VALUES (%1)\n").arg(i);
    const auto r = tsql_->execute(batch + QString::fromUtf8(c.batch));
    EXPECT_EQ(r.ok ? 0 : r.error.native, native) << r.error.description.toStdString();
    EXPECT_EQ(column("t"), moduleAfterOthers ? QStringList() : c.t);
    EXPECT_EQ(column("k"), moduleAfterOthers ? QStringList() : c.k);
    EXPECT_EQ(exists(c.made), !moduleAfterOthers && c.exists) << c.made;
    EXPECT_EQ(scalar(QStringLiteral("SELECT @@TRANCOUNT")).toInt(), 0);
    // Every 207 of the table names a column of a table that is there, which the batch's compile finds.
    const bool compiles =
        native == 0 || (native != 207 && dialect::errors::reachOf(native) != dialect::errors::Reach::Compile);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM f")).toInt(), compiles ? kBefore : 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(DISTINCT a) FROM f")).toInt(), compiles ? kBefore : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BatchRules,
    ::testing::Values(
        // Errors that end only their statement.
        BatchCase{"drop_of_a_missing_view_goes_on",
                  "DROP VIEW v_que_no_existe\nCREATE TABLE b (a int)\nINSERT INTO b VALUES (1)\n"
                  "INSERT INTO t SELECT a FROM b",
                  3701,
                  {"1"},
                  {},
                  "b",
                  true},
        BatchCase{"raiserror_16_goes_on",
                  "INSERT INTO t VALUES (1)\nRAISERROR('aviso', 16, 1)\nINSERT INTO t VALUES (2)",
                  50000,
                  {"1", "2"}},
        BatchCase{"raiserror_of_a_missing_message_goes_on",
                  "INSERT INTO t VALUES (1)\nRAISERROR(50001, 16, 1)\nINSERT INTO t VALUES (2)",
                  18054,
                  {"1", "2"}},
        BatchCase{"raiserror_10_is_a_notice",
                  "INSERT INTO t VALUES (1)\nRAISERROR('aviso', 10, 1)\nINSERT INTO t VALUES (2)",
                  0,
                  {"1", "2"}},
        BatchCase{
            "index_that_exists_goes_on", "CREATE INDEX ix_t ON t (a)\nINSERT INTO t VALUES (1)", 1913, {"1"}},
        BatchCase{
            "table_that_exists_goes_on", "CREATE TABLE k (a int)\nINSERT INTO t VALUES (1)", 2714, {"1"}},
        BatchCase{
            "save_without_a_transaction_goes_on", "SAVE TRANSACTION s\nINSERT INTO t VALUES (1)", 628, {"1"}},
        BatchCase{"commit_without_a_transaction_goes_on", "COMMIT\nINSERT INTO t VALUES (1)", 3902, {"1"}},
        BatchCase{"duplicate_key_goes_on",
                  "INSERT INTO k VALUES (1)\nINSERT INTO k VALUES (1)\nINSERT INTO t VALUES (1)",
                  2627,
                  {"1"},
                  {"1"}},
        BatchCase{"null_goes_on", "INSERT INTO k VALUES (NULL)\nINSERT INTO t VALUES (1)", 515, {"1"}},
        BatchCase{
            "check_constraint_goes_on", "INSERT INTO k VALUES (-1)\nINSERT INTO t VALUES (1)", 547, {"1"}},
        BatchCase{
            "error_number_is_read_after_a_failed_statement",
            "INSERT INTO k VALUES (1)\nINSERT INTO k VALUES (1)\nIF @@ERROR = 2627 INSERT INTO t VALUES (5)",
            2627,
            {"5"},
            {"1"}},
        // A statement the engine runs in several steps is whole or nothing: made in a missing schema, a
        // table is not made; an ALTER TABLE whose later item fails keeps none of its earlier ones.
        BatchCase{"table_of_a_missing_schema_is_not_made",
                  "CREATE TABLE nosuch.b (a int PRIMARY KEY, c int)\nINSERT INTO t VALUES (1)",
                  2760,
                  {"1"}},
        BatchCase{"alter_table_keeps_no_item_before_a_failing_one",
                  "alter table [k] add constraint [b] check ([a]<100), constraint PK_k2 primary key ([a])\n"
                  "INSERT INTO t VALUES (1)",
                  1779,
                  {"1"}},
        // Errors that end the batch, keeping what ran before.
        BatchCase{
            "conversion_ends_the_batch",
            "INSERT INTO t VALUES (1)\nINSERT INTO t VALUES (CONVERT(int, 'abc'))\nINSERT INTO t VALUES (2)",
            245,
            {"1"}},
        BatchCase{"missing_table_ends_the_batch",
                  "INSERT INTO t VALUES (1)\nINSERT INTO nada VALUES (1)\nINSERT INTO t VALUES (2)",
                  208,
                  {"1"}},
        BatchCase{"missing_column_of_a_table_there_runs_nothing",
                  "INSERT INTO t VALUES (1)\nUPDATE t SET nada = 1\nINSERT INTO t VALUES (2)",
                  207,
                  {}},
        BatchCase{"divide_by_zero_ends_the_batch",
                  "INSERT INTO t VALUES (1)\nINSERT INTO t VALUES (1 / 0)\nINSERT INTO t VALUES (2)",
                  8134,
                  {"1"}},
        // Batches that do not compile run nothing.
        BatchCase{"misspelt_select_after_an_insert", "INSERT INTO k VALUES (60); SELEC 1", 102, {}},
        BatchCase{"misspelt_select_on_the_next_line", "INSERT INTO k VALUES (60)\nSELEC 1", 102, {}},
        BatchCase{"open_parenthesis", "INSERT INTO k VALUES (60); SELECT (1", 102, {}},
        BatchCase{"from_without_a_table", "INSERT INTO k VALUES (60); SELECT 1 FROM", 102, {}},
        // Statements left incomplete do not compile either.
        BatchCase{"cast_without_a_type", "INSERT INTO t VALUES (1)\nSELECT CAST(1 AS)", 102, {}},
        BatchCase{"convert_without_a_type", "INSERT INTO t VALUES (1)\nSELECT CONVERT(, 1)", 102, {}},
        BatchCase{"set_dateformat_without_an_order", "INSERT INTO t VALUES (1)\nSET DATEFORMAT", 102, {}},
        BatchCase{"set_language_without_a_name", "INSERT INTO t VALUES (1)\nSET LANGUAGE", 102, {}},
        BatchCase{
            "set_identity_insert_without_a_table", "INSERT INTO t VALUES (1)\nSET IDENTITY_INSERT", 102, {}},
        BatchCase{"alter_table_add_without_a_column", "INSERT INTO t VALUES (1)\nALTER TABLE t ADD", 102, {}},
        BatchCase{"alter_table_add_constraint_without_its_rule",
                  "INSERT INTO t VALUES (1)\nALTER TABLE t ADD CONSTRAINT CK_t",
                  102,
                  {}},
        BatchCase{"alter_table_key_with_a_malformed_check_after_it",
                  "INSERT INTO t VALUES (1)\nALTER TABLE k ADD CONSTRAINT PK_k2 PRIMARY KEY (a), CONSTRAINT b "
                  "CHECK (a >)",
                  102,
                  {}},
        BatchCase{"alter_table_key_of_an_empty_column_item",
                  "INSERT INTO t VALUES (1)\nALTER TABLE k ADD CONSTRAINT b PRIMARY KEY NONCLUSTERED (a,)",
                  102,
                  {}},
        BatchCase{"alter_table_foreign_key_without_its_table",
                  "INSERT INTO t VALUES (1)\nALTER TABLE k ADD CONSTRAINT PK_k2 PRIMARY KEY (a),\n"
                  "  CONSTRAINT b FOREIGN KEY (a) REFERENCES",
                  102,
                  {}},
        BatchCase{"alter_table_chain_with_an_incomplete_tail",
                  "INSERT INTO t VALUES (2)\nALTER TABLE t ADD c9 int NULL ALTER TABLE t ADD CONSTRAINT",
                  102,
                  {}},
        BatchCase{"doubled_equals", "INSERT INTO k VALUES (60); UPDATE t SET a = = 1", 102, {}},
        BatchCase{"values_left_open", "INSERT INTO k VALUES (60); INSERT INTO t VALUES ((9)", 102, {}},
        BatchCase{"where_without_a_condition", "INSERT INTO k VALUES (60)\nDELETE FROM t WHERE", 102, {}},
        BatchCase{
            "syntax_error_in_a_branch_not_taken", "INSERT INTO k VALUES (60)\nIF 1 = 0 SELECT (1", 102, {}},
        BatchCase{"sqlite_transaction_statement", "INSERT INTO k VALUES (60)\nSAVEPOINT a", 102, {}},
        BatchCase{
            "undeclared_variable_after_inserts_is_refused_whole",
            "INSERT INTO t VALUES (1)\nINSERT INTO k VALUES (2)\nDECLARE @x int\nINSERT INTO t VALUES (@y)",
            137,
            {}},
        // Trailing clauses of CREATE TABLE, CREATE INDEX, ALTER TABLE and CREATE VIEW.
        BatchCase{"create_table_with_trailing_words", "CREATE TABLE b (a int) FOO BAR", 102, {}},
        BatchCase{"create_table_then_misspelt_select", "CREATE TABLE b (a int)\nSELEC 1", 102, {}},
        BatchCase{
            "create_table_on_primary",
            "CREATE TABLE b (a int) ON [PRIMARY]\nINSERT INTO b VALUES (1)\nINSERT INTO t SELECT a FROM b",
            0,
            {"1"},
            {},
            "b",
            true},
        BatchCase{
            "create_table_with_storage_clauses",
            "CREATE TABLE b (a int, n ntext) ON [PRIMARY] TEXTIMAGE_ON [PRIMARY] WITH (DATA_COMPRESSION = "
            "NONE)",
            0,
            {},
            {},
            "b",
            true},
        BatchCase{"create_index_with_trailing_words",
                  "INSERT INTO t VALUES (1)\nCREATE INDEX ix_b ON t (a) FOO",
                  102,
                  {},
                  {},
                  "ix_b"},
        BatchCase{"create_index_with_options",
                  "CREATE INDEX ix_b ON t (a) WITH (FILLFACTOR = 90) ON [PRIMARY]\nINSERT INTO t VALUES (1)",
                  0,
                  {"1"}},
        BatchCase{"alter_table_key_with_trailing_words",
                  "INSERT INTO t VALUES (1)\nALTER TABLE t ADD CONSTRAINT uq_t UNIQUE (a) FOO",
                  102,
                  {},
                  {},
                  "uq_t"},
        BatchCase{"alter_table_key_with_options",
                  "ALTER TABLE t ADD CONSTRAINT uq_t UNIQUE (a) WITH (FILLFACTOR = 80) ON [PRIMARY]\n"
                  "INSERT INTO t VALUES (1)",
                  0,
                  {"1"}},
        BatchCase{"create_view_with_trailing_words", "CREATE VIEW b AS SELECT a FROM t FOO BAR", 102, {}},
        BatchCase{"create_view_with_check_option",
                  "CREATE VIEW b AS SELECT a FROM t WITH CHECK OPTION",
                  0,
                  {},
                  {},
                  "b",
                  true},
        // Names the batch makes before their statement's turn.
        BatchCase{"a_table_made_and_filled_in_one_batch",
                  "CREATE TABLE b (a int)\nINSERT INTO b VALUES (7)\nINSERT INTO t SELECT a FROM b",
                  0,
                  {"7"},
                  {},
                  "b",
                  true},
        // the table is there as the batch compiles, without the column
        BatchCase{"a_column_added_and_written_in_one_batch",
                  "ALTER TABLE t ADD c int\nINSERT INTO t (a, c) VALUES (1, 2)\nUPDATE t SET a = c",
                  207,
                  {}},
        BatchCase{"a_table_dropped_and_made_again",
                  "CREATE TABLE b (a int)\nDROP TABLE b\nCREATE TABLE b (a int)\nINSERT INTO b VALUES (3)\n"
                  "INSERT INTO t SELECT a FROM b",
                  0,
                  {"3"},
                  {},
                  "b",
                  true}),
    [](const auto& info) { return std::string(info.param.name); });

class BatchTransactions : public DialectTest {
protected:
    void SetUp() override
    {
        DialectTest::SetUp();
        ok(QStringLiteral("CREATE TABLE t (a int)"));
    }
    int tranCount() { return scalar(QStringLiteral("SELECT @@TRANCOUNT")).toInt(); }
};

// A SET option this engine cannot honour is refused, naming itself, never ignored: its default, the only
// behaviour there is, is kept. A SET left incomplete does not compile.
TEST_F(BatchTransactions, SetOptionsAreKeptOrRefusedNeverIgnored)
{
    for (const char* kept :
         {"SET ANSI_NULLS ON", "SET ANSI_WARNINGS ON", "SET ANSI_PADDING ON",
          "SET CONCAT_NULL_YIELDS_NULL ON", "SET QUOTED_IDENTIFIER ON", "SET ARITHABORT OFF",
          "SET ARITHABORT ON", "SET ROWCOUNT 0", "SET TEXTSIZE 2147483647", "SET NOCOUNT OFF",
          "SET NOCOUNT ON", "SET LOCK_TIMEOUT 5000", "SET DEADLOCK_PRIORITY LOW",
          "SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED",
          "SET TRANSACTION ISOLATION LEVEL READ COMMITTED", "SET IMPLICIT_TRANSACTIONS OFF",
          "SET ANSI_NULLS, ANSI_PADDING, QUOTED_IDENTIFIER ON", "SET ANSI_WARNINGS OFF",
          "SET ANSI_WARNINGS ON"})
        ok(QString::fromUtf8(kept));
    ok(QStringLiteral("INSERT INTO t VALUES (1)\nINSERT INTO t VALUES (2)"));
    for (const char* refused :
         {"SET CONCAT_NULL_YIELDS_NULL OFF", "SET TEXTSIZE 100", "SET IMPLICIT_TRANSACTIONS ON",
          "SET NUMERIC_ROUNDABORT ON", "SET CONCAT_NULL_YIELDS_NULL, ANSI_NULLS OFF"}) {
        const auto r =
            tsql_->execute(QString::fromUtf8(refused) + QStringLiteral("\nUPDATE t SET a = a + 10"));
        EXPECT_EQ(r.error.native, 50000) << refused;
        EXPECT_TRUE(r.error.description.startsWith(
            QString::fromUtf8(refused).section(QLatin1Char(','), 0, 0).section(QLatin1Char(' '), 0, 1)))
            << r.error.description.toStdString();
    }
    // The refusal ends its batch: no UPDATE ran under a limit it would have ignored.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM t WHERE a > 2")).toInt(), 0);
    for (const char* incomplete :
         {"SET ROWCOUNT", "SET NOCOUNT", "SET ANSI_NULLS MAYBE", "SET TRANSACTION ISOLATION LEVEL READ"})
        EXPECT_EQ(native(QString::fromUtf8(incomplete)), 102) << incomplete;
}

// A compile error or one of the layer's refusals is not a run-time error: XACT_ABORT leaves the transaction.
TEST_F(BatchTransactions, XactAbortRollsBackOnRunTimeErrorsOnly)
{
    ok(QStringLiteral("SET XACT_ABORT ON"));
    ok(QStringLiteral("BEGIN TRAN\nINSERT INTO t VALUES (1)"));
    for (const char* batch : {"SELECT (1", "SAVEPOINT a", "INSERT INTO t VALUES (2)\nSELEC 1",
                              "INSERT INTO t VALUES (2)\nSELECT @x"}) {
        const auto r = tsql_->execute(QString::fromUtf8(batch));
        EXPECT_FALSE(r.ok) << batch;
        EXPECT_EQ(tranCount(), 1) << batch;
        EXPECT_FALSE(r.error.description.contains(QStringLiteral("3998"))) << batch;
    }
    EXPECT_EQ(native(QStringLiteral("INSERT INTO t VALUES (CONVERT(int, 'x'))")), 245);
    EXPECT_EQ(tranCount(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 0);
    ok(QStringLiteral("SET XACT_ABORT OFF"));
}

TEST_F(BatchTransactions, XactAbortLeavesAnAdoLevelOnACompileError)
{
    ok(QStringLiteral("SET XACT_ABORT ON"));
    dialect::SqlError error;
    ASSERT_TRUE(tsql_->beginAdoTransaction(&error));
    ok(QStringLiteral("INSERT INTO t VALUES (1)"));
    EXPECT_EQ(native(QStringLiteral("INSERT INTO t VALUES (2)\nSELECT 1 FROM")), 102);
    EXPECT_EQ(tranCount(), 1);
    ASSERT_TRUE(tsql_->endAdoTransaction(true, &error)) << error.description.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 1);
}

// Nothing was given back, so nothing says it was.
TEST_F(BatchTransactions, ABatchThatDidNotCompileBeginsAndGivesBackNothing)
{
    ok(QStringLiteral("BEGIN TRAN\nINSERT INTO t VALUES (1)"));
    const auto r = tsql_->execute(QStringLiteral("BEGIN TRAN\nINSERT INTO t VALUES (2)\nSELEC 1"));
    EXPECT_EQ(r.error.native, 102);
    EXPECT_EQ(r.error.description, QStringLiteral("Incorrect syntax near 'SELEC'."));
    EXPECT_FALSE(r.error.description.contains(QStringLiteral("3998")));
    EXPECT_EQ(tranCount(), 1);
    ok(QStringLiteral("COMMIT"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 1);
    // A batch that began a level and failed at run time gives it back and says so.
    const auto given =
        tsql_->execute(QStringLiteral("BEGIN TRAN\nINSERT INTO t VALUES (2)\nINSERT INTO nada VALUES (1)"));
    EXPECT_EQ(given.error.native, 208);
    EXPECT_TRUE(given.error.description.contains(QStringLiteral("3998")));
    EXPECT_EQ(tranCount(), 0);
}

// A syntax error reads as SQL Server words it, whatever SQLite said.
TEST_F(BatchTransactions, CompileErrorsNameTheTokenAsSqlServerDoes)
{
    const auto open = tsql_->execute(QStringLiteral("INSERT INTO t VALUES (1); SELECT (1"));
    EXPECT_EQ(open.error.description, QStringLiteral("Incorrect syntax near '1'."));
    const auto from = tsql_->execute(QStringLiteral("INSERT INTO t VALUES (1); SELECT 1 FROM"));
    EXPECT_EQ(from.error.native, 102);
    EXPECT_FALSE(from.error.description.contains(QStringLiteral("incomplete")));
    EXPECT_FALSE(from.error.description.contains(QStringLiteral("syntax error")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 0);
}

} // namespace
