/*
 * Wraps one transaction whose begin, commit and rollback are sent as statement text through the
 * connection's Execute. The constructor records whether BEGIN worked; commit, rollback and the
 * destructor end it at most once, and each first restores the embedded layer's frame if the
 * constructor hid it.
 */
#include "dbaccess/Transaction.h"

#include "dbaccess/dialect/SqliteTsql.h"

namespace dbaccess {

Transaction::Transaction(ado::Connection& cnn, Levels levels) : cnn_(cnn)
{
    begun_ = cnn_.Execute(QStringLiteral("BEGIN TRANSACTION"));
    active_ = begun_.ok();
    // Hiding needs both a successful BEGIN and an embedded layer. On a server tsql() is null, so
    // hidden_ stays false.
    if (active_ && levels == Levels::Hidden)
        if (dialect::SqliteTsql* layer = cnn_.tsql()) {
            layer->setFrame(true);
            hidden_ = true;
        }
}

void Transaction::showLevels()
{
    if (!hidden_)
        return;
    hidden_ = false;
    if (dialect::SqliteTsql* layer = cnn_.tsql())
        layer->setFrame(false);
}

Transaction::~Transaction()
{
    rollback();
}

ado::Status Transaction::commit()
{
    if (!active_)
        return ado::Status::fail(ado::errnum::Unspecified, QStringLiteral("No transaction is active."),
                                 QStringLiteral("DB_Dll"));
    // active_ is cleared before COMMIT, so after a failed commit and its ROLLBACK the destructor
    // sends nothing more.
    active_ = false;
    showLevels();
    const ado::Status st = cnn_.Execute(QStringLiteral("COMMIT TRANSACTION"));
    if (!st.ok())
        cnn_.Execute(QStringLiteral("ROLLBACK TRANSACTION")); // fails harmlessly when nothing is left
    return st;
}

void Transaction::rollback()
{
    if (!active_)
        return;
    active_ = false;
    showLevels();
    cnn_.Execute(QStringLiteral("ROLLBACK TRANSACTION"));
}

} // namespace dbaccess
