/*
 * Handles the file work of an update: bitmaps, report forms, the e-invoice tool installer, the
 * company logo check and the image folders. localFolder turns each configured folder into a path
 * with a trailing separator, or an empty string the other functions skip. Off Windows it rejects
 * drive-letter paths and turns backslashes into slashes. retry wraps the shared error dialog. Its
 * stop flag is passed down through addNoQrCopies and the folder loop, so one "end" answer ends the
 * whole task, including later folders.
 */
#include "update/FileTasks.h"

#include "dbaccess/DB_Dll.h"
#include "platform/Operator.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "runtime/ConfigStore.h"
#include "runtime/Helpers.h"
#include "runtime/Session.h"
#include "update/DataTasks.h"
#include "update/UpdateDriver.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace update::file_tasks {

namespace {

bool isYes(const QString& v)
{
    // Trimmed and case-insensitive, so " si " counts as yes.
    return v.trimmed().compare(QLatin1String("SI"), Qt::CaseInsensitive) == 0;
}

bool hasBitmapSet(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    // The set counts as present only if every name exists; one missing file makes the folder
    // unusable as a source.
    for (const QString& name : bitmapSet())
        if (!ModGlobal::ExisteArchivo(folder + name))
            return false;
    return true;
}

// The shared error dialog's three answers: true to try again, false to go on; `fin` set to end the task.
bool retry(UpdateDriver& run, long number, const QString& text, const QString& routine, bool& stop)
{
    platform::ErrorRequest r;
    r.number = number;
    r.description = text;
    r.routine = routine;
    // Ignore is the answer used when no one is asked.
    r.automaticAnswer = platform::Ignore;
    const int answer = run.session().op().errorDialog(r);
    if (answer == platform::Retry)
        return true;
    // An answer other than Retry or Ignore sets the stop flag.
    stop = answer != platform::Ignore;
    return false;
}

void addNoQrCopies(UpdateDriver& run, const QString& folder, bool& stop)
{
    const QString dir = localFolder(folder);
    if (dir.isEmpty())
        return;
    const QDir d(dir);
    const QStringList forms = d.entryList(QDir::Files, QDir::Name);
    static const QRegularExpression rpt(QStringLiteral("\\.RPT"), QRegularExpression::CaseInsensitiveOption);
    for (const QString& name : forms) {
        // Only ".RPT" files are copied, and names already containing "SINQR" are skipped, so
        // copies are never copied again.
        if (!name.endsWith(QLatin1String(".RPT"), Qt::CaseInsensitive) ||
            name.contains(QLatin1String("SINQR"), Qt::CaseInsensitive))
            continue;
        const QString source = d.filePath(name);
        // Every ".RPT" in the path is replaced, in any case, so "Factura.rpt" becomes
        // "Factura_SINQR.RPT".
        const QString copy = QString(source).replace(rpt, QStringLiteral("_SINQR.RPT"));
        // An existing copy is kept, so a second run does not overwrite edited copies.
        if (ModGlobal::ExisteArchivo(copy))
            continue;
        // Tries again for as long as the user answers Retry; any other answer moves on or ends the
        // task.
        while (!ModGlobal::CopiarArchivo(source, copy)) {
            if (!retry(run, 75, QStringLiteral("No se pudo copiar ") + source + QStringLiteral(" en ") + copy,
                       QStringLiteral("RenombraRPTs"), stop))
                break;
        }
        if (stop)
            return;
    }
}

} // namespace

const QStringList& bitmapSet()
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

QString localFolder(const QString& folder)
{
    QString f = folder.trimmed();
    if (f.isEmpty())
        return {};
#ifndef Q_OS_WIN
    // Off Windows, a path starting with a drive letter cannot be reached, so it gives an empty
    // string. For example, "C:\Forms" gives "" while "datos\rep" gives "datos/rep/".
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (drive.match(f).hasMatch())
        return {};
    f.replace(QLatin1Char('\\'), QLatin1Char('/'));
#endif
    if (!f.endsWith(QLatin1Char('/')) && !f.endsWith(QLatin1Char('\\')))
        f += QLatin1Char('/');
    return f;
}

void VerificaToolseFac(UpdateDriver& run)
{
    runtime::Session& s = run.session();
    const QString installer = run.scriptPath(QStringLiteral("PyAfipWsKEST-x86.exe"));
    // The "installed" flag is kept per computer name, so each computer is asked separately.
    const QString key = s.services.identity.computerName().trimmed() + QStringLiteral("_PYAFIP_INSTALADO");
    // Without the installer there is nothing to offer: the statistics database is not even read.
    if (!ModGlobal::ExisteArchivo(installer) || isYes(ModGlobal::CfgBQ(s, key)))
        return;
    const QString text = QStringLiteral(
        "Es necesario instalar herramientas adicionales para actualizar a la version 12\r\n\r\n"
        "-Por favor, seleccione SI para completar la actualizacion, elija siempre Siguiente hasta "
        "completar la instalacion \r\n\r\nSi desea hacerlo en otro momento, presione NO\r\n"
        "el sistema le recordar\u00e1 en el proximo ingreso");
    // The default answer is No. Declining stores nothing, so the question returns at the next run.
    if (s.op().message(text, platform::style::YesNo | platform::style::Information, QStringLiteral("Aviso"),
                       platform::No) != platform::Yes)
        return;
    ModGlobal::EjecutarComando(s, installer, false);
    // The flag is written after the installer is started, so the question is not asked again on
    // this computer.
    ModGlobal::GrabaCfgBQ(s, key, QStringLiteral("SI"), QString(), false, QStringLiteral("DATOS"), true);
}

bool logoMissing(UpdateDriver& run)
{
    // A database without the logo table cannot store one: nothing to ask.
    if (!data_tasks::ExisteTablaSQL(run, QStringLiteral("TA_LOGOS")))
        return false;
    ado::Recordset rs;
    // Looks for the company logo row by its fixed id.
    run.db().AbrirRecordset(QStringLiteral("SELECT * FROM TA_LOGOS WHERE IDLOGO = 'LOGOEMPRESA'"), rs,
                            nullptr, 2, 3);
    // A read that failed tells nothing about the logo: no question.
    if (rs.State() != ado::adStateOpen)
        return false;
    const bool hasLogo = !rs.Eof();
    run.db().CierraRecordset(rs);
    if (hasLogo)
        return false;
    // Reports a missing logo only while the user has not chosen to stop being asked.
    return !isYes(ModGlobal::Cfg(run.session(), QStringLiteral("NoVolverAPreguntarLogoEmpresa")));
}

void VerificaBMP(UpdateDriver& run, const BitmapFolders& folders)
{
    const QString updateFolder = localFolder(folders.updateFolder);
    const QString programFolder = localFolder(run.session().programFolder);
    QString source;
    QStringList targets;
    // The update folder is preferred as the source when it holds the full set. Otherwise the
    // program folder serves and the copy runs the other way, into the update folder. With neither
    // complete, nothing is copied.
    if (hasBitmapSet(updateFolder)) {
        source = updateFolder;
        targets << programFolder;
    } else if (hasBitmapSet(programFolder)) {
        source = programFolder;
        targets << updateFolder;
    } else {
        return;
    }
    // Every system folder is also a target. Entries that localFolder empties are skipped in the
    // loop below.
    for (const QString& systemFolder : folders.systemFolders)
        targets << localFolder(systemFolder);
    for (const QString& target : std::as_const(targets)) {
        if (target.isEmpty() || !QFileInfo(target).isDir())
            continue; // a copy into a missing folder is skipped
        for (const QString& name : bitmapSet())
            if (!ModGlobal::ExisteArchivo(target + name))
                ModGlobal::CopiarArchivo(source + name, target + name);
    }
}

void RenombraRPTs(UpdateDriver& run)
{
    ado::Recordset rs;
    // Each business unit may name its own report folder; no units, or a failed read, end the task.
    run.db().AbrirRecordset(QStringLiteral("SELECT * FROM V_TA_UNIDADNEGOCIO "), rs, nullptr, 0, 1);
    if (rs.State() != ado::adStateOpen || rs.Eof())
        return;
    bool stop = false;
    while (!rs.Eof() && !stop) {
        const QString usesEInvoice = platform::text::nullSafe(rs.value(QStringLiteral("usaefc"))).trimmed();
        const QString reportFolder =
            platform::text::nullSafe(rs.value(QStringLiteral("ruta_reporte"))).trimmed();
        // The usaefc bit may come back as "1" or "true", depending on how the value is turned into
        // text.
        if ((usesEInvoice == QLatin1String("1") ||
             usesEInvoice.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) &&
            !reportFolder.isEmpty())
            addNoQrCopies(run, reportFolder, stop);
        rs.MoveNext();
    }
    run.db().CierraRecordset(rs);
    // A stop answer for a unit folder also skips the configured e-invoice folder.
    if (stop)
        return;
    const QString eInvoiceFolder =
        ModGlobal::Cfg(run.session(), QStringLiteral("RUTA_FORMULARIOS_EFACTURA")).trimmed();
    if (!eInvoiceFolder.isEmpty())
        addNoQrCopies(run, eInvoiceFolder, stop);
}

void CrearCarpetaImagenesWeb(UpdateDriver& run)
{
    const QString base = localFolder(run.session().programFolder);
    // Parents come before their subfolders because mkdir creates only one level; a subfolder
    // listed first would fail.
    static const char* const folders[] = {"IMAGENES", "IMAGENES/ImagenesWeb", "IMAGENES/ImagenesWeb1",
                                          "IMAGENES/ImagenesWeb2", "IMAGENES/ImagenesWeb3"};
    bool stop = false;
    for (const char* c : folders) {
        const QString path = base + QLatin1String(c);
        // An existing folder is accepted without trying to create it; on failure the user chooses
        // between retrying, going on or ending the task.
        while (!QFileInfo(path).isDir() && !QDir().mkdir(path)) {
            if (!retry(run, 76, QStringLiteral("No se pudo crear la carpeta ") + path,
                       QStringLiteral("Crear Carpeta ImagenesWeb"), stop))
                break;
        }
        if (stop)
            return;
    }
}

} // namespace update::file_tasks
