/*
 * Opens a hosted web module in an Edge app window from a launch command. AbrirModuloKestCore takes
 * the "--app=" address, splits it into a base and a module path, and gathers the open connection's
 * SQL credentials and the signed-in user's credentials from the session. AbrirConTicket then
 * checks that every field is filled, SolicitarTicket posts them as a form to the ticket endpoint
 * and blocks on a local event loop for the answer, and AbrirEdgeApp opens the ticket page. A 428
 * answer leads to one prompt for the database Id (PedirIdBase), which stores it in
 * TA_CONFIGURACION before a single retry. The endpoint paths and the support phone come from
 * [KestCore] settings, each with a built-in default.
 */
#include "runtime/KestCore.h"

#include "platform/Text.h"
#include "runtime/ConfigStore.h"
#include "runtime/Launcher.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <cmath>

namespace ModKestCore {

namespace {

// Caption of every message box shown through avisar.
const QString kTitulo = QStringLiteral("KestCore");
using platform::text::kCrLf;

// Reads a key of the [KestCore] settings section, passing def as the default.
QString setting(runtime::Session& session, const char* key, const QString& def)
{
    return session.settings().text(QStringLiteral("KestCore"), QString::fromLatin1(key), def);
}

bool esLoopback(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress a(host);
    return !a.isNull() && a.isLoopback();
}

// The icon style is ORed into OkOnly, so the box has a single OK button.
void avisar(runtime::Session& session, const QString& text, int icon)
{
    session.op().message(text, platform::style::OkOnly | icon, kTitulo, platform::OK);
}

} // namespace

QString RutaTicket(runtime::Session& session)
{
    return setting(session, "TicketEndpoint", QStringLiteral("/api/auth/ticket"));
}

QString PaginaTicket(runtime::Session& session)
{
    return setting(session, "TicketPage", QStringLiteral("/auth/ticket?t="));
}

QString TelefonoSoporte(runtime::Session& session)
{
    return setting(session, "SupportPhone", QStringLiteral("numero de soporte de su proveedor"));
}

// A blank CentralHost matches nothing. Otherwise this is a case-insensitive substring test over
// the whole address, so a CentralHost of "central" also matches an address that contains "CENTRAL"
// only in its path.
bool EsServidorCentral(runtime::Session& session, const QString& address)
{
    const QString host = setting(session, "CentralHost", QString()).trimmed();
    return !host.isEmpty() && address.contains(host, Qt::CaseInsensitive);
}

// QUrl::toPercentEncoding encodes the UTF-8 bytes, so the result is ASCII and fromLatin1 keeps it
// intact.
QString CodificarUrlUtf8(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// Takes the text after the first "--app=", matched case-insensitively (6 characters). A quoted
// value runs to the matching quote, or to the end if the quote is never closed. An unquoted value
// runs to the first space. For example, msedge --app="x y" z gives x y. The result is empty when
// the tag is absent.
QString ObtenerUrlApp(const QString& comando)
{
    const qsizetype at = comando.indexOf(QLatin1String("--app="), 0, Qt::CaseInsensitive);
    if (at < 0)
        return {};
    QString rest = comando.mid(at + 6).trimmed();
    if (rest.isEmpty())
        return rest;
    const QChar first = rest.at(0);
    if (first == QLatin1Char('"') || first == QLatin1Char('\'')) {
        rest = rest.mid(1);
        const qsizetype end = rest.indexOf(first);
        if (end >= 0)
            rest = rest.left(end);
    } else {
        const qsizetype end = rest.indexOf(QLatin1Char(' '));
        if (end >= 0)
            rest = rest.left(end);
    }
    return rest.trimmed();
}

QString UrlBase(const QString& address)
{
    const qsizetype at = address.indexOf(QLatin1String("://"), 0, Qt::CaseInsensitive);
    if (at < 0)
        return {};
    const qsizetype slash = address.indexOf(QLatin1Char('/'), at + 3);
    return slash < 0 ? address : address.left(slash);
}

QString RutaModulo(const QString& address)
{
    const QString base = UrlBase(address);
    if (base.isEmpty())
        return {};
    QString path = address.mid(base.size());
    if (path.startsWith(QLatin1Char('/')))
        path = path.mid(1);
    for (const QChar stop : {QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = path.indexOf(stop);
        if (at >= 0)
            path = path.left(at);
    }
    return path.trimmed();
}

// Maps the launcher's result to shell-style codes, so callers test for a value above 32 the same
// way they would for ShellExecute.
int AbrirEdgeApp(runtime::Session& session, const QString& address)
{
    platform::LaunchRequest r;
    r.program = ModGlobal::ProgramaEdge(session);
    r.arguments = QStringList{QStringLiteral("--app=") + address};
    // The shell's convention: above 32 is started, 2 is "file not found".
    return session.services.launcher.start(r).started ? 33 : 2;
}

// The status picks a hint. The 404 and 405 hints name the configured ticket route. The lines are
// joined with CRLF.
QString MensajeErrorTicket(runtime::Session& session, int status, const QString& url,
                           const QString& serverBaseUrl, const QString& modulo, const QString& servidor,
                           const QString& baseDatos, const QString& usuarioSistema, const QString& respuesta)
{
    QString pista;
    if (status == 400)
        pista = QStringLiteral(
            "La solicitud llego a KestCore, pero algun dato enviado no es valido. Revisar nombres "
            "de campos y modulo.");
    else if (status == 401 || status == 403)
        pista = QStringLiteral("KestCore rechazo las credenciales o permisos. Revisar usuario/clave del "
                               "sistema y credenciales SQL.");
    else if (status == 404)
        pista = QStringLiteral(
                    "No existe el endpoint en esa URL. Revisar serverBaseUrl, puerto y que KestCore tenga "
                    "publicado POST ") +
                RutaTicket(session) + QLatin1Char('.');
    else if (status == 405)
        pista = QStringLiteral("El endpoint existe, pero no acepta POST. Revisar la ruta ") +
                RutaTicket(session) + QStringLiteral(" en KestCore.");
    else if (status == 428)
        pista = QStringLiteral("Falta configurar Cfg(\"KESTCORE_IDBASE\") en este equipo (Id de la base en "
                               "KEST_CENTRAL).");
    else if (status >= 500 && status <= 599)
        pista = QStringLiteral(
            "KestCore recibio la solicitud pero fallo del lado servidor. Revisar logs de KestCore.");
    else
        pista = QStringLiteral("Revisar respuesta HTTP y logs de KestCore.");

    QStringList lines{QStringLiteral("No se pudo obtener el ticket de KestCore."),
                      QString(),
                      QStringLiteral("HTTP: ") + QString::number(status),
                      QStringLiteral("URL llamada: ") + url,
                      QStringLiteral("URL base: ") + serverBaseUrl,
                      QStringLiteral("Modulo: ") + modulo,
                      QStringLiteral("Servidor/Base SQL: ") + servidor + QStringLiteral(" / ") + baseDatos,
                      QStringLiteral("Usuario sistema: ") + usuarioSistema,
                      QString(),
                      QStringLiteral("Pista: ") + pista};
    // The service's answer is appended only when it is not blank.
    if (!respuesta.trimmed().isEmpty())
        lines << QString() << QStringLiteral("Respuesta KestCore:") << respuesta;
    return lines.join(kCrLf);
}

QString SolicitarTicket(runtime::Session& session, const DatosTicket& d, bool& requiereIdBase,
                        QString& mensajeError)
{
    // AbrirConTicket has already removed any trailing slash, so with the default route this gives
    // the base followed by /api/auth/ticket.
    const QString address = d.serverBaseUrl + RutaTicket(session);
    // Each early exit returns through falla, which fills mensajeError and returns an empty ticket.
    // requiereIdBase is left as it was.
    auto falla = [&](const QString& detalle) {
        mensajeError = QStringLiteral("No se pudo solicitar el ticket a KestCore.") + kCrLf +
                       QStringLiteral("URL: ") + address + kCrLf + QStringLiteral("Modulo: ") + d.modulo +
                       kCrLf + QStringLiteral("Base: ") + d.servidor + QStringLiteral(" / ") + d.baseDatos +
                       kCrLf + QStringLiteral("Detalle: ") + detalle;
        return QString();
    };

    const QUrl url(address);
    if (!url.isValid() || url.host().isEmpty())
        return falla(QStringLiteral("La dirección no es válida."));
    const QString scheme = url.scheme().toLower();
    // https is accepted for any host. Plain http is accepted only when the host passes the
    // loopback test.
    if (scheme != QLatin1String("https") && !(scheme == QLatin1String("http") && esLoopback(url.host())))
        return falla(
            QStringLiteral("Se requiere https para enviar credenciales a un servidor que no es local."));

    QByteArray body;
    // Builds the form body. Each field name carries its own "&" separator and stays literal, and
    // each value is percent-encoded. The session name and the central Id are sent only when they
    // are not blank.
    auto campo = [&](const char* name, const QString& value) {
        body += name;
        body += CodificarUrlUtf8(value).toLatin1();
    };
    campo("servidor=", d.servidor);
    campo("&baseDatos=", d.baseDatos);
    campo("&usuarioSql=", d.usuarioSql);
    campo("&passwordSql=", d.passwordSql);
    campo("&usuarioSistema=", d.usuarioSistema);
    campo("&passwordSistema=", d.passwordSistema);
    campo("&modulo=", d.modulo.trimmed());
    if (!d.nombreSesion.trimmed().isEmpty())
        campo("&nombreSesion=", d.nombreSesion);
    if (!d.idBaseCentral.trimmed().isEmpty())
        campo("&idBaseCentral=", d.idBaseCentral);

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded; charset=utf-8"));
    request.setRawHeader("Accept", "text/plain");
    request.setTransferTimeout(30000);
    // Redirects are not followed. A 3xx answer therefore lands in the error branch with its own
    // status, and the form is never posted again to another location.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    // The manager, the loop and the timer are all local, so the call blocks until the reply
    // finishes. The 30 s transfer timeout limits stalls in the transfer, and the 50 s timer caps
    // the whole request.
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.post(request, body);
    QEventLoop loop;
    QTimer limit; // name resolution, connection, sending and receiving together
    limit.setSingleShot(true);
    // When the timer fires, abort finishes the reply, which quits the loop. The status attribute
    // then carries no HTTP status, so the failure goes to falla.
    QObject::connect(&limit, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    limit.start(50000);
    // The loop is skipped when the reply has already finished, because finished would not be
    // emitted again and the loop would never quit. ExcludeUserInputEvents keeps input away from
    // the windows while the loop waits.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    limit.stop();

    // No status attribute means that no HTTP answer arrived, for example on a failed name lookup,
    // a refused connection or an abort. In that case errorString becomes the detail.
    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QString answer = QString::fromUtf8(reply->readAll()).trimmed();
    const QString errorText = reply->errorString();
    reply->deleteLater();
    if (!statusAttr.isValid())
        return falla(errorText);
    const int status = statusAttr.toInt();
    // The trimmed body of any 2xx answer is the ticket. An empty 2xx body returns empty with no
    // message, and AbrirConTicket fills that message in.
    if (status >= 200 && status <= 299)
        return answer;
    // Only a 428 answer sets requiereIdBase. The body is cut to 500 characters for the message.
    requiereIdBase = status == 428;
    mensajeError = MensajeErrorTicket(session, status, address, d.serverBaseUrl, d.modulo, d.servidor,
                                      d.baseDatos, d.usuarioSistema, answer.left(500));
    return {};
}

// d is taken by value, so the trimming below does not change the caller's data.
bool AbrirConTicket(runtime::Session& session, DatosTicket d, bool& requiereIdBase, QString& mensajeError)
{
    mensajeError.clear();
    requiereIdBase = false;
    d.serverBaseUrl = d.serverBaseUrl.trimmed();
    d.modulo = d.modulo.trimmed();
    if (d.serverBaseUrl.endsWith(QLatin1Char('/')))
        d.serverBaseUrl.chop(1);
    // The fields are checked in this order and only the first blank one is reported. The passwords
    // are checked trimmed but sent exactly as given.
    const std::pair<const QString*, const char*> checks[] = {
        {&d.serverBaseUrl, "Falta serverBaseUrl."},
        {&d.modulo, "Falta modulo."},
        {&d.servidor, "Falta servidor SQL."},
        {&d.baseDatos, "Falta base de datos."},
        {&d.usuarioSql, "Falta usuario SQL."},
        {&d.passwordSql, "Falta clave SQL."},
        {&d.usuarioSistema, "Falta usuario del sistema."},
        {&d.passwordSistema, "Falta clave del sistema."},
    };
    for (const auto& [value, message] : checks)
        if (value->trimmed().isEmpty()) {
            mensajeError = QString::fromLatin1(message);
            return false;
        }
    const QString ticket = SolicitarTicket(session, d, requiereIdBase, mensajeError);
    if (ticket.isEmpty()) {
        if (mensajeError.isEmpty())
            mensajeError = QStringLiteral("KestCore no devolvio ticket.");
        return false;
    }
    // The ticket is percent-encoded before it is appended, because the default page path ends in
    // "t=".
    const QString page = d.serverBaseUrl + PaginaTicket(session) + CodificarUrlUtf8(ticket);
    const int result = AbrirEdgeApp(session, page);
    if (result > 32)
        return true;
    // The message repeats the page address and the command so the operator can open the page by
    // hand.
    mensajeError = QStringLiteral("No se pudo abrir KestCore en modo app de Edge.") + kCrLf +
                   QStringLiteral("URL: ") + page + kCrLf + QStringLiteral("Comando: msedge --app=") + page +
                   kCrLf + QStringLiteral("Codigo ShellExecute: ") + QString::number(result);
    return false;
}

bool PedirIdBase(runtime::Session& session, QString& IdBase)
{
    const QString tel = TelefonoSoporte(session);
    const QString prompt =
        QStringLiteral("Este equipo todavia no tiene configurado el Id de base de KestCore SaaS.") + kCrLf +
        kCrLf +
        QStringLiteral(
            "Es el numero que identifica esta base en KEST_CENTRAL (Admin > Bases dentro de KestCore).") +
        kCrLf + kCrLf +
        QStringLiteral(
            "Si no lo sabes, consultale al administrador del sistema o escribinos por WhatsApp al ") +
        tel + QLatin1Char('.');
    const platform::InputAnswer a =
        session.op().input(prompt, QStringLiteral("KestCore - Falta un dato de configuracion"), QString(),
                           platform::InputAnswer::cancel());
    // Cancelling and entering blank text lead to the same notice.
    const QString text = a.cancelled ? QString() : a.text.trimmed();
    if (text.isEmpty()) {
        avisar(session,
               QStringLiteral("No se configuro el Id de base.") + kCrLf +
                   QStringLiteral("Consultale al administrador del sistema o escribinos por WhatsApp al ") +
                   tel + QStringLiteral(" para poder abrir este modulo."),
               platform::style::Information);
        return false;
    }
    bool ok = false;
    // Any numeric text is accepted here, including decimals.
    const double number = text.toDouble(&ok);
    if (!ok || !std::isfinite(number)) {
        avisar(session,
               QStringLiteral("El Id de base tiene que ser un numero.") + kCrLf +
                   QStringLiteral("Consultale al administrador del sistema o escribinos por WhatsApp al ") +
                   tel + QLatin1Char('.'),
               platform::style::Exclamation);
        return false;
    }
    // std::rint under the default rounding mode rounds halves to even, so 12.5 becomes 12 and 12.6
    // becomes 13.
    const double rounded = std::rint(number);
    // The rounded value must lie in 1..2147483647. A value of 0.4, for example, rounds to 0 and is
    // refused.
    if (rounded <= 0 || rounded > 2147483647.0) {
        avisar(session, QStringLiteral("El Id de base no es valido."), platform::style::Exclamation);
        return false;
    }
    // n is made only of digits, because it is the text of a positive integer, and it is
    // concatenated into the SQL literals below.
    const QString n = QString::number(qint64(rounded));
    dbaccess::DB_Dll& db = session.gBaseDatos();
    // The insert adds the row only when the key is absent, and the update then sets VALOR in
    // either case, so an existing key is overwritten with the new value.
    const QString statements[] = {
        QStringLiteral(
            "IF NOT EXISTS(SELECT 1 FROM TA_CONFIGURACION WHERE CLAVE = 'KESTCORE_IDBASE') "
            "INSERT INTO TA_CONFIGURACION (GRUPO, CLAVE, VALOR) VALUES ('DATOS', 'KESTCORE_IDBASE', '") +
            n + QStringLiteral("')"),
        QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = '") + n +
            QStringLiteral("' WHERE CLAVE = 'KESTCORE_IDBASE'"),
    };
    // The error collection is cleared before each statement so that an earlier error is not
    // reported. The open flag is checked before each statement, and only the first error's
    // description is shown.
    for (const QString& sql : statements) {
        db.gCnn.Errors().Clear();
        if (!db.gOpenFlag) {
            avisar(session,
                   QStringLiteral("No se pudo guardar el Id de base.") + kCrLf +
                       QStringLiteral("No hay conexion con la base de datos."),
                   platform::style::Critical);
            return false;
        }
        db.EjecutaConsultaSQL(sql);
        if (!db.gCnn.Errors().isEmpty()) {
            avisar(session,
                   QStringLiteral("No se pudo guardar el Id de base.") + kCrLf +
                       db.gCnn.Errors().Item(0).Description,
                   platform::style::Critical);
            return false;
        }
    }
    // IdBase is assigned only after both statements succeed.
    IdBase = n;
    return true;
}

// Returns false only when the command is not a direct-module command, so the caller can handle it
// another way. Every other outcome, including cancelled prompts and silent failures, returns true.
bool AbrirModuloKestCore(runtime::Session& session, const QString& Comando, bool Avisar)
{
    const QString address = ObtenerUrlApp(Comando);
    // The test for "directo=1" is a case-insensitive substring test over the whole address.
    if (address.isEmpty() || !address.contains(QLatin1String("directo=1"), Qt::CaseInsensitive))
        return false;
    const QString base = UrlBase(address);
    const QString modulo = RutaModulo(address);
    if (base.isEmpty() || modulo.isEmpty())
        return false;

    // COMPUTERNAME is read first, and the identity service is asked only when that variable is
    // empty.
    QString computer = session.env(QStringLiteral("COMPUTERNAME"));
    if (computer.isEmpty())
        computer = session.services.identity.computerName();
    // The session name has the form program|user|computer.
    const QString nombreSesion =
        session.programName + QLatin1Char('|') + session.gNombreUsuario + QLatin1Char('|') + computer;

    dbaccess::DB_Dll& db = session.gBaseDatos();
    QString id;
    bool askedAfter428 = false;
    // The loop makes at most two ticket requests: the first one, and one more after a 428 answer
    // when the operator supplies an Id.
    for (;;) {
        // The Id is read from the configuration only while it is empty. After a successful
        // PedirIdBase it already holds the stored value.
        if (id.isEmpty())
            id = ModGlobal::Cfg(session, QStringLiteral("KESTCORE_IDBASE"), nullptr, QStringLiteral("DATOS"))
                     .trimmed();
        // The Id is asked for up front only when the address names the central server. Declining
        // the prompt ends the call as handled.
        if (id.isEmpty() && EsServidorCentral(session, base) && !PedirIdBase(session, id))
            return true;
        bool requiere = false;
        QString mensaje;
        const DatosTicket d{base,
                            modulo,
                            db.gServidor,
                            db.gDBName,
                            db.gUsuario,
                            db.gUserPassWord,
                            session.gNombreUsuario,
                            session.gPasswordUsuario,
                            nombreSesion,
                            id};
        if (AbrirConTicket(session, d, requiere, mensaje))
            return true;
        // A second 428 answer does not prompt again. It falls through to the warning below.
        if (requiere && !askedAfter428) {
            askedAfter428 = true;
            if (PedirIdBase(session, id))
                continue;
            return true;
        }
        // With Avisar false, a failure is silent but the call still returns true.
        if (Avisar)
            avisar(session, mensaje, platform::style::Critical);
        return true;
    }
}

} // namespace ModKestCore
