#pragma once

// Unique keys admit one NULL, as the server's do, where SQLite's unique indexes admit any number of rows
// whose key holds a NULL. Each unique index over a nullable column has a companion: a unique index over just
// those rows, in which NULL is one value and the other columns compare in the index's collations. Its text is
// written and read here; catalog/NullKeys.cpp keeps it beside its index.

#include <QString>
#include <QStringList>

#include <vector>

namespace dialect {

inline constexpr const char* kNullKeyPrefix = "_tsql_nk_";

bool isNullKeyIndex(QStringView name);

struct NullKeyColumn {
    QString name;
    QString collation;
    bool nullable = true;
};

// The companion's text after its name ("ON ... WHERE ..."); empty when no column is nullable. `filter`: the
// index's own WHERE condition, if any.
QString nullKeyIndexTail(const QString& table, const std::vector<NullKeyColumn>& columns,
                         const QString& filter);

// The key columns of a companion's stored text, in order; empty for a text that is none.
QStringList nullKeyColumns(const QString& companionSql);

} // namespace dialect
