#pragma once

// The upgrade of what an earlier build stored to the forms this build writes and reads (StoredForms.cpp; its
// steps over views, triggers and unique indexes in StoredObjects.cpp, uniqueidentifier's order in
// StoredGuids.cpp, collation names in StoredCollations.cpp, its edits of stored table texts in
// StoredTableTexts.cpp).

#include <QString>
#include <QStringList>

struct sqlite3;

namespace dialect {

class Engine;

// Brings a database an earlier build wrote to this build's stored forms, once (StoredForms.cpp): indexes
// in the collation's order, dates where numbers were stored in date columns.
// When the upgrade is due and cannot be made now (busy past the wait, read-only, a failure inside it), fails
// with 946 naming `database` and why; nothing is written then.
bool upgradeStoredForms(Engine& e, const QString& database);
// The same for the file of a database about to be attached, on a connection of its own first; also when a
// view or trigger of it does not pass the gate, which sets it aside there.
bool upgradeDatabaseFile(Engine& e, const QString& file, const QString& database);
// Its steps over what an earlier build stored of views, triggers and unique indexes (StoredObjects.cpp): a
// stored trigger's statements made to write their columns' stored forms; an unmarked unique index named as a
// UNIQUE constraint made again as one; double-quoted names SQLite read as texts written as those texts;
// the bodies of triggers SQLite runs itself marked where they begin and end.
bool upgradeTriggerBodies(Engine& e);
bool markUniqueKeys(Engine& e);
bool doubleQuotedTexts(Engine& e);
bool markNativeTriggerBodies(Engine& e);
// An earlier build's uniqueidentifier columns that compare by the text collation take uniqueidentifier's own
// order, their indexes made again in it (StoredGuids.cpp).
bool orderGuids(Engine& e);
// Text columns an earlier build declared in the layer's own names of the server's collations are declared in
// the server's names (StoredCollations.cpp); `renamed` gets a line for each column, in the operator's
// language.
bool nameServerCollations(Engine& e, QStringList* renamed);
// The indexes of case-sensitive text columns made again in the server's order of such texts
// (StoredCollations.cpp); a unique one whose keys that order holds equal keeps the order it was built in, listed
// in `left`.
bool reorderCaseSensitive(Engine& e, QStringList* left);
// Triggers an earlier build only recorded (bodies it could not run), made from their text once the layer is
// installed, each with its record in one transaction. One that cannot be made stays recorded as it was, is
// listed among the upgrade's leftovers with why, and is tried again at the next open.
void makeRecordedTriggers(Engine& e, const QString& database);
// Every view and trigger the file keeps as SQLite text, read by the gate at every open before any statement
// can run them (StoredTexts.cpp): a view it refuses is made again from its kept T-SQL, or else set aside
// (kept as a record with why; a trigger disabled; one under the layer's name dropped) and listed among the
// leftovers.
void gateStoredTexts(Engine& e, const QString& database);
// Whether every view and trigger of the file open on `file` passes the gate, read with the functions `e`
// calls (a file of a database about to be attached); one that does not is set aside on a connection of the
// file's own first.
bool storedTextsPass(Engine& e, sqlite3* file);

} // namespace dialect
