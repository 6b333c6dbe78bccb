#pragma once

#include "update/catalogues/Step.h"

#include <vector>

namespace catalogues {

// The table of the catalogue 2009-2017 in its two units, each in chain order.
std::vector<Step> steps2009To2011(); // 02/01/2009 to 24/11/2011, whose next key is 28/11/2011
std::vector<Step> steps2011To2017(); // 28/11/2011 to 27/03/2017, whose step ends the catalogue
} // namespace catalogues
