/*
 * Reopens a closed accounting year. It deletes that year's closing entries and, when the following
 * year exists, that year's opening balances, and it points the active-year configuration at the
 * right year. ultimoCerrado proposes the latest closed year and its last month for the window.
 * ejecutar checks the typed numbers and asks three times with No as the default. It then makes
 * every write inside one inTransaction call, where the first error ends the work and is shown as
 * Critical.
 */
#include "maintenance/ClosingCancellation.h"

#include "dbaccess/SqlLiterals.h"
#include "maintenance/Common.h"
#include "runtime/ConfigStore.h"
#include "runtime/ScriptTransaccional.h"
#include "runtime/Session.h"

#include <QDateTime>

namespace maintenance {

namespace {

const QString kAtencion = QStringLiteral("Atención");

// A year row read into plain values, so the recordset can be closed before anything is written.
struct YearRow {
    bool found = false;
    int periodo = 0;
    QVariant desde;
    QVariant hasta;
};

// A failed read sets *failed and returns found false, so a caller that ignores the flag sees a
// missing year; failed must point at a bool. Only the first row is read, and the period is the
// leading number of the Periodo text.
YearRow readYear(dbaccess::DB_Dll& db, const QString& sql, bool* failed)
{
    YearRow row;
    ado::Recordset rs;
    db.AbrirRecordset(sql, rs, nullptr, 0, 1, -1, true);
    if (rs.State() != ado::adStateOpen) {
        *failed = true;
        return row;
    }
    if (!(rs.Bof() && rs.Eof())) {
        rs.MoveFirst();
        row.found = true;
        row.periodo = int(dbaccess::sql::leadingNumber(rs.value(QStringLiteral("Periodo")).toString()));
        row.desde = rs.value(QStringLiteral("Fecha DESDE"));
        row.hasta = rs.value(QStringLiteral("Fecha Hasta"));
    }
    db.CierraRecordset(rs);
    return row;
}

int monthOf(const QVariant& date)
{
    // Returns 0 when the date cannot be parsed; callers treat 0 as no month.
    const auto dt = dbaccess::sql::parseDate(configDateText(date));
    return dt ? dt->date().month() : 0;
}

} // namespace

ClosingCancellation::ClosingCancellation(runtime::Session& session) : session_(session) {}

ClosingCancellation::Proposal ClosingCancellation::ultimoCerrado()
{
    Proposal p;
    bool failed = false;
    // The descending order makes the first row the latest closed year; a failed read is not
    // reported and leaves both proposals empty.
    const YearRow row = readYear(
        session_.gBaseDatos(),
        QStringLiteral("Select * from mv_ejercicios where cerrado = 1 order by periodo desc"), &failed);
    if (row.found) {
        p.periodo = QString::number(row.periodo);
        const int month = monthOf(row.hasta);
        p.mes = month ? QString::number(month) : QString();
    }
    return p;
}

ClosingCancellation::Outcome ClosingCancellation::ejecutar(const QString& periodoText, const QString& mesText)
{
    platform::Operator& op = session_.op();
    const auto periodo = parseInteger(periodoText);
    const auto mes = parseMonth(mesText);
    if (!periodo || !mes) {
        op.message(
            QStringLiteral("El Ejercicio debe ser un numero entero y el Mes de Cierre un numero de 1 a 12."),
            platform::style::Information | platform::style::OkOnly, kAtencion, platform::OK);
        return Outcome::InvalidNumbers;
    }
    // Every question leads to a deletion: Enter must not confirm it.
    const int pregunta =
        platform::style::Exclamation | platform::style::YesNo | platform::style::DefaultButton2;
    if (op.message(
            QStringLiteral("Atención, Este proceso borra el ultimo asiento de cierre y apertura, dejando el "
                           "ejercicio abierto, permitiendole modificar datos y volver a realizar el cierre"
                           "\r\n-Confirma ...?"),
            pregunta, kAtencion, platform::No) != platform::Yes)
        return Outcome::Declined;
    if (op.message(
            QStringLiteral("ESTE PROCESO BORRA EL ULTIMO ASIENTO DE CIERRE Y APERTURA\r\n-ESTA SEGURO ...?"),
            pregunta, kAtencion, platform::No) != platform::Yes)
        return Outcome::Declined;

    dbaccess::DB_Dll& db = session_.gBaseDatos();
    bool failed = false;
    const YearRow year = readYear(
        db, QStringLiteral("Select * from mv_ejercicios where periodo = ") + QString::number(*periodo),
        &failed);
    // A missing year ends here with no message of its own.
    if (!year.found)
        return Outcome::NoYear;
    const QString p = QString::number(year.periodo);
    const QString descripcion = QStringLiteral("Ejercicio: ") + p + QStringLiteral("\r\nPeriodo ") +
                                configDateText(year.desde) + QLatin1Char('-') + configDateText(year.hasta) +
                                QStringLiteral("\r\n\r\n");
    if (op.message(QStringLiteral("DATOS DEL EJERCICIO :\r\n") + descripcion +
                       QStringLiteral("\r\n-DESEA CONTINUAR ...?"),
                   pregunta, kAtencion, platform::No) != platform::Yes)
        return Outcome::Declined;

    const std::optional<ado::Error> error = inTransaction(db, [&]() -> std::optional<ado::Error> {
        // The configuration first points at the reopened year's dates and period. When a following
        // year exists these keys are rewritten for it below, so that year ends up active;
        // otherwise the reopened year stays active.
        for (const auto& [key, value] :
             {std::pair{QStringLiteral("FECHAOPERDESDE"), configDateText(year.desde)},
              std::pair{QStringLiteral("FECHAOPERHASTA"), configDateText(year.hasta)},
              std::pair{QStringLiteral("Periodo"), p}})
            if (const auto e = writeConfiguration(session_, key, value))
                return e;
        // Clears the year's four closing flags, then deletes only the closing entries of the month
        // typed, not every closing entry of the year.
        if (const auto e = runChecked(db, QStringLiteral("UPDATE MV_EJERCICIOS SET cerrado = 0, cierre = 0, "
                                                         "Cancelacion = 0, Apertura = 0 WHERE periodo = ") +
                                              p))
            return e;
        if (const auto e =
                runChecked(db, QStringLiteral("DELETE MV_ASIENTOS WHERE EsCierre = 1 And Periodo = ") + p +
                                   QStringLiteral(" AND MES_OPERATIVO = ") + QString::number(*mes)))
            return e;
        // Example: reopening periodo 5 reads periodo 6; if its Fecha DESDE lies in month 1, the
        // opening-balance entries of periodo 6 with MES_OPERATIVO 1 are deleted.
        const YearRow next = readYear(db,
                                      QStringLiteral("SELECT * FROM MV_EJERCICIOS WHERE PERIODO = ") +
                                          QString::number(year.periodo + 1),
                                      &failed);
        if (!next.found)
            return std::nullopt;
        const int month = monthOf(next.desde);
        // A following year without a readable DESDE month ends the transaction with an error that
        // names the year to complete.
        if (!month)
            return processError(
                QStringLiteral("El ejercicio ") + QString::number(next.periodo) +
                QStringLiteral(" no tiene Fecha DESDE: complete la Fecha DESDE del ejercicio ") +
                QString::number(next.periodo) + QStringLiteral(" y vuelva a ejecutar."));
        for (const auto& [key, value] :
             {std::pair{QStringLiteral("Periodo"), QString::number(next.periodo)},
              std::pair{QStringLiteral("FECHAOPERDESDE"), configDateText(next.desde)},
              std::pair{QStringLiteral("FECHAOPERHASTA"), configDateText(next.hasta)}})
            if (const auto e = writeConfiguration(session_, key, value))
                return e;
        return runChecked(db,
                          QStringLiteral("DELETE MV_ASIENTOS WHERE es_saldo_apertura = 1 And Periodo = ") +
                              QString::number(next.periodo) + QStringLiteral(" AND MES_OPERATIVO = ") +
                              QString::number(month));
    });
    // On error, the Critical message is all that is reported; nothing is logged.
    if (error) {

        op.message(failureText(*error), platform::style::Critical | platform::style::OkOnly, kAtencion,
                   platform::OK);
        return Outcome::Failed;
    }
    // The active year shown is read back from configuration, so it is whichever year the
    // transaction left there.
    op.message(QStringLiteral("Proceso Finalizado, ejercicio Activo:") +
                   ModGlobal::Cfg(session_, QStringLiteral("Periodo"), nullptr, QStringLiteral("DATOS")),
               platform::style::OkOnly, session_.programName, platform::OK);
    // Records a CANCELA action with the text CANCELA CIERRE/APERTURA before reporting success to
    // the caller.
    ModGlobal::RegistraAccionComprobante(session_, QStringLiteral("**"), QStringLiteral("CANCELA"),
                                         QStringLiteral("0"), /*agregado=*/false, /*modificado=*/false,
                                         /*tercero=*/false, QStringLiteral("CANCELA CIERRE/APERTURA"),
                                         QString(),
                                         /*error=*/false);
    return Outcome::Cancelled;
}

} // namespace maintenance
