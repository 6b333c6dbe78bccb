#include "update/catalogues/Catalogue2004Steps.h"
#include "update/catalogues/Catalogues.h"

namespace catalogues {

const Catalogue& catalogue2004()
{
    static const Catalogue catalogue = [] {
        Catalogue c;
        c.name = QStringLiteral("VerificaCampos2004");
        c.resetsFlagsOnEntry = false;
        c.endKey = QStringLiteral("02/03/2005");
        c.fillBound = dayMonthYear(1, 3, 2005); // "02/03/2005 or later" ends the loop
        c.keyWriteLogs = false;
        c.closingLine = false;
        c.preKey = PreKeyRow{preKey2004(), QStringLiteral("06/09/2004")};
        c.steps = steps2004();
        return c;
    }();
    return catalogue;
}

} // namespace catalogues
