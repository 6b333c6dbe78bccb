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

// The columns of a recursive expression keep their brackets through the limit's rewriting: a keyword is a
// name there as anywhere.
TEST_F(QueryHints, ColumnsNamedByKeywordsInARecursiveExpression)
{
    const ServerAnswer cases[] = {
        {"WITH r([index]) AS (SELECT 1 UNION ALL SELECT [index]+1 FROM r WHERE [index]<5) SELECT SUM([index]) "
         "FROM r",
         15},
        {"with r as (select 1 as [index],'a' as [key] union all select [index]+1,[key] from r where "
         "[index]<4)\r\nselect max([index]) from r",
         4},
        {";WITH Numeros([order],[from])AS(SELECT 0,1 UNION ALL SELECT [order]+1,[from]*2 FROM Numeros "
         "WHERE [order]<10)SELECT MAX([from])FROM Numeros",
         1024},
        {"WITH \"r\" (\"select\") AS (SELECT 1 UNION ALL SELECT \"select\"+1 FROM \"r\" WHERE \"select\"<3) "
         "SELECT COUNT(*) FROM \"r\"",
         3},
        {"WITH arbol([nivel actual]) AS (SELECT 1 UNION ALL SELECT [nivel actual]+1 FROM arbol /* sube */ "
         "WHERE [nivel actual]<7) SELECT MAX([nivel actual]) FROM arbol",
         7},
        // the limit holds as before
        {"WITH r([index]) AS (SELECT 1 UNION ALL SELECT [index]+1 FROM r WHERE [index]<200) SELECT COUNT(*) "
         "FROM r",
         QVariant(), 530},
    };
    expectAnswers(cases);
}
