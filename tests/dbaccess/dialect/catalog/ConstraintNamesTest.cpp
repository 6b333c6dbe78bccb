// The names SQL Server gives constraints written without one: the kind, the table's and the column's names
// cut to share 14 characters (a foreign key's 13), and a number of the constraint's own that stays while it
// lives, whatever happens to the others.

#include "Fixture.h"

namespace {

class ConstraintNamesTest : public DialectTest {
public:
    using Answer = ServerAnswer;
};

const ConstraintNamesTest::Answer kConstraintNameAnswers[] = {
    {"CREATE TABLE jugador (Id int NOT NULL, partidas int NOT NULL DEFAULT 0)", {}, 0},
    {"SELECT LEFT(name, 20) + '|' + CAST(LEN(name) AS varchar(5)) FROM sys.default_constraints WHERE "
     "parent_object_id=OBJECT_ID(N'jugador')",
     "DF__jugador__partida|30"},
    {"CREATE TABLE [dbo].[Item]([Id] [int] NOT NULL,[InstitutionId] [int] NULL DEFAULT ((1)))", {}, 0},
    {"SELECT LEFT(name, 22) FROM sys.default_constraints WHERE parent_object_id=OBJECT_ID('dbo.Item')",
     "DF__Item__Institutio__"},
    {"create table ProjectAmendment (Id uniqueidentifier not null default newid(), Amount money)", {}, 0},
    {"SELECT LEFT(name, 22) FROM sys.default_constraints WHERE "
     "parent_object_id=OBJECT_ID('ProjectAmendment')",
     "DF__ProjectAmend__Id__"},
    {"CREATE TABLE Entry (Id int NOT NULL)", {}, 0},
    {"ALTER TABLE Entry ADD IsDiscussion bit NOT NULL DEFAULT (0)", {}, 0},
    {"SELECT COUNT(*) FROM sys.default_constraints WHERE name LIKE 'DF__Entry__IsDiscuss%'", 1},
    {"SELECT COUNT(*) FROM sys.objects WHERE type='D' AND name LIKE 'DF[_][_]Entry[_][_]IsDiscuss[_][_]%'",
     1},
    // check and foreign key, of a column and of the table; keys added later
    {"CREATE TABLE Projects10 (Id int NOT NULL PRIMARY KEY, Qty int CHECK (Qty>0), Parent int REFERENCES "
     "Projects10(Id), Owner int, CHECK (Qty<100), FOREIGN KEY (Owner) REFERENCES Projects10 (Id))",
     {},
     0},
    {"SELECT LEFT(name, 21) FROM sys.check_constraints WHERE parent_object_id=OBJECT_ID('Projects10') AND "
     "parent_column_id>0",
     "CK__Projects10__Qty__"},
    {"SELECT LEFT(name, 16) + '|' + CAST(LEN(name) AS varchar(5)) FROM sys.check_constraints WHERE "
     "parent_object_id=OBJECT_ID('Projects10') AND parent_column_id=0",
     "CK__Projects10__|24"},
    {"SELECT MIN(LEFT(name, 21)) FROM sys.foreign_keys WHERE parent_object_id=OBJECT_ID('Projects10')",
     "FK__Projects__Owner__"},
    {"SELECT MAX(LEFT(name, 21)) FROM sys.foreign_keys WHERE parent_object_id=OBJECT_ID('Projects10')",
     "FK__Projects__Paren__"},
    {"CREATE TABLE Items10 (Id int NOT NULL, Code varchar(10) NULL)", {}, 0},
    {"ALTER TABLE Items10 ADD PRIMARY KEY (Id)", {}, 0},
    {"ALTER TABLE Items10 ADD UNIQUE (Code)", {}, 0},
    {"SELECT LEFT(name, 13) + '|' + CAST(LEN(name) AS varchar(5)) FROM sys.key_constraints WHERE "
     "parent_object_id=OBJECT_ID('Items10') AND type='PK'",
     "PK__Items10__|29"},
    {"SELECT LEFT(name, 13) + '|' + CAST(LEN(name) AS varchar(5)) FROM sys.key_constraints WHERE "
     "parent_object_id=OBJECT_ID('Items10') AND type='UQ'",
     "UQ__Items10__|29"},
    // a drop leaves the other defaults' names as they were
    {"CREATE TABLE Categoria (Id int NOT NULL, Nombre varchar(20) DEFAULT '', IsActive bit DEFAULT 1)",
     {},
     0},
    {"DECLARE @keep sysname=(SELECT name FROM sys.default_constraints WHERE parent_object_id=OBJECT_ID("
     "'Categoria') AND parent_column_id=3)\nDECLARE @gone sysname=(SELECT name FROM sys.default_constraints "
     "WHERE parent_object_id=OBJECT_ID('Categoria') AND parent_column_id=2)\nEXEC('ALTER TABLE Categoria "
     "DROP "
     "CONSTRAINT '+@gone)\nSELECT CASE WHEN EXISTS(SELECT 1 FROM sys.default_constraints WHERE name=@keep "
     "AND "
     "name LIKE 'DF__Categoria__IsAct__%') THEN 'kept' ELSE 'renamed' END",
     "kept"},
    // an upgrade drops each default of a table in turn, then the columns
    {"CREATE TABLE t10 (Id int NOT NULL, a int NOT NULL DEFAULT 1, b int NOT NULL DEFAULT 2, c varchar(5) "
     "NOT "
     "NULL DEFAULT 'x', d int NULL)",
     {},
     0},
    {"DECLARE @nm sysname\nDECLARE c CURSOR FOR SELECT name FROM sys.default_constraints WHERE "
     "parent_object_id = OBJECT_ID('t10')\nOPEN c\nFETCH NEXT FROM c INTO @nm\nWHILE @@FETCH_STATUS = "
     "0\nBEGIN\n"
     "  EXEC('alter table t10 drop constraint ' + @nm)\n  FETCH NEXT FROM c INTO @nm\nEND\nCLOSE c\n"
     "DEALLOCATE c",
     {},
     0},
    {"SELECT COUNT(*) FROM sys.default_constraints WHERE parent_object_id=OBJECT_ID('t10')", 0},
    {"ALTER TABLE t10 DROP COLUMN a, b, c", {}, 0},
    {"SELECT COUNT(*) FROM sys.columns WHERE object_id=OBJECT_ID('t10')", 2},
};

TEST_F(ConstraintNamesTest, UnnamedConstraintsTakeSqlServersNames)
{
    for (const ServerAnswer& c : kConstraintNameAnswers) {
        if (c.answer.isValid()) {
            expectAnswers(std::span(&c, 1));
        } else {
            const auto r = tsql_->execute(QString::fromUtf8(c.tsql));
            EXPECT_EQ(r.ok ? 0 : r.error.native, c.native)
                << c.tsql << " -> " << r.error.description.toStdString();
        }
    }
}

TEST_F(ConstraintNamesTest, AnUnnamedConstraintKeepsItsNameAcrossDropsAndReopening)
{
    ok("CREATE TABLE Entry2 (Id int NOT NULL PRIMARY KEY, a int DEFAULT 1, b int DEFAULT 2 CHECK (b>0), "
       "c int DEFAULT 3, CHECK (a<>b))");
    const char* names =
        "SELECT name FROM sys.objects WHERE parent_object_id=OBJECT_ID('Entry2') AND name NOT "
        "LIKE 'DF__Entry2__a__%' ORDER BY name";
    const QString before = column(QString::fromUtf8(names));
    const QString dropped =
        scalar("SELECT name FROM sys.default_constraints WHERE name LIKE 'DF__Entry2__a__%'").toString();
    ASSERT_FALSE(dropped.isEmpty());
    ok(QStringLiteral("ALTER TABLE Entry2 DROP CONSTRAINT [%1]").arg(dropped));
    EXPECT_EQ(column(QString::fromUtf8(names)), before);
    close();
    open(QStringLiteral("EMPRESA"));
    EXPECT_EQ(column(QString::fromUtf8(names)), before);
    EXPECT_EQ(column(QString::fromUtf8(names)).count(QLatin1Char(',')), 4);
}

} // namespace
