#include "ProgramRun.h"
#include "support/TempDir.h"
#include "update/RunLock.h"
#include "update/UpdateDriver.h"

#include <QFile>

#include <sys/file.h>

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

TEST(ProgramEnd, AfterARunTheDatabaseFileAloneHoldsEverythingAndTheRunLockNamesNobody)
{
    testsupport::TempDir dir;
    QProcess p;
    programrun::start(p, dir.path());
    const qint64 pid = p.processId();
    ASSERT_TRUE(p.waitForFinished(300000));
    const QByteArray out = p.readAll();
    ASSERT_TRUE(p.exitCode() == 0 || p.exitCode() == update::kExitRunWithFailures) << out.toStdString();
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("DEMO.sqlite-wal"))));

    // The file copied alone, as a backup would take it.
    testsupport::TempDir copy;
    ASSERT_TRUE(
        QFile::copy(dir.file(QStringLiteral("DEMO.sqlite")), copy.file(QStringLiteral("DEMO.sqlite"))));
    const QStringList rows = programrun::contents(copy.path());
    EXPECT_EQ(rows.filter(QStringLiteral("FECHAUPDATE|")).size(), 1);
    EXPECT_TRUE(rows.filter(QStringLiteral("FECHAUPDATE|")).value(0).contains(QLatin1String("10/10/2026")))
        << rows.filter(QStringLiteral("FECHAUPDATE")).join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(rows.contains(QStringLiteral("TA_MENU rows 0")));

    // The run gave its lock back on its way out: the file names no process, so a run held off by another
    // holder (here the test, which writes no name) does not name the one that ended.
    QFile lock(update::RunLock::lockFilePath(dir.file(QStringLiteral("DEMO.sqlite"))));
    ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
    EXPECT_EQ(lock.readAll(), QByteArray());
    ASSERT_EQ(::flock(lock.handle(), LOCK_EX | LOCK_NB), 0);
    QProcess second;
    programrun::start(second, dir.path());
    ASSERT_TRUE(second.waitForFinished(300000));
    const QString secondOut = QString::fromLocal8Bit(second.readAll());
    EXPECT_EQ(second.exitCode(), update::kExitRunLocked) << secondOut.toStdString();
    EXPECT_TRUE(secondOut.contains(QLatin1String("ya se esta ejecutando en otra estacion")))
        << secondOut.toStdString();
    EXPECT_FALSE(secondOut.contains(QStringLiteral("proceso %1").arg(pid))) << secondOut.toStdString();
}
