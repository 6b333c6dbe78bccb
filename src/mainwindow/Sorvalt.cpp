/*
 * Opens the program's database connection from the command line and prepares the session state
 * around it. InicializaConexion sets the session's colours and PC identity, may read the toolbar
 * setting from the family ini that familyIniFile locates, opens the connection only while the open
 * flag is false (calling beforeOpen before the open and onOpen after it), then makes sure the
 * ValorAux column exists and fills the query globals. needsValorAux and openFailureStatus are the
 * decisions it relies on.
 */
#include "mainwindow/Sorvalt.h"
#include "dbaccess/DB_Dll.h"
#include "dbaccess/dialect/SqliteTsql.h"

#include "platform/Ini.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "runtime/CadenaParametros.h"
#include "runtime/ConfigStore.h"
#include "runtime/Helpers.h"
#include "runtime/MascaraConsulta.h"
#include "runtime/ModuleGlobals.h"
#include "runtime/Session.h"

#include <QDate>

namespace Sorvalt {

QString familyIniFile(const platform::Settings& settings, const QString& programFolder)
{
    // With programFolder "/opt/p" the default is "/opt/p/qelvix.ini", used unless [Family] IniFile
    // is set.
    const QString byDefault = platform::withTrailingSeparator(programFolder) + QStringLiteral("qelvix.ini");
    return settings.text(QStringLiteral("Family"), QStringLiteral("IniFile"), byDefault);
}

QString familyIniFile(runtime::Session& session)
{
    return familyIniFile(session.settings(), session.programFolder);
}

bool needsValorAux(const QString& fechaUpdate, bool* notADate)
{
    if (notADate)
        *notADate = false;
    const QString v = fechaUpdate.trimmed();
    // An empty value counts as a database never updated, so the column check runs.
    if (v.isEmpty())
        return true;
    // Day and month may have one or two digits: "1/6/2005" is 1 June 2005, not before the cut-off,
    // so false; "16/5/2005" gives true.
    const QDate d = QDate::fromString(v, QStringLiteral("d/M/yyyy"));
    if (!d.isValid()) {
        if (notADate)
            *notADate = true;
        // A value in another format, such as "2005-05-16", skips the check and reports through
        // notADate.
        return false;
    }
    return d < QDate(2005, 5, 17);
}

int openFailureStatus(runtime::Session& session)
{
    // Any error carrying the not-upgraded native code chooses kExitNotUpgraded; anything else,
    // including an empty error collection, gives kExitNoConnection.
    for (const ado::Error& e : session.gBaseDatos().gCnn.Errors())
        if (e.NativeError == dialect::kDatabaseNotUpgradedNative)
            return kExitNotUpgraded;
    return kExitNoConnection;
}

bool InicializaConexion(runtime::Session& session, const QString& commandLine,
                        runtime::ModuleGlobals* globals, const std::function<bool()>& onOpen,
                        const std::function<bool()>& beforeOpen)
{
    dbaccess::DB_Dll& db = session.gBaseDatos();
    session.gColorLetra = 0;
    session.gColorFondo = 0xFFFFFF;
    const platform::Identity& id = session.services.identity;
    // Upper-cased as "HOST|USER"; it names the family ini section FlatToolbars is read from, which
    // is "1" when missing.
    session.gIdentidadPC = id.computerName().toUpper() + QLatin1Char('|') + id.userName().toUpper();
    if (globals) {
        const QString flat =
            platform::IniFile(familyIniFile(session))
                .read(session.gIdentidadPC, QStringLiteral("FlatToolbars"), QStringLiteral("1"));
        globals->gFlatToolbars = ModGlobal::ValorNumerico(flat);
    }

    if (!db.gOpenFlag) {
        const ModGlobal::ParametrosInicio p = ModGlobal::LeeParametros(commandLine);
        session.gParametroAdicional = p.parametroAdicional;
        session.gMenu = p.menu;
        QString server = p.server.trimmed();
        QString oracleString;
        // A leading "#" is dropped from the server and an Oracle provider string is built from the
        // database name, user and password: "#srv" opens with server "srv".
        if (server.startsWith(QLatin1Char('#'))) {
            server.remove(0, 1);
            oracleString = QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=") + p.dbName +
                           QStringLiteral(";User Id=") + p.usuario + QStringLiteral(";Password=") +
                           p.password + QStringLiteral(";");
        }
        db.gCnn.setConnectionTimeout(60);
        db.gUsuario = p.usuario;
        db.gDBName = p.dbName;
        db.gUserPassWord = p.password;
        db.gServidor = ModGlobal::ObtieneIP(server);
        // beforeOpen returning false stops before any open, without ending the program.
        if (beforeOpen && !beforeOpen())
            return false;
        db.OpenServerADODB(server.isEmpty(), 3, oracleString, true, true);
        if (!db.gOpenFlag) {
            // The open's own dialogs have already told the operator why.
            session.services.exit.end(openFailureStatus(session));
            return false;
        }
        db.gCnn.setDefaultDatabase(db.gDBName);
        db.gCnn.setCommandTimeout(700);
        // onOpen returning false reports failure while the connection stays open.
        if (onOpen && !onOpen())
            return false;
    }

    bool failed = false;
    const QString key =
        ModGlobal::Cfg(session, QStringLiteral("FECHAUPDATE"), nullptr, QStringLiteral("DATOS"), &failed);
    // On the oldest databases the read itself fails for want of the column: the check runs then too.
    if (failed || needsValorAux(key))
        db.VerCampoDB(QStringLiteral("TA_CONFIGURACION"), QStringLiteral("ValorAux"), true,
                      QStringLiteral("ntext"), true);
    // The query globals are filled even when the connection was already open, as in a repeated
    // call.
    if (globals) {
        globals->gConsultas.gConnString = db.gConnString;
        globals->gConsultas.gUsarMascarasConsultas = true;
        globals->gConsultas.gRutaMascaraConsultas = ModGlobal::RutaMascaraConsultas(session.programFolder);
    }
    return true;
}

} // namespace Sorvalt
