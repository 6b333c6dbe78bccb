#pragma once

#include "sqltools/ScriptText.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace dbaccess {
class DB_Dll;
}
namespace platform {
class Settings;
}
namespace runtime {
class Session;
}

namespace sqltools {

class StatusBox;

// A script's SET LANGUAGE, SET DATEFORMAT or SET DATEFIRST lasts until the script ends (the script runner,
// the update run and the console put the connection's settings back after it). Whether a text may change
// them:
bool mayChangeSessionDates(QStringView text);
// The statement that gives the connection its present language (with its date order) and first weekday
// back; nothing when they cannot be read.
std::optional<QString> sessionDatesNow(dbaccess::DB_Dll& db);

// The supervisor code the drop guard asks for: setting [Security] SupervisorCode.
QString supervisorCode(const platform::Settings& settings);

// Where the two runners differ. The main database's runner is the default.
struct RunnerOptions {
    bool statistics = false;        // "<DATABASE>" and every statement on the statistics connection
    bool dropCommentLines = false;  // lines starting "--" never reach a batch or the guard
    bool insertLinesAlone = true;   // one-statement-per-line mode runs "INSERT INTO" lines alone
    bool skipUtf16Batches = true;   // batches holding "ÿþ" never run
    bool noticesAsMessages = false; // refusal, failures and the end notice as plain message boxes

    static RunnerOptions mainDatabase() { return {}; }
    static RunnerOptions statisticsDatabase() { return {true, true, false, false, true}; }
};

// A statement the last run saw fail, one for each error of its batch or line: a batch ended by an error still
// failed after its last pass (the error file leaves out the quiet errors; this list keeps them). The update
// run logs and counts these.
struct ScriptFailure {
    int native = 0;
    QString description;
    QString statement;
    // The run must stop: the database can no longer be written (disk full, read-only, link lost), or a lock
    // another session held kept the statement from running.
    bool unwritable = false;
};

// Runs one SQL script file through a connection: batches at "GO" or "/" lines (or one statement per
// line), placeholders, the drop guard, up to 20 passes for objects used before they are created, the
// script error file and the end notice.
class ScriptRunner {
public:
    ScriptRunner(runtime::Session& session, dbaccess::DB_Dll& db, RunnerOptions options = {});

    void Ejecutar(const QString& Archivo, QWidget* Formulario, const QString& Filtro, bool& PermiteDrop,
                  bool PorLinea);

    // The error file of the last run (empty when none was opened).
    const QString& errorFilePath() const { return errorFile_; }
    // Whether the last run wrote a failure to it.
    bool loggedErrors() const { return logged_; }
    // Statements executed by the last run ("SET NOCOUNT ON" included).
    int executedStatements() const { return executed_; }
    // What the last run gave up on, in file order.
    const std::vector<ScriptFailure>& failures() const { return failures_; }
    // Whether the operator answered Abortar in the last run (a caller running several scripts stops too).
    bool aborted() const { return aborted_; }

    // Asked after every statement the run sends (the text as sent); false ends the run there, and nothing
    // more of the script runs. The update run stops a step whose transaction a statement ended.
    std::function<bool(const QString& statement)> goOn;

    // The clock (tests fix it).
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }
    void setDateForms(const DateForms& forms) { forms_ = forms; }

private:
    struct Run;
    bool readScript(const QString& path, QString& text);
    bool openErrorFile(Run& run);
    bool dropGuard(Run& run, const QString& line, bool& PermiteDrop);
    void runByLine(Run& run, const QStringList& lines, bool& PermiteDrop);
    struct Batches;
    // Takes the script's text: a big script is held once, as its batches, while they run.
    void runBatches(Run& run, QString text, const QString& Filtro, bool& PermiteDrop);
    // Reads the script's batches as places in its text, every line through the drop guard; false: refused.
    bool readBatches(Run& run, Batches& batches, bool& PermiteDrop);
    // Runs the batches in passes until no batch waits for an object a later one makes, then once more
    // what the last pass undid.
    void runPasses(Run& run, Batches& batches, const QString& Filtro);
    // Runs batch i (its text as sent); `repeat` is set when it met an object not made yet.
    void runBatch(Run& run, Batches& batches, qsizetype i, QString& text, bool mayRepeat, bool& repeat);
    QString withPlaceholders(const QString& text, const QString& database) const;
    void execute(QString& statement);
    // The connection's first error, as a failure of this statement.
    ScriptFailure failureOf(const QString& statement) const;
    // Each of the connection's errors, as failures of this batch or statement.
    std::vector<ScriptFailure> failuresOf(const QString& statement) const;
    void logFailure(Run& run, const QString& statement);
    void failureNotice(const QString& description);
    void finish(Run& run);
    void progress(Run& run, const QString& text);
    int report(int number, const QString& description);

    runtime::Session& session_;
    dbaccess::DB_Dll& db_;
    RunnerOptions options_;
    DateForms forms_;
    std::function<QDateTime()> clock_;
    QString errorFile_;
    bool logged_ = false;
    int executed_ = 0;
    bool aborted_ = false;
    std::vector<ScriptFailure> failures_;
};

} // namespace sqltools

namespace LBM_Common {
// The script runner on the main database; `failures`, when given, receives what the run gave up on.
void Ejecutar(runtime::Session& session, const QString& Archivo, QWidget* Formulario, const QString& Filtro,
              bool& PermiteDrop, bool PorLinea, std::vector<sqltools::ScriptFailure>* failures = nullptr);
} // namespace LBM_Common

namespace Sorvalt {
// The script runner on the statistics database (its connection must be open already).
void Ejecutar(runtime::Session& session, const QString& Archivo, QWidget* Formulario, const QString& Filtro,
              bool& PermiteDrop, bool PorLinea, std::vector<sqltools::ScriptFailure>* failures = nullptr);
} // namespace Sorvalt
