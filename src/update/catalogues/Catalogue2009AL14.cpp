#include "update/catalogues/Catalogues.h"

namespace catalogues {

namespace {

std::vector<Step> pasos()
{
    return {};
}

} // namespace

const Catalogue& catalogo2009AL14()
{
    static const Catalogue catalogue = [] {
        Catalogue c;
        c.name = QStringLiteral("VerificaCampos2009AL14");
        c.predecessor = &catalogo2007Y8;
        c.fillBound = dia(27, 3, 2017);
        c.leaveAfterLastStep = true; // 27/03/2017 writes 28/03/2017 and leaves in the same pass
        c.steps = pasos();
        return c;
    }();
    return catalogue;
}

} // namespace catalogues
