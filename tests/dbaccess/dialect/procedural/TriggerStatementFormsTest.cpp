// A table's triggers fire once for every statement that changes its rows, whatever the statement's form.

#include "../Fixture.h"

namespace {

class TriggerStatementForms : public DialectTest {
protected:
    void SetUp() override
    {
        DialectTest::SetUp();
        ok("CREATE TABLE mov (id int, cant int)");
        ok("CREATE TABLE bitacora (n int, que varchar(10), ids varchar(100))");
        // what the statement changed: the rows of inserted and deleted, as one text each
        ok("CREATE TRIGGER TRG_MOV_LOG ON mov AFTER INSERT,UPDATE,DELETE AS\nBEGIN\n SET NOCOUNT ON;\n"
           " INSERT INTO bitacora SELECT 1,'ins',(SELECT STRING_AGG(CONCAT(id,':',cant),',') WITHIN GROUP (ORDER "
           "BY id) FROM inserted)\n"
           " INSERT INTO bitacora SELECT 1,'del',(SELECT STRING_AGG(CONCAT(id,':',cant),',') WITHIN GROUP (ORDER "
           "BY id) FROM deleted)\nEND");
    }

    // mov back to its two rows, the log empty
    void reset()
    {
        ok("TRUNCATE TABLE mov");
        ok("INSERT INTO mov VALUES (1, 10), (2, 20)");
        ok("TRUNCATE TABLE bitacora");
    }

    QString log() { return column("SELECT que + '=' + ISNULL(ids,'') FROM bitacora ORDER BY que"); }
};

} // namespace

TEST_F(TriggerStatementForms, FireOnceWithTheRowsOfEveryFormOfDataChange)
{
    struct Case {
        const char* statement;
        const char* log;
    };
    const Case cases[] = {
        {"WITH x AS (SELECT 3 AS id, 30 AS cant) INSERT INTO mov SELECT id, cant FROM x", "del=,ins=3:30"},
        {";with X(id,cant) as (select 4,40 union all select id+1,cant+10 from X where id<5)\r\n"
         "insert into [mov] (id,cant) select id,cant from X option (maxrecursion 0)",
         "del=,ins=4:40,5:50"},
        {"WITH x AS (SELECT id FROM mov WHERE id=2) UPDATE mov SET cant=cant+1 WHERE id IN (SELECT id FROM x)",
         "del=2:20,ins=2:21"},
        {"WITH x AS (SELECT id FROM mov WHERE id=1)\nDELETE FROM mov WHERE id IN (SELECT id FROM x)",
         "del=1:10,ins="},
        {"WITH x AS (SELECT * FROM mov WHERE id=2) UPDATE x SET cant=0", "del=2:20,ins=2:0"},
    };
    for (const Case& c : cases) {
        reset();
        ok(QString::fromUtf8(c.statement));
        EXPECT_EQ(log(), QString::fromUtf8(c.log)) << c.statement;
    }
}
