/*
 * Builds the driver's steps keyed in 2026, from 12/01/2026 to the step at 02/10/2026, which hands
 * over to the end key 10/10/2026. Local helpers hold reused groups: two ledger scripts, three
 * catalogue scripts run with runScript, and a menu-row replacement that also applies
 * driver_tasks::obsoleteMenu and dashboards. Entries chain as in the earlier parts, with the one
 * out-of-order hand-over marked in the list.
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

// Returns a fresh two-script list on each call. The steps at 01/06, 02/06 and 03/06/2026 each list
// it, so both ledgers run at three consecutive keys.
Actions purchaseAndSalesLedgers()
{
    return {script("Libro_ComprasConFP.sql"), script("Libro_VentasConFP.sql")};
}

// Listed alone at 08/08/2026 and again at 03/09/2026, where it is joined ahead of the VT_e_mail
// script. The three scripts run in the same order at both keys.
Actions offerCatalogues()
{
    return {runScript("CATALOGOS_CREATE.sql"), runScript("CATALOGOS_DETALLE_CREATE.sql"),
            runScript("CATALOGOS_OFERTAS_PROCESADAS_CREATE.sql")};
}

// The row is replaced whatever MENU it had.
Actions replaceRow(const char* deletion, const char* clave)
{
    // The delete comes first in the joined list, then menuEntry, then the two driver_tasks groups;
    // a delete placed after menuEntry would also match the row just added. Both callers pass a
    // delete that filters on CLAVE alone. For example, replaceRow with D010512 removes every
    // D010512 row and then lists menuEntry("D010512").
    return joined(
        {{sql(deletion), menuEntry(clave)}, driver_tasks::obsoleteMenu(), driver_tasks::dashboards()});
}

} // namespace

// Returns a new vector each call; stepsFrom2024Table appends it last, so its final step is the
// last of the whole table. The steps at 01/07, 02/07, 03/07, 06/07 and 05/08/2026 list no actions.
// At 04/09/2026 two scripts run before the MOSTRARSTOCKENCONSULTAS setting is set to NO.
std::vector<Step> steps2026()
{
    // At 28/04/2026 the delete is limited to one MENU value and the seven D90 keys, and those
    // seven entries are then listed again. At 03/05/2026 MA_CONTACTOS gets its Activo column, and
    // null Activo is set to 1 in both MA_CONTACTOS and TA_USUARIOS; the TA_USUARIOS column is
    // added at the previous key, 02/05/2026. The last step's SQL comes from sqlPriceSnapshot()
    // while the table is built, not inside a Custom lambda, because that call takes no session
    // settings. driver_tasks::dashboards() is listed at many keys, alone or joined.
    return {
        step("12/01/2026", "13/01/2026", {scriptDrops("C_CONSOLIDADO_RMC_FCC_PENDIENTE.sql")}),
        step("13/01/2026", "14/01/2026",
             {scriptDrops("MV_Ingresos.sql"), scriptDrops("MV_Ingresos_Clientes.sql"),
              scriptDrops("VT_MV_INGRESOS_PENDIENTES.sql")}),
        step("14/01/2026", "15/01/2026",
             {column("MA_CUENTASADIC", "X", "float", 0), column("MA_CUENTASADIC", "Y", "float", 0),
              scriptDrops("Vt_Clientes.sql")}),
        serverTransaction(step("15/01/2026", "16/01/2026",
                               {column("MV_Ingresos", "Estacionamiento", "int", 0),
                                column("MV_Ingresos", "PrecioEstacionamiento", "Money", 0)})),
        // An empty default would write "DEFAULT ()", which no engine accepts: the column gets none.
        serverTransaction(
            step("16/01/2026", "17/01/2026", {column("MV_Ingresos_Clientes", "Telefono", "nvarchar(100)")})),
        step("17/01/2026", "18/01/2026",
             {scriptDrops("sp_web_MV_INVENTARIOCAB.sql"), scriptDrops("vw_estadisticas_ingresos_diarias.sql"),
              scriptDrops("sp_web_C_MV_CPTE.sql"), scriptDrops("FN_OBTIENE_PROXIMO_NUMERO_C_CPTE.sql"),
              scriptDrops("sp_web_CpteInsumosC_V2.sql"), scriptDrops("IX_MV_Ingresos.sql")}),
        serverTransaction(
            step("18/01/2026", "19/01/2026",
                 {column("V_MV_CPTETAREAS", "X", "float", 0), column("V_MV_CPTETAREAS", "Y", "float", 0)})),
        step("19/01/2026", "20/01/2026", {scriptDrops("TR_BlockMassUpdate_Precios.sql")}),
        step("20/01/2026", "21/01/2026", {scriptDrops("VE_SALDOSCTAFH_UNEG_SPROFORMA.sql")}),
        step("21/01/2026", "01/03/2026",
             {scriptDrops("VT_DETALLEIVAPROFORMA_COSTOANT.sql"),
              scriptDrops("VT_DETALLEIVAPROFORMA_CPRA.sql"),
              scriptDrops("VT_DETALLEVENTAS_COSTOS_COMPLETO.sql"), scriptDrops("VT_DETALLExLIBROIVA.sql"),
              scriptDrops("VT_DETALLExLIBROIVA_CPRA.sql"), scriptDrops("VT_DETALLExLIBROIVA2.sql"),
              scriptDrops("VT_V_MV_CPTE_INSUMOS_COMISIONES.sql"), scriptDrops("VT_V_MV_CPTE_INSUMOS_CRM.sql"),
              scriptDrops("LibroIvaVentas_Contadores.sql"), scriptDrops("LibroIvaVentas_AFIP.sql"),
              scriptDrops("LibroIvaCompras_Contadores.sql")}),
        step("01/03/2026", "02/03/2026", {scriptDrops("VT_DETALLEIVAPROFORMA_COMPLETO.sql")}),
        step("02/03/2026", "03/03/2026",
             {scriptDrops("VT_ASIENTOS_MONEDA.sql"), scriptDrops("VT_DETALLEIVAPROFORMA.sql")}),
        step("03/03/2026", "09/03/2026", {scriptDrops("ia_comprobantes_compras.sql")}),
        step("09/03/2026", "10/03/2026",
             {scriptDrops("vw_compras_cabecera_dashboard.sql"),
              scriptDrops("vw_compras_detalle_dashboard.sql"),
              scriptDrops("vw_estadisticas_ingresos_diarias.sql"), scriptDrops("vw_familias_jerarquia.sql")}),
        step("10/03/2026", "11/03/2026",
             {scriptDrops("fn_TraerConfiguracion.sql"), scriptDrops("VE_CPTES_IMPAGOS_2026.sql")}),
        step("11/03/2026", "15/03/2026", {scriptDrops("CO_CPTES_IMPAGOS_2026.sql")}),
        step("15/03/2026", "15/04/2026",
             {scriptDrops("CO_PAGOS_REALIZADOS.sql"), scriptDrops("VE_COBRANZAS_REALIZADAS.sql")}),
        step("15/04/2026", "16/04/2026", {scriptDrops("C_CONSOLIDADO_RMC_FCC_PENDIENTE.sql")}),
        step("16/04/2026", "17/04/2026", driver_tasks::dashboards()),
        serverTransaction(step("17/04/2026", "18/04/2026", {column("TA_MENU", "DESCRIPCION", "NTEXT")})),
        // Bare names resolve in the program folder like every other script, not in the current folder.
        step("18/04/2026", "28/04/2026",
             {script("VE_CPTES_IMPAGOS_2026_OPTIMIZA_INDICES.sql"), script("IA_COSTOS.sql"),
              script("V_MV_TROPA_EMPAQUE.sql")}),
        serverTransaction(
            step("28/04/2026", "29/04/2026",
                 {sql("DELETE TA_MENU WHERE MENU = 'KEST' AND (CLAVE = 'D90' OR CLAVE = 'D9010' OR CLAVE = "
                      "'D9020' OR "
                      "CLAVE = 'D9030' OR CLAVE = 'D9040' OR CLAVE = 'D9050' OR CLAVE = 'D9060')"),
                  menuEntry("D90"), menuEntry("D9010"), menuEntry("D9020"), menuEntry("D9030"),
                  menuEntry("D9040"), menuEntry("D9050"), menuEntry("D9060")})),
        step("29/04/2026", "01/05/2026",
             {scriptDrops("SP_LimpiarTareasNoUsadas.sql"), scriptDrops("SP_RestaurarTareas.sql"),
              scriptDrops("SP_LimpiarTareasNoUsadas_Todos.sql"), scriptDrops("Indices_usuarios.sql")}),
        step("01/05/2026", "02/05/2026", driver_tasks::dashboards()),
        serverTransaction(step("02/05/2026", "03/05/2026", {column("TA_USUARIOS", "Activo", "bit", 1)})),
        step("03/05/2026", "04/05/2026",
             {column("MA_CONTACTOS", "Activo", "bit", 1),
              sql("UPDATE MA_CONTACTOS SET ACTIVO = 1 WHERE ACTIVO IS NULL"),
              sql("UPDATE TA_USUARIOS SET ACTIVO = 1 WHERE ACTIVO IS NULL"),
              script("TA_USUARIOS_ACTIVO_DEF.SQL")}),
        step("04/05/2026", "05/05/2026",
             joined({{script("LibroIVA_Update0526.sql")}, driver_tasks::dashboards()})),
        step("05/05/2026", "06/05/2026", driver_tasks::dashboards()),
        step("06/05/2026", "01/06/2026", driver_tasks::dashboards()),
        step("01/06/2026", "02/06/2026", purchaseAndSalesLedgers()),
        step("02/06/2026", "03/06/2026", purchaseAndSalesLedgers()),
        step("03/06/2026", "04/06/2026", purchaseAndSalesLedgers()),
        step("04/06/2026", "05/06/2026", {script("VT_V_MV_INSUMOS_APLICACION.sql")}),
        step("05/06/2026", "06/06/2026", {scriptDrops("SP_RegistrarAuditoriaCpteAccion.sql")}),
        step("06/06/2026", "24/06/2026", {scriptDrops("VT_V_MV_INSUMOS_SALDOSRM.sql")}),
        // Tested before "07/06/2026" and hands over to it: the one step whose next key is earlier.
        serverTransaction(step("24/06/2026", "07/06/2026", {menuEntry("D6038")})),
        step("07/06/2026", "01/07/2026", {scriptDrops("PL_VENTASDIARIASDETALLE.sql")}),
        serverTransaction(step("01/07/2026", "02/07/2026")),
        serverTransaction(step("02/07/2026", "03/07/2026")),
        serverTransaction(step("03/07/2026", "04/07/2026")),
        serverTransaction(
            step("04/07/2026", "05/07/2026", {column("v_ta_interodbc", "PreProceso", "nvarchar(500)")})),
        serverTransaction(step("05/07/2026", "06/07/2026",
                               {column("v_ta_interodbc", "PreProceso", "nvarchar(500)"),
                                column("v_ta_interodbc", "UltimoHashProcesado", " NVARCHAR (64)")})),
        serverTransaction(step("06/07/2026", "07/07/2026")),
        step("07/07/2026", "08/07/2026",
             joined({driver_tasks::taskCleanup(), {scriptDrops("V_MV_TROPA_CUARTEODESP.sql")}})),
        step("08/07/2026", "09/07/2026", {scriptDrops("VT_MA_PRECIOS_ARTICULOS.sql")}),
        step("09/07/2026", "01/08/2026", driver_tasks::dashboards()),
        step("01/08/2026", "02/08/2026", driver_tasks::dashboards()),
        step("02/08/2026", "03/08/2026", {scriptDrops("IA_Compras_Ocultos.sql")}),
        step("03/08/2026", "04/08/2026", joined({driver_tasks::dashboards(), driver_tasks::obsoleteMenu()})),
        step("04/08/2026", "05/08/2026", joined({driver_tasks::dashboards(), driver_tasks::obsoleteMenu()})),
        serverTransaction(step("05/08/2026", "06/08/2026")),
        step("06/08/2026", "07/08/2026", replaceRow("DELETE TA_MENU WHERE CLAVE = 'D010512'  ", "D010512")),
        step("07/08/2026", "08/08/2026", replaceRow("DELETE TA_MENU WHERE CLAVE = 'D989006'  ", "D989006")),
        step("08/08/2026", "26/08/2026", offerCatalogues()),
        step("26/08/2026", "01/09/2026", {runScript("Crear_V_MV_RutaDelivery.sql")}),
        step("01/09/2026", "02/09/2026",
             {driver_tasks::scriptWithoutExtension(QStringLiteral("VW_VentasDetalle"))}),
        serverTransaction(step("02/09/2026", "03/09/2026",
                               {column("V_MV_RutaDeliveryDet", "FECHAHORAENTREGADO", "datetime")})),
        step(
            "03/09/2026", "04/09/2026",
            joined({offerCatalogues(), {driver_tasks::scriptWithoutExtension(QStringLiteral("VT_e_mail"))}})),
        step("04/09/2026", "05/09/2026",
             {runScript("IX_MA_CUENTASADIC_NUMERO_DOCUMENTO_CODIGO.sql"),
              runScript("NOMOSTRARSTOCKENCONSULTAS.SQL"), setting("MOSTRARSTOCKENCONSULTAS", "NO")}),
        step("05/09/2026", "06/09/2026", {runScript("TareasAutomaticas.sql")}),
        step("06/09/2026", "02/10/2026", {runScript("VT_PL_Clientes_FacturacionAutCli.sql")}),
        serverTransaction(step("02/10/2026", "10/10/2026", {sql(driver_tasks::sqlPriceSnapshot())})),
    };
}

} // namespace update
