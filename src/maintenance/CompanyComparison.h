#pragma once

#include "dbaccess/ado/Errors.h"
#include "dbaccess/ado/Recordset.h"
#include "maintenance/ReportFile.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace runtime {
class Session;
}

namespace maintenance {

// The texts of the comparison window that a run reads once, at its start.
struct ComparisonFields {
    QString servidorDestino;
    QString baseDestino;
    QString baseOrigen;
    QString periodo;
    QString mes;
};

// Compares the connected company (the origin) with a second company database on the same connection (the
// destination, reached through its database name, or its server and database names): the chart of accounts
// or the journal entries of a fiscal year. What the destination lacks goes to "ControlEmpresas.txt" (and,
// for the entries, "ControlE.txt") in the program's folder and, when the copy switch is on, is copied
// across. A copy names the columns both tables share. An account and its additional data copy in one
// transaction when the destination is on the connected server; across servers that would need a
// distributed transaction, so each insert commits alone and a half-copied account is reported.
class CompanyComparison {
public:
    explicit CompanyComparison(runtime::Session& session);

    // The progress label of the window.
    std::function<void(const QString&)> progress;
    // The copy switch, read at the start and again for every row.
    std::function<bool()> copySwitch;

    // Cancelled: Yes after a failed copy. Stopped: the list of differences could not be read and the operator
    // aborted, so the report is not a comparison.
    enum class Outcome { Refused, Declined, Cancelled, Stopped, Finished };
    // "&Comparar Plan de Cuentas".
    Outcome compararPlanDeCuentas(const ComparisonFields& fields);
    // "&Ejecutar": the journal entries of one fiscal year (and month, when it is not 0).
    Outcome compararAsientos(const ComparisonFields& fields);

    // Whether the fiscal year gPeriodo may be worked on; False with the reason in `mensaje`. `fhd` and `FHH`
    // get the year's first and last dates (dd/MM/yyyy) when the year is found.
    bool ValidaEstadoPeriodoActual(QString& mensaje, QString& fhd, QString& FHH);

    // Writes one line to the open summary report.
    void Registra(const QString& mensaje) { control_.writeLine(mensaje); }

    // The prefix of destination objects: "[SERVER].[DATABASE].dbo." or, with no server, "[DATABASE].dbo.";
    // nothing when a text is not a plain name. A run names no server when the destination is on the
    // connected one.
    static std::optional<QString> destinationPrefix(const QString& server, const QString& database);

    // The summary report of the current or last run.
    QString ArchivoControl;

private:
    // Checks the destination names and keeps them for the run; false (and told) when they are not names.
    bool prepare(const ComparisonFields& fields);
    bool confirmCopy(const ComparisonFields& fields);
    void pump();
    void openReports(bool withList);
    void finish();
    // The failed-copy protocol: the error block, then the question; true when the operator cancels.
    bool cancelAfterFailedCopy(const QString& identity, const ado::Error& error);
    // The columns of an origin table that its destination table also has (destination identity columns
    // left out), bracketed and joined; empty when they cannot be read.
    QString copyColumns(const QString& table);
    QStringList columnsOf(const QString& sql);
    // The destination table's identity columns (which the server fills itself).
    QStringList identityColumns(const QString& table);
    // Writes the header, then walks the rows of the list with the progress label; `row` gives false to end
    // the run (Cancelled). Stopped when the list could not be read and the operator aborted.
    Outcome walk(const QString& header, const QString& sql, const std::function<bool(ado::Recordset&)>& row);
    // The summary block and the list line of one missing entry.
    void writeEntry(const QString& entry, const QString& asiento);
    // False with the error when the copy failed; `halfCopied` when the account landed without its additional
    // data (only without a transaction).
    bool copyAccount(const QString& codigo, std::optional<ado::Error>& error, bool& halfCopied);
    // Ends a run whose list of differences could not be read: the report and the message say so.
    void stopUnread();

    runtime::Session& session_;
    ReportFile control_;
    ReportFile lista_;
    QString archivoLista_;
    QString server_;
    QString database_;
    QString prefix_;
    QString databasePrefix_;
    bool sameServer_ = true;
    QHash<QString, QString> columns_;
};

} // namespace maintenance
