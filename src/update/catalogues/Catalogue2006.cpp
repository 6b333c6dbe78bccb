#include "update/catalogues/Catalogues.h"

namespace catalogues {

namespace {

std::vector<Step> pasos()
{
    return {};
}

} // namespace

const Catalogue& catalogo2006()
{
    static const Catalogue catalogue = [] {
        Catalogue c;
        c.name = QStringLiteral("VerificaCampos2006");
        c.predecessor = &catalogo2005;
        c.endKey = QStringLiteral("01/02/2007");
        c.fillBound = dia(1, 2, 2007);
        c.steps = pasos();
        return c;
    }();
    return catalogue;
}

} // namespace catalogues
