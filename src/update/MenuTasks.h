#pragma once

#include <QString>

namespace catalogues {
class UpdateRun;
}

// The update window's members that write menu rows and task grants.
namespace update::menu_tasks {

// A user-defined entry "D96nn" under the group "D96" ("Usuario"), granted to the users of the main program.
void AgregaMenuUsuario(catalogues::UpdateRun& run, const QString& Nombre, const QString& Proceso);
// Grants `Clave` to every row of TA_USUARIOS that does not hold it yet (under any program).
void AutorizarUsuarios(catalogues::UpdateRun& run, const QString& Clave);
// Grants the new keys matching the old ones a user holds, "D5099" to everyone, and fills empty ORDEN.
void CorrigeUsuarios(catalogues::UpdateRun& run);

} // namespace update::menu_tasks
