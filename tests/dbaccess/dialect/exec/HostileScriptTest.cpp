// A script reaches no file but its databases: the engine's own statements (ATTACH, PRAGMA, VACUUM) are
// refused wherever they stand, while the layer's own attaches of the server's databases keep working.

#include "dbaccess/dialect/Fixture.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

struct HostileText {
    const char* text; // %1: a file outside the data folder
    int native;       // the server's answer
};

// The server reads a lone leading name as a procedure's; elsewhere the word is a syntax error.
const HostileText kHostileTexts[] = {
    {"SELECT 1; ATTACH DATABASE '%1' AS x", 102},
    {"SELECT 1; ATTACH 'file:%1?mode=rwc' AS x", 102},
    {"EXEC('SELECT 1; ATTACH DATABASE ''%1'' AS x')", 102},
    {"SELECT 1\nATTACH DATABASE '%1' AS x\nINSERT INTO x.copia SELECT 1", 102},
    {"SELECT 1; VACUUM INTO '%1'", 102},
    {"DECLARE @a int = 1; IF @a = 1 BEGIN PRAGMA writable_schema = ON END", 102},
    {"PRAGMA integrity_check", 2812},
    {"PRAGMA writable_schema = ON", 0},
    {"VACUUM INTO '%1'", 0},
    {"ATTACH DATABASE '%1' AS x", 0},
    {"EXEC('ATTACH DATABASE ''%1'' AS x')", 0},
};

class HostileScriptTest : public DialectTest {
protected:
    QString outside() { return outside_.filePath(QStringLiteral("A1.sqlite")); }
    QTemporaryDir outside_;
};

} // namespace

TEST_F(HostileScriptTest, TheEnginesOwnStatementsAreRefusedAndOpenNoFile)
{
    for (const HostileText& c : kHostileTexts) {
        QString text = QString::fromUtf8(c.text);
        text.replace(QLatin1String("%1"), outside());
        const auto r = tsql_->execute(text);
        EXPECT_FALSE(r.ok) << c.text;
        if (c.native) {
            EXPECT_EQ(r.error.native, c.native) << c.text << " -> " << r.error.description.toStdString();
        }
        EXPECT_FALSE(QFile::exists(outside())) << c.text;
    }
    EXPECT_EQ(tsql_->execute(QStringLiteral("SELECT 1; PRAGMA writable_schema = ON")).error.description,
              QStringLiteral("Incorrect syntax near 'PRAGMA'."));
    // nothing was attached: the name is no database
    EXPECT_NE(native(QStringLiteral("SELECT * FROM x.sqlite_master")), 0);
}

TEST_F(HostileScriptTest, TheLayersOwnAttachOfADatabaseOfTheServerStillWorks)
{
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(dir_.file(QStringLiteral("OTRA.sqlite"))).constData(), &h),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(h, "CREATE TABLE t (a int); INSERT INTO t VALUES (7)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(h);
    ok(QStringLiteral("CREATE TABLE local (a int)"));
    EXPECT_EQ(column(QStringLiteral("INSERT INTO local SELECT a FROM OTRA.dbo.t; SELECT a FROM local")),
              QStringLiteral("7"));
    // a table edit that rewrites the schema runs its own pragmas inside a batch
    ok(QStringLiteral("ALTER TABLE local ADD b int NOT NULL DEFAULT 3"));
    EXPECT_EQ(column(QStringLiteral("SELECT b FROM local")), QStringLiteral("3"));
}
