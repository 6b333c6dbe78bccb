/*
 * Reads and writes keyed settings rows (GRUPO, CLAVE, VALOR, VALORAUX) of the main database's
 * settings table and of the statistics database's TA_CONFIGURACION. Cfg and CfgBQ share one
 * reader, leer, which reports failures to the operator; GrabaCfg and GrabaCfgBQ share one writer,
 * escribir. For sales programs Cfg goes through a per-session cache in session.cfgCache:
 * CfgCachePrecargarConfiguracion fills it from one query, Cfg adds what it reads, and GrabaCfg
 * drops the written key so the next read sees the new value. VerificaConexionBQ opens the
 * statistics database on the main connection's server and reads its TimeOut setting into
 * session.gTimeOut.
 */
#include "runtime/ConfigStore.h"

#include "platform/Text.h"
#include "runtime/ReportaError.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <cmath>

using dbaccess::DB_Dll;

namespace ModGlobal {

namespace {

const QString kTablaDefecto = QStringLiteral("TA_CONFIGURACION");
const QString kBaseEstadisticas = QStringLiteral("BQ_ESTADISTICAS");

// Keys and groups are the program's own literals; doubling a quote keeps any text a literal.
QString literal(const QString& text)
{
    // Example: the key A'B is sent inside the SQL literal as 'A''B'.
    QString t = text;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return t;
}

bool esDatos(const QString& grupo)
{
    // Group DATOS, in any case, is the one whose queries leave GRUPO out and match the key alone.
    return grupo.compare(QLatin1String("DATOS"), Qt::CaseInsensitive) == 0;
}

bool isDateKey(const QString& clave)
{
    const QString k = clave.trimmed();
    return k.compare(QLatin1String("[FECHA HASTA]"), Qt::CaseInsensitive) == 0 ||
           k.compare(QLatin1String("[FECHA DESDE]"), Qt::CaseInsensitive) == 0;
}

void asegurarTabla(runtime::Session& session)
{
    // The session's table name is changed in place, so every later read, write and cache key uses
    // TA_CONFIGURACION too.
    if (session.gTablaConfiguracion.trimmed().isEmpty())
        session.gTablaConfiguracion = kTablaDefecto;
}

// The error a closed recordset stands for: the connection's own error when it has one.
runtime::ErrorInfo readError(DB_Dll& db)
{
    const ado::Errors& errors = db.gCnn.Errors();
    if (!errors.isEmpty()) {
        const ado::Error& e = errors.Item(0);
        return {e.Number, e.Description, e.Source};
    }
    // When the connection lists no error, the operator is still shown a number and a text: the
    // closed-object error, since the recordset never opened.
    return {ado::errnum::ObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."),
            QStringLiteral("ADODB.Recordset")};
}

// A value of any type as the table stores it.
QString comoTexto(const QVariant& valor)
{
    // Null and invalid values are stored as empty text.
    if (valor.isNull() || !valor.isValid())
        return {};
    // Dates are written day/month/year with a four-digit year and date-times add 24-hour time; any
    // other type uses QVariant's text conversion, so a bool is stored as true or false.
    switch (valor.typeId()) {
    case QMetaType::QDate:
        return valor.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime:
        return valor.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    default:
        return valor.toString();
    }
}

// The outcome of one read: value and aux as text, and fallo when the query could not be opened,
// even if the operator then chose Ignore.
struct Lectura {
    QString valor;
    QString aux;
    bool fallo = false;
};

// Steps 4 to 9 of the read, on either database. `retryRuns` tells whether Retry runs the read again.
Lectura leer(runtime::Session& session, DB_Dll& db, const QString& sqlBase, const QString& clave,
             const QString& rutina, bool retryRuns)
{
    QString sql = sqlBase;
    // For the two date-range keys the whole statement, the key literal included, is uppercased
    // before it is sent.
    if (isDateKey(clave))
        sql = sql.toUpper();
    Lectura out;
    // The loop only runs again when the operator picks Retry and retryRuns is true; every other
    // path leaves through break or return.
    for (;;) {
        ado::Recordset rs;
        db.AbrirRecordset(sql, rs, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
        if (rs.State() == ado::adStateOpen) {
            if (rs.Bof() && rs.Eof()) {
                // A missing row is not a failure: the value is a single blank and aux is empty.
                out.valor = QStringLiteral(" ");
                out.aux.clear();
            } else {
                out.valor = platform::text::nullSafe(rs.value(QStringLiteral("VALOR")));
                out.aux = platform::text::nullSafe(rs.value(QStringLiteral("valoraux")));
            }
            db.CierraRecordset(rs);
            break;
        }
        out.fallo = true;
        // The answer decides what follows: Retry opens the query again only when retryRuns is true
        // (CfgBQ) and otherwise acts like Abort; Ignore keeps the empty value and still applies
        // the THEME default below; any other answer returns an empty value at once.
        const int answer = ReportaError(session, readError(db), BotonesError, rutina);
        if (answer == platform::Retry && retryRuns)
            continue;
        db.CierraRecordset(rs);
        if (answer == platform::Ignore)
            break; // goes on with what it has: nothing
        out.valor.clear();
        return out;
    }
    // THEME never reads as blank: a missing row, a blank value or an ignored failure all give "1".
    if (clave.compare(QLatin1String("THEME"), Qt::CaseInsensitive) == 0 && out.valor.trimmed().isEmpty())
        out.valor = QStringLiteral("1");
    return out;
}

// Steps 3 to 10 of the write; `grupoEnConsulta` false matches the key alone.
void escribir(DB_Dll& db, const QString& tabla, const QString& clave, const QVariant& valor,
              const QString& valorAux, bool politicaNegocio, const QString& grupo, bool trim, bool trimAux,
              bool borrar, bool grupoEnConsulta)
{
    // Opened on db.gCnn with a dynamic cursor and optimistic locking, so the row is edited, added
    // or deleted through the recordset itself.
    QString sql = QStringLiteral("SELECT * FROM ") + tabla +
                  QStringLiteral(" with(nolock)  WHERE CLAVE = '") + literal(clave) + QLatin1Char('\'');
    // With group DATOS, or with grupoEnConsulta false, any row holding the key matches, and the
    // first of them is the one changed or deleted.
    if (grupoEnConsulta && !esDatos(grupo))
        sql += QStringLiteral(" AND GRUPO = '") + literal(grupo) + QLatin1Char('\'');
    ado::Recordset rs;
    db.AbrirRecordset(sql, rs, &db.gCnn, ado::adOpenDynamic, ado::adLockOptimistic, -1, true);
    // A query that fails to open ends the write silently: unlike the read, nothing is shown to the
    // operator.
    if (rs.State() != ado::adStateOpen)
        return;
    const bool found = !(rs.Bof() && rs.Eof());
    if (borrar) {
        // Deleting a key that is not there adds nothing.
        if (found)
            rs.Delete();
        db.CierraRecordset(rs);
        return;
    }
    if (!found)
        rs.AddNew();
    else
        rs.MoveFirst();
    const QString texto = comoTexto(valor);
    rs.setValue(QStringLiteral("GRUPO"), grupo);
    // The key is stored trimmed and uppercased whatever case the caller used, and GRUPO is set to
    // the given group even on a row that was found by its key alone.
    rs.setValue(QStringLiteral("CLAVE"), clave.trimmed().toUpper());
    rs.setValue(QStringLiteral("VALOR"), trim ? texto.trimmed() : texto);
    rs.setValue(QStringLiteral("PoliticaNegocio"), politicaNegocio);
    // An empty valorAux leaves the stored VALORAUX as it was, so this call cannot clear it.
    if (!valorAux.isEmpty())
        rs.setValue(QStringLiteral("VALORAUX"), trimAux ? valorAux.trimmed() : valorAux);
    // A failed Update is cancelled so the recordset is not closed with a pending edit; the failure
    // is not reported.
    if (!rs.Update().ok())
        rs.CancelUpdate();
    db.CierraRecordset(rs);
}

} // namespace

QString Cfg(runtime::Session& session, const QString& clave, QString* valorAux, const QString& grupo,
            bool* fallo)
{
    // Cleared first so the caller's flag reflects only this call.
    if (fallo)
        *fallo = false;
    DB_Dll& db = session.gBaseDatos();
    // With the main database closed nothing is queried or cached: the value is empty and fallo is
    // true.
    if (!db.gOpenFlag) {
        if (fallo)
            *fallo = true;
        return {};
    }
    asegurarTabla(session);
    // Only sales programs use the cache; for any other program every call queries the table.
    const bool cache = EsProcesoVentas(session);
    if (cache) {
        QString v;
        QString a;
        // A cached entry answers without a query; entries come from the preload or from an earlier
        // read of the same table, group and key.
        if (CfgCacheLeer(session, clave, v, a, grupo)) {
            if (valorAux)
                *valorAux = a;
            return v;
        }
    }
    QString sql = QStringLiteral("SELECT VALOR, valoraux FROM ") + session.gTablaConfiguracion +
                  QStringLiteral(" with(nolock)  WHERE CLAVE = '") + literal(clave.trimmed()) +
                  QLatin1Char('\'');
    if (!esDatos(grupo))
        sql += QStringLiteral(" AND GRUPO ='") + literal(grupo) + QLatin1Char('\'');
    // retryRuns is false, so here Retry does not run the query again.
    const Lectura r = leer(session, db, sql, clave, QStringLiteral("Cfg"), false);
    if (fallo)
        *fallo = r.fallo;
    // On a failed read valorAux keeps what the caller passed, while the returned value is empty,
    // or "1" for THEME after Ignore.
    if (valorAux && !r.fallo)
        *valorAux = r.aux;
    // Failures are not cached, so the next call queries again; a missing row is cached as its
    // single blank.
    if (cache && !r.fallo)
        CfgCacheGrabar(session, clave, r.valor, r.aux, grupo);
    return r.valor;
}

void GrabaCfg(runtime::Session& session, const QString& clave, const QVariant& valor, const QString& valorAux,
              bool politicaNegocio, const QString& grupo, bool trim, bool borrar)
{
    DB_Dll& db = session.gBaseDatos();
    if (db.gOpenFlag) {
        // A blank table name gets the read's default rather than silently writing nothing.
        asegurarTabla(session);
        escribir(db, session.gTablaConfiguracion, clave, valor, valorAux, politicaNegocio, grupo, trim, trim,
                 borrar, true);
    }
    // The cached entry is dropped even when the database is closed and nothing was written, so the
    // next read goes to the table.
    CfgCacheBorrar(session, clave, grupo);
}

QString CfgBQ(runtime::Session& session, const QString& clave, QString* valorAux, bool* fallo)
{
    DB_Dll& db = session.gBaseEstadisticas();
    // Always the default table name on the statistics database, whatever gTablaConfiguracion
    // holds, and never a group condition.
    const QString sql = QStringLiteral("SELECT VALOR, valoraux FROM ") + kTablaDefecto +
                        QStringLiteral(" with(nolock)  WHERE CLAVE = '") + literal(clave.trimmed()) +
                        QLatin1Char('\'');
    const Lectura r = leer(session, db, sql, clave, QStringLiteral("CfgBQ"), true);
    if (fallo)
        *fallo = r.fallo;
    if (valorAux && !r.fallo)
        *valorAux = r.aux;
    return r.valor;
}

void GrabaCfgBQ(runtime::Session& session, const QString& clave, const QVariant& valor,
                const QString& valorAux, bool politicaNegocio, const QString& grupo, bool trim)
{
    // Here aux is always trimmed and the row is found by its key alone, whatever grupo is given;
    // grupo is still written to the row.
    escribir(session.gBaseEstadisticas(), kTablaDefecto, clave, valor, valorAux, politicaNegocio, grupo, trim,
             true, false, false);
}

// ---- settings cache

QString CfgCacheClave(runtime::Session& session, const QString& clave, const QString& grupo)
{
    asegurarTabla(session);
    // Example: table "ta_configuracion ", group "datos" and key " Theme" give
    // "TA_CONFIGURACION|DATOS|THEME", so case and surrounding blanks never split one setting into
    // two entries.
    return session.gTablaConfiguracion.trimmed().toUpper() + QLatin1Char('|') + grupo.trimmed().toUpper() +
           QLatin1Char('|') + clave.trimmed().toUpper();
}

bool EsProgramaDeLista(const runtime::Session& session, const QString& clave, const QString& porDefecto)
{
    // The list is read from the Programs section under `clave`, with porDefecto handed to the
    // settings reader as its default. Example: list "VENTAS, VentasPos" and program "ventaspos"
    // match, since each name is trimmed and compared without case.
    const QString programas = session.services.settings.text(QStringLiteral("Programs"), clave, porDefecto);
    const QString nombre = session.programName.trimmed();
    if (nombre.isEmpty())
        return false;
    // Asked at every settings read: the list is read where it stands, without a copy of each name.
    for (const QStringView p : QStringView(programas).tokenize(u','))
        if (QStringView(nombre).compare(p.trimmed(), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool EsProgramaMaestroArticulos(const runtime::Session& session)
{
    return EsProgramaDeLista(session, QStringLiteral("ArticleMaintenancePrograms"),
                             QStringLiteral("ARTICULOS,ARTICULOS2"));
}

bool EsProcesoVentas(const runtime::Session& session)
{
    // The family's sales, point-of-sale and automatic-invoicing programs, named per installation.
    return EsProgramaDeLista(
        session, QStringLiteral("SalesPrograms"),
        QStringLiteral("VENTAS,VENTASPOS,PUNTOVENTA,FACTURADOR,FACTAUTO,MOSTRADOR,PEDIDOSWEB"));
}

void CfgCacheInicializa(runtime::Session& session)
{
    // Marks the cache as in use; CfgCacheBorrar does nothing until this has run, so a program that
    // never reads through the cache never touches it.
    session.cfgCache.exists = true;
}

bool CfgCacheLeer(runtime::Session& session, const QString& clave, QString& valor, QString& valorAux,
                  const QString& grupo)
{
    CfgCacheInicializa(session);
    const auto it = session.cfgCache.entries.constFind(CfgCacheClave(session, clave, grupo));
    if (it == session.cfgCache.entries.cend())
        return false;
    valor = it->first;
    valorAux = it->second;
    return true;
}

void CfgCacheGrabar(runtime::Session& session, const QString& clave, const QString& valor,
                    const QString& valorAux, const QString& grupo)
{
    CfgCacheInicializa(session);
    session.cfgCache.entries.insert(CfgCacheClave(session, clave, grupo), {valor, valorAux});
}

void CfgCacheBorrar(runtime::Session& session, const QString& clave, const QString& grupo)
{
    runtime::CfgCacheStore& c = session.cfgCache;
    if (!c.exists)
        return;
    // A blank key empties the whole cache and clears loaded, so the next preload queries the table
    // again.
    if (clave.trimmed().isEmpty()) {
        c.entries.clear();
        c.loaded = false;
        return;
    }
    c.entries.remove(CfgCacheClave(session, clave, grupo));
}

void CfgCachePrecargarConfiguracion(runtime::Session& session, bool forzar)
{
    // Only sales programs preload, matching the programs for which Cfg reads the cache.
    if (!EsProcesoVentas(session))
        return;
    DB_Dll& db = session.gBaseDatos();
    if (!db.gOpenFlag)
        return;
    asegurarTabla(session);
    CfgCacheInicializa(session);
    // The table is read once per cache lifetime; forzar reloads it, and so does a blank-key
    // CfgCacheBorrar, which clears loaded.
    if (session.cfgCache.loaded && !forzar)
        return;
    // Emptied before the query, so a reload drops every entry added earlier, even if the query
    // then fails to open.
    session.cfgCache.entries.clear();
    const QString n = QStringLiteral("8000");
    // Values over 8000 bytes come back as NULL and their rows are flagged Excedido = 1; such rows
    // are not cached, so Cfg reads them from the table one key at a time.
    const QString sql =
        QStringLiteral("SELECT CLAVE, GRUPO,") + QStringLiteral(" CASE WHEN DATALENGTH(VALOR) > ") + n +
        QStringLiteral(" THEN NULL ELSE VALOR END AS VALOR,") +
        QStringLiteral(" CASE WHEN DATALENGTH(VALORAUX) > ") + n +
        QStringLiteral(" THEN NULL ELSE VALORAUX END AS VALORAUX,") +
        QStringLiteral(" CASE WHEN DATALENGTH(VALOR) > ") + n +
        QStringLiteral(" OR DATALENGTH(VALORAUX) > ") + n +
        QStringLiteral(" THEN 1 ELSE 0 END AS Excedido,") +
        QStringLiteral(" DATALENGTH(VALOR) AS BytesValor, DATALENGTH(VALORAUX) AS BytesValorAux") +
        QStringLiteral(" FROM ") + session.gTablaConfiguracion + QStringLiteral(" with(nolock)");
    ado::Recordset rs;
    db.AbrirRecordset(sql, rs, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
    if (rs.State() != ado::adStateOpen)
        return;
    if (!(rs.Bof() && rs.Eof())) {
        rs.MoveFirst();
        while (!rs.Eof()) {
            using platform::text::nullSafe;
            QString grupo = nullSafe(rs.value(QStringLiteral("Grupo"))).trimmed();
            // A blank group is cached as DATOS, the group whose reads leave GRUPO out of the
            // query.
            if (grupo.isEmpty())
                grupo = QStringLiteral("DATOS");
            // ValorNumerico turns the flag's text into a number, so "1" and "1.0" alike mark an
            // oversized row.
            if (ValorNumerico(nullSafe(rs.value(QStringLiteral("Excedido")))) != 1)
                CfgCacheGrabar(session, nullSafe(rs.value(QStringLiteral("Clave"))),
                               nullSafe(rs.value(QStringLiteral("Valor"))),
                               nullSafe(rs.value(QStringLiteral("ValorAux"))), grupo);
            // A failed MoveNext ends the scan; the rows cached so far stay, and loaded is still
            // set.
            if (!rs.MoveNext().ok())
                break;
        }
    }
    db.CierraRecordset(rs);
    // Set even when the table held no rows, so it is not queried again until forzar or a blank-key
    // clear.
    session.cfgCache.loaded = true;
}

// ---- statistics database

double ValorNumerico(const QString& text)
{
    // Reads the leading number of a text after every whitespace character, inner ones too, is
    // removed, and gives 0 when there is none. Example: " 1 2.5e3kg" becomes "12.5e3kg" and reads
    // 12500; "1e" reads 1; "." and "abc" read 0.
    QString t;
    for (const QChar c : text)
        if (!c.isSpace())
            t += c;
    qsizetype i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        ++i;
    const qsizetype digitsFrom = i;
    // Only ASCII digits count, so digits of other scripts end the number.
    while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128)
        ++i;
    if (i < t.size() && t[i] == QLatin1Char('.')) {
        ++i;
        while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128)
            ++i;
    }
    // A sign alone, or a sign and a dot without any digit ("+."), is no number.
    if (i == digitsFrom || (i == digitsFrom + 1 && t[digitsFrom] == QLatin1Char('.')))
        return 0;
    qsizetype end = i;
    if (i < t.size() && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        if (j < t.size() && (t[j] == QLatin1Char('+') || t[j] == QLatin1Char('-')))
            ++j;
        const qsizetype expFrom = j;
        while (j < t.size() && t[j].isDigit() && t[j].unicode() < 128)
            ++j;
        // The exponent is kept only when at least one digit follows the e and its sign; otherwise
        // the number ends before the e.
        if (j > expFrom)
            end = j;
    }
    return t.left(end).toDouble();
}

namespace {

// The statistics database's TimeOut row at 0 (and not a business-policy row, as every build wrote it),
// written so that it is there once whatever runs at the same time: runs on other databases of the same server
// open it too. The row is added by one statement that looks for it under the write lock, never by a read
// followed by a separate insert.
void grabaTimeOutCero(DB_Dll& bq)
{
    const QString& tabla = kTablaDefecto;
    // The UPDATE also resets GRUPO and PoliticaNegocio of any TIMEOUT row already there, so an
    // existing row ends up in the same form as an inserted one.
    bq.EjecutaConsultaSQL(
        QStringLiteral("UPDATE ") + tabla +
        QStringLiteral(
            " SET GRUPO = 'BaseDeDatos', VALOR = '0', PoliticaNegocio = 0 WHERE CLAVE = 'TIMEOUT'\r\n"
            "INSERT INTO ") +
        tabla +
        QStringLiteral(" (GRUPO, CLAVE, VALOR, PoliticaNegocio) SELECT 'BaseDeDatos', 'TIMEOUT', '0', 0 "
                       "WHERE NOT EXISTS "
                       "(SELECT 1 FROM ") +
        tabla + QStringLiteral(" WITH (UPDLOCK, HOLDLOCK) WHERE CLAVE = 'TIMEOUT')"));
}

} // namespace

StatisticsOpening VerificaConexionBQ(runtime::Session& session)
{
    using State = StatisticsOpening::State;
    // Set first so every early return, a failed opening or a failed read, leaves the session at
    // 45.
    session.gTimeOut = 45;
    DB_Dll& main = session.gBaseDatos();
    DB_Dll& bq = session.gBaseEstadisticas();
    if (bq.gOpenFlag) {
        // Any earlier statistics connection is closed so the settings below take effect on a fresh
        // open.
        bq.gCnn.Close();
        bq.gOpenFlag = false;
    }
    // Same provider and server as the main database; only the database name and the login, read
    // from the Statistics settings, differ.
    bq.gProveedor = main.pSQLOLEDB();
    bq.gServidor = main.gServidor;
    bq.gDBName = kBaseEstadisticas;
    bq.gUsuario =
        session.settings().text(QStringLiteral("Statistics"), QStringLiteral("Login"), kBaseEstadisticas);
    bq.gUserPassWord = session.settings().text(QStringLiteral("Statistics"), QStringLiteral("Password"),
                                               QStringLiteral("QX_PLANTIGRADOS"));
    // Builds the result from the connection's first error, preferring the server's native number
    // to the provider's.
    const auto failure = [&bq](State state) {
        const ado::Error& e = bq.gCnn.Errors().Item(0);
        const int number = e.NativeError ? e.NativeError : e.Number;
        return StatisticsOpening{state, number, e.Description.trimmed()};
    };
    // Opening an embedded database that is not there would make an empty one in its place.
    const QString file = bq.embeddedFile();
    if (!file.isEmpty() && !QFileInfo::exists(file)) {
        bq.gOpenFlag = false;
        return {State::Missing, 0, QDir::toNativeSeparators(file)};
    }
    bq.OpenServerADODB(false, ado::adUseClient, QString(), true, false);
    if (!bq.gOpenFlag) {
        const ado::Error& e = bq.gCnn.Errors().Item(0);
        if (e.lockConflict())
            return failure(State::Locked);
        // 4060 and 911: the server has no database of that name.
        const bool noSuchDatabase = file.isEmpty() && (e.NativeError == 4060 || e.NativeError == 911);
        // Only a server database can be Missing by error number; an embedded file was already
        // checked above, so its opening errors are Unreadable.
        return failure(noSuchDatabase ? State::Missing : State::Unreadable);
    }
    bq.gCnn.setDefaultDatabase(kBaseEstadisticas);

    bool fallo = false;
    // Read through CfgBQ, so a failure has already been shown to the operator, with Retry able to
    // run the query again.
    const QString texto = CfgBQ(session, QStringLiteral("TimeOut"), nullptr, &fallo);
    if (fallo) {
        // Held by another session: not to be worked on now, as the main database would not be.
        if (bq.gCnn.Errors().Item(0).lockConflict()) {
            const StatisticsOpening locked = failure(State::Locked);
            bq.gCnn.Close();
            bq.gOpenFlag = false;
            return locked;
        }
        return {}; // a failed read is not an empty value: the stored setting is left alone
    }
    // Example: "120.6" rounds to 121 and is used; "70000" is outside the short range and gives 45;
    // "-5" gives 45 without writing; "0", and a missing row, whose single blank reads as 0, write
    // the TimeOut row and leave 45.
    const double v = std::rint(ValorNumerico(texto));
    int timeOut = 45;
    if (v >= -32768 && v <= 32767)
        timeOut = int(v);
    if (timeOut == 0)
        grabaTimeOutCero(bq);
    // Zero or less is no usable command time-out.
    session.gTimeOut = timeOut > 0 ? timeOut : 45;
    return {};
}

} // namespace ModGlobal
