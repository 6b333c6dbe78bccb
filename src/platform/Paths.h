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
// Replaces the content of a file of the program's own (a list, a script it hands to a tool, a copy it runs)
// under the same rules, leaving it with `mode`. False and *problem otherwise; nothing is written then.
bool writeOwnerOnlyFile(const QString& path, const QByteArray& bytes, QString* problem = nullptr,
                        mode_t mode = S_IRUSR | S_IWUSR);

// The folder the program's private files (error files, lists, scripts and copies it writes) go to in
// `folder`: the folder itself, unless other users may write into it (a shared temporary or data folder, group
// or world); then "actualizador-<uid>" inside it, created 0700 and taken only when it is a folder, not a
// link, of the running user that nobody else may enter. A folder others may write without the sticky bit
// (world- or group-writable), where they could rename that folder away, is not used. Empty and *problem
// otherwise: nothing is written.
// In a shared folder, one owned by anyone but root or the user is refused too: its owner may rename what is
// in it. The private folder is opened once and checked through that handle, which the process keeps: the
// files the functions above open in it are made relative to the handle, never by its name again.
QString privateErrorFolder(const QString& folder, QString* problem = nullptr);
// The user's own private folder, "<home>/.actualizador" (made 0700, held as above): HOME when the user owns
// it, otherwise the home the system records for the user. Empty when there is none to be had.
QString ownPrivateFolder(QString* problem = nullptr);
// privateErrorFolder, and when `folder` holds no private files, ownPrivateFolder instead: *note then says
// where the files go and why. Empty and *problem only when neither can be had.
QString privateFilesFolder(const QString& folder, QString* problem = nullptr, QString* note = nullptr);
// For tests: called with the private folder between its check and the first file made in it.
using PrivateFolderHook = void (*)(const QString& folder);
void setPrivateFolderCheckedHook(PrivateFolderHook hook);

// The mode of the files the program creates for its data (databases and their journals, the server
// catalogue, the lock file): the owner's only, or the group's too where an installation shares them.
mode_t dataFileMode(bool sharedWithGroup);
// Whether the existing data file `path` (a database, the lock file) may be opened: in a folder other users
// may write into, neither it nor its -journal, -wal or -shm file may be a link, anything but a regular file
// with one name, or another user's (with sharedWithGroup, a file of the folder's group is the
// installation's); and a world-writable folder without the sticky bit is not used at all. False and
// *problem, naming the file, otherwise.
bool checkDataFile(const QString& path, bool sharedWithGroup, QString* problem = nullptr);
// Creates `path` empty with dataFileMode whatever the umask (SQLite gives its journal, WAL and shm files
// the mode of their database), unless it exists: a file that exists keeps its mode, and is checked by
// checkDataFile, at every open. A link is not followed. False and *problem when it cannot be created or
// is refused; *created says whether this call made it.
bool createDataFile(const QString& path, bool sharedWithGroup, QString* problem = nullptr,
                    bool* created = nullptr);

// Opens a settings file that is replaced whole; one it creates is the owner's only, whatever the umask
// (settings may hold passwords). A file that exists keeps its mode.
bool openSettingsFileForReplace(QSaveFile& file);

} // namespace platform
