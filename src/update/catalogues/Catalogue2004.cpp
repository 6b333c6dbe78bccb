#include "update/catalogues/Catalogues.h"

namespace catalogues {

namespace {

std::vector<Step> pasos()
{
    return {};
}

} // namespace

const Catalogue& catalogo2004()
{
    static const Catalogue catalogue = [] {
        Catalogue c;
        c.name = QStringLiteral("VerificaCampos2004");
        c.resetsPregunta = false;
        c.endKey = QStringLiteral("02/03/2005");
        c.fillBound = dia(1, 3, 2005); // "02/03/2005 or later" ends the loop
        c.grabaFechaLogs = false;
        c.closingLine = false;
        c.preKey = PreKeyRow{{}, QStringLiteral("06/09/2004")};
        c.steps = pasos();
        return c;
    }();
    return catalogue;
}

} // namespace catalogues
