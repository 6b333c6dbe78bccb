#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace update {
class UpdateDriver;
}

// The tables a new embedded database starts with, so that a run from the empty key does the whole chain's
// work: every table the steps add columns to, update or read and that no earlier step (nor a shipped script)
// makes itself, each with only the key columns the steps' statements use; the column additions do the rest.
namespace update::base_schema {

struct BaseTable {
    QString name;
    QString columns; // the column definitions of its CREATE TABLE
};

// The tables, in creation order.
const QList<BaseTable>& tables();
// The same for the statistics database.
const QList<BaseTable>& statisticsTables();
// Triggers the steps drop and that neither a step nor a shipped script makes: name and creation statement.
const QList<std::pair<QString, QString>>& triggers();
// On the embedded engine and a database without an update key only: creates each missing table (and its
// first rows). Returns the tables created.
QStringList create(UpdateDriver& run);

} // namespace update::base_schema
