/*
 * Pins SQL Server's answers against the dialect layer: values, NULLs and error numbers for
 * division, overflow, text-to-number conversion in + and -, integer AVG, collation-aware
 * comparisons and refused statements. The two rows inserted into N feed the table-based cases,
 * with views V_N and V_G over them. Other tests check the server's exact message texts and the
 * echoed statement. They also check that refused statements leave rows unchanged, that thirty-deep
 * nesting keeps its overflow and zero checks, that a second DEFAULT on a column is refused, and
 * that the rewrite adds a collation only between two literals.
 */
#include "Fixture.h"

// What SQL Server answers, or the error number it raises, for arithmetic, conversions in `+`, averages
// of integers, comparisons of literals and statements it refuses.
class ServerAnswers : public DialectTest {
protected:
    void SetUp() override
    {
        // The base fixture's setup runs first; the tables below are created through it.
        DialectTest::SetUp();
        ok("CREATE TABLE N (a int, b bigint, d decimal(10,2), f float, s varchar(10))");
        // b holds bigint's largest value, so b + 1 and b * 2 overflow on this row (8115), as does
        // SUM(b) over both rows. s is 'x', so s + a fails to convert (245).
        ok("INSERT INTO N VALUES (1, 9223372036854775807, 1, 0.5, 'x')");
        // s is '7', so on this row s + a converts to 7 + 2 = 9 and s + s joins to '77'.
        ok("INSERT INTO N VALUES (2, 5, 2, 1.5, '7')");
        ok("CREATE VIEW V_N AS SELECT a, s FROM N");
        // Grouping makes V_G a view of aggregates, which UPDATE and DELETE reject with 4403.
        ok("CREATE VIEW V_G AS SELECT s, COUNT(*) AS n FROM N GROUP BY s");
    }
};

// Each case gives the statement and then either the expected value, or fails together with the
// server's error number. A null QVariant typed as QString is the expected NULL.
TEST_F(ServerAnswers, ValuesAndErrorsAsTheServerGivesThem)
{
    using Case = ServerAnswer;
    // Default-constructed and so holding no value; beside an error number it marks a case that
    // must fail instead of returning.
    const QVariant fails;
    // Worked conversions: '' + 1 is 1 because a blank text is integer 0, but '' + 1.0 fails with
    // 8114. '1.5' + a fails with 245 converting to int, while '1.5' + 1.0 gives 2.5.
    const Case cases[] = {
        // division by zero, for every numeric type
        {"SELECT 1 / 0", fails, 8134},
        {"SELECT a / 0 FROM N", fails, 8134},
        {"SELECT d / (a - 1) FROM N", fails, 8134},
        {"SELECT f / 0.0 FROM N", fails, 8134},
        {"SELECT 7 % 0", fails, 8134},
        {"SELECT 10 / '0'", fails, 8134},
        {"SELECT 10 / 4", 2},
        {"SELECT 7.0 / 2", 3.5},
        {"SELECT 10 / NULL", QVariant(QMetaType::fromType<QString>())},
        // a NULL dividend gives NULL before the divisor is looked at
        {"SELECT NULL / 0", QVariant(QMetaType::fromType<QString>())},
        {"SELECT NULL % 0", QVariant(QMetaType::fromType<QString>())},
        {"SELECT CAST(NULL AS REAL) / 0", QVariant(QMetaType::fromType<QString>())},
        {"SELECT x / 0 FROM (SELECT CAST(NULL AS int) AS x) y", QVariant(QMetaType::fromType<QString>())},
        {"SELECT MAX(a) / COUNT(*) FROM N WHERE a > 5", QVariant(QMetaType::fromType<QString>())},
        {"SELECT a % 0 FROM N", fails, 8134},
        {"SELECT 7 % 2", 1},
        {"SELECT -7 % 2", -1},
        {"SELECT 7.5 % 2", 1.5},
        {"SELECT 'a' / 1", fails, 245},
        // beyond int and bigint
        {"SELECT 2147483647 + 1", fails, 8115},
        {"SELECT 2147483647 * 2", fails, 8115},
        {"SELECT -2147483647 - 2", fails, 8115},
        {"SELECT CAST(2147483647 AS int) + 1", fails, 8115},
        {"SELECT CAST(2147483647 AS bigint) + 1", 2147483648LL},
        {"SELECT CAST(9223372036854775807 AS bigint) + 1", fails, 8115},
        {"SELECT b + 1 FROM N WHERE a = 1", fails, 8115},
        {"SELECT b * 2 FROM N WHERE a = 1", fails, 8115},
        {"SELECT 2147483648 + 1", 2147483649.0}, // past int's range a literal is a numeric of its digits
        {"SELECT SUM(b) FROM N", fails, 8115},
        // conversions inside functions keep their numbers
        {"SELECT CONVERT(int, 'abc')", fails, 245},
        {"SELECT CONVERT(datetime, 'no date')", fails, 241},
        {"SELECT DATEADD(day, 1, 'no date')", fails, 241},
        // `+`: a text beside a number converts to it; two texts join; NULL propagates
        {"SELECT 'a' + 1", fails, 245},
        {"SELECT '1' + 1", 2},
        {"select ''+1", 1}, // a blank text is 0 to an integer
        {"SELECT a*'  ' FROM N WHERE a=2", 0},
        {"SELECT ''-[a] FROM N WHERE a = 2", -2},
        {"SELECT ''+1.0", fails, 8114}, // and no decimal
        {"SELECT a + '10' FROM N WHERE a = 1", 11},
        {"SELECT ' 5 ' + a FROM N WHERE a = 2", 7},
        {"SELECT '1.5' + a FROM N WHERE a = 2", fails, 245},
        {"SELECT '1.5' + 1.0", 2.5},
        {"SELECT 'x' + 1.0", fails, 8114},
        {"SELECT s + a FROM N WHERE a = 2", 9},
        {"SELECT s + a FROM N WHERE a = 1", fails, 245},
        {"SELECT 'a' + 'b' + s FROM N WHERE a = 1", "abx"},
        {"SELECT s + s FROM N WHERE a = 2", "77"},
        {"SELECT NULL + 1", QVariant(QMetaType::fromType<QString>())},
        {"SELECT 'a' + NULL", QVariant(QMetaType::fromType<QString>())},
        {"SELECT CONVERT(varchar(10), CAST('20240131' AS datetime) + 1, 120)", "2024-02-01"},
        {"SELECT CONVERT(varchar(10), CAST('2024-03-01T00:00:00' AS datetime) - 1, 120)", "2024-02-29"},
        {"SELECT 'a' - 1", fails, 245},
        {"SELECT '5' - 1", 4},
        {"SELECT f * 2 FROM N WHERE a = 2", 3.0},
        // AVG of integers is an integer
        {"SELECT AVG(a) FROM N", 1},
        {"SELECT AVG(x.a) FROM N x", 1},
        {"SELECT AVG(CAST(a AS int)) FROM N", 1},
        {"SELECT AVG(LEN(s)) FROM N", 1},
        {"SELECT AVG(d) FROM N", 1.5},
        {"SELECT AVG(f) FROM N", 1.0},
        {"SELECT SUM(a) FROM N", 3},
        {"SELECT AVG(a) FROM N WHERE a > 5", QVariant(QMetaType::fromType<QString>())},
        // two literals compare as the database's collation does
        {"SELECT CASE WHEN 'a' = 'A' THEN 1 ELSE 0 END", 1},
        {"SELECT CASE WHEN 'a ' = 'a' THEN 1 ELSE 0 END", 1},
        {"SELECT CASE WHEN 'a' <> 'A' THEN 1 ELSE 0 END", 0},
        {"SELECT CASE WHEN 'a' < 'B' THEN 1 ELSE 0 END", 1},
        {"SELECT CASE WHEN 'b' IN ('A', 'B') THEN 1 ELSE 0 END", 1},
        {"SELECT CASE WHEN 'b' NOT IN ('A', 'B') THEN 1 ELSE 0 END", 0},
        {"SELECT CASE WHEN 'b' BETWEEN 'A' AND 'C' THEN 1 ELSE 0 END", 1},
        {"SELECT CASE 'a' WHEN 'A' THEN 1 ELSE 0 END", 1},
        {"SELECT COUNT(*) FROM (SELECT 'a' AS x UNION SELECT 'A ')", 1},
        {"SELECT COUNT(DISTINCT x) FROM (SELECT 'a' x UNION ALL SELECT 'A')", 1},
        {"SELECT COUNT(*) FROM (SELECT x FROM (SELECT 'b' AS x UNION ALL SELECT 'B') y GROUP BY x) z", 1},
        {"SELECT TOP 1 x FROM (SELECT 'b' AS x UNION ALL SELECT 'A') y ORDER BY x", "A"},
        // an aggregate of an aggregate or a subquery
        {"SELECT AVG(LEN(AVG(a))) FROM N", fails, 130},
        {"SELECT SUM(MAX(a)) FROM N", fails, 130},
        {"SELECT COUNT((SELECT MAX(a) FROM N)) FROM N", fails, 130},
        {"SELECT MAX(a) FROM N HAVING SUM(a) > (SELECT MIN(a) FROM N)", 2},
        {"SELECT SUM(SUM(a)) OVER () FROM N", 3},
        {"SELECT AVG(LEN(AVG(LEN()))))", fails, 102},
        // comparisons inside functions under the database's collation: case and trailing blanks ignored,
        // accents told apart
        {"SELECT REPLACE('SHELL:Informes.exe', 'shell:', 'shell:Consultas ')",
         "shell:Consultas Informes.exe"},
        {"SELECT REPLACE('xAbAB', 'ab', '-')", "x--"},
        {"SELECT REPLACE('\xc3\x81rbol', '\xc3\xa1', 'a')", "arbol"},
        {"SELECT REPLACE('ab\xc3\xa1', 'a', 'x')", "xb\xc3\xa1"},
        {"SELECT REPLACE(s, 'X', 'y') FROM N WHERE a = 1", "y"},
        {"SELECT NULLIF('a', 'A')", QVariant(QMetaType::fromType<QString>())},
        {"SELECT NULLIF('a ', 'a')", QVariant(QMetaType::fromType<QString>())},
        {"SELECT NULLIF('\xc3\xa1', 'a')", "\xc3\xa1"},
        {"SELECT NULLIF(s, 'X') FROM N WHERE a = 1", QVariant(QMetaType::fromType<QString>())},
        {"SELECT NULLIF(UPPER(s), 'x ') FROM N WHERE a = 1", QVariant(QMetaType::fromType<QString>())},
        {"SELECT NULLIF(a, 1) FROM N WHERE a = 1", QVariant(QMetaType::fromType<QString>())},
        {"SELECT CHARINDEX('SHELL', 'a shell')", 3},
        {"SELECT CHARINDEX('\xc3\xa1', 'a')", 0},
        {"SELECT CASE WHEN 'a ' IN ('A') THEN 1 ELSE 0 END", 1},
        {"SELECT CASE WHEN '\xc3\xa1' IN ('a') THEN 1 ELSE 0 END", 0},
        {"SELECT COUNT(*) FROM N WHERE UPPER(s) IN ('x ')", 1},
        {"SELECT COUNT(*) FROM N WHERE s IN ('X', 'Y')", 1},
        {"SELECT CASE WHEN s + 'a' IN ('XA') THEN 1 ELSE 0 END FROM N WHERE a = 1", 1},
        // statements the server refuses
        {"UPDATE N SET a = 3, a = 4", fails, 264},
        {"UPDATE N SET a = 3, s = 'y', A = 4", fails, 264},
        {"SELECT 1 WHERE 1 IN ()", fails, 102},
        // a view whose rows are groups
        {"UPDATE V_G SET n = 5", fails, 4403},
        {"DELETE FROM V_G", fails, 4403},
    };
    // The second argument is labelled doubles; among the cases are double answers such as 3.5,
    // 2.5, 1.5 and 2147483649.0.
    expectAnswers(cases, /*doubles=*/true);
}

// Checks each error's description word for word, and that the error carries the exact statement
// that raised it.
TEST_F(ServerAnswers, MessagesAreTheServersWords)
{
    // A local case type pairs a statement with its expected message only, with no value or error
    // number.
    struct Case {
        const char* tsql;
        const char* message;
    };
    for (const Case& c : {
             Case{"SELECT a / 0 FROM N", "Divide by zero error encountered."},
             Case{"SELECT 2147483647 + 1",
                  "Arithmetic overflow error converting expression to data type int."},
             Case{"SELECT 'a' + 1",
                  "Conversion failed when converting the varchar value 'a' to data type int."},
             Case{"SELECT 1 WHERE 1 IN ()", "Incorrect syntax near ')'."},
             Case{"INSERT INTO N (a, Administrador) VALUES (3, 1)", "Invalid column name 'Administrador'."},
             Case{"SELECT a FROM N ORDER LIMIT 1", "Incorrect syntax near 'LIMIT'."},
         }) {
        // Runs through tsql_ directly, so the whole result with its ok flag and error fields is at
        // hand.
        const auto r = tsql_->execute(QString::fromUtf8(c.tsql));
        // ASSERT ends the test at the first statement that unexpectedly succeeds, since its error
        // fields would then have nothing to compare.
        ASSERT_FALSE(r.ok) << c.tsql;
        EXPECT_EQ(r.error.description.toStdString(), c.message);
        EXPECT_EQ(r.error.statement.toStdString(), c.tsql);
    }
    // 'S' differs from 's' only in case yet counts as the same column. Only the start of each
    // message is compared, so whatever follows the first sentence is not checked.
    const auto twice = tsql_->execute(QStringLiteral("UPDATE N SET s = 'a', S = 'b'"));
    EXPECT_TRUE(twice.error.description.startsWith(
        QStringLiteral("The column name 'S' is specified more than once in the SET clause")));
    EXPECT_TRUE(tsql_->execute(QStringLiteral("DELETE FROM V_G"))
                    .error.description.startsWith(
                        QStringLiteral("Cannot update the view or function 'V_G' because it contains aggregates")));
}

// Each refused statement must leave the table as it was. The UPDATE divides by zero on the row
// where a = 1, so a - 1 is 0. SUM(a) staying 1 + 2 = 3 shows the a + 10 was not kept on either
// row.
TEST_F(ServerAnswers, RefusedStatementsChangeNothing)
{
    EXPECT_EQ(native("UPDATE N SET a = a + 10, d = d / (a - 1)"), 8134);
    EXPECT_EQ(scalar("SELECT SUM(a) FROM N").toInt(), 3);
    // Assigning a twice is refused before any row changes, so no row ends up holding 3 or 4.
    EXPECT_EQ(native("UPDATE N SET a = 3, a = 4"), 264);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N WHERE a IN (3, 4)").toInt(), 0);
}

// Thirty levels of nested arithmetic pass, as they do on SQLite's own operators, and keep their checks.
TEST_F(ServerAnswers, ExpressionsNestThirtyLevelsDeepWithTheirChecks)
{
    // Wraps inner in left and right thirty times. For example nested("1", "(", "+1)") adds 1
    // thirty times, giving 1 + 30 = 31.
    const auto nested = [](QString inner, const char* left, const char* right) {
        for (int i = 0; i < 30; ++i)
            inner = QLatin1String(left) + inner + QLatin1String(right);
        return inner;
    };
    // Each level is x*1+0, which keeps a = 2 unchanged through all thirty.
    EXPECT_EQ(scalar(QStringLiteral("SELECT ") + nested("a", "(", "*1+0)") + " FROM N WHERE a = 2").toInt(),
              2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT ") + nested("1", "(", "+1)")).toInt(), 31);
    EXPECT_EQ(scalar(QStringLiteral("SELECT ") + nested("1", "(1+", ")")).toInt(), 31);
    // Thirty pairs of bare parentheses around (1+1) leave 2.
    EXPECT_EQ(scalar(QStringLiteral("SELECT ") + nested("(1+1)", "(", ")")).toInt(), 2);
    // Each level gives x*2 - f; with f = 1.5 and x starting at 1.5, 1.5*2 - 1.5 = 1.5 at every
    // level.
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT ") + nested("f", "(", "*2-f)") + " FROM N WHERE a = 2").toDouble(),
        1.5);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM N WHERE ") + nested("a", "(", "*1+0)") + " = 2").toInt(),
        1);
    // 2147483647 + 1 at the innermost level already overflows int, so 8115 is expected however
    // deep the nesting.
    EXPECT_EQ(native(QStringLiteral("SELECT ") + nested("2147483647", "(", "+1)")), 8115);
    // Every row divides by zero innermost, and 8134 must surface through thirty levels.
    EXPECT_EQ(native(QStringLiteral("SELECT ") + nested("a / 0", "(", "*1+0)") + " FROM N"), 8134);
    // NULL / 0 is NULL before the divisor is looked at, and NULL*1+0 stays NULL at every level.
    EXPECT_TRUE(scalar(QStringLiteral("SELECT ") + nested("NULL / 0", "(", "*1+0)")).isNull());
}

// Once DF_N_a is on a, any further default on it, named or not, raises 1781. A default for an
// unknown column raises 1752, while s, with no default yet, still takes one.
TEST_F(ServerAnswers, ASecondDefaultOnAColumnIs1781)
{
    ok("ALTER TABLE N ADD CONSTRAINT DF_N_a DEFAULT 0 FOR a");
    EXPECT_EQ(native("ALTER TABLE N ADD CONSTRAINT DF_N_a2 DEFAULT 1 FOR a"), 1781);
    EXPECT_EQ(native("ALTER TABLE N ADD DEFAULT 1 FOR a"), 1781);
    EXPECT_EQ(native("ALTER TABLE N ADD DEFAULT 1 FOR nothing"), 1752);
    ok("ALTER TABLE N ADD DEFAULT 'z' FOR s");
}

// A literal compared with a column takes the column's collation; only two literals get the layer's, so
// an index on a column of another collation still serves the comparison.
TEST(LiteralCollation, OnlyBetweenTwoLiterals)
{
    using dialect::SqliteTsql;
    // A literal beside a column passes through the rewrite unchanged, so the column's own
    // collation, and any index on it, serve the comparison.
    EXPECT_EQ(SqliteTsql::rewrite("SELECT * FROM T WHERE id = '5'", "EMPRESA").toStdString(),
              "SELECT * FROM T WHERE id = '5'");
    // Between two literals the left one gains COLLATE TSQLCI, the collation under which the
    // earlier cases have 'a' = 'A' true.
    EXPECT_EQ(SqliteTsql::rewrite("SELECT 1 WHERE 'a' = 'A'", "EMPRESA").toStdString(),
              "SELECT 1 WHERE 'a' COLLATE TSQLCI = 'A'");
}
