#pragma once

#include "update/catalogues/Step.h"

#include <vector>

namespace update {

// The driver's own steps, in the order it tests their keys: 15/01/2024 to 24/02/2025, then 25/02/2025 to
// 02/10/2026, whose last step hands over to the end key "10/10/2026" (no step of its own).
std::vector<catalogues::Step> stepsFrom2024Table();

// The table's parts, one source unit per year of their keys.
std::vector<catalogues::Step> steps2024();
std::vector<catalogues::Step> steps2025();
std::vector<catalogues::Step> steps2026();

inline const QString kStepsEndKey = QStringLiteral("10/10/2026");

} // namespace update
