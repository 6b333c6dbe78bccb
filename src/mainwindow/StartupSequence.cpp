#include "mainwindow/StartupSequence.h"

#include "mainwindow/ModMenuIconSync.h"
#include "mainwindow/ModPyAfipWsUpdate.h"
#include "mainwindow/dialogs/WindowChrome.h"
#include "platform/Ini.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "runtime/ConfigStore.h"
#include "runtime/Session.h"

#include <QCoreApplication>
#include <QStatusBar>
#include <QVersionNumber>

namespace mainwindow {

namespace {

const QString kControles[] = {QStringLiteral("UtilZelMP2021.ocx"), QStringLiteral("QORD20.ocx")};

// The two tables the start-up itself reads and writes, in the shape the family's schema gives them.
const QString kTablaConfiguracion =
    QStringLiteral("CREATE TABLE TA_CONFIGURACION (CLAVE nvarchar(100) NOT NULL, GRUPO nvarchar(50) NULL, "
                   "VALOR nvarchar(4000) NULL, VALORAUX ntext NULL, PoliticaNegocio bit NULL)");
const QString kTablaCajas = QStringLiteral(
    "CREATE TABLE V_TA_CAJAS (IDCAJAS nvarchar(4) NOT NULL PRIMARY KEY, DESCRIPCION nvarchar(50) NULL)");

bool esModo(const QString& valor, const char* modo)
{
    return valor.trimmed().compare(QLatin1String(modo), Qt::CaseInsensitive) == 0;
}

} // namespace

void SinVentanaActualizacion::mostrarModal()
{
    if (log_)
        log_(QStringLiteral("update window: not available in this build; nothing to show"));
}

int SinVentanaActualizacion::ejecutarAutomatica()
{
    if (log_)
        log_(QStringLiteral("update run: not available in this build; nothing to run"));
    return 0;
}

void SinVentanaActualizacion::convertirUsuarios()
{
    if (log_)
        log_(QStringLiteral("user logins: not available in this build; nothing converted"));
}

StartupSequence::StartupSequence(runtime::Session& session, runtime::ModuleGlobals& globals,
                                 UpdateLauncher& update, platform::LogSink log, StartupWindow* window)
    : session_(session), globals_(globals), update_(update), log_(std::move(log)), window_(window)
{
}

StartupSequence::~StartupSequence() = default;

void StartupSequence::log(const QString& line) const
{
    if (log_)
        log_(line);
}

FinArranque StartupSequence::run(const QString& lineaComando)
{
    RegistrarOCX();
    sincronizarIconos();
    if (!conectar(lineaComando))
        return FinArranque::Terminado;
    conexionEstadisticas();
    if (window_)
        window_->centrar();
    barraDeEstado();
    if (window_)
        window_->aplicarEstilo();
    datosServidor();
    if (window_)
        window_->VerSSPanel();
    ModPyAfipWsUpdate::VerificarComponentesFE(session_);
    return despachar();
}

void StartupSequence::RegistrarOCX()
{
    const QString carpeta = platform::withTrailingSeparator(session_.programFolder);
    const QString ini = Sorvalt::archivoIniFamilia(session_);
    platform::IniFile file(ini);
    if (file.write(QStringLiteral("KestGestion"), QStringLiteral("PathSistema"), carpeta))
        log(QStringLiteral("start-up: PathSistema=%1 written to %2").arg(carpeta, ini));
    else
        log(QStringLiteral("start-up: PathSistema not written to %1: %2").arg(ini, file.errorString()));
    // There is no control registry on this system; a failed registration was never reported anyway.
    for (const QString& control : kControles)
        log(QStringLiteral("start-up: registering %1: not applicable on this system").arg(control));
}

void StartupSequence::sincronizarIconos()
{
    ModMenuIconSync::Opciones o = ModMenuIconSync::opcionesDesde(session_.settings(), session_.programFolder);
    if (o.carpetaRemota.isEmpty()) {
        log(QStringLiteral("menu icons: no icon server configured ([MenuIcons] ServerUrl); nothing fetched"));
        return;
    }
    o.progreso = [this](int hechos, int total) {
        if (window_)
            window_->mostrarEstado(
                QStringLiteral("Descargando iconos de menu %1 de %2").arg(hechos).arg(total));
        session_.services.pump.processEvents();
    };
    QString fallos;
    const QStringList lista = ModMenuIconSync::ListaIconos();
    const bool alguno = ModMenuIconSync::SincronizarIconos(o, fallos, lista);
    const QStringList lineas = fallos.isEmpty() ? QStringList() : fallos.split(QStringLiteral("\r\n"));
    log(QStringLiteral("menu icons: %1 of %2 saved in %3")
            .arg(lista.size() - lineas.size())
            .arg(lista.size())
            .arg(o.carpetaLocal));
    for (const QString& l : lineas)
        log(QStringLiteral("menu icons: not saved: %1").arg(l));
    if (!alguno && !fallos.trimmed().isEmpty())
        session_.op().message(fallos, platform::style::Exclamation, QStringLiteral("Iconos de Menu"),
                              platform::OK);
}

bool StartupSequence::conectar(const QString& lineaComando)
{
    log(QStringLiteral("start-up: connecting with \"%1\"").arg(platform::text::maskSecrets(lineaComando)));
    const bool ok =
        Sorvalt::InicializaConexion(session_, lineaComando, &globals_, [this] { prepararBaseEmbebida(); });
    if (!ok) {
        exitCode_ = Sorvalt::kExitSinConexion;
        log(QStringLiteral("start-up: no connection could be opened; ending with status %1").arg(exitCode_));
        return false;
    }
    const dbaccess::DB_Dll& db = session_.gBaseDatos();
    if (db.gOpenFlag)
        log(QStringLiteral("start-up: connected to %1 on %2").arg(db.gDBName, db.gServidor));
    else
        log(QStringLiteral("start-up: going on without a connection"));
    return true;
}

void StartupSequence::prepararBaseEmbebida()
{
    dbaccess::DB_Dll& db = session_.gBaseDatos();
    if (!db.gCnn.isEmbedded())
        return;
    const std::pair<QString, QString> tablas[] = {{QStringLiteral("TA_CONFIGURACION"), kTablaConfiguracion},
                                                  {QStringLiteral("V_TA_CAJAS"), kTablaCajas}};
    for (const auto& [tabla, sql] : tablas) {
        if (db.ExisteTablaDB(tabla))
            continue;
        db.gCnn.Errors().Clear();
        db.EjecutaConsultaSQL(sql);
        if (db.gCnn.Errors().isEmpty())
            log(QStringLiteral("start-up: new embedded database: table %1 created").arg(tabla));
        else
            log(QStringLiteral("start-up: table %1 not created: %2")
                    .arg(tabla, db.gCnn.Errors().Item(0).Description));
    }
}

void StartupSequence::conexionEstadisticas()
{
    dbaccess::DB_Dll& db = session_.gBaseDatos();
    if (db.gOpenFlag && db.gCnn.isEmbedded()) {
        // A new embedded statistics database gets the configuration table its reader expects.
        ado::Connection bq(dbaccess::DB_Dll::environmentFrom(session_.settings()));
        if (bq.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=%1;Database=BQ_ESTADISTICAS;").arg(db.gServidor))
                .ok()) {
            ado::Recordset rs;
            if (!bq.OpenSchema(ado::adSchemaTables,
                               {QVariant(), QVariant(), QStringLiteral("TA_CONFIGURACION")}, &rs)
                     .ok() ||
                rs.Eof()) {
                if (bq.Execute(kTablaConfiguracion).ok())
                    log(QStringLiteral(
                        "start-up: new embedded statistics database: table TA_CONFIGURACION created"));
            }
            rs.Close();
            bq.Close();
        }
    }
    ModGlobal::VerificaConexionBQ(session_);
}

void StartupSequence::barraDeEstado()
{
    QStatusBar* bar = window_ ? window_->barraEstado() : nullptr;
    if (!bar) {
        if (!ownBar_)
            ownBar_ = std::make_unique<QStatusBar>();
        bar = ownBar_.get();
    }
    dbaccess::DB_Dll& db = session_.gBaseDatos();
    dialogs::StatusBarContext ctx;
    ctx.servidor = db.gServidor;
    ctx.usuario = db.gUsuario;
    ctx.baseDeDatos = db.gDBName;
    ctx.nombreUsuario = session_.gNombreUsuario;
    ctx.caja = &session_.gCaja;
    ctx.version = QVersionNumber::fromString(QCoreApplication::applicationVersion());
    if (db.gOpenFlag) {
        ctx.datosTabla = [&db](const QString& table, const QString& keyColumn, const QString& key,
                               const QString& column) {
            // The till lookups show no errors.
            const bool sinMensajes = db.SinMensajes;
            db.SinMensajes = true;
            const QString v = db.DatosTabla(table, key, column, keyColumn, 8, QString(), true, true);
            db.SinMensajes = sinMensajes;
            db.gCnn.Errors().Clear();
            return v;
        };
        ctx.ejecutaConsultaSQL = [&db](const QString& sql) { db.EjecutaConsultaSQL(sql); };
    }
    dialogs::InicializaBarraEstado(bar, QString(), ctx);
}

void StartupSequence::datosServidor()
{
    QString version;
    QString edition;
    QString machine;
    dbaccess::DB_Dll& db = session_.gBaseDatos();
    if (db.gOpenFlag)
        DatosServidorSQL(db, version, edition, machine);
    const QString datos = QStringLiteral("DATOS");
    ModGlobal::GrabaCfg(session_, QStringLiteral("Supervisor_Activo"), machine, QString(), false, datos, true,
                        false);
    ModGlobal::GrabaCfg(session_, QStringLiteral("Monitor_Activo"), machine, QString(), false, datos, true,
                        false);
    ModGlobal::GrabaCfg(session_, QStringLiteral("VersionSQL"), version, QString(), false, datos, true,
                        false);
    ModGlobal::GrabaCfg(session_, QStringLiteral("SqlEdition"), edition, QString(), false, datos, true,
                        false);
    log(QStringLiteral("start-up: server %1, version %2, edition %3").arg(machine, version, edition));
}

FinArranque StartupSequence::despachar()
{
    const QString modo = session_.gParametroAdicional;
    if (esModo(modo, "DesdeMenu")) {
        log(QStringLiteral("start-up: mode DesdeMenu: update window"));
        update_.mostrarModal();
        exitCode_ = 0;
    } else if (esModo(modo, "Automatica")) {
        log(QStringLiteral("start-up: mode Automatica: update run"));
        exitCode_ = update_.ejecutarAutomatica();
        log(QStringLiteral("start-up: automatic run ended with status %1").arg(exitCode_));
    } else {
        return FinArranque::VentanaPrincipal;
    }
    session_.services.exit.end(exitCode_);
    return FinArranque::Terminado;
}

void DatosServidorSQL(dbaccess::DB_Dll& db, QString& version, QString& edition, QString& machineName)
{
    ado::Recordset rs;
    db.AbrirRecordset(QStringLiteral("SELECT SERVERPROPERTY('productversion') as productversion, ") +
                          QStringLiteral(" SERVERPROPERTY ('productlevel') as productlevel, ") +
                          QStringLiteral(" SERVERPROPERTY ('edition') as edition, ") +
                          QStringLiteral(" SERVERPROPERTY('MachineName') as MachineName"),
                      rs, nullptr, 0, 1);
    if (rs.State() != ado::adStateOpen || rs.Bof() || rs.Eof()) {
        db.gCnn.Errors().Clear();
        return;
    }
    version = platform::text::nullSafe(rs.value(QStringLiteral("productversion")));
    edition = platform::text::nullSafe(rs.value(QStringLiteral("edition")));
    machineName = platform::text::nullSafe(rs.value(QStringLiteral("MachineName")));
    db.CierraRecordset(rs);
}

QString GetParametroConexion(const QString& conexion, const QString& miembro)
{
    const qsizetype p = conexion.indexOf(miembro, 0, Qt::CaseInsensitive);
    if (p < 0)
        return {};
    const qsizetype q = conexion.indexOf(QLatin1Char('='), p);
    if (q < 0)
        return {};
    const qsizetype r = conexion.indexOf(QLatin1Char(';'), q);
    if (r < 0)
        return {};
    return conexion.mid(q + 1, r - q - 1);
}

QString Comillas(const QString& texto)
{
    return QLatin1Char('"') + texto + QLatin1Char('"');
}

} // namespace mainwindow
