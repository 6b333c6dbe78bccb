#pragma once

#include <QString>

#include <functional>

namespace platform {
class Settings;
}
namespace runtime {
class Session;
struct ModuleGlobals;
} // namespace runtime

namespace Sorvalt {

// Exit status when no connection could be opened at start.
constexpr int kExitSinConexion = 2;

// The family INI file ("qelvix.ini"): the setting [Family] IniFile, else that name in the program folder.
QString archivoIniFamilia(runtime::Session& session);
QString archivoIniFamilia(const platform::Settings& settings, const QString& programFolder);

// Opens the program's connection from the command line (or the connection dialog when it names no
// server), sets the default database and a 700 s command time-out, and gives an old configuration table
// its "ValorAux" column; `globals` (when given) gets "FlatToolbars" of this computer's section in the family
// INI file and the lookup class's settings. Returns false when the program was ended because nothing opened;
// the caller must return at once. `alAbrir` runs right after a successful open, before anything is read.
bool InicializaConexion(runtime::Session& session, const QString& lineaComando,
                        runtime::ModuleGlobals* globals = nullptr, const std::function<void()>& alAbrir = {});

// Whether the "ValorAux" check is due: an empty update key, or one before 17/05/2005 (a date comparison).
// A key that is not a date gives false (and `noEsFecha` true).
bool requiereValorAux(const QString& fechaUpdate, bool* noEsFecha = nullptr);

} // namespace Sorvalt
