/*
 * Runs SQL statements and opens recordsets for DB_Dll over link_, taking the Oracle script path
 * when the connection text names ORACLE. Each statement is rewritten first (prepareStatement or
 * SS_TSinonimos) and then run; after each attempt, the main instance's error collection is read to
 * tell a truncation that only warned from a real failure, and a dropped network link from any
 * other error. EjecutaConsultaSQL and executeWith re-run after a dropped link through recoverLink,
 * which keeps one attempt counter for the whole call. EjecutaConsultaRSQL reports failures to the
 * operator instead, and AbrirRecordset walks an ensure-then-open loop driven by
 * EvaluaErrorConexion and the library's error dialog.
 */
#include "dbaccess/DB_Dll.h"
#include "dbaccess/DB_DllShared.h"

#include "platform/Services.h"
#include "platform/Text.h"

#include <QRegularExpression>

namespace dbaccess {

namespace {

bool has(const QString& text, QLatin1String what)
{
    return platform::text::containsCi(text, what);
}

// Transaction statements are never re-run after a reconnect: the transaction died with the link. Whole
// words only, so a table such as TRANSPORTES is an ordinary name.
bool isTransaction(const QString& sql)
{
    // Built once, on first use; a table or column literally named COMMIT or TRAN would also make a
    // statement count as a transaction.
    static const QRegularExpression re(QStringLiteral("\\b(TRAN|TRANSACTION|COMMIT|ROLLBACK)\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(sql).hasMatch();
}

// Provider native codes read from the error collection: a truncation, and the note that a
// statement was terminated.
constexpr int kTruncation = 8152;
constexpr int kStatementTerminated = 3621;
constexpr int kNoConnection = -2147221503; // 0x80040001

// A truncation is a warning only where the server went on past it: the statement succeeded and left it
// first among one or two entries. One that failed its statement or ended its batch (XACT_ABORT, a trigger's
// body) undid work and stays a failure for the caller, whether "The statement has been terminated." follows
// it or not. A transaction statement's collection is left as the server filled it.
bool truncationWarning(const ado::Status& st, const ado::Errors& errors, const QString& sql)
{
    // Example: a successful insert that leaves only [8152] gives true; [8152, 3621] or a failed
    // status gives false; [8152, x] with any other second entry passes the count test and then the
    // loop below.
    if (!st.ok() || errors.Count() < 1 || errors.Count() > 2 || errors.Item(0).NativeError != kTruncation ||
        isTransaction(sql))
        return false;
    for (const ado::Error& e : errors)
        if (e.NativeError == kStatementTerminated)
            return false;
    return true;
}

} // namespace

// Returns where "ORACLE" sits in the connection text, or -1 when it is absent, and scans again
// only when the text has changed.
qsizetype DB_Dll::oracleAt()
{
    const QString text = gCnn.ConnectionString();
    // The kept copy holds the text's buffer: the same buffer and length are the same text.
    if (!oracleKnown_ || text.constData() != oracleText_.constData() || text.size() != oracleText_.size()) {
        oracleAt_ = text.indexOf(QLatin1String("ORACLE"), 0, Qt::CaseInsensitive);
        oracleText_ = text;
        oracleKnown_ = true;
    }
    return oracleAt_;
}

// A text holding both CREATE and DROP, with neither DELETE nor the @ADMIN_ marker, goes through
// SS_TSinonimos; any other text only has the admin marker removed. These are substring tests, so a
// name such as DROPDOWN counts as DROP.
QString DB_Dll::prepareStatement(const QString& sentencia)
{
    const bool createsAndDrops =
        has(sentencia, QLatin1String("CREATE")) && has(sentencia, QLatin1String("DROP"));
    if (createsAndDrops && !has(sentencia, QLatin1String("DELETE")) &&
        !has(sentencia, QLatin1String("@ADMIN_")))
        return SS_TSinonimos(sentencia);
    return removeAdminMarker(sentencia);
}

// Returns true when the caller should run the statement again. counter counts attempts across one
// caller's loop: a first reconnect that succeeds still spends one, so a third dropped link in a
// row gives false. When reconnecting keeps failing until counter reaches 3, the operator is asked,
// unless SinMensajes is set; each yes tries once more and then asks again.
bool DB_Dll::recoverLink(int& counter)
{
    ReintentaConectar();
    if (gOpenFlag)
        return ++counter < 3;
    for (;;) {
        for (;;) {
            ReintentaConectar();
            if (gOpenFlag)
                return true;
            if (++counter >= 3)
                break;
        }
        if (SinMensajes || !PreguntaConexionPerdida())
            return false;
    }
}

// Works on a copy, so the caller's constant text is never rewritten.
void DB_Dll::EjecutaConsultaSQL(const QString& SentenciaSQL, qint64* RecordsAffected, ado::Recordset* LRCS)
{
    QString text = SentenciaSQL;
    EjecutaConsultaSQL(text, RecordsAffected, LRCS);
}

// SentenciaSQL is replaced by the prepared text, so the caller sees what was run. Failures other
// than a dropped link stay in the error collection for the caller, and nothing is shown.
void DB_Dll::EjecutaConsultaSQL(QString& SentenciaSQL, qint64* RecordsAffected, ado::Recordset* LRCS)
{
    SentenciaSQL = prepareStatement(SentenciaSQL);
    ado::Errors& errors = mainInstance().gCnn.Errors();
    int counter = 0;
    for (;;) {
        ado::Status st;
        if (oracleAt() >= 0)
            EjecutaScriptOracle(SentenciaSQL, RecordsAffected);
        else
            st = link_->execute(gCnn, SentenciaSQL, RecordsAffected, LRCS);
        // A truncation the server went past is logged and cleared, so the collection reads as
        // clean.
        if (truncationWarning(st, errors, SentenciaSQL)) {
            logTruncation(errors.Item(0));
            errors.Clear();
        }
        if (st.ok())
            return;
        // With no error entry there is nothing to classify, and a transaction statement is never
        // run again.
        if (errors.isEmpty() || isTransaction(SentenciaSQL))
            return;
        const int native = errors.Item(0).NativeError;
        if (native == kNetworkError) {
            if (!recoverLink(counter))
                return;
            // The dropped link's error is not the re-run's: a caller reading the collection afterwards
            // must see only what the re-run left there.
            errors.Clear();
            continue;
        }
        return;
    }
}

// The parameterised form of the same run-again-after-a-dropped-link loop. The text is not prepared
// here, and truncation warnings are left in the collection.
void DB_Dll::executeWith(const QString& sql, const QString& parameters, const QVariantList& values,
                         qint64* recordsAffected)
{
    ado::Errors& errors = mainInstance().gCnn.Errors();
    int counter = 0;
    for (;;) {
        if (link_->executeWith(gCnn, sql, parameters, values, recordsAffected).ok() || errors.isEmpty() ||
            errors.Item(0).NativeError != kNetworkError || !recoverLink(counter))
            return;
        errors.Clear(); // the dropped link's error is not the re-run's
    }
}

void DB_Dll::EjecutaConsultaRSQL(const QString& SentenciaSQL, qint64* RecordsAffected, ado::Recordset* LRCS)
{
    QString text = SentenciaSQL;
    EjecutaConsultaRSQL(text, RecordsAffected, LRCS);
}

// Unlike EjecutaConsultaSQL, this runs only once, checks the connection beforehand, and shows the
// failure's description to the operator.
void DB_Dll::EjecutaConsultaRSQL(QString& SentenciaSQL, qint64* RecordsAffected, ado::Recordset* LRCS)
{
    SentenciaSQL = prepareStatement(SentenciaSQL);
    ado::Errors& errors = mainInstance().gCnn.Errors();
    ado::Status st;
    if (oracleAt() >= 0) {
        EjecutaScriptOracle(SentenciaSQL, RecordsAffected);
    } else {
        // With no connection nothing runs; the notice is skipped when messages are off or the
        // program has ended.
        if (!AsegurarConexion()) {
            if (!SinMensajes && !programEnded_)
                services_.op.message(
                    QStringLiteral("No hay conexion con el servidor. Intenta de nuevo en unos segundos."),
                    platform::style::Exclamation | platform::style::OkOnly, QString(), platform::OK);
            return;
        }
        st = link_->execute(gCnn, SentenciaSQL, RecordsAffected, LRCS);
    }
    if (truncationWarning(st, errors, SentenciaSQL)) {
        logTruncation(errors.Item(0));
        errors.Clear();
        return;
    }
    const bool trans = isTransaction(SentenciaSQL);
    if (st.ok())
        return;
    const int n = st.number();
    // The four ADO numbers listed, and any transaction statement, fail quietly; every other
    // failure is shown.
    if (n != ado::errnum::Unspecified && n != ado::errnum::CommandText && n != ado::errnum::NoSuchTable &&
        n != ado::errnum::Integrity && !trans)
        services_.op.message(st.description(), platform::style::Critical | platform::style::OkOnly,
                             QStringLiteral("Aviso al operador!!!"), platform::OK);
}

void DB_Dll::AbrirRecordset(const QString& SentenciaSQL, ado::Recordset& LRCS,
                            ado::Connection* Conexionactiva, int CursorType, int LockType, int Options,
                            bool ConvOracle)
{
    QString text = SentenciaSQL;
    AbrirRecordset(text, LRCS, Conexionactiva, CursorType, LockType, Options, ConvOracle);
}

// Leaves recordsetDialogAnswer_ at 0 or at the operator's last dialog choice, so the caller can
// tell an ignored failure from no failure.
void DB_Dll::AbrirRecordset(QString& SentenciaSQL, ado::Recordset& LRCS, ado::Connection* Conexionactiva,
                            int CursorType, int LockType, int Options, bool ConvOracle)
{
    CierraRecordset(LRCS);
    recordsetDialogAnswer_ = 0;
    LRCS.setCursorLocation(ado::adUseClient);
    SentenciaSQL = SS_TSinonimos(SentenciaSQL);
    ado::Connection& cnn = Conexionactiva ? *Conexionactiva : gCnn;

    // Steps run Ensure, then Open. Success moves on one step; answer 1 from EvaluaErrorConexion
    // repeats the step and answer 2 ends the program. Otherwise the dialog's Retry repeats the
    // step and Ignore moves past it, so ignoring a lost connection still tries the open.
    enum Step { Ensure, Open, Done };
    int step = Ensure;
    while (step != Done) {
        ado::Status st;
        if (step == Ensure) {
            if (!AsegurarConexion()) {
                if (programEnded_)
                    return;
                st = ado::Status::fail(kNoConnection, QStringLiteral("No hay conexion con la base de datos."),
                                       QStringLiteral("DB_Dll"));
            }
        } else {
            // ORACLE_Dicc rewrites the text only when ConvOracle is set and oracleAt() is above 0.
            const bool oracle = oracleAt() > 0;
            const QString source = oracle && ConvOracle ? ORACLE_Dicc(SentenciaSQL) : SentenciaSQL;
            st = link_->openRecordset(LRCS, source, cnn, CursorType, LockType, Options);
        }
        if (st.ok()) {
            ++step;
            continue;
        }
        const int answer =
            EvaluaErrorConexion(st.number(), reintentosRecordset_, QStringLiteral("AbrirRecordset"));
        if (answer == 1)
            continue;
        if (answer == 2) {
            endProgram();
            return;
        }
        if (SinMensajes)
            return;
        const int choice = libraryErrorDialog(st, QStringLiteral("AbrirRecordset"));
        recordsetDialogAnswer_ = choice;
        if (choice == platform::Retry)
            continue;
        if (choice != platform::Ignore)
            return;
        ++step;
    }
    // Reached only when both steps succeeded or were ignored; every early return skips it.
    services_.pump.keepResponsive();
}

// Loops until the recordset is closed, the close succeeds, or TratamientoErrores answers anything
// but Retry.
void DB_Dll::CierraRecordset(ado::Recordset& LrcsTemp)
{
    for (;;) {
        if (LrcsTemp.State() == ado::adStateClosed)
            return;
        const ado::Status st = LrcsTemp.Close();
        if (st.ok())
            return;
        // An illegal operation here is treated as a pending edit: the edit is cancelled and the
        // close tried once more, without checking its result.
        if (st.number() == ado::errnum::IllegalOperation) {
            LrcsTemp.CancelUpdate();
            if (LrcsTemp.State() != ado::adStateClosed)
                LrcsTemp.Close();
            return;
        }
        if (TratamientoErrores(st.error(), std::nullopt, QStringLiteral("CierraRecordset")) !=
            platform::Retry)
            return;
    }
}

} // namespace dbaccess
