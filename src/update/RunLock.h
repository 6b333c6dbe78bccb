#pragma once

#include <QString>

namespace dbaccess {
class DB_Dll;
}

namespace update {

// Keeps a second update run off the same database for as long as it is held: an application lock
// (sp_getapplock) on SQL Server; on the embedded engine an advisory lock (flock) on a file beside the
// database file, which the operating system drops when its holder dies, however it dies. The file holds
// the holder's host and process for the message only: its content never decides anything, so an empty
// or garbage file left by a crash is no obstacle. The file is never a link (refused, not followed), and is
// written only when it is a regular file of the running user; one another user left is locked read-only.
class RunLock {
public:
    enum class Outcome { Acquired, Held, Failed };

    explicit RunLock(dbaccess::DB_Dll& db);
    ~RunLock();
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    Outcome acquire();
    void release();
    // Held: who holds it, "<host> (proceso <pid>)", or "otra estacion" when that is not known.
    const QString& holder() const { return holder_; }
    // Failed: "no se puede crear el bloqueo en <carpeta>: <motivo>" (also for a link or no regular file).
    const QString& problem() const { return problem_; }

    // The lock file of an embedded database file.
    static QString lockFilePath(const QString& databaseFile);

private:
    Outcome acquireFile(const QString& databaseFile);

    dbaccess::DB_Dll& db_;
    int fd_ = -1;
    bool ownsContent_ = false; // a regular file of ours: the holder's name may be written into it
    bool serverLock_ = false;
    QString holder_;
    QString problem_;
};

} // namespace update
