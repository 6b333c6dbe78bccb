// What a database written by an earlier build of the layer holds is brought to the forms this build writes
// and reads, once per database: the level reached is kept in the file's user_version.
#include "dbaccess/dialect/Engine.h"
#include "dbaccess/dialect/FunctionSupport.h"

#include <sqlite3.h>

namespace dialect {

namespace {

// 1: the text collation orders accented letters with their base letter, and date columns hold no numbers.
constexpr int kStoredFormsLevel = 1;

// Numbers an earlier build stored in date columns (a DEFAULT 0) become the dates the server makes of them.
bool datesFromNumbers(Engine& e)
{
    std::vector<QVariantList> tables;
    if (!e.query(QStringLiteral("SELECT name FROM main.sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                "'sqlite!_%' ESCAPE '!'"),
                 {}, &tables))
        return false;
    for (const QVariantList& table : tables) {
        const QString name = table[0].toString();
        std::vector<QVariantList> columns;
        if (!e.query(QStringLiteral("SELECT name, type FROM pragma_table_info(?1, 'main')"), {name},
                     &columns))
            return false;
        for (const QVariantList& column : columns) {
            if (!isDateType(column[1].toString()))
                continue;
            const QString where = QStringLiteral(" WHERE typeof(%1) IN ('integer', 'real')")
                                      .arg(quoteIdent(column[0].toString()));
            QVariant any;
            if (!e.value(QLatin1String("SELECT 1 FROM main.") + quoteIdent(name) + where +
                             QLatin1String(" LIMIT 1"),
                         {}, &any))
                return false;
            if (!any.isValid())
                continue;
            std::vector<SavedTrigger> saved;
            if (!suspendTriggers(e, name, &saved) ||
                !e.exec(QStringLiteral("UPDATE main.%1 SET %2 = tsql_number_date(%2, %3)")
                            .arg(quoteIdent(name), quoteIdent(column[0].toString()),
                                 quoteLiteral(column[1].toString())) +
                        where) ||
                !restoreTriggers(e, saved))
                return false;
        }
    }
    return true;
}

} // namespace

bool upgradeStoredForms(Engine& e)
{
    QVariant level;
    if (!e.value(QStringLiteral("PRAGMA main.user_version"), {}, &level) ||
        level.toInt() >= kStoredFormsLevel || !e.autocommit())
        return true;
    // A database another session is writing, or one that cannot be written, is brought up at a later open.
    if (!e.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return true;
    // Indexes built under the earlier order would no longer be found in order.
    const bool ok = e.exec(QLatin1String("REINDEX ") + QLatin1String(kCollation)) && datesFromNumbers(e) &&
                    e.exec(QStringLiteral("PRAGMA main.user_version = %1").arg(kStoredFormsLevel));
    if (!ok || !e.exec(QStringLiteral("COMMIT"))) {
        const SqlError keep = e.lastError();
        e.exec(QStringLiteral("ROLLBACK"));
        return e.fail(keep);
    }
    return true;
}

} // namespace dialect
