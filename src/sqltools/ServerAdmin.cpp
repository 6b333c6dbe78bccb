#include "sqltools/ServerAdmin.h"

#include "dbaccess/DB_Dll.h"
#include "dbaccess/SqlLiterals.h"
#include "platform/Paths.h"
#include "platform/TextCodec.h"
#include "runtime/Helpers.h"
#include "runtime/ReportaError.h"
#include "runtime/Session.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>

namespace sqltools {

namespace {

using dbaccess::sql::quoted;

const QStringList kServerRoles = {QStringLiteral("sysadmin"),     QStringLiteral("securityadmin"),
                                  QStringLiteral("serveradmin"),  QStringLiteral("setupadmin"),
                                  QStringLiteral("processadmin"), QStringLiteral("diskadmin"),
                                  QStringLiteral("dbcreator")};
// Fixed server roles an installation may name beyond the default list.
const QStringList kOtherFixedServerRoles = {QStringLiteral("bulkadmin")};

const QStringList kDatabaseRoles = {QStringLiteral("db_accessadmin"),  QStringLiteral("db_backupoperator"),
                                    QStringLiteral("db_datareader"),   QStringLiteral("db_datawriter"),
                                    QStringLiteral("db_ddladmin"),     QStringLiteral("db_owner"),
                                    QStringLiteral("db_securityadmin")};

const char* const kOracleRoles[] = {"DBA",
                                    "CTXAPP",
                                    "WKUSER",
                                    "\"CONNECT\"",
                                    "OLAP_DBA",
                                    "\"RESOURCE\"",
                                    "XDBADMIN",
                                    "EJBCLIENT",
                                    "MGMT_USER",
                                    "OLAP_USER",
                                    "JAVAIDPRIV",
                                    "JAVA_ADMIN",
                                    "DMUSER_ROLE",
                                    "JAVASYSPRIV",
                                    "JAVA_DEPLOY",
                                    "OEM_MONITOR",
                                    "AQ_USER_ROLE",
                                    "JAVAUSERPRIV",
                                    "HS_ADMIN_ROLE",
                                    "JAVADEBUGPRIV",
                                    "WM_ADMIN_ROLE",
                                    "DM_CATALOG_ROLE",
                                    "SCHEDULER_ADMIN",
                                    "AUTHENTICATEDUSER",
                                    "EXP_FULL_DATABASE",
                                    "IMP_FULL_DATABASE",
                                    "DELETE_CATALOG_ROLE",
                                    "SELECT_CATALOG_ROLE",
                                    "EXECUTE_CATALOG_ROLE",
                                    "AQ_ADMINISTRATOR_ROLE",
                                    "LOGSTDBY_ADMINISTRATOR",
                                    "RECOVERY_CATALOG_OWNER",
                                    "GATHER_SYSTEM_STATISTICS"};

const char* const kOracleExecuteObjects[] = {"CTXSYS.CTX_VALIDATE",
                                             "CTXSYS.DRI_MOVE_CTXSYS",
                                             "EXFSYS.EXF$CHECK_PRIVILEGE",
                                             "EXFSYS.EXF$EXPCORRCHKOCI",
                                             "EXFSYS.EXF$EXPFUNCLISTCHK",
                                             "EXFSYS.EXF$XPDUMPTAGSINFO",
                                             "EXFSYS.GETDUMMYTAGS",
                                             "EXFSYS.GETTAGSARROCI",
                                             "WKSYS.MOVE_WK",
                                             "OUTLN.ORA$GRANT_SYS_SELECT",
                                             "SYSTEM.ORA$_SYS_REP_AUTH",
                                             "WMSYS.OWM_VALIDATE",
                                             "SYSMAN.SETEMUSERCONTEXT",
                                             "SYSMAN.SETEMVIEWUSERCONTEXT",
                                             "XDB.SETMODFLG",
                                             "ORDSYS.SI_APPENDCLRHSTGR",
                                             "ORDSYS.SI_CHGCONTENT",
                                             "ORDSYS.SI_CONVERTFORMAT",
                                             "ORDSYS.SI_SETAVGCLRFTR",
                                             "ORDSYS.SI_SETCLRHSTGRFTR",
                                             "ORDSYS.SI_SETPSTNLCLRFTR",
                                             "ORDSYS.SI_SETTEXTUREFTR",
                                             "CTXSYS.SYNCRN",
                                             "WKSYS.UPDATE_ACL_CACHE_SIZE",
                                             "DMSYS.VALIDATE_ODM",
                                             "ORDSYS.VALIDATE_ORDIM",
                                             "ORDSYS.VALIDATE_ORDIM_WITH_DETAILS",
                                             "MDSYS.VALIDATE_SDO",
                                             "WKSYS.WK$POST_OPTIMIZE_INDEX",
                                             "WKSYS.WK$PRE_OPTIMIZE_INDEX",
                                             "WKSYS.WK$UPD_INST",
                                             "XDB.XDB$INITXDBSCHEMA",
                                             "XDB.XDB$PATCHUPDELETESCHEMA",
                                             "XDB.XDB$PATCHUPSCHEMA",
                                             "XDB.XDB_DATASTORE_PROC"};

const QString kStatisticsName = QStringLiteral("BQ_ESTADISTICAS");

// A Unicode literal for a login name: N'...' with embedded quotes doubled.
QString nLiteral(const QString& text)
{
    return QLatin1Char('N') + quoted(text);
}

// The role clause of one server-role statement; setupadmin keeps its historic second blank.
QString roleClause(const QString& role)
{
    return role == QLatin1String("setupadmin") ? QStringLiteral(",  setupadmin")
                                               : QStringLiteral(", ") + role;
}

// A database name as it stands bare in the creation script, bracketed when it is no plain name.
QString databaseName(const QString& name)
{
    if (isPlainIdentifier(name))
        return name;
    QString body = name;
    body.replace(QLatin1Char(']'), QStringLiteral("]]"));
    return QLatin1Char('[') + body + QLatin1Char(']');
}

// The first error the connection holds after a statement, or none.
std::optional<ado::Error> firstError(const dbaccess::DB_Dll& db)
{
    const ado::Errors& errors = db.gCnn.Errors();
    if (errors.isEmpty())
        return std::nullopt;
    return errors.Item(0);
}

// Runs a statement on a clean error list and gives the error it left, if any.
std::optional<ado::Error> run(dbaccess::DB_Dll& db, const QString& statement)
{
    db.gCnn.Errors().Clear();
    db.EjecutaConsultaSQL(statement);
    return firstError(db);
}

QString failureNote(const std::optional<ado::Error>& error)
{
    if (!error)
        return QString();
    return QStringLiteral(" (el servidor respondio el error %1: %2)")
        .arg(error->NativeError)
        .arg(error->Description);
}

// A file in the program folder, found without regard to letter case; the exact path when none exists.
QString programFile(const runtime::Session& session, const QString& name)
{
    const QString folder = platform::withTrailingSeparator(session.programFolder);
    const QString exact = folder + name;
    if (QFileInfo::exists(exact))
        return exact;
    const QStringList found = QDir(folder).entryList(QDir::Files);
    for (const QString& f : found)
        if (f.compare(name, Qt::CaseInsensitive) == 0)
            return folder + f;
    return exact;
}

// Abort, Retry or Ignore on an error of the routine; true to run the failing step again, false to go on,
// nullopt to leave.
std::optional<bool> reportError(runtime::Session& session, const ado::Status& error, const QString& routine)
{
    const int answer = ModGlobal::ReportaError(
        session, runtime::ErrorInfo{error.number(), error.description(), error.error().Source},
        ModGlobal::BotonesError, routine);
    if (answer == platform::Retry)
        return true;
    if (answer == platform::Ignore)
        return false;
    return std::nullopt;
}

} // namespace

QStringList serverRoles(const platform::Settings& settings, QStringList* rejected)
{
    const QString value = settings.text(QStringLiteral("Logins"), QStringLiteral("ServerRoles"),
                                        kServerRoles.join(QLatin1Char(',')));
    QStringList roles;
    for (const QString& part : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString role = part.trimmed().toLower();
        if (role.isEmpty())
            continue;
        if (kServerRoles.contains(role) || kOtherFixedServerRoles.contains(role)) {
            if (!roles.contains(role))
                roles << role;
        } else if (rejected) {
            *rejected << part.trimmed();
        }
    }
    return roles;
}

const QStringList& databaseRoles()
{
    return kDatabaseRoles;
}

StatisticsLogin StatisticsLogin::from(const platform::Settings& settings)
{
    return {settings.text(QStringLiteral("Statistics"), QStringLiteral("Login"), kStatisticsName),
            settings.text(QStringLiteral("Statistics"), QStringLiteral("Password"),
                          QStringLiteral("QX_PLANTIGRADOS")),
            settings.text(QStringLiteral("Statistics"), QStringLiteral("Database"), kStatisticsName)};
}

bool isPlainIdentifier(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

// ServerAdmin ---------------------------------------------------------------------------------------

ServerAdmin::ServerAdmin(runtime::Session& session, platform::LogSink log)
    : session_(session), log_(std::move(log))
{
}

std::unique_ptr<ServerAdmin> ServerAdmin::forProvider(const QString& gProveedor, runtime::Session& session,
                                                      platform::LogSink log)
{
    if (gProveedor.contains(QLatin1String("ORACLE"), Qt::CaseInsensitive))
        return std::make_unique<OracleAdmin>(session, std::move(log));
    return std::make_unique<SqlServerAdmin>(session, std::move(log));
}

void ServerAdmin::log(const QString& line) const
{
    if (log_)
        log_(line);
    else
        qInfo().noquote() << line;
}

// SQL Server ----------------------------------------------------------------------------------------

QString SqlServerAdmin::addLoginStatement(const QString& login, const QString& password,
                                          const QString& defaultDatabase)
{
    return QStringLiteral("EXEC  sp_addlogin ") + nLiteral(login) + QStringLiteral(", ") + quoted(password) +
           QStringLiteral(", ") + quoted(defaultDatabase) + QStringLiteral(",'Spanish'");
}

QString SqlServerAdmin::serverRolesStatement(const QString& login, const QStringList& roles)
{
    QString text;
    for (const QString& role : roles)
        text += QStringLiteral(" EXEC sp_addsrvrolemember ") + nLiteral(login) + roleClause(role);
    return text;
}

QString SqlServerAdmin::grantDbAccessStatement(const QString& login)
{
    return QStringLiteral(" EXEC sp_grantdbaccess @loginame = ") + quoted(login) +
           QStringLiteral(" , @name_in_db =") + quoted(login);
}

QString SqlServerAdmin::databaseRolesStatement(const QString& login)
{
    QString text;
    for (const QString& role : kDatabaseRoles)
        text += QStringLiteral(" EXEC sp_addrolemember N'") + role + QStringLiteral("', ") + nLiteral(login);
    return text;
}

QStringList SqlServerAdmin::creationScript(const QString& login, const QString& database,
                                           const QStringList& roles)
{
    const QString db = databaseName(database);
    const QString l = nLiteral(login);
    QStringList lines;
    lines << QStringLiteral("Create Database ") + db + QStringLiteral(" COLLATE Latin1_General_CI_AI ")
          << QStringLiteral("GO") << QStringLiteral("USE ") + db
          << QStringLiteral("EXEC  sp_addlogin ") + l + QStringLiteral(", '$(") +
                 QLatin1String(kCreationScriptPasswordVariable) + QStringLiteral(")', ") + quoted(database);
    for (const QString& role : roles)
        lines << QStringLiteral("EXEC sp_addsrvrolemember ") + l + roleClause(role);
    lines << QStringLiteral("EXEC sp_grantdbaccess @loginame = ") + quoted(login) +
                 QStringLiteral(" , @name_in_db =") + quoted(login);
    for (const QString& role : kDatabaseRoles)
        lines << QStringLiteral("EXEC sp_addrolemember N'") + role + QStringLiteral("', ") + l;
    return lines;
}

void SqlServerAdmin::createLogin(const QString& defaultDatabase, const QString& login,
                                 const QString& password, dbaccess::DB_Dll& db)
{
    const std::optional<ado::Error> loginError = run(db, addLoginStatement(login, password, defaultDatabase));
    bool existing = false;
    if (loginError) {
        switch (loginError->NativeError) {
        case kPasswordPolicy:
            session_.op().message(loginError->Description +
                                      QStringLiteral("\r\nDebe cambiar la contrasena del Usuario ") + login +
                                      QStringLiteral(" para que cumpla con las directivas de Windows."),
                                  platform::style::OkOnly, QString(), platform::OK);
            break;
        case kNoSuchDatabase: {
            const StatisticsLogin stats = StatisticsLogin::from(session_.settings());
            QString database = stats.database;
            ModGlobal::CreateDatabaseBQ(session_, session_.gBaseDatos().gServidor, stats.login,
                                        stats.password, database);
            break;
        }
        case kLoginExists:
            // Made by a run broken off before its step ended (the server catalogue is not part of the step's
            // transaction): it gets the memberships it still lacks, so the run's next start completes it.
            existing = true;
            break;
        default:
            break;
        }
    }

    QStringList rejected;
    const QStringList roles = serverRoles(session_.settings(), &rejected);
    if (!rejected.isEmpty())
        log(QStringLiteral("Roles de servidor no validos en la configuracion, no se otorgan: %1")
                .arg(rejected.join(QStringLiteral(", "))));
    std::optional<ado::Error> rolesError;
    if (!roles.isEmpty())
        rolesError = run(db, serverRolesStatement(login, roles));
    std::optional<ado::Error> accessError = run(db, grantDbAccessStatement(login));
    // An existing login that already has its user in this database lacks nothing there.
    if (existing && accessError && accessError->NativeError == kUserExists)
        accessError.reset();
    const std::optional<ado::Error> dbRolesError = run(db, databaseRolesStatement(login));

    log(QStringLiteral("Usuario SQL %1%2: roles de servidor %3%4; acceso a %5%6; roles de base %7%8")
            .arg(login,
                 existing     ? QStringLiteral(" (ya existia)")
                 : loginError ? QStringLiteral(" (alta: error %1)").arg(loginError->NativeError)
                              : QString(),
                 roles.isEmpty() ? QStringLiteral("ninguno") : roles.join(QStringLiteral(", ")),
                 failureNote(rolesError), db.gDBName, failureNote(accessError),
                 kDatabaseRoles.join(QStringLiteral(", ")), failureNote(dbRolesError)));
}

// Oracle --------------------------------------------------------------------------------------------

std::optional<QString> OracleAdmin::createUserText(const QString& login, const QString& password)
{
    static const QRegularExpression oracleName(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]*$"));
    if (!oracleName.match(login).hasMatch() || password.contains(QLatin1Char('"')) ||
        password.contains(QLatin1Char('\r')) || password.contains(QLatin1Char('\n')))
        return std::nullopt;
    const QString crlf = QStringLiteral("\r\n");
    QString text = QStringLiteral("CREATE USER ") + login + QStringLiteral(" IDENTIFIED BY \"") + password +
                   QStringLiteral("\"") + crlf;
    text += QStringLiteral(" DEFAULT TABLESPACE USERS") + crlf;
    text += QStringLiteral(" TEMPORARY TABLESPACE TEMP") + crlf;
    text += QStringLiteral(" PROFILE Default") + crlf;
    text += QStringLiteral(" ACCOUNT UNLOCK") + crlf;
    for (const char* role : kOracleRoles)
        text += QStringLiteral(" GRANT ") + QLatin1String(role) + QStringLiteral(" TO ") + login +
                QStringLiteral(" WITH ADMIN OPTION") + crlf;
    text += QStringLiteral(" ALTER USER ") + login + QStringLiteral(" DEFAULT ROLE DBA,\"CONNECT\"") + crlf;
    text += QStringLiteral(" GRANT UNLIMITED TABLESPACE TO ") + login + QStringLiteral(" WITH ADMIN OPTION") +
            crlf;
    for (const char* object : kOracleExecuteObjects)
        text += QStringLiteral(" GRANT EXECUTE ON ") + QLatin1String(object) + QStringLiteral(" TO ") +
                login + QStringLiteral(" WITH GRANT OPTION") + crlf;
    return text;
}

void OracleAdmin::createLogin(const QString&, const QString& login, const QString& password,
                              dbaccess::DB_Dll&)
{
    const std::optional<QString> text = createUserText(login, password);
    if (!text) {
        log(QStringLiteral("Usuario Oracle %1: nombre o contrasena no admitidos, no se crea.").arg(login));
        return;
    }
    // The user is always made through the main connection, whatever connection was passed.
    dbaccess::DB_Dll& main = session_.gBaseDatos();
    const std::optional<ado::Error> error = run(main, *text);
    log(QStringLiteral("Usuario Oracle %1: %2 roles (desde DBA) y %3 permisos de ejecucion, con opcion de "
                       "administrador%4")
            .arg(login, QString::number(std::size(kOracleRoles)),
                 QString::number(std::size(kOracleExecuteObjects)), failureNote(error)));
}

bool isNoPassword(const QString& password)
{
    return std::all_of(password.cbegin(), password.cend(),
                       [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; });
}

} // namespace sqltools

namespace ModGlobal {

void CreateSqlUser(runtime::Session& session, const QString& defaultDatabase, const QString& login,
                   const QString& password, dbaccess::DB_Dll* db, const platform::LogSink& log)
{
    if (sqltools::isNoPassword(password)) {
        const QString why = QStringLiteral("No se crea el login ") + login +
                            QStringLiteral(": la contrasena esta vacia o es solo de espacios.");
        if (log)
            log(why);
        session.op().message(why, platform::style::OkOnly | platform::style::Critical, QString(),
                             platform::OK);
        return;
    }
    dbaccess::DB_Dll& target = db ? *db : session.gBaseDatos();
    const auto admin = sqltools::ServerAdmin::forProvider(session.gBaseDatos().gProveedor, session, log);
    admin->createLogin(defaultDatabase, login, password, target);
}

bool CreateDatabaseBQ(runtime::Session& session, const QString& server, const QString& login,
                      const QString& password, QString& database)
{
    const QString routine = QStringLiteral("CreateDatabaseBQ");
    const QString full = sqltools::programFile(session, QStringLiteral("completobqe.sql"));
    if (!QFileInfo::exists(full)) {
        session.op().message(QStringLiteral("No se encuentra el archivo ") + full +
                                 QStringLiteral(", Por favor, ingrese la ruta donde se encuentra! "),
                             platform::style::OkOnly, QString(), platform::OK);
        return false;
    }
    database = database.trimmed();

    QString temp = session.env(QStringLiteral("TEMP")).trimmed();
    if (temp.isEmpty())
        temp = session.services.identity.tempFolder();

    const QStringList lines =
        sqltools::SqlServerAdmin::creationScript(login, database, sqltools::serverRoles(session.settings()));
    QString text;
    for (int i = 0; i < lines.size(); ++i)
        text += lines[i] + (i < 3 ? QStringLiteral("\r\r\n") : QStringLiteral("\r\n"));
    QString path;
    for (;;) {
        // In a shared temporary folder, only in the user's own folder inside it, never through a link.
        QString problem;
        const QString folder = platform::privateErrorFolder(temp, &problem);
        path = platform::withTrailingSeparator(folder.isEmpty() ? temp : folder) + QStringLiteral("CDB7.SQL");
        if (!folder.isEmpty() && platform::writeOwnerOnlyFile(path, platform::toWindows1252(text), &problem))
            break;
        const auto next = sqltools::reportError(
            session,
            ado::Status::fail(75,
                              QStringLiteral("Error de acceso a la ruta o el archivo: ") + path +
                                  QStringLiteral(" (") + problem + QLatin1Char(')'),
                              routine),
            routine);
        if (!next)
            return false;
        if (!*next)
            break;
    }

    dbaccess::DB_Dll& bq = session.gBaseEstadisticas();
    for (;;) {
        const ado::Status st = bq.gCnn.Close();
        if (st.ok() || st.number() == ado::errnum::ObjectClosed)
            break;
        const auto next = sqltools::reportError(session, st, routine);
        if (!next)
            return false;
        if (!*next)
            break;
    }
    bq.gOpenFlag = false;
    bq.gUsuario = login;
    bq.gDBName = database;
    bq.gUserPassWord = password;
    bq.gServidor = ModGlobal::ObtieneIP(server);
    bq.OpenServerADODB(false, ado::adUseClient, QString(), false, true);
    if (!bq.gOpenFlag)
        return false;
    for (;;) {
        const ado::Status st = bq.gCnn.setDefaultDatabase(database);
        if (st.ok())
            break;
        const auto next = sqltools::reportError(session, st, routine);
        if (!next || !*next)
            break;
    }
    return true;
}

} // namespace ModGlobal
