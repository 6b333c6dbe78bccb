#pragma once

#include <QString>

namespace update {
class UpdateDriver;
}

// Postal codes and the product catalogue tables.
namespace update::data_tasks {

// Loads "CodigosPostales.sql" of the program folder into ta_codigospostales; codes already there stay.
void InsertaCP(UpdateDriver& run);
// Creates each missing catalogue table from its script beside the program, with log lines.
void VerificaTablasCatalogos(UpdateDriver& run);
// True when a user table of that name exists; false also when the test fails.
bool ExisteTablaSQL(UpdateDriver& run, const QString& table);
void CrearTablaDesdeScript(UpdateDriver& run, const QString& table, const QString& script);

} // namespace update::data_tasks
