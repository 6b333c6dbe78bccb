// Amounts with more digits than a double holds: stored, read back and written as SQL Server does, to the
// last digit their type allows.
#include "Fixture.h"

namespace {

class WideAmountsTest : public DialectTest {
protected:
    void SetUp() override
    {
        DialectTest::SetUp();
        ok(QStringLiteral("CREATE TABLE w (id int PRIMARY KEY, m money NULL, d decimal(18,4) NULL, "
                          "x decimal(38,10) NULL, z decimal(38,0) NULL, b bigint NULL, v varchar(60) NULL)"));
    }
};

TEST_F(WideAmountsTest, LiteralsAreStoredAndReadToTheLastDigit)
{
    const ServerAnswer cases[] = {
        {"INSERT w (id, m, d, x, z) VALUES (1, 922337203685477.5807, 99999999999999.9999, "
         "1234567890123456789012345678.0123456789, 99999999999999999999999999999999999999)",
         QVariant()},
        {"INSERT w (id, m, d, x, z) VALUES (2, -922337203685477.5808, -99999999999999.9999, "
         "-0.0000000001, -12345678901234567890123456789)",
         QVariant()},
        {"SELECT m FROM w WHERE id = 1", QStringLiteral("922337203685477.5807")},
        {"SELECT d FROM w WHERE id = 1", QStringLiteral("99999999999999.9999")},
        {"SELECT x FROM w WHERE id = 1", QStringLiteral("1234567890123456789012345678.0123456789")},
        {"SELECT z FROM w WHERE id = 1", QStringLiteral("99999999999999999999999999999999999999")},
        {"SELECT m FROM w WHERE id = 2", QStringLiteral("-922337203685477.5808")},
        {"SELECT z FROM w WHERE id = 2", QStringLiteral("-12345678901234567890123456789")},
        {"SELECT id FROM w WHERE m = 922337203685477.5807", 1},
        {"SELECT id FROM w WHERE x = -.0000000001", 2},
        {"SELECT COUNT(*) FROM w WHERE z IN (99999999999999999999999999999999999999, 5)", 1},
        // one unit past the type
        {"INSERT w (id, m) VALUES (3, 922337203685477.5808)", QVariant(), 8115},
        {"INSERT w (id, z) VALUES (3, 100000000000000000000000000000000000000)", QVariant(), 8115},
        {"INSERT w (id, d) VALUES (3, 100000000000000.0000)", QVariant(), 8115},
        // a whole number in bigint's range stays a number
        {"INSERT w (id, z, b) VALUES (4, 1234567890123456789, 1234567890123456789)", QVariant()},
        {"SELECT z - b FROM w WHERE id = 4", 0},
        // FORMAT shows a double's digits of it
        {"SELECT FORMAT(d, 'N2', 'en-US') FROM w WHERE id = 1", QStringLiteral("100,000,000,000,000.00")},
    };
    runAnswers(cases);
    EXPECT_EQ(sqliteScalar("SELECT typeof(z) FROM w WHERE id = 4").toString(), QStringLiteral("integer"));
}

TEST_F(WideAmountsTest, EveryWriterStoresTheExactValue)
{
    ok(QStringLiteral("INSERT w (id, m, x) VALUES (1, 922337203685477.5807, 12345678901234.5678901234567)"));
    const ServerAnswer writes[] = {
        // UPDATE from another row's value and from a text
        {"INSERT w (id) VALUES (2)", QVariant()},
        {"UPDATE w SET m = (SELECT m FROM w WHERE id = 1), x = '-98765432109876543.21' WHERE id = 2",
         QVariant()},
        {"SELECT m FROM w WHERE id = 2", QStringLiteral("922337203685477.5807")},
        {"SELECT x FROM w WHERE id = 2", QStringLiteral("-98765432109876543.21")},
        // INSERT ... SELECT and SELECT INTO
        {"INSERT w (id, m, x) SELECT 3, m, x FROM w WHERE id = 1", QVariant()},
        {"SELECT x FROM w WHERE id = 3", QStringLiteral("12345678901234.5678901235")},
    };
    runAnswers(writes);
    ok(QStringLiteral("SELECT id, m, x INTO w2 FROM w"));
    const ServerAnswer cases[] = {
        {"SELECT x FROM w2 WHERE id = 1", QStringLiteral("12345678901234.5678901235")},
        {"SELECT m FROM w2 WHERE id = 3", QStringLiteral("922337203685477.5807")},
        // into a text column: its digits
        {"UPDATE w SET v = x WHERE id = 1", QVariant()},
        {"SELECT v FROM w WHERE id = 1", QStringLiteral("12345678901234.5678901235")},
        // into a column of fewer places: rounded half away from zero
        {"UPDATE w SET d = x WHERE id = 1", QVariant()},
        {"SELECT d FROM w WHERE id = 1", QStringLiteral("12345678901234.5679")},
        {"UPDATE w SET d = 99999999999999.99995 WHERE id = 1", QVariant(), 8115},
        // into an integer column: cut toward zero, 8115 past its range
        {"UPDATE w SET b = x WHERE id = 1", QVariant()},
        {"SELECT b FROM w WHERE id = 1", 12345678901234LL},
        {"UPDATE w SET b = 99999999999999999999.5 WHERE id = 1", QVariant(), 8115},
    };
    runAnswers(cases);
}

TEST_F(WideAmountsTest, AProcedureVariableKeepsTheExactValue)
{
    ok(QStringLiteral("CREATE PROCEDURE pon @m money, @x decimal(38,10) AS\n"
                      "BEGIN\n DECLARE @copy decimal(38,10)\n SET @copy = @x\n"
                      " INSERT w (id, m, x) VALUES (1, @m, @copy)\nEND"));
    ok(QStringLiteral("EXEC pon -922337203685477.5808, 1234567890123456789012345678.0123456789"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT m FROM w")).toString(), QStringLiteral("-922337203685477.5808"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT x FROM w")).toString(),
              QStringLiteral("1234567890123456789012345678.0123456789"));
    ok(QStringLiteral("DECLARE @v varchar(60) = (SELECT x FROM w)\nINSERT w (id, v) VALUES (2, @v)"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT v FROM w WHERE id = 2")).toString(),
              QStringLiteral("1234567890123456789012345678.0123456789"));
}

TEST_F(WideAmountsTest, ATriggerWritesTheExactValue)
{
    ok(QStringLiteral("CREATE TABLE h (id int, m money, x decimal(38,10))"));
    ok(QStringLiteral(
        "CREATE TRIGGER w_h ON w AFTER INSERT AS INSERT h (id, m, x) SELECT id, m, x FROM inserted"));
    ok(QStringLiteral(
        "INSERT w (id, m, x) VALUES (1, 922337203685477.5807, -1234567890123456789.0123456789)"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT m FROM h")).toString(), QStringLiteral("922337203685477.5807"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT x FROM h")).toString(),
              QStringLiteral("-1234567890123456789.0123456789"));
}

} // namespace
