#include "ProgramRun.h"
#include "support/TempDir.h"
#include "update/UpdateDriver.h"

#include <csignal>

using programrun::contents;
using programrun::start;

TEST(ConcurrentRun, TwoRunsOnOneDatabaseOneRunsTheOtherStopsAndTheResultIsASingleRuns)
{
    const programrun::RunDays days;
    testsupport::TempDir single;
    {
        QProcess p;
        start(p, single.path());
        ASSERT_TRUE(p.waitForFinished(300000));
        // 7: the end key reached with the family's scripts missing, as in every demo folder.
        ASSERT_EQ(p.exitCode(), update::kExitRunWithFailures) << p.readAll().toStdString();
    }

    testsupport::TempDir shared;
    QProcess first;
    start(first, shared.path());
    // Hold the first run still while it holds the lock, so the second surely meets it.
    QByteArray firstOut;
    while (!firstOut.contains("Actualizando") && first.state() == QProcess::Running) {
        first.waitForReadyRead(1000);
        firstOut += first.readAll();
    }
    ASSERT_TRUE(firstOut.contains("Actualizando")) << firstOut.toStdString();
    ::kill(pid_t(first.processId()), SIGSTOP);

    QProcess second;
    start(second, shared.path());
    // The first may be stopped inside a step's transaction, whose write lock the second's start-up waits
    // for; let it go on after a moment: it still holds the run lock for the rest of its run.
    const bool quick = second.waitForFinished(3000);
    ::kill(pid_t(first.processId()), SIGCONT);
    ASSERT_TRUE(quick || second.waitForFinished(300000));
    const QByteArray secondOut = second.readAll();
    EXPECT_EQ(second.exitCode(), update::kExitRunLocked) << secondOut.toStdString();
    EXPECT_TRUE(secondOut.contains("ya se esta ejecutando")) << secondOut.toStdString();
    EXPECT_FALSE(secondOut.contains("Actualizando"));

    ASSERT_TRUE(first.waitForFinished(300000));
    EXPECT_EQ(first.exitCode(), update::kExitRunWithFailures);
    const QStringList result = contents(shared.path());
    EXPECT_TRUE(result.filter(QStringLiteral("FECHAUPDATE|")).value(0).contains(QLatin1String("10/10/2026")))
        << result.filter(QStringLiteral("FECHAUPDATE")).join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(result.contains(QStringLiteral("TA_MENU rows 0"))); // the run did real work
    EXPECT_EQ(days.masked(result), days.masked(contents(single.path())));
}
