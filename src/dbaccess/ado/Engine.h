#pragma once

// Inside the connection: one engine per open connection, over QSQLITE (with the T-SQL layer) or QODBC (with
// the same layer when the driver is SQLite's own).

#include "dbaccess/ado/Connection.h"
#include "dbaccess/ado/ConnectionText.h"
#include "dbaccess/ado/Errors.h"
#include "dbaccess/ado/Types.h"
#include "platform/Secrets.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariantList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;

namespace dialect {
class SqliteTsql;
struct SqlError;
struct ResultColumn;
struct StatementValues;
} // namespace dialect

namespace ado::detail {

struct FieldInfo {
    QString name;
    int type = adVarWChar;
    qint64 definedSize = 0;
    int precision = 0;
    int scale = 0;
};

struct RowSet {
    std::vector<FieldInfo> fields;
    std::vector<QVariantList> rows;
};

struct Outcome {
    bool ok = true;
    QList<Error> errors; // on success: warnings (they do not replace the collection)
    qint64 recordsAffected = -1;
    std::optional<RowSet> rows;
};

struct TableColumn {
    QString name;
    bool primaryKey = false;
    QString declared; // the declared type, where the engine tells it
};

enum class Flavour { SqlServer, Oracle, Sqlite };

class Engine {
public:
    // What stands for a value bound into a column of the declared type in a written statement: "?", or on
    // the embedded engine a conversion to the column's stored form (dates).
    virtual QString boundValue(const QString& declared) const
    {
        Q_UNUSED(declared);
        return QStringLiteral("?");
    }
    virtual ~Engine() = default;
    virtual Flavour flavour() const = 0;
    virtual QSqlDatabase database() const = 0;
    virtual dialect::SqliteTsql* tsql() const { return nullptr; }
    virtual Outcome execute(const QString& sql, int timeoutSeconds) = 0;
    virtual Outcome executeBound(const QString& sql, const QVariantList& params, int timeoutSeconds) = 0;
    // One T-SQL statement with its parameters' values (Connection::ExecuteWith).
    virtual Outcome executeWith(const QString& sql, const dialect::StatementValues& values,
                                int timeoutSeconds) = 0;
    // Rows: TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE. With a name, an engine may leave out the
    // rows of other names (the caller still filters).
    virtual Outcome tables(const QString& catalog, const QString& name) = 0;
    // Rows as adSchemaColumns has them (see Connection::OpenSchema), restricted to table when not empty.
    virtual Outcome columns(const QString& catalog, const QString& table) = 0;
    virtual bool tableInfo(const QString& table, std::vector<TableColumn>* columns, QList<Error>* errors) = 0;
    // For a yes/no question about one name, what those rowsets hold, where the engine tells it without making
    // them; nothing where only the rowset can tell (then the caller reads it). Whether `tables` lists a row
    // for that name:
    virtual std::optional<bool> tableListed(const QString& catalog, const QString& name)
    {
        Q_UNUSED(catalog);
        Q_UNUSED(name);
        return std::nullopt;
    }
    // The COLUMN_NAMEs `columns` lists for that table, in order:
    virtual std::optional<QStringList> columnNames(const QString& catalog, const QString& table)
    {
        Q_UNUSED(catalog);
        Q_UNUSED(table);
        return std::nullopt;
    }
    virtual Outcome begin() = 0;
    virtual Outcome commit() = 0;
    virtual Outcome rollback() = 0;
    virtual Outcome setCurrentDatabase(const QString& name) = 0;
    virtual QString currentDatabase() const = 0;
    // The backend's statements that change or delete the first row `where` finds (tables without a
    // key); `sets` is "col = ?,...".
    virtual QString updateOneRow(const QString& table, const QString& sets, const QString& where) const = 0;
    virtual QString deleteOneRow(const QString& table, const QString& where) const = 0;
    virtual void setLockWaitNotice(const LockWaitNotice&) {}
    // `tick` is called while a statement runs, on the caller's thread; cancel() (from the tick) stops it:
    // SQLite's interrupt on the embedded engine, the driver's cancel on a server.
    virtual void setWhileRunning(const std::function<void()>&) {}
    virtual void cancel() {}

protected:
    static QString updateByRowid(const QString& table, const QString& sets, const QString& where)
    {
        return QStringLiteral("UPDATE %1 SET %2 WHERE rowid = (SELECT rowid FROM %1 WHERE %3 LIMIT 1)")
            .arg(table, sets, where);
    }
    static QString deleteByRowid(const QString& table, const QString& where)
    {
        return QStringLiteral("DELETE FROM %1 WHERE rowid = (SELECT rowid FROM %1 WHERE %2 LIMIT 1)")
            .arg(table, where);
    }
};

// Opens an engine for the target; on failure returns nullptr and fills errors.
std::unique_ptr<Engine> openSqliteEngine(const DriverTarget& target, const Environment& env,
                                         const QString& connectionName, QList<Error>* errors);
std::unique_ptr<Engine> openOdbcEngine(const DriverTarget& target, const Environment& env,
                                       const QString& connectionName, int loginTimeout, QList<Error>* errors);

// The T-SQL layer's errors and the command timeout, as both engines over SQLite report them.
Error errorFromTsql(const dialect::SqlError& e);
Error queryTimeoutError();
// What a statement the client cancelled ends with: the driver's own words for the server's attention.
Error cancelledError();

// ADO's BeginTrans, CommitTrans and RollbackTrans on an SQLite connection go through the T-SQL layer, so that
// @@TRANCOUNT counts them: the transaction takes the write lock when it begins; begun inside another (a step's
// BEGIN TRANSACTION) it is a level of its own whose rollback undoes its own work only.
Outcome adoTransaction(dialect::SqliteTsql& tsql,
                       const std::function<bool(dialect::SqliteTsql&, dialect::SqlError*)>& verb);

class SqliteDeadline;
// Runs T-SQL through the layer under the command timeout; readRows reads a result set off its query, with its
// columns as the layer read them from the query (SqliteTsql::Result::rowColumns).
using TsqlRowReader = std::function<bool(QSqlQuery& query, const std::vector<dialect::ResultColumn>& columns,
                                         RowSet* rows, QList<Error>* errors)>;
Outcome executeTsql(dialect::SqliteTsql& tsql, SqliteDeadline& deadline, const QString& sql,
                    int timeoutSeconds, const TsqlRowReader& readRows,
                    const dialect::StatementValues* values = nullptr);

// The command timeout on an SQLite connection: a statement running past it is interrupted, and a lock
// is waited for as long.
class SqliteDeadline {
public:
    SqliteDeadline() = default;
    ~SqliteDeadline() { detach(); }
    SqliteDeadline(const SqliteDeadline&) = delete;
    SqliteDeadline& operator=(const SqliteDeadline&) = delete;
    void attach(sqlite3* handle);
    void detach();
    void arm(int timeoutSeconds);
    void disarm() { armed_ = false; }
    bool timedOut() const { return timedOut_; }
    void setLockWaitNotice(const LockWaitNotice& notice) { notice_ = notice; }
    // Called every kTickInterval or so while a statement runs or waits for a lock; it may cancel().
    void setWhileRunning(const std::function<void()>& tick) { tick_ = tick; }
    // The running statement stops at its next check, as the server's attention stops it; the next arm()
    // forgets the request.
    void cancel() { cancelRequested_ = true; }
    bool cancelled() const { return cancelled_; }
    static constexpr std::chrono::milliseconds kTickInterval{50};

private:
    static int progress(void* self);
    static int busy(void* self, int count);
    // Runs the tick when its interval has passed; whether the statement must stop.
    bool tickAndStop();
    sqlite3* handle_ = nullptr;
    bool armed_ = false;
    bool timedOut_ = false;
    // Until a statement sets its own, the Qt driver's default wait.
    static constexpr std::chrono::milliseconds kOpeningWait{5000};
    std::chrono::milliseconds busyLimit_ = kOpeningWait;
    std::chrono::steady_clock::time_point deadline_{};
    std::chrono::steady_clock::time_point waitBegan_{};
    bool waitNoticed_ = false;
    LockWaitNotice notice_;
    std::function<void()> tick_;
    std::chrono::steady_clock::time_point lastTick_{};
    bool ticking_ = false;
    bool cancelRequested_ = false;
    bool cancelled_ = false;
};

// ADO type number, size, precision and scale of a column declared as decl (SQL Server type names).
FieldInfo fieldFromDeclaration(const QString& name, const QString& decl);
// A value SQLite returned for a column of that ADO type, as that type holds it (texts of dates and
// decimals become dates and numbers).
QVariant valueAsDeclared(const QVariant& v, int adoType);
// ADO type number of an ODBC SQL type.
int adoTypeFromOdbc(int sqlType, int precision, int scale);

struct Core {
    Environment env;
    QString connectionString;
    int connectionTimeout = 15;
    int commandTimeout = 30;
    int cursorLocation = adUseServer;
    Errors errors;
    DriverTarget target;
    QString source; // the provider's name, the Source of its errors
    std::unique_ptr<Engine> engine;
    int transactionLevel = 0;
    LockWaitNotice lockWaitNotice;
    Connection::InfoMessage infoMessage;
    std::function<void()> whileRunning;
    // The command running, read for its secrets when one of its messages needs them.
    platform::StatementSecrets running;
};

} // namespace ado::detail

namespace ado::detail {
std::vector<FieldInfo> tablesRowsetFields();
std::vector<FieldInfo> columnsRowsetFields();
} // namespace ado::detail
