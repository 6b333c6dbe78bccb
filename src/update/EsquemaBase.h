#pragma once

#include <QStringList>

namespace update {
class UpdateDriver;
}

// The family's oldest tables that the update steps touch, for a new embedded database: an update run
// on it then does real work (menu rows, grants, columns, postal codes) instead of passing over
// missing tables.
namespace update::esquema_base {

// The tables, in creation order, as "name" and T-SQL creation statement pairs.
const QList<std::pair<QString, QString>>& tablas();
// On the embedded engine and a database without an update key only: creates each missing table (and
// its first rows). Returns the tables created.
QStringList crear(UpdateDriver& run);

} // namespace update::esquema_base
