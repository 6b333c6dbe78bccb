// The rows a statement changed in a table, set out as the temporary tables its OUTPUT clause reads: its
// inserted and deleted rows in the table's columns and types, and for MERGE the action of each.

#include "dbaccess/dialect/catalog/Catalog.h"
#include "dbaccess/dialect/exec/ChangedRows.h"
#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/types/TypeFacts.h"

#include <sqlite3.h>

namespace dialect {

namespace {

bool tableColumns(Engine& e, const ChangedRows& rows, std::vector<StoredColumn>* columns, int* keys = nullptr,
                  int* integerKey = nullptr)
{
    std::vector<QVariantList> info;
    const Engine::OwnStatements own(e);
    if (!e.query(QStringLiteral("PRAGMA %1.table_xinfo(%2)").arg(rows.schema, quoteIdent(rows.table)), {},
                 &info))
        return false;
    int n = 0;
    for (const QVariantList& r : info) {
        // Hidden is nonzero for hidden and generated columns. Those still take a position here, so
        // n counts them.
        columns->push_back({r[1].toString(), r[2].toString(), r[6].toInt()});
        if (r[5].toInt() > 0 && keys)
            ++*keys;
        // Only the first key column whose declared type is exactly INTEGER, in any case, is
        // recorded. For (id INTEGER PRIMARY KEY, name TEXT) keys ends at 1 and integerKey at 0. A
        // declared type of INT does not match.
        if (r[5].toInt() == 1 && integerKey &&
            r[2].toString().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
            *integerKey = n;
        ++n;
    }
    return true;
}

} // namespace

// Builds the column list for a CREATE TABLE that mirrors the table's visible columns. Each column
// keeps its declared type and any collation other than BINARY, so name TEXT COLLATE NOCASE keeps
// COLLATE NOCASE. Hidden columns are skipped.
QString rowsTableColumns(Engine& e, const QString& schema, const QString& table,
                         const std::vector<StoredColumn>& columns)
{
    const QByteArray tableName = table.toUtf8();
    const QByteArray schemaName = schema.toUtf8();
    QStringList defs;
    for (const StoredColumn& col : columns) {
        if (col.hidden != 0)
            continue;
        QString def = quoteIdent(col.name) + QLatin1Char(' ') + col.type;
        const char* collation = nullptr;
        // If the metadata lookup fails, the column is written without a collation rather than
        // failing the whole list.
        if (sqlite3_table_column_metadata(e.handle(), schemaName.constData(), tableName.constData(),
                                          col.name.toUtf8().constData(), nullptr, &collation, nullptr,
                                          nullptr, nullptr) == SQLITE_OK &&
            collation && qstricmp(collation, "BINARY") != 0)
            def += QLatin1String(" COLLATE ") + QLatin1String(collation);
        defs << def;
    }
    return defs.join(QLatin1String(", "));
}

// Names starting with '#' are temporary tables and are looked up in the temp schema as written.
// Other names are resolved to their stored spelling in main, and the written name is kept when
// resolution gives nothing.
bool watchChangedRows(Engine& e, const QString& table, ChangedRows* rows)
{
    const bool temp = table.startsWith(QLatin1Char('#'));
    rows->schema = QLatin1String(temp ? "temp" : "main");
    rows->table = temp ? table : realTableName(e, table);
    if (rows->table.isEmpty())
        rows->table = table;
    std::vector<StoredColumn> columns;
    int keys = 0;
    int integerKey = -1;
    if (!tableColumns(e, *rows, &columns, &keys, &integerKey))
        return false;
    // A rowid column is recorded only when the key has exactly one column and it is INTEGER. A
    // two-column key such as (a, b) gives keys = 2 and so -1.
    rows->rowidColumn = keys == 1 ? integerKey : -1;
    return true;
}

namespace {

// The action an SQLite trigger fires on: the first of INSERT, UPDATE or DELETE after its name.
char firedBy(const QString& sql)
{
    const LexResult lex = tokenize(sql);
    // Scanning starts after CREATE TRIGGER and the name. Words such as TEMP or IF NOT EXISTS that
    // shift the name only delay the match. The result is 'I', 'U' or 'D', or 0 when none is found.
    for (size_t k = 3; k < lex.tokens.size(); ++k) {
        const Token& t = lex.tokens[k];
        if (t.is("INSERT") || t.is("UPDATE") || t.is("DELETE"))
            return t.upper.front().toLatin1();
    }
    return 0;
}

} // namespace

// Triggers whose names start with _tsql_ are not counted. For action 'M' any remaining trigger on
// the table counts. *any is set even when the query fails, from whatever rows were read, and the
// query's success is returned separately.
bool hasEnabledTriggers(Engine& e, const ChangedRows& rows, char action, bool* any)
{
    std::vector<QVariantList> triggers;
    const Engine::OwnStatements own(e);
    const bool ok = Engine::OwnStatements::query(
        e,
        QStringLiteral("SELECT sql FROM %1.sqlite_master WHERE type = 'trigger' AND tbl_name = ?1 "
                       "COLLATE " TSQL_NAMES " AND substr(name, 1, 6) <> '_tsql_'")
            .arg(rows.schema),
        {rows.table}, &triggers);
    *any = std::any_of(triggers.begin(), triggers.end(), [action](const QVariantList& r) {
        return action == 'M' || firedBy(r.value(0).toString()) == action;
    });
    return ok;
}

// Creates each named temporary table and fills it with one row per change, in the order of
// rows.changes. A table with an empty name is skipped. The tables are built in the order inserted,
// deleted, actions, and the first failure stops the rest.
bool setOutChangedRows(Engine& e, const ChangedRows& rows, const QString& inserted, const QString& deleted,
                       const QString& actions)
{
    std::vector<StoredColumn> columns;
    if (!tableColumns(e, rows, &columns))
        return false;
    const QString definition = rowsTableColumns(e, rows.schema, rows.table, columns);
    // every change has a row in each table, NULL on the side it lacks, so that they pair by rowid
    const qsizetype width =
        std::count_if(columns.begin(), columns.end(), [](const StoredColumn& c) { return c.hidden == 0; });
    const auto side = [&](const QVariantList& values) {
        // For an insert into a three-column table, c.before is empty, so its row in the deleted
        // table is three NULLs. Extra values past the visible width are dropped.
        return values.isEmpty() ? QVariantList(width) : values.mid(0, width);
    };
    const auto fill = [&](const QString& name, const QString& columnsSql, const auto& rowOf) {
        if (name.isEmpty())
            return true;
        // The CREATE fails if a temporary table of that name already exists.
        if (!e.exec(QStringLiteral("CREATE TEMP TABLE %1 (%2)").arg(quoteIdent(name), columnsSql)))
            return false;
        for (const ChangedRows::Change& c : rows.changes) {
            const QVariantList row = rowOf(c);
            QStringList marks;
            // Each value gets a numbered parameter, ?1 to ?n, so the VALUES list matches the row's
            // length.
            for (qsizetype i = 0; i < row.size(); ++i)
                marks << QStringLiteral("?%1").arg(i + 1);
            if (!e.value(QStringLiteral("INSERT INTO temp.%1 VALUES (%2)")
                             .arg(quoteIdent(name), marks.join(QLatin1String(", "))),
                         row))
                return false;
        }
        return true;
    };
    return fill(inserted, definition, [&](const ChangedRows::Change& c) { return side(c.after); }) &&
           fill(deleted, definition, [&](const ChangedRows::Change& c) { return side(c.before); }) &&
           fill(actions, QStringLiteral("action nvarchar(10)"), [](const ChangedRows::Change& c) {
               // Any kind other than 'I' or 'D' is written as UPDATE.
               return QVariantList{QString::fromLatin1(c.kind == 'I'   ? "INSERT"
                                                       : c.kind == 'D' ? "DELETE"
                                                                       : "UPDATE")};
           });
}

} // namespace dialect
