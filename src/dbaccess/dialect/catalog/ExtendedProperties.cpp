// Extended properties (sp_addextendedproperty, sp_updateextendedproperty, sp_dropextendedproperty): kept in
// the database by the names of their levels (schema, object, column or index), listed by
// tsql_extended_properties() for sys.extended_properties and fn_listextendedproperty, which read the ids off
// the names as the objects are now; a property of an object dropped is no longer listed.

#include "dbaccess/dialect/catalog/Catalog.h"
#include "dbaccess/dialect/errors/Errors.h"
#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/functions/Registration.h"
#include "dbaccess/dialect/text/Lexer.h"
#include "dbaccess/dialect/text/ObjectNames.h"
#include "dbaccess/dialect/types/TypeFacts.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <sqlite3.h>

namespace dialect {

namespace {

const char* const kTable = "_tsql_extended_properties";

// Where a property is: up to three levels of a type and a name each (none: the database's own).
struct Place {
    QString types[3];
    QString names[3];
    int depth = 0;
    QString shown; // as the server names it in its messages: dbo.Pacientes.Nombre
};

bool invalid(Engine& e, const QString& procedure)
{
    return e.fail(errors::invalidProcedureOption(procedure));
}

// The levels from the argument at `first` (level0type) on; false, with 15600, when they do not make a place.
bool readPlace(Engine& e, const QString& procedure, const ExecArgs& args, int first, Place* p)
{
    static const char* const kTypeNames[] = {"@level0type", "@level1type", "@level2type"};
    static const char* const kNames[] = {"@level0name", "@level1name", "@level2name"};
    static const QStringList kAllowed[] = {
        {QStringLiteral("SCHEMA")},
        {QStringLiteral("TABLE"), QStringLiteral("VIEW"), QStringLiteral("PROCEDURE"),
         QStringLiteral("FUNCTION"), QStringLiteral("DEFAULT"), QStringLiteral("RULE"),
         QStringLiteral("SEQUENCE"), QStringLiteral("SYNONYM")},
        {QStringLiteral("COLUMN"), QStringLiteral("INDEX"), QStringLiteral("CONSTRAINT"),
         QStringLiteral("TRIGGER"), QStringLiteral("PARAMETER")}};
    for (int level = 0; level < 3; ++level) {
        const QVariant type = args.get(first + 2 * level, kTypeNames[level]);
        const QVariant name = args.get(first + 2 * level + 1, kNames[level]);
        if (type.isNull()) {
            if (!name.isNull())
                return invalid(e, procedure);
            break;
        }
        QString upper = type.toString().trimmed().toUpper();
        if (level == 0 && upper == QLatin1String("USER")) // the older spelling of a schema
            upper = QStringLiteral("SCHEMA");
        if (name.isNull() || !kAllowed[level].contains(upper))
            return invalid(e, procedure);
        p->types[level] = upper;
        p->names[level] = name.toString();
        p->depth = level + 1;
    }
    for (int level = p->depth; level < 3; ++level)
        if (!args.get(first + 2 * level, kTypeNames[level]).isNull())
            return invalid(e, procedure);
    QStringList shown;
    for (int level = 0; level < p->depth; ++level)
        shown << p->names[level];
    p->shown = shown.join(QLatin1Char('.'));
    return true;
}

QString bracketed(const QString& name)
{
    return QLatin1Char('[') + QString(name).replace(QLatin1Char(']'), QLatin1String("]]")) + QLatin1Char(']');
}

// Whether the place names what the database has now, read through the name functions a script calls.
bool placeExists(Engine& e, const Place& p, bool* exists)
{
    if (p.depth == 0) {
        *exists = true;
        return true;
    }
    QString sql;
    QVariantList binds;
    if (p.depth == 1) {
        sql = QStringLiteral("SELECT SCHEMA_ID(?1)");
        binds = {p.names[0]};
    } else if (p.depth == 2 || p.types[2] == QLatin1String("PARAMETER")) {
        sql = QStringLiteral("SELECT OBJECT_ID(?1)");
        binds = {bracketed(p.names[0]) + QLatin1Char('.') + bracketed(p.names[1])};
    } else if (p.types[2] == QLatin1String("COLUMN")) {
        sql = QStringLiteral("SELECT COLUMNPROPERTY(OBJECT_ID(?1), ?2, 'ColumnId')");
        binds = {bracketed(p.names[0]) + QLatin1Char('.') + bracketed(p.names[1]), p.names[2]};
    } else if (p.types[2] == QLatin1String("INDEX") &&
               !findIndex(e, realTableName(e, detail::storedName(p.names[0], p.names[1])), p.names[2])
                    .isEmpty()) {
        *exists = true;
        return true;
    } else { // a key's index is named as the key; a constraint or trigger is an object of the schema itself
             // // a constraint or trigger of the object: an object of the schema itself
        sql = QStringLiteral("SELECT OBJECT_ID(?1)");
        binds = {bracketed(p.names[0]) + QLatin1Char('.') + bracketed(p.names[2])};
    }
    std::vector<QVariantList> rows;
    if (!e.query(sql, binds, &rows))
        return false;
    *exists = !rows.empty() && !rows.front().value(0).isNull();
    return true;
}

// The row id of the property `name` at the place, 0 when there is none.
bool findProperty(Engine& e, const Place& p, const QString& name, qint64* id)
{
    *id = 0;
    bool kept = false;
    if (!layerTableKept(e, kTable, &kept))
        return false;
    if (!kept)
        return true;
    QVariantList binds{name, p.depth};
    for (int level = 0; level < 3; ++level)
        binds << p.types[level] << p.names[level];
    QVariant v;
    if (!Engine::OwnStatements::value(
            e,
            QStringLiteral("SELECT id FROM main.%1 WHERE name = ?1 COLLATE " TSQL_NAMES " AND depth = ?2 AND "
                           "level0type = ?3 AND level0name = ?4 COLLATE " TSQL_NAMES
                           " AND level1type = ?5 AND "
                           "level1name = ?6 COLLATE " TSQL_NAMES " AND level2type = ?7 AND level2name = ?8 "
                           "COLLATE " TSQL_NAMES)
                .arg(QLatin1String(kTable)),
            binds, &v))
        return false;
    *id = v.toLongLong();
    return true;
}

enum class Change { Add, Update, Drop };

bool changeProperty(Engine& e, const QString& procedure, const ExecArgs& args, Change change)
{
    const QVariant name = args.get(0, "@name");
    Place place;
    if (!readPlace(e, procedure, args, change == Change::Drop ? 1 : 2, &place))
        return false;
    if (name.isNull() || name.toString().isEmpty())
        return invalid(e, procedure);
    bool exists = false;
    if (!placeExists(e, place, &exists))
        return false;
    if (!exists)
        return e.fail(errors::propertyPlaceInvalid(place.shown));
    qint64 id = 0;
    if (!findProperty(e, place, name.toString(), &id))
        return false;
    if (change == Change::Add && id)
        return e.fail(errors::propertyExists(name.toString(), place.shown));
    if (change != Change::Add && !id)
        return e.fail(errors::propertyMissing(name.toString(), place.shown));
    const Engine::OwnStatements own(e);
    if (change == Change::Drop)
        return e.value(QStringLiteral("DELETE FROM main.%1 WHERE id = ?1").arg(QLatin1String(kTable)), {id});
    // the value as a sql_variant keeps it: with the base type its form gives it
    const QVariant value = args.get(1, "@value");
    const int at = [&] {
        for (int i = 0; i < args.names.size(); ++i)
            if (args.names[i] == QLatin1String("@value"))
                return i;
        return args.names.value(1).isEmpty() ? 1 : -1;
    }();
    const QString part = at >= 0 ? args.parts.value(at) : QString();
    if (change == Change::Update)
        return e.value(QStringLiteral("UPDATE main.%1 SET value = tsql_variant(?2, ?3) WHERE id = ?1")
                           .arg(QLatin1String(kTable)),
                       {id, value, part});
    QVariantList binds{name, place.depth, value, part};
    for (int level = 0; level < 3; ++level)
        binds << place.types[level] << place.names[level];
    return e.exec(
               QStringLiteral("CREATE TABLE IF NOT EXISTS main.%1 (id INTEGER PRIMARY KEY, name TEXT NOT "
                              "NULL, depth INTEGER NOT NULL, level0type TEXT NOT NULL, level0name TEXT NOT "
                              "NULL, level1type TEXT NOT NULL, level1name TEXT NOT NULL, level2type TEXT NOT "
                              "NULL, level2name TEXT NOT NULL, value)")
                   .arg(QLatin1String(kTable))) &&
           e.value(
               QStringLiteral("INSERT INTO main.%1 (name, depth, value, level0type, level0name, level1type, "
                              "level1name, level2type, level2name) VALUES (?1, ?2, tsql_variant(?3, ?4), ?5, "
                              "?6, ?7, ?8, ?9, ?10)")
                   .arg(QLatin1String(kTable)),
               binds);
}

// tsql_extended_properties(): every property kept as JSON rows [id, name, depth, level0type, level0name,
// level1type, level1name, level2type, level2name]; its value is tsql_extended_value(id).
void propertiesFunction(sqlite3_context* ctx, int, sqlite3_value**)
{
    auto* e = static_cast<Engine*>(sqlite3_user_data(ctx));
    const SqlError before = e->lastError();
    std::vector<QVariantList> rows;
    bool read = false;
    {
        const Engine::OwnStatements own(*e);
        bool kept = false;
        read =
            layerTableKept(*e, kTable, &kept) &&
            (!kept || e->query(QStringLiteral("SELECT id, name, depth, level0type, level0name, level1type, "
                                              "level1name, level2type, level2name FROM main.%1 ORDER BY id")
                                   .arg(QLatin1String(kTable)),
                               {}, &rows));
    }
    e->fail(before);
    if (!read)
        return sqlite3_result_error(ctx, "tsql_extended_properties", -1);
    QJsonArray list;
    for (const QVariantList& r : rows) {
        QJsonArray row;
        for (const QVariant& v : r)
            row.append(QJsonValue::fromVariant(v));
        list.append(row);
    }
    const QByteArray json = QJsonDocument(list).toJson(QJsonDocument::Compact);
    sqlite3_result_text(ctx, json.constData(), int(json.size()), SQLITE_TRANSIENT);
}

void propertyValueFunction(sqlite3_context* ctx, int, sqlite3_value** v)
{
    auto* e = static_cast<Engine*>(sqlite3_user_data(ctx));
    sqlite3* h = sqlite3_context_db_handle(ctx);
    const SqlError before = e->lastError();
    const Engine::OwnStatements own(*e);
    sqlite3_stmt* st = nullptr;
    const QByteArray sql =
        QStringLiteral("SELECT value FROM main.%1 WHERE id = ?1").arg(QLatin1String(kTable)).toUtf8();
    if (sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        e->fail(before);
        return sqlite3_result_error(ctx, "tsql_extended_value", -1);
    }
    sqlite3_bind_value(st, 1, v[0]);
    if (sqlite3_step(st) == SQLITE_ROW)
        sqlite3_result_value(ctx, sqlite3_column_value(st, 0));
    else
        sqlite3_result_null(ctx);
    sqlite3_finalize(st);
    e->fail(before);
}

} // namespace

bool runExtendedPropertyProcedure(Engine& e, const QString& name, const ExecArgs& args, bool* handled)
{
    *handled = true;
    if (name.compare(QLatin1String("sp_addextendedproperty"), Qt::CaseInsensitive) == 0)
        return changeProperty(e, QStringLiteral("sp_addextendedproperty"), args, Change::Add);
    if (name.compare(QLatin1String("sp_updateextendedproperty"), Qt::CaseInsensitive) == 0)
        return changeProperty(e, QStringLiteral("sp_updateextendedproperty"), args, Change::Update);
    if (name.compare(QLatin1String("sp_dropextendedproperty"), Qt::CaseInsensitive) == 0)
        return changeProperty(e, QStringLiteral("sp_dropextendedproperty"), args, Change::Drop);
    *handled = false;
    return false;
}

bool registerExtendedProperties(Engine& e)
{
    if (createFunction(e.handle(), "tsql_extended_properties", 0, SQLITE_UTF8, &e, propertiesFunction,
                       nullptr, nullptr, nullptr) == SQLITE_OK &&
        createFunction(e.handle(), "tsql_extended_value", 1, SQLITE_UTF8, &e, propertyValueFunction, nullptr,
                       nullptr, nullptr) == SQLITE_OK)
        return true;
    return e.fail(errors::layerFailure("extended properties"));
}

} // namespace dialect
