#include "ProgramRun.h"
#include "support/TempDir.h"
#include "update/RunLock.h"
#include "update/UpdateDriver.h"

#include <QDirIterator>
#include <QFile>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using programrun::contents;
using programrun::differences;
using programrun::start;

namespace {

// The state letter of /proc/<pid>/stat ("pid (name) state ..."): T stopped, Z or X ended; 0 when it is gone.
char processState(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() ? line.at(close + 2) : 0;
}

// Stops a process and returns once it has stopped (the signal takes effect a moment after kill returns),
// or fails when it ended first: an ended process never stops.
::testing::AssertionResult stop(const QProcess& p)
{
    ::kill(pid_t(p.processId()), SIGSTOP);
    for (;;) {
        const char state = processState(p.processId());
        if (state == 'T')
            return ::testing::AssertionSuccess();
        if (state == 'Z' || state == 'X' || state == 0)
            return ::testing::AssertionFailure()
                   << "the run ended before it could be stopped (state " << (state ? state : '-') << ")";
        QThread::yieldCurrentThread();
    }
}

// Lets a stopped process go on however the test leaves.
struct Resume {
    QProcess& p;
    ~Resume()
    {
        if (p.state() == QProcess::Running)
            ::kill(pid_t(p.processId()), SIGCONT);
    }
};

} // namespace

TEST(ConcurrentRun, ASecondAutomaticRunWhileOneHoldsTheDatabaseWritesNothingAndTheFirstEndsAsASingleRun)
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
    const Resume resume{first};
    // Held still inside its run (most likely inside a step, holding the write lock), after its start-up.
    QByteArray firstOut;
    while (!firstOut.contains("Actualizando") && first.state() == QProcess::Running) {
        first.waitForReadyRead(1000);
        firstOut += first.readAll();
    }
    ASSERT_TRUE(firstOut.contains("Actualizando")) << firstOut.toStdString();
    ASSERT_TRUE(stop(first));
    // Bytes, not rows: the first may be stopped inside a commit of a file that readers then cannot open.
    const QStringList before = programrun::fileDigests(shared.path());

    // It ends while the first is still stopped: it waits for no lock, as it writes nothing.
    QProcess second;
    start(second, shared.path());
    ASSERT_TRUE(second.waitForFinished(300000));
    const QByteArray secondOut = second.readAll();
    EXPECT_EQ(second.exitCode(), update::kExitRunLocked) << secondOut.toStdString();
    EXPECT_TRUE(secondOut.contains("ya se esta ejecutando")) << secondOut.toStdString();
    EXPECT_FALSE(secondOut.contains("Actualizando"));
    const QStringList after = programrun::fileDigests(shared.path());
    EXPECT_TRUE(after == before) << "before:\n"
                                 << before.join(QLatin1Char('\n')).toStdString() << "\nafter:\n"
                                 << after.join(QLatin1Char('\n')).toStdString();

    ::kill(pid_t(first.processId()), SIGCONT);
    ASSERT_TRUE(first.waitForFinished(300000));
    EXPECT_EQ(first.exitCode(), update::kExitRunWithFailures);
    const QStringList result = contents(shared.path());
    EXPECT_TRUE(result.filter(QStringLiteral("FECHAUPDATE|")).value(0).contains(QLatin1String("10/10/2026")))
        << result.filter(QStringLiteral("FECHAUPDATE")).join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(result.contains(QStringLiteral("TA_MENU rows 0"))); // the run did real work
    const QString apart = differences(days.masked(contents(single.path())), days.masked(result));
    EXPECT_TRUE(apart.isEmpty()) << apart.toStdString();
}

TEST(ConcurrentRun, ASecondAutomaticRunRefusedByTheLockLeavesNoFileItDidNotFind)
{
    // A first run that holds the lock and has not made its database yet.
    testsupport::TempDir data;
    const QString lockFile = update::RunLock::lockFilePath(data.path() + QStringLiteral("/DEMO.sqlite"));
    const int fd = ::open(QFile::encodeName(lockFile).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    const auto files = [&] {
        QStringList out;
        for (QDirIterator it(data.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
             it.hasNext();)
            out << QDir(data.path()).relativeFilePath(it.next());
        out.sort();
        return out;
    };
    QProcess second;
    start(second, data.path());
    ASSERT_TRUE(second.waitForFinished(300000));
    ::close(fd);
    const QByteArray out = second.readAll();
    EXPECT_EQ(second.exitCode(), update::kExitRunLocked) << out.toStdString();
    EXPECT_TRUE(out.contains("ya se esta ejecutando")) << out.toStdString();
    EXPECT_EQ(files().join(QLatin1Char(' ')).toStdString(), QFileInfo(lockFile).fileName().toStdString());
}
