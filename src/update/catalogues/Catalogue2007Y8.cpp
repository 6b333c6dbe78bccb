#include "dbaccess/DB_Dll.h"
#include "update/catalogues/Catalogues.h"
#include "update/catalogues/Forms.h"
#include "update/catalogues/UpdateRun.h"

// The steps of 2007 and 2008 in the order the catalogue tests their keys: 01/02/2007 to 14/08/2007, then
// 15/08/2007 to 31/12/2008, whose last step names the end key 02/01/2009. The next keys 05/08, 13/08 and
// 05/12/2007 name no step: the fill-in crosses them a day a pass.

namespace catalogues {

namespace {

using namespace forms;

const char* const kReplicas =
    "Debe ejecutar desde el analizador de consultas, el script RPL_C_MV_CPTE.SQL, este "
    "cambio es necesario unicamente para bases de datos con replicas";

// 14/07/2007: the key moves to (Numero, UNegocio) as one unit. When the new key cannot be made (rows that
// repeat Numero and UNegocio), the old one is put back instead of leaving the table without a key.
Action primaryKeySwap()
{
    return custom("PK_Mv_AgendaNovedades on (Numero, UNegocio)", [](UpdateRun& run) {
        ado::Connection& cnn = run.db().gCnn;
        const bool unit = cnn.BeginTrans().ok();
        run.runActions({sql("ALTER TABLE dbo.Mv_AgendaNovedades  DROP CONSTRAINT PK_Mv_AgendaNovedades")});
        if (unit && cnn.Errors().Count() > 0) {
            cnn.RollbackTrans();
            return;
        }
        run.runActions(
            {sql("ALTER TABLE dbo.Mv_AgendaNovedades ADD CONSTRAINT PK_Mv_AgendaNovedades PRIMARY KEY "
                 "CLUSTERED (Numero,UNegocio) ON [PRIMARY]")});
        if (!unit)
            return;
        if (cnn.Errors().Count() > 0)
            cnn.RollbackTrans(); // the old key comes back; the error stays for the log
        else
            cnn.CommitTrans();
    });
}

std::vector<Step> firstHalf2007Y8()
{
    return {
        step("01/02/2007", "02/02/2007",
             {column("V_TA_TPV", "TIT_CLIENTE", "NVARCHAR(15)"), column("V_TA_TPV", "PUERTO", "NVARCHAR(6)"),
              column("V_TA_TPV", "Internet", "Bit", 1), script("V_MV_TPVScriptBaja.sql")}),
        step({"02/02/2007", "03/02/2007"}, "10/02/2007",
             {column("V_TA_TPV", "OL_ExceptoArticulos", "Bit", 1),
              column("V_TA_TPV", "OL_ExceptoPrecios", "Bit", 1),
              column("V_TA_TPV", "OL_ExceptoCuentas", "Bit", 1),
              sql("UPDATE V_TA_TPV SET OL_ExceptoArticulos = 0, OL_ExceptoPrecios = 0, OL_ExceptoCuentas = "
                  "0")}),
        step("10/02/2007", "11/02/2007",
             {column("V_MV_CPTEINSUMOS", "SECUENCIA", "INT"), column("V_MV_CPTETAREAS", "SECUENCIA", "INT"),
              column("V_MV_CPTE_OBSERV", "SECUENCIA", "INT"), script("TRG_V_MV_CPTEINSUMOS.sql"),
              script("TRG_V_MV_CPTETAREAS.sql"), script("TRG_V_MV_CPTE_OBSERV.sql"),
              script("CambioClaveSecuenciaV_MV_CPTE_OBSERV.sql"),
              script("CambioClaveSecuenciaV_MV_CpteTareas.sql"),
              script("CambioClaveSecuenciaV_MV_CpteInsumos.sql")}),
        step("11/02/2007", "04/03/2007", {script("V_MV_ETIQUETAS_CTROL.sql")}),
        step("04/03/2007", "05/03/2007", {column("P_MA_LEGAJOS", "CUENTA", "NVARCHAR(15)")}),
        step("05/03/2007", "06/03/2007", {script("C_MV_CPTE_LOTE.SQL"), script("C_MV_CPTE_LOTEDET.SQL")}),
        step("06/03/2007", "07/03/2007",
             {column("V_TA_TPV", "IdLista", "NVARCHAR(4)"), column("V_TA_TPV", "MvRemoto", "Bit", 0)}),
        step("07/03/2007", "15/03/2007"),
        step("15/03/2007", "16/03/2007", {script("C_MV_CPTE_LOTE.SQL"), script("C_MV_CPTE_LOTEDET.SQL")}),
        step("16/03/2007", "17/03/2007",
             {script("VT_CCOSTO_ASIENTOS_SIN.sql"), script("VT_CCOSTO_ASIENTOS_CON.sql")}),
        step("17/03/2007", "18/03/2007",
             {sql("CREATE NONCLUSTERED INDEX IX_V_MV_Cpte ON dbo.V_MV_Cpte (TC,FechaFinalizacion) ON "
                  "[PRIMARY]")}),
        step("18/03/2007", "19/03/2007",
             {script("IndiceAplicacionInsumos.sql"), script("VT_V_MV_INSUMOS_APLICACION.sql"),
              sql("if exists (select * from sysobjects where id = object_id(N'[dbo].[FMT_V_MV_RESERVAS]') "
                  "and OBJECTPROPERTY(id, N'IsTrigger') = 1) drop trigger [dbo].[FMT_V_MV_RESERVAS]")}),
        step("19/03/2007", "15/04/2007",
             {sql("ALTER TABLE dbo.V_MV_Cpte ADD CONSTRAINT IX_V_MV_Cpte_1 UNIQUE NONCLUSTERED (ID) ON "
                  "[PRIMARY]")}),
        step("15/04/2007", "16/04/2007",
             {menuRow(Plain, "D60", "D6092", "Carga de Comprobantes Anulados", "Factura",
                      byRole("SHELL:", "CancelledVouchers", " @ParametroAdicional="))}),
        step("16/04/2007", "10/05/2007",
             {script("VT_V_MV_CPTEINSUMOS_CONS3.sql"), script("VT_V_MV_CPTEINSUMOS_CONS6.sql")}),
        step("10/05/2007", "11/05/2007",
             {column("MA_BIENES", "UNEGOCIO", "NVARCHAR(4)"), column("MA_BIENES", "TC", "NVARCHAR(4)"),
              column("MA_BIENES", "SUCURSAL", "NVARCHAR(4)"), column("MA_BIENES", "NUMERO", "NVARCHAR(8)"),
              column("MA_BIENES", "LETRA", "NVARCHAR(1)"),
              column("MA_BIENES_NOVEDADES", "UNEGOCIO", "NVARCHAR(4)"),
              column("MA_BIENES_NOVEDADES", "TC", "NVARCHAR(4)"),
              column("MA_BIENES_NOVEDADES", "SUCURSAL", "NVARCHAR(4)"),
              column("MA_BIENES_NOVEDADES", "NUMERO", "NVARCHAR(8)"),
              column("MA_BIENES_NOVEDADES", "LETRA", "NVARCHAR(1)")}),
        step("11/05/2007", "12/05/2007", {script("VT_SALDOSCUPONES.sql")}),
        step("12/05/2007", "13/05/2007",
             {script("VE_SALDOSCOMPROBANTES.sql"), script("CO_SALDOSCOMPROBANTES.sql"),
              script("VE_CPTES_SALDOS_VENTAS.sql")}),
        step("13/05/2007", "14/05/2007", {script("TRG_MV_ASIENTOS.SQL")}),
        step("14/05/2007", "06/06/2007", {script("V_ChequesEnCartera.sql")}),
        step("06/06/2007", "26/06/2007",
             {column("SOLICITUDCPRA", "Transmision", "INT"), column("SOLICITUDCPRADET", "Transmision", "INT"),
              script("INDICES28072007.sql")}),
        step("26/06/2007", "27/06/2007", {script("TRG_FMT_VALIDA_DEPOSITO.SQL")}),
        step("27/06/2007", "28/06/2007",
             {column("V_TA_TAREAS", "PideFHPresentacion", "Bit", 0),
              column("V_TA_TAREAS", "PideFHEmision", "Bit", 0), column("V_TA_TAREAS", "PideNroExp", "Bit", 0),
              column("V_TA_TAREAS", "PideFHEntrega", "Bit", 0),
              column("V_MV_CPTETAREAS", "FHPresentacion", "DATETIME"),
              column("V_MV_CPTETAREAS", "FHEmision", "DATETIME"),
              column("V_MV_CPTETAREAS", "NroExp", "NVARCHAR(50)"),
              column("V_MV_CPTETAREAS", "FHEntrega", "DATETIME"),
              column("V_MV_DIARIOS", "FHPresentacion", "DATETIME"),
              column("V_MV_DIARIOS", "FHEmision", "DATETIME"),
              column("V_MV_DIARIOS", "NroExp", "NVARCHAR(50)"),
              column("V_MV_DIARIOS", "FHEntrega", "DATETIME")}),
        step("28/06/2007", "06/07/2007",
             {sql("CREATE NONCLUSTERED INDEX IX_TA_CONFIG_FORM ON dbo.TA_CONFIG_FORM (Formulario ) ON "
                  "[PRIMARY]"),
              script("TA_CONFIG_FORM.SQL")}),
        step("06/07/2007", "07/07/2007", {script("STK_MA_ARTICULOS.sql")}),
        step("07/07/2007", "08/07/2007",
             {columnNotNull("SolicitudCpraDet", "Secuencia", "Int", 1),
              sql("UPDATE SolicitudCpraDet SET Secuencia = id")}),
        step("08/07/2007", "09/07/2007", {script("VT_V_MV_Insumos_OCPend_ConDep.sql")}),
        step("09/07/2007", "10/07/2007",
             {column("v_mv_cptetareas", "NroFactura", "nvarchar(13)"),
              script("V_OT_PENDIENTES_SEGUNTAREAS.sql"), script("V_OT_Pendientes.sql")}),
        step("10/07/2007", "11/07/2007",
             {column("v_mv_cpte", "RETGAN_NRO", "INT"), column("v_mv_cpte", "RETIBR_NRO", "INT"),
              column("v_mv_cpte", "RETIVA_NRO", "INT")}),
        step("11/07/2007", "12/07/2007", {script("stk_ma_precios_depositos_mm.sql")}),
        step("12/07/2007", "13/07/2007",
             {script("co_oc_recibidaspendientefac.sql"), script("co_oc_recibidaspendientefac2.sql")}),
        step("13/07/2007", "14/07/2007",
             {columnNotNull("C_MV_CpteInsumos", "Secuencia", "INT", 0), errorNotice(),
              columnNotNull("c_mv_cpteTareas", "Secuencia", "INT", 0),
              columnNotNull("c_mv_cpte_observ", "Secuencia", "INT", 0),
              when(soloClear(), {when(notAutomatic(), {message(kReplicas, 64, "Aviso al Operador")})}),
              script("TRG_C_MV_CPTEXXX.SQL")}),
        // The business unit code "   1" is passed as a quoted literal: its three blanks are part of it.
        step("14/07/2007", "15/07/2007",
             {columnNotNull("mv_agendaNovedades", "Unegocio", "nvarchar(4)", "'   1'"),
              columnNotNull("mv_agendaNovedades", "Numero", "Int", 0),
              column("mv_agendaNovedades", "CodigoEstado", "nvarchar(4)"),
              sql("update mv_agendanovedades set numero = id where numero = 0"), primaryKeySwap()}),
        step("15/07/2007", "20/07/2007", {script("VT_TRANSFERENCIASCAJA.SQL")}),
        step("20/07/2007", "01/08/2007", {script("V_TA_Cpra_VtaDias.sql")}),
        step("01/08/2007", "02/08/2007",
             {script("V_TA_STATUS.SQL"), menuRow(Plain, "D0103", "D010307", "Tabla de Status", "Tablas",
                                                 byRole("Shell:", "StatusTable"))}),
        step("02/08/2007", "03/08/2007", {script("ASIENTOS_FMT_NODEL.SQL")}),
        step("03/08/2007", "04/08/2007", {script("TRG_MV_ASIENTOS.SQL"), script("TRG_V_MV_STOCK.sql")}),
        step("04/08/2007", "05/08/2007", {script("TRG_C_MV_CPTEINSUMOS.SQL")}),
        step("06/08/2007", "07/08/2007",
             {script("TRG_C_MV_CPTETAREAS.SQL"), script("TRG_C_MV_CPTE_OBSERV.SQL")}),
        step("07/08/2007", "08/08/2007", {script("SP_BQ_RP_CHEQUESPENDIENTE.SQL")}),
        step("08/08/2007", "09/08/2007"),
        step("09/08/2007", "10/08/2007", {columnNotNull("ta_usuarios", "V_AbrirCajon", "bit", 1)}),
        step("10/08/2007", "11/08/2007",
             {script("SP_BQ_RP_CHEQUESPENDIENTE.SQL"), script("TRG_V_MV_CPTE.SQL"),
              script("TRG_V_MV_CPTE_OBSERV.sql"), script("TRG_V_MV_CPTEINSUMOS.sql"),
              script("TRG_V_MV_CPTETAREAS.sql"), script("TRG_C_MV_CPTETAREAS.SQL"),
              script("TRG_C_MV_CPTE_OBSERV.SQL"), script("TRG_C_MV_CPTEINSUMOS.SQL")}),
        step("11/08/2007", "12/08/2007", {script("VE_SALDOSCTA.SQL")}),
        step("12/08/2007", "13/08/2007", {columnNotNull("mv_aplicacion", "Secuencia", "int", "0")}),
        step("14/08/2007", "15/08/2007",
             {script("TRG_MV_APLICACION.SQL"), script("TRG_V_MV_CPTE.SQL"),
              script("TRG_V_MV_CPTE_OBSERV.sql"), script("TRG_V_MV_CPTEINSUMOS.sql"),
              script("TRG_V_MV_CPTETAREAS.sql"), script("TRG_C_MV_CPTE.SQL"),
              script("TRG_C_MV_CPTETAREAS.SQL"), script("TRG_C_MV_CPTE_OBSERV.SQL"),
              script("TRG_C_MV_CPTEINSUMOS.SQL")}),
    };
}

std::vector<Step> secondHalf2007Y8()
{
    return {
        step("15/08/2007", "16/08/2007", {script("VE_CPTES_CREDITOS_PENDIENTES.SQL")}),
        step("16/08/2007", "17/08/2007", {script("TRG_V_MV_STOCK.sql")}),
        step("17/08/2007", "18/08/2007", {script("TRG_C_MV_CPTEINSUMOS.SQL")}),
        step("18/08/2007", "19/08/2007", {script("TRG_V_MV_STOCK.sql")}),
        step("19/08/2007", "20/08/2007", {script("STK_UltimaCompra.SQL")}),
        step("20/08/2007", "21/08/2007",
             {script("VT_MA_precios_ARTICULOS.sql"),
              sql("CREATE  INDEX [IX_V_MV_Cpte_2] ON [dbo].[V_MV_Cpte]([RETGAN_NRO]) ON [PRIMARY]"),
              sql("CREATE  INDEX [IX_V_MV_Cpte_3] ON [dbo].[V_MV_Cpte]([RETIBR_NRO]) ON [PRIMARY]"),
              sql("CREATE  INDEX [IX_V_MV_Cpte_4] ON [dbo].[V_MV_Cpte]([RETIVA_NRO]) ON [PRIMARY]"),
              sql("CREATE  INDEX [IX_V_MV_Cpte_5] ON [dbo].[V_MV_Cpte]([MATRICULA]) ON [PRIMARY]")}),
        step("21/08/2007", "22/08/2007", {script("V_MV_STATUS.SQL")}),
        step("22/08/2007", "23/08/2007", {columnNotNull("V_MV_STATUS", "Secuencia", "int", "0")}),
        step("23/08/2007", "24/08/2007",
             {column("V_MA_MANTENIMIENTOS", "FHCOMPRA", "DATETIME"),
              column("V_MA_MANTENIMIENTOS", "CANTIDAD", "INT", 0),
              column("V_MA_MANTENIMIENTOS", "CONFIRMADATOS", "INT", 0)}),
        step("24/08/2007", "25/08/2007", {script("CambioImagen.sql"), script("BQ_RP_BALANCESS_CC.SQL")}),
        step("25/08/2007", "26/08/2007",
             {column("V_MA_MANTENIMIENTOS", "IDTIPO", "NVARCHAR(4)"),
              column("V_MA_MANTENIMIENTOS", "CUENTA", "NVARCHAR(15)")}),
        step("26/08/2007", "27/08/2007",
             {column("V_TA_TAREAS", "VALORHORA2", "MONEY"), column("V_TA_TAREAS", "VALORHORA3", "MONEY"),
              column("V_TA_TAREAS", "VALORHORA4", "MONEY"), column("V_TA_TAREAS", "VALORHORA5", "MONEY"),
              column("V_TA_TAREAS", "VALORHORA6", "MONEY"), column("V_TA_TAREAS", "VALORHORA7", "MONEY"),
              column("V_TA_TAREAS", "VALORHORA8", "MONEY"),
              column("V_TA_TAREAS", "ADICIONAL", "NVARCHAR(50)")}),
        step("27/08/2007", "28/08/2007", {column("V_TA_TAREAS", "IDTAREACOMPLEMENTARIA", "NVARCHAR(4)")}),
        step("28/08/2007", "01/10/2007",
             {sql("CREATE  INDEX [IX_Mv_NovedadesPrecios_1] ON [dbo].[Mv_NovedadesPrecios]([Codigo]) ON "
                  "[PRIMARY]")}),
        step("01/10/2007", "22/10/2007", {column("V_TA_RETENCIONES", "CUENTA", "NVARCHAR(15)")}),
        step("02/10/2007", "22/10/2007", {column("V_TA_RETENCIONES", "CUENTA", "NVARCHAR(15)")}),
        step("22/10/2007", "01/11/2007", {script("v_ta_vendedoresCMarc.SQL")}),
        step("01/11/2007", "02/11/2007", {script("vt_auxcomisionesmarcas.sql")}),
        step("02/11/2007", "03/11/2007", {column("V_MA_Mantenimientos", "Garantia", "BIT", 0)}),
        step("03/11/2007", "04/11/2007", {column("V_MA_Mantenimientos", "MesesGarantia", "int", 0)}),
        step("04/11/2007", "24/11/2007", {script("funciones.SQL")}),
        step("24/11/2007", "25/11/2007", {column("V_MA_Mantenimientos", "IdFamilia", "nvarchar(15)")}),
        step("25/11/2007", "26/11/2007", {script("VT_MA_PRECIOS_ARTICULOS.SQL")}),
        step("26/11/2007", "05/12/2007", {column("V_ta_tecnicos", "OcultarCliente", "bit")}),
        step("25/12/2007", "22/01/2008", {column("ta_usuarios", "helpcenter", "bit")}),
        step("22/01/2008", "27/01/2008",
             {script("VE_CPTES_SALDOS_VENTASV.sql"), script("VE_CPTES_SALDOS.sql")}),
        step("27/01/2008", "29/01/2008", {column("ta_usuarios", "VerChequesEnAgenda", "bit")}),
        step("29/01/2008", "01/02/2008",
             {sql("UPDATE   TA_MENU SET NOMBRE = 'Cierre y Apertura de Ejercicio' WHERE (Nombre = 'Cierre y "
                  "Apertura de Libros Contables')")}),
        step("01/02/2008", "02/02/2008"),
        step("02/02/2008", "03/02/2008"),
        step("03/02/2008", "04/02/2008"),
        step("04/02/2008", "05/02/2008"),
        step("05/02/2008", "06/02/2008",
             {script("VE_CPTES_SALDOS.SQL"), script("VE_CPTES_CREDITOS_PENDIENTES_SINREMITOS.SQL"),
              script("VE_CPTES_SALDOS_TODOS.SQL"), script("CO_CPTES_SALDOS.SQL"),
              script("CO_CPTES_CREDITOS_PENDIENTES.SQL"), script("CO_CPTES_SALDOS_TODOS.SQL"),
              script("BQ_RP_ANALITICOCTACTE.SQL")}),
        step("06/02/2008", "07/02/2008",
             {script("CO_OPG_PENDIENTES.SQL"), script("CO_CPTES_SALDOS_TODOS.SQL"),
              script("BQ_RP_ANALITICOCTACTE.SQL")}),
        step("07/02/2008", "08/02/2008", {script("BQ_RP_ANALITICOCTACTE.SQL")}),
        step("08/02/2008", "09/02/2008", {column("ta_usuarios", "AnulaBonos", "bit", 0)}),
        step("09/02/2008", "10/02/2008",
             {column("V_TA_Cpra_Vta", "DtoMaximo", "float", 0),
              sql("update v_ta_cpra_vta set DtoMaximo = 100 where DtoMaximo is null"),
              sql("update v_ta_cpra_vta set habilitadopara = 'VC' where habilitadopara is null or "
                  "habilitadopara = ''"),
              script("TRG_MV_ASIENTOS.SQL")}),
        step("10/02/2008", "01/03/2008", {script("TRG_MV_ASIENTOS.SQL")}),
        step({"01/03/2008", "02/03/2008"}, "18/03/2008",
             {script("BQ_ComprobantesVencidosFree.SQL"), script("BQ_ComprobantesVencidos.SQL")}),
        step("18/03/2008", "19/03/2008", {script("BQ_RP_CHEQUESPENDIENTE.SQL")}),
        step("19/03/2008", "01/04/2008", {script("V_ChequesEnCartera.sql")}),
        step({"01/04/2008", "02/04/2008", "10/04/2008"}, "20/04/2008",
             {script("AST_RESUMEN.sql"), column("MA_SUBDIARIOS", "PERIODICIDAD", "NVARCHAR(1)"),
              column("MA_SUBDIARIOS", "PorCptes", "BIT", 0), column("MA_SUBDIARIOS", "Cptes2", "BIT", 0),
              script("MA_SUBDIARIOSCOMPROBANTES2.sql"), script("VT_MA_SUBDIARIOCOMPROBANTES.sql")}),
        step("20/04/2008", "01/05/2008", {script("BQ_OC_PENDIENTE.sql")}),
        step({"01/05/2008", "02/05/2008"}, "03/05/2008",
             {sql("CREATE  INDEX [IX_MV_TransmisionesLOG] ON [dbo].[MV_TransmisionesLOG]([Nro], [Tipo], "
                  "[Tabla], [TC], [Fecha]) ON [PRIMARY]"),
              sql("CREATE  INDEX [IX_V_MV_Stock_7] ON [dbo].[V_MV_Stock]([UNEGOCIO], [FECHA], [TC]) ON "
                  "[PRIMARY]")}),
        step("03/05/2008", "04/05/2008", {script("v_chequesfirmados.sql")}),
        step("04/05/2008", "05/05/2008", {script("BQ_RECONS_ACVENTASFORMSTOCK.SQL")}),
        step("05/05/2008", "06/05/2008",
             {column("TA_MENU", "ORDEN", "NVARCHAR(50)"), column("TA_MENU", "DESCRIPCION", "NTEXT"),
              sql("UPDATE TA_MENU SET ORDEN = CLAVE")}),
        step({"06/05/2008", "26/06/2008"}, "30/06/2008",
             {script("V_TA_INTERODBC.sql"), column("V_TA_INTERODBC", "FHACTUALIZACION", "DATETIME")}),
        step("30/06/2008", "01/07/2008", {column("V_TA_INTERODBC", "FHACTUALIZACION", "DATETIME")}),
        step("01/07/2008", "02/07/2008",
             {column("V_TA_INTERODBC", "tabla", "nvarchar(250)"),
              column("V_TA_INTERODBC", "Usuario", "nvarchar(250)"),
              column("V_TA_INTERODBC", "Pasword", "nvarchar(250)"),
              column("V_TA_INTERODBC", "SqlPrevio", "nvarchar(500)"),
              column("V_TA_INTERODBC", "Hoja", "nvarchar(100)")}),
        step("02/07/2008", "03/07/2008",
             {script("V_MV_PreciosProvHis.sql"), script("V_TA_INTERODBC.SQL"),
              script("vt_cambiospreciosprov.sql")}),
        step("03/07/2008", "20/07/2008",
             {column("V_TA_INTERODBC", "Condicion", "nvarchar(250)", 0),
              column("V_TA_INTERODBC", "Actualizados", "float", 0),
              column("V_TA_INTERODBC", "Altas", "float", 0),
              column("V_TA_INTERODBC", "SinCambios", "float", 0),
              column("V_TA_INTERODBC", "Errores", "float", 0)}),
        step("20/07/2008", "18/08/2008", {script("V_TA_TARIFASENCO.SQL"), script("VT_TARIFASENCO.SQL")}),
        step("18/08/2008", "20/08/2008", {script("VT_V_MV_CPTE_PEDIDOS_X_UNEG.SQL")}),
        step("20/08/2008", "31/08/2008",
             {column("V_TA_INTERODBC", "SoloAlta", "bit", 0),
              column("V_TA_INTERODBC", "SoloModificacion", "bit", 0)}),
        step(
            "31/08/2008", "10/09/2008",
            {column("V_TA_TPV", "SUCURSAL1", "NVARCHAR(4)"), column("V_TA_TPV", "SUCURSAL2", "NVARCHAR(4)")}),
        step("10/09/2008", "30/09/2008", {column("V_TA_TPV", "UNEGOCIO", "NVARCHAR(4)")}),
        step("30/09/2008", "01/10/2008", {script("VT_PEDIDOSREPOSICION.sql")}),
        // The statement is told only in words: ADOMICILIO 0 in every row where it is null.
        step("01/10/2008", "01/11/2008",
             {column("V_TA_TAREAS", "ADomicilio", "bit", 0),
              sql("UPDATE V_TA_TAREAS SET ADOMICILIO = 0 WHERE ADOMICILIO IS NULL")}),
        step("01/11/2008", "28/11/2008"),
        step("28/11/2008", "29/11/2008", {script("V_RemitosPendientesRPT.SQL")}),
        step("29/11/2008", "01/12/2008"),
        step("01/12/2008", "02/12/2008"),
        step("02/12/2008", "03/12/2008", {script("V_RemitosPendientesRPT.SQL")}),
        step("03/12/2008", "04/12/2008", {column("MV_TRANSMISIONES", "TPV", "NVARCHAR(4)")}),
        step("04/12/2008", "05/12/2008", {scriptDrops("MV_TransmisionesERR.sql")}),
        step("05/12/2008", "06/12/2008",
             {column("MV_TRANSMISIONESLOG", "Altas", "float", 0),
              column("MV_TRANSMISIONESLOG", "Bajas", "float", 0),
              column("MV_TRANSMISIONESLOG", "Actualizados", "float", 0),
              column("MV_TRANSMISIONESLOG", "SinCambios", "float", 0),
              column("MV_TRANSMISIONESLOG", "Errores", "float", 0)}),
        step("06/12/2008", "07/12/2008", {scriptDrops("MV_TransmisionesCTROL.sql")}),
        step("07/12/2008", "08/12/2008", {scriptDrops("MV_TransmisionesCTROL.sql")}),
        step("08/12/2008", "09/12/2008", {scriptDrops("MV_TransmisionesERR.sql")}),
        step("09/12/2008", "10/12/2008", {scriptDrops("MV_TransmisionesCTROL.sql")}),
        step("10/12/2008", "11/12/2008", {column("MV_TransmisionesCTROL", "TPV", "NVARCHAR(4)")}),
        step("11/12/2008", "12/12/2008", {scriptDrops("V_MV_CPTE_DETALLE.sql")}),
        step("12/12/2008", "31/12/2008",
             {script("V_MV_CPTE_ELECTRONICOS.sql"), script("VT_MV_CPTE_ELECTRONICOS.sql")}),
        step("31/12/2008", "02/01/2009", {script("BSC_01.SQL")}),
    };
}

} // namespace

const Catalogue& catalogue2007Y8()
{
    static const Catalogue catalogue = [] {
        Catalogue c;
        c.name = QStringLiteral("VerificaCampos2007Y8");
        c.predecessor = catalogue2006;
        c.endKey = QStringLiteral("02/01/2009");
        c.fillBound = dayMonthYear(2, 1, 2009);
        c.steps = firstHalf2007Y8();
        for (Step& s : secondHalf2007Y8())
            c.steps.push_back(std::move(s));
        return c;
    }();
    return catalogue;
}

} // namespace catalogues
