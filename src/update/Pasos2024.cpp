/*
 * Lists the update steps keyed in 2024 and joins them with the next two years' tables into one
 * ordered vector. Each step names the key it is reached at and the key it hands over to. Its
 * actions are scripts, column additions, SQL statements, menu rows, tasks or a setting. The keys
 * chain: each step's second key is the following step's first key. The 2024 list ends at
 * "27/01/2025", the first key of pasos2025. Actions that need the running session, such as
 * statements built from its settings, are wrapped so that they read the session only when the step
 * runs.
 */
#include "update/PasosComun.h"
#include "update/PasosDesde2024Tabla.h"

namespace update {

using namespace pasos;

namespace {

// Flips the sign of quantity and unit quantity on NC rows whose quantity is still negative. For
// example, a row with cantidad -3 becomes 3 and the filter then skips it. So listing this same
// text in the steps from 22/01/2024 and 24/01/2024 flips each row once, and the second pass
// touches only rows that are negative at that time.
const char* const kSignoNC =
    "UPDATE V_MV_Stock set cantidad = cantidad * -1, Cantidadud = cantidadud * -1  where tc = 'NC' and "
    "cantidad < 0 ";

// Builds a fresh notice action on each call. That lets the step from 15/08/2024 place one after
// its custom statement and one after each UPDATE that follows.
Action avisoErrores()
{
    return tarea("errors test (notice)", &tareas::avisoErrores);
}

} // namespace

// Returns a new vector on each call, ordered by first key, from "15/01/2024" to the step that
// hands over to "27/01/2025".
std::vector<Step> pasos2024()
{
    // The order inside each step's list stays as written. In the steps from 16/07/2024 and
    // 26/12/2024, the DELETE statements on TA_MENU come before the fila entries for the same keys.
    // Steps with an empty list, such as the one from 31/03/2024, have no actions of their own and
    // only link their two keys. A script listed in more than one step, such as
    // BQ_RP_ANALITICOCTACTE.sql, is listed again because each step covers its own stretch of keys.
    return {
        paso("15/01/2024", "22/01/2024", {guionD("BQ_RP_BALANCESS_SPROF.sql")}),
        paso("22/01/2024", "24/01/2024", {sql(kSignoNC)}),
        paso("24/01/2024", "25/01/2024", {sql(kSignoNC)}),
        paso("25/01/2024", "26/01/2024", {guionD("VT_COMPRASTOTALES.sql")}),
        paso("26/01/2024", "31/01/2024",
             {col("V_MV_TROPA", "Remanente", "float"), col("V_MV_TROPA", "TieneRemanente", "bit")}),
        paso("31/01/2024", "10/02/2024", {col("V_MV_TROPA", "idPlanillaDelRemanente", "float")}),
        paso("10/02/2024", "12/02/2024", {guionD("vt_planillaMatanza.sql")}),
        paso("12/02/2024", "14/02/2024",
             {col0("V_MV_TROPA_AUX", "col11", "float"), col0("V_MV_TROPA_AUX", "col12", "float"),
              col0("V_MV_TROPA_AUX", "col13", "float")}),
        paso("14/02/2024", "15/02/2024", {guionD("AUX_MV_CTROL_CPTE.sql")}),
        paso("15/02/2024", "16/02/2024", {col("V_MV_TROPA", "Aumento", "DateTime")}),
        paso("16/02/2024", "17/02/2024",
             {col("V_MV_TROPA_ROMANEO", "Congelado", "bit"),
              sql("UPDATE V_MV_TROPA_ROMANEO SET Congelado = 0 where Congelado is null"),
              col("V_MV_TROPA_AUX", "Tipo", "nvarchar(50)")}),
        paso("17/02/2024", "18/02/2024",
             {col("V_MV_TROPA_STOCK", "Congelado", "bit"),
              sql("UPDATE V_MV_TROPA_STOCK SET Congelado = 0 where Congelado is null")}),
        paso("18/02/2024", "19/02/2024",
             {guionD("VT_TROPA_STOCK_COMPLETO.sql"), guionD("VT_TROPA_STOCK.sql")}),
        paso("19/02/2024", "29/02/2024", {guionD("BQ_RP_ANALITICOCTACTE.sql")}),
        paso("29/02/2024", "29/03/2024", {guionD("BQ_RP_ANALITICOCTACTE.sql")}),
        paso("29/03/2024", "31/03/2024", {guionD("VT_DETALLEVENTAS_COSTOS_COMPLETO.sql")}),
        paso("31/03/2024", "01/04/2024"),
        paso("01/04/2024", "02/04/2024", {guionD("VT_ULTIMO_ESTADO_OT.sql")}),
        paso("02/04/2024", "10/05/2024", {guionD("V_MV_AdicionalesAFacturar.Sql"), fila("D8720", true)}),
        paso("10/05/2024", "11/05/2024", {guionD("SS_V_TA_CAJAS.SQL"), guionD("SS_V_TA_DEPOSITO.sql")}),
        paso("11/05/2024", "12/05/2024",
             {guionD("BQ_RP_SALDOVALORIZADO.sql"), guionD("VT_V_MV_INSUMOS_SALDOSRM.sql")}),
        paso("12/05/2024", "22/05/2024",
             {col("V_MV_TROPA_STOCK", "Vendedor", "nvarchar(15)"),
              col("V_MV_TROPA_STOCK", "FechaTropa", "date")}),
        paso("22/05/2024", "23/05/2024",
             {col("MA_VEHICULOS", "ID", "INT"), tarea("vehicle numbering", &tareas::numeraVehiculos)}),
        paso("23/05/2024", "25/05/2024", {guionD("VT_TROPA_STOCK.sql")}),
        paso("25/05/2024", "04/06/2024",
             {tarea("cost centre V", &tareas::centroCostoVehiculos), guion("VT_CCOSTOS_GASTOS.sql"),
              guion("MA_VEHICULOS_VENCIMIENTO.sql"),
              tarea("vehicle-accounts key", &tareas::claveCuentasVehiculos)}),
        paso("04/06/2024", "05/06/2024", {guion("VT_VEHICULOS.sql")}),
        paso("05/06/2024", "06/06/2024", {guion("BQ_ComprobantesVencidos.sql")}),
        paso("06/06/2024", "07/06/2024", {guion("VT_CCOSTOS_GASTOS.sql")}),
        paso("07/06/2024", "08/07/2024",
             {col("V_MV_TROPA_AUXTOT", "rA1", "FLOAT"), col("V_MV_TROPA_AUXTOT", "KgA1", "FLOAT"),
              col("V_MV_TROPA_AUXTOT", "rA2", "FLOAT"), col("V_MV_TROPA_AUXTOT", "KgA2", "FLOAT"),
              col("V_MV_TROPA_AUXTOT", "rA3", "FLOAT"), col("V_MV_TROPA_AUXTOT", "KgA3", "FLOAT"),
              col("V_MV_TROPA_AUXTOT", "rA4", "FLOAT"), col("V_MV_TROPA_AUXTOT", "KgA4", "FLOAT")}),
        paso("08/07/2024", "09/07/2024", {fila("D8706", true), fila("D8707", true)}),
        paso("09/07/2024", "10/07/2024",
             {col("V_MV_TROPA_MENUDENCIAS", "FechaElaboracion", "date"),
              col("V_MV_TROPA_MENUDENCIAS", "FechaAlta", "datetime"),
              col("V_MV_TROPA_MENUDENCIAS", "tc", "nvarchar(4)"),
              col("V_MV_TROPA_MENUDENCIAS", "IdComprobante", "nvarchar(13)"),
              sql("update v_mv_tropa_menudencias set tc = 'SI', idcomprobante = '000000000000X' where tc is "
                  "null "
                  "and fechaalta is null")}),
        paso("10/07/2024", "11/07/2024",
             {col("V_MV_TROPA_MENUDENCIAS", "ClaveRomaneo", "nvarchar(25)"),
              guion("V_MV_TROPA_MENUDENCIAS_INDICES.SQL")}),
        paso("11/07/2024", "12/07/2024", {guion("VT_TROPA_CUARTEODESP.sql")}),
        paso("12/07/2024", "13/07/2024", {col("V_MV_TROPA", "Observaciones", "nvarchar(250)")}),
        paso("13/07/2024", "14/07/2024",
             {col("V_MV_TROPA_MENUDENCIAS", "Observaciones", "nvarchar(250)"), fila("D6052")}),
        paso("14/07/2024", "15/07/2024", {fila("D8721"), fila("D8722")}),
        paso("15/07/2024", "16/07/2024", {col("V_MV_TROPA_MENUDENCIAS", "IdPreparacion", "int")}),
        paso("16/07/2024", "17/07/2024",
             {sql("DELETE TA_MENU WHERE CLAVE = 'D8708'"), sql("DELETE TA_MENU WHERE CLAVE = 'D8704'"),
              sql("DELETE TA_MENU WHERE CLAVE = 'D8705'"), fila("D8708"), fila("D8704"), fila("D8705")}),
        paso("17/07/2024", "18/07/2024",
             {col0("V_MV_TROPA_MENUDENCIAS", "EsEgreso", "bit"),
              sql("update V_MV_TROPA_MENUDENCIAS set EsEgreso = 1 where claveromaneo is null and EsEgreso is "
                  "null"),
              sql("update V_MV_TROPA_MENUDENCIAS set EsEgreso = 0 where  EsEgreso is null")}),
        paso("18/07/2024", "19/07/2024", {guion("VT_DETALLEIVAPROFORMA_COSTOANT.SQL")}),
        paso("19/07/2024", "20/07/2024", {fila("D604A")}),
        paso("20/07/2024", "26/07/2024",
             {guion("MV_CONTENEDORES.SQL"), guion("MV_CONTENEDOR_ETIQUETAS.SQL"),
              guion("VT_CONTENEDORES_ETIQUETAS.SQL")}),
        paso("26/07/2024", "27/07/2024",
             {sql("DROP TRIGGER [dbo].[TRG_ValidaFPEF]"), fila("D6056"),
              sql("update ta_menu set habilitado = 1 where clave = 'D6056'"),
              sql("update ta_menu set habilitado = 1 where clave = 'D4020'"),
              sql("update ta_menu set habilitado = 1 where clave = 'D4055'"),
              sql("update ta_menu set habilitado = 1 where clave = 'D6A01'")}),
        paso("27/07/2024", "28/07/2024", {guion("VT_Clientes.sql")}),
        paso("28/07/2024", "29/07/2024", {guion("VE_SaldosCtaFhAcumSPROF.sql")}),
        paso("29/07/2024", "10/08/2024", {fila("D45003")}),
        paso("10/08/2024", "11/08/2024", {tarea("PIVAREC", &tareas::anulaPivarec)}),
        paso("11/08/2024", "12/08/2024", {guion("VT_MV_ASIENTOS_CTACABECERA.sql")}),
        paso("12/08/2024", "13/08/2024", {tarea("MV_TASK", &tareas::tablaTareas)}),
        paso("13/08/2024", "14/08/2024",
             {col("V_MV_Etiquetas", "CodigoDeBarra", "nvarchar(100)"),
              col("V_MV_Etiquetas", "IdUnidad", "nvarchar(4)"),
              tarea("label bar codes", &tareas::codigosBarraEtiquetas)}),
        paso("14/08/2024", "15/08/2024", {fila("D6057")}),
        paso("15/08/2024", "16/08/2024",
             {Custom{QStringLiteral("menu row D6057 updated or inserted"),
                     [](UpdateRun& run) {
                         // The statement text is built here from the settings of the session this
                         // run belongs to. It therefore follows the settings in force when the
                         // step runs, not when the table was built. runActions receives it as a
                         // one-action list.
                         run.runActions({sentencia(tareas::sqlD6057(run.session().settings()))});
                     }},
              avisoErrores(), sql("UPDATE TA_MENU SET HABILITADO = '1' WHERE CLAVE =  'D6056'"),
              avisoErrores(), sql("UPDATE TA_MENU SET HABILITADO = '1' WHERE CLAVE =  'D6055'"),
              avisoErrores()}),
        paso("16/08/2024", "17/08/2024",
             {guion("VT_MV_ASIENTOS_CTACABECERA.sql"), guion("MV_TransmisionesCodigos.sql")}),
        paso("17/08/2024", "18/08/2024", {guion("MV_TransmisionesCodigos.sql")}),
        paso("18/08/2024", "19/08/2024", {Setting{QStringLiteral("UsaPreFactura"), QStringLiteral("SI")}}),
        paso("19/08/2024", "20/09/2024", {guion("VT_TROPA_STOCK.sql")}),
        paso("20/09/2024", "21/09/2024", {guion("V_MV_TROPA_CUARTEODESP.sql")}),
        paso("21/09/2024", "22/09/2024", {guion("V_MV_TROPA_CUARTEO_CAB.sql")}),
        paso("22/09/2024", "23/09/2024",
             {col("v_mv_tropa_stock", "KgCuarteoIngreso", "float"),
              col("v_mv_tropa_stock", "KgCuarteoResultado", "float")}),
        paso("23/09/2024", "24/09/2024", {guion("V_MV_TROPA_STOCK_ix.sql")}),
        paso("24/09/2024", "14/11/2024", {guion("FN_ESNUMERICO.sql"), guion("sp_web_CpteInsumos.sql")}),
        paso("14/11/2024", "15/11/2024",
             {sql("UPDATE TA_MENU SET NOMBRE = 'Empaque Primario/Secundario' where clave = 'D8721'"),
              sql("DELETE TA_MENU WHERE CLAVE = 'D8722'")}),
        paso("15/11/2024", "16/11/2024", {guion("VT_DETALLEVENTAS_COSTOS_COMPLETO.SQL")}),
        paso("16/11/2024", "26/12/2024",
             {sql("delete ta_menu where clave = 'D8721'"), sql("delete ta_menu where clave = 'D8722'"),
              fila("D8721"), fila("D8722")}),
        paso("26/12/2024", "27/12/2024",
             {sql("delete ta_menu where clave = 'D6056'"), sql("delete ta_menu where clave = 'D6057'"),
              sql("delete ta_menu where clave = 'D6058'"), fila("D6057"), fila("D6056"), fila("D6058")}),
        paso("27/12/2024", "27/01/2025"),
    };
}

// Concatenates the three yearly tables into the single list that the catalogue in
// PasosDesde2024.cpp stores as its steps.
std::vector<Step> pasosDesde2024Tabla()
{
    // The 2024 steps come first, so the chain starts at "15/01/2024".
    std::vector<Step> out = pasos2024();
    // The braced list fixes the year order, 2025 then 2026, which keeps the hand-over keys
    // contiguous: 2025 ends at "12/01/2026", where 2026 begins. Both functions need the same
    // signature for the list to deduce one function-pointer type.
    for (auto part : {&pasos2025, &pasos2026}) {
        // Each part is called once per call of this function and builds its own fresh vector.
        std::vector<Step> more = part();
        // Move iterators move each Step out of the temporary vector instead of copying it. more is
        // dropped at the end of the iteration, so nothing reads the moved-from elements.
        out.insert(out.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    return out;
}

} // namespace update
