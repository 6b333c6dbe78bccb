/*
 * Builds once, on first call, the catalogue that frames the driver's steps from 2024: its name,
 * end key, fill bound, column rule, restart list and the joined step table.
 */
#include "update/StepsFrom2024.h"

#include "update/StepsFrom2024Table.h"
#include "update/catalogues/Catalogues.h"

namespace update {

using namespace catalogues;

const Catalogue& stepsFrom2024()
{
    // A function-local static set by a lambda: the build runs once, and every later call returns
    // the same object.
    static const Catalogue catalogue = [] {
        Catalogue c;
        c.name = QStringLiteral("VerificaCampos");
        c.resetsFlagsOnEntry = false;
        c.endKey = QStringLiteral("10/10/2026");
        c.fillBound = dayMonthYear(4, 11, 2025);
        c.closingLine = false; // the driver closes after its end-of-run tasks
        c.columnRule = ColumnRule{QStringLiteral("MA_CUENTASADIC"), QStringLiteral("RETSUSS_IdRetencion"),
                                  QStringLiteral("31/01/2013"), catalogue2009AL14};
        c.soloCamposRestart = {catalogue2004,     catalogue2005, catalogue2006, catalogue2007Y8,
                               catalogue2009AL14, catalogue2017, catalogue2023};
        c.steps = stepsFrom2024Table();
        return c;
    }();
    return catalogue;
}

} // namespace update
