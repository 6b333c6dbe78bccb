#pragma once

#include <QFile>
#include <QString>

#include <sqlite3.h>

namespace testsupport {

// Another program's connection to an embedded database file, holding its write lock until released.
class WriterHoldingTheLock {
public:
    explicit WriterHoldingTheLock(const QString& file)
    {
        sqlite3_open_v2(QFile::encodeName(file).constData(), &h_, SQLITE_OPEN_READWRITE, nullptr);
        held = sqlite3_exec(h_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~WriterHoldingTheLock() { release(); }
    WriterHoldingTheLock(const WriterHoldingTheLock&) = delete;
    WriterHoldingTheLock& operator=(const WriterHoldingTheLock&) = delete;
    void release()
    {
        if (h_)
            sqlite3_exec(h_, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(h_);
        h_ = nullptr;
    }
    bool held = false;

private:
    sqlite3* h_ = nullptr;
};

} // namespace testsupport
