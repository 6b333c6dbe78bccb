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

const Catalogue& catalogue2006()
{
    static const Catalogue catalogue = [] {
        Catalogue c;
        c.name = QStringLiteral("VerificaCampos2006");
        c.predecessor = catalogue2005;
        c.endKey = QStringLiteral("01/02/2007");
        c.fillBound = dayMonthYear(1, 2, 2007);
        c.steps = table();
        return c;
    }();
    return catalogue;
}

} // namespace catalogues
