/*
 * Lists the update steps keyed in 2019, chained from key to key as in the other years, with a few
 * actions that are built outside the list. kPebr holds a single guarded SQL insert.
 * estudiosContables builds a menu row that two consecutive steps both add. ivaCeroEntry wraps a
 * task call in a custom action, so that its program name is read from the session's settings only
 * when the run calls it. The later steps add script files through scriptDrops rather than script,
 * one step runs only an external task, and one step carries no actions at all.
 */
#include "update/catalogues/Catalogue2023Years.h"

#include "runtime/Session.h"
#include "update/catalogues/Forms.h"
#include "update/catalogues/UpdateRun.h"

namespace catalogues {

namespace {

using namespace forms;

// This is one statement. The IF NOT EXISTS test on CODIGO 'PEBR' with TALONARIO 0 makes a repeat
// run leave an existing row alone. Each entry in the VALUES list matches a column of the column
// list by position, so adding or removing a column means editing both lists at the same place.
const char* const kPebr =
    "IF NOT EXISTS(SELECT * FROM V_TA_CPTE WHERE [CODIGO] = 'PEBR' AND [TALONARIO] = 0) INSERT INTO "
    "V_TA_CPTE([CODIGO],[DESCRIPCION],[SISTEMA],[DEBEHABER],[ES],[PIDEVENCIMIENTO],[ModificaNumeracion],[A_"
    "ULTIMO_NRO],[A_NRO_DESDE],[A_NRO_HASTA],[A_SUC_DEFAULT],[B_ULTIMO_NRO],[B_NRO_DESDE],[B_NRO_HASTA],[B_"
    "SUC_DEFAULT],[C_ULTIMO_NRO],[C_NRO_DESDE],[C_NRO_HASTA],[C_SUC_DEFAULT],[E_ULTIMO_NRO],[E_NRO_DESDE],"
    "[E_NRO_HASTA],[E_SUC_DEFAULT], "
    "[X_ULTIMO_NRO],[X_NRO_DESDE],[X_NRO_HASTA],[X_SUC_DEFAULT],[LETRAS],[FechaHora_Grabacion],[FechaHora_"
    "Modificacion],[Signo],[R_ULTIMO_NRO],[R_NRO_DESDE],[R_NRO_HASTA],[R_SUC_DEFAULT],[IdDeposito],[M_ULTIMO_"
    "NRO],[M_NRO_DESDE],[M_NRO_HASTA],[M_SUC_DEFAULT],[VenceM],[ObservacionesM],[Talonario],[Externo],["
    "VenceA],[VenceB],[VenceC],[VenceE],[VenceX],[VenceR],[ObservacionesA],[ObservacionesB],[ObservacionesC],"
    "[ObservacionesE],[ObservacionesX],[ObservacionesR],[CpteDGIA],[CpteDGIB],[CpteDGIC],[CpteDGIE],["
    "CpteDGIM],[CpteDGIR],[CpteDGIX],[UNEGOCIO]) VALUES('PEBR','COMANDA BARRA 2','ventas','','S', "
    "1,0,0,0,0,1,0,0,0,1,0,0,0,1,0,0,0,1,6,1,99999999,1,'X',Null,'01/09/2006 "
    "20:55:39',Null,0,0,0,1,Null,0,0,0,1,Null,'"
    "                                                                                                   0"
    "',0,0,Null,Null,Null,Null,Null,Null,Null,Null,Null,Null,Null,Null,Null,Null,Null,Null,Null,Null,Null,"
    "Null)";

// Built anew on each call. The two consecutive steps that add it both get an identical row, so the
// second step repeats what the first one asked for.
Action estudiosContables()
{
    // The key D9832 is passed again as the last argument, as every menuRow call in these
    // catalogues does with its own key.
    return menuRow(WithOrder, "D98", "D9832", "Utilidades Estudios Contables", "Configuracion",
                   byRole("Shell:", "EstudiosContables"), "D9832");
}

// The user-menu entry names the zero-VAT program as the installation calls it.
Action ivaCeroEntry()
{
    // The callback needs an UpdateRun, so it touches neither the task nor the settings until a run
    // calls it; the first argument only names the action.
    return custom("AgregaMenuUsuario IvaCero", [](UpdateRun& run) {
        // The title keeps its trailing space. The program name comes from programOf under IvaCero
        // in the session's settings, looked up each time the callback runs rather than when the
        // catalogue is built.
        run.runTask(QStringLiteral("AgregaMenuUsuario"),
                    {QStringLiteral("Asignar Clientes Iva Cero - Decreto 603/2019 "),
                     programOf(run.session().settings(), QStringLiteral("IvaCero"))});
    });
}

} // namespace

// clang-format off
std::vector<Step> steps2019()
{
    // Each step starts at the key the one before ended at, and the last ends on the first key of
    // the next year's list. The four RET..._ALICUOTA columns take an extra trailing 0 argument
    // that plain column calls here leave out. The two interface menu rows near the start are the
    // same rows that the next year's interfacesRows adds again. From the V_ITEMS_PERFORMANCE step
    // onward, every script file goes through scriptDrops. One step joins a plain script with an
    // onStatistics list, and another step holds nothing but the PEBR insert.
    return {
        step("04/01/2019", "05/01/2019", {script("V_VENTAS_COBRANZAS_VDOR.SQL")}),
        step("05/01/2019", "06/01/2019",
             {script("FN_CPTE_AFIP.sql"), script("LibroIvaVentas_AFIP.sql"), script("LibroIvaCompras_AFIP.sql")}),
        step("06/01/2019", "07/01/2019",
             {column("V_MV_CPTE", "RETIBR_ALICUOTA", "MONEY", 0), column("V_MV_CPTE", "RETIVA_ALICUOTA", "MONEY", 0),
              column("V_MV_CPTE", "RETGAN_ALICUOTA", "MONEY", 0), column("V_MV_CPTE", "RETSUSS_ALICUOTA", "MONEY", 0)}),
        step("07/01/2019", "08/01/2019", {script("VT_AFIP_02.sql"), script("LibroIvaVentas_AFIP.SQL")}),
        step("08/01/2019", "09/01/2019",
             {menuRow(GuardedByClave, "D0160", "D016021", "SIFERE WEB IIBB", "interfaceRecepMaestros",
                      byRole("SHELL:", "InterfacesImpositivas", " @PARAMETROADICIONAL=SIFERE"), "D016021"),
              menuRow(GuardedByClave, "D0160", "D016022", "SIRCAR AGENTE DE RETENCION/PERCEPCION",
                      "interfaceRecepMaestros",
                      byRole("SHELL:", "InterfacesImpositivas", " @PARAMETROADICIONAL=SIRCAR"), "D016022")}),
        step("09/01/2019", "10/01/2019", {script("GENERA_CPTE_BASADO_EN_OTRO.sql")}),
        step("10/01/2019", "31/01/2019", {script("VT_CHEQUE_TERCERO_SALDO_FECHA.sql")}),
        step("31/01/2019", "05/02/2019", {script("Funciones_FN_CabCpte.sql"), script("VT_MV_ASIENTOS_CTACABECERA.sql")}),
        step("05/02/2019", "07/02/2019", {script("FN_BaseImponible.sql"), script("VT_MV_ASIENTOS_CTACABECERA.sql")}),
        step("07/02/2019", "08/02/2019", {script("VT_AFIP_02.sql")}),
        step("08/02/2019", "10/02/2019",
             {script("VT_DETALLEIVAPROFORMA_CPRA.sql"), script("VT_DETALLExLIBROIVA_CPRA.SQL")}),
        step("10/02/2019", "01/03/2019",
             {menuRow(WithOrder, "D9890", "D989011", "Consulta WS Facturas Electronicas realizadas", "Utilidades",
                      byRole(" shell:", "ConsultaFacturaElectronica", " "), "D989011")}),
        step("01/03/2019", "02/03/2019", {estudiosContables()}),
        step("02/03/2019", "03/03/2019", {estudiosContables()}),
        step("03/03/2019", "04/03/2019",
             {script("C_MV_Cpte_MA_CUENTAS.sql"), script("MA_CUENTASSUC_MA_CUENTAS.sql"),
              script("MV_ASIENTOS_MA_CUENTAS.sql"), script("V_MV_Stock_MA_CUENTAS.sql")}),
        step("04/03/2019", "17/04/2019", {script("VT_CHEQUE_TERCERO_SALDO_FECHA.sql")}),
        step("17/04/2019", "27/05/2019", {script("BooraRelacionV_MV_Stock_ma_cuentas.sql")}),
        step("27/05/2019", "30/07/2019", {script("LibroIvaCompras_Contadores.sql"), script("LibroIvaVentas_Contadores.sql")}),
        step("30/07/2019", "01/08/2019", {script("VT_DETALLEIVAPROFORMA_COMPLETO.sql")}),
        step("01/08/2019", "02/08/2019"),
        step("02/08/2019", "20/08/2019", onStatistics({statsScript("KEST_UPDATE_REGISTRO.SQL")})),
        step("20/08/2019", "27/08/2019",
             {column("V_MV_FORMTOMASTOCK", "NpPendiente", "MONEY", 0), script("VT_DETALLEIVAPROFORMA_COMPLETO.sql")}),
        step("27/08/2019", "03/09/2019",
             {column("V_MV_FORMTOMASTOCK", "cuentaProveedor", "NVARCHAR(15)", 0),
              column("V_MV_FORMTOMASTOCK", "Proveedor", "NVARCHAR(150)", 0)}),
        step("03/09/2019", "04/09/2019",
             {script("VT_DETALLEIVAPROFORMA_COMPLETO.sql"), script("VE_SALDOSCTAFH_SPROFORMA.sql")}),
        step("04/09/2019", "21/09/2019",
             {script("CO_OCompraPendientes.sql"), script("CO_OCompraPendientes_Detalle.sql"),
              script("CO_OCompras_Pend_Detalle_Dep.sql"), script("CO_OCompras_Pendientes_Detalle_Deposito.sql")}),
        step("21/09/2019", "22/09/2019",
             joined({{script("MV_DETALLEIVAPROFORMA_COMPLETO.sql")}, onStatistics({statsScript("sp_ABMTPV.sql")})})),
        step("22/09/2019", "23/09/2019", {ivaCeroEntry()}),
        step("23/09/2019", "24/09/2019", {script("V_MV_SENIAS.sql")}),
        step("24/09/2019", "26/09/2019",
             {script("MV_DETALLEIVAPROFORMA_COMPLETO.sql"), script("VT_DETALLEIVAPROFORMA_COMPLETO.sql"),
              script("VT_DETALLEFRANQUICIA.sql"), script("VT_DETALLEFRANQUICIA_RUBRO.sql")}),
        step("26/09/2019", "29/10/2019", {script("MV_CASHFLOW.sql")}),
        step("29/10/2019", "30/10/2019", {script("b_articulos_equivalencias.sql")}),
        step("30/10/2019", "06/11/2019", {scriptDrops("V_ITEMS_PERFORMANCE_cambios.sql")}),
        step("06/11/2019", "07/11/2019", {scriptDrops("VT_DETALLExLIBROIVA.sql"), scriptDrops("VT_DETALLEIVAPROFORMA.sql")}),
        step("07/11/2019", "08/11/2019", {scriptDrops("VT_DETALLEIVAPROFORMA_COMPLETO.sql")}),
        step("08/11/2019", "19/11/2019", {column("V_TA_FRECUENCIA_VDOR", "Orden", "NVARCHAR(150)")}),
        step("19/11/2019", "04/12/2019", {scriptDrops("BQ_RP_SALDOVALORIZADO.sql")}),
        step("04/12/2019", "05/12/2019", {column("V_Ta_InterODBC", "CamposClave", "NVARCHAR(150)")}),
        step("05/12/2019", "06/12/2019", {scriptDrops("VT_PLANILLA_PRECIOS_RESUMIDO.sql")}),
        step("06/12/2019", "07/12/2019", {sql(kPebr)}),
        step("07/12/2019", "09/12/2019", {task("CrearCarpetaImagenesWeb")}),
        step("09/12/2019", "10/12/2019", {scriptDrops("FMT_V_MA_ARTICULOS.sql")}),
        step("10/12/2019", "11/12/2019",
             {column("V_TA_INPUT_COMPRAS", "CFI_IVARI1", "NVARCHAR(15)"),
              column("V_TA_INPUT_COMPRAS", "CFI_IVARI2", "NVARCHAR(15)")}),
        step("11/12/2019", "12/12/2019", {scriptDrops("VT_DETALLExLIBROIVA.sql"), scriptDrops("MV_LIBROIVA_EXENTOLEY.sql")}),
        step("12/12/2019", "13/12/2019",
             {scriptDrops("Script_MarcaExentoPorLey.sql"), scriptDrops("Script_RegistraNetosIVA0.sql")}),
        step("13/12/2019", "17/12/2019", {scriptDrops("P_MA_CONCEPTOSAFIP.sql")}),
        step("17/12/2019", "18/12/2019", {scriptDrops("FN_EXTRAERENGLON.sql")}),
        step("18/12/2019", "06/01/2020",
             {scriptDrops("FN_BaseImponibleCompras.sql"), scriptDrops("VT_MV_ASIENTOS_RETPERC_REALIZADAS.sql")}),
    };
}
// clang-format on

} // namespace catalogues
