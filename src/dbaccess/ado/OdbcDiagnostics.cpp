// Wide texts and the driver's diagnostics, as the ODBC engine reads them.

#include "dbaccess/ado/OdbcSupport.h"

#include "dbaccess/dialect/SqliteTsql.h"
#include "platform/SqlLexer.h"

#include <sqlite3.h>

#include <algorithm>

namespace ado::detail::odbc {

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

namespace {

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

} // namespace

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
    return !e.informational();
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

std::optional<std::pair<QString, QVariantList>> markersForNames(const QString& sql, const QString& parameters,
                                                                const QVariantList& values)
{
    QStringList names;
    for (const platform::sql::Token& t : platform::sql::tokenize(parameters).tokens)
        if (t.kind == platform::sql::Token::Variable)
            names.append(t.text.toLower());
    QString text;
    QVariantList bound;
    int from = 0;
    for (const platform::sql::Token& t : platform::sql::tokenize(sql).tokens) {
        if (t.kind != platform::sql::Token::Variable)
            continue;
        const qsizetype at = names.indexOf(t.text.toLower());
        if (at < 0 || at >= values.size())
            return std::nullopt;
        text += QStringView(sql).mid(from, t.pos - from);
        text += QLatin1Char('?');
        bound.append(values[at]);
        from = t.end;
    }
    text += QStringView(sql).mid(from);
    return std::make_pair(text, bound);
}


} // namespace ado::detail::odbc
