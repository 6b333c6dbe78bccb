#include "mainwindow/Sorvalt.h"

#include "platform/Ini.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "runtime/CadenaParametros.h"
#include "runtime/ConfigStore.h"
#include "runtime/Helpers.h"
#include "runtime/ModuleGlobals.h"
#include "runtime/Session.h"

#include <QDate>

namespace Sorvalt {

QString archivoIniFamilia(const platform::Settings& settings, const QString& programFolder)
{
    const QString byDefault = platform::withTrailingSeparator(programFolder) + QStringLiteral("qelvix.ini");
    return settings.text(QStringLiteral("Family"), QStringLiteral("IniFile"), byDefault);
}

QString archivoIniFamilia(runtime::Session& session)
{
    return archivoIniFamilia(session.settings(), session.programFolder);
}

bool requiereValorAux(const QString& fechaUpdate, bool* noEsFecha)
{
    if (noEsFecha)
        *noEsFecha = false;
    const QString v = fechaUpdate.trimmed();
    if (v.isEmpty())
        return true;
    const QDate d = QDate::fromString(v, QStringLiteral("d/M/yyyy"));
    if (!d.isValid()) {
        if (noEsFecha)
            *noEsFecha = true;
        return false;
    }
    return d < QDate(2005, 5, 17);
}

bool InicializaConexion(runtime::Session& session, const QString& lineaComando,
                        runtime::ModuleGlobals* globals, const std::function<void()>& alAbrir)
{
    dbaccess::DB_Dll& db = session.gBaseDatos();
    session.gColorLetra = 0;
    session.gColorFondo = 0xFFFFFF;
    const platform::Identity& id = session.services.identity;
    session.gIdentidadPC = id.computerName().toUpper() + QLatin1Char('|') + id.userName().toUpper();
    if (globals) {
        const QString flat =
            platform::IniFile(archivoIniFamilia(session))
                .read(session.gIdentidadPC, QStringLiteral("FlatToolbars"), QStringLiteral("1"));
        globals->gFlatToolbars = ModGlobal::ValorNumerico(flat);
    }

    if (!db.gOpenFlag) {
        const ModGlobal::ParametrosInicio p = ModGlobal::LeeParametros(lineaComando);
        session.gParametroAdicional = p.parametroAdicional;
        session.gMenu = p.menu;
        QString servidor = p.server.trimmed();
        QString cadenaOracle;
        if (servidor.startsWith(QLatin1Char('#'))) {
            servidor.remove(0, 1);
            cadenaOracle = QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=") + p.dbName +
                           QStringLiteral(";User Id=") + p.usuario + QStringLiteral(";Password=") +
                           p.password + QStringLiteral(";");
        }
        db.gCnn.setConnectionTimeout(60);
        db.gUsuario = p.usuario;
        db.gDBName = p.dbName;
        db.gUserPassWord = p.password;
        db.gServidor = ModGlobal::ObtieneIP(servidor);
        db.OpenServerADODB(servidor.isEmpty(), 3, cadenaOracle, true, true);
        if (!db.gOpenFlag) {
            // The open's own dialogs have already told the operator why.
            session.services.exit.end(kExitSinConexion);
            return false;
        }
        db.gCnn.setDefaultDatabase(db.gDBName);
        db.gCnn.setCommandTimeout(700);
        if (alAbrir)
            alAbrir();
    }

    bool fallo = false;
    const QString fecha =
        ModGlobal::Cfg(session, QStringLiteral("FECHAUPDATE"), nullptr, QStringLiteral("DATOS"), &fallo);
    // On the oldest databases the read itself fails for want of the column: the check runs then too.
    if (fallo || requiereValorAux(fecha))
        db.VerCampoDB(QStringLiteral("TA_CONFIGURACION"), QStringLiteral("ValorAux"), true,
                      QStringLiteral("ntext"), true);
    if (globals) {
        globals->gConsultas.gConnString = db.gConnString;
        globals->gConsultas.gUsarMascarasConsultas = true;
        globals->gConsultas.gRutaMascaraConsultas =
            platform::withTrailingSeparator(session.programFolder) + QStringLiteral("consultas.brq");
    }
    return true;
}

} // namespace Sorvalt
