#include "runtime/Busquedas.h"

#include "platform/Text.h"
#include "runtime/Balanza.h"
#include "runtime/ProgramasFamilia.h"
#include "runtime/ReportaError.h"

namespace ModGlobal {

namespace {

enum class Apertura { Abierta, Ignorar, Salir };

QString q(const QString& t)
{
    return dbaccess::DB_Dll::SQLValue(t, QStringLiteral("'"));
}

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
    const QString base = QStringLiteral("SELECT CODIGO FROM TA_ESTADOS with(nolock) WHERE DESCRIPCION LIKE ");
    dbaccess::DB_Dll& db = session.gBaseDatos();
    ado::Recordset rs;
    QString codigo;
    // False when the operator left the lookup.
    const auto primerCodigo = [&](const QString& patron, bool& hallado) {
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
    if (!primerCodigo(QLatin1Char('%') + descripcion.trimmed() + QLatin1Char('%'), hallado) || hallado)
        return codigo;
    if (contiene(descripcion, "CABA") || contiene(descripcion, "Ciudad") || contiene(descripcion, "Capital"))
        primerCodigo(QStringLiteral("%Capital%"), hallado);
    return codigo;
}

bool ExisteArticulo(runtime::Session& session, QString& Codigo, ado::Recordset& RsArticulo, bool SoloLectura,
                    bool& BuscaPorCodigo, QString& Descripcion, const QString& CuentaProveedor,
                    QString& UdBase, const QString& IdLista, double& Cantidad, double& Importe, QString& Lote,
                    const QString& TC, int& ModoUnidadNegocio)
{
    using platform::text::nullSafe;
    using platform::text::padCode;
    const QString rutina = QStringLiteral("ExisteArticulo");
    if (Codigo.trimmed().isEmpty())
        return false;

    bool resultado = false;
    bool escala = true;
    UdBase.clear();
    const QString programa = session.programName;
    const bool maestro = EsProgramaMaestroArticulos(programa);
    const int cursor = SoloLectura ? 0 : 2;
    const int lock = SoloLectura ? 1 : 3;
    const auto pad25 = [](const QString& c) { return padCode(c, platform::text::ArticleCodeWidth); };

    enum class Busqueda { Acierto, Fallo, Salir };
    const auto buscar = [&](const QString& sql) {
        const Apertura a = abrir(session, sql, RsArticulo, cursor, lock, rutina);
        if (a == Apertura::Salir)
            return Busqueda::Salir;
        if (a == Apertura::Abierta && tieneFila(RsArticulo)) {
            UdBase = nullSafe(RsArticulo.value(QStringLiteral("UdBase")));
            return Busqueda::Acierto;
        }
        return Busqueda::Fallo;
    };
    // Reads a column as text; a null cannot become text and goes to the operator.
    enum class Lectura { Leida, Ignorar, Salir };
    const auto leer = [&](const QString& columna, QString& destino) {
        for (;;) {
            const QVariant v = RsArticulo.value(columna);
            if (!v.isNull()) {
                destino = v.toString();
                return Lectura::Leida;
            }
            const int answer = ReportaError(session, {94, QStringLiteral("Invalid use of Null"), QString()},
                                            BotonesError, rutina);
            if (answer == platform::Retry)
                continue;
            return answer == platform::Ignore ? Lectura::Ignorar : Lectura::Salir;
        }
    };

    if (Codigo.size() <= 3)
        BuscaPorCodigo = false;

    // Quantity prefix "n*code".
    const int estrella = Codigo.indexOf(QLatin1Char('*'));
    if (estrella >= 0 && Codigo.size() >= 3 && !maestro) {
        Cantidad = platform::text::toCurrency(Codigo.left(estrella));
        if (Cantidad != 0) {
            Codigo = Codigo.mid(estrella + 1).trimmed();
            escala = false;
        }
    }
    // Batch prefix "nAcode".
    if (session.gAsignaLoteIngreso || session.gAsignaLoteIngresoOP) {
        const int n = Codigo.indexOf(QLatin1Char('A'), 0, Qt::CaseInsensitive) + 1;
        if (Codigo.size() >= 3 && n >= 1) {
            const QString antes = Codigo.left(n - 1);
            const QString despues = Codigo.mid(n);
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
    }
    int signo = 1;

    const QString selArt = QStringLiteral("SELECT *,IDUNIDAD AS UDBASE FROM V_MA_ARTICULOS WHERE ");
    const QString selArt2 = QStringLiteral("SELECT *,IDUNIDAD AS UDBASE  FROM V_MA_ARTICULOS WHERE ");
    const auto L1 = [&] { return selArt + QStringLiteral("idarticulo =  ") + q(pad25(Codigo)); };
    const auto L2 = [&] { return selArt + QStringLiteral("codigobarra =  ") + q(pad25(Codigo)); };
    const auto L3 = [&] { return selArt2 + QStringLiteral("IDARTICULO = ") + q(pad25(Codigo)); };
    const auto L4 = [&] { return selArt2 + QStringLiteral("codigobarra =  ") + q(pad25(Codigo)); };
    const auto alterno = [&](const char* unidad, const char* columna) {
        return QStringLiteral("SELECT *,IDUNIDAD AS UDBASE , ISNULL(") + QLatin1String(unidad) +
               QStringLiteral(",IDUNIDAD) AS IDUNIDAD FROM V_MA_ARTICULOS WHERE ") + QLatin1String(columna) +
               QStringLiteral(" = ") + q(pad25(Codigo));
    };

    bool acierto = false;
    bool hecho = false; // a hit of the code-first step skips to the end
    if (BuscaPorCodigo) {
        for (const QString& sql : {L1(), L2()}) {
            const Busqueda b = buscar(sql);
            if (b == Busqueda::Salir)
                return false;
            if (b == Busqueda::Acierto) {
                resultado = true;
                escala = false;
                const Lectura l = leer(QStringLiteral("IdArticulo"), Codigo);
                if (l == Lectura::Salir)
                    return false;
                hecho = true;
                break;
            }
        }
    }

    if (!hecho) {
        if (escala) {
            int error = 0;
            for (;;) {
                const bool es = DecodificaBalanza({session.gMascaraBalanza, session.gDecimalesBalanza},
                                                  Codigo, Cantidad, Importe, signo, &error);
                if (error == 0) {
                    if (!es)
                        escala = false;
                    break;
                }
                const int answer = ReportaError(
                    session, {error, QStringLiteral("Division by zero"), QString()}, BotonesError, rutina);
                if (answer == platform::Retry)
                    continue;
                if (answer != platform::Ignore)
                    return false;
                break;
            }
        }
        QList<QString> orden;
        orden << (BuscaPorCodigo ? L2() : L3());
        if (!BuscaPorCodigo)
            orden << L4();
        orden << alterno("UD_TTE", "CODIGOBARRADUN") << alterno("UMCB1", "CODIGOBARRA1")
              << alterno("UMCB2", "CODIGOBARRA2") << alterno("UMCB3", "CODIGOBARRA3")
              << alterno("UMCB4", "CODIGOBARRA4");
        if (BuscaPorCodigo)
            orden << L3();
        for (const QString& sql : orden) {
            const Busqueda b = buscar(sql);
            if (b == Busqueda::Salir)
                return false;
            if (b == Busqueda::Acierto) {
                acierto = true;
                break;
            }
        }
        if (acierto) {
            resultado = true;
            if (leer(QStringLiteral("IdArticulo"), Codigo) == Lectura::Salir)
                return false;
        } else if (!CuentaProveedor.trimmed().isEmpty()) {
            resultado = false;
            const QString cuenta = CuentaProveedor.trimmed();
            const auto L12 = [&] {
                return selArt2 + QStringLiteral("CodigoArtProveedor = ") + q(pad25(Codigo)) +
                       QStringLiteral(" and CuentaProveedor = ") + q(cuenta);
            };
            Busqueda ultima = Busqueda::Fallo;
            if (!IdLista.trimmed().isEmpty()) {
                const QString L10 =
                    QStringLiteral(
                        "SELECT IDARTICULO,IDARTICULOPROVEEDOR,idunidad as UdBase FROM V_MA_PRECIOS "
                        "WHERE IDARTICULOPROVEEDOR = ") +
                    q(pad25(Codigo)) + QStringLiteral(" and IDLISTA = ") +
                    q(padCode(IdLista.trimmed(), platform::text::UnitCodeWidth)) +
                    QStringLiteral(" AND TIPOLISTA = 'C'");
                const Busqueda b = buscar(L10);
                if (b == Busqueda::Salir)
                    return false;
                if (b == Busqueda::Acierto) {
                    if (leer(QStringLiteral("IDARTICULO"), Codigo) == Lectura::Salir)
                        return false;
                    ultima = buscar(selArt2 + QStringLiteral("idarticulo = ") + q(pad25(Codigo)));
                } else {
                    ultima = buscar(L12());
                }
            } else {
                ultima = buscar(L12());
            }
            if (ultima == Busqueda::Salir)
                return false;
            if (ultima == Busqueda::Acierto) {
                resultado = true;
                if (leer(QStringLiteral("IdArticulo"), Codigo) == Lectura::Salir)
                    return false;
            } else if (Codigo.contains(QLatin1Char('.'))) {
                const QString L13 = selArt2 + QStringLiteral("CodigoArtProveedor = ") + q(Codigo.trimmed()) +
                                    QStringLiteral(" and CuentaProveedor = ") + q(cuenta);
                const Busqueda b = buscar(L13);
                if (b == Busqueda::Salir)
                    return false;
                resultado = b == Busqueda::Acierto;
            }
        }
    }

    if (tieneFila(RsArticulo)) {
        if (leer(QStringLiteral("Descripcion"), Descripcion) == Lectura::Salir)
            return false;
    }

    if (EsProgramaVentasFacturacion(programa) && session.gRazonSocialPorUneg && resultado) {
        const QString tc = TC;
        const bool exento = tc.compare(QLatin1String("FP"), Qt::CaseInsensitive) == 0 ||
                            tc.compare(QLatin1String("NCFP"), Qt::CaseInsensitive) == 0 ||
                            tc.compare(QLatin1String("NP"), Qt::CaseInsensitive) == 0;
        const QVariant tipo = RsArticulo.value(QStringLiteral("idTipo"));
        if (!exento && !tipo.isNull() && tipo.toString() != session.gUNegocio) {
            if (ModoUnidadNegocio == 0) {
                session.op().message(
                    QStringLiteral(
                        "Este articulo pertenece a una unidad de negocio distinta a la seleccionada"),
                    platform::style::OkOnly, session.programName, platform::OK);
                resultado = false;
            } else if (ModoUnidadNegocio == 1) {
                ModoUnidadNegocio = 2;
            }
        }
    }

    if (escala)
        AjustaUnidadBalanza({session.gMascaraBalanza, session.gDecimalesBalanza}, session.gUnidadKG, Cantidad,
                            UdBase, signo);
    return resultado;
}

} // namespace ModGlobal
