/*
 * Lists the update steps keyed in 2020, chained from key to key with no gaps, with helpers for
 * action lists that more than one step uses. cbuAlias and franquicia each return a fixed list that
 * two steps run. importarComprobantes is added by two consecutive steps, and the IF NOT EXISTS
 * guard in its SQL keeps the second one from inserting a duplicate row. ownWords builds the menu
 * inserts whose SQL is written out in full around a PROCESO value from byRole. interfacesRows
 * repeats two interface rows built with menuRow. Two consecutive steps carry no actions.
 */
#include "update/catalogues/Catalogue2023Years.h"

#include "update/catalogues/Forms.h"

namespace catalogues {

namespace {

using namespace forms;

// Bank details of accounts and branches: 09/01/2020, and again on 13/01/2020.
Actions cbuAlias()
{
    // Nine column actions come first, three for each column name, spread over the two account
    // tables and the temporary copy, followed by five view scripts through scriptDrops. Both
    // calling steps get the whole list in this order.
    return {column("MA_CUENTASADIC", "CBU", "NVARCHAR(50)"),
            column("MA_CUENTASSUC", "CBU", "NVARCHAR(50)"),
            column("TMP_MA_CUENTASADIC", "CBU", "NVARCHAR(50)"),
            column("MA_CUENTASADIC", "ALIAS", "NVARCHAR(50)"),
            column("MA_CUENTASSUC", "ALIAS", "NVARCHAR(50)"),
            column("TMP_MA_CUENTASADIC", "ALIAS", "NVARCHAR(50)"),
            column("MA_CUENTASSUC", "IdListaRMTRF", "NVARCHAR(4)"),
            column("MA_CUENTASADIC", "IdListaRMTRF", "NVARCHAR(4)"),
            column("TMP_MA_CUENTASADIC", "IdListaRMTRF", "NVARCHAR(4)"),
            scriptDrops("VT_Clientes.sql"),
            scriptDrops("vt_ClientesVs.sql"),
            scriptDrops("vt_ma_cuentasadic.sql"),
            scriptDrops("vt_ma_cuentassuc.sql"),
            scriptDrops("VT_PL_Clientes.sql")};
}

// Franchise stock and cash: 05/03/2020, and again on 10/03/2020.
Actions franquicia()
{
    // Seven scriptDrops actions that both calling steps run in this order; each TMP_ script comes
    // before the procedure and view scripts listed after it.
    return {scriptDrops("TMP_FRANQUICIA.sql"),
            scriptDrops("VT_DETALLEFRANQUICIA_STOCK_CPTE.sql"),
            scriptDrops("sp_Detalle_StockFranquicia.sql"),
            scriptDrops("TMP_STOCK_FRANQUICIA.sql"),
            scriptDrops("sp_StockFranquicia.sql"),
            scriptDrops("TMP_CAJA_FRANQUICIA.sql"),
            scriptDrops("sp_Detalle_CajaFranquicia.sql")};
}

// The guarded inserts of this year that are written in their own words: `head`, the quoted PROCESO of the
// program's role followed by `suffix`, then `tail`.
Action ownWords(Text head, Text prefix, Text role, Text suffix, Text tail)
{
    // head stops right after the IMAGEN value, leaving the VALUES list open, and tail begins with
    // the HABILITADO value and closes it. The byRole text is therefore the one value between them.
    // For importarComprobantes, head ends with 'Otrabajo', and tail is ,1,'D016023').
    return menuUpdate(head, byRole(prefix, role, suffix), tail);
}

// Added by two consecutive steps. The guard on CLAVE D016023 means the second run finds the row
// already there and inserts nothing.
Action importarComprobantes()
{
    // The empty suffix adds nothing after the role. The CLIPROV, ARTICULOS and VENDEDORES rows
    // pass the same ImportaComprobantes role with a @PARAMETROADICIONAL suffix instead.
    return ownWords("IF NOT EXISTS(SELECT * FROM TA_MENU WHERE CLAVE='D016023') INSERT INTO TA_MENU "
                    "(MENU,TITULO,CLAVE,NOMBRE,IMAGEN,PROCESO,HABILITADO,ORDEN) VALUES "
                    "('KEST','D0160','D016023','Importar Comprobantes','Otrabajo',",
                    "Shell:", "ImportaComprobantes", "", ",1,'D016023')");
}

// Builds the SIFERE and SIRCAR rows, keys D016021 and D016022 under menu D0160, that a step of the
// previous year's list already adds with the same arguments.
Actions interfacesRows()
{
    // GuardedByClave rows pass their key twice, as the third argument and as the last.
    return {menuRow(GuardedByClave, "D0160", "D016021", "SIFERE WEB IIBB", "interfaceRecepMaestros",
                    byRole("SHELL:", "InterfacesImpositivas", " @PARAMETROADICIONAL=SIFERE"), "D016021"),
            menuRow(GuardedByClave, "D0160", "D016022", "SIRCAR AGENTE DE RETENCION/PERCEPCION",
                    "interfaceRecepMaestros",
                    byRole("SHELL:", "InterfacesImpositivas", " @PARAMETROADICIONAL=SIRCAR"), "D016022")};
}

} // namespace

// clang-format off
std::vector<Step> steps2020()
{
    // A step may mix columns, scripts and raw sql. Where a column is added and then filled, as
    // with Baja on V_TA_TECNICOS and idContacto on MA_CONTACTOS, the sql that writes into it is
    // listed after the column action. The UPDATE on V_TA_Cpte touches only the three codes CB,
    // CBCT and CBFP. The parent Interfaces row D0160 is inserted, under its own IF NOT EXISTS
    // guard, in the step after the one that adds the rows that sit under it.
    return {
        step("06/01/2020", "09/01/2020", {scriptDrops("C_MV_CPTE_ADICIONALES.sql")}),
        step("09/01/2020", "10/01/2020", cbuAlias()),
        step("10/01/2020", "11/01/2020", {scriptDrops("VT_Pl_proveedores.sql"), scriptDrops("VT_proveedores.sql")}),
        step("11/01/2020", "12/01/2020",
             {column("v_mv_cpte", "CBU_ALIAS", "NVARCHAR(50)"), column("v_mv_cpte", "CodCpteAfip", "NVARCHAR(4)")}),
        step("12/01/2020", "13/01/2020",
             {scriptDrops("VT_TA_CPTE.sql"),
              sql("UPDATE V_TA_Cpte SET ES = '', DEBEHABER = 'H' WHERE CODIGO = 'CB' OR CODIGO= 'CBCT' OR CODIGO= 'CBFP'")}),
        step("13/01/2020", "14/01/2020", cbuAlias()),
        step("14/01/2020", "07/02/2020", {scriptDrops("V_EstadoBancario.sql")}),
        step("07/02/2020", "10/02/2020", {scriptDrops("VT_TROPA_STOCK_COMPLETO.sql")}),
        step("10/02/2020", "12/02/2020", {scriptDrops("VT_DETALLEFRANQUICIA_STOCK.sql")}),
        step("12/02/2020", "14/02/2020",
             {column("V_TA_TPV", "CodCliente", "NVARCHAR(13)"), column("V_TA_TPV", "BaseServidor", "NVARCHAR(50)"),
              column("V_TA_TPV", "ServerRemoto", "NVARCHAR(50)")}),
        step("14/02/2020", "17/02/2020"),
        step("17/02/2020", "18/02/2020"),
        step("18/02/2020", "05/03/2020",
             {column("V_MA_MANTENIMIENTOS", "idRubro", "NVARCHAR(4)"),
              column("V_MA_MANTENIMIENTOS", "CodigoBarras", "NVARCHAR(50)"),
              column("V_MA_MANTENIMIENTOS", "PorcGarantizado", "FLOAT"),
              column("V_MA_MANTENIMIENTOS", "Serie_Desde", "NVARCHAR(50)"),
              column("V_MA_MANTENIMIENTOS", "Serie_Hasta", "NVARCHAR(50)")}),
        step("05/03/2020", "09/03/2020", franquicia()),
        step("09/03/2020", "10/03/2020", {scriptDrops("VT_MANTENIMIENTOS.sql")}),
        step("10/03/2020", "11/03/2020", franquicia()),
        step("11/03/2020", "12/03/2020",
             {ownWords("IF NOT EXISTS(SELECT * FROM TA_MENU WHERE CLAVE='D4023') INSERT INTO TA_MENU "
                       "(MENU,TITULO,CLAVE,NOMBRE,IMAGEN,PROCESO,HABILITADO,ORDEN) VALUES "
                       "('KEST','D40','D4023','Reporte Estadistico de Reparaciones','Otrabajo',",
                       "Shell:", "EstadisticaReparaciones", "", ",1,'D4023')")}),
        step("12/03/2020", "16/03/2020",
             {column("V_MV_CPTE", "idMotivoFalla", "NVARCHAR(4)"), scriptDrops("V_TA_MOTIVOSFALLA.sql")}),
        step("16/03/2020", "17/03/2020", {scriptDrops("VT_TAREASAFACTURAR.sql"), scriptDrops("sp_V_mv_CpteTareas_ABM.sql")}),
        step("17/03/2020", "06/05/2020",
             {scriptDrops("AUX_VENDEDORZONA.sql"), scriptDrops("AUX_VENDEDORZONA_COMISION.sql"),
              column("V_TA_RETENCIONES", "IIBBAGIP", "BIT")}),
        step("06/05/2020", "11/05/2020", {scriptDrops("MV_VIAJES_TROPA_AUX.sql")}),
        step("11/05/2020", "13/05/2020",
             {column("MV_VIAJES_TROPA_AUX", "mediasOV", "INT"), column("MV_VIAJES_TROPA_AUX", "kgOV", "FLOAT")}),
        step("13/05/2020", "18/05/2020",
             {ownWords("IF NOT EXISTS(SELECT * FROM TA_MENU WHERE CLAVE='D6096') INSERT INTO TA_MENU "
                       "(MENU,TITULO,CLAVE,NOMBRE,IMAGEN,PROCESO,HABILITADO,ORDEN)  VALUES "
                       "('KEST','D6000','D6096','Presupuestos','Factura',",
                       "SHELL:", "Ventas", " @ParametroAdicional= PR", ",1,'D600122') ")}),
        step("18/05/2020", "12/06/2020",
             {column("MV_VIAJES_TROPA_AUX", "col11", "FLOAT"), column("MV_VIAJES_TROPA_AUX", "col12", "FLOAT"),
              column("MV_VIAJES_TROPA_AUX", "col13", "FLOAT")}),
        step("12/06/2020", "12/07/2020",
             {columnNotNull("V_TA_TECNICOS", "Baja", "Bit", 0), sql("UPDATE V_TA_TECNICOS SET BAJA = 0 WHERE BAJA IS NULL")}),
        step("12/07/2020", "13/07/2020", {scriptDrops("sp_getTecnicos.sql")}),
        step("13/07/2020", "14/07/2020", {scriptDrops("sp_V_mv_diarios_GetAllSimple.sql")}),
        step("14/07/2020", "04/09/2020", {scriptDrops("V_NP_Pendientes.sql")}),
        step("04/09/2020", "30/09/2020",
             {importarComprobantes(), sql("UPDATE TA_MENU SET NOMBRE='AFIP Libro de Iva Digital' WHERE CLAVE='D016020'")}),
        step("30/09/2020", "09/10/2020", {importarComprobantes(), scriptDrops("AUX_VIAJES_CHOFER.sql")}),
        step("09/10/2020", "10/10/2020",
             {ownWords("IF NOT EXISTS(SELECT * FROM TA_MENU WHERE CLAVE='D016024') INSERT INTO TA_MENU "
                       "(MENU,TITULO,CLAVE,NOMBRE,IMAGEN,PROCESO,HABILITADO,ORDEN) "
                       "VALUES('KEST','D0160','D016024','Importar Clientes/Proveedores','Otrabajo',",
                       "Shell:", "ImportaComprobantes", " @PARAMETROADICIONAL=CLIPROV", ",1,'D016024')"),
              ownWords("IF NOT EXISTS(SELECT * FROM TA_MENU WHERE CLAVE='D016025') INSERT INTO TA_MENU "
                       "(MENU,TITULO,CLAVE,NOMBRE,IMAGEN,PROCESO,HABILITADO,ORDEN) "
                       "VALUES('KEST','D0160','D016025','Importar Artìculos','Otrabajo',",
                       "Shell:", "ImportaComprobantes", " @PARAMETROADICIONAL=ARTICULOS", ",1,'D016025')")}),
        step("10/10/2020", "11/10/2020", {column("Aux_Articulos", "Observaciones", "nvarchar(250)")}),
        step("11/10/2020", "12/10/2020",
             {ownWords("IF NOT EXISTS(SELECT * FROM TA_MENU WHERE CLAVE='D016026') INSERT INTO TA_MENU "
                       "(MENU,TITULO,CLAVE,NOMBRE,IMAGEN,PROCESO,HABILITADO,ORDEN) VALUES "
                       "('KEST','D0160','D016026','Importar Vendedores','Otrabajo',",
                       "Shell:", "ImportaComprobantes", " @PARAMETROADICIONAL=VENDEDORES", ",1,'D016026')")}),
        step("12/10/2020", "10/11/2020", {scriptDrops("MA_CUENTAS_SERVICIOS.sql")}),
        step("10/11/2020", "11/11/2020", {column("MA_CONTACTOS", "NroDocumento", "nvarchar(13)")}),
        step("11/11/2020", "12/11/2020",
             {column("MA_CONTACTOS", "idContacto", "Float", 0),
              sql("update ma_contactos set idContacto = id where idContacto = 0 or idContacto is null")}),
        step("12/11/2020", "13/11/2020",
             {scriptDrops("TRG_MA_CONTACTOS_IDCONTACTO.sql"), scriptDrops("MA_CONTACTOS_CUENTAS.sql")}),
        step("13/11/2020", "14/11/2020", {scriptDrops("V_RemitosFacturados.sql")}),
        step("14/11/2020", "19/11/2020",
             {ownWords("IF NOT EXISTS(SELECT * FROM TA_MENU WHERE CLAVE='D989050') INSERT INTO TA_MENU "
                       "(MENU,TITULO,CLAVE,NOMBRE,IMAGEN,PROCESO,HABILITADO,ORDEN) VALUES "
                       "('KEST','D9890','D989050','Convertir Proforma a Electrónica','Otrabajo',",
                       "Shell:", "ConvierteProforma", " @PARAMETROADICIONAL=CONVERTIRFP", ",1,'D989040')")}),
        step("19/11/2020", "20/11/2020", {scriptDrops("VT_MA_CUENTAS_CONTACTOS.sql")}),
        step("20/11/2020", "21/11/2020", interfacesRows()),
        step("21/11/2020", "22/11/2020",
             {sql("IF NOT EXISTS(SELECT * FROM TA_MENU WHERE CLAVE = 'D0160')  INSERT INTO TA_MENU "
                  "(MENU,TITULO,CLAVE,NOMBRE,IMAGEN,PROCESO,HABILITADO,ORDEN) "
                  "VALUES('KEST','D01','D0160','Interfaces','Seguridad','','1','D0160')")}),
        step("22/11/2020", "23/11/2020",
             {scriptDrops("MA_CONTACTOS_CUENTAS.sql"), scriptDrops("TRG_MA_CONTACTOS_IDCONTACTO.sql")}),
        step("23/11/2020", "04/01/2021",
             {scriptDrops("VE_SALDOAPLICACION.sql"), scriptDrops("VE_CPTES_SALDOS.sql"),
              scriptDrops("VE_CPTES_SALDOS_UNEG.sql")}),
    };
}
// clang-format on

} // namespace catalogues
