#pragma once

// Server principals, databases and the system procedures that keep them in the server catalogue.

#include "dbaccess/dialect/exec/Engine.h"

namespace dialect {

// Runs a system procedure; false with *handled false when the name is not one of them.
bool runSystemProcedure(Engine& e, const QString& name, const ExecArgs& args, bool* handled);
// Whether the system procedure works on the server catalogue.
bool usesServerCatalogue(const QString& procedure);
// `collation`: the server's name of the database's own collation, empty for the default one.
bool createDatabase(Engine& e, const QString& name, const QString& collation = QString());
// ALTER DATABASE db COLLATE name of the database the engine reads (db empty: CURRENT): its new columns and its
// texts take it, what it stores keeps its own; another database's is left as it is.
bool alterDatabaseCollation(Engine& e, const QString& db, const QString& collation);
// CREATE USER: of a login, or of none when `login` is null.
bool createUser(Engine& e, const QString& user, const QString& login);
// DROP USER; CREATE ROLE and DROP ROLE of the database's own roles; ALTER ROLE ... ADD | DROP MEMBER of a
// fixed role or one of its own.
bool dropUser(Engine& e, const QString& user, bool ifExists);
bool createRole(Engine& e, const QString& role);
bool dropRole(Engine& e, const QString& role, bool ifExists);
bool alterRoleMember(Engine& e, const QString& role, const QString& member, bool add);
QString serverCatalogPath(const ServerContext& c);
// The list of the users and roles made in the database, for sys.database_principals.
bool registerDatabasePrincipals(Engine& e);

} // namespace dialect
