#include "mainwindow/ModPyAfipWsUpdate.h"

#include "platform/Ini.h"
#include "platform/Paths.h"
#include "runtime/ConfigStore.h"
#include "runtime/Session.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

namespace ModPyAfipWsUpdate {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kOtraVez = QStringLiteral("Se volvera a intentar la proxima vez que ingrese al sistema.");

// Hourglass while the installer runs, restored on every way out.
class BusyCursor {
public:
    BusyCursor()
    {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            QApplication::setOverrideCursor(Qt::WaitCursor), active_ = true;
    }
    ~BusyCursor()
    {
        if (active_)
            QApplication::restoreOverrideCursor();
    }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    bool active_ = false;
};

void aviso(runtime::Session& session, const QString& texto)
{
    session.op().message(texto, platform::style::Exclamation, kTitulo, platform::OK);
}

// A Windows installer cannot run on this system; an installation may name a native one instead.
bool sePuedeEjecutar(const QString& path)
{
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return true;
#else
    return !path.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive);
#endif
}

} // namespace

int buildDesdeVersion(const QString& displayVersion)
{
    const qsizetype p = displayVersion.indexOf(QLatin1String("-bq"), 0, Qt::CaseInsensitive);
    if (p < 0)
        return 0;
    static const QRegularExpression numero(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)"));
    const QRegularExpressionMatch m = numero.match(displayVersion.mid(p + 3));
    if (!m.hasMatch())
        return 0;
    const double v = m.captured(0).trimmed().toDouble();
    // Halves go to the even neighbour.
    return int(std::nearbyint(v));
}

int VersionInstaladaFE(runtime::Session& session)
{
    // Read from the file each time: the installer writes it while the program runs.
    const QString section = QStringLiteral("ElectronicInvoicing");
    const QString key = QStringLiteral("DisplayVersion");
    const platform::IniFile file(session.settings().filePath());
    const QString texto = file.read(section, key, session.settings().text(section, key, QString()));
    return buildDesdeVersion(texto);
}

void VerificarComponentesFE(runtime::Session& session)
{
    if (ModGlobal::Cfg(session, QStringLiteral("WSFE_URL")).trimmed().isEmpty())
        return;
    if (VersionInstaladaFE(session) > 5)
        return;
    const QString carpeta = platform::withTrailingSeparator(session.programFolder);
    const QString instalador = session.settings().text(QStringLiteral("ElectronicInvoicing"),
                                                       QStringLiteral("Installer"), kInstalador);
    const QString origen = carpeta + instalador;
    if (!QFileInfo::exists(origen))
        return;

    const int respuesta = session.op().message(
        QStringLiteral("Esta PC necesita actualizar los componentes de factura electronica (RG 5616).") +
            kCrLf + kCrLf +
            QStringLiteral("Se instalaran ahora. Windows puede pedir permiso de administrador.") + kCrLf +
            QStringLiteral("Desea instalarlos ahora?"),
        platform::style::YesNo | platform::style::Question, kTitulo, platform::No);
    if (respuesta != platform::Yes)
        return;

    if (!sePuedeEjecutar(origen)) {
        aviso(session, QStringLiteral("No se pudo ejecutar ") + origen +
                           QStringLiteral(" (el instalador no corresponde a este sistema).") + kCrLf +
                           kOtraVez);
        return;
    }

    // A copy in the temporary folder, so the program folder's file is not held open; a failed copy runs
    // the original.
    const QString destino =
        platform::withTrailingSeparator(session.services.identity.tempFolder()) + instalador;
    QFile::remove(destino);
    const QString ejecutar = QFile::copy(origen, destino) ? destino : origen;
    if (ejecutar == destino)
        QFile::setPermissions(destino, QFile(origen).permissions());

    platform::LaunchRequest req;
    req.program = ejecutar;
    req.arguments = {QStringLiteral("/SILENT"), QStringLiteral("/NORESTART")};
    req.wait = true;
    platform::LaunchResult r;
    {
        BusyCursor busy;
        r = session.services.launcher.start(req);
    }
    if (!r.started) {
        aviso(session, QStringLiteral("No se pudo ejecutar ") + ejecutar + QStringLiteral(" (error ") +
                           (r.error.isEmpty() ? QStringLiteral("?") : r.error) + QStringLiteral(").") +
                           kCrLf + kOtraVez);
        return;
    }
    if (VersionInstaladaFE(session) > 5)
        return;
    aviso(session,
          QStringLiteral("La instalacion de los componentes de factura electronica no se completo (codigo ") +
              QString::number(r.exitCode) + QStringLiteral(").") + kCrLf + kOtraVez);
}

} // namespace ModPyAfipWsUpdate
