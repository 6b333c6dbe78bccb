// Statistics CREATE STATISTICS makes: kept with their table (an object text of type "statistics": a JSON list
// of [name, [columns], no recompute, filter]) and listed by tsql_statistics() for sys.stats and
// sys.stats_columns. The engine keeps no figures: a statistic is its name and its columns.

#include "dbaccess/dialect/catalog/Catalog.h"
#include "dbaccess/dialect/errors/Errors.h"
#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/text/ObjectNames.h"
#include "dbaccess/dialect/text/Tokens.h"
#include "dbaccess/dialect/functions/Registration.h"
#include "dbaccess/dialect/types/TypeFacts.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <sqlite3.h>

namespace dialect {

namespace {

const char* const kStatistics = "statistics";

// The statistics of one table (stored name), or of every table that has some (empty): table, then its list.
bool readStatistics(Engine& e, const QString& table, std::vector<std::pair<QString, QJsonArray>>* out)
{
    std::vector<QVariantList> rows;
    // An empty table name asks tableTexts for this kind of text from every table. Each row holds
    // the stored table name and then the JSON text; text that does not parse as a JSON array
    // yields an empty list.
    if (!tableTexts(e, kStatistics, table, &rows))
        return false;
    for (const QVariantList& r : rows)
        out->emplace_back(r[0].toString(), QJsonDocument::fromJson(r[1].toString().toUtf8()).array());
    return true;
}

bool writeStatistics(Engine& e, const QString& table, const QJsonArray& list)
{
    // An empty list removes the stored text rather than writing an empty array, so a table whose
    // last statistic is dropped keeps no statistics text.
    if (list.isEmpty())
        return forgetStatistics(e, table);
    return recordObjectText(e, table, kStatistics,
                            QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
}

qsizetype findStatistic(const QJsonArray& list, const QString& name)
{
    // Entry 0 of each statistic is its name. Matching uses sameName, and the first match wins.
    for (qsizetype i = 0; i < list.size(); ++i)
        if (detail::sameName(list[i].toArray().at(0).toString(), name))
            return i;
    return -1;
}

// tsql_statistics(): every statistic's columns as JSON rows [table, name, place among the table's from 1,
// column's place from 1, column, no recompute, filter].
void statisticsFunction(sqlite3_context* ctx, int argc, sqlite3_value**)
{
    auto* e = static_cast<Engine*>(sqlite3_user_data(ctx));
    // Keeps the engine's error from before the call, so that a failure of the internal read below
    // does not remain as the engine's error once the function returns.
    const SqlError before = e->lastError();
    std::vector<std::pair<QString, QJsonArray>> all;
    bool read = false;
    {
        const Engine::OwnStatements own(*e);
        // Any argument makes the call fail, even though the function is registered with none.
        read = argc == 0 && readStatistics(*e, QString(), &all);
    }
    e->fail(before);
    if (!read)
        return sqlite3_result_error(ctx, "tsql_statistics", -1);
    QJsonArray rows;
    for (const auto& [table, list] : all)
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QJsonArray s = list[i].toArray();
            const QJsonArray columns = s.at(1).toArray();
            for (qsizetype c = 0; c < columns.size(); ++c)
                rows.append(QJsonArray{table, s.at(0), int(i + 1), int(c + 1), columns[c], s.at(2), s.at(3)});
        }
    const QByteArray json = QJsonDocument(rows).toJson(QJsonDocument::Compact);
    // SQLITE_TRANSIENT makes SQLite take its own copy, because json is destroyed when the function
    // returns.
    sqlite3_result_text(ctx, json.constData(), int(json.size()), SQLITE_TRANSIENT);
}

} // namespace

bool createStatistics(Engine& e, const QString& table, const QString& name, const QStringList& columns,
                      bool noRecompute, const QString& filter)
{
    const QString real = realTableName(e, table);
    std::vector<StoredColumn> stored;
    if (!storedColumns(e, real, &stored))
        return false;
    // No stored columns means no table of that name, so error 1088 is reported with the name as
    // written.
    if (stored.empty())
        return e.fail(errors::cannotFindObject(1088, detail::nameOfStored(table)));
    QJsonArray named;
    for (const QString& c : columns) {
        const auto it = std::find_if(stored.begin(), stored.end(), [&](const StoredColumn& s) {
            // Hidden columns cannot be named. The stored spelling of the matched column is what
            // gets kept.
            return s.hidden != 1 && detail::sameName(s.name, c);
        });
        if (it == stored.end())
            return e.fail(errors::statisticsColumnMissing(c));
        named.append(it->name);
    }
    std::vector<std::pair<QString, QJsonArray>> kept;
    if (!readStatistics(e, real, &kept))
        return false;
    // A read for one table gives at most one entry, which is why only front() is used.
    QJsonArray list = kept.empty() ? QJsonArray() : kept.front().second;
    // The name must not match any existing statistic or any index of the same table.
    if (findStatistic(list, name) >= 0 || !findIndex(e, real, name).isEmpty())
        return e.fail(errors::indexExists(name, real));
    list.append(
        QJsonArray{name, named, noRecompute ? 1 : 0, filter.isEmpty() ? QJsonValue() : QJsonValue(filter)});
    return writeStatistics(e, real, list);
}

bool dropStatistics(Engine& e, const QString& table, const QString& name)
{
    const QString real = realTableName(e, table);
    std::vector<std::pair<QString, QJsonArray>> kept;
    // When the table name does not resolve, nothing is read. The list stays empty, so the drop
    // fails with the name exactly as it was given.
    if (!real.isEmpty() && !readStatistics(e, real, &kept))
        return false;
    QJsonArray list = kept.empty() ? QJsonArray() : kept.front().second;
    const qsizetype at = findStatistic(list, name);
    if (at < 0)
        return e.fail(errors::cannotDrop(QStringLiteral("statistics"), table + QLatin1Char('.') + name));
    list.removeAt(at);
    return writeStatistics(e, real, list);
}

bool statisticOfColumn(Engine& e, const QString& table, const QString& column, QString* name)
{
    // The name is cleared first and stays empty when no statistic covers the column.
    name->clear();
    std::vector<std::pair<QString, QJsonArray>> kept;
    if (!readStatistics(e, table, &kept))
        return false;
    for (const auto& [t, list] : kept)
        for (const QJsonValue s : list)
            for (const QJsonValue c : s.toArray().at(1).toArray())
                if (name->isEmpty() && detail::sameName(c.toString(), column))
                    *name = s.toArray().at(0).toString();
    return true;
}

bool forgetStatistics(Engine& e, const QString& table)
{
    return forgetObjectText(e, table, kStatistics);
}

bool registerStatistics(Engine& e)
{
    // The function is registered with no arguments and with the engine as user data, which
    // statisticsFunction reads back.
    if (createFunction(e.handle(), "tsql_statistics", 0, SQLITE_UTF8, &e, statisticsFunction, nullptr,
                       nullptr, nullptr) == SQLITE_OK)
        return true;
    return e.fail(errors::layerFailure("statistics"));
}

} // namespace dialect
