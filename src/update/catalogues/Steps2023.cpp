#include "update/catalogues/Catalogue2023Years.h"

#include "dbaccess/DB_Dll.h"
#include "dbaccess/SqlLiterals.h"
#include "update/catalogues/Forms.h"
#include "update/catalogues/UpdateRun.h"

namespace catalogues {

namespace {

using namespace forms;

const char* const kSignoAsientosNC =
    "UPDATE MV_ASIENTOS  SET  [LIVA_ImpNetoGrav] = [LIVA_ImpNetoGrav] * -1,[LIVA_ImpNetoNGrav] = "
    "[LIVA_ImpNetoNGrav] * -1,[LIVA_EXENTO] = [LIVA_EXENTO] * -1,[LIVA_ImpIVA] = [LIVA_ImpIVA]* "
    "-1,[LIVA_ImpIVARec] = [LIVA_ImpIVARec] * -1,[LIVA_Ret_Perc] = [LIVA_Ret_Perc] * -1 ,[LIVA_Ret_IBtos] = "
    "[LIVA_Ret_IBtos] * -1,[LIVA_Ret_Ganancias] = [LIVA_Ret_Ganancias] * -1 ,[LIVA_TOTAL] = [LIVA_TOTAL]  * "
    "-1,[LIVA_ImpIva2] = [LIVA_ImpIva2] * -1    ,[LIVA_ImpIVA3] = [LIVA_ImpIVA3] * -1 ,[LIVA_ImpIVA4] = "
    "[LIVA_ImpIVA4] * -1  FROM MV_ASIENTOS WHERE TC = 'NC' AND LIVA_TIPO = 'VENTAS' AND LIVA_TOTAL > 0";

// Stock of credit notes from 1 October 2023 to 1 January 2024, dates written so that no server language
// can read them month first.
Action signoStockNC()
{
    return custom("V_MV_Stock credit notes of October to December 2023", [](UpdateRun& run) {
        const ado::Connection& cnn = run.db().gCnn;
        const dbaccess::SqlDialect dialect =
            cnn.ConnectionString().contains(QLatin1String("ORACLE"), Qt::CaseInsensitive)
                ? dbaccess::SqlDialect::Oracle
                : (cnn.isEmbedded() ? dbaccess::SqlDialect::Embedded : dbaccess::SqlDialect::SqlServer);
        const auto day = [dialect](int d, int m, int y) {
            return dbaccess::sql::dateLiteral(QDateTime(QDate(y, m, d), QTime(0, 0)), dialect);
        };
        run.runActions({sql(QStringLiteral("UPDATE V_MV_Stock set cantidad = cantidad * -1, Cantidadud = "
                                           "cantidadud * -1  where tc = 'nc' and (FECHA >=") +
                            day(1, 10, 2023) + QStringLiteral(" and fecha <=") + day(1, 1, 2024) +
                            QStringLiteral(") and cantidad < 0 "))});
    });
}

Action siVacio(const char* clave, const char* valor)
{
    return when(settingEmpty(clave), {setting(clave, valor)});
}

} // namespace

// clang-format off
std::vector<Step> steps2023()
{
    return {
        step("14/02/2023", "16/02/2023", {scriptDrops("AUX_GARANTIA.sql")}),
        step("16/02/2023", "14/03/2023", {scriptDrops("AUX_WEB_CARRITO.sql")}),
        step("14/03/2023", "01/05/2023", {scriptDrops("sp_V_mv_CpteTareas_ABM.sql")}),
        step("01/05/2023", "02/05/2023", {scriptDrops("sp_V_mv_CpteTareas_ABM.sql")}),
        step("02/05/2023", "03/05/2023", {scriptDrops("sp_getProveedores.sql")}),
        step("03/05/2023", "21/05/2023", {scriptDrops("VT_MP_PAGOS.sql")}),
        step("21/05/2023", "22/05/2023",
             {setting("DeshabilitaBusquedaCodigo", "NO"), setting("DeshabilitaBusquedaCodigoArt", "SI")}),
        step("22/05/2023", "13/07/2023", {scriptDrops("VT_MA_CUENTAS_CONTACTOS.sql")}),
        step("13/07/2023", "14/07/2023",
             {menuRow(WithOrder, "D0160", "D016057", "Mis Aplicaciones Web - F 2002 - IVA por Actividad",
                      "interfaceRecepMaestros",
                      byRole("SHELL:", "InterfacesImpositivas", " @PARAMETROADICIONAL=AFIP_IVA_RETPER_WEB"), "D016022A")}),
        step("14/07/2023", "15/08/2023"),
        step("15/08/2023", "01/09/2023",
             {scriptDrops("TA_CODIGOSPOSTALES.sql"), logLine({"Actualizando...", kKey, " Codigos Postales, espere..."}),
              task("InsertaCP")}),
        step("01/09/2023", "02/09/2023", contratosImportes()),
        step("02/09/2023", "05/09/2023", {scriptDrops("VT_EstadisticaClientes.sql")}),
        step("05/09/2023", "11/10/2023", {column("V_MV_TROPA_MENUDENCIAS", "Bultos", "float")}),
        step("11/10/2023", "12/10/2023", {setting("TopeMPEfectivoCF", "46360.00"), setting("TopeMPElectronicoCF", "92720.00")}),
        step("12/10/2023", "06/11/2023",
             {scriptDrops("VT_V_MV_DIARIOS_UNSOLOTECNICO.sql"), scriptDrops("sp_V_mv_diarios_GetAllSimple.sql"),
              scriptDrops("sp_V_mv_CpteTareas_ABM.sql"), scriptDrops("sp_V_mv_diarios_ABM.sql"),
              scriptDrops("Aux_Tareas.sql")}),
        step("06/11/2023", "23/11/2023", {triggersOff(QStringLiteral("mv_asientos"), {sql(kSignoAsientosNC)})}),
        step("21/11/2023", "23/11/2023"),
        step("23/11/2023", "24/11/2023", {signoStockNC()}),
        step("24/11/2023", "25/11/2023",
             {siVacio("GOUR_CPTE_PCFISCAL", "FC"), siVacio("GOUR_IMPORTE1", "5"), siVacio("GOUR_IMPORTE2", "10"),
              siVacio("GOUR_IMPORTE3", "25"), siVacio("GOUR_IMPORTE4", "50"), siVacio("GOUR_IMPORTE5", "100"),
              siVacio("GOUR_IMPORTE6", "200")}),
        step("25/11/2023", "11/12/2023", {scriptDrops("VT_DETALLEIVAPROFORMA.sql")}),
        step("11/12/2023", "22/12/2023"),
        step("22/12/2023", "15/01/2024", {scriptDrops("VT_DETALLEIVAPROFORMA_COSTOANT.sql")}),
    };
}
// clang-format on

} // namespace catalogues
