// Statement boundaries without semicolons, as SQL Server reads a batch: every form of ALTER TABLE followed by
// every other and by the CREATE and DROP statements of upgrade scripts, on one line, on the next, and after
// ';'.

#include "Fixture.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

// A statement from an upgrade script, paired with a query that checks it against the schema
// makeSchema builds. Forms whose effect cannot be read from the catalog use "SELECT 1", so for
// them only the batch's success is tested.
struct Form {
    const char* name;
    const char* text;
    const char* applied; // a query that answers 1 once the statement ran
};

// Every form works on table u as makeSchema leaves it. The COL_LENGTH checks use byte sizes: int
// is 4, datetime is 8, nvarchar(10) is 20 (two bytes per character) and nvarchar(max) is -1.
const Form kAlterForms[] = {
    {"add_column", "ALTER TABLE u ADD a1 int NULL", "SELECT CASE WHEN COL_LENGTH('u', 'a1') = 4 THEN 1 END"},
    {"add_columns", "ALTER TABLE u ADD a2 int NULL, a3 nvarchar(10) NULL",
     "SELECT CASE WHEN COL_LENGTH('u', 'a3') = 20 THEN 1 END"},
    {"add_default_column", "ALTER TABLE u ADD a4 datetime NOT NULL DEFAULT getdate()",
     "SELECT CASE WHEN COL_LENGTH('u', 'a4') = 8 THEN 1 END"},
    {"drop_column", "ALTER TABLE u DROP COLUMN y",
     "SELECT CASE WHEN COL_LENGTH('u', 'y') IS NULL THEN 1 END"},
    {"alter_column", "ALTER TABLE u ALTER COLUMN z nvarchar(max) NULL",
     "SELECT CASE WHEN COL_LENGTH('u', 'z') = -1 THEN 1 END"},
    {"alter_column_not_null", "ALTER TABLE u ALTER COLUMN v int NOT NULL",
     "SELECT 1 - COLUMNPROPERTY(OBJECT_ID('u'), 'v', 'AllowsNull')"},
    {"add_unique", "ALTER TABLE u ADD CONSTRAINT AK_u_k UNIQUE (k)",
     "SELECT OBJECTPROPERTY(OBJECT_ID('AK_u_k'), 'IsUniqueCnst')"},
    {"add_primary_key", "ALTER TABLE u ADD CONSTRAINT PK_u PRIMARY KEY CLUSTERED (id)",
     "SELECT OBJECTPROPERTY(OBJECT_ID('PK_u'), 'IsPrimaryKey')"},
    {"add_default", "ALTER TABLE u ADD CONSTRAINT DF_u_x DEFAULT 0 FOR x",
     "SELECT OBJECTPROPERTY(OBJECT_ID('DF_u_x'), 'IsDefaultCnst')"},
    {"add_check", "ALTER TABLE u ADD CONSTRAINT CK_u_x CHECK (x >= 0)",
     "SELECT OBJECTPROPERTY(OBJECT_ID('CK_u_x'), 'IsCheckCnst')"},
    {"add_foreign_key", "ALTER TABLE u WITH CHECK ADD CONSTRAINT FK_u_p FOREIGN KEY (k) REFERENCES p (pid)",
     "SELECT OBJECTPROPERTY(OBJECT_ID('FK_u_p'), 'IsForeignKey')"},
    {"drop_constraint", "ALTER TABLE u DROP CONSTRAINT DF_u_w",
     "SELECT CASE WHEN OBJECT_ID('DF_u_w') IS NULL THEN 1 END"},
    {"nocheck_constraint", "ALTER TABLE u NOCHECK CONSTRAINT CK_u_id", "SELECT 1"},
    {"check_constraint", "ALTER TABLE u WITH CHECK CHECK CONSTRAINT ALL", "SELECT 1"},
    {"lock_escalation", "ALTER TABLE u SET (LOCK_ESCALATION = TABLE)", "SELECT 1"},
    {"disable_triggers_database_dot_dot", "ALTER TABLE EMPRESA..u DISABLE TRIGGER ALL", "SELECT 1"},
};

// These forms only ever come second. Each creates or drops an object made by makeSchema. For
// insert, p starts with one row, so COUNT(*) - 1 gives 1 once pid 2 is in.
const Form kOtherForms[] = {
    {"create_table", "CREATE TABLE n1 (a int)",
     "SELECT CASE WHEN OBJECT_ID('n1', 'U') IS NOT NULL THEN 1 END"},
    {"create_index", "CREATE INDEX IX_u_x ON u (x)",
     "SELECT COUNT(*) FROM sys.indexes WHERE name = 'IX_u_x' AND object_id = OBJECT_ID('u')"},
    {"create_statistics", "CREATE STATISTICS ST_u_x ON u (x)", "SELECT 1"},
    {"drop_procedure", "DROP PROCEDURE pr", "SELECT CASE WHEN OBJECT_ID('pr') IS NULL THEN 1 END"},
    {"drop_trigger", "DROP TRIGGER tr", "SELECT CASE WHEN OBJECT_ID('tr') IS NULL THEN 1 END"},
    {"drop_function", "DROP FUNCTION fn", "SELECT CASE WHEN OBJECT_ID('fn') IS NULL THEN 1 END"},
    {"drop_view", "DROP VIEW vw", "SELECT CASE WHEN OBJECT_ID('vw') IS NULL THEN 1 END"},
    {"drop_table", "DROP TABLE old_t", "SELECT CASE WHEN OBJECT_ID('old_t') IS NULL THEN 1 END"},
    {"drop_index", "DROP INDEX u.IX_u_v",
     "SELECT CASE WHEN COUNT(*) = 0 THEN 1 END FROM sysindexes WHERE name = 'IX_u_v'"},
    {"update", "UPDATE p SET pid = pid", "SELECT 1"},
    {"insert", "INSERT INTO p (pid) VALUES (2)", "SELECT COUNT(*) - 1 FROM p"},
};

// One parameter: the ALTER form written first, and the text placed between it and the statement
// that follows.
struct FirstForm {
    const Form* form;
    const char* separator;
    const char* separatorName;
};

// googletest calls this to show the parameter as "form/separator" in failure output, rather than
// as raw bytes.
void PrintTo(const FirstForm& f, std::ostream* os)
{
    *os << f.form->name << '/' << f.separatorName;
}

// 3 separators × 16 ALTER forms gives 48 parameters, each running 15 + 11 = 26 pairs. The pointers
// refer to the static arrays, so they stay valid for the whole run.
std::vector<FirstForm> firstForms()
{
    std::vector<FirstForm> out;
    const std::pair<const char*, const char*> separators[] = {
        {" ", "same_line"}, {"\n", "next_line"}, {";\n", "semicolon"}};
    for (const auto& [sep, sepName] : separators)
        for (const Form& a : kAlterForms)
            out.push_back({&a, sep, sepName});
    return out;
}

class StatementBoundaries : public DialectTest, public ::testing::WithParamInterface<FirstForm> {
protected:
    void SetUp() override
    {
        DialectTest::SetUp();
        // hundreds of small schema changes: the file need not reach the disk after each
        QSqlQuery(QSqlDatabase::database(connection_)).exec(QStringLiteral("PRAGMA synchronous = OFF"));
    }

    // Each pair must start from the same schema, so this drops what the last pair may have left
    // and builds it again. vw is dropped before u because it selects from u, and tr goes with
    // old_t.
    void makeSchema()
    {
        ok("IF OBJECT_ID('vw') IS NOT NULL DROP VIEW vw\nIF OBJECT_ID('u') IS NOT NULL DROP TABLE u\n"
           "IF OBJECT_ID('p') IS NOT NULL DROP TABLE p\nIF OBJECT_ID('old_t') IS NOT NULL DROP TABLE old_t\n"
           "IF OBJECT_ID('n1') IS NOT NULL DROP TABLE n1\nIF OBJECT_ID('pr') IS NOT NULL DROP PROCEDURE pr\n"
           "IF OBJECT_ID('fn') IS NOT NULL DROP FUNCTION fn");
        // u's columns are the targets of the forms: z is ntext for alter_column, v carries IX_u_v
        // for drop_index, and w carries DF_u_w for drop_constraint. p holds pid 1 for the foreign
        // key and the insert.
        ok("CREATE TABLE p (pid int NOT NULL PRIMARY KEY)\nINSERT INTO p VALUES (1)\n"
           "CREATE TABLE u (id int NOT NULL, k int NULL, x int NULL, y int NULL, z ntext NULL, v int NULL, "
           "w int NULL CONSTRAINT DF_u_w DEFAULT 1, CONSTRAINT CK_u_id CHECK (id >= 0))\n"
           "CREATE INDEX IX_u_v ON u (v)\nCREATE TABLE old_t (a int)");
        // SQL Server requires CREATE VIEW, PROCEDURE, FUNCTION and TRIGGER to be the first
        // statement of their batch, so each gets its own ok call.
        ok("CREATE VIEW vw AS SELECT id FROM u");
        ok("CREATE PROCEDURE pr AS SELECT 1");
        ok("CREATE FUNCTION fn (@a int) RETURNS int AS BEGIN RETURN @a END");
        ok("CREATE TRIGGER tr ON old_t FOR DELETE AS DELETE FROM old_t WHERE 1 = 0");
    }

    // The schema is rebuilt for each pair because the first form changes it, and drop_column, for
    // example, could not drop y a second time.
    void runPair(const Form& first, const Form& second, const char* separator)
    {
        const QString batch =
            QString::fromUtf8(first.text) + QString::fromUtf8(separator) + QString::fromUtf8(second.text);
        SCOPED_TRACE(batch.toStdString());
        makeSchema();
        ok(batch);
        // If the first statement had absorbed the second into its own syntax, second.applied would
        // not give 1.
        EXPECT_EQ(scalar(QString::fromUtf8(first.applied)).toInt(), 1);
        EXPECT_EQ(scalar(QString::fromUtf8(second.applied)).toInt(), 1);
    }
};

TEST_P(StatementBoundaries, EveryFollowingStatementRuns)
{
    const FirstForm& f = GetParam();
    // A form is not paired with itself, because running it twice would fail, for example on a
    // column that already exists.
    for (const Form& b : kAlterForms)
        if (&b != f.form)
            runPair(*f.form, b, f.separator);
    for (const Form& b : kOtherForms)
        runPair(*f.form, b, f.separator);
}

// The names, such as "add_column_same_line", come from form names made only of letters and
// underscores, as googletest requires.
INSTANTIATE_TEST_SUITE_P(EveryForm, StatementBoundaries, ::testing::ValuesIn(firstForms()),
                         [](const ::testing::TestParamInfo<FirstForm>& info) {
                             return std::string(info.param.form->name) + "_" + info.param.separatorName;
                         });

// An ALTER form followed by a word that cannot start any statement.
struct Undelimited {
    const char* name;
    const char* text;
};

const Undelimited kUndelimited[] = {
    {"after_unique_columns", "ALTER TABLE u ADD CONSTRAINT AK_u_k UNIQUE (k) garbage"},
    {"after_default_column", "ALTER TABLE u ADD CONSTRAINT DF_u_x DEFAULT 0 FOR x garbage"},
    {"after_dropped_constraint", "ALTER TABLE u DROP CONSTRAINT DF_u_w garbage"},
    {"after_dropped_column", "ALTER TABLE u DROP COLUMN y garbage"},
    {"after_checked_constraint", "ALTER TABLE u NOCHECK CONSTRAINT CK_u_id garbage"},
};

void PrintTo(const Undelimited& u, std::ostream* os)
{
    *os << u.name;
}

class UndelimitedStatement : public DialectTest, public ::testing::WithParamInterface<Undelimited> {};

// What the reader cannot place is a syntax error of the batch, never a statement run in part with the rest
// dropped.
TEST_P(UndelimitedStatement, IsASyntaxErrorNotAPartialRun)
{
    // Same as makeSchema's u without z and v, which none of these forms touch.
    ok("CREATE TABLE u (id int NOT NULL, k int NULL, x int NULL, y int NULL, w int NULL CONSTRAINT DF_u_w "
       "DEFAULT 1, "
       "CONSTRAINT CK_u_id CHECK (id >= 0))");
    // 102 is SQL Server's "Incorrect syntax" error, raised for the whole batch.
    EXPECT_EQ(
        native(QString::fromUtf8(GetParam().text) + QStringLiteral("\nALTER TABLE u ADD after_it int NULL")),
        102);
    // Neither the trailing ALTER nor the form ran: after_it and AK_u_k are absent, DF_u_w and
    // CK_u_id still exist (count 2), and y is still a 4-byte int.
    EXPECT_TRUE(scalar("SELECT COL_LENGTH('u', 'after_it')").isNull());
    EXPECT_TRUE(scalar("SELECT OBJECT_ID('AK_u_k')").isNull());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sysobjects WHERE name IN ('DF_u_w', 'CK_u_id')").toInt(), 2);
    EXPECT_EQ(scalar("SELECT COL_LENGTH('u', 'y')").toInt(), 4);
}

// Each case is named after its form.
INSTANTIATE_TEST_SUITE_P(Forms, UndelimitedStatement, ::testing::ValuesIn(kUndelimited),
                         [](const ::testing::TestParamInfo<Undelimited>& info) { return info.param.name; });

} // namespace
