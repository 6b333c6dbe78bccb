// The layer's catalogue: its table of modules, the objects and indexes by name, the triggers switched off
// and on, what a table's stored text and columns are, and the columns SQLite's own ALTER TABLE drops or
// renames, with the rows of the triggers a dropped column leaves.

#include "dbaccess/dialect/catalog/Catalog.h"
#include "dbaccess/dialect/text/ObjectNames.h"
#include "dbaccess/dialect/errors/Errors.h"
#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/types/TypeFacts.h"

#include <sqlite3.h>

#include <memory>

namespace dialect {

namespace {

// Joins the SQL texts of one trigger's parts in the translated column of its disabled row;
// enableTrigger splits on it again and skips empty pieces.
const QChar kPartSeparator(0x1e);

// Appends, without clearing, the name and SQL of each trigger in main that matches `where`, sorted
// by name; binds fill the where clause's parameters. A failed query answers false and leaves parts
// as they were.
bool triggerParts(Engine& e, const QString& where, const QVariantList& binds,
                  std::vector<SavedTrigger>* parts)
{
    std::vector<QVariantList> rows;
    if (!Engine::OwnStatements::query(
            e,
            QLatin1String("SELECT name, sql FROM main.sqlite_master WHERE type = 'trigger' AND ") + where +
                QLatin1String(" ORDER BY name"),
            binds, &rows))
        return false;
    for (const QVariantList& r : rows)
        parts->push_back({r[0].toString(), r[1].toString()});
    return true;
}

// The parts SQLite keeps of the trigger `name`: its own, and name$... of its other events.
bool triggerPartsNamed(Engine& e, const QString& name, std::vector<SavedTrigger>* parts)
{
    // Underscores in the name are escaped with '!' so LIKE matches them literally: for a_b the
    // pattern a!_b$% finds a_b$1 but not axb$1.
    return triggerParts(
        e, QStringLiteral("(name = ?1 COLLATE " TSQL_NAMES " OR name LIKE ?2 ESCAPE '!')"),
        {name, QString(name).replace(QLatin1Char('_'), QLatin1String("!_")) + QLatin1String("$%")}, parts);
}

QString baseName(const QString& part)
{
    // Gives the text before the first '$', or the whole text when there is no '$' or it starts
    // with one: trg$2 gives trg.
    const int dollar = int(part.indexOf(QLatin1Char('$')));
    return dollar > 0 ? part.left(dollar) : part;
}

bool forgetModule(Engine& e, const QString& name, const QString& andWhere = QString())
{
    // andWhere is appended as it is to narrow the delete, as dropTrigger does with its xtype.
    return e.exec(QStringLiteral("DELETE FROM main._tsql_modules WHERE name = %1 COLLATE " TSQL_NAMES "%2")
                      .arg(quoteLiteral(name), andWhere));
}

} // namespace

bool installCatalog(Engine& e)
{
    const Engine::OwnStatements own(e);
    nameCatalogViews(e);
    // The modules table is made once. Its NOCASE unique name means two modules that differ only in
    // case cannot both be recorded.
    return e.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS main._tsql_modules (id INTEGER PRIMARY KEY, name TEXT NOT NULL "
        "COLLATE NOCASE UNIQUE, xtype TEXT NOT NULL, parent TEXT, definition TEXT, translated TEXT, "
        "reason TEXT, created TEXT)"));
}

bool layerTableKept(Engine& e, const char* table, bool* kept)
{
    // SQLite's own look-up by name, which finds no view: the layer's tables are named by it alone
    const int rc = sqlite3_table_column_metadata(e.handle(), "main", table, nullptr, nullptr, nullptr,
                                                 nullptr, nullptr, nullptr);
    *kept = rc == SQLITE_OK;
    // SQLITE_ERROR is the answer for a missing table. The look-up itself worked, so the call
    // succeeds with kept false.
    if (rc == SQLITE_OK || rc == SQLITE_ERROR)
        return true;
    // a schema SQLite cannot read now: the scan reports why
    QVariant v;
    const bool read = Engine::OwnStatements::value(
        e, QStringLiteral("SELECT 1 FROM main.sqlite_master WHERE type = 'table' AND name = ?1"),
        {QLatin1String(table)}, &v);
    *kept = v.isValid();
    return read;
}

bool moduleExists(Engine& e, const QString& name, QString* xtype)
{
    const Engine::OwnStatements own(e);
    QVariant v;
    // Names with characters past ASCII are matched under TSQL_NAMES, others under NOCASE. A failed
    // read answers false, as a missing module does; xtype, when asked for, gets the stored kind or
    // an empty text.
    if (!e.value(
            namePastAscii(name)
                ? QStringLiteral("SELECT xtype FROM main._tsql_modules WHERE name = ?1 COLLATE " TSQL_NAMES)
                : QStringLiteral("SELECT xtype FROM main._tsql_modules WHERE name = ?1 COLLATE NOCASE"),
            {name}, &v))
        return false;
    if (xtype)
        *xtype = v.toString();
    return v.isValid();
}

bool objectExists(Engine& e, const QString& name, QString* type)
{
    const Engine::OwnStatements own(e);
    QVariant v;
    // A name starting with '#' is looked up in temp's schema by a query. Other names use the
    // catalogue list when the engine has one, else main's schema. Indexes never count as objects
    // here.
    const bool temp = name.startsWith(QLatin1Char('#'));
    const char* schema = temp ? "temp" : "main";
    if (TableList* list = temp ? nullptr : catalogueList(e)) {
        static const char* const kTypes[] = {"table", "index", "view", "trigger", ""};
        const QByteArray stored = name.toUtf8();
        for (const TableList::Row& r : list->listed())
            if (r.kind != TableList::Kind::Index && sameStoredName(list->name(r), stored)) {
                v = QString::fromLatin1(kTypes[int(r.kind)]);
                break;
            }
    } else {
        Engine::OwnStatements::value(
            e,
            QStringLiteral("SELECT type FROM %1.sqlite_master WHERE name = ?1 COLLATE " TSQL_NAMES
                           " AND type <> 'index'")
                .arg(QLatin1String(schema)),
            {name}, &v);
    }
    if (v.isValid()) {
        *type = v.toString();
        return true;
    }
    // When nothing in the schema matches, a recorded module answers with type 'module'; otherwise
    // type is cleared and the answer is false.
    QString xtype;
    if (moduleExists(e, name, &xtype)) {
        *type = QStringLiteral("module");
        return true;
    }
    type->clear();
    return false;
}

bool tableDeclaresColumn(Engine& e, const QString& table, const QString& column)
{
    // The probe leaves the engine's error as it found it: the last error is saved here and set
    // back after the query.
    const SqlError keep = e.lastError();
    const Engine::OwnStatements own(e);
    // #tables and table variables are the session's, kept in temp
    const bool session = table.startsWith(QLatin1Char('#')) || table.startsWith(QLatin1Char('@'));
    QVariant v;
    // Reserved names answer false without a query.
    const bool ok =
        !detail::reservedName(table) &&
        e.value(
            QStringLiteral("SELECT 1 FROM pragma_table_info(?1, '%1') WHERE name = ?2 COLLATE " TSQL_NAMES)
                .arg(QLatin1String(session ? "temp" : "main")),
            {table, column}, &v);
    e.fail(keep);
    return ok && v.isValid();
}

QString storedIndexName(const QString& table, const QString& name)
{
    // Orders and IX_a give Orders.IX_a, the name makeWayForObject moves an index to.
    return table + QLatin1Char('.') + name;
}

bool hintableIndex(Engine& e, const QString& table, const QString& name)
{
    // Session tables and reserved names always answer true without a query.
    if (table.startsWith(QLatin1Char('#')) || table.startsWith(QLatin1Char('@')) || detail::reservedName(table))
        return true;
    const SqlError keep = e.lastError();
    const Engine::OwnStatements own(e);
    QVariant v;
    // True when the table is not in main, or it has an index named `name` or table.name, or it has
    // a PK or UQ constraint of that name; all names are compared without case.
    const bool ok = Engine::OwnStatements::value(
        e,
        QStringLiteral("SELECT NOT EXISTS (SELECT 1 FROM main.sqlite_master WHERE type = 'table' AND name = "
                       "?1 COLLATE NOCASE) OR EXISTS (SELECT 1 FROM main.sqlite_master WHERE type = 'index' "
                       "AND tbl_name = ?1 COLLATE NOCASE AND (name = ?2 COLLATE NOCASE OR name = ?1 || '.' "
                       "|| ?2 COLLATE NOCASE)) OR EXISTS (SELECT 1 FROM tsql_constraint_list WHERE "
                       "xtype IN ('PK', 'UQ') AND name = ?2 COLLATE NOCASE AND parent_name = ?1 COLLATE "
                       "NOCASE)"),
        {table, name}, &v);
    e.fail(keep);
    // A failed query also answers true, after the saved error is put back.
    return !ok || v.toInt() != 0;
}

QString findIndex(Engine& e, const QString& table, const QString& name)
{
    // Without a catalogue list there is no answer, and an empty name comes back.
    TableList* list = catalogueList(e);
    if (!list)
        return QString();
    // an index of the table named `name`, or stored under the table's name and `name` (the layer's own
    // indexes, named _tsql_..., aside); one alone answers
    const QByteArray stored = name.toUtf8();
    const QByteArray ofTable = table.toUtf8();
    const QByteArray own("_tsql_");
    QString found;
    int matches = 0;
    for (const TableList::Row& r : list->listed()) {
        const QByteArrayView index = list->name(r);
        // An empty table name lets indexes of every table be considered; each candidate's own
        // table then forms its qualified name.
        if (r.kind != TableList::Kind::Index ||
            (!ofTable.isEmpty() && !sameStoredName(list->table(r), ofTable)) ||
            (index.size() >= own.size() && sameStoredName(index.first(own.size()), own)))
            continue;
        const QByteArray qualified =
            (ofTable.isEmpty() ? list->table(r).toByteArray() : ofTable) + '.' + stored;
        if (sameStoredName(index, stored) || sameStoredName(index, qualified)) {
            found = QString::fromUtf8(index);
            ++matches;
        }
    }
    // Zero matches or more than one give an empty text. With IX on t1, t2.IX on t2 and no table
    // named, both match and nothing is found.
    return matches == 1 ? found : QString();
}

bool makeWayForObject(Engine& e, const QString& name, bool ofDbo)
{
    // A name outside dbo needs its schema to exist first.
    if (!ofDbo && !schemaOfNameExists(e, name))
        return e.fail(errors::schemaMissing(detail::schemaOfStored(name)));
    std::vector<QVariantList> rows;
    // Uses the catalogue list only if it has already been read, else one query; index rows without
    // SQL are passed over either way.
    if (TableList* list = readCatalogueList(e)) {
        const QByteArray stored = name.toUtf8();
        for (const TableList::Row& r : list->listed()) {
            QByteArray sql;
            bool isNull = true;
            if (r.kind == TableList::Kind::Index && sameStoredName(list->name(r), stored) &&
                list->sqlOf(e.handle(), r.rowid, &sql, &isNull) && !isNull)
                rows.push_back({QString::fromUtf8(list->table(r)), QString::fromUtf8(sql)});
        }
    } else if (!Engine::OwnStatements::query(
                   e,
                   QStringLiteral("SELECT tbl_name, sql FROM main.sqlite_master WHERE type = 'index' AND "
                                  "name = ?1 COLLATE " TSQL_NAMES " AND sql IS NOT NULL"),
                   {name}, &rows)) {
        return false;
    }
    for (const QVariantList& row : rows) {
        const QString table = row[0].toString();
        const QString sql = row[1].toString();
        const LexResult lex = tokenize(sql);
        const std::vector<Token>& t = lex.tokens;
        size_t at = 0;
        // The index name is the token after INDEX. One that differs from `name` in more than case,
        // as after IF NOT EXISTS, is left alone.
        while (at < t.size() && !t[at].is("INDEX"))
            ++at;
        if (++at >= t.size() || t[at].text.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // The old name's token is replaced in place by the quoted table.name and the rest of the
        // text is kept: CREATE INDEX ix ON t(a) becomes CREATE INDEX with t.ix quoted. The old
        // index is dropped and the renamed one created, stopping at the first failure.
        const QString moved =
            sql.left(t[at].pos) + quoteIdent(storedIndexName(table, t[at].text)) + sql.mid(t[at].end);
        if (!e.exec(QLatin1String("DROP INDEX main.") + quoteIdent(t[at].text)) || !e.exec(moved))
            return false;
    }
    return true;
}

bool recordModule(Engine& e, const QString& name, const QString& xtype, const QString& parent,
                  const QString& definition, const QString& reason, bool replace)
{
    const Engine::OwnStatements own(e);
    // a function made or changed is typed again where it is called
    if (ConstraintCatalogue* c = e.constraints())
        c->forgetFunctionTypes();
    if (namePastAscii(name)) // a function's name is called in the spelling it was made in
        e.forgetNamesPastAscii();
    QString existing;
    // An existing module fails unless replacing. Replacing deletes the old row first, so the
    // unique name is free.
    if (moduleExists(e, name, &existing)) {
        if (!replace)
            return e.fail(errors::objectAlreadyExists(name));
        if (!forgetModule(e, name))
            return false;
    }
    // Ids start at 1000000001 in an empty table and go one past the largest after that; created is
    // stamped through tsql_now.
    return Engine::OwnStatements::value(
        e,
        QStringLiteral(
            "INSERT INTO main._tsql_modules (id, name, xtype, parent, definition, reason, created) "
            "VALUES ((SELECT IFNULL(MAX(id), 1000000000) + 1 FROM main._tsql_modules), ?1, ?2, "
            "?3, ?4, ?5, tsql_now('getdate', 'datetime'))"),
        {name, xtype, parent, definition, reason});
}

bool recordObjectText(Engine& e, const QString& name, const char* type, const QString& definition)
{
    const Engine::OwnStatements own(e);
    // The texts table is made on first use. INSERT OR REPLACE on the (name, type) key means
    // recording again overwrites the text.
    return e.exec(QStringLiteral(
               "CREATE TABLE IF NOT EXISTS main._tsql_object_texts (name TEXT NOT NULL COLLATE "
               "NOCASE, type TEXT NOT NULL, definition TEXT, PRIMARY KEY (name, type))")) &&
           Engine::OwnStatements::value(
               e,
               QStringLiteral("INSERT OR REPLACE INTO main._tsql_object_texts (name, type, definition) "
                              "VALUES (?1, ?2, ?3)"),
               {name, QLatin1String(type), definition});
}

bool forgetObjectText(Engine& e, const QString& name, const char* type)
{
    const Engine::OwnStatements own(e);
    bool kept = false;
    // With no texts table there is nothing to forget, and the call succeeds.
    return layerTableKept(e, "_tsql_object_texts", &kept) &&
           (!kept ||
            e.exec(QStringLiteral("DELETE FROM main._tsql_object_texts WHERE name = %1 COLLATE " TSQL_NAMES
                                  " AND type = %2")
                       .arg(quoteLiteral(name), quoteLiteral(QLatin1String(type)))));
}

bool tableTexts(Engine& e, const char* type, const QString& table, std::vector<QVariantList>* rows)
{
    bool kept = false;
    if (!layerTableKept(e, "_tsql_object_texts", &kept))
        return false;
    // The join to main's tables leaves out texts of tables that are no longer there. An empty
    // table name lists every text of the type. With no texts table the call answers true and
    // leaves rows untouched.
    return !kept || Engine::OwnStatements::query(
                        e,
                        QStringLiteral(
                            "SELECT t.name, t.definition FROM main._tsql_object_texts t JOIN "
                            "main.sqlite_master m ON m.type = 'table' AND m.name = t.name COLLATE " TSQL_NAMES
                            " WHERE t.type = ?1 AND (?2 = '' OR t.name = ?2 COLLATE " TSQL_NAMES ")"),
                        {QLatin1String(type), table}, rows);
}

bool dropModule(Engine& e, const QString& name, const QString& xtype, const QString& kindWord)
{
    const Engine::OwnStatements own(e);
    if (ConstraintCatalogue* c = e.constraints())
        c->forgetFunctionTypes();
    if (namePastAscii(name)) // a function's name is called in the spelling it was made in
        e.forgetNamesPastAscii();
    QString existing;
    // An empty xtype drops a module of any kind. Otherwise the stored kind, trimmed, must match
    // exactly, or the drop fails as if the module were missing.
    if (!moduleExists(e, name, &existing) || (!xtype.isEmpty() && existing.trimmed() != xtype))
        return e.fail(errors::cannotDrop(kindWord, name));
    return forgetModule(e, name);
}

bool onStoredObject(Engine& e, const QString& object, const QString& sql)
{
    // Objects named _tsql_..., in any case, run as the layer's own statements; all others run
    // under Engine::StoredText for the length of the call.
    if (object.startsWith(QLatin1String("_tsql_"), Qt::CaseInsensitive))
        return Engine::OwnStatements::exec(e, sql);
    const Engine::StoredText stored(e);
    return e.exec(sql);
}

bool remakeStoredObject(Engine& e, const char* type, const QString& name, const QString& sql)
{
    // The create runs only when the drop worked.
    return onStoredObject(e, name,
                          QStringLiteral("DROP %1 main.%2").arg(QLatin1String(type), quoteIdent(name))) &&
           onStoredObject(e, name, sql);
}

bool suspendTriggers(Engine& e, const QString& table, std::vector<SavedTrigger>* saved)
{
    saved->clear();
    // Every trigger of the table is saved, the layer's own _tsql_ parts included, and then
    // dropped. A failing drop stops with the ones before it already gone.
    if (!triggerParts(e, QStringLiteral("tbl_name = ?1 COLLATE " TSQL_NAMES), {table}, saved))
        return false;
    for (const SavedTrigger& t : *saved)
        if (!onStoredObject(e, t.name, QLatin1String("DROP TRIGGER main.") + quoteIdent(t.name)))
            return false;
    return true;
}

bool restoreTriggers(Engine& e, const std::vector<SavedTrigger>& saved)
{
    // Re-runs the saved texts in order and stops at the first failure.
    for (const SavedTrigger& t : saved)
        if (!onStoredObject(e, t.name, t.sql))
            return false;
    return true;
}

bool disableTrigger(Engine& e, const QString& name, const QString& table, bool all)
{
    std::vector<SavedTrigger> parts;
    // With all, takes every trigger of the table except the layer's own; otherwise takes the named
    // trigger with its $ parts.
    const bool ok = all ? triggerParts(e,
                                       QStringLiteral("tbl_name = ?1 COLLATE " TSQL_NAMES
                                                      " AND substr(name, 1, 6) <> '_tsql_'"),
                                       {table}, &parts)
                        : triggerPartsNamed(e, name, &parts);
    if (!ok)
        return false;
    if (parts.empty()) {
        QString xtype;
        // Nothing found is fine for all, or when the name is still recorded as a module, which is
        // the state a disabled trigger is left in.
        if (all || moduleExists(e, name, &xtype))
            return true; // already disabled, or recorded only
        return e.fail(errors::cannotFindObject(1088, name));
    }
    // one saved definition per trigger; the parts of a multi-event trigger travel together
    QMap<QString, QStringList> byTrigger;
    // Each trigger's table is looked up part by part; the last part read sets it.
    QMap<QString, QString> tables;
    for (const SavedTrigger& p : parts) {
        byTrigger[baseName(p.name)] << p.sql;
        QVariant tbl;
        const Engine::OwnStatements own(e);
        Engine::OwnStatements::value(
            e, QStringLiteral("SELECT tbl_name FROM main.sqlite_master WHERE type = 'trigger' AND name = ?1"),
            {p.name}, &tbl);
        tables[baseName(p.name)] = tbl.toString();
    }
    // Recording and dropping happen under one savepoint: sp.end(good) keeps both or neither.
    Savepoint sp(e);
    bool good = true;
    for (auto it = byTrigger.cbegin(); good && it != byTrigger.cend(); ++it) {
        const Engine::OwnStatements own(e);
        // Writes one 'disabled' TR row per trigger, with its parts' texts joined by
        // kPartSeparator; INSERT OR REPLACE overwrites an earlier row of that name.
        good = Engine::OwnStatements::value(
            e,
            QStringLiteral("INSERT OR REPLACE INTO main._tsql_modules (id, name, xtype, parent, "
                           "translated, reason, created) VALUES ((SELECT IFNULL(MAX(id), 1000000000) + 1 "
                           "FROM main._tsql_modules), ?1, 'TR', ?2, ?3, 'disabled', "
                           "tsql_now('getdate', 'datetime'))"),
            {it.key(), tables.value(it.key()), it.value().join(kPartSeparator)});
    }
    // Parts are dropped only once every row is recorded.
    for (size_t i = 0; good && i < parts.size(); ++i)
        good = e.exec(QLatin1String("DROP TRIGGER main.") + quoteIdent(parts[i].name));
    return sp.end(good);
}

bool writtenTrigger(Engine& e, const QString& name, QString* written)
{
    written->clear();
    QVariant kept;
    // _tsql_trigger_bodies is searched first, then the trigger texts in _tsql_object_texts, and
    // the first text found wins. A missing table is skipped; a failed read answers false.
    for (const char* table : {"_tsql_trigger_bodies", "_tsql_object_texts"}) {
        bool there = false;
        if (!layerTableKept(e, table, &there))
            return false;
        if (!there)
            continue;
        const QString where = qstrcmp(table, "_tsql_object_texts") == 0 ? QStringLiteral(" AND type = 'trigger'")
                                                                          : QString();
        if (!e.value(QStringLiteral("SELECT definition FROM main.%1 WHERE name = ?1 COLLATE " TSQL_NAMES "%2")
                         .arg(QLatin1String(table), where),
                     {name}, &kept))
            return false;
        if (kept.isValid())
            break;
    }
    const QString text = kept.toString();
    const LexResult lex = tokenize(text);
    const std::vector<Token>& t = lex.tokens;
    // No text, or one that does not start with CREATE or ALTER, leaves written empty and still
    // succeeds; the caller then remakes the saved parts.
    if (t.empty() || !(t[0].is("CREATE") || t[0].is("ALTER")))
        return true;
    // ALTER TRIGGER and CREATE OR ALTER make it as CREATE does, now that none of that name is there
    size_t body = 1;
    // The tokens of CREATE OR ALTER TRIGGER x are CREATE, OR, ALTER, TRIGGER: body 3 keeps the
    // text after token 2, ALTER. For CREATE or ALTER alone, body 1 keeps the text after token 0.
    // Either way CREATE is put in front.
    if (t.size() > 2 && t[1].is("OR") && t[2].is("ALTER"))
        body = 3;
    *written = QLatin1String("CREATE") + text.mid(t[body - 1].end);
    return true;
}

namespace {

// An earlier build's trigger kept only as SQLite's parts of it: each made again only as the CREATE TRIGGER of
// one of its own parts, which the file's schema held when it was disabled.
bool remakeParts(Engine& e, const QString& name, const QStringList& parts, const StoredTextGate& gate)
{
    for (const QString& sql : parts) {
        const LexResult lex = tokenize(sql);
        const std::vector<Token>& t = lex.tokens;
        // The name is read from token 2, after CREATE TRIGGER. A part whose base name is another
        // trigger's fails the whole remake.
        size_t k = 2;
        const bool own = t.size() > 3 && t[0].is("CREATE") && t[1].is("TRIGGER") &&
                         baseName(detail::readObject(t, k, nullptr)).compare(name, Qt::CaseInsensitive) == 0;
        if (!own)
            return e.fail(errors::cannotFindObject(1088, name));
        // kept without its T-SQL, the text meets the gate before it is made again
        if (std::optional<SqlError> refused = gate(t))
            return e.fail(*refused);
        if (!onStoredObject(e, name, sql))
            return false;
    }
    return true;
}

} // namespace

bool enableTrigger(Engine& e, const QString& name, const QString& table, bool all, const StoredTextGate& gate)
{
    std::vector<QVariantList> rows;
    // Disabled rows are found by trigger name, or, with all, by the parent table recorded when
    // they were disabled.
    if (!Engine::OwnStatements::query(e,
                                      QStringLiteral("SELECT name, translated FROM main._tsql_modules WHERE "
                                                     "xtype = 'TR' AND reason = 'disabled' AND %1 = ?1 "
                                                     "COLLATE " TSQL_NAMES)
                                          .arg(QLatin1String(all ? "parent" : "name")),
                                      {all ? table : name}, &rows))
        return false;
    if (rows.empty()) {
        QString type;
        // Nothing disabled is fine for all, or when the name is a live trigger or a module;
        // otherwise the trigger is unknown.
        if (all || (objectExists(e, name, &type) &&
                    (type == QLatin1String("trigger") || type == QLatin1String("module"))))
            return true; // already enabled
        return e.fail(errors::cannotFindObject(1088, name));
    }
    Savepoint sp(e);
    bool good = true;
    for (const QVariantList& r : rows) {
        const QString trigger = r[0].toString();
        QString written;
        {
            const Engine::OwnStatements own(e);
            // The module row is forgotten before the text runs again, because recordModule refuses
            // a name already in _tsql_modules unless replacing. Once good is false, later triggers
            // are skipped.
            good = good && writtenTrigger(e, trigger, &written) && forgetModule(e, trigger);
        }
        // A written text runs through the engine's full path; without one, the saved parts are
        // remade after passing the gate.
        if (good && !written.isEmpty())
            good = e.runText(written);
        else if (good)
            good = remakeParts(e, trigger, r[1].toString().split(kPartSeparator, Qt::SkipEmptyParts), gate);
    }
    // The savepoint keeps every enable or none.
    return sp.end(good);
}

bool dropTrigger(Engine& e, const QString& name)
{
    std::vector<SavedTrigger> parts;
    // Every SQLite part is dropped first, then the written text and the TR module row, whether the
    // trigger was disabled or not.
    if (!triggerPartsNamed(e, name, &parts))
        return false;
    for (const SavedTrigger& p : parts)
        if (!e.exec(QLatin1String("DROP TRIGGER main.") + quoteIdent(p.name)))
            return false;
    // its written text goes with it, whether or not it was made as a trigger (one of SET options alone is
    // not)
    const Engine::OwnStatements own(e);
    if (!forgetObjectText(e, name, "trigger"))
        return false;
    return forgetModule(e, name, QStringLiteral(" AND xtype = 'TR'"));
}

bool storedColumns(Engine& e, const QString& table, std::vector<StoredColumn>* columns)
{
    // The pragma itself, not its table-valued form: that prepares it again inside a second statement.
    const QByteArray sql =
        (QLatin1String("PRAGMA main.table_xinfo(") + quoteIdent(table) + QLatin1Char(')')).toUtf8();
    sqlite3* h = e.handle();
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &raw, nullptr) != SQLITE_OK)
        return e.fail(sqliteError(h));
    // The statement is finalized on every return path.
    const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> st(raw, &sqlite3_finalize);
    columns->clear();
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        const auto text = [raw](int c) {
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(raw, c)),
                                     sqlite3_column_bytes(raw, c));
        };
        // Reads table_xinfo's columns 1, 2 and 6: the name, the declared type and the hidden flag,
        // which is nonzero for hidden and generated columns.
        columns->push_back({text(1), text(2), sqlite3_column_int(raw, 6)});
    }
    // Any stop other than SQLITE_DONE is an error taken from the handle; columns may then hold the
    // rows read so far.
    return rc == SQLITE_DONE || e.fail(sqliteError(h));
}

TableList* catalogueList(Engine& e)
{
    ConstraintCatalogue* catalogue = e.constraints();
    // Reads the list if it needs reading. The answer is null when the engine has no constraint
    // catalogue or the list cannot be read. readCatalogueList below answers only from a list
    // already read.
    return catalogue && catalogue->tables().rows(e.handle(), catalogue->watch()) ? &catalogue->tables()
                                                                                 : nullptr;
}

TableList* readCatalogueList(Engine& e)
{
    ConstraintCatalogue* catalogue = e.constraints();
    return catalogue && catalogue->tables().rowsIfRead(e.handle(), catalogue->watch()) ? &catalogue->tables()
                                                                                        : nullptr;
}

void keepCatalogueList(Engine& e, const QStringList& edited, const QList<QByteArray>& texts)
{
    // Passes the edited tables' names and texts to the list through keep; nothing happens without
    // a constraint catalogue.
    if (ConstraintCatalogue* catalogue = e.constraints())
        catalogue->tables().keep(e.handle(), catalogue->watch(), edited, texts);
}

bool storedTableSql(Engine& e, const QString& table, QString* sql, QString* realName)
{
    if (TableList* list = catalogueList(e)) {
        const TableList::Row* row = list->tableOrView(table.toUtf8());
        // A view or an unknown name fails, and no fallback query is made for it.
        if (!row || row->kind != TableList::Kind::Table)
            return e.fail(errors::cannotFindObject(4902, table));
        // the list holds the tables' texts as the schema is now: no read of the row
        const QHash<qint64, QByteArray>* texts = list->tableTexts();
        const bool listed = texts && texts->contains(row->rowid);
        QByteArray text = listed ? texts->value(row->rowid) : QByteArray();
        bool isNull = false;
        // A text not in the list's map is read by rowid; if that read fails too, the query below
        // is tried.
        if (listed || list->sqlOf(e.handle(), row->rowid, &text, &isNull)) {
            *sql = QString::fromUtf8(text);
            if (realName)
                *realName = QString::fromUtf8(list->name(*row));
            return true;
        }
    }
    std::vector<QVariantList> rows;
    if (!Engine::OwnStatements::query(
            e,
            QStringLiteral("SELECT sql, name FROM main.sqlite_master WHERE type = 'table' AND name = ?1 "
                           "COLLATE " TSQL_NAMES),
            {table}, &rows))
        return false;
    if (rows.empty())
        return e.fail(errors::cannotFindObject(4902, table));
    *sql = rows.front().value(0).toString();
    // realName, when given, receives the name as stored, which may differ in case from the one
    // asked for.
    if (realName)
        *realName = rows.front().value(1).toString();
    return true;
}

QString realTableName(Engine& e, const QString& name)
{
    if (TableList* list = catalogueList(e)) {
        const TableList::Row* row = list->tableOrView(name.toUtf8());
        // Answers the stored spelling of a table or view, or the name as given when none matches.
        return row ? QString::fromUtf8(list->name(*row)) : name;
    }
    QVariant v;
    if (Engine::OwnStatements::value(
            e,
            QStringLiteral("SELECT name FROM main.sqlite_master WHERE type IN ('table','view') AND name = ?1 "
                           "COLLATE " TSQL_NAMES),
            {name}, &v) &&
        v.isValid())
        return v.toString();
    return name;
}

bool updateExistingRows(Engine& e, const QString& table, const QString& assignments)
{
    QVariant any;
    if (!e.value(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(quoteIdent(table)), {}, &any))
        return false;
    // An empty table needs no update, and its triggers are not touched.
    if (!any.isValid())
        return true;
    std::vector<SavedTrigger> saved;
    // The triggers are taken off for the fill-in so it does not fire them, and put back after.
    return suspendTriggers(e, table, &saved) &&
           e.exec(QStringLiteral("UPDATE %1 SET %2").arg(quoteIdent(table), assignments)) &&
           restoreTriggers(e, saved);
}

// A dropped column leaves the rows a trigger reads (inserted, deleted). The parts SQLite runs of the triggers
// with bodies note every column by name: they go, and *captured (their triggers' names) are made again once
// the column went. A trigger SQLite runs itself reads its rows as a list of its table's columns: the column
// leaves that list. A body that names the column fails when it runs, as on the server.
bool dropFromTriggerRows(Engine& e, const QString& table, const QString& column, QStringList* captured)
{
    std::vector<QVariantList> triggers;
    if (!Engine::OwnStatements::query(
            e,
            QStringLiteral(
                "SELECT name, sql, instr(sql, 'tsql_capture(') > 0 OR instr(sql, 'tsql_instead(') > 0 "
                "OR instr(sql, 'tsql_touched(') > 0 FROM main.sqlite_master WHERE type = 'trigger' "
                "AND tbl_name = ?1 COLLATE " TSQL_NAMES " AND sql IS NOT NULL"),
            {table}, &triggers))
        return false;
    const QString q = quoteIdent(column);
    for (const QVariantList& t : triggers) {
        const QString name = t.value(0).toString();
        const QString drop = QLatin1String("DROP TRIGGER main.") + quoteIdent(name);
        // Column 2 marks triggers whose SQL calls tsql_capture, tsql_instead or tsql_touched. Each
        // is dropped, and its base name before '$' is noted once for capturesFollowTables.
        if (t.value(2).toBool()) {
            if (!e.exec(drop))
                return false;
            if (const QString trigger = name.section(QLatin1Char('$'), 0, 0); !captured->contains(trigger))
                captured->append(trigger);
            continue;
        }
        QString sql = t.value(1).toString();
        const qsizetype before = sql.size();
        // The column's NEW.col AS col or OLD.col AS col item is cut from the row list together
        // with the comma on either side: NEW.a AS a, NEW.b AS b without a gives NEW.b AS b.
        for (const char* side : {"NEW.", "OLD."}) {
            const QString item = QLatin1String(side) + q + QLatin1String(" AS ") + q;
            sql.replace(QLatin1String(", ") + item, QString(), Qt::CaseInsensitive);
            sql.replace(item + QLatin1String(", "), QString(), Qt::CaseInsensitive);
        }
        // Only a changed text is dropped and made again.
        if (sql.size() != before && !(e.exec(drop) && e.exec(sql)))
            return false;
    }
    return true;
}

QString triggerRowsTable(const QString& trigger, bool inserted)
{
    // T1 with inserted gives _tsql_ins_t1; the trigger's name is lower-cased.
    return (inserted ? QLatin1String("_tsql_ins_") : QLatin1String("_tsql_del_")) + trigger.toLower();
}

bool alterColumn(Engine& e, const QString& alterSql, const QString& table, const QString& droppedColumn)
{
    // Everything here runs in one savepoint, so on any failure the trigger drops are rolled back
    // with the edit.
    Savepoint sp(e);
    QStringList captured;
    if (!droppedColumn.isEmpty() && !dropFromTriggerRows(e, table, droppedColumn, &captured))
        return sp.end(false);
    if (e.exec(alterSql))
        return sp.end(e.capturesFollowTables(captured));
    // SQLite reads every view and trigger again after a column's edit: a view over a dropped table (kept, as
    // on the server) fails an edit that is none of its business. The edit is made without that reading; what
    // it checks of the table itself still holds.
    const QString why = QString::fromUtf8(sqlite3_errmsg(e.handle()));
    if (!why.startsWith(QLatin1String("error in view")) && !why.startsWith(QLatin1String("error in trigger")))
        return sp.end(false);
    const SqlError first = e.lastError();
    const Engine::OwnStatements own(e);
    // writable_schema is turned on just for the retry and turned off again whatever its result.
    if (!e.exec(QStringLiteral("PRAGMA writable_schema = ON")))
        return sp.end(false);
    const bool ok = e.exec(alterSql);
    const SqlError second = e.lastError();
    e.exec(QStringLiteral("PRAGMA writable_schema = OFF"));
    if (!ok)
        e.fail(second.native ? second : first);
    return sp.end(ok && e.capturesFollowTables(captured));
}

} // namespace dialect
