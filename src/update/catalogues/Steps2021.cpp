/*
 * Lists the update steps keyed in 2021 and defines codigosBarraCAE, the one action here with a
 * loop of its own. That function reads each electronic voucher that still has no bar code, asks
 * ModWSFE_Afip::CodigoBarrasCAE for one, and writes it back with a parameterised UPDATE, reporting
 * progress on the run's message label as it goes. The step that calls it lists the CodigoBarraCAE
 * and Archivado columns its UPDATE writes ahead of it, in the same action list. ofertasNumeradas
 * generates the numbered offer columns that one step joins onto its own list.
 */
#include "update/catalogues/Catalogue2023Years.h"

#include "dbaccess/DB_Dll.h"
#include "dbaccess/SqlLiterals.h"
#include "runtime/ModWSFE_Afip.h"
#include "runtime/Session.h"
#include "update/catalogues/Forms.h"
#include "update/catalogues/UpdateRun.h"

namespace catalogues {

namespace {

using namespace forms;

// Only rows whose CodigoBarraCAE is NULL or empty are kept, so a voucher that already got its code
// is not picked up again. The issuer CUIT comes from the business unit when its usaefc is 1, and
// otherwise from the wsfe_cuit configuration value. Both sides of every join are compared under
// the same collation.
const char* const kWithoutBarCode =
    " select idrequerimiento, tc,idcomprobante, tipo_cpte, punto_vta, cae, vtocae, unegocio, case when "
    "usaefc "
    "= 1 then cuituneg COLLATE SQL_Latin1_General_CP1_CI_AS  else cuit_empresa  end as cuitemisor, "
    "CodigoBarraCAE from( select a.IdRequerimiento , a.TC , a.IdComprobante , a.Tipo_Cpte , a.Punto_Vta , "
    "a.CAE, a.VtoCAE , b.UNEGOCIO , c.usaefc, c.cuit as cuituneg, (select valor from TA_CONFIGURACION where "
    "CLAVE = 'wsfe_cuit') as cuit_empresa, CodigoBarraCAE from V_MV_CPTE_ELECTRONICOS a inner join V_MV_CPTE "
    "b on a.TC COLLATE SQL_Latin1_General_CP1_CI_AS = b.TC COLLATE SQL_Latin1_General_CP1_CI_AS and "
    "a.IdComprobante COLLATE SQL_Latin1_General_CP1_CI_AS = b.IDCOMPROBANTE COLLATE "
    "SQL_Latin1_General_CP1_CI_AS   inner join V_TA_UnidadNegocio c on   b.UNEGOCIO COLLATE "
    "SQL_Latin1_General_CP1_CI_AS = c.Codigo COLLATE SQL_Latin1_General_CP1_CI_AS   )   z Where   "
    "CodigoBarraCAE  is null or CodigoBarraCAE = ''";

// Colour passed with the label text for a row that failed.
constexpr quint32 kRed = 0xFF;
// Colour passed with the label text for a row whose UPDATE went through with no connection errors.
constexpr quint32 kWhite = 0xFFFFFF;

} // namespace

// Returns without any message when one of the three tables is missing or the query yields nothing;
// otherwise it walks every returned row once.
void codigosBarraCAE(UpdateRun& run)
{
    dbaccess::DB_Dll& db = run.db();
    // Without the vouchers and their business units there is nothing to walk, and the query would only put
    // up an error.
    for (const char* table : {"V_MV_CPTE_ELECTRONICOS", "V_MV_CPTE", "V_TA_UnidadNegocio"})
        if (!db.ExisteTablaDB(QString::fromLatin1(table)))
            return;
    ado::Recordset rs;
    // A failed open is caught by the state check that follows, not here.
    db.AbrirRecordset(QString::fromUtf8(kWithoutBarCode), rs);
    // A recordset that is at BOF right after opening is taken as holding no rows, so a failed open
    // and an empty result both end the function here.
    if (rs.State() != ado::adStateOpen || rs.Bof())
        return;
    rs.MoveFirst();
    // Read once, before the loop, and reused as fixed text in every progress message.
    const QString total = QString::number(rs.RecordCount());
    // A NULL field comes back as an empty QString, so CodigoBarrasCAE and the UPDATE get empty
    // text for it.
    const auto text = [&rs](const char* field) {
        const QVariant v = rs.value(QString::fromLatin1(field));
        return v.isNull() ? QString() : v.toString();
    };
    // Counts every row visited, failed ones included; with five rows the label ends at
    // "Actualizando C.Barra eFC 5 de 5".
    qint32 counter = 0;
    while (!rs.Eof()) {
        ++counter;
        // It names the row in the failure line and is bound as @requerimiento in the UPDATE.
        const QString request = text("idrequerimiento");
        QString why;
        // Arguments come from the current row as CuitEmisor, punto_vta, Cae, vtoCae and tipo_cpte,
        // in that order; why is filled only when no code comes back.
        const std::optional<QString> code = ModWSFE_Afip::CodigoBarrasCAE(
            text("CuitEmisor"), text("punto_vta"), text("Cae"), text("vtoCae"), text("tipo_cpte"), &why);
        // Starts true, so a row with no code counts as failed for the label colour; only an UPDATE
        // that leaves no connection errors clears it.
        bool failed = true;
        // The row is reported and left unchanged, so it still matches the query the next time this
        // runs.
        if (!code) {
            run.appendLine(QStringLiteral("Sin codigo de barras para el requerimiento ") + request +
                           QStringLiteral(": ") + why);
        } else {
            // Clears earlier errors so the count read after the UPDATE belongs to this statement
            // alone; otherwise one failure would mark every later row as failed.
            db.gCnn.Errors().Clear();
            // The values bind in the order of the declaration string, code first and request
            // second. Archivado is reset to 0 in the same statement.
            db.executeWith(QStringLiteral("UPDATE V_MV_CPTE_ELECTRONICOS SET Archivado = 0, CODIGOBARRACAE = "
                                          "@codigo WHERE IDREQUERIMIENTO = @requerimiento"),
                           QStringLiteral("@codigo nvarchar(4000), @requerimiento nvarchar(4000)"),
                           {*code, request});
            failed = db.gCnn.Errors().Count() > 0;
        }
        // Repaints the current message in this row's colour, and the pump lets that show before
        // the text changes.
        run.setLblMensaje(run.lblMensaje(), failed ? kRed : kWhite);
        run.session().services.pump.keepResponsive();
        // For example, the third of 40 rows reads "Actualizando C.Barra eFC 3 de 40", with kRed if
        // that row failed.
        run.setLblMensaje(QStringLiteral("Actualizando C.Barra eFC ") + QString::number(counter) +
                              QStringLiteral(" de ") + total,
                          failed ? kRed : kWhite);
        // Without MoveNext, Eof never turns true and the loop repeats the same row.
        rs.MoveNext();
        run.session().services.pump.keepResponsive();
    }
}

namespace {

// The offer columns of the price drafts: six for each n from 1 to 11, without leading zeros.
Actions ofertasNumeradas()
{
    // Filled six actions per n, in n order. For n = 3 the names are PrecioOferta9_3,
    // PrecioOferta10_3, PrecioOferta9ANT_3, PrecioOferta10ANT_3, CantidadOf2_3 and CantidadOf3_3,
    // which gives 66 actions in all.
    Actions out;
    for (int n = 1; n <= 11; ++n) {
        // No padding is added, so n = 10 gives PrecioOferta10_10.
        const QString k = QString::number(n);
        const QString t = QStringLiteral("AUX_BORRADOR_PRECIOS");
        // The four price columns are Money and the two quantity columns are Float.
        out.push_back(column(t, QStringLiteral("PrecioOferta9_") + k, "Money"));
        out.push_back(column(t, QStringLiteral("PrecioOferta10_") + k, "Money"));
        out.push_back(column(t, QStringLiteral("PrecioOferta9ANT_") + k, "Money"));
        out.push_back(column(t, QStringLiteral("PrecioOferta10ANT_") + k, "Money"));
        out.push_back(column(t, QStringLiteral("CantidadOf2_") + k, "Float"));
        out.push_back(column(t, QStringLiteral("CantidadOf3_") + k, "Float"));
    }
    return out;
}

} // namespace

// clang-format off
std::vector<Step> steps2021()
{
    // Steps follow each other from end key to start key. Three steps with no actions lie inside
    // the range of the step before them and share its end key. Several steps rerun the same
    // scriptDrops files, VT_MV_CPTE_ELECTRONICOS among them. The step that joins ofertasNumeradas
    // lists its fixed columns and scripts ahead of the 66 generated ones.
    return {
        step("04/01/2021", "05/01/2021",
             {scriptDrops("VE_SALDOAPLICACION.sql"), scriptDrops("VE_CPTES_SALDOS.sql"), scriptDrops("VE_CPTES_SALDOS_UNEG.sql")}),
        step("05/01/2021", "03/02/2021", {scriptDrops("sp_Mantenimientos_ABM.sql")}),
        step("03/02/2021", "04/02/2021",
             {scriptDrops("VE_CPTES_SALDOS.sql"), scriptDrops("VE_CPTES_SALDOS_UNEG.sql"), scriptDrops("VE_SALDOAPLICACION.SQL"),
              scriptDrops("VE_CPTES_CREDITOS_PENDIENTES.SQL"), scriptDrops("VE_CTROL_SALDOAPLICACION.sql")}),
        step("04/02/2021", "05/02/2021",
             {scriptDrops("VE_SALDOAPLICACION.SQL"), scriptDrops("VE_CTROL_SALDOAPLICACION_CPRA.sql")}),
        // On the embedded engine its early key write commits with its columns: a run stopped or killed in
        // between would otherwise leave the key past a step whose columns never came.
        step("05/02/2021", "06/02/2021",
             {writeKeyNow(), scriptDrops("Aux_MV_CpteQR.SQL"), scriptDrops("VT_MV_CPTE_ELECTRONICOS.sql"),
              column("V_MV_CPTE_ELECTRONICOS", "CodigoBarraCAE", "NVARCHAR(100)"),
              column("V_MV_CPTE_ELECTRONICOS", "Archivado", "bit", 0),
              custom("codigosBarraCAE", &codigosBarraCAE)}),
        step("06/02/2021", "07/02/2021", {scriptDrops("VT_MV_CPTE_ELECTRONICOS.sql")}),
        step("07/02/2021", "08/02/2021", {scriptDrops("Aux_MV_CpteQR.SQL")}),
        step("08/02/2021", "09/02/2021",
             {column("AUX_V_MV_CPTE", "IMG_EMPRESA", "image"), column("AUX_V_MV_CPTE", "IMG_PRODUCTO", "image"),
              column("Aux_MV_CpteQR", "IMG_AFIP", "image"), column("Aux_MV_CpteQR", "LOGO_EMPRESA", "image")}),
        standsAlone(step("09/02/2021", "10/02/2021",
                         {scriptDrops("VT_MV_CPTE_ELECTRONICOS.sql"), writeKeyNow(), task("RenombraRPTs")})),
        step("10/02/2021", "11/02/2021", {sql("DELETE Aux_MV_CpteQR")}),
        step("11/02/2021", "10/03/2021",
             {column("Aux_MV_CpteQR", "LOGO_EMPRESA", "image"), scriptDrops("VT_MV_CPTE_ELECTRONICOS.sql")}),
        step("10/03/2021", "19/03/2021",
             {scriptDrops("V_MA_PUNTOS.sql"), scriptDrops("V_MA_PUNTOS_DET.sql"), scriptDrops("V_MV_PUNTOS_IMPRESOS.sql"),
              scriptDrops("V_MV_PUNTOS_IMPRESOS_PRUEBAS.sql"), scriptDrops("AUX_MA_PUNTOS.sql")}),
        step("19/03/2021", "20/03/2021", {column("V_MA_PUNTOS", "solo_vigencia", "BIT", 0)}),
        step("20/03/2021", "21/03/2021", {scriptDrops("AUX_BORRADOR_PRECIOS.sql")}),
        step("21/03/2021", "22/03/2021",
             {scriptDrops("VE_SALDOAPLICACION.SQL"), scriptDrops("VE_CTROL_SALDOAPLICACION_CPRA.sql")}),
        step("22/03/2021", "06/05/2021", {column("TA_USUARIOS", "V_ModificaArtLuegoDeCargado", "BIT", 0)}),
        step("14/04/2021", "06/05/2021"),
        step("06/05/2021", "07/05/2021",
             {column("Aux_MV_CpteQR", "MUESTRA_LOGO", "nvarchar(2)"), scriptDrops("VT_MV_CPTE_ELECTRONICOS.sql")}),
        step("07/05/2021", "08/05/2021",
             {scriptDrops("Aux_MV_CpteQR.SQL"), column("Aux_MV_CpteQR", "MUESTRA_LOGO", "nvarchar(2)"),
              scriptDrops("VT_MV_CPTE_ELECTRONICOS.sql")}),
        step("08/05/2021", "09/05/2021",
             {scriptDrops("V_MV_LISTADISTRIBUCION.sql"), scriptDrops("V_MV_LISTADISTRIBUCION_DET.sql")}),
        step("09/05/2021", "26/05/2021",
             {column("V_TA_RUBROS", "Pesable", "bit", 0), sql("update v_ta_rubros set Pesable = 0 where Pesable is null "),
              scriptDrops("VT_MA_Articulos.SQL")}),
        step("26/05/2021", "11/06/2021",
             {scriptDrops("Aux_Ac_ComprasDiaria.sql"), scriptDrops("V_VENTAS_COBRANZAS_VDOR_CBFP.sql")}),
        step("11/06/2021", "15/06/2021", {column("TA_ESTADOS", "CodJurisdiccion", "nvarchar(10)")}),
        step("15/06/2021", "03/08/2021", {column("V_MA_INSUMOS", "CostoInsumo", "FLOAT")}),
        step("03/08/2021", "09/08/2021", {scriptDrops("V_MV_CPTE_CONSTRUCTORA.sql")}),
        step("09/08/2021", "17/08/2021", {scriptDrops("TA_CLASIFICACION_SERVICIOS.sql")}),
        step("17/08/2021", "09/09/2021", {scriptDrops("sp_V_mv_CpteTareas_ABM.sql")}),
        step("09/09/2021", "10/09/2021", {scriptDrops("sp_V_mv_CpteTareas_ABM.sql")}),
        step("10/09/2021", "23/09/2021",
             {scriptDrops("MV_CONTENEDORES.sql"), scriptDrops("VT_MV_CONTENEDORES.sql"), scriptDrops("VT_MV_CONTENEDORES_CONS.sql")}),
        step("23/09/2021", "27/09/2021", {scriptDrops("BQ_RP_BALANCESS_SPROF.sql")}),
        step("27/09/2021", "23/10/2021", {scriptDrops("sp_V_mv_diarios_ABM.sql"), scriptDrops("sp_V_mv_CpteTareas_ABM.sql")}),
        step("23/10/2021", "25/10/2021",
             joined({{column("V_MA_ARTICULOS", "StockOferta", "FLOAT"), scriptDrops("Stk_Ma_Articulos.sql"),
                      scriptDrops("VT_MA_PRECIOS_ARTICULOS.sql"), scriptDrops("VT_MA_Articulos.sql"),
                      column("V_MA_PRECIOS_BORRADOR", "PRECIO9", "Money"), column("V_MA_PRECIOS_BORRADOR", "PRECIO10", "Money"),
                      column("V_MA_PRECIOS_BORRADOR", "CantidadOf2", "FLOAT"),
                      column("V_MA_PRECIOS_BORRADOR", "CantidadOf3", "FLOAT")},
                     ofertasNumeradas()})),
        step("25/10/2021", "29/10/2021", {scriptDrops("VT_PLANILLA_PRECIOS_RESUMIDOSINLISTA.sql")}),
        step("29/10/2021", "30/10/2021",
             {scriptDrops("sp1_GrabarCfg.sql"), scriptDrops("sp1_getCfg.sql"), scriptDrops("sp1_getClientes.sql")}),
        step("30/10/2021", "01/11/2021", {scriptDrops("VT_V_MV_CPTEINSUMOS_CONS4.sql")}),
        step("31/10/2021", "01/11/2021"),
        step("01/11/2021", "26/11/2021", {scriptDrops("VT_V_MV_CPTE_INSUMOS_CRM.sql")}),
        step("02/11/2021", "26/11/2021"),
        step("26/11/2021", "27/11/2021", {scriptDrops("VT_V_MV_CPTEINSUMOS_CONS4.sql")}),
        step("27/11/2021", "28/11/2021",
             {scriptDrops("VT_V_MV_CPTEINSUMOS_CONS4.sql"), scriptDrops("VT_V_MV_CPTEINSUMOS_CONS4UD.sql"),
              scriptDrops("VT_V_MV_Insumos_NPPendienteUd.Sql")}),
        step("28/11/2021", "29/11/2021",
             {sql("UPDATE TA_MENU SET NOMBRE = 'Formulario Planificacion de Compras' WHERE CLAVE = 'D8078' AND MENU = 'KEST'")}),
        step("29/11/2021", "01/01/2022", {column("TA_USUARIOS", "IDVENDEDOR", "NVARCHAR(4)")}),
    };
}
// clang-format on

} // namespace catalogues
