#pragma once

#include <QString>

namespace catalogues {
class UpdateRun;
}

// One-off tasks of the update window that single steps call.
namespace update::one_off_tasks {

// Appends a mask for the table to "CONSULTAS.BRQ" in the program folder unless a line mentions it already.
void AgregaConsulta(catalogues::UpdateRun& run, const QString& TablaConsulta, const QString& TituloConsulta);
// Every deferred bank account of a chequebook gets its bank account as main account.
void CorrigeCuentaPrincipal(catalogues::UpdateRun& run);

} // namespace update::one_off_tasks
