// A table's triggers fire once for every statement that changes its rows, whatever the statement's form.

#include "../Fixture.h"

namespace {

class TriggerStatementForms : public DialectTest {
protected:
    void SetUp() override
    {
        DialectTest::SetUp();
        ok("CREATE TABLE mov (id int, cant int)");
        ok("CREATE TABLE bitacora (que varchar(3), id int, cant int)");
        ok("CREATE TABLE disparos (n int)");
        // once per statement, with the rows it changed
        ok("CREATE TRIGGER TRG_MOV_LOG ON mov AFTER INSERT,UPDATE,DELETE AS\nBEGIN\n SET NOCOUNT ON;\n"
           " INSERT INTO disparos VALUES (1)\n"
           " INSERT INTO bitacora SELECT 'ins',id,cant FROM inserted\n"
           " INSERT INTO bitacora SELECT 'del',id,cant FROM deleted\nEND");
        ok("CREATE PROCEDURE p_filas AS SELECT 8,80 UNION ALL SELECT 9,90");
        // a view's INSTEAD OF trigger that writes the table
        ok("CREATE VIEW v_mov AS SELECT id,cant FROM mov");
        ok("CREATE TRIGGER TRG_V_MOV ON v_mov INSTEAD OF INSERT AS INSERT INTO mov SELECT id,cant FROM "
           "inserted");
    }

    // mov back to its two rows, the log empty
    void reset()
    {
        ok("TRUNCATE TABLE mov");
        ok("INSERT INTO mov VALUES (1, 10), (2, 20)");
        ok("TRUNCATE TABLE bitacora");
        ok("TRUNCATE TABLE disparos");
    }

    QString log()
    {
        return column(
            "SELECT que+'='+CAST(id AS varchar)+':'+CAST(cant AS varchar) FROM bitacora ORDER BY que,id");
    }
};

} // namespace

TEST_F(TriggerStatementForms, FireOnceWithTheRowsOfEveryFormOfDataChange)
{
    struct Case {
        const char* statement;
        const char* log;
    };
    const Case cases[] = {
        {"WITH x AS (SELECT 3 AS id, 30 AS cant) INSERT INTO mov SELECT id, cant FROM x", "ins=3:30"},
        {";with X(id,cant) as (select 4,40 union all select id+1,cant+10 from X where id<5)\r\n"
         "insert into [mov] (id,cant) select id,cant from X option (maxrecursion 0)",
         "ins=4:40,ins=5:50"},
        {"WITH x AS (SELECT id FROM mov WHERE id=2) UPDATE mov SET cant=cant+1 WHERE id IN (SELECT id FROM "
         "x)",
         "del=2:20,ins=2:21"},
        {"WITH x AS (SELECT id FROM mov WHERE id=1)\nDELETE FROM mov WHERE id IN (SELECT id FROM x)",
         "del=1:10"},
        {"INSERT INTO mov EXEC p_filas", "ins=8:80,ins=9:90"},
        {"INSERT INTO v_mov (id,cant) VALUES (6,60)", "ins=6:60"},
    };
    for (const Case& c : cases) {
        reset();
        ok(QString::fromUtf8(c.statement));
        EXPECT_EQ(log(), QString::fromUtf8(c.log)) << c.statement;
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM disparos").toInt(), 1) << c.statement;
    }
}

TEST_F(TriggerStatementForms, ARowByRowBodyReadsItsRowsInBracketsAndAHeadNamesItsEvents)
{
    ok("CREATE TABLE [dbo].[alta] (id int)");
    ok("create trigger TRG_ALTA on [alta] for insert as\n"
       "insert into [bitacora] (que,id,cant) select 'ins',i.[id],0 from [inserted] i");
    ok("INSERT INTO alta VALUES (7)");
    EXPECT_EQ(log(), QStringLiteral("ins=7:0"));
    EXPECT_EQ(native("CREATE TRIGGER TRG_SIN ON alta AS SELECT 1"), 156);
}
