#include "dbaccess/ado/Engine.h"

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

#include <optional>

namespace ado::detail {

namespace {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the driver manager must use UTF-16 wide characters");

QString fromW(const SQLWCHAR* text, qsizetype length)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length);
}

std::u16string toW(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
}

SQLWCHAR* wptr(std::u16string& s)
{
    return reinterpret_cast<SQLWCHAR*>(s.data());
}

SQLHANDLE handleOf(const QVariant& v)
{
    if (!v.isValid() || (qstrcmp(v.typeName(), "SQLHANDLE") != 0 && qstrcmp(v.typeName(), "void*") != 0))
        return nullptr;
    return *static_cast<SQLHANDLE const*>(v.constData());
}

// "[unixODBC][FreeTDS][SQL Server]text" reads as "text", as the server wrote it.
QString stripPrefixes(QString text)
{
    while (text.startsWith(QLatin1Char('['))) {
        const int close = text.indexOf(QLatin1Char(']'));
        if (close < 0)
            break;
        text.remove(0, close + 1);
    }
    return text.trimmed();
}

enum class Kind { SqlServer, Oracle, Sqlite };

// Native numbers as SQL Server's own client reports them, so the rules above work on every driver.
Error makeError(Kind kind, const QString& state, int native, const QString& message)
{
    Error e;
    e.SQLState = state;
    e.driverNative = native;
    e.NativeError = native;
    e.Description = stripPrefixes(message);
    if (kind == Kind::Sqlite) {
        int code = SQLITE_ERROR;
        const QString m = e.Description;
        if (m.contains(QLatin1String("UNIQUE constraint failed")) || m.contains(QLatin1String("PRIMARY KEY")))
            code = SQLITE_CONSTRAINT_UNIQUE;
        else if (m.contains(QLatin1String("NOT NULL constraint failed")))
            code = SQLITE_CONSTRAINT_NOTNULL;
        else if (m.contains(QLatin1String("FOREIGN KEY constraint failed")))
            code = SQLITE_CONSTRAINT_FOREIGNKEY;
        else if (m.contains(QLatin1String("CHECK constraint failed")))
            code = SQLITE_CONSTRAINT_CHECK;
        else if (native == SQLITE_FULL || native == SQLITE_READONLY || native == SQLITE_IOERR)
            code = native; // the driver's native number is SQLite's result code
        if (!state.startsWith(QLatin1String("08")) && !state.startsWith(QLatin1String("HYT"))) {
            const dialect::SqlError mapped = dialect::mapSqliteError(code, e.Description);
            e.NativeError = mapped.native;
            if (state.isEmpty() || state == QLatin1String("HY000"))
                e.SQLState = mapped.sqlState;
        }
    } else if (kind == Kind::SqlServer) {
        static const int lost[] = {20004, 20006, 20017, 20020, 20047};
        static const int unreachable[] = {20002, 20009, 20012};
        if (state == QLatin1String("08S01") ||
            std::find(std::begin(lost), std::end(lost), native) != std::end(lost))
            e.NativeError = 11;
        else if (state == QLatin1String("08001") ||
                 std::find(std::begin(unreachable), std::end(unreachable), native) != std::end(unreachable))
            e.NativeError = 17;
        if (e.NativeError == 11 && e.SQLState.isEmpty())
            e.SQLState = QStringLiteral("08S01");
        if (e.NativeError == 17 && e.SQLState.isEmpty())
            e.SQLState = QStringLiteral("08001");
    }
    e.Number = numberForProviderError(e.SQLState, e.NativeError);
    return e;
}

void readDiagnostics(Kind kind, SQLSMALLINT handleType, SQLHANDLE handle, QList<Error>* out)
{
    if (!handle)
        return;
    for (SQLSMALLINT i = 1; i < 256; ++i) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLWCHAR message[2048];
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLGetDiagRecW(handleType, handle, i, state, &native, message, 2048, &length);
        if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO)
            break;
        out->append(
            makeError(kind, fromW(state, 5), int(native), fromW(message, qMin<SQLSMALLINT>(length, 2047))));
    }
}

bool isError(const Error& e)
{
    // SQLSTATE class 01 is a warning.
    return !e.SQLState.startsWith(QLatin1String("01"));
}

qint64 fixedSize(int type)
{
    switch (type) {
    case adInteger:
    case adSingle:
        return 4;
    case adSmallInt:
    case adBoolean:
        return 2;
    case adUnsignedTinyInt:
        return 1;
    case adBigInt:
    case adDouble:
    case adCurrency:
        return 8;
    case adNumeric:
        return 19;
    case adDBTimeStamp:
    case adGUID:
        return 16;
    case adDBDate:
    case adDBTime:
        return 6;
    default:
        return 0;
    }
}

class Statement {
public:
    explicit Statement(SQLHDBC dbc)
    {
        if (SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h_) != SQL_SUCCESS)
            h_ = nullptr;
    }
    ~Statement()
    {
        if (h_) {
            SQLFreeStmt(h_, SQL_CLOSE);
            SQLFreeHandle(SQL_HANDLE_STMT, h_);
        }
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    SQLHSTMT get() const { return h_; }

private:
    SQLHSTMT h_ = nullptr;
};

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
    QString updateOneRow(const QString& table, const QString& sets, const QString& where) const override
    {
        if (kind_ == Kind::Sqlite)
            return updateByRowid(table, sets, where);
        if (kind_ == Kind::Oracle)
            return QStringLiteral("UPDATE %1 SET %2 WHERE %3 AND ROWNUM = 1").arg(table, sets, where);
        return QStringLiteral("UPDATE TOP (1) %1 SET %2 WHERE %3").arg(table, sets, where);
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
        return executeTsql(*tsql_, deadline_, sql, timeoutSeconds,
                           [this](QSqlQuery& q, RowSet* rows, QList<Error>* errors) {
                               return fetchDeclared(handleOf(q.result()->handle()), rows, errors);
                           });
    }

    // Every statement runs; the first failure is the outcome.
    Outcome executeEach(const QStringList& statements)
    {
        Outcome out;
        for (const QString& sql : statements) {
            Outcome one = executeDirect(sql, 0);
            if (!one.ok && out.ok)
                out = std::move(one);
        }
        return out;
    }

    Outcome executeDirect(const QString& sql, int timeoutSeconds)
    {
        Outcome out;
        Statement st(dbc_);
        if (!st.get())
            return dbcFailure();
        const SQLHSTMT h = st.get();
        SQLSetStmtAttr(h, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(timeoutSeconds)), 0);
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
                    RowSet rows = fetch(h, columns, &out.errors, &fetchOk);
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
        RowSet raw = fetch(st.get(), 5, &out.errors, &ok);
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
        RowSet raw = fetch(st.get(), n, &out.errors, &ok);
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
                RowSet pk = fetch(st.get(), 6, &ignored, &ok);
                for (const QVariantList& r : pk.rows)
                    keys << r.at(3).toString().toLower();
            }
        }
        for (const QVariantList& r : cols.rows->rows)
            columns->push_back({r.at(3).toString(), keys.contains(r.at(3).toString().toLower())});
        return true;
    }

    // Over SQLite the layer's own statements take part in the transaction, so it is SQLite's, as on the
    // embedded engine; the driver stays in autocommit and passes BEGIN and COMMIT on.
    Outcome begin() override
    {
        if (tsql_)
            return executeEach({transaction_.begin(sqliteHandle_)});
        return db_.transaction() ? Outcome{} : qtFailure();
    }
    Outcome commit() override
    {
        if (tsql_)
            return executeEach(transaction_.commit());
        return db_.commit() ? Outcome{} : qtFailure();
    }
    Outcome rollback() override
    {
        if (tsql_)
            return executeEach(transaction_.rollback());
        return db_.rollback() ? Outcome{} : qtFailure();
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

    static bool isTextType(int type)
    {
        return type == adChar || type == adWChar || type == adVarChar || type == adVarWChar ||
               type == adLongVarChar || type == adLongVarWChar;
    }

    // A result set of the embedded engine. The SQLite ODBC driver describes columns of types it does not
    // know (money, decimal, smalldatetime) as texts; their declarations give the types and values that
    // the engine reports for them through QSQLITE.
    bool fetchDeclared(SQLHSTMT h, RowSet* rows, QList<Error>* errors)
    {
        SQLSMALLINT n = 0;
        if (!h || !SQL_SUCCEEDED(SQLNumResultCols(h, &n))) {
            readDiagnostics(kind_, SQL_HANDLE_STMT, h, errors);
            return false;
        }
        std::vector<FieldInfo> declared(static_cast<size_t>(n));
        for (SQLSMALLINT i = 0; i < n; ++i) {
            SQLWCHAR name[128] = {};
            SQLSMALLINT length = 0;
            declared[size_t(i)].type = adEmpty;
            if (SQL_SUCCEEDED(SQLColAttributeW(h, SQLUSMALLINT(i + 1), SQL_DESC_TYPE_NAME, name, sizeof name,
                                               &length, nullptr)))
                declared[size_t(i)] = fieldFromDeclaration(
                    QString(), fromW(name, qMin<qsizetype>(length / qsizetype(sizeof(SQLWCHAR)), 127)));
        }
        bool ok = true;
        *rows = fetch(h, n, errors, &ok);
        for (size_t i = 0; i < declared.size() && i < rows->fields.size(); ++i) {
            FieldInfo& field = rows->fields[i];
            const int type = declared[i].type;
            if (!isTextType(field.type) || type == adEmpty || isTextType(type) || type == adGUID ||
                type == adBinary || type == adVarBinary || type == adLongVarBinary)
                continue;
            declared[i].name = field.name;
            field = declared[i];
            for (QVariantList& row : rows->rows)
                row[qsizetype(i)] = valueAsDeclared(row.at(qsizetype(i)), type);
        }
        return ok;
    }

    RowSet fetch(SQLHSTMT h, SQLSMALLINT n, QList<Error>* errors, bool* ok)
    {
        RowSet rs;
        std::vector<SQLSMALLINT> sqlTypes(n);
        std::vector<int> scales(n), precisions(n);
        for (SQLSMALLINT i = 0; i < n; ++i) {
            SQLWCHAR name[256];
            SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            SQLDescribeColW(h, SQLUSMALLINT(i + 1), name, 256, &nameLength, &type, &size, &digits, &nullable);
            FieldInfo f;
            f.name = fromW(name, qMin<SQLSMALLINT>(nameLength, 255));
            f.type = adoTypeFromOdbc(type, int(size), digits);
            f.definedSize = fixedSize(f.type);
            if (f.definedSize == 0) {
                if (size == 0 || size >= 1073741823) {
                    f.type = (f.type == adVarBinary || f.type == adBinary) ? adLongVarBinary
                             : (f.type == adVarChar || f.type == adChar)   ? adLongVarChar
                             : (f.type == adVarWChar || f.type == adWChar) ? adLongVarWChar
                                                                           : f.type;
                    f.definedSize = f.type == adLongVarWChar ? 1073741823 : 2147483647;
                } else {
                    f.definedSize = qint64(size);
                }
            }
            if (f.type == adNumeric || f.type == adCurrency || f.type == adDouble || f.type == adSingle ||
                f.type == adInteger || f.type == adSmallInt || f.type == adBigInt ||
                f.type == adUnsignedTinyInt)
                f.precision = int(size);
            f.scale = digits;
            sqlTypes[i] = type;
            scales[i] = digits;
            precisions[i] = int(size);
            rs.fields.push_back(f);
        }
        for (;;) {
            const SQLRETURN rc = SQLFetch(h);
            if (rc == SQL_NO_DATA)
                break;
            if (rc == SQL_ERROR || rc == SQL_INVALID_HANDLE) {
                readDiagnostics(kind_, SQL_HANDLE_STMT, h, errors);
                *ok = false;
                break;
            }
            QVariantList row;
            row.reserve(n);
            for (SQLSMALLINT i = 0; i < n; ++i)
                row.append(getData(h, SQLUSMALLINT(i + 1), sqlTypes[i], precisions[i], scales[i]));
            rs.rows.push_back(std::move(row));
        }
        return rs;
    }

    // One value of a fixed-size C type; nothing for a null or a failed read.
    template <typename T>
    static std::optional<T> fixedData(SQLHSTMT h, SQLUSMALLINT col, SQLSMALLINT cType, SQLLEN length)
    {
        T v{};
        SQLLEN ind = 0;
        if (!SQL_SUCCEEDED(SQLGetData(h, col, cType, &v, length, &ind)) || ind == SQL_NULL_DATA)
            return std::nullopt;
        return v;
    }

    static QVariant decimalData(SQLHSTMT h, SQLUSMALLINT col, int precision, int scale)
    {
        char buf[64];
        SQLLEN ind = 0;
        if (!SQL_SUCCEEDED(SQLGetData(h, col, SQL_C_CHAR, buf, sizeof buf, &ind)) || ind == SQL_NULL_DATA)
            return QVariant();
        const QByteArray text(buf, int(qMin<SQLLEN>(ind, sizeof buf - 1)));
        if (scale == 0 && precision <= 18)
            return QVariant(text.toLongLong());
        return QVariant(text.toDouble());
    }

    static QVariant binaryData(SQLHSTMT h, SQLUSMALLINT col)
    {
        QByteArray out;
        char buf[4096];
        SQLLEN ind = 0;
        for (;;) {
            const SQLRETURN rc = SQLGetData(h, col, SQL_C_BINARY, buf, sizeof buf, &ind);
            if (rc == SQL_NO_DATA || !SQL_SUCCEEDED(rc))
                break;
            if (ind == SQL_NULL_DATA)
                return QVariant();
            const SQLLEN got = (ind == SQL_NO_TOTAL || ind > SQLLEN(sizeof buf)) ? SQLLEN(sizeof buf) : ind;
            out.append(buf, int(got));
            if (rc == SQL_SUCCESS)
                break;
        }
        return QVariant(out);
    }

    static QVariant textData(SQLHSTMT h, SQLUSMALLINT col)
    {
        QString out;
        SQLWCHAR buf[512];
        constexpr SQLLEN capacity = SQLLEN(sizeof buf);
        SQLLEN ind = 0;
        for (;;) {
            const SQLRETURN rc = SQLGetData(h, col, SQL_C_WCHAR, buf, capacity, &ind);
            if (rc == SQL_NO_DATA || !SQL_SUCCEEDED(rc))
                break;
            if (ind == SQL_NULL_DATA)
                return QVariant();
            // Each piece but the last fills the buffer, less its terminating zero.
            const SQLLEN bytes =
                (ind == SQL_NO_TOTAL || ind >= capacity) ? capacity - SQLLEN(sizeof(SQLWCHAR)) : ind;
            out.append(fromW(buf, bytes / SQLLEN(sizeof(SQLWCHAR))));
            if (rc == SQL_SUCCESS)
                break;
        }
        return QVariant(out);
    }

    QVariant getData(SQLHSTMT h, SQLUSMALLINT col, SQLSMALLINT type, int precision, int scale)
    {
        switch (type) {
        case SQL_INTEGER:
        case SQL_SMALLINT:
        case SQL_TINYINT:
        case SQL_BIGINT: {
            const auto v = fixedData<SQLBIGINT>(h, col, SQL_C_SBIGINT, 0);
            return v ? QVariant(qlonglong(*v)) : QVariant();
        }
        case SQL_BIT: {
            const auto v = fixedData<unsigned char>(h, col, SQL_C_BIT, 0);
            return v ? QVariant(*v != 0) : QVariant();
        }
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE: {
            const auto v = fixedData<double>(h, col, SQL_C_DOUBLE, 0);
            return v ? QVariant(*v) : QVariant();
        }
        case SQL_DECIMAL:
        case SQL_NUMERIC:
            return decimalData(h, col, precision, scale);
        case SQL_TYPE_TIMESTAMP:
        case SQL_DATETIME: {
            const auto v =
                fixedData<SQL_TIMESTAMP_STRUCT>(h, col, SQL_C_TYPE_TIMESTAMP, sizeof(SQL_TIMESTAMP_STRUCT));
            if (!v)
                return QVariant();
            return QVariant(QDateTime(QDate(v->year, v->month, v->day),
                                      QTime(v->hour, v->minute, v->second, int(v->fraction / 1000000))));
        }
        case SQL_TYPE_DATE: {
            const auto v = fixedData<SQL_DATE_STRUCT>(h, col, SQL_C_TYPE_DATE, sizeof(SQL_DATE_STRUCT));
            return v ? QVariant(QDate(v->year, v->month, v->day)) : QVariant();
        }
        case SQL_TYPE_TIME:
        case SQL_TIME: {
            const auto v = fixedData<SQL_TIME_STRUCT>(h, col, SQL_C_TYPE_TIME, sizeof(SQL_TIME_STRUCT));
            return v ? QVariant(QTime(v->hour, v->minute, v->second)) : QVariant();
        }
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY:
            return binaryData(h, col);
        default:
            return textData(h, col);
        }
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
    SqliteTransactionVerbs transaction_;
    SqliteDeadline deadline_;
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
