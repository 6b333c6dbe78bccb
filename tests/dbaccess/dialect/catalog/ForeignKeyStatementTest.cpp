// FOREIGN KEY constraints decided when their statement ends, as SQL Server decides them: rows a statement
// breaks and mends again pass, a statement that leaves one broken is undone whole with its cascades.
#include "AnswerTables.h"

class ForeignKeyStatementTest : public DialectTest {
public:
    using DialectTest::ServerAnswer;

protected:
    // The layer's own indexes of a table, read past the layer.
    int ownIndexes(const char* table)
    {
        sqlite3* h = dialect::sqliteHandle(QSqlDatabase::database(connection_));
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(
            sqlite3_prepare_v2(h,
                               "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1 "
                               "COLLATE NOCASE AND name LIKE '!_tsql!_%' ESCAPE '!'",
                               -1, &st, nullptr),
            SQLITE_OK);
        sqlite3_bind_text(st, 1, table, -1, SQLITE_STATIC);
        const int n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
        sqlite3_finalize(st);
        return n;
    }
};

namespace {

const ForeignKeyStatementTest::ServerAnswer kSelfReferencing[] = {
    {"CREATE TABLE [emp] ([id] int NOT NULL PRIMARY KEY, [boss] int NULL CONSTRAINT [FK_emp_boss] REFERENCES "
     "[emp] ([id]))",
     QVariant(), 0},
    {"insert into emp(id,boss) values(1,NULL),(2,1),(3,2),(4,3),(5,1),(6,5)", QVariant(), 0},
    // 4's boss is 3: both go in one statement
    {"DELETE FROM emp WHERE id IN(3,4)", QVariant(), 0},
    {"SELECT COUNT(*) FROM emp", 4},
    // 2 still has a subordinate left behind
    {"delete from emp where id in (1,5)", QVariant(), 547},
    {"SELECT COUNT(*) FROM emp", 4},
    // a chain of bosses, deepest first or last alike
    {"DELETE /* the chain */ FROM emp\nWHERE boss IS NOT NULL", QVariant(), 0},
    {"SELECT COUNT(*) FROM emp", 1},
    // a subordinate written before its boss in one statement
    {"INSERT INTO emp (id, boss) VALUES (11, 10), (10, 1), (12, 11)", QVariant(), 0},
    {"INSERT INTO emp (id, boss) VALUES (21, 20), (22, 1)", QVariant(), 547},
    {"SELECT COUNT(*) FROM emp", 4},
    // every key moves with the rows that reference it
    {"UPDATE emp SET id=id+100,boss=boss+100", QVariant(), 0},
    {"SELECT MIN(id) FROM emp", 101},
    {"SELECT boss FROM emp WHERE id = 112", 111},
    // a boss moved away from his subordinates
    {"UPDATE emp SET id = id + 1000 WHERE id = 110", QVariant(), 547},
    {"SELECT COUNT(*) FROM emp WHERE id > 1000", 0},
    // the whole table
    {"DELETE emp", QVariant(), 0},
    {"SELECT COUNT(*) FROM emp", 0},
};

const bool kSelfReferencingRespelled = answertables::spellingsHold(
    {"ForeignKeyStatementTest.kSelfReferencing", kSelfReferencing, {}, answertables::Order::Script});

const ForeignKeyStatementTest::ServerAnswer kCascades[] = {
    {"CREATE TABLE a (id int NOT NULL PRIMARY KEY)", QVariant(), 0},
    {"CREATE TABLE b (id int NOT NULL PRIMARY KEY, aid int NOT NULL CONSTRAINT FK_b_a REFERENCES a (id) ON "
     "DELETE CASCADE ON UPDATE CASCADE)",
     QVariant(), 0},
    {"CREATE TABLE c (id int NOT NULL PRIMARY KEY, bid int NULL CONSTRAINT FK_c_b REFERENCES b (id) ON "
     "DELETE "
     "CASCADE)",
     QVariant(), 0},
    {"CREATE TABLE d (id int NOT NULL PRIMARY KEY, cid int NULL CONSTRAINT FK_d_c REFERENCES c (id))",
     QVariant(), 0},
    {"INSERT INTO a (id) VALUES (1), (2), (3)", QVariant(), 0},
    {"INSERT INTO b (id, aid) VALUES (10, 1), (11, 1), (20, 2), (30, 3)", QVariant(), 0},
    {"INSERT INTO c (id, bid) VALUES (100, 10), (101, 11), (102, 11), (200, 20), (300, 30)", QVariant(), 0},
    {"INSERT INTO d (id, cid) VALUES (1, 200)", QVariant(), 0},
    // a -> b -> c: the statement counts its own rows only
    {"DELETE FROM a WHERE id = 1", QVariant(), 0},
    {"SELECT @@ROWCOUNT", 1},
    {"SELECT COUNT(*) FROM b", 2},
    {"SELECT COUNT(*) FROM c", 2},
    // d's key has no action: the statement and its cascades are undone
    {"DELETE FROM a", QVariant(), 547},
    {"SELECT COUNT(*) FROM a", 2},
    {"SELECT COUNT(*) FROM b", 2},
    {"SELECT COUNT(*) FROM c", 2},
    {"UPDATE a SET id = id * 10", QVariant(), 0},
    {"SELECT SUM(aid) FROM b", 50},
    // once d's row is gone the cascade goes through
    {"DELETE FROM d", QVariant(), 0},
    {"DELETE FROM a WHERE id=20", QVariant(), 0},
    {"SELECT COUNT(*) FROM c", 1},
    // e's row references a row of a with no action, and goes by the cascade through b
    {"CREATE TABLE e (id int NOT NULL PRIMARY KEY, aid int NOT NULL CONSTRAINT FK_e_a REFERENCES a (id), bid "
     "int NOT NULL CONSTRAINT FK_e_b REFERENCES b (id) ON DELETE CASCADE)",
     QVariant(), 0},
    {"INSERT INTO e (id, aid, bid) VALUES (1, 30, 30)", QVariant(), 0},
    {"DELETE FROM a", QVariant(), 0},
    {"SELECT COUNT(*) FROM e", 0},
    {"SELECT COUNT(*) FROM c", 0},
};

const bool kCascadesRespelled = answertables::spellingsHold(
    {"ForeignKeyStatementTest.kCascades", kCascades, {}, answertables::Order::Script});

const ForeignKeyStatementTest::ServerAnswer kSetActions[] = {
    {"CREATE TABLE p (id int NOT NULL PRIMARY KEY)", QVariant(), 0},
    {"INSERT INTO p (id) VALUES (0), (1), (2), (3)", QVariant(), 0},
    {"CREATE TABLE n (id int NOT NULL, pid int NULL, CONSTRAINT FK_n FOREIGN KEY (pid) REFERENCES p (id) ON "
     "DELETE SET NULL ON UPDATE SET NULL)",
     QVariant(), 0},
    {"CREATE TABLE f (id int NOT NULL, pid int NULL CONSTRAINT DF_f DEFAULT (0), CONSTRAINT FK_f FOREIGN KEY "
     "(pid) REFERENCES p (id) ON DELETE SET DEFAULT ON UPDATE SET DEFAULT)",
     QVariant(), 0},
    {"INSERT INTO n (id, pid) VALUES (1, 1), (2, 1), (3, 2), (4, 3)", QVariant(), 0},
    {"INSERT INTO f (id, pid) VALUES (1, 1), (2, 1), (3, 2), (4, 3)", QVariant(), 0},
    {"DELETE FROM p WHERE id IN (1, 2)", QVariant(), 0},
    {"SELECT COUNT(*) FROM n WHERE pid IS NULL", 3},
    {"SELECT COUNT(*) FROM f WHERE pid = 0", 3},
    {"UPDATE p SET id = 30 WHERE id = 3", QVariant(), 0},
    {"SELECT COUNT(*) FROM n WHERE pid IS NULL", 4},
    {"SELECT COUNT(*) FROM f WHERE pid = 0", 4},
    // the default is a row the statement deletes itself
    {"DELETE FROM p", QVariant(), 547},
    {"SELECT COUNT(*) FROM p", 2},
    // the default is a row the statement writes after the one that sets it
    {"CREATE TABLE g (id int NOT NULL, pid int NULL CONSTRAINT DF_g DEFAULT (6), CONSTRAINT FK_g FOREIGN KEY "
     "(pid) REFERENCES p (id) ON UPDATE SET DEFAULT)",
     QVariant(), 0},
    {"INSERT INTO p (id) VALUES (62), (61)", QVariant(), 0},
    {"INSERT INTO g (id, pid) VALUES (1, 62)", QVariant(), 0},
    {"UPDATE p SET id = id - 55 WHERE id + 0 > 60", QVariant(), 0},
    {"SELECT pid FROM g", 6},
};

const bool kSetActionsRespelled = answertables::spellingsHold(
    {"ForeignKeyStatementTest.kSetActions", kSetActions, {}, answertables::Order::Script});

const ForeignKeyStatementTest::ServerAnswer kNoCheck[] = {
    {"CREATE TABLE h (id int NOT NULL PRIMARY KEY)", QVariant(), 0},
    {"INSERT INTO h (id) VALUES (1), (2)", QVariant(), 0},
    {"CREATE TABLE l (id int NOT NULL, hid int NULL)", QVariant(), 0},
    {"INSERT INTO l (id, hid) VALUES (1, 1), (2, 5)", QVariant(), 0},
    {"ALTER TABLE l WITH NOCHECK ADD CONSTRAINT FK_l_h FOREIGN KEY (hid) REFERENCES h (id)", QVariant(), 0},
    // the row already there is left alone until its key is written
    {"UPDATE l SET id = id + 10", QVariant(), 0},
    {"UPDATE l SET hid = 5 WHERE id = 11", QVariant(), 547},
    {"INSERT INTO l (id, hid) VALUES (3, 6)", QVariant(), 547},
    {"DELETE FROM h WHERE id = 1", QVariant(), 547},
    {"DELETE FROM h WHERE id = 2", QVariant(), 0},
    {"ALTER TABLE l NOCHECK CONSTRAINT FK_l_h", QVariant(), 0},
    {"INSERT INTO l (id, hid) VALUES (3, 6)", QVariant(), 0},
    {"DELETE FROM h", QVariant(), 0},
    {"ALTER TABLE l CHECK CONSTRAINT FK_l_h", QVariant(), 0},
    {"SELECT is_not_trusted FROM sys.foreign_keys WHERE name = 'FK_l_h'", 1},
    {"INSERT INTO l (id, hid) VALUES (4, 1)", QVariant(), 547},
    {"INSERT INTO h (id) VALUES (1)", QVariant(), 0},
    {"INSERT INTO l (id, hid) VALUES (4, 1)", QVariant(), 0},
    {"DELETE FROM h", QVariant(), 547},
    {"SELECT COUNT(*) FROM l", 4},
};

const bool kNoCheckRespelled = answertables::spellingsHold(
    {"ForeignKeyStatementTest.kNoCheck", kNoCheck, {}, answertables::Order::Script});

// A DELETE of referenced rows under a key without action is refused whole, whatever its form, and one whose
// cascade takes away the referencing rows goes through, whichever key's check comes first.
const ForeignKeyStatementTest::ServerAnswer kNoActionDeletes[] = {
    {"CREATE TABLE fac (id int NOT NULL PRIMARY KEY, cli varchar(5) NULL)", QVariant(), 0},
    {"CREATE TABLE lin (id int NOT NULL PRIMARY KEY, fac int NOT NULL CONSTRAINT FK_lin_fac REFERENCES fac "
     "(id))",
     QVariant(), 0},
    {"INSERT INTO fac (id, cli) VALUES (1,'a'),(2,'b'),(3,'a'),(4,'c')", QVariant(), 0},
    {"INSERT INTO lin (id, fac) VALUES (10,3)", QVariant(), 0},
    {"DELETE FROM fac", QVariant(), 547},
    {"DELETE fac WHERE cli='a'", QVariant(), 547},
    {"DELETE f FROM fac f JOIN lin l ON l.fac=f.id", QVariant(), 547},
    {"SELECT COUNT(*) FROM fac", 4},
    {"DELETE FROM fac WHERE id<>3", QVariant(), 0},
    {"SELECT COUNT(*) FROM fac", 1},
    {"CREATE TABLE pago (id int NOT NULL PRIMARY KEY, fac int NOT NULL, otra int NOT NULL CONSTRAINT "
     "FK_pago_otra REFERENCES fac (id) ON DELETE CASCADE)",
     QVariant(), 0},
    {"DELETE FROM lin", QVariant(), 0},
    {"INSERT INTO pago (id, fac, otra) VALUES (1,3,3)", QVariant(), 0},
    {"ALTER TABLE pago ADD CONSTRAINT FK_pago_fac FOREIGN KEY (fac) REFERENCES fac (id)", QVariant(), 0},
    {"DELETE FROM fac", QVariant(), 0},
    {"SELECT COUNT(*) FROM pago", 0},
};

const bool kNoActionDeletesRespelled = answertables::spellingsHold(
    {"ForeignKeyStatementTest.kNoActionDeletes", kNoActionDeletes, {}, answertables::Order::Script});

// The index a key keeps for its referencing rows is no index of the catalogue's.
const ForeignKeyStatementTest::ServerAnswer kUnlisted[] = {
    {"CREATE TABLE p (id int NOT NULL PRIMARY KEY)", QVariant(), 0},
    {"CREATE TABLE c (line int NOT NULL, pid int NULL CONSTRAINT FK_c_p REFERENCES p (id))", QVariant(), 0},
    {"SELECT COUNT(*) FROM sys.indexes WHERE object_id = OBJECT_ID('c')", 1},
    {"SELECT COUNT(*) FROM sys.indexes WHERE object_id = OBJECT_ID('c') AND index_id > 0", 0},
    {"SELECT COUNT(*) FROM sysindexes WHERE id = OBJECT_ID('c') AND indid > 0", 0},
    {"SELECT COUNT(*) FROM sys.index_columns WHERE object_id = OBJECT_ID('c')", 0},
    {"SELECT OBJECTPROPERTY(OBJECT_ID('c'), 'TableHasIndex')", 0},
    {"SELECT COUNT(*) FROM sys.objects WHERE name LIKE '%tsql%'", 0},
    {"DROP INDEX c._tsql_fk_ix_FK_c_p", QVariant(), 3701},
    {"ALTER TABLE c DROP COLUMN pid", QVariant(), 5074},
};

const bool kUnlistedRespelled = answertables::spellingsHold(
    {"ForeignKeyStatementTest.kUnlisted", kUnlisted, {}, answertables::Order::Script});

} // namespace

TEST_F(ForeignKeyStatementTest, SelfReferencingRowsAreCheckedWhenTheStatementEnds)
{
    runAnswers(kSelfReferencing);
}

TEST_F(ForeignKeyStatementTest, CascadesReachEveryLevelAndAFailureUndoesThemAll)
{
    runAnswers(kCascades);
}

TEST_F(ForeignKeyStatementTest, ADeleteOfReferencedRowsIsRefusedWholeUnlessACascadeMendsIt)
{
    runAnswers(kNoActionDeletes);
}

TEST_F(ForeignKeyStatementTest, SetNullAndSetDefaultWriteEveryReferencingRow)
{
    runAnswers(kSetActions);
}

TEST_F(ForeignKeyStatementTest, KeysAddedWithNoCheckAreCheckedOnTheRowsWritten)
{
    runAnswers(kNoCheck);
}

TEST_F(ForeignKeyStatementTest, TheKeysIndexIsUnlistedAndOutlivesRebuilds)
{
    runAnswers(kUnlisted);
    EXPECT_EQ(ownIndexes("c"), 1);
    // a rebuild of the table and a rename of it and of the key's column keep it
    ok(QStringLiteral("ALTER TABLE c ALTER COLUMN line bigint NOT NULL"));
    EXPECT_EQ(ownIndexes("c"), 1);
    ok(QStringLiteral("EXEC sp_rename 'c', 'c2'"));
    ok(QStringLiteral("EXEC sp_rename 'c2.pid', 'parent', 'COLUMN'"));
    EXPECT_EQ(ownIndexes("c2"), 1);
    ok(QStringLiteral("INSERT INTO p (id) VALUES (1)\nINSERT INTO c2 (line, parent) VALUES (1, 1)"));
    EXPECT_EQ(native(QStringLiteral("INSERT INTO c2 (line, parent) VALUES (2, 2)")), 547);
    EXPECT_EQ(native(QStringLiteral("DELETE FROM p")), 547);
    // an index of the table's own that leads with the key's columns stands in for it, until it goes
    ok(QStringLiteral("CREATE INDEX IX_c2_parent ON c2 (parent, line)"));
    ok(QStringLiteral("ALTER TABLE c2 NOCHECK CONSTRAINT FK_c_p\nALTER TABLE c2 CHECK CONSTRAINT FK_c_p"));
    EXPECT_EQ(ownIndexes("c2"), 0);
    ok(QStringLiteral("DROP INDEX IX_c2_parent ON c2"));
    EXPECT_EQ(ownIndexes("c2"), 1);
    ok(QStringLiteral("ALTER TABLE c2 DROP CONSTRAINT FK_c_p"));
    EXPECT_EQ(ownIndexes("c2"), 0);
    ok(QStringLiteral("DELETE FROM p"));
}

TEST_F(ForeignKeyStatementTest, AFileWhoseKeysCheckedEachRowChecksThemPerStatement)
{
    close();
    open(QStringLiteral("ANTERIOR"));
    ok(QStringLiteral("CREATE TABLE emp (id int NOT NULL PRIMARY KEY, boss int NULL CONSTRAINT FK_emp "
                      "REFERENCES emp (id))\nINSERT INTO emp (id, boss) VALUES (1, NULL), (2, 1), (3, 2)"));
    // the key's triggers as the build before wrote them, without the index
    openEarlierFile(
        QStringLiteral("ANTERIOR"),
        "DROP TRIGGER _tsql_fk_pd_FK_emp; DROP INDEX _tsql_fk_ix_FK_emp; "
        "CREATE TRIGGER _tsql_fk_pd_FK_emp AFTER DELETE ON emp FOR EACH ROW WHEN EXISTS (SELECT 1 "
        "FROM emp WHERE boss = OLD.id) BEGIN SELECT RAISE(ABORT, 'per row'); END; "
        "PRAGMA user_version = 5;");
    EXPECT_EQ(ownIndexes("emp"), 1);
    EXPECT_EQ(native(QStringLiteral("DELETE FROM emp WHERE id = 2")), 547);
    ok(QStringLiteral("DELETE FROM emp WHERE id IN (2, 3)"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM emp")).toInt(), 1);
}

TEST_F(ForeignKeyStatementTest, TheErrorNamesTheKeyLeftBrokenNotOneMendedLater)
{
    ok(QStringLiteral(
        "CREATE TABLE emp (id int NOT NULL PRIMARY KEY, boss int NULL CONSTRAINT FK_emp_boss "
        "REFERENCES emp (id))\n"
        "CREATE TABLE task (id int NOT NULL, emp int NULL CONSTRAINT FK_task_emp REFERENCES emp (id))\n"
        "INSERT INTO emp (id, boss) VALUES (1, NULL), (2, 1), (3, NULL)\n"
        "INSERT INTO task (id, emp) VALUES (1, 2)"));
    const auto r = tsql_->execute(QStringLiteral("DELETE FROM emp WHERE id IN (1, 2)"));
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.error.native, 547);
    EXPECT_EQ(r.error.description.toStdString(),
              "The DELETE statement conflicted with the REFERENCE constraint \"FK_task_emp\". The conflict "
              "occurred in database \"EMPRESA\", table \"dbo.task\", column 'emp'.");
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM emp")).toInt(), 3);
}
