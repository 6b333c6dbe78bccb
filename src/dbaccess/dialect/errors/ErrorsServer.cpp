// What the embedded engine does not do, and errors of the server's databases, logins, users and roles.

#include "dbaccess/dialect/errors/Errors.h"

namespace dialect::errors {

SqlError databaseNotUpgraded(const QString& database, const QString& reason)
{
    return error(
        native::DatabaseNotUpgraded,
        QStringLiteral("Cannot open database '%1': it was written by an earlier build and could not be "
                       "brought up to this build's stored forms (%2). Nothing was changed; the next "
                       "open tries again.")
            .arg(database, reason));
}

SqlError switchingDatabases(const QString& database)
{
    SqlError e = notOnEmbeddedEngine(QStringLiteral("USE [%1]").arg(database));
    e.description += QStringLiteral("; three-part names reach its tables");
    return e;
}

SqlError notOnEmbeddedEngine(const QString& what)
{
    return error(native::NotOnEmbeddedEngine,
                 QStringLiteral("%1 is not supported on the embedded engine").arg(what));
}

namespace {
const char kViewNotUpdatable[] = "View or function '%1' is not updatable because the embedded engine changes "
                                 "base tables only.";
}

SqlError viewNotUpdatable(const QString& view)
{
    return error(native::NotOnEmbeddedEngine, QString::fromLatin1(kViewNotUpdatable).arg(view));
}

bool isViewNotUpdatable(const SqlError& e)
{
    static const QString head = QString::fromLatin1(kViewNotUpdatable).section(QLatin1Char('\''), 0, 0);
    return e.native == native::NotOnEmbeddedEngine && e.description.startsWith(head);
}

SqlError outOfMemory()
{
    return error(701,
                 QStringLiteral("There is insufficient system memory in resource pool 'default' to run this "
                                "query."));
}

SqlError layerFailure(const char* what)
{
    return error(
        native::NotOnEmbeddedEngine,
        QStringLiteral("The embedded engine could not run the statement (%1)").arg(QString::fromUtf8(what)));
}

SqlError variablesNotSupported()
{
    return error(native::NotOnEmbeddedEngine,
                 QStringLiteral("Variables are not supported on the embedded engine"));
}

SqlError databaseTriggersNotSupported()
{
    return error(native::NotOnEmbeddedEngine,
                 QStringLiteral("Database triggers are not supported on the embedded engine"));
}

SqlError createLoginNotSupported()
{
    SqlError e = notOnEmbeddedEngine(QStringLiteral("CREATE LOGIN"));
    e.description += QStringLiteral("; use sp_addlogin");
    return e;
}

SqlError tableDefinitionFixed(const QString& table)
{
    return error(
        native::SyntaxError,
        QStringLiteral("The table definition of '%1' cannot be changed on the embedded engine.").arg(table));
}

SqlError connectionNotOpen(const QString& sqlState)
{
    SqlError e = error(native::NotOnEmbeddedEngine, QStringLiteral("The connection is not open."));
    e.sqlState = sqlState;
    return e;
}

SqlError serverCatalogueUnusable(const QString& reason)
{
    return error(native::NotOnEmbeddedEngine,
                 QStringLiteral("The server catalogue cannot be used: %1").arg(reason));
}

SqlError passwordNotStored(const QString& login)
{
    return error(native::NotOnEmbeddedEngine,
                 QStringLiteral("The password of '%1' could not be stored.").arg(login));
}

SqlError renameNotSupported()
{
    return error(native::NotOnEmbeddedEngine,
                 QStringLiteral("sp_rename of this kind of object is not supported on the embedded engine"));
}

SqlError executeSqlParametersNotSupported()
{
    return error(native::NotOnEmbeddedEngine,
                 QStringLiteral("sp_executesql with parameters is not supported on the embedded engine"));
}

SqlError databaseAlreadyExists(const QString& name)
{
    return error(1801,
                 QStringLiteral("Database '%1' already exists. Choose a different database name.").arg(name));
}

SqlError databaseFileNotCreated(const QString& name)
{
    return error(native::DatabaseNotCreated,
                 QStringLiteral("CREATE DATABASE failed. The file for '%1' could not be created.").arg(name));
}

SqlError databaseNameRefused(const QString& name, const QString& why)
{
    return error(
        native::DatabaseNotCreated,
        QStringLiteral("CREATE DATABASE failed. '%1' is not a database name of the embedded engine. %2")
            .arg(name, why));
}

SqlError databaseFileRefused(const QString& name, const QString& why)
{
    return error(native::CannotOpenDatabase,
                 QStringLiteral("Cannot open database \"%1\". %2").arg(name, why));
}

SqlError unknownLogin(const QString& login)
{
    return error(15007,
                 QStringLiteral("'%1' is not a valid login or you do not have permission.").arg(login));
}

SqlError unknownUser(const QString& user)
{
    return error(15008, QStringLiteral("User '%1' does not exist in the current database.").arg(user));
}

SqlError unknownDatabase(const QString& database, bool detail)
{
    QString text =
        QStringLiteral("The database '%1' does not exist. Supply a valid database name.").arg(database);
    if (detail)
        text += QStringLiteral(" To see available databases, use sys.databases.");
    return error(15010, text);
}

SqlError unknownDatabaseRole(const QString& role)
{
    return error(15014, QStringLiteral("The role '%1' does not exist in the current database.").arg(role));
}

SqlError userAlreadyExists(const QString& user)
{
    return error(
        15023, QStringLiteral("User, group, or role '%1' already exists in the current database.").arg(user));
}

SqlError userPasswordOutsideContainedDatabase()
{
    return error(33233,
                 QStringLiteral("You can only create a user with a password in a contained database."));
}

SqlError loginAlreadyExists(const QString& login)
{
    return error(native::LoginExists, QStringLiteral("The server principal '%1' already exists.").arg(login));
}

SqlError loginHasOtherUser()
{
    return error(15063, QStringLiteral("The login already has an account under a different user name."));
}

SqlError ambiguousRename(const QString& kind)
{
    const QString claimed = kind.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(kind);
    return error(15248, QStringLiteral(
                            "Either the parameter @objname is ambiguous or the claimed @objtype%1 is wrong.")
                            .arg(claimed));
}

SqlError notAServerRole(const QString& role)
{
    return error(15402, QStringLiteral("'%1' is not a fixed server role.").arg(role));
}

SqlError unknownRoleMember(const QString& member)
{
    return error(15410, QStringLiteral("User or role '%1' does not exist in this database.").arg(member));
}

} // namespace dialect::errors
