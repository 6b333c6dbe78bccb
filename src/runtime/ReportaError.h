#pragma once

#include "runtime/ErrorLog.h"
#include "runtime/Session.h"

namespace ModGlobal {

// The critical-stop icon with Abort, Retry and Ignore.
constexpr int BotonesError = 18;

// BQERR.LOG of the shared module: in TMP when TEMP is set, else in the temporary folder; in a folder of
// the user's own inside it when that folder is shared; in the user's own private folder when that folder
// cannot hold private files, *note then saying where and why (platform::privateFilesFolder). Empty (and
// *problem) when neither can be used.
QString ArchivoLogErrores(runtime::Session& session, QString* problem = nullptr, QString* note = nullptr);

// Shows "Ha ocurrido el Siguiente Error (n) description" to the operator, appends the answer to
// BQERR.LOG and returns it: Retry (4) repeats the failing step, Ignore (5) goes on, anything else leaves.
// Error number 0 shows nothing and returns 0. Never throws. Passwords in the description show as "***".
int ReportaError(runtime::Session& session, const runtime::ErrorInfo& error, int buttons = BotonesError,
                 const QString& routine = {});

} // namespace ModGlobal
