/*
 * Launches what a menu command names and opens Edge, addresses and documents for the running
 * session. MenuExes strips a "shell:" prefix and picks one route: an Edge command goes first to
 * the KestCore module and then to AbrirEdge, a path or a plain program name goes to arrancar, and
 * a loopback address on port 5055 is rewritten to the database server's host and opened. arrancar
 * refuses a parameter string holding a disallowed value before anything starts, and loops through
 * ReportaError while the operator answers Retry. Its `salir` flag tells MenuExes the operator
 * already answered, so the closing "not implemented" message is skipped.
 */
#include "runtime/Launcher.h"

#include "runtime/Helpers.h"
#include "runtime/KestCore.h"
#include "runtime/ReportaError.h"

#include <QFileInfo>
#include <QProcess>
#include <QWidget>

namespace ModGlobal {

namespace {

const QString kAtencion = QStringLiteral("Atencion");

bool empiezaPorMsedge(const QString& c)
{
    // Matches "msedge" alone or followed by a blank, in any case; "msedgex" does not match.
    return c.startsWith(QLatin1String("msedge "), Qt::CaseInsensitive) ||
           c.compare(QLatin1String("msedge"), Qt::CaseInsensitive) == 0;
}

// Starts `program` with the parameter string; Retry starts it again, Ignore and any other answer give 0.
int arrancar(runtime::Session& session, const QString& program, const CadenaParametros& cadena, bool& salir)
{
    // A non-empty result is the offending value; it is checked before any start, so no program is
    // ever run with it, and `salir` keeps MenuExes from adding a second message.
    const QString invalido = cadena.valorNoPermitido();
    if (!invalido.isEmpty()) {
        ReportaError(session,
                     {5,
                      QStringLiteral("El valor de ") + invalido +
                          QStringLiteral(" no puede contener \";\" ni una etiqueta \"@Nombre=\"."),
                      QStringLiteral("ModGlobal")},
                     platform::style::Critical, QStringLiteral("MenuExes"));
        salir = true;
        return 0;
    }
    // Each Retry builds a fresh request and tries the same program again.
    for (;;) {
        platform::LaunchRequest r;
        r.program = program;
        // The whole parameter string is passed as a single argument, so blanks or quotes inside it
        // are not split.
        r.arguments = QStringList{cadena.texto()};
        const platform::LaunchResult result = session.services.launcher.start(r);
        if (result.started)
            return 1;
        const int answer = ReportaError(
            session,
            {53, QStringLiteral("No se encontró el archivo: ") + program, QStringLiteral("ModGlobal")},
            BotonesError, QStringLiteral("MenuExes"));
        if (answer == platform::Retry)
            continue;
        // Ignore leaves `salir` false, so MenuExes then shows its "Opcion no Implementada"
        // message; Abort or any other answer returns without it.
        salir = answer != platform::Ignore;
        return 0;
    }
}

} // namespace

CadenaParametros CadenaDeSesion(runtime::Session& session, const QString& parametroAdicional)
{
    dbaccess::DB_Dll& db = session.gBaseDatos();
    return CadenaParametros{db.gServidor,           db.gDBName,
                            session.gNombreUsuario, session.gPasswordUsuario,
                            parametroAdicional,     session.gNombreUsuario,
                            session.gCaja};
}

void MenuExes(runtime::Session& session, QString& Comando, QString& ParametroAdicional, int& Resultado)
{
    // Everything up to and including the first blank is dropped: "X 123" becomes "123"; a value
    // without a blank is kept whole.
    const qsizetype blank = ParametroAdicional.indexOf(QLatin1Char(' '));
    if (blank >= 0)
        ParametroAdicional = ParametroAdicional.mid(blank + 1);

    // Only the program starts carry it; addresses and the browser are not checked.
    const CadenaParametros cadena = CadenaDeSesion(session, ParametroAdicional);

    QString corto = Comando.trimmed();
    if (corto.startsWith(QLatin1String("shell:"), Qt::CaseInsensitive))
        corto = corto.mid(6).trimmed();
    if (empiezaPorMsedge(corto)) {
        // KestCore gets the command first; Edge is started only when it returns false. On failure
        // Resultado is left as the caller set it.
        if (ModKestCore::AbrirModuloKestCore(session, corto, true) || AbrirEdge(session, corto)) {
            Resultado = 1;
            return;
        }
        session.op().message(QStringLiteral("No se pudo abrir Microsoft Edge.\r\n") + corto,
                             platform::style::Critical | platform::style::OkOnly, kAtencion, platform::OK);
        return;
    }

    bool salir = false;
    // A command holding a path names its program by that path (a Windows "\" or an absolute Linux path).
    const QString sinPrefijo = Comando.mid(6);
    if (Comando.contains(QLatin1Char('\\')) ||
        (sinPrefijo.startsWith(QLatin1Char('/')) && !Comando.contains(QLatin1String("://")))) {
        Resultado = arrancar(session, sinPrefijo, cadena, salir);
    } else if (Comando.contains(QLatin1String("http://localhost:5055/"), Qt::CaseInsensitive)) {
        QString url = Comando;
        url.remove(QLatin1String("shell:"), Qt::CaseInsensitive);
        QString host = session.gBaseDatos().gServidor;
        const qsizetype slash = host.indexOf(QLatin1Char('/'));
        if (slash >= 0)
            host = host.left(slash);
        const qsizetype back = host.indexOf(QLatin1Char('\\'));
        if (back >= 0)
            host = host.left(back);
        url.replace(QLatin1String("localhost"), host, Qt::CaseInsensitive);
        // The rewritten address is written back so the caller sees what was opened.
        Comando = url;
        AbrirURL(session, url);
        Resultado = 1;
    } else {
        // A command holding "SHELL" anywhere, in any case, loses its first six characters; any
        // other name is appended to the program folder as it stands.
        const QString nombre =
            Comando.contains(QLatin1String("SHELL"), Qt::CaseInsensitive) ? Comando.mid(6) : Comando;
        Resultado = arrancar(session, session.programFolder + nombre, cadena, salir);
    }
    // The operator already answered an error dialog, so no further message follows.
    if (salir)
        return;
    if (Resultado == 0)
        session.op().message(
            QStringLiteral("Opcion no Implementada!\rComuniquese con su proveedor de sistemas"),
            platform::style::Critical | platform::style::OkOnly, kAtencion, platform::OK);
}

QString ProgramaEdge(runtime::Session& session)
{
    return session.settings().text(QStringLiteral("Programs"), QStringLiteral("Edge"),
                                   QStringLiteral("microsoft-edge"));
}

QString RutaEdge(runtime::Session& session)
{
    // The three folders are tried in this order, and the first existing msedge.exe wins.
    for (const char* var : {"ProgramFiles", "ProgramFiles(x86)", "LocalAppData"}) {
        const QString path =
            session.env(QString::fromLatin1(var)) + QStringLiteral("/Microsoft/Edge/Application/msedge.exe");
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

bool AbrirEdge(runtime::Session& session, const QString& comando)
{
    const QString c = comando.trimmed();
    QStringList args;
    // Only "msedge <args>" is split, with quotes respected; a bare "msedge" starts Edge with no
    // arguments.
    if (c.startsWith(QLatin1String("msedge "), Qt::CaseInsensitive))
        args = QProcess::splitCommand(c.mid(7).trimmed());
    platform::LaunchRequest r;
    r.program = ProgramaEdge(session);
    r.arguments = args;
    // The configured program is tried first. Only when it fails to start is the installed
    // msedge.exe tried, with the same arguments.
    if (session.services.launcher.start(r).started)
        return true;
    const QString path = RutaEdge(session);
    if (path.isEmpty())
        return false;
    r.program = path;
    return session.services.launcher.start(r).started;
}

} // namespace ModGlobal

namespace PLD {

bool EjecutaYEspera(runtime::Session& session, const QString& Archivo, const QString&, int EstiloVentana)
{
    const QString target = Archivo.trimmed();
    const QFileInfo info(target);
    // Addresses, missing files and non-executable files are handed to openDocument, which is not
    // waited for.
    if (target.contains(QLatin1String("://")) || !info.isFile() || !info.isExecutable())
        return session.services.launcher.openDocument(target);
    platform::LaunchRequest r;
    r.program = target;
    r.wait = true;
    // Window styles 2 and 6 start the program minimized; any other value starts it normally.
    r.minimized = EstiloVentana == 2 || EstiloVentana == 6;
    return session.services.launcher.start(r).started;
}

void VentanaSiempreArriba(QWidget* Formulario)
{
    if (!Formulario)
        return;
    // Qt hides a visible window when its flags change, so it is shown again only if it was visible
    // before; a hidden window stays hidden.
    const bool visible = Formulario->isVisible();
    Formulario->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (visible)
        Formulario->show();
    Formulario->raise();
}

} // namespace PLD
