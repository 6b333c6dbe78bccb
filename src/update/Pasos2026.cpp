/*
 * Lists the update steps keyed from "12/01/2026" up to the hand-over to "10/10/2026". Three local
 * helpers return fresh action lists for parts used more than once: the purchase and sales book
 * scripts, the offers catalogue scripts, and a menu row replacement. The replacement also lists
 * the tareas::menuObsoleto and tareas::tableros actions. Many steps consist of nothing but
 * tareas::tableros(), each at its own key, so the same task list is reached again at several
 * points of the chain.
 */
#include "update/PasosComun.h"
#include "update/PasosDesde2024Tabla.h"

namespace update {

using namespace pasos;

namespace {

// Used by the three consecutive steps from 01/06/2026 to 03/06/2026, each of which lists both book
// scripts again.
Actions librosComprasVentas()
{
    return {guion("Libro_ComprasConFP.sql"), guion("Libro_VentasConFP.sql")};
}

// The three CREATE scripts keep this order, with CATALOGOS_CREATE.sql ahead of the two detail
// scripts. The step from 08/08/2026 lists them alone. The step from 03/09/2026 lists them again,
// followed by the VT_e_mail script.
Actions catalogosOfertas()
{
    return {ejecuta("CATALOGOS_CREATE.sql"), ejecuta("CATALOGOS_DETALLE_CREATE.sql"),
            ejecuta("CATALOGOS_OFERTAS_PROCESADAS_CREATE.sql")};
}

// The row is replaced whatever MENU it had.
Actions reemplazaFila(const char* borrado, const char* clave)
{
    // The three lists are passed to junto in this order. First come the caller's DELETE text and
    // the fila entry for the same key, then the menuObsoleto actions, then the tableros actions.
    // The two callers pass keys D010512 and D989006, each with a DELETE that names the same key.
    return junto({{sql(borrado), fila(clave)}, tareas::menuObsoleto(), tareas::tableros()});
}

} // namespace

// Returns a new vector on each call. Its first key is the last hand-over key of pasos2025, and its
// last hand-over key, "10/10/2026", is the catalogue's end key.
std::vector<Step> pasos2026()
{
    // Where a column is added and then filled, the column comes first. In the step from
    // 03/05/2026, the column on MA_CONTACTOS is followed by UPDATEs that set ACTIVO to 1 on every
    // row still NULL. Those UPDATEs cover MA_CONTACTOS and TA_USUARIOS, whose column the step
    // before adds. The step from 28/04/2026 deletes the seven KEST rows before listing fila
    // entries for the same seven keys. Several steps have empty lists and no actions of their own:
    // those from 01/07/2026 to 03/07/2026, 06/07/2026 and 05/08/2026.
    return {
        paso("12/01/2026", "13/01/2026", {guionD("C_CONSOLIDADO_RMC_FCC_PENDIENTE.sql")}),
        paso("13/01/2026", "14/01/2026",
             {guionD("MV_Ingresos.sql"), guionD("MV_Ingresos_Clientes.sql"),
              guionD("VT_MV_INGRESOS_PENDIENTES.sql")}),
        paso("14/01/2026", "15/01/2026",
             {col0("MA_CUENTASADIC", "X", "float"), col0("MA_CUENTASADIC", "Y", "float"),
              guionD("Vt_Clientes.sql")}),
        paso("15/01/2026", "16/01/2026",
             {col0("MV_Ingresos", "Estacionamiento", "int"),
              col0("MV_Ingresos", "PrecioEstacionamiento", "Money")}),
        // An empty default would write "DEFAULT ()", which no engine accepts: the column gets none.
        paso("16/01/2026", "17/01/2026", {col("MV_Ingresos_Clientes", "Telefono", "nvarchar(100)")}),
        paso("17/01/2026", "18/01/2026",
             {guionD("sp_web_MV_INVENTARIOCAB.sql"), guionD("vw_estadisticas_ingresos_diarias.sql"),
              guionD("sp_web_C_MV_CPTE.sql"), guionD("FN_OBTIENE_PROXIMO_NUMERO_C_CPTE.sql"),
              guionD("sp_web_CpteInsumosC_V2.sql"), guionD("IX_MV_Ingresos.sql")}),
        paso("18/01/2026", "19/01/2026",
             {col0("V_MV_CPTETAREAS", "X", "float"), col0("V_MV_CPTETAREAS", "Y", "float")}),
        paso("19/01/2026", "20/01/2026", {guionD("TR_BlockMassUpdate_Precios.sql")}),
        paso("20/01/2026", "21/01/2026", {guionD("VE_SALDOSCTAFH_UNEG_SPROFORMA.sql")}),
        paso("21/01/2026", "01/03/2026",
             {guionD("VT_DETALLEIVAPROFORMA_COSTOANT.sql"), guionD("VT_DETALLEIVAPROFORMA_CPRA.sql"),
              guionD("VT_DETALLEVENTAS_COSTOS_COMPLETO.sql"), guionD("VT_DETALLExLIBROIVA.sql"),
              guionD("VT_DETALLExLIBROIVA_CPRA.sql"), guionD("VT_DETALLExLIBROIVA2.sql"),
              guionD("VT_V_MV_CPTE_INSUMOS_COMISIONES.sql"), guionD("VT_V_MV_CPTE_INSUMOS_CRM.sql"),
              guionD("LibroIvaVentas_Contadores.sql"), guionD("LibroIvaVentas_AFIP.sql"),
              guionD("LibroIvaCompras_Contadores.sql")}),
        paso("01/03/2026", "02/03/2026", {guionD("VT_DETALLEIVAPROFORMA_COMPLETO.sql")}),
        paso("02/03/2026", "03/03/2026",
             {guionD("VT_ASIENTOS_MONEDA.sql"), guionD("VT_DETALLEIVAPROFORMA.sql")}),
        paso("03/03/2026", "09/03/2026", {guionD("ia_comprobantes_compras.sql")}),
        paso("09/03/2026", "10/03/2026",
             {guionD("vw_compras_cabecera_dashboard.sql"), guionD("vw_compras_detalle_dashboard.sql"),
              guionD("vw_estadisticas_ingresos_diarias.sql"), guionD("vw_familias_jerarquia.sql")}),
        paso("10/03/2026", "11/03/2026",
             {guionD("fn_TraerConfiguracion.sql"), guionD("VE_CPTES_IMPAGOS_2026.sql")}),
        paso("11/03/2026", "15/03/2026", {guionD("CO_CPTES_IMPAGOS_2026.sql")}),
        paso("15/03/2026", "15/04/2026",
             {guionD("CO_PAGOS_REALIZADOS.sql"), guionD("VE_COBRANZAS_REALIZADAS.sql")}),
        paso("15/04/2026", "16/04/2026", {guionD("C_CONSOLIDADO_RMC_FCC_PENDIENTE.sql")}),
        paso("16/04/2026", "17/04/2026", tareas::tableros()),
        paso("17/04/2026", "18/04/2026", {col("TA_MENU", "DESCRIPCION", "NTEXT")}),
        // Bare names resolve in the program folder like every other script, not in the current folder.
        paso("18/04/2026", "28/04/2026",
             {guion("VE_CPTES_IMPAGOS_2026_OPTIMIZA_INDICES.sql"), guion("IA_COSTOS.sql"),
              guion("V_MV_TROPA_EMPAQUE.sql")}),
        paso("28/04/2026", "29/04/2026",
             {sql("DELETE TA_MENU WHERE MENU = 'KEST' AND (CLAVE = 'D90' OR CLAVE = 'D9010' OR CLAVE = "
                  "'D9020' OR "
                  "CLAVE = 'D9030' OR CLAVE = 'D9040' OR CLAVE = 'D9050' OR CLAVE = 'D9060')"),
              fila("D90"), fila("D9010"), fila("D9020"), fila("D9030"), fila("D9040"), fila("D9050"),
              fila("D9060")}),
        paso("29/04/2026", "01/05/2026",
             {guionD("SP_LimpiarTareasNoUsadas.sql"), guionD("SP_RestaurarTareas.sql"),
              guionD("SP_LimpiarTareasNoUsadas_Todos.sql"), guionD("Indices_usuarios.sql")}),
        paso("01/05/2026", "02/05/2026", tareas::tableros()),
        paso("02/05/2026", "03/05/2026", {col("TA_USUARIOS", "Activo", "bit", 1)}),
        paso("03/05/2026", "04/05/2026",
             {col("MA_CONTACTOS", "Activo", "bit", 1),
              sql("UPDATE MA_CONTACTOS SET ACTIVO = 1 WHERE ACTIVO IS NULL"),
              sql("UPDATE TA_USUARIOS SET ACTIVO = 1 WHERE ACTIVO IS NULL"),
              guion("TA_USUARIOS_ACTIVO_DEF.SQL")}),
        paso("04/05/2026", "05/05/2026", junto({{guion("LibroIVA_Update0526.sql")}, tareas::tableros()})),
        paso("05/05/2026", "06/05/2026", tareas::tableros()),
        paso("06/05/2026", "01/06/2026", tareas::tableros()),
        paso("01/06/2026", "02/06/2026", librosComprasVentas()),
        paso("02/06/2026", "03/06/2026", librosComprasVentas()),
        paso("03/06/2026", "04/06/2026", librosComprasVentas()),
        paso("04/06/2026", "05/06/2026", {guion("VT_V_MV_INSUMOS_APLICACION.sql")}),
        paso("05/06/2026", "06/06/2026", {guionD("SP_RegistrarAuditoriaCpteAccion.sql")}),
        paso("06/06/2026", "24/06/2026", {guionD("VT_V_MV_INSUMOS_SALDOSRM.sql")}),
        // Tested before "07/06/2026" and hands over to it: the one step whose next key is earlier.
        paso("24/06/2026", "07/06/2026", {fila("D6038")}),
        paso("07/06/2026", "01/07/2026", {guionD("PL_VENTASDIARIASDETALLE.sql")}),
        paso("01/07/2026", "02/07/2026"),
        paso("02/07/2026", "03/07/2026"),
        paso("03/07/2026", "04/07/2026"),
        paso("04/07/2026", "05/07/2026", {col("v_ta_interodbc", "PreProceso", "nvarchar(500)")}),
        paso("05/07/2026", "06/07/2026",
             {col("v_ta_interodbc", "PreProceso", "nvarchar(500)"),
              col("v_ta_interodbc", "UltimoHashProcesado", " NVARCHAR (64)")}),
        paso("06/07/2026", "07/07/2026"),
        paso("07/07/2026", "08/07/2026",
             junto({tareas::limpiezaTareas(), {guionD("V_MV_TROPA_CUARTEODESP.sql")}})),
        paso("08/07/2026", "09/07/2026", {guionD("VT_MA_PRECIOS_ARTICULOS.sql")}),
        paso("09/07/2026", "01/08/2026", tareas::tableros()),
        paso("01/08/2026", "02/08/2026", tareas::tableros()),
        paso("02/08/2026", "03/08/2026", {guionD("IA_Compras_Ocultos.sql")}),
        paso("03/08/2026", "04/08/2026", junto({tareas::tableros(), tareas::menuObsoleto()})),
        paso("04/08/2026", "05/08/2026", junto({tareas::tableros(), tareas::menuObsoleto()})),
        paso("05/08/2026", "06/08/2026"),
        paso("06/08/2026", "07/08/2026",
             reemplazaFila("DELETE TA_MENU WHERE CLAVE = 'D010512'  ", "D010512")),
        paso("07/08/2026", "08/08/2026",
             reemplazaFila("DELETE TA_MENU WHERE CLAVE = 'D989006'  ", "D989006")),
        paso("08/08/2026", "26/08/2026", catalogosOfertas()),
        paso("26/08/2026", "01/09/2026", {ejecuta("Crear_V_MV_RutaDelivery.sql")}),
        paso("01/09/2026", "02/09/2026", {tareas::scriptSinExtension(QStringLiteral("VW_VentasDetalle"))}),
        paso("02/09/2026", "03/09/2026", {col("V_MV_RutaDeliveryDet", "FECHAHORAENTREGADO", "datetime")}),
        paso("03/09/2026", "04/09/2026",
             junto({catalogosOfertas(), {tareas::scriptSinExtension(QStringLiteral("VT_e_mail"))}})),
        paso("04/09/2026", "05/09/2026",
             {ejecuta("IX_MA_CUENTASADIC_NUMERO_DOCUMENTO_CODIGO.sql"),
              ejecuta("NOMOSTRARSTOCKENCONSULTAS.SQL"),
              Setting{QStringLiteral("MOSTRARSTOCKENCONSULTAS"), QStringLiteral("NO")}}),
        paso("05/09/2026", "06/09/2026", {ejecuta("TareasAutomaticas.sql")}),
        paso("06/09/2026", "02/10/2026", {ejecuta("VT_PL_Clientes_FacturacionAutCli.sql")}),
        paso("02/10/2026", "10/10/2026", {sentencia(tareas::sqlPreciosSnapshot())}),
    };
}

} // namespace update
