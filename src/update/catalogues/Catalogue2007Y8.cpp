#include "update/catalogues/Catalogues.h"

namespace catalogues {

namespace {

std::vector<Step> pasos()
{
    return {};
}

} // namespace

const Catalogue& catalogo2007Y8()
{
    static const Catalogue catalogue = [] {
        Catalogue c;
        c.name = QStringLiteral("VerificaCampos2007Y8");
        c.predecessor = &catalogo2006;
        c.endKey = QStringLiteral("02/01/2009");
        c.fillBound = dia(2, 1, 2009);
        c.steps = pasos();
        return c;
    }();
    return catalogue;
}

} // namespace catalogues
