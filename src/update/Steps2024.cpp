/*
 * Builds the driver's steps keyed in 2024 and joins them with the 2025 and 2026 parts into one
 * table. Each entry is made by step() from its own key and the key it hands over to. The second
 * key of each entry equals the first key of the next, so the list reads as a chain from 15/01/2024
 * into the first 2025 key. Actions come from the catalogue forms and driver_tasks helpers, and
 * serverTransaction wraps some whole steps. Every value in the table is fixed when steps2024 runs,
 * except what a Custom lambda computes when its action runs.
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

// Flips the sign of both quantity columns on credit-note stock rows whose cantidad is negative: a
// row with cantidad -5 and Cantidadud -2 becomes 5 and 2. The WHERE clause tests only cantidad, so
// a row is changed only while that value is negative, and a second run changes only rows that have
// turned negative again. The steps at 22/01/2024 and 24/01/2024 both use this text.
const char* const kCreditNoteStockSign =
    "UPDATE V_MV_Stock set cantidad = cantidad * -1, Cantidadud = cantidadud * -1  where tc = 'NC' and "
    "cantidad < 0 ";

// Wraps driver_tasks::errorsNotice as a named custom action. The 15/08/2024 step places one after
// its first action and one after each of its two menu updates.
Action errorsNotice()
{
    // The label is the action's name only; the work is done by driver_tasks::errorsNotice.
    return custom("errors test (notice)", &driver_tasks::errorsNotice);
}

} // namespace

// Returns a new vector on every call. The entry order is what carries the chain, because the keys
// are day-first text: "01/04/2024" would sort before "15/01/2024".
std::vector<Step> steps2024()
{
    // A step that adds a column often follows it with an UPDATE in the same step, as at 16/02 and
    // 17/02, where a null Congelado becomes 0. At 17/07 the order of the two EsEgreso updates
    // decides the result: rows with no claveromaneo get 1 first, then every remaining null gets 0.
    // Swapped, the first update would leave no null rows for the second. Where a step deletes
    // TA_MENU rows by CLAVE and lists menuEntry for the same keys (16/07, 16/11, 26/12), the
    // deletes come first. After the additions, they would match the new rows too. The entries at
    // 31/03 and 27/12 list no actions.
    return {
        step("15/01/2024", "22/01/2024", {scriptDrops("BQ_RP_BALANCESS_SPROF.sql")}),
        serverTransaction(step("22/01/2024", "24/01/2024", {sql(kCreditNoteStockSign)})),
        serverTransaction(step("24/01/2024", "25/01/2024", {sql(kCreditNoteStockSign)})),
        step("25/01/2024", "26/01/2024", {scriptDrops("VT_COMPRASTOTALES.sql")}),
        serverTransaction(step(
            "26/01/2024", "31/01/2024",
            {column("V_MV_TROPA", "Remanente", "float"), column("V_MV_TROPA", "TieneRemanente", "bit")})),
        serverTransaction(
            step("31/01/2024", "10/02/2024", {column("V_MV_TROPA", "idPlanillaDelRemanente", "float")})),
        step("10/02/2024", "12/02/2024", {scriptDrops("vt_planillaMatanza.sql")}),
        serverTransaction(step("12/02/2024", "14/02/2024",
                               {column("V_MV_TROPA_AUX", "col11", "float", 0),
                                column("V_MV_TROPA_AUX", "col12", "float", 0),
                                column("V_MV_TROPA_AUX", "col13", "float", 0)})),
        step("14/02/2024", "15/02/2024", {scriptDrops("AUX_MV_CTROL_CPTE.sql")}),
        serverTransaction(step("15/02/2024", "16/02/2024", {column("V_MV_TROPA", "Aumento", "DateTime")})),
        serverTransaction(step("16/02/2024", "17/02/2024",
                               {column("V_MV_TROPA_ROMANEO", "Congelado", "bit"),
                                sql("UPDATE V_MV_TROPA_ROMANEO SET Congelado = 0 where Congelado is null"),
                                column("V_MV_TROPA_AUX", "Tipo", "nvarchar(50)")})),
        serverTransaction(step("17/02/2024", "18/02/2024",
                               {column("V_MV_TROPA_STOCK", "Congelado", "bit"),
                                sql("UPDATE V_MV_TROPA_STOCK SET Congelado = 0 where Congelado is null")})),
        step("18/02/2024", "19/02/2024",
             {scriptDrops("VT_TROPA_STOCK_COMPLETO.sql"), scriptDrops("VT_TROPA_STOCK.sql")}),
        step("19/02/2024", "29/02/2024", {scriptDrops("BQ_RP_ANALITICOCTACTE.sql")}),
        step("29/02/2024", "29/03/2024", {scriptDrops("BQ_RP_ANALITICOCTACTE.sql")}),
        step("29/03/2024", "31/03/2024", {scriptDrops("VT_DETALLEVENTAS_COSTOS_COMPLETO.sql")}),
        serverTransaction(step("31/03/2024", "01/04/2024")),
        step("01/04/2024", "02/04/2024", {scriptDrops("VT_ULTIMO_ESTADO_OT.sql")}),
        step("02/04/2024", "10/05/2024",
             {scriptDrops("V_MV_AdicionalesAFacturar.Sql"), menuEntry("D8720", true)}),
        step("10/05/2024", "11/05/2024",
             {scriptDrops("SS_V_TA_CAJAS.SQL"), scriptDrops("SS_V_TA_DEPOSITO.sql")}),
        step("11/05/2024", "12/05/2024",
             {scriptDrops("BQ_RP_SALDOVALORIZADO.sql"), scriptDrops("VT_V_MV_INSUMOS_SALDOSRM.sql")}),
        serverTransaction(step("12/05/2024", "22/05/2024",
                               {column("V_MV_TROPA_STOCK", "Vendedor", "nvarchar(15)"),
                                column("V_MV_TROPA_STOCK", "FechaTropa", "date")})),
        step("22/05/2024", "23/05/2024",
             {column("MA_VEHICULOS", "ID", "INT"),
              custom("vehicle numbering", &driver_tasks::numberVehicles)}),
        step("23/05/2024", "25/05/2024", {scriptDrops("VT_TROPA_STOCK.sql")}),
        step("25/05/2024", "04/06/2024",
             {custom("cost centre V", &driver_tasks::vehicleCostCentre), script("VT_CCOSTOS_GASTOS.sql"),
              script("MA_VEHICULOS_VENCIMIENTO.sql"),
              custom("vehicle-accounts key", &driver_tasks::vehicleAccountsKey)}),
        step("04/06/2024", "05/06/2024", {script("VT_VEHICULOS.sql")}),
        step("05/06/2024", "06/06/2024", {script("BQ_ComprobantesVencidos.sql")}),
        step("06/06/2024", "07/06/2024", {script("VT_CCOSTOS_GASTOS.sql")}),
        serverTransaction(step(
            "07/06/2024", "08/07/2024",
            {column("V_MV_TROPA_AUXTOT", "rA1", "FLOAT"), column("V_MV_TROPA_AUXTOT", "KgA1", "FLOAT"),
             column("V_MV_TROPA_AUXTOT", "rA2", "FLOAT"), column("V_MV_TROPA_AUXTOT", "KgA2", "FLOAT"),
             column("V_MV_TROPA_AUXTOT", "rA3", "FLOAT"), column("V_MV_TROPA_AUXTOT", "KgA3", "FLOAT"),
             column("V_MV_TROPA_AUXTOT", "rA4", "FLOAT"), column("V_MV_TROPA_AUXTOT", "KgA4", "FLOAT")})),
        serverTransaction(
            step("08/07/2024", "09/07/2024", {menuEntry("D8706", true), menuEntry("D8707", true)})),
        serverTransaction(step(
            "09/07/2024", "10/07/2024",
            {column("V_MV_TROPA_MENUDENCIAS", "FechaElaboracion", "date"),
             column("V_MV_TROPA_MENUDENCIAS", "FechaAlta", "datetime"),
             column("V_MV_TROPA_MENUDENCIAS", "tc", "nvarchar(4)"),
             column("V_MV_TROPA_MENUDENCIAS", "IdComprobante", "nvarchar(13)"),
             sql("update v_mv_tropa_menudencias set tc = 'SI', idcomprobante = '000000000000X' where tc is "
                 "null "
                 "and fechaalta is null")})),
        step("10/07/2024", "11/07/2024",
             {column("V_MV_TROPA_MENUDENCIAS", "ClaveRomaneo", "nvarchar(25)"),
              script("V_MV_TROPA_MENUDENCIAS_INDICES.SQL")}),
        step("11/07/2024", "12/07/2024", {script("VT_TROPA_CUARTEODESP.sql")}),
        serverTransaction(
            step("12/07/2024", "13/07/2024", {column("V_MV_TROPA", "Observaciones", "nvarchar(250)")})),
        serverTransaction(
            step("13/07/2024", "14/07/2024",
                 {column("V_MV_TROPA_MENUDENCIAS", "Observaciones", "nvarchar(250)"), menuEntry("D6052")})),
        serverTransaction(step("14/07/2024", "15/07/2024", {menuEntry("D8721"), menuEntry("D8722")})),
        serverTransaction(
            step("15/07/2024", "16/07/2024", {column("V_MV_TROPA_MENUDENCIAS", "IdPreparacion", "int")})),
        serverTransaction(
            step("16/07/2024", "17/07/2024",
                 {sql("DELETE TA_MENU WHERE CLAVE = 'D8708'"), sql("DELETE TA_MENU WHERE CLAVE = 'D8704'"),
                  sql("DELETE TA_MENU WHERE CLAVE = 'D8705'"), menuEntry("D8708"), menuEntry("D8704"),
                  menuEntry("D8705")})),
        serverTransaction(step(
            "17/07/2024", "18/07/2024",
            {column("V_MV_TROPA_MENUDENCIAS", "EsEgreso", "bit", 0),
             sql("update V_MV_TROPA_MENUDENCIAS set EsEgreso = 1 where claveromaneo is null and EsEgreso is "
                 "null"),
             sql("update V_MV_TROPA_MENUDENCIAS set EsEgreso = 0 where  EsEgreso is null")})),
        step("18/07/2024", "19/07/2024", {script("VT_DETALLEIVAPROFORMA_COSTOANT.SQL")}),
        serverTransaction(step("19/07/2024", "20/07/2024", {menuEntry("D604A")})),
        step("20/07/2024", "26/07/2024",
             {script("MV_CONTENEDORES.SQL"), script("MV_CONTENEDOR_ETIQUETAS.SQL"),
              script("VT_CONTENEDORES_ETIQUETAS.SQL")}),
        serverTransaction(step("26/07/2024", "27/07/2024",
                               {sql("DROP TRIGGER [dbo].[TRG_ValidaFPEF]"), menuEntry("D6056"),
                                sql("update ta_menu set habilitado = 1 where clave = 'D6056'"),
                                sql("update ta_menu set habilitado = 1 where clave = 'D4020'"),
                                sql("update ta_menu set habilitado = 1 where clave = 'D4055'"),
                                sql("update ta_menu set habilitado = 1 where clave = 'D6A01'")})),
        step("27/07/2024", "28/07/2024", {script("VT_Clientes.sql")}),
        step("28/07/2024", "29/07/2024", {script("VE_SaldosCtaFhAcumSPROF.sql")}),
        serverTransaction(step("29/07/2024", "10/08/2024", {menuEntry("D45003")})),
        step("10/08/2024", "11/08/2024", {custom("PIVAREC", &driver_tasks::clearPivarec)}),
        step("11/08/2024", "12/08/2024", {script("VT_MV_ASIENTOS_CTACABECERA.sql")}),
        step("12/08/2024", "13/08/2024", {custom("MV_TASK", &driver_tasks::taskTable)}),
        step("13/08/2024", "14/08/2024",
             {column("V_MV_Etiquetas", "CodigoDeBarra", "nvarchar(100)"),
              column("V_MV_Etiquetas", "IdUnidad", "nvarchar(4)"),
              custom("label bar codes", &driver_tasks::labelBarCodes)}),
        serverTransaction(step("14/08/2024", "15/08/2024", {menuEntry("D6057")})),
        step("15/08/2024", "16/08/2024",
             {Custom{QStringLiteral("menu row D6057 updated or inserted"),
                     [](UpdateRun& run) {
                         // Built inside the action because the SQL text depends on the session's
                         // settings, which the cached table cannot hold. The text is handed to
                         // run.runActions as a one-element list holding a sql() action.
                         run.runActions({sql(driver_tasks::sqlD6057(run.session().settings()))});
                     }},
              errorsNotice(), sql("UPDATE TA_MENU SET HABILITADO = '1' WHERE CLAVE =  'D6056'"),
              errorsNotice(), sql("UPDATE TA_MENU SET HABILITADO = '1' WHERE CLAVE =  'D6055'"),
              errorsNotice()}),
        step("16/08/2024", "17/08/2024",
             {script("VT_MV_ASIENTOS_CTACABECERA.sql"), script("MV_TransmisionesCodigos.sql")}),
        step("17/08/2024", "18/08/2024", {script("MV_TransmisionesCodigos.sql")}),
        serverTransaction(step("18/08/2024", "19/08/2024", {setting("UsaPreFactura", "SI")})),
        step("19/08/2024", "20/09/2024", {script("VT_TROPA_STOCK.sql")}),
        step("20/09/2024", "21/09/2024", {script("V_MV_TROPA_CUARTEODESP.sql")}),
        step("21/09/2024", "22/09/2024", {script("V_MV_TROPA_CUARTEO_CAB.sql")}),
        serverTransaction(step("22/09/2024", "23/09/2024",
                               {column("v_mv_tropa_stock", "KgCuarteoIngreso", "float"),
                                column("v_mv_tropa_stock", "KgCuarteoResultado", "float")})),
        step("23/09/2024", "24/09/2024", {script("V_MV_TROPA_STOCK_ix.sql")}),
        step("24/09/2024", "14/11/2024", {script("FN_ESNUMERICO.sql"), script("sp_web_CpteInsumos.sql")}),
        serverTransaction(
            step("14/11/2024", "15/11/2024",
                 {sql("UPDATE TA_MENU SET NOMBRE = 'Empaque Primario/Secundario' where clave = 'D8721'"),
                  sql("DELETE TA_MENU WHERE CLAVE = 'D8722'")})),
        step("15/11/2024", "16/11/2024", {script("VT_DETALLEVENTAS_COSTOS_COMPLETO.SQL")}),
        serverTransaction(
            step("16/11/2024", "26/12/2024",
                 {sql("delete ta_menu where clave = 'D8721'"), sql("delete ta_menu where clave = 'D8722'"),
                  menuEntry("D8721"), menuEntry("D8722")})),
        serverTransaction(
            step("26/12/2024", "27/12/2024",
                 {sql("delete ta_menu where clave = 'D6056'"), sql("delete ta_menu where clave = 'D6057'"),
                  sql("delete ta_menu where clave = 'D6058'"), menuEntry("D6057"), menuEntry("D6056"),
                  menuEntry("D6058")})),
        serverTransaction(step("27/12/2024", "27/01/2025")),
    };
}

// Concatenates the three yearly parts in key order: 2024, then 2025, then 2026. Each part starts
// at the key where the previous part's last step hands over.
std::vector<Step> stepsFrom2024Table()
{
    // The 2024 part is the base, so its steps come first.
    std::vector<Step> out = steps2024();
    // Loops over pointers to the two part functions; each function is called once.
    for (auto part : {&steps2025, &steps2026}) {
        std::vector<Step> more = part();
        // Move iterators hand the Step objects over from the temporary vector instead of copying
        // them; the temporary is discarded after the insert.
        out.insert(out.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    return out;
}

} // namespace update
