#include "runtime/DbFixture.h"
#include "update/RunLock.h"
#include "update/UpdateDriver.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using update::RunLock;

namespace {

// A process that takes the lock as another run would, and waits to be killed.
class OtherHolder {
public:
    explicit OtherHolder(const QString& path)
    {
        const QByteArray file = QFile::encodeName(path);
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fd = ::open(file.constData(), O_RDWR | O_CREAT, 0644);
            if (fd >= 0 && ::flock(fd, LOCK_EX) == 0) {
                const char who[] = "otraestacion\n4242\n";
                if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, who, sizeof who - 1, 0) < 0)
                    ::_exit(1); // the holder's name is what the tests read
            }
            if (::write(ready[1], "x", 1) != 1)
                ::_exit(1);
            for (;;)
                ::pause();
        }
        // The child says when it holds the lock.
        char c;
        if (::read(ready[0], &c, 1) != 1)
            ADD_FAILURE() << "the other holder did not start";
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~OtherHolder() { kill(); }
    void kill()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

} // namespace

class RunLockTest : public DbRuntimeTest {
protected:
    QString lockFile() { return RunLock::lockFilePath(session.gBaseDatos().gCnn.embeddedFile()); }
    void writeLockFile(const QByteArray& bytes)
    {
        QFile f(lockFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
};

TEST_F(RunLockTest, EmptyOrGarbageLockFilesLeftByACrashAreNoObstacle)
{
    for (const QByteArray& bytes : {QByteArray(), QByteArray("\xff\xfe garbage\0\0\n-1\n", 18)}) {
        writeLockFile(bytes);
        RunLock lock(session.gBaseDatos());
        EXPECT_EQ(lock.acquire(), RunLock::Outcome::Acquired);
    }
}

TEST_F(RunLockTest, ALockHeldByAnotherProcessNamesItAndIsFreedWhenThatProcessIsKilled)
{
    OtherHolder other(lockFile());
    RunLock lock(session.gBaseDatos());
    EXPECT_EQ(lock.acquire(), RunLock::Outcome::Held);
    EXPECT_EQ(lock.holder(), QStringLiteral("otraestacion (proceso 4242)"));
    other.kill();
    EXPECT_EQ(lock.acquire(), RunLock::Outcome::Acquired);
    // A second holder in this very process is refused too, and the release lets the next one in.
    RunLock second(session.gBaseDatos());
    EXPECT_EQ(second.acquire(), RunLock::Outcome::Held);
    lock.release();
    EXPECT_EQ(second.acquire(), RunLock::Outcome::Acquired);
}

TEST_F(RunLockTest, ALockFileThatCannotBeCreatedIsReportedAsSuchAndStopsTheRun)
{
    // A folder where the file should be: creation fails even for root.
    ASSERT_TRUE(QDir().mkpath(lockFile()));
    RunLock lock(session.gBaseDatos());
    EXPECT_EQ(lock.acquire(), RunLock::Outcome::Failed);
    EXPECT_TRUE(lock.problem().startsWith(QStringLiteral("no se puede crear el bloqueo en ") +
                                          QDir::toNativeSeparators(ts.dir().path())))
        << lock.problem().toStdString();

    session.gParametroAdicional = QStringLiteral("Automatica");
    update::UpdateDriver driver(session);
    ts.op.expectMessage(QStringLiteral("no se puede crear el bloqueo"), platform::OK);
    EXPECT_EQ(driver.VerificaCampos(), update::kExitRunStopped);
    EXPECT_FALSE(driver.Text1().contains(QLatin1String("ya se esta ejecutando")));
}
