#include "update/catalogues/Catalogues.h"
#include "update/catalogues/Forms.h"

namespace catalogues {

namespace {

using namespace forms;

std::vector<Step> table()
{
    return {};
}

} // namespace

const Catalogue& catalogue2009AL14()
{
    static const Catalogue catalogue = [] {
        Catalogue c;
        c.name = QStringLiteral("VerificaCampos2009AL14");
        c.predecessor = catalogue2007Y8;
        c.fillBound = dayMonthYear(27, 3, 2017);
        c.leaveAfterLastStep = true; // 27/03/2017 writes 28/03/2017 and leaves in the same pass
        c.steps = table();
        return c;
    }();
    return catalogue;
}

} // namespace catalogues
