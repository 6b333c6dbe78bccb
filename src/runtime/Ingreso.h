#pragma once

#include "runtime/Session.h"

#include <QString>
#include <functional>
#include <optional>

namespace ModGlobal {

// The value of a tag of a parameter string ("@Caja"): the whole tag, any case, then the text up to the next
// ";" (or the end), every "=" removed and blanks trimmed. nullopt when the tag is missing.
std::optional<QString> LeeTag(const QString& cadena, const QString& tag);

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
// signed in; false when the program was ended (the exit seam was called).
bool VerificaConexion(runtime::Session& session, bool UltimoValor, const QString& CadenaParametros,
                      QString& ConnString, int lCursor, const DialogoAcceso& dialogo,
                      const QString& lineaComando = {});

// Exit status when the sign-in ends the program.
constexpr int kSalidaIngresoFallido = 4;

} // namespace ModGlobal
