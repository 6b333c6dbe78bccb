#pragma once

// FOREIGN KEY constraints enforced by the layer (ForeignKeys.cpp). A key stays a clause of its table's stored
// text, as SQLite keeps it; SQLite's own enforcement cannot be switched on inside a transaction and would
// trip on the layer's table rebuilds, so each enabled key gets triggers of the layer's making instead: on the
// referencing table a check of inserted and updated rows, on the referenced table its ON DELETE and ON UPDATE
// action (a check for NO ACTION). Their names begin with kForeignKeyTriggerPrefix: no catalogue lists them
// and no trigger statement touches them.

#include "dbaccess/dialect/exec/Engine.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace dialect {

inline constexpr const char* kForeignKeyTriggerPrefix = "_tsql_fk_";

struct ForeignKey {
    QString name;
    QString child; // the referencing table, as stored
    QStringList columns;
    QString parent;            // the referenced table, as written
    QStringList parentColumns; // as written: empty for the referenced table's primary key
    int onDelete = 0;          // 0 no action, 1 cascade, 2 set null, 3 set default
    int onUpdate = 0;
    bool disabled = false;
    bool notTrusted = false;
};

// The foreign keys a stored CREATE TABLE text declares.
std::vector<ForeignKey> foreignKeysOf(const QString& table, const QString& sql);
// The triggers of one key made anew (none for a disabled one); 1767 when the referenced table is missing.
bool makeForeignKeyTriggers(Engine& e, const ForeignKey& key);
bool dropForeignKeyTriggers(Engine& e, const QString& name);
// The triggers of every key a table declares (after CREATE TABLE).
bool makeTableForeignKeyTriggers(Engine& e, const QString& table);
// Whether a row of the referencing table has no referenced row (NULL parts aside).
bool hasOrphans(Engine& e, const ForeignKey& key, bool* found);
// 547 of ALTER TABLE when a row of the referencing table has no referenced row.
bool rowsKeepKey(Engine& e, const ForeignKey& key);
// Before DROP TABLE: 3726 while another table's key references it; its own keys' triggers on the tables it
// references go.
bool beforeDropTable(Engine& e, const QString& table);
// Every key's triggers made again as the schema is now (after renames).
bool remakeForeignKeyTriggers(Engine& e);
// CHECK and FOREIGN KEY constraints switched off and on (ALTER TABLE ... [WITH CHECK] {NOCHECK|CHECK}
// CONSTRAINT {ALL|names}): `names` empty for all of the table's; WITH CHECK checks the rows first and trusts
// them, otherwise an enabled constraint that was disabled or not trusted stays not trusted.
bool switchConstraints(Engine& e, const QString& table, const QStringList& names, bool enable,
                       bool withCheck);
// One constraint's clause marked disabled and/or not trusted (a CHECK's expression kept inert when disabled).
bool setConstraintState(Engine& e, const QString& table, const QString& name, bool disabled, bool notTrusted);
// A CHECK or FOREIGN KEY clause as written for a state (marks after its keyword).
QString clauseInState(QString clause, bool disabled, bool notTrusted);
// The key indexes of a table's keys made again after one of its indexes or keys went (its own index may
// have to stand in for it).
bool keepTableKeyIndexes(Engine& e, const QString& table);
// DROP INDEX of a stored index name, the table's key indexes kept after it.
bool dropIndexKeepingKeys(Engine& e, const QString& index);
// tsql_fk_check, which the keys' triggers call; notes whether the database holds keys the layer keeps.
bool registerForeignKeyFunctions(Engine& e);
// The checks a statement's rows left for its end: 547 of the first key still broken.
bool keysHold(Engine& e, const std::vector<Engine::KeyCheck>& checks);
// A database of an earlier build, whose keys had no triggers: each key gets them, and is marked not trusted
// when rows there break it.
bool enforceEarlierForeignKeys(Engine& e);

} // namespace dialect
