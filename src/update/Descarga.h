#pragma once

#include <QString>
#include <QStringList>

namespace update {
class UpdateDriver;
}

// The update-file download. The FTP tool and the batch file it leaves are Windows programs: here the
// download folder and "Copiar.cmd" are prepared, and what would be started is reported in the log.
namespace update::descarga {

// "DOWNLOAD=SI;SERVER=..;USUARIO=..;PASSWORD=..;ARCHIVO=..;DIRWEB=..;DIRDESTINO=..;"
QString argumentosFTP(const QString& server, const QString& usuario, const QString& password,
                      const QString& archivo, const QString& dirWeb, const QString& dirDestino);
QString carpetaRemota(const QString& QueRuta);
// "Programa.exe" gives "Programa_exe_.old"; empty for a name without a dot.
QString nombreRespaldo(const QString& archivo);
// True when the second file's day is earlier than the first's; a missing second file counts as older.
bool EsArchivoMasNuevo(const QString& primero, const QString& segundo);
// Appends `dato` and CR LF to the file, or replaces its contents when `NoAgrega`.
void crearArchivo(const QString& ruta, const QString& dato, bool NoAgrega);
// The lines of "Copiar.cmd" for the files of `descargas` matching `QueArchivo`, installed under
// `programa` + `QueRuta`.
QStringList lineasCopiar(const QString& programa, const QString& descargas, const QString& QueArchivo,
                         const QString& QueRuta);

void ProcesoUpdate2024(UpdateDriver& run, const QString& QueArchivo, const QString& QueRuta);

} // namespace update::descarga
