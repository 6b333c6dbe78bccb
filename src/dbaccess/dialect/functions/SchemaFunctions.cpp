// The schemas of a database as the functions answer them: the server's own (dbo, guest, INFORMATION_SCHEMA,
// sys) and those CREATE SCHEMA made, kept in main._tsql_schemas (catalog/Schemas.cpp); SCHEMA_ID,
// SCHEMA_NAME, OBJECT_SCHEMA_NAME and sys.schemas' rows.

#include "dbaccess/dialect/functions/FunctionSupport.h"
#include "dbaccess/dialect/schema/OwnLookup.h"
#include "dbaccess/dialect/text/ObjectNames.h"
#include "dbaccess/dialect/types/TypeFacts.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstring>

namespace dialect::functions {

namespace {

const std::pair<const char*, qint64> kServerSchemas[] = {
    {"dbo", 1}, {"guest", 2}, {"INFORMATION_SCHEMA", 3}, {"sys", 4}};

// The first column of the first row of a query with one parameter, null when none (or no table of schemas).
QVariant firstValue(sqlite3* h, const char* sql, const QVariant& arg)
{
    const auto row = ownRow(h, sql, {arg});
    return row ? row->at(0) : QVariant();
}

bool hasSchemaTable(sqlite3* h)
{
    return firstValue(h, "SELECT 1 FROM main.sqlite_master WHERE name = ?1", QStringLiteral("_tsql_schemas"))
        .isValid();
}

} // namespace

std::optional<qint64> schemaId(sqlite3* h, const QString& name)
{
    for (const auto& [fixed, id] : kServerSchemas)
        if (name.compare(QLatin1String(fixed), Qt::CaseInsensitive) == 0)
            return id;
    if (!hasSchemaTable(h))
        return std::nullopt;
    const QVariant id =
        firstValue(h, "SELECT schema_id FROM main._tsql_schemas WHERE name = ?1 COLLATE " TSQL_NAMES, name);
    return id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt;
}

QString schemaNameOf(sqlite3* h, qint64 id)
{
    for (const auto& [fixed, fixedId] : kServerSchemas)
        if (id == fixedId)
            return QLatin1String(fixed);
    if (!hasSchemaTable(h))
        return QString();
    return firstValue(h, "SELECT name FROM main._tsql_schemas WHERE schema_id = ?1", id).toString();
}

std::optional<qint64> objectSchemaId(sqlite3* h, const QString& name)
{
    const std::optional<qint64> id = schemaId(h, name);
    return id && *id != 3 && *id != 4 ? id : std::nullopt;
}

QString schemaOfStoredIn(sqlite3* h, const QString& stored)
{
    const QString schema = detail::schemaOfStored(stored);
    return schema.compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0 || objectSchemaId(h, schema)
               ? schema
               : QStringLiteral("dbo");
}

QString nameInSchemaOf(sqlite3* h, const QString& stored)
{
    return schemaOfStoredIn(h, stored).compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0 &&
                   !stored.startsWith(QLatin1String("dbo."), Qt::CaseInsensitive)
               ? stored
               : detail::nameOfStored(stored);
}

QString storedNameOfId(sqlite3* h, qint64 id)
{
    // the engine's and the layer's own tables are no objects of the database
    for (const char* sql : {"SELECT name FROM main.sqlite_master WHERE rowid = ?1 AND type IN "
                            "('table','view','trigger') AND name NOT LIKE '!_tsql!_%' ESCAPE '!' AND name "
                            "NOT LIKE 'sqlite!_%' ESCAPE '!'",
                            "SELECT name FROM main._tsql_modules WHERE id = ?1"}) {
        const QVariant name = firstValue(h, sql, id);
        if (name.isValid())
            return name.toString();
    }
    return QString();
}

void fnSchemaId(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    if (argc == 0)
        return sqlite3_result_int64(ctx, 1); // the session's default schema
    if (isNull(v[0]))
        return sqlite3_result_null(ctx);
    const std::optional<qint64> id = schemaId(sqlite3_context_db_handle(ctx), argText(v[0]));
    if (!id)
        return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, *id);
}

void fnSchemaName(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    if (argc == 0)
        return resultText(ctx, QStringLiteral("dbo"));
    if (isNull(v[0]))
        return sqlite3_result_null(ctx);
    const QString name = schemaNameOf(sqlite3_context_db_handle(ctx), sqlite3_value_int64(v[0]));
    if (name.isEmpty())
        return sqlite3_result_null(ctx);
    resultText(ctx, name);
}

void fnObjectSchemaName(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[0]))
        return sqlite3_result_null(ctx);
    sqlite3* h = sqlite3_context_db_handle(ctx);
    const qint64 id = sqlite3_value_int64(v[0]);
    QString stored = storedNameOfId(h, id);
    if (stored.isEmpty()) {
        const ConstraintCatalogue::Constraint* c = constraintsOf(ctx).byId(h, id);
        if (!c)
            return sqlite3_result_null(ctx);
        stored = c->parent;
    }
    resultText(ctx, schemaOfStoredIn(h, stored));
}

namespace {

// Whether a stored name's value holds a dot after its first character: none is dbo's as it is.
bool dottedName(sqlite3_value* v)
{
    const auto* text = static_cast<const char*>(static_cast<const void*>(sqlite3_value_text(v)));
    const int bytes = sqlite3_value_bytes(v);
    return text && bytes > 1 && std::memchr(text + 1, '.', size_t(bytes - 1));
}

} // namespace

void fnSchemaOf(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (!dottedName(v[0]))
        return sqlite3_result_text(ctx, "dbo", 3, SQLITE_STATIC);
    resultText(ctx, schemaOfStoredIn(sqlite3_context_db_handle(ctx), argText(v[0])));
}

void fnNameInSchema(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (!dottedName(v[0]))
        return sqlite3_result_value(ctx, v[0]);
    resultText(ctx, nameInSchemaOf(sqlite3_context_db_handle(ctx), argText(v[0])));
}

void fnSchemas(sqlite3_context* ctx, int, sqlite3_value**)
{
    QJsonArray rows;
    for (const auto& [fixed, id] : kServerSchemas)
        rows.append(QJsonArray{QLatin1String(fixed), id});
    sqlite3* h = sqlite3_context_db_handle(ctx);
    if (hasSchemaTable(h))
        for (const QVariantList& r :
             ownRows(h, "SELECT name, schema_id FROM main._tsql_schemas ORDER BY schema_id"))
            rows.append(QJsonArray{r[0].toString(), r[1].toLongLong()});
    resultText(ctx, QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact)));
}

} // namespace dialect::functions
