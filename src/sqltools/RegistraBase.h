#pragma once

#include "dbaccess/ado/Errors.h"

#include <QString>

namespace runtime {
class Session;
}

namespace LBM_Common {

// The server field of a registered connection: the server, "#" for Oracle, then "/" address ":" when an
// address is given.
QString servidorRegistrado(const QString& Servidor, const QString& Direccion, bool Oracle);

// Appends one registered connection to "BASES.TXT" in the program folder, through the connection dialog's
// own line writer (encoded password, CR LF, a lone CR first when the last line is open).
ado::Status RegistraBase(runtime::Session& session, const QString& Nombre, const QString& Base,
                         const QString& Usuario, const QString& Password, const QString& Servidor,
                         const QString& Direccion, bool Oracle);

} // namespace LBM_Common
