#pragma once

#include "legacyimport/MigraPerigon.h"

namespace legacyimport {

// The steps of the selected boxes, in the run's fixed order: categories, articles, movements, receipts,
// suppliers.
std::vector<std::unique_ptr<ImportStep>> makeSteps(ImportRun& run, const ImportSelection& selection);

} // namespace legacyimport
