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

const Catalogue& catalogue2005()
{
    static const Catalogue catalogue = [] {
        Catalogue c;
        c.name = QStringLiteral("VerificaCampos2005");
        c.predecessor = catalogue2004;
        c.endKey = QStringLiteral("04/01/2006");
        c.fillBound = dayMonthYear(4, 1, 2006);
        c.steps = table();
        return c;
    }();
    return catalogue;
}

} // namespace catalogues
