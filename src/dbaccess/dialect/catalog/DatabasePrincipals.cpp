// The database's users and roles, kept in the server catalogue: CREATE and DROP USER, CREATE, ALTER and DROP
// ROLE, the system procedures that do the same, and the list sys.database_principals shows.

#include "dbaccess/dialect/errors/Errors.h"
#include "dbaccess/dialect/catalog/Principals.h"
#include "dbaccess/dialect/catalog/ServerCatalogue.h"
#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/functions/FunctionSupport.h"
#include "dbaccess/dialect/functions/Registration.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace dialect {

namespace servercatalogue {

namespace {

const char* const kDatabaseRoles[] = {
    "db_owner",      "db_accessadmin", "db_securityadmin",  "db_ddladmin",       "db_backupoperator",
    "db_datareader", "db_datawriter",  "db_denydatareader", "db_denydatawriter", "public"};

// A user of the database: of `login`, or of none when the login is null (CREATE USER ... WITHOUT LOGIN).
bool addDatabaseUser(Engine& e, Catalogue& c, const QString& db, const QString& user, const QString& login)
{
    if (c.has("SELECT 1 FROM db_users WHERE db = ?1 AND name = ?2", {db, user}))
        return e.fail(errors::userAlreadyExists(user));
    if (!login.isNull() && c.has("SELECT 1 FROM db_users WHERE db = ?1 AND login = ?2", {db, login}))
        return e.fail(errors::loginHasOtherUser());
    return c.run("INSERT INTO db_users (db, name, login) VALUES (?1, ?2, ?3)", {db, user, login}) ||
           catalogueFailed(e, c);
}

// A role of the database: a fixed one, or one CREATE ROLE made.
bool isDatabaseRole(Catalogue& c, const QString& db, const QString& role)
{
    return oneOf(kDatabaseRoles, role) ||
           c.has("SELECT 1 FROM db_roles WHERE db = ?1 AND name = ?2", {db, role});
}

bool isDatabaseUser(Catalogue& c, const QString& db, const QString& user)
{
    return c.has("SELECT 1 FROM db_users WHERE db = ?1 AND name = ?2", {db, user});
}

} // namespace

bool grantDbAccess(Engine& e, const ExecArgs& a, bool adduser)
{
    const QString login = text(a.get(0, "@loginame"));
    QString user = text(a.get(1, "@name_in_db"));
    if (user.isEmpty())
        user = login;
    const QString db = e.context().databaseName;
    WritableCatalogue c(e);
    if (!c->ok())
        return catalogueFailed(e, *c);
    if (!c->has("SELECT 1 FROM logins WHERE name = ?1", {login}))
        return unknownLogin(e, login);
    if (!addDatabaseUser(e, *c, db, user, login))
        return false;
    if (adduser) {
        const QString group = text(a.get(2, "@grpname"));
        if (!group.isEmpty() &&
            !c->run("INSERT OR IGNORE INTO db_role_members (db, role, member) VALUES (?1, lower(?2), ?3)",
                    {db, group, user}))
            return catalogueFailed(e, *c);
    }
    return true;
}

bool revokeDbAccess(Engine& e, const ExecArgs& a)
{
    const QString user = text(a.get(0, "@name_in_db"));
    const QString db = e.context().databaseName;
    WritableCatalogue c(e);
    if (!c->ok())
        return catalogueFailed(e, *c);
    if (!c->has("SELECT 1 FROM db_users WHERE db = ?1 AND name = ?2", {db, user}))
        return e.fail(errors::unknownUser(user));
    return (c->run("DELETE FROM db_users WHERE db = ?1 AND name = ?2", {db, user}) &&
            c->run("DELETE FROM db_role_members WHERE db = ?1 AND member = ?2", {db, user})) ||
           catalogueFailed(e, *c);
}

namespace {

// The procedures and ALTER ROLE word a missing role or member each their own way.
bool changeRoleMember(Engine& e, const QString& role, const QString& member, bool add, const SqlError& noRole,
                      const SqlError& noMember)
{
    const QString db = e.context().databaseName;
    WritableCatalogue c(e);
    if (!c->ok())
        return catalogueFailed(e, *c);
    if (!isDatabaseRole(*c, db, role))
        return e.fail(noRole);
    if (!isDatabaseUser(*c, db, member) &&
        !c->has("SELECT 1 FROM db_roles WHERE db = ?1 AND name = ?2", {db, member}))
        return e.fail(noMember);
    const char* sql =
        add ? "INSERT OR IGNORE INTO db_role_members (db, role, member) VALUES (?1, lower(?2), ?3)"
            : "DELETE FROM db_role_members WHERE db = ?1 AND role = ?2 AND member = ?3";
    return c->run(sql, {db, role, member}) || catalogueFailed(e, *c);
}

} // namespace

bool databaseRole(Engine& e, const ExecArgs& a, bool add)
{
    const QString role = text(a.get(0, "@rolename"));
    const QString member = text(a.get(1, "@membername"));
    return changeRoleMember(e, role, member, add, errors::unknownDatabaseRole(role),
                            errors::unknownRoleMember(member));
}

} // namespace servercatalogue

using namespace servercatalogue;

bool createUser(Engine& e, const QString& user, const QString& login)
{
    if (login.isNull()) {
        WritableCatalogue c(e);
        if (!c->ok())
            return catalogueFailed(e, *c);
        return addDatabaseUser(e, *c, e.context().databaseName, user, login);
    }
    ExecArgs a;
    a.names << QString() << QString();
    a.values << login << user;
    return grantDbAccess(e, a, false);
}

bool createRole(Engine& e, const QString& role)
{
    const QString db = e.context().databaseName;
    WritableCatalogue c(e);
    if (!c->ok())
        return catalogueFailed(e, *c);
    if (isDatabaseRole(*c, db, role) || isDatabaseUser(*c, db, role))
        return e.fail(errors::userAlreadyExists(role));
    return c->run("INSERT INTO db_roles (db, name) VALUES (?1, ?2)", {db, role}) || catalogueFailed(e, *c);
}

bool dropRole(Engine& e, const QString& role, bool ifExists)
{
    const QString db = e.context().databaseName;
    WritableCatalogue c(e);
    if (!c->ok())
        return catalogueFailed(e, *c);
    if (!c->has("SELECT 1 FROM db_roles WHERE db = ?1 AND name = ?2", {db, role}))
        return (ifExists && !oneOf(kDatabaseRoles, role)) ||
               e.fail(errors::principalMissing(QStringLiteral("drop"), QStringLiteral("role"), role));
    if (c->has("SELECT 1 FROM db_role_members WHERE db = ?1 AND role = ?2", {db, role}))
        return e.fail(errors::roleHasMembers());
    return (c->run("DELETE FROM db_roles WHERE db = ?1 AND name = ?2", {db, role}) &&
            c->run("DELETE FROM db_role_members WHERE db = ?1 AND member = ?2", {db, role})) ||
           catalogueFailed(e, *c);
}

bool alterRoleMember(Engine& e, const QString& role, const QString& member, bool add)
{
    return changeRoleMember(
        e, role, member, add, errors::principalMissing(QStringLiteral("alter"), QStringLiteral("role"), role),
        errors::principalMissing(QLatin1String(add ? "add" : "drop"), QStringLiteral("principal"), member));
}

bool dropUser(Engine& e, const QString& user, bool ifExists)
{
    const QString db = e.context().databaseName;
    WritableCatalogue c(e);
    if (!c->ok())
        return catalogueFailed(e, *c);
    if (!isDatabaseUser(*c, db, user))
        return ifExists ||
               e.fail(errors::principalMissing(QStringLiteral("drop"), QStringLiteral("user"), user));
    return (c->run("DELETE FROM db_users WHERE db = ?1 AND name = ?2", {db, user}) &&
            c->run("DELETE FROM db_role_members WHERE db = ?1 AND member = ?2", {db, user})) ||
           catalogueFailed(e, *c);
}

namespace {

// tsql_database_principals(): the users and roles made in this database, a JSON array of [name, principal_id,
// type], as this batch's own changes leave them. Their ids follow the fixed principals' 0 to 4, a user's odd
// and a role's even, each from its row: none moves when another is dropped.
void databasePrincipalsFunction(sqlite3_context* ctx, int, sqlite3_value**)
{
    Engine& e = *static_cast<Engine*>(sqlite3_user_data(ctx));
    std::unique_ptr<Catalogue> read;
    Catalogue* c = dynamic_cast<Catalogue*>(e.heldCatalogue().get());
    if (!c) {
        read = std::make_unique<Catalogue>(e.context(), Catalogue::Use::Read);
        c = read.get();
    }
    QJsonArray rows;
    const auto row = [&rows](sqlite3_stmt* st) {
        rows.append(QJsonArray{QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))),
                               qint64(sqlite3_column_int64(st, 1)),
                               QLatin1String(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)))});
        return true;
    };
    if (!c->ok() ||
        !c->each("SELECT name, 3 + 2 * rowid, 'S' FROM db_users WHERE db = ?1 UNION ALL SELECT name, "
                 "4 + 2 * rowid, 'R' FROM db_roles WHERE db = ?1",
                 {e.context().databaseName}, row)) {
        functions::resultError(ctx, errors::serverCatalogueUnusable(c->error()));
        return;
    }
    functions::resultText(ctx, QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact)));
}

} // namespace

bool registerDatabasePrincipals(Engine& e)
{
    if (createFunction(e.handle(), "tsql_database_principals", 0, SQLITE_UTF8, &e, databasePrincipalsFunction,
                       nullptr, nullptr, nullptr) != SQLITE_OK)
        return e.exec(QStringLiteral("SELECT tsql_database_principals()")); // records the error
    return true;
}

} // namespace dialect
