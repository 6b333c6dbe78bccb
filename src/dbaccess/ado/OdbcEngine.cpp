#include "dbaccess/ado/OdbcSupport.h"

#include "dbaccess/dialect/SqliteTsql.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>
#include <sqlucode.h>

#include <atomic>
#include <future>
#include <optional>

namespace ado::detail {

namespace {

using namespace odbc;

// The SQLite connection the SQLite ODBC driver opens, caught as it opens: SQLite calls the automatic
// extensions of the process on every new connection, and the driver uses the process's own SQLite library.
// Only a connection opened while this thread waits for one is kept.
thread_local sqlite3** odbcSqliteCatch = nullptr;

int catchOdbcSqlite(sqlite3* handle, const char**, const sqlite3_api_routines*)
{
    if (odbcSqliteCatch)
        *odbcSqliteCatch = handle;
    return SQLITE_OK;
}

void registerOdbcSqliteCatch()
{
    static const int registered = sqlite3_auto_extension(reinterpret_cast<void (*)()>(&catchOdbcSqlite));
    Q_UNUSED(registered);
}

bool sameOdbcSqliteFile(const char* opened, const QString& wanted)
{
    if (!opened || !*opened)
        return false;
    const QFileInfo a(QString::fromUtf8(opened));
    const QFileInfo b(wanted);
    return a.canonicalFilePath() == b.canonicalFilePath() && !a.canonicalFilePath().isEmpty();
}

class OdbcEngine : public Engine {
public:
    OdbcEngine(QString name, const DriverTarget& target) : name_(std::move(name)), target_(target)
    {
        kind_ = target.kind == DriverTarget::Oracle         ? Kind::Oracle
                : target.kind == DriverTarget::EmbeddedOdbc ? Kind::Sqlite
                                                            : Kind::SqlServer;
        current_ = target.catalog.trimmed();
    }

    ~OdbcEngine() override
    {
        deadline_.detach();
        tsql_.reset();
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
    }

    bool open(const Environment& env, int loginTimeout, QList<Error>* errors)
    {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name_);
        db_.setDatabaseName(target_.databaseName);
        if (loginTimeout > 0)
            db_.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(loginTimeout));
        sqlite3* caught = nullptr;
        if (kind_ == Kind::Sqlite) {
            registerOdbcSqliteCatch();
            odbcSqliteCatch = &caught;
        }
        const bool opened = db_.open();
        odbcSqliteCatch = nullptr;
        if (!opened) {
            errors->append(fromQtError(db_.lastError(), true));
            return false;
        }
        dbc_ = handleOf(db_.driver()->handle());
        if (!dbc_) {
            errors->append(makeError(kind_, QStringLiteral("HY000"), 0, QStringLiteral("No ODBC handle.")));
            return false;
        }
        return kind_ != Kind::Sqlite || openTsql(caught, env, errors);
    }

    Flavour flavour() const override
    {
        return kind_ == Kind::Sqlite   ? Flavour::Sqlite
               : kind_ == Kind::Oracle ? Flavour::Oracle
                                       : Flavour::SqlServer;
    }
    QSqlDatabase database() const override { return db_; }
    dialect::SqliteTsql* tsql() const override { return tsql_.get(); }
    QString boundValue(const QString& declared) const override
    {
        // Over SQLite a column stores what is bound as the layer stores what it writes, checked the same way.
        return tsql_ ? dialect::boundValueSql(declared) : QStringLiteral("?");
    }
    QString updateOneRow(const QString& table, const QString& sets, const QString& where) const override
    {
        if (kind_ == Kind::Sqlite)
            return updateByRowid(table, sets, where);
        if (kind_ == Kind::Oracle)
            return QStringLiteral("UPDATE %1 SET %2 WHERE %3 AND ROWNUM = 1").arg(table, sets, where);
        return QStringLiteral("UPDATE TOP (1) %1 SET %2 WHERE %3").arg(table, sets, where);
    }
    void setLockWaitNotice(const LockWaitNotice& notice) override { deadline_.setLockWaitNotice(notice); }
    void setWhileRunning(const std::function<void()>& tick) override
    {
        deadline_.setWhileRunning(tick);
        tick_ = tick;
    }
    void cancel() override
    {
        if (tsql_)
            deadline_.cancel();
        else if (batchRunning_)
            cancelRequested_ = true;
    }
    QString deleteOneRow(const QString& table, const QString& where) const override
    {
        if (kind_ == Kind::Sqlite)
            return deleteByRowid(table, where);
        if (kind_ == Kind::Oracle)
            return QStringLiteral("DELETE FROM %1 WHERE %2 AND ROWNUM = 1").arg(table, where);
        return QStringLiteral("DELETE TOP (1) FROM %1 WHERE %2").arg(table, where);
    }

    Outcome execute(const QString& sql, int timeoutSeconds) override
    {
        if (!tsql_)
            return executeDirect(sql, timeoutSeconds);
        return throughLayer(sql, nullptr, timeoutSeconds);
    }

    Outcome executeWith(const QString& sql, const dialect::StatementValues& values, int timeoutSeconds) override
    {
        if (tsql_)
            return throughLayer(sql, &values, timeoutSeconds);
        if (kind_ != Kind::SqlServer) {
            if (const auto marked = markersForNames(sql, values.parameters, values.values))
                return executeBound(marked->first, marked->second, timeoutSeconds);
            Outcome out;
            out.ok = false;
            out.errors.append(makeError(kind_, QStringLiteral("07002"), 0,
                                        QStringLiteral("The statement names a parameter it does not declare")));
            return out;
        }
        // The server reads the text once through sp_executesql; the values are bound by place.
        const auto literal = [](QString text) {
            return QStringLiteral("N'") + text.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
        };
        QString call = QStringLiteral("EXEC sp_executesql ") + literal(sql) + QStringLiteral(", ") +
                       literal(values.parameters);
        for (qsizetype i = 0; i < values.values.size(); ++i)
            call += QStringLiteral(", ?");
        return executeBound(call, values.values, timeoutSeconds);
    }

    Outcome throughLayer(const QString& sql, const dialect::StatementValues* values, int timeoutSeconds)
    {
        return executeTsql(
            *tsql_, deadline_, sql, timeoutSeconds,
            [this](QSqlQuery& q, const std::vector<dialect::ResultColumn>&, RowSet* rows, QList<Error>* errors) {
                return fetchDeclared(kind_, handleOf(q.result()->handle()), rows, errors);
            },
            values);
    }

    Outcome executeDirect(const QString& sql, int timeoutSeconds)
    {
        Statement st(dbc_);
        if (!st.get())
            return dbcFailure();
        const SQLHSTMT h = st.get();
        SQLSetStmtAttr(h, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(timeoutSeconds)), 0);
        if (!tick_)
            return runBatch(h, sql);
        // The driver holds the thread that runs a statement until the server answers: the batch runs on a
        // second thread while this one ticks (the window paints) and sends the driver's cancel when asked.
        // Nothing else uses the connection meanwhile.
        cancelRequested_ = false;
        batchRunning_ = true;
        auto batch = std::async(std::launch::async, [this, h, &sql] { return runBatch(h, sql); });
        while (batch.wait_for(SqliteDeadline::kTickInterval) != std::future_status::ready) {
            tick_();
            // Sent again at each tick: one sent before the driver began the statement would be lost.
            if (cancelRequested_)
                SQLCancel(h);
        }
        batchRunning_ = false;
        Outcome out = batch.get();
        cancelRequested_ = false;
        return out;
    }

    Outcome runBatch(SQLHSTMT h, const QString& sql)
    {
        Outcome out;
        std::u16string text = toW(sql);
        SQLRETURN rc = SQLExecDirectW(h, wptr(text), SQLINTEGER(text.size()));
        bool failed = false;
        qint64 affected = -1;
        // Every result of the batch: a later statement's error shows only when its result is reached.
        for (int guard = 0; guard < 100000; ++guard) {
            if (rc == SQL_INVALID_HANDLE)
                break;
            QList<Error> diags;
            if (rc == SQL_ERROR || rc == SQL_SUCCESS_WITH_INFO)
                readDiagnostics(kind_, SQL_HANDLE_STMT, h, &diags);
            if (rc == SQL_ERROR)
                failed = true;
            out.errors.append(diags);
            if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
                SQLSMALLINT columns = 0;
                SQLNumResultCols(h, &columns);
                if (columns > 0) {
                    bool fetchOk = true;
                    RowSet rows = fetch(kind_, h, columns, &out.errors, &fetchOk);
                    if (!fetchOk)
                        failed = true;
                    if (!out.rows)
                        out.rows = std::move(rows);
                } else {
                    SQLLEN count = -1;
                    if (SQL_SUCCEEDED(SQLRowCount(h, &count)) && count >= 0)
                        affected = (affected < 0 ? 0 : affected) + count;
                }
            } else if (rc == SQL_NO_DATA && guard == 0) {
                affected = qMax<qint64>(affected, 0);
            }
            rc = SQLMoreResults(h);
            if (rc == SQL_NO_DATA)
                break;
        }
        out.recordsAffected = affected;
        if (failed || std::any_of(out.errors.begin(), out.errors.end(), isError)) {
            out.ok = false;
            // What ended a cancelled batch is the cancel, in the words the server's drivers use for it.
            if (cancelRequested_) {
                const auto ending = std::find_if(out.errors.rbegin(), out.errors.rend(), isError);
                if (ending != out.errors.rend())
                    *ending = cancelledError();
                else
                    out.errors.append(cancelledError());
            }
            out.rows.reset();
            if (out.errors.isEmpty())
                out.errors.append(
                    makeError(kind_, QStringLiteral("HY000"), 0, QStringLiteral("Unspecified error")));
            // Errors first, then the warnings that came with them.
            std::stable_partition(out.errors.begin(), out.errors.end(), isError);
        }
        return out;
    }

    Outcome executeBound(const QString& sql, const QVariantList& params, int timeoutSeconds) override
    {
        Outcome out;
        QSqlQuery q(db_);
        q.setForwardOnly(true);
        if (!q.prepare(sql)) {
            out.ok = false;
            out.errors.append(fromQuery(q));
            return out;
        }
        if (SQLHANDLE h = handleOf(q.result()->handle()))
            SQLSetStmtAttr(h, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(timeoutSeconds)),
                           0);
        for (const QVariant& p : params)
            q.addBindValue(p);
        if (!q.exec()) {
            out.ok = false;
            out.errors.append(fromQuery(q));
            return out;
        }
        if (q.isSelect()) {
            RowSet rs;
            const int n = q.record().count();
            for (int i = 0; i < n; ++i)
                rs.fields.push_back({q.record().fieldName(i), adVarWChar, 0, 0, 0});
            while (q.next()) {
                QVariantList row;
                for (int i = 0; i < n; ++i)
                    row.append(q.value(i).isNull() ? QVariant() : q.value(i));
                rs.rows.push_back(std::move(row));
            }
            out.rows = std::move(rs);
        } else {
            out.recordsAffected = q.numRowsAffected();
        }
        return out;
    }

    // Every table, whatever the name: as a pattern it would follow the server's collation, which may
    // tell case apart where the callers do not.
    Outcome tables(const QString& catalog, const QString& /*name*/) override
    {
        Outcome out;
        Statement st(dbc_);
        if (!st.get())
            return dbcFailure();
        if (!SQL_SUCCEEDED(SQLTablesW(st.get(), nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0)))
            return stmtFailure(st.get());
        bool ok = true;
        RowSet raw = fetch(kind_, st.get(), 5, &out.errors, &ok);
        if (!ok)
            return stmtFailure(st.get());
        RowSet rs;
        rs.fields = tablesRowsetFields();
        for (const QVariantList& r : raw.rows) {
            const QString cat = r.at(0).toString().isEmpty() ? current_ : r.at(0).toString();
            if (!catalog.isEmpty() && cat.compare(catalog, Qt::CaseInsensitive) != 0)
                continue;
            rs.rows.push_back({cat, r.at(1), r.at(2), r.at(3)});
        }
        out.rows = std::move(rs);
        return out;
    }

    Outcome columns(const QString& catalog, const QString& table) override
    {
        Outcome out;
        Statement st(dbc_);
        if (!st.get())
            return dbcFailure();
        std::u16string t = toW(table.trimmed());
        const SQLRETURN rc =
            table.trimmed().isEmpty()
                ? SQLColumnsW(st.get(), nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0)
                : SQLColumnsW(st.get(), nullptr, 0, nullptr, 0, wptr(t), SQLSMALLINT(t.size()), nullptr, 0);
        if (!SQL_SUCCEEDED(rc))
            return stmtFailure(st.get());
        SQLSMALLINT n = 0;
        SQLNumResultCols(st.get(), &n);
        bool ok = true;
        RowSet raw = fetch(kind_, st.get(), n, &out.errors, &ok);
        if (!ok)
            return stmtFailure(st.get());
        RowSet rs;
        rs.fields = columnsRowsetFields();
        for (const QVariantList& r : raw.rows) {
            if (r.size() < 17)
                continue;
            const QString cat = r.at(0).toString().isEmpty() ? current_ : r.at(0).toString();
            if (!catalog.isEmpty() && cat.compare(catalog, Qt::CaseInsensitive) != 0)
                continue;
            if (!table.trimmed().isEmpty() &&
                r.at(2).toString().compare(table.trimmed(), Qt::CaseInsensitive) != 0)
                continue;
            const int precision = r.at(6).toInt();
            const int scale = r.at(8).toInt();
            const int type = adoTypeFromOdbc(r.at(4).toInt(), precision, scale);
            const bool text = type == adChar || type == adWChar || type == adVarChar || type == adVarWChar ||
                              type == adLongVarChar || type == adLongVarWChar;
            const bool numeric = fixedSize(type) > 0 && !text && type != adDBTimeStamp && type != adDBDate &&
                                 type != adDBTime && type != adGUID && type != adBoolean;
            rs.rows.push_back({cat, r.at(1), r.at(2), r.at(3), r.at(16).toLongLong(), !r.at(12).isNull(),
                               r.at(10).toInt() != SQL_NO_NULLS, type,
                               text ? QVariant(qint64(precision)) : QVariant(),
                               numeric ? QVariant(precision) : QVariant(),
                               type == adNumeric || type == adCurrency ? QVariant(scale) : QVariant()});
        }
        out.rows = std::move(rs);
        return out;
    }

    bool tableInfo(const QString& table, std::vector<TableColumn>* columns, QList<Error>* errors) override
    {
        Outcome cols = this->columns(QString(), table);
        if (!cols.ok) {
            errors->append(cols.errors);
            return false;
        }
        QStringList keys;
        {
            Statement st(dbc_);
            std::u16string t = toW(table.trimmed());
            if (st.get() && SQL_SUCCEEDED(SQLPrimaryKeysW(st.get(), nullptr, 0, nullptr, 0, wptr(t),
                                                          SQLSMALLINT(t.size())))) {
                QList<Error> ignored;
                bool ok = true;
                RowSet pk = fetch(kind_, st.get(), 6, &ignored, &ok);
                for (const QVariantList& r : pk.rows)
                    keys << r.at(3).toString().toLower();
            }
        }
        for (const QVariantList& r : cols.rows->rows) {
            // Over SQLite the declared type, read on the driver's own connection.
            const char* declared = nullptr;
            if (sqliteHandle_)
                sqlite3_table_column_metadata(sqliteHandle_, nullptr, table.trimmed().toUtf8().constData(),
                                              r.at(3).toString().toUtf8().constData(), &declared, nullptr,
                                              nullptr, nullptr, nullptr);
            columns->push_back({r.at(3).toString(), keys.contains(r.at(3).toString().toLower()),
                                declared ? QString::fromUtf8(declared) : QString()});
        }
        return true;
    }

    // Over SQLite the layer's own statements take part in the transaction, so it is SQLite's, as on the
    // embedded engine; the driver stays in autocommit and passes BEGIN and COMMIT on.
    Outcome begin() override
    {
        if (tsql_)
            return adoTransaction(*tsql_, [](dialect::SqliteTsql& t, dialect::SqlError* e) {
                return t.beginAdoTransaction(e);
            });
        return db_.transaction() ? Outcome{} : qtFailure();
    }
    Outcome commit() override { return end(true); }
    Outcome rollback() override { return end(false); }
    Outcome end(bool commit)
    {
        if (tsql_)
            return adoTransaction(*tsql_, [commit](dialect::SqliteTsql& t, dialect::SqlError* e) {
                return t.endAdoTransaction(commit, e);
            });
        return (commit ? db_.commit() : db_.rollback()) ? Outcome{} : qtFailure();
    }

    Outcome setCurrentDatabase(const QString& name) override
    {
        if (name.compare(current_, Qt::CaseInsensitive) == 0)
            return {};
        std::u16string n = toW(name);
        if (!SQL_SUCCEEDED(
                SQLSetConnectAttrW(dbc_, SQL_ATTR_CURRENT_CATALOG, wptr(n), SQLINTEGER(n.size() * 2)))) {
            Outcome out;
            out.ok = false;
            readDiagnostics(kind_, SQL_HANDLE_DBC, dbc_, &out.errors);
            if (out.errors.isEmpty())
                out.errors.append(makeError(kind_, QStringLiteral("HY000"), 911,
                                            QStringLiteral("Database '%1' cannot be used.").arg(name)));
            return out;
        }
        current_ = name;
        return {};
    }

    QString currentDatabase() const override { return current_; }

private:
    // The embedded engine behind the SQLite ODBC driver takes T-SQL as it does through QSQLITE: the layer
    // translates each statement and sends it on through the driver. It needs the driver's own SQLite
    // connection for its functions and probes; without it the engine is not reachable this way.
    bool openTsql(sqlite3* caught, const Environment& env, QList<Error>* errors)
    {
        SQLWCHAR dbms[64] = {};
        SQLSMALLINT length = 0;
        const bool isSqlite =
            SQL_SUCCEEDED(SQLGetInfoW(dbc_, SQL_DBMS_NAME, dbms, sizeof dbms, &length)) &&
            fromW(dbms, qMin<qsizetype>(length / qsizetype(sizeof(SQLWCHAR)), 63)) == QLatin1String("SQLite");
        if (!isSqlite ||
            !sameOdbcSqliteFile(caught ? sqlite3_db_filename(caught, "main") : nullptr, target_.file)) {
            errors->append(
                makeError(kind_, QStringLiteral("08001"), 0,
                          QStringLiteral("The ODBC driver \"%1\" does not open the embedded engine "
                                         "with this program's SQLite library.")
                              .arg(env.sqliteOdbcDriver)));
            return false;
        }
        deadline_.attach(caught);
        sqliteHandle_ = caught;
        tsql_ = std::make_unique<dialect::SqliteTsql>(
            db_,
            dialect::ServerContext{env.dataFolder, target_.catalog.trimmed(), target_.user,
                                   env.filesSharedWithGroup},
            caught);
        dialect::SqlError installError;
        if (!tsql_->install(&installError)) {
            errors->append(errorFromTsql(installError));
            return false;
        }
        return true;
    }

    Error fromQtError(const QSqlError& error, bool connecting) const
    {
        // QODBC joins the SQLSTATEs or native codes of all records with ";".
        QString state;
        int native = 0;
        const QStringList codes = error.nativeErrorCode().split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (const QString& c : codes) {
            bool numeric = false;
            const int n = c.trimmed().toInt(&numeric);
            if (numeric && native == 0)
                native = n;
            else if (!numeric && c.trimmed().size() == 5 && state.isEmpty())
                state = c.trimmed();
        }
        if (connecting && state.isEmpty() && kind_ == Kind::SqlServer && native != 18456)
            state = QStringLiteral("08001");
        QString text = error.databaseText();
        if (text.isEmpty())
            text = error.driverText();
        return makeError(kind_, state, native, text);
    }

    QList<Error> fromQuery(const QSqlQuery& q) const
    {
        QList<Error> errors;
        if (SQLHANDLE h = handleOf(q.result()->handle()))
            readDiagnostics(kind_, SQL_HANDLE_STMT, h, &errors);
        std::stable_partition(errors.begin(), errors.end(), isError);
        if (errors.isEmpty() || !isError(errors.first()))
            errors.prepend(fromQtError(q.lastError(), false));
        return errors;
    }

    Outcome qtFailure() const
    {
        Outcome out;
        out.ok = false;
        readDiagnostics(kind_, SQL_HANDLE_DBC, dbc_, &out.errors);
        if (out.errors.isEmpty())
            out.errors.append(fromQtError(db_.lastError(), false));
        return out;
    }

    Outcome dbcFailure() const
    {
        Outcome out;
        out.ok = false;
        readDiagnostics(kind_, SQL_HANDLE_DBC, dbc_, &out.errors);
        if (out.errors.isEmpty())
            out.errors.append(
                makeError(kind_, QStringLiteral("08003"), 0, QStringLiteral("Connection not open")));
        return out;
    }

    Outcome stmtFailure(SQLHSTMT h) const
    {
        Outcome out;
        out.ok = false;
        readDiagnostics(kind_, SQL_HANDLE_STMT, h, &out.errors);
        if (out.errors.isEmpty())
            out.errors.append(
                makeError(kind_, QStringLiteral("HY000"), 0, QStringLiteral("Unspecified error")));
        return out;
    }

    QString name_;
    DriverTarget target_;
    Kind kind_ = Kind::SqlServer;
    QString current_;
    QSqlDatabase db_;
    SQLHDBC dbc_ = nullptr;
    std::unique_ptr<dialect::SqliteTsql> tsql_;
    sqlite3* sqliteHandle_ = nullptr; // the driver's own connection, when tsql_ is set
    SqliteDeadline deadline_;
    std::function<void()> tick_;
    // A batch runs on the second thread; the operator asked to stop it.
    bool batchRunning_ = false;
    std::atomic<bool> cancelRequested_ = false;
};

} // namespace

std::unique_ptr<Engine> openOdbcEngine(const DriverTarget& target, const Environment& env,
                                       const QString& connectionName, int loginTimeout, QList<Error>* errors)
{
    auto engine = std::make_unique<OdbcEngine>(connectionName, target);
    if (!engine->open(env, loginTimeout, errors))
        return nullptr;
    return engine;
}

} // namespace ado::detail
