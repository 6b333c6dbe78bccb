#pragma once

#include "dbaccess/DB_Dll.h"
#include "support/Fakes.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace dbtest {

// A link that can break: a dropped connection mid-statement, a server that is down, warnings left by a
// statement that succeeded. Records what went through it.
class FaultLink : public dbaccess::ConnectionLink {
public:
    bool serverDown = false;
    int dropNextExecutes = 0;    // these executes find the link dead (native 11)
    int serverUpAfterOpens = -1; // with serverDown: the open with this number succeeds (1-based)
    QList<ado::Error> warnings;  // left in the collection after a successful execute
    QStringList opened;          // texts of every open
    QStringList executed;        // every statement that reached the connection
    int openCalls = 0;
    std::function<void()> onOpen; // runs at each open (a test may press a window button here)

    static ado::Error networkError();
    static ado::Error serverDownError();

    ado::Status open(ado::Connection& cnn, const QString& text) override;
    ado::Status execute(ado::Connection& cnn, const QString& sql, qint64* recordsAffected,
                        ado::Recordset* result) override;
};

enum class Driver { Sqlite, Odbc };

// One DB_Dll on a fresh embedded database, opened through QSQLITE or through the SQLite ODBC driver.
class DbTest : public ::testing::TestWithParam<Driver> {
protected:
    void SetUp() override;

    // A DB_Dll with this test's services; not opened.
    std::unique_ptr<dbaccess::DB_Dll> makeDb();
    // Opens db on the database "prueba" (administrator check off).
    void open(dbaccess::DB_Dll& db);
    // Runs a statement straight on the connection and fails the test when it fails.
    void exec(dbaccess::DB_Dll& db, const QString& sql);
    QString readLog() const;
    bool odbc() const { return GetParam() == Driver::Odbc; }

    testsupport::TestServices ts;
    FaultLink link;
    std::unique_ptr<dbaccess::DB_Dll> db;
};

std::string driverName(const ::testing::TestParamInfo<Driver>& info);

} // namespace dbtest
