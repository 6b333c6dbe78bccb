#include "update/catalogues/Catalogue2023Years.h"

#include "runtime/Session.h"
#include "sqltools/SalesReasonCopy.h"
#include "update/catalogues/Forms.h"
#include "update/catalogues/UpdateRun.h"

namespace catalogues {

namespace {

using namespace forms;

// A row of the tax-agency interfaces group, sent unguarded.
Action interfaz(const char* clave, const char* nombre, const char* parametro, const char* orden)
{
    return menuRow(WithOrder, "D0160", clave, nombre, "interfaceRecepMaestros",
                   byRole("SHELL:", "InterfacesImpositivas",
                          QStringLiteral(" @PARAMETROADICIONAL=") + QString::fromUtf8(parametro)),
                   orden);
}

// The six interface rows of 20/02/2022, sent again by 19/07/2022.
Actions interfaces()
{
    return {interfaz("D016021", "SIFERE WEB IIBB (CM)", "SIFERE", "D016021"),
            interfaz("D016022", "SIRCAR AGENTE DE RETENCION/PERCEPCION", "SIRCAR", "D016022"),
            interfaz("D016026", "CABA AGENTE DE RETENCION/PERCEPCION IIBB (ARCIBA)", "ARCIBA", "D016022A"),
            interfaz("D016027", "ARBA AGENTE DE RETENCION/PERCEPCION IIBB WEB", "ARBA_IIBB_WEB", "D016022B"),
            interfaz("D016028", "SI.CO.RE - Retenciones de Ganancias Realizadas",
                     "SICORE_RETENCIONES_GANANCIAS", "D016022C"),
            interfaz("D016029", "SI.CO.RE - Sujetos Retenidos", "SICORE_SUJETOS_RETENIDOS", "D016022D")};
}

Action deleteMenu(const char* clave)
{
    return sql(QStringLiteral("DELETE TA_MENU WHERE CLAVE = '") + QString::fromLatin1(clave) +
               QLatin1Char('\''));
}

Action liquidacionComisiones()
{
    return menuRow(WithOrder, "D60", "D6049", "Liquidacion de Comisiones", "Reportes",
                   byRole("SHELL:", "ComisionesVendedores"), "D6049");
}

Action remitoOT(const char* clave, const char* nombre, const char* parametro)
{
    return menuRow(
        WithOrder, "D40", clave, nombre, "Otrabajo",
        byRole("Shell:", "Ventas", QStringLiteral(" @ParametroAdicional=") + QString::fromUtf8(parametro)),
        clave);
}

// The voucher actions' account and process, 27/06 and again 19/10/2022.
Actions cpteAcciones()
{
    return {column("V_MV_CpteAcciones", "Cuenta", "nvarchar(15)"),
            column("V_MV_CpteAcciones", "Proceso", "nvarchar(255)"),
            column("V_MV_CpteAcciones", "ProcesoLote", "nvarchar(255)")};
}

Action copiaMotivoVentaDF()
{
    return custom("CopiaMotivoVentaInput DF", [](UpdateRun& run) {
        QString codigo = QStringLiteral("DF");
        ModGlobal::CopiaMotivoVentaInput(run.session(), codigo);
    });
}

} // namespace

Actions contratosImportes()
{
    const QString t = QStringLiteral("MA_CUENTAS_ARCHIVOS_RELACIONADOS");
    return {column(t, "Importe1", "money", 0), column(t, "Importe2", "money", 0),
            column(t, "Importe3", "money", 0), column(t, "EsPlantilla", "bit", 0),
            column(t, "RenovacionAutomatica", "bit", 1)};
}

// clang-format off
std::vector<Step> steps2022()
{
    return {
        step("01/01/2022", "06/01/2022", {scriptDrops("MV_CONTENEDOR_ETIQUETAS.sql")}),
        step("06/01/2022", "02/02/2022", {scriptDrops("V_MA_Precios_Comisiones_Vendedor.sql")}),
        step("02/02/2022", "03/02/2022", {scriptDrops("VT_CONTENEDORES_ETIQUETAS.sql")}),
        step("03/02/2022", "04/02/2022",
             {column("AUX_BORRADOR_PRECIOS", "COSTO", "Money"), column("AUX_BORRADOR_PRECIOS", "PRECIO_PROVEEDOR", "Money"),
              column("AUX_BORRADOR_PRECIOS", "PRECIO_FLETE", "Money"), column("AUX_BORRADOR_PRECIOS", "PRECIO_SEGURO", "Money"),
              column("AUX_BORRADOR_PRECIOS", "DESCUENTOS", "NVARCHAR(30)"),
              column("AUX_BORRADOR_PRECIOS", "RECARGOS", "NVARCHAR(30)")}),
        step("04/02/2022", "17/02/2022", {column("V_TA_VENDEDORES", "Dto_MaximoCB", "float")}),
        step("17/02/2022", "20/02/2022",
             {scriptDrops("C_CONSOLIDADO_RMC.SQL"), scriptDrops("C_CONSOLIDADO_RMC_FCC.SQL"),
              scriptDrops("C_CONSOLIDADO_RMC_FCC_DET.SQL"), scriptDrops("C_CONSOLIDADO_RMC_FCC_PENDIENTE.SQL")}),
        step("20/02/2022", "25/02/2022", joined({{deleteMenu("D016021"), deleteMenu("D016022")}, interfaces()})),
        step("25/02/2022", "11/03/2022",
             {menuRow(WithOrder, "D60", "D6048", "Nota de Crédito por Descuento Financiero", "interfaceRecepMaestros",
                      byRole("SHELL:", "VisorComprobantes", " @PARAMETROADICIONAL=DESCFINANCIERO"), "D6048")}),
        step("11/03/2022", "25/03/2022",
             {scriptDrops("V_COMISIONES_VENDEDOR_CAB.SQL"), scriptDrops("V_COMISIONES_VENDEDOR_COB.SQL"),
              scriptDrops("V_COMISIONES_VENDEDOR_APL.SQL"), scriptDrops("V_COMISIONES_VENDEDOR_DET.SQL"),
              scriptDrops("VT_COMISIONES_LISTA_CB_DESCUENTO.SQL"), scriptDrops("VT_V_MV_CPTE_INSUMOS_COMISIONES.SQL"),
              scriptDrops("VT_COMISIONES_VENDEDOR_DET.SQL")}),
        step("25/03/2022", "26/03/2022", {liquidacionComisiones()}),
        step("26/03/2022", "27/03/2022", {scriptDrops("VT_TA_CPTE.sql")}),
        step("27/03/2022", "28/03/2022",
             {column("V_COMISIONES_VENDEDOR_DET", "CbTc", "NVARCHAR(4)"),
              column("V_COMISIONES_VENDEDOR_DET", "IdCobranza", "NVARCHAR(13)")}),
        step("28/03/2022", "01/04/2022", {scriptDrops("V_MA_eMailMov_index.sql")}),
        step({"01/04/2022", "02/04/2022"}, "25/04/2022", {scriptDrops("sp_para_timertareas.sql")}),
        step("25/04/2022", "26/04/2022",
             {sql("INSERT INTO V_TA_MotivoVta(IdMotivoVta,DESCRIPCION,fechahora_grabacion) VALUES ('DF', "
                  "'Descuentos Financieros','03/09/2003 20:32:07')"),
              setting("MotivoVentaDtoFinanciero", "DF"), copiaMotivoVentaDF()}),
        step("26/04/2022", "27/04/2022", {column("TA_ESTADOS", "CodJurisdiccion", "nvarchar(10)")}),
        step("27/04/2022", "20/05/2022", {script("VT_ITEMS_VENDEDOR.sql")}),
        step("20/05/2022", "21/05/2022",
             {column("MA_CUENTAS_ARCHIVOS_RELACIONADOS", "EsContrato", "bit", 0),
              column("MA_CUENTAS_ARCHIVOS_RELACIONADOS", "PeriodoDesde", "date"),
              column("MA_CUENTAS_ARCHIVOS_RELACIONADOS", "PeriodoHasta", "date"),
              column("MA_CUENTAS_ARCHIVOS_RELACIONADOS", "NombreFirmante", "nvarchar(150)"),
              column("MA_CUENTAS_ARCHIVOS_RELACIONADOS", "email", "nvarchar(150)"),
              column("MA_CUENTAS_ARCHIVOS_RELACIONADOS", "telefono", "nvarchar(150)"),
              column("MA_CUENTAS_ARCHIVOS_RELACIONADOS", "Comentarios", "nvarchar(max)"),
              column("MA_CUENTAS_ARCHIVOS_RELACIONADOS", "Seleccion", "nvarchar(100)"),
              column("MA_CUENTAS_ARCHIVOS_RELACIONADOS", "FechaHoraConfirmacion", "datetime")}),
        step("21/05/2022", "22/05/2022", contratosImportes()),
        step("22/05/2022", "23/05/2022",
             {column("MA_CUENTAS_ARCHIVOS_RELACIONADOS", "FhHsAlta", "datetime"),
              column("MA_CUENTAS_ARCHIVOS_RELACIONADOS", "FhHsModificacion", "datetime"),
              column("MA_CUENTAS_ARCHIVOS_RELACIONADOS", "UsuarioAlta", "nvarchar(50)"),
              column("MA_CUENTAS_ARCHIVOS_RELACIONADOS", "UsuarioModificacion", "nvarchar(50)"),
              column("MA_CUENTAS_ARCHIVOS_RELACIONADOS", "idcontacto", "float")}),
        step("23/05/2022", "24/05/2022",
             {column("MA_CONTACTOS", "claveweb", "nvarchar(50)"), column("MA_CONTACTOS", "admin", "bit", "0")}),
        step("24/05/2022", "25/05/2022", {column("MA_CUENTAS_ARCHIVOS_RELACIONADOS", "RUTA_COMPLETA", "NVARCHAR(250)")}),
        step("25/05/2022", "26/05/2022", {scriptDrops("VT_ASIENTOS_MONEDA.sql")}),
        step("26/05/2022", "25/06/2022",
             {column("V_MV_TROPA", "CodigoDestino", "nvarchar(3)"), column("V_MV_TROPA", "IdEnvio", "Int")}),
        step("25/06/2022", "26/06/2022", {scriptDrops("C_CONSOLIDADO_RMC_FCC_PENDIENTE.sql")}),
        step("26/06/2022", "27/06/2022", {scriptDrops("v_mv_cpteacciones_indexnew.sql")}),
        step("27/06/2022", "28/06/2022", cpteAcciones()),
        step("28/06/2022", "01/07/2022", {scriptDrops("VT_e_mail.sql")}),
        step("01/07/2022", "02/07/2022",
             {setting("AgenteDeRetencionGan", "NO"),
              sql("UPDATE TA_CONFIGURACION  SET VALOR = (SELECT VALOR FROM TA_CONFIGURACION  WHERE CLAVE = "
                  "'AgenteDeRetencion') WHERE CLAVE = 'AgenteDeRetencionGan'")}),
        step("02/07/2022", "13/07/2022", {scriptDrops("VT_e_mail.sql")}),
        step("13/07/2022", "19/07/2022", {scriptDrops("S_TA_UBICACIONES_VENDEDOR.sql")}),
        step("19/07/2022", "20/07/2022",
             joined({{deleteMenu("D016021"), deleteMenu("D016022"), deleteMenu("D016026"), deleteMenu("D016027"),
                      deleteMenu("D016028"), deleteMenu("D016029")},
                     interfaces()})),

        step("20/07/2022", "21/07/2022", {scriptDrops("VT_SUBDIARIOS.sql"), scriptDrops("VT_SUBDIARIO_RES.sql")}),
        step("21/07/2022", "22/07/2022",
             {scriptDrops("VT_MV_ASIENTOS_RETPERC_REALIZADAS.sql"), scriptDrops("VT_MV_ASIENTOS_CTACABECERA.sql")}),
        step("22/07/2022", "23/07/2022", {scriptDrops("FMT_V_MA_ARTICULOS.sql")}),
        step("23/07/2022", "24/07/2022", {scriptDrops("SS_V_TA_DEPOSITO.sql")}),
        step("24/07/2022", "25/07/2022", {scriptDrops("VT_MV_ASIENTOS_RETPERC_REALIZADAS.sql")}),
        step("25/07/2022", "04/08/2022",
             {column("MA_CUENTAS_ARCHIVOS_RELACIONADOS", "EsPresupuesto", "bit", 0),
              column("MA_CUENTAS_ARCHIVOS_RELACIONADOS", "NroPresupuesto", "nvarchar(13)")}),
        step("04/08/2022", "05/08/2022", {scriptDrops("VT_MA_PRECIOS_ARTICULOS.sql")}),
        step("05/08/2022", "06/08/2022", {scriptDrops("VT_DETALLEIVAPROFORMA.sql"), scriptDrops("SS_V_TA_DEPOSITO.sql")}),
        step("06/08/2022", "07/08/2022", {scriptDrops("vt_mv_inventarios.sql")}),
        step("07/08/2022", "31/08/2022", {scriptDrops("VT_COMISIONES_LISTA_CB_DESCUENTO.SQL")}),
        step("31/08/2022", "01/09/2022",
             {column("MA_CUENTAS_AUTOCPTESDET", "ImporteOld", "MONEY", 0),
              sql("UPDATE MA_CUENTAS_AUTOCPTESDET SET ImporteOld = 0 where ImporteOld is null"),
              column("MA_CUENTAS_AUTOCPTESDET", "FechaCambio", "Datetime")}),
        step("01/09/2022", "02/09/2022", {scriptDrops("VT_PL_Clientes_FacturacionAut.sql")}),
        step("02/09/2022", "11/09/2022", {scriptDrops("SS_V_TA_CAJAS.sql")}),
        step("11/09/2022", "12/09/2022", {scriptDrops("VT_V_MV_INSUMOS_SALDOSRM.sql")}),
        step("12/09/2022", "13/09/2022",
             {scriptDrops("VT_V_MV_INSUMOS_SALDOSRM.sql"), scriptDrops("FMT_V_MA_ARTICULOS_CORRIGE.sql")}),
        step("13/09/2022", "23/09/2022", {scriptDrops("V_MV_CPTE_ELECTRONICOS_EXPORTACION.sql")}),
        step("23/09/2022", "28/09/2022", {column("V_MV_CPTE_ELECTRONICOS_EXPORTACION", "FechaPago", "NVARCHAR(20)")}),
        step("28/09/2022", "04/10/2022", {scriptDrops("V_COBRANZASPORUSUARIO.sql"), scriptDrops("VT_CONSOLIDADO_CAJA.sql")}),
        step("04/10/2022", "06/10/2022", {scriptDrops("FN_PRECIO_LISTA.sql")}),
        step("06/10/2022", "13/10/2022", {column("TA_USUARIOS", "CierreCiego", "bit")}),
        step("13/10/2022", "15/10/2022", {scriptDrops("Update_FMT_V_MA_ARTICULOS.sql")}),
        step("15/10/2022", "16/10/2022", {scriptDrops("V_OT_Pendientes.sql")}),
        step("16/10/2022", "17/10/2022", {remitoOT("D4025", "Remito Envio de Repuestos", "EnvioRepuesto;")}),
        step("17/10/2022", "18/10/2022",
             {deleteMenu("D4025"), remitoOT("D4025", "Remito Envio de Repuestos", "EnvioRepuesto;")}),
        step("18/10/2022", "19/10/2022",
             {deleteMenu("D4025"), remitoOT("D4025", "Remito por OT - Envio de Repuestos", "EnvioRepuesto;"),
              deleteMenu("D4026"), remitoOT("D4026", "Remito por OT", "EnvioMantenimiento;")}),
        step("19/10/2022", "20/10/2022", joined({cpteAcciones(), {column("TA_MONEDAS_BILLETE", "Recargo", "FLOAT")}})),
        step("20/10/2022", "21/10/2022", {column("AUX_MV_CPTE", "FormaDePago", "nvarchar(250)")}),
        step("21/10/2022", "01/12/2022", {scriptDrops("SS_AUDITORIA.sql")}),
        step("01/12/2022", "03/12/2022", {scriptDrops("BQ_EsNumerico.sql")}),
        step("02/12/2022", "03/12/2022"),
        step("03/12/2022", "04/12/2022",
             {when(settingEquals("ROBAIVAPROFORMA", "NO"),
                   {sql("UPDATE V_MV_CPTEINSUMOS  SET ALICIVA = 0 WHERE (TC = 'FP' or TC = 'NCFP')")})}),
        step("04/12/2022", "05/12/2022",
             {scriptDrops("V_MA_Precios_Comisiones_Vendedor.SQL"), scriptDrops("V_COMISIONES_VENDEDOR_CAB.SQL"),
              scriptDrops("V_COMISIONES_VENDEDOR_COB.SQL"), scriptDrops("V_COMISIONES_VENDEDOR_APL.SQL"),
              scriptDrops("V_COMISIONES_VENDEDOR_DET.SQL"), scriptDrops("VT_COMISIONES_LISTA_CB_DESCUENTO.SQL"),
              scriptDrops("VT_V_MV_CPTE_INSUMOS_COMISIONES.SQL"), scriptDrops("VT_COMISIONES_VENDEDOR_DET.SQL"),
              liquidacionComisiones(), scriptDrops("VT_TA_CPTE.sql"),
              column("V_COMISIONES_VENDEDOR_DET", "CbTc", "NVARCHAR(4)"),
              column("V_COMISIONES_VENDEDOR_DET", "IdCobranza", "NVARCHAR(13)"),
              scriptDrops("VT_V_MV_CPTE_INSUMOS_CRM.SQL")}),
        step("05/12/2022", "06/12/2022",
             {scriptDrops("FMT_V_MA_ARTICULOSInsert.sql"), scriptDrops("ELIM_ARTICULO.sql"),
              scriptDrops("TRG_MA_CUENTAS_NOMBRE.sql")}),
        step("06/12/2022", "14/02/2023", {scriptDrops("FMT_V_MA_ARTICULOS.sql")}),
    };
}
// clang-format on

} // namespace catalogues
