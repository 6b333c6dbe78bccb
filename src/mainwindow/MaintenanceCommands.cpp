/*
 * Runs maintenance on the session's open database: emptying the movement tables, loading default
 * data, reconnecting and closing. Every command works through the Session: its operator for
 * questions and the wait panel, its database for statements, and its services for ending the
 * program and keeping the screen responsive. VaciarMovimientos gathers table names from the schema
 * rowset and hands each chosen table, then each fixed table, to emptyTable, which tries TRUNCATE
 * and falls back to DELETE. Reconectar clears the open flag before calling
 * Sorvalt::InicializaConexion, which opens only while that flag is false.
 */
#include "mainwindow/MaintenanceCommands.h"

#include "mainwindow/Sorvalt.h"
#include "platform/Text.h"
#include "runtime/ModuleGlobals.h"
#include "runtime/Session.h"
#include "sqltools/ScriptRunner.h"
#include "sqltools/ScriptText.h"

namespace mainwindow {

namespace {

using platform::text::kCrLf;

// A name from the catalogue as a bracketed identifier, so no name can change the statement.
QString bracketed(const QString& name)
{
    // Each "]" is doubled so it stays inside the identifier: "a]b" becomes "[a]]b]".
    QString n = name;
    return QLatin1Char('[') + n.replace(QLatin1Char(']'), QStringLiteral("]]")) + QLatin1Char(']');
}

} // namespace

MaintenanceCommands::MaintenanceCommands(runtime::Session& session, runtime::ModuleGlobals& globals,
                                         QString commandLine)
    : session_(session), globals_(globals), commandLine_(std::move(commandLine))
{
}

bool MaintenanceCommands::isMovementTable(const QString& name, const QString& type)
{
    // The type is compared ignoring case, so a view named "MV_X" (type "VIEW") is never chosen,
    // whatever its prefix.
    if (type.compare(QLatin1String("TABLE"), Qt::CaseInsensitive) != 0)
        return false;
    return name.startsWith(QLatin1String("V_MV"), Qt::CaseInsensitive) ||
           name.startsWith(QLatin1String("MV_"), Qt::CaseInsensitive) ||
           name.startsWith(QLatin1String("C_MV"), Qt::CaseInsensitive);
}

const QStringList& MaintenanceCommands::fixedTables()
{
    // Built once, on the first call; the returned reference stays valid for the rest of the run.
    static const QStringList t = {
        QStringLiteral("Control_Acceso"),   QStringLiteral("Control_Mv_Calculo"),
        QStringLiteral("Em_C15"),           QStringLiteral("Em_LibroRojo"),
        QStringLiteral("aux_mayores"),      QStringLiteral("aux_mv_cpte"),
        QStringLiteral("AC_CuentasDiario"), QStringLiteral("AC_CuentasDiario_CCosto"),
        QStringLiteral("AC_Saldos"),        QStringLiteral("AC_SaldosDiario"),
        QStringLiteral("AC_SaldosLayout")};
    return t;
}

void MaintenanceCommands::VaciarMovimientos()
{
    platform::Operator& op = session_.op();
    platform::InputRequest codeRequest;
    codeRequest.prompt = QStringLiteral("Este proceso borrara movimientos de la base de Datos...") + kCrLf +
                         QStringLiteral("Requiere el ingreso de la clave Supervisor Brisco:");
    codeRequest.title = QStringLiteral("Atencion!");
    codeRequest.secret = true;
    const platform::InputAnswer a = op.input(codeRequest);
    // A cancelled prompt, or a code that isSupervisorCode rejects, asks the exit service to end
    // with status 0 and returns before any question about the database.
    if (a.cancelled || !sqltools::isSupervisorCode(a.text, sqltools::supervisorCode(session_.settings()))) {
        session_.services.exit.end(0);
        return;
    }
    dbaccess::DB_Dll& db = session_.gBaseDatos();
    const int boxStyle = platform::style::YesNo | platform::style::Critical | platform::style::DefaultButton2;
    const QString question = QStringLiteral("VACIAR TODOS LOS MOVIMIENTOS DE LA BASE DE DATOS..") +
                             db.gDBName + kCrLf + QStringLiteral("-CONFIRMA?");
    // Both questions default to No, and anything but Yes stops before the wait panel opens; the
    // second repeats the first with "VUELVA A CONFIRMAR" in front.
    if (op.message(question, boxStyle, QStringLiteral("ATENCION!"), platform::No) != platform::Yes)
        return;
    if (op.message(QStringLiteral("VUELVA A CONFIRMAR") + kCrLf + question, boxStyle,
                   QStringLiteral("ATENCION!"), platform::No) != platform::Yes)
        return;

    op.showWait(QStringLiteral("Borrando movimientos"), true);
    QStringList names;
    {
        ado::Recordset rs;
        // If the schema cannot be opened, names stays empty and only the fixed tables are emptied,
        // each shown as "0 de 0".
        if (db.gCnn.OpenSchema(ado::adSchemaTables, {}, &rs).ok()) {
            for (; !rs.Eof(); rs.MoveNext()) {
                const QString name = platform::text::nullSafe(rs.value(QStringLiteral("TABLE_NAME")));
                // Every schema row adds one entry, empty when it is not a movement table, so total
                // counts all rows and the progress line runs over all of them.
                names << (isMovementTable(name,
                                          platform::text::nullSafe(rs.value(QStringLiteral("TABLE_TYPE"))))
                              ? name
                              : QString());
            }
            rs.Close();
        }
    }
    const int total = int(names.size());
    QString ultima;
    for (int i = 0; i < total; ++i) {
        if (!names[i].isEmpty()) {
            // A false result means setWaitLines returned true and emptyTable has already hidden
            // the panel, so the fixed tables are not reached either.
            if (!emptyTable(names[i], i + 1, total))
                return;
            // ultima keeps the last table emptied, so a skipped row still shows it: with rows
            // "MV_A" then a non-movement table, row 2 shows "MV_A" and "2 de 2".
            ultima = names[i];
        }
        session_.services.pump.keepResponsive();
        op.setWaitLines(ultima, QString::number(i + 1) + QStringLiteral(" de ") + QString::number(total),
                        QString());
    }
    for (const QString& t : fixedTables())
        if (!emptyTable(t, total, total))
            return;
    op.setWaitLines(QStringLiteral("finalizado"), QString(), QString());
    op.hideWait();
}

bool MaintenanceCommands::emptyTable(const QString& name, int position, int total)
{
    platform::Operator& op = session_.op();
    session_.services.pump.keepResponsive();
    // A true result from setWaitLines stops the whole run: the panel is hidden and false tells the
    // caller to return.
    if (op.setWaitLines(name, QString::number(position) + QStringLiteral(" de ") + QString::number(total),
                        QString())) {
        op.hideWait();
        return false;
    }
    session_.services.pump.keepResponsive();
    dbaccess::DB_Dll& db = session_.gBaseDatos();
    ado::Errors& errores = db.gCnn.Errors();
    // A successful statement leaves the collection as it was: start each test from an empty one.
    errores.Clear();
    db.EjecutaConsultaSQL(QStringLiteral("TRUNCATE TABLE ") + bracketed(name));
    // Any error after TRUNCATE leads to a plain DELETE: "TRUNCATE TABLE [MV_A]" is followed by
    // "DELETE [MV_A]", starting again from an empty error collection.
    if (!errores.isEmpty()) {
        errores.Clear();
        db.EjecutaConsultaSQL(QStringLiteral("DELETE ") + bracketed(name));
    }
    // Only the first error's description is shown, and true is still returned, so the run goes on
    // to the next table.
    if (!errores.isEmpty())
        op.message(errores.Item(0).Description, platform::style::OkOnly, QString(), platform::OK);
    return true;
}

void MaintenanceCommands::CargarDatosPorDefecto()
{
    platform::Operator& op = session_.op();
    const int r =
        op.message(QStringLiteral("Este proceso esta preparado para instalaciones nuevas...") + kCrLf +
                       QStringLiteral(" - Seguro que desea continuar....?"),
                   platform::style::YesNo | platform::style::Question | platform::style::DefaultButton2,
                   QStringLiteral("Atención"), platform::No);
    if (r != platform::Yes)
        return;
    // The closing message follows whether or not a runner was set.
    if (defaultDataRunner)
        defaultDataRunner();
    op.message(QStringLiteral("Proceso Finalizado!"), platform::style::Question,
               QStringLiteral("Aviso al operador!!!"), platform::OK);
}

void MaintenanceCommands::Reconectar()
{
    dbaccess::DB_Dll& db = session_.gBaseDatos();
    // With the flag cleared, InicializaConexion takes its open branch and reads server, database
    // and credentials from the stored command line again.
    db.gCnn.Close();
    db.gOpenFlag = false;
    // On failure verSSPanel is not called; globals_ is passed so the toolbar setting and query
    // globals are read afresh.
    if (!Sorvalt::InicializaConexion(session_, commandLine_, &globals_))
        return;
    if (verSSPanel)
        verSSPanel();
}

void MaintenanceCommands::CerrarConexion()
{
    // A later Reconectar still reopens, because it clears the open flag itself.
    session_.gBaseDatos().gCnn.Close();
}

} // namespace mainwindow
