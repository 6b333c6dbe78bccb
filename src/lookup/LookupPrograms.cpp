/*
 * Maps a table name to the executable that adds a record to it, plus the parameter passed along.
 * Each executable's name is read from the [Programs] settings section by role, with the role name
 * plus ".exe" as the default.
 */
#include "lookup/LookupPrograms.h"

#include "platform/Settings.h"
#include "runtime/ConfigStore.h"
#include "runtime/Session.h"

namespace lookup {

namespace {

// Reads the [Programs] setting keyed by the role name; when it is absent, the default is the role
// plus ".exe", e.g. "Technicians.exe".
QString program(const platform::Settings& settings, const char* role)
{
    const QString key = QLatin1String(role);
    return settings.text(QStringLiteral("Programs"), key, key + QStringLiteral(".exe"));
}

} // namespace

NewRecordProgram newRecordProgram(const platform::Settings& settings, const QString& table)
{
    // The table is trimmed and compared ignoring case, so " vt_clientes" picks the customers
    // program.
    const QString t = table.trimmed();
    const auto is = [&t](const char* name) {
        return t.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    if (is("VT_CLIENTES"))
        return {program(settings, "CustomersSuppliers"), QStringLiteral("1")};
    if (is("VT_PROVEEDORES"))
        return {program(settings, "CustomersSuppliers"), QStringLiteral("0")};
    if (is("V_TA_Tecnicos"))
        return {program(settings, "Technicians"), QString()};
    if (is("V_TA_VENDEDORES"))
        return {program(settings, "Salespeople"), QString()};
    if (is("V_MA_ARTICULOS") || is("VT_MA_ARTICULOS"))
        return {program(settings, "Articles"), QString()};
    // "V_TA_RUBROS", "V_TA_UNIDAD" and every other table.
    return {program(settings, "GenericTables"), table};
}

bool isArticleMaintenanceProgram(const runtime::Session& session)
{
    return ModGlobal::EsProgramaMaestroArticulos(session);
}

} // namespace lookup
