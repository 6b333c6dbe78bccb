#pragma once

#include "dbaccess/ado/Environment.h"
#include "dbaccess/ado/Errors.h"
#include "dbaccess/ado/Types.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace dialect {
class SqliteTsql;
}

namespace ado {

class Recordset;
namespace detail {
struct Core;
}

// Told when a statement of the embedded engine has waited `after` for a lock another connection holds
// (once a wait, with the whole seconds waited so far); the wait goes on up to the command time-out.
struct LockWaitNotice {
    std::function<void(int secondsWaited)> notice;
    std::chrono::milliseconds after{5000};
};

// An ADO connection over QtSql. The connection text is kept exactly as given (rules read it) and is
// mapped to a Qt driver when opened: "SQLOLEDB" to QODBC with the SQL Server ODBC driver, "OraOLEDB" to
// QODBC with the Oracle ODBC driver, and a SQLOLEDB text whose server is "sqlite" to the embedded
// engine. One thread only. Calls never throw: they return the error the platform would raise.
class Connection {
public:
    explicit Connection(Environment environment = {});
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const Environment& environment() const;
    void setEnvironment(const Environment& environment);

    QString ConnectionString() const;
    void setConnectionString(const QString& text);
    // The connection text with its password shown as "***": the only form fit for logs and messages.
    QString maskedConnectionString() const;

    int ConnectionTimeout() const; // seconds; ADO's default is 15
    void setConnectionTimeout(int seconds);
    int CommandTimeout() const; // seconds, 0 waits without limit; ADO's default is 30
    void setCommandTimeout(int seconds);
    int CursorLocation() const;
    void setCursorLocation(int location);

    // An empty text opens ConnectionString. User and password, when given, override the text's own.
    Status Open(const QString& connectionString = {}, const QString& user = {}, const QString& password = {},
                int options = -1);
    Status Close();
    ObjectState State() const;

    // Runs a statement or batch. recordsAffected receives the count of the last statement that
    // reported one (-1 when none did); result, when given, receives the first result set (closed when
    // the batch returned none), as the server's recordset opens on it: also when a later statement of the
    // batch failed, as the rows came before the error.
    Status Execute(const QString& commandText, qint64* recordsAffected = nullptr, Recordset* result = nullptr,
                   int options = -1);

    // One statement whose parameters are declared as sp_executesql declares them ("@a int, @b nvarchar(20)"),
    // run with `values` given to them in that order, as ADO's prepared command with parameters runs: the
    // engine reads the text once for every run of it, and no value is spelled into it. SQL Server and the
    // embedded engine only.
    Status ExecuteWith(const QString& commandText, const QString& parameters, const QVariantList& values,
                       qint64* recordsAffected = nullptr);

    ado::Errors& Errors();
    const ado::Errors& Errors() const;

    Status BeginTrans();
    Status CommitTrans();
    Status RollbackTrans();

    QString DefaultDatabase() const;
    Status setDefaultDatabase(const QString& database);

    // Schema rowsets: adSchemaTables (TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE) and
    // adSchemaColumns (TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION,
    // COLUMN_HASDEFAULT, IS_NULLABLE, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, NUMERIC_PRECISION,
    // NUMERIC_SCALE). Restrictions follow the rowset's column order; a null entry restricts nothing.
    Status OpenSchema(int schema, const QVariantList& restrictions, Recordset* result);
    // The same rowsets asked a yes/no question about one name (restrictions 0 and 2 alone), answered without
    // making them where the engine can: whether adSchemaTables has a row, and the COLUMN_NAMEs of
    // adSchemaColumns in order. Nothing where only OpenSchema can tell; Errors is left as it was.
    std::optional<bool> tableListed(const QString& catalog, const QString& name);
    std::optional<QStringList> columnNames(const QString& catalog, const QString& table);

    // Kept across reopenings; an empty notice tells nothing. Servers wait on their own side: not told.
    void setLockWaitNotice(const LockWaitNotice& notice);
    // ADO's InfoMessage: each informational message of the embedded engine (PRINT, RAISERROR of severity 10
    // or less; SQLSTATE 01000) as its batch makes it, and then not in Errors. Empty: they reach Errors with
    // a batch that fails, after its errors. Kept across reopenings. A server's come in Errors as before.
    using InfoMessage = std::function<void(const Error& message)>;
    void setInfoMessage(InfoMessage listener);
    const InfoMessage& infoMessage() const;

    // Called about every 50 ms while a statement runs or waits for a lock, so a window can paint and offer
    // Cancel; it must not use this connection. A server's batch runs on a second thread meanwhile (Execute
    // only); the tick runs on the caller's. Kept across reopenings; empty calls nothing.
    void setWhileRunning(std::function<void()> tick);
    const std::function<void()>& whileRunning() const;
    // ADO's Cancel, from the tick: the running statement stops as the server's attention stops it (the
    // embedded engine's at its next check, a server's through the driver's cancel), its batch ends with
    // "Operation canceled" (adErrOperationCancelled). No effect on the next Execute.
    void Cancel();

    // Infrastructure for the layers above.
    bool isEmbedded() const;      // the embedded engine (QSQLITE or its ODBC test path)
    QString embeddedFile() const; // the embedded engine's database file; empty for a server
    // The embedded engine's database file a connection text names, without opening anything; empty for a
    // server or a text that names none.
    QString embeddedFileOf(const QString& connectionText) const;
    QSqlDatabase database() const;     // the Qt connection, invalid while closed
    dialect::SqliteTsql* tsql() const; // the embedded engine's T-SQL layer, or nullptr

private:
    Status endTransaction(bool commit);
    friend class Recordset;
    std::shared_ptr<detail::Core> core_;
};

} // namespace ado
