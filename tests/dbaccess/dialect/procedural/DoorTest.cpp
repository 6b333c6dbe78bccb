// Every way a text comes in is through the door: each entry's run is counted by the door under its origin, and
// what runs a module's or a trigger's code takes only what the door let through.

#include "dbaccess/dialect/Fixture.h"
#include "dbaccess/dialect/procedural/Tree.h"

#include <QStringList>

#include <type_traits>

namespace {

using dialect::Admitted;
using dialect::Door;
using dialect::Origin;
using dialect::procedural::Routine;

// Nothing but the door makes an admitted text out of a routine read elsewhere.
static_assert(!std::is_constructible_v<Admitted<Routine>, std::shared_ptr<const Routine>>);
static_assert(!std::is_convertible_v<std::shared_ptr<const Routine>, Admitted<Routine>>);

struct Entry {
    const char* way;
    Origin origin;
    QStringList before; // batches that make what the entry needs
    QString run;        // the batch that brings the text in
    const char* answer; // what the text it brought in did, read back
    quint64 texts = 1;  // how many texts of the origin the run brings in at least (the batch's own among them)
};

QList<Entry> entries()
{
    return {
        {"a batch", Origin::Batch, {}, QStringLiteral("insert into LOG (m) values ('batch')"), "batch"},
        {"EXEC of a text", Origin::Batch, {}, QStringLiteral("EXEC('INSERT LOG (m) VALUES (''exec'')')"), "exec", 2},
        {"sp_executesql, a literal", Origin::DynamicSql, {},
         QStringLiteral("EXEC sp_executesql N'INSERT INTO LOG(m) VALUES(''literal'')'"), "literal"},
        {"sp_executesql, a variable with parameters", Origin::DynamicSql, {},
         QStringLiteral("DECLARE @s nvarchar(200) = N'insert into [LOG] ([m]) values (@p)';\n"
                        "EXEC sp_executesql @s, N'@p varchar(40)', @p = 'parameter'"),
         "parameter"},
        {"sp_executesql, nested", Origin::DynamicSql, {},
         QStringLiteral("exec sp_executesql N'exec sp_executesql N''INSERT INTO LOG (m) VALUES (''''nested'''')'''"),
         "nested", 2},
        {"a procedure's text read from the file", Origin::Routine,
         {QStringLiteral("CREATE PROCEDURE dbo.pLog @m varchar(40) AS\nBEGIN\n  INSERT INTO LOG (m) VALUES (@m)\nEND")},
         QStringLiteral("EXEC dbo.pLog 'procedure'"), "procedure"},
        {"a procedure altered", Origin::Routine,
         {QStringLiteral("CREATE PROCEDURE pAlt AS SELECT 1"),
          QStringLiteral("ALTER PROCEDURE pAlt AS /* altered */ INSERT INTO LOG (m) VALUES ('altered')")},
         QStringLiteral("exec [pAlt]"), "altered"},
        {"a function's text read from the file", Origin::Routine,
         {QStringLiteral("create function dbo.fLog() returns varchar(40) as begin return 'function' end")},
         QStringLiteral("INSERT INTO LOG (m) SELECT dbo.fLog()"), "function"},
        {"a trigger's text read as it fires", Origin::Trigger,
         {QStringLiteral("CREATE TABLE T (a int)"),
          QStringLiteral("CREATE TRIGGER trT ON T AFTER INSERT AS\nBEGIN\n  DECLARE @n int\n  SELECT @n = "
                         "COUNT(*) FROM inserted\n  INSERT INTO LOG (m) VALUES ('trigger ' + CAST(@n AS "
                         "varchar(10)))\nEND")},
         QStringLiteral("INSERT INTO T VALUES (1)"), "trigger 1"},
        // statements the layer writes again as they run, with what it read of the database then
        {"a write through a view", Origin::Rewritten,
         {QStringLiteral("CREATE VIEW dbo.vLog AS\nSELECT m FROM dbo.LOG WHERE m IS NOT NULL")},
         QStringLiteral("insert into [dbo].[vLog] (m) values ('view')"), "view"},
        {"a write through a common table expression of a join's star", Origin::Rewritten,
         {QStringLiteral("CREATE TABLE Z (id int, zona varchar(10))\nCREATE TABLE R (zid int, km int)"),
          QStringLiteral("INSERT Z VALUES (1, 'z')\nINSERT R VALUES (1, 5)")},
         QStringLiteral("WITH j AS (SELECT * FROM Z JOIN R ON R.zid=Z.id)\nUPDATE j SET zona='cte'\n"
                        "INSERT INTO LOG (m) SELECT zona FROM Z"),
         "cte"},
        {"a PIVOT of a table's columns", Origin::Rewritten,
         {QStringLiteral("CREATE TABLE P (g varchar(10), k varchar(10), n int)"),
          QStringLiteral("INSERT INTO P VALUES ('pivot', 'a', 1)")},
         QStringLiteral("INSERT INTO LOG (m) SELECT g FROM P PIVOT (SUM(n) FOR k IN ([a])) AS x"), "pivot"},
        {"a table of an alias type", Origin::Rewritten,
         {QStringLiteral("CREATE TYPE dbo.Texto FROM varchar(40) NOT NULL")},
         QStringLiteral("CREATE TABLE TA (m Texto)\nINSERT INTO TA VALUES ('alias')\nINSERT INTO LOG SELECT m FROM TA"),
         "alias"},
        {"a column of an alias type added", Origin::Rewritten,
         {QStringLiteral("CREATE TABLE TB (a int)"), QStringLiteral("INSERT INTO TB VALUES (1)")},
         QStringLiteral("ALTER TABLE TB ADD m [dbo].[Texto] NULL DEFAULT ('added') WITH VALUES\n"
                        "EXEC('INSERT INTO LOG SELECT m FROM TB')"),
         "added"},
    };
}

class DoorEntries : public DialectTest {
protected:
    void SetUp() override
    {
        DialectTest::SetUp();
        ok(QStringLiteral("CREATE TABLE LOG (m varchar(40) NULL)"));
    }
};

} // namespace

TEST_F(DoorEntries, EachEntrysTextIsCountedByTheDoorUnderItsOrigin)
{
    for (const Entry& e : entries()) {
        for (const QString& b : e.before)
            ok(b);
        ok(QStringLiteral("DELETE FROM LOG"));
        const quint64 before = Door::passes(e.origin);
        ok(e.run);
        EXPECT_GE(Door::passes(e.origin), before + e.texts) << e.way;
        EXPECT_EQ(column(QStringLiteral("SELECT m FROM LOG")), QString::fromUtf8(e.answer)) << e.way;
    }
}

TEST_F(DoorEntries, AModuleAnEarlierFileKeepsIsReadThroughTheDoorWhenCalled)
{
    ok(QStringLiteral("CREATE PROCEDURE pFirst AS SELECT 1"));
    // recorded past the layer, as an earlier build kept it: its text is read when it is first called
    ASSERT_EQ(sqlite3_exec(handle_,
                           "INSERT INTO _tsql_modules (id, name, xtype, definition, reason) VALUES ((SELECT "
                           "COALESCE(MAX(id), 0) + 1 FROM _tsql_modules), 'pKept', 'P', 'CREATE PROCEDURE pKept AS "
                           "INSERT INTO LOG (m) VALUES (''kept'')', NULL)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const quint64 before = Door::passes(Origin::Routine);
    ok(QStringLiteral("EXEC pKept"));
    EXPECT_GT(Door::passes(Origin::Routine), before);
    EXPECT_EQ(column(QStringLiteral("SELECT m FROM LOG")), QStringLiteral("kept"));
}

// A trigger an earlier build only recorded is made at the first open through the door: a body that reaches for
// the engine's own surface is refused with the server's number and stays recorded, as any text would.
TEST_F(DoorEntries, ATriggerAnEarlierFileRecordedIsMadeAtItsOpenOnlyThroughTheDoor)
{
    struct Case {
        const char* body;   // after "CREATE TRIGGER TR_R ON R FOR INSERT AS\n"
        const char* answer; // what the trigger wrote, or "" when it was not made
        const char* listed; // what the open's list of leftovers says of it ("" when made)
    };
    const Case cases[] = {
        {"INSERT INTO AUD (m) SELECT ''made ''+CAST(id AS varchar(10)) FROM inserted", "made 1", ""},
        {"insert AUD select printf(''%s'', id) from inserted", "", "printf"},
        {"INSERT INTO AUD (m) SELECT [sql] FROM sqlite_master", "", "sqlite_master"},
        {"begin\n declare @n int\n select @n=count(*) from inserted\n insert into AUD values (sqlite_version())\nend",
         "", "sqlite_version"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString db = QStringLiteral("VIEJA%1").arg(++n);
        const std::string file =
            std::string("CREATE TABLE _tsql_modules (id INTEGER PRIMARY KEY, name TEXT NOT NULL COLLATE NOCASE "
                        "UNIQUE, xtype TEXT NOT NULL, parent TEXT, definition TEXT, translated TEXT, reason TEXT, "
                        "created TEXT);"
                        "CREATE TABLE R (id int NULL);"
                        "CREATE TABLE AUD (m varchar(40) NULL);"
                        "INSERT INTO _tsql_modules (id, name, xtype, parent, definition, reason) VALUES (1, "
                        "'TR_R', 'TR', 'R', 'CREATE TRIGGER TR_R ON R FOR INSERT AS\n") +
            c.body + "', 'DECLARE is not run in a trigger body');";
        openEarlierFile(db, file.c_str());
        const QString listed = tsql_->upgradeLeftovers().join(u'\n');
        ok(QStringLiteral("INSERT INTO R VALUES (1)"));
        EXPECT_EQ(column(QStringLiteral("SELECT m FROM AUD")), QString::fromUtf8(c.answer)) << c.body;
        if (*c.listed) {
            EXPECT_TRUE(listed.contains(QLatin1String("TR_R")) && listed.contains(QLatin1String(c.listed)))
                << c.body << "\n -> " << listed.toStdString();
            EXPECT_FALSE(listed.contains(QLatin1String("no such")) || listed.contains(QLatin1String("SQLITE_")))
                << listed.toStdString();
        } else {
            EXPECT_TRUE(listed.isEmpty()) << listed.toStdString();
        }
    }
}

// sp_executesql reads its parameters' definitions before its text: malformed ones are 102 beside a text that
// makes a module as beside any other, and the module is not made; well-formed ones leave the module made.
TEST_F(DoorEntries, SpExecutesqlReadsItsDefinitionsBeforeATextThatMakesAModule)
{
    struct Case {
        const char* run;
        int native;         // 0: runs
        const char* object; // the module the text makes
    };
    const Case cases[] = {
        {"EXEC sp_executesql N'CREATE PROCEDURE pBad AS SELECT 1', N'@x int,,'", 102, "pBad"},
        {"exec sp_executesql N'create function dbo.fBad() returns int as begin return 1 end', N'@x'", 102, "fBad"},
        {"EXEC sp_executesql N'CREATE VIEW vBad AS SELECT 1 AS a', N'@a int @b int', @a = 1", 102, "vBad"},
        {"EXEC sp_executesql N'CREATE TRIGGER trBad ON [LOG] AFTER INSERT AS SELECT 1', N'x int'", 102, "trBad"},
        {"DECLARE @s nvarchar(200) = N'CREATE PROCEDURE [pBad2]\n AS\n SELECT 2'\n"
         "EXEC sp_executesql @s, N'@p varchar(10'",
         102, "pBad2"},
        {"EXEC sp_executesql N'CREATE PROCEDURE pGood AS SELECT 1', N'@x int', @x = 1", 0, "pGood"},
        {"EXEC sp_executesql N'CREATE VIEW vGood AS SELECT 1 AS a', N''", 0, "vGood"},
    };
    for (const Case& c : cases) {
        const QString run = QString::fromUtf8(c.run);
        if (c.native)
            EXPECT_EQ(native(run), c.native) << c.run;
        else
            ok(run);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM sys.objects WHERE name = '%1'")
                             .arg(QString::fromUtf8(c.object)))
                      .toInt(),
                  c.native ? 0 : 1)
            << c.run;
    }
}

// Nothing but the door makes a batch's program either.
static_assert(!std::is_constructible_v<dialect::Admitted<dialect::Program>, std::shared_ptr<const dialect::Program>>);
static_assert(!std::is_convertible_v<dialect::Program, dialect::Admitted<dialect::Program>>);

// A long batch, run as it is read, takes each statement through the door: one that reaches the engine's own
// surface gets the answer the batch read whole gets, and none of the batch runs.
TEST_F(DoorEntries, ALongBatchsStatementsEachPassTheDoor)
{
    struct Case {
        const char* last; // after some thousand INSERTs
        int native;       // 0: the batch runs
    };
    const Case cases[] = {
        {"insert into LOG(m) values('fin')", 0},
        {"SELECT printf('%s', 'x')", 195},
        {"insert into [LOG] ([m]) select [sql] from sqlite_master", 208},
        {"INSERT INTO LOG (m) SELECT name FROM _tsql_modules", 208},
        {"SELECT rowid FROM LOG", 207},
    };
    for (const Case& c : cases) {
        ok(QStringLiteral("DELETE FROM LOG"));
        QString batch;
        for (int i = 0; i < 1500; ++i)
            batch += QStringLiteral("INSERT INTO LOG (m) VALUES ('fila %1')\n").arg(i);
        batch += QString::fromUtf8(c.last);
        const quint64 before = Door::passes(Origin::Batch);
        if (c.native) {
            EXPECT_EQ(native(batch), c.native) << c.last;
            EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM LOG")).toInt(), 0) << c.last;
        } else {
            ok(batch);
            EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM LOG")).toInt(), 1501) << c.last;
            EXPECT_GE(Door::passes(Origin::Batch), before + 1501) << c.last;
        }
    }
}

// ALTER TABLE's CHECK is read with its batch as the translator writes it, so T-SQL's own forms compile and a
// malformed condition is the server's syntax error, with none of the batch run; the rows there are read by the
// condition so written.
TEST_F(DoorEntries, AnAddedChecksConditionIsReadAsTranslated)
{
    struct Case {
        const char* add;    // after "ALTER TABLE CK ADD "
        int native;         // 0: added
        const char* broken; // a value the added check refuses
        const char* there = nullptr; // a row the table holds before, read by the translated condition
    };
    const Case cases[] = {
        {"CONSTRAINT CK_n CHECK (m <> N'x')", 0, "x"},
        {"CONSTRAINT CK_q CHECK (CONVERT(varchar(10), m) <> 'q' /* fila */)", 547, "", "q"},
        {"check (m !< 'r')", 547, "", "q"},
        {"CHECK (m>N'p' AND len(m)=1)", 0, "a", "q"},
        {"check ([m]!=N'' and len(m)>0)", 0, ""},
        {"CONSTRAINT [CK_c] CHECK (CONVERT(varchar(10), m) <> 'y' /* texto */)", 0, "y"},
        {"CHECK (CAST(m AS nvarchar(max))<>'z')", 0, "z"},
        {"CHECK (m !< 'b')", 0, "a"},
        {"CHECK (m > )", 102, ""},
        {"CHECK (m > 0; ATTACH 'x' AS y)", 102, ""},
        {"CHECK (m ==)", 102, ""},
    };
    for (const Case& c : cases) {
        ok(QStringLiteral("IF OBJECT_ID('CK') IS NOT NULL DROP TABLE CK"));
        ok(QStringLiteral("CREATE TABLE CK (m nvarchar(10) NULL)"));
        if (c.there)
            ok(QStringLiteral("INSERT INTO CK VALUES ('%1')").arg(QLatin1String(c.there)));
        const QString batch = QStringLiteral("INSERT INTO LOG (m) VALUES ('antes')\nALTER TABLE CK ADD ") +
                              QString::fromUtf8(c.add);
        ok(QStringLiteral("DELETE FROM LOG"));
        if (c.native) {
            EXPECT_EQ(native(batch), c.native) << c.add;
            // a compile error runs none of the batch; rows the check refuses end its statement alone, which
            // adds nothing
            EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM LOG")).toInt(), c.there ? 1 : 0) << c.add;
            if (c.there)
                ok(QStringLiteral("INSERT INTO CK (m) VALUES ('%1')").arg(QLatin1String(c.there)));
        } else {
            ok(batch);
            EXPECT_EQ(native(QStringLiteral("INSERT INTO CK (m) VALUES ('%1')").arg(QString::fromUtf8(c.broken))),
                      547)
                << c.add;
        }
    }
}
