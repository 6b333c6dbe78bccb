#pragma once

#include "dbaccess/ado/Errors.h"

#include <QStringList>

namespace runtime {
class Session;
}

namespace LBM_Common {

// The 18 additional indexes, in the order they are created.
const QStringList& indicesAdicionales();

// Creates the additional indexes on the main database after telling the operator; a statement that fails
// (index already there, table or column missing) is passed over.
void CreaIndices(runtime::Session& session);

// Asks for a script of default data ("DEFAULT.SQL" proposed; a bare name is looked for in the current
// folder) and runs it through the script runner.
void DatosPorDefault(runtime::Session& session);

} // namespace LBM_Common

namespace Sorvalt {

// Creates V_TA_Percepcion with its defaults and primary key when the main database lacks it. The error of
// either statement goes back to the caller.
ado::Status CreaTablaPercepcion(runtime::Session& session);

} // namespace Sorvalt
