#include "update/catalogues/Catalogues.h"

namespace catalogues {

namespace {

std::vector<Step> pasos()
{
    return {};
}

} // namespace

const Catalogue& catalogo2005()
{
    static const Catalogue catalogue = [] {
        Catalogue c;
        c.name = QStringLiteral("VerificaCampos2005");
        c.predecessor = &catalogo2004;
        c.endKey = QStringLiteral("04/01/2006");
        c.fillBound = dia(4, 1, 2006);
        c.steps = pasos();
        return c;
    }();
    return catalogue;
}

} // namespace catalogues
