/*
 * Makes sure a fixed set of database columns exists by walking one static, ordered plan. Column
 * entries go to the database layer's VerCampoDB check, one SQL statement is sent as is, SQL script
 * files go to a runner the caller supplies, and marks send a section label to the progress
 * display. Small factory helpers fill the PlanItem records, the plan is built once, and
 * AseguraCampos reads it top to bottom using the session's database handle. Only script results
 * shape the return value: an aborted script stops the walk at once, while a failed one is
 * remembered and the walk goes on. Column, statement and mark steps never change the result.
 */
#include "verify/AseguraCampos.h"

#include "dbaccess/DB_Dll.h"
#include "platform/Paths.h"
#include "runtime/Session.h"
#include "sqltools/Progress.h"

namespace verify {

namespace {

// Names the nullable argument of campo so each plan row reads as a word instead of a bare true.
constexpr bool Nulos = true;
// Used only on rows that also carry a real default. These are Bit flags with numero(0), plus
// V_MA_Precios.TipoLista with texto("'V'"), so none of these rows pairs NOT NULL with the empty
// ninguno value.
constexpr bool NoNulos = false;

// A default-constructed, invalid QVariant passed as defaultValue on rows that give no default. It
// differs from numero(0), an int, and from texto("Null"), a four-character string. The plan uses
// all three, and the value is handed to VerCampoDB exactly as chosen.
const QVariant ninguno;

// Wraps an int so a plan row can give a numeric default, such as numero(0) for most money and flag
// columns or numero(1) for Aux_Mayores.Cotizacion and the TA_USUARIOS V_ permission bits.
QVariant numero(int n)
{
    // The QVariant holds type int, not a string, so VerCampoDB receives the number itself rather
    // than its text.
    return QVariant(n);
}

// Gives a textual default that is kept exactly as written, including quotes and spaces.
QVariant texto(const char* t)
{
    // Decodes the literal as UTF-8 with nothing trimmed. texto("   1") stays four characters,
    // three spaces then 1, which fits the NVARCHAR(4) of TA_USUARIOS.IDCAJA. texto("'V'") keeps
    // both quote marks, so it is three characters long.
    return QVariant(QString::fromUtf8(t));
}

// Builds the one kind of item that describes a column. The table, column and type strings are
// copied verbatim, so the case of a name such as "V_MA_Articulos" versus "V_MA_ARTICULOS", or the
// trailing space in "Float (53) ", reaches VerCampoDB unchanged.
PlanItem campo(const char* table, const char* column, const char* type, bool nullable, const QVariant& def)
{
    // Starts from a default-constructed PlanItem; the text field is never set here, so Column
    // items carry whatever PlanItem gives it by default.
    PlanItem item;
    // The kind is what AseguraCampos switches on; it decides which of the four branches reads this
    // item.
    item.kind = PlanItem::Column;
    item.table = QString::fromUtf8(table);
    item.column = QString::fromUtf8(column);
    item.type = QString::fromUtf8(type);
    // Stored straight from Nulos or NoNulos; AseguraCampos forwards it unchanged.
    item.nullable = nullable;
    // Copied from whichever of ninguno, numero or texto the row picked, keeping that QVariant's
    // type.
    item.defaultValue = def;
    return item;
}

// Shared builder for every non-column kind. Only kind and text are filled, and table, column,
// type, nullable and defaultValue keep PlanItem's defaults, so AseguraCampos reads just text for
// these kinds.
PlanItem conTexto(PlanItem::Kind kind, const char* text)
{
    PlanItem item;
    item.kind = kind;
    // Holds different things by kind: the full SQL for Statement, a bare file name for Script, and
    // a display label for Mark.
    item.text = QString::fromUtf8(text);
    return item;
}

// The SQL is stored whole and later sent in one EjecutaConsultaSQL call, with no parameters or
// splitting.
PlanItem sentencia(const char* sql)
{
    return conTexto(PlanItem::Statement, sql);
}

// Takes only a file name. AseguraCampos joins it to the session's program folder and looks it up
// ignoring case, so "TA_CONFIG_IMP_CPTE.SQL" may match a file stored in another case.
PlanItem script(const char* file)
{
    return conTexto(PlanItem::Script, file);
}

// A label with no database effect; it only names the section of plan rows that follow it.
PlanItem marca(const char* label)
{
    return conTexto(PlanItem::Mark, label);
}

// Two blanks before the second TC, as the statement has always been sent.
constexpr const char* kActualizaLivaTipo =
    "UPDATE MV_ASIENTOS Set LIVA_TIPO = Null WHERE TC = 'NCFP' OR  TC = 'NCCP'";

std::vector<PlanItem> buildPlan()
{
    // Column rows are mixed with one Statement, three Script rows and a run of Mark rows. Each
    // non-column row runs exactly where it sits. For example, the LIVA_TIPO update runs after the
    // MA_CUENTASADIC retention columns and before the V_MV_PRECIOSHIS prices, and
    // V_TA_UNIDADNEGOCIO.SQL runs before V_MA_PRECIOS.IdUnidad is checked. A mark labels the rows
    // up to the next mark, so the last section, "CAMPOS: MV_ASIENTOS", also covers the later
    // V_MV_CPTE, TA_USUARIOS and other rows.
    return {
        campo("MV_APLICACION", "Transmision", "int", Nulos, numero(0)),
        campo("MV_APLICACION", "Recepcion", "int", Nulos, numero(0)),
        campo("MV_APLICACION", "UNegocio", "NVARCHAR(4)", Nulos, ninguno),
        campo("V_MA_PRECIOS", "GRUPO", "NVARCHAR(10)", Nulos, ninguno),
        campo("V_MV_CPTETAREAS", "FechaEstInicio", "datetime", Nulos, ninguno),
        campo("V_MV_CPTETAREAS", "FechaEstFin", "datetime", Nulos, ninguno),
        campo("V_MV_CPTETAREAS", "FechaRealInicio", "datetime", Nulos, ninguno),
        campo("V_MV_CPTETAREAS", "FechaRealFin", "datetime", Nulos, ninguno),
        campo("V_MV_CPTETAREAS", "IdTecnico", "nvarchar(4)", Nulos, ninguno),
        campo("V_MA_ARTICULOS", "PRECIO6", "MONEY", Nulos, numero(0)),
        campo("V_MA_ARTICULOS", "PRECIO7", "MONEY", Nulos, numero(0)),
        campo("V_MA_ARTICULOS", "UTILIDAD", "FLOAT", Nulos, numero(0)),
        campo("V_MA_PRECIOS", "PRECIO6", "MONEY", Nulos, numero(0)),
        campo("V_MA_PRECIOS", "PRECIO7", "MONEY", Nulos, numero(0)),
        campo("V_MA_PRECIOS", "UTILIDAD", "FLOAT", Nulos, numero(0)),
        campo("V_TA_POLITICAPRECIOS", "CLASE6", "MONEY", Nulos, numero(0)),
        campo("V_TA_POLITICAPRECIOS", "CLASE7", "MONEY", Nulos, numero(0)),
        campo("V_TA_POLITICAPRECIOS", "FCLASE6", "NVARCHAR(100)", Nulos, ninguno),
        campo("V_TA_POLITICAPRECIOS", "FCLASE7", "NVARCHAR(100)", Nulos, ninguno),
        campo("MA_CUENTASADIC", "RETIVA_NROINS", "NVARCHAR(15)", Nulos, ninguno),
        campo("MA_CUENTASADIC", "RETIBR_NROINS", "NVARCHAR(15)", Nulos, ninguno),
        campo("MA_CUENTASADIC", "RETGAN_NROINS", "NVARCHAR(15)", Nulos, ninguno),
        sentencia(kActualizaLivaTipo),
        campo("V_MV_PRECIOSHIS", "PRECIO6", "MONEY", Nulos, numero(0)),
        campo("V_MV_PRECIOSHIS", "PRECIO7", "MONEY", Nulos, numero(0)),
        campo("V_MA_ARTICULOS", "CUENTACONTABLEC", "NVARCHAR(15)", Nulos, ninguno),
        campo("V_MA_ARTICULOS", "CUENTACONTABLE", "NVARCHAR(15)", Nulos, ninguno),
        campo("V_MA_ARTICULOS", "OBSERVACIONES", "NVARCHAR(250)", Nulos, ninguno),
        campo("V_MA_ARTICULOS", "USUARIO", "NVARCHAR(50)", Nulos, ninguno),
        campo("V_MA_ARTICULOS", "ActualizaCosto", "Bit", Nulos, numero(0)),
        campo("V_MA_ARTICULOS", "CODIGOBARRA1", "NVARCHAR(25)", Nulos, ninguno),
        campo("V_MA_ARTICULOS", "CODIGOBARRA2", "NVARCHAR(25)", Nulos, ninguno),
        campo("V_MA_ARTICULOS", "CODIGOBARRA3", "NVARCHAR(25)", Nulos, ninguno),
        campo("V_MA_ARTICULOS", "CODIGOBARRA4", "NVARCHAR(25)", Nulos, ninguno),
        campo("V_MA_ARTICULOS", "UMCB1", "NVARCHAR(4)", Nulos, ninguno),
        campo("V_MA_ARTICULOS", "UMCB2", "NVARCHAR(4)", Nulos, ninguno),
        campo("V_MA_ARTICULOS", "UMCB3", "NVARCHAR(4)", Nulos, ninguno),
        campo("V_MA_ARTICULOS", "UMCB4", "NVARCHAR(4)", Nulos, ninguno),
        campo("V_MA_PRECIOS", "FCLASE6", "NVARCHAR(100)", Nulos, ninguno),
        campo("V_MA_PRECIOS", "FCLASE7", "NVARCHAR(100)", Nulos, ninguno),
        campo("V_MV_PRECIOSHIS", "PRECIO8", "MONEY", Nulos, numero(0)),
        campo("V_MA_ARTICULOS", "PRECIO8", "MONEY", Nulos, ninguno),
        campo("V_MA_PRECIOS", "PRECIO8", "MONEY", Nulos, ninguno),
        campo("V_MA_PRECIOS", "FCLASE8", "NVARCHAR(100)", Nulos, ninguno),
        campo("V_TA_POLITICAPRECIOS", "CLASE8", "MONEY", Nulos, ninguno),
        campo("V_TA_POLITICAPRECIOS", "FCLASE8", "NVARCHAR(100)", Nulos, ninguno),
        campo("V_MA_ARTICULOS", "KILOS", "FLOAT", Nulos, numero(0)),
        campo("V_MA_ARTICULOS", "M3", "FLOAT", Nulos, numero(0)),
        campo("V_MA_ARTICULOS", "SuspendidoV", "bit", Nulos, numero(0)),
        campo("V_MA_ARTICULOS", "SuspendidoC", "bit", Nulos, numero(0)),
        campo("V_MA_PRECIOS", "ModificaPrecios", "NVARCHAR(25)", Nulos, ninguno),
        campo("TA_USUARIOS", "EsGrupo", "BIT", Nulos, numero(0)),
        campo("TA_USUARIOS", "Grupo", "NVARCHAR(50)", Nulos, ninguno),
        campo("TA_USUARIOS", "UNegocio", "NVARCHAR(4)", Nulos, ninguno),
        campo("TA_USUARIOS", "CajasInd", "BIT", Nulos, numero(0)),
        campo("TA_USUARIOS", "UNegocioInd", "BIT", Nulos, numero(0)),
        script("TA_CONFIG_IMP_CPTE.SQL"),
        campo("TA_REPORTES", "Archivo2", "NVARCHAR(255)", Nulos, ninguno),
        campo("TA_REPORTES", "Archivo3", "NVARCHAR(255)", Nulos, ninguno),
        campo("TA_REPORTES", "Archivo4", "NVARCHAR(255)", Nulos, ninguno),
        campo("V_MA_Articulos", "Dto1", "Float", Nulos, texto("0")),
        campo("V_MA_Articulos", "Dto2", "Float", Nulos, texto("0")),
        campo("V_MA_Articulos", "Dto3", "Float", Nulos, texto("0")),
        campo("V_MA_Articulos", "Dto4", "Float", Nulos, texto("0")),
        campo("V_MA_Articulos", "Dto5", "Float", Nulos, texto("0")),
        campo("V_MA_Articulos", "Rec1", "Float", Nulos, texto("0")),
        campo("V_MA_Articulos", "Rec2", "Float", Nulos, texto("0")),
        campo("V_MA_Articulos", "Rec3", "Float", Nulos, texto("0")),
        campo("V_TA_PERCEPCION", "Transmision", "int", Nulos, numero(0)),
        campo("V_TA_PERCEPCION", "Recepcion", "int", Nulos, numero(0)),
        campo("TA_USUARIOS", "UNegocio", "NVARCHAR(4)", Nulos, ninguno),
        campo("P_MA_EMPRESAS", "IdProvincia", "nvarchar(4)", Nulos, ninguno),
        script("MA_CUENTAS_USUARIOS.SQL"),
        script("V_TA_UNIDADNEGOCIO.SQL"),
        campo("V_MA_PRECIOS", "IdUnidad", "NVARCHAR(4)", Nulos, ninguno),
        campo("MV_ASIENTOS", "Conciliado", "bit", Nulos, numero(0)),
        campo("V_MA_ARTICULOS", "IdFamilia", "NVARCHAR(15)", Nulos, ninguno),
        campo("V_MA_ARTICULOS", "UD_CPRA", "NVARCHAR(4)", Nulos, ninguno),
        campo("V_MA_ARTICULOS", "UD_STOCK", "NVARCHAR(4)", Nulos, ninguno),
        campo("V_MA_ARTICULOS", "UD_TTE", "NVARCHAR(4)", Nulos, ninguno),
        campo("V_MA_ARTICULOS", "Presentacion", "NVARCHAR(50)", Nulos, ninguno),
        campo("V_MA_ARTICULOS", "DescripAbrev", "NVARCHAR(50)", Nulos, ninguno),
        campo("V_MA_ARTICULOS", "CostoInsumos", "MONEY", Nulos, ninguno),
        campo("V_MA_INSUMOSTAREAS", "DESCRIPCION", "NVARCHAR(100)", Nulos, ninguno),
        campo("C_MV_CPTEINSUMOS", "IDCAJA", "NVARCHAR(4)", Nulos, ninguno),
        campo("V_MV_CPTEINSUMOS", "IDCAJA", "NVARCHAR(4)", Nulos, ninguno),
        campo("TA_USUARIOS", "IDCAJA", "NVARCHAR(4)", Nulos, texto("   1")),
        campo("V_MV_STOCK", "IDCAJA", "NVARCHAR(4)", Nulos, ninguno),
        campo("V_MA_PRECIOS", "POLITICAPRECIOS", "NVARCHAR(4)", Nulos, ninguno),
        campo("V_MA_PRECIOS", "CUENTAPROVEEDOR", "NVARCHAR(15)", Nulos, ninguno),
        campo("V_MA_PRECIOS", "IDARTICULOPROVEEDOR", "NVARCHAR(25)", Nulos, ninguno),
        campo("V_TA_POLITICAPRECIOS", "FCOSTO", "NVARCHAR(100)", Nulos, ninguno),
        campo("V_TA_POLITICAPRECIOS", "FCLASE1", "NVARCHAR(100)", Nulos, ninguno),
        campo("V_TA_POLITICAPRECIOS", "FCLASE2", "NVARCHAR(100)", Nulos, ninguno),
        campo("V_TA_POLITICAPRECIOS", "FCLASE3", "NVARCHAR(100)", Nulos, ninguno),
        campo("V_TA_POLITICAPRECIOS", "FCLASE4", "NVARCHAR(100)", Nulos, ninguno),
        campo("V_TA_POLITICAPRECIOS", "FCLASE5", "NVARCHAR(100)", Nulos, ninguno),
        campo("V_MA_PRECIOS", "ActualizaBase", "bit", Nulos, numero(0)),
        campo("V_MA_PRECIOS", "COSTO", "MONEY", Nulos, numero(0)),
        campo("V_MV_CPTEINSUMOS", "IDUNIDADBASE", "Nvarchar(4)", Nulos, ninguno),
        campo("MV_TRANSMISIONES", "DbOrigen", "Nvarchar(150)", Nulos, ninguno),
        campo("V_MV_REPARTO", "GastoMP", "Money", Nulos, numero(0)),
        campo("V_MV_REPARTO", "CuentaMP", "NVARCHAR(15)", Nulos, ninguno),
        campo("V_MV_REPARTO", "ImpRecaudado", "money", Nulos, numero(0)),
        campo("V_TA_VENDEDORES", "Transmision", "INT", Nulos, numero(0)),
        campo("V_TA_BANCOS", "Transmision", "INT", Nulos, numero(0)),
        campo("TA_ESTADOS", "Transmision", "INT", Nulos, numero(0)),
        campo("V_TA_MOTIVOCPRA", "Transmision", "INT", Nulos, numero(0)),
        campo("V_TA_MOTIVOVTA", "Transmision", "INT", Nulos, numero(0)),
        campo("V_TA_CATEGORIA", "Transmision", "INT", Nulos, numero(0)),
        campo("V_TA_CPRA_VTA", "Transmision", "INT", Nulos, numero(0)),
        campo("TA_PAISES", "Transmision", "INT", Nulos, numero(0)),
        campo("TA_TIPODOCUMENTO", "Transmision", "INT", Nulos, numero(0)),
        campo("V_TA_PERCEPCION", "Transmision", "INT", Nulos, numero(0)),
        campo("MV_AGENDAMEMO", "Anulado", "bit", Nulos, numero(0)),
        campo("V_TA_DEPOSITO", "Capacidad", "Float", Nulos, numero(0)),
        campo("V_TA_DEPOSITO", "Unidad", "NVARCHAR(4)", Nulos, ninguno),
        campo("V_MA_MANTENIMIENTOS", "Archivos", "Ntext", Nulos, ninguno),
        campo("V_MV_CPTE", "CodigoMant", "Nvarchar(25)", Nulos, ninguno),
        campo("V_MV_CPTEINSUMOS", "TotalFinal", "Money", Nulos, numero(0)),
        campo("V_TA_TAREAS", "Segundos", "Int", Nulos, numero(0)),
        campo("V_TA_TAREAS", "ValorCosto", "Money", Nulos, numero(0)),
        campo("V_MV_STOCK", "ArtCotizacion", "Money", Nulos, ninguno),
        campo("V_MV_STOCK", "ArtMoneda", "NVarChar(4)", Nulos, ninguno),
        campo("V_TA_DEPOSITO", "Empresa", "NVARCHAR(100)", Nulos, ninguno),
        campo("V_MA_ARTICULOS", "CuentaContableC", "NVARCHAR(15)", Nulos, ninguno),
        campo("V_MA_ARTICULOS", "CuentaContable", "NVARCHAR(15)", Nulos, ninguno),
        campo("V_MV_REPARTO", "Finalizado", "DateTime", Nulos, ninguno),
        campo("V_MV_REPARTO", "Sincronizado", "DateTime", Nulos, ninguno),
        campo("S_TA_EQUIV", "ParaTodos", "Bit", Nulos, numero(0)),
        campo("V_MV_Cpte", "IdReparto", "Int", Nulos, numero(0)),
        campo("MA_CUENTASSUC", "Moneda", "NVARCHAR(4)", Nulos, ninguno),
        campo("V_MV_Cpte", "FechaEntCpte", "datetime", Nulos, ninguno),
        campo("AUX_ANEXOA", "COLUMNA12", "MONEY", Nulos, numero(0)),
        campo("AUX_ANEXOA", "COLUMNA13", "MONEY", Nulos, numero(0)),
        campo("AUX_ANEXOA", "NOMBRE", "NVARCHAR(50)", Nulos, numero(0)),
        campo("AUX_ANEXOA", "DOMICILIO", "NVARCHAR(100)", Nulos, numero(0)),
        campo("V_MV_CPTE", "IdPalm", "NVARCHAR(50)", Nulos, ninguno),
        campo("V_MA_Articulos", "ActualizaCosto", "Bit", Nulos, numero(0)),
        campo("C_MV_CpteInsumos", "CostoOld", "Money", Nulos, numero(0)),
        campo("TA_usuarios", "Administrador", "int", Nulos, numero(0)),
        campo("MV_Agenda", "FechaAlarma", "DateTime", Nulos, ninguno),
        campo("V_MA_Articulos", "Usuario", "Nvarchar(50)", Nulos, ninguno),
        campo("V_MA_Articulos", "Observaciones", "Nvarchar(250)", Nulos, ninguno),
        campo("MV_APLICACION", "TC_Print", "NVARCHAR(4)", Nulos, ninguno),
        campo("MV_APLICACION", "IdComprobante_Print", "NVARCHAR(13)", Nulos, ninguno),
        campo("V_MV_Cpte", "FechaEntrega", "datetime", Nulos, ninguno),
        campo("MA_Cuentasadic", "Clave", "NVARCHAR(15)", Nulos, ninguno),
        campo("C_MV_Cpte", "Moneda", "nvarchar(4)", Nulos, texto("Null")),
        campo("C_MV_Cpte", "Cotizacion", "money", Nulos, texto("Null")),
        campo("V_MV_CPTE", "TRANSPORTE", "NVARCHAR(15)", Nulos, ninguno),
        campo("V_MV_CPTE", "TRANSPORTE_NOMBRE", "NVARCHAR(100)", Nulos, ninguno),
        campo("V_MV_CPTE", "TRANSPORTE_DOMICILIO", "NVARCHAR(100)", Nulos, ninguno),
        campo("V_MV_CPTE", "M3", "Float", Nulos, numero(0)),
        campo("V_MV_CPTE", "KG", "Float", Nulos, numero(0)),
        campo("V_MV_CPTE", "BL", "Float", Nulos, numero(0)),
        campo("C_MV_CPTE", "M3", "Float", Nulos, numero(0)),
        campo("C_MV_CPTE", "KG", "Float", Nulos, numero(0)),
        campo("C_MV_CPTE", "BL", "Float", Nulos, numero(0)),
        campo("MA_CUENTASSUC", "CuentaPrincipal", "nvarchar(15)", Nulos, ninguno),
        campo("Aux_MV_Cpte", "COLUMNA12", "nvarchar(50)", Nulos, ninguno),
        campo("TA_TITCOPIADORES", "TC", "nvarchar(150)", Nulos, ninguno),
        campo("V_MV_CPTEINSUMOS", "ControladoPor", "nvarchar(50)", Nulos, ninguno),
        campo("V_MV_CPTEINSUMOS", "IdOrigen", "nvarchar(4)", Nulos, ninguno),
        campo("C_MV_CPTEINSUMOS", "ControladoPor", "nvarchar(50)", Nulos, ninguno),
        campo("C_MV_CPTEINSUMOS", "IdOrigen", "nvarchar(4)", Nulos, ninguno),
        campo("V_MV_CPTE", "SucursalCuenta", "INT", Nulos, numero(0)),
        campo("MV_ASIENTOS", "SucursalCuenta", "INT", Nulos, numero(0)),
        marca("Campos"),
        campo("V_MV_CPTE_OBSERV", "IdAsociado", "Int", Nulos, ninguno),
        campo("V_MA_ARTICULOS", "IdPercepcion", "nvarchar(4)", Nulos, ninguno),
        campo("MA_CUENTASADIC", "ZONA", "nvarchar(7)", Nulos, ninguno),
        campo("V_TA_RETENCIONES", "PORCENTAJE", "MONEY", Nulos, numero(0)),
        campo("V_MV_STOCK", "Transmision", "INT", Nulos, numero(0)),
        campo("V_MV_STOCK", "Recepcion", "INT", Nulos, numero(0)),
        campo("MV_ASIENTOS", "Transmision", "INT", Nulos, numero(0)),
        campo("MV_ASIENTOS", "Recepcion", "INT", Nulos, numero(0)),
        campo("MA_CUENTAS", "Transmision", "INT", Nulos, numero(0)),
        campo("MA_CUENTAS", "Recepcion", "INT", Nulos, numero(0)),
        campo("MA_CUENTASADIC", "RETIVA_NROINS", "NVARCHAR(15)", Nulos, ninguno),
        campo("MA_CUENTASADIC", "RETIBR_NROINS", "NVARCHAR(15)", Nulos, ninguno),
        campo("MA_CUENTASADIC", "RETGAN_NROINS", "NVARCHAR(15)", Nulos, ninguno),
        campo("V_TA_INTERFACES", "Exporta", "nvarchar(4)", Nulos, numero(0)),
        campo("V_TA_CTRL_CHEQUERAS", "CuentaBanco", "nvarchar(15)", Nulos, ninguno),
        campo("V_TA_CTRL_CHEQUERAS", "CuentaBancoDiferido", "nvarchar(15)", Nulos, ninguno),
        marca("CAMPOS: TA_PUBLICACIONES"),
        campo("TA_PUBLICACIONES", "EJERCICIO", "INT", Nulos, ninguno),
        marca("CAMPOS: MV_APLICACION"),
        campo("MV_APLICACION", "IDComprobante", "nvarchar(13)", Nulos, ninguno),
        campo("MV_APLICACION", "IDComprobante_Origen", "nvarchar(13)", Nulos, ninguno),
        marca("CAMPOS: MA_CUENTAS"),
        campo("MA_CUENTAS", "CajayBanco", "BIT", Nulos, numero(0)),
        campo("MA_CUENTAS", "CodigoOpcional", "NVARCHAR(4)", Nulos, ninguno),
        campo("MA_CUENTAS", "MedioDePago", "NVARCHAR(4)", Nulos, ninguno),
        campo("MA_CUENTAS", "Moneda", "NVARCHAR(4)", Nulos, ninguno),
        marca("CAMPOS: MA_CUENTAS_ADIC"),
        campo("Ma_CuentasAdic", "ExentoIVAOtros", "Bit", NoNulos, numero(0)),
        campo("Ma_CuentasAdic", "CodigoImputacion", "NVARCHAR(15)", Nulos, ninguno),
        campo("Ma_CuentasAdic", "Consignacion", "money", Nulos, texto("Null")),
        marca("CAMPOS: MV_CPTE"),
        campo("V_MV_Cpte", "ExentoIVAOtros", "Bit", NoNulos, numero(0)),
        campo("V_MV_Cpte", "FechaFinalizacion", "datetime", Nulos, ninguno),
        campo("V_MV_Cpte", "Complementario", "Bit", NoNulos, numero(0)),
        campo("V_MV_Cpte", "Impreso", "Bit", NoNulos, numero(0)),
        campo("V_MV_Cpte", "Devoluciones", "Float", Nulos, numero(0)),
        campo("V_MV_Cpte", "IdDeposito", "nvarchar(4)", Nulos, texto("Null")),
        campo("V_MV_Cpte", "IdMotivoStock", "nvarchar(4)", Nulos, texto("Null")),
        campo("V_MV_Cpte", "RETGAN_IdRetencion", "nvarchar(4)", Nulos, texto("Null")),
        campo("V_MV_Cpte", "RETIBR_IdRetencion", "nvarchar(4)", Nulos, texto("Null")),
        campo("V_MV_Cpte", "RETIVA_IdRetencion", "nvarchar(4)", Nulos, texto("Null")),
        campo("V_MV_Cpte", "RETGAN_BaseImponible", "money", Nulos, texto("Null")),
        campo("V_MV_Cpte", "RETIBR_BaseImponible", "money", Nulos, texto("Null")),
        campo("V_MV_Cpte", "RETIVA_BaseImponible", "money", Nulos, texto("Null")),
        campo("V_MV_Cpte", "RETGAN_Importe", "money", Nulos, texto("Null")),
        campo("V_MV_Cpte", "RETIBR_Importe", "money", Nulos, texto("Null")),
        campo("V_MV_Cpte", "RETIVA_Importe", "money", Nulos, texto("Null")),
        campo("V_MV_Cpte", "Moneda", "nvarchar(4)", Nulos, texto("Null")),
        campo("V_MV_Cpte", "Cotizacion", "money", Nulos, texto("Null")),
        campo("V_MV_Cpte", "Anticipo", "int", Nulos, numero(0)),
        campo("V_MV_Cpte", "ImpAnticipo", "Money", Nulos, numero(0)),
        campo("V_MV_Cpte", "NroAnticipo", "Nvarchar(13)", Nulos, texto("Null")),
        campo("V_MV_Cpte", "ImporteIva2", "Money", Nulos, numero(0)),
        campo("V_MV_Cpte", "AlicIva", "Float", Nulos, numero(0)),
        campo("V_MV_Cpte", "AlicIvaRec", "Float", Nulos, numero(0)),
        campo("V_MV_Cpte", "AlicIva2", "Float", Nulos, numero(0)),
        campo("V_MV_CPTE", "AlicIVA3", "float", Nulos, numero(0)),
        campo("V_MV_CPTE", "ImpIVA3", "money", Nulos, numero(0)),
        campo("V_MV_CPTE", "AlicIVA4", "float", Nulos, numero(0)),
        campo("V_MV_CPTE", "ImpIVA4", "money", Nulos, numero(0)),
        campo("V_MV_CPTE", "PorcDescuento4", "float", Nulos, numero(0)),
        campo("V_MV_CPTE", "ImpDescuento4", "money", Nulos, numero(0)),
        campo("V_MV_CPTE", "NroComprobanteAsociado", "nvarchar(50)", Nulos, ninguno),
        campo("V_MV_CPTE", "CodigoImputacion", "nvarchar(15)", Nulos, ninguno),
        marca("CAMPOS: MA_ARTICULOS"),
        campo("V_MA_Articulos", "Imagen", "Image", Nulos, ninguno),
        campo("V_MA_Articulos", "PoliticaPrecios", "nvarchar(4)", Nulos, ninguno),
        campo("V_MA_Articulos", "Moneda", "nvarchar(4)", Nulos, ninguno),
        campo("V_MA_Articulos", "RutaImagen", "nvarchar(100)", Nulos, ninguno),
        marca("CAMPOS: TA_CPTE"),
        campo("V_TA_Cpte", "R_ULTIMO_NRO", "Int", Nulos, ninguno),
        campo("V_TA_Cpte", "R_NRO_DESDE", "Int", Nulos, ninguno),
        campo("V_TA_Cpte", "R_NRO_HASTA", "Int", Nulos, ninguno),
        campo("V_TA_Cpte", "R_SUC_DEFAULT", "Int", Nulos, ninguno),
        campo("V_TA_Cpte", "IdDeposito", "nvarchar(4)", Nulos, ninguno),
        marca("CAMPOS: MV_STOCK"),
        campo("v_mv_stock", "IdUnidadBase", "nvarchar(4)", Nulos, ninguno),
        campo("v_mv_stock", "IdTecnico", "nvarchar(4)", Nulos, ninguno),
        marca("CAMPOS: AUX_MAYORES"),
        campo("aux_mayores", "IdVendedor", "nvarchar(4)", Nulos, ninguno),
        campo("Aux_Mayores", "IdComprobante", "nvarchar(13)", Nulos, ninguno),
        campo("Aux_Mayores", "EsSaldoApertura", "Bit", Nulos, numero(0)),
        campo("Aux_Mayores", "Cotizacion", "Money", Nulos, numero(1)),
        campo("Aux_Mayores", "Moneda", "nvarchar(4)", Nulos, ninguno),
        campo("aux_mayores", "IdCajas", "nvarchar(4)", Nulos, ninguno),
        campo("Aux_Mayores", "Adicional1", "Money", Nulos, numero(0)),
        campo("Aux_Mayores", "Adicional2", "Money", Nulos, numero(0)),
        campo("Aux_Mayores", "Adicional3", "Money", Nulos, numero(0)),
        campo("Aux_Mayores", "Adicional4", "Money", Nulos, numero(0)),
        campo("Aux_Mayores", "Adicional5", "Money", Nulos, numero(0)),
        campo("Aux_Mayores", "Adicional6", "Money", Nulos, numero(0)),
        marca("CAMPOS: AUX_MV_CPTE"),
        campo("Aux_MV_Cpte", "COLUMNA9", "ntext", Nulos, ninguno),
        campo("Aux_MV_Cpte", "COLUMNA10", "ntext", Nulos, ninguno),
        campo("Aux_MV_Cpte", "COLUMNA11", "ntext", Nulos, ninguno),
        campo("Aux_MV_Cpte", "IMPORTEENLETRAS", "ntext", Nulos, ninguno),
        marca("CAMPOS: V_MA_PRECIOS"),
        campo("V_MA_Precios", "TipoLista", "nvarchar(1)", NoNulos, texto("'V'")),
        campo("V_MA_Precios", "FCOSTO", "nvarchar(100)", Nulos, ninguno),
        campo("V_MA_Precios", "FCLASE1", "nvarchar(100)", Nulos, ninguno),
        campo("V_MA_Precios", "FCLASE2", "nvarchar(100)", Nulos, ninguno),
        campo("V_MA_Precios", "FCLASE3", "nvarchar(100)", Nulos, ninguno),
        campo("V_MA_Precios", "FCLASE4", "nvarchar(100)", Nulos, ninguno),
        campo("V_MA_Precios", "FCLASE5", "nvarchar(100)", Nulos, ninguno),
        marca("CAMPOS: C_MV_CPTE"),
        campo("C_MV_Cpte", "IdLista", "nvarchar(4)", Nulos, texto("0")),
        campo("C_MV_Cpte", "ClasePrecio", "int", Nulos, texto("0")),
        campo("C_MV_Cpte", "PorcDescuento1", "float", Nulos, texto("0")),
        campo("C_MV_Cpte", "PorcDescuento2", "float", Nulos, texto("0")),
        campo("C_MV_Cpte", "PorcDescuento3", "float", Nulos, texto("0")),
        campo("C_MV_Cpte", "PorcDescuento4", "float", Nulos, texto("0")),
        campo("C_MV_Cpte", "PorcDescuento5", "float", Nulos, texto("0")),
        campo("C_MV_Cpte", "ImpDescuento1", "money", Nulos, texto("0")),
        campo("C_MV_Cpte", "ImpDescuento2", "money", Nulos, texto("0")),
        campo("C_MV_Cpte", "ImpDescuento3", "money", Nulos, texto("0")),
        campo("C_MV_Cpte", "ImpDescuento4", "money", Nulos, texto("0")),
        campo("C_MV_Cpte", "ImpDescuento5", "money", Nulos, texto("0")),
        campo("C_MV_Cpte", "ImporteIva2", "Money", Nulos, numero(0)),
        campo("C_MV_Cpte", "AlicIva", "Float", Nulos, numero(0)),
        campo("C_MV_Cpte", "AlicIvaRec", "Float", Nulos, numero(0)),
        campo("C_MV_Cpte", "AlicIva2", "Float", Nulos, numero(0)),
        campo("C_MV_Cpte", "FechaSubdiario", "datetime", Nulos, texto("Null")),
        campo("C_MV_Cpte", "Garantia", "Bit", Nulos, texto("0")),
        campo("C_MV_Cpte", "Core", "Bit", Nulos, texto("0")),
        campo("C_MV_Cpte", "Aprobado", "Bit", Nulos, texto("0")),
        campo("C_MV_Cpte", "Finalizado", "Bit", Nulos, texto("0")),
        campo("C_MV_Cpte", "FechaEntrega", "datetime", Nulos, texto("Null")),
        campo("C_MV_CPTE", "CodigoImputacion", "nvarchar(15)", Nulos, ninguno),
        campo("C_MV_CpteInsumos", "EXCHANGE", "Bit", Nulos, texto("0")),
        campo("C_MV_CpteInsumos", "FECHA_DMR", "datetime", Nulos, texto("Null")),
        campo("C_MV_CpteInsumos", "NROFORM_DMR", "nvarchar(25)", Nulos, ninguno),
        campo("C_MV_CpteInsumos", "OBSERVACIONES_DMR", "nvarchar(100)", Nulos, ninguno),
        campo("C_MV_CpteInsumos", "Garantia", "Bit", NoNulos, numero(0)),
        campo("C_MV_CpteInsumos", "Aprobado", "Bit", NoNulos, numero(0)),
        campo("C_MV_CpteInsumos", "Core", "Bit", NoNulos, numero(0)),
        campo("C_MV_CpteInsumos", "Finalizado", "Bit", NoNulos, numero(0)),
        campo("C_MV_CpteInsumos", "FechaEntrega", "datetime", Nulos, texto("Null")),
        campo("C_MV_CpteInsumos", "EstadoExg", "Bit", Nulos, texto("0")),
        marca("CAMPOS: MV_CPTEINSUMOS"),
        campo("V_MV_CpteInsumos", "IdLista", "nvarchar(4)", Nulos, numero(0)),
        campo("V_MV_CpteInsumos", "TipoLista", "nvarchar(1)", Nulos, texto("'V'")),
        campo("V_MV_CpteInsumos", "PorcDto", "Float (53) ", Nulos, numero(0)),
        campo("V_MV_CpteInsumos", "ImporteDto", "Money", Nulos, numero(0)),
        campo("V_MV_CpteInsumos", "AlicIVA", "Money", Nulos, numero(0)),
        marca("CAMPOS: MV_ASIENTOS"),
        campo("MV_Asientos", "TJ_NroSocio", "nvarchar(25)", Nulos, ninguno),
        campo("MV_Asientos", "TJ_NroCupon", "nvarchar(25)", Nulos, ninguno),
        campo("MV_Asientos", "TJ_Cuotas", "int", Nulos, numero(0)),
        campo("MV_Asientos", "TJ_Autorizo", "nvarchar(50)", Nulos, ninguno),
        campo("MV_Asientos", "TJ_Observaciones", "nvarchar(200)", Nulos, ninguno),
        campo("MV_Asientos", "FechaSubdiario", "datetime", Nulos, texto("Null")),
        campo("MV_Asientos", "LIVA_AlicIva2", "Float", Nulos, numero(0)),
        campo("MV_Asientos", "LIVA_ImpIva2", "money", Nulos, numero(0)),
        campo("MV_ASIENTOS", "LIVA_AlicIVA3", "float", Nulos, numero(0)),
        campo("MV_ASIENTOS", "LIVA_ImpIVA3", "money", Nulos, numero(0)),
        campo("MV_ASIENTOS", "LIVA_AlicIVA4", "float", Nulos, numero(0)),
        campo("MV_ASIENTOS", "LIVA_ImpIVA4", "money", Nulos, numero(0)),
        campo("MV_ASIENTOS", "USUARIO_LOGEADO", "NVARCHAR(50)", Nulos, ninguno),
        campo("MV_Asientos", "CuentaOrigen", "nvarchar(15)", Nulos, ninguno),
        campo("MV_Asientos", "CuentaDestino", "nvarchar(15)", Nulos, ninguno),
        campo("MV_Asientos", "TJ_Presentacion", "Float", Nulos, numero(0)),
        campo("MV_Asientos", "TJ_Liquidacion", "Float", Nulos, numero(0)),
        campo("MV_Asientos", "EsCierre", "Bit", Nulos, numero(0)),
        campo("MV_Asientos", "Tc_Origen", "nvarchar(4)", Nulos, ninguno),
        campo("MV_Asientos", "Cpte_Origen", "nvarchar(13)", Nulos, ninguno),
        campo("MV_Asientos", "Complemento_Origen", "Int", Nulos, numero(0)),
        campo("MV_Asientos", "FechaPresentacion", "datetime", Nulos, texto("Null")),
        campo("MV_Asientos", "IdCajas", "nvarchar(4)", Nulos, ninguno),
        campo("MV_Asientos", "FechaVtoPresentacion", "datetime", Nulos, texto("Null")),
        campo("V_MV_CPTE", "PorcRecargo", "int", Nulos, numero(0)),
        campo("V_TA_CPRA_VTA", "PorcRecargo", "int", Nulos, numero(0)),
        campo("V_TA_VENDEDORES", "IDDeposito", "nvarchar(4)", Nulos, ninguno),
        campo("V_MV_CpteTareas", "DescripcionAdicional", "ntext", Nulos, texto("null")),
        campo("V_MV_CpteTareas", "AlicIVA", "Money", Nulos, numero(0)),
        campo("V_MV_CpteTerceros", "ImportePresupuestado", "money", Nulos, numero(0)),
        campo("V_MV_CpteTerceros", "Importe", "money", Nulos, numero(0)),
        campo("MA_CUENTASADIC", "Descuento", "float", Nulos, numero(0)),
        campo("MA_CUENTASADIC", "RETIVA_IdRetencion", "nvarchar(4)", Nulos, ninguno),
        campo("MA_CUENTASADIC", "RETIBR_IdRetencion", "nvarchar(4)", Nulos, ninguno),
        campo("MA_CUENTASADIC", "RETGAN_IdRetencion", "nvarchar(4)", Nulos, ninguno),
        campo("MA_CUENTASADIC", "LugarEntrega", "nvarchar(200)", Nulos, ninguno),
        campo("MA_CUENTASADIC", "CALLE_FIS", "nvarchar(50)", Nulos, ninguno),
        campo("MA_CUENTASADIC", "NUMERO_FIS", "nvarchar(6)", Nulos, ninguno),
        campo("MA_CUENTASADIC", "PISO_FIS", "nvarchar(2)", Nulos, ninguno),
        campo("MA_CUENTASADIC", "DEPARTAMENTO_FIS", "nvarchar(2)", Nulos, ninguno),
        campo("MA_CUENTASADIC", "CPOSTAL_FIS", "nvarchar(10)", Nulos, ninguno),
        campo("MA_CUENTASADIC", "LOCALIDAD_FIS", "nvarchar(50)", Nulos, ninguno),
        campo("MA_CUENTASADIC", "PROVINCIA_FIS", "nvarchar(4)", Nulos, ninguno),
        campo("MA_CUENTASADIC", "PAIS_FIS", "nvarchar(4)", Nulos, ninguno),
        campo("MA_CUENTASADIC", "TELEFONO_FIS", "nvarchar(50)", Nulos, ninguno),
        campo("MA_CUENTASADIC", "FAX_FIS", "nvarchar(50)", Nulos, ninguno),
        campo("V_TA_TAREAS", "PideDatosAdic", "bit", NoNulos, numero(0)),
        campo("V_TA_TAREAS", "TasaIVA", "float", Nulos, numero(0)),
        campo("V_TA_TAREAS", "DescripcionAdicional", "ntext", Nulos, ninguno),
        campo("V_MA_ARTICULOS", "TasaIVA", "float", Nulos, numero(0)),
        campo("TA_USUARIOS", "CambiarProximoInicio", "BIT", Nulos, numero(0)),
        campo("V_TA_POLITICAPRECIOS", "Descripcion", "nvarchar(50)", Nulos, ninguno),
        campo("V_MV_CpteEnComision", "CreditoFiscal", "money", Nulos, numero(0)),
        campo("Control_Acceso", "NombreUsuario", "nvarchar(50)", Nulos, ninguno),
        campo("TA_USUARIOS", "V_ModificaPrecio", "bit", Nulos, numero(1)),
        campo("TA_USUARIOS", "V_CantidadNegativa", "bit", Nulos, numero(1)),
        campo("TA_USUARIOS", "V_Descuentos", "bit", Nulos, numero(1)),
        campo("TA_USUARIOS", "V_Recargos", "bit", Nulos, numero(1)),
        campo("TA_USUARIOS", "V_Cotizacion", "bit", Nulos, numero(1)),
        campo("TA_USUARIOS", "V_ConsultaHistorica", "bit", Nulos, numero(1)),
    };
}

} // namespace

// Gives every caller the same plan by const reference. The vector lives until program exit, so the
// reference stays valid across calls to AseguraCampos.
const std::vector<PlanItem>& planAseguraCampos()
{
    // A function-local static, so buildPlan runs only on the first call; C++ guarantees that first
    // initialization happens once even if two threads call at the same moment.
    static const std::vector<PlanItem> plan = buildPlan();
    // Later calls skip buildPlan entirely and return the already built vector.
    return plan;
}

// Turns a path built from the program folder into the path of a file that exists with different
// letter case, when one is found.
QString resolveScriptPath(const QString& path)
{
    // An empty result from the case-insensitive search is read as "no match found".
    const QString found = platform::findFileIgnoringCase(path);
    // When nothing matches, the caller's path is returned unchanged, so the script runner always
    // receives a non-empty path and deals with a missing file itself. For example,
    // "…/V_TA_UNIDADNEGOCIO.SQL" comes back either as the path of the real file on disk or exactly
    // as it was passed.
    return found.isEmpty() ? path : found;
}

// Runs the whole plan against the session's open database and reports how the script steps ended.
// The result is Ran unless a script failed, in which case it is Failed, or a script aborted, in
// which case it is Aborted. The runner is called once per Script row; no other row uses it.
StepEnd AseguraCampos(runtime::Session& session, const ScriptRunnerFn& runScript)
{
    // The handle is fetched once and reused for every column and statement step, so all of them go
    // through the same DB_Dll object the session holds.
    dbaccess::DB_Dll& db = session.gBaseDatos();
    // Starts as Ran and can only become Failed; the only other value this function returns is
    // Aborted, through the early return. A later script that succeeds does not reset a Failed, so
    // if TA_CONFIG_IMP_CPTE.SQL fails and the other two scripts run, the result is still Failed.
    StepEnd end = StepEnd::Ran;
    // Iterates the shared static plan in stored order. Nothing is skipped on a repeat call, so
    // every column check and the LIVA_TIPO update run again each time.
    for (const PlanItem& item : planAseguraCampos()) {
        // The four cases cover every PlanItem kind this file builds, and there is no default
        // branch.
        switch (item.kind) {
        case PlanItem::Column:
            // Passes the type string, nullable flag and default exactly as the plan row holds
            // them, together with a fixed true. The call's outcome is not examined, so a column
            // step cannot alter end or stop the loop.
            db.VerCampoDB(item.table, item.column, true, item.type, item.nullable, item.defaultValue);
            break;
        case PlanItem::Statement: {
            // Its address is passed so the database layer has somewhere to write a row count. The
            // count is never read afterwards, and starting it at zero keeps the variable defined
            // either way.
            qint64 affected = 0;
            // The return value is ignored, so whether the LIVA_TIPO update touched zero rows or
            // many, or did not run, has no effect on end. The statement is sent on every run, not
            // once.
            db.EjecutaConsultaSQL(item.text, &affected);
            break;
        }
        case PlanItem::Script: {
            // A local passed on each script call and initialized to false; nothing here reads it
            // after the call.
            bool dropAllowed = false;
            // The folder and file name are joined by plain QString concatenation with no separator
            // added. programFolder must therefore already end with one for the result to name a
            // file inside that folder. The two nullptr/QString() arguments and the trailing false
            // are fixed for every script.
            const StepEnd script = runScript(resolveScriptPath(session.programFolder + item.text), nullptr,
                                             QString(), dropAllowed, false);
            // An aborted script ends the walk at once. The rest of the plan, including every
            // column row after it, is not processed, and Aborted is returned in place of any
            // earlier Failed.
            if (script == StepEnd::Aborted)
                return script;
            // A failed script is recorded, but the loop continues with the next row, so later
            // columns are still checked. Any result other than Aborted or Failed leaves end as it
            // was.
            if (script == StepEnd::Failed)
                end = script;
            break;
        }
        // Marks do not touch the database or end; they only send their label to the progress
        // display.
        case PlanItem::Mark:
            // Without a window the display draws nothing; the marks only name the sections.
            Sorvalt::MuestraAvance(0, item.text, std::nullopt, nullptr);
            break;
        }
    }
    // Reached only when no script aborted. The value is Failed if at least one script failed and
    // Ran otherwise, regardless of what the column and statement steps did.
    return end;
}

} // namespace verify
