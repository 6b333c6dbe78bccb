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

const Catalogue& catalogue2017()
{
    static const Catalogue catalogue = [] {
        Catalogue c;
        c.name = QStringLiteral("VerificaCampos2017");
        c.predecessor = catalogue2006;
        c.endKey = QStringLiteral("15/01/2018");
        c.fillBound = dayMonthYear(15, 1, 2018);
        c.steps = table();
        return c;
    }();
    return catalogue;
}

} // namespace catalogues
