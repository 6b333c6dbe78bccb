#include "update/catalogues/Catalogues.h"

namespace catalogues {

namespace {

std::vector<Step> pasos()
{
    return {};
}

} // namespace

const Catalogue& catalogo2017()
{
    static const Catalogue catalogue = [] {
        Catalogue c;
        c.name = QStringLiteral("VerificaCampos2017");
        c.predecessor = &catalogo2006;
        c.endKey = QStringLiteral("15/01/2018");
        c.fillBound = dia(15, 1, 2018);
        c.steps = pasos();
        return c;
    }();
    return catalogue;
}

} // namespace catalogues
