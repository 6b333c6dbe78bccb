#pragma once

#include "dbaccess/ado/Connection.h"

namespace dbaccess {

// One transaction on a connection, begun and ended with T-SQL statements rather than the driver's
// calls, so that a script's own BEGIN/COMMIT TRANSACTION inside it nests as on SQL Server (the embedded
// engine counts the levels the same way). Rolled back when it goes out of scope uncommitted.
class Transaction {
public:
    explicit Transaction(ado::Connection& cnn);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Whether it began.
    bool active() const { return active_; }
    const ado::Status& beginStatus() const { return begun_; }
    // Commits; on failure the transaction is rolled back (when it is still there) and the error given.
    ado::Status commit();
    void rollback();

private:
    ado::Connection& cnn_;
    ado::Status begun_;
    bool active_ = false;
};

} // namespace dbaccess
