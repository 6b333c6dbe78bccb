// The step table of the catalogue 2003-2005: the one-off updates of a database without a key, then the
// dated rows in the order they are compared.

#include "update/catalogues/Catalogue2004Steps.h"
#include "runtime/Session.h"
#include "sqltools/DatabaseScripts.h"
#include "sqltools/UserLogins.h"
#include "update/catalogues/Catalogue2004Tasks.h"
#include "update/catalogues/Forms.h"
#include "update/catalogues/UpdateRun.h"

namespace catalogues {

namespace {

using namespace forms;

// A question that the automatic mode answers Yes: a No there would skip its work for good.
Action askYes(Text text, Actions onYes, Text title, int style)
{
    return Question{text.s, style, title.s, platform::Yes, std::move(onYes), {}, false};
}

Action aseguraClave(const char* key)
{
    return custom("AseguraClave",
                  [k = QString::fromLatin1(key)](UpdateRun& run) { tasks2004::AseguraClave(run, k); });
}

const char* const kStockQuestion =
    "El sistema necesita actualizar la base de datos de Movimientos de Stock, este proceso puede demorar "
    "varios minutos, dependiendo la cantidad de registros\r\nRECUERDE QUE TODOS LOS USUARIOS DEBEN ESTAR "
    "FUERA DEL SISTEMA!\r\n\r\n-Desea actualizarlo ahora...?";

Actions at12_10_2004()
{
    return {when(soloClear(),
                 {askYes(kStockQuestion, {column("V_MV_STOCK", "DtoItem", "FLOAT", 0)}, "ATENCION", 36)})};
}

Actions at13_10_2004()
{
    return {when(soloClear(), {askYes(kStockQuestion,
                                      {column("V_MV_STOCK", "DtoItem", "FLOAT", 0),
                                       triggersOff("v_MV_STOCK", {custom("descuentoItemStock",
                                                                         &tasks2004::descuentoItemStock)})},
                                      "ATENCION", 36)}),
            script("bg20041008.SQL")};
}

// The voucher identifier split into branch, number and letter.
Action splitVoucher(const char* table)
{
    return when(soloClear(),
                {sql(QStringLiteral("UPDATE ") + QString::fromLatin1(table) +
                     QStringLiteral(" SET SUCURSAL = SUBSTRING(IDCOMPROBANTE,1,4), NUMERO = "
                                    "SUBSTRING(IDCOMPROBANTE,5,8), LETRA = SUBSTRING(IDCOMPROBANTE,13,1)"))});
}

Actions at15_10_2004()
{
    return {script("BG20041014.sql"),
            column("V_MV_CPTE", "SUCURSAL", "NVARCHAR(4)"),
            column("V_MV_CPTE", "NUMERO", "NVARCHAR(8)"),
            column("V_MV_CPTE", "LETRA", "NVARCHAR(1)"),
            splitVoucher("V_MV_CPTE"),
            script("TRG_V_MV_CPTE.sql"),
            column("C_MV_CPTE", "SUCURSAL", "NVARCHAR(4)"),
            column("C_MV_CPTE", "NUMERO", "NVARCHAR(8)"),
            column("C_MV_CPTE", "LETRA", "NVARCHAR(1)"),
            splitVoucher("C_MV_CPTE"),
            script("TRG_C_MV_CPTE.sql"),
            script("BG20041014A.sql")};
}

Actions at21_11_2004()
{
    // "ta_comprobante" names no table of the family, so its script runs every time.
    return {when(columnMissing("v_ta_cpte", "talonario"), {script("BG_CAMBIA_V_TA_CPTE.SQL")}),
            when(columnMissing("ta_comprobante", "talonario"), {script("BG_CAMBIA_TA_COMPROBANTE.SQL")}),
            column("TA_COMPROBANTES", "Externo", "bit", 0), column("V_TA_CPTE", "Externo", "bit", 0),
            script("TRG_V_TA_CPTE.SQL")};
}

Action menuD9589()
{
    return menuRow(Plain, "D95", "D9589", "Tabla de Comprobantes Contable", "Utilidades",
                   byRole("SHELL:", "ComprobantesContables"));
}

Actions at29_12_2004()
{
    return {column("P_MA_EMPRESAS", "IdProvincia", "nvarchar(4)"),
            script("MA_CUENTAS_USUARIOS.SQL"),
            script("V_TA_UNIDADNEGOCIO.SQL"),
            script("V_TA_FAMILIAS_USUARIOS.sql"),
            script("BG20050105.SQL"),
            script("TRG_V_MA_ARTICULOS.SQL"),
            script("TA_CONFIG_IMP_CPTE.SQL"),
            runScript("TA_CONFIG_IMP_CPTE.SQL"),
            column("TA_REPORTES", "Archivo2", "NVARCHAR(255)"),
            column("TA_REPORTES", "Archivo3", "NVARCHAR(255)"),
            column("TA_REPORTES", "Archivo4", "NVARCHAR(255)"),
            custom("importaImpresoras", &tasks2004::importaImpresoras)};
}

Actions at01_02_2005()
{
    // The notice inside: the statement that turns the triggers on again would hide the UPDATE's error.
    return {
        column("V_MV_CPTE", "BLOQUEADA", "BIT", 0), column("V_MV_CPTE", "CERRADA", "BIT", 0),
        triggersOff("V_MV_CPTE", {sql("Update v_mv_cpte set Cerrada = 0, Bloqueada = 0 "), errorNotice()}),
        column("V_MV_CPTEINSUMOS", "CANTIDADPREPARADA", "FLOAT"),
        column("V_MV_CPTEINSUMOS", "CANTIDADAFACTURAR", "FLOAT")};
}

Actions at03_02_2005()
{
    return {script("Expedicion.sql"), when(soloClear(), {runScript("BG20050205.sql")})};
}

Action convertUsers()
{
    return custom("ConvertirUsuariosSis_a_UsuariosSQL", [](UpdateRun& run) {
        QStringList refused;
        sqltools::ConvertirUsuariosSis_a_UsuariosSQL(
            run.session(), [&run](const QString& line) { run.appendLine(line); }, &refused);
        // Each user left without a login is a failure of the run; its line is logged already.
        for (qsizetype i = 0; i < refused.size(); ++i)
            run.countFailure();
    });
}

// The business unit '   1' reaches the existing documents only in the run that adds the column.
Action businessUnit(const char* table)
{
    return when(columnMissing(table, "UNEGOCIO"),
                {column(table, "UNEGOCIO", "NVARCHAR(4)"),
                 sql(QStringLiteral("UPDATE ") + QString::fromLatin1(table) +
                     QStringLiteral(" SET UNEGOCIO = '   1'")),
                 errorNotice()});
}

Actions at18_02_2005()
{
    return {businessUnit("V_MV_CPTE"), businessUnit("C_MV_CPTE"), script("TRG_V_MV_STOCK.sql"),
            script("VT_TA_CPTE.sql")};
}

Actions at24_02_2005()
{
    return {when(tableMissing("AUX_ERR"), {when(soloClear(), {runScript("AUX_ERR.SQL")})}),
            column("C_MV_CPTE", "Lugar_Entrega", "NVARCHAR(250)")};
}

} // namespace

Actions preKey2004()
{
    return {
        // One-off update 1: no guard, it runs on every pre-key pass.
        custom("CreaTablaPercepcion",
               [](UpdateRun& run) {
                   const ado::Status st = Sorvalt::CreaTablaPercepcion(run.session());
                   if (!st.ok())
                       throw StopRun(QStringLiteral("No se pudo crear V_TA_Percepcion: ") + st.description() +
                                     QStringLiteral(". La actualizacion se detiene."));
               }),
        column("V_MA_ARTICULOS", "IdPercepcion", "nvarchar(4)"),
        column("MA_CUENTASADIC", "ZONA", "nvarchar(7)"),
        column("V_MA_INSUMOSTAREAS", "DESCRIPCION", "NVARCHAR(100)"),
        column("C_MV_CPTEINSUMOS", "IDCAJA", "NVARCHAR(4)"),
        column("V_MV_CPTEINSUMOS", "IDCAJA", "NVARCHAR(4)"),
        column("TA_USUARIOS", "IDCAJA", "NVARCHAR(4)", "'   1'"),
        column("V_MV_STOCK", "IDCAJA", "NVARCHAR(4)"),
        column("V_MA_PRECIOS", "POLITICAPRECIOS", "NVARCHAR(4)"),
        column("V_MA_PRECIOS", "CUENTAPROVEEDOR", "NVARCHAR(15)"),
        column("V_MA_PRECIOS", "IDARTICULOPROVEEDOR", "NVARCHAR(25)"),
        column("V_TA_POLITICAPRECIOS", "FCOSTO", "NVARCHAR(100)"),
        column("V_TA_POLITICAPRECIOS", "FCLASE1", "NVARCHAR(100)"),
        column("V_TA_POLITICAPRECIOS", "FCLASE2", "NVARCHAR(100)"),
        column("V_TA_POLITICAPRECIOS", "FCLASE3", "NVARCHAR(100)"),
        column("V_TA_POLITICAPRECIOS", "FCLASE4", "NVARCHAR(100)"),
        column("V_TA_POLITICAPRECIOS", "FCLASE5", "NVARCHAR(100)"),
        column("V_MA_PRECIOS", "ActualizaBase", "bit", 0),
        column("V_MA_PRECIOS", "COSTO", "MONEY", 0),
        column("V_MV_CPTEINSUMOS", "IDUNIDADBASE", "Nvarchar(4)"),
        column("MV_TRANSMISIONES", "DbOrigen", "Nvarchar(150)"),
        column("V_MV_REPARTO", "GastoMP", "Money", 0),
        column("V_MV_REPARTO", "CuentaMP", "NVARCHAR(15)"),
        column("V_MV_REPARTO", "ImpRecaudado", "money", 0),
        column("V_TA_VENDEDORES", "Transmision", "INT", 0),
        column("V_TA_BANCOS", "Transmision", "INT", 0),
        column("TA_ESTADOS", "Transmision", "INT", 0),
        column("V_TA_MOTIVOCPRA", "Transmision", "INT", 0),
        column("V_TA_MOTIVOVTA", "Transmision", "INT", 0),
        column("V_TA_CATEGORIA", "Transmision", "INT", 0),
        column("V_TA_CPRA_VTA", "Transmision", "INT", 0),
        column("TA_PAISES", "Transmision", "INT", 0),
        column("TA_TIPODOCUMENTO", "Transmision", "INT", 0),
        column("V_TA_PERCEPCION", "Transmision", "INT", 0),
        column("MV_AGENDAMEMO", "Anulado", "bit", 0),
        column("V_TA_DEPOSITO", "Capacidad", "Float", 0),
        column("V_TA_DEPOSITO", "Unidad", "NVARCHAR(4)"),
        column("V_MA_MANTENIMIENTOS", "Archivos", "Ntext"),
        column("V_MV_CPTE", "CodigoMant", "Nvarchar(25)"),
        column("V_MV_CPTEINSUMOS", "TotalFinal", "Money", 0),
        column("V_TA_TAREAS", "Segundos", "Int", 0),
        column("V_TA_TAREAS", "ValorCosto", "Money", 0),
        column("V_MV_STOCK", "ArtCotizacion", "Money"),
        column("V_MV_STOCK", "ArtMoneda", "NVarChar(4)"),
        script("DEL_TRG_V_MV_STOCK.SQL"),
        direct("update v_mv_stock set ArtMoneda = '   1' where ArtMoneda is null"),
        direct("update v_mv_stock set ArtCotizacion =    1 where ArtCotizacion is null"),
        script("TRG_V_MV_STOCK.sql"),
        // One-off update 2.
        when(settingEmpty("UPDATE_20030912"),
             {script("BG20030912.sql"), message("Actualizacion del 12/09/2003 Finalizada..."),
              aseguraClave("UPDATE_20030912")}),
        // One-off update 3: the column is its own marker.
        when(columnMissing("mv_agenda", "FechaAlarma"),
             {column("MV_Agenda", "FechaAlarma", "DateTime"), script("BG20040117.sql"),
              message("Actualizacion del 17/01/2004 Finalizada...")}),
        // One-off update 4.
        when(
            columnMissing("V_TA_BANCOS", "Transmision"),
            {askYes(
                "El sistema debe actualizar la base de datos correspondiente a los cambios del mes de mayo "
                "del "
                "2004, este proceso puede demorar varios minutos, se recomiendo que la base de datos no este "
                "en uso...\r\n-Desea continuar...",
                {column("TA_ESTADOS", "Transmision", "int", 0),
                 column("V_TA_BANCOS", "Transmision", "int", 0),
                 column("V_TA_PERCEPCION", "Transmision", "int", 0),
                 column("TA_TIPODOCUMENTO", "Transmision", "int", 0),
                 column("TA_PAISES", "Transmision", "int", 0),
                 column("V_TA_CATEGORIA", "Transmision", "int", 0),
                 column("V_TA_CPRA_VTA", "Transmision", "int", 0),
                 column("V_TA_MOTIVOVTA", "Transmision", "int", 0),
                 column("V_TA_MOTIVOCPRA", "Transmision", "int", 0),
                 column("V_TA_VENDEDORES", "Transmision", "int", 0), script("TRIGGERS_trn.sql"),
                 message("Actualizacion del 08/06/2004 Finalizada...")},
                "Aviso al operador", 68)}),
        // One-off update 5.
        when(settingEmpty("UPDATE_20040701"),
             {script("BG20040701.sql"), message("Actualizacion del 01/07/2004 Finalizada..."),
              aseguraClave("UPDATE_20040701")}),
        // One-off update 6; the run writes the first key after it.
        when(settingEmpty("FECHAUPDATE"),
             {message(
                  "Es necesario actualizar la base de datos UPDATE_20040906, este proceso puede demorar unos "
                  "minutos, por favor aguarde al mensaje de finalizacion \r\nSe recomienda que los usuarios "
                  "esten fuera del sistema",
                  64, "Atencion"),
              script("BG20040906.sql"), script("BG20040906a.sql"), script("BG20040906b.sql"),
              message("Se ha ejecutado el proceso de actualizacion UPDATE_20040906")}),
    };
}

std::vector<Step> steps2004()
{
    // clang-format off
    return {
        stepMuestra("06/09/2004", "07/09/2004", {column("MV_ASIENTOS", "Conciliado", "bit", 0)}),
        stepMuestra("07/09/2004", "08/09/2004", {column("V_MA_PRECIOS", "IdUnidad", "NVARCHAR(4)"), script("BG20040907.sql"), script("TRG_MV_ASIENTOS.SQL")}),
        stepMuestra("08/09/2004", "09/09/2004", {column("V_MA_ARTICULOS", "IdFamilia", "NVARCHAR(15)")}),
        stepMuestra("09/09/2004", "10/09/2004", {column("V_MA_ARTICULOS", "UD_CPRA", "NVARCHAR(4)"), column("V_MA_ARTICULOS", "UD_STOCK", "NVARCHAR(4)"), column("V_MA_ARTICULOS", "UD_TTE", "NVARCHAR(4)"), column("V_MA_ARTICULOS", "Presentacion", "NVARCHAR(50)"), column("V_MA_ARTICULOS", "DescripAbrev", "NVARCHAR(50)"), column("V_MA_ARTICULOS", "CostoInsumos", "MONEY")}),
        stepMuestra("10/09/2004", "11/09/2004", {column("V_TA_SCRIPT", "CLAVE", "NVARCHAR(20)"), column("V_TA_SCRIPT", "GRUPO", "NVARCHAR(100)"), column("V_TA_SCRIPT", "DESCRIPCION", "NVARCHAR(255)"), script("COMPLETO.SQL")}),
        stepMuestra("11/09/2004", "15/09/2004", {script("BG20040916.SQL")}),
        stepMuestra("15/09/2004", "16/09/2004", {column("V_MA_PRECIOS", "DesdeTrigger", "INT"), column("V_MA_ARTICULOS", "DesdeTrigger", "INT"), script("TRG_V_MA_ARTICULOS.sql"), script("TRG_V_MA_PRECIOS.SQL")}),
        stepMuestra("16/09/2004", "17/09/2004", {script("TRG_V_MA_ARTICULOS.sql")}),
        stepMuestra("17/09/2004", "18/09/2004", {script("BG20040919.sql")}),
        stepMuestra("18/09/2004", "20/09/2004", {column("V_TA_INPUT_VENTAS", "DFI_IVARI", "NVARCHAR(15)"), column("V_TA_INPUT_COMPRAS", "CFI_IVARI", "NVARCHAR(15)"), script("STORES.sql")}),
        stepMuestra("20/09/2004", "21/09/2004", {column("V_TA_INTERFACES", "SQLAvanzado", "NTEXT")}),
        stepMuestra("21/09/2004", "22/09/2004"),
        stepMuestra("22/09/2004", "23/09/2004", {script("TRG_V_TA_Categoria.SQL")}),
        stepMuestra("23/09/2004", "24/09/2004", {column("V_MA_PRECIOS", "DesdeTrigger", "INT"), column("V_MA_ARTICULOS", "DesdeTrigger", "INT"), script("TRG_V_MA_ARTICULOS.sql"), script("TRG_V_MA_PRECIOS.SQL"), script("TRG_V_TA_Categoria.SQL"), script("TRG_V_MV_STOCK.SQL")}),
        stepMuestra("24/09/2004", "25/09/2004", {column("V_TA_SCRIPT", "Marca", "NVarChar(15)")}),
        stepMuestra("25/09/2004", "27/09/2004", {script("BG20040927.sql"), script("TRG_MV_APLICACION.sql")}),
        stepMuestra("27/09/2004", "30/09/2004", {script("MV_INVENTARIOS.sql")}),
        stepMuestra("30/09/2004", "31/09/2004", {script("trg_v_ta_politicaprecios.sql")}),
        stepMuestra("31/09/2004", "01/10/2004", {column("v_ma_articulos", "CodigoBarraDun", "nvarchar(25)"), column("v_ma_articulos", "Perecedero", "bit", 0), column("v_ma_articulos", "Pesable", "bit", 0), sql("UPDATE V_MA_ARTICULOS SET PERECEDERO = 0 WHERE PERECEDERO IS NULL"), sql("UPDATE V_MA_ARTICULOS SET PESABLE = 0 WHERE PESABLE IS NULL"), column("ma_cuentasadic", "Clave", "nvarchar(15)"), column("ma_cuentasadic", "IdVendedor1", "nvarchar(4)"), column("ma_cuentasadic", "IdVendedor2", "nvarchar(4)"), column("ma_cuentasadic", "IdVendedor3", "nvarchar(4)"), column("ma_cuentasadic", "IdVendedor4", "nvarchar(4)"), column("ma_cuentasadic", "IdVendedor5", "nvarchar(4)"), column("ma_cuentasadic", "Limite_Credito1", "money"), column("ma_cuentasadic", "Limite_Credito2", "money"), column("ma_cuentasadic", "Limite_Credito3", "money"), column("ma_cuentasadic", "Limite_Credito4", "money"), column("ma_cuentasadic", "Limite_Credito5", "money"), column("ma_cuentasadic", "DatosPago", "nvarchar(150)"), column("v_ta_vendedores", "IdLista", "nvarchar(4)"), script("BG20040930VtClientes.sql")}),
        stepMuestra("01/10/2004", "02/10/2004", {script("MV_CONCILIACION.sql"), script("MV_CONCILIACION_AUX.sql")}),
        stepMuestra("02/10/2004", "03/10/2004", {script("BG20040931D.sql")}),
        stepMuestra("03/10/2004", "04/10/2004", {column("C_MV_CPTE", "CCOSTO", "NVARCHAR(4)")}),
        stepMuestra("04/10/2004", "05/10/2004", {script("BG20041003.Sql"), script("BG20041003a.Sql"), column("SOLICITUDCPRADET", "USUARIO", "NVARCHAR(50)"), column("SOLICITUDCPRADET", "SCOT", "NVARCHAR(13)")}),
        stepMuestra("05/10/2004", "06/10/2004", {column("V_TA_SCRIPT", "CLAVE", "NVARCHAR(20)"), column("V_TA_SCRIPT", "GRUPO", "NVARCHAR(100)"), column("V_TA_SCRIPT", "DESCRIPCION", "NVARCHAR(255)"), script("COMPLETO.SQL")}),
        stepMuestra("06/10/2004", "07/10/2004", {column("MV_INVENTARIOS", "UBICACION", "NVARCHAR(255)")}),
        stepMuestra("07/10/2004", "08/10/2004", {script("BG20041003.Sql"), script("BG20041003a.Sql"), column("SOLICITUDCPRADET", "USUARIO", "NVARCHAR(50)"), column("SOLICITUDCPRADET", "SCOT", "NVARCHAR(13)")}),
        stepMuestra("08/10/2004", "09/10/2004", {column("V_MA_PRECIOS", "FhOfertaDesde", "DATETIME"), column("V_MA_PRECIOS", "FhOfertaHasta", "DATETIME"), column("V_MA_PRECIOS", "CantidadDesde", "Float"), script("BG20041003b.sql")}),
        step("09/10/2004", "10/10/2004"),
        step("10/10/2004", "11/10/2004"),
        stepMuestra("11/10/2004", "12/10/2004", {column("V_MA_PRECIOS", "FhOfertaDesde", "DATETIME"), column("V_MA_PRECIOS", "FhOfertaHasta", "DATETIME"), column("V_MA_PRECIOS", "CantidadDesde", "Float"), script("BG20041003b.sql"), script("BG20041007.sql")}),
        step("12/10/2004", "13/10/2004", at12_10_2004()),
        step("13/10/2004", "14/10/2004", at13_10_2004()),
        stepMuestra("14/10/2004", "15/10/2004", {script("BG20041012.sql")}),
        step("15/10/2004", "16/10/2004", at15_10_2004()),
        step("16/10/2004", "17/10/2004", {script("trg_v_mv_stock.sql")}),
        step("17/10/2004", "18/10/2004", {script("TRG_V_TA_POLITICAPRECIOS.SQL")}),
        stepMuestra("18/10/2004", "28/10/2004", {column("V_TA_TAREAS", "HabilitarPara", "nvarchar(4)")}),
        stepMuestra("28/10/2004", "29/10/2004", {column("TA_COMPROBANTES", "Transmision", "int", 0), column("V_TA_Cpte", "Transmision", "int", 0), column("TA_COMPROBANTES", "Recepcion", "int", 0), column("V_TA_Cpte", "Recepcion", "int", 0), script("TRG_MV_ASIENTOS.SQL")}),
        stepMuestra("29/10/2004", "30/10/2004", {script("TRG_V_TA_CATEGORIA.SQL")}),
        stepMuestra("30/10/2004", "31/10/2004", {column("TA_CONFIGURACION", "Transmision", "int", 0), column("MV_EJERCICIOS", "Transmision", "int", 0), column("TA_CONFIGURACION", "Recepcion", "int", 0), column("MV_EJERCICIOS", "Recepcion", "int", 0), column("MV_TRANSMISIONES", "DbOrigen", "Nvarchar(150)")}),
        stepMuestra("31/10/2004", "03/11/2004", {script("VT_TitCopiadores.SQL")}),
        stepMuestra("03/11/2004", "04/11/2004", {script("VE_SALDOSCTAFH.SQL")}),
        stepMuestra("04/11/2004", "05/11/2004"),
        stepMuestra("05/11/2004", "10/11/2004", {script("BG20041109.sql"), script("BG20041109A.sql"), script("BG20041109b.sql")}),
        stepMuestra("10/11/2004", "11/11/2004", {script("VT_CLIENTES.SQL")}),
        stepMuestra("11/11/2004", "12/11/2004", {script("VT_V_MV_CPTEINSUMOS_CONS.SQL")}),
        stepMuestra("12/11/2004", "15/11/2004", {column("MV_ASIENTOS", "UNEGOCIO", "Nvarchar(4)"), column("MV_ASIENTOS", "COD_DESTINO", "Nvarchar(4)"), column("MV_ASIENTOSCCOSTO", "UNEGOCIO", "Nvarchar(4)"), column("MV_ASIENTOSCCOSTO", "Transmision", "int", 0), column("MV_ASIENTOSCCOSTO", "Recepcion", "int", 0), script("TRG_MV_ASIENTOS.SQL")}),
        stepMuestra("15/11/2004", "16/11/2004", {column("V_MV_CPTEACCIONES", "Transmision", "int", 0), column("V_MV_CPTEACCIONES", "Recepcion", "int", 0), column("V_MV_CPTEACCIONES", "Periodo", "NVARCHAR(6)", 0), column("V_MV_CPTEACCIONES", "Tipo_Reg", "NVARCHAR(4)", 0), column("V_MV_CPTEACCIONES", "Fecha", "DATETIME", 0), column("V_MV_CPTEACCIONES", "Mes_Operativo", "TINYINT", 0), column("V_MV_CPTEACCIONES", "NUMEROASIENTO", "INT", 0), column("TA_CCOSTO", "Transmision", "int", 0), column("TA_CCOSTO", "Recepcion", "int", 0), script("TRG_MV_ASIENTOS.SQL")}),
        stepMuestra("16/11/2004", "18/11/2004", {script("TRG_V_TA_CPTE.SQL")}),
        stepMuestra("18/11/2004", "19/11/2004", {column("V_TA_Cpte", "M_ULTIMO_NRO", "INT", 0), column("V_TA_Cpte", "M_NRO_DESDE", "INT", 0), column("V_TA_Cpte", "M_NRO_HASTA", "INT", 0), column("V_TA_Cpte", "M_SUC_DEFAULT", "INT", 0), column("V_TA_Cpte", "VenceM", "DATETIME", 0), column("V_TA_Cpte", "ObservacionesM", "NVARCHAR(100)", 0), column("TA_COMPROBANTES", "M_ULTIMO_NRO", "INT", 0), column("TA_COMPROBANTES", "M_NRO_DESDE", "INT", 0), column("TA_COMPROBANTES", "M_NRO_HASTA", "INT", 0), column("TA_COMPROBANTES", "M_SUC_DEFAULT", "INT", 0), column("TA_COMPROBANTES", "VenceM", "DATETIME", 0), column("TA_COMPROBANTES", "ObservacionesM", "NVARCHAR(100)", 0)}),
        stepMuestra("19/11/2004", "21/11/2004", {column("TA_COMPROBANTES", "R_ULTIMO_NRO", "INT", 0), column("TA_COMPROBANTES", "R_NRO_DESDE", "INT", 0), column("TA_COMPROBANTES", "R_NRO_HASTA", "INT", 0), column("TA_COMPROBANTES", "R_SUC_DEFAULT", "INT", 0), column("TA_COMPROBANTES", "VenceR", "DATETIME", 0), column("TA_COMPROBANTES", "ObservacionesR", "NVARCHAR(100)", 0), script("TRG_V_TA_CPTE.SQL")}),
        stepMuestra("21/11/2004", "22/11/2004", at21_11_2004()),
        step("22/11/2004", "23/11/2004", {script("TRG_V_TA_CPTE.SQL")}),
        stepMuestra("23/11/2004", "24/11/2004", {column("MV_ASIENTOS", "NroLiqUNeg", "Int"), script("V_MV_LIQUNEG.SQL")}),
        step("24/11/2004", "25/11/2004", {script("BG20040931D.sql"), script("TRG_V_TA_CPTE.SQL"), sql("DELETE TA_MENU WHERE MENU = 'KEST' and CLAVE = 'D9589'"), menuD9589()}),
        step("25/11/2004", "26/11/2004", {script("BG20040931D.sql"), script("TRG_V_TA_CPTE.SQL"), script("BG20041125.sql"), sql("DELETE TA_MENU WHERE MENU = 'KEST' and CLAVE = 'D9589'"), menuD9589()}),
        stepMuestra("26/11/2004", "27/11/2004", {column("MV_APLICACION", "Transmision", "int", 0), column("MV_APLICACION", "Recepcion", "int", 0), column("MV_APLICACION", "UNegocio", "NVARCHAR(4)"), script("TRG_MV_APLICACION.sql"), script("TRG_MV_ASIENTOS.sql")}),
        stepMuestra({"27/11/2004", "29/11/2004"}, "01/12/2004", {column("V_MA_PRECIOS", "GRUPO", "NVARCHAR(10)")}),
        stepMuestra("01/12/2004", "02/12/2004", {column("V_MV_CPTETAREAS", "FechaEstInicio", "datetime"), column("V_MV_CPTETAREAS", "FechaEstFin", "datetime"), column("V_MV_CPTETAREAS", "FechaRealInicio", "datetime"), column("V_MV_CPTETAREAS", "FechaRealFin", "datetime"), column("V_MV_CPTETAREAS", "IdTecnico", "nvarchar(4)")}),
        stepMuestra("02/12/2004", "03/12/2004", {script("cptedefault.sql"), script("BG20041208.sql")}),
        stepMuestra("03/12/2004", "04/12/2004", {script("BG20041210A.sql"), script("BG20041210B.sql")}),
        stepMuestra("04/12/2004", "05/12/2004", {column("V_MA_ARTICULOS", "PRECIO6", "MONEY", 0), column("V_MA_ARTICULOS", "PRECIO7", "MONEY", 0), column("V_MA_ARTICULOS", "UTILIDAD", "FLOAT", 0), column("V_MA_PRECIOS", "PRECIO6", "MONEY", 0), column("V_MA_PRECIOS", "PRECIO7", "MONEY", 0), column("V_MA_PRECIOS", "UTILIDAD", "FLOAT", 0), column("V_TA_POLITICAPRECIOS", "CLASE6", "MONEY", 0), column("V_TA_POLITICAPRECIOS", "CLASE7", "MONEY", 0), column("V_TA_POLITICAPRECIOS", "FCLASE6", "NVARCHAR(100)"), column("V_TA_POLITICAPRECIOS", "FCLASE7", "NVARCHAR(100)"), sql("UPDATE V_TA_POLITICAPRECIOS SET CLASE6 = 0, CLASE7 = 0")}),
        step("05/12/2004", "06/12/2004", {script("BG20041215.sql"), script("BG20041215A.sql"), script("BG20041215B.sql")}),
        stepMuestra("06/12/2004", "15/12/2004", {column("MA_CUENTASADIC", "RETIVA_NROINS", "NVARCHAR(15)"), column("MA_CUENTASADIC", "RETIBR_NROINS", "NVARCHAR(15)"), column("MA_CUENTASADIC", "RETGAN_NROINS", "NVARCHAR(15)"), triggersOff("MV_ASIENTOS", {sql("UPDATE MV_ASIENTOS Set LIVA_TIPO = Null WHERE TC = 'NCFP' OR  TC = 'NCCP'")}), column("V_MV_PRECIOSHIS", "PRECIO6", "MONEY", 0), column("V_MV_PRECIOSHIS", "PRECIO7", "MONEY", 0), column("V_MA_ARTICULOS", "CUENTACONTABLEC", "NVARCHAR(15)"), column("V_MA_ARTICULOS", "CUENTACONTABLE", "NVARCHAR(15)"), column("V_MA_ARTICULOS", "OBSERVACIONES", "NVARCHAR(250)"), column("V_MA_ARTICULOS", "USUARIO", "NVARCHAR(50)"), column("V_MA_ARTICULOS", "ActualizaCosto", "Bit", 0), column("V_MA_ARTICULOS", "CODIGOBARRA1", "NVARCHAR(25)"), column("V_MA_ARTICULOS", "CODIGOBARRA2", "NVARCHAR(25)"), column("V_MA_ARTICULOS", "CODIGOBARRA3", "NVARCHAR(25)"), column("V_MA_ARTICULOS", "CODIGOBARRA4", "NVARCHAR(25)"), column("V_MA_ARTICULOS", "UMCB1", "NVARCHAR(4)"), column("V_MA_ARTICULOS", "UMCB2", "NVARCHAR(4)"), column("V_MA_ARTICULOS", "UMCB3", "NVARCHAR(4)"), column("V_MA_ARTICULOS", "UMCB4", "NVARCHAR(4)"), column("V_MA_PRECIOS", "FCLASE6", "NVARCHAR(100)"), column("V_MA_PRECIOS", "FCLASE7", "NVARCHAR(100)"), script("TRG_V_MA_ARTICULOS.SQL"), script("TRG_V_MA_PRECIOS.SQL"), script("STORES.SQL"), script("TA_CONFIG_FORM.SQL")}),
        stepMuestra("15/12/2004", "16/12/2004", {column("V_MV_PRECIOSHIS", "PRECIO8", "MONEY", 0), column("V_MA_ARTICULOS", "PRECIO8", "MONEY"), column("V_MA_PRECIOS", "PRECIO8", "MONEY"), column("V_MA_PRECIOS", "FCLASE8", "NVARCHAR(100)"), column("V_TA_POLITICAPRECIOS", "CLASE8", "MONEY"), sql("UPDATE V_TA_POLITICAPRECIOS SET CLASE8 = 0"), column("V_TA_POLITICAPRECIOS", "FCLASE8", "NVARCHAR(100)"), script("TRG_V_MA_ARTICULOS.SQL"), script("TRG_V_MA_PRECIOS.SQL"), script("STORES.SQL")}),
        stepMuestra("16/12/2004", "17/12/2004", {column("V_MA_ARTICULOS", "KILOS", "FLOAT", 0), column("V_MA_ARTICULOS", "M3", "FLOAT", 0), column("V_MA_ARTICULOS", "SuspendidoV", "bit", 0), column("V_MA_ARTICULOS", "SuspendidoC", "bit", 0), script("TA_CONFIG_FORM.SQL")}),
        stepMuestra("17/12/2004", "20/12/2004", {script("STORES.SQL"), script("TRG_V_MA_ARTICULOS.SQL"), script("TRG_V_MA_PRECIOS.SQL")}),
        stepMuestra("20/12/2004", "21/12/2004", {column("V_MA_PRECIOS", "ModificaPrecios", "NVARCHAR(25)")}),
        stepMuestra("21/12/2004", "24/12/2004", {script("TRG_V_MA_ARTICULOS.SQL"), script("TRG_V_MA_PRECIOS.SQL")}),
        stepMuestra("24/12/2004", "27/12/2004", {column("TA_USUARIOS", "EsGrupo", "BIT", 0), column("TA_USUARIOS", "Grupo", "NVARCHAR(50)"), column("TA_USUARIOS", "UNegocio", "NVARCHAR(4)"), column("TA_USUARIOS", "CajasInd", "BIT", 0), column("TA_USUARIOS", "UNegocioInd", "BIT", 0)}),
        stepMuestra("27/12/2004", "28/12/2004", {column("P_MA_EMPRESAS", "IdProvincia", "nvarchar(4)"), script("MA_CUENTAS_USUARIOS.SQL"), script("V_TA_UNIDADNEGOCIO.SQL"), runScript("V_TA_UNIDADNEGOCIO.SQL"), script("V_TA_FAMILIAS_USUARIOS.sql"), script("BG20050105.SQL")}),
        stepMuestra("28/12/2004", "29/12/2004", {column("V_MA_Articulos", "Dto1", "Float", "0"), column("V_MA_Articulos", "Dto2", "Float", "0"), column("V_MA_Articulos", "Dto3", "Float", "0"), column("V_MA_Articulos", "Dto4", "Float", "0"), column("V_MA_Articulos", "Dto5", "Float", "0"), column("V_MA_Articulos", "Rec1", "Float", "0"), column("V_MA_Articulos", "Rec2", "Float", "0"), column("V_MA_Articulos", "Rec3", "Float", "0"), column("V_TA_PERCEPCION", "Transmision", "int", 0), column("V_TA_PERCEPCION", "Recepcion", "int", 0)}),
        stepMuestra("29/12/2004", "01/01/2005", at29_12_2004()),
        step("01/01/2005", "12/01/2005"),
        stepMuestra("12/01/2005", "13/01/2005", {script("TRG_V_MA_ARTICULOS.SQL"), script("TRG_V_MA_PRECIOS.SQL")}),
        stepMuestra("13/01/2005", "14/01/2005", {script("TRG_V_MA_ARTICULOS.SQL"), script("TRG_V_MA_PRECIOS.SQL")}),
        stepMuestra("14/01/2005", "17/01/2005", {column("V_TA_SCRIPT", "AlMenu", "BIT"), column("V_TA_SCRIPT", "Tabla", "NVARCHAR(100)"), script("V_TA_SCRIPT_CFG.SQL")}),
        stepMuestra("17/01/2005", "20/01/2005", {script("V_MA_PRECIOS_BORRADOR.SQL"), script("TRG_V_MA_PRECIOS.SQL"), script("TRG_V_MA_ARTICULOS.SQL")}),
        stepMuestra("20/01/2005", "21/01/2005", {column("MA_CUENTASADIC", "WEB", "NVARCHAR(250)"), script("V_TA_DEPOSITO_MM.SQL")}),
        stepMuestra("21/01/2005", "25/01/2005", {column("C_MV_CPTE", "IdDeposito", "NVARCHAR(4)"), column("C_MV_CPTE", "Bloqueado", "BIT", 0), sql("Update C_mv_cpte set Bloqueado = 0 ")}),
        step("25/01/2005", "26/01/2005"),
        stepMuestra("26/01/2005", "27/01/2005", {column("C_MV_CPTE", "Cerrada", "BIT", 0), sql("Update C_mv_cpte set Cerrada = 0 ")}),
        stepMuestra("27/01/2005", "28/01/2005", {script("TRG_MV_APLICACION.sql")}),
        stepMuestra("28/01/2005", "29/01/2005", {script("ChoferYVehiculo.sql"), column("V_MV_Reparto", "Precinto", "nVarchar(250)"), column("MA_CUENTASSUC", "Clave", "nvarchar(15)"), column("MA_CUENTASSUC", "IdVendedor1", "nvarchar(4)"), column("MA_CUENTASSUC", "IdVendedor2", "nvarchar(4)"), column("MA_CUENTASSUC", "IdVendedor3", "nvarchar(4)"), column("MA_CUENTASSUC", "IdVendedor4", "nvarchar(4)"), column("MA_CUENTASSUC", "IdVendedor5", "nvarchar(4)"), column("MA_CUENTASSUC", "Limite_Credito1", "money"), column("MA_CUENTASSUC", "Limite_Credito2", "money"), column("MA_CUENTASSUC", "Limite_Credito3", "money"), column("MA_CUENTASSUC", "Limite_Credito4", "money"), column("MA_CUENTASSUC", "Limite_Credito5", "money"), column("MA_CUENTASSUC", "DatosPago", "nvarchar(150)"), column("MA_CUENTASSUC", "WEB", "NVARCHAR(250)"), column("MA_CUENTASADIC", "FCC_Sin_OC", "BIT", 0), column("MA_CUENTASSUC", "FCC_Sin_OC", "BIT", 0)}),
        stepMuestra("29/01/2005", "30/01/2005", {column("C_MV_CPTE", "SucursalCuenta", "INT", 0), column("C_MV_CPTE", "IdDeposito", "NVARCHAR(4)"), column("C_MV_CPTE", "Bloqueado", "BIT", 0)}),
        stepMuestra("30/01/2005", "31/01/2005", {script("TRG_MV_ASIENTOS.sql"), script("STORES.sql")}),
        stepMuestra("31/01/2005", "01/02/2005", {column("MV_APLICACION", "IDCOMPLEMENTO_ORIGEN", "INT", 0), column("V_MV_CPTE", "CHOFER", "NVARCHAR(4)"), column("TA_USUARIOS", "MENUIND", "BIT", 0), script("MV_VIAJES.sql")}),
        stepMuestra("01/02/2005", "02/02/2005", at01_02_2005()),
        stepMuestra("02/02/2005", "03/02/2005", {column("TA_USUARIOS", "MENUIND", "BIT", 0), column("C_MV_CPTE", "FECHA_A_VENCER", "DATETIME"), script("ADDFIELD_V_TA_CTROL_CHEQUERAS.sql")}),
        stepMuestra("03/02/2005", "04/02/2005", at03_02_2005()),
        stepMuestra("04/02/2005", "08/02/2005"),
        stepMuestra("08/02/2005", "09/02/2005", {column("V_TA_MOTIVOSTOCK", "CuentaContable", "nVarchar(15)")}),
        stepMuestra("09/02/2005", "10/02/2005", {column("V_MA_PRECIOS_BORRADOR", "DTO1", "FLOAT"), column("V_MA_PRECIOS_BORRADOR", "DTO2", "FLOAT"), column("V_MA_PRECIOS_BORRADOR", "DTO3", "FLOAT"), column("V_MA_PRECIOS_BORRADOR", "DTO4", "FLOAT"), column("V_MA_PRECIOS_BORRADOR", "DTO5", "FLOAT"), column("V_MA_PRECIOS_BORRADOR", "REC1", "FLOAT"), column("V_MA_PRECIOS_BORRADOR", "REC2", "FLOAT"), column("V_MA_PRECIOS_BORRADOR", "REC3", "FLOAT")}),
        stepMuestra("10/02/2005", "11/02/2005", {column("V_MA_PRECIOS_BORRADOR", "TASAIVA", "FLOAT"), column("V_MA_PRECIOS_BORRADOR", "IMPUESTOS", "MONEY"), script("MA_POSIC.sql")}),
        stepMuestra("11/02/2005", "12/02/2005"),
        stepMuestra("12/02/2005", "13/02/2005", {script("TRG_V_MV_STOCK.sql")}),
        stepMuestra("13/02/2005", "14/02/2005", {convertUsers()}),
        stepMuestra("14/02/2005", "15/02/2005", {script("posiciones.sql")}),
        stepMuestra("15/02/2005", "16/02/2005", {column("MA_POSICIONES", "posX", "FLOAT"), column("MA_POSICIONES", "posY", "FLOAT"), column("MA_POSICIONES", "WIDTH", "FLOAT"), column("MA_POSICIONES", "HEIGHT", "FLOAT"), column("MA_POSICIONES", "COLOR", "NVARCHAR(10)"), column("TMP_POSICIONES_Asistente", "posX", "FLOAT"), column("TMP_POSICIONES_Asistente", "posY", "FLOAT"), column("TMP_POSICIONES_Asistente", "WIDTH", "FLOAT"), column("TMP_POSICIONES_Asistente", "HEIGHT", "FLOAT"), column("TMP_POSICIONES_Asistente", "COLOR", "NVARCHAR(10)"), column("V_TA_DEPOSITO", "posX", "FLOAT"), column("V_TA_DEPOSITO", "posY", "FLOAT"), column("V_TA_DEPOSITO", "WIDTH", "FLOAT"), column("V_TA_DEPOSITO", "HEIGHT", "FLOAT"), column("V_TA_DEPOSITO", "COLOR", "NVARCHAR(10)")}),
        step("16/02/2005", "17/02/2005"),
        stepMuestra("17/02/2005", "18/02/2005", {column("MA_POSICIONES", "IMAGEN", "NVARCHAR(255)"), column("TMP_POSICIONES_Asistente", "IMAGEN", "NVARCHAR(255)"), column("V_TA_DEPOSITO", "IMAGEN", "NVARCHAR(255)"), script("MA_posiciones_Notas.sql"), script("BQ_TMP_POSICIONES_ASISTENTE.sql")}),
        stepMuestra("18/02/2005", "19/02/2005", at18_02_2005()),
        stepMuestra("19/02/2005", "20/02/2005", {column("V_MV_CPTEINSUMOS", "SUSTITUTO_DE", "NVARCHAR(25)"), script("TRG_V_MV_CPTE.sql"), script("TRG_C_MV_CPTE.sql")}),
        stepMuestra("20/02/2005", "24/02/2005", {column("C_MV_CPTEINSUMOS", "PorcDto", "FLOAT"), column("C_MV_CPTEINSUMOS", "ImporteDto", "MONEY"), column("C_MV_CPTEINSUMOS", "AlicIva", "MONEY"), column("C_MV_CPTEINSUMOS", "AlicIvaRec", "MONEY"), column("V_MV_CPTEINSUMOS", "AlicIvaRec", "MONEY")}),
        stepMuestra("24/02/2005", "25/02/2005", at24_02_2005()),
        stepMuestra("25/02/2005", "26/02/2005", {script("AC_SALDOSLAYOUT.SQL"), script("AC_SALDOSDIARIO.SQL"), script("AC_SALDOS.SQL")}),
        stepMuestra("26/02/2005", "27/02/2005", {column("V_TA_DEPOSITO", "UnidadNegocio", "NvarChar(4)"), script("TRG_TA_USUARIOS.SQL"), script("BG20050225_SS.SQL"), script("VE_SALDOSCTAFHACUM.SQL"), script("VE_SALDOSCTAFHACUMCC.SQL"), script("VE_SALDOSCTAFH.SQL"), script("BG20050225_SS_CLIPRO.SQL")}),
        stepMuestra("27/02/2005", "28/02/2005", {column("C_MV_CPTEINSUMOS", "Desc1", "Money"), column("C_MV_CPTEINSUMOS", "Desc2", "Money"), column("C_MV_CPTEINSUMOS", "Desc3", "Money"), column("C_MV_CPTEINSUMOS", "Desc4", "Money"), column("C_MV_CPTEINSUMOS", "Desc5", "Money"), column("C_MV_CPTEINSUMOS", "Rec1", "Money"), column("C_MV_CPTEINSUMOS", "Rec2", "Money"), column("C_MV_CPTEINSUMOS", "Rec3", "Money"), script("TRG_V_MV_STOCK.SQL"), script("SS_V_TA_CAJAS.SQL"), script("SS_AC_CUENTASDIARIO.SQL"), script("SS_AC_CUENTASDIARIO_CCOSTO.SQL"), script("SS_V_MA_PRECIOS.SQL"), script("SS_V_MA_PRECIOS_BORRADOR.SQL"), script("SS_VT_MA_PRECIOS_ARTICULOS.SQL"), column("V_TA_CAJAS", "UNIDADNEGOCIO", "NVARCHAR(4)"), column("TA_USUARIOS", "AdminCentral", "bit"), script("TRG_MV_ASIENTOS.SQL")}),
        stepMuestra("28/02/2005", "02/03/2005", {script("TRG_MV_ASIENTOS.SQL")}),
    };
    // clang-format on
}

} // namespace catalogues
