#pragma once

#include <QString>

namespace update {
class UpdateDriver;
}

namespace update::auditoria {

// Copies the two audit templates of the program folder for database `Nombre`, with every
// "NOMBRE_BASE" (any case) replaced by it. False after showing "Error: ...".
bool ProcesarArchivos(UpdateDriver& run, const QString& Nombre);

} // namespace update::auditoria
