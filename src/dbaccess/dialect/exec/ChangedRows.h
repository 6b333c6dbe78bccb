#pragma once

// The rows one statement changes in one table, kept for its OUTPUT clause: each change's old values (its
// deleted row) and new ones (its inserted row), in the table's column order. The engine keeps them while the
// statement itself runs (Engine::captureNext), never what its triggers or key checks change after it.

#include <QString>
#include <QVariantList>

#include <vector>

struct sqlite3;
struct sqlite3_value;

namespace dialect {

struct ChangedRows {
    QString schema;       // "main" or "temp"
    QString table;        // as stored
    int rowidColumn = -1; // the column that is the rowid, whose value the row's key holds
    struct Change {
        char kind = 'U'; // 'I', 'U' or 'D'
        QVariantList before;
        QVariantList after;
    };
    std::vector<Change> changes;
};

// A value SQLite hands over (a function's argument, a changed row's column), as the layer holds values.
QVariant sqliteValue(sqlite3_value* v);

// Keeps what the connection's statements change in `rows`'s table from now on (null: no longer).
void keepChangedRows(sqlite3* h, ChangedRows* rows);

} // namespace dialect
