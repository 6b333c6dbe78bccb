/*
 * Runs four one-off data repairs on the session's database, shows progress through the optional
 * detail callback and reports results as operator messages. run clears the stop flag and runs the
 * chosen options in order. CargaCosto and CargaRecargo go through fixRows, which reads the rows to
 * change and sends one UPDATE per row. CorrigeCantidadUd repeats one bulk UPDATE, and
 * ProcesaEjercicio exchanges two date columns once, inside a transaction. All of them share stop_:
 * readFailed sets it on an Abortar answer, requestStop sets it from outside, and both the row loop
 * and run check it.
 */
#include "maintenance/ArticleFixes.h"

#include "dbaccess/SqlLiterals.h"
#include "maintenance/Common.h"
#include "runtime/ConfigStore.h"
#include "runtime/Session.h"

namespace maintenance {

namespace {

// Configuration key that holds the dd/MM/yyyy date ProcesaEjercicio ran; any non-blank value
// blocks a second run.
const QString kMarca = QStringLiteral("UPDATE_CambioFechaSubdiario");
// Shared filter for CorrigeCantidadUd's count and its UPDATE, so both see the same base-unit
// movements whose CANTIDAD still differs from CANTIDADUD.
const QString kDiferentes = QStringLiteral(" WHERE IDUNIDAD = IDUNIDADBASE AND CANTIDAD <> CANTIDADUD");
// Shared by ProcesaEjercicio's count and swap; rows with a null FECHASUBDIARIO are left alone.
const QString kFechasDistintas =
    QStringLiteral(" WHERE (FECHA <> FECHASUBDIARIO) AND NOT FECHASUBDIARIO IS NULL");

} // namespace

ArticleFixes::ArticleFixes(runtime::Session& session) : session_(session) {}

void ArticleFixes::show(const QString& text)
{
    if (detail)
        detail(text);
}

void ArticleFixes::message(const QString& text)
{
    session_.op().message(text, platform::style::OkOnly, session_.programName, platform::OK);
}

// An open recordset returns false and leaves stop_ alone. A failed open sets stop_ only when the
// error dialog was answered Abort; otherwise just the current option gives up.
bool ArticleFixes::readFailed(const ado::Recordset& rs)
{
    if (rs.State() == ado::adStateOpen)
        return false;
    // The error dialog told the operator; Abortar also gives up the options still to come.
    if (session_.gBaseDatos().recordsetDialogAnswer() == platform::Abort)
        stop_ = true;
    return true;
}

void ArticleFixes::run(const std::function<bool(int)>& chosen)
{
    // Clearing here keeps a stop from an earlier run from blocking this one. Because stop_ is
    // checked before chosen(k), a stop during one option leaves every later option unstarted and
    // unasked.
    stop_ = false;
    const std::function<void()> options[] = {[this] { CargaCosto(); }, [this] { CargaRecargo(); },
                                             [this] { CorrigeCantidadUd(); }, [this] { ProcesaEjercicio(); }};
    for (int k = 0; k < 4; ++k) {
        if (stop_)
            break;
        if (chosen(k))
            options[k]();
    }
}

void ArticleFixes::fixRows(
    const QString& select, const QString& valueColumn, const QStringList& keyColumns,
    const std::function<QString(const QString& value, const QVariantList& key)>& update)
{
    dbaccess::DB_Dll& db = session_.gBaseDatos();
    show(QStringLiteral("Seleccionando movimientos...."));
    ado::Recordset rs;
    db.AbrirRecordset(select, rs, nullptr, 0, 1, -1, true);
    // On a failed read the label is cleared and no closing message follows, since the error dialog
    // already reported it.
    if (readFailed(rs)) {
        show(QString());
        return;
    }
    if (rs.Bof() && rs.Eof()) {
        db.CierraRecordset(rs);
        message(QStringLiteral("NO HAY DATOS PARA ACTUALIZAR"));
        show(QString());
        return;
    }
    const qint64 total = rs.RecordCount();
    qint64 n = 0;
    int failures = 0;
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
        ++n;
        show(QStringLiteral("Actualizando... ") + QString::number(n) + QStringLiteral(" de ") +
             QString::number(total));
        QVariantList key;
        for (const QString& c : keyColumns)
            key << rs.value(c);
        // Key values are collected in keyColumns order, so the update lambda can index them. A
        // failing statement counts as one failure and the loop moves on to the next row.
        if (runChecked(db, update(numberLiteral(rs.value(valueColumn)), key)))
            ++failures;
        // Lets pending window events, such as a stop request, run between rows; stop_ is checked
        // right after, so the current row is always finished first.
        session_.services.pump.keepResponsive();
        if (stop_)
            break;
    }
    db.CierraRecordset(rs);
    // The closing text tells a stop apart from a full pass. For example, 120 rows with 3 failed
    // statements end with "No se pudieron actualizar 3 registros."
    if (stop_)
        message(QStringLiteral("Proceso detenido por el operador: quedaron registros sin actualizar."));
    else
        message(failures ? QStringLiteral("Proceso Finalizado. No se pudieron actualizar ") +
                               QString::number(failures) + QStringLiteral(" registros.")
                         : QStringLiteral("Proceso Finalizado"));
    show(QString());
}

void ArticleFixes::CargaCosto()
{
    // Movements with zero cost whose article has a positive cost take the article's cost,
    // addressed by the movement's ID.
    fixRows(QStringLiteral(
                "SELECT v_mv_stock.ID AS ID, V_MA_ARTICULOS.COSTO AS COSTOART FROM V_MV_Stock INNER JOIN "
                "V_MA_ARTICULOS ON v_mv_stock.IDARTICULO = V_MA_ARTICULOS.IDARTICULO WHERE "
                "v_mv_stock.Costo = 0 And V_MA_ARTICULOS.Costo > 0 "),
            QStringLiteral("COSTOART"), {QStringLiteral("ID")},
            [](const QString& value, const QVariantList& key) {
                return QStringLiteral("UPDATE V_MV_STOCK SET COSTO = ") + value +
                       QStringLiteral(" WHERE ID = ") + numberLiteral(key[0]);
            });
}

void ArticleFixes::CargaRecargo()
{
    fixRows(QStringLiteral("SELECT V_MV_CPTE.TC AS TC, V_MV_CPTE.IDCOMPROBANTE AS IDCOMPROBANTE, "
                           "V_TA_Cpra_Vta.PorcRecargo AS Recargo FROM V_MV_Cpte INNER JOIN V_TA_Cpra_Vta ON "
                           "V_MV_Cpte.IDCond_Cpra_Vta = V_TA_Cpra_Vta.IDCond_Cpra_Vta  WHERE "
                           "(V_TA_Cpra_Vta.PorcRecargo > 0) and (V_MV_CPTE.PorcRecargo = 0)"),
            QStringLiteral("Recargo"), {QStringLiteral("TC"), QStringLiteral("IDCOMPROBANTE")},
            [](const QString& value, const QVariantList& key) {
                return QStringLiteral("UPDATE V_MV_CPTE SET PorcRecargo = ") + value +
                       QStringLiteral(" WHERE TC = ") + dbaccess::sql::quoted(key[0].toString()) +
                       QStringLiteral(" AND IDCOMPROBANTE = ") + dbaccess::sql::quoted(key[1].toString());
            });
}

void ArticleFixes::CorrigeCantidadUd()
{
    dbaccess::DB_Dll& db = session_.gBaseDatos();
    // The passes end when no movement the update can reach still differs, or when a pass fixes none of them.
    const auto pending = [&]() -> std::optional<qint64> {
        ado::Recordset rs;
        db.AbrirRecordset(QStringLiteral("SELECT COUNT(*) AS N FROM V_MV_STOCK") + kDiferentes, rs, nullptr,
                          0, 1, -1, true);
        if (readFailed(rs) || rs.Eof())
            return std::nullopt;
        const qint64 n = rs.value(0).toLongLong();
        db.CierraRecordset(rs);
        return n;
    };
    int passes = 0;
    std::optional<qint64> left;
    std::optional<qint64> previous;
    for (;;) {
        show(QStringLiteral("Espere... Actualizando Stock... ") + QString::number(passes));
        left = pending();
        // Trace: counts 10, 4, 4 give two UPDATEs; the third read equals the previous count, so
        // the loop ends with 4 left. The first pass has no previous count, so any positive count
        // runs at least one UPDATE.
        if (!left || *left == 0 || (previous && *left >= *previous))
            break;
        previous = left;
        ++passes;
        // Writes CANTIDAD back onto itself on every differing row; only the count read on the next
        // pass shows whether anything changed.
        db.EjecutaConsultaSQL(QStringLiteral("UPDATE V_MV_STOCK SET CANTIDAD = CANTIDAD") + kDiferentes);
    }
    // A count that could not be read leaves the result unknown: the failure was shown, no end is claimed.
    if (!left)
        return;
    QString text = QStringLiteral("PROCESO 2 FINALIZADO");
    if (left && *left > 0)
        text += QStringLiteral("\r\nMovimientos que no se pudieron corregir: ") + QString::number(*left);
    message(text);
}

void ArticleFixes::ProcesaEjercicio()
{
    dbaccess::DB_Dll& db = session_.gBaseDatos();
    const QString done = ModGlobal::Cfg(session_, kMarca, nullptr, QStringLiteral("DATOS"));
    // A blank mark means never run. A set mark only reports its date, and the method still ends
    // with PROCESO 3 FINALIZADO.
    if (!done.trimmed().isEmpty()) {
        message(QStringLiteral("ESTE PROCESO YA FUE EJECUTADO EL ") + done);
    } else {
        show(QStringLiteral("Seleccionando Movimientos.. Espere por favor!"));
        ado::Recordset rs;
        db.AbrirRecordset(QStringLiteral("SELECT COUNT(*) AS N FROM MV_ASIENTOS") + kFechasDistintas, rs,
                          nullptr, 0, 1, -1, true);
        if (readFailed(rs)) {
            show(QString());
            return;
        }
        // No row counts as zero, which skips the swap and writes no mark, so the process can be
        // run again later.
        const qint64 total = !rs.Eof() ? rs.value(0).toLongLong() : 0;
        db.CierraRecordset(rs);
        if (total > 0) {
            show(QStringLiteral("Actualizando Datos 0 de ") + QString::number(total));
            // One transaction: an interrupted exchange must leave no row half-swapped, since a new run would
            // swap rows back.
            const QString mark = today().toString(QStringLiteral("dd/MM/yyyy"));
            // The MV_Asientos_ValidaFechas trigger is dropped first if it exists. Then one SQL
            // Server UPDATE exchanges FECHA and FECHASUBDIARIO, since each right-hand side reads
            // the row's old values. The mark is written in the same transaction as the swap, and
            // the first failing statement ends the lambda with its error.
            const std::optional<ado::Error> error = inTransaction(db, [&]() -> std::optional<ado::Error> {
                for (const QString& sql :
                     {QStringLiteral("if exists (select * from sysobjects where id = "
                                     "object_id(N'[dbo].[MV_Asientos_ValidaFechas]') and OBJECTPROPERTY(id, "
                                     "N'IsTrigger') = 1)\r\n drop trigger [dbo].[MV_Asientos_ValidaFechas]"),
                      QStringLiteral(
                          "UPDATE MV_ASIENTOS SET FECHA = FECHASUBDIARIO, FECHASUBDIARIO = FECHA") +
                          kFechasDistintas})
                    if (const auto e = runChecked(db, sql))
                        return e;
                return writeConfiguration(session_, kMarca, mark);
            });
            // On failure the label is cleared, the error is shown as Critical and the method
            // returns without the PROCESO 3 message.
            if (error) {
                show(QString());
                session_.op().message(failureText(*error),
                                      platform::style::Critical | platform::style::OkOnly,
                                      session_.programName, platform::OK);
                return;
            } else {
                show(QStringLiteral("Actualizando Datos ") + QString::number(total) + QStringLiteral(" de ") +
                     QString::number(total));
                show(QString());
            }
        } else {
            show(QString());
        }
    }
    message(QStringLiteral("PROCESO 3 FINALIZADO"));
}

} // namespace maintenance
