#include "dbaccess/DB_Dll.h"
#include "update/catalogues/Catalogues.h"
#include "update/catalogues/Forms.h"
#include "update/catalogues/UpdateRun.h"

// The steps of 2006 in the order the catalogue tests their keys: 04/01/2006 to 03/07/2006, then
// 04/07/2006 to 30/12/2006, whose last step names the end key 01/02/2007.

namespace catalogues {

namespace {

using namespace forms;

// Only the rows the new column left empty: a re-run reached through 06/03/2006 must not grant again a
// right an administrator has taken away. On the ordinary chain every row is still empty here.
const char* const kModificaCostos = "UPDATE TA_USUARIOS SET MODIFICACOSTOS=1 WHERE MODIFICACOSTOS IS NULL";

const char* const kConciliacion =
    "ATENCIÓN\r\n"
    "EL SIGUIENTE PROCEDIMIENTO BORRARÁ Y CREARÁ NUEVAMENTE LAS TABLAS DE CONCILIACIONES\r\n"
    "CON LA CONSIGUIENTE PÉRDIDA DE LA INFORMACIÓN CONTENIDA EN LAS MISMAS.\r\n"
    "SI NO ESTÁ SEGURO DE QUÉ HACER SELECCIONÉ \"NO\" O EN TODO CASO REALICE UN BACKUP DE LA BASE DE DATOS "
    "Y DESPUÉS SELECCIONE \"SI\"\r\n"
    "\r\n"
    "¿DESEA EJECUTAR EL PROCESO DE TODAS FORMAS?";

const char* const kDropUsuario =
    "\r\nBEGIN TRANSACTION \r\nALTER TABLE dbo.V_MV_Stock \r\nDROP COLUMN USUARIO "
    "\r\nCOMMIT TRANSACTION";

const char* const kPrimaryKeyNotice =
    "Cambio de Clave primaria para la Tabla MV_Asientos, este paso debe realizarse manualmente\r\n"
    "1. Hacer un backup de la base de datos\r\n"
    "2. Incluir como PK los campo TC, SUCURSAL, NUMERO, LETRA\r\n"
    "  ESTE CAMBIO ES OPCIONAL";

// Supervised question of 05/11/2006: `table` and `field` must allow nulls before the scripts run.
Action supervisedQuestion(const QString& table, const QString& field, Actions onYes)
{
    const QString text = table +
                         QStringLiteral(": Para continuar este paso debe estar supervisado por personal "
                                        "de sistema.\r\nPara continuar debe cambiar de la tabla ") +
                         table + QStringLiteral(" el campo ") + field +
                         QStringLiteral(", dicho campo debe permitir valores nulos.\r\n\r\n"
                                        "NO CONTINUAR SI NO SE REALIZÓ EL CAMBIO SOLICITADO!!!");
    return question(text, std::move(onYes), {}, table + QStringLiteral(": ATENCIÓN"),
                    platform::style::YesNo | platform::style::Information | platform::style::DefaultButton2);
}

Action dropTrigger(const char* name)
{
    return sql(
        QStringLiteral("if exists (select * from dbo.sysobjects where id = object_id(N'[dbo].[%1]') and "
                       "OBJECTPROPERTY(id, N'IsTrigger') = 1)\r\n drop trigger [dbo].[%1]")
            .arg(QString::fromLatin1(name)));
}

constexpr int kYesNoDefaultNo =
    platform::style::YesNo | platform::style::Question | platform::style::DefaultButton2;

// 05/05 and 03/10/2006: the reconciliation tables are made again, losing their rows, only on Yes.
Action reconciliationQuestion()
{
    return when(soloClear(),
                {question(kConciliacion,
                          {script("MV_CONCILIACION_CAB.sql"), script("MV_CONCILIACION.sql"),
                           script("MV_CONCILIACION_AUX.sql"),
                           menuUpdate("UPDATE TA_MENU SET PROCESO=",
                                      byRole("Shell:", "BankReconciliation", " @ParametroAdicional=CTA"),
                                      " WHERE NOMBRE='CONCILIACION DE CUENTAS'")},
                          // No is the default: Enter must not confirm the loss of the tables' rows.
                          {}, "ATENCIÓN", kYesNoDefaultNo)});
}

// 29/09/2006: the option for the connected database, whose name is bracketed so it cannot end the statement.
Action arithAbortOn()
{
    return custom("ALTER DATABASE ... SET ARITHABORT ON", [](UpdateRun& run) {
        QString name = run.db().gDBName;
        name.replace(QLatin1Char(']'), QStringLiteral("]]"));
        run.runActions(
            {sql(QStringLiteral("ALTER DATABASE [") + name + QStringLiteral("]\r\n SET ARITHABORT ON "))});
    });
}

// 05/11/2006: the answers only run scripts; the columns the questions name are the operator's to change.
Action supervisedChanges()
{
    return when(soloClear(),
                {dropTrigger("ELIM_DEPOSITO"), errorNotice(), dropTrigger("FMT_V_TA_DEPOSITOInsert"),
                 errorNotice(),
                 supervisedQuestion(QStringLiteral("V_MV_STOCK"), QStringLiteral("CantidadUD"),
                                    {script("AC_SALDOS_VIEW.sql"), script("AC_SALDOSDIARIO_VIEW.sql")}),
                 supervisedQuestion(QStringLiteral("MV_ASIENTOS"), QStringLiteral("IMPORTE"),
                                    {script("AC_SALDOSCTA.sql"), script("AC_SALDOSCTACC.sql")}),
                 script("TRG_MV_ASIENTOSCCOSTO.SQL")});
}

std::vector<Step> firstHalf2006()
{
    return {
        step("04/01/2006", "09/01/2006",
             {column("V_MV_REPARTO", "IDPALM", "NVARCHAR(50)"),
              column("V_MV_REPARTO", "KMINICIAL", "FLOAT", 0),
              column("V_MV_REPARTO", "KMFINAL", "FLOAT", 0)}),
        step("09/01/2006", "10/01/2006", {script("VT_MA_PRECIOS_ARTICULOS.sql")}),
        step("10/01/2006", "11/01/2006", {script("BQ_CTROL_SALDOAPLICACION.sql")}),
        step("11/01/2006", "12/01/2006", {script("V_RemitosFacturados.sql")}),
        step(
            "12/01/2006", "20/01/2006",
            {column("TA_USUARIOS", "VerProforma", "BIT", 1),
             when(errorsEmpty(), {sql("UPDATE TA_USUARIOS SET VERPROFORMA = 1 WHERE VERPROFORMA IS NULL")})}),
        step("20/01/2006", "21/01/2006", {script("AUX_MV_APLICACION_TR.sql")}),
        step("21/01/2006", "22/01/2006", {script("TRG_MV_APLICACION.sql")}),
        step("22/01/2006", "28/01/2006", {script("TRG_MV_APLICACION.sql")}),
        step({"28/01/2006", "06/03/2006"}, "29/01/2006",
             {column("TA_USUARIOS", "ModificaCostos", "BIT", 1), sql(kModificaCostos)}),
        step("29/01/2006", "30/01/2006", {script("V_MV_INSERT_UNEG.sql")}),
        step("30/01/2006", "31/01/2006", {script("CO_OC_RecibidasPendienteFac.SQL")}),
        step("31/01/2006", "01/02/2006", {script("VT_MA_PRECIOS_ARTICULOS.SQL")}),
        step("01/02/2006", "02/02/2006", {script("VT_ASIENTOS_SALDO.sql")}),
        step("02/02/2006", "03/02/2006", {script("VT_ASIENTOS_SALDOS_DH.sql")}),
        step("03/02/2006", "04/02/2006", {script("STK_Articulos_Depositos_OC.sql")}),
        step("04/02/2006", "05/02/2006", {script("VT_IRs_OCs.sql")}),
        step("05/02/2006", "06/02/2006", {column("V_MV_COMPULSA", "DatosOferta", "NVARCHAR(200)")}),
        step("06/02/2006", "07/02/2006",
             {sql("CREATE  INDEX [IX_V_MV_Stock_4] ON [dbo].[V_MV_Stock]([IDArticulo], [FECHA], "
                  "[IdDeposito]) ON [PRIMARY]")}),
        step("07/02/2006", "08/02/2006", {script("VT_APLICACION_FH.sql")}),
        step("08/02/2006", "09/02/2006", {script("VT_MV_FORMPEDIDOS.SQL")}),
        step("09/02/2006", "10/02/2006",
             {column("TA_USUARIOS", "ModificaListaPrecios", "BIT", "1"),
              when(errorsEmpty(), {sql("UPDATE TA_USUARIOS SET  ModificaListaPrecios= 1 WHERE "
                                       "ModificaListaPrecios IS NULL")})}),
        step("10/02/2006", "11/02/2006", {script("AUX_AC_VENTASDIARIA.sql"), script("Aux_Ac_VentasMes.sql")}),
        step("11/02/2006", "12/02/2006", {script("VE_SALDOSCTA_SPROFORMA.sql")}),
        step("12/02/2006", "13/02/2006", {script("MV_APLICACION_CTROL.sql")}),
        step("13/02/2006", "14/02/2006", {script("VE_SALDOSCTA_SPROFORMA.sql")}),
        step("14/02/2006", "15/02/2006", {script("CAMBIO_MV_INVENTARIOS.sql")}),
        step(
            "15/02/2006", "15/03/2006",
            {column("V_MV_Diarios", "Prioridad", "Int", "2"),
             when(errorsEmpty(), {sql("UPDATE V_MV_Diarios SET  Prioridad= 2 WHERE prioridad IS NULL")}),
             column("V_MV_CpteTareas", "Prioridad", "Int", "2"),
             when(errorsEmpty(), {sql("UPDATE V_MV_CpteTareas SET  Prioridad= 2 WHERE prioridad IS NULL")})}),
        step("15/03/2006", "16/03/2006", {script("BG20060316.SQL")}),
        step({"16/03/2006", "17/03/2006"}, "18/03/2006",
             {script("V_RemitosFacturados.sql"), script("TRG_FMT_VALIDA_DEPOSITO.SQL"),
              script("TRG_FMT_V_MV_STOCK.SQL"),
              sql("UPDATE MV_APLICACION SET TC = 'NC', TCO_ORIGEN = 'CBCT' FROM MV_APLICACION WHERE TC = "
                  "'CBCT' AND TCO_ORIGEN = 'NC'")}),
        step("18/03/2006", "20/03/2006", {script("AUX_MAYORES_default.sql")}),
        step("20/03/2006", "21/03/2006",
             {column("V_MV_CpteTareas", "Usuario", "NVarChar(100)"),
              column("V_MV_Diarios", "Usuario", "NVarChar(100)")}),
        step("21/03/2006", "22/03/2006", {script("BQ_CREACALENDARIO.sql")}),
        step("22/03/2006", "23/03/2006",
             {column("V_MV_CpteTareas", "IdTecnico2", "NVarChar(4)"),
              column("V_MV_Diarios", "IdTecnico2", "NVarChar(4)")}),
        step("23/03/2006", "31/03/2006",
             {script("MV_INVENTARIOS_convert.sql"), script("Vt_mv_Inventarios.sql")}),
        step("31/03/2006", "01/04/2006",
             {column("MV_InventariosCab", "Consolidado", "Int", "0"),
              sql("update mv_inventarioscab set consolidado = 0 where consolidado is null"),
              column("MV_InventariosCab", "AjusteStock", "nvarchar(13)"), errorNotice(),
              script("Vt_mv_Inventarios.sql"), script("ST_ABM_Inventarios.SQL")}),
        step("01/04/2006", "02/04/2006"),
        step("02/04/2006", "03/04/2006",
             {script("ABM_RentabilidadArticulos.sql"), script("AUX_ANALISISCOSTOS.sql")}),
        step("03/04/2006", "04/04/2006",
             {script("AUX_MAYORES_indices.sql"), script("V_MA_ARTICULOS_FAMILIA.sql")}),
        step("04/04/2006", "05/04/2006", {script("AC_VentasFormTStock.sql")}),
        step("05/04/2006", "06/04/2006", {script("BQ_RECONS_ACVENTASFORMSTOCK.sql")}),
        step("06/04/2006", "07/04/2006", {script("BQ_RECONS_ACVENTASFORMSTOCK.sql")}),
        step("07/04/2006", "08/04/2006", {column("V_MA_INSUMOS", "ClasePr", "Int", "0")}),
        step("08/04/2006", "09/04/2006",
             {menuRow(Plain, "D6080", "D608050", "Reporte Estadistico de Clientes", "Utilidades",
                      byRole("shell:", "CustomerReport", " @ParametroAdicional=Estadistico")),
              script("BQ_RECONS_ACVENTASFORMSTOCK.sql")}),
        step("09/04/2006", "10/04/2006", {script("FMT_C_MV_CPTE.sql"), script("V_MA_PLANCHAS_CORTES.sql")}),
        step("10/04/2006", "12/04/2006",
             {script("FMT_C_MV_CPTE.sql"), script("V_MA_PLANCHAS_CORTES.sql"),
              script("VT_ASIENTOS_SALDO.sql")}),
        // Four more requests of this step named script files in place of the table: they added nothing.
        step("12/04/2006", "13/04/2006", {column("MV_CONCILIACION_CAB", "Tipo", "nvarchar(4)")}),
        step("13/04/2006", "14/04/2006",
             {runScript("V_TA_UNIDADNEGOCIO.SQL"), column("V_TA_UNIDADNEGOCIO", "Transmision", "Int", 0),
              errorNotice(), sql("UPDATE V_TA_UNIDADNEGOCIO SET Transmision = 0"), errorNotice(),
              column("V_TA_MOTIVOSTOCK", "Transmision", "Int", 0), errorNotice(),
              sql("UPDATE V_TA_MOTIVOSTOCK SET Transmision = 0"), errorNotice(),
              script("TRN_V_TA_UNIDAD.SQL"), script("TRN_V_TA_UnidadNegocio.SQL"),
              script("TRN_V_TA_MotivoStock.SQL")}),
        step("14/04/2006", "15/04/2006", {script("IND_V_MV_CPTE.SQL"), script("IND_MV_ASIENTOS.SQL")}),
        step("15/04/2006", "05/05/2006", {script("Mod_Aux_Articulos.sql")}),
        step("05/05/2006", "08/05/2006", {script("ABM_RentabilidadArticulos.SQL"), reconciliationQuestion()}),
        step("08/05/2006", "09/05/2006",
             {column("MV_CONCILIACION_CAB", "FechaDesde2", "DateTime"),
              column("MV_CONCILIACION_CAB", "FechaHasta2", "DateTime")}),
        step("09/05/2006", "10/05/2006", {script("MV_CONCILIACION_OPEN.sql"), script("mnuMV_CONCOPEN.sql")}),
        step("10/05/2006", "11/05/2006", {script("VT_CUENTASCONC.sql"), script("TRG_MV_ASIENTOS_CONC.sql")}),
        step("11/05/2006", "12/05/2006", {script("V_TA_ProvEventuales.sql")}),
        step("12/05/2006", "13/05/2006", {script("VT_V_MV_INSUMOS_SALDOSRM.SQL")}),
        step("13/05/2006", "14/05/2006", {script("MAPINFO_TABLAS.SQL")}),
        step("14/05/2006", "15/05/2006", {script("VT_CUENTASCONC.sql")}),
        step("15/05/2006", "16/05/2006",
             {column("MA_CONTACTOS", "CelularPart", "Nvarchar(100)"),
              column("MA_CONTACTOS", "TelefonoPart", "Nvarchar(100)"),
              column("MA_CONTACTOS", "FaxPart", "Nvarchar(100)"),
              column("MA_CONTACTOS", "eMailPart", "Nvarchar(100)"),
              column("MA_CONTACTOS", "CuentaRel", "Nvarchar(15)"),
              column("MA_CONTACTOS", "AsistenteRel", "Nvarchar(15)"),
              column("MA_CONTACTOS", "Cargo", "Nvarchar(100)"),
              column("MA_CONTACTOS", "IdEspecialidad", "Nvarchar(4)"),
              column("MA_CONTACTOS", "IdEspecialidad1", "Nvarchar(4)"), script("MA_ASISTENTES.sql")}),
        step("16/05/2006", "17/05/2006", {script("MV_Eventos-EventosEP.sql")}),
        step("17/05/2006", "18/05/2006", {script("V_TA_Interfaces_EquiSueldo.sql")}),
        step("18/05/2006", "19/05/2006", {script("VT_V_MV_INSUMOSOP_PENDIENTE.sql")}),
        step("19/05/2006", "26/06/2006",
             {script("VT_ASIENTOS_CCOSTO.sql"), script("VT_ASIENTOS_CCOSTO_CTRL.sql")}),
        step("26/06/2006", "27/06/2006", {script("MV_PEDIDOS.sql")}),
        step("27/06/2006", "28/06/2006", {script("MV_EventosCambios.sql")}),
        step("28/06/2006", "29/06/2006",
             {column("MA_MODELOS", "IdMotivo", "Nvarchar(4)"), column("MA_MODELOS", "AlicIVA", "Float")}),
        step("29/06/2006", "30/06/2006", {script("MV_EventosCambios2.sql")}),
        step("30/06/2006", "01/07/2006",
             {script("MV_EventosCambios3.sql"), column("MA_CONTACTOS", "Tel_Interno", "NvarChar(50)"),
              column("MV_PEDIDOS", "Presupuesto_Final", "NvarChar(50)"),
              column("MV_PEDIDOS", "PresupuestoF_Fecha", "DATETIME"),
              column("MV_PEDIDOS", "Seguimiento", "ntext")}),
        step("01/07/2006", "02/07/2006",
             {column("MA_CONTACTOS", "Tel_Interno", "NvarChar(50)"),
              column("MV_PEDIDOS", "Presupuesto_Final", "NvarChar(50)"),
              column("MV_PEDIDOS", "PresupuestoF_Fecha", "DATETIME"),
              column("MV_PEDIDOS", "Seguimiento", "ntext"), script("MV_PEDIDOS_ARCH.sql")}),
        step("02/07/2006", "03/07/2006", {script("MV_EventosCambios4.sql")}),
        step("03/07/2006", "04/07/2006", {script("MV_PEDIDOSCambios.sql")}),
    };
}

std::vector<Step> secondHalf2006()
{
    return {
        step("04/07/2006", "05/07/2006", {script("MV_PEDIDOS_ARCHCambios.sql")}),
        step("05/07/2006", "06/07/2006", {script("MV_TransmicionesCFG.sql")}),
        step("06/07/2006", "07/07/2006",
             {column("MV_TRANSMISIONESCFG", "Tipo", "NvarChar(10)"), script("MV_TransmisionesLOG.sql")}),
        step("07/07/2006", "08/07/2006",
             {column("MV_TRANSMISIONESCFG", "Tipo", "NvarChar(10)"), script("MV_TransmisionesLOG.sql"),
              script("LibroIvaVentas_Cobranzas.SQL"), script("V_COBRANZAS_VDOR.sql"),
              script("V_VENTAS_VDOR.sql"), script("V_VENTAS_COBRANZAS_VDOR.sql")}),
        step("08/07/2006", "09/07/2006",
             {menuRow(Plain, "D9890", "D989040", "Cambiar Proveedor de Ordenes de Compra", "Utilidades",
                      byRole("Shell:", "SupplierChange"))}),
        step("09/07/2006", "10/07/2006", {column("MV_PEDIDOS", "EventoLibre", "NvarChar(150)")}),
        step("10/07/2006", "11/07/2006", {script("MA_CUENTASOBS.sql")}),
        step("11/07/2006", "12/07/2006",
             {script("VT_FALTANTESMERCADERIA.SQL"), script("VT_PEDIDOSREPOSICION.sql")}),
        step("12/07/2006", "13/07/2006",
             {script("AC_ComprasDiaria.sql"), script("AC_ComprasMes.sql"), script("Aux_Ac_ComprasDiaria.sql"),
              script("Aux_Ac_ComprasMes.sql")}),
        step("13/07/2006", "14/07/2006",
             {script("Vt_RankingConsumoCpra.sql"), script("Vt_RankingConsumoCpra_Cliente.sql"),
              script("Vt_RankingConsumoCpra_Grupos.sql"), script("Vt_RankingConsumoCpra_GruposMes.sql"),
              script("Vt_RankingConsumoCpra_Vendedor.sql")}),
        step("14/07/2006", "15/07/2006", {script("VT_OCPENDIENTES.SQL")}),
        step("15/07/2006", "16/07/2006", {script("Vt_mv_Inventarios.sql")}),
        step("16/07/2006", "17/07/2006", {script("MA_CONTACTOS_Cambios.sql")}),
        step("17/07/2006", "18/07/2006", {script("V_MV_STOCK_INDICE6.sql"), script("P_VT_RESUMENLEG.sql")}),
        step("18/07/2006", "19/07/2006", {column("V_TA_Interfaces_EquiSueldo", "Aportes", "BIT", 0)}),
        step("19/07/2006", "20/07/2006",
             {script("Aux_Ac_ComprasDiaria.sql"), script("Aux_Ac_ComprasMes.sql")}),
        step("20/07/2006", "16/08/2006", {script("vt_aplicacion_sin_vj.sql")}),
        step("16/08/2006", "17/08/2006",
             {column("S_TA_EQUIV", "TRANSMISION", "INT"), script("TRG_FMT_S_TA_EQUIV.SQL"),
              script("TRG_FMT_V_MA_ARTICULOS.SQL"), script("TRG_FMT_V_MA_PRECIOS.SQL")}),
        step("17/08/2006", "18/08/2006",
             {script("VT_PL_CLIENTES.SQL"), script("VT_PL_PROVEEDORES.SQL"), script("VT_PL_Articulos.sql")}),
        step("18/08/2006", "19/08/2006", {script("mnuRkCompras.sql")}),
        step("19/08/2006", "20/08/2006", {script("LibroIvaVentas.sql")}),
        step("20/08/2006", "21/08/2006",
             {script("Cambios_MA_ESTADISTICACTA.sql"), column("MA_ESTADISTICACTA", "IgnoraCeros", "BIT", 0),
              column("MA_ESTADISTICACTA", "CalculaSI", "BIT", 0), script("CambiosV_TA_ProvEventuales.sql")}),
        step("21/08/2006", "22/08/2006", {script("VT_MA_PRECIOS_ARTICULOS.sql")}),
        step("22/08/2006", "23/08/2006", {script("VT_MV_PEDIDOS.sql")}),
        standsAlone(step("23/08/2006", "01/09/2006",
                         {sql(kDropUsuario), errorNotice(), script("VT_IRs_OCs.sql"),
                          script("Stk_Stock_Equiv.sql"), script("TRG_V_MV_STOCK.sql")})),
        step("01/09/2006", "02/09/2006", {script("VT_V_MV_INSUMOSOP_PENDIENTE.sql")}),
        step("02/09/2006", "10/09/2006", {script("BQ_CTROL_SALDOAPLICACION.sql")}),
        step("10/09/2006", "11/09/2006",
             {menuRow(Plain, "D75", "D7551", "Actualización de Medios de Pago", "Utilidades",
                      byRole("Shell:", "PaymentMeans")),
              menuRow(Plain, "D75", "D7552", "Informes de Caja y Bancos", "Utilidades",
                      byRole("Shell:", "CashBankReports"))}),
        step("11/09/2006", "12/09/2006", {column("v_mv_cpteInsumos", "IdDeposito", "NvarChar(4)")}),
        step("12/09/2006", "13/09/2006", {script("VT_IRs_OCs.sql")}),
        step("13/09/2006", "14/09/2006", {script("BQ_SALDOSCUENTAS.sql")}),
        step("14/09/2006", "27/09/2006"),
        step("27/09/2006", "28/09/2006",
             {script("Stk_Stock_UDKG.sql"), script("STK_MA_ARTICULOS.sql"), script("TRG_V_MA_ARTICULOS.sql"),
              script("TRG_V_MV_STOCK.sql")}),
        step("28/09/2006", "29/09/2006",
             {script("BQ_SALDOSCUENTAS.sql"), script("BQ_RP_BALANCESS.sql"), script("BQ_RP_BALANCESS_CC.sql"),
              script("BQ_RP_BALANCESS_UNEG.sql")}),
        step("29/09/2006", "30/09/2006", {arithAbortOn(), errorNotice()}),
        step("30/09/2006", "02/10/2006", {script("VT_ASIENTOS_SALDO.sql")}),
        step("02/10/2006", "03/10/2006", {script("BQ_RP_CambiosPreciosHis.sql")}),
        step("03/10/2006", "04/10/2006", {script("ABM_RentabilidadArticulos.SQL"), reconciliationQuestion()}),
        step("04/10/2006", "05/10/2006",
             {column("MV_CONCILIACION_CAB", "FechaDesde2", "DateTime"),
              column("MV_CONCILIACION_CAB", "FechaHasta2", "DateTime")}),
        step("05/10/2006", "06/10/2006", {script("mnuPRCostos.sql"), script("P_MV_CtrolLiq.sql")}),
        step("06/10/2006", "07/10/2006", {task("CorrigeCuentaPrincipal")}),
        step("07/10/2006", "08/10/2006", {script("AUX_AC_VENTASDIARIA.sql")}),
        step("08/10/2006", "09/10/2006",
             {when(soloClear(), {sql("DROP TABLE AC_SALDOS"), sql("DROP TABLE AC_SALDOSDIARIO")}),
              script("AC_SALDOS_VIEW.sql"), script("AC_SALDOSDIARIO_VIEW.sql")}),
        step("09/10/2006", "10/10/2006",
             {column("V_TA_Input_Ventas", "V_DFI_IMPITC", "NVARCHAR(15)"),
              column("V_TA_Input_Compras", "C_CFI_IMPITC", "NVARCHAR(15)"),
              column("MV_ASIENTOS", "LIVA_ITC", "MONEY"), column("C_MV_CPTE", "ITC", "MONEY"),
              column("V_MV_CPTE", "ITC", "MONEY"), column("V_MV_CPTEINSUMOS", "ITC", "MONEY"),
              column("C_MV_CPTEINSUMOS", "ITC", "MONEY")}),
        step("10/10/2006", "11/10/2006", {column("V_MA_ARTICULOS", "PideEquivalencia", "BIT")}),
        step("11/10/2006", "12/10/2006", {column("V_MA_ARTICULOS", "ITC", "MONEY")}),
        step("12/10/2006", "01/11/2006", {script("VT_CONSOLIDADO_CAJA.sql")}),
        step({"13/10/2006", "01/11/2006"}, "02/11/2006", {script("TRG_MA_CUENTASADIC.sql")}),
        step("02/11/2006", "03/11/2006", {script("TRG_MA_CUENTASADIC.sql")}),
        step("03/11/2006", "04/11/2006",
             {script("VT_CCOSTO_ASIENTOS_SIN.sql"), script("VT_CCOSTO_ASIENTOS_CON.sql")}),
        step("04/11/2006", "05/11/2006"),
        step("05/11/2006", "06/11/2006", {supervisedChanges()}),
        step("06/11/2006", "07/11/2006", {script("V_RemitosFacturados.SQL")}),
        step("07/11/2006", "08/11/2006", {script("V_MV_COMANDACAB.sql")}),
        step("08/11/2006", "09/11/2006", {when(soloClear(), {message(kPrimaryKeyNotice)})}),
        step("09/11/2006", "10/11/2006", {column("MA_SUBDIARIOS", "PERIODICIDAD", "NVARCHAR(1)")}),
        step("10/11/2006", "11/11/2006",
             {column("MA_SUBDIARIOS", "PorCptes", "BIT", 0), column("MA_SUBDIARIOS", "Cptes2", "BIT", 0),
              script("MA_SUBDIARIOSCOMPROBANTES2.sql"), script("VT_MA_SUBDIARIOCOMPROBANTES.sql")}),
        step("11/11/2006", "12/11/2006",
             {sql("Update TA_MENU SET NOMBRE = 'Tabla de Asientos Resumen' where Nombre = 'Tabla de "
                  "SubDiarios'"),
              sql("Update TA_MENU SET NOMBRE = 'Asientos Resumen' where Nombre = 'Asiento Resumen de "
                  "Subdiarios'")}),
        step("12/11/2006", "14/11/2006", {script("V_TA_TPV.sql")}),
        step("14/11/2006", "26/12/2006",
             {menuRow(Plain, "D98", "D9850", "Configuración Terminales Punto de Venta", "Configuracion",
                      byRole("Shell:", "PosTerminals"))}),
        step("26/12/2006", "27/12/2006", {column("MV_CONTROL_AS_RES", "TC", "NVARCHAR(4)")}),
        step("27/12/2006", "28/12/2006",
             {script("BQ_SALDOSCUENTAS.sql"), script("V_TA_ESCALARETENCIONES01.sql"),
              script("BQ_RP_BALANCESS.sql"), script("BQ_RP_BALANCESS_UNEG.sql")}),
        step("28/12/2006", "29/12/2006", {script("IX_V_MV_Stock.sql")}),
        step("29/12/2006", "30/12/2006", {script("TRG_MA_PRECIOS_DEL.sql")}),
        step("30/12/2006", "01/02/2007"),
    };
}

} // namespace

const Catalogue& catalogue2006()
{
    static const Catalogue catalogue = [] {
        Catalogue c;
        c.name = QStringLiteral("VerificaCampos2006");
        c.predecessor = catalogue2005;
        c.endKey = QStringLiteral("01/02/2007");
        c.fillBound = dayMonthYear(1, 2, 2007);
        c.steps = firstHalf2006();
        for (Step& s : secondHalf2006())
            c.steps.push_back(std::move(s));
        return c;
    }();
    return catalogue;
}

} // namespace catalogues
