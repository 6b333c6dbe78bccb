#include "ProgramRun.h"
#include "support/TempDir.h"
#include "update/UpdateDriver.h"

#include <QFile>

TEST(ProgramEnd, WithoutParametersAndWithoutADisplayItSaysWhatItExpectsAndFails)
{
    testsupport::TempDir dir;
    QProcess p;
    programrun::start(p, dir.path(), {});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(p.readAll());
    EXPECT_NE(p.exitCode(), 0);
    for (const char* item : {"@Server=", "@DbName=", "@Usuario=", "@Password=", "@ParametroAdicional=",
                             "example: actualizador \"@Server=sqlite;"})
        EXPECT_TRUE(out.contains(QLatin1String(item))) << item << "\n" << out.toStdString();
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("DEMO.sqlite"))));
}

TEST(ProgramEnd, AfterARunTheDatabaseFileAloneHoldsEverything)
{
    testsupport::TempDir dir;
    QProcess p;
    programrun::start(p, dir.path());
    ASSERT_TRUE(p.waitForFinished(300000));
    const QByteArray out = p.readAll();
    ASSERT_TRUE(p.exitCode() == 0 || p.exitCode() == update::kExitRunWithFailures) << out.toStdString();
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("DEMO.sqlite-wal"))));

    // The file copied alone, as a backup would take it.
    testsupport::TempDir copy;
    ASSERT_TRUE(QFile::copy(dir.file(QStringLiteral("DEMO.sqlite")), copy.file(QStringLiteral("DEMO.sqlite"))));
    const QStringList rows = programrun::contents(copy.path());
    EXPECT_EQ(rows.filter(QStringLiteral("FECHAUPDATE|")).size(), 1);
    EXPECT_TRUE(rows.filter(QStringLiteral("FECHAUPDATE|")).value(0).contains(QLatin1String("10/10/2026")))
        << rows.filter(QStringLiteral("FECHAUPDATE")).join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(rows.contains(QStringLiteral("TA_MENU rows 0")));
}
