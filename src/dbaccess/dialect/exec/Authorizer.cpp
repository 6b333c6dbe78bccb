// The connection's authorizer, the second line behind the layer's reading of a script: what a statement
// derived from a script's text may do on SQLite (functions, pragmas, virtual tables, the files it reaches,
// the objects of SQLite, of the layer and of the server's databases), and the doomed transaction's refusals.
// Only the layer's own statements (Engine::OwnStatements, and OwnLookup for the look-ups run while a
// script's statement runs) read or write the layer's and SQLite's tables; besides them, SQLite's own work
// on the object a statement makes, drops or alters, and what the layer's views and triggers read inside them.

#include "dbaccess/dialect/errors/Errors.h"
#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/functions/BuiltIns.h"
#include "dbaccess/dialect/schema/OwnLookup.h"

#include <sqlite3.h>

#include <QHash>
#include <QMutex>

#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

namespace dialect {

int Engine::doomedWrites(void* self, int action, const char*, const char*, const char* db, const char*)
{
    switch (action) {
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        // table variables and temporary tables are written still
        if (db && qstrcmp(db, "temp") == 0)
            return SQLITE_OK;
        break;
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_VIEW:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_VIEW:
    case SQLITE_ALTER_TABLE:
        break;
    default:
        return SQLITE_OK;
    }
    static_cast<Engine*>(self)->denied_ = true;
    return SQLITE_DENY;
}

namespace {

// Pragmas that only read the schema, the files or the connection's counters (the engine's pragma_ table
// functions, which are only of such pragmas, and the layer's kept probes, prepared again whenever the schema
// moves, inside a batch too). Any other pragma is the layer's own or refused.
bool readingPragma(const char* name, const char* value)
{
    if (!name)
        return false;
    for (const char* withTable : {"table_info", "table_xinfo", "index_list", "index_info", "index_xinfo",
                                  "foreign_key_list", "integrity_check", "quick_check", "database_list"})
        if (sqlite3_stricmp(name, withTable) == 0)
            return true;
    if (value)
        return false;
    for (const char* counter :
         {"data_version", "schema_version", "user_version", "legacy_alter_table", "page_count"})
        if (sqlite3_stricmp(name, counter) == 0)
            return true;
    return false;
}

// SQLite's own virtual tables that read the files or the connection's statements as rows: none of the
// layer's statements reads them.
bool enginesOwnRows(const char* table)
{
    if (!table)
        return false;
    for (const char* name :
         {"dbstat", "sqlite_stmt", "sqlite_dbpage", "sqlite_dbdata", "sqlite_dbptr", "fts3tokenize"})
        if (sqlite3_stricmp(table, name) == 0)
            return true;
    return false;
}

thread_local std::optional<SqlError> lastRefusal;

// The refusal of a statement's action on `table` (208); false.
bool refused(const char* table)
{
    lastRefusal = errors::invalidObject(QString::fromUtf8(table));
    return false;
}

bool startsWithFolded(const char* name, std::string_view prefix)
{
    return name && sqlite3_strnicmp(name, prefix.data(), int(prefix.size())) == 0;
}

// The layer's objects (its record tables, the triggers and indexes it keeps beside a script's tables, the
// views it reads the schema through): a script cannot write such a name.
bool layersName(const char* name)
{
    return name && name[0] == '_' && startsWithFolded(name, "_tsql_");
}

// The rows a trigger's body reads as inserted and deleted, a script's own rows under the layer's names.
bool triggersRows(const char* table)
{
    return startsWithFolded(table, "_tsql_ins_") || startsWithFolded(table, "_tsql_del_");
}

// A trigger that checks a column's rule: a layer's name around the script's condition, which reads nothing
// of the engine's.
bool rulesTrigger(const char* name)
{
    return startsWithFolded(name, "_tsql_rule$");
}

// SQLite's own tables: its schema, its counters and its statistics.
bool sqlitesTable(const char* table)
{
    return table && (table[0] == 's' || table[0] == 'S') && startsWithFolded(table, "sqlite_");
}

// SQLite's schema, whose rows SQLite writes itself as an object is made or dropped.
bool schemaTable(const char* table)
{
    return table && (sqlite3_stricmp(table, "sqlite_master") == 0 ||
                     sqlite3_stricmp(table, "sqlite_temp_master") == 0);
}

bool serversDatabase(const char* db)
{
    // (SQLite names its own main database in lower case)
    return db && (db[0] == 'm' || db[0] == 'M') && std::strcmp(db, "main") != 0 &&
           (sqlite3_stricmp(db, "master") == 0 || sqlite3_stricmp(db, "model") == 0 ||
            sqlite3_stricmp(db, "msdb") == 0);
}

// The table an action of a statement changes or reads, for the actions that name one.
const char* tableOfAction(int action, const char* a, const char* b)
{
    switch (action) {
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_READ:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TEMP_TABLE:
        return a;
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_TEMP_TRIGGER:
    case SQLITE_ALTER_TABLE:
        return b;
    default:
        return nullptr;
    }
}

// The kind of object an action makes (1) or drops (-1), as SQL Server's messages name it; 0 for any other
// action.
int madeOrDropped(int action, const char** kind)
{
    switch (action) {
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TEMP_INDEX:
        *kind = "index";
        return 1;
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TEMP_TABLE:
        *kind = "table";
        return 1;
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_TEMP_TRIGGER:
        *kind = "trigger";
        return 1;
    case SQLITE_CREATE_VIEW:
    case SQLITE_CREATE_TEMP_VIEW:
        *kind = "view";
        return 1;
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TEMP_INDEX:
        *kind = "index";
        return -1;
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_TABLE:
        *kind = "table";
        return -1;
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_TEMP_TRIGGER:
        *kind = "trigger";
        return -1;
    case SQLITE_DROP_VIEW:
    case SQLITE_DROP_TEMP_VIEW:
        *kind = "view";
        return -1;
    default:
        return 0;
    }
}

// SQL Server's answer to making or dropping an object by a name the database does not show.
SqlError hiddenObject(int made, const char* kind, const char* name, const char* table)
{
    const QString n = QString::fromUtf8(name);
    if (made < 0)
        return errors::cannotDrop(QLatin1String(kind), n);
    if (std::strcmp(kind, "index") == 0)
        return errors::indexExists(n, QString::fromUtf8(table));
    return errors::objectAlreadyExists(n);
}

} // namespace

std::optional<SqlError> Engine::takeRefusal()
{
    return std::exchange(lastRefusal, std::nullopt);
}

void Engine::defineFunction(const char* sqlName, const QString& stored)
{
    if (!sqlName)
        return;
    layerFunctions_.insert(QByteArray(sqlName).toLower());
    userFunctions_.insert(stored.toLower().toUtf8());
}

bool Engine::callable(const char* name) const
{
    if (!name)
        return false;
    const std::string_view n(name);
    return functions::usedBuiltIn(n) ||
           layerFunctions_.contains(QByteArray::fromRawData(name, qsizetype(n.size())));
}

QSet<QByteArray> Engine::definedFunctions() const
{
    QSet<QByteArray> names;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h_, "SELECT name FROM pragma_function_list WHERE builtin = 0", -1, &st, nullptr) ==
        SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            names.insert(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).toLower());
    sqlite3_finalize(st);
    return names;
}

QSet<QByteArray> Engine::functionsAtOpen() const
{
    if (throughDriver_ || db_.driverName() != QLatin1String("QSQLITE"))
        return definedFunctions();
    // Qt's SQLite driver opens every file with the same functions for the same options: listing them reads
    // all of SQLite's built-ins, so it is done once.
    static QMutex mutex;
    static QHash<QString, QSet<QByteArray>> atOpen;
    const QMutexLocker lock(&mutex);
    auto it = atOpen.constFind(db_.connectOptions());
    if (it == atOpen.cend())
        it = atOpen.insert(db_.connectOptions(), definedFunctions());
    return *it;
}

bool Engine::scriptMay(int action, const char* a, const char* b, const char* db, const char* inner)
{
    switch (action) {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        return false;
    case SQLITE_PRAGMA:
        return readingPragma(a, b);
    case SQLITE_FUNCTION:
        // the layer's functions and the built-ins its statements use, nothing of SQLite's beyond them; inside
        // a view or trigger, none of those the layer calls only in statements of its own
        if (callable(b) && !(inner && b && functions::ownStatementsOnly(b)))
            return true;
        lastRefusal = errors::unknownBuiltIn(QString::fromUtf8(b));
        return false;
    case SQLITE_CREATE_VTABLE:
    case SQLITE_DROP_VTABLE:
        lastRefusal = errors::syntaxNear(QStringLiteral("VIRTUAL"));
        return false;
    case SQLITE_SELECT:
        // a query of the statement's own: SQLite's work on an object made or dropped is done
        if (schemaWork_ == SchemaWork::OfObject)
            schemaWork_ = SchemaWork::None;
        return true;
    case SQLITE_READ:
        // every column a statement reads comes here: a table of the database's own is let go at once
        if (a && a[0] != '_' && a[0] != 's' && a[0] != 'S' && a[0] != 'd' && a[0] != 'D' && a[0] != 'f' &&
            a[0] != 'F' && !serversDatabase(db))
            return true;
        break;
    default:
        break;
    }
    const char* table = tableOfAction(action, a, b);
    if (serversDatabase(db)) {
        // an object made or dropped in a server's database is refused by its own name, not its schema's row
        if (schemaTable(table))
            return true;
        lastRefusal =
            errors::invalidObject(QString::fromUtf8(db) + QLatin1Char('.') + QString::fromUtf8(table));
        return false;
    }
    const char* kind = nullptr;
    if (const int made = madeOrDropped(action, &kind)) {
        if (action == SQLITE_DROP_TABLE)
            droppedTable_ = a ? a : "";
        else if (action == SQLITE_DROP_TRIGGER && b && sqlite3_stricmp(b, droppedTable_.c_str()) == 0) {
            schemaWork_ = SchemaWork::OfObject;
            return true; // a table dropped takes its triggers with it
        }
        if (layersName(a)) {
            lastRefusal = hiddenObject(made, kind, a, b);
            return false;
        }
        // (an index or trigger on a table of the layer's or SQLite's)
        if (table != a && (layersName(table) || sqlitesTable(table)))
            return refused(table);
        schemaWork_ = SchemaWork::OfObject;
        return true;
    }
    if (!layersName(table) && !sqlitesTable(table)) {
        if (action == SQLITE_ALTER_TABLE)
            schemaWork_ = SchemaWork::Altering;
        return action != SQLITE_READ || !enginesOwnRows(a) || refused(table);
    }
    const bool ofObject = schemaWork_ == SchemaWork::OfObject || schemaWork_ == SchemaWork::Altering;
    if (action == SQLITE_READ) {
        // inside a view or trigger, only the layer's own read the engine's tables; outside one, only SQLite
        // itself, at work on the statement's own object
        if (inner ? layersName(inner) && !rulesTrigger(inner)
                  : sqlitesTable(table) &&
                        (ofObject || (schemaWork_ == SchemaWork::RowWritten && schemaTable(table) && b &&
                                      sqlite3_stricmp(b, "ROWID") == 0)))
            return true;
        // the rows a catalogue view reads, and a trigger's inserted and deleted rows
        if (triggersRows(table) || catalogueRows(a))
            return true;
    } else if (schemaTable(table) &&
               (action == SQLITE_INSERT || action == SQLITE_UPDATE || action == SQLITE_DELETE)) {
        // SQLite's own rows of an object it makes or drops (it refuses a statement's writes of them itself)
        if (action == SQLITE_UPDATE && schemaWork_ == SchemaWork::None)
            schemaWork_ = SchemaWork::RowWritten;
        return true;
    } else if ((action == SQLITE_UPDATE || action == SQLITE_DELETE) && ofObject && sqlitesTable(table)) {
        return true; // the counter and statistics of a table dropped or renamed
    }
    return refused(table);
}

bool Engine::catalogueRows(const char* name) const
{
    char lower[80];
    size_t n = 0;
    for (; name[n]; ++n) {
        if (n == sizeof lower)
            return false;
        const char c = name[n];
        lower[n] = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    }
    return catalogueParts_.contains(QByteArray::fromRawData(lower, qsizetype(n)));
}

int Engine::authorize(void* self, int action, const char* a, const char* b, const char* db, const char* inner)
{
    auto* e = static_cast<Engine*>(self);
    // the layer's own look-ups are let go before a refusal is built for them
    if ((e->batches_ > 0 || e->storedTexts_ > 0) && e->own_ == 0 && !OwnLookup::open(e->h_) &&
        !e->scriptMay(action, a, b, db, inner))
        return SQLITE_DENY;
    if (!e->doomed_)
        return SQLITE_OK;
    lastRefusal.reset();
    return doomedWrites(self, action, a, b, db, inner);
}

} // namespace dialect
