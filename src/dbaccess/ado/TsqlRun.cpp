// T-SQL run through the layer as both engines over SQLite run it: its errors in ADO's terms, the command
// timeout and a cancel, ADO's transaction verbs.

#include "dbaccess/ado/Engine.h"

#include "dbaccess/dialect/SqliteTsql.h"

#include <optional>

namespace ado::detail {

Error errorFromTsql(const dialect::SqlError& e)
{
    Error out;
    out.NativeError = e.native;
    out.driverNative = e.native;
    out.SQLState = e.sqlState;
    out.Description = e.description;
    out.Number = numberForProviderError(e.sqlState, e.native);
    out.messagesBefore = e.messagesBefore;
    return out;
}

// the driver's own errors, which carry no server number
Error driverError(int number, const QString& sqlState, const QString& text)
{
    Error e;
    e.Number = number;
    e.SQLState = sqlState;
    e.Description = text;
    return e;
}

Error queryTimeoutError()
{
    return driverError(errnum::QueryTimeout, QStringLiteral("HYT00"), QStringLiteral("Query timeout expired"));
}

Error cancelledError()
{
    return driverError(errnum::OperationCancelled, QStringLiteral("HY008"), QStringLiteral("Operation canceled"));
}

Outcome adoTransaction(dialect::SqliteTsql& tsql,
                       const std::function<bool(dialect::SqliteTsql&, dialect::SqlError*)>& verb)
{
    Outcome out;
    dialect::SqlError error;
    if (!verb(tsql, &error)) {
        out.ok = false;
        out.errors.append(errorFromTsql(error));
    }
    return out;
}

Outcome executeTsql(dialect::SqliteTsql& tsql, SqliteDeadline& deadline, const QString& sql,
                    int timeoutSeconds, const TsqlRowReader& readRows, const dialect::StatementValues* values)
{
    Outcome out;
    deadline.arm(timeoutSeconds);
    // Each result is read when its statement ends, so the batch's later statements neither change it nor wait
    // on it; the first one read is the batch's, as the server's first result set is.
    std::optional<RowSet> last;
    const dialect::SqliteTsql::RowReader read =
        [&](QSqlQuery& query, const std::vector<dialect::ResultColumn>& columns, qint64* count) {
            RowSet rows;
            QList<Error> rowErrors;
            if (!readRows(query, columns, &rows, &rowErrors))
                return false;
            *count = qint64(rows.rows.size());
            if (!last)
                last = std::move(rows);
            return true;
        };
    dialect::SqliteTsql::Result r = values ? tsql.execute(sql, *values, read) : tsql.execute(sql, read);
    if (!r.ok) {
        out.ok = false;
        // Every statement that failed, in order; a timeout or a cancel is what ended the batch.
        const auto ending = [&](const dialect::SqlError& e) {
            return deadline.cancelled()  ? cancelledError()
                   : deadline.timedOut() ? queryTimeoutError()
                                         : errorFromTsql(e);
        };
        for (size_t k = 0; k < r.errors.size(); ++k)
            out.errors.append(k + 1 == r.errors.size() ? ending(r.errors[k]) : errorFromTsql(r.errors[k]));
        if (r.errors.empty())
            out.errors.append(ending(r.error));
        // the messages after the errors, as the ODBC engine orders a batch's diagnostics
        for (const dialect::SqlError& m : r.messages)
            out.errors.append(errorFromTsql(m));
        // what the batch returned before the error, as the server sends it ahead of the error
        out.rows = std::move(last);
        deadline.disarm();
        return out;
    }
    for (const dialect::SqlError& m : r.messages)
        out.errors.append(errorFromTsql(m));
    out.recordsAffected = r.recordsAffected;
    out.rows = std::move(last);
    deadline.disarm();
    if (deadline.timedOut() || deadline.cancelled()) {
        out.ok = false;
        out.rows.reset();
        out.errors.prepend(deadline.cancelled() ? cancelledError() : queryTimeoutError());
    }
    return out;
}

} // namespace ado::detail
