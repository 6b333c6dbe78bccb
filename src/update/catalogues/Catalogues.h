#pragma once

#include "update/catalogues/Step.h"

namespace catalogues {

// The seven catalogues of the chain, in the order the run calls them. Each table lives in its own unit.
const Catalogue& catalogue2004();
const Catalogue& catalogue2005();
const Catalogue& catalogue2006();
const Catalogue& catalogue2007Y8();
const Catalogue& catalogue2009AL14();
const Catalogue& catalogue2017();
const Catalogue& catalogue2023();

// A date from day, month and year, the order the keys are written in.
inline QDate dayMonthYear(int d, int m, int y)
{
    return QDate(y, m, d);
}

} // namespace catalogues
