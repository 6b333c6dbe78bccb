#pragma once

// What the stored modules' files share: procedures and functions (ProcModules.cpp) and triggers
// (ProcTriggers.cpp).

#include "dbaccess/dialect/exec/ChangedRows.h"
#include "dbaccess/dialect/procedural/Tree.h"

#include <sqlite3.h>

namespace dialect::procedural {

// The table of the triggers with bodies: their names, tables and definitions.
const char kBodies[] = "_tsql_trigger_bodies";

// An argument of a function SQLite calls, as a value.
inline QVariant argumentValue(sqlite3_value* v)
{
    return sqliteValue(v);
}

// The functions the row triggers call (TriggerCaptures.cpp, ProcTriggers.cpp) and APPLOCK_MODE and
// APPLOCK_TEST (ApplicationLocks.cpp), registered with the others by install().
void lockModeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void lockTestFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void captureFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void insteadFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void touchedFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void triggerNestLevelFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);

} // namespace dialect::procedural
