/*
 * Builds the VerificaCampos2017 update catalogue once and hands out that single instance. Its
 * steps form a chain of date keys, and each step takes the database from one key to the next. A
 * step's actions can add columns, run named SQL scripts, run fixed SQL text, add a menu row or run
 * custom code. The table runs from 28/03/2017 to 15/01/2018, and the catalogue's end key and fill
 * bound are both set to that last date. Two LIQC inserts and one custom update are defined as
 * named pieces beside the table, and their steps refer to them.
 */
#include "dbaccess/DB_Dll.h"
#include "update/catalogues/Catalogues.h"
#include "update/catalogues/Forms.h"
#include "update/catalogues/UpdateRun.h"

namespace catalogues {

namespace {

using namespace forms;

// The IF NOT EXISTS guard matches only a LIQC row with TALONARIO = 0, so running the step again
// adds no second row of that kind. Columns and values pair by position. Adding or removing a
// column therefore needs a value added or removed at the same place in the VALUES list.
const char* const kLiqcCpte =
    "IF NOT EXISTS(SELECT * FROM V_TA_CPTE WHERE [CODIGO] = 'LIQC' AND [TALONARIO] = 0) "
    " INSERT INTO "
    "V_TA_CPTE([CODIGO],[DESCRIPCION],[SISTEMA],[DEBEHABER],[ES],[PIDEVENCIMIENTO],[ModificaNumeracion],[A_"
    "ULTIMO_NRO],[A_NRO_DESDE],[A_NRO_HASTA],[A_SUC_DEFAULT],[B_ULTIMO_NRO],[B_NRO_DESDE],[B_NRO_HASTA],[B_"
    "SUC_DEFAULT],[C_ULTIMO_NRO],[C_NRO_DESDE],[C_NRO_HASTA],[C_SUC_DEFAULT],[E_ULTIMO_NRO],[E_NRO_DESDE],"
    "[E_NRO_HASTA],[E_SUC_DEFAULT],[X_ULTIMO_NRO],[X_NRO_DESDE],[X_NRO_HASTA],[X_SUC_DEFAULT],[LETRAS],["
    "FechaHora_Grabacion],[FechaHora_Modificacion],[Signo],[R_ULTIMO_NRO],[R_NRO_DESDE],[R_NRO_HASTA],[R_"
    "SUC_DEFAULT],[IdDeposito],[M_ULTIMO_NRO],[M_NRO_DESDE],[M_NRO_HASTA],[M_SUC_DEFAULT],[VenceM],["
    "ObservacionesM],[Talonario],[Externo],[VenceA],[VenceB],[VenceC],[VenceE],[VenceX],[VenceR],["
    "ObservacionesA],[ObservacionesB],[ObservacionesC],[ObservacionesE],[ObservacionesX],[ObservacionesR],["
    "CpteDGIA],[CpteDGIB],[CpteDGIC],[CpteDGIE],[CpteDGIM],[CpteDGIR],[CpteDGIX],[UNEGOCIO]) "
    " VALUES('LIQC','LIQUIDA DE "
    "COMPRA','Compras','H','E',0,1,233,0,0,1,0,0,0,1,0,0,0,1,0,0,0,1,0,0,0,1,'ABCXREM',Null,'19/09/2006 "
    "21:40:00','1',0,0,0,1,Null,0,0,0,1,Null,Null,0,1,Null,Null,Null,Null,Null,Null,Null,Null,Null,Null,"
    "Null,Null,Null,Null,Null,Null,Null,Null,Null,Null)";

// The guard here matches any LIQC row, with no Talonario filter. The column list is not the one in
// kLiqcCpte: it has [DEBE-HABER] where that one has [DEBEHABER], and [OrdenDeCompra] in its
// middle. So the two statements cannot share one column list, and each value list must follow its
// own.
const char* const kLiqcComprobantes =
    "IF NOT EXISTS(SELECT * FROM TA_COMPROBANTES WHERE [CODIGO] = 'LIQC') "
    " INSERT INTO "
    "TA_COMPROBANTES([CODIGO],[DESCRIPCION],[SISTEMA],[DEBE-HABER],[ES],[PIDEVENCIMIENTO],["
    "ModificaNumeracion],[A_ULTIMO_NRO],[A_NRO_DESDE],[A_NRO_HASTA],[A_SUC_DEFAULT],[B_ULTIMO_NRO],[B_NRO_"
    "DESDE],[B_NRO_HASTA],[B_SUC_DEFAULT],[C_ULTIMO_NRO],[C_NRO_DESDE],[C_NRO_HASTA],[C_SUC_DEFAULT],[E_"
    "ULTIMO_NRO],[E_NRO_DESDE],[E_NRO_HASTA],[E_SUC_DEFAULT],[X_ULTIMO_NRO],[X_NRO_DESDE],[X_NRO_HASTA],[X_"
    "SUC_DEFAULT],[LETRAS],[FechaHora_Grabacion],[FechaHora_Modificacion],[Signo],[OrdenDeCompra],[M_ULTIMO_"
    "NRO],[M_NRO_DESDE],[M_NRO_HASTA],[M_SUC_DEFAULT],[VenceM],[ObservacionesM],[R_ULTIMO_NRO],[R_NRO_"
    "DESDE],[R_NRO_HASTA],[R_SUC_DEFAULT],[VenceR],[ObservacionesR],[Talonario],[Externo],[CpteDGIA],["
    "CpteDGIB],[CpteDGIC],[CpteDGIE],[CpteDGIM],[CpteDGIR],[CpteDGIX],[UNEGOCIO]) "
    " VALUES('LIQC','LIQUIDACION DE "
    "COMPRA','Contable','H','E',0,1,233,0,0,1,0,0,0,1,0,0,0,1,0,0,0,1,0,0,0,1,'ABCXREM','03/09/2003 "
    "20:24:01',Null,'1',0,0,0,0,1,Null,Null,0,0,0,1,Null,Null,0,1,Null,Null,Null,Null,Null,Null,Null,'0')";

// The daily sales' new column set through the statement runner that hands back a recordset, which nobody
// reads.
Action ventasDiariasImpuestosInternos()
{
    // The first argument labels the action, and the lambda does the work. It receives the running
    // UpdateRun and reaches the database only through run.db().
    return custom("ac_ventasdiaria ImpuestosInternos = 0", [](UpdateRun& run) {
        // This exists only to fill the runner's output slot. It is destroyed when the lambda
        // returns.
        ado::Recordset unread;
        // There is no WHERE clause, so every row in ac_ventasdiaria gets 0, including rows that
        // already held a value. Its step lists this action after the column action, so the column
        // named here is listed first.
        run.db().EjecutaConsultaRSQL(QStringLiteral("update ac_ventasdiaria set ImpuestosInternos = 0 "),
                                     nullptr, &unread);
    });
}

// clang-format off
std::vector<Step> table2017()
{
    // Each step's closing date is the next step's opening date. For example, 28/03/2017→20/04/2017
    // is followed by 20/04/2017→04/05/2017. Inserting a step means splitting one pair of dates so
    // the chain stays unbroken. A step with no action list, like 20/04/2017→04/05/2017, only moves
    // the key forward. The last closing date, 15/01/2018, is the catalogue's endKey. Some scripts,
    // such as VT_TROPA_STOCK.sql and VT_MV_TROPA.sql, appear in several steps, so a later step
    // runs them again after the columns added between those steps.
    return {
        // Without the table there is nothing to walk, and opening it would only put up an error.
        step("28/03/2017", "20/04/2017",
             {column("V_TA_RUBROS", "COLOR ", "INT"), when(tableExists("V_TA_RUBROS"), {colourWalk()})}),
        step("20/04/2017", "04/05/2017"),
        step("04/05/2017", "05/05/2017", {script("V_TA_COMPRADORES.sql")}),
        step("05/05/2017", "12/05/2017", {script("V_MA_MANTENIMIENTOS_CAMBIO.sql"), script("VT_MANTENIMIENTOS_PRO.sql")}),
        step("12/05/2017", "15/05/2017", {script("P_MA_Legajos_Cambio.sql")}),
        step("15/05/2017", "16/05/2017", {sql(kLiqcCpte), sql(kLiqcComprobantes)}),
        step("16/05/2017", "17/05/2017", {script("Pr_Crosstab.sql")}),
        step("17/05/2017", "24/05/2017",
             {script("V_MV_TROPA.sql"), script("V_MV_TROPA_AUX.sql"), script("V_MV_TROPA_AUXTOT.sql"),
              script("V_MV_TROPA_PLANILLA.sql"), script("V_MV_TROPA_ROMANEO.sql"), script("V_MV_TROPA_STOCK.sql"),
              script("vt_planillaMatanza.sql"), script("VT_MV_TROPA.sql"), script("VT_TROPA_STOCK.sql")}),
        step("24/05/2017", "26/05/2017",
             {column("V_MV_TROPA", "FechaHoraFinMenudencia", "Datetime"),
              column("V_MV_TROPA_AUX", "IdArticulo", "Nvarchar(25)")}),
        step("26/05/2017", "27/05/2017", {script("VT_TROPA_STOCK.sql")}),
        step("27/05/2017", "31/05/2017", {script("VE_SALDOSCTA_SPROFORMA.sql")}),
        step("31/05/2017", "07/06/2017",
             {column("V_MV_TROPA_AUX", "clasifTot", "Nvarchar(10)"), script("V_MV_TROPA_MENUDENCIAS.sql")}),
        step("07/06/2017", "08/06/2017", {script("VT_TROPA_STOCK.sql"), script("VT_MV_TROPA.sql")}),
        step("08/06/2017", "16/06/2017",
             {column("V_MV_TROPA", "KgVivos", "float"), column("V_MV_TROPA", "valorTropa", "float")}),
        step("16/06/2017", "22/06/2017",
             {column("V_MV_TROPA_AUX", "Clasif3", "Nvarchar(10)"), column("V_MV_TROPA_AUX", "Clasif4", "Nvarchar(10)"),
              column("V_MV_TROPA_AUX", "Clasif5", "Nvarchar(10)"),
              column("V_MV_TROPA_AUXTOT", "rCO", "float"), column("V_MV_TROPA_AUXTOT", "kgCO", "float"),
              column("V_MV_TROPA_AUXTOT", "rBO", "float"), column("V_MV_TROPA_AUXTOT", "kgBO", "float"),
              column("V_MV_TROPA_AUXTOT", "rCA", "float"), column("V_MV_TROPA_AUXTOT", "kgCA", "float"),
              column("V_MV_TROPA_AUXTOT", "rOV", "float"), column("V_MV_TROPA_AUXTOT", "kgOV", "float"),
              column("V_MV_TROPA_AUXTOT", "rCR", "float"), column("V_MV_TROPA_AUXTOT", "kgCR", "float")}),
        step("22/06/2017", "27/06/2017",
             {column("V_TA_COMPRADORES", "uNegocio", "nvarchar(4)"), script("VT_MV_TROPA.sql")}),
        step("27/06/2017", "14/07/2017", {script("VT_TROPA_STOCK.sql")}),
        step("14/07/2017", "17/07/2017",
             {script("sp_updateMinutos.sql"), script("sp_getClientes.sql"), script("sp_getEstados.sql"),
              script("sp_getTecnicos.sql"), script("sp_V_mv_CpteTareas_ABM.sql"), script("sp_V_mv_diarios_ABM.sql"),
              script("sp_V_mv_diarios_GetAll.sql"), script("sp_V_mv_diarios_GetByID.sql"), script("sp_AltaTarea.sql"),
              script("sp_ReAbrirTarea.sql"), script("sp_CalificarRespuesta.sql"), script("sp_getTareasSinRevisar.sql"),
              script("sp_V_mv_diarios_Simple_GetByID.sql"), script("sp_V_mv_diarios_GetAllSimple.sql"),
              script("Sp_GetTareasPresupuestar.sql"), script("sp_getTareasSinRevisarDetalle.sql"),
              script("fn_Extrae_ProgramaMenu.sql")}),
        step("17/07/2017", "20/07/2017", {script("vt_planillamatanza.sql")}),
        step("20/07/2017", "21/07/2017", {script("fnParseRTF.sql")}),
        step("21/07/2017", "22/07/2017",
             {column("AC_VentasDiaria", "ImpuestosInternos", "float", 0), ventasDiariasImpuestosInternos(),
              script("AUX_AC_VENTASDIARIA.sql"), script("Vt_RankingConsumo.SQL"),
              script("BQ_RECONS_ESTADISTICAS_PASO2.SQL")}),
        step("22/07/2017", "23/07/2017", {script("Aux_Ac_VentasDiariaFPSIVA.sql")}),
        step("23/07/2017", "24/07/2017", {script("VT_PL_CONTACTOS.sql")}),
        step("24/07/2017", "25/07/2017", {script("SP_DelTimerTareas.sql")}),
        step("25/07/2017", "26/07/2017",
             {script("sp_V_mv_diarios_GetAllSimple.sql"), script("sp_V_mv_diarios_GetAll.sql"),
              script("fnParseRTF.sql")}),
        step("26/07/2017", "15/08/2017",
             {script("V_TA_TIPOACEITES.sql"), script("VT_MANTENIMIENTOS_PRO.sql"),
              script("MA_PROGRAMACION_MANTENIMIENTO.sql")}),
        step("15/08/2017", "18/08/2017", {script("VT_V_MV_CPTEINSUMOS_TRIM.sql")}),
        step("18/08/2017", "19/08/2017", {script("V_MV_CPTE_DETALLE.sql")}),
        step("19/08/2017", "23/08/2017", {column("V_MV_CTROL_CPTE", "idComplemento", "int")}),
        step("23/08/2017", "24/08/2017",
             {column("V_MV_TROPA_STOCK", "TC", "NVARCHAR(4)"), column("V_MV_TROPA_STOCK", "IDCOMPROBANTE", "NVARCHAR(13)")}),
        step("24/08/2017", "05/09/2017", {script("VT_DETALLExLIBROIVA.sql")}),
        step("05/09/2017", "06/09/2017", {script("VT_TROPA_STOCK.sql")}),
        step("06/09/2017", "07/09/2017", {script("VT_DETALLEIVAPROFORMA.sql")}),
        step("07/09/2017", "27/09/2017",
             {column("V_TA_TPV", "Intervalo", "FLOAT"), column("V_TA_TPV", "ProxSincro", "DATETIME"),
              column("V_TA_TPV", "IntervaloM", "FLOAT"), column("V_TA_TPV", "ProxSincroM", "DATETIME"),
              column("V_TA_TPV", "EnviaPrecios", "BIT", 0), column("V_TA_TPV", "EnviaCuentas", "BIT", 0),
              column("V_TA_TPV", "EnviaTablas", "BIT", 0)}),
        step("27/09/2017", "29/09/2017", {column("V_MV_TROPA", "horaIngreso", "NVARCHAR(5)")}),
        step("29/09/2017", "25/10/2017",
             {column("V_MV_TROPA_AUX", "pagina", "int"), column("V_MA_MANTENIMIENTOS", "tieneEspecial", "BIT")}),
        step("25/10/2017", "03/11/2017", {column("V_MV_TROPA_STOCK", "Orden", "INT")}),
        step("03/11/2017", "08/11/2017",
             {menuRow(GuardedByClave, "D0160", "D016021", "SIFERE WEB IIBB", "interfaceRecepMaestros",
                      byRole("SHELL:", "InterfacesImpositivas", " @PARAMETROADICIONAL=SIFERE"), "D016021")}),
        step("08/11/2017", "19/11/2017", {column("V_TA_VENDEDORES", "Dto_maximo", "FLOAT")}),
        step("19/11/2017", "27/11/2017", {script("VT_CPTES_COMISION_FAMCB.sql")}),
        step("27/11/2017", "30/11/2017", {column("MA_ESTADISTICACTA", "aperturaCuentas", "BIT")}),
        step("30/11/2017", "04/12/2017",
             {script("AUX_ALCANCE_VENTAS.sql"), script("V_ITEMS_PERFORMANCE.sql"), script("V_VENDEDOR_FAMILIA.sql"),
              script("V_VENDEDOR_ITEMS.sql"), script("VT_RANKINGCONSUMO_VENDEDOR.sql"), script("VT_ITEMS_VENDEDOR.sql"),
              script("VT_RANKING_AVANCE_ART.sql"), script("VT_FRECUENCIA_VDOR.sql"), script("VT_RANKING_AVANCE.sql")}),
        step("04/12/2017", "05/12/2017",
             {script("VE_CPTES_CREDITOS_PENDIENTES_SINREMITOS_UNEG.sql"),
              script("VE_CPTES_CREDITOS_PENDIENTES_SINREMITOS_UNEG.sql"), script("VE_CPTES_SALDOS_TODOS_UNEG.sql"),
              script("V_ChequesEnCartera.sql")}),
        step("05/12/2017", "07/12/2017", {script("VT_VENDEDORES.sql")}),
        step("07/12/2017", "11/12/2017", {script("wsSysMobileSPPedidosV_MV_CPTEINSUMOS.sql")}),
        step("11/12/2017", "13/12/2017", {script("VT_MV_ASIENTOS_CTACABECERA.sql")}),
        step("13/12/2017", "21/12/2017", {column("V_MA_ARTICULOS", "CantidadPropuesta", "FLOAT")}),
        step("21/12/2017", "15/01/2018", {column("V_MV_CPTE", "Recomendado_por", "NVARCHAR(50)")}),
    };
}
// clang-format on

} // namespace

// Returns a reference to a function-local static, so every caller shares one instance that lives
// until the program ends. The first call builds it, and C++ guarantees that initialization runs
// once even when calls arrive concurrently.
const Catalogue& catalogue2017()
{
    static const Catalogue catalogue = [] {
        Catalogue c;
        c.name = QStringLiteral("VerificaCampos2017");
        // The predecessor is catalogue2006 and not catalogue2009AL14, even though that catalogue's
        // last key is the date just before this table's first key.
        c.predecessor = catalogue2006;
        // endKey and fillBound both equal the closing date of the table's last step. A step
        // appended after 15/01/2018 would carry the chain past both of them.
        c.endKey = QStringLiteral("15/01/2018");
        c.fillBound = dayMonthYear(15, 1, 2018);
        // table2017 builds a fresh vector on every call, but only this once-run lambda calls it.
        c.steps = table2017();
        return c;
    }();
    return catalogue;
}

} // namespace catalogues
