// The step table of the catalogue 2005, in the order the keys are compared.

#include "update/catalogues/Catalogue2005Steps.h"
#include "runtime/Session.h"
#include "update/catalogues/Catalogue2005Tasks.h"
#include "update/catalogues/Forms.h"
#include "update/catalogues/UpdateRun.h"

namespace catalogues {

namespace {

using namespace forms;

// A question whose No ends the catalogue and the run. The automatic mode answers Yes: it updates without an
// operator, and a No would stop every unattended run here for good.
Action stoppingQuestionYes(Text text, Actions onYes, Text title, int style)
{
    // The question is built positionally: the text and title come from their .s strings, the
    // caller's style passes through unchanged, platform::Yes is the preset answer, onYes is moved
    // in, the list after it is left empty, and the last flag is true. Only onYes carries work, so
    // any action a caller wants only after a Yes belongs in that list.
    return Question{text.s, style, title.s, platform::Yes, std::move(onYes), {}, true};
}

// Step of 07/03/2005. The UPDATE follows the column action, so the column exists when it runs, and
// afterwards no article is left with UsaTalle NULL. errorNotice() comes last, after both changes.
Actions at07_03_2005()
{
    return {column("v_ma_articulos", "UsaTalle", "bit", 0),
            sql("UPDATE V_MA_ARTICULOS SET USATALLE = 0 WHERE USATALLE IS NULL"), errorNotice()};
}

// Step of 21/03/2005. The nested when runs AUX_ERR.SQL only when AUX_ERR is missing and
// soloClear() also holds; if either test fails, the script is skipped and the step goes on.
Actions at21_03_2005()
{
    // The two view scripts sit outside both tests, so they run in every case, after the AUX_ERR
    // check.
    return {when(tableMissing("AUX_ERR"), {when(soloClear(), {runScript("AUX_ERR.SQL")})}),
            script("VE_CUENTAS_FECHA_UNIDAD_AUX.sql"), script("VE_SaldosCtaFhAcumUnidades.sql")};
}

// Step of 13/05/2005. The question is the first action, so a No ends the run before the column or
// the fill is touched. IMPORTE_S_IVA is added outside soloClear(), so it exists whichever way that
// test goes, and it is added before importeSinIva can run.
Actions at13_05_2005()
{
    // importeSinIva is handed to triggersOffOrStop for V_MV_STOCK, and only under soloClear(). The
    // last action sets the message label to an empty QString; it sits outside every condition, so
    // it also runs when soloClear() does not hold.
    return {
        when(soloClear(),
             {stoppingQuestionYes("El sistema necesita actualizar la base de datos, es necesario que "
                                  "la mismo no este en uso hasta finalizar este proceso, -Desea "
                                  "continuar?",
                                  {}, "Aviso al Operador", 36)}),
        column("V_MV_STOCK", "IMPORTE_S_IVA", "MONEY", 0),
        when(soloClear(), {triggersOffOrStop("V_MV_STOCK", {custom("importeSinIva", &tasks2005::importeSinIva)})}),
        custom("LblMensaje", [](UpdateRun& run) { run.setLblMensaje(QString()); })};
}

// Step of 20/05/2005. TRG_MV_ASIENTOS.SQL runs first and outside any condition; the same script
// also runs in the steps of 19/04/2005, 15/05/2005, 08/08/2005 and, after the trigger drops,
// 24/09/2005.
Actions at20_05_2005()
{
    // Only rows whose COTIZACION is exactly 0 become 1, and only under soloClear(); NULLs and
    // other rates stay as they are. errorNotice() follows in every case, whether or not the update
    // ran.
    return {script("TRG_MV_ASIENTOS.SQL"),
            when(soloClear(), {sql("UPDATE MV_ASIENTOS SET COTIZACION = 1 WHERE COTIZACION = 0")}),
            errorNotice()};
}

// Step of 17/06/2005. The columnMissing test on AstAnular guards a whole group: the four
// TA_USUARIOS columns and the UPDATE run only while that column is absent. On a repeat run the
// column exists and the group is skipped, so AstAnular and AstModificar are set to 1 for every
// user only once, and later edits to them are not undone.
Actions at17_06_2005()
{
    // The UPDATE runs after the columns it writes have been added, and it does not touch
    // ProvBlockCondCpra or ProvSoloCondCpra. The four MA_ESTADISTICACTA columns sit outside the
    // guard and are requested each time the step runs. UNegocios, CCostos and PermiteModificar are
    // passed no last argument, unlike AnclarAlMenu, which gets 0.
    return {
        when(columnMissing("TA_USUARIOS", "AstAnular"),
             {column("TA_USUARIOS", "AstAnular", "BIT", 0), column("TA_USUARIOS", "AstModificar", "BIT", 0),
              column("TA_USUARIOS", "ProvBlockCondCpra", "BIT", 0),
              column("TA_USUARIOS", "ProvSoloCondCpra", "BIT", 0),
              sql("UPDATE TA_USUARIOS SET AstAnular = 1, AstModificar = 1")}),
        column("MA_ESTADISTICACTA", "UNegocios", "NVarChar(500)"),
        column("MA_ESTADISTICACTA", "CCostos", "NVarChar(500)"),
        column("MA_ESTADISTICACTA", "AnclarAlMenu", "BIT", 0),
        column("MA_ESTADISTICACTA", "PermiteModificar", "NVarChar(50)")};
}

// Step of 28/06/2005. Gives 24 tables the same Transmision Int column with 0, one column action
// per table, in the order listed; adding a table to this step means adding its name to the list.
// V_MA_ARTICULOS, the last name, already received this column in the step of 19/06/2005 and is
// asked for it again here.
Actions at28_06_2005()
{
    Actions out;
    for (const char* table :
         {"V_TA_UNIDAD",     "V_TA_RUBROS",      "V_TA_TIPOARTICULO",  "V_TA_POLITICAPRECIOS",
          "V_TA_PERCEPCION", "V_TA_FAMILIAS",    "V_TA_TARIFAFLETE",   "TA_ESTADOS",
          "TA_PAISES",       "TA_TIPODOCUMENTO", "TA_CONDIVA",         "V_TA_CPRA_VTA",
          "V_TA_CATEGORIA",  "V_TA_VENDEDORES",  "V_TA_MOTIVOCPRA",    "V_TA_MOTIVOVTA",
          "V_TA_DEPOSITO",   "V_TA_TECNICOS",    "MA_CUENTAS",         "MA_CUENTASADIC",
          "V_TA_TAREAS",     "V_MA_INSUMOS",     "V_MA_INSUMOSTAREAS", "V_MA_ARTICULOS"})
        out.push_back(column(table, "Transmision", "Int", 0));
    // Pushed after the loop, so the trigger script runs only after every column action, including
    // the one for V_MA_ARTICULOS.
    out.push_back(script("TRG_V_MA_ARTICULOS.sql"));
    return out;
}

// Step of 24/07/2005. The whole step sits under soloClear(); when that test fails, the question is
// not asked and neither script runs.
Actions at24_07_2005()
{
    // Both scripts are in the Yes list, so they run only after a Yes: ID_TA_USUARIOS.SQL first,
    // through scriptDrops, then MA_CLAVEPIN.SQL. Because the automatic mode answers Yes,
    // unattended runs execute both.
    return {when(
        soloClear(),
        {stoppingQuestionYes("El sistema deba actualizar la Base de datos, se recomienda hacer un backup "
                             "antes de continuar con este paso...\r\n-Realmente desea continuar con la "
                             "actualizacion de la Base de Datos \r\n",
                             {scriptDrops("ID_TA_USUARIOS.SQL"), script("MA_CLAVEPIN.SQL")},
                             "Actualizacion 24-07-2005", 260)})};
}

// Step of 17/08/2005. Each table gets Transmision and then Recepcion, both int with 0, so the 11
// tables give 22 actions. They run in the order V_MV_CPTE.Transmision, V_MV_CPTE.Recepcion,
// V_MV_CPTE_OBSERV.Transmision and so on, ending with C_MV_CPTETAREAS.Recepcion.
Actions at17_08_2005()
{
    Actions out;
    for (const char* table : {"V_MV_CPTE", "V_MV_CPTE_OBSERV", "V_MV_CPTEDOC", "V_MV_CPTEENCOMISION",
                              "V_MV_CPTEINSUMOS", "V_MV_CPTETAREAS", "V_MV_CPTETERCEROS", "C_MV_CPTE",
                              "C_MV_CPTE_OBSERV", "C_MV_CPTEINSUMOS", "C_MV_CPTETAREAS"}) {
        out.push_back(column(table, "Transmision", "int", 0));
        out.push_back(column(table, "Recepcion", "int", 0));
    }
    return out;
}

// The trigger dropped only when it exists (the test and the drop on one line).
Action dropTriggerOneLine(const char* name)
{
    // The name is read as Latin-1 and placed twice, in the object_id test and in the drop, both
    // bracketed under dbo. For "FMT_VALIDA_CAJA" the statement reads: if exists (select * from
    // dbo.sysobjects where id = object_id(N'[dbo].[FMT_VALIDA_CAJA]') and OBJECTPROPERTY(id,
    // N'IsTrigger') = 1) drop trigger [dbo].[FMT_VALIDA_CAJA].
    const QString n = QString::fromLatin1(name);
    // Because the test and the drop travel as one statement, a trigger that is already gone makes
    // the statement do nothing instead of failing, and an object of that name that is not a
    // trigger is left alone.
    return sql(QStringLiteral("if exists (select * from dbo.sysobjects where id = object_id(N'[dbo].[") + n +
               QStringLiteral("]') and OBJECTPROPERTY(id, N'IsTrigger') = 1)") +
               QStringLiteral(" drop trigger [dbo].[") + n + QStringLiteral("]"));
}

// Step of 24/09/2005. The three triggers are dropped before TRG_MV_ASIENTOS.SQL runs, so none of
// them exists any more when that script starts; each drop passes quietly when its trigger is
// already missing.
Actions at24_09_2005()
{
    return {dropTriggerOneLine("Acumula_AC_Diarios"), dropTriggerOneLine("FMT_VALIDA_CAJA"),
            dropTriggerOneLine("TRG_VALIDA_CUENTAS"), script("TRG_MV_ASIENTOS.SQL")};
}

Actions at10_10_2005()
{
    // Both test the view Aux_AC_VentasDiaria and drop another one.
    const QString test = QStringLiteral(
        "if exists (select * from dbo.sysobjects where id = object_id(N'[dbo].[Aux_AC_VentasDiaria]') ");
    // test ends with a blank and each suffix begins with one, so two blanks sit before "and",
    // which SQL Server ignores. The drops happen only while Aux_AC_VentasDiaria is a view under
    // dbo; otherwise APRUEBABORRAR and APRUEBABORRARHIS stay in place. Both drops are sent before
    // the two scripts run.
    return {
        sql(test + QStringLiteral(" and OBJECTPROPERTY(id, N'IsView') = 1) drop view [dbo].[APRUEBABORRAR]")),
        sql(test +
            QStringLiteral(" and OBJECTPROPERTY(id, N'IsView') = 1) drop view [dbo].[APRUEBABORRARHIS]")),
        script("AUX_AC_VENTASDIARIA.sql"), script("AUX_AC_VENTASDIARIAHIS.sql")};
}

// Step of 28/10/2005. Both clustered indexes are created only under soloClear(). Each CREATE has
// its own errorNotice() right after it, so the notice for the first comes before the second index
// is attempted.
Actions at28_10_2005()
{
    return {
        when(soloClear(),
             {sql("CREATE CLUSTERED INDEX [V_MV_Cpte1] ON [dbo].[V_MV_Cpte] ([DOCUMENTONUMERO] , [FECHA])"),
              errorNotice(),
              sql("CREATE CLUSTERED INDEX [MV_ASIENTOS1] ON [dbo].[MV_ASIENTOS] ([CUENTA], [FECHA] )"),
              errorNotice()})};
}

// Step of 14/11/2005. VerProforma is requested with 1. The UPDATE is guarded by errorsEmpty(),
// tested after the column action, so when that action leaves errors the NULL rows are not touched.
// Rows already set to 0 keep their value, since only NULLs become 1.
Actions at14_11_2005()
{
    return {column("TA_USUARIOS", "VerProforma", "BIT", 1),
            when(errorsEmpty(), {sql("UPDATE TA_USUARIOS SET VERPROFORMA = 1 WHERE VERPROFORMA IS NULL")})};
}

// Step of 27/11/2005. A single custom action, named "reparaBasesRetencion", calls
// tasks2005::repairWithholdingBases with the run; the work itself is in that function.
Actions at27_11_2005()
{
    return {custom("reparaBasesRetencion", &tasks2005::repairWithholdingBases)};
}

// Step of 01/12/2005. DescargaStockxReparto is set to "SI" only when UsaModuloRepartos equals
// "SI"; with any other value, the step leaves the setting as it is.
Actions at01_12_2005()
{
    return {when(settingEquals("UsaModuloRepartos", "SI"), {setting("DescargaStockxReparto", "SI")})};
}

} // namespace

// The rows form one chain: each row's second date is the next row's first, from 02/03/2005 to
// 04/01/2006, which matches catalogue2005's endKey and fillBound. A new row goes at the end and
// starts on the previous last date. Rows with no list, such as 14/03/2005, carry no actions, and a
// span need not be one day long: 26/05/2005 runs to 06/06/2005. The early rows mostly use
// stepMuestra; from 26/04/2005 on, every row uses step.
std::vector<Step> steps2005()
{
    // clang-format off
    return {
        stepMuestra("02/03/2005", "03/03/2005", {script("TRG_C_MV_CPTE.SQL")}),
        stepMuestra("03/03/2005", "04/03/2005", {script("TRG_V_MA_ARTICULOS.SQL"), column("V_TA_DEPOSITO", "COMPARTIDO", "BIT", 0), script("TRG_V_MV_STOCK.SQL"), script("BG20050303ss.SQL")}),
        stepMuestra("04/03/2005", "05/03/2005", {script("v_mv_reservas.sql")}),
        stepMuestra("05/03/2005", "06/03/2005", {script("C_COBRANZASPORUSUARIO.sql"), column("AUX_MAYORES", "UNEGOCIO", "NVARCHAR(4)"), column("mv_preparacion_detalles", "NroSerie", "NVARCHAR(250)"), column("mv_preparacion_detalles", "NroLote", "NVARCHAR(250)"), script("Triggers Cierres.sql")}),
        stepMuestra("06/03/2005", "07/03/2005", {column("ma_cuentasadic", "Dto1", "float", 0), column("ma_cuentasadic", "Dto2", "float", 0), column("ma_cuentasadic", "Dto3", "float", 0), column("ma_cuentasadic", "OCCambiaCosto", "bit", 0), column("ma_cuentasSUC", "Dto1", "float", 0), column("ma_cuentasSUC", "Dto2", "float", 0), column("ma_cuentasSUC", "Dto3", "float", 0), column("ma_cuentasSUC", "OCCambiaCosto", "bit", 0), column("v_ma_articulos", "IdTarifaFlete", "nvarchar(4)"), column("v_ma_articulos", "PorcSeguro", "Float", 0), column("v_ma_articulos", "Dto6", "Float", 0), column("v_ma_articulos", "Dto7", "Float", 0), column("v_ma_articulos", "Dto8", "Float", 0), column("v_ma_articulos", "Dto9", "Float", 0), column("v_ma_articulos", "FhUltimoCosto", "DateTime"), column("v_ma_articulos", "FhDtoDesde", "DateTime"), column("v_ma_articulos", "FhDtoHasta", "DateTime"), column("V_MA_Precios_Borrador", "IdTarifaFlete", "nvarchar(4)"), column("V_MA_Precios_Borrador", "PorcSeguro", "Float", 0), column("V_MA_Precios_Borrador", "Dto6", "Float", 0), column("V_MA_Precios_Borrador", "Dto7", "Float", 0), column("V_MA_Precios_Borrador", "Dto8", "Float", 0), column("V_MA_Precios_Borrador", "Dto9", "Float", 0), column("V_MA_Precios_Borrador", "FhDtoDesde", "DateTime"), column("V_MA_Precios_Borrador", "FhDtoHasta", "DateTime"), column("c_mv_cpteinsumos", "Desc6", "Float", 0), column("c_mv_cpteinsumos", "Desc7", "Float", 0), column("c_mv_cpteinsumos", "Desc8", "Float", 0), column("c_mv_cpteinsumos", "Desc9", "Float", 0), script("v_ta_tarifaFlete.sql"), script("VT_CLIENTES.sql"), script("VT_PROVEEDORES.sql"), script("BG060305A.SQL")}),
        stepMuestra("07/03/2005", "08/03/2005", at07_03_2005()),
        stepMuestra("08/03/2005", "09/03/2005", {script("VT_PLANILLA_ART.sql"), script("VT_PLANILLA_ART_BORRADOR.sql"), script("SS_V_MA_ARTICULOS.sql")}),
        stepMuestra("09/03/2005", "10/03/2005", {script("AUX_BORRADOR_PRECIOS.sql")}),
        stepMuestra("10/03/2005", "11/03/2005", {script("V_MA_PreciosCab.sql"), script("BG20050308.sql"), script("V_MA_PRECIOS_ARTICULOS.SQL"), column("V_MA_Precios", "Dto1", "Float", "0"), column("V_MA_Precios", "Dto2", "Float", "0"), column("V_MA_Precios", "Dto3", "Float", "0"), column("V_MA_Precios", "Dto4", "Float", "0"), column("V_MA_Precios", "Dto5", "Float", "0"), column("V_MA_Precios", "Dto6", "Float", 0), column("V_MA_Precios", "Dto7", "Float", 0), column("V_MA_Precios", "Dto8", "Float", 0), column("V_MA_Precios", "Dto9", "Float", 0), column("V_MA_Precios", "Rec1", "Float", "0"), column("V_MA_Precios", "Rec2", "Float", "0"), column("V_MA_Precios", "Rec3", "Float", "0"), column("V_MA_Precios", "IdTarifaFlete", "nvarchar(4)"), column("V_MA_Precios", "PorcSeguro", "Float", 0), column("V_MA_Precios", "FhDtoDesde", "DateTime"), column("V_MA_Precios", "FhDtoHasta", "DateTime"), column("V_MA_Articulos", "CodigoArtProveedor", "nvarchar(25)"), script("v_ma_articulos_indexARTproveedor.SQL"), script("SS_V_MA_ARTICULOS.sql"), column("AUX_BORRADOR_PRECIOS", "CodigoArtProveedor", "nvarchar(25)"), script("VISTAS_CODIGOARTPROVEEDOR.sql")}),
        stepMuestra("11/03/2005", "12/03/2005", {column("V_MA_PRECIOS", "IDCOMPULSA", "INT", 0), column("V_MA_PRECIOS", "IDINSERT", "INT", 0), script("V_MV_INSERT.sql")}),
        step("12/03/2005", "13/03/2005", {script("VT_MA_ARTICULOS.SQL"), script("STK_MA_ARTICULOS.sql")}),
        stepMuestra("13/03/2005", "14/03/2005", {script("V_ConsultaDeFamilia.sql"), script("VT_RubroTipoDescripciones.sql"), script("VT_RubroTipoArtDesc.sql")}),
        step("14/03/2005", "15/03/2005"),
        stepMuestra("15/03/2005", "16/03/2005", {script("v_mv_Insert.sql"), script("v_mv_Compulsa.sql"), script("v_mv_Etiquetas.sql")}),
        stepMuestra("16/03/2005", "17/03/2005", {column("MA_CuentasAdic", "idCond_Cpra_Vta_Vdor1", "nvarchar(4)"), column("MA_CuentasAdic", "idCond_Cpra_Vta_Vdor2", "nvarchar(4)"), column("MA_CuentasAdic", "idCond_Cpra_Vta_Vdor3", "nvarchar(4)"), column("MA_CuentasAdic", "idCond_Cpra_Vta_Vdor4", "nvarchar(4)"), column("MA_CuentasAdic", "idCond_Cpra_Vta_Vdor5", "nvarchar(4)"), script("VT_Clientes.sql"), script("V_MV_FORMPEDIDOS.sql"), column("c_mv_cpte", "FechaRecepcion", "datetime", "null")}),
        stepMuestra("17/03/2005", "18/03/2005", {script("VT_PLANILLA_ART_BORRADOR.sql"), script("VT_PLANILLA_ART.SQL")}),
        stepMuestra("18/03/2005", "21/03/2005", {script("VT_RANKINGCONSUMO_VENDEDOR.SQL")}),
        stepMuestra("21/03/2005", "22/03/2005", at21_03_2005()),
        step("22/03/2005", "23/03/2005"),
        stepMuestra("23/03/2005", "24/03/2005", {script("VT_V_MV_Stock_Cons4.sql"), script("VT_V_MV_Insumos_OC.sql"), script("VT_V_MV_Insumos_OCCons.sql"), script("V_ChequesEnCartera.sql")}),
        stepMuestra("24/03/2005", "25/03/2005", {column("MV_ASIENTOS", "IDMOTIVO", "NVARCHAR(4)")}),
        stepMuestra("25/03/2005", "26/03/2005", {column("C_MV_CPTEINSUMOS", "ImpFlete", "Money", 0), column("C_MV_CPTEINSUMOS", "ImpSeguro", "Money", 0)}),
        stepMuestra("26/03/2005", "27/03/2005"),
        stepMuestra("27/03/2005", "28/03/2005", {column("V_TA_INPUT_VENTAS", "DFI_IVARNI", "nvarchar(15)"), column("V_TA_INPUT_COMPRAS", "CFI_IVARNI", "nvarchar(15)")}),
        stepMuestra("28/03/2005", "29/03/2005", {script("V_MV_BONOS.SQL"), script("V_MV_BONOS_DETALLE.SQL"), script("V_MV_BONOS_DETALLE_DUP.SQL")}),
        stepMuestra("29/03/2005", "30/03/2005", {script("AUX_STOCK_TALLECOLORSEXO.sql")}),
        stepMuestra("30/03/2005", "31/03/2005", {column("V_MA_ARTICULOS", "TalleDefault", "nvarchar(50)"), column("V_MA_ARTICULOS", "ColorDefault", "nvarchar(50)"), column("V_MA_ARTICULOS", "SexoDefault", "nvarchar(1)")}),
        stepMuestra("31/03/2005", "01/04/2005", {script("V_MV_CTROL_CPTE.sql"), script("STK_Articulos_Depositos_OC.sql"), column("AUX_BORRADOR_PRECIOS", "FECHA", "DATETIME"), column("AUX_BORRADOR_PRECIOS", "TERMINAL", "nvarchar(50)"), column("AUX_BORRADOR_PRECIOS", "NombreLista1", "nvarchar(50)"), column("AUX_BORRADOR_PRECIOS", "NombreLista2", "nvarchar(50)"), column("AUX_BORRADOR_PRECIOS", "NombreLista3", "nvarchar(50)"), column("AUX_BORRADOR_PRECIOS", "NombreLista4", "nvarchar(50)"), column("AUX_BORRADOR_PRECIOS", "NombreLista5", "nvarchar(50)"), column("AUX_BORRADOR_PRECIOS", "NombreLista6", "nvarchar(50)"), column("AUX_BORRADOR_PRECIOS", "NombreLista7", "nvarchar(50)"), column("AUX_BORRADOR_PRECIOS", "NombreLista8", "nvarchar(50)"), column("AUX_BORRADOR_PRECIOS", "NombreLista9", "nvarchar(50)"), column("AUX_BORRADOR_PRECIOS", "NombreLista10", "nvarchar(50)"), column("AUX_BORRADOR_PRECIOS", "NombreLista11", "nvarchar(50)"), column("AUX_BORRADOR_PRECIOS", "NombreLista12", "nvarchar(50)"), column("AUX_BORRADOR_PRECIOS", "NombreLista13", "nvarchar(50)"), column("AUX_BORRADOR_PRECIOS", "NombreLista14", "nvarchar(50)"), column("AUX_BORRADOR_PRECIOS", "NombreLista15", "nvarchar(50)")}),
        stepMuestra("01/04/2005", "02/04/2005", {column("V_MA_ARTICULOS", "InsumosPorPorcentaje", "BIT", "0")}),
        stepMuestra("02/04/2005", "03/04/2005", {script("STK_MA_PRECIOS_DEPOSITOS_MM.sql"), script("STK_MA_ARTICULOS_DEPOSITOS_MM.sql")}),
        stepMuestra("03/04/2005", "04/04/2005", {column("V_MV_STOCK", "NroFCC", "NvarChar(13)"), script("TRG_MV_APLICACION.sql")}),
        stepMuestra("04/04/2005", "05/04/2005", {column("C_MV_CPTEINSUMOS", "IDUNIDADBASE", "NvarChar(4)"), column("C_MV_CPTEINSUMOS", "EQUIV_UDBASE", "FLOAT", 1), column("C_MV_CPTEINSUMOS", "CODIGOBARRA", "NvarChar(25)"), column("C_MV_CPTEINSUMOS", "PRESENTACION", "NvarChar(50)"), column("C_MV_CPTEINSUMOS", "CodigoArtProveedor", "NvarChar(25)"), column("C_MV_CPTEINSUMOS", "IdTipo", "NvarChar(4)"), column("V_MV_CPTEINSUMOS", "EQUIV_UDBASE", "FLOAT", 1), column("V_MV_CPTEINSUMOS", "CODIGOBARRA", "NvarChar(25)"), column("V_MV_CPTEINSUMOS", "PRESENTACION", "NvarChar(50)"), column("V_MV_CPTEINSUMOS", "IdTipo", "NvarChar(4)")}),
        stepMuestra("05/04/2005", "06/04/2005", {column("V_MV_STOCK", "EQUIV_UDBASE", "FLOAT", 1)}),
        stepMuestra("06/04/2005", "07/04/2005", {script("REL_MV_ASIENTOS_UNEGOCIO.sql"), script("REL_MV_ASIENTOSCCOSTO_CCOSTO.sql"), script("bg20050406.sql")}),
        stepMuestra("07/04/2005", "08/04/2005", {script("AC_SALDOSLAYOUT.sql"), script("AUX_V_MV_STOCK_LOCATOR.sql"), script("V_MV_STOCK_LOCATOR.sql"), script("TRG_MA_POSICIONES.SQL"), script("TRG_V_TA_DEPOSITO.sql")}),
        stepMuestra("08/04/2005", "09/04/2005", {script("TRG_V_MV_STOCK.sql"), script("TRG_V_MA_ARTICULOS.sql"), column("V_MV_CTROL_CPTE", "FechaEnvioMail", "Datetime"), column("C_MV_CPTE", "FechaEnvioMail", "Datetime")}),
        stepMuestra("09/04/2005", "10/04/2005", {script("TRG_C_MV_CPTEINSUMOS.SQL"), column("C_MV_CPTEINSUMOS", "PRECIO_LISTA", "MONEY")}),
        stepMuestra("10/04/2005", "11/04/2005", {column("V_MV_STOCK", "IDDEPOSITO_DESTINO", "NVARCHAR(4)")}),
        stepMuestra("11/04/2005", "12/04/2005", {column("V_MV_STOCK_LOCATOR", "IDMOTIVOSTOCK", "NVARCHAR(4)"), column("V_MV_STOCK_LOCATOR", "SECUENCIA", "INT", 0)}),
        stepMuestra("12/04/2005", "13/04/2005", {script("MV_AGENDASCOMPARTIDAS.sql"), script("TRG_V_MV_STOCK.sql")}),
        stepMuestra("13/04/2005", "14/04/2005", {column("V_MA_PRECIOS", "ESTADO", "NVARCHAR(10)"), column("V_MA_PRECIOS", "Precio0", "money", 0)}),
        stepMuestra("14/04/2005", "15/04/2005", {script("v_mv_faltantes.sql"), script("TRG_V_MV_STOCK_LOCATOR.sql"), column("V_MV_STOCK_LOCATOR", "X_TRIGGER", "NVARCHAR(50)", 0)}),
        stepMuestra("15/04/2005", "16/04/2005", {script("Mv_NovedadesPrecios.sql"), script("TRG_V_MA_PRECIOS.SQL"), column("C_MV_Cpte", "FECHAENVIOMAIL", "Datetime"), column("C_mv_cpte", "USUARIO", "nvarchar(50)")}),
        stepMuestra("16/04/2005", "17/04/2005", {column("MV_NOVEDADESPRECIOS", "ReTransmitido", "DATETIME")}),
        stepMuestra("17/04/2005", "18/04/2005", {script("STORES.sql")}),
        stepMuestra("18/04/2005", "19/04/2005", {script("MV_AGENDANOVEDADES.sql"), column("SolicitudCpra", "ProveedorSug", "NVarChar(15)"), column("SolicitudCpra", "UNegocio", "NVarChar(4)")}),
        step("19/04/2005", "20/04/2005", {script("BG20050416.sql"), script("TRG_C_MV_CPTE.sql"), script("TRG_MV_ASIENTOSCCOSTO.SQL"), script("TRG_MV_ASIENTOS.SQL")}),
        stepMuestra("20/04/2005", "21/04/2005", {column("MA_CUENTASADIC", "EmiteSobresPorOP", "bit", "0"), column("V_ta_deposito_mm", "DDMM_DESDE", "NVARCHAR(5)"), column("V_ta_deposito_mm", "DDMM_HASTA", "NVARCHAR(5)"), column("V_ta_deposito_mm", "MINIMO_DDMM", "FLOAT"), column("V_ta_deposito_mm", "MAXIMO_DDMM", "FLOAT"), column("v_mv_cpteinsumos", "PrecioOld", "Money"), column("v_mv_cpte", "Usuario", "NVarChar(50)"), column("v_ta_cpte", "CpteDGIA", "NVarChar(2)"), column("v_ta_cpte", "CpteDGIB", "NVarChar(2)"), column("v_ta_cpte", "CpteDGIC", "NVarChar(2)"), column("v_ta_cpte", "CpteDGIE", "NVarChar(2)"), column("v_ta_cpte", "CpteDGIM", "NVarChar(2)"), column("v_ta_cpte", "CpteDGIR", "NVarChar(2)"), column("v_ta_cpte", "CpteDGIX", "NVarChar(2)"), column("TA_COMPROBANTES", "CpteDGIA", "NVarChar(2)"), column("TA_COMPROBANTES", "CpteDGIB", "NVarChar(2)"), column("TA_COMPROBANTES", "CpteDGIC", "NVarChar(2)"), column("TA_COMPROBANTES", "CpteDGIE", "NVarChar(2)"), column("TA_COMPROBANTES", "CpteDGIM", "NVarChar(2)"), column("TA_COMPROBANTES", "CpteDGIR", "NVarChar(2)"), column("TA_COMPROBANTES", "CpteDGIX", "NVarChar(2)"), column("MV_ASIENTOS", "CodCpteDGI", "NVarChar(2)"), column("MV_ASIENTOS", "NroCAI", "NVarChar(14)"), column("MV_ASIENTOS", "FhVtoCAI", "datetime"), column("V_MA_ARTICULOS", "EnOferta", "Bit", 0), column("MV_inventarios", "IDPOSICION", "NVarChar(50)"), script("TRG_V_MA_ARTICULOS.sql")}),
        stepMuestra("21/04/2005", "22/04/2005", {column("v_mv_cpteinsumos", "Pallets", "NvarChar(2)"), script("MV_ALERTA.sql")}),
        stepMuestra("22/04/2005", "23/04/2005", {column("V_MV_STOCK", "IdInsert", "Int"), column("V_MV_STOCK", "IdCompulsa", "Int")}),
        stepMuestra("23/04/2005", "24/04/2005", {script("TRG_V_MA_PRECIOS.SQL"), script("TRG_V_MA_ARTICULOS.SQL")}),
        stepMuestra("24/04/2005", "25/04/2005", {column("C_MV_Cpte", "FECHAENVIOMAIL", "Datetime"), column("V_MV_STOCK", "Oferta", "Bit"), column("V_MV_STOCK", "UNEGOCIO", "NVARCHAR(4)"), column("V_MV_STOCK", "USUARIO", "NVarChar(50)"), script("BG20050423.sql")}),
        stepMuestra("25/04/2005", "26/04/2005", {column("V_MV_BONOS", "TC", "nvarchar(4)"), column("V_MV_BONOS", "IDCOMPROBANTE", "nvarchar(13)"), column("V_MV_CPTE_OBSERV", "IdTipoBono", "nvarchar(4)"), column("V_MV_CPTE_OBSERV", "IdBono", "int")}),
        step("26/04/2005", "27/04/2005"),
        step("27/04/2005", "28/04/2005", {column("AUX_BORRADOR_PRECIOS", "GrupoLista1Ant", "Money"), column("AUX_BORRADOR_PRECIOS", "GrupoLista2Ant", "Money"), column("AUX_BORRADOR_PRECIOS", "GrupoLista3Ant", "Money"), column("AUX_BORRADOR_PRECIOS", "GrupoLista4Ant", "Money"), column("AUX_BORRADOR_PRECIOS", "GrupoLista5Ant", "Money"), column("AUX_BORRADOR_PRECIOS", "GrupoLista6Ant", "Money"), column("AUX_BORRADOR_PRECIOS", "GrupoLista7Ant", "Money"), column("AUX_BORRADOR_PRECIOS", "GrupoLista8Ant", "Money"), column("AUX_BORRADOR_PRECIOS", "GrupoLista9Ant", "Money"), column("AUX_BORRADOR_PRECIOS", "GrupoLista10Ant", "Money"), column("AUX_BORRADOR_PRECIOS", "GrupoLista11Ant", "Money"), column("AUX_BORRADOR_PRECIOS", "GrupoLista12Ant", "Money"), column("AUX_BORRADOR_PRECIOS", "GrupoLista13Ant", "Money"), column("AUX_BORRADOR_PRECIOS", "GrupoLista14Ant", "Money"), column("AUX_BORRADOR_PRECIOS", "GrupoLista15Ant", "Money"), column("AUX_BORRADOR_PRECIOS", "GrupoLista1Ofr", "Money"), column("AUX_BORRADOR_PRECIOS", "GrupoLista2Ofr", "Money"), column("AUX_BORRADOR_PRECIOS", "GrupoLista3Ofr", "Money"), column("AUX_BORRADOR_PRECIOS", "GrupoLista4Ofr", "Money"), column("AUX_BORRADOR_PRECIOS", "GrupoLista5Ofr", "Money"), column("AUX_BORRADOR_PRECIOS", "GrupoLista6Ofr", "Money"), column("AUX_BORRADOR_PRECIOS", "GrupoLista7Ofr", "Money"), column("AUX_BORRADOR_PRECIOS", "GrupoLista8Ofr", "Money"), column("AUX_BORRADOR_PRECIOS", "GrupoLista9Ofr", "Money"), column("AUX_BORRADOR_PRECIOS", "GrupoLista10Ofr", "Money"), column("AUX_BORRADOR_PRECIOS", "GrupoLista11Ofr", "Money"), column("AUX_BORRADOR_PRECIOS", "GrupoLista12Ofr", "Money"), column("AUX_BORRADOR_PRECIOS", "GrupoLista13Ofr", "Money"), column("AUX_BORRADOR_PRECIOS", "GrupoLista14Ofr", "Money"), column("AUX_BORRADOR_PRECIOS", "GrupoLista15Ofr", "Money"), column("AUX_BORRADOR_PRECIOS", "GrupoLista1FhOfr", "NvarChar(30)"), column("AUX_BORRADOR_PRECIOS", "GrupoLista2FhOfr", "NVarChar(30)"), column("AUX_BORRADOR_PRECIOS", "GrupoLista3FhOfr", "NVarChar(30)"), column("AUX_BORRADOR_PRECIOS", "GrupoLista4FhOfr", "NVarChar(30)"), column("AUX_BORRADOR_PRECIOS", "GrupoLista5FhOfr", "NVarChar(30)"), column("AUX_BORRADOR_PRECIOS", "GrupoLista6FhOfr", "NVarChar(30)"), column("AUX_BORRADOR_PRECIOS", "GrupoLista7FhOfr", "NVarChar(30)"), column("AUX_BORRADOR_PRECIOS", "GrupoLista8FhOfr", "NVarChar(30)"), column("AUX_BORRADOR_PRECIOS", "GrupoLista9FhOfr", "NVarChar(30)"), column("AUX_BORRADOR_PRECIOS", "GrupoLista10FhOfr", "NVarChar(30)"), column("AUX_BORRADOR_PRECIOS", "GrupoLista11FhOfr", "NVarChar(30)"), column("AUX_BORRADOR_PRECIOS", "GrupoLista12FhOfr", "NVarChar(30)"), column("AUX_BORRADOR_PRECIOS", "GrupoLista13FhOfr", "NVarChar(30)"), column("AUX_BORRADOR_PRECIOS", "GrupoLista14FhOfr", "NVarChar(30)"), column("AUX_BORRADOR_PRECIOS", "GrupoLista15FhOfr", "NVarChar(30)"), column("AUX_BORRADOR_PRECIOS", "TipoLista", "Nvarchar(4)"), script("TRG_V_MA_ARTICULOS.SQL")}),
        step("28/04/2005", "29/04/2005", {column("V_MA_PRECIOS", "MKTeorico", "MONEY"), column("MV_CONCILIACION", "ConciliadoCon", "nvarchar(100)"), script("CreaID_MV_CONCILIACION.Sql"), column("MV_CONCILIACION_aux", "Concilia", "nvarchar(100)"), script("MV_CONCILIACION_Cpte_AUX.SQL")}),
        step("29/04/2005", "30/04/2005", {column("V_MV_FORMTOMASTOCK", "OcPendientes", "Float"), column("V_MV_FORMTOMASTOCK", "StockenTransito", "Float"), column("V_MV_FORMTOMASTOCK", "DepositoTransito", "nvarchar(4)"), column("V_MV_FORMTOMASTOCK", "CantPedida", "Float", 0), column("V_MV_FORMTOMASTOCK", "Coeficiente_Pallets", "Float")}),
        step("30/04/2005", "01/05/2005", {column("V_MV_RESERVAS", "IdUnidadBase", "NVARCHAR(4)"), column("V_MV_RESERVAS", "CantidadUD", "Float"), column("V_MV_RESERVAS", "EQUIV_UDBASE", "FLOAT", 1)}),
        step("01/05/2005", "02/05/2005", {column("MA_CuentasSuc", "idCond_Cpra_Vta_Vdor1", "nvarchar(4)"), column("MA_CuentasSuc", "idCond_Cpra_Vta_Vdor2", "nvarchar(4)"), column("MA_CuentasSuc", "idCond_Cpra_Vta_Vdor3", "nvarchar(4)"), column("MA_CuentasSuc", "idCond_Cpra_Vta_Vdor4", "nvarchar(4)"), column("MA_CuentasSuc", "idCond_Cpra_Vta_Vdor5", "nvarchar(4)"), column("MA_CuentasSuc", "EmiteSobresPorOP", "bit", "0"), column("MA_CuentasSuc", "Bloqueo", "bit", "0"), column("V_MV_CPTE", "FechaPreparacion", "DateTime"), script("TRG_V_MV_RESERVAS.Sql"), script("TRG_V_MV_CPTE.Sql")}),
        step("02/05/2005", "03/05/2005", {column("V_MV_CPTE", "UNEGOCIO_DESTINO", "NVARCHAR(4)")}),
        step("03/05/2005", "04/05/2005", {column("V_TA_UNIDADNEGOCIO", "SUCURSALCUENTA", "INT", 0), column("V_MV_FORMPEDIDOS", "IDUNIDAD", "NVARCHAR(4)", 0), column("V_MV_FORMPEDIDOS", "IDLISTA", "NVARCHAR(4)", 0), script("BG300404.sql")}),
        step("04/05/2005", "05/05/2005", {column("V_MV_CPTEINSUMOS", "CANTIDADPREPARADAUD", "FLOAT"), column("V_MV_CPTEINSUMOS", "CANTIDADAFACTURARUD", "FLOAT"), column("MV_PREPARACION_DETALLES", "IDUNIDADBASE", "NVARCHAR(4)"), column("MV_PREPARACION_DETALLES", "CANTIDADPREPARADAUD", "FLOAT", 0), column("MV_PREPARACION_DETALLES", "EQUIV_UDBASE", "FLOAT", 0), script("TRG_V_MV_CPTE.sql")}),
        step("05/05/2005", "06/05/2005", {script("TRG_V_MV_STOCK.sql")}),
        step("06/05/2005", "07/05/2005", {column("V_MV_FORMTOMASTOCK", "StockDeposito2", "FLOAT"), column("V_MV_FORMTOMASTOCK", "Deposito2", "NVARCHAR(4)")}),
        step("07/05/2005", "08/05/2005", {column("MA_MODELOS", "TCDefault", "NVARCHAR(4)"), column("MA_MODELOS", "ModificaTC", "Bit", 0), column("MA_MODELOS", "ModificaCtas", "Bit", 0), column("MA_MODELOS", "AgregaCtas", "Bit", 0), column("MA_MODELOS", "AnclarEnMenu", "Bit", 0)}),
        step("08/05/2005", "09/05/2005", {column("MA_MODELOS", "AlLibroDeIva", "Bit", 0), column("MA_CUENTAS", "NoPideDatosTarjeta", "Bit", 0)}),
        step("09/05/2005", "10/05/2005", {column("V_TA_CPTE", "UNEGOCIO", "nvarchar(4)", 0), column("TA_COMPROBANTES", "UNEGOCIO", "nvarchar(4)", 0), column("V_TA_UNIDADNEGOCIO", "GRUPO", "nvarchar(50)", 0), column("AUX_MV_CPTE", "COLUMNA13", "nvarchar(50)", 0), column("AUX_MV_CPTE", "COLUMNA14", "nvarchar(50)", 0), column("AUX_MV_CPTE", "COLUMNA15", "nvarchar(50)", 0)}),
        step("10/05/2005", "11/05/2005", {script("TRG_V_MV_CPTE.sql")}),
        step("11/05/2005", "12/05/2005", {column("V_MV_FORMTOMASTOCK", "GRUPO4_NOMBRE", "nvarchar(100)", 0), column("V_MV_FORMTOMASTOCK", "GRUPO4_DEPOSITOS", "nvarchar(100)", 0), column("V_MV_FORMTOMASTOCK", "VENTAS_GRUPO4", "FLOAT", 0)}),
        step("12/05/2005", "13/05/2005", {column("V_MA_ARTICULOS", "Espesor", "FLOAT", 0), column("V_MA_ARTICULOS", "Ancho", "FLOAT", 0), column("V_MA_ARTICULOS", "Largo", "FLOAT", 0), column("V_MA_ARTICULOS", "PideMedidas", "BIT", 0), column("V_MV_CPTEINSUMOS", "Espesor", "FLOAT", 0), column("V_MV_CPTEINSUMOS", "Ancho", "FLOAT", 0), column("V_MV_CTROL_CPTE", "Usuario", "nvarchar(100)")}),
        step("13/05/2005", "14/05/2005", at13_05_2005()),
        step("14/05/2005", "15/05/2005"),
        step("15/05/2005", "16/05/2005", {script("TRG_MV_ASIENTOS.SQL")}),
        step("16/05/2005", "17/05/2005", {column("V_MV_formpedidos", "PrimerFiltro", "nvarchar(50)", 0)}),
        step("17/05/2005", "18/05/2005", {column("TA_CONFIGURACION", "ValorAux", "ntext"), script("AUX_V_TA_CPTE.SQL"), column("ma_cuentasadic", "ProveedorLocal", "bit", 0), column("ma_cuentasadic", "ProveedorCompartido", "bit", 0), sql("update ma_cuentasadic set ProveedorLocal = 0,ProveedorCompartido=0")}),
        step("18/05/2005", "19/05/2005"),
        step("19/05/2005", "20/05/2005", {column("mv_asientos", "Estado", "int", 0), column("v_mv_formpedidos", "TituloPrimerFiltro", "nvarchar(50)")}),
        step("20/05/2005", "21/05/2005", at20_05_2005()),
        step("21/05/2005", "22/05/2005", {column("V_MV_CPTEINSUMOS", "CANTIDAD_ORIGEN", "FLOAT"), column("Aux_MV_Cpte", "CANTIDAD_ORIGEN", "FLOAT"), column("V_MV_STOCK", "IDVENDEDOR", "NVARCHAR(4)")}),
        step("22/05/2005", "23/05/2005", {column("ma_cuentasadic", "idDepositoEntregaOC", "NVARCHAR(4)"), column("Aux_Articulos", "USUARIO", "NVARCHAR(50)")}),
        step("23/05/2005", "24/05/2005", {script("TA_CONFIG_RPTS.sql")}),
        step("24/05/2005", "25/05/2005", {column("MA_CUENTAS", "Terceros", "BIT", 0), column("MV_ASIENTOS", "LIVA_AlicIva1Terceros", "FLOAT"), column("MV_ASIENTOS", "LIVA_ImpIva1Terceros", "MONEY"), column("MV_ASIENTOS", "LIVA_AlicIva2Terceros", "FLOAT"), column("MV_ASIENTOS", "LIVA_ImpIva2Terceros", "MONEY")}),
        step("25/05/2005", "26/05/2005", {column("V_MV_CPTEINSUMOS", "UD_PR", "NVARCHAR(4)"), column("V_MV_CPTEINSUMOS", "IMPORTE_UD", "MONEY"), column("V_MV_STOCK", "UD_PR", "NVARCHAR(4)"), column("V_MV_STOCK", "IMPORTE_UD", "MONEY"), column("AUX_MV_CPTE", "COLUMNA16", "NVARCHAR(50)"), column("AUX_MV_CPTE", "COLUMNA17", "MONEY")}),
        step("26/05/2005", "06/06/2005", {column("V_MA_ARTICULOS", "EnComodato", "BIT", 0), column("V_MV_CPTE", "EnComodato", "BIT", 0), column("V_MV_STOCK", "EnComodato", "BIT", 0)}),
        step("06/06/2005", "07/06/2005", {column("TA_CCOSTO", "TITULO", "BIT", 0)}),
        step("07/06/2005", "08/06/2005", {column("V_MV_STOCK", "IdViaje", "Nvarchar(13)")}),
        step("08/06/2005", "09/06/2005", {column("MV_ASIENTOS", "LIVA_ImpTotal1Terceros", "MONEY", 0), column("MV_ASIENTOS", "LIVA_ImpTotal2Terceros", "MONEY", 0), column("ma_cuentasSUC", "idDepositoEntregaOC", "NVARCHAR(4)"), column("ma_cuentasSUC", "ProveedorLocal", "bit", 0), column("ma_cuentasSUC", "ProveedorCompartido", "bit", 0)}),
        step("09/06/2005", "10/06/2005", {column("V_TA_Cpra_Vta", "HabilitadoPara", "Nvarchar(10)"), sql("update v_ta_cpra_vta set habilitadopara = 'VC' where habilitadopara is null or habilitadopara = ''")}),
        step("10/06/2005", "11/06/2005", {column("V_mv_Cpte", "IdDepositoDestino", "Nvarchar(4)"), column("C_mv_Cpte", "IdDepositoDestino", "Nvarchar(4)"), column("C_mv_Cpte", "IdDepositoRecepcion", "Nvarchar(4)")}),
        step("11/06/2005", "12/06/2005", {script("AUX_IMPRESION.sql")}),
        step("12/06/2005", "13/06/2005", {column("V_MA_PRECIOS", "CambioCodBarra", "BIT", 0), script("TRG_V_MA_ARTICULOS.SQL"), script("TRG_V_MA_PRECIOS.SQL"), column("ta_configuracion", "PoliticaNegocio", "bit", 0), column("ta_configuracion", "Bloquea", "bit", 0), script("V_MV_TARJETAS.sql")}),
        step("13/06/2005", "14/06/2005", {column("V_MV_TARJETAS", "TIPO", "NVARCHAR(4)"), column("V_MV_TARJETAS", "IMPORTE", "MONEY", 0), column("V_MV_TARJETAS", "ConciliadoCon", "Float", 0), script("V_MV_TARJETAS_CONC.SQL")}),
        step("14/06/2005", "15/06/2005", {column("MA_CUENTAS", "CodTarjeta_ConcAuto", "NVARCHAR(15)")}),
        step("15/06/2005", "16/06/2005", {column("V_MV_BONOS_DETALLE", "IdNC", "NVARCHAR(15)")}),
        step("16/06/2005", "17/06/2005", {column("V_TA_TAREAS", "CuentaContable", "NVARCHAR(15)")}),
        step("17/06/2005", "18/06/2005", at17_06_2005()),
        step("18/06/2005", "19/06/2005", {column("AUX_EstadisticaCta", "UNegocio", "NVarChar(4)"), column("AUX_EstadisticaCta", "CCosto", "NVarChar(4)")}),
        step("19/06/2005", "20/06/2005", {column("V_MA_ARTICULOS", "Transmision", "Int", 0), script("TRG_V_MA_ARTICULOS.sql")}),
        step("20/06/2005", "27/06/2005", {script("TRG_MV_APLICACION.SQL")}),
        step("27/06/2005", "28/06/2005", {column("V_MA_Precios_Borrador", "Usuario", "NVarChar(50)"), column("V_TA_MOTIVOCPRA", "HabilitadoPara", "NVarChar(10)"), sql("update V_TA_MOTIVOCPRA set habilitadopara = 'VC' where habilitadopara is null or habilitadopara = ''")}),
        step("28/06/2005", "29/06/2005", at28_06_2005()),
        step("29/06/2005", "30/06/2005", {script("TRG_V_MV_STOCK.sql")}),
        step("30/06/2005", "01/07/2005", {column("V_TA_FAMILIAS", "MKBase", "Money", 0), sql("if exists (select * from sysobjects where id = object_id(N'[dbo].[Acumula_AC_SALDOS]') and OBJECTPROPERTY(id, N'IsTrigger') = 1)  drop trigger [dbo].[Acumula_AC_SALDOS]")}),
        step("01/07/2005", "02/07/2005", {sql("CREATE NONCLUSTERED INDEX [v_ma_precios000] ON [dbo].[v_ma_precios]([idarticulo], [idlista], [tipolista])"), sql("CREATE NONCLUSTERED INDEX [v_ta_tipoarticulo11] ON [dbo].[v_ta_tipoarticulo]([idtipo], [descripcion])")}),
        step("02/07/2005", "09/07/2005", {column("V_TA_DEPOSITO", "Grupo", "Nvarchar(50)"), script("TRG_V_MV_CPTE.sql")}),
        step("09/07/2005", "21/07/2005"),
        step("21/07/2005", "22/07/2005", {sql("CREATE NONCLUSTERED INDEX [ac_cuentasdiario0] ON [dbo].[ac_cuentasdiario]([cuenta], [fecha])"), column("MV_ASIENTOS", "LIVA_TC", "NVarchar(4)"), column("MV_ASIENTOS", "LIVA_SUC", "NVarchar(4)"), column("MV_ASIENTOS", "LIVA_NRO", "NVarchar(8)"), column("MV_ASIENTOS", "LIVA_LET", "NVarchar(1)")}),
        step("22/07/2005", "23/07/2005", {sql("CREATE  INDEX [v_mv_cpteinsumos0] ON [dbo].[V_MV_CpteInsumos]([TC], [IDCOMPROBANTE], [IDCOMPLEMENTO], [IDARTICULO], [CANTIDAD]) ON [PRIMARY]")}),
        step("23/07/2005", "24/07/2005", {sql("CREATE NONCLUSTERED INDEX [v_mv_stock0] ON [dbo].[v_mv_stock]([tc_origen], [idarticulo])")}),
        step("24/07/2005", "25/07/2005", at24_07_2005()),
        step("25/07/2005", "26/07/2005", {column("MA_ESTADISTICACTA", "InvierteFilCol", "Bit", 0), column("MV_PREPARACION_DETALLES", "CANTIDADPREPARADA_BL", "FLOAT", 0), sql("drop trigger [dbo].[FMT_V_MV_CPTE]"), scriptFiltered("COMPLETO.SQL", "FMT_V_MV_CPTE")}),
        step("26/07/2005", "27/07/2005", {column("V_MV_TARJETAS", "FhConciliacion", "DateTime")}),
        step("27/07/2005", "28/07/2005", {column("V_MV_TARJETAS", "FhAcreditacion", "DateTime")}),
        step("28/07/2005", "29/07/2005", {sql("CREATE NONCLUSTERED INDEX [v_ma_precios000] ON [dbo].[v_ma_precios]([idarticulo], [idlista], [tipolista])")}),
        step("29/07/2005", "30/07/2005", {task("AgregaConsulta", {"V_MV_TARJETAS", "TARJETAS"}), script("ID_V_MV_TARJETASCON_DET.sql")}),
        step("30/07/2005", "31/07/2005", {column("v_mv_bonos_detalle", "Ean13", "NvarChar(13)"), column("MA_CUENTASCCOSTO", "PideConfirmacion", "bit", 1), column("MA_CUENTASCCOSTO", "VariablePorUD", "bit", 0), script("MA_CUENTASCCOSTO_UNEG.SQL"), column("V_TA_INPUT_VENTAS", "COSTO_MERCADERIA", "NVARCHAR(15)")}),
        step("31/07/2005", "01/08/2005", {script("TRG_V_MA_ARTICULOS.sql")}),
        step("01/08/2005", "02/08/2005", {column("MA_CUENTASADIC", "FhVtoExento", "DateTime"), column("MA_CUENTASSUC", "FhVtoExento", "DateTime")}),
        step("02/08/2005", "03/08/2005", {column("MA_CUENTASADIC", "FhVtoExento", "DateTime"), column("MA_CUENTASSUC", "FhVtoExento", "DateTime")}),
        step("03/08/2005", "04/08/2005", {column("MA_CUENTAS", "usaCCostos", "bit", 0)}),
        step("04/08/2005", "05/08/2005", {script("TRG_V_MA_PRECIOS.SQL")}),
        step("05/08/2005", "06/08/2005"),
        step("06/08/2005", "07/08/2005", {column("V_TA_UnidadNegocio", "IdDepositoDif", "NvarChar(4)")}),
        step("07/08/2005", "08/08/2005", {column("AC_VentasDiaria", "IDVENDEDOR", "NVARCHAR(4)"), column("V_TA_UnidadNegocio", "MotivoParaDiferencias", "NvarChar(4)"), column("V_TA_UnidadNegocio", "ModificaDiferencias", "bit", 0)}),
        step("08/08/2005", "09/08/2005", {script("V_MV_STOCKHIS.SQL"), script("TRG_MV_ASIENTOS.SQL")}),
        step("09/08/2005", "10/08/2005", {script("TRG_V_MA_ARTICULOS.sql")}),
        step("10/08/2005", "11/08/2005", {script("CO_OC_RecibidasPendienteFac2.sql")}),
        step("11/08/2005", "12/08/2005", {column("V_MV_FORMTOMASTOCK", "IdArticuloProveedor", "nvarchar(25)")}),
        step("12/08/2005", "13/08/2005", {column("V_MV_FORMTOMASTOCK", "StockDepEspecial", "FLOAT")}),
        step("13/08/2005", "14/08/2005", {script("AUX_ANALISISCOSTOS.sql")}),
        step("14/08/2005", "15/08/2005", {script("VT_RankingConsumo.sql"), script("VT_RankingConsumo_Cliente.sql"), script("VT_RankingConsumo_Grupos.sql"), script("VT_RANKINGCONSUMO_VENDEDOR.sql")}),
        step("15/08/2005", "16/08/2005", {script("VT_V_MV_Insumos_OCPendiente.sql")}),
        step("16/08/2005", "17/08/2005", {column("V_MA_PRECIOSCAB", "Transmision", "int", 0), column("V_MA_PRECIOS", "Transmision", "int", 0)}),
        step("17/08/2005", "18/08/2005", at17_08_2005()),
        step("18/08/2005", "19/08/2005", {script("V_MV_MUTUALES.sql")}),
        step("19/08/2005", "20/08/2005", {script("V_COBRANZAS_VDOR.sql")}),
        step("20/08/2005", "21/08/2005", {script("LibroIvaVentas_Cobranzas.sql")}),
        step("21/08/2005", "22/08/2005", {script("V_COBRANZAS_VDOR.sql"), script("V_VENTAS_VDOR.sql"), script("V_VENTAS_COBRANZAS_VDOR.sql")}),
        step("22/08/2005", "23/08/2005", {script("VT_RankingConsumo.sql"), script("VT_RankingConsumo_Cliente.sql"), script("VT_RankingConsumo_Grupos.sql"), script("VT_RANKINGCONSUMO_VENDEDOR.sql")}),
        step("23/08/2005", "24/08/2005", {script("VT_MA_PRECIOS_ARTICULOS.SQL")}),
        step("24/08/2005", "25/08/2005", {script("V_COBRANZAS_VDOR.sql"), script("V_VENTAS_VDOR.sql"), script("V_VENTAS_COBRANZAS_VDOR.sql")}),
        step("25/08/2005", "26/08/2005", {script("TRG_V_MA_PRECIOS.SQL")}),
        step("26/08/2005", "27/08/2005", {script("AC_VentasDiaria.sql")}),
        step("27/08/2005", "28/08/2005", {column("V_MV_STOCK", "DesdeTrigger", "INT"), script("TRG_V_MV_STOCK.sql")}),
        step("28/08/2005", "29/08/2005", {sql("CREATE NONCLUSTERED INDEX [c_mv_cpteinsumos0] ON [dbo].[c_mv_cpteinsumos]([tc], [idcomprobante], [cuenta], [idarticulo], [cantidadud])")}),
        step("29/08/2005", "30/08/2005", {column("V_MV_FORMTOMASTOCK", "VentasMesAnt", "MONEY"), column("V_MV_FORMTOMASTOCK", "VentasMesAnioAnt", "MONEY")}),
        step("30/08/2005", "23/09/2005", {script("TRG_V_MV_STOCK.sql"), script("TRG_V_MA_PRECIOS.SQL"), script("TRG_V_MA_ARTICULOS.sql"), script("VISTAS.sql")}),
        step("23/09/2005", "24/09/2005", {column("V_MV_FORMTOMASTOCK", "FechaEstadistica", "DATETIME")}),
        step("24/09/2005", "25/09/2005", at24_09_2005()),
        step("25/09/2005", "26/09/2005", {column("MA_CUENTAS", "CC_DIST", "NVARCHAR(4)")}),
        step("26/09/2005", "27/09/2005", {script("MA_CUENTAS_CCDIST.sql")}),
        step("27/09/2005", "28/09/2005", {column("MV_TRANSMISIONES", "LOG", "NTEXT"), column("MV_TRANSMISIONES", "FechaFin", "DateTime")}),
        step("28/09/2005", "29/09/2005", {script("VT_CCOSTO_ASIENTOS_SIN.sql"), script("VT_CCOSTO_ASIENTOS_CON.sql")}),
        step("29/09/2005", "30/09/2005", {column("MV_CONCILIACION", "TC_ORIGEN", "NVARCHAR(4)"), column("MV_CONCILIACION", "CPTE_ORIGEN", "NVARCHAR(13)"), column("MV_CONCILIACION_AUX", "TC_ORIGEN", "NVARCHAR(4)"), column("MV_CONCILIACION_AUX", "CPTE_ORIGEN", "NVARCHAR(13)"), script("MV_CONCILIACION_CAB.SQL")}),
        step("30/09/2005", "03/10/2005", {column("V_MV_MUTUALES", "UNEGOCIO", "NVARCHAR(4)")}),
        step("03/10/2005", "04/10/2005", {script("Stk_Stock_UDKG.SQL"), script("STK_Articulos_Depositos_OC.sql"), script("TRG_MV_APLICACION.SQL")}),
        step("04/10/2005", "05/10/2005", {script("STK_MA_ARTICULOS.SQL")}),
        step("05/10/2005", "06/10/2005", {script("TRG_C_MV_CPTE.sql")}),
        step("06/10/2005", "07/10/2005", {script("AUX_INTERFACE_INVENTARIO.sql")}),
        step("07/10/2005", "08/10/2005", {script("AUX_ESTADISTICAFH.SQL"), script("FMT_V_MV_STOCK.sql")}),
        step("08/10/2005", "09/10/2005", {column("MA_MODELOS", "EsLiqTarjetas", "BIT", 0)}),
        step("09/10/2005", "10/10/2005", {column("V_MV_TARJETAS", "AST_TC", "NVARCHAR(4)"), column("V_MV_TARJETAS", "AST_IDCOMPROBANTE", "NVARCHAR(13)"), script("STK_MA_ARTICULOS.sql")}),
        step("10/10/2005", "11/10/2005", at10_10_2005()),
        step("11/10/2005", "12/10/2005", {script("VT_CCOSTO_ASIENTOS_SIN.sql"), script("VT_CCOSTO_ASIENTOS_CON.sql")}),
        step("12/10/2005", "13/10/2005", {script("BQ_RECONS_STOCK.sql"), script("JOB_RECONS_STOCK.sql")}),
        step("13/10/2005", "14/10/2005", {script("CO_CPTES_SALDOS.sql"), script("CO_CPTES_IMPAGOS.sql")}),
        step("14/10/2005", "15/10/2005", {script("BQ_RECONS_OCPENDIENTES.sql"), script("JOB_RECONS_OCPENDIENTES.sql")}),
        step("15/10/2005", "16/10/2005", {script("AC_OCPENDIENTES.sql")}),
        step("16/10/2005", "17/10/2005"),
        step("17/10/2005", "18/10/2005", {script("TRG_V_MV_STOCK.sql")}),
        step("18/10/2005", "19/10/2005", {script("FMT_C_MV_CPTE.sql"), script("FMT_C_MV_CPTEINSUMOS.sql"), script("BQ_RECONS_OCPENDIENTES.sql")}),
        step("19/10/2005", "20/10/2005", {column("V_MA_PRECIOS", "USUARIO", "NVARCHAR(50)"), script("TRG_V_MA_PRECIOS.sql"), script("TRG_V_MA_ARTICULOS.sql")}),
        step("20/10/2005", "21/10/2005", {script("TRG_C_MV_CPTE.sql"), script("TRG_C_MV_CPTEINSUMOS.sql"), script("TRG_V_MV_STOCK.sql"), script("BQ_RECONS_OCPENDIENTES.sql"), script("BQ_RECONS_STOCK.sql")}),
        step("21/10/2005", "22/10/2005", {script("TRG_V_MA_PRECIOS.sql")}),
        step("22/10/2005", "23/10/2005", {script("VT_V_MV_INSUMOS_OCPENDIENTEDET.sql")}),
        step("23/10/2005", "24/10/2005", {script("TRG_C_MV_CPTE.sql"), script("TRG_C_MV_CPTEINSUMOS.sql")}),
        step("24/10/2005", "25/10/2005", {script("INX_AUX_ANALISISDECOSTOS.SQL"), script("INX_AUX_BORRADOR_PRECIOS.SQL")}),
        step("25/10/2005", "26/10/2005", {script("TRG_C_MV_CPTEINSUMOS.sql")}),
        step("26/10/2005", "27/10/2005", {script("TA_CAI.SQL")}),
        step("27/10/2005", "28/10/2005", {script("TRG_V_MA_PRECIOS.sql")}),
        step("28/10/2005", "10/11/2005", at28_10_2005()),
        step("10/11/2005", "12/11/2005", {script("LibroIvaCompras.sql")}),
        step("12/11/2005", "13/11/2005", {script("VT_AFIP_01.SQL")}),
        step("13/11/2005", "14/11/2005", {script("VT_IRs_OCs.sql")}),
        step("14/11/2005", "15/11/2005", at14_11_2005()),
        step("15/11/2005", "16/11/2005", {script("VT_ASIENTOS_DEBE.sql"), script("VT_ASIENTOS_HABER.sql"), script("VT_ASIENTOS_SALDO.sql")}),
        step("16/11/2005", "17/11/2005", {column("C_MV_CPTEINSUMOS", "Recepcionado", "FLOAT"), column("C_MV_CPTEINSUMOS", "RecepcionadoUD", "FLOAT")}),
        step("17/11/2005", "18/11/2005", {script("FMT_V_MV_STOCK.sql")}),
        step("18/11/2005", "19/11/2005", {script("VT_PEDIDOSREPOSICION.sql")}),
        step("19/11/2005", "20/11/2005", {column("MV_VIAJES", "Recepcion", "INT"), column("MV_VIAJES", "Transmision", "INT")}),
        step("20/11/2005", "21/11/2005", {script("TRG_AUX_ESTADISTICAFH.sql"), script("AUX_ESTADISTICASMES.sql"), script("AUX_AC_VENTASMES.sql"), script("AC_VENTASMES.sql")}),
        step("21/11/2005", "22/11/2005", {script("VT_OCPendiente_New.sql")}),
        step("22/11/2005", "23/11/2005", {script("VT_RANKINGCONSUMOS_GRUPOSMES.sql")}),
        step("23/11/2005", "24/11/2005", {script("TRG_AUX_ESTADISTICAFH.sql")}),
        step("24/11/2005", "25/11/2005", {script("VT_MA_PRECIOS_ARTICULOS.sql")}),
        step("25/11/2005", "26/11/2005", {script("VT_OCPENDIENTE_NEW.sql")}),
        step("26/11/2005", "27/11/2005", {column("MV_VIAJES", "UNEGOCIO_DESTINO", "NVARCHAR(4)")}),
        step("27/11/2005", "28/11/2005", at27_11_2005()),
        step("28/11/2005", "29/11/2005", {script("AUX_AC_VENTASDIARIA.sql")}),
        step("29/11/2005", "30/11/2005", {script("BQ_RECONS_ESTV.sql"), script("VT_AC_VENTASMES.sql")}),
        step("30/11/2005", "01/12/2005", {script("BQ_RECONS_ESTV.sql"), script("VT_AC_VENTASMES_CATEGORIAS.sql")}),
        step("01/12/2005", "02/12/2005", at01_12_2005()),
        step("02/12/2005", "03/12/2005", {script("VT_AFIP_01.SQL"), script("TRG_MV_APLICACION.SQL")}),
        step("03/12/2005", "04/12/2005", {script("BQ_CTROL_SALDOAPLICACION.sql")}),
        step("04/12/2005", "05/12/2005", {script("VT_CLIENTESVS.SQL")}),
        step("05/12/2005", "27/12/2005", {script("BQ_CTROL_SALDOAPLICACION.sql")}),
        step("27/12/2005", "28/12/2005", {script("BQ_CTROL_SALDOAPLICACION.sql")}),
        step("28/12/2005", "29/12/2005", {script("TRG_V_MV_STOCK.sql")}),
        step("29/12/2005", "04/01/2006", {script("TRG_V_MV_STOCK.sql"), sql("CREATE NONCLUSTERED INDEX [mv_asientos000000] ON [dbo].[mv_asientos]([tc], [cpte_origen])")}),
    };
    // clang-format on
}

} // namespace catalogues
