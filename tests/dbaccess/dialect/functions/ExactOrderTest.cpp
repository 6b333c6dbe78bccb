/*
 * Checks that money and decimal(38,10) amounts too long for a double still compare, order and
 * aggregate by their exact value, matching SQL Server's recorded answers. SetUp builds table W
 * with seven rows. Each test passes its cases to expectRows, which checks the comma-joined first
 * column of each query. Several tests run the same cases again after creating an index on m or d,
 * so the indexed path must pick the same rows as the table scan. Row 7 holds only an id, so its
 * NULLs test ordering and range exclusion.
 */
#include "Fixture.h"

// A query and the first column of the rows SQL Server returns, comma-separated.
struct Rows {
    const char* tsql;
    // The result is converted to std::string and compared as written, so the formatting must match
    // exactly, such as "-1.25" for a money value.
    const char* firsts;
};

// Amounts past what a double holds ordered by their value: comparisons, BETWEEN, ORDER BY (also in OVER and
// with TOP), MIN and MAX over money and decimal(38,10) columns holding such amounts beside ordinary ones.
class ExactOrder : public DialectTest {
protected:
    void SetUp() override
    {
        DialectTest::SetUp();
        // The columns s and t stay empty until the UPDATE at the end of SetUp fills them.
        ok("CREATE TABLE W (id int, m money, d decimal(38,10), i int, s decimal(10,2), t varchar(10))");
        // The values are kept as text so the SQL receives every digit. Id 3's d,
        // 5000000000.0000000001, and id 4's, 4999999999.9999999999, both become 5000000000 as
        // doubles, so only an exact comparison tells them apart from id 2.
        const char* const rows[][4] = {
            {"1", "-922337203685477.5807", "-12345678901234567890.0123456789", "-5"},
            {"2", "5", "5000000000", "5"},
            {"3", "922337203685477.5807", "5000000000.0000000001", "7"},
            {"4", "0.5", "4999999999.9999999999", "0"},
            {"5", "-1.25", "12345678901234567890.5", "1000"},
            {"6", "99999999999999.9999", "-5000000000.0000000001", "-1"},
        };
        // The values are pasted in without quotes, so the server reads them as numeric literals
        // rather than texts.
        for (const auto& row : rows)
            ok(QStringLiteral("INSERT INTO W (id, m, d, i) VALUES (%1, %2, %3, %4)")
                   .arg(QLatin1String(row[0]), QLatin1String(row[1]), QLatin1String(row[2]),
                        QLatin1String(row[3])));
        // Row 7 has NULL in every other column. It sorts first in ascending order and last in
        // descending order, and it fails every comparison.
        ok("INSERT INTO W (id) VALUES (7)");
        // s copies i, giving values such as 1000 for id 5, so an int held as decimal(10,2) can be
        // compared with d. t is 'a' for id 2, 'B' for id 3, and NULL elsewhere, because the CASE
        // has no ELSE.
        ok("UPDATE W SET s = i, t = CASE id WHEN 2 THEN 'a' WHEN 3 THEN 'B' END");
    }

    // EXPECT rather than ASSERT lets every case run, and each failure names its query.
    void expectRows(std::span<const Rows> cases)
    {
        for (const Rows& c : cases)
            EXPECT_EQ(column(QString::fromUtf8(c.tsql)).toStdString(), c.firsts) << c.tsql;
    }
};

// SQL Server's answers over the rows above (ids).
const Rows kComparisons[] = {
    {"SELECT id FROM W WHERE m > 5 ORDER BY id", "3,6"},
    {"SELECT id FROM W WHERE m >= 5 ORDER BY id", "2,3,6"},
    {"SELECT id FROM W WHERE m < 5 ORDER BY id", "1,4,5"},
    {"SELECT id FROM W WHERE m <= 5 ORDER BY id", "1,2,4,5"},
    {"SELECT id FROM W WHERE 5 < m ORDER BY id", "3,6"},
    {"SELECT id FROM W WHERE 5 >= m ORDER BY id", "1,2,4,5"},
    {"SELECT id FROM W WHERE m !< 5 ORDER BY id", "2,3,6"},
    {"SELECT id FROM W WHERE m !> 5 ORDER BY id", "1,2,4,5"},
    {"SELECT id FROM W WHERE i !< 5 AND i !> 7 ORDER BY id", "2,3"},
    {"SELECT id FROM W WHERE m < -1 ORDER BY id", "1,5"},
    {"SELECT id FROM W WHERE m > -1.25 ORDER BY id", "2,3,4,6"},
    {"SELECT id FROM W WHERE m > 100000000000000 ORDER BY id", "3"},
    {"SELECT id FROM W WHERE NOT m > 5 ORDER BY id", "1,2,4,5"},
    {"SELECT id FROM W WHERE m > 5 OR i = 1000 ORDER BY id", "3,5,6"},
    {"SELECT id FROM W WHERE m BETWEEN 0 AND 100000000000000 ORDER BY id", "2,4,6"},
    {"SELECT id FROM W WHERE m NOT BETWEEN 0 AND 100000000000000 ORDER BY id", "1,3,5"},
    {"SELECT id FROM W WHERE m > i ORDER BY id", "3,4,6"},
    {"SELECT id FROM W WHERE i < m ORDER BY id", "3,4,6"},
    {"SELECT id FROM W WHERE d > m ORDER BY id", "2,4,5"},
    {"SELECT id FROM W WHERE m < d ORDER BY id", "2,4,5"},
    {"SELECT id FROM W WHERE d > 5000000000 ORDER BY id", "3,5"},
    {"SELECT id FROM W WHERE d >= 5000000000 ORDER BY id", "2,3,5"},
    {"SELECT id FROM W WHERE d < 5000000000 ORDER BY id", "1,4,6"},
    {"SELECT id FROM W WHERE d <= 5000000000 ORDER BY id", "1,2,4,6"},
    {"SELECT id FROM W WHERE d < -5000000000 ORDER BY id", "1,6"},
    {"SELECT id FROM W WHERE d BETWEEN 4999999999 AND 5000000000 ORDER BY id", "2,4"},
    {"SELECT id FROM W WHERE d BETWEEN m AND 5000000000 ORDER BY id", "2,4"},
    {"SELECT id FROM W WHERE i < d ORDER BY id", "2,3,4,5"},
    {"SELECT id FROM W WHERE s < d ORDER BY id", "2,3,4,5"},
    {"SELECT id FROM W w1 WHERE m > (SELECT m FROM W WHERE id = 6) ORDER BY id", "3"},
    {"SELECT id FROM W w1 WHERE EXISTS (SELECT 1 FROM W w2 WHERE w2.m < w1.m AND w2.id = 1) AND w1.m > 1 "
     "ORDER BY id",
     "2,3,6"},
    {"SELECT COUNT(*) FROM W WHERE m > 5", "2"},
    // amounts written past a double
    {"SELECT id FROM W WHERE m BETWEEN -922337203685477.5807 AND 0 ORDER BY id", "1,5"},
    {"SELECT id FROM W WHERE m > 99999999999999.9999 ORDER BY id", "3"},
    {"SELECT id FROM W WHERE 99999999999999.9999 <= m ORDER BY id", "3,6"},
    {"SELECT id FROM W WHERE d <= -5000000000.0000000001 ORDER BY id", "1,6"},
    {"SELECT id FROM W WHERE i > -12345678901234567890.5 ORDER BY id", "1,2,3,4,5,6"},
    {"SELECT id FROM W WHERE s BETWEEN -5000000000.0000000001 AND 5000000000.0000000001 ORDER BY id",
     "1,2,3,4,5,6"},
    {"IF EXISTS (SELECT 1 FROM W WHERE m < -1000) SELECT 'yes' ELSE SELECT 'no'", "yes"},
    {"IF (SELECT MAX(d) FROM W WHERE id < 5) > 5000000000 SELECT 'yes' ELSE SELECT 'no'", "yes"},
    {"SELECT CASE WHEN m > 5 THEN 'big' ELSE 'small' END FROM W WHERE id = 3", "big"},
    // a NULL is never in range
    {"SELECT COUNT(*) FROM W WHERE m > 5 OR m <= 5 OR d BETWEEN -1 AND 1", "6"},
};

// For example, m > 5 returns ids 3 and 6 but not id 2, whose m is exactly 5. d > 5000000000 keeps
// id 3, whose value a double would round down to equal 5000000000.
TEST_F(ExactOrder, ComparisonsAsTheServerAnswers)
{
    expectRows(kComparisons);
    // an index on the column keeps serving the same rows
    ok("CREATE INDEX IX_W_m ON W (m)");
    ok("CREATE INDEX IX_W_d ON W (d)");
    expectRows(kComparisons);
}

TEST_F(ExactOrder, OrderingAsTheServerAnswers)
{
    // In ascending m order the ids run 1 (-922337203685477.5807), 5 (-1.25), 4 (0.5), 2 (5), 6,
    // then 3. ORDER BY i gives the same order as d, because i runs -5, -1, 0, 5, 7, 1000 over ids
    // 1, 6, 4, 2, 3, 5.
    const Rows cases[] = {
        {"SELECT id FROM W ORDER BY m", "7,1,5,4,2,6,3"},
        {"SELECT id FROM W ORDER BY m DESC", "3,6,2,4,5,1,7"},
        {"SELECT id FROM W ORDER BY d ASC", "7,1,6,4,2,3,5"},
        {"SELECT id FROM W ORDER BY W.d DESC, id", "5,3,2,4,6,1,7"},
        {"SELECT id FROM W AS x ORDER BY x.m", "7,1,5,4,2,6,3"},
        {"SELECT id, m AS total FROM W ORDER BY total DESC", "3,6,2,4,5,1,7"},
        {"SELECT id, total = d FROM W ORDER BY total", "7,1,6,4,2,3,5"},
        {"SELECT id, m FROM W ORDER BY 2 DESC", "3,6,2,4,5,1,7"},
        {"SELECT DISTINCT id, W.d AS x FROM W ORDER BY 2, 1", "7,1,6,4,2,3,5"},
        {"SELECT TOP 2 id FROM W ORDER BY m DESC", "3,6"},
        {"SELECT TOP 3 id FROM W WHERE m IS NOT NULL ORDER BY d", "1,6,4"},
        {"SELECT id FROM (SELECT TOP 2 id, m FROM W ORDER BY m DESC) x ORDER BY id", "3,6"},
        {"SELECT r FROM (SELECT id, ROW_NUMBER() OVER (ORDER BY m DESC) AS r FROM W) x WHERE id = 6", "2"},
        {"SELECT id FROM W ORDER BY ROW_NUMBER() OVER (ORDER BY d)", "7,1,6,4,2,3,5"},
        {"SELECT id FROM W ORDER BY i", "7,1,6,4,2,3,5"},
        {"SELECT id FROM W WHERE id IN (2, 3) ORDER BY t", "2,3"},
        {"SELECT id FROM W WHERE id < 3 UNION SELECT id FROM W WHERE id = 6 ORDER BY id DESC", "6,2,1"},
    };
    expectRows(cases);
    ok("CREATE INDEX IX_W_m ON W (m)");
    expectRows(cases);
}

TEST_F(ExactOrder, MinAndMaxAsTheServerAnswers)
{
    // MIN(DISTINCT d) over positive values is id 4's 4999999999.9999999999, which lies just below
    // id 2's 5000000000. A rounded comparison would not separate the two.
    const Rows cases[] = {
        {"SELECT id FROM W WHERE m = (SELECT MAX(m) FROM W)", "3"},
        {"SELECT id FROM W WHERE m = (SELECT MIN(m) FROM W)", "1"},
        {"SELECT id FROM W WHERE d = (SELECT MAX(d) FROM W)", "5"},
        {"SELECT id FROM W WHERE d = (SELECT MIN(d) FROM W)", "1"},
        {"SELECT id FROM W WHERE m = (SELECT MAX(m) FROM W WHERE id <> 3)", "6"},
        {"SELECT id FROM W WHERE d = (SELECT MIN(DISTINCT d) FROM W WHERE d > 0)", "4"},
        {"SELECT MAX(m) FROM W WHERE id IN (2, 4, 5)", "5"},
        {"SELECT MIN(m) FROM W WHERE id IN (2, 4, 5)", "-1.25"},
        {"SELECT MIN(i) FROM W", "-5"},
        {"SELECT MIN(t) FROM W", "a"},
        {"SELECT MAX(t) FROM W", "B"},
        {"SELECT id FROM (SELECT id, m, MAX(m) OVER (PARTITION BY i / 1000) AS top FROM W) x WHERE m = top "
         "ORDER BY id",
         "3,5"},
        {"SELECT i / 1000 FROM W WHERE id < 7 GROUP BY i / 1000 HAVING MAX(m) > 5", "0"},
        {"SELECT id FROM W ORDER BY (SELECT MAX(d) FROM W w2 WHERE w2.id <= W.id), id", "1,2,3,4,5,6,7"},
    };
    expectRows(cases);
    // Reading the result as text checks that the extremes come back with every digit.
    EXPECT_EQ(scalar("SELECT MAX(m) FROM W").toString(), "922337203685477.5807");
    EXPECT_EQ(scalar("SELECT MIN(d) FROM W").toString(), "-12345678901234567890.0123456789");
    // MIN over 5 and 0.5 gives 0.5, and the test expects it to come back as a Double.
    const QVariant half = scalar("SELECT MIN(m) FROM W WHERE id IN (2, 4)");
    EXPECT_EQ(half.typeId(), QMetaType::Double);
    EXPECT_EQ(half.toDouble(), 0.5);
    // MAX over only row 7's NULL gives NULL, not zero.
    EXPECT_TRUE(scalar("SELECT MAX(m) FROM W WHERE id = 7").isNull());
    ok("CREATE INDEX IX_W_m ON W (m)");
    expectRows(cases);
}

TEST_F(ExactOrder, StatementsThatWriteFindTheSameRows)
{
    // The statements run in this order because the INSERT reads W before the UPDATE and DELETE
    // change it. TOP 2 over m > 1 takes ids 3 and 6.
    ok("CREATE TABLE T (id int, m money)");
    ok("INSERT INTO T (id, m) SELECT TOP 2 id, m FROM W WHERE m > 1 ORDER BY m DESC");
    // m > 5 matches ids 3 and 6, and d < -5000000000 matches ids 1 and 6. Id 1 is then deleted, so
    // only ids 3 and 6 remain marked 'big'.
    ok("UPDATE W SET t = 'big' WHERE m > 5 OR d < -5000000000");
    // This removes ids 1 and 5. Row 7 stays, because a comparison with NULL is not true.
    ok("DELETE FROM W WHERE m < 0.5");
    const Rows cases[] = {
        {"SELECT id FROM T ORDER BY m", "6,3"},
        {"SELECT id FROM W WHERE t = 'big' ORDER BY id", "3,6"},
        {"SELECT id FROM W ORDER BY id", "2,3,4,6,7"},
    };
    expectRows(cases);
}

TEST_F(ExactOrder, ViewsOrderAsTheTablesHoldAmounts)
{
    // d < -5000000001 matches only id 1. Id 6's -5000000000.0000000001 lies above that bound.
    ok("CREATE VIEW V AS SELECT id, m, d FROM W WHERE m < 5 OR d < -5000000001");
    // Ordering by m puts NULL row 7 first, so TOP 2 takes ids 7 and 1.
    ok("CREATE VIEW VT AS SELECT TOP 2 id, m FROM W ORDER BY m");
    const Rows cases[] = {
        {"SELECT id FROM V ORDER BY id", "1,4,5"},
        {"SELECT id FROM VT ORDER BY id", "1,7"},
    };
    expectRows(cases);
}

TEST_F(ExactOrder, ProceduresCompareVariablesExactly)
{
    ok("CREATE PROCEDURE P @x money AS SELECT id FROM W WHERE m > @x ORDER BY m DESC");
    // Only id 1's m is below -1000, so MAX returns its value and Q returns id 1.
    ok("CREATE PROCEDURE Q @x money AS SELECT id FROM W WHERE m = (SELECT MAX(m) FROM W WHERE @x > m)");
    const Rows cases[] = {
        {"EXEC P 5", "3,6"},
        {"EXEC Q -1000", "1"},
    };
    expectRows(cases);
}

TEST_F(ExactOrder, TextsBesideAmountsReadAsAmounts)
{
    ok("CREATE TABLE X (id int, m money, n varchar(30))");
    // n holds digits as text, and each comparison below reads it as money. For example, for id 2
    // the text '6' is greater than 5.
    ok("INSERT INTO X VALUES (1, -922337203685477.5807, '0'), (2, 5, '6'), (3, 922337203685477.5807, '100')");
    // For id 3, '100' is below 922337203685477.5807, so n > m fails and m >= n holds.
    const Rows cases[] = {
        {"SELECT id FROM X WHERE n > m ORDER BY id", "1,2"},
        {"SELECT id FROM X WHERE m >= n ORDER BY id", "3"},
        {"SELECT id FROM X WHERE m BETWEEN n AND 922337203685477.5807 ORDER BY id", "3"},
        // a text of more digits than a double holds read as money to its last digit, at its four places
        {"SELECT id FROM X WHERE m = '922337203685477.5807' ORDER BY id", "3"},
        {"SELECT id FROM X WHERE m < '922337203685477.58074' ORDER BY id", "1,2"},
    };
    expectRows(cases);
}
