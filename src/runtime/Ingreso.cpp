/*
 * Signs the operator in and records the access. VerificaConexion shows a wait window, prepares the
 * error log and reads a tagged parameter text, taken from the caller, the command line or the last
 * login kept in the family's ini file. It opens the main connection with the database's own login,
 * opens the statistics database, loads the masks and most-used settings, then checks the user
 * against TA_USUARIOS through UsuarioValido, offering three more tries in the access dialog.
 * Choosing another database or server in that dialog loops back to the connection step. Success
 * ends in RegistraIngresoTarea, which writes a Control_Acceso row; each failure ends the program
 * with kFailedLoginExit.
 */
#include "runtime/Ingreso.h"

#include "platform/Ini.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "runtime/CadenaParametros.h"
#include "runtime/ConfigStore.h"
#include "runtime/DatosEmpresa.h"
#include "runtime/Helpers.h"
#include "runtime/MascaraConsulta.h"
#include "runtime/ProgramasFamilia.h"
#include "runtime/ScriptTransaccional.h"
#include "runtime/SentenciasSQL.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ModGlobal {

namespace {

QString sqlTexto(const QString& t)
{
    return dbaccess::DB_Dll::SQLValue(t, QStringLiteral("'"));
}

bool igual(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The ini path is the [Family] IniFile setting, by default a file in the program folder.
QString archivoIniFamilia(runtime::Session& session)
{
    const QString byDefault =
        platform::withTrailingSeparator(session.programFolder) + QStringLiteral("qelvix.ini");
    return session.settings().text(QStringLiteral("Family"), QStringLiteral("IniFile"), byDefault);
}

} // namespace

bool UsuarioValido(runtime::Session& session, const QString& Nombre, const QString& Clave, bool* fallo)
{
    if (fallo)
        *fallo = false;
    dbaccess::DB_Dll& db = session.gBaseDatos();
    // The database's own login: the server already checked its password when the connection opened.
    if (igual(Nombre, db.gDBName) && db.gOpenFlag && !db.gDBName.isEmpty() &&
        igual(db.gUsuario, db.gDBName)) {
        session.gNombreUsuario = Nombre;
        return true;
    }
    // The SISTEMA filter chosen depends on the program name.
    const QString sistemas = igual(session.programName, QStringLiteral("PELDAR"))
                                 ? QStringLiteral("SISTEMA = 'PELDAR'")
                                 : QStringLiteral("(SISTEMA = 'qelvix' OR SISTEMA = 'KEST')");
    const QString sql = QStringLiteral("SELECT * FROM TA_USUARIOS WHERE NOMBRE = ") +
                        sqlTexto(Nombre.trimmed()) + QStringLiteral(" AND ") + sistemas;
    ado::Recordset rs;
    db.AbrirRecordset(sql, rs, &db.gCnn, 0, 1, -1, true);
    // Only a query that does not open sets `fallo`, so callers can stop instead of asking again; a
    // missing user gives false with `fallo` still false.
    if (rs.State() != ado::adStateOpen) {
        if (fallo)
            *fallo = true;
        return false;
    }
    bool valido = false;
    if (!(rs.Bof() && rs.Eof())) {
        rs.MoveFirst();
        // The stored password is decoded and compared without regard to case: "Abc" matches "aBC".
        const QString guardada =
            session.services.codec.decode(platform::text::nullSafe(rs.value(QStringLiteral("Password"))));
        valido = igual(guardada, Clave);
        if (valido) {
            session.gNombreUsuario = Nombre;
            // Administrator unless the column is null, empty, "0" or "false" in any case, so "1"
            // and "-1" both give true; the value is also copied into the database object's flag.
            const QVariant admin = rs.value(QStringLiteral("Administrador"));
            session.gUsuarioAdministrador = !admin.isNull() && admin.toString() != QLatin1String("0") &&
                                            !igual(admin.toString(), QStringLiteral("false")) &&
                                            !admin.toString().isEmpty();
            db.gEsAdmin = session.gUsuarioAdministrador;
        }
    }
    db.CierraRecordset(rs);
    return valido;
}

void RegistraIngresoTarea(runtime::Session& session, const QString& Formulario)
{
    dbaccess::DB_Dll& db = session.gBaseDatos();
    // An empty form name falls back to the program name, and an empty user name to the
    // connection's login.
    QString formulario = Formulario.isEmpty() ? session.programName : Formulario;
    if (session.gNombreUsuario.isEmpty())
        session.gNombreUsuario = db.gUsuario;
    // NombreParaRegistro decides whether and under which name the access is recorded; NoRegistrar
    // returns before any query.
    const NombreRegistro registro = NombreParaRegistro(formulario);
    if (registro.modo == RegistroAcceso::NoRegistrar)
        return;
    formulario = registro.nombre;

    QString tarea;
    // The user name is searched with one trailing blank added and the form name inside LIKE
    // wildcards. The menu Nombre of the first row is the task, and without a row the program name
    // is used only for the database's own login or the one fixed supervisor login.
    if (registro.modo == RegistroAcceso::ConTarea) {
        ado::Recordset rs;
        db.AbrirRecordset(
            QStringLiteral("SELECT TA_TAREAS.USUARIO, TA_MENU.Proceso, TA_MENU.Clave , TA_MENU.Nombre "
                           " FROM TA_TAREAS  with(nolock) INNER JOIN TA_MENU ON TA_TAREAS.TAREA = "
                           "TA_MENU.Clave  WHERE (TA_TAREAS.USUARIO = ") +
                sqlTexto(session.gNombreUsuario + QLatin1Char(' ')) +
                QStringLiteral(") AND (TA_MENU.Proceso LIKE ") +
                sqlTexto(QLatin1Char('%') + formulario + QLatin1Char('%')) + QLatin1Char(')'),
            rs, nullptr, 0, 1, -1, true);
        if (rs.State() == ado::adStateOpen && !(rs.Bof() && rs.Eof()))
            tarea = platform::text::nullSafe(rs.value(QStringLiteral("Nombre")));
        else if (igual(db.gUsuario, db.gDBName) || igual(db.gUsuario, QStringLiteral("SUPERVISOR BRISCO MC")))
            tarea = session.programName;
        db.CierraRecordset(rs);
    }
    // For the program name tested here the task lookup still runs, but nothing is written to
    // Control_Acceso.
    if (igual(session.programName, QStringLiteral("QELVIX")))
        return;

    if (const auto consulta =
            LimitarFilasSQL(session, QStringLiteral("Select TOP 1 * from Control_Acceso  with(nolock) "))) {
        ado::Recordset rs;
        db.AbrirRecordset(*consulta, rs, nullptr, 0, 1, -1, true);
        db.CierraRecordset(rs);
    }

    // Machine, user, form and task are trimmed and upper-cased before they go into the row; the
    // time is written by FechaHoraTexto.
    QString maquina = session.services.identity.computerName().trimmed().toUpper();
    QString usuario = session.gNombreUsuario.trimmed().toUpper();
    QString form = formulario.trimmed().toUpper();
    QString tareaTexto = tarea.trimmed().toUpper();
    QString ingreso = FechaHoraTexto(QDateTime::currentDateTime());
    // A copy: the signed-in user's name itself keeps its quotes.
    QString nombreUsuario = session.gNombreUsuario;
    // The fields accumulate in the session's shared gCamposValores list, which ArmaSentenciaSQL
    // turns into statements for Control_Acceso; when it fails nothing is run.
    runtime::CamposValores& lista = session.gCamposValores;
    AgregaCampoValor(lista, QStringLiteral("Maquina"), maquina, QStringLiteral("'"), true);
    AgregaCampoValor(lista, QStringLiteral("Usuario"), usuario);
    AgregaCampoValor(lista, QStringLiteral("Formulario"), form);
    AgregaCampoValor(lista, QStringLiteral("Tarea"), tareaTexto);
    AgregaCampoValor(lista, QStringLiteral("Ingreso"), ingreso);
    AgregaCampoValor(lista, QStringLiteral("NombreUsuario"), nombreUsuario);
    QStringList sentencias;
    QString condicion;
    if (!ArmaSentenciaSQL(lista, sentencias, QStringLiteral("Control_Acceso"), false, condicion))
        return;
    bool fallo = false;
    int nativo = 0;
    QString lote;
    QString mensaje;
    // The failure outputs are not read, so a failed access record does not change the result of
    // the sign-in.
    GActualizarDatoScript(session, sentencias, fallo, nativo, false, false, lote, mensaje, true);
}

void PreparaLogErrores(runtime::Session& session)
{
    // The program's folder, or the temporary one, each only as a private folder where others write into it.
    QString temp = session.env(QStringLiteral("TEMP")).trimmed();
    if (temp.isEmpty())
        temp = session.services.identity.tempFolder();
    QString path; // nowhere safe: nothing is written
    // The first folder whose private error folder opens BQERR.LOG for owner-only appending wins;
    // the file closes when `f` leaves scope and only its name is kept. With an empty temporary
    // folder the second try is the same as the last, and with no success the path stays empty.
    for (const QString& folder : {session.programFolder, temp, QString()}) {
        // Last, the user's own private folder.
        const QString own =
            folder.isEmpty() ? platform::ownPrivateFolder() : platform::privateErrorFolder(folder);
        if (own.isEmpty())
            continue;
        QFile f(platform::withTrailingSeparator(own) + QStringLiteral("BQERR.LOG"));
        if (platform::openOwnerOnlyForAppend(f)) {
            path = f.fileName();
            break;
        }
    }
    session.gArchivoLogLibreria = path;
}

namespace {

// The parameter text of the last login this computer and user made, from the family's ini file.
QString lastLoginText(runtime::Session& session, const platform::IniFile& ini, const QString& identidad)
{
    // The section is the identity plus "BaseDeDatos", e.g. "PC1|ANA" gives "PC1|ANABaseDeDatos".
    // Every "|" is removed from each value read, and the user and password defaults come from
    // [Family].
    const QString seccion = identidad + QStringLiteral("BaseDeDatos");
    const QString usuarioDefecto = session.settings().text(
        QStringLiteral("Family"), QStringLiteral("DefaultUser"), QStringLiteral("BrisCo"));
    const QString claveDefecto = session.settings().text(
        QStringLiteral("Family"), QStringLiteral("DefaultPassword"), QStringLiteral("pelucan"));
    const auto leer = [&](const char* clave, const QString& defecto) {
        return platform::text::removeChar(ini.read(seccion, QString::fromLatin1(clave), defecto),
                                          QLatin1Char('|'));
    };
    const QString servidor = leer("Servidor", {});
    const QString base = leer("DbName", {});
    const QString usuario = session.services.codec.decode(leer("Usuario", usuarioDefecto));
    const QString clave = session.services.codec.decode(leer("UserPassWord", claveDefecto));
    // Server "srv", database "db", user "u" and password "p" give "@server=srv; @dbname= db;
    // @usuario= u; @Password= p; @ParametroAdicional=; @Caja=1;druv@".
    return QStringLiteral("@server=") + servidor + QStringLiteral("; @dbname= ") + base +
           QStringLiteral("; @usuario= ") + usuario + QStringLiteral("; @Password= ") + clave +
           QStringLiteral("; @ParametroAdicional=; @Caja=1;druv@");
}

// The DSN text, the query masks and the most used settings of the open database; false when the masks
// file is missing and cannot be created.
bool prepareDatabase(runtime::Session& session, const QString& carpeta)
{
    dbaccess::DB_Dll& db = session.gBaseDatos();
    session.gCadenaDSN = QStringLiteral("DSN=") + db.gDBName + QStringLiteral("; UID=") + db.gUsuario +
                         QStringLiteral("; PWD=") + db.gUserPassWord;
    db.gCnn.setDefaultDatabase(db.gDBName);
    session.gConsultas.gConnString = db.gConnString;
    session.gConsultas.gUsarMascarasConsultas = true;
    session.gConsultas.gRutaMascaraConsultas = ModGlobal::RutaMascaraConsultas(carpeta);
    // The masks file is created only when it is missing, and a failed creation returns before any
    // settings are loaded.
    if (!QFileInfo(session.gConsultas.gRutaMascaraConsultas).isFile() && !CreaMascaraConsultas(session))
        return false;
    db.gCnn.setDefaultDatabase(db.gDBName);
    CfgMasUsadas(session, carpeta);
    return true;
}

// A login that came with the database's own key ("* *") takes the user's stored password.
void readStoredPassword(runtime::Session& session)
{
    dbaccess::DB_Dll& db = session.gBaseDatos();
    ado::Recordset rs;
    db.AbrirRecordset(QStringLiteral("Select * from ta_usuarios  with(nolock)  where Nombre = ") +
                          sqlTexto(session.gNombreUsuario),
                      rs, nullptr, 0, 1, -1, true);
    // Without a row, or when the query fails, the password stays "* *", and UsuarioValido then
    // compares against that text.
    if (rs.State() == ado::adStateOpen && !(rs.Bof() && rs.Eof()))
        session.gPasswordUsuario =
            session.services.codec.decode(platform::text::nullSafe(rs.value(QStringLiteral("Password"))));
    db.CierraRecordset(rs);
}

enum class LoginRetry { Accepted, Reconnect, Failed };

// The operator's three more tries through the access dialog after a rejected user or key. Reconnect: the
// operator chose another database or server, now in `servidor` and `base`.
LoginRetry askLoginAgain(runtime::Session& session, const DialogoAcceso& dialogo, QString& servidor,
                         QString& base)
{
    dbaccess::DB_Dll& db = session.gBaseDatos();
    platform::Operator& op = session.op();
    bool reconectar = false;
    bool aceptado = false;
    // Each round shows the dialog filled with the current database, server, user and password. An
    // empty dialog, a dialog that answers false or one that is not accepted fails at once, without
    // the too-many-tries message, and so does a query failure inside UsuarioValido.
    for (int intento = 1; intento <= 3 && !aceptado; ++intento) {
        dbaccess::AccessRequest req;
        req.TxtDbName = db.gDBName;
        req.TxtServidor = db.gServidor;
        req.TxtUserId = session.gNombreUsuario;
        req.TxtUserPassword = session.gPasswordUsuario;
        req.CboPlataformaDB = 0;
        if (!dialogo || !dialogo(req) || !req.Aceptar)
            return LoginRetry::Failed;
        session.gNombreUsuario = req.TxtUserId;
        session.gPasswordUsuario = req.TxtUserPassword;
        bool falloDialogo = false;
        if (UsuarioValido(session, session.gNombreUsuario, session.gPasswordUsuario, &falloDialogo)) {
            aceptado = true;
            // Database and server are compared without regard to case; only a real change asks for
            // a new connection.
            if (!igual(req.TxtDbName, db.gDBName) || !igual(req.TxtServidor, db.gServidor)) {
                base = req.TxtDbName;
                servidor = req.TxtServidor;
                reconectar = true;
            }
            break;
        }
        if (falloDialogo)
            return LoginRetry::Failed;
        // Each rejection shows a message and records a failed sign-in action before the next
        // round; three rejections end with the critical message.
        op.message(QStringLiteral("Usuario o Clave incorrecta"), platform::style::Information,
                   QStringLiteral("Atencion"), platform::OK);
        RegistraAccionComprobante(session, {}, {}, QStringLiteral("0"), true, false, false,
                                  QStringLiteral("Intento de inicio de sesion fallido"), {}, false);
    }
    if (!aceptado) {
        op.message(
            QStringLiteral("Demasiados intentos para iniciar sesion!\r\nComuniquese con el administrador de "
                           "sistemas"),
            platform::style::Critical, QStringLiteral("Atencion!"), platform::OK);
        return LoginRetry::Failed;
    }
    return reconectar ? LoginRetry::Reconnect : LoginRetry::Accepted;
}

} // namespace

bool VerificaConexion(runtime::Session& session, bool UltimoValor, const QString& CadenaParametros,
                      QString& ConnString, int lCursor, const DialogoAcceso& dialogo,
                      const QString& lineaComando)
{
    platform::Operator& op = session.op();
    dbaccess::DB_Dll& db = session.gBaseDatos();
    // Every failure path hides the wait window, asks the exit service to end the program with
    // kFailedLoginExit and returns false.
    const auto terminar = [&]() {
        op.hideWait();
        session.services.exit.end(kFailedLoginExit);
        return false;
    };

    op.showWait(QStringLiteral("Conectando Base de Datos"), false);
    op.setWaitLines(QStringLiteral("Iniciando Aplicacion"), session.programName,
                    QStringLiteral("Espere por favor"));
    const QString carpeta = platform::withTrailingSeparator(session.programFolder);
    PreparaLogErrores(session);
    // Neutral colours until CfgMasUsadas reads the configured ones.
    session.gColorLetra = 0;
    session.gColorFondo = 0xFFFFFF;

    // The caller's parameter text wins over the command line; when both are blank and UltimoValor
    // is set, the last login for this computer and user is used.
    QString cadena = CadenaParametros.isEmpty() ? lineaComando : CadenaParametros;
    const platform::IniFile ini(archivoIniFamilia(session));
    const platform::Identity& id = session.services.identity;
    const QString identidad = id.computerName().toUpper() + QLatin1Char('|') + id.userName().toUpper();
    if (cadena.trimmed().isEmpty() && UltimoValor)
        cadena = lastLoginText(session, ini, identidad);
    // The identity is cut to 50 characters when its trimmed length exceeds 50; it names the ini
    // section holding FlatToolbars, whose default is 1.
    session.gIdentidadPC = identidad.trimmed().size() > 50 ? identidad.left(50) : identidad;
    session.gFlatToolbars =
        ValorNumerico(ini.read(session.gIdentidadPC, QStringLiteral("FlatToolbars"), QStringLiteral("1")));

    QString servidor;
    QString base;
    QString usuario;
    QString clave;
    // The tags are read once, and only when the connection is not yet open; after a reconnect the
    // server and database come from the dialog while the tag user and password stay.
    bool leerTags = !db.gOpenFlag;
    for (;;) {
        if (leerTags) {
            leerTags = false;
            // The start-up's reader: only the "=" after a tag is dropped, so a password "a=b" stays whole.
            const auto tag = [&](const char* t) { return ValorParametro(cadena, QString::fromLatin1(t)); };
            session.gParametroAdicional = tag("@ParametroAdicional").value_or(QString());
            session.gMenu = tag("@Menu").value_or(QString());
            servidor = tag("@Server").value_or(QString());
            base = tag("@DbName").value_or(QString());
            usuario = tag("@Usuario").value_or(QString());
            const auto logeado = tag("@UsuarioLogeado");
            session.gNombreUsuario = logeado ? *logeado : usuario;
            if (session.gNombreUsuario.trimmed().isEmpty())
                session.gNombreUsuario = usuario;
            if (const auto p = tag("@Password")) {
                clave = *p;
                // A password equal to the database name, in any case, becomes the "* *" marker,
                // which is replaced later by the user's stored password.
                session.gPasswordUsuario = igual(clave, base) ? QStringLiteral("* *") : clave;
            }
            session.gCaja = tag("@Caja").value_or(QStringLiteral("1"));
            // A server starting with "#" loses that mark ("#srv" gives "srv"), and an empty
            // connection text is then built for the Oracle OLE DB provider from database, user and
            // password.
            if (!servidor.trimmed().isEmpty() && servidor.startsWith(QLatin1Char('#'))) {
                servidor.remove(0, 1);
                if (ConnString.isEmpty())
                    ConnString = QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=") + base +
                                 QStringLiteral(";User Id=") + usuario + QStringLiteral(";Password=") +
                                 clave + QStringLiteral(";");
            }
        }
        if (!db.gOpenFlag) {
            // The login convention: the database's own login, named and keyed as the database.
            db.gUsuario = base;
            db.gDBName = base;
            db.gUserPassWord = base;
            db.gServidor = ObtieneIP(servidor);
            db.OpenServerADODB(servidor.trimmed().isEmpty() || usuario.trimmed().isEmpty(), lCursor,
                               ConnString, true, true);
            if (!db.gOpenFlag)
                return terminar();
            // The statistics answer is ignored; only gTimeOut, 45 when unset, is taken as the
            // command timeout.
            VerificaConexionBQ(session);
            db.gCnn.setCommandTimeout(session.gTimeOut);
        }

        // Preparing is skipped when no database name is set, and a failure ends the sign-in.
        if (!db.gDBName.isEmpty() && !prepareDatabase(session, carpeta))
            return terminar();
        if (igual(session.gPasswordUsuario, QStringLiteral("* *")))
            readStoredPassword(session);

        bool fallo = false;
        if (UsuarioValido(session, session.gNombreUsuario, session.gPasswordUsuario, &fallo))
            break;
        // A query failure ends at once; a rejected user or password gets the message and the retry
        // dialog.
        if (fallo)
            return terminar();

        op.message(
            QStringLiteral("El usuario o clave en la base de datos es incorrecto!\r\nIntentelo nuevamente"),
            platform::style::Critical, QStringLiteral("Atencion!"), platform::OK);
        const LoginRetry retry = askLoginAgain(session, dialogo, servidor, base);
        if (retry == LoginRetry::Failed)
            return terminar();
        if (retry == LoginRetry::Accepted)
            break;
        // Clearing the flag makes the next pass reconnect with the chosen server and database,
        // prepare that database again and check the user there.
        db.gOpenFlag = false; // back to the connection step with the database and server the operator chose
    }

    // The access is recorded only once the sign-in has succeeded.
    RegistraIngresoTarea(session, QString());
    op.hideWait();
    return true;
}

} // namespace ModGlobal
