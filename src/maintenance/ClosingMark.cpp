/*
 * Marks the closing entry of a fiscal year when the operator asks for it. ejecutar first checks
 * the three typed numbers through checkNumbers. It then reads the year's row from MV_Ejercicios
 * for its from and to dates and asks for confirmation. Only after that does it write the two
 * configuration keys and the ESCIERRE marks as one transaction through runInTransaction. yearView
 * and entryView build the SELECT text that shows the year's or the chosen entry's lines, using the
 * same Periodo condition as the updates. unlocks compares the typed text with the supervisor code
 * taken from the session settings.
 */
#include "maintenance/ClosingMark.h"

#include "dbaccess/SqlLiterals.h"
#include "maintenance/Common.h"
#include "runtime/Session.h"
#include "sqltools/ScriptRunner.h"
#include "sqltools/ScriptText.h"

namespace maintenance {

namespace {

const QString kTitulo = QStringLiteral("Aviso al Operador!!!");

// The year goes in as a literal quoted by dbaccess::sql::quoted. The leading blank lets the clause
// follow a table name or a SET clause directly.
QString yearCondition(int year)
{
    return QStringLiteral(" WHERE Periodo = ") + dbaccess::sql::quoted(QString::number(year));
}

} // namespace

ClosingMark::ClosingMark(runtime::Session& session) : session_(session) {}

bool ClosingMark::unlocks(const QString& typed) const
{
    return sqltools::isSupervisorCode(typed, sqltools::supervisorCode(session_.settings()));
}

bool ClosingMark::numbersValid(const ClosingMarkFields& f) const
{
    // All three must parse, and the month must also lie in 1 to 12, so a month of "13" or "0"
    // fails the whole check.
    return parseInteger(f.ejercicio) && parseMonth(f.mes) && parseInteger(f.asiento);
}

std::optional<QString> ClosingMark::yearView(const ClosingMarkFields& f) const
{
    const auto year = parseInteger(f.ejercicio);
    if (!year)
        return std::nullopt;
    return QStringLiteral("SELECT * FROM MV_Asientos ") + yearCondition(*year);
}

std::optional<QString> ClosingMark::entryView(const ClosingMarkFields& f) const
{
    // The entry view extends the year view, so the year clause comes first. For year 2023, month
    // 12 and entry 45, the year view is followed by " AND Mes_Operativo = 12 AND [NUMERO ASIENTO]
    // = 45".
    const auto view = yearView(f);
    if (!view || !numbersValid(f))
        return std::nullopt;
    return *view + QStringLiteral(" AND Mes_Operativo = ") + QString::number(*parseMonth(f.mes)) +
           QStringLiteral(" AND [NUMERO ASIENTO] = ") + QString::number(*parseInteger(f.asiento));
}

bool ClosingMark::checkNumbers(const ClosingMarkFields& f) const
{
    if (numbersValid(f))
        return true;
    session_.op().message(QStringLiteral("El Numero de Ejercicio y el Numero de Asiento deben ser numeros "
                                         "enteros, y el Mes Operativo un numero de 1 a 12."),
                          platform::style::Information | platform::style::OkOnly, kTitulo, platform::OK);
    return false;
}

ClosingMark::Outcome ClosingMark::ejecutar(const ClosingMarkFields& f)
{
    platform::Operator& op = session_.op();
    if (!checkNumbers(f))
        return Outcome::InvalidNumbers;
    // These dereferences rely on checkNumbers having just confirmed each parse.
    const int year = *parseInteger(f.ejercicio);
    const int month = *parseMonth(f.mes);
    const int entry = *parseInteger(f.asiento);

    dbaccess::DB_Dll& db = session_.gBaseDatos();
    ado::Recordset rs;
    db.AbrirRecordset(QStringLiteral("Select * from MV_Ejercicios where periodo = ") + QString::number(year),
                      rs, nullptr, 0, 1, -1, true);
    // A failed lookup has had its own dialog: nothing may be written after it.
    if (rs.State() != ado::adStateOpen)
        return Outcome::Failed;
    // An open recordset with both Bof and Eof set has no row, so no such year exists.
    if (rs.Bof() && rs.Eof()) {
        op.message(QStringLiteral("El Ejercicio informado es inexistente!!!"),
                   platform::style::Information | platform::style::OkOnly, kTitulo, platform::OK);
        return Outcome::NoYear;
    }
    rs.MoveFirst();
    // The dates are turned into dd/MM/yyyy text before the recordset is closed, because they are
    // stored in TA_CONFIGURACION as text.
    const QString desde = configDateText(rs.value(QStringLiteral("Fecha DESDE")));
    const QString hasta = configDateText(rs.value(QStringLiteral("Fecha Hasta")));
    db.CierraRecordset(rs);

    // The question comes only after the year is known to exist, and No is the default button. Any
    // answer but Yes leaves the database untouched.
    if (op.message(QStringLiteral("Confirma?"),
                   platform::style::Question | platform::style::YesNo | platform::style::DefaultButton2,
                   QStringLiteral("Atención!!!"), platform::No) != platform::Yes)
        return Outcome::Declined;

    const QString year_ = yearCondition(year);
    // The chosen entry's lines get 1 before the year's NULL lines get 0, so the last statement
    // only fills lines that hold no mark. Lines already holding 0 or 1 keep their value.
    const QStringList statements{
        QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = ") + dbaccess::sql::quoted(desde) +
            QStringLiteral(" WHERE CLAVE = 'FECHAOPERDESDE'"),
        QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = ") + dbaccess::sql::quoted(hasta) +
            QStringLiteral(" WHERE CLAVE = 'FECHAOPERHASTA'"),
        QStringLiteral("UPDATE MV_Asientos SET ESCIERRE = 1 ") + year_ +
            QStringLiteral(" AND Mes_Operativo = ") + QString::number(month) +
            QStringLiteral(" AND [NUMERO ASIENTO] = ") + QString::number(entry),
        QStringLiteral("UPDATE MV_Asientos SET ESCIERRE = 0 ") + year_ +
            QStringLiteral(" AND ESCIERRE IS NULL"),
    };
    // The first failing statement stops the run and rolls back all four, so the operative dates
    // and the marks change together or not at all.
    const std::optional<ado::Error> error = runInTransaction(db, statements);
    if (!error)
        return Outcome::Marked;
    op.message(failureText(*error), platform::style::Critical | platform::style::OkOnly, kTitulo,
               platform::OK);
    return Outcome::Failed;
}

} // namespace maintenance
