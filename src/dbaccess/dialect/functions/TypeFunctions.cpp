// The types of a database as the functions answer them: the system types of the one type-id table, and the
// alias and table types CREATE TYPE made, kept in main._tsql_types with ids past 256 (TYPE_ID, TYPE_NAME,
// sys.types' rows).

#include "dbaccess/dialect/functions/FunctionSupport.h"
#include "dbaccess/dialect/schema/OwnLookup.h"
#include "dbaccess/dialect/text/ObjectNames.h"
#include "dbaccess/dialect/types/TypeFacts.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace dialect::functions {

namespace {

// SQL Server's type ids: the system type a column of the type is stored as, and the type's own id (an alias
// such as sysname has its own; a synonym written in a definition has none).
struct TypeIds {
    int system;
    int user;
};

const QHash<QString, TypeIds>& typeIds()
{
    static const QHash<QString, TypeIds> ids = {{QStringLiteral("image"), {34, 34}},
                                                {QStringLiteral("text"), {35, 35}},
                                                {QStringLiteral("uniqueidentifier"), {36, 36}},
                                                {QStringLiteral("date"), {40, 40}},
                                                {QStringLiteral("time"), {41, 41}},
                                                {QStringLiteral("datetime2"), {42, 42}},
                                                {QStringLiteral("datetimeoffset"), {43, 43}},
                                                {QStringLiteral("tinyint"), {48, 48}},
                                                {QStringLiteral("smallint"), {52, 52}},
                                                {QStringLiteral("int"), {56, 56}},
                                                {QStringLiteral("integer"), {56, 0}},
                                                {QStringLiteral("smalldatetime"), {58, 58}},
                                                {QStringLiteral("real"), {59, 59}},
                                                {QStringLiteral("money"), {60, 60}},
                                                {QStringLiteral("datetime"), {61, 61}},
                                                {QStringLiteral("float"), {62, 62}},
                                                {QStringLiteral("sql_variant"), {98, 98}},
                                                {QStringLiteral("ntext"), {99, 99}},
                                                {QStringLiteral("bit"), {104, 104}},
                                                {QStringLiteral("decimal"), {106, 106}},
                                                {QStringLiteral("numeric"), {108, 108}},
                                                {QStringLiteral("smallmoney"), {122, 122}},
                                                {QStringLiteral("bigint"), {127, 127}},
                                                {QStringLiteral("varbinary"), {165, 165}},
                                                {QStringLiteral("varchar"), {167, 167}},
                                                {QStringLiteral("binary"), {173, 173}},
                                                {QStringLiteral("char"), {175, 175}},
                                                {QStringLiteral("timestamp"), {189, 189}},
                                                {QStringLiteral("rowversion"), {189, 0}},
                                                {QStringLiteral("nvarchar"), {231, 231}},
                                                {QStringLiteral("nchar"), {239, 239}},
                                                {QStringLiteral("xml"), {241, 241}},
                                                {QStringLiteral("sysname"), {231, 256}}};
    return ids;
}

// A table type's base in main._tsql_types: its columns' text after this word.
bool isTableTypeBase(const QString& base)
{
    return base.startsWith(QLatin1String("TABLE"), Qt::CaseInsensitive);
}

// sys.types' row of a type: its ids, bytes, precision, scale, nullability and whether it is a table type.
QJsonArray typeRow(const QString& name, const TypeIds& ids, int bytes, bool nullable, bool userDefined)
{
    // a type's widest: decimal's 38 digits, time's seven after the point
    const bool decimal = name == QLatin1String("decimal") || name == QLatin1String("numeric");
    const auto [precision, scale] = decimal ? std::pair(38, 38) : typeDigits(name, 0, -1);
    return QJsonArray{
        name, ids.system, ids.user, bytes, precision, scale, nullable ? 1 : 0, userDefined ? 1 : 0, 0};
}

// The row of the database's type of that name or id (by name when `id` is 0): its id and name.
bool databaseType(sqlite3* h, const QString& name, qint64 id, qint64* foundId, QString* foundName)
{
    // no type made yet: no table of them either
    const auto row =
        ownRow(h,
               id != 0 ? "SELECT rowid, name FROM main._tsql_types WHERE rowid = ?1 - 256"
                       : "SELECT rowid, name FROM main._tsql_types WHERE name = ?1 COLLATE " TSQL_NAMES,
               {id != 0 ? QVariant(id) : QVariant(name)});
    if (!row)
        return false;
    *foundId = 256 + row->at(0).toLongLong();
    *foundName = row->at(1).toString();
    return true;
}

} // namespace

void fnTypeId(sqlite3_context* ctx, int, sqlite3_value** v)
{
    int length, scale;
    const auto it = typeIds().constFind(baseType(argText(v[0]), &length, &scale));
    sqlite3_result_int(ctx, it == typeIds().constEnd() ? 0 : it->system);
}

void fnTypeIdOfName(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[0]))
        return sqlite3_result_null(ctx);
    const QString name = detail::nameOfStored(detail::storedNameOfText(argText(v[0])));
    const auto it = typeIds().constFind(name.toLower());
    if (it != typeIds().constEnd() && it->user != 0)
        return sqlite3_result_int(ctx, it->user);
    qint64 id = 0;
    QString found;
    if (!databaseType(sqlite3_context_db_handle(ctx), name, 0, &id, &found))
        return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, id);
}

void fnTypeNameOfId(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[0]))
        return sqlite3_result_null(ctx);
    const int id = sqlite3_value_int(v[0]);
    for (auto it = typeIds().constBegin(); it != typeIds().constEnd(); ++it)
        if (it->user == id)
            return resultText(ctx, it.key());
    qint64 found = 0;
    QString name;
    if (id <= 256 || !databaseType(sqlite3_context_db_handle(ctx), QString(), id, &found, &name))
        return sqlite3_result_null(ctx);
    resultText(ctx, name);
}

// tsql_types(): sys.types' rows as a JSON array, the system types of the one type-id table and then the
// database's alias and table types (their ids past 256, in the order they were made).
void fnTypes(sqlite3_context* ctx, int, sqlite3_value**)
{
    QJsonArray rows;
    for (auto it = typeIds().constBegin(); it != typeIds().constEnd(); ++it) {
        if (it->user == 0)
            continue; // a synonym is no type of its own
        int length = 0, scale = -1;
        const QString base = baseType(it.key(), &length, &scale);
        const bool sized = base == QLatin1String("varchar") || base == QLatin1String("char") ||
                           base == QLatin1String("nvarchar") || base == QLatin1String("nchar") ||
                           base == QLatin1String("varbinary") || base == QLatin1String("binary");
        const int bytes = sized ? 8000
                          : base == QLatin1String("decimal") || base == QLatin1String("numeric")
                              ? 17
                              : typeBytes(it.key());
        rows.append(typeRow(it.key(), *it, bytes,
                            it.key() != QLatin1String("timestamp") && it.key() != QLatin1String("sysname"),
                            false));
    }
    for (const QVariantList& r :
         ownRows(sqlite3_context_db_handle(ctx),
                 "SELECT rowid, name, base, nullable FROM main._tsql_types ORDER BY rowid")) {
        const QString base = r[2].toString();
        const int user = int(256 + r[0].toLongLong());
        if (isTableTypeBase(base)) {
            QJsonArray row = typeRow(r[1].toString(), {243, user}, -1, false, true);
            row[8] = 1;
            rows.append(row);
            continue;
        }
        int length = 0, scale = -1;
        const auto system = typeIds().constFind(baseType(base, &length, &scale));
        if (system == typeIds().constEnd())
            continue;
        QJsonArray row =
            typeRow(r[1].toString(), {system->system, user}, typeBytes(base), r[3].toInt() != 0, true);
        const TypeFacts f = typeFacts(base);
        if (f.form == TypeFacts::Exact && !f.money) {
            row[4] = f.precision;
            row[5] = f.scale;
        }
        rows.append(row);
    }
    resultText(ctx, QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact)));
}

} // namespace dialect::functions
