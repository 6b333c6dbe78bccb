#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The private folders in shared folders, each held open from its check on: their files are made relative to
// the handle, so renaming the folder away and putting a link in its place after the check changes nothing.
// The handles are the process's, as its open files are.
struct HeldFolder {
    QString path; // clean
    int fd;
};
std::mutex heldMutex;
std::vector<HeldFolder> heldFolders;
PrivateFolderHook checkedHook = nullptr;

void holdFolder(const QString& path, int fd)
{
    const std::lock_guard lock(heldMutex);
    for (HeldFolder& h : heldFolders)
        if (h.path == path) {
            ::close(h.fd);
            h.fd = fd;
            return;
        }
    heldFolders.push_back({path, fd});
}

void releaseFolder(const QString& path)
{
    const std::lock_guard lock(heldMutex);
    for (auto h = heldFolders.begin(); h != heldFolders.end(); ++h)
        if (h->path == path) {
            ::close(h->fd);
            heldFolders.erase(h);
            return;
        }
}

// A copy of the handle of the held folder `path` is in, and the file's name in it; -1 when it is in none.
int heldFolderOf(const QString& path, QByteArray* name)
{
    const QString clean = QDir::cleanPath(path);
    const qsizetype slash = clean.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0)
        return -1;
    const QStringView folder = QStringView(clean).left(slash);
    const std::lock_guard lock(heldMutex);
    for (const HeldFolder& h : heldFolders)
        if (h.path == folder) {
            *name = QFile::encodeName(clean.mid(slash + 1));
            return ::fcntl(h.fd, F_DUPFD_CLOEXEC, 0);
        }
    return -1;
}

} // namespace

void setPrivateFolderCheckedHook(PrivateFolderHook hook)
{
    checkedHook = hook;
}

int openRegularFile(const QString& path, int flags, mode_t createMode, struct stat* st, QString* problem)
{
    const QString name = QFileInfo(path).fileName();
    QByteArray inHeld;
    const int folder = heldFolderOf(path, &inHeld);
    const int openFlags = flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    const int fd = folder >= 0 ? ::openat(folder, inHeld.constData(), openFlags, createMode)
                               : ::open(QFile::encodeName(path).constData(), openFlags, createMode);
    if (folder >= 0) {
        const int error = errno;
        ::close(folder);
        errno = error;
    }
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

namespace {

// Opens a file of the running user's own for writing: never through a link, never another user's file or
// one with a second name; left with `mode` whatever it had. Nothing is truncated before the checks.
int openOwnedFile(const QString& path, int flags, mode_t mode, QString* problem)
{
    struct stat st {};
    const int fd = openRegularFile(path, O_WRONLY | O_CREAT | flags, mode, &st, problem);
    if (fd < 0)
        return -1;
    const QString name = QFileInfo(path).fileName();
    QString why;
    if (st.st_uid != ::geteuid())
        why = name + QStringLiteral(" pertenece a otro usuario y no se escribe");
    else if (st.st_nlink != 1)
        why = name + QStringLiteral(" tiene mas de un nombre (enlace) y no se escribe");
    else if ((st.st_mode & 07777) != mode && ::fchmod(fd, mode) != 0)
        why = systemReason(errno);
    else
        return fd;
    ::close(fd);
    if (problem)
        *problem = why;
    return -1;
}

} // namespace

bool openOwnerOnlyForAppend(QFile& file, QString* problem)
{
    QString why;
    const int fd = openOwnedFile(file.fileName(), O_APPEND, S_IRUSR | S_IWUSR, &why);
    if (fd >= 0) {
        if (file.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle))
            return true;
        why = file.errorString();
        ::close(fd);
    }
    if (problem)
        *problem = why;
    return false;
}

bool writeOwnerOnlyFile(const QString& path, const QByteArray& bytes, QString* problem, mode_t mode)
{
    QString why;
    const int fd = openOwnedFile(path, 0, mode, &why);
    if (fd < 0) {
        if (problem)
            *problem = why;
        return false;
    }
    bool ok = ::ftruncate(fd, 0) == 0;
    for (qsizetype done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += ok ? n : 0;
    }
    if (!ok && problem)
        *problem = systemReason(errno);
    ok = ::close(fd) == 0 && ok;
    return ok;
}

namespace {

bool trustedOwner(uid_t uid)
{
    return uid == 0 || uid == ::geteuid();
}

// Whether only root or the user can have put `entry` in the folder `parent`: the folder is theirs and
// nobody else may write into it, or it is sticky and the entry is theirs.
bool placedByTrusted(const struct stat& parent, const struct stat& entry)
{
    if (!trustedOwner(parent.st_uid))
        return false;
    return !(parent.st_mode & (S_IWGRP | S_IWOTH)) || ((parent.st_mode & S_ISVTX) && trustedOwner(entry.st_uid));
}

// Opens the folder `path` from the root down, each folder of it without following a link; a link on the
// way is followed only where nobody but root and the user can have put it, so another user's link cannot
// send the program's files elsewhere. -1 and *problem otherwise, with errno ENOENT when a folder is
// missing.
int openFolderFromRoot(const QString& path, QString* problem)
{
    QStringList pending = QDir::cleanPath(QFileInfo(path).absoluteFilePath()).split(QLatin1Char('/'),
                                                                                    Qt::SkipEmptyParts);
    QString walked = QStringLiteral("/");
    int fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat here {};
    const auto fail = [&](const QString& why, int error) {
        if (fd >= 0)
            ::close(fd);
        if (problem)
            *problem = why;
        errno = error;
        return -1;
    };
    if (fd < 0 || ::fstat(fd, &here) != 0)
        return fail(systemReason(errno), errno);
    int links = 0;
    while (!pending.isEmpty()) {
        const QString name = pending.takeFirst();
        if (name == QLatin1String("."))
            continue;
        const QByteArray native = QFile::encodeName(name);
        const QString at = walked + name;
        struct stat entry {};
        if (name != QLatin1String("..") && ::fstatat(fd, native.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
            return fail(QStringLiteral("no se puede abrir la carpeta ") + at + QStringLiteral(": ") +
                            systemReason(errno),
                        errno);
        if (S_ISLNK(entry.st_mode)) {
            if (!placedByTrusted(here, entry) || ++links > 40)
                return fail(QStringLiteral("la carpeta ") + at +
                                QStringLiteral(" es un enlace simbolico que otro usuario puede haber puesto: "
                                               "no se sigue"),
                            ELOOP);
            QByteArray target(PATH_MAX, '\0');
            const ssize_t n = ::readlinkat(fd, native.constData(), target.data(), size_t(target.size()));
            if (n <= 0 || n >= target.size())
                return fail(QStringLiteral("no se puede leer el enlace ") + at, n < 0 ? errno : ENAMETOOLONG);
            target.truncate(n);
            pending = QFile::decodeName(target).split(QLatin1Char('/'), Qt::SkipEmptyParts) + pending;
            if (target.startsWith('/')) {
                ::close(fd);
                walked = QStringLiteral("/");
                fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                if (fd < 0 || ::fstat(fd, &here) != 0)
                    return fail(systemReason(errno), errno);
            }
            continue;
        }
        const int next = ::openat(fd, native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0)
            return fail(QStringLiteral("no se puede abrir la carpeta ") + at + QStringLiteral(": ") +
                            systemReason(errno),
                        errno);
        ::close(fd);
        fd = next;
        if (::fstat(fd, &here) != 0)
            return fail(systemReason(errno), errno);
        if (name == QLatin1String("..")) {
            if (walked.size() > 1)
                walked.truncate(walked.lastIndexOf(QLatin1Char('/'), -2) + 1);
        } else {
            walked = at + QLatin1Char('/');
        }
    }
    return fd;
}

// The folder `name` of the running user's own in the folder open as `parent` (closed here): made 0700 if
// missing, opened once without following a link, checked through that handle, and held. Empty and *problem
// otherwise.
QString ownFolderIn(int parent, const QString& own, const QByteArray& name, QString* problem)
{
    const auto refuse = [problem](const QString& why) {
        if (problem)
            *problem = why;
        return QString();
    };
    if (::mkdirat(parent, name.constData(), S_IRWXU) != 0 && errno != EEXIST) {
        const int error = errno;
        ::close(parent);
        return refuse(QStringLiteral("no se puede crear la carpeta ") + own + QStringLiteral(": ") +
                      systemReason(error));
    }
    const int fd = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(parent);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        if (fd >= 0)
            ::close(fd);
        releaseFolder(QDir::cleanPath(own));
        return refuse(
            QStringLiteral("la carpeta ") + own +
            QStringLiteral(" no es una carpeta propia del usuario, solo para el (0700): no se usa"));
    }
    if (checkedHook)
        checkedHook(own);
    holdFolder(QDir::cleanPath(own), fd);
    return own;
}

} // namespace

QString privateErrorFolder(const QString& folder, QString* problem)
{
    const auto refuse = [problem](const QString& why) {
        if (problem)
            *problem = why;
        return QString();
    };
    struct stat st {};
    // The folder is looked at through one handle from here on: what is checked is what is used.
    QString why;
    const int shared = openFolderFromRoot(folder, &why);
    if (shared < 0)
        return errno == ENOENT ? folder : refuse(why);
    const bool checked = ::fstat(shared, &st) == 0;
    // A folder nobody else may write into is used itself, when it is the user's or root's: another owner
    // may change what is in it whatever its mode. It is held as a private folder is.
    if (checked && !(st.st_mode & (S_IWGRP | S_IWOTH))) {
        if (st.st_uid != 0 && st.st_uid != ::geteuid()) {
            ::close(shared);
            return refuse(
                QStringLiteral("la carpeta ") + folder +
                QStringLiteral(" pertenece a otro usuario, que puede cambiar lo que hay en ella: no se "
                               "usa para archivos privados"));
        }
        if (checkedHook)
            checkedHook(folder);
        holdFolder(QDir::cleanPath(folder), shared);
        return folder;
    }
    // A folder other users write into: they could put a link or a file of theirs under our names. Without
    // the sticky bit any of them, a member of its group as much as anyone, may also rename or remove what is
    // ours there, our own folder included; with it, so may the folder's owner, who must be root or the user.
    if (!checked)
        why = systemReason(errno);
    else if (!(st.st_mode & S_ISVTX))
        why = QStringLiteral("la carpeta ") + folder +
              ((st.st_mode & S_IWOTH) ? QStringLiteral(" la puede cambiar cualquier usuario")
                                      : QStringLiteral(" la pueden cambiar los usuarios de su grupo")) +
              QStringLiteral(" (sin el bit sticky): no se usa para archivos privados");
    else if (st.st_uid != 0 && st.st_uid != ::geteuid())
        why =
            QStringLiteral("la carpeta ") + folder +
            QStringLiteral(" pertenece a otro usuario, que puede cambiar lo que hay en ella: no se usa para "
                           "archivos privados");
    if (!why.isEmpty()) {
        ::close(shared);
        return refuse(why);
    }
    const QByteArray name = "actualizador-" + QByteArray::number(qulonglong(::geteuid()));
    return ownFolderIn(shared, withTrailingSeparator(folder) + QString::fromLatin1(name), name, problem);
}

QString ownPrivateFolder(QString* problem)
{
    // HOME when it is the user's (su and sudo may keep another user's), otherwise the system's record.
    QString home = QString::fromLocal8Bit(qgetenv("HOME"));
    struct stat st {};
    if (home.isEmpty() || ::stat(QFile::encodeName(home).constData(), &st) != 0 || st.st_uid != ::geteuid()) {
        const passwd* pw = ::getpwuid(::geteuid());
        home = pw ? QString::fromLocal8Bit(pw->pw_dir) : QString();
    }
    if (home.isEmpty())
        return {};
    QString why;
    const int parent = openFolderFromRoot(home, &why);
    if (parent < 0 || ::fstat(parent, &st) != 0 || !trustedOwner(st.st_uid) ||
        (st.st_mode & (S_IWGRP | S_IWOTH))) {
        if (parent >= 0)
            ::close(parent);
        if (problem)
            *problem = parent < 0 ? why : QStringLiteral("la carpeta ") + home + QStringLiteral(" no es solo del usuario");
        return {};
    }
    return ownFolderIn(parent, withTrailingSeparator(home) + QStringLiteral(".actualizador"), ".actualizador",
                       problem);
}

QString privateFilesFolder(const QString& folder, QString* problem, QString* note)
{
    QString why;
    const QString own = privateErrorFolder(folder, &why);
    if (!own.isEmpty())
        return own;
    const QString fallback = ownPrivateFolder();
    if (fallback.isEmpty()) {
        if (problem)
            *problem = why;
        return {};
    }
    if (note)
        *note =
            QStringLiteral("Los archivos de errores se escriben en ") + fallback + QStringLiteral(": ") + why;
    return fallback;
}

mode_t dataFileMode(bool sharedWithGroup)
{
    return sharedWithGroup ? S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP : S_IRUSR | S_IWUSR;
}

bool checkDataFile(const QString& path, bool sharedWithGroup, QString* problem)
{
    const QFileInfo info(path);
    struct stat folder {};
    if (::stat(QFile::encodeName(info.absolutePath()).constData(), &folder) != 0 ||
        !(folder.st_mode & (S_IWGRP | S_IWOTH)))
        return true;
    const auto refuse = [problem](const QString& why) {
        if (problem)
            *problem = why;
        return false;
    };
    // Anyone could rename a database away there and put another file, or a link, in its place.
    if ((folder.st_mode & S_IWOTH) && !(folder.st_mode & S_ISVTX))
        return refuse(
            QStringLiteral("la carpeta ") + info.absolutePath() +
            QStringLiteral(" la puede cambiar cualquier usuario (sin el bit sticky): no se usa para "
                           "las bases de datos"));
    // The database and the files SQLite keeps beside it, which it opens by name too.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        const QString file = path + QLatin1String(suffix);
        const QString name = info.fileName() + QLatin1String(suffix);
        struct stat st {};
        if (::lstat(QFile::encodeName(file).constData(), &st) != 0)
            continue;
        if (S_ISLNK(st.st_mode))
            return refuse(name + QStringLiteral(" es un enlace simbolico y no se sigue"));
        if (!S_ISREG(st.st_mode))
            return refuse(name + QStringLiteral(" no es un archivo comun"));
        if (st.st_nlink != 1)
            return refuse(name + QStringLiteral(" tiene mas de un nombre (enlace) y no se abre"));
        // Where the installation shares its files with a group, a member's file of the folder's group is
        // one of the installation's.
        if (st.st_uid != ::geteuid() && !(sharedWithGroup && st.st_gid == folder.st_gid))
            return refuse(name + QStringLiteral(" pertenece a otro usuario y no se abre"));
    }
    return true;
}

bool createDataFile(const QString& path, bool sharedWithGroup, QString* problem, bool* created)
{
    if (created)
        *created = false;
    const mode_t mode = dataFileMode(sharedWithGroup);
    if (!checkDataFile(path, sharedWithGroup, problem))
        return false;
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        // A file that is there (a link included: O_EXCL never follows one) is checked at every open; one
        // put there since the check above, again.
        if (errno == EEXIST)
            return checkDataFile(path, sharedWithGroup, problem);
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
