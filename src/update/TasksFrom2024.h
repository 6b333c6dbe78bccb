#pragma once

#include "update/catalogues/Step.h"

#include <QString>
#include <QStringList>

namespace catalogues {
class UpdateRun;
}
namespace platform {
class Settings;
}

// The irregular actions of the driver's own steps from 2024 on, each a named function beside the tables.
namespace update::driver_tasks {

// The driver's menu rows, by CLAVE: PROCESO names the family program by its role (see catalogues::Proceso).
const catalogues::MenuRow& driverMenuRow(const QString& clave);
// The menu row of `clave`, inserted as is or only when no row has that CLAVE.
catalogues::Action menuEntry(const QString& clave, bool ifMissing = false);

// MA_VEHICULOS rows without an id get consecutive numbers above the largest id.
void numberVehicles(catalogues::UpdateRun& run);
// The cost centre "V" of the vehicles, when missing.
void vehicleCostCentre(catalogues::UpdateRun& run);
// "CUENTAS_VEHICULOS_" + database name, with the account code in VALORAUX.
void vehicleAccountsKey(catalogues::UpdateRun& run);
// "PIVAREC" set to "0" when its numeric value is above 0.
void clearPivarec(catalogues::UpdateRun& run);
// MV_TASK created by its script when missing, else given its ORDEN column; never both.
void taskTable(catalogues::UpdateRun& run);
// Bar code and unit of every label copied from its article, in one batch.
void labelBarCodes(catalogues::UpdateRun& run);
// The first error of the statement before, through the operator notice.
void errorsNotice(catalogues::UpdateRun& run);
// Menu row D6057 updated when it exists, inserted otherwise.
QString sqlD6057(const platform::Settings& settings);
// The statistics connection opened anew.
void reopenStatistics(catalogues::UpdateRun& run);
// The custom-reports program of the D017099 rows replaced by the query program.
QString sqlLauncherReplacement(const platform::Settings& settings);
// TA_MENU's D90 and D91 rows written afresh.
QStringList sqlDashboards(const platform::Settings& settings);
// Menu rows no longer used.
QStringList sqlObsoleteMenu();
catalogues::Actions obsoleteMenu();
catalogues::Actions dashboards();
// The task grants cleaned up by the procedures the scripts before it create.
catalogues::Actions taskCleanup();
// A script named without extension: the name as given, else with ".sql".
catalogues::Action scriptWithoutExtension(const QString& name);
// The price snapshot table, when missing.
QString sqlPriceSnapshot();

} // namespace update::driver_tasks
