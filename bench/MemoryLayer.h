#pragma once

// The T-SQL layer on a database in memory, for the benchmarks of the layer alone.
#include "dbaccess/dialect/SqliteTsql.h"

#include <QSqlDatabase>

#include <memory>

namespace benchlayer {

inline std::unique_ptr<dialect::SqliteTsql> open(const QString& connection)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setDatabaseName(QStringLiteral(":memory:"));
    db.open();
    auto layer =
        std::make_unique<dialect::SqliteTsql>(db, dialect::ServerContext{QString(), "EMPRESA", "sa"});
    layer->install(nullptr);
    return layer;
}

inline void close(std::unique_ptr<dialect::SqliteTsql>& layer, const QString& connection)
{
    layer.reset();
    QSqlDatabase::removeDatabase(connection);
}

} // namespace benchlayer
