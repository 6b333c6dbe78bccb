/*
 * Builds the VerificaCampos2009AL14 catalogue once: the 2009-2011 step unit followed by the
 * 2011-2017 unit, bounded at 27/03/2017.
 */
#include "update/catalogues/Catalogue2009AL14.h"
#include "update/catalogues/Catalogues.h"

namespace catalogues {

const Catalogue& catalogue2009AL14()
{
    static const Catalogue catalogue = [] {
        Catalogue c;
        c.name = QStringLiteral("VerificaCampos2009AL14");
        c.predecessor = catalogue2007Y8;
        c.fillBound = dayMonthYear(27, 3, 2017);
        c.leaveAfterLastStep = true; // 27/03/2017 writes 28/03/2017 and leaves in the same pass
        c.steps = steps2009To2011();
        const std::vector<Step> second = steps2011To2017();
        // Appending keeps the chain unbroken, because the first unit's next key, 28/11/2011, is
        // where the second unit starts.
        c.steps.insert(c.steps.end(), second.begin(), second.end());
        return c;
    }();
    return catalogue;
}

} // namespace catalogues
