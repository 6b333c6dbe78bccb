/*
 * Builds, once, the catalogue that drives the update steps from 2024 on. It holds the step table
 * from the three yearly files together with its bounds and rules.
 */
#include "update/PasosDesde2024.h"

#include "update/PasosDesde2024Tabla.h"
#include "update/catalogues/Catalogues.h"

namespace update {

using namespace catalogues;

const Catalogue& pasosDesde2024()
{
    // C++ runs this initialiser only once, even when first calls race, and later calls return the
    // same object.
    static const Catalogue catalogue = [] {
        Catalogue c;
        c.name = QStringLiteral("VerificaCampos");
        c.resetsPregunta = false;
        // Matches the hand-over key of the last 2026 step.
        c.endKey = QStringLiteral("10/10/2026");
        c.fillBound = dia(4, 11, 2025);
        c.closingLine = false; // the driver closes after its end-of-run tasks
        c.columnRule = ColumnRule{QStringLiteral("MA_CUENTASADIC"), QStringLiteral("RETSUSS_IdRetencion"),
                                  QStringLiteral("31/01/2013"), &catalogo2009AL14};
        c.soloCamposRestart = {&catalogo2004,     &catalogo2005, &catalogo2006, &catalogo2007Y8,
                               &catalogo2009AL14, &catalogo2017, &catalogo2023};
        c.steps = pasosDesde2024Tabla();
        return c;
    }();
    return catalogue;
}

} // namespace update
