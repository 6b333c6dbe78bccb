#include "dbaccess/dialect/SqliteTsql.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QVariant>

#include <sqlite3.h>

namespace dialect {

SqliteTsql::SqliteTsql(QSqlDatabase db, ServerContext context)
    : db_(std::move(db)), context_(std::move(context))
{
}

SqliteTsql::~SqliteTsql() = default;

bool SqliteTsql::install(SqlError*)
{
    return true;
}

SqliteTsql::Result SqliteTsql::execute(const QString& tsql)
{
    Result result;
    auto query = std::make_unique<QSqlQuery>(db_);
    query->setForwardOnly(true);
    if (!query->exec(tsql)) {
        sqlite3* h = sqliteHandle(db_);
        const int code = h ? sqlite3_extended_errcode(h) : SQLITE_ERROR;
        result.ok = false;
        result.error = mapSqliteError(code, query->lastError().databaseText());
        result.error.statement = tsql;
        return result;
    }
    if (query->isSelect()) {
        result.rows = std::move(query);
    } else {
        result.recordsAffected = query->numRowsAffected();
    }
    return result;
}

SqlError mapSqliteError(int extendedCode, const QString& message)
{
    SqlError e;
    e.description = message;
    e.sqlState = QStringLiteral("42000");
    const QString m = message.toLower();
    switch (extendedCode) {
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_UNIQUE:
        e.native = 2627;
        e.sqlState = QStringLiteral("23000");
        return e;
    case SQLITE_CONSTRAINT_NOTNULL:
        e.native = 515;
        e.sqlState = QStringLiteral("23000");
        return e;
    case SQLITE_CONSTRAINT_FOREIGNKEY:
    case SQLITE_CONSTRAINT_CHECK:
        e.native = 547;
        e.sqlState = QStringLiteral("23000");
        return e;
    default:
        break;
    }
    if (m.contains(QLatin1String("no such table")) || m.contains(QLatin1String("no such view")))
        e.native = 208;
    else if (m.contains(QLatin1String("no such column")))
        e.native = 207;
    else if (m.contains(QLatin1String("duplicate column name")))
        e.native = 2705;
    else if (m.startsWith(QLatin1String("index")) && m.contains(QLatin1String("already exists")))
        e.native = 1913;
    else if (m.contains(QLatin1String("already exists")))
        e.native = 2714;
    else if (m.contains(QLatin1String("syntax error")) || m.contains(QLatin1String("incomplete input")))
        e.native = 102;
    else
        e.native = 50000;
    return e;
}

sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    if (!db.isValid() || !db.driver())
        return nullptr;
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(v.constData());
}

} // namespace dialect
