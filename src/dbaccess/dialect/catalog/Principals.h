#pragma once

// Server principals, databases and the system procedures that keep them in the server catalogue.

#include "dbaccess/dialect/exec/Engine.h"

namespace dialect {

// Runs a system procedure; false with *handled false when the name is not one of them.
bool runSystemProcedure(Engine& e, const QString& name, const ExecArgs& args, bool* handled);
// Whether the system procedure works on the server catalogue.
bool usesServerCatalogue(const QString& procedure);
bool createDatabase(Engine& e, const QString& name);
// CREATE USER: of a login, or of none when `login` is null.
bool createUser(Engine& e, const QString& user, const QString& login);
QString serverCatalogPath(const ServerContext& c);

} // namespace dialect
