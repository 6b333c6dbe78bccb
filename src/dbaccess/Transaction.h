#pragma once

#include "dbaccess/ado/Connection.h"

namespace dbaccess {

// One transaction on a connection, begun and ended with T-SQL statements rather than the driver's
// calls, so that a script's own BEGIN/COMMIT TRANSACTION inside it nests as on SQL Server (the embedded
// engine counts the levels the same way). Rolled back when it goes out of scope uncommitted.
class Transaction {
public:
    // Hidden: on the embedded engine the statements run inside it neither see nor end it (an update step's:
    // a script inside sees @@TRANCOUNT 0 and its COMMIT or ROLLBACK reaches only its own levels). A server
    // cannot hide it.
    enum class Levels { Visible, Hidden };
    explicit Transaction(ado::Connection& cnn, Levels levels = Levels::Visible);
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
    void showLevels();

    ado::Connection& cnn_;
    bool hidden_ = false;
    ado::Status begun_;
    bool active_ = false;
};

} // namespace dbaccess
