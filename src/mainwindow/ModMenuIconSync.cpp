/*
 * Downloads the menu icon files from a web folder into a local folder. optionsFrom turns settings
 * into Options, ListaIconos builds the default file list from a key table, and SincronizarIconos
 * fetches the list through one network manager, keeping at most Options::parallel requests in
 * flight and running a local event loop until every reply has finished. Each reply is written
 * through saveFile, and the per-file saved flags and HTTP statuses become the result and the
 * failure text built with failureLine. CodificarUrl shapes each file name for the address.
 */
#include "mainwindow/ModMenuIconSync.h"

#include "platform/Settings.h"
#include "platform/Text.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QSslConfiguration>
#include <QUrl>

#include <algorithm>

namespace ModMenuIconSync {

namespace {

// 61 keys; ListaIconos makes three file names from each and adds the logo, giving 184.
const char* const kClaves[] = {"Adelante",
                               "AJUSTES",
                               "archivos",
                               "Atras",
                               "Ayuda",
                               "BORRAR",
                               "buscar",
                               "BuscarTexto",
                               "CAJA Y BANCOS",
                               "CAJA",
                               "cajabancos",
                               "CAJERO",
                               "CAMBIAR",
                               "CANCELAR",
                               "CARGARAPIDA",
                               "CERRAR",
                               "CLIENTE",
                               "COMPARTIR",
                               "compras",
                               "Comprobante",
                               "configuracion",
                               "ConfigurarImpresora",
                               "Consola",
                               "CONSULTAR",
                               "CONSULTAR_50",
                               "Conteo",
                               "CuentaCorriente",
                               "DEFAULT",
                               "EDITAR",
                               "ejecutar",
                               "EMAIL",
                               "ENVIAR",
                               "EXCEL",
                               "favoritos",
                               "GESTION CONTABLE",
                               "GRABAR",
                               "Home",
                               "IMPORTAR",
                               "IMPRESORA",
                               "logistica",
                               "menu",
                               "NUEVO",
                               "ORDEN DE PRODUCCION",
                               "ORDEN DE TRABAJO",
                               "ordendetrabajo",
                               "PANTALLA",
                               "PEDIDO",
                               "PLANILLA",
                               "presupuestos",
                               "PROCESARIA",
                               "produccion",
                               "REMITO",
                               "REPORTE",
                               "SALIR_50",
                               "STOCK",
                               "UNIDADNEGOCIO",
                               "USER",
                               "usuario",
                               "utilidades",
                               "ventas",
                               "Whatsapp"};

using platform::text::kCrLf;

// Saves a whole body or nothing: the old copy stays until the new one is complete.
bool saveFile(const QString& path, const QByteArray& body)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, which also
    // fails if that final step fails.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // A short write is cancelled, so the temporary file is dropped and the previous copy stays.
    if (f.write(body) != body.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

} // namespace

Options optionsFrom(const platform::Settings& settings, const QString& programFolder)
{
    const QString section = QStringLiteral("MenuIcons");
    Options o;
    QString server = settings.text(section, QStringLiteral("ServerUrl"), QString()).trimmed();
    while (server.endsWith(QLatin1Char('/')))
        server.chop(1);
    if (!server.isEmpty())
        o.remoteFolder = server + QStringLiteral("/img_menu");
    QString folder = programFolder;
    // A folder given without a separator gets "/": "C:\Prog" gives "C:\Prog/img_menu".
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    o.localFolder = folder + QStringLiteral("img_menu");
    // Zero or negative seconds become 1, so the smallest timeout is 1000 ms; 20 seconds gives
    // 20000.
    o.timeoutMs = std::max(1, settings.integer(section, QStringLiteral("TimeoutSeconds"), 20)) * 1000;
    // The count of requests in flight is held to 1 through 32: 0 gives 1 and 50 gives 32.
    o.parallel = std::clamp(settings.integer(section, QStringLiteral("Parallel"), 6), 1, 32);
    return o;
}

QStringList ListaIconos()
{
    QStringList botones;
    for (const char* codeRequest : kClaves) {
        const QString k = QString::fromUtf8(codeRequest);
        botones << k + QStringLiteral(".png") << k + QStringLiteral("_dis.png")
                << k + QStringLiteral("_over.png");
    }
    // Names are compared upper-cased by UTF-16 code unit, so the three files of one key need not
    // be adjacent: "CAJA Y BANCOS.png" (blank) comes before "CAJA.png" ("."), and "CAJABANCOS.png"
    // ("B") before "CAJA_dis.png" ("_"). Names equal but for case keep their table order.
    std::stable_sort(botones.begin(), botones.end(),
                     [](const QString& a, const QString& b) { return a.toUpper() < b.toUpper(); });
    // The logo is appended after the sort, so it is always last.
    botones << QStringLiteral("KESTLOGOBCO.png");
    return botones;
}

QString CodificarUrl(const QString& text)
{
    QString t = text;
    // "CAJA Y BANCOS.png" becomes "CAJA%20Y%20BANCOS.png".
    return t.replace(QLatin1Char(' '), QStringLiteral("%20"));
}

bool ExisteCarpeta(const QString& path)
{
    // True only for an existing directory; a plain file with that path gives false.
    return QFileInfo(path).isDir();
}

QString failureLine(const QString& name, int status)
{
    // A 404 for "EXCEL.png" gives "EXCEL.png (http 404)"; a file that was not saved for lack of a
    // status gives "(http 0)".
    return name + QStringLiteral(" (http ") + QString::number(status) + QLatin1Char(')');
}

bool SincronizarIconos(const Options& opciones, QString& failures, const QStringList& names)
{
    failures.clear();
    if (!ExisteCarpeta(opciones.localFolder) && !QDir().mkpath(opciones.localFolder))
        return false;
    // An empty list also gives false with failures empty, after the folder has been made.
    if (names.isEmpty())
        return false;

    QNetworkAccessManager nam;
    // Follows redirects, but never from https down to plain http.
    nam.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setProtocol(QSsl::TlsV1_2OrLater);

    const int total = int(names.size());
    // status and guardado hold one entry per name, indexed like names, so results stay in list
    // order whatever order the replies arrive in.
    QList<int> status(total, 0);
    QList<bool> guardado(total, false);
    int next = 0;
    int done = 0;
    int inFlight = 0;
    QEventLoop loop;

    // Held in a std::function so each finished handler can call it again: every answer frees one
    // slot and launches the next name, keeping at most parallel requests in flight until next
    // reaches total.
    std::function<void()> launchNext = [&] {
        while (inFlight < opciones.parallel && next < total) {
            const int i = next++;
            // The address is already encoded ("%20" for blanks): taken as it stands.
            const QUrl url(opciones.remoteFolder + QLatin1Char('/') + CodificarUrl(names[i]),
                           QUrl::StrictMode);
            QNetworkRequest req(url);
            req.setHeader(QNetworkRequest::UserAgentHeader, opciones.userAgent);
            req.setTransferTimeout(opciones.timeoutMs);
            req.setSslConfiguration(tls);
            QNetworkReply* reply = nam.get(req);
            ++inFlight;
            QObject::connect(reply, &QNetworkReply::finished, &loop, [&, reply, i] {
                // Deletion is deferred until control returns to the event loop, so the reply can
                // still be read below.
                reply->deleteLater();
                const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                if (reply->error() == QNetworkReply::NoError && code >= 200 && code < 300) {
                    const QString target = opciones.localFolder + QLatin1Char('/') + names[i];
                    guardado[i] = saveFile(target, reply->readAll());
                    // A file whose write or commit failed keeps status 0, not the HTTP code it
                    // arrived with.
                    status[i] = guardado[i] ? code : 0;
                } else {
                    // An answer with an HTTP status keeps it; a transport failure is 0.
                    status[i] = code;
                }
                --inFlight;
                ++done;
                if (opciones.progress)
                    opciones.progress(done, total);
                // The last answer quits the loop; any other refills the freed slot.
                if (done == total)
                    loop.quit();
                else
                    launchNext();
            });
        }
    };
    launchNext();
    // The loop is entered only while answers are still due, since a quit sent before exec would
    // not end it.
    if (done < total)
        loop.exec();

    int count = 0;
    QStringList lines;
    for (int i = 0; i < total; ++i) {
        if (guardado[i])
            ++count;
        else
            lines << failureLine(names[i], status[i]);
    }
    failures = lines.join(kCrLf);
    // One saved file is enough for true, even when every other name is listed in failures.
    return count > 0;
}

} // namespace ModMenuIconSync
