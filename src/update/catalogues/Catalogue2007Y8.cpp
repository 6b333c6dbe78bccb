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

const Catalogue& catalogue2007Y8()
{
    static const Catalogue catalogue = [] {
        Catalogue c;
        c.name = QStringLiteral("VerificaCampos2007Y8");
        c.predecessor = catalogue2006;
        c.endKey = QStringLiteral("02/01/2009");
        c.fillBound = dayMonthYear(2, 1, 2009);
        c.steps = table();
        return c;
    }();
    return catalogue;
}

} // namespace catalogues
