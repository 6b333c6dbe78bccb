#pragma once

#include "update/catalogues/Step.h"

namespace update {

// The run driver's own steps from 15/01/2024 to the end key "10/10/2026", with the driver's frame.
const catalogues::Catalogue& stepsFrom2024();

} // namespace update
