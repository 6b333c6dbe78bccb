/*
 * Finds articles, and a province code, by running SQL statements through the session's database.
 * When a statement fails, the operator is asked through ReportaError: Retry repeats that step,
 * Ignore counts it as a miss, and any other answer leaves the lookup. ExisteArticulo strips the
 * typed prefixes, may try the code-first searches, then decodes a scale label and walks an ordered
 * list of statements before falling back to the supplier's codes. The first hit fills RsArticulo
 * and UdBase, which every search shares through ArticleLookup, and replaces Codigo with the found
 * IdArticulo.
 */
#include "runtime/Busquedas.h"

#include "platform/Text.h"
#include "runtime/Balanza.h"
#include "runtime/ConfigStore.h"
#include "runtime/ProgramasFamilia.h"
#include "runtime/ReportaError.h"

#include <optional>

namespace ModGlobal {

namespace {

// Abierta means the statement opened. Ignorar means the operator chose Ignore and callers treat it
// as a miss. Salir means the caller must stop the whole lookup.
enum class Apertura { Abierta, Ignorar, Salir };

// Every typed value goes into a statement through the database layer's SQLValue with a single
// quote.
QString q(const QString& t)
{
    return dbaccess::DB_Dll::SQLValue(t, QStringLiteral("'"));
}

// Takes the connection's first error, using the native error number when the main number is 0.
// With no error recorded, it reports a closed-object error from ADODB.Recordset instead.
runtime::ErrorInfo errorOf(dbaccess::DB_Dll& db)
{
    const ado::Errors& errors = db.gCnn.Errors();
    if (!errors.isEmpty()) {
        const ado::Error& e = errors.Item(0);
        return {e.Number ? e.Number : e.NativeError, e.Description, e.Source};
    }
    return {ado::errnum::ObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."),
            QStringLiteral("ADODB.Recordset")};
}

// Opens a statement; a recordset that did not open goes to the operator: Retry opens it again.
Apertura abrir(runtime::Session& session, const QString& sql, ado::Recordset& rs, int cursor, int lock,
               const QString& rutina)
{
    dbaccess::DB_Dll& db = session.gBaseDatos();
    // Retry opens the same statement again; only an open recordset or a non-Retry answer ends the
    // loop.
    for (;;) {
        db.AbrirRecordset(sql, rs, nullptr, cursor, lock, -1, true);
        if (rs.State() == ado::adStateOpen)
            return Apertura::Abierta;
        const int answer = ReportaError(session, errorOf(db), BotonesError, rutina);
        if (answer == platform::Retry)
            continue;
        return answer == platform::Ignore ? Apertura::Ignorar : Apertura::Salir;
    }
}

bool tieneFila(ado::Recordset& rs)
{
    // True only for an open recordset that has at least one row.
    return rs.State() == ado::adStateOpen && !(rs.Bof() && rs.Eof());
}

bool contiene(const QString& texto, const char* palabra)
{
    return texto.contains(QLatin1String(palabra), Qt::CaseInsensitive);
}

} // namespace

QString BuscaProvinciaPorDescripcion(runtime::Session& session, const QString& descripcion)
{
    const QString rutina = QStringLiteral("BuscaProvinciaPorDescripcion()");
    // The description is matched anywhere in the text through LIKE '%…%'.
    const QString base = QStringLiteral("SELECT CODIGO FROM TA_ESTADOS with(nolock) WHERE DESCRIPCION LIKE ");
    dbaccess::DB_Dll& db = session.gBaseDatos();
    ado::Recordset rs;
    QString codigo;
    // False when the operator left the lookup.
    const auto primerCodigo = [&](const QString& patron, bool& hallado) {
        // Returns false only when the operator left. hallado is set only when the statement opened
        // and has a row.
        const Apertura a = abrir(session, base + q(patron), rs, 0, 1, rutina);
        if (a == Apertura::Salir)
            return false;
        hallado = a == Apertura::Abierta && tieneFila(rs);
        if (hallado)
            codigo = platform::text::nullSafe(rs.value(QStringLiteral("codigo")));
        db.CierraRecordset(rs);
        return true;
    };
    bool hallado = false;
    // Stops when the operator left or the first search found a code.
    if (!primerCodigo(QLatin1Char('%') + descripcion.trimmed() + QLatin1Char('%'), hallado) || hallado)
        return codigo;
    // A description naming CABA, Ciudad or Capital, in any case, gets one more try with
    // "%Capital%". Otherwise the result stays empty.
    if (contiene(descripcion, "CABA") || contiene(descripcion, "Ciudad") || contiene(descripcion, "Capital"))
        primerCodigo(QStringLiteral("%Capital%"), hallado);
    return codigo;
}

namespace {

enum class Busqueda { Acierto, Fallo, Salir };
enum class LecturaArticulo { Leida, Ignorar, Salir };

// The recordset an article lookup fills and the way it asks the operator about failures.
struct ArticleLookup {
    runtime::Session& session;
    ado::Recordset& rs;
    // The caller's UdBase; each hit overwrites it with that row's UdBase column.
    QString& udBase;
    // ExisteArticulo passes cursor 0 with lock 1 for read-only lookups, and 2 with 3 otherwise,
    // straight to AbrirRecordset.
    int cursor;
    int lock;
    QString rutina = QStringLiteral("ExisteArticulo");

    // A statement the operator chose to ignore counts as a miss, so the next search in the list
    // still runs.
    Busqueda buscar(const QString& sql)
    {
        const Apertura a = abrir(session, sql, rs, cursor, lock, rutina);
        if (a == Apertura::Salir)
            return Busqueda::Salir;
        if (a == Apertura::Abierta && tieneFila(rs)) {
            udBase = platform::text::nullSafe(rs.value(QStringLiteral("UdBase")));
            return Busqueda::Acierto;
        }
        return Busqueda::Fallo;
    }

    // Reads a column as text; a null cannot become text and goes to the operator.
    LecturaArticulo leer(const QString& columna, QString& destino)
    {
        // Retry reads the same column of the same row again. Ignore leaves destino unchanged but
        // still counts the article as found.
        for (;;) {
            const QVariant v = rs.value(columna);
            if (!v.isNull()) {
                destino = v.toString();
                return LecturaArticulo::Leida;
            }
            // A null column is reported as error 94.
            const int answer = ReportaError(session, {94, QStringLiteral("Invalid use of Null"), QString()},
                                            BotonesError, rutina);
            if (answer == platform::Retry)
                continue;
            return answer == platform::Ignore ? LecturaArticulo::Ignorar : LecturaArticulo::Salir;
        }
    }
};

// Codes are stored right-aligned in 25 characters, so every search by code pads the typed code
// first.
QString pad25(const QString& c)
{
    return platform::text::padCode(c, platform::text::ArticleCodeWidth);
}

const QString kSelArt = QStringLiteral("SELECT *,IDUNIDAD AS UDBASE FROM V_MA_ARTICULOS WHERE ");
const QString kSelArt2 = QStringLiteral("SELECT *,IDUNIDAD AS UDBASE  FROM V_MA_ARTICULOS WHERE ");

QString porIdArticulo(const QString& c)
{
    return kSelArt + QStringLiteral("idarticulo =  ") + q(pad25(c));
}

QString porCodigoBarra(const QString& c)
{
    return kSelArt + QStringLiteral("codigobarra =  ") + q(pad25(c));
}

QString porIdArticulo2(const QString& c)
{
    return kSelArt2 + QStringLiteral("IDARTICULO = ") + q(pad25(c));
}

QString porCodigoBarra2(const QString& c)
{
    return kSelArt2 + QStringLiteral("codigobarra =  ") + q(pad25(c));
}

// A search by one of the alternative bar codes, whose unit replaces the article's own.
QString porCodigoAlterno(const QString& c, const char* unidad, const char* columna)
{
    // UDBASE takes the article's own IDUNIDAD before IDUNIDAD is replaced by the alternative
    // code's unit column when that column is not null. buscar therefore still reads the article's
    // base unit. Example: ("UMCB1", "CODIGOBARRA1") searches CODIGOBARRA1 and reports
    // ISNULL(UMCB1, IDUNIDAD) as IDUNIDAD.
    return QStringLiteral("SELECT *,IDUNIDAD AS UDBASE , ISNULL(") + QLatin1String(unidad) +
           QStringLiteral(",IDUNIDAD) AS IDUNIDAD FROM V_MA_ARTICULOS WHERE ") + QLatin1String(columna) +
           QStringLiteral(" = ") + q(pad25(c));
}

QString porCodigoProveedor(const QString& codigo, const QString& cuenta)
{
    // `codigo` is pasted in as given, so callers pass it already quoted through q.
    return kSelArt2 + QStringLiteral("CodigoArtProveedor = ") + codigo +
           QStringLiteral(" and CuentaProveedor = ") + q(cuenta);
}

// The prefixes an operator types before a code: a quantity "n*code" and a batch "nAcode". A quantity turns
// off the scale's reading of the code.
void quitaPrefijos(runtime::Session& session, bool maestro, QString& Codigo, double& Cantidad, QString& Lote,
                   bool& escala)
{
    // Example: "3*7790001" outside the articles master program gives Cantidad 3 and Codigo
    // "7790001", and turns off scale decoding. When the text before '*' reads as 0, the code is
    // kept whole, star included, while Cantidad is still set to 0.
    const int estrella = Codigo.indexOf(QLatin1Char('*'));
    if (estrella >= 0 && Codigo.size() >= 3 && !maestro) {
        Cantidad = platform::text::toCurrency(Codigo.left(estrella));
        if (Cantidad != 0) {
            Codigo = Codigo.mid(estrella + 1).trimmed();
            escala = false;
        }
    }
    // Batch prefixes are read only when either batch setting of the session is on.
    if (!session.gAsignaLoteIngreso && !session.gAsignaLoteIngresoOP)
        return;
    // n is the 1-based position of the first 'A' in either case, and 0 when there is none.
    const int n = Codigo.indexOf(QLatin1Char('A'), 0, Qt::CaseInsensitive) + 1;
    if (Codigo.size() < 3 || n < 1)
        return;
    const QString antes = Codigo.left(n - 1);
    const QString despues = Codigo.mid(n);
    // "12A345" gives Lote "12" and Codigo "345". A leading "A345" has an empty, non-numeric part
    // before the 'A', so it reaches the else branch: Lote is cleared and Codigo becomes "345". The
    // master program changes neither value.
    if (EsNumericoCodigo(antes)) {
        if (EsNumericoCodigo(despues) && !maestro) {
            Lote = antes.trimmed();
            Codigo = despues.trimmed();
        }
    } else if (n == 1 && EsNumericoCodigo(despues) && !maestro) {
        Lote.clear();
        Codigo = despues.trimmed();
    }
}

// The first of the searches that finds the article, whose code it then takes. Nothing when the operator
// left the lookup.
std::optional<bool> primerAcierto(ArticleLookup& l, const QList<QString>& orden, QString& Codigo)
{
    // Statements run in list order; a miss or an ignored failure moves on to the next one.
    for (const QString& sql : orden) {
        const Busqueda b = l.buscar(sql);
        if (b == Busqueda::Salir)
            return std::nullopt;
        if (b == Busqueda::Acierto) {
            if (l.leer(QStringLiteral("IdArticulo"), Codigo) == LecturaArticulo::Salir)
                return std::nullopt;
            return true;
        }
    }
    return false;
}

// The code-first step: by article code, then by bar code.
std::optional<bool> buscaPorCodigoPrimero(ArticleLookup& l, QString& Codigo)
{
    // Both statements pad the code to 25 characters.
    return primerAcierto(l, {porIdArticulo(Codigo), porCodigoBarra(Codigo)}, Codigo);
}

// Reads a scale's label code; false when the operator left the lookup.
bool decodificaEscala(ArticleLookup& l, QString& Codigo, double& Cantidad, double& Importe, int& signo,
                      bool& escala)
{
    runtime::Session& session = l.session;
    int error = 0;
    // The only error DecodificaBalanza gives is ErrorDecimalesBalanza, reported as a division by
    // zero. Ignore goes on with the arguments undecoded and escala still true. A code that is not
    // a label turns escala off, so no unit adjustment follows.
    for (;;) {
        const bool es = DecodificaBalanza({session.gMascaraBalanza, session.gDecimalesBalanza}, Codigo,
                                          Cantidad, Importe, signo, &error);
        if (error == 0) {
            if (!es)
                escala = false;
            return true;
        }
        const int answer = ReportaError(session, {error, QStringLiteral("Division by zero"), QString()},
                                        BotonesError, l.rutina);
        if (answer == platform::Retry)
            continue;
        return answer == platform::Ignore;
    }
}

// The article's own codes and its alternative bar codes, in the order the code-first setting gives.
std::optional<bool> buscaPorCodigos(ArticleLookup& l, bool BuscaPorCodigo, QString& Codigo)
{
    QList<QString> orden;
    // With BuscaPorCodigo the code-first step has already missed. The order is then bar code, the
    // five alternative codes and the article code last. Otherwise it is article code, bar code,
    // then the five alternatives.
    orden << (BuscaPorCodigo ? porCodigoBarra(Codigo) : porIdArticulo2(Codigo));
    if (!BuscaPorCodigo)
        orden << porCodigoBarra2(Codigo);
    orden << porCodigoAlterno(Codigo, "UD_TTE", "CODIGOBARRADUN")
          << porCodigoAlterno(Codigo, "UMCB1", "CODIGOBARRA1")
          << porCodigoAlterno(Codigo, "UMCB2", "CODIGOBARRA2")
          << porCodigoAlterno(Codigo, "UMCB3", "CODIGOBARRA3")
          << porCodigoAlterno(Codigo, "UMCB4", "CODIGOBARRA4");
    if (BuscaPorCodigo)
        orden << porIdArticulo2(Codigo);
    return primerAcierto(l, orden, Codigo);
}

// The supplier's own code for the article, through the supplier's price list when one is given. Nothing
// when the operator left the lookup.
std::optional<bool> buscaPorProveedor(ArticleLookup& l, QString& Codigo, const QString& cuenta,
                                      const QString& IdLista)
{
    Busqueda ultima = Busqueda::Fallo;
    // With a price list, the code is first looked for as the supplier's article code in that
    // purchase list ('C'), whose id is padded to 4. A hit gives IDARTICULO, and the article itself
    // is then fetched.
    if (!IdLista.trimmed().isEmpty()) {
        const QString L10 =
            QStringLiteral("SELECT IDARTICULO,IDARTICULOPROVEEDOR,idunidad as UdBase FROM V_MA_PRECIOS "
                           "WHERE IDARTICULOPROVEEDOR = ") +
            q(pad25(Codigo)) + QStringLiteral(" and IDLISTA = ") +
            q(platform::text::padCode(IdLista.trimmed(), platform::text::UnitCodeWidth)) +
            QStringLiteral(" AND TIPOLISTA = 'C'");
        const Busqueda b = l.buscar(L10);
        if (b == Busqueda::Salir)
            return std::nullopt;
        if (b == Busqueda::Acierto) {
            if (l.leer(QStringLiteral("IDARTICULO"), Codigo) == LecturaArticulo::Salir)
                return std::nullopt;
            // This fetch replaces the UdBase the price row set, or leaves the recordset empty when
            // the article is missing.
            ultima = l.buscar(kSelArt2 + QStringLiteral("idarticulo = ") + q(pad25(Codigo)));
        } else {
            // When the price list has no match, the supplier's code column is searched instead.
            ultima = l.buscar(porCodigoProveedor(q(pad25(Codigo)), cuenta));
        }
    } else {
        ultima = l.buscar(porCodigoProveedor(q(pad25(Codigo)), cuenta));
    }
    if (ultima == Busqueda::Salir)
        return std::nullopt;
    if (ultima == Busqueda::Acierto) {
        if (l.leer(QStringLiteral("IdArticulo"), Codigo) == LecturaArticulo::Salir)
            return std::nullopt;
        return true;
    }
    // A code containing '.', such as "12.345", gets one last supplier search with the code trimmed
    // but not padded.
    if (!Codigo.contains(QLatin1Char('.')))
        return false;
    const Busqueda b = l.buscar(porCodigoProveedor(q(Codigo.trimmed()), cuenta));
    if (b == Busqueda::Salir)
        return std::nullopt;
    return b == Busqueda::Acierto;
}

// A sales program that keeps one company name per business unit refuses, or notes, an article of another
// unit. Returns whether the article stays found.
bool admiteUnidadNegocio(runtime::Session& session, ado::Recordset& rs, const QString& TC,
                         int& ModoUnidadNegocio)
{
    // FP, NCFP and NP documents, rows without idTipo and articles of the selected unit are all
    // accepted.
    const bool exento = TC.compare(QLatin1String("FP"), Qt::CaseInsensitive) == 0 ||
                        TC.compare(QLatin1String("NCFP"), Qt::CaseInsensitive) == 0 ||
                        TC.compare(QLatin1String("NP"), Qt::CaseInsensitive) == 0;
    const QVariant tipo = rs.value(QStringLiteral("idTipo"));
    if (exento || tipo.isNull() || tipo.toString() == session.gUNegocio)
        return true;
    // Mode 0 shows a message and refuses the article. Mode 1 accepts it and becomes 2, which the
    // caller sees by reference. Any other mode accepts it and stays as it is.
    if (ModoUnidadNegocio == 0) {
        session.op().message(
            QStringLiteral("Este articulo pertenece a una unidad de negocio distinta a la seleccionada"),
            platform::style::OkOnly, session.programName, platform::OK);
        return false;
    }
    if (ModoUnidadNegocio == 1)
        ModoUnidadNegocio = 2;
    return true;
}

} // namespace

bool ExisteArticulo(runtime::Session& session, QString& Codigo, ado::Recordset& RsArticulo, bool SoloLectura,
                    bool& BuscaPorCodigo, QString& Descripcion, const QString& CuentaProveedor,
                    QString& UdBase, const QString& IdLista, double& Cantidad, double& Importe, QString& Lote,
                    const QString& TC, int& ModoUnidadNegocio)
{
    // A blank code returns false before anything, UdBase included, is touched.
    if (Codigo.trimmed().isEmpty())
        return false;

    bool resultado = false;
    bool escala = true;
    // Cleared up front, so an article that is not found leaves UdBase empty.
    UdBase.clear();
    const bool maestro = EsProgramaMaestroArticulos(session);
    ArticleLookup l{session, RsArticulo, UdBase, SoloLectura ? 0 : 2, SoloLectura ? 1 : 3};

    // Codes of three characters or fewer never go code-first, and the caller's flag is cleared by
    // reference as well.
    if (Codigo.size() <= 3)
        BuscaPorCodigo = false;
    quitaPrefijos(session, maestro, Codigo, Cantidad, Lote, escala);
    int signo = 1;

    bool hecho = false; // a hit of the code-first step skips to the end
    if (BuscaPorCodigo) {
        const std::optional<bool> hit = buscaPorCodigoPrimero(l, Codigo);
        if (!hit)
            return false;
        // A code-first hit skips scale decoding and the unit adjustment.
        if (*hit) {
            resultado = true;
            escala = false;
            hecho = true;
        }
    }

    if (!hecho) {
        // Decoding may cut Codigo to the label's article code and set Cantidad, Importe and signo
        // before the searches use the code.
        if (escala && !decodificaEscala(l, Codigo, Cantidad, Importe, signo, escala))
            return false;
        const std::optional<bool> hit = buscaPorCodigos(l, BuscaPorCodigo, Codigo);
        if (!hit)
            return false;
        if (*hit) {
            resultado = true;
        } else if (!CuentaProveedor.trimmed().isEmpty()) {
            const std::optional<bool> deProveedor =
                buscaPorProveedor(l, Codigo, CuentaProveedor.trimmed(), IdLista);
            if (!deProveedor)
                return false;
            resultado = *deProveedor;
        }
    }

    // The description is read from whatever row the last statement left, so a miss whose last
    // search found no row leaves Descripcion as it was.
    if (tieneFila(RsArticulo)) {
        if (l.leer(QStringLiteral("Descripcion"), Descripcion) == LecturaArticulo::Salir)
            return false;
    }

    // The business-unit check applies only in the sales-billing program, with one company name per
    // unit, and to an article that was found.
    if (EsProgramaVentasFacturacion(session.programName) && session.gRazonSocialPorUneg && resultado)
        resultado = admiteUnidadNegocio(session, RsArticulo, TC, ModoUnidadNegocio);

    // escala is still true only when there was no quantity prefix and no code-first hit, and the
    // label decoded (or its error was ignored). The adjustment then uses the found UdBase and the
    // label's sign.
    if (escala)
        AjustaUnidadBalanza({session.gMascaraBalanza, session.gDecimalesBalanza}, session.gUnidadKG, Cantidad,
                            UdBase, signo);
    return resultado;
}

} // namespace ModGlobal
