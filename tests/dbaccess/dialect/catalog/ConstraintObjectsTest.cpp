// Constraints as SQL Server's catalogue shows them, and the guards of re-runnable upgrade scripts that read
// them: each guard form for each kind of object, while it exists, after it is dropped and after a rename.

#include "Fixture.h"

namespace {

struct Kind {
    const char* name;
    const char* object; // the constraint's name
    const char* xtype;
    const char* property;  // OBJECTPROPERTY that answers 1 for it
    const char* view;      // the sys view that lists it
    const char* tableType; // INFORMATION_SCHEMA.TABLE_CONSTRAINTS' CONSTRAINT_TYPE, or null for a default
};

const Kind kKinds[] = {
    {"primary_key_in_table", "PK_g", "PK", "IsPrimaryKey", "sys.key_constraints", "PRIMARY KEY"},
    {"unique_in_table", "UQ_g_code", "UQ", "IsUniqueCnst", "sys.key_constraints", "UNIQUE"},
    {"default_in_column", "DF_g_qty", "D", "IsDefaultCnst", "sys.default_constraints", nullptr},
    {"check_in_table", "CK_g_qty", "C", "IsCheckCnst", "sys.check_constraints", "CHECK"},
    {"foreign_key_in_column", "FK_g_parent", "F", "IsForeignKey", "sys.foreign_keys", "FOREIGN KEY"},
    {"unique_added", "AK_g_name", "UQ", "IsUniqueCnst", "sys.key_constraints", "UNIQUE"},
    {"default_added", "DF_g_name", "D", "IsDefaultCnst", "sys.default_constraints", nullptr},
    {"check_added", "CK_g_name", "C", "IsCheckCnst", "sys.check_constraints", "CHECK"},
    {"foreign_key_added", "FK_g_other", "F", "IsForeignKey", "sys.foreign_keys", "FOREIGN KEY"},
    {"primary_key_added", "PK_h", "PK", "IsPrimaryKey", "sys.key_constraints", "PRIMARY KEY"},
};

// The guard forms, with {n} the constraint's name, {x} its type, {p} its property, {v} its view and {t} its
// table.
const char* const kGuards[] = {
    "SELECT CASE WHEN OBJECT_ID('{n}') IS NOT NULL THEN 1 ELSE 0 END",
    "SELECT CASE WHEN OBJECT_ID(N'[dbo].[{n}]') IS NOT NULL THEN 1 ELSE 0 END",
    "SELECT CASE WHEN OBJECT_ID('dbo.{n}', '{x}') IS NOT NULL THEN 1 ELSE 0 END",
    "SELECT CASE WHEN EXISTS (SELECT * FROM sysobjects WHERE name = '{n}' AND xtype = '{x}') THEN 1 ELSE 0 "
    "END",
    "SELECT CASE WHEN EXISTS (SELECT * FROM dbo.sysobjects WHERE id = OBJECT_ID(N'[dbo].[{n}]') AND "
    "OBJECTPROPERTY(id, N'{p}') = 1) THEN 1 ELSE 0 END",
    "SELECT CASE WHEN EXISTS (SELECT * FROM sys.objects WHERE name = '{n}' AND type = '{x}' AND "
    "parent_object_id = "
    "OBJECT_ID('{t}')) THEN 1 ELSE 0 END",
    "SELECT CASE WHEN EXISTS (SELECT * FROM {v} WHERE name = '{n}' AND parent_object_id = "
    "OBJECT_ID(N'dbo.{t}')) "
    "THEN 1 ELSE 0 END",
    "SELECT CASE WHEN EXISTS (SELECT * FROM sys.objects WHERE object_id = OBJECT_ID(N'[dbo].[{n}]') AND "
    "type_desc LIKE '%CONSTRAINT') THEN 1 ELSE 0 END",
};

void PrintTo(const Kind& k, std::ostream* os)
{
    *os << k.name;
}

class ConstraintGuards : public DialectTest, public ::testing::WithParamInterface<Kind> {
protected:
    void SetUp() override
    {
        DialectTest::SetUp();
        ok("CREATE TABLE parent (id int NOT NULL PRIMARY KEY)\n"
           "CREATE TABLE g (id int NOT NULL, code nvarchar(10) NULL, qty int NULL CONSTRAINT DF_g_qty "
           "DEFAULT 0, "
           "parent int NULL CONSTRAINT FK_g_parent FOREIGN KEY REFERENCES parent (id), name nvarchar(20) "
           "NULL, "
           "other int NULL, CONSTRAINT PK_g PRIMARY KEY CLUSTERED (id), CONSTRAINT UQ_g_code UNIQUE (code), "
           "CONSTRAINT CK_g_qty CHECK (qty >= 0))\n"
           "CREATE TABLE h (id int NOT NULL, v int NULL)\n"
           "ALTER TABLE g ADD CONSTRAINT AK_g_name UNIQUE NONCLUSTERED (name)\n"
           "ALTER TABLE g ADD CONSTRAINT DF_g_name DEFAULT ('x') FOR name\n"
           "ALTER TABLE g ADD CONSTRAINT CK_g_name CHECK (name <> '')\n"
           "ALTER TABLE g WITH NOCHECK ADD CONSTRAINT FK_g_other FOREIGN KEY (other) REFERENCES parent (id) "
           "NOT FOR "
           "REPLICATION\n"
           "ALTER TABLE h ADD CONSTRAINT PK_h PRIMARY KEY (id)");
    }

    QString table() const
    {
        return QString::fromUtf8(GetParam().object) == QLatin1String("PK_h") ? "h" : "g";
    }

    // Every guard form's answer, in order.
    std::vector<int> answers(const QString& name)
    {
        const Kind& k = GetParam();
        std::vector<int> out;
        for (const char* guard : kGuards)
            out.push_back(scalar(QString::fromUtf8(guard)
                                     .replace(QLatin1String("{n}"), name)
                                     .replace(QLatin1String("{x}"), QString::fromUtf8(k.xtype))
                                     .replace(QLatin1String("{p}"), QString::fromUtf8(k.property))
                                     .replace(QLatin1String("{v}"), QString::fromUtf8(k.view))
                                     .replace(QLatin1String("{t}"), table()))
                              .toInt());
        if (k.tableType)
            out.push_back(
                scalar(QStringLiteral("SELECT COUNT(*) FROM INFORMATION_SCHEMA.TABLE_CONSTRAINTS WHERE "
                                      "CONSTRAINT_NAME = '%1' AND CONSTRAINT_TYPE = '%2' AND TABLE_NAME = "
                                      "'%3'")
                           .arg(name, QString::fromUtf8(k.tableType), table()))
                    .toInt());
        return out;
    }

    std::vector<int> all(int answer) const
    {
        return std::vector<int>(std::size(kGuards) + (GetParam().tableType ? 1 : 0), answer);
    }
};

TEST_P(ConstraintGuards, SeeTheConstraintWhileItExists)
{
    EXPECT_EQ(answers(QString::fromUtf8(GetParam().object)), all(1));
    EXPECT_EQ(answers(QStringLiteral("NO_SUCH_CONSTRAINT")), all(0));
    // its id leads back to it
    EXPECT_EQ(scalar(QStringLiteral(
                         "SELECT COUNT(*) FROM sysobjects WHERE id = OBJECT_ID('%1') AND name = '%1' AND "
                         "parent_obj = OBJECT_ID('%2')")
                         .arg(QString::fromUtf8(GetParam().object), table()))
                  .toInt(),
              1);
}

TEST_P(ConstraintGuards, MissAfterTheDropAndTheScriptRunsAgain)
{
    const QString name = QString::fromUtf8(GetParam().object);
    const QString drop = QStringLiteral("IF EXISTS (SELECT * FROM sysobjects WHERE id = OBJECT_ID('%1') AND "
                                        "OBJECTPROPERTY(id, '%2') = 1) ALTER TABLE %3 DROP CONSTRAINT %1")
                             .arg(name, QString::fromUtf8(GetParam().property), table());
    ok(drop);
    EXPECT_EQ(answers(name), all(0));
    ok(drop); // the guard skips it now
    EXPECT_EQ(answers(name), all(0));
}

TEST_P(ConstraintGuards, FollowARename)
{
    const QString name = QString::fromUtf8(GetParam().object);
    ok(QStringLiteral("EXEC sp_rename '%1', 'RENAMED_%1', 'OBJECT'").arg(name));
    EXPECT_EQ(answers(name), all(0));
    EXPECT_EQ(answers(QLatin1String("RENAMED_") + name), all(1));
    // and it is dropped by its new name
    ok(QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT RENAMED_%2").arg(table(), name));
    EXPECT_EQ(answers(QLatin1String("RENAMED_") + name), all(0));
}

INSTANTIATE_TEST_SUITE_P(EveryKind, ConstraintGuards, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& info) { return info.param.name; });

TEST_F(DialectTest, UnnamedConstraintsHaveSystemNamesThatDropThem)
{
    ok("CREATE TABLE t (id int NOT NULL PRIMARY KEY, a int NULL DEFAULT 5, b int NULL CHECK (b > 0))");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sys.objects WHERE parent_object_id = OBJECT_ID('t') AND type IN "
                     "('PK', 'D', 'C')")
                  .toInt(),
              3);
    EXPECT_EQ(
        scalar("SELECT is_system_named FROM sys.default_constraints WHERE parent_object_id = OBJECT_ID('t')")
            .toInt(),
        1);
    // the usual way a script drops an unnamed default: find its name, then drop it
    const QString name =
        scalar("SELECT name FROM sys.default_constraints WHERE parent_object_id = OBJECT_ID('t') "
               "AND parent_column_id = COLUMNPROPERTY(OBJECT_ID('t'), 'a', 'ColumnId')")
            .toString();
    ASSERT_TRUE(name.startsWith(QLatin1String("DF__t__a__"))) << name.toStdString();
    EXPECT_EQ(scalar("SELECT cdefault FROM syscolumns WHERE id = OBJECT_ID('t') AND name = 'a'").toLongLong(),
              scalar(QStringLiteral("SELECT OBJECT_ID('%1')").arg(name)).toLongLong());
    ok(QStringLiteral("ALTER TABLE t DROP CONSTRAINT %1").arg(name));
    ok("INSERT INTO t (id) VALUES (1)");
    EXPECT_TRUE(scalar("SELECT a FROM t").isNull());
    EXPECT_EQ(scalar("SELECT cdefault FROM syscolumns WHERE id = OBJECT_ID('t') AND name = 'a'").toInt(), 0);
}

// A result read while the schema changes on the same connection keeps the rows it found (no ORDER BY: the
// rows are read as the result is).
TEST_F(DialectTest, ConstraintRowsReadAcrossASchemaChangeStayTheirs)
{
    ok("CREATE TABLE t (id int NOT NULL, a int NULL, CONSTRAINT CK_t_1 CHECK (a > 1), CONSTRAINT CK_t_2 "
       "CHECK (a > 2), CONSTRAINT CK_t_3 CHECK (a > 3))");
    auto r = tsql_->execute(QStringLiteral("SELECT name FROM sysobjects WHERE xtype = 'C'"));
    ASSERT_TRUE(r.ok && r.rows);
    QStringList names;
    ASSERT_TRUE(r.rows->next());
    names << r.rows->value(0).toString();
    ok("ALTER TABLE t ADD CONSTRAINT CK_t_9 CHECK (a < 100)");
    ok("ALTER TABLE t DROP CONSTRAINT CK_t_2");
    while (r.rows->next())
        names << r.rows->value(0).toString();
    EXPECT_EQ(names.join(QLatin1Char(',')).toStdString(), "CK_t_1,CK_t_2,CK_t_3");
}

TEST_F(DialectTest, AddingAConstraintThatExistsFailsAsOnSqlServer)
{
    ok("CREATE TABLE t (id int NOT NULL, a int NULL, CONSTRAINT PK_t PRIMARY KEY (id))");
    EXPECT_EQ(native("ALTER TABLE t ADD CONSTRAINT PK_t2 PRIMARY KEY (a)"), 1779);
    ok("ALTER TABLE t ADD CONSTRAINT UQ_t_a UNIQUE (a)");
    EXPECT_EQ(native("ALTER TABLE t ADD CONSTRAINT UQ_t_a UNIQUE (a)"), 2714);
    EXPECT_EQ(native("ALTER TABLE t ADD CONSTRAINT PK_t UNIQUE (a)"), 2714);
    ok("ALTER TABLE t ADD CONSTRAINT FK_t_t FOREIGN KEY (a) REFERENCES t (id)");
    EXPECT_EQ(native("ALTER TABLE t ADD CONSTRAINT FK_t_t FOREIGN KEY (a) REFERENCES t (id)"), 2714);
    EXPECT_EQ(native("ALTER TABLE t ADD CONSTRAINT FK_t_t CHECK (a > 0)"), 2714);
    EXPECT_EQ(native("ALTER TABLE t ADD CONSTRAINT UQ_t_a DEFAULT 0 FOR a"), 2714);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sys.foreign_keys WHERE parent_object_id = OBJECT_ID('t')").toInt(),
              1);
    // the re-runnable form adds it once
    const char* guarded =
        "IF NOT EXISTS (SELECT * FROM sys.key_constraints WHERE name = 'UQ_t_b' AND "
        "parent_object_id = OBJECT_ID('t')) ALTER TABLE t ADD CONSTRAINT UQ_t_b UNIQUE (a, id)";
    ok(guarded);
    ok(guarded);
    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM sys.key_constraints WHERE parent_object_id = OBJECT_ID('t')").toInt(),
        3);
}

// A database an earlier build wrote kept its constraints in the table texts and its added keys as plain
// unique indexes: it answers from them as it opens, with nothing written.
TEST_F(DialectTest, StoredDatabasesAnswerForTheirConstraints)
{
    ok("CREATE TABLE t (id int NOT NULL, a int NULL CONSTRAINT DF_t_a DEFAULT 0, CONSTRAINT CK_t_a CHECK (a "
       ">= 0))");
    ok("CREATE UNIQUE INDEX PK_t ON t (id)"); // how an earlier build added a primary key
    ok("CREATE UNIQUE INDEX IX_t_a ON t (a)");
    close();
    open(QStringLiteral("EMPRESA"));
    EXPECT_EQ(scalar("SELECT OBJECTPROPERTY(OBJECT_ID('PK_t'), 'IsPrimaryKey')").toInt(), 1);
    EXPECT_EQ(scalar("SELECT OBJECTPROPERTY(OBJECT_ID('DF_t_a'), 'IsDefaultCnst')").toInt(), 1);
    EXPECT_EQ(scalar("SELECT OBJECTPROPERTY(OBJECT_ID('CK_t_a'), 'IsCheckCnst')").toInt(), 1);
    EXPECT_TRUE(scalar("SELECT OBJECT_ID('IX_t_a')").isNull()); // an index is no object
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sys.indexes WHERE object_id = OBJECT_ID('t')").toInt(), 2);
    ok("ALTER TABLE t DROP CONSTRAINT PK_t");
    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM sys.indexes WHERE object_id = OBJECT_ID('t') AND index_id = 0").toInt(),
        1);
}

TEST_F(DialectTest, OldGuardsReadTheCompatibilityColumns)
{
    ok("CREATE TABLE t (id int NOT NULL, a nvarchar(30) NULL)");
    ok("CREATE VIEW v AS SELECT id FROM t");
    ok("CREATE PROCEDURE p AS SELECT 1");
    ok("CREATE TRIGGER tr ON t FOR INSERT AS SELECT 1");
    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM sysobjects WHERE id = OBJECT_ID('t') AND sysstat & 0xf = 3").toInt(), 1);
    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM sysobjects WHERE id = OBJECT_ID('v') AND sysstat & 0xf = 2").toInt(), 1);
    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM sysobjects WHERE id = OBJECT_ID('p') AND sysstat & 0xf = 4").toInt(), 1);
    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM sysobjects WHERE id = OBJECT_ID('tr') AND sysstat & 0xf = 8").toInt(),
        1);
    EXPECT_EQ(scalar("SELECT uid FROM sysobjects WHERE name = 't' AND type = 'U' AND status >= 0").toInt(),
              1);
    ok("if exists (select * from sysobjects where id = object_id('dbo.t') and sysstat & 0xf = 3) drop table "
       "dbo.t");
    EXPECT_TRUE(scalar("SELECT OBJECT_ID('t')").isNull());
    ok("CREATE TABLE t (id int NOT NULL, a nvarchar(30) NULL)");
    // syscolumns: lengths in bytes, nullability in status as SQL Server keeps them
    EXPECT_EQ(scalar("SELECT length FROM syscolumns WHERE id = OBJECT_ID('t') AND name = 'a'").toInt(), 60);
    EXPECT_EQ(scalar("SELECT status & 8 FROM syscolumns WHERE id = OBJECT_ID('t') AND name = 'a'").toInt(),
              8);
    EXPECT_EQ(scalar("SELECT status & 8 FROM syscolumns WHERE id = OBJECT_ID('t') AND name = 'id'").toInt(),
              0);
}

struct ColumnCase {
    const char* name;
    const char* query;
    QVariant answer; // SQL Server's
};

void PrintTo(const ColumnCase& c, std::ostream* os)
{
    *os << c.name;
}

const ColumnCase kColumnCases[] = {
    {"col_length_nvarchar", "SELECT COL_LENGTH('c', 'nv')", 100},
    {"col_length_varchar", "SELECT COL_LENGTH('dbo.c', 'v')", 20},
    {"col_length_nvarchar_max", "SELECT COL_LENGTH('c', 'nmax')", -1},
    {"col_length_int", "SELECT COL_LENGTH('c', 'i')", 4},
    {"col_length_decimal", "SELECT COL_LENGTH('c', 'd')", 9},
    {"col_length_money", "SELECT COL_LENGTH('c', 'm')", 8},
    {"col_length_datetime", "SELECT COL_LENGTH('c', 'dt')", 8},
    {"col_length_bit", "SELECT COL_LENGTH('c', 'b')", 1},
    {"col_length_char", "SELECT COL_LENGTH('[dbo].[c]', 'ch')", 3},
    {"col_length_ntext", "SELECT COL_LENGTH('c', 'nt')", 16},
    {"col_length_missing_column", "SELECT COL_LENGTH('c', 'nope')", QVariant()},
    {"col_length_missing_table", "SELECT COL_LENGTH('nope', 'i')", QVariant()},
    {"allows_null", "SELECT COLUMNPROPERTY(OBJECT_ID('c'), 'nv', 'AllowsNull')", 1},
    {"not_null", "SELECT COLUMNPROPERTY(OBJECT_ID('c'), 'i', 'AllowsNull')", 0},
    {"precision_of_text", "SELECT COLUMNPROPERTY(OBJECT_ID('c'), 'nv', 'Precision')", 50},
    {"precision_of_decimal", "SELECT COLUMNPROPERTY(OBJECT_ID('c'), 'd', 'Precision')", 18},
    {"scale_of_decimal", "SELECT COLUMNPROPERTY(OBJECT_ID('c'), 'd', 'Scale')", 2},
    {"column_id", "SELECT COLUMNPROPERTY(OBJECT_ID('c'), 'v', 'ColumnId')", 3},
    {"is_identity", "SELECT COLUMNPROPERTY(OBJECT_ID('c'), 'id', 'IsIdentity')", 1},
    {"is_not_identity", "SELECT COLUMNPROPERTY(OBJECT_ID('c'), 'i', 'IsIdentity')", 0},
    {"property_of_missing_column", "SELECT COLUMNPROPERTY(OBJECT_ID('c'), 'nope', 'AllowsNull')", QVariant()},
    {"type_id_int", "SELECT TYPE_ID('int')", 56},
    {"type_id_nvarchar", "SELECT TYPE_ID('nvarchar')", 231},
    {"type_id_sysname", "SELECT TYPE_ID('sysname')", 256},
    {"type_id_unknown", "SELECT TYPE_ID('nosuchtype')", QVariant()},
    {"sys_columns_max_length",
     "SELECT max_length FROM sys.columns WHERE object_id = OBJECT_ID('c') AND name = 'nv'", 100},
    {"sys_columns_nullable",
     "SELECT is_nullable FROM sys.all_columns WHERE object_id = OBJECT_ID('c') AND name = 'i'", 0},
    {"sys_columns_identity",
     "SELECT COUNT(*) FROM sys.columns WHERE object_id = OBJECT_ID('c') AND is_identity = 1 AND name = 'id'",
     1},
    {"sys_columns_type",
     "SELECT system_type_id FROM sys.columns WHERE object_id = OBJECT_ID('c') AND name = 'dt'", 61},
    {"sys_columns_default",
     "SELECT COUNT(*) FROM sys.columns c JOIN sys.default_constraints d ON d.object_id = c.default_object_id "
     "WHERE "
     "c.object_id = OBJECT_ID('c') AND c.name = 'i' AND d.definition = '((0))'",
     1},
    {"sys_columns_order", "SELECT column_id FROM sys.columns WHERE object_id = OBJECT_ID('c') AND name = 'i'",
     5},
    {"default_definition_call",
     "SELECT definition FROM sys.default_constraints WHERE parent_object_id = OBJECT_ID('c') AND "
     "parent_column_id = "
     "COLUMNPROPERTY(OBJECT_ID('c'), 'v', 'ColumnId')",
     "('a')"},
    {"check_definition", "SELECT definition FROM sys.check_constraints WHERE name = 'CK_c_i'", "([i]>=(0))"},
    {"foreign_key_referenced",
     "SELECT COUNT(*) FROM sys.foreign_keys WHERE parent_object_id = OBJECT_ID('c') AND referenced_object_id "
     "= "
     "OBJECT_ID('r')",
     1},
    {"index_of_primary_key",
     "SELECT is_primary_key FROM sys.indexes WHERE object_id = OBJECT_ID('r') AND index_id = 1", 1},
    {"plain_index", "SELECT is_unique FROM sys.indexes WHERE name = 'IX_c_nv' AND object_id = OBJECT_ID('c')",
     0},
    {"heap_without_key",
     "SELECT type_desc FROM sys.indexes WHERE object_id = OBJECT_ID('c') AND index_id = 0", "HEAP"},
    {"table_constraints", "SELECT COUNT(*) FROM INFORMATION_SCHEMA.TABLE_CONSTRAINTS WHERE TABLE_NAME = 'c'",
     2},
};

class CatalogueAnswers : public DialectTest, public ::testing::WithParamInterface<ColumnCase> {};

TEST_P(CatalogueAnswers, AreSqlServers)
{
    ok("CREATE TABLE r (rid int NOT NULL CONSTRAINT PK_r PRIMARY KEY)\n"
       "CREATE TABLE c (id int IDENTITY(1,1) NOT NULL, nv nvarchar(50) NULL, v varchar(20) NULL DEFAULT 'a', "
       "nmax nvarchar(max) NULL, i int NOT NULL CONSTRAINT DF_c_i DEFAULT 0, d decimal(18,2) NULL, m money "
       "NULL, "
       "dt datetime NULL, b bit NULL, ch char(3) NULL, nt ntext NULL, rid int NULL, "
       "CONSTRAINT CK_c_i CHECK ([i]>=(0)), CONSTRAINT FK_c_r FOREIGN KEY (rid) REFERENCES r (rid))\n"
       "CREATE INDEX IX_c_nv ON c (nv)");
    const QVariant answer = scalar(QString::fromUtf8(GetParam().query));
    if (GetParam().answer.isNull())
        EXPECT_TRUE(answer.isNull()) << answer.toString().toStdString();
    else
        EXPECT_EQ(answer.toString(), GetParam().answer.toString());
}

INSTANTIATE_TEST_SUITE_P(Cases, CatalogueAnswers, ::testing::ValuesIn(kColumnCases),
                         [](const ::testing::TestParamInfo<ColumnCase>& info) { return info.param.name; });

TEST_F(DialectTest, ColumnLengthGuardAddsTheColumnOnce)
{
    ok("CREATE TABLE t (id int NOT NULL)");
    const char* guarded = "IF COL_LENGTH('dbo.t', 'c') IS NULL ALTER TABLE dbo.t ADD c nvarchar(10) NULL";
    ok(guarded);
    ok(guarded);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sys.columns WHERE object_id = OBJECT_ID('t')").toInt(), 2);
}

} // namespace

namespace {

// DDL forms of vendor scripts that SQL Server takes.
TEST_F(DialectTest, AnAddedColumnWithAComputedDefaultFillsTheRowsWhereSqlServerDoes)
{
    ok("CREATE TABLE t (id int NOT NULL)\nINSERT INTO t VALUES (1)\nINSERT INTO t VALUES (2)");
    // NOT NULL: the rows there get the value; the default is written without parentheses
    ok("ALTER TABLE t ADD creado DateTime NOT NULL Default getdate()");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM t WHERE creado IS NOT NULL AND creado <= getdate()").toInt(), 2);
    // nullable: the rows stay NULL, unless WITH VALUES
    ok("ALTER TABLE t ADD visto datetime NULL DEFAULT (getutcdate())");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM t WHERE visto IS NULL").toInt(), 2);
    ok("ALTER TABLE t ADD tocado datetime NULL CONSTRAINT DF_t_tocado DEFAULT (getdate()) WITH VALUES");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM t WHERE tocado IS NOT NULL").toInt(), 2);
    ok("ALTER TABLE t ADD n int NULL DEFAULT 5 WITH VALUES, m int NULL DEFAULT 6");
    EXPECT_EQ(scalar("SELECT SUM(n) + COUNT(m) FROM t").toInt(), 10);
    // new rows get every default
    ok("INSERT INTO t (id) VALUES (3)");
    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM t WHERE id = 3 AND creado IS NOT NULL AND visto IS NOT NULL AND tocado "
               "IS NOT NULL AND n = 5 AND m = 6")
            .toInt(),
        1);
    EXPECT_EQ(scalar("SELECT definition FROM sys.default_constraints WHERE name = 'DF_t_tocado'").toString(),
              "(getdate())");
}

TEST_F(DialectTest, ForeignKeyFormsOfVendorScriptsMakeTheirKeys)
{
    ok("CREATE TABLE p (id int NOT NULL PRIMARY KEY)");
    ok("CREATE TABLE a (id int NOT NULL, pid int NULL CONSTRAINT FK_a_p FOREIGN KEY REFERENCES p (id), "
       "qid int NULL, CONSTRAINT FK_a_q FOREIGN KEY (qid) REFERENCES p (id) NOT FOR REPLICATION)");
    ok("ALTER TABLE a ADD rid int NULL CONSTRAINT FK_a_r FOREIGN KEY REFERENCES p (id)");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sys.foreign_keys WHERE parent_object_id = OBJECT_ID('a') AND "
                     "referenced_object_id = OBJECT_ID('p')")
                  .toInt(),
              3);
    ok("CREATE STATISTICS st_a ON a (pid) WITH FULLSCAN\nUPDATE STATISTICS a\nALTER TABLE a SET "
       "(LOCK_ESCALATION = "
       "AUTO)");
}

} // namespace

// Each step asks about names before and after a change that edits a table's text where it stands, so a
// look-up that missed a name must see it once the text holds it.
TEST_F(DialectTest, ObjectIdFollowsEachEditOfATableText)
{
    ok("CREATE TABLE [t] (id int NOT NULL, a int NULL)");
    const char* const names[] = {"df_t_b", "CK_T_A", "pk_t", "CK_t_b", "DF_t_b2", "nada"};
    const auto answers = [&] {
        QString out;
        for (const char* n : names) {
            const QVariant id = scalar(QStringLiteral("select object_id('%1')").arg(QLatin1String(n)));
            out += id.isNull() ? QStringLiteral("-")
                               : scalar(QStringLiteral("SELECT xtype FROM sysobjects WHERE id=%1")
                                            .arg(id.toLongLong()))
                                     .toString()
                                     .trimmed();
            out += QLatin1Char(' ');
        }
        return out.trimmed();
    };
    struct Step {
        const char* sql;
        const char* answers; // xtype of each name, "-" for none
    };
    const Step steps[] = {
        {"SELECT 1", "- - - - - -"},
        {"alter table t add b int null constraint DF_t_b default 1", "D - - - - -"},
        {"ALTER TABLE [t] ADD CONSTRAINT CK_t_a CHECK(a>0)", "D C - - - -"},
        {"alter table dbo.t add constraint PK_t primary key (id)", "D C PK - - -"},
        {"BEGIN TRAN\nALTER TABLE t ADD CONSTRAINT CK_t_b CHECK (b<>2)\nROLLBACK", "D C PK - - -"},
        {"ALTER TABLE t /* gone */ DROP CONSTRAINT [CK_t_a]", "D - PK - - -"},
        {"EXEC sp_rename 'DF_t_b', 'DF_t_b2', 'OBJECT'", "- - PK - D -"},
        {"ALTER TABLE t DROP CONSTRAINT pk_t", "- - - - D -"},
    };
    for (const Step& s : steps) {
        ok(QString::fromUtf8(s.sql));
        EXPECT_EQ(answers().toStdString(), std::string(s.answers)) << s.sql;
    }
}

// Names in several tables' texts, while tables come and go and one text changes beside others that do not.
TEST_F(DialectTest, ObjectIdFollowsTablesThatComeAndGo)
{
    const char* const names[] = {"DF_u_a", "df_v_a", "CK_w_a", "DF_u_b"};
    const auto answers = [&] {
        QString out;
        for (const char* n : names) {
            const QVariant id = scalar(QStringLiteral("SELECT OBJECT_ID(N'[dbo].[%1]')").arg(QLatin1String(n)));
            out += id.isNull() ? QStringLiteral("-") : QStringLiteral("+");
        }
        return out;
    };
    struct Step {
        const char* sql;
        const char* answers;
    };
    const Step steps[] = {
        {"create table u (id int not null, a int null constraint DF_u_a default 0)", "+---"},
        {"CREATE TABLE v (id int NOT NULL, a int NULL CONSTRAINT DF_v_a DEFAULT 1)", "++--"},
        {"create table w (id int not null, a int null, constraint CK_w_a check (a>0))", "+++-"},
        {"ALTER TABLE u ADD b int NULL CONSTRAINT DF_u_b DEFAULT 2", "++++"},
        {"ALTER TABLE v ADD c int NULL", "++++"},
        {"DROP TABLE v", "+-++"},
        {"ALTER TABLE u DROP CONSTRAINT DF_u_a", "--++"},
        {"CREATE TABLE v (id int NOT NULL, a int NULL CONSTRAINT DF_v_a DEFAULT 1)", "-+++"},
        {"drop table [w]\nalter table u drop constraint [DF_u_b]", "-+--"},
        {"ALTER TABLE u ADD d int NULL CONSTRAINT DF_u_a DEFAULT 3", "++--"},
    };
    for (const Step& s : steps) {
        ok(QString::fromUtf8(s.sql));
        EXPECT_EQ(answers().toStdString(), std::string(s.answers)) << s.sql;
    }
}

// The names after the word CONSTRAINT in any case and quoting, beside words that only hold it.
TEST_F(DialectTest, ObjectIdFindsConstraintNamesHoweverTheTextWritesThem)
{
    ok("CREATE TABLE x (id int NOT NULL, [myconstraint] int NULL, constraint_b int NULL,\n"
       "  c int NULL CoNsTrAiNt\t[DF_x_Año] DEFAULT 1, d int NULL CONSTRAINT \"DF_x_d\" DEFAULT 2,\n"
       "  CONSTRAINT CK_x_c CHECK (c>0),CONSTRAINT[CK_x_d]CHECK(d>0))");
    const char* const names[] = {"df_x_año", "DF_X_AÑO", "DF_x_d", "ck_x_c", "CK_X_D", "myconstraint", "_b"};
    QString out;
    for (const char* n : names) {
        const QVariant id =
            scalar(QStringLiteral("SELECT OBJECT_ID(N'%1')").arg(QString::fromUtf8(n)));
        out += id.isNull() ? QStringLiteral("-") : QStringLiteral("+");
    }
    EXPECT_EQ(out.toStdString(), "+++++--");
}
