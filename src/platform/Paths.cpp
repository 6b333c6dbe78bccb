#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

int openRegularFile(const QString& path, int flags, mode_t createMode, struct stat* st, QString* problem)
{
    const QString name = QFileInfo(path).fileName();
    const int fd =
        ::open(QFile::encodeName(path).constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, createMode);
    if (fd < 0) {
        const int error = errno;
        if (problem)
            *problem = error == ELOOP ? name + QStringLiteral(" es un enlace simbolico y no se sigue")
                                      : systemReason(error);
        errno = error;
        return -1;
    }
    if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
        const int error = errno;
        const bool regular = S_ISREG(st->st_mode);
        ::close(fd);
        if (problem)
            *problem = regular ? systemReason(error) : name + QStringLiteral(" no es un archivo comun");
        return -1;
    }
    return fd;
}

bool openOwnerOnlyForAppend(QFile& file, QString* problem)
{
    QString why;
    struct stat st {};
    const int fd =
        openRegularFile(file.fileName(), O_WRONLY | O_APPEND | O_CREAT, S_IRUSR | S_IWUSR, &st, &why);
    if (fd >= 0) {
        const QString name = QFileInfo(file.fileName()).fileName();
        if (st.st_uid != ::geteuid())
            why = name + QStringLiteral(" pertenece a otro usuario y no se escribe");
        else if (st.st_nlink != 1)
            why = name + QStringLiteral(" tiene mas de un nombre (enlace) y no se escribe");
        else if ((st.st_mode & 07777) != (S_IRUSR | S_IWUSR) && ::fchmod(fd, S_IRUSR | S_IWUSR) != 0)
            why = systemReason(errno);
        else if (file.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle))
            return true;
        else
            why = file.errorString();
        ::close(fd);
    }
    if (problem)
        *problem = why;
    return false;
}

QString privateErrorFolder(const QString& folder, QString* problem)
{
    struct stat st {};
    const QByteArray native = QFile::encodeName(folder);
    if (::stat(native.constData(), &st) != 0 || !(st.st_mode & S_IWOTH))
        return folder;
    // A folder everybody writes into: another user could put a link or a file of theirs under our names.
    const QString own = withTrailingSeparator(folder) + QStringLiteral("actualizador-") +
                        QString::number(qulonglong(::geteuid()));
    const QByteArray ownNative = QFile::encodeName(own);
    if (::mkdir(ownNative.constData(), S_IRWXU) != 0 && errno != EEXIST) {
        if (problem)
            *problem = QStringLiteral("no se puede crear la carpeta ") + own + QStringLiteral(": ") +
                       systemReason(errno);
        return {};
    }
    if (::lstat(ownNative.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        if (problem)
            *problem =
                QStringLiteral("la carpeta ") + own +
                QStringLiteral(" no es una carpeta propia del usuario, solo para el (0700): no se usa");
        return {};
    }
    return own;
}

mode_t dataFileMode(bool sharedWithGroup)
{
    return sharedWithGroup ? S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP : S_IRUSR | S_IWUSR;
}

bool createDataFile(const QString& path, bool sharedWithGroup, QString* problem, bool* created)
{
    if (created)
        *created = false;
    const mode_t mode = dataFileMode(sharedWithGroup);
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        if (errno == EEXIST)
            return true;
        if (problem)
            *problem = systemReason(errno);
        return false;
    }
    // The umask only takes bits away; the group's, when wanted, are given back here.
    if (created)
        *created = true;
    const bool ok = ::fchmod(fd, mode) == 0;
    if (!ok && problem)
        *problem = systemReason(errno);
    ::close(fd);
    return ok;
}

bool openSettingsFileForReplace(QSaveFile& file)
{
    const bool exists = QFileInfo::exists(file.fileName());
    return file.open(QIODevice::WriteOnly) &&
           (exists || file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
}

QString withTrailingSeparator(const QString& folder)
{
    QString f = folder;
    const QChar sep =
        f.contains(QLatin1Char('\\')) && !f.contains(QLatin1Char('/')) ? QLatin1Char('\\') : QLatin1Char('/');
    while (f.size() > 1 && (f.endsWith(QLatin1Char('/')) || f.endsWith(QLatin1Char('\\'))))
        f.chop(1);
    if (f == QLatin1String("/") || f == QLatin1String("\\"))
        return f;
    return f + sep;
}

QString findFileIgnoringCase(const QString& path)
{
    if (path.isEmpty())
        return {};
    QString normal = path;
    normal.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QFileInfo info(normal);
    if (info.isFile())
        return info.filePath();
    const QDir dir = info.dir();
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : names)
        if (name.compare(info.fileName(), Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    return {};
}

QString programFolder()
{
    return withTrailingSeparator(QCoreApplication::applicationDirPath());
}

} // namespace platform
