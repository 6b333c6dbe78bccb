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

const Catalogue& catalogue2023()
{
    static const Catalogue catalogue = [] {
        Catalogue c;
        c.name = QStringLiteral("VerificaCampos2023");
        c.predecessor = catalogue2006;
        c.endKey = QStringLiteral("15/01/2024");
        c.fillBound = dayMonthYear(15, 1, 2024);
        c.steps = table();
        return c;
    }();
    return catalogue;
}

} // namespace catalogues
