#include "update/catalogues/Catalogues.h"

namespace catalogues {

namespace {

std::vector<Step> pasos()
{
    return {};
}

} // namespace

const Catalogue& catalogo2023()
{
    static const Catalogue catalogue = [] {
        Catalogue c;
        c.name = QStringLiteral("VerificaCampos2023");
        c.predecessor = &catalogo2006;
        c.endKey = QStringLiteral("15/01/2024");
        c.fillBound = dia(15, 1, 2024);
        c.steps = pasos();
        return c;
    }();
    return catalogue;
}

} // namespace catalogues
