#pragma once

#include "update/catalogues/Step.h"

namespace catalogues {

// The seven catalogues of the chain, in the order the run calls them. Each table lives in its own unit.
const Catalogue& catalogo2004();
const Catalogue& catalogo2005();
const Catalogue& catalogo2006();
const Catalogue& catalogo2007Y8();
const Catalogue& catalogo2009AL14();
const Catalogue& catalogo2017();
const Catalogue& catalogo2023();

// Builds a date from day, month and year for the frame constants.
inline QDate dia(int d, int m, int y)
{
    return QDate(y, m, d);
}

} // namespace catalogues
