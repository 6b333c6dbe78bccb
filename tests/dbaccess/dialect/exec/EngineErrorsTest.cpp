/*
 * Checks that engine failures come out with SQL Server's error numbers and wording. A table of
 * cases feeds SQLite result codes and message texts straight into dialect::mapSqliteError. One
 * case adds the statement text for an unfinished statement. Two fixture tests run statements
 * through the layer and compare the error it returns. Every mapping and prefix check ends in
 * expectServerWords, and the duplicate-key cases compare whole texts, so none of SQLite's phrasing
 * can pass unnoticed.
 */
#include "Fixture.h"

#include "dbaccess/dialect/errors/Errors.h"

#include <sqlite3.h>

namespace {

// SQLite's words that must never reach a caller.
const char* const kSqliteWords[] = {"syntax error",
                                    "unrecognized token",
                                    "values for",
                                    "values were supplied",
                                    "constraint failed",
                                    "no such",
                                    "more than one primary key",
                                    "unknown database",
                                    "incomplete input",
                                    "misuse of",
                                    "hex literal"};

// Runs a case-insensitive substring search for each entry of kSqliteWords and raises one failed
// EXPECT per word found, each printing the whole description. An empty description passes, so
// callers must check the number or text separately.
void expectServerWords(const dialect::SqlError& e)
{
    for (const char* w : kSqliteWords)
        EXPECT_FALSE(e.description.contains(QLatin1String(w), Qt::CaseInsensitive))
            << e.description.toStdString();
}

// One row of the mapping table. name becomes the case's suffix through the name generator at the
// end of the instantiation, so it must be unique and made only of letters, digits and underscores,
// as gtest requires.
struct MappedCase {
    const char* name;
    // The SQLite result code handed to the mapper: extended codes such as
    // SQLITE_CONSTRAINT_PRIMARYKEY, SQLITE_BUSY and SQLITE_FULL sit next to plain SQLITE_ERROR, so
    // the mapper looks at the code as well as the text.
    int code;
    const char* message; // as SQLite writes it
    // The expected SQL Server number. 50000 marks failures the layer reports in its own words, as
    // the last two cases show.
    int native;
    // Compared whole, not by prefix, so any change to a mapped wording must be mirrored here
    // character for character.
    const char* description;
};

// A plain parameterized test with no database: the mapping cases exercise the function alone.
class MappedTest : public ::testing::TestWithParam<MappedCase> {};

} // namespace

// The exact comparison already catches a changed text. The word scan then names which SQLite
// phrase got through, if one did.
TEST_P(MappedTest, AnEngineFailureReadsAsTheServerReportsIt)
{
    const MappedCase& c = GetParam();
    // The two-argument form passes no statement text; the three-argument form below supplies one
    // for the case where SQLite's message names no token.
    const dialect::SqlError e = dialect::mapSqliteError(c.code, QString::fromUtf8(c.message));
    EXPECT_EQ(e.native, c.native);
    EXPECT_EQ(e.description, QString::fromUtf8(c.description));
    expectServerWords(e);
}

// Worked examples of the mapping: "near \"FROM\": syntax error" gives 102 and keeps the quoted
// token as 'FROM'; "no such table: main.T9" gives 208 and drops the main. schema prefix; the
// quoted-name case shows that the rest of the name is carried over as written, spaces and
// parenthesis included; an unknown text falls back to 50000 with a generic sentence.
INSTANTIATE_TEST_SUITE_P(
    Sqlite, MappedTest,
    ::testing::Values(
        MappedCase{
            "more_values_than_columns", SQLITE_ERROR, "3 values for 1 columns", 110,
            "There are fewer columns in the INSERT statement than values specified in the VALUES clause. "
            "The number of values in the VALUES clause must match the number of columns specified in the "
            "INSERT statement."},
        MappedCase{
            "more_columns_than_values", SQLITE_ERROR, "1 values for 2 columns", 109,
            "There are more columns in the INSERT statement than values specified in the VALUES clause. "
            "The number of values in the VALUES clause must match the number of columns specified in the "
            "INSERT statement."},
        MappedCase{"values_without_a_column_list", SQLITE_ERROR,
                   "table k3 has 2 columns but 1 values were supplied", 213,
                   "Column name or number of supplied values does not match table definition."},
        MappedCase{"rows_of_different_lengths", SQLITE_ERROR, "all VALUES must have the same number of terms",
                   10709,
                   "The number of columns for each row in a table value constructor must be the same."},
        MappedCase{"two_primary_keys", SQLITE_ERROR, "table \"k4\" has more than one primary key", 1779,
                   "Table 'k4' already has a primary key defined on it."},
        MappedCase{"unknown_database", SQLITE_ERROR, "unknown database HR", 911,
                   "Database 'HR' does not exist. Make sure that the name is entered correctly."},
        MappedCase{"unrecognized_token", SQLITE_ERROR, "unrecognized token: \"1SELEC\"", 102,
                   "Incorrect syntax near '1SELEC'."},
        MappedCase{"syntax_error_near", SQLITE_ERROR, "near \"FROM\": syntax error", 102,
                   "Incorrect syntax near 'FROM'."},
        MappedCase{"ambiguous_column", SQLITE_ERROR, "ambiguous column name: a", 209,
                   "Ambiguous column name 'a'."},
        MappedCase{
            "union_of_different_widths", SQLITE_ERROR,
            "SELECTs to the left and right of UNION ALL do not have the same number of result columns", 205,
            "All queries combined using a UNION, INTERSECT or EXCEPT operator must have an equal number of "
            "expressions in their target lists."},
        MappedCase{
            "order_by_position", SQLITE_ERROR, "2nd ORDER BY term out of range - should be between 1 and 1",
            108, "The ORDER BY position number 2 is out of range of the number of items in the select list."},
        MappedCase{
            "aggregate_in_where", SQLITE_ERROR, "misuse of aggregate: count()", 147,
            "An aggregate may not appear in the WHERE clause unless it is in a subquery contained in a "
            "HAVING clause or a select list, and the column being aggregated is an outer reference."},
        MappedCase{"unknown_table", SQLITE_ERROR, "no such table: main.T9", 208, "Invalid object name 'T9'."},
        MappedCase{"unknown_table_of_a_quoted_name", SQLITE_ERROR, "no such table: main.c_m CAST(v", 208,
                   "Invalid object name 'c_m CAST(v'."},
        MappedCase{"unknown_column", SQLITE_ERROR, "no such column: \"X\"", 207, "Invalid column name 'X'."},
        MappedCase{"index_exists", SQLITE_ERROR, "index ix_a already exists", 1913,
                   "The operation failed because an index or statistics with name 'ix_a' already exists."},
        MappedCase{"table_exists", SQLITE_ERROR, "table \"T1\" already exists", 2714,
                   "There is already an object named 'T1' in the database."},
        MappedCase{"duplicate_key", SQLITE_CONSTRAINT_PRIMARYKEY, "UNIQUE constraint failed: T1.ID", 2627,
                   "Violation of PRIMARY KEY constraint. Cannot insert duplicate key in object 'dbo.T1'."},
        MappedCase{"null_into_not_null", SQLITE_CONSTRAINT_NOTNULL, "NOT NULL constraint failed: T1.NOMBRE",
                   515,
                   "Cannot insert the value NULL into column 'NOMBRE', table 'dbo.T1'; column does not allow "
                   "nulls."},
        MappedCase{"check_conflict", SQLITE_CONSTRAINT_CHECK, "CHECK constraint failed: CK_T1", 547,
                   "The statement conflicted with the CHECK constraint \"CK_T1\"."},
        MappedCase{"locked", SQLITE_BUSY, "database is locked", 1222,
                   "Lock request time out period exceeded."},
        MappedCase{"disk_full", SQLITE_FULL, "database or disk is full", 1105,
                   "Could not allocate space in the database because the disk is full."},
        MappedCase{"hex_literal_is_the_layers_refusal", SQLITE_ERROR,
                   "hex literal too big: 0x0102030405060708090A", 50000,
                   "A binary literal longer than 8 bytes is not supported on the embedded engine"},
        MappedCase{"anything_else_without_sqlites_words", SQLITE_ERROR, "some new failure of a later release",
                   50000, "The statement cannot be run on the embedded engine."}),
    [](const ::testing::TestParamInfo<MappedCase>& info) { return std::string(info.param.name); });

// "incomplete input" names no token, so the mapper takes the last token of the statement text. For
// "SELECT a FROM" that is FROM, which gives the same 102 text as the syntax_error_near case.
TEST(EngineErrors, AnUnfinishedStatementNamesItsLastToken)
{
    const dialect::SqlError e = dialect::mapSqliteError(SQLITE_ERROR, QStringLiteral("incomplete input"),
                                                        QStringLiteral("SELECT a FROM"));
    EXPECT_EQ(e.native, 102);
    EXPECT_EQ(e.description, QStringLiteral("Incorrect syntax near 'FROM'."));
}

// The same failures met by statements run through the layer.
class EngineErrorsTest : public DialectTest {};

// A duplicate names the key or unique index SQL Server names and the value it could not add twice.
TEST_F(EngineErrorsTest, ADuplicateNamesItsConstraintOrIndexAndTheValue)
{
    // Four ways a key gets its name: a table-level PRIMARY KEY constraint, a column UNIQUE
    // constraint, a separate unique index, and a key added by ALTER TABLE. Each table is seeded
    // with one row that the cases below repeat.
    ok(QStringLiteral("CREATE TABLE V_TA_MOTIVOVTA (IdMotivoVta int NOT NULL, Descripcion varchar(30), "
                      "CONSTRAINT PK_V_TA_MOTIVOVTA PRIMARY KEY (IdMotivoVta))"));
    ok(QStringLiteral("CREATE TABLE U1 (a int, b varchar(5) CONSTRAINT UQ_U1_B UNIQUE)"));
    ok(QStringLiteral("CREATE TABLE U2 (a int, b varchar(5))"));
    ok(QStringLiteral("CREATE UNIQUE INDEX IX_U2 ON U2 (a, b)"));
    ok(QStringLiteral("CREATE TABLE U3 (id int NOT NULL, c int)"));
    ok(QStringLiteral("ALTER TABLE U3 ADD CONSTRAINT PK_U3 PRIMARY KEY (id)"));
    ok(QStringLiteral("INSERT INTO V_TA_MOTIVOVTA VALUES (3, 'uno')\nINSERT INTO U1 VALUES (1, 'x')\n"
                      "INSERT INTO U2 VALUES (5, 'y')\nINSERT INTO U3 VALUES (7, 0)"));
    // A unique index reports 2601 and "duplicate key row ... with unique index", while both kinds
    // of constraint report 2627. A composite key lists its values comma-separated, as (5, y) for
    // IX_U2 on (a, b).
    const struct {
        const char* sql;
        int native;
        const char* description;
    } cases[] = {
        {"INSERT INTO V_TA_MOTIVOVTA (IdMotivoVta, Descripcion) VALUES (3, 'otro')", 2627,
         "Violation of PRIMARY KEY constraint 'PK_V_TA_MOTIVOVTA'. Cannot insert duplicate key in object "
         "'dbo.V_TA_MOTIVOVTA'. The duplicate key value is (3)."},
        {"INSERT INTO U1 (a, b) VALUES (2, 'z'), (3, 'x')", 2627,
         "Violation of UNIQUE KEY constraint 'UQ_U1_B'. Cannot insert duplicate key in object 'dbo.U1'. The "
         "duplicate key value is (x)."},
        {"INSERT INTO U2 VALUES (5, 'y')", 2601,
         "Cannot insert duplicate key row in object 'dbo.U2' with unique index 'IX_U2'. The duplicate key "
         "value is (5, y)."},
        {"INSERT INTO U3 VALUES (7, 1)", 2627,
         "Violation of PRIMARY KEY constraint 'PK_U3'. Cannot insert duplicate key in object 'dbo.U3'. The "
         "duplicate key value is (7)."},
    };
    // For U1 the first row (2,'z') is new and the second repeats 'x', so the reported value is the
    // repeated one, (x), and not the first row of the insert.
    for (const auto& c : cases) {
        const auto r = tsql_->execute(QString::fromUtf8(c.sql));
        // ASSERT, so that a statement that unexpectedly runs stops the test rather than comparing
        // an empty error against the expected text.
        ASSERT_FALSE(r.ok) << c.sql;
        EXPECT_EQ(r.error.native, c.native) << c.sql;
        EXPECT_EQ(r.error.description.toStdString(), std::string(c.description)) << c.sql;
    }
}

// Prefix checks keep these cases short; the full texts of 110, 109, 213, 1779 and 205 are pinned
// in the mapping table above.
TEST_F(EngineErrorsTest, StatementsFailInTheServersNumbersAndWords)
{
    ok(QStringLiteral("CREATE TABLE E1 (a int, b int)"));
    // "1SELEC 2" gives near '1' because the layer splits the number from the word, unlike the raw
    // SQLite message in the unrecognized_token case, which keeps '1SELEC'. "SELEC 1" is read as a
    // call to a procedure named SELEC, hence 2812.
    const struct {
        const char* sql;
        int native;
        const char* description;
    } cases[] = {
        {"INSERT INTO E1 (a) VALUES (1, 2, 3)", 110, "There are fewer columns in the INSERT statement"},
        {"INSERT INTO E1 (a, b) VALUES (1)", 109, "There are more columns in the INSERT statement"},
        {"INSERT INTO E1 VALUES (1)", 213, "Column name or number of supplied values does not match"},
        {"1SELEC 2", 102, "Incorrect syntax near '1'."}, // the number and the word are two tokens
        {"SELEC 1", 2812, "Could not find stored procedure 'SELEC'."},
        {"CREATE TABLE E2 (a int PRIMARY KEY, b int PRIMARY KEY)", 1779,
         "Table 'E2' already has a primary key defined on it."},
        {"SELECT a FROM E1 UNION SELECT a, b FROM E1", 205, "All queries combined using a UNION"},
    };
    for (const auto& c : cases) {
        const auto r = tsql_->execute(QString::fromUtf8(c.sql));
        ASSERT_FALSE(r.ok) << c.sql;
        // The description is streamed with the number so that a wrong number shows which message
        // came back.
        EXPECT_EQ(r.error.native, c.native) << c.sql << ": " << r.error.description.toStdString();
        EXPECT_TRUE(r.error.description.startsWith(QString::fromUtf8(c.description)))
            << c.sql << ": " << r.error.description.toStdString();
        // The word scan covers the whole description, including the part past the checked prefix.
        expectServerWords(r.error);
    }
}
