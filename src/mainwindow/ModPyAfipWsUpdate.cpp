#include "mainwindow/ModPyAfipWsUpdate.h"

#include "platform/Ini.h"
#include "platform/Paths.h"
#include "platform/Text.h"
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

using platform::text::kCrLf;
const QString kNextTime = QStringLiteral("Se volvera a intentar la proxima vez que ingrese al sistema.");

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

void aviso(runtime::Session& session, const QString& text)
{
    session.op().message(text, platform::style::Exclamation, kTitle, platform::OK);
}

// A Windows installer cannot run on this system; an installation may name a native one instead.
bool isRunnable(const QString& path)
{
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return true;
#else
    return !path.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive);
#endif
}

} // namespace

int buildFromVersion(const QString& displayVersion)
{
    const qsizetype p = displayVersion.indexOf(QLatin1String("-bq"), 0, Qt::CaseInsensitive);
    if (p < 0)
        return 0;
    static const QRegularExpression number(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)"));
    const QRegularExpressionMatch m = number.match(displayVersion.mid(p + 3));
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
    const QString text = file.read(section, key, session.settings().text(section, key, QString()));
    return buildFromVersion(text);
}

void VerificarComponentesFE(runtime::Session& session)
{
    if (ModGlobal::Cfg(session, QStringLiteral("WSFE_URL")).trimmed().isEmpty())
        return;
    if (VersionInstaladaFE(session) > 5)
        return;
    const QString folder = platform::withTrailingSeparator(session.programFolder);
    const QString installer = session.settings().text(QStringLiteral("ElectronicInvoicing"),
                                                      QStringLiteral("Installer"), kInstaller);
    const QString source = folder + installer;
    if (!QFileInfo::exists(source))
        return;

    const int answer = session.op().message(
        QStringLiteral("Esta PC necesita actualizar los componentes de factura electronica (RG 5616).") +
            kCrLf + kCrLf +
            QStringLiteral("Se instalaran ahora. Windows puede pedir permiso de administrador.") + kCrLf +
            QStringLiteral("Desea instalarlos ahora?"),
        platform::style::YesNo | platform::style::Question, kTitle, platform::No);
    if (answer != platform::Yes)
        return;

    if (!isRunnable(source)) {
        aviso(session, QStringLiteral("No se pudo ejecutar ") + source +
                           QStringLiteral(" (el instalador no corresponde a este sistema).") + kCrLf +
                           kNextTime);
        return;
    }

    // A copy in the temporary folder, so the program folder's file is not held open; a failed copy runs
    // the original. The copy is started, so it goes only where no other user can replace it: the user's
    // own folder of a shared temporary folder, written without following a link.
    QString runPath = source;
    if (const QString folder = platform::privateErrorFolder(session.services.identity.tempFolder());
        !folder.isEmpty()) {
        const QString target = platform::withTrailingSeparator(folder) + installer;
        QFile in(source);
        if (in.open(QIODevice::ReadOnly) &&
            platform::writeOwnerOnlyFile(target, in.readAll(), nullptr, S_IRWXU))
            runPath = target;
    }

    platform::LaunchRequest req;
    req.program = runPath;
    req.arguments = {QStringLiteral("/SILENT"), QStringLiteral("/NORESTART")};
    req.wait = true;
    platform::LaunchResult r;
    {
        BusyCursor busy;
        r = session.services.launcher.start(req);
    }
    if (!r.started) {
        aviso(session, QStringLiteral("No se pudo ejecutar ") + runPath + QStringLiteral(" (error ") +
                           (r.error.isEmpty() ? QStringLiteral("?") : r.error) + QStringLiteral(").") +
                           kCrLf + kNextTime);
        return;
    }
    if (VersionInstaladaFE(session) > 5)
        return;
    aviso(session,
          QStringLiteral("La instalacion de los componentes de factura electronica no se completo (codigo ") +
              QString::number(r.exitCode) + QStringLiteral(").") + kCrLf + kNextTime);
}

} // namespace ModPyAfipWsUpdate
