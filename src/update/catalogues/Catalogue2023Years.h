#pragma once

// The steps of the 2018-2023 catalogue, one unit per year, in the order the catalogue tests them.

#include "update/catalogues/Step.h"

namespace catalogues {

// `VerificaConexionBQ`, then the script on the statistics database; a connection that stays closed skips the
// script with a log line.
Action statisticsScript(const char* fileName);

std::vector<Step> steps2018();
std::vector<Step> steps2019();
std::vector<Step> steps2020();

} // namespace catalogues
