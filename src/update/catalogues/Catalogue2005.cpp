/*
 * Builds the 2005 catalogue once, on the first call, after catalogue2004; its end key and fill
 * bound are both 4 January 2006, where its last step ends.
 */
#include "update/catalogues/Catalogue2005Steps.h"
#include "update/catalogues/Catalogues.h"

namespace catalogues {

const Catalogue& catalogue2005()
{
    static const Catalogue catalogue = [] {
        Catalogue c;
        c.name = QStringLiteral("VerificaCampos2005");
        c.predecessor = catalogue2004;
        c.endKey = QStringLiteral("04/01/2006");
        c.fillBound = dayMonthYear(4, 1, 2006);
        c.steps = steps2005();
        return c;
    }();
    return catalogue;
}

} // namespace catalogues
