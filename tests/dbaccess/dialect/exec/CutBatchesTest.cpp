// A batch the client's attention cuts short (a command timeout, a cancel), wherever it falls: in a statement,
// in one of the layer's own statements or savepoints, between statements. The connection is then as after any
// failed batch: no transaction left open, and the next batch runs.

#include "Fixture.h"

namespace {

// The engine's progress callback as a timeout drives it, counted instead of timed: from the `after`th call on
// every statement stops.
struct Attention {
    long after = 0;
    bool given = false;
};

int attention(void* p)
{
    auto* a = static_cast<Attention*>(p);
    if (!a->given && --a->after > 0)
        return 0;
    a->given = true;
    return 1;
}

} // namespace

class CutBatches : public DialectTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(CutBatches, LeaveTheConnectionAsAnyFailedBatchDoes)
{
    ok(QStringLiteral("CREATE TABLE p (id int NOT NULL PRIMARY KEY)\nINSERT INTO p VALUES (1),(2)"));
    const QString batch = QString::fromUtf8(GetParam());
    bool ranThrough = false;
    for (long after = 1; !ranThrough; ++after) {
        Attention cut{after};
        // every few steps of the engine's programs, so that it falls inside the shortest of them too
        sqlite3_progress_handler(handle_, 5, &attention, &cut);
        tsql_->execute(batch);
        sqlite3_progress_handler(handle_, 0, nullptr, nullptr);
        ranThrough = !cut.given;
        ASSERT_NE(sqlite3_get_autocommit(handle_), 0) << "cut at call " << after;
        const auto next = tsql_->execute(QStringLiteral("INSERT INTO p VALUES (3)\nDELETE FROM p WHERE id=3\n"
                                                        "SELECT @@TRANCOUNT"));
        ASSERT_TRUE(next.ok) << "cut at call " << after << ": " << next.error.native << " "
                             << next.error.description.toStdString();
        ok(QStringLiteral("IF OBJECT_ID('a') IS NOT NULL DROP TABLE a\nIF OBJECT_ID('c') IS NOT NULL DROP TABLE c"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CutBatches,
    ::testing::Values(
        // an installer's tables and rows
        "CREATE TABLE a (id int NOT NULL PRIMARY KEY, pid int NULL REFERENCES p(id), t varchar(10) DEFAULT 'x')\n"
        "INSERT INTO a (id,pid) VALUES (1,1)\ninsert into [a] ([id],[pid]) values (2,2)\n"
        "CREATE TABLE c (id int IDENTITY(5,1) PRIMARY KEY, v int)\nINSERT INTO c (v) SELECT id FROM a\n"
        "UPDATE a SET id=id+1 -- keys moved\nALTER TABLE c ADD w int NULL, CONSTRAINT ck_c CHECK (v>0)",
        // a transaction of the batch's own, its savepoint, a loop and a caught error
        "BEGIN TRAN\nCREATE TABLE a (id int NOT NULL PRIMARY KEY, pid int NULL REFERENCES p(id))\n"
        "INSERT INTO a (id,pid) VALUES (1,1)\nSAVE TRAN s1\ndeclare @i int=0\n"
        "while @i<3 begin insert into a values (10+@i,2) set @i=@i+1 end\n"
        "BEGIN TRY\n  INSERT INTO a VALUES (1,1)\nEND TRY\nBEGIN CATCH\n  ROLLBACK TRAN s1\nEND CATCH\n"
        "CREATE TABLE c (id int IDENTITY(5,1) PRIMARY KEY, v int)\nCOMMIT"));
