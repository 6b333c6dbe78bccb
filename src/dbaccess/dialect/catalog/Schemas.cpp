// Schemas other than dbo: CREATE SCHEMA and DROP SCHEMA keep them in main._tsql_schemas, which the functions
// read (functions/SchemaFunctions.cpp); their objects are kept under "schema.name" (text/ObjectNames.h).

#include "dbaccess/dialect/catalog/Catalog.h"
#include "dbaccess/dialect/functions/FunctionSupport.h"
#include "dbaccess/dialect/text/ObjectNames.h"
#include "dbaccess/dialect/types/TypeFacts.h"

namespace dialect {

bool createSchema(Engine& e, const QString& name)
{
    const Engine::OwnStatements own(e);
    if (functions::schemaId(e.handle(), name))
        return e.fail(errors::objectAlreadyExists(name));
    // the server numbers a database's own schemas from 5, after dbo, guest, INFORMATION_SCHEMA and sys
    return e.exec(
               QStringLiteral("CREATE TABLE IF NOT EXISTS main._tsql_schemas (name TEXT NOT NULL PRIMARY KEY "
                              "COLLATE NOCASE, schema_id INTEGER NOT NULL UNIQUE)")) &&
           Engine::OwnStatements::value(
               e,
               QStringLiteral("INSERT INTO main._tsql_schemas (name, schema_id) SELECT ?1, "
                              "MAX(4, IFNULL(MAX(schema_id), 4)) + 1 FROM main._tsql_schemas"),
               {name});
}

bool dropSchema(Engine& e, const QString& name, bool ifExists)
{
    const Engine::OwnStatements own(e);
    const std::optional<qint64> id = functions::schemaId(e.handle(), name);
    if (!id || *id <= 4) {
        if (!id && ifExists)
            return true;
        return e.fail(errors::principalMissing(QStringLiteral("drop"), QStringLiteral("schema"), name));
    }
    QVariant held;
    const QString prefix = name + QLatin1Char('.');
    if (!Engine::OwnStatements::value(
            e,
            QStringLiteral(
                "SELECT name FROM main.sqlite_master WHERE type IN ('table','view','trigger') "
                "AND substr(name, 1, length(?1)) = ?1 COLLATE " TSQL_NAMES " UNION ALL SELECT name "
                "FROM main._tsql_modules WHERE substr(name, 1, length(?1)) = ?1 COLLATE " TSQL_NAMES),
            {prefix}, &held))
        return false;
    if (held.isValid())
        return e.fail(errors::schemaInUse(name, detail::nameOfStored(held.toString())));
    return Engine::OwnStatements::value(e, QStringLiteral("DELETE FROM main._tsql_schemas WHERE name = ?1"),
                                        {name});
}

bool schemaOfNameExists(Engine& e, const QString& storedName)
{
    const QString schema = detail::schemaOfStored(storedName);
    return detail::sameName(schema, QStringLiteral("dbo")) || functions::objectSchemaId(e.handle(), schema);
}

} // namespace dialect
