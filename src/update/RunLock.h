#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace dbaccess {
class DB_Dll;
}

namespace update {

// Keeps a second update run off the same database for as long as it is held: an application lock
// (sp_getapplock) on SQL Server, a lock file beside the database file on the embedded engine.
class RunLock {
public:
    explicit RunLock(dbaccess::DB_Dll& db);
    ~RunLock();
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    // False when another run holds it; holder() then says who.
    bool acquire();
    void release();
    const QString& holder() const { return holder_; }

private:
    dbaccess::DB_Dll& db_;
    std::unique_ptr<QLockFile> file_;
    bool serverLock_ = false;
    QString holder_;
};

} // namespace update
