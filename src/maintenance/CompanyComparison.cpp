/*
 * Compares the current company database with a destination named by server and database, and lists
 * what the destination lacks in text reports. When copySwitch is set and returns true, it also
 * copies the missing rows. prepare must run first, because it validates the names and builds
 * prefix_ and databasePrefix_, which every statement uses. It also empties columns_, the per-table
 * cache of shared column lists. Each comparison then opens the reports and passes a NOT EXISTS
 * query to walk. walk calls a per-row callback that writes report lines and may insert the row; a
 * failed insert asks whether to stop. finish closes the files, tells the operator and opens them
 * with the shell.
 */
#include "maintenance/CompanyComparison.h"

#include "dbaccess/SqlLiterals.h"
#include "maintenance/Common.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "runtime/Helpers.h"
#include "runtime/Session.h"

#include <QRegularExpression>
#include <QSqlQuery>

#include <vector>

namespace maintenance {

namespace {

// This line frames each failed row in the control file.
const QString kErrorLine = QStringLiteral("********* error *************");

// Closing brackets are doubled, so a name is always one bracketed identifier: a]b gives [a]]b].
QString bracketed(const QString& name)
{
    return QLatin1Char('[') + QString(name).replace(QLatin1Char(']'), QStringLiteral("]]")) +
           QLatin1Char(']');
}

} // namespace

CompanyComparison::CompanyComparison(runtime::Session& session) : session_(session) {}

// The database name must match its pattern and a non-empty server must match its own, so an empty
// or blank database gives nothing. An empty server gives the three-part prefix "[Emp2].dbo.", and
// server SRV gives "[SRV].[Emp2].dbo.".
std::optional<QString> CompanyComparison::destinationPrefix(const QString& server, const QString& database)
{
    static const QRegularExpression serverName(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.$#@\\\\-]{0,127}$"));
    static const QRegularExpression databaseName(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_$#@-]{0,127}$"));
    const QString s = server.trimmed();
    const QString d = database.trimmed();
    if (!databaseName.match(d).hasMatch() || (!s.isEmpty() && !serverName.match(s).hasMatch()))
        return std::nullopt;
    return (s.isEmpty() ? QString() : bracketed(s) + QLatin1Char('.')) + bracketed(d) +
           QStringLiteral(".dbo.");
}

void CompanyComparison::pump()
{
    session_.services.pump.keepResponsive();
}

bool CompanyComparison::prepare(const ComparisonFields& f)
{
    const QString connected = session_.gBaseDatos().gServidor.trimmed();
    // The destination counts as the same server when its server box is blank or equals gServidor,
    // ignoring case.
    sameServer_ = f.servidorDestino.trimmed().isEmpty() ||
                  f.servidorDestino.trimmed().compare(connected, Qt::CaseInsensitive) == 0;
    // A four-part name of the connected server is a linked-server call to itself, which turns the copy's
    // transaction into a distributed one.
    const auto prefix = destinationPrefix(sameServer_ ? QString() : f.servidorDestino, f.baseDestino);
    // The second call checks the server as typed, so an invalid server name is refused even when
    // it matched the connected one and was dropped.
    if (!prefix || !destinationPrefix(f.servidorDestino, f.baseDestino)) {
        session_.op().message(
            QStringLiteral(
                "El Servidor y la Base de Datos de DESTINO deben ser nombres simples (letras, numeros y "
                "_ $ # @ -; el Servidor tambien . y \\)."),
            platform::style::Critical | platform::style::OkOnly, QStringLiteral("Atención"), platform::OK);
        return false;
    }
    prefix_ = *prefix;
    // Removing "dbo." leaves a prefix such as "[Emp2].", used to reach the destination's sys
    // catalog views.
    databasePrefix_ = prefix_.chopped(4); // without "dbo."
    server_ = f.servidorDestino.trimmed();
    database_ = f.baseDestino.trimmed();
    // The column cache is emptied because a new run may point at a different destination.
    columns_.clear();
    return true;
}

bool CompanyComparison::confirmCopy(const ComparisonFields& f)
{
    // Without the copy switch nothing is written, so no confirmation is asked for.
    if (!copySwitch || !copySwitch())
        return true;
    return session_.op().message(
               QStringLiteral("Esta seguro que desea insertar los datos nuevos, desde la base ") +
                   f.baseOrigen + QStringLiteral(" en la base de datos ") + f.baseDestino,
               platform::style::YesNo | platform::style::DefaultButton2, QStringLiteral("Atención"),
               platform::No) == platform::Yes;
}

// Both reports live in the program folder. The list file is opened only when asked for, which only
// compararAsientos does.
void CompanyComparison::openReports(bool withList)
{
    const QString folder = platform::withTrailingSeparator(session_.programFolder);
    ArchivoControl = folder + QStringLiteral("ControlEmpresas.txt");
    control_.open(ArchivoControl);
    archivoLista_.clear();
    if (withList) {
        archivoLista_ = folder + QStringLiteral("ControlE.txt");
        lista_.open(archivoLista_);
    }
    if (progress)
        progress(QStringLiteral("Procesando Datos... Por Favor Espere..."));
    // The message loop runs here so the progress text is shown before the first query.
    pump();
}

void CompanyComparison::finish()
{
    if (progress)
        progress(QString());
    control_.close();
    lista_.close();
    session_.op().message(QStringLiteral("Proceso Finalizado, consulte el archivo ") + ArchivoControl,
                          platform::style::OkOnly, session_.programName, platform::OK);
    ModGlobal::AbrirConShell(session_, ArchivoControl, true);
    if (!archivoLista_.isEmpty())
        ModGlobal::AbrirConShell(session_, archivoLista_, true);
}

// The stop line goes into the control file before it is closed, so the file itself says it is
// incomplete. Unlike finish, this opens no file with the shell.
void CompanyComparison::stopUnread()
{
    const QString stopped = QStringLiteral(
        "PROCESO DETENIDO: no se pudo leer la lista de diferencias; este archivo no es una comparacion "
        "completa.");
    Registra(stopped);
    if (progress)
        progress(QString());
    control_.close();
    lista_.close();
    session_.op().message(QStringLiteral("Comparacion detenida: no se pudo leer la lista de diferencias. "
                                         "El archivo ") +
                              ArchivoControl + QStringLiteral(" no es una comparacion completa."),
                          platform::style::OkOnly | platform::style::Exclamation, session_.programName,
                          platform::OK);
}

// Gives true when the operator chooses to cancel, after closing both reports. Continuing empties
// the connection's errors left by the failed copy.
bool CompanyComparison::cancelAfterFailedCopy(const QString& identity, const ado::Error& error)
{
    Registra(kErrorLine);
    Registra(identity);
    Registra(kErrorLine);
    const int answer =
        session_.op().message(QStringLiteral("Se ha detectado un error:") + error.Description +
                                  QStringLiteral("\r\nCancelar proceso?"),
                              platform::style::YesNo, QStringLiteral("Error Detectado"), platform::Yes);
    if (answer == platform::Yes) {
        control_.close();
        lista_.close();
        return true;
    }
    session_.gBaseDatos().gCnn.Errors().Clear();
    return false;
}

// A query that fails to open gives an empty list.
QStringList CompanyComparison::columnsOf(const QString& sql)
{
    QStringList names;
    ado::Recordset rs;
    if (rs.Open(sql, session_.gBaseDatos().gCnn, 0, 1).ok()) {
        for (int i = 0; i < rs.Fields().Count(); ++i)
            names << rs.Fields().Item(i)->Name();
        rs.Close();
    }
    return names;
}

// Only columns present on both sides, matched ignoring case and minus identity columns, are
// copied. For example, origin A, B, ID and destination a, ID, C with ID as identity give "[A]". An
// empty list is cached too, so that table copies nothing for the rest of the run. The WHERE 1 = 0
// queries return no rows, only their column names.
QString CompanyComparison::copyColumns(const QString& table)
{
    if (const auto it = columns_.constFind(table); it != columns_.constEnd())
        return *it;
    const QStringList origin =
        columnsOf(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE 1 = 0"));
    const QStringList destination =
        columnsOf(QStringLiteral("SELECT * FROM ") + prefix_ + table + QStringLiteral(" WHERE 1 = 0"));
    const QStringList identityNames = identityColumns(table);
    session_.gBaseDatos().gCnn.Errors().Clear();
    QStringList shared;
    for (const QString& c : origin)
        if (destination.contains(c, Qt::CaseInsensitive) && !identityNames.contains(c, Qt::CaseInsensitive))
            shared << bracketed(c);
    const QString list = shared.join(QStringLiteral(", "));
    columns_.insert(table, list);
    return list;
}

// Lists the destination table's identity columns, reached through database_ or databasePrefix_.
QStringList CompanyComparison::identityColumns(const QString& table)
{
    QStringList names;
    ado::Connection& cnn = session_.gBaseDatos().gCnn;
    if (cnn.isEmbedded()) {
        // The embedded engine keeps an identity as its table's AUTOINCREMENT row number, and the destination
        // database is attached under its name once a statement has reached it.
        QSqlQuery q(cnn.database());
        // The table is looked up in the attached schema's sqlite_master by a bound,
        // case-insensitive name. A table whose CREATE text has no AUTOINCREMENT gives no names.
        const QString schema = QLatin1Char('"') + database_ + QLatin1Char('"');
        q.prepare(QStringLiteral("SELECT sql FROM ") + schema +
                  QStringLiteral(".sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"));
        q.addBindValue(table);
        if (!q.exec() || !q.next() ||
            !q.value(0).toString().contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive))
            return names;
        QSqlQuery info(cnn.database());
        if (info.exec(QStringLiteral("PRAGMA ") + schema + QStringLiteral(".table_info(") +
                      dbaccess::sql::quoted(table) + QLatin1Char(')')))
            while (info.next())
                if (info.value(QStringLiteral("pk")).toInt() == 1)
                    names << info.value(QStringLiteral("name")).toString();
        return names;
    }
    ado::Recordset rs;
    // On the server, the destination's identity columns come from its own sys.identity_columns and
    // sys.objects through databasePrefix_.
    if (rs.Open(QStringLiteral("SELECT c.name FROM ") + databasePrefix_ +
                    QStringLiteral("sys.identity_columns c INNER JOIN ") + databasePrefix_ +
                    QStringLiteral("sys.objects o ON o.object_id = c.object_id WHERE o.name = ") +
                    dbaccess::sql::quoted(table),
                cnn, 0, 1)
            .ok()) {
        for (; !rs.Eof(); rs.MoveNext())
            names << rs.value(0).toString();
        rs.Close();
    }
    return names;
}

// Gives true on success and sets error otherwise. halfCopied is set only across servers, where
// MA_CUENTAS went in but MA_CUENTASADIC then failed.
bool CompanyComparison::copyAccount(const QString& codigo, std::optional<ado::Error>& error, bool& halfCopied)
{
    dbaccess::DB_Dll& db = session_.gBaseDatos();
    const QString where = QStringLiteral(" WHERE CODIGO = ") + dbaccess::sql::quoted(codigo);
    // Builds an INSERT ... SELECT of the shared columns for this one account. An empty column list
    // gives a process error and runs no statement.
    const auto insert = [&](const QString& table) {
        const QString columns = copyColumns(table);
        if (columns.isEmpty())
            return std::optional<ado::Error>(
                processError(QStringLiteral("No se pudieron leer las columnas de ") + table));
        return runChecked(db, QStringLiteral("INSERT INTO ") + prefix_ + table + QStringLiteral(" (") +
                                  columns + QStringLiteral(") SELECT ") + columns + QStringLiteral(" FROM ") +
                                  table + where);
    };
    // The additional-data columns are read before the transaction: on the embedded engine the first read of
    // the destination attaches its file, which cannot happen inside a transaction.
    copyColumns(QStringLiteral("MA_CUENTAS"));
    copyColumns(QStringLiteral("MA_CUENTASADIC"));
    bool accountCopied = false;
    const auto copy = [&]() -> std::optional<ado::Error> {
        if (const auto e = insert(QStringLiteral("MA_CUENTAS")))
            return e;
        accountCopied = true;
        ado::Recordset adic;
        db.AbrirRecordset(QStringLiteral("Select * FROM MA_CUENTASADIC") + where, adic, &db.gCnn, 0, 1, -1,
                          true);
        // The additional row is copied only when the account has one in MA_CUENTASADIC.
        const bool hasAdic = adic.State() == ado::adStateOpen && !(adic.Bof() && adic.Eof());
        db.CierraRecordset(adic);
        return hasAdic ? insert(QStringLiteral("MA_CUENTASADIC")) : std::nullopt;
    };
    // Only same-server copies run inside a transaction; across servers both inserts run as
    // separate statements.
    error = sameServer_ ? inTransaction(db, copy) : copy();
    halfCopied = !sameServer_ && error && accountCopied;
    return !error;
}

CompanyComparison::Outcome CompanyComparison::compararPlanDeCuentas(const ComparisonFields& f)
{
    if (!prepare(f))
        return Outcome::Refused;
    if (!confirmCopy(f))
        return Outcome::Declined;
    openReports(false);
    dbaccess::DB_Dll& db = session_.gBaseDatos();
    // Selects the accounts whose CODIGO has no row in the destination's MA_CUENTAS.
    const QString sql = QStringLiteral("SELECT  * FROM MA_CUENTAS  WHERE not exists(Select * from ") +
                        prefix_ + QStringLiteral("MA_CUENTAS D  where D.CODIGO = MA_CUENTAS.CODIGO )");
    const Outcome end = walk(
        QStringLiteral("Los REGISTROS mostrados a continuacion, no existen en la base ") + server_ +
            QLatin1Char('/') + database_,
        sql, [&](ado::Recordset& rsControl) {
            // The account is read again and written as "codigo-Descripcion" only when that second
            // read finds it.
            const QString codigo = platform::text::nullSafe(rsControl.value(QStringLiteral("codigo")));
            ado::Recordset lookup;
            db.AbrirRecordset(QStringLiteral("Select * FROM MA_CUENTAS WHERE CODIGO = ") +
                                  dbaccess::sql::quoted(codigo) + QStringLiteral(" ORDER BY CODIGO"),
                              lookup, &db.gCnn, 0, 1, -1, true);
            if (lookup.State() == ado::adStateOpen && !(lookup.Bof() && lookup.Eof()))
                control_.writeLine(codigo + QLatin1Char('-') +
                                   platform::text::nullSafe(rsControl.value(QStringLiteral("Descripcion"))));
            db.CierraRecordset(lookup);
            if (!copySwitch || !copySwitch())
                return true;
            std::optional<ado::Error> error;
            bool halfCopied = false;
            // Gives false only when the copy failed and the operator chose to cancel; walk then
            // stops with Cancelled.
            return copyAccount(codigo, error, halfCopied) ||
                   !cancelAfterFailedCopy(QStringLiteral(" Cuenta: ") + codigo +
                                              (halfCopied ? QStringLiteral(" copiada a medias: esta en "
                                                                           "MA_CUENTAS, sin MA_CUENTASADIC")
                                                          : QString()),
                                          *error);
        });
    if (end != Outcome::Finished)
        return end;
    finish();
    return Outcome::Finished;
}

// Finds gPeriodo among the years ordered by PERIODO and fills fhd and FHH with that year's dates.
// Gives false with a message when the year is closed or cancelled, or when the year before it in
// that order is marked not closed. Gives false with no message when the list cannot be read, and
// true when gPeriodo is not among the years.
bool CompanyComparison::ValidaEstadoPeriodoActual(QString& mensaje, QString& fhd, QString& FHH)
{
    struct Year {
        double periodo;
        QVariant desde, hasta, cerrado, cancelacion;
    };
    std::vector<Year> years;
    dbaccess::DB_Dll& db = session_.gBaseDatos();
    ado::Recordset rs;
    db.AbrirRecordset(QStringLiteral("SELECT * FROM MV_EJERCICIOS ORDER BY PERIODO"), rs, &db.gCnn, 0, 1, -1,
                      true);
    if (rs.State() != ado::adStateOpen)
        return false;
    if (!(rs.Bof() && rs.Eof()))
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
            years.push_back({dbaccess::sql::leadingNumber(rs.value(QStringLiteral("PERIODO")).toString()),
                             rs.value(QStringLiteral("Fecha DESDE")), rs.value(QStringLiteral("Fecha Hasta")),
                             rs.value(QStringLiteral("Cerrado")), rs.value(QStringLiteral("Cancelacion"))});
    db.CierraRecordset(rs);
    if (years.empty()) {
        mensaje =
            QStringLiteral("No se han creado Ejercicios!!!\rPara crear un Ejercicio debe hacerlo desde la "
                           "configuración del sistema");
        return false;
    }
    for (size_t k = 0; k < years.size(); ++k) {
        const Year& y = years[k];
        if (y.periodo != session_.gPeriodo)
            continue;
        fhd = configDateText(y.desde);
        FHH = configDateText(y.hasta);
        const bool cerrado = flagSet(y.cerrado);
        const bool cancelado = flagSet(y.cancelacion);
        if (cerrado && cancelado) {
            mensaje = QStringLiteral(
                "El Periodo tiene realizado el Cierre y la Cancelacion de saldos de cuentas de "
                "resultados");
            return false;
        }
        if (cerrado) {
            mensaje = QStringLiteral("El Periodo tiene realizado el Cierre de libros contables ");
            return false;
        }
        if (cancelado) {
            mensaje = QStringLiteral(
                "El Periodo tiene realizada la Cancelacion de saldos de cuentas de resultados");
            return false;
        }
        // The first year has no previous year to check.
        if (k == 0)
            return true;
        const Year& previous = years[k - 1];
        // A previous year whose flag was never set reads as closed.
        if (!previous.cerrado.isNull() && !flagSet(previous.cerrado)) {
            mensaje = QStringLiteral("El Periodo anterior (") +
                      dbaccess::sql::formatNumber(previous.periodo) +
                      QStringLiteral(") no tiene realizado el cierre");
            return false;
        }
        return true;
    }
    return true;
}

CompanyComparison::Outcome CompanyComparison::compararAsientos(const ComparisonFields& f)
{
    platform::Operator& op = session_.op();
    if (!prepare(f))
        return Outcome::Refused;
    const auto periodo = parseInteger(f.periodo);
    if (!periodo) {
        op.message(QStringLiteral("El Ejercicio debe ser un numero entero."),
                   platform::style::Critical | platform::style::OkOnly, QStringLiteral("Atención"),
                   platform::OK);
        return Outcome::Refused;
    }
    if (!confirmCopy(f))
        return Outcome::Declined;
    dbaccess::DB_Dll& db = session_.gBaseDatos();
    // A month of 0 selects the whole year in the query built below.
    const int mes = int(dbaccess::sql::leadingNumber(f.mes));
    if (copySwitch && copySwitch()) {
        // ValidaEstadoPeriodoActual reads gPeriodo, so the typed year is set first; the session
        // keeps it afterwards.
        session_.gPeriodo = qint16(*periodo);
        QString mensaje, fhd, fhh;
        // The question is asked only when the check failed with a message. A failure without one,
        // such as an unreadable year list, goes on without asking.
        if (!ValidaEstadoPeriodoActual(mensaje, fhd, fhh) && !mensaje.trimmed().isEmpty() &&
            op.message(mensaje + QStringLiteral("\r\n-Desea continuar...?"),
                       platform::style::YesNo | platform::style::DefaultButton2, QStringLiteral("Atención"),
                       platform::No) != platform::Yes)
            return Outcome::Declined;
        // A year that is not in MV_EJERCICIOS has no dates: the destination keeps its own.
        if (!fhd.isEmpty() && !fhh.isEmpty()) {
            // The destination's operative dates are set to the origin year's before any entry is
            // copied.
            db.EjecutaConsultaSQL(
                QStringLiteral("update ") + prefix_ + QStringLiteral("ta_configuracion set valor = ") +
                dbaccess::sql::quoted(fhd) + QStringLiteral(" where clave = 'FECHAOPERDESDE' "));
            db.EjecutaConsultaSQL(
                QStringLiteral("update ") + prefix_ + QStringLiteral("ta_configuracion set valor = ") +
                dbaccess::sql::quoted(fhh) + QStringLiteral(" where clave = 'FECHAOPERHASTA' "));
        }
    }
    openReports(true);
    QString sql = QStringLiteral("SELECT  * FROM VT_ASIENTOS_SALDO ");
    // Period 2023 with month 0 selects every entry of 2023; with month 3, only those of month 3.
    if (mes == 0)
        sql += QStringLiteral("WHERE PERIODO =  ") + QString::number(*periodo);
    else
        sql += QStringLiteral("WHERE (MES_OPERATIVO = ") + QString::number(mes) +
               QStringLiteral(") AND PERIODO =  ") + QString::number(*periodo);
    // An entry counts as missing when the destination has no row with the same Tipo_Reg, Periodo,
    // Mes_Operativo and numero asiento.
    sql +=
        QStringLiteral(" and not exists(Select * from ") + prefix_ +
        QStringLiteral("vt_asientos_saldo D  where D.Tipo_Reg = VT_ASIENTOS_SALDO.Tipo_Reg and D.Periodo = "
                       "VT_ASIENTOS_SALDO.Periodo and D.Mes_Operativo = VT_ASIENTOS_SALDO.Mes_Operativo and "
                       "D.[numero asiento] = VT_ASIENTOS_SALDO.[numero asiento]) ");
    const Outcome end =
        walk(QStringLiteral("Los asientos mostrados a continuacion, no existen en la base ") + server_ +
                 QLatin1Char('/') + database_,
             sql, [&](ado::Recordset& rsControl) {
                 const QVariant mesOperativo = rsControl.value(QStringLiteral("Mes_Operativo"));
                 const QVariant numero = rsControl.value(QStringLiteral("numero asiento"));
                 // The same condition serves the report read in writeEntry and the copy. Month 3,
                 // entry 45, period 2023 and type A give " mes_operativo = 3 and [numero asiento]
                 // = 45 and periodo = 2023 and tipo_reg = " followed by 'A' quoted, and asiento
                 // becomes "3-45".
                 const QString entry =
                     QStringLiteral(" mes_operativo = ") + numberLiteral(mesOperativo) +
                     QStringLiteral(" and [numero asiento] = ") + numberLiteral(numero) +
                     QStringLiteral(" and periodo = ") +
                     numberLiteral(rsControl.value(QStringLiteral("Periodo"))) +
                     QStringLiteral(" and tipo_reg = ") +
                     dbaccess::sql::quoted(reportText(rsControl.value(QStringLiteral("Tipo_Reg"))));
                 const QString asiento = reportText(mesOperativo) + QLatin1Char('-') + reportText(numero);
                 writeEntry(entry, asiento);
                 if (!copySwitch || !copySwitch())
                     return true;
                 // The column list is read once per run and taken from columns_ for every later
                 // entry.
                 const QString columns = copyColumns(QStringLiteral("MV_ASIENTOS"));
                 const std::optional<ado::Error> error =
                     columns.isEmpty()
                         ? std::optional<ado::Error>(processError(
                               QStringLiteral("No se pudieron leer las columnas de MV_ASIENTOS")))
                         : runChecked(db, QStringLiteral("INSERT INTO ") + prefix_ +
                                              QStringLiteral("MV_ASIENTOS (") + columns +
                                              QStringLiteral(") SELECT ") + columns +
                                              QStringLiteral(" FROM MV_ASIENTOS WHERE") + entry);
                 return !error || !cancelAfterFailedCopy(QStringLiteral(" Asiento: ") + asiento, *error);
             });
    if (end != Outcome::Finished)
        return end;
    finish();
    return Outcome::Finished;
}

// Reads the entry's lines joined to their account names, in secuencia order. The header and the
// one list line come from the first line. When no line joins to an account, nothing is written.
void CompanyComparison::writeEntry(const QString& entry, const QString& asiento)
{
    dbaccess::DB_Dll& db = session_.gBaseDatos();
    ado::Recordset lines;
    db.AbrirRecordset(QStringLiteral("Select *, MA_CUENTAS.DESCRIPCION AS cuenta from MV_ASIENTOS INNER JOIN "
                                     "MA_CUENTAS ON MV_ASIENTOS.CUENTA = MA_CUENTAS.CODIGO WHERE") +
                          entry + QStringLiteral(" order by secuencia"),
                      lines, &db.gCnn, 0, 1, -1, true);
    if (lines.State() == ado::adStateOpen && !(lines.Bof() && lines.Eof())) {
        lines.MoveFirst();
        const auto v = [&lines](const char* name) {
            return reportText(lines.value(QString::fromLatin1(name)));
        };
        const QString voucher = v("TC") + QStringLiteral(" ,") + v("Sucursal") + QLatin1Char(' ') +
                                v("Numero") + QLatin1Char(' ') + v("Letra");
        // Dash lines of 64 and 63 characters frame the entry's header in the control file.
        Registra(QString(64, QLatin1Char('-')));
        Registra(QStringLiteral(" Asiento: ") + asiento + QStringLiteral(" TC: ") + voucher +
                 QStringLiteral(" Fecha: ") + v("fecha"));
        Registra(platform::text::left(v("Concepto"), 50));
        Registra(QLatin1Char('(') + v("FECHAHORA_GRABACION") + QStringLiteral("),"));
        Registra(QString(63, QLatin1Char('-')));
        lista_.writeLine(asiento + QLatin1Char(',') + voucher + QLatin1Char(',') + v("fecha") +
                         QLatin1Char(',') + server_ + QLatin1Char('/') + database_);
        // Each account line carries its own line end: an empty line follows it.
        for (; !lines.Eof(); lines.MoveNext())
            Registra(v("Cuenta") + QStringLiteral("  ") + platform::text::left(v("Descripcion"), 50) +
                     QStringLiteral("  ") + v("Importe") + QLatin1Char(' ') + v("Debe-Haber") +
                     QStringLiteral("\r\n"));
    }
    db.CierraRecordset(lines);
}

// Writes the header and opens the list. When the open failed and the dialog's answer was Abort,
// the run stops through stopUnread.
CompanyComparison::Outcome CompanyComparison::walk(const QString& header, const QString& sql,
                                                   const std::function<bool(ado::Recordset&)>& row)
{
    dbaccess::DB_Dll& db = session_.gBaseDatos();
    Registra(header);
    ado::Recordset rsControl;
    db.AbrirRecordset(sql, rsControl, nullptr, 0, 1, -1, true);
    if (rsControl.State() != ado::adStateOpen && db.recordsetDialogAnswer() == platform::Abort) {
        stopUnread();
        return Outcome::Stopped;
    }
    // A list passed over in its dialog counts as empty.
    if (rsControl.State() == ado::adStateOpen && !(rsControl.Bof() && rsControl.Eof())) {
        const qint64 total = rsControl.RecordCount();
        qint64 n = 0;
        for (rsControl.MoveFirst(); !rsControl.Eof(); rsControl.MoveNext()) {
            pump();
            // The count shows the rows done before this one, so the first row reads "Procesando...
            // 0 de " followed by the total.
            if (progress)
                progress(QStringLiteral("Procesando... ") + QString::number(n) + QStringLiteral(" de ") +
                         QString::number(total));
            ++n;
            // A false from the callback ends the walk without finish; the reports were already
            // closed by cancelAfterFailedCopy.
            if (!row(rsControl)) {
                db.CierraRecordset(rsControl);
                return Outcome::Cancelled;
            }
        }
    }
    db.CierraRecordset(rsControl);
    return Outcome::Finished;
}

} // namespace maintenance
