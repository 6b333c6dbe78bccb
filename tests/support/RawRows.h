// A query's rows read past the layer, straight from SQLite: how tests compare what a file holds.
#pragma once

#include <QString>
#include <QStringList>

#include <sqlite3.h>

namespace testsupport {

// Appends each row of `sql` to `out` as its values joined by '|' (NULL as "NULL"), or the statement with
// SQLite's error; gives back each row's first value.
inline QStringList appendRawRows(sqlite3* h, const QString& sql, QStringList& out)
{
    sqlite3_stmt* st = nullptr;
    QStringList firsts;
    if (sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
        out << sql + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(h));
        return firsts;
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
        QStringList values;
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            values << (sqlite3_column_type(st, c) == SQLITE_NULL
                           ? QStringLiteral("NULL")
                           : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c))));
        firsts << values.front();
        out << values.join(QLatin1Char('|'));
    }
    sqlite3_finalize(st);
    return firsts;
}

} // namespace testsupport
