#pragma once

#include "update/catalogues/Step.h"

namespace catalogues {

// The one-off updates of a database without a key, in their order.
Actions preKey2004();
// The dated rows of the catalogue 2003-2005, in the order they are compared.
std::vector<Step> steps2004();

} // namespace catalogues
