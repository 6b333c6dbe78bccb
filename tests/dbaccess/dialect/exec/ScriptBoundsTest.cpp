// What a script can take of the layer is bounded: names as long as the server's, sp_executesql's texts kept
// for the connection by entries and bytes, and memory that cannot be had ends the batch with the server's
// 701.

#include "dbaccess/dialect/Fixture.h"
#include "dbaccess/dialect/procedural/DynamicTexts.h"

#include <sys/resource.h>

#include <fstream>

namespace {

class ScriptBounds : public DialectTest {};

QString named(qsizetype length, const char* around = "%1")
{
    return QString::fromUtf8(around).arg(QString(length, QLatin1Char('n')));
}

// The address space the process uses now, in bytes.
rlim_t addressSpaceInUse()
{
    std::ifstream statm("/proc/self/statm");
    unsigned long pages = 0;
    statm >> pages;
    return rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
}

} // namespace

TEST_F(ScriptBounds, NamesPast128CharactersAre103WhereverTheyStand)
{
    const QString longest = named(128);
    ok(QStringLiteral("CREATE TABLE [%1] (a int)").arg(longest));
    ok(QStringLiteral("declare @%1 int=1 select [%2].a from [%2]").arg(named(127), longest));
    const QString past = named(129);
    const QString texts[] = {
        QStringLiteral("CREATE TABLE [%1] (a int)").arg(past),
        QStringLiteral("create table dbo.%1(a int)").arg(past),
        QStringLiteral("SELECT 1 AS [%1]").arg(past),
        QStringLiteral("CREATE TABLE T2 (%1 int)").arg(past),
        QStringLiteral("DECLARE @%1 int").arg(named(128)),
        QStringLiteral("EXEC('CREATE VIEW [%1] AS SELECT 1 AS a')").arg(past),
        QStringLiteral("/* c */\nCREATE PROCEDURE [dbo].[%1] AS SELECT 1").arg(past),
        QStringLiteral("EXEC sp_executesql N'SELECT 1 AS [%1]'").arg(past),
    };
    for (const QString& text : texts) {
        const auto r = execute(text);
        EXPECT_EQ(r.error.native, 103) << text.left(60).toStdString();
        EXPECT_TRUE(r.error.description.startsWith(QStringLiteral("The identifier that starts with '")))
            << r.error.description.toStdString();
    }
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM sys.tables")), QStringLiteral("1"));
}

TEST(DynamicTextsBound, TheLeastRecentlyUsedTextsGoFirstPastTheEntriesAndBytesKept)
{
    using dialect::procedural::DynamicTexts;
    DynamicTexts kept;
    for (int i = 0; i < DynamicTexts::kEntries + 10; ++i) {
        kept.keep(QStringLiteral("SELECT %1").arg(i), {});
        if (i >= 1) {
            ASSERT_NE(kept.find(QStringLiteral("SELECT 0")), nullptr) << i; // used each time: stays
        }
    }
    EXPECT_EQ(kept.size(), DynamicTexts::kEntries);
    EXPECT_NE(kept.find(QStringLiteral("SELECT 0")), nullptr);
    EXPECT_EQ(kept.find(QStringLiteral("SELECT 1")), nullptr);
    EXPECT_NE(kept.find(QStringLiteral("SELECT %1").arg(DynamicTexts::kEntries + 9)), nullptr);
    // long texts: bounded by their bytes before their count
    const QString body(DynamicTexts::kLongestText - 8, QLatin1Char('x'));
    for (int i = 0; i < 2000; ++i)
        kept.keep(QStringLiteral("%1 %2").arg(i, 6).arg(body), {});
    EXPECT_LE(kept.bytes(), DynamicTexts::kBytes);
    EXPECT_LT(kept.size(), DynamicTexts::kEntries);
    // a text past the longest kept is read each time
    kept.keep(QString(DynamicTexts::kLongestText + 1, QLatin1Char('y')), {});
    EXPECT_EQ(kept.find(QString(DynamicTexts::kLongestText + 1, QLatin1Char('y'))), nullptr);
}

TEST_F(ScriptBounds, SpExecutesqlOfEverNewTextsKeepsAnsweringAsItRuns)
{
    ok(QStringLiteral("CREATE TABLE T (a int)"));
    ok(QStringLiteral("DECLARE @i int=0, @s nvarchar(200)\n"
                      "WHILE @i<3000 BEGIN\n"
                      "  SET @s=N'INSERT INTO T VALUES ('+CAST(@i AS nvarchar(10))+N')'\n"
                      "  EXEC sp_executesql @s\n"
                      "  SET @i+=1\n"
                      "END"));
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM T")), QStringLiteral("3000"));
    // a text kept before still runs as the schema is now
    ok(QStringLiteral("ALTER TABLE T ADD b int NULL"));
    ok(QStringLiteral("EXEC sp_executesql N'INSERT INTO T VALUES (2999, 1)'"));
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM T WHERE b=1")), QStringLiteral("1"));
}

TEST_F(ScriptBounds, MemoryThatCannotBeHadEndsTheBatchWith701AndGivesBackWhatItBegan)
{
    ok(QStringLiteral("CREATE TABLE T (a int)"));
    rlimit was{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &was), 0);
    rlimit bounded = was;
    bounded.rlim_cur = addressSpaceInUse() + rlim_t(384) * 1024 * 1024;
    if (was.rlim_cur != RLIM_INFINITY && was.rlim_cur < bounded.rlim_cur)
        GTEST_SKIP() << "the process runs under a tighter bound already";
    ASSERT_EQ(setrlimit(RLIMIT_AS, &bounded), 0);
    auto r = execute(QStringLiteral("BEGIN TRAN\nINSERT INTO T VALUES (1)\n"
                                    "DECLARE @s varchar(max)=REPLICATE(CAST('x' AS "
                                    "varchar(max)),600000000)\nSELECT LEN(@s)\nPRINT 'after'"));
    setrlimit(RLIMIT_AS, &was);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.native, 701) << r.error.description.toStdString();
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM T")), QStringLiteral("0"));
    EXPECT_EQ(column(QStringLiteral("SELECT @@TRANCOUNT")), QStringLiteral("0"));
    ok(QStringLiteral("INSERT INTO T VALUES (2)"));
}
