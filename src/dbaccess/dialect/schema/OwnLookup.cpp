// The layer's own look-ups run as one call: prepared, bound, stepped and finalised inside an OwnLookup.

#include "dbaccess/dialect/schema/OwnLookup.h"

#include <sqlite3.h>

namespace dialect {

namespace {

void bindArgument(sqlite3_stmt* st, int at, const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        sqlite3_bind_null(st, at);
        return;
    case QMetaType::Int:
    case QMetaType::LongLong:
        sqlite3_bind_int64(st, at, v.toLongLong());
        return;
    case QMetaType::Double:
        sqlite3_bind_double(st, at, v.toDouble());
        return;
    default: {
        const QByteArray text = v.toString().toUtf8();
        sqlite3_bind_text(st, at, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
    }
}

QVariant columnOf(sqlite3_stmt* st, int c)
{
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(st, c));
    case SQLITE_FLOAT:
        return sqlite3_column_double(st, c);
    case SQLITE_NULL:
        return {};
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c));
    default:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                 sqlite3_column_bytes(st, c));
    }
}

std::vector<QVariantList> rowsOf(sqlite3* h, const char* sql, const QVariantList& arguments, bool firstOnly)
{
    std::vector<QVariantList> rows;
    const OwnLookup own(h);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) == SQLITE_OK && st) {
        for (int i = 0; i < arguments.size(); ++i)
            bindArgument(st, i + 1, arguments[i]);
        while ((rows.empty() || !firstOnly) && sqlite3_step(st) == SQLITE_ROW) {
            QVariantList row;
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                row << columnOf(st, c);
            rows.push_back(std::move(row));
        }
    }
    sqlite3_finalize(st);
    return rows;
}

} // namespace

sqlite3_stmt* keptStatement(sqlite3* h, sqlite3_stmt*& slot, const char* sql)
{
    if (slot && sqlite3_db_handle(slot) != h) {
        sqlite3_finalize(slot);
        slot = nullptr;
    }
    if (!slot && sqlite3_prepare_v2(h, sql, -1, &slot, nullptr) != SQLITE_OK) {
        sqlite3_finalize(slot);
        slot = nullptr;
    }
    return slot;
}

std::vector<QVariantList> ownRows(sqlite3* h, const char* sql, const QVariantList& arguments)
{
    return rowsOf(h, sql, arguments, false);
}

std::optional<QVariantList> ownRow(sqlite3* h, const char* sql, const QVariantList& arguments)
{
    std::vector<QVariantList> rows = rowsOf(h, sql, arguments, true);
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

} // namespace dialect
