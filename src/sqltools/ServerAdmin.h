#pragma once

#include "platform/Operator.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace dbaccess {
class DB_Dll;
}
namespace platform {
class Settings;
}
namespace runtime {
class Session;
}

namespace sqltools {

// The fixed server roles a created login receives: setting [Logins] ServerRoles (comma separated), by
// default all seven. Names that are no fixed server role are dropped (see rejected), so a setting can
// never put anything but a role name into a statement. An empty value grants none.
QStringList serverRoles(const platform::Settings& settings, QStringList* rejected = nullptr);
// The database roles a created login receives in the connected database, in the order they are granted.
const QStringList& databaseRoles();

// The statistics database and the login it is opened with: settings [Statistics] Login, Password and
// Database, by default BQ_ESTADISTICAS with its historic password.
struct StatisticsLogin {
    QString login;
    QString password;
    QString database;
    static StatisticsLogin from(const platform::Settings& settings);
};

// The sqlcmd variable that stands for the statistics login's password in the written creation script;
// whoever runs the script passes it with -v, so the file never holds the password.
inline constexpr const char* kCreationScriptPasswordVariable = "BQ_PASSWORD";

// A name fit to stand bare in a statement (letters, digits, "_"; not starting with a digit).
bool isPlainIdentifier(const QString& name);

// Server administration statements and the login creation, one class per kind of server. Login names
// and passwords only ever enter a statement as correctly quoted literals.
class ServerAdmin {
public:
    // Where the created logins and their roles are reported (the update log); may be empty.
    ServerAdmin(runtime::Session& session, platform::LogSink log);
    virtual ~ServerAdmin() = default;
    ServerAdmin(const ServerAdmin&) = delete;
    ServerAdmin& operator=(const ServerAdmin&) = delete;

    // Oracle when the provider name holds "ORACLE" (any case); otherwise SQL Server, whose statements the
    // embedded engine's T-SQL layer answers from its server catalogue.
    static std::unique_ptr<ServerAdmin> forProvider(const QString& gProveedor, runtime::Session& session,
                                                    platform::LogSink log = {});

    // Creates one login with its roles; `db` receives the statements.
    virtual void createLogin(const QString& defaultDatabase, const QString& login, const QString& password,
                             dbaccess::DB_Dll& db) = 0;

protected:
    void log(const QString& line) const;

    runtime::Session& session_;
    platform::LogSink log_;
};

class SqlServerAdmin : public ServerAdmin {
public:
    using ServerAdmin::ServerAdmin;

    // Native errors of the login statement that change what follows.
    static constexpr int kPasswordPolicy = 15116;
    static constexpr int kNoSuchDatabase = 15010;
    static constexpr int kLoginExists = 15025;
    static constexpr int kUserExists = 15023; // the database already has a user of that name

    void createLogin(const QString& defaultDatabase, const QString& login, const QString& password,
                     dbaccess::DB_Dll& db) override;

    static QString addLoginStatement(const QString& login, const QString& password,
                                     const QString& defaultDatabase);
    // One text of one statement per role, each beginning with a blank; empty for no roles.
    static QString serverRolesStatement(const QString& login, const QStringList& roles);
    static QString grantDbAccessStatement(const QString& login);
    static QString databaseRolesStatement(const QString& login);

    // The lines of the statistics database's creation script; the password is the sqlcmd variable.
    static QStringList creationScript(const QString& login, const QString& database,
                                      const QStringList& roles);
};

class OracleAdmin : public ServerAdmin {
public:
    using ServerAdmin::ServerAdmin;

    void createLogin(const QString& defaultDatabase, const QString& login, const QString& password,
                     dbaccess::DB_Dll& db) override;

    // The user creation text with its grants, each statement followed by CR LF; nullopt when the login
    // is no plain identifier or the password holds a double quote (neither can be quoted there).
    static std::optional<QString> createUserText(const QString& login, const QString& password);
};

// A password of nothing but blanks and control characters (a TAB, a NUL) is no password: a login given it
// could be opened by anybody.
bool isNoPassword(const QString& password);

} // namespace sqltools

namespace ModGlobal {

// Creates a server login with its server roles, access to the connection's current database and its
// database roles (a user with its grants on Oracle). A null `db` uses the main connection. A login that
// already exists ends the routine with nothing else sent. Without a password (isNoPassword) nothing is sent:
// the operator is told, and so is `log`.
void CreateSqlUser(runtime::Session& session, const QString& defaultDatabase, const QString& login,
                   const QString& password, dbaccess::DB_Dll* db = nullptr,
                   const platform::LogSink& log = {});

// Prepares the statistics database: requires "completobqe.sql" beside the program, writes the creation
// script "CDB7.SQL" (owner-only, the password as a sqlcmd variable) into the temporary folder and re-opens
// the statistics connection with the login. `database` is trimmed in place. False when the full script is
// missing, the creation script could not be written, or the connection did not open again.
bool CreateDatabaseBQ(runtime::Session& session, const QString& server, const QString& login,
                      const QString& password, QString& database);

} // namespace ModGlobal
