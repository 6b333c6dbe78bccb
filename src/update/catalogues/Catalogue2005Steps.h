#pragma once

#include "update/catalogues/Step.h"

namespace catalogues {

// The rows of the catalogue 2005, in the order they are compared.
std::vector<Step> steps2005();

} // namespace catalogues
