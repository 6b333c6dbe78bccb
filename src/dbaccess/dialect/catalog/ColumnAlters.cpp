// The columns SQLite's own ALTER TABLE drops or renames, the rows of the triggers a dropped column leaves,
// and the rows an ALTER writes again.

#include "dbaccess/dialect/catalog/Catalog.h"
#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/types/TypeFacts.h"

#include <sqlite3.h>

namespace dialect {

bool updateExistingRows(Engine& e, const QString& table, const QString& assignments)
{
    QVariant any;
    if (!e.value(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(quoteIdent(table)), {}, &any))
        return false;
    if (!any.isValid())
        return true;
    std::vector<SavedTrigger> saved;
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
        if (t.value(2).toBool()) {
            if (!e.exec(drop))
                return false;
            if (const QString trigger = name.section(QLatin1Char('$'), 0, 0); !captured->contains(trigger))
                captured->append(trigger);
            continue;
        }
        QString sql = t.value(1).toString();
        const qsizetype before = sql.size();
        for (const char* side : {"NEW.", "OLD."}) {
            const QString item = QLatin1String(side) + q + QLatin1String(" AS ") + q;
            sql.replace(QLatin1String(", ") + item, QString(), Qt::CaseInsensitive);
            sql.replace(item + QLatin1String(", "), QString(), Qt::CaseInsensitive);
        }
        if (sql.size() != before && !(e.exec(drop) && e.exec(sql)))
            return false;
    }
    return true;
}

QString triggerRowsTable(const QString& trigger, bool inserted)
{
    return (inserted ? QLatin1String("_tsql_ins_") : QLatin1String("_tsql_del_")) + trigger.toLower();
}

bool alterColumn(Engine& e, const QString& alterSql, const QString& table, const QString& droppedColumn)
{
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
