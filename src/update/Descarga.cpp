/*
 * Prepares an update download without starting any Windows program. It builds the FTP tool's
 * argument string with the password shown as "***" and writes it to the log. It then writes
 * "Copiar.cmd" in the program's Descargas folder, with rename and copy lines for each downloaded
 * file that is newer than the installed one. ProcesoUpdate2024 drives the sequence: argumentosFTP
 * and carpetaRemota build the log line, lineasCopiar uses EsArchivoMasNuevo and nombreRespaldo to
 * choose the lines, and crearArchivo appends them one at a time.
 */
#include "update/Descarga.h"

#include "platform/Operator.h"
#include "platform/Text.h"
#include "platform/TextCodec.h"
#include "runtime/ConfigStore.h"
#include "runtime/Helpers.h"
#include "runtime/Session.h"
#include "update/FileTasks.h"
#include "update/UpdateDriver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace update::descarga {

namespace {
// The double quote wrapped around every path in the batch lines, so paths with spaces stay whole.
const QChar q = QLatin1Char('"');
}

QString argumentosFTP(const QString& server, const QString& usuario, const QString& password,
                      const QString& archivo, const QString& dirWeb, const QString& dirDestino)
{
    return QStringLiteral("DOWNLOAD=SI;SERVER=") + server + QStringLiteral(";USUARIO=") + usuario +
           QStringLiteral(";PASSWORD=") + password + QStringLiteral(";ARCHIVO=") + archivo +
           QStringLiteral(";DIRWEB=") + dirWeb + QStringLiteral(";DIRDESTINO=") + dirDestino +
           QLatin1Char(';');
}

// A blank QueRuta gives the base folder alone; otherwise it is appended after a slash, untrimmed.
QString carpetaRemota(const QString& QueRuta)
{
    QString r = QStringLiteral("Kest_Instaladores_Actualizaciones/Actualizaciones recientes");
    if (!QueRuta.trimmed().isEmpty())
        r += QLatin1Char('/') + QueRuta;
    return r;
}

QString nombreRespaldo(const QString& archivo)
{
    // Splits at the first dot, so "a.b.c" gives "a_b.c_.old".
    const int dot = archivo.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    return archivo.left(dot) + QLatin1Char('_') + archivo.mid(dot + 1) + QStringLiteral("_.old");
}

bool EsArchivoMasNuevo(const QString& primero, const QString& segundo)
{
    const QFileInfo a(primero);
    const QFileInfo b(segundo);
    if (!b.exists())
        return true;
    // Only the day is compared: a file changed later on the same day as the installed one does not
    // count as newer.
    return b.lastModified().date() < a.lastModified().date();
}

void crearArchivo(const QString& ruta, const QString& dato, bool NoAgrega)
{
    QFile f(ruta);
    // If the file cannot be opened, the line is dropped with no report.
    if (!f.open(NoAgrega ? QIODevice::WriteOnly | QIODevice::Truncate : QIODevice::Append))
        return;
    f.write(platform::toWindows1252(dato + QStringLiteral("\r\n")));
}

QStringList lineasCopiar(const QString& programa, const QString& descargas, const QString& QueArchivo,
                         const QString& QueRuta)
{
    // A lone slash or backslash means the program folder itself; any other subfolder gets a
    // trailing separator. For example, "/app/" with "Rep" and file "X.RPT" gives "/app/Rep/X.RPT".
    QString sub = QueRuta.trimmed();
    if (sub == QLatin1String("\\") || sub == QLatin1String("/"))
        sub.clear();
    if (!sub.isEmpty() && !sub.endsWith(QLatin1Char('/')) && !sub.endsWith(QLatin1Char('\\')))
        sub += QLatin1Char('/');
    const QDir d(descargas);
    QStringList lines;
    QString respaldo; // the last one computed, as the batch of the family does
    // QueArchivo is used as a name filter, so wildcards select several files, taken in name order.
    for (const QString& f : d.entryList({QueArchivo}, QDir::Files, QDir::Name)) {
        const QString instalado = programa + sub + f;
        const QString nuevo = d.filePath(f);
        // Newer files get a rename of the installed file to its backup name, followed by a forced
        // copy; other files only get a REM line that records them.
        if (EsArchivoMasNuevo(nuevo, instalado)) {
            if (f.contains(QLatin1Char('.')))
                respaldo = nombreRespaldo(f);
            lines << QStringLiteral("ren ") + q + instalado + q + QLatin1Char(' ') + q + respaldo + q;
            lines << QStringLiteral("copy ") + q + nuevo + q + QLatin1Char(' ') + q + instalado + q +
                         QStringLiteral(" /Y");
        } else {
            lines << QStringLiteral("REM IGUALES ") + q + instalado + q + QLatin1Char(' ') + respaldo + q;
        }
    }
    return lines;
}

void ProcesoUpdate2024(UpdateDriver& run, const QString& QueArchivo, const QString& QueRuta)
{
    runtime::Session& s = run.session();
    const QString programa = file_tasks::localFolder(s.programFolder);
    const QString descargas = programa + QStringLiteral("Descargas/");
    const QString herramienta = programa + QStringLiteral("bqftp.exe");
    // The download branch only runs when the tool file is readable; without it, files already in
    // Descargas are still processed below.
    if (ModGlobal::PuedeLeerArchivo(herramienta)) {
        if (!QFileInfo(descargas).isDir())
            QDir().mkpath(descargas);
        const QString server = ModGlobal::CfgBQ(s, QStringLiteral("FTP_SERVER"));
        if (server.trimmed().isEmpty()) {
            s.op().notice(QStringLiteral("Falta configurar la carpeta FTP (CFG FTP_SERVER)"),
                          platform::style::Information, QStringLiteral("Actualizador"), 10);
            // A missing server ends the whole task, so "Copiar.cmd" is not written either.
            return;
        }
        const QString args =
            argumentosFTP(server, ModGlobal::CfgBQ(s, QStringLiteral("FTP_USER")), QStringLiteral("***"),
                          QueArchivo, carpetaRemota(QueRuta), descargas);
        // The tool is a Windows program fetched from outside: it is never started here.
        run.appendLine(QStringLiteral("Descarga no aplicable en este sistema: ") + herramienta +
                       QLatin1Char(' ') + args);
    }
    // Without the Descargas folder there is nothing to copy from.
    if (!QFileInfo(descargas).isDir())
        return;
    const QString cmd = descargas + QStringLiteral("Copiar.cmd");
    // The old batch is removed first because crearArchivo appends, and otherwise lines from an
    // earlier run would remain.
    QFile::remove(cmd);
    for (const QString& line : lineasCopiar(programa, descargas, QueArchivo, QueRuta))
        crearArchivo(cmd, line, false);
    // The file exists only if at least one line was written, so an empty match logs nothing.
    if (ModGlobal::ExisteArchivo(cmd))
        run.appendLine(
            QStringLiteral("Copiar.cmd preparado y no ejecutado (no aplicable en este sistema): ") + cmd);
}

} // namespace update::descarga
