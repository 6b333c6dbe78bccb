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
constexpr int kExitNoConnection = 2;
// Exit status when the database was written by an earlier build and could not be brought up to this one's
// stored forms at the open (the same as a run stopped on an error): nothing was written, the next start
// tries again.
constexpr int kExitNotUpgraded = 5;
// The exit status of a failed open: kExitNotUpgraded when the connection's errors say so.
int openFailureStatus(runtime::Session& session);

// The family INI file ("qelvix.ini"): the setting [Family] IniFile, else that name in the program folder.
QString familyIniFile(runtime::Session& session);
QString familyIniFile(const platform::Settings& settings, const QString& programFolder);

// Opens the program's connection from the command line (or the connection dialog when it names no
// server), sets the default database and a 700 s command time-out, and gives an old configuration table
// its "ValorAux" column; `globals` (when given) gets "FlatToolbars" of this computer's section in the family
// INI file and the lookup class's settings. Returns false when the program was ended because nothing opened;
// the caller must return at once. `onOpen` runs right after a successful open, before anything is read or
// written; when it gives false nothing more is done and false is returned (the program is not ended here).
// `beforeOpen` runs once the login data are known, before the open; false ends the same way.
bool InicializaConexion(runtime::Session& session, const QString& commandLine,
                        runtime::ModuleGlobals* globals = nullptr, const std::function<bool()>& onOpen = {},
                        const std::function<bool()>& beforeOpen = {});

// Whether the "ValorAux" check is due: an empty update key, or one before 17/05/2005 (a date comparison).
// A key that is not a date gives false (and `notADate` true).
bool needsValorAux(const QString& fechaUpdate, bool* notADate = nullptr);

} // namespace Sorvalt
