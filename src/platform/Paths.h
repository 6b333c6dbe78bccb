#pragma once

#include <QFile>
#include <QSaveFile>
#include <QString>

#include <sys/stat.h>

namespace platform {

// The folder of the running executable, ending in exactly one separator.
QString programFolder();

// `folder` ending in exactly one separator ("/" or "\" kept as the folder uses it).
QString withTrailingSeparator(const QString& folder);

// The file `path` names ("\\" read as "/"), looked for in its folder without regard to letter case, since
// the family's scripts are named in any case; empty when the folder holds no such file.
QString findFileIgnoringCase(const QString& path);

// Opens `path` with `flags` (access, O_CREAT, ...) without following a link, and non-blocking, so a FIFO put
// there cannot hang the open; the file must be a regular one, and *st gets its status. -1 and *problem
// otherwise ("<name> es un enlace simbolico y no se sigue", "<name> no es un archivo comun" or the system's
// reason), with errno that of the failed open.
int openRegularFile(const QString& path, int flags, mode_t createMode, struct stat* st, QString* problem);

// Opens an error file for appending. Error logs may name what failed and where, and sit in shared folders,
// so the file is never reached through a link and must be the running user's own with no other name: a
// file of another user, or with more than one link, is refused. A file it creates, or one of the user's
// with a wider mode, is left readable and writable by its owner only. False and *problem otherwise.
bool openOwnerOnlyForAppend(QFile& file, QString* problem = nullptr);

// The folder error files go to in `folder`: the folder itself, unless any user may write into it (a shared
// temporary folder); then "actualizador-<uid>" inside it, created 0700 and taken only when it is a folder,
// not a link, of the running user that nobody else may enter. Empty and *problem otherwise.
QString privateErrorFolder(const QString& folder, QString* problem = nullptr);

// The mode of the files the program creates for its data (databases and their journals, the server
// catalogue, the lock file): the owner's only, or the group's too where an installation shares them.
mode_t dataFileMode(bool sharedWithGroup);
// Creates `path` empty with dataFileMode whatever the umask (SQLite gives its journal, WAL and shm files
// the mode of their database), unless it exists: a file that exists keeps its mode. A link is not followed.
// False and *problem when it cannot be created; *created says whether this call made it.
bool createDataFile(const QString& path, bool sharedWithGroup, QString* problem = nullptr,
                    bool* created = nullptr);

// Opens a settings file that is replaced whole; one it creates is the owner's only, whatever the umask
// (settings may hold passwords). A file that exists keeps its mode.
bool openSettingsFileForReplace(QSaveFile& file);

} // namespace platform
