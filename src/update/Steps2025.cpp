/*
 * Builds the driver's steps keyed in 2025, from 27/01/2025 to the step that hands over to
 * 12/01/2026, where the 2026 part begins. Two local helpers supply reused actions: a group of four
 * ledger and cost-control scripts, and a log line that stands in for a component download. Entries
 * chain as in the 2024 part, each one's second key being the next one's first.
 */
#include "update/StepsFrom2024Table.h"

#include "runtime/Session.h"
#include "update/TasksFrom2024.h"
#include "update/catalogues/Forms.h"
#include "update/catalogues/UpdateRun.h"

namespace update {

using namespace catalogues;
using namespace catalogues::forms;
using driver_tasks::menuEntry;

namespace {

// Returns a fresh list on each call. It is listed alone at 20/02/2025 and joined ahead of three
// V_MV_TROPA_ROMANEO columns at 22/02/2025, so the four scripts run at both keys.
Actions ledgersWithPaymentForm()
{
    return {script("Libro_CobranzasConFP.sql"), script("Libro_VentasConFP.sql"),
            script("VT_CONTROL_COSTOS.sql"), script("VT_CONTROL_COSTOS_DET.sql")};
}

// The components download fetches an archive through a browser and runs an outside unpacker and installer:
// nothing here can check what it would run, so the step only says so and the key moves on.
Action electronicInvoiceComponents()
{
    // The step at 25/02/2025 lists this line as its only action, inside serverTransaction.
    return LogLine{{QStringLiteral("Descarga de PyAfipWsKEST-x86.rar: no aplicable en este sistema")}};
}

} // namespace

// Each call builds a new vector, which stepsFrom2024Table appends after the 2024 part.
std::vector<Step> steps2025()
{
    // At 16/04/2025 the null fills cover two tables. V_MV_TROPA_CUARTEODESP gets its two columns
    // in the same step. V_MV_TROPA_EMPAQUE's Congelado and AlVacio were added at the previous key,
    // 15/04/2025. The updates follow the column entries so that the columns exist when they run.
    // At 15/05/2025 two menu names are rewritten by CLAVE before two columns are added. The steps
    // at 27/01/2025 and 24/02/2025 list no actions.
    return {
        serverTransaction(step("27/01/2025", "20/02/2025")),
        step("20/02/2025", "21/02/2025", ledgersWithPaymentForm()),
        step("21/02/2025", "22/02/2025",
             {script("VT_DETALLEIVAPROFORMA.sql"), script("Libro_VentasPorArticulo.sql")}),
        step("22/02/2025", "23/02/2025",
             joined({ledgersWithPaymentForm(),
                     {column("V_MV_TROPA_ROMANEO", "Conformacion", "NVARCHAR(1)"),
                      column("V_MV_TROPA_ROMANEO", "Contusiones", "INT", 0),
                      column("V_MV_TROPA_ROMANEO", "Terminacion", "INT", 0)}})),
        step("23/02/2025", "24/02/2025",
             {custom("statistics connection", &driver_tasks::reopenStatistics),
              Script{QStringLiteral("TA_MENU_CFG_UPDATE2025.sql"), false, QString(), true}}),
        serverTransaction(step("24/02/2025", "25/02/2025")),
        serverTransaction(step("25/02/2025", "14/04/2025", {electronicInvoiceComponents()})),
        serverTransaction(step("14/04/2025", "15/04/2025",
                               {column("V_MV_TROPA_EMPAQUE_CAB", "USUARIO_EMPSEC", "NVARCHAR(50)"),
                                column("V_MV_TROPA_EMPAQUE_CAB", "FECHA_INICIO_EMPSEC", "DATETIME"),
                                column("V_MV_TROPA_EMPAQUE_CAB", "FECHA_FINALIZACION_EMPSEC", "DATETIME"),
                                column("V_MV_TROPA_EMPAQUE", "DEPOSITO", "NVARCHAR(4)")})),
        serverTransaction(step("15/04/2025", "16/04/2025",
                               {column("V_MV_TROPA_EMPAQUE", "Congelado", "bit", 0),
                                column("V_MV_TROPA_EMPAQUE", "AlVacio", "bit", 0)})),
        serverTransaction(
            step("16/04/2025", "17/04/2025",
                 {column("V_MV_TROPA_CUARTEODESP", "Congelado", "bit", 0),
                  column("V_MV_TROPA_CUARTEODESP", "AlVacio", "bit", 0),
                  sql("update V_MV_TROPA_CUARTEODESP set congelado = 0 where congelado is null"),
                  sql("update V_MV_TROPA_CUARTEODESP set AlVacio = 0 where AlVacio is null"),
                  sql("update V_MV_TROPA_EMPAQUE set congelado = 0 where congelado is null"),
                  sql("update V_MV_TROPA_EMPAQUE set AlVacio = 0 where AlVacio is null")})),
        serverTransaction(step("17/04/2025", "08/05/2025", {menuEntry("D8723")})),
        step("08/05/2025", "15/05/2025", {script("FN_ESNUMERICO.sql"), script("FMT_V_MA_ARTICULOS.sql")}),
        serverTransaction(
            step("15/05/2025", "11/06/2025",
                 {sql("update ta_menu set nombre = 'Carga Cuarteo' where Clave = 'D8706'"),
                  sql("update ta_menu set nombre = 'Modificacion de Cuarteo' where Clave = 'D8707'"),
                  column("V_MV_TROPA_CUARTEODESP", "FechaEmpaque", "date", 0),
                  column("V_MV_TROPA_CUARTEODESP", "Etiquetas", "nvarchar(MAX)", 0)})),
        serverTransaction(
            step("11/06/2025", "16/06/2025", {column("V_MV_TROPA_aux", "clasif2", "nvarchar(50)", 0)})),
        serverTransaction(step("16/06/2025", "10/07/2025",
                               {menuEntry("D8724"), menuEntry("D8725"), menuEntry("D8726"),
                                menuEntry("D8727"), menuEntry("D8728")})),
        serverTransaction(step("10/07/2025", "01/08/2025", {menuEntry("D6059")})),
        step("01/08/2025", "01/09/2025",
             {menuEntry("D016030"), script("sp_web_Alta_Comprobante_PorSuc.sql")}),
        step("01/09/2025", "27/10/2025", {script("aux_Maps.sql")}),
        serverTransaction(
            step("27/10/2025", "04/11/2025", {column("V_Ta_InterODBC", "Notas", "nvarchar(MAX)", 0)})),
        serverTransaction(step("04/11/2025", "05/11/2025",
                               {column("V_TA_SCRIPT", "CamposTotaliza", "nvarchar(250)", 0),
                                column("V_TA_SCRIPT", "CamposGrupo", "nvarchar(250)", 0)})),
        serverTransaction(
            step("05/11/2025", "06/11/2025", {column("V_MV_PreciosProvHis", "Transmision", "int", 0)})),
        step("06/11/2025", "07/11/2025", {script("vt_cambiospreciosprov.sql")}),
        step("07/11/2025", "08/11/2025",
             {Custom{QStringLiteral("menu launch replacement"),
                     [](UpdateRun& run) {
                         // As in the 2024 part, the SQL is built from the session's settings when
                         // the action runs. It is passed to run.runActions as a single sql()
                         // action.
                         run.runActions(
                             {sql(driver_tasks::sqlLauncherReplacement(run.session().settings()))});
                     }}}),
        step("08/11/2025", "08/12/2025", {script("aux_Maps.sql")}),
        step("08/12/2025", "09/12/2025", {script("C_MV_CpteDoc.sql")}),
        serverTransaction(step("09/12/2025", "27/12/2025", {menuEntry("D6060", true)})),
        serverTransaction(
            step("27/12/2025", "28/12/2025",
                 {menuEntry("D6A58", true), column("V_MV_CPTEINSUMOS", "EntregadoMostrador", "float", 0)})),
        step("28/12/2025", "12/01/2026", {script("trg_v_ma_precios.sql")}),
    };
}

} // namespace update
