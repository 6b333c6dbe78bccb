#include "dbaccess/dialect/FunctionSupport.h"

#include <QSysInfo>

namespace dialect::functions {

void fnServerProperty(sqlite3_context* ctx, int, sqlite3_value** v)
{
    const QString p = argText(v[0]).trimmed().toLower();
    if (p == QLatin1String("productversion"))
        return resultText(ctx, QString::fromUtf8(sqlite3_libversion()));
    if (p == QLatin1String("edition"))
        return resultText(ctx, QStringLiteral("SQLite embedded"));
    if (p == QLatin1String("machinename") || p == QLatin1String("servername"))
        return resultText(ctx, QSysInfo::machineHostName());
    if (p == QLatin1String("productlevel"))
        return resultText(ctx, QStringLiteral("RTM"));
    sqlite3_result_null(ctx);
}

void fnVersion(sqlite3_context* ctx, int, sqlite3_value**)
{
    resultText(ctx,
               QStringLiteral("SQLite %1 (embedded engine)").arg(QString::fromUtf8(sqlite3_libversion())));
}

void fnSystemUser(sqlite3_context* ctx, int, sqlite3_value**)
{
    const ServerContext& c = contextOf(ctx);
    resultText(ctx, c.loginName.isEmpty() ? QStringLiteral("sa") : c.loginName);
}

void fnLanguage(sqlite3_context* ctx, int, sqlite3_value**)
{
    resultText(ctx, optionsOf(ctx).language);
}

void fnIdentity(sqlite3_context* ctx, int, sqlite3_value**)
{
    const QVariant& v = optionsOf(ctx).lastIdentity;
    if (v.isNull())
        return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, v.toLongLong());
}

void fnUserName(sqlite3_context* ctx, int, sqlite3_value**)
{
    resultText(ctx, QStringLiteral("dbo"));
}

void fnDbName(sqlite3_context* ctx, int, sqlite3_value**)
{
    resultText(ctx, contextOf(ctx).databaseName);
}

void fnHostName(sqlite3_context* ctx, int, sqlite3_value**)
{
    resultText(ctx, QSysInfo::machineHostName());
}

namespace {

// Runs a catalogue query with one text parameter; returns the first row's two columns.
bool lookup(sqlite3* h, const char* sql, const QString& arg, qint64* id, QString* type)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) != SQLITE_OK)
        return false;
    const QByteArray a = arg.toUtf8();
    sqlite3_bind_text(st, 1, a.constData(), int(a.size()), SQLITE_STATIC);
    bool found = false;
    if (sqlite3_step(st) == SQLITE_ROW) {
        found = true;
        *id = sqlite3_column_int64(st, 0);
        *type = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    }
    sqlite3_finalize(st);
    return found;
}

bool lookupId(sqlite3* h, const char* sql, qint64 idArg, QString* type)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) != SQLITE_OK)
        return false;
    sqlite3_bind_int64(st, 1, idArg);
    bool found = false;
    if (sqlite3_step(st) == SQLITE_ROW) {
        found = true;
        *type = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    }
    sqlite3_finalize(st);
    return found;
}

const char* kMasterByName =
    "SELECT rowid, CASE type WHEN 'table' THEN 'U' WHEN 'view' THEN 'V' ELSE 'TR' END "
    "FROM main.sqlite_master WHERE type IN ('table','view','trigger') AND name = ?1 "
    "COLLATE NOCASE";
const char* kTempByName =
    "SELECT rowid + 1500000000, CASE type WHEN 'table' THEN 'U' WHEN 'view' THEN 'V' ELSE 'TR' "
    "END FROM temp.sqlite_master WHERE type IN ('table','view','trigger') AND name = ?1 "
    "COLLATE NOCASE";
const char* kModuleByName = "SELECT id, xtype FROM main._tsql_modules WHERE name = ?1 COLLATE NOCASE";

struct ObjectIdAnswer {
    bool found = false;
    qint64 id = 0;
    QString type;
};

void objectIdResult(sqlite3_context* ctx, const ObjectIdAnswer& a, const QString& wanted)
{
    if (!a.found || (!wanted.isEmpty() && a.type.trimmed().toUpper() != wanted))
        return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, a.id);
}

} // namespace

void fnObjectId(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    if (isNull(v[0]))
        return sqlite3_result_null(ctx);
    const QString wanted = argc > 1 && !isNull(v[1]) ? argText(v[1]).trimmed().toUpper() : QString();
    // "WHERE id = OBJECT_ID(N'...')" over sysobjects calls this once per catalogue row, and each lookup
    // scans the catalogue: the answer for a constant name is kept for the rest of the statement, during
    // which the schema cannot change. It is kept only for a name of this database, so the rows after
    // the first need not read the name again.
    if (const auto* known = static_cast<const ObjectIdAnswer*>(sqlite3_get_auxdata(ctx, 0)))
        return objectIdResult(ctx, *known, wanted);
    QString name = argText(v[0]).trimmed();
    // [db].[dbo].[name], dbo.name, tempdb..#name
    QStringList parts;
    QString cur;
    bool bracket = false;
    for (QChar c : name) {
        if (c == QLatin1Char('[')) {
            bracket = true;
        } else if (c == QLatin1Char(']')) {
            bracket = false;
        } else if (c == QLatin1Char('.') && !bracket) {
            parts << cur;
            cur.clear();
        } else if (c != QLatin1Char('"')) {
            cur += c;
        }
    }
    parts << cur;
    name = parts.last().trimmed();
    if (parts.size() >= 3) {
        const QString db = parts[parts.size() - 3];
        if (!db.isEmpty() && db.compare(contextOf(ctx).databaseName, Qt::CaseInsensitive) != 0 &&
            db.compare(QLatin1String("tempdb"), Qt::CaseInsensitive) != 0)
            return sqlite3_result_null(ctx);
    }
    sqlite3* h = sqlite3_context_db_handle(ctx);
    ObjectIdAnswer answer;
    const bool temp = name.startsWith(QLatin1Char('#'));
    answer.found = temp ? lookup(h, kTempByName, name, &answer.id, &answer.type)
                        : (lookup(h, kMasterByName, name, &answer.id, &answer.type) ||
                           lookup(h, kModuleByName, name, &answer.id, &answer.type));
    objectIdResult(ctx, answer, wanted);
    sqlite3_set_auxdata(ctx, 0, new ObjectIdAnswer(std::move(answer)),
                        [](void* p) { delete static_cast<ObjectIdAnswer*>(p); });
}

void fnObjectProperty(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[0]))
        return sqlite3_result_null(ctx);
    const qint64 id = sqlite3_value_int64(v[0]);
    const QString prop = argText(v[1]).trimmed().toLower();
    sqlite3* h = sqlite3_context_db_handle(ctx);
    QString type;
    QString reason;
    bool found = lookupId(h,
                          "SELECT CASE type WHEN 'table' THEN 'U' WHEN 'view' THEN 'V' ELSE 'TR' END FROM "
                          "main.sqlite_master WHERE rowid = ?1 AND type IN ('table','view','trigger')",
                          id, &type);
    if (!found) {
        found = lookupId(h, "SELECT xtype FROM main._tsql_modules WHERE id = ?1", id, &type);
        if (found)
            lookupId(h, "SELECT reason FROM main._tsql_modules WHERE id = ?1", id, &reason);
    }
    if (!found)
        return sqlite3_result_null(ctx);
    type = type.trimmed().toUpper();
    int r = 0;
    if (prop == QLatin1String("isusertable") || prop == QLatin1String("istable"))
        r = type == QLatin1String("U");
    else if (prop == QLatin1String("isview"))
        r = type == QLatin1String("V");
    else if (prop == QLatin1String("istrigger"))
        r = type == QLatin1String("TR");
    else if (prop == QLatin1String("isprocedure"))
        r = type == QLatin1String("P");
    else if (prop == QLatin1String("isscalarfunction"))
        r = type == QLatin1String("FN");
    else if (prop == QLatin1String("istablefunction"))
        r = type == QLatin1String("TF") || type == QLatin1String("IF");
    else if (prop == QLatin1String("isinlinefunction"))
        r = type == QLatin1String("IF");
    else if (prop == QLatin1String("execistriggerdisabled"))
        r = type == QLatin1String("TR") && reason == QLatin1String("disabled");
    else if (prop == QLatin1String("ismsshipped") || prop == QLatin1String("issystemtable"))
        r = 0;
    else
        return sqlite3_result_null(ctx);
    sqlite3_result_int(ctx, r);
}

// Declared type helpers for the catalogue views.
void fnTypeName(sqlite3_context* ctx, int, sqlite3_value** v)
{
    int length, scale;
    QString t = baseType(argText(v[0]), &length, &scale);
    const int space = int(t.indexOf(QLatin1Char(' ')));
    if (t.isEmpty())
        t = QStringLiteral("sql_variant");
    resultText(ctx, space > 0 && !t.startsWith(QLatin1String("double")) ? t.left(space) : t);
}

void fnTypeLength(sqlite3_context* ctx, int, sqlite3_value** v)
{
    int length, scale;
    const QString t = baseType(argText(v[0]), &length, &scale);
    if (!isCharType(t))
        return sqlite3_result_null(ctx);
    if (t == QLatin1String("text") || t == QLatin1String("ntext"))
        return sqlite3_result_int(ctx, t == QLatin1String("text") ? 2147483647 : 1073741823);
    sqlite3_result_int(ctx, length == 0 ? 1 : length);
}

void fnTypeId(sqlite3_context* ctx, int, sqlite3_value** v)
{
    int length, scale;
    const QString t = baseType(argText(v[0]), &length, &scale);
    static const struct {
        const char* name;
        int id;
    } ids[] = {{"image", 34},      {"text", 35},          {"uniqueidentifier", 36},
               {"date", 40},       {"time", 41},          {"datetime2", 42},
               {"tinyint", 48},    {"smallint", 52},      {"int", 56},
               {"integer", 56},    {"smalldatetime", 58}, {"real", 59},
               {"money", 60},      {"datetime", 61},      {"float", 62},
               {"ntext", 99},      {"bit", 104},          {"decimal", 106},
               {"numeric", 108},   {"smallmoney", 122},   {"bigint", 127},
               {"varbinary", 165}, {"varchar", 167},      {"binary", 173},
               {"char", 175},      {"timestamp", 189},    {"nvarchar", 231},
               {"nchar", 239},     {"xml", 241},          {"sysname", 231}};
    for (const auto& e : ids)
        if (t == QLatin1String(e.name))
            return sqlite3_result_int(ctx, e.id);
    sqlite3_result_int(ctx, 0);
}

} // namespace dialect::functions
