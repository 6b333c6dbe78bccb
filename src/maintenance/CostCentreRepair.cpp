/*
 * Fixes cost-centre codes that contain a blank by giving each affected cost centre a trimmed code.
 * All matching rows are first read into memory and the list is closed. Then, for each row, the
 * code checks whether the server already treats the trimmed code as equal to the old one. If it
 * does not, a single transaction adds the new row, moves the references in MA_CUENTASCCOSTO and
 * MV_ASIENTOSCCOSTO to it and deletes the old row. The optional `progress` callback receives a
 * counter text, and `now` supplies the modification time.
 */
#include "maintenance/CostCentreRepair.h"

#include "dbaccess/SqlLiterals.h"
#include "maintenance/Common.h"
#include "platform/Text.h"
#include "runtime/Session.h"

#include <vector>

namespace maintenance {

CostCentreRepair::CostCentreRepair(runtime::Session& session) : session_(session) {}

CostCentreRepair::Outcome CostCentreRepair::ejecutar()
{
    using dbaccess::sql::quoted;
    dbaccess::DB_Dll& db = session_.gBaseDatos();
    const auto dialect = dbaccess::SqlDialect(db.dialectOf());
    struct Row {
        QString codigo;
        QString descripcion;
        QVariant grabacion;
        bool transmision, recepcion, titulo;
    };
    std::vector<Row> rows;
    {
        ado::Recordset rs;
        db.AbrirRecordset(
            QStringLiteral("SELECT CODIGO, DESCRIPCION, FECHAHORA_GRABACION,FECHAHORA_MODIFICACION,"
                           "TRANSMISION,RECEPCION,isnull(TITULO,0)as titulo FROM TA_CCOSTO WHERE CODIGO "
                           "LIKE '% %'"),
            rs, nullptr, 0, 1, -1, true);
        // Rows are copied out before any change is made, so the inserts and deletes below never
        // alter the list being walked. An empty or unopened result leaves `rows` empty.
        if (rs.State() == ado::adStateOpen && !(rs.Bof() && rs.Eof()))
            for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
                rows.push_back({platform::text::nullSafe(rs.value(QStringLiteral("CODIGO"))),
                                platform::text::nullSafe(rs.value(QStringLiteral("DESCRIPCION"))),
                                rs.value(QStringLiteral("FECHAHORA_GRABACION")),
                                flagSet(rs.value(QStringLiteral("TRANSMISION"))),
                                flagSet(rs.value(QStringLiteral("RECEPCION"))),
                                flagSet(rs.value(QStringLiteral("titulo")))});
        db.CierraRecordset(rs);
    }
    // Nothing is shown and no transaction is opened when no code holds a blank.
    if (rows.empty())
        return Outcome::NothingToRepair;

    // The total for the "p de n" progress texts. With three rows these read 1 de 3, 2 de 3 and 3
    // de 3.
    const QString n = QString::number(rows.size());
    const auto show = [this](const QString& text) {
        if (progress)
            progress(text);
    };
    // A null creation time stays NULL. A value that converts to a valid date-time is written as a
    // dialect date literal. Anything else is passed as text to `dateOperand`.
    const auto dateValue = [&](const QVariant& v) -> QString {
        if (v.isNull())
            return QStringLiteral("NULL");
        const QDateTime dt = v.toDateTime();
        if (dt.isValid())
            return dbaccess::sql::dateLiteral(dt, dialect);
        return dbaccess::sql::dateOperand(v.toString(), dialect);
    };
    for (size_t k = 0; k < rows.size(); ++k) {
        const Row& r = rows[k];
        const QString p = QString::number(k + 1);
        // Only leading and trailing blanks go: " 01 " becomes "01", while "A B" stays "A B". The
        // check below then skips "A B".
        const QString nuevo = r.codigo.trimmed();
        // Equal under the server's comparison (blanks only inside or at the end): nothing to repair, and the
        // delete would take the row away.
        ado::Recordset same;
        // For " 01" the server compares " 01" with "01", the count is 0 and the row is repaired.
        db.AbrirRecordset(QStringLiteral("SELECT COUNT(*) FROM TA_CCOSTO WHERE CODIGO = ") +
                              quoted(r.codigo) + QStringLiteral(" AND CODIGO = ") + quoted(nuevo),
                          same, nullptr, 0, 1, -1, true);
        // A query that fails to open counts as changed, so the row is still repaired.
        const bool unchanged =
            same.State() == ado::adStateOpen && !same.Eof() && same.value(0).toLongLong() > 0;
        db.CierraRecordset(same);
        if (unchanged)
            continue;
        show(QStringLiteral("Actualizando Centro de Costo ") + p + QStringLiteral(" de ") + n);
        // The lambda stops at the first statement that reports an error and returns it. The insert
        // comes first so that references only ever move to a code that already exists, and the old
        // row is deleted last.
        const auto error = inTransaction(db, [&]() -> std::optional<ado::Error> {
            const QString flag0 = QStringLiteral("0"), flag1 = QStringLiteral("1");
            // FECHAHORA_MODIFICACION takes the injectable `now()`, and the creation time is kept.
            // The flags are written as 1 or 0, and TITULO is read as 0 when it is null.
            if (const auto e = runChecked(
                    db, QStringLiteral("INSERT INTO TA_CCOSTO (CODIGO, DESCRIPCION, FECHAHORA_GRABACION, "
                                       "FECHAHORA_MODIFICACION, TRANSMISION, RECEPCION, TITULO) VALUES (") +
                            quoted(nuevo) + QLatin1Char(',') + quoted(r.descripcion) + QLatin1Char(',') +
                            dateValue(r.grabacion) + QLatin1Char(',') +
                            dbaccess::sql::dateLiteral(now(), dialect) + QLatin1Char(',') +
                            (r.transmision ? flag1 : flag0) + QLatin1Char(',') +
                            (r.recepcion ? flag1 : flag0) + QLatin1Char(',') + (r.titulo ? flag1 : flag0) +
                            QLatin1Char(')')))
                return e;
            for (const char* table : {"MA_CUENTASCCOSTO", "MV_ASIENTOSCCOSTO"}) {
                show(QStringLiteral("Actualizando ") + QString::fromLatin1(table) + QLatin1Char(' ') + p +
                     QStringLiteral(" de ") + n);
                if (const auto e = runChecked(db, QStringLiteral("UPDATE ") + QString::fromLatin1(table) +
                                                      QStringLiteral(" SET CCOSTO=") + quoted(nuevo) +
                                                      QStringLiteral(" WHERE CCOSTO=") + quoted(r.codigo)))
                    return e;
            }
            return runChecked(db, QStringLiteral("DELETE TA_CCOSTO WHERE CODIGO=") + quoted(r.codigo));
        });
        // The first failure ends the run. Cost centres already processed keep their own committed
        // transactions.
        if (error) {
            session_.op().message(failureText(*error), platform::style::OkOnly, session_.programName,
                                  platform::OK);
            return Outcome::Failed;
        }
    }
    return Outcome::Repaired;
}

} // namespace maintenance
