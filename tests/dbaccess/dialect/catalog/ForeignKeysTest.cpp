// FOREIGN KEY and CHECK constraints enforced, switched off and on as SQL Server does.
#include "AnswerTables.h"

// Fixture for the FOREIGN KEY and CHECK tables below. The using declaration under public lets the
// namespace-scope arrays name ServerAnswer as ForeignKeysTest::ServerAnswer. The failure helper
// turns a statement's outcome into one string that a test compares with SQL Server's message text.
class ForeignKeysTest : public DialectTest {
public:
    using DialectTest::ServerAnswer;

protected:
    // Runs text through tsql_->execute and returns the literal ok on success or the error's
    // description otherwise, as a std::string so that EXPECT_EQ against a literal prints both
    // texts on a mismatch.
    std::string failure(const QString& text)
    {
        const auto r = tsql_->execute(text);
        // Only the description is returned; a test that needs the error number calls native
        // instead.
        return r.ok ? std::string("ok") : r.error.description.toStdString();
    }
};

namespace {

// Each record's answer is SQL Server's; they run in order on one database.
const ForeignKeysTest::ServerAnswer kEnforced[] = {
    {"CREATE TABLE p (id int NOT NULL PRIMARY KEY, code varchar(10) NULL)", QVariant(), 0},
    {"INSERT INTO p (id, code) VALUES (1, 'a'), (2, 'b'), (3, 'c')", QVariant(), 0},
    {"CREATE TABLE c (id int NOT NULL PRIMARY KEY, pid int NULL CONSTRAINT FK_c_p REFERENCES p (id))",
     QVariant(), 0},
    {"INSERT INTO c (id, pid) VALUES (1, 1)", QVariant(), 0},
    {"INSERT INTO c (id, pid) VALUES (2, 9)", QVariant(), 547},
    {"INSERT INTO c (id, pid) VALUES (3, NULL)", QVariant(), 0},
    {"INSERT INTO c (id, pid) SELECT 10, 1 UNION ALL SELECT 11, 7", QVariant(), 547},
    {"SELECT COUNT(*) FROM c", 2},
    {"UPDATE c SET pid = 8 WHERE id = 1", QVariant(), 547},
    {"UPDATE c SET pid = 2 WHERE id = 1", QVariant(), 0},
    {"DELETE FROM p WHERE id = 2", QVariant(), 547},
    {"DELETE FROM p WHERE id = 3", QVariant(), 0},
    {"UPDATE p SET id = 20 WHERE id = 2", QVariant(), 547},
    {"UPDATE p SET code = 'x' WHERE id = 2", QVariant(), 0},
    {"SELECT COUNT(*) FROM p", 2},
    // each action
    {"CREATE TABLE pc (id int NOT NULL PRIMARY KEY)", QVariant(), 0},
    {"INSERT INTO pc (id) VALUES (1), (2), (3)", QVariant(), 0},
    {"CREATE TABLE cd (id int NOT NULL, pid int NULL, CONSTRAINT FK_cd FOREIGN KEY (pid) REFERENCES pc (id) "
     "ON "
     "DELETE CASCADE ON UPDATE CASCADE)",
     QVariant(), 0},
    {"CREATE TABLE cn (id int NOT NULL, pid int NULL, CONSTRAINT FK_cn FOREIGN KEY (pid) REFERENCES pc (id) "
     "ON "
     "DELETE SET NULL ON UPDATE SET NULL)",
     QVariant(), 0},
    {"CREATE TABLE cf (id int NOT NULL, pid int NULL CONSTRAINT DF_cf DEFAULT 3, CONSTRAINT FK_cf FOREIGN "
     "KEY "
     "(pid) REFERENCES pc (id) ON DELETE SET DEFAULT ON UPDATE SET DEFAULT)",
     QVariant(), 0},
    {"INSERT INTO cd (id, pid) VALUES (1, 1), (2, 2)", QVariant(), 0},
    {"INSERT INTO cn (id, pid) VALUES (1, 1), (2, 2)", QVariant(), 0},
    {"INSERT INTO cf (id, pid) VALUES (1, 1), (2, 2)", QVariant(), 0},
    {"UPDATE pc SET id = 10 WHERE id = 1", QVariant(), 0},
    {"SELECT pid FROM cd WHERE id = 1", 10},
    {"SELECT pid FROM cn WHERE id = 1", QVariant()},
    {"SELECT pid FROM cf WHERE id = 1", 3},
    {"DELETE FROM pc WHERE id = 2", QVariant(), 0},
    {"SELECT COUNT(*) FROM cd", 1},
    {"SELECT COUNT(*) FROM cn WHERE pid IS NULL", 2},
    {"SELECT COUNT(*) FROM cf WHERE pid = 3", 2},
    // SET DEFAULT to a row that is not there
    {"DELETE FROM pc WHERE id = 3", QVariant(), 547},
    {"SELECT COUNT(*) FROM pc", 2},
    {"SELECT delete_referential_action_desc FROM sys.foreign_keys WHERE name = 'FK_cd'", "CASCADE"},
    {"SELECT update_referential_action FROM sys.foreign_keys WHERE name = 'FK_cn'", 2},
    {"SELECT DELETE_RULE FROM INFORMATION_SCHEMA.REFERENTIAL_CONSTRAINTS WHERE CONSTRAINT_NAME = 'FK_cf'",
     "SET DEFAULT"},
    {"SELECT UPDATE_RULE FROM INFORMATION_SCHEMA.REFERENTIAL_CONSTRAINTS WHERE CONSTRAINT_NAME = 'FK_c_p'",
     "NO ACTION"},
    {"SELECT COUNT(*) FROM sys.default_constraints WHERE parent_object_id = OBJECT_ID('cf')", 1},
    // a key of two columns, its text part compared as the collation compares
    {"CREATE TABLE pm (a int NOT NULL, b varchar(5) NOT NULL, CONSTRAINT PK_pm PRIMARY KEY (a, b))",
     QVariant(), 0},
    {"INSERT INTO pm (a, b) VALUES (1, 'x')", QVariant(), 0},
    {"CREATE TABLE cm (id int NOT NULL, a int NULL, b varchar(5) NULL, CONSTRAINT FK_cm FOREIGN KEY (a, b) "
     "REFERENCES pm (a, b))",
     QVariant(), 0},
    {"INSERT INTO cm (id, a, b) VALUES (1, 1, 'x')", QVariant(), 0},
    {"INSERT INTO cm (id, a, b) VALUES (2, 1, 'X ')", QVariant(), 0},
    {"INSERT INTO cm (id, a, b) VALUES (3, 1, 'y')", QVariant(), 547},
    {"INSERT INTO cm (id, a, b) VALUES (4, 2, NULL)", QVariant(), 0},
    {"DELETE FROM pm", QVariant(), 547},
    // a table referencing itself
    {"CREATE TABLE emp (id int NOT NULL PRIMARY KEY, boss int NULL REFERENCES emp (id))", QVariant(), 0},
    {"INSERT INTO emp (id, boss) VALUES (1, NULL), (2, 1)", QVariant(), 0},
    {"INSERT INTO emp (id, boss) VALUES (3, 3)", QVariant(), 0},
    {"INSERT INTO emp (id, boss) VALUES (4, 9)", QVariant(), 547},
    {"DELETE FROM emp WHERE id = 1", QVariant(), 547},
    {"DELETE FROM emp WHERE id = 3", QVariant(), 0},
    // a key to a table that is not there makes no table
    {"CREATE TABLE bad (id int NULL REFERENCES nosuch (id))", QVariant(), 1767},
    {"SELECT OBJECT_ID('bad')", QVariant()},
    // the layer's triggers are no objects, and trigger statements leave them be
    {"SELECT COUNT(*) FROM sysobjects WHERE xtype = 'TR'", 0},
    {"SELECT COUNT(*) FROM sys.objects WHERE type = 'TR'", 0},
    {"SELECT OBJECT_ID('_tsql_fk_ci_FK_c_p')", QVariant()},
    {"SELECT OBJECTPROPERTY(OBJECT_ID('c'), 'TableHasInsertTrigger')", 0},
    {"DISABLE TRIGGER ALL ON c", QVariant(), 0},
    {"INSERT INTO c (id, pid) VALUES (7, 97)", QVariant(), 547},
    {"ENABLE TRIGGER ALL ON c", QVariant(), 0},
};

// Initializing a namespace-scope const bool makes spellingsHold run on kEnforced when the file's
// statics are initialized, outside any test. The string labels the table, and Order::Script is
// passed because its rows run in order on one database.
const bool kEnforcedRespelled =
    answertables::spellingsHold({"ForeignKeysTest.kEnforced", kEnforced, {}, answertables::Order::Script});

// Trace of the switches: NOCHECK makes FK_c_p disabled and untrusted, which lets (5, 99) in. CHECK
// enables it again but leaves it untrusted. WITH CHECK CHECK fails with 547 while row 5 has no p
// row 99, and it trusts the key only after that row is deleted. WITH CHECK ADD over o's orphan row
// 50 leaves no FK_o2 at all, while WITH NOCHECK ADD gives an enabled, untrusted key that still
// refuses new orphans such as 51.
const ForeignKeysTest::ServerAnswer kSwitched[] = {
    {"CREATE TABLE p (id int NOT NULL PRIMARY KEY)", QVariant(), 0},
    {"INSERT INTO p (id) VALUES (1)", QVariant(), 0},
    {"CREATE TABLE c (id int NOT NULL, pid int NULL, CONSTRAINT FK_c_p FOREIGN KEY (pid) REFERENCES p (id))",
     QVariant(), 0},
    {"SELECT is_not_trusted FROM sys.foreign_keys WHERE name = 'FK_c_p'", 0},
    {"ALTER TABLE c NOCHECK CONSTRAINT FK_c_p", QVariant(), 0},
    {"SELECT is_disabled FROM sys.foreign_keys WHERE name = 'FK_c_p'", 1},
    {"SELECT is_not_trusted FROM sys.foreign_keys WHERE name = 'FK_c_p'", 1},
    {"SELECT OBJECTPROPERTY(OBJECT_ID('FK_c_p'), 'CnstIsDisabled')", 1},
    {"INSERT INTO c (id, pid) VALUES (5, 99)", QVariant(), 0},
    {"DELETE FROM p", QVariant(), 0},
    {"INSERT INTO p (id) VALUES (1)", QVariant(), 0},
    {"ALTER TABLE c CHECK CONSTRAINT FK_c_p", QVariant(), 0},
    {"SELECT is_disabled FROM sys.foreign_keys WHERE name = 'FK_c_p'", 0},
    {"SELECT is_not_trusted FROM sys.foreign_keys WHERE name = 'FK_c_p'", 1},
    {"INSERT INTO c (id, pid) VALUES (6, 98)", QVariant(), 547},
    {"ALTER TABLE c WITH CHECK CHECK CONSTRAINT FK_c_p", QVariant(), 547},
    {"SELECT is_not_trusted FROM sys.foreign_keys WHERE name = 'FK_c_p'", 1},
    {"DELETE FROM c WHERE id = 5", QVariant(), 0},
    {"ALTER TABLE c WITH CHECK CHECK CONSTRAINT FK_c_p", QVariant(), 0},
    {"SELECT is_not_trusted FROM sys.foreign_keys WHERE name = 'FK_c_p'", 0},
    {"SELECT OBJECTPROPERTY(OBJECT_ID('FK_c_p'), 'CnstIsNotTrusted')", 0},
    {"ALTER TABLE c NOCHECK CONSTRAINT ALL", QVariant(), 0},
    {"SELECT COUNT(*) FROM sys.foreign_keys WHERE is_disabled = 1 AND parent_object_id = OBJECT_ID('c')", 1},
    {"ALTER TABLE c CHECK CONSTRAINT ALL", QVariant(), 0},
    {"SELECT is_not_trusted FROM sys.foreign_keys WHERE name = 'FK_c_p'", 1},
    {"INSERT INTO c (id, pid) VALUES (7, 97)", QVariant(), 547},
    {"ALTER TABLE c NOCHECK CONSTRAINT FK_nosuch", QVariant(), 4917},
    // added over a row without its referenced row
    {"CREATE TABLE o (id int NOT NULL, pid int NULL)", QVariant(), 0},
    {"INSERT INTO o (id, pid) VALUES (1, 50)", QVariant(), 0},
    {"ALTER TABLE o WITH CHECK ADD CONSTRAINT FK_o2 FOREIGN KEY (pid) REFERENCES p (id)", QVariant(), 547},
    {"SELECT COUNT(*) FROM sys.foreign_keys WHERE name = 'FK_o2'", 0},
    {"ALTER TABLE o WITH NOCHECK ADD CONSTRAINT FK_o FOREIGN KEY (pid) REFERENCES p (id)", QVariant(), 0},
    {"SELECT is_not_trusted FROM sys.foreign_keys WHERE name = 'FK_o'", 1},
    {"SELECT is_disabled FROM sys.foreign_keys WHERE name = 'FK_o'", 0},
    {"INSERT INTO o (id, pid) VALUES (2, 51)", QVariant(), 547},
    {"INSERT INTO o (id, pid) VALUES (3, 1)", QVariant(), 0},
    // CHECK constraints alike
    {"CREATE TABLE k (v int NULL CONSTRAINT CK_k CHECK (v > 0))", QVariant(), 0},
    {"INSERT INTO k (v) VALUES (-1)", QVariant(), 547},
    {"ALTER TABLE k NOCHECK CONSTRAINT CK_k", QVariant(), 0},
    {"SELECT is_disabled FROM sys.check_constraints WHERE name = 'CK_k'", 1},
    {"SELECT definition FROM sys.check_constraints WHERE name = 'CK_k'", "([v]>(0))"},
    {"INSERT INTO k (v) VALUES (-1)", QVariant(), 0},
    {"ALTER TABLE k CHECK CONSTRAINT CK_k", QVariant(), 0},
    {"SELECT is_not_trusted FROM sys.check_constraints WHERE name = 'CK_k'", 1},
    {"SELECT definition FROM sys.check_constraints WHERE name = 'CK_k'", "([v]>(0))"},
    {"INSERT INTO k (v) VALUES (-2)", QVariant(), 547},
    {"ALTER TABLE k WITH CHECK CHECK CONSTRAINT CK_k", QVariant(), 547},
    {"DELETE FROM k WHERE v < 0", QVariant(), 0},
    {"ALTER TABLE k WITH CHECK CHECK CONSTRAINT CK_k", QVariant(), 0},
    {"SELECT is_not_trusted FROM sys.check_constraints WHERE name = 'CK_k'", 0},
    {"ALTER TABLE k WITH NOCHECK ADD CONSTRAINT CK_k2 CHECK (v < 100)", QVariant(), 0},
    {"SELECT is_not_trusted FROM sys.check_constraints WHERE name = 'CK_k2'", 1},
    {"INSERT INTO k (v) VALUES (100)", QVariant(), 547},
    // dropped with its key
    {"ALTER TABLE o DROP CONSTRAINT FK_o", QVariant(), 0},
    {"INSERT INTO o (id, pid) VALUES (4, 52)", QVariant(), 0},
};

// Checked the same way as kEnforced, under its own label.
const bool kSwitchedRespelled =
    answertables::spellingsHold({"ForeignKeysTest.kSwitched", kSwitched, {}, answertables::Order::Script});

// Rebuilds, renames and drops keep the keys as SQL Server keeps them.
const ForeignKeysTest::ServerAnswer kKept[] = {
    {"CREATE TABLE p (id int NOT NULL, code varchar(10) NULL, CONSTRAINT PK_p PRIMARY KEY (id))", QVariant(),
     0},
    {"INSERT INTO p (id) VALUES (1), (2)", QVariant(), 0},
    {"CREATE TABLE c (id int NOT NULL, pid int NOT NULL REFERENCES p (id), note varchar(5) NULL)", QVariant(),
     0},
    {"INSERT INTO c (id, pid) VALUES (1, 1)", QVariant(), 0},
    {"ALTER TABLE c ALTER COLUMN pid int NULL", QVariant(), 0},
    {"INSERT INTO c (id, pid) VALUES (2, 9)", QVariant(), 547},
    {"ALTER TABLE c ADD n int IDENTITY", QVariant(), 0},
    {"INSERT INTO c (id, pid) VALUES (3, 9)", QVariant(), 547},
    {"ALTER TABLE p ADD rid int IDENTITY", QVariant(), 0},
    {"DELETE FROM p WHERE id = 1", QVariant(), 547},
    {"ALTER TABLE p ALTER COLUMN code varchar(20) NULL", QVariant(), 0},
    {"DELETE FROM p WHERE id = 1", QVariant(), 547},
    {"ALTER TABLE c DROP COLUMN note", QVariant(), 0},
    {"INSERT INTO c (id, pid) VALUES (4, 9)", QVariant(), 547},
    {"EXEC sp_rename 'p', 'p2'", QVariant(), 0},
    {"INSERT INTO c (id, pid) VALUES (5, 9)", QVariant(), 547},
    {"INSERT INTO c (id, pid) VALUES (5, 2)", QVariant(), 0},
    {"EXEC sp_rename 'c.pid', 'parent', 'COLUMN'", QVariant(), 0},
    {"INSERT INTO c (id, parent) VALUES (6, 9)", QVariant(), 547},
    {"DELETE FROM p2 WHERE id = 2", QVariant(), 547},
    {"SELECT COUNT(*) FROM sys.foreign_keys WHERE referenced_object_id = OBJECT_ID('p2')", 1},
    {"DROP TABLE p2", QVariant(), 3726},
    {"DROP TABLE c", QVariant(), 0},
    {"DELETE FROM p2 WHERE id = 2", QVariant(), 0},
    {"DROP TABLE p2", QVariant(), 0},
};

// Checked the same way, under its own label, with Order::Script since each rename relies on the
// names the earlier rows left.
const bool kKeptRespelled =
    answertables::spellingsHold({"ForeignKeysTest.kKept", kKept, {}, answertables::Order::Script});

} // namespace

// Worked case from kEnforced: after pc row 1 becomes 10 and row 2 is deleted, pc holds 10 and 3.
// Deleting 3 would set cf's rows to their default 3, which that same delete removes, so it fails
// with 547 and pc keeps 2 rows.
TEST_F(ForeignKeysTest, RowsAreCheckedAndActionsTakenAsSqlServerDoes)
{
    // Other rows of kEnforced: 'X ' matches 'x' because the text part of FK_cm compares as the
    // collation does, and emp's row (3, 3) passes because it references itself.
    runAnswers(kEnforced);
}

// Both kinds of constraint follow the same rule: disabling makes them untrusted, and only WITH
// CHECK over rows that all pass makes them trusted again.
TEST_F(ForeignKeysTest, NoCheckDisablesAndWithCheckTrustsAgain)
{
    // CK_k's definition reads ([v]>(0)) before and after the switch, so turning it off and on
    // keeps its text.
    runAnswers(kSwitched);
}

// Keys survive a column altered to NULL, IDENTITY columns added on either side, a widened column,
// a dropped column and renames of the table and of the key's column.
TEST_F(ForeignKeysTest, RebuildsRenamesAndDropsKeepEnforcement)
{
    // The last rows show DROP TABLE p2 refused with 3726 while c still references it, and allowed
    // once c is gone.
    runAnswers(kKept);
}

// The messages name the statement kind, the constraint and the other side's table and column.
TEST_F(ForeignKeysTest, ConflictsAreWordedAsSqlServerWordsThem)
{
    // p has row 1 and c's row 1 references it; every failure below runs against this state.
    ok(QStringLiteral("CREATE TABLE p (id int NOT NULL PRIMARY KEY)"));
    ok(QStringLiteral("INSERT INTO p (id) VALUES (1)"));
    ok(QStringLiteral("CREATE TABLE c (id int NOT NULL, pid int NULL CONSTRAINT FK_c REFERENCES p (id))"));
    ok(QStringLiteral("INSERT INTO c (id, pid) VALUES (1, 1)"));
    // An INSERT with no parent row 5 is a FOREIGN KEY conflict, so the message names the
    // referenced table dbo.p and its column id.
    EXPECT_EQ(
        failure(QStringLiteral("INSERT INTO c (id, pid) VALUES (2, 5)")),
        "The INSERT statement conflicted with the FOREIGN KEY constraint \"FK_c\". The conflict occurred in "
        "database \"EMPRESA\", table \"dbo.p\", column 'id'.");
    // An UPDATE that moves a child onto a missing parent is worded like the INSERT, apart from the
    // statement kind.
    EXPECT_EQ(
        failure(QStringLiteral("UPDATE c SET pid = 5")),
        "The UPDATE statement conflicted with the FOREIGN KEY constraint \"FK_c\". The conflict occurred in "
        "database \"EMPRESA\", table \"dbo.p\", column 'id'.");
    // A DELETE from the parent is a REFERENCE conflict and names the referencing side, dbo.c and
    // its column pid, rather than p.
    EXPECT_EQ(
        failure(QStringLiteral("DELETE FROM p")),
        "The DELETE statement conflicted with the REFERENCE constraint \"FK_c\". The conflict occurred in "
        "database \"EMPRESA\", table \"dbo.c\", column 'pid'.");
    // With FK_c disabled the orphan (2, 5) goes in, which leaves a broken row for the check below
    // to find.
    ok(QStringLiteral("ALTER TABLE c NOCHECK CONSTRAINT FK_c"));
    ok(QStringLiteral("INSERT INTO c (id, pid) VALUES (2, 5)"));
    // Re-trusting the key finds row (2, 5), and the conflict is reported as an ALTER TABLE
    // statement against the referenced table.
    EXPECT_EQ(failure(QStringLiteral("ALTER TABLE c WITH CHECK CHECK CONSTRAINT FK_c")),
              "The ALTER TABLE statement conflicted with the FOREIGN KEY constraint \"FK_c\". The conflict "
              "occurred "
              "in database \"EMPRESA\", table \"dbo.p\", column 'id'.");
    // c still holds FK_c to p, so dropping p is refused with a message that names only the object.
    EXPECT_EQ(failure(QStringLiteral("DROP TABLE p")),
              "Could not drop object 'dbo.p' because it is referenced by a FOREIGN KEY constraint.");
}

// A file an earlier build wrote kept its keys unenforced: at its open each is enforced, trusted only when no
// row breaks it.
TEST_F(ForeignKeysTest, AnEarlierBuildsKeysAreEnforcedAtOpen)
{
    // The script writes a file with user_version 3 and rows made outside the layer: c's row
    // references p's row 1, while o's row references 7, which p lacks.
    openEarlierFile(QStringLiteral("VIEJA"),
                    "CREATE TABLE p (id int NOT NULL PRIMARY KEY);"
                    "CREATE TABLE c (id int NOT NULL, pid int NULL CONSTRAINT FK_c REFERENCES p (id));"
                    "CREATE TABLE o (id int NOT NULL, pid int NULL CONSTRAINT FK_o REFERENCES p (id));"
                    "INSERT INTO p VALUES (1); INSERT INTO c VALUES (1, 1); INSERT INTO o VALUES (1, 7);"
                    "PRAGMA user_version = 3;");
    // At open, FK_c is trusted because its one row finds p's row 1. FK_o is enabled but untrusted
    // because of the row with 7, and that row is kept.
    const ServerAnswer answers[] = {
        {"SELECT is_not_trusted FROM sys.foreign_keys WHERE name = 'FK_c'", 0},
        {"SELECT is_not_trusted FROM sys.foreign_keys WHERE name = 'FK_o'", 1},
        {"SELECT is_disabled FROM sys.foreign_keys WHERE name = 'FK_o'", 0},
        {"SELECT COUNT(*) FROM o", 1},
    };
    // Each query runs and is compared with the value paired with it.
    expectAnswers(answers);
    // Both keys now refuse new rows without a parent: p has no row 8.
    EXPECT_EQ(native(QStringLiteral("INSERT INTO c (id, pid) VALUES (2, 8)")), 547);
    EXPECT_EQ(native(QStringLiteral("INSERT INTO o (id, pid) VALUES (2, 8)")), 547);
    // c's row 1 still references p's row 1, so emptying p is refused.
    EXPECT_EQ(native(QStringLiteral("DELETE FROM p")), 547);
}
