#pragma once

// The catalogue as the engine keeps it (Catalog.cpp; the views in CatalogViews.cpp, the table edits in
// TableEdits.cpp): modules, objects and index names, triggers, stored table texts and their edits, alias
// types.

#include "dbaccess/dialect/exec/ChangedRows.h"
#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/text/Lexer.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace dialect {

// The layer's own table of modules.
bool installCatalog(Engine& e);
// Makes the catalogue views as TEMP views, unless they are there, and drops them.
bool installCatalogViews(Engine& e);
// The names of the rows the catalogue views read, told to the connection's authorizer (CatalogViews.cpp).
void nameCatalogViews(Engine& e);
bool dropCatalogViews(Engine& e);
// Records a procedure or function (or a view/trigger that cannot be translated).
bool recordModule(Engine& e, const QString& name, const QString& xtype, const QString& parent,
                  const QString& definition, const QString& reason, bool replace);
bool dropModule(Engine& e, const QString& name, const QString& xtype, const QString& kindWord);
// The written text of a view or trigger the engine makes as its own (`type` as sqlite_master names it), for
// OBJECT_DEFINITION; kept by name, it goes with the object of that name and type.
bool recordObjectText(Engine& e, const QString& name, const char* type, const QString& definition);
bool forgetObjectText(Engine& e, const QString& name, const char* type);
// The texts of `type` kept with a table that is there (of `table`, its stored name; of every table when
// empty): each table's name and text.
bool tableTexts(Engine& e, const char* type, const QString& table, std::vector<QVariantList>* rows);
bool moduleExists(Engine& e, const QString& name, QString* xtype);
// Whether the database keeps the layer's table `table` yet: each is made when first written.
bool layerTableKept(Engine& e, const char* table, bool* kept);
// Whether any object (table, view, trigger or recorded module) has this name. Indexes are no objects: their
// names belong to their tables.
bool objectExists(Engine& e, const QString& name, QString* type);
// Whether the table or view `table` of the database (a #table or table variable: of the connection) declares a
// column of this name; the layer's and SQLite's tables are none of them.
bool tableDeclaresColumn(Engine& e, const QString& table, const QString& column);
// Index names are scoped to their table, as on SQL Server; SQLite's are not, and share one namespace with
// tables, views and triggers. An index keeps its own name while no other object holds it, and otherwise is
// stored as "<table>.<name>"; the catalogue views show the name it was given.
QString storedIndexName(const QString& table, const QString& name);
// The stored name of the index `name` of `table` (any table when `table` is empty and one index has the
// name); empty when there is none.
QString findIndex(Engine& e, const QString& table, const QString& name);
// Whether a table hint may name the index `name` of `table`: an index or a key of that table, or any name
// where `table` is no table of the database (a #table, a view, one missing: another answer is theirs).
bool hintableIndex(Engine& e, const QString& table, const QString& name);
// Moves an index that holds `name` in SQLite's namespace to its table-scoped name, so that a table, view or
// trigger of that name can be made; a name of a schema the database lacks is refused (2760). `ofDbo`: the
// name was written as one part ([a.b]), so that a dot in it is its own, not a schema's.
bool makeWayForObject(Engine& e, const QString& name, bool ofDbo = false);
// A module of a schema other than dbo finds the tables, views and functions it names by one part in its own
// schema first, then in dbo (ModuleSchemaNames.cpp): the tokens of such a module's definition (a trigger's
// schema is its table's) have each one-part name of an object its schema holds written with the schema. True
// when they make such a module, whose reading then holds only while the schema does.
bool namesInModuleSchema(Engine& e, std::vector<Token>& tokens);
// Schemas other than dbo (Schemas.cpp; their objects' names in text/ObjectNames.h): CREATE SCHEMA, DROP
// SCHEMA, and whether the schema of a stored name is there (the server's own always are).
bool createSchema(Engine& e, const QString& name);
bool dropSchema(Engine& e, const QString& name, bool ifExists);
bool schemaOfNameExists(Engine& e, const QString& storedName);
// Sequences (Sequences.cpp): the options CREATE or ALTER SEQUENCE wrote (none: as before, or the default),
// and the function tsql_next_value(stored name) that hands out their numbers.
struct SequenceOptions {
    QString type;
    std::optional<qint64> start, increment, minimum, maximum, cache, restart;
    bool noMinimum = false, noMaximum = false, noCache = false, restartAtStart = false;
    std::optional<bool> cycle;
};
bool createSequence(Engine& e, const QString& name, const SequenceOptions& options);
bool alterSequence(Engine& e, const QString& name, const SequenceOptions& options);
bool dropSequence(Engine& e, const QString& name, bool ifExists);
bool registerSequences(Engine& e);
// Statistics CREATE STATISTICS made (Statistics.cpp), kept with their table; the function tsql_statistics()
// lists them for the catalogue views. A column a statistic names is not dropped; a table's go with it.
bool createStatistics(Engine& e, const QString& table, const QString& name, const QStringList& columns,
                      bool noRecompute, const QString& filter);
bool dropStatistics(Engine& e, const QString& table, const QString& name);
bool statisticOfColumn(Engine& e, const QString& table, const QString& column, QString* name);
bool forgetStatistics(Engine& e, const QString& table);
bool registerStatistics(Engine& e);
// Keys made WITH (IGNORE_DUP_KEY = ON) (DuplicateKeys.cpp): an INSERT skips each row whose key a row of the
// table holds already, one written before it by the same statement too, and the statement ends with message
// 3604; an UPDATE that duplicates the key fails as on any key. Each is a trigger of the layer's on its table
// (`columns`: the key's), which goes once no unique key of the table has those columns.
bool makeDuplicateSkip(Engine& e, const QString& table, const QStringList& columns);
bool dropLostDuplicateSkips(Engine& e, const QString& table);
bool registerDuplicateSkips(Engine& e);
// The date columns the first open left values in (upgrade/StoredForms.cpp), tried again at every open: a
// table of (tbl, col) there while some are left.
inline constexpr const char* kPendingDates = "_tsql_pending_dates";
// Those of `table` (of its column `column`, when not empty) listed under its new name after sp_rename.
bool pendingDatesRenamed(Engine& e, const QString& table, const QString& column, const QString& newName);
// Extended properties (ExtendedProperties.cpp): sp_addextendedproperty and its kin; tsql_extended_properties()
// and tsql_extended_value(id) list them for the catalogue views.
bool runExtendedPropertyProcedure(Engine& e, const QString& name, const ExecArgs& args, bool* handled);
bool registerExtendedProperties(Engine& e);
// Saves and drops the triggers of a table (all when `names` is empty); restore re-creates them.
struct SavedTrigger {
    QString name;
    QString sql;
};
// A statement on an object (a DROP of it, or its CREATE from the SQLite text the file keeps of it): the layer's
// own for an object of the layer's, one the connection's authorizer holds as a script's for any other.
bool onStoredObject(Engine& e, const QString& object, const QString& sql);
// The object `name` of SQLite's `type` (view, trigger, index) dropped and made again from `sql`, so.
bool remakeStoredObject(Engine& e, const char* type, const QString& name, const QString& sql);
bool suspendTriggers(Engine& e, const QString& table, std::vector<SavedTrigger>* saved);
bool restoreTriggers(Engine& e, const std::vector<SavedTrigger>& saved);
bool disableTrigger(Engine& e, const QString& name, const QString& table, bool all);
// SQL Server's answer to a SQLite text the file keeps without its T-SQL (an earlier build's trigger parts),
// read by the door's gate before the text is made again; none when it passes.
using StoredTextGate = std::function<std::optional<SqlError>(const std::vector<Token>& text)>;
bool enableTrigger(Engine& e, const QString& name, const QString& table, bool all,
                   const StoredTextGate& gate);
bool dropTrigger(Engine& e, const QString& name);
// The text a trigger was written in, as a CREATE of it; empty when the file keeps none (a trigger an earlier
// build made).
bool writtenTrigger(Engine& e, const QString& name, QString* written);
// Sets columns of every row there is (SQL for after SET) without firing the table's triggers, as SQL Server's
// ALTER TABLE writes rows.
bool updateExistingRows(Engine& e, const QString& table, const QString& assignments);
// StoredColumn: one column as SQLite reads the stored table text (schema/TableList.h).
// The columns of a table, hidden and generated ones included, in order.
bool storedColumns(Engine& e, const QString& table, std::vector<StoredColumn>* columns);
// Alias types (sp_addtype, CREATE TYPE ... FROM): a name for a base type and its nullability, kept in the
// database (CreateTable.cpp).
bool addAliasType(Engine& e, const QString& name, const QString& base, bool nullable);
bool addTableType(Engine& e, const QString& name, const QString& columns);
bool dropAliasType(Engine& e, const QString& name);
// Declared types alike but for blanks and letter case.
bool sameDeclaredType(QStringView a, QStringView b);
// Whether the layer's lexer read a stored table text as SQLite does, so that an edit of its tokens edits what
// SQLite reads: no backticks or other tokens T-SQL does not have, nothing left open.
bool tokensAsSqlite(const QString& sql, const LexResult& tokens);
// Edits the stored CREATE TABLE text of a table (defaults and constraints that SQLite cannot add). The rows
// are written again in full first unless the edit only appends columns (their values then read as before).
// The edit gets the text and its tokens (a text the lexer reads otherwise than SQLite is never edited) and
// is false when it cannot be made. `columns` turns the columns before the edit into those it must leave
// (none: the same), false when the edit cannot be made on them. The edit stands only when SQLite, reading the
// table again inside the edit's savepoint, finds exactly those and prepares a statement on it; otherwise
// nothing changes and the error is 'cannot be changed' (102).
enum class TableRows { RewrittenFirst, AsTheyAre };
using TableTextEdit = std::function<bool(QString& sql, const LexResult& tokens)>;
using ExpectedColumns = std::function<bool(std::vector<StoredColumn>& columns)>;
bool patchTable(Engine& e, const QString& table, const TableTextEdit& edit,
                TableRows rows = TableRows::RewrittenFirst, const ExpectedColumns& columns = {});
// The same for several tables at once, under one new schema version; all or none.
struct TableEdit {
    TableEdit(QString table, TableTextEdit edit, ExpectedColumns columns)
        : table(std::move(table)), edit(std::move(edit)), columns(std::move(columns))
    {
    }
    QString table;
    TableTextEdit edit;
    ExpectedColumns columns;
    // Set where the edit only appends columns, which the rows there read as their defaults, those named in
    // `readNull` as NULL: a table of a few rows may then be made again with its rows written into it.
    bool onlyAppends = false;
    QStringList readNull;
    // Where `edit` is empty: the column definitions the edit puts after the table's last column (", " first),
    // as ADD COLUMN does. A text such an edit wrote is not read again to find that place.
    QString appended;
};
// `enclosed`: the caller's own savepoint holds the edit and gives it back when it fails.
bool patchTables(Engine& e, const std::vector<TableEdit>& edits, TableRows rows, bool enclosed = false);
// The stored CREATE TABLE text of a table, and its name as stored (error 4902 when there is none).
bool storedTableSql(Engine& e, const QString& table, QString* sql, QString* realName = nullptr);
// The catalogue's list of objects as the schema is now, read once per schema version (TableList); null when
// the engine keeps no list or it cannot be read.
TableList* catalogueList(Engine& e);
// The list when it is read for the schema as it is now, else null (TableList::rowsIfRead).
TableList* readCatalogueList(Engine& e);
// The list stays as read: the schema moved by a change of the caller's that left every row as it was, and
// changed no text but those of the tables `edited` (`texts`: as stored, where the caller knows them).
void keepCatalogueList(Engine& e, const QStringList& edited, const QList<QByteArray>& texts = {});
// Makes the table again from a new CREATE TABLE text, keeping its rows, columns, indexes and triggers.
// `added`: columns the new text appends, which the rows there get as the new table fills them; `dropped`: a
// column (its stored name) the new text leaves out.
bool rebuildTable(Engine& e, const QString& table, const QString& newSql,
                  const std::vector<StoredColumn>& added = {}, const QString& dropped = {});
QString realTableName(Engine& e, const QString& name);
// A dropped column leaves the rows the table's triggers read (inserted, deleted).
bool dropFromTriggerRows(Engine& e, const QString& table, const QString& column, QStringList* captured);
// ALTER TABLE ... DROP COLUMN or RENAME COLUMN, which a view or trigger that no longer reads does not stop;
// a dropped column (`droppedColumn` of `table`) leaves the rows the table's triggers read.
bool alterColumn(Engine& e, const QString& alterSql, const QString& table = QString(),
                 const QString& droppedColumn = QString());
// The temporary table that holds a firing's inserted (or deleted) rows for the trigger of that name.
QString triggerRowsTable(const QString& trigger, bool inserted);
// The column list of a table of a statement's rows (a trigger's inserted, an OUTPUT's): the columns of
// `table` of `schema` in their types and collations, so that its texts compare as the table's.
QString rowsTableColumns(Engine& e, const QString& schema, const QString& table,
                         const std::vector<StoredColumn>& columns);
// The rows of an OUTPUT clause (OutputRows.cpp): which table's changes `rows` keeps, and the temporary
// tables `inserted`, `deleted` and `actions` (each left out when empty) made of what it kept.
bool watchChangedRows(Engine& e, const QString& table, ChangedRows* rows);
bool setOutChangedRows(Engine& e, const ChangedRows& rows, const QString& inserted, const QString& deleted,
                       const QString& actions);
// Whether the table `rows` watches has an enabled trigger of a script's on `action` (I, U, D; M: any).
bool hasEnabledTriggers(Engine& e, const ChangedRows& rows, char action, bool* any);

// Unique keys admit one NULL (NullKeys.cpp). The companions of `table`'s unique indexes, made, remade or
// dropped as its indexes now are.
bool keepNullKeys(Engine& e, const QString& table, bool temp = false);
// A unique index of `table` (`sql`, stored as `stored`, shown as `shown`) made with its companion, all or
// nothing: rows that hold one key twice make it the server's 1505.
bool makeUniqueIndex(Engine& e, const QString& table, const QString& stored, const QString& shown,
                     const QString& sql);
// An earlier build's file: the companions of every table; an index whose rows hold a key twice is left
// admitting them and listed in `left`. mendNullKeys tries those again at each open, listing what is still
// left.
bool upgradeNullKeys(Engine& e, QStringList* left);
void mendNullKeys(Engine& e, const QString& database);

// Writes the catalogue views that the statements of a translated text name in front of them, as common table
// expressions; marks the steps that cannot take them (Step::catalogViews). `lex` is the text's tokens.
void inlineCatalogViews(Program& program, const LexResult& lex);
// Marks the native steps from `from` on that one statement translated into, when its tokens name the views.
void markCatalogViewNatives(const std::vector<Token>& statement, Program& program, size_t from);
// Whether a statement's tokens may name the catalogue views.
bool namesCatalogViews(const std::vector<Token>& statement);

} // namespace dialect
