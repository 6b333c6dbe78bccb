/*
 * Lists the update steps keyed from "27/01/2025" up to the hand-over to "12/01/2026", the first
 * key of the 2026 table. Two local helpers keep repeated parts in one place: a set of book and
 * cost scripts used by two steps, and a component step that only yields a log line. As in the 2024
 * table, one step builds its statement from the running session's settings through a custom
 * action.
 */
#include "update/PasosComun.h"
#include "update/PasosDesde2024Tabla.h"

namespace update {

using namespace pasos;

namespace {

// Returns a new list on each call. The step from 20/02/2025 lists it alone. The step from
// 22/02/2025 puts it first and joins it with three column actions on V_MV_TROPA_ROMANEO.
Actions librosConFP()
{
    return {guion("Libro_CobranzasConFP.sql"), guion("Libro_VentasConFP.sql"), guion("VT_CONTROL_COSTOS.sql"),
            guion("VT_CONTROL_COSTOS_DET.sql")};
}

// The components download fetches an archive through a browser and runs an outside unpacker and installer:
// nothing here can check what it would run, so the step only says so and the key moves on.
Action componentesFacturaElectronica()
{
    // Yields one log line whose text reports the download as not applicable. The step from
    // 25/02/2025 holds nothing else.
    return LogLine{{QStringLiteral("Descarga de PyAfipWsKEST-x86.rar: no aplicable en este sistema")}};
}

} // namespace

// Returns a new vector on each call. Its first key matches the last hand-over key of pasos2024, so
// the steps chain without a gap.
std::vector<Step> pasos2025()
{
    // The first step has no actions and only links "27/01/2025" to "20/02/2025"; the step from
    // 24/02/2025 is empty too. In the step from 16/04/2025, the column actions come before the
    // UPDATE statements that set their NULL values to 0. The updates on V_MV_TROPA_EMPAQUE follow
    // the columns added to that table one step earlier.
    return {
        paso("27/01/2025", "20/02/2025"),
        paso("20/02/2025", "21/02/2025", librosConFP()),
        paso("21/02/2025", "22/02/2025",
             {guion("VT_DETALLEIVAPROFORMA.sql"), guion("Libro_VentasPorArticulo.sql")}),
        paso("22/02/2025", "23/02/2025",
             junto({librosConFP(),
                    {col("V_MV_TROPA_ROMANEO", "Conformacion", "NVARCHAR(1)"),
                     col0("V_MV_TROPA_ROMANEO", "Contusiones", "INT"),
                     col0("V_MV_TROPA_ROMANEO", "Terminacion", "INT")}})),
        paso("23/02/2025", "24/02/2025",
             {tarea("statistics connection", &tareas::reabreEstadisticas),
              Script{QStringLiteral("TA_MENU_CFG_UPDATE2025.sql"), false, QString(), true}}),
        paso("24/02/2025", "25/02/2025"),
        paso("25/02/2025", "14/04/2025", {componentesFacturaElectronica()}),
        paso("14/04/2025", "15/04/2025",
             {col("V_MV_TROPA_EMPAQUE_CAB", "USUARIO_EMPSEC", "NVARCHAR(50)"),
              col("V_MV_TROPA_EMPAQUE_CAB", "FECHA_INICIO_EMPSEC", "DATETIME"),
              col("V_MV_TROPA_EMPAQUE_CAB", "FECHA_FINALIZACION_EMPSEC", "DATETIME"),
              col("V_MV_TROPA_EMPAQUE", "DEPOSITO", "NVARCHAR(4)")}),
        paso("15/04/2025", "16/04/2025",
             {col0("V_MV_TROPA_EMPAQUE", "Congelado", "bit"), col0("V_MV_TROPA_EMPAQUE", "AlVacio", "bit")}),
        paso("16/04/2025", "17/04/2025",
             {col0("V_MV_TROPA_CUARTEODESP", "Congelado", "bit"),
              col0("V_MV_TROPA_CUARTEODESP", "AlVacio", "bit"),
              sql("update V_MV_TROPA_CUARTEODESP set congelado = 0 where congelado is null"),
              sql("update V_MV_TROPA_CUARTEODESP set AlVacio = 0 where AlVacio is null"),
              sql("update V_MV_TROPA_EMPAQUE set congelado = 0 where congelado is null"),
              sql("update V_MV_TROPA_EMPAQUE set AlVacio = 0 where AlVacio is null")}),
        paso("17/04/2025", "08/05/2025", {fila("D8723")}),
        paso("08/05/2025", "15/05/2025", {guion("FN_ESNUMERICO.sql"), guion("FMT_V_MA_ARTICULOS.sql")}),
        paso("15/05/2025", "11/06/2025",
             {sql("update ta_menu set nombre = 'Carga Cuarteo' where Clave = 'D8706'"),
              sql("update ta_menu set nombre = 'Modificacion de Cuarteo' where Clave = 'D8707'"),
              col0("V_MV_TROPA_CUARTEODESP", "FechaEmpaque", "date"),
              col0("V_MV_TROPA_CUARTEODESP", "Etiquetas", "nvarchar(MAX)")}),
        paso("11/06/2025", "16/06/2025", {col0("V_MV_TROPA_aux", "clasif2", "nvarchar(50)")}),
        paso("16/06/2025", "10/07/2025",
             {fila("D8724"), fila("D8725"), fila("D8726"), fila("D8727"), fila("D8728")}),
        paso("10/07/2025", "01/08/2025", {fila("D6059")}),
        paso("01/08/2025", "01/09/2025", {fila("D016030"), guion("sp_web_Alta_Comprobante_PorSuc.sql")}),
        paso("01/09/2025", "27/10/2025", {guion("aux_Maps.sql")}),
        paso("27/10/2025", "04/11/2025", {col0("V_Ta_InterODBC", "Notas", "nvarchar(MAX)")}),
        paso("04/11/2025", "05/11/2025",
             {col0("V_TA_SCRIPT", "CamposTotaliza", "nvarchar(250)"),
              col0("V_TA_SCRIPT", "CamposGrupo", "nvarchar(250)")}),
        paso("05/11/2025", "06/11/2025", {col0("V_MV_PreciosProvHis", "Transmision", "int")}),
        paso("06/11/2025", "07/11/2025", {guion("vt_cambiospreciosprov.sql")}),
        paso("07/11/2025", "08/11/2025",
             {Custom{QStringLiteral("menu launch replacement"),
                     [](UpdateRun& run) {
                         // Follows the same pattern as the 2024 menu row: the statement comes from
                         // the settings of the running session, read when this step runs.
                         run.runActions({sentencia(tareas::sqlReemplazoLanzador(run.session().settings()))});
                     }}}),
        paso("08/11/2025", "08/12/2025", {guion("aux_Maps.sql")}),
        paso("08/12/2025", "09/12/2025", {guion("C_MV_CpteDoc.sql")}),
        paso("09/12/2025", "27/12/2025", {fila("D6060", true)}),
        paso("27/12/2025", "28/12/2025",
             {fila("D6A58", true), col0("V_MV_CPTEINSUMOS", "EntregadoMostrador", "float")}),
        paso("28/12/2025", "12/01/2026", {guion("trg_v_ma_precios.sql")}),
    };
}

} // namespace update
