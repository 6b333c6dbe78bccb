#include "dbaccess/Transaction.h"

namespace dbaccess {

Transaction::Transaction(ado::Connection& cnn) : cnn_(cnn)
{
    begun_ = cnn_.Execute(QStringLiteral("BEGIN TRANSACTION"));
    active_ = begun_.ok();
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
    active_ = false;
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
    cnn_.Execute(QStringLiteral("ROLLBACK TRANSACTION"));
}

} // namespace dbaccess
