/*
 * Runs SQL batches inside a transaction and records failures. GActualizarDatoScript wraps the
 * statements in BEGIN TRANSACTION and sends them. On error it rolls back, writes the batch to
 * AUX_ERR through GrabaErrorAux and may show the messages; otherwise it commits through
 * ejecutaInformando, which asks the operator on each failure. RegistraAccionComprobante fills the
 * shared field-and-value list and inserts one row into V_MV_CPTEACCIONES. The connection's error
 * collection is cleared before each step so only that step's messages count.
 */
#include "runtime/ScriptTransaccional.h"

#include "platform/Text.h"
#include "runtime/ReportaError.h"
#include "runtime/SentenciasSQL.h"

#include <QDateTime>

namespace ModGlobal {

namespace {
// Statements in a batch are separated by a CR only.
const QString kCr = QStringLiteral("\r");
using platform::text::kCrLf;

// Runs one statement; on a server error asks the operator (Retry runs it again). False when the answer
// leaves the routine.
bool ejecutaInformando(runtime::Session& session, const QString& sql, const QString& rutina)
{
    dbaccess::DB_Dll& db = session.gBaseDatos();
    for (;;) {
        db.gCnn.Errors().Clear();
        db.EjecutaConsultaSQL(sql);
        if (db.gCnn.Errors().isEmpty())
            return true;
        const ado::Error& e = db.gCnn.Errors().Item(0);
        const int answer = ReportaError(
            session, {e.Number ? e.Number : e.NativeError, e.Description, e.Source}, BotonesError, rutina);
        db.gCnn.Errors().Clear();
        if (answer == platform::Retry)
            continue;
        // Ignore counts as success and the caller carries on; any other answer stops it.
        return answer == platform::Ignore;
    }
}
} // namespace

QString FormatoFechaHora()
{
    return QStringLiteral("dd/mm/yy hh:mm");
}

QString FormatoFecha()
{
    return QStringLiteral("dd/mm/yy");
}

QString FormatoHora()
{
    return QStringLiteral("hh:mm");
}

QString FechaHoraTexto(const QDateTime& when)
{
    // 5 March 2024 at 14:07 gives "05/03/24 14:07".
    return when.toString(QStringLiteral("dd/MM/yy HH:mm"));
}

void GActualizarDatoScript(runtime::Session& session, const QStringList& sentencias, bool& fallo,
                           int& errorNativo, bool ignoraDuplicados, bool ignoraReferencias,
                           QString& loteEjecutado, QString& mensaje, bool mostrar)
{
    // `fallo` is reset and blank statements are skipped. When every statement is blank, the
    // routine returns leaving loteEjecutado, mensaje and errorNativo untouched.
    fallo = false;
    QString cuerpo;
    for (const QString& s : sentencias)
        if (!s.trimmed().isEmpty())
            cuerpo += kCr + s;
    if (cuerpo.isEmpty())
        return;
    // Only the opening is in the batch; COMMIT is sent separately and only when the batch reported
    // no message.
    const QString lote = QStringLiteral("BEGIN TRANSACTION ") + kCr + kCr + cuerpo + kCr;
    loteEjecutado = lote;

    dbaccess::DB_Dll& db = session.gBaseDatos();
    // Only this batch's messages decide: an error left over from an earlier call is no failure of it.
    db.gCnn.Errors().Clear();
    db.EjecutaConsultaSQL(lote);

    int nativo = 0;
    const ado::Errors& errores = db.gCnn.Errors();
    if (errores.Count() > 0) {
        nativo = errores.Item(0).NativeError;
        fallo = true;
        QString texto;
        // One message is listed on its own; with n > 1 messages the first n-1 are listed (three
        // messages list two).
        const int hasta = errores.Count() == 1 ? 1 : errores.Count() - 1;
        for (int i = 0; i < hasta; ++i)
            texto += QString::number(errores.Item(i).NativeError) + QStringLiteral(" : ") +
                     errores.Item(i).Description + kCrLf;
        mensaje = texto;
        // When the first message's native number is the ignored kind (2627 with ignoraDuplicados,
        // 547 with ignoraReferencias), mensaje keeps only that description and texto is emptied.
        // Nothing is then shown, and AUX_ERR gets an empty description.
        if ((ignoraDuplicados && nativo == 2627) || (ignoraReferencias && nativo == 547)) {
            mensaje = errores.Item(0).Description;
            texto.clear();
        }
        // Errors are cleared before and after the rollback, so the rollback's own messages are
        // discarded.
        db.gCnn.Errors().Clear();

        db.EjecutaConsultaSQL(QStringLiteral("ROLLBACK TRANSACTION"));
        db.gCnn.Errors().Clear();
        GrabaErrorAux(session, lote, session.programName, nativo, texto);
        if (!texto.trimmed().isEmpty() && mostrar)
            session.op().message(texto, platform::style::Critical, QStringLiteral("Aviso al Operador!"),
                                 platform::OK);
    } else if (!ejecutaInformando(session, QStringLiteral("COMMIT TRANSACTION"),
                                  QStringLiteral("GActualizarDatoScript"))) {
        return;
    }
    errorNativo = nativo;
}

void GrabaErrorAux(runtime::Session& session, const QString& sentencia, const QString& proceso, int numero,
                   const QString& descripcion)
{
    dbaccess::DB_Dll& db = session.gBaseDatos();
    // Without an open connection, or when the table cannot be opened, the error is dropped
    // silently.
    if (!db.gOpenFlag)
        return;
    ado::Recordset rs;
    db.AbrirRecordset(QStringLiteral("select  top 1 * from AUX_ERR  with(nolock) "), rs, &db.gCnn, 2, 3, -1,
                      true);
    if (rs.State() != ado::adStateOpen)
        return;
    if (rs.AddNew().ok()) {
        rs.setValue(QStringLiteral("Proceso"), proceso.isEmpty() ? session.programName : proceso);
        rs.setValue(QStringLiteral("fecha"), FechaHoraTexto(QDateTime::currentDateTime()));
        rs.setValue(QStringLiteral("Error"), numero);
        // The description is cut to 250 characters.
        rs.setValue(QStringLiteral("Descripcion"), platform::text::left(descripcion, 250));
        rs.setValue(QStringLiteral("sql"), sentencia);
        rs.setValue(QStringLiteral("PC"), session.services.identity.computerName());
        rs.setValue(QStringLiteral("Usuario"), session.gNombreUsuario);
        // A rejected row is cancelled so the recordset closes with nothing pending; the failure is
        // not reported.
        if (!rs.Update().ok())
            rs.CancelUpdate();
    }
    db.CierraRecordset(rs);
}

void RegistraAccionComprobante(runtime::Session& session, const QString& tipo, const QString& idComprobante,
                               const QString& idComplemento, bool agregado, bool modificado, bool /*tercero*/,
                               const QString& descripcion, const QString& cuenta, bool error)
{
    using platform::text::left;
    const auto q = [](const QString& t) { return dbaccess::DB_Dll::SQLValue(t, QStringLiteral("'")); };
    // An empty complement is written as 0.
    const QString complemento = idComplemento.isEmpty() ? QStringLiteral("0") : idComplemento;
    // An error takes precedence over agregado, agregado over modificado, and none of them gives
    // 'B'.
    const QString accion = error        ? QStringLiteral("'ER'")
                           : agregado   ? QStringLiteral("'A'")
                           : modificado ? QStringLiteral("'M'")
                                        : QStringLiteral("'B'");
    const QDateTime fecha = FechaServidor(session);
    // The shared list is overwritten, so anything an earlier caller left in it is lost;
    // ArmaInsertSQL builds the statement from it.
    session.gCamposValores = {
        {QStringLiteral("TC"), q(platform::text::padCode(tipo.trimmed(), platform::text::UnitCodeWidth))},
        {QStringLiteral("IdComprobante"), q(idComprobante)},
        // Written unquoted as a number; anything else is quoted so it stays a value.
        {QStringLiteral("IdComplemento"), LiteralSQL(complemento, QStringLiteral("@"))},
        {QStringLiteral("Tipo_accion"), accion},
        {QStringLiteral("FECHAHORA"), q(fecha.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")))},
        {QStringLiteral("Usuario"), q(session.gNombreUsuario)},
        {QStringLiteral("PC"), q(session.services.identity.computerName())},
        {QStringLiteral("SYSTEMUSER"), q(left(descripcion, 255).trimmed())},
        {QStringLiteral("Proceso"),
         q(left(session.programName.trimmed() + QLatin1Char(' ') + session.gParametroAdicional, 255))},
        {QStringLiteral("ProcesoLote"), q(QString())},
        {QStringLiteral("Cuenta"), q(left(cuenta.trimmed(), 15).trimmed())},
    };
    QString sql = QStringLiteral(" INSERT INTO V_MV_CPTEACCIONES ");
    ArmaInsertSQL(sql, session.gCamposValores, true);
    dbaccess::DB_Dll& db = session.gBaseDatos();
    // The statement is always built but is executed only on an open connection.
    if (db.gOpenFlag)
        db.EjecutaConsultaSQL(sql);
}

} // namespace ModGlobal
