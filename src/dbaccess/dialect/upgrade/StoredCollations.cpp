// The upgrade of the collations earlier builds declared text columns in: the layer's own names of the
// server's collations (Modern_Spanish and the accent-insensitive ones) become the server's, as columns are
// declared now (each name stands for the same order, so the indexes stay as they are); the indexes of
// case-sensitive columns, which earlier builds ordered by bytes, are made again in the server's order.

#include "dbaccess/dialect/catalog/Catalog.h"
#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/translate/Translation.h"
#include "dbaccess/dialect/types/TypeFacts.h"
#include "dbaccess/dialect/upgrade/StoredTableTexts.h"
#include "dbaccess/dialect/upgrade/Upgrade.h"

#include <sqlite3.h>

namespace dialect {

namespace {

// The stored table text with the server's name wherever it names a collation by one of the layer's own; each
// column so renamed goes to `renamed` as the operator reads it.
bool serverNamesOfCollations(QString& sql, const LexResult& lr, const QString& table, QStringList* renamed)
{
    const detail::Toks& t = lr.tokens;
    const auto items = detail::columnDefinitions(t);
    QStringList lines;
    for (size_t k = t.size(); k-- > 1;) {
        if (!t[k - 1].is("COLLATE") || !t[k].isName())
            continue;
        const QString& name = t[k].text;
        const auto is = [&](const char* own) {
            return name.compare(QLatin1String(own), Qt::CaseInsensitive) == 0;
        };
        if (!(is(kSpanishCollation) || is(kAccentlessCollation) || is(kSpanishAccentlessCollation)))
            continue;
        const QString server = serverCollationName(name);
        QString column;
        for (const detail::Range& item : items.value_or(std::vector<detail::Range>{}))
            if (item.first <= k && k < item.second && !detail::startsTableConstraint(t[item.first]))
                column = t[item.first].text;
        lines.prepend(
            QStringLiteral("columna %1.%2: intercalación %3 de una versión anterior renombrada a %4")
                .arg(table, column.isEmpty() ? QStringLiteral("?") : column, name, server));
        sql.replace(t[k].pos, t[k].end - t[k].pos, server);
    }
    *renamed << lines;
    return true;
}

} // namespace

bool nameServerCollations(Engine& e, QStringList* renamed)
{
    // the lines stand only once every table took its new text
    QStringList lines;
    if (!patchStoredTables(
            e,
            QStringLiteral("SELECT name FROM main.sqlite_master WHERE type = 'table' AND sql GLOB "
                           "'*COLLATE TSQL[AE]*' AND name NOT LIKE 'sqlite!_%' ESCAPE '!' ORDER BY "
                           "rowid"),
            [&lines](const QString& table, QString& sql, const LexResult& lr) {
                return serverNamesOfCollations(sql, lr, table, &lines);
            }))
        return false;
    *renamed << lines;
    return true;
}

bool reorderCaseSensitive(Engine& e)
{
    std::vector<QVariantList> rows;
    if (!e.query(QStringLiteral("SELECT m.name, c.name FROM main.sqlite_master m, pragma_table_info(m.name, "
                                "'main') c WHERE m.type = 'table' AND m.sql LIKE '%COLLATE%' AND m.name NOT "
                                "LIKE 'sqlite!_%' ESCAPE '!' AND EXISTS (SELECT 1 FROM main.sqlite_master i "
                                "WHERE i.type = 'index' AND i.tbl_name = m.name)"),
                 {}, &rows))
        return false;
    QStringList tables;
    for (const QVariantList& r : rows) {
        const QString table = r[0].toString();
        const char* collation = nullptr;
        if (tables.contains(table) ||
            sqlite3_table_column_metadata(e.handle(), "main", table.toUtf8().constData(),
                                          r[1].toString().toUtf8().constData(), nullptr, &collation, nullptr,
                                          nullptr, nullptr) != SQLITE_OK ||
            !collation)
            continue;
        const CollationRules c = collationRules(QString::fromUtf8(collation));
        if (c.caseSensitive && !c.binary)
            tables << table;
    }
    for (QString table : tables)
        if (!e.exec(QStringLiteral("REINDEX main.\"%1\"").arg(table.replace(u'"', QLatin1String("\"\"")))))
            return false;
    return true;
}

} // namespace dialect
