#include "update/RunLock.h"

#include "dbaccess/DB_Dll.h"
#include "platform/Paths.h"
#include "platform/Services.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace update {

namespace {
const QString kRecurso = QStringLiteral("ACTUALIZADOR_FECHAUPDATE");
const QString kUnknownHolder = QStringLiteral("otra estacion");

// "<host>\n<pid>\n" as the holder wrote it; anything else names nobody.
QString holderFrom(int fd)
{
    char buffer[512] = {};
    const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
    if (n <= 0)
        return kUnknownHolder;
    const QStringList parts = QString::fromUtf8(buffer, n).split(QLatin1Char('\n'));
    bool ok = false;
    const qint64 pid = parts.value(1).trimmed().toLongLong(&ok);
    const QString host = parts.value(0).trimmed();
    if (!ok || pid <= 0 || host.isEmpty())
        return kUnknownHolder;
    return host + QStringLiteral(" (proceso ") + QString::number(pid) + QLatin1Char(')');
}
} // namespace

RunLock::RunLock(dbaccess::DB_Dll& db) : db_(db) {}

RunLock::~RunLock()
{
    release();
}

QString RunLock::lockFilePath(const QString& databaseFile)
{
    return QFileInfo(databaseFile).absoluteFilePath() + QStringLiteral(".update.lock");
}

RunLock::Outcome RunLock::acquire()
{
    holder_.clear();
    problem_.clear();
    // Before the connection opens, too: opening an embedded database creates its file.
    if (const QString file = db_.embeddedFile(); !file.isEmpty())
        return acquireFile(file);
    // Session-owned, so a broken connection frees it too.
    ado::Recordset rs;
    const ado::Status st = db_.gCnn.Execute(
        QStringLiteral("DECLARE @r int; EXEC @r = sp_getapplock @Resource = '") + kRecurso +
            QStringLiteral("', @LockMode = 'Exclusive', @LockOwner = 'Session', @LockTimeout = 0; SELECT @r"),
        nullptr, &rs);
    if (st.ok() && rs.State() == ado::adStateOpen && !rs.Eof() && rs.value(0).toInt() >= 0) {
        serverLock_ = true;
        return Outcome::Acquired;
    }
    holder_ = kUnknownHolder;
    return Outcome::Held;
}

RunLock::Outcome RunLock::acquireFile(const QString& databaseFile)
{
    const QString path = lockFilePath(databaseFile);
    const auto cannotCreate = [&](const QString& reason) {
        problem_ = QStringLiteral("no se puede crear el bloqueo en ") +
                   QDir::toNativeSeparators(QFileInfo(path).absolutePath()) + QStringLiteral(": ") + reason;
        return Outcome::Failed;
    };
    const auto systemReason = [](int error) { return QString::fromLocal8Bit(std::strerror(error)); };
    QString why;
    if (!platform::createDataFile(path, db_.services().settings.filesSharedWithGroup(), &why))
        return cannotCreate(why);
    // A link is never followed: whatever it points at would be emptied by the holder.
    struct stat st {};
    int fd = platform::openRegularFile(path, O_RDWR, 0, &st, &why);
    // A file another user left: the lock works on a read-only descriptor too.
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EISDIR || errno == EROFS))
        fd = platform::openRegularFile(path, O_RDONLY, 0, &st, &why);
    if (fd < 0)
        return cannotCreate(why);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK) {
            holder_ = holderFrom(fd);
            ::close(fd);
            return Outcome::Held;
        }
        ::close(fd);
        return cannotCreate(systemReason(error));
    }
    fd_ = fd;
    // The holder's name is written only into a file of our own that no other name reaches; a failed
    // write costs nothing but the message of a second run.
    const int mode = ::fcntl(fd_, F_GETFL);
    ownsContent_ = (mode & O_ACCMODE) == O_RDWR && st.st_uid == ::geteuid() && st.st_nlink == 1;
    if (!ownsContent_)
        return Outcome::Acquired;
    const QByteArray who = db_.services().identity.computerName().toUtf8() + '\n' +
                           QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd_, 0) == 0)
        (void)!::pwrite(fd_, who.constData(), size_t(who.size()), 0);
    return Outcome::Acquired;
}

void RunLock::release()
{
    if (fd_ >= 0) {
        // The file stays: removing it would let a third run lock a new file while a second holds the old.
        if (ownsContent_)
            (void)!::ftruncate(fd_, 0);
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
        fd_ = -1;
        ownsContent_ = false;
    }
    // a closed connection has given back its session's lock already
    if (serverLock_ && db_.gCnn.State() == ado::adStateOpen) {
        db_.gCnn.Execute(QStringLiteral("EXEC sp_releaseapplock @Resource = '") + kRecurso +
                         QStringLiteral("', @LockOwner = 'Session'"));
    }
    serverLock_ = false;
}

} // namespace update
