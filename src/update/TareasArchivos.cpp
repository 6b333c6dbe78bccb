/*
 * File and folder tasks of the update run. They keep a set of BMP images present in the update,
 * program and system folders, and make _SINQR copies of report forms. They also create the web
 * image folders, offer an installer once per computer, and tell whether the company logo is
 * missing. Every folder taken from settings or the database passes through carpetaLocal, which
 * gives an empty string for an unusable folder and otherwise a path ending in a separator, so file
 * names are appended directly. Copy and mkdir failures go to reintentar, whose fin flag, once set,
 * ends the whole task rather than just the current file.
 */
#include "update/TareasArchivos.h"

#include "dbaccess/DB_Dll.h"
#include "platform/Operator.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "runtime/ConfigStore.h"
#include "runtime/Helpers.h"
#include "runtime/Session.h"
#include "update/TareasDatos.h"
#include "update/UpdateDriver.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace update::tareas_archivos {

namespace {

// Trimmed and compared without case: " si " and "Si" count, while "SIN" and an empty value do not.
bool esSI(const QString& v)
{
    return v.trimmed().compare(QLatin1String("SI"), Qt::CaseInsensitive) == 0;
}

// True only when every name of the set exists in the folder. The folder must already end in a
// separator, as carpetaLocal returns it, because names are appended without one.
bool tieneConjunto(const QString& carpeta)
{
    if (carpeta.isEmpty())
        return false;
    for (const QString& nombre : conjuntoBMP())
        if (!ModGlobal::ExisteArchivo(carpeta + nombre))
            return false;
    return true;
}

// The shared error dialog's three answers: true to try again, false to go on; `fin` set to end the task.
bool reintentar(UpdateDriver& run, long numero, const QString& texto, const QString& rutina, bool& fin)
{
    platform::ErrorRequest r;
    r.number = numero;
    r.description = texto;
    r.routine = rutina;
    r.automaticAnswer = platform::Ignore;
    const int answer = run.session().op().errorDialog(r);
    // Retry leaves fin untouched, Ignore clears it and any other answer sets it.
    if (answer == platform::Retry)
        return true;
    fin = answer != platform::Ignore;
    return false;
}

// Copies each .RPT file of the folder, in name order, to a name with _SINQR before the extension:
// FACTURA.rpt becomes FACTURA_SINQR.RPT. Names already containing SINQR are skipped, so copies are
// not copied again. An existing copy is kept, so a rerun only fills in missing copies.
void procesaCarpeta(UpdateDriver& run, const QString& carpeta, bool& fin)
{
    const QString dir = carpetaLocal(carpeta);
    if (dir.isEmpty())
        return;
    const QDir d(dir);
    const QStringList forms = d.entryList(QDir::Files, QDir::Name);
    static const QRegularExpression rpt(QStringLiteral("\\.RPT"), QRegularExpression::CaseInsensitiveOption);
    for (const QString& nombre : forms) {
        if (!nombre.endsWith(QLatin1String(".RPT"), Qt::CaseInsensitive) ||
            nombre.contains(QLatin1String("SINQR"), Qt::CaseInsensitive))
            continue;
        const QString origen = d.filePath(nombre);
        const QString copia = QString(origen).replace(rpt, QStringLiteral("_SINQR.RPT"));
        if (ModGlobal::ExisteArchivo(copia))
            continue;
        // Each failed copy asks the operator. The loop ends on success or on any answer but Retry;
        // fin then decides whether the remaining files are still processed.
        while (!ModGlobal::CopiarArchivo(origen, copia)) {
            if (!reintentar(run, 75,
                            QStringLiteral("No se pudo copiar ") + origen + QStringLiteral(" en ") + copia,
                            QStringLiteral("RenombraRPTs"), fin))
                break;
        }
        if (fin)
            return;
    }
}

} // namespace

const QStringList& conjuntoBMP()
{
    static const QStringList names = {QStringLiteral("ABM2021.BMP"),     QStringLiteral("ABM2021B.BMP"),
                                      QStringLiteral("ABM2021I.BMP"),    QStringLiteral("ABM2021M.BMP"),
                                      QStringLiteral("ABM2021V.BMP"),    QStringLiteral("Menu.BMP"),
                                      QStringLiteral("MENUB.BMP"),       QStringLiteral("MENUI.BMP"),
                                      QStringLiteral("MENUM.BMP"),       QStringLiteral("MENUP.BMP"),
                                      QStringLiteral("MENUV.BMP"),       QStringLiteral("MVASIENTOS.BMP"),
                                      QStringLiteral("MVASIENTOSB.BMP"), QStringLiteral("MVASIENTOSI.BMP"),
                                      QStringLiteral("MVASIENTOSM.BMP"), QStringLiteral("MVASIENTOSV.BMP"),
                                      QStringLiteral("Reporte.BMP"),     QStringLiteral("REPORTEB.BMP"),
                                      QStringLiteral("REPORTEI.BMP"),    QStringLiteral("REPORTEM.BMP"),
                                      QStringLiteral("REPORTEV.BMP")};
    return names;
}

// Examples: off Windows, C:\KEST gives an empty string and \\srv\forms gives //srv/forms/; on
// Windows, C:\KEST gives C:\KEST/. A blank or whitespace-only folder gives an empty string on
// every platform.
QString carpetaLocal(const QString& folder)
{
    QString f = folder.trimmed();
    if (f.isEmpty())
        return {};
#ifndef Q_OS_WIN
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (drive.match(f).hasMatch())
        return {};
    f.replace(QLatin1Char('\\'), QLatin1Char('/'));
#endif
    if (!f.endsWith(QLatin1Char('/')) && !f.endsWith(QLatin1Char('\\')))
        f += QLatin1Char('/');
    return f;
}

// The flag is kept per computer, under the computer name followed by a fixed suffix, so each
// station is asked until it answers Yes. Any other answer writes nothing, and the question comes
// back on a later call. On Yes, the installer is started and SI is written without looking at any
// result of EjecutarComando.
void VerificaToolseFac(UpdateDriver& run)
{
    runtime::Session& s = run.session();
    const QString instalador = run.scriptPath(QStringLiteral("PyAfipWsKEST-x86.exe"));
    const QString clave = s.services.identity.computerName().trimmed() + QStringLiteral("_PYAFIP_INSTALADO");
    // Without the installer there is nothing to offer: the statistics database is not even read.
    if (!ModGlobal::ExisteArchivo(instalador) || esSI(ModGlobal::CfgBQ(s, clave)))
        return;
    const QString texto = QStringLiteral(
        "Es necesario instalar herramientas adicionales para actualizar a la version 12\r\n\r\n"
        "-Por favor, seleccione SI para completar la actualizacion, elija siempre Siguiente hasta "
        "completar la instalacion \r\n\r\nSi desea hacerlo en otro momento, presione NO\r\n"
        "el sistema le recordar\u00e1 en el proximo ingreso");
    if (s.op().message(texto, platform::style::YesNo | platform::style::Information, QStringLiteral("Aviso"),
                       platform::No) != platform::Yes)
        return;
    ModGlobal::EjecutarComando(s, instalador, false);
    ModGlobal::GrabaCfgBQ(s, clave, QStringLiteral("SI"), QString(), false, QStringLiteral("DATOS"), true);
}

// True only when TA_LOGOS exists, its read succeeds, it has no LOGOEMPRESA row, and
// NoVolverAPreguntarLogoEmpresa is not SI.
bool FaltaLogo(UpdateDriver& run)
{
    // A database without the logo table cannot store one: nothing to ask.
    if (!tareas_datos::ExisteTablaSQL(run, QStringLiteral("TA_LOGOS")))
        return false;
    ado::Recordset rs;
    run.db().AbrirRecordset(QStringLiteral("SELECT * FROM TA_LOGOS WHERE IDLOGO = 'LOGOEMPRESA'"), rs,
                            nullptr, 2, 3);
    // A read that failed tells nothing about the logo: no question.
    if (rs.State() != ado::adStateOpen)
        return false;
    const bool hayLogo = !rs.Eof();
    run.db().CierraRecordset(rs);
    if (hayLogo)
        return false;
    return !esSI(ModGlobal::Cfg(run.session(), QStringLiteral("NoVolverAPreguntarLogoEmpresa")));
}

// The source is the first of the update folder and the program folder that holds the whole set,
// with the update folder preferred. The other folder and every system folder become destinations.
// Only files a destination lacks are copied, so existing images are never overwritten, and each
// copy's result is not checked. When neither folder has the full set, nothing is copied.
void VerificaBMP(UpdateDriver& run, const CarpetasBMP& carpetas)
{
    const QString actualizacion = carpetaLocal(carpetas.actualizacion);
    const QString programa = carpetaLocal(run.session().programFolder);
    QString origen;
    QStringList destinos;
    if (tieneConjunto(actualizacion)) {
        origen = actualizacion;
        destinos << programa;
    } else if (tieneConjunto(programa)) {
        origen = programa;
        destinos << actualizacion;
    } else {
        return;
    }
    for (const QString& sistema : carpetas.sistema)
        destinos << carpetaLocal(sistema);
    for (const QString& destino : std::as_const(destinos)) {
        if (destino.isEmpty() || !QFileInfo(destino).isDir())
            continue; // a copy into a missing folder is skipped
        for (const QString& nombre : conjuntoBMP())
            if (!ModGlobal::ExisteArchivo(destino + nombre))
                ModGlobal::CopiarArchivo(origen + nombre, destino + nombre);
    }
}

// Only business units whose usaefc reads 1 or true, in any case, and that have a ruta_reporte are
// processed, followed by the RUTA_FORMULARIOS_EFACTURA folder. A fin set by a dialog answer stops
// the unit loop and also skips that folder.
void RenombraRPTs(UpdateDriver& run)
{
    ado::Recordset rs;
    run.db().AbrirRecordset(QStringLiteral("SELECT * FROM V_TA_UNIDADNEGOCIO "), rs, nullptr, 0, 1);
    if (rs.State() != ado::adStateOpen || rs.Eof())
        return;
    bool fin = false;
    while (!rs.Eof() && !fin) {
        const QString usa = platform::text::nullSafe(rs.value(QStringLiteral("usaefc"))).trimmed();
        const QString ruta = platform::text::nullSafe(rs.value(QStringLiteral("ruta_reporte"))).trimmed();
        if ((usa == QLatin1String("1") || usa.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) &&
            !ruta.isEmpty())
            procesaCarpeta(run, ruta, fin);
        rs.MoveNext();
    }
    run.db().CierraRecordset(rs);
    if (fin)
        return;
    const QString efactura =
        ModGlobal::Cfg(run.session(), QStringLiteral("RUTA_FORMULARIOS_EFACTURA")).trimmed();
    if (!efactura.isEmpty())
        procesaCarpeta(run, efactura, fin);
}

// IMAGENES comes first in the list because QDir::mkdir makes only the last level of a path, so the
// subfolders need it to exist already.
void CrearCarpetaImagenesWeb(UpdateDriver& run)
{
    const QString base = carpetaLocal(run.session().programFolder);
    static const char* const carpetas[] = {"IMAGENES", "IMAGENES/ImagenesWeb", "IMAGENES/ImagenesWeb1",
                                           "IMAGENES/ImagenesWeb2", "IMAGENES/ImagenesWeb3"};
    bool fin = false;
    for (const char* c : carpetas) {
        const QString path = base + QLatin1String(c);
        // A folder that already exists is not created again and raises no dialog; only a failed
        // mkdir asks the operator.
        while (!QFileInfo(path).isDir() && !QDir().mkdir(path)) {
            if (!reintentar(run, 76, QStringLiteral("No se pudo crear la carpeta ") + path,
                            QStringLiteral("Crear Carpeta ImagenesWeb"), fin))
                break;
        }
        if (fin)
            return;
    }
}

} // namespace update::tareas_archivos
