// Views and triggers a file keeps as SQLite text (the layer's, an earlier build's, or written into the file
// past the layer, under any name and beside any kept T-SQL text, in the database opened or one attached) meet
// the gate before anything runs them: SQLite's own functions and statement forms are not run for a script,
// what the gate refuses is made again from its T-SQL or set aside and listed, and the file still opens.

#include "dbaccess/dialect/Fixture.h"

namespace {

class StoredTexts : public DialectTest {
protected:
    // `sql` written into the database past the layer, then the database opened again.
    void writePastTheLayer(const char* sql)
    {
        close();
        openEarlierFile(QStringLiteral("EMPRESA"), sql);
    }

    QString leftovers() { return tsql_->upgradeLeftovers().join(QLatin1Char('\n')); }
    QString changes() { return tsql_->upgradeChanges().join(QLatin1Char('\n')); }
};

// Texts planted in a current file, each with what a script then gets from it.
struct Planted {
    const char* object; // its name
    const char* sql;
    const char* refusedFor; // part of the reason listed; null: it passes and runs
};

const Planted kPlanted[] = {
    {"v_printf", "CREATE VIEW v_printf AS SELECT printf('%.*c', 900000000, 'x') AS x FROM T", "'printf'"},
    {"v_typeof", "CREATE VIEW \"v_typeof\" AS SELECT typeof(a) AS x FROM T", "'typeof'"},
    {"v_schema", "CREATE VIEW v_schema AS SELECT sql AS x FROM sqlite_master", "'sqlite_master'"},
    {"v_blob", "create view v_blob as select length(randomblob(1000)) as x from T", "'randomblob'"},
    {"tr_replace",
     "CREATE TRIGGER tr_replace AFTER INSERT ON T BEGIN INSERT OR REPLACE INTO W (a) VALUES (new.a); END",
     "'OR'"},
    {"tr_printf",
     "CREATE TRIGGER tr_printf AFTER INSERT ON T BEGIN UPDATE W SET a = printf('%d', new.a); END",
     "'printf'"},
    {"v_plain", "CREATE VIEW v_plain AS SELECT UPPER(a) AS x, ROUND(1.5, 0) AS y FROM T", nullptr},
};

} // namespace

TEST_F(StoredTexts, PlantedViewsAndTriggersRunNoneOfSQLitesOwnAndAreListed)
{
    ok(QStringLiteral("CREATE TABLE T (a varchar(10)); CREATE TABLE W (a varchar(10))"));
    std::string planted;
    for (const Planted& p : kPlanted)
        planted += std::string(p.sql) + ";\n";
    writePastTheLayer(planted.c_str());
    const QString listed = leftovers();
    for (const Planted& p : kPlanted) {
        const QString object = QString::fromUtf8(p.object);
        if (!p.refusedFor) {
            EXPECT_FALSE(listed.contains(object)) << p.object;
            continue;
        }
        const QString line = listed.split(QLatin1Char('\n')).filter(object).join(QLatin1Char('\n'));
        EXPECT_TRUE(line.contains(QString::fromUtf8(p.refusedFor)))
            << p.object << ": " << listed.toStdString();
        EXPECT_TRUE(line.contains(QStringLiteral("no pasa la lectura de la capa"))) << line.toStdString();
        if (object.startsWith(QLatin1String("v_"))) {
            EXPECT_NE(native(QStringLiteral("SELECT x FROM ") + object), 0) << p.object;
        }
    }
    // the triggers are disabled, and switching them on meets the gate again
    ok(QStringLiteral("INSERT INTO T VALUES ('1')"));
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM W")), QStringLiteral("0"));
    EXPECT_EQ(native(QStringLiteral("ENABLE TRIGGER tr_printf ON T")), 195);
    EXPECT_EQ(native(QStringLiteral("enable trigger [tr_replace] on [dbo].[T]")), 156);
    ok(QStringLiteral("INSERT INTO T VALUES ('2')"));
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM W")), QStringLiteral("0"));
    EXPECT_EQ(column(QStringLiteral("SELECT x FROM v_plain ORDER BY x")), QStringLiteral("1,2"));
    // set aside once: the next open lists nothing
    close();
    open(QStringLiteral("EMPRESA"));
    EXPECT_EQ(leftovers(), QString());
}

TEST_F(StoredTexts, AViewPlantedWithAKeptTextOfItsOwnStillCallsNoneOfTheLayersOwnFunctions)
{
    ok(QStringLiteral("CREATE TABLE T (a int); INSERT INTO T VALUES (1)"));
    ok(QStringLiteral("CREATE VIEW dbo.v_kept AS SELECT a FROM T"));
    // written past the layer while the file is open, where only the connection's authorizer stands
    ASSERT_EQ(sqlite3_exec(
                  handle_,
                  "DROP VIEW v_kept; CREATE VIEW v_kept AS SELECT printf('%.*c', 900000000, 'x') AS a "
                  "FROM T;"
                  "CREATE TRIGGER tr_kept AFTER INSERT ON T BEGIN SELECT sqlite_rename_test(1,2,3,4,5,6,7); "
                  "END;"
                  "INSERT INTO _tsql_object_texts (name, type, definition) VALUES ('tr_kept', 'trigger', "
                  "'CREATE TRIGGER tr_kept ON T AFTER INSERT AS SELECT 1')",
                  nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_EQ(native(QStringLiteral("SELECT LEN(a) FROM v_kept")), 195);
    EXPECT_EQ(native(QStringLiteral("INSERT INTO T VALUES (2)")), 195);
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM T")), QStringLiteral("1"));
}

TEST_F(StoredTexts, AnEarlierBuildsDisabledTriggerIsMadeAgainOnlyWhenItsTextPasses)
{
    ok(QStringLiteral("CREATE TABLE T (a int); CREATE TABLE W (a int)"));
    writePastTheLayer("INSERT INTO _tsql_modules (id, name, xtype, parent, translated, reason) VALUES "
                      "(1000000001, 'tr_old', "
                      "'TR', 'T', 'CREATE TRIGGER tr_old AFTER INSERT ON T BEGIN INSERT INTO W (a) VALUES "
                      "(length(printf(''%.*c'', "
                      "1000, ''x''))); END', 'disabled');"
                      "INSERT INTO _tsql_modules (id, name, xtype, parent, translated, reason) VALUES "
                      "(1000000002, 'tr_fine', "
                      "'TR', 'T', 'CREATE TRIGGER tr_fine AFTER INSERT ON T BEGIN INSERT INTO W (a) VALUES "
                      "(new.a * 10); END', "
                      "'disabled')");
    EXPECT_EQ(native(QStringLiteral("ENABLE TRIGGER tr_old ON T")), 195);
    ok(QStringLiteral("ENABLE TRIGGER tr_fine ON T"));
    ok(QStringLiteral("INSERT INTO T VALUES (4)"));
    EXPECT_EQ(column(QStringLiteral("SELECT a FROM W")), QStringLiteral("40"));
}

// What a file may hold under the layer's names or beside a forged T-SQL text: each is read by the gate all
// the same. `check` is a query through the layer and what it gives once the file is open again.
struct Forged {
    const char* what;
    const char* sql;
    const char* check;
    const char* answer;
};

const Forged kForged[] = {
    {"a trigger under the layer's name",
     "CREATE TRIGGER _tsql_fk_planted AFTER INSERT ON T BEGIN INSERT OR REPLACE INTO W (a) VALUES (new.a); "
     "END",
     "SELECT COUNT(*) FROM W", "0"},
    {"a trigger with a kept T-SQL text",
     "CREATE TRIGGER tr_kept AFTER INSERT ON T BEGIN INSERT INTO W (a) VALUES (typeof(new.a)); END;"
     "INSERT INTO _tsql_object_texts (name, type, definition) VALUES ('tr_kept', 'trigger', "
     "'CREATE TRIGGER tr_kept ON T AFTER INSERT AS SELECT 1')",
     "SELECT COUNT(*) FROM W", "0"},
    {"a view with a forged T-SQL text, made again from it",
     "DROP VIEW v_kept; CREATE VIEW v_kept AS SELECT typeof(a) AS x FROM T;"
     "UPDATE _tsql_object_texts SET definition = 'CREATE VIEW dbo.v_kept AS SELECT a+1 AS x FROM T' "
     "WHERE name = 'v_kept'",
     "SELECT MAX(x) FROM v_kept", "8"},
    {"a view under the layer's name", "CREATE VIEW _tsql_v AS SELECT typeof(a) AS x FROM T",
     "SELECT COUNT(*) FROM T", "2"},
};

TEST_F(StoredTexts, TheLayersNamesAndKeptTextsLetNoPlantedTextPastTheGate)
{
    for (const Forged& f : kForged) {
        ok(QStringLiteral(
            "CREATE TABLE T (a int); CREATE TABLE W (a varchar(20)); INSERT INTO T VALUES (7)"));
        ok(QStringLiteral("CREATE VIEW dbo.v_kept AS SELECT a AS x FROM T"));
        ok(QStringLiteral("CREATE TRIGGER tr_plain ON T AFTER UPDATE AS SET NOCOUNT ON"));
        writePastTheLayer(f.sql);
        const QString listed = leftovers() + QLatin1Char('\n') + changes();
        EXPECT_TRUE(listed.contains(QStringLiteral("no pasa la lectura de la capa"))) << f.what;
        EXPECT_TRUE(listed.contains(QStringLiteral("'typeof'")) || listed.contains(QStringLiteral("'OR'")))
            << f.what << ": " << listed.toStdString();
        ok(QStringLiteral("INSERT INTO T VALUES (7)"));
        EXPECT_EQ(column(QString::fromUtf8(f.check)), QString::fromUtf8(f.answer)) << f.what;
        // nothing of the file is refused at the next open
        close();
        open(QStringLiteral("EMPRESA"));
        EXPECT_EQ(leftovers(), QString()) << f.what;
        ok(QStringLiteral("DROP VIEW v_kept; DROP TABLE T; DROP TABLE W"));
    }
}

TEST_F(StoredTexts, TheLayersOwnTranslationsPassEveryOpen)
{
    ok(QStringLiteral("CREATE TABLE P (id int PRIMARY KEY, b varbinary(4) NULL, f float NULL)"));
    ok(QStringLiteral("CREATE TABLE C (id int PRIMARY KEY, p int NULL REFERENCES P (id) ON DELETE CASCADE)"));
    ok(QStringLiteral(
        "INSERT INTO P VALUES (1, 0x0aff, 0.1), (2, NULL, NULL); INSERT INTO C VALUES (10, 1)"));
    ok(QStringLiteral("CREATE VIEW dbo.v_apply AS SELECT p.id, x.bb AS bb, x.ff AS ff FROM P p CROSS APPLY "
                      "(SELECT q.b AS bb, q.f AS ff FROM P q WHERE q.id=p.id) x"));
    ok(QStringLiteral("CREATE RULE dbo.r_pos AS @v>0"));
    ok(QStringLiteral("EXEC sp_bindrule 'dbo.r_pos', 'C.p'"));
    ok(QStringLiteral(
        "CREATE TRIGGER dbo.tr_c ON C AFTER INSERT AS UPDATE P SET f=f+1 WHERE id IN (SELECT p FROM "
        "inserted)"));
    close();
    open(QStringLiteral("EMPRESA"));
    EXPECT_EQ(leftovers() + changes(), QString());
    EXPECT_EQ(column(QStringLiteral(
                  "SELECT CONVERT(varchar(10), bb, 1)+'|'+STR(ff, 4, 1) FROM v_apply WHERE id=1")),
              QStringLiteral("0x0AFF| 0.1"));
    EXPECT_EQ(native(QStringLiteral("INSERT INTO C VALUES (11, 0)")), 513);
    ok(QStringLiteral("INSERT INTO C VALUES (11, 1)"));
    EXPECT_EQ(column(QStringLiteral("SELECT STR(f, 4, 1) FROM P WHERE id=1")), QStringLiteral(" 1.1"));
    ok(QStringLiteral("DELETE FROM P WHERE id=1"));
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM C")), QStringLiteral("0"));
}

TEST_F(StoredTexts, AnAttachedDatabasesViewsAndTriggersMeetTheGateBeforeItIsAttached)
{
    close();
    open(QStringLiteral("OTRA"));
    ok(QStringLiteral("CREATE TABLE T (a int); CREATE TABLE W (a varchar(20)); INSERT INTO T VALUES (1)"));
    ok(QStringLiteral("CREATE VIEW dbo.v_fine AS SELECT a FROM T"));
    close();
    plant(
        QStringLiteral("OTRA"),
        "CREATE VIEW v_typeof AS SELECT typeof(a) AS x FROM T;"
        "CREATE TRIGGER tr_replace AFTER INSERT ON T BEGIN INSERT OR REPLACE INTO W (a) VALUES (new.a); END");
    open(QStringLiteral("EMPRESA"));
    EXPECT_EQ(native(QStringLiteral("SELECT x FROM OTRA.dbo.v_typeof")), 208);
    const QString listed = leftovers();
    EXPECT_TRUE(listed.contains(QStringLiteral("v_typeof")) && listed.contains(QStringLiteral("tr_replace")))
        << listed.toStdString();
    ok(QStringLiteral("INSERT INTO OTRA..T VALUES (2)"));
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM OTRA.dbo.W")), QStringLiteral("0"));
    EXPECT_EQ(column(QStringLiteral("SELECT SUM(a) FROM OTRA.dbo.v_fine")), QStringLiteral("3"));
}
