// The pre-update hook that keeps the rows a statement changes in one table (ChangedRows.h).

#include "dbaccess/dialect/exec/ChangedRows.h"

#include <sqlite3.h>

// Debian's SQLite is built with the pre-update hook, which its header declares only for builds that ask.
extern "C" {
void* sqlite3_preupdate_hook(
    sqlite3*, void (*)(void*, sqlite3*, int, const char*, const char*, sqlite3_int64, sqlite3_int64), void*);
int sqlite3_preupdate_old(sqlite3*, int, sqlite3_value**);
int sqlite3_preupdate_new(sqlite3*, int, sqlite3_value**);
int sqlite3_preupdate_count(sqlite3*);
int sqlite3_preupdate_depth(sqlite3*);
}

namespace dialect {

QVariant sqliteValue(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
        return sqlite3_value_double(v);
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
    default:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                                 sqlite3_value_bytes(v));
    }
}

namespace {

void keepOneChangedRow(void* self, sqlite3* h, int op, const char* db, const char* table,
                       sqlite3_int64 oldKey, sqlite3_int64 newKey)
{
    auto* rows = static_cast<ChangedRows*>(self);
    // what the statement's SQLite triggers change (the layer's capture, its keys' notes) is not the
    // statement's
    if (sqlite3_preupdate_depth(h) != 0 ||
        rows->schema.compare(QLatin1String(db), Qt::CaseInsensitive) != 0 ||
        rows->table.compare(QString::fromUtf8(table), Qt::CaseInsensitive) != 0)
        return;
    ChangedRows::Change c;
    c.kind = op == SQLITE_INSERT ? 'I' : op == SQLITE_DELETE ? 'D' : 'U';
    const int n = sqlite3_preupdate_count(h);
    for (int i = 0; i < n; ++i) {
        sqlite3_value* v = nullptr;
        if (op != SQLITE_INSERT && sqlite3_preupdate_old(h, i, &v) == SQLITE_OK)
            c.before << (i == rows->rowidColumn ? QVariant(qlonglong(oldKey)) : sqliteValue(v));
        if (op != SQLITE_DELETE && sqlite3_preupdate_new(h, i, &v) == SQLITE_OK)
            c.after << (i == rows->rowidColumn ? QVariant(qlonglong(newKey)) : sqliteValue(v));
    }
    rows->changes.push_back(std::move(c));
}

} // namespace

void keepChangedRows(sqlite3* h, ChangedRows* rows)
{
    sqlite3_preupdate_hook(h, rows ? &keepOneChangedRow : nullptr, rows);
}

} // namespace dialect
