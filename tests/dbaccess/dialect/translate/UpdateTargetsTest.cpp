// Which rows an UPDATE or DELETE with a FROM clause changes: its target binds to the FROM clause's reference
// of the table as SQL Server binds it (an alias; else the table's unaliased reference; else its one
// reference; two aliased references and none unaliased: 8154).

#include "Fixture.h"

namespace {

struct TargetCase {
    const char* tsql;
    int native;        // SQL Server's error, 0 when it runs
    qint64 rows;       // rows it reports changed (-1: not checked)
    const char* check; // a query of the state after it
    const char* state; // SQL Server's answer to it
};

const char* const kP10 = "SELECT CONCAT(Id, ':', Tags) FROM p10 ORDER BY Id";

const TargetCase kTargetCases[] = {
    // the table once in FROM, under an alias: its rows the clause keeps
    {"UPDATE p10 SET Tags='z' FROM p10 p WHERE p.Id=3", 0, 1, kP10, "1:a,2:b,3:z"},
    {"update [p10]\n  set [Tags] = N'z'\n  from dbo.p10 as p /* the portal */ where p.[Id]=2", 0, 1, kP10,
     "1:a,2:z,3:c"},
    {"UPDATE p10 SET Tags=q.Name FROM p10 p JOIN q10 q ON q.Ref=p.Id", 0, 2, kP10, "1:x,2:b,3:y"},
    {"UPDATE p10 SET Tags=p.Tags+q.Name FROM q10 q INNER JOIN p10 AS p ON p.Id=q.Ref WHERE q.Id=2", 0, 1,
     kP10, "1:a,2:b,3:cy"},
    {"UPDATE dbo.p10 SET Tags=UPPER(f.Name) FROM p10 p CROSS APPLY dbo.f10_names(p.Id) f", 0, 2, kP10,
     "1:X,2:b,3:Y"},
    {"UPDATE p10 SET Tags=f.Name FROM p10 AS p OUTER APPLY dbo.f10_names(p.Id) AS f WHERE p.Id<3", 0, 2, kP10,
     "1:x,2:,3:c"},
    {"UPDATE P10 SET tags='w' FROM p10 p WHERE p.Id IN (SELECT Ref FROM q10 p WHERE p.Name='y')", 0, 1, kP10,
     "1:a,2:b,3:w"},
    // twice under aliases: the table name is ambiguous
    {"UPDATE p10 SET Tags='z' FROM p10 a JOIN p10 b ON b.Id=a.Id+1", 8154, -1, kP10, "1:a,2:b,3:c"},
    {"UPDATE p10 SET Tags='z' FROM p10 a,p10 b WHERE a.Id=b.Id", 8154, -1, kP10, "1:a,2:b,3:c"},
    {"DELETE p10 FROM p10 a JOIN p10 b ON b.Id=a.Id+1", 8154, -1, kP10, "1:a,2:b,3:c"},
    {"delete from p10 from p10 a cross join p10 b where a.Id=1", 8154, -1, kP10, "1:a,2:b,3:c"},
    // once without an alias beside an aliased one: the unaliased reference is the target
    {"DELETE p10 FROM p10 b JOIN p10 ON p10.Id=b.Id+1", 0, 2, kP10, "1:a"},
    {"DELETE FROM p10 FROM p10 b INNER JOIN p10 ON p10.Id=b.Id+1 WHERE b.Id=1", 0, 1, kP10, "1:a,3:c"},
    // a table the clause does not hold is joined to it as itself
    {"DELETE p10 FROM q10 WHERE q10.Ref=p10.Id AND q10.Name='y'", 0, 1, kP10, "1:a,2:b"},
    {"DELETE FROM p10 FROM q10 q WHERE q.Ref=p10.Id", 0, 2, kP10, "2:b"},
    // triggers see the rows changed, and only them
    {"UPDATE p10 SET Tags='t' FROM p10 p WHERE p.Id=2", 0, -1, "SELECT Id FROM p10_log ORDER BY Id", "2"},
    {"DELETE p10 FROM p10 b JOIN p10 ON p10.Id=b.Id+1", 0, -1, "SELECT Id FROM p10_log ORDER BY Id", "2,3"},
    // a procedure's statement binds the same way
    {"EXEC p10_retag 3", 0, -1, kP10, "1:a,2:b,3:r"},
};

class UpdateTargetsTest : public DialectTest {};

TEST_F(UpdateTargetsTest, UpdateAndDeleteTargetsBindAsSqlServerBindsThem)
{
    ok("CREATE TABLE p10 (Id int NOT NULL, Tags nvarchar(20) NULL)");
    ok("CREATE TABLE q10 (Id int NOT NULL, Ref int NOT NULL, Name nvarchar(10) NULL)");
    ok("CREATE TABLE p10_log (Id int)");
    ok("CREATE FUNCTION dbo.f10_names (@id int) RETURNS TABLE AS RETURN (SELECT Name FROM q10 WHERE Ref = "
       "@id)");
    ok("CREATE PROCEDURE p10_retag @id int AS\nUPDATE p10 SET Tags = 'r' FROM p10 p WHERE p.Id = @id");
    for (const TargetCase& c : kTargetCases) {
        ok("DELETE FROM p10 INSERT INTO p10 VALUES (1, 'a'), (2, 'b'), (3, 'c') DELETE FROM q10 "
           "INSERT INTO q10 VALUES (1, 1, 'x'), (2, 3, 'y') DELETE FROM p10_log");
        const bool logged = QByteArray(c.check).contains("p10_log");
        if (logged) {
            ok("CREATE TRIGGER p10_upd ON p10 AFTER UPDATE AS INSERT INTO p10_log SELECT Id FROM inserted");
            ok("CREATE TRIGGER p10_del ON p10 AFTER DELETE AS INSERT INTO p10_log SELECT Id FROM deleted");
        }
        const auto r = tsql_->execute(QString::fromUtf8(c.tsql));
        EXPECT_EQ(r.ok ? 0 : r.error.native, c.native)
            << c.tsql << " -> " << r.error.description.toStdString();
        if (c.rows >= 0 && r.ok) {
            EXPECT_EQ(r.recordsAffected, c.rows) << c.tsql;
        }
        EXPECT_EQ(column(QString::fromUtf8(c.check)).toStdString(), c.state) << c.tsql;
        if (logged) {
            ok("DROP TRIGGER p10_upd DROP TRIGGER p10_del");
        }
    }
}

} // namespace
