#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;

namespace dialect {

// An error as SQL Server would report it: native number, SQLSTATE and text.
struct SqlError {
    int native = 0;
    QString sqlState;
    QString description;
    QString statement; // the statement as the caller sent it, for error files (passwords masked)
    // An error that ended only its statement: how many of the batch's messages came before it, so a caller
    // that took them as they came can show it in its place. -1 for the error that ended the batch.
    int messagesBefore = -1;
};

// Where the embedded "server" keeps its databases.
struct ServerContext {
    QString dataFolder;   // <DbName>.sqlite files and the server catalogue live here
    QString databaseName; // the connection's default database
    QString loginName;
    bool filesSharedWithGroup = false; // files it creates get the group's access too (else the owner's only)
};

class Engine;
struct SessionOptions;

// The order SET DATEFORMAT gives the parts of a date text (day, month, year).
enum class DateOrder { Mdy, Dmy, Ymd, Ydm, Myd, Dym };

// A language SET LANGUAGE knows: its name (@@LANGUAGE), the alias it may be given by, its date order and
// first day of the week. Null for a name the server does not know (any case).
struct Language {
    const char* name;
    const char* alias;
    DateOrder dateOrder;
    int dateFirst;
};
const Language* findLanguage(const QString& nameOrAlias);
// The order of a SET DATEFORMAT argument (mdy, dmy, ...; any case), or nothing.
std::optional<DateOrder> dateOrderNamed(const QString& name);

// A statement's parameters, declared as sp_executesql declares them ("@a int, @b nvarchar(20)"), and their
// values in that order (a date as a text, read in the session's date order).
struct StatementValues {
    QString parameters;
    QVariantList values;
};

// The T-SQL layer bound to one open SQLite connection: every statement the system sends to the
// embedded engine goes through execute().
// What SQL Server says of a query's column and SQLite does not.
struct ResultColumn {
    QString type;         // its type, where the written form tells it (a conversion, a date function)
    bool unnamed = false; // an expression without an alias: SQL Server gives it no name
    // Where the type depends on the tables: what decides it, read when the statement runs (ResultTypes.cpp).
    QStringList pending;
};

class SqliteTsql {
public:
    // Over QSQLITE (no handle): the layer runs everything on the driver's own handle. Over another driver
    // that holds the SQLite connection `handle` (the SQLite ODBC driver): the translated statements go
    // through db, one statement per call; the layer's functions, probes and own bookkeeping use the handle.
    SqliteTsql(QSqlDatabase db, ServerContext context, ::sqlite3* handle = nullptr);
    ~SqliteTsql();
    SqliteTsql(const SqliteTsql&) = delete;
    SqliteTsql& operator=(const SqliteTsql&) = delete;

    // Prepares the handle (functions, collation, catalogue); once, right after opening.
    bool install(SqlError* error);

    struct Result {
        bool ok = true;
        qint64 recordsAffected = -1;
        // The last result set of the batch, positioned before its first row; null when none.
        std::unique_ptr<QSqlQuery> rows;
        // Each column of `rows` as SQL Server reads it from the query's written form; empty when no column's
        // type or name differs from what SQLite reports.
        std::vector<ResultColumn> rowColumns;
        SqlError error; // the first of `errors`
        // Every error of the batch in order: those that ended only their statement (the batch went on), then
        // the one that ended the batch, if one did.
        std::vector<SqlError> errors;
        // The informational messages of the batch in order (PRINT, RAISERROR of severity 10 or less), as the
        // server sends them beside its results: SQLSTATE 01000. Empty while a message sink is set.
        std::vector<SqlError> messages;
    };
    // Where each informational message goes as the batch makes it, before the batch goes on, instead of
    // Result::messages: nothing of them is held. A batch hands over as many as it would keep, then the note
    // of those it did not at its end. An empty sink keeps them in Result::messages again.
    using MessageSink = std::function<void(const SqlError& message)>;
    void setMessageSink(MessageSink sink);
    // Runs a T-SQL text of one or more statements, in order, as SQL Server runs a batch: an error that ends
    // only its statement lets the rest run, any other ends the batch (under SET XACT_ABORT ON every error
    // does, and rolls back the transaction).
    Result execute(const QString& tsql);
    // The same, with each result set handed to `read` as soon as its statement ran, before the next statement
    // of the batch runs (Result::rows stays null): a result is what its statement saw. `read` returns false
    // when a row could not be read, which fails the statement; it sets `count` to the rows it read
    // (@@ROWCOUNT).
    using RowReader =
        std::function<bool(QSqlQuery& query, const std::vector<ResultColumn>& columns, qint64* count)>;
    Result execute(const QString& tsql, const RowReader& read);
    // One statement with its parameters' values bound, as sp_executesql runs it: the text passes the door and
    // is read once while the session reads texts alike and the schema holds, so a statement run for each of
    // many rows is read once for all of them, and no value is ever spelled into it.
    Result execute(const QString& tsql, const StatementValues& values, const RowReader& read);

    // The SQLite text a T-SQL statement becomes (the first statement's; for tests and tools).
    static QString rewrite(const QString& tsql, const QString& currentDb = QString());

    const ServerContext& context() const { return context_; }
    QSqlDatabase database() const { return db_; }
    // What bringing a database of an earlier build up to date left as it was, for the operator to mend (one
    // line each: database, table, column, key or rowid, value and why); empty when nothing was left.
    QStringList upgradeLeftovers() const;
    // What it changed, counted per column (one line each: database, table, column and how many values took
    // their column's stored form); empty when nothing changed.
    QStringList upgradeChanges() const;
    // The main schema's generation: it moves whenever the schema may have changed (SchemaWatch).
    quint64 schemaGeneration();
    // USE name (Engine::useDatabase): true for the connection's own database, else false with the error.
    bool useDatabase(const QString& name, SqlError* error);

    // The transaction open on the connection as the layer keeps it: its BEGIN TRANSACTION levels
    // (@@TRANCOUNT) and the identity of the outermost one, new each time one begins (0 when none is open).
    struct OpenTransaction {
        int levels = 0;
        quint64 id = 0;
    };
    OpenTransaction openTransaction() const;
    // A frame around the transaction open now (an update step's): the statements that follow neither see
    // nor end its levels (@@TRANCOUNT counts only theirs, COMMIT and ROLLBACK reach no further down).
    // setFrame(false) before the frame's owner commits or rolls it back.
    void setFrame(bool on);
    // The connection's session settings (SET options, IDENTITY_INSERT, dates), to be given back when a script
    // that may change them ends.
    std::shared_ptr<const SessionOptions> sessionSettings() const;
    void restoreSessionSettings(const SessionOptions& saved);
    // A level around one run of a batch the script runner may run again: the batch's statements neither see
    // nor end it (their own BEGIN, COMMIT and ROLLBACK work inside it). Returns its identity, 0 when it could
    // not begin. Its end keeps or undoes the run; false when the run could not be undone (the batch ended the
    // transaction around it) or the end failed.
    quint64 beginBatchGuard();
    bool endBatchGuard(quint64 id, bool keep);
    // ADO's BeginTrans, CommitTrans and RollbackTrans, counted by @@TRANCOUNT like BEGIN TRANSACTION.
    bool beginAdoTransaction(SqlError* error);
    bool endAdoTransaction(bool commit, SqlError* error);

private:
    QSqlDatabase db_;
    ServerContext context_;
    std::unique_ptr<Engine> engine_;
};

// Whether a declared column type holds dates (date, datetime, datetime2, smalldatetime).
bool isDateType(const QString& declared);
// The place of a bound value written into a column of the declared type: "?" wrapped so that the column
// stores it as it stores what a statement writes, checked the same way ("?" alone where nothing changes).
QString boundValueSql(const QString& declared);

// The native number of an open that found a database of an earlier build and could not bring it to this
// build's stored forms (busy past the wait, read-only, a failure inside): nothing was written.
constexpr int kDatabaseNotUpgradedNative = 946;

// An SQLite failure (extended result code and message) in SQL Server's native number and words; `statement`,
// the text SQLite was given, names the place of an unfinished one.
// With the connection `h` a duplicate key names its constraint or index, and the key value when the failed
// statement's text (with its `bound` values) tells it.
SqlError mapSqliteError(int extendedCode, const QString& message, const QString& statement = QString(),
                        ::sqlite3* h = nullptr, const QVariantList& bound = {});
// SQLite's last failure on `h`, so.
SqlError sqliteError(::sqlite3* h);

// The sqlite3 handle behind an open QSQLITE connection, or nullptr.
::sqlite3* sqliteHandle(const QSqlDatabase& db);

// An amount no double holds, as the layer stores it (a blob of its wide form), written as its digits;
// false for any other bytes.
bool wideNumberText(const QByteArray& bytes, QString* digits);
// A sql_variant's value the layer keeps with its base type (a blob of its variant form), as a value of that
// type crosses the layer; false for any other bytes.
bool variantBaseValue(const QByteArray& bytes, QVariant* value);
// A number the layer gives (an integer, a double, a wide amount or its digits) as the server writes it as
// text, at `scale` places (-1: its own digits), a double read as the decimal of its shortest text; false for
// a value that is no number.
bool numberTextAtScale(const QVariant& value, int scale, QString* text);

// Checks a login's password against the server catalogue of a data folder.
bool verifyLogin(const ServerContext& context, const QString& login, const QString& password);

// master, model, msdb or tempdb, in any case: never a database of the installation (the server catalogue
// is master.sqlite).
bool isSystemDatabase(const QString& name);

// Why a name cannot be a database of the embedded engine, or an empty text when it can. The name is the
// file's, so it takes letters, digits and '_' first, then also blanks, '.' and '-', never "..": no hidden
// file, no option-like or path-like name, no separator of a connection text. The parameter string's
// @DbName and CREATE DATABASE both ask here.
QString databaseNameFault(const QString& name);

} // namespace dialect
