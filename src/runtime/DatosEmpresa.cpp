/*
 * Turns settings text into session values and gathers the tax data a company's documents carry.
 * The small readers in the unnamed namespace each apply one reading rule to a setting of group
 * DATOS read through Cfg: "SI" only, on unless "NO", trimmed text, leading 16-bit number, currency
 * or colour. DatosEmpresaUnidadNegocio takes a business unit's row and unit-specific settings,
 * falls back to company-wide settings for whatever stays empty, and leaves the VAT condition in
 * the session. CfgMasUsadas preloads the settings cache, reads the settings in a fixed order,
 * takes the unit from the signed-in user's TA_USUARIOS row and only then calls
 * DatosEmpresaUnidadNegocio with it.
 */
#include "runtime/DatosEmpresa.h"

#include "platform/Text.h"
#include "runtime/ConfigStore.h"
#include "runtime/ProgramasFamilia.h"

#include <cfenv>
#include <cmath>

namespace ModGlobal {

namespace {

// Rounds half to even by switching the floating-point rounding mode only around nearbyint and
// restoring the caller's mode: 2.5 gives 2, 3.5 gives 4, -0.5 gives 0. The range test runs after
// rounding, so 32767.4 gives 32767 while 32767.5 rounds to 32768 and gives nullopt, as do NaN and
// infinities.
std::optional<qint16> redondea16(double v)
{
    if (!std::isfinite(v))
        return std::nullopt;
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(v);
    std::fesetround(saved);
    if (r < -32768 || r > 32767)
        return std::nullopt;
    return static_cast<qint16>(r);
}

// A missing key answers " " (one blank), so readers that test for an empty value trim first.
QString cfg(runtime::Session& s, const char* clave)
{
    return Cfg(s, QString::fromLatin1(clave));
}

bool esSi(const QString& v)
{
    // Matches the whole text, so " SI" counts only where the caller trims, which is the difference
    // between reglaSi and reglaSiRecortado.
    return v.compare(QLatin1String("SI"), Qt::CaseInsensitive) == 0;
}

bool esNo(const QString& v)
{
    return v.compare(QLatin1String("NO"), Qt::CaseInsensitive) == 0;
}

bool reglaSi(runtime::Session& s, const char* clave)
{
    return esSi(cfg(s, clave));
}

bool reglaSiRecortado(runtime::Session& s, const char* clave)
{
    return esSi(cfg(s, clave).trimmed());
}

// On unless the trimmed value is NO; a missing key, read as one blank, is on.
bool reglaNoNo(runtime::Session& s, const char* clave)
{
    return !esNo(cfg(s, clave).trimmed());
}

// Off for a blank or missing key, on for any other value except NO; "X" gives true. The NO test is
// made on the text as read, untrimmed.
bool reglaActivoSalvoNo(runtime::Session& s, const char* clave)
{
    const QString v = cfg(s, clave);
    return v.trimmed().isEmpty() ? false : !esNo(v);
}

QString reglaTextoRecortado(runtime::Session& s, const char* clave)
{
    return cfg(s, clave).trimmed();
}

// The destination keeps its value only when the leading number falls outside -32768..32767; a text
// without a leading number reads as 0 and 0 is written.
void reglaNumero(runtime::Session& s, const char* clave, qint16& destino)
{
    if (const auto n = NumeroInicial16(cfg(s, clave)))
        destino = *n;
}

double reglaMoneda(runtime::Session& s, const char* clave)
{
    return platform::text::toCurrency(cfg(s, clave).trimmed());
}

// The value is rounded with the current rounding mode, and anything outside the int range becomes
// 0, which the colour checks in CfgMasUsadas treat as unset.
int reglaColor(runtime::Session& s, const char* clave)
{
    const double v = std::nearbyint(platform::text::toCurrency(cfg(s, clave)));
    return v > 2147483647.0 || v < -2147483648.0 ? 0 : static_cast<int>(v);
}

// A bool variant is used as it is; otherwise a numeric trimmed text is true when nonzero ("0"
// false, "-1" true), and any other text is true only for "true" or "si" in any case, so an empty
// text is false.
bool comoBooleano(const QVariant& v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString t = v.toString().trimmed();
    bool ok = false;
    const double n = t.toDouble(&ok);
    if (ok)
        return n != 0;
    return t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
           t.compare(QLatin1String("si"), Qt::CaseInsensitive) == 0;
}

} // namespace

// The whole trimmed text must parse: "12abc" gives nullopt here while NumeroInicial16 gives 12.
std::optional<qint16> ConvierteEntero16(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return redondea16(v);
}

std::optional<qint16> NumeroInicial16(const QString& text)
{
    return redondea16(ValorNumerico(text));
}

bool DatosEmpresaUnidadNegocio(runtime::Session& session, const QString& unidad, QString& razonSocial,
                               QString& cuit, QString& inicioActividades, QString& ingresosBrutos,
                               QString& condicionIva, QString& puntoVenta, QString& domicilio)
{
    using platform::text::nullSafe;
    // With an empty unit nothing is looked up and every field comes from the company settings
    // below.
    if (!unidad.isEmpty()) {
        // The unit code is put through padCode with UnitCodeWidth before it is compared with the
        // view's codigo column.
        const QString codigo = platform::text::padCode(unidad, platform::text::UnitCodeWidth);
        ado::Recordset rs;
        dbaccess::DB_Dll& db = session.gBaseDatos();
        if (db.ExisteEnTabla(QStringLiteral("v_ta_unidadNegocio"), codigo, QStringLiteral("codigo"), &rs, 8,
                             {}, true)) {
            razonSocial = nullSafe(rs.value(QStringLiteral("razon_social")));
            cuit = nullSafe(rs.value(QStringLiteral("Cuit")));
            const QString n = unidad.trimmed();
            // A unit row without a CUIT counts as having no tax data of its own: the name from the
            // row is cleared too, so the company values below fill every field, while the unit's
            // sales point is still kept.
            if (!cuit.isEmpty()) {
                inicioActividades = Cfg(session, QStringLiteral("INICIO_ACTIVIDADES_UN_") + n).trimmed();
                ingresosBrutos = Cfg(session, QStringLiteral("INGRESOS_BRUTOS_UN_") + n).trimmed();
                condicionIva = Cfg(session, QStringLiteral("CONDICIONIVA_UN_") + n).trimmed();
                domicilio = Cfg(session, QStringLiteral("DOMICILIO_UN_") + n).trimmed();
            } else {
                razonSocial.clear();
                inicioActividades.clear();
                ingresosBrutos.clear();
                condicionIva.clear();
                domicilio.clear();
            }
            puntoVenta = nullSafe(rs.value(QStringLiteral("PDV"))).trimmed();
        }
        // The recordset is closed whether or not a row was found.
        db.CierraRecordset(rs);
    }
    // Each fallback fills only a field still empty, so values from the unit's row or settings win.
    if (razonSocial.isEmpty())
        razonSocial = cfg(session, "NOMBRE");
    if (cuit.isEmpty())
        cuit = cfg(session, "cuit");
    if (condicionIva.isEmpty())
        condicionIva = cfg(session, "CONDIVAEMPRESA");
    if (inicioActividades.isEmpty())
        inicioActividades = cfg(session, "INICIOACTIVIDADES").trimmed();
    if (ingresosBrutos.isEmpty())
        ingresosBrutos = cfg(session, "NROINGRESOSBRUTOS").trimmed();
    // Built from four settings: CALLE "Mitre", NUMERO "100", PISO "2", Departamento "B" give
    // "Mitre 100  2 B". With all four missing each reads as one blank and the result is eight
    // blanks, which is not empty.
    if (domicilio.isEmpty()) {
        const QString calle = cfg(session, "CALLE");
        const QString numero = cfg(session, "NUMERO");
        const QString piso = cfg(session, "PISO");
        const QString depto = cfg(session, "Departamento");
        domicilio =
            calle + QLatin1Char(' ') + numero + QStringLiteral("  ") + piso + QLatin1Char(' ') + depto;
    }
    // The text is stored even when it is not a number. "1" sets gCondicionIva to 1, while "RI", or
    // a missing key that trims to "", gives false and leaves gCondicionIva as it was.
    session.gCondicionIvaTexto = condicionIva;
    const auto n = ConvierteEntero16(condicionIva);
    if (!n)
        return false;
    session.gCondicionIva = *n;
    return true;
}

void CfgMasUsadas(runtime::Session& session, const QString& carpeta)
{
    runtime::Session& s = session;
    // The table name is set before the forced preload of the cache, so every Cfg read below
    // follows that preload.
    session.gTablaConfiguracion = QStringLiteral("ta_configuracion");
    CfgCachePrecargarConfiguracion(session, true);

    session.gMostrarStockEnConsultas = reglaSi(s, "MostrarStockenConsultas");
    session.gTituloClientes = reglaTextoRecortado(s, "TituloClientes");
    session.gTituloProveedores = reglaTextoRecortado(s, "TituloProveedores");
    session.gArchivoDocTareas = carpeta + QStringLiteral("BQDOCTareas.brq");
    session.gExigeClaveConsultaLikeArticulos = reglaSi(s, "EXIGECLAVECONSULTALIKEARTICULOS");
    session.gUsaConsultaLike = reglaSi(s, "UsaConsultaLike");
    session.gCantidadDecimales = cfg(s, "CantidadDecimales");
    session.gSSConfidencialidad = reglaSi(s, "SS_CONFIDENCIALIDAD");
    // A sales-side program replaces the decimals only when CantidadDecimalesVentas has a leading
    // number above 0; "0", "abc" or a missing key keep CantidadDecimales.
    if (EsProgramaLadoVentas(session.programName) && ValorNumerico(cfg(s, "CantidadDecimalesVentas")) > 0)
        session.gCantidadDecimales = cfg(s, "CantidadDecimalesVentas");
    session.gUsaMultilesMonedas = reglaSi(s, "UsaMultilesMonedas");
    session.gUsaFacturaProforma = reglaSi(s, "UsaFacturaProforma");
    session.gUsaCCosto = reglaSi(s, "USACCOSTO");
    session.gUsaStockUdKg = reglaSi(s, "USA_STK_STOCK_UDKG");

    dbaccess::DB_Dll& db = session.gBaseDatos();
    // The user's row is read only while the main connection is open; without it the unit falls
    // back to the default below.
    if (db.gOpenFlag) {
        ado::Recordset rs;
        db.AbrirRecordset(QStringLiteral("Select * from ta_usuarios  with(nolock)  where Nombre = ") +
                              dbaccess::DB_Dll::SQLValue(session.gNombreUsuario, QStringLiteral("'")),
                          rs, nullptr, 0, 1, -1, true);
        if (rs.State() == ado::adStateOpen && !(rs.Bof() && rs.Eof())) {
            session.gUNegocio = platform::text::nullSafe(rs.value(QStringLiteral("UNegocio")));
            // verproforma is consulted only when the company setting is on and the column is not
            // null, so a user can turn the proforma invoice off but never on.
            if (session.gUsaFacturaProforma) {
                const QVariant v = rs.value(QStringLiteral("verproforma"));
                if (!v.isNull())
                    session.gUsaFacturaProforma = comoBooleano(v);
            }
            // Commas are removed from the trimmed CLASEPUSA value: "A,B,C" becomes "ABC".
            session.gClasesPUsa = platform::text::removeChar(
                platform::text::nullSafe(rs.value(QStringLiteral("CLASEPUSA"))).trimmed(), QLatin1Char(','));
        }
        db.CierraRecordset(rs);
    }
    if (session.gUNegocio.isEmpty())
        session.gUNegocio = QStringLiteral("   1");

    session.gUnidadM3 = reglaTextoRecortado(s, "UNIDADDEMEDIDA_M3");
    session.gUnidadBL = reglaTextoRecortado(s, "UNIDADDEMEDIDA_BL");
    session.gUnidadKG = reglaTextoRecortado(s, "UNIDADDEMEDIDA_KG");
    reglaNumero(s, "PERIODO", session.gPeriodo);
    session.gRazonSocialPorUneg = reglaSiRecortado(s, "RazonSocialPorUneg");
    session.gValidaCodigoBarra = reglaSiRecortado(s, "VALIDACODIGOBARRA");
    session.gMasUsadasCargadas = true;

    session.gColorFondo = reglaColor(s, "CFondo");
    session.gColorLetra = reglaColor(s, "CLetra");
    // Equal background and text colours, including both 0 when both settings are missing, are
    // written back to the settings as light blue and 0. The later replacements of the background
    // change only the session value and are not saved.
    if (session.gColorFondo == session.gColorLetra) {
        GrabaCfg(session, QStringLiteral("CFondo"), kCelesteClaro);
        session.gColorFondo = kCelesteClaro;
        GrabaCfg(session, QStringLiteral("CLetra"), 0);
        session.gColorLetra = 0;
    }
    if (session.gColorFondo == 0xFFFF00)
        session.gColorFondo = kCelesteClaro;
    if (session.gColorFondo == 0)
        session.gColorFondo = kCremaPalido;

    session.gModuloOrdenDeTrabajo = reglaNoNo(s, "ModuloOrdenDeTrabajo");
    session.gVModificaCPrecio = reglaActivoSalvoNo(s, "V_ModificaCPrecio");
    session.gCModificaCPrecio = reglaActivoSalvoNo(s, "C_ModificaCPrecio");
    session.gMaderera = reglaActivoSalvoNo(s, "MADERERA");
    session.gMadTiras = reglaTextoRecortado(s, "MAD_TIRAS");
    session.gMadP2 = reglaTextoRecortado(s, "MAD_P2");
    session.gMadML = reglaTextoRecortado(s, "MAD_ML");
    session.gMadM2 = reglaTextoRecortado(s, "MAD_M2");
    session.gMadHojas = reglaTextoRecortado(s, "MAD_HOJAS");
    session.gMadMLP2 = reglaTextoRecortado(s, "MAD_ML_P2");
    session.gMadM2P2 = reglaTextoRecortado(s, "MAD_M2_P2");
    session.gMadMLM2 = reglaTextoRecortado(s, "MAD_ML_M2");
    session.gCuentaCtroDist = reglaTextoRecortado(s, "CuentaCtroDist");
    session.gMaxDto = reglaMoneda(s, "MaxDto");
    session.gMaxDtoProforma = reglaMoneda(s, "MaxDtoProforma");
    session.gPideClaveStockNeg = reglaActivoSalvoNo(s, "PideClave_StockNeg");
    session.gPideClaveMarkUpBase = reglaActivoSalvoNo(s, "PideClave_MarkUpBase");
    session.gPideClaveLimiteCredito = reglaActivoSalvoNo(s, "PideClave_LimiteCredito");
    session.gSSBloqueoActivo = reglaSi(s, "SS_BloqueoActivo");
    session.gUtilizarFechaDia = reglaSi(s, "UTILIZARFECHADIA");
    session.gAsignaLoteIngreso = reglaSi(s, "AsignacionAutomaticaDeLoteING");
    session.gAsignaLoteIngresoOP = reglaSi(s, "AsignacionAutomaticaDeLoteINGOP");

    // The company condition comes first. The unit's condition, left in gCondicionIvaTexto,
    // replaces it when it converts to 16 bits, and a zero from any source ends as 1.
    reglaNumero(s, "CONDIVAEMPRESA", session.gCondicionIva);
    QString razon, cuit, inicio, iibb, condicion, pdv, domicilio;
    DatosEmpresaUnidadNegocio(session, session.gUNegocio, razon, cuit, inicio, iibb, condicion, pdv,
                              domicilio);
    if (const auto n = ConvierteEntero16(session.gCondicionIvaTexto))
        session.gCondicionIva = *n;
    if (session.gCondicionIva == 0)
        session.gCondicionIva = 1;

    // A blank or missing Top_Default becomes "1000"; any other text is kept as read, untrimmed.
    session.gTopDefault = cfg(s, "Top_Default");
    if (session.gTopDefault.trimmed().isEmpty())
        session.gTopDefault = QStringLiteral("1000");
}

} // namespace ModGlobal
