// The statistics database inside a step. It commits on its own connection, so it cannot commit together with
// the step: its statements commit first, with a record of the step, and the record is dropped once the step
// has committed too. A run stopped or killed between the two commits leaves the record, and the step, run
// again, finds it and leaves the statements out; one stopped earlier leaves neither.

#include "update/catalogues/UpdateRun.h"

#include "dbaccess/DB_Dll.h"
#include "dbaccess/SqlLiterals.h"
#include "runtime/ConfigStore.h"
#include "runtime/Session.h"

namespace catalogues {

namespace {
const QString kRecordKey = QStringLiteral("ACTUALIZADOR_PASO");
} // namespace

void UpdateRun::statisticsOpened(const ModGlobal::StatisticsOpening& opening)
{
    using State = ModGlobal::StatisticsOpening::State;
    const QString where = state_.passKey.isEmpty() ? QStringLiteral("antes de la primera fecha")
                                                   : QStringLiteral("el paso ") + state_.passKey;
    switch (opening.state) {
    case State::Open:
        dropOtherStepsRecords();
        return;
    case State::Locked:
        recordFailure(QStringLiteral("base de estadisticas bloqueada por otro proceso"), opening.number,
                      opening.description, /*unwritable=*/true);
        return;
    case State::Missing:
    case State::Unreadable:
        break;
    }
    appendLine(QStringLiteral("Sin conexion con la base de estadisticas: ") + where +
               QStringLiteral(" no la actualiza (") +
               (opening.state == State::Missing ? QStringLiteral("no existe: ")
                                                : QStringLiteral("no se puede leer: ")) +
               (opening.number ? QStringLiteral("(%1) ").arg(opening.number) : QString()) +
               opening.description + QLatin1Char(')'));
    ++state_.tally.statisticsSkipped;
}

void UpdateRun::dropOtherStepsRecords()
{
    // A record outlives its step only when the program died right after the step's commit; the next step
    // that opens the statistics database takes it away. Other databases' records are theirs.
    dbaccess::DB_Dll& bq = session_.gBaseEstadisticas();
    const QString own = statisticsRecord();
    const QString suffix = own.mid(own.indexOf(QLatin1Char(' ')));
    ado::Recordset rs;
    ++state_.statements;
    if (!bq.gCnn
             .Execute(QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = ") +
                          dbaccess::sql::quoted(kRecordKey),
                      nullptr, &rs)
             .ok())
        return; // the step's own work will say what is wrong
    QStringList stale;
    for (; rs.State() == ado::adStateOpen && !rs.Eof(); rs.MoveNext()) {
        const QString value = rs.value(0).toString();
        if (value != own && value.endsWith(suffix) &&
            value.indexOf(QLatin1Char(' ')) == value.size() - suffix.size())
            stale << value;
    }
    for (const QString& value : std::as_const(stale))
        execute(bq, QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = ") +
                        dbaccess::sql::quoted(kRecordKey) + QStringLiteral(" AND VALOR = ") +
                        dbaccess::sql::quoted(value));
    bq.gCnn.Errors().Clear();
}

QString UpdateRun::statisticsRecord() const
{
    return state_.passKey + QLatin1Char(' ') + session_.gBaseDatos().gDBName.trimmed().toUpper();
}

bool UpdateRun::statisticsStatementsDue()
{
    if (statisticsWork_)
        return !statisticsWork_->doneBefore;
    StatisticsWork& work = statisticsWork_.emplace();
    dbaccess::DB_Dll& bq = session_.gBaseEstadisticas();
    if (!bq.gOpenFlag)
        return true; // fails as it always has
    ++state_.statements;
    work.tx.emplace(bq.gCnn);
    if (!work.tx->active()) {
        work.tx.reset();
        recordFailure(QStringLiteral("base de estadisticas"), bq.gCnn.Errors().Item(0));
        return true;
    }
    ado::Recordset rs;
    ++state_.statements;
    const ado::Status read =
        bq.gCnn.Execute(QStringLiteral("SELECT COUNT(*) FROM TA_CONFIGURACION WHERE CLAVE = ") +
                            dbaccess::sql::quoted(kRecordKey) + QStringLiteral(" AND VALOR = ") +
                            dbaccess::sql::quoted(statisticsRecord()),
                        nullptr, &rs);
    if (!read.ok()) {
        recordFailure(QStringLiteral("base de estadisticas: registro del paso"), read.error());
        return true;
    }
    if (rs.State() == ado::adStateOpen && !rs.Eof() && rs.value(0).toInt() > 0) {
        work.tx.reset();
        work.doneBefore = true;
        work.recorded = true; // goes with this step's commit
        appendLine(QStringLiteral("La base de estadisticas ya tiene lo del paso ") + state_.passKey +
                   QStringLiteral(" (grabado antes de que se detuviera): no se repite"));
        return false;
    }
    return true;
}

void UpdateRun::commitStatisticsWork()
{
    if (!statisticsWork_ || !statisticsWork_->tx)
        return;
    StatisticsWork& work = *statisticsWork_;
    dbaccess::DB_Dll& bq = session_.gBaseEstadisticas();
    execute(bq, QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES (") +
                    dbaccess::sql::quoted(kRecordKey) + QStringLiteral(", 'ACTUALIZADOR', ") +
                    dbaccess::sql::quoted(statisticsRecord()) + QLatin1Char(')'));
    failedIfErrors(bq, [] { return QStringLiteral("base de estadisticas: registro del paso"); });
    const bool recorded = bq.gCnn.Errors().isEmpty();
    ++state_.statements;
    const ado::Status st = work.tx->commit();
    work.tx.reset();
    if (!st.ok())
        throw StopRun(QStringLiteral("No se pudo confirmar en la base de estadisticas el paso ") +
                      state_.passKey + QStringLiteral(": (") + QString::number(st.error().NativeError) +
                      QStringLiteral(") ") + st.description().trimmed() +
                      QStringLiteral(". La actualizacion se detiene."));
    work.recorded = recorded;
}

void UpdateRun::forgetStatisticsWork()
{
    if (!statisticsWork_)
        return;
    const bool recorded = statisticsWork_->recorded;
    statisticsWork_.reset();
    if (!recorded)
        return;
    // Left behind only when this fails or the program dies right here; the next step on the statistics
    // database takes it away.
    dbaccess::DB_Dll& bq = session_.gBaseEstadisticas();
    execute(bq, QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = ") +
                    dbaccess::sql::quoted(kRecordKey) + QStringLiteral(" AND VALOR = ") +
                    dbaccess::sql::quoted(statisticsRecord()));
    if (!bq.gCnn.Errors().isEmpty())
        appendLine(QStringLiteral("No se pudo borrar de la base de estadisticas el registro del paso ") +
                   state_.passKey + QStringLiteral(": ") + bq.gCnn.Errors().Item(0).Description.trimmed());
}

} // namespace catalogues
