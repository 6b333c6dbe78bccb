/*
 * Builds the update steps whose keys fall in 2018 as one ordered vector of Step values. Each step
 * pairs a starting key with the key it reaches, written in the day-first d/m/yyyy form that
 * StepKey::parse reads, and holds the actions made by the forms helpers. Almost every step's
 * second key equals the next step's first, so the list reads as a chain. The one break is a step
 * with no actions whose range lies inside the step before it and shares that step's end key.
 * saldosCreditos supplies a shared list of view scripts for three steps: one step runs it alone,
 * and two merge it with other scripts through joined.
 */
#include "update/catalogues/Catalogue2023Years.h"

#include "update/catalogues/Forms.h"

namespace catalogues {

namespace {

using namespace forms;

// The balance views the steps of 13/09, 17/09 and 19/09/2018 run again and again.
Actions saldosCreditos()
{
    // A new vector is built on each call, so each of the three steps gets its own list, in this
    // order, with the item-master script first; that same script is also run on its own by other
    // steps of the year.
    return {script("STK_MA_ARTICULOS.SQL"),
            script("VE_CPTES_CREDITOS_PEND_SINRM.sql"),
            script("VE_CPTES_CREDITOS_PENDIENTES.SQL"),
            script("VE_CPTES_CREDITOS_PENDIENTES_SINREMITOS.sql"),
            script("VE_CPTES_CREDITOS_PENDIENTES_SINREMITOS_SALDO.sql"),
            script("VE_CPTES_CREDITOS_PENDIENTES_SINREMITOS_UNEG.sql"),
            script("VE_CPTES_IMPAGOS.sql"),
            script("VE_SALDOSCTA.SQL"),
            script("VE_CPTES_SALDOS_TODOS.SQL"),
            script("VE_CPTES_SALDOS_TODOS_UNEG.sql"),
            script("VE_CPTES_SALDOS_TODOS_MONEDA.sql")};
}

} // namespace

// clang-format off
std::vector<Step> steps2018()
{
    // Steps are listed in key order, and the last one ends on the first key of the next year's
    // list. The nested when calls mean the two cost settings are written only if neither already
    // reads SI: an SI in either one stops both writes. Several steps rerun a script that an
    // earlier step already ran, such as the item master and the statistics registry script, which
    // the onStatistics steps wrap with statsScript.
    return {
        step("15/01/2018", "09/03/2018", {script("VT_MV_ASIENTOS_CTACABECERA.sql")}),
        step("09/03/2018", "16/03/2018", {script("V_MV_CPTE_COT.sql"), script("MV_COT_CAB.sql"), script("MV_COT_DET.sql")}),
        step("16/03/2018", "22/03/2018", {script("MV_COT_CAB.sql")}),
        step("22/03/2018", "23/03/2018",
             {script("VT_Planilla_Retenciones.sql"), script("VT_Planilla_Ventas.sql"), script("Vt_Planilla_Compras.sql")}),
        step("23/03/2018", "25/04/2018", {script("LibroIvaVentas_Contadores.sql"), script("LibroIvaCompras_Contadores.sql")}),
        step("25/04/2018", "26/04/2018", {script("gb_asientos.sql"), script("gb_asientoscc.sql"), script("GB_DetallePagos.sql")}),
        step("26/04/2018", "27/04/2018"),
        step("27/04/2018", "28/04/2018", {column("V_MV_INSERT", "RUBRO", "Nvarchar(50)")}),
        step("28/04/2018", "04/06/2018", {script("V_MA_MANTENIMIENTOS_AUX.sql")}),
        step("02/05/2018", "04/06/2018"),
        step("04/06/2018", "12/07/2018",
             {when(!settingEquals("CambiaCostoFCC", "SI"),
                   {when(!settingEquals("CambiaCostoOC", "SI"),
                         {setting("CambiaCostoFCC", "SI"), setting("CambiaCostoOC", "SI")})})}),
        step("12/07/2018", "28/07/2018",
             {script("Fn_IdArticuloPadre.SQL"), script("VT_V_MV_STOCK_CodigoPadre_TalleColor.SQL"),
              script("Stk_Ma_Articulos_Padre_AgrupaSexoTalleColor.SQL"), script("Stk_Ma_Articulos_Padre_Hijo.SQL"),
              script("STK_MA_ARTICULOS.SQL")}),
        step("28/07/2018", "17/08/2018", {column("V_MA_EMAILMOV", "MARCADO", "int"), script("VT_MA_EMAILMOV.SQL")}),
        step("17/08/2018", "18/08/2018", {script("STK_MA_ARTICULOS.SQL")}),
        step("18/08/2018", "13/09/2018", onStatistics({statsScript("KEST_UPDATE_REGISTRO.SQL")})),
        step("13/09/2018", "14/09/2018", joined({saldosCreditos(), {script("CorrigeAplicacionNCFP.sql")}})),
        step("14/09/2018", "17/09/2018", onStatistics({statsScript("KEST_UPDATE_REGISTRO.SQL")})),
        step("17/09/2018", "18/09/2018", saldosCreditos()),
        step("18/09/2018", "19/09/2018", {script("V_MV_CpteLlamadas.sql"), script("fnParseRTF.sql")}),
        step("19/09/2018", "20/09/2018",
             joined({{script("VE_SALDOAPLICACION.SQL"), script("VE_SALDOAPLICACION_HABER.SQL"),
                      script("VE_CPTES_SALDOS_UNEG.SQL"), script("VE_CPTES_SALDOS.SQL")},
                     saldosCreditos()})),
        step("20/09/2018", "10/10/2018", {column("V_MA_ARTICULOS", "ModificoImagen", "NVARCHAR(1)")}),
        step("10/10/2018", "20/11/2018",
             {script("sp_V_mv_diarios_GetAll.sql"), script("sp_V_mv_diarios_GetAllSimple.sql"),
              script("sp_V_mv_CpteTareas_ABM.sql"), script("sp_V_mv_diarios_ABM.sql"),
              script("sp_V_mv_diarios_GetByID.sql"), script("sp_V_mv_diarios_Simple_GetByID.sql")}),
        step("20/11/2018", "07/12/2018",
             {script("CO_CPTES_CREDITOS_PENDIENTES.sql"), script("CO_OPG_PENDIENTES_UNEG.sql"),
              script("CO_CPTES_SALDOS_UNEG.sql"), script("CO_CPTES_SALDOS_TODOS_UNEG.sql"),
              script("VE_CPTES_CREDITOS_PENDIENTES_SINREMITOS_UNEG.sql"), script("VE_CPTES_SALDOS_UNEG.sql"),
              script("VE_CPTES_SALDOS_TODOS_UNEG.sql"), script("BQ_RP_ANALITICOCTACTE.sql")}),
        step("07/12/2018", "25/12/2018",
             {menuRow(GuardedByClave, "D40", "D4016", "Carga de Recepción de Equipo", "Recepcion",
                      byRole("SHELL:", "Ventas", " @ParametroAdicional=REC"), "D4016"),
              menuRow(GuardedByClave, "D40", "D4017", "Visor de Comprobantes", "Visor",
                      byRole("SHELL:", "VisorOrdenesTrabajo"), "D4017")}),
        step("25/12/2018", "26/12/2018", {script("VT_CBNP.SQL")}),
        step("26/12/2018", "04/01/2019",
             {column("V_MV_TROPA", "Anio", "NVARCHAR(4)"), script("V_TA_COMPRADORES.sql"), script("VT_TROPA_STOCK.sql")}),
    };
}
// clang-format on

} // namespace catalogues
