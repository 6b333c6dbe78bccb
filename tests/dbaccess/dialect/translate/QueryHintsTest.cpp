// OPTION (...) after a query: the hints of the server's plans change no result and are taken; MAXRECURSION
// limits a recursive common table expression.

#include "../Fixture.h"

namespace {

class QueryHints : public DialectTest {};

} // namespace

TEST_F(QueryHints, PlanHintsAreTakenAndMaxrecursionLimits)
{
    ok("CREATE TABLE dest (n int)");
    struct Case {
        const char* statement;
        int rows; // rows of dest after it
    };
    const Case cases[] = {
        {"INSERT INTO dest (n) SELECT 1 OPTION (MAXRECURSION 0)", 1},
        {"insert into [dest](n) select 2 union all select 3 option(recompile)", 3},
        {"UPDATE dest SET n=n+0 WHERE n>0 OPTION (MAXDOP 1, RECOMPILE)", 3},
        {"DELETE FROM dest WHERE n=3 OPTION (OPTIMIZE FOR UNKNOWN)", 2},
        {";WITH r(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM r WHERE i<150)\r\n"
         "INSERT INTO dest SELECT i FROM r OPTION (MAXRECURSION 0, RECOMPILE)",
         152},
    };
    for (const Case& c : cases) {
        ok(QString::fromUtf8(c.statement));
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM dest").toInt(), c.rows) << c.statement;
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM dest WHERE n>0 OPTION (FORCE ORDER, HASH JOIN)").toInt(), 152);
    // the limit still holds where it is given: 530 past it
    EXPECT_EQ(native("WITH r(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM r WHERE i<20) "
                     "SELECT COUNT(*) FROM r OPTION (MAXDOP 1, MAXRECURSION 10)"),
              530);
    // a hint not known is the server's refusal still
    EXPECT_EQ(native("SELECT 1 OPTION (NO_SUCH_HINT)"), 102);
}
