#pragma once

// The steps of the upgrade of stored forms (StoredForms.cpp) that work on what an earlier build stored of
// views, triggers and unique indexes (StoredObjects.cpp).

#include "dbaccess/dialect/exec/Engine.h"

namespace dialect {

// A stored trigger's statements again with the values they write in their columns' stored forms.
bool upgradeTriggerBodies(Engine& e);
// A UNIQUE constraint an earlier build kept as an unmarked unique index made again as a constraint.
bool markUniqueKeys(Engine& e);
// Earlier builds' views and triggers with the double-quoted names SQLite read as texts written as those
// texts.
bool doubleQuotedTexts(Engine& e);

} // namespace dialect
