// The session's settings as the server's globals report them.

#include "../Fixture.h"

namespace {

class SessionGlobals : public DialectTest {};

} // namespace

TEST_F(SessionGlobals, LockTimeoutAndOptionsFollowTheSessionsSetOptions)
{
    EXPECT_EQ(scalar("SELECT @@LOCK_TIMEOUT").toInt(), -1);
    ok("SET LOCK_TIMEOUT 1800");
    EXPECT_EQ(scalar("select @@lock_timeout").toInt(), 1800);
    // ANSI_WARNINGS, ANSI_PADDING, ANSI_NULLS, QUOTED_IDENTIFIER, ANSI_NULL_DFLT_ON, CONCAT_NULL_YIELDS_NULL
    EXPECT_EQ(scalar("SELECT @@OPTIONS").toInt(), 5432);
    struct Case {
        const char* set;
        int options;
    };
    const Case cases[] = {
        {"SET NOCOUNT ON", 5432 | 512},
        {"SET XACT_ABORT ON", 5432 | 512 | 16384},
        {"SET ANSI_NULLS OFF", (5432 | 512 | 16384) & ~32},
        {"SET QUOTED_IDENTIFIER OFF", (5432 | 512 | 16384) & ~32 & ~256},
        {"SET ANSI_PADDING OFF", (5432 | 512 | 16384) & ~32 & ~256 & ~16},
        {"SET ANSI_NULLS,QUOTED_IDENTIFIER,ANSI_PADDING ON;SET NOCOUNT OFF;SET XACT_ABORT OFF", 5432},
    };
    for (const Case& c : cases) {
        ok(QString::fromUtf8(c.set));
        EXPECT_EQ(scalar("SELECT @@OPTIONS").toInt(), c.options) << c.set;
    }
    EXPECT_EQ(scalar("SET NOCOUNT ON\nIF @@OPTIONS&512<>0 SELECT 'si' ELSE SELECT 'no'").toString(), "si");
}
