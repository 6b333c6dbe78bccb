#pragma once

#include "runtime/Session.h"

#include <QString>
#include <functional>
#include <optional>

namespace ModGlobal {

// Checks an application user against TA_USUARIOS. The user's name and administrator flags are set only when
// the check succeeds. The database's own login is accepted without a password only while the main
// connection is open under that login. `fallo` is set when the users table could not be read.
bool UsuarioValido(runtime::Session& session, const QString& Nombre, const QString& Clave,
                   bool* fallo = nullptr);

// Writes the access-log row of the signed-in user into Control_Acceso with the menu task of the program.
// Every failing step is skipped.
void RegistraIngresoTarea(runtime::Session& session, const QString& Formulario = {});

// BQERR.LOG in the program folder, or in TEMP when that cannot be written; kept in gArchivoLogLibreria.
void PreparaLogErrores(runtime::Session& session);

// The connection dialog as this procedure uses it: fills the request, false when closed without "Conectar".
using DialogoAcceso = std::function<bool(dbaccess::AccessRequest&)>;

// Connects and signs the user in from a parameter string, the command line or the family's INI file (the
// default user and password of that file are the settings [Family] DefaultUser / DefaultPassword). True when
// signed in; false when the program was ended (the exit seam was called). The tags are read as the start-up
// reads them (ValorParametro): only the "=" after a tag is dropped, a value keeps its own "=". The family's
// readers drop every "=" of a value; nothing here depends on that, since the one window that calls this
// procedure does so with the main connection already open, when no tag is read.
bool VerificaConexion(runtime::Session& session, bool UltimoValor, const QString& CadenaParametros,
                      QString& ConnString, int lCursor, const DialogoAcceso& dialogo,
                      const QString& lineaComando = {});

// Exit status when the sign-in ends the program.
constexpr int kFailedLoginExit = 4;

} // namespace ModGlobal
