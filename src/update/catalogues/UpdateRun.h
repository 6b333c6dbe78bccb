#pragma once

#include "dbaccess/Transaction.h"
#include "update/catalogues/RunTally.h"
#include "update/catalogues/Step.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace runtime {
class Session;
}
namespace dbaccess {
class DB_Dll;
} // namespace dbaccess
namespace ModGlobal {
struct StatisticsOpening;
}
namespace ado {
struct Error;
}
namespace sqltools {
struct ScriptFailure;
}

namespace catalogues {

// Ends the run in order: the key stays where it was, the message is shown and logged.
class StopRun : public std::runtime_error {
public:
    explicit StopRun(const QString& message) : std::runtime_error(message.toStdString()), text(message) {}
    QString text;
};

// How a script file is handed to the runner.
struct ScriptRun {
    QString filter;
    bool byLine = false;     // one statement per line
    bool statistics = false; // on the statistics database
};

// Runs the catalogues' steps with one protocol: read FECHAUPDATE, run the one step of that key (or move
// one day), write the next key, read again. The update window derives from it and lends its controls.
//
// Where the engine allows it (Atomicity), a step's actions and its key write commit together; a key write
// is verified by reading the key back. Every failure on the way (statement, column addition, missing
// script, script batch that still fails after its last pass) is logged with its step, written to the
// error log and counted in the tally; one that means the database can no longer be written stops the run
// before the key moves past the step.
class UpdateRun {
public:
    explicit UpdateRun(runtime::Session& session);
    virtual ~UpdateRun() = default;

    // One catalogue call with its predecessors, on the shared run variables. Throws StopRun.
    void runCatalogue(const Catalogue& catalogue, QString& UltimaFecha, bool& Pregunta, bool& NoActualizar);

    // The log box `Text1`: each line is appended after CR LF.
    const QString& Text1() const { return text1_; }
    void setText1(const QString& text);
    // Masked as one text on its way in.
    void appendLine(const QString& line);

    // The window's side; the defaults run without a screen.
    virtual bool soloCamposNuevos() const { return soloCamposNuevos_; }
    void setSoloCamposNuevos(bool on) { soloCamposNuevos_ = on; }
    virtual void showKey(const QString&) {}
    virtual void setBusy(bool) {}
    virtual void VerVistasX(const QString& Archivo, const QString& Solo, bool& PermiteDrop);
    virtual void VerVistasXBq(const QString& Archivo, const QString& Solo, bool& PermiteDrop);
    virtual void runTask(const QString& name, const QStringList& args);
    // `LblMensaje`: the window shows it; without one it is only kept. No colour leaves the label's own.
    virtual void setLblMensaje(const QString& text, std::optional<quint32> backColour = std::nullopt);
    const QString& lblMensaje() const { return lblMensaje_; }
    std::optional<quint32> lblMensajeColour() const { return lblMensajeColour_; }

    runtime::Session& session() { return session_; }
    dbaccess::DB_Dll& db();

    // Every log line also goes here (standard output in the automatic mode).
    std::function<void(const QString&)> logSink;
    // The script runner (main or statistics database); tests count calls through it.
    std::function<void(const QString& path, const ScriptRun& how, bool& permiteDrop)> scriptRunner;
    // Colours drawn by `RandomRGBColor` (red + 256 * green + 65536 * blue); by default an unseeded
    // generator, so every start of the program draws the same sequence. Tests put their own in.
    std::function<quint32()> colourSource;

    // The program folder with one trailing separator plus the file name.
    QString scriptPath(const QString& file) const;
    // The file of that name in the program folder, matched without regard to case; empty when missing.
    QString resolveScript(const QString& path) const;

    // Runs actions as a step does (the pass key and next key of the current step apply).
    void runActions(const Actions& actions);
    // FECHAUPDATE, read afresh; a failed read stops the run.
    QString readKey();
    // Writes `next` as FECHAUPDATE (every row of that CLAVE) and checks that it took by reading it back,
    // never by the row count: SQL Server under SET NOCOUNT ON reports none.
    void GrabaFecha(const QString& next);
    // The key as the table holds it now, for messages: several rows' values joined, or a note that it
    // could not be read.
    QString keyAsStored();

    // What the run did and what failed on its way.
    const RunTally& tally() const { return state_.tally; }
    // The error log the run wrote its failures to (empty before it wrote any).
    const QString& errorLogPath() const { return state_.errorLogPath; }
    // Everything a run sets, back to a fresh run's: a rerun must report its own end, not the last one's.
    void resetRunState() { state_ = {}; }
    // Writes the run's missing scripts to their file beside the error log, for the summary to name.
    void keepMissingScriptsList();
    // A failure of the current step (see the class comment). Throws StopRun when `unwritable`.
    void recordFailure(const QString& what, int number, const QString& description, bool unwritable);
    void recordFailure(const QString& what, const ado::Error& error);
    // A failure whose line the caller logged itself: counted for the summary and the exit status.
    void countFailure() { ++state_.tally.statementsFailed; }
    // What a step does with the opening of the statistics database: a locked one stops the run as a lock
    // conflict (the key stays); a missing or unreadable one is logged with its reason and the step's
    // statistics work counted as left undone.
    void statisticsOpened(const ModGlobal::StatisticsOpening& opening);
    // Whether a step of the current catalogue with this setting of its own commits together with its key.
    bool atomicHere(std::optional<Atomicity> own) const;
    // Test seam: runs between a step's actions and its key write (where a crash must not leave half a step).
    std::function<void(const Catalogue& catalogue, const QString& key)> beforeKeyWrite;
    // Test seam: the step's transaction is read by @@TRANCOUNT, as on SQL Server, on the embedded engine too.
    bool transactionByTranCount = false;

    // Statements sent (key reads and writes included), for the benchmark.
    qint64 statements() const { return state_.statements; }
    qint64 passes() const { return state_.passes; }
    // Set when a question's No ended a catalogue: nothing else runs. `stoppedAt` is that step's key.
    bool endedByQuestion() const { return state_.endedByQuestion; }
    const QString& stoppedAt() const { return state_.stoppedAt; }

    // Appends a line to BQERR.LOG; the first one that cannot be written says why in the run's log. The file
    // is found and opened by the run's first line, with every check, and kept open for the others.
    void appendErrorLog(const QString& line);

public:
    // A statement as a log line names it: its secrets masked, then one line, cut short.
    static QString shortText(const QString& sql);

private:
    // A line put together from parts each masked on its own (a statement, an error's text): masking it
    // again as one text would take the error's number and words for the statement's values.
    void appendMaskedLine(const QString& line);
    friend class CatalogueScope;
    void runWrapper(const QString& Archivo, const QString& Solo, bool& PermiteDrop, bool statistics);
    void writeMenuRow(const MenuRow& row);
    void loop(const Catalogue& catalogue, QString& UltimaFecha, bool& Pregunta, bool& NoActualizar,
              bool& leftMidway);
    void runAction(const Action& action);
    // One per kind of action: runAction picks the one the action holds.
    void perform(const AddColumn& a);
    void perform(const Script& a);
    void perform(const RunScript& a);
    void perform(const Statement& a);
    void perform(const DirectStatement& a);
    void perform(const Message& a);
    void perform(const Notice& a);
    void perform(const ErrorNotice& a);
    void perform(const Setting& a);
    void perform(const MenuRow& a);
    void perform(const MenuUpdate& a);
    void perform(const Task& a);
    void perform(const Guard& a);
    void perform(const Question& a);
    void perform(const LogLine& a);
    void perform(const WriteKeyNow& a);
    void perform(const Custom& a);
    void muestra(const QString& key);
    // "Actualizando..." and the key.
    void passLine(const QString& key);
    void writeFirstKey(const QString& key);
    // Every FECHAUPDATE row's value, trimmed, straight from the table; nullopt when the read failed.
    std::optional<QStringList> storedKeys();
    // Stops the run unless every FECHAUPDATE row holds `expected`.
    void verifyKey(const QString& expected, const QString& failure);
    // The transaction of a step (or the pre-key row) when it has one, and its commit.
    void beginStep(std::optional<dbaccess::Transaction>& tx, std::optional<Atomicity> own);
    void commitStep(std::optional<dbaccess::Transaction>& tx);
    void checkStepLink();
    // The step's statements on the statistics database run in one transaction there, which also records
    // (in its TA_CONFIGURACION) that this database's step did them and commits before the step's key write;
    // the record goes once the step has committed. A step run again after a stop between the two commits
    // finds the record and does not send them twice.
    bool statisticsStatementsDue();
    void commitStatisticsWork();
    void forgetStatisticsWork();
    QString statisticsRecord() const;
    void dropOtherStepsRecords();
    // The main connection's open transaction: the embedded engine's own record of it (levels and which
    // outermost transaction), or @@TRANCOUNT alone on a server; nullopt when it could not be read.
    struct TransactionMark {
        int levels = 0;
        quint64 id = 0;
    };
    std::optional<TransactionMark> openTransaction();
    // When the step's transaction is no longer the one it began, the text of the stop that follows; `what`
    // names the script or statement that just ran. With `keyWrite`, a level begun in the step and left open
    // ends it too (its COMMIT would no longer commit the step).
    // The texts of failures are made only when something failed: most actions never need theirs. An empty
    // one (or none) names no action.
    using TextOf = std::function<QString()>;
    std::optional<QString> stepTransactionLost(const TextOf& what, bool keyWrite);
    void checkStepTransaction(const TextOf& what, bool keyWrite = false);
    // What an action is called in the stop's text, when it can end the step's transaction.
    std::optional<TextOf> transactionActor(const Action& action) const;
    // The script runner the run uses unless a test puts its own in.
    void runScriptFile(const QString& path, const ScriptRun& how, bool& permiteDrop);
    void addColumn(const AddColumn& a);
    // Skipped: its table is not there; Failed: a read failed (recorded as a failure).
    enum class ColumnCheck { Missing, Present, Skipped, Failed };
    // The checks of one column addition, counted and logged; Missing when the column is to be added.
    ColumnCheck checkColumn(const AddColumn& a);
    void addCheckedColumn(const AddColumn& a);
    // How many actions from `from` on add columns to embedded tables of one database (1 for any other
    // action): the size of the batch addColumns takes.
    size_t columnBatchSize(const Actions& actions, size_t from);
    void addColumns(const Actions& actions, size_t from, size_t count);
    void failedIfErrors(dbaccess::DB_Dll& target, const TextOf& what);
    // The main connection's first error, to tell a new failure from one that was there before.
    struct ErrorMark {
        int count = 0;
        int native = 0;
        QString description;
    };
    ErrorMark errorMark();
    void failedIfNewErrors(const ErrorMark& before, const TextOf& what);
    void missingScript(const QString& file);
    // Whether the run's list of missing scripts holds the name already, in any case.
    bool listedAsMissing(const QString& file);
    // Records the failures a script run reported, then stops the run if one of them calls for it.
    void scriptFailed(const QString& file, const std::vector<sqltools::ScriptFailure>& failures);
    [[noreturn]] void stopUnwritable(int number, const QString& description);
    bool holds(const Condition& condition);
    void replayColumns(const Catalogue& catalogue, const QDate& upTo);
    void replayColumns(const Actions& actions);
    void applyColumnRule(const ColumnRule& rule, const QString& key);
    void execute(dbaccess::DB_Dll& db, const QString& sql, qint64* affected = nullptr);

    runtime::Session& session_;
    QString text1_;
    QString lblMensaje_;
    std::optional<quint32> lblMensajeColour_;
    bool soloCamposNuevos_ = false;
    // The catalogue call in progress and its question flag; CatalogueScope sets and restores them.
    bool* pregunta_ = nullptr;
    const Catalogue* current_ = nullptr;
    // What one run sets as it goes; a fresh run starts from a fresh value.
    struct RunState {
        RunTally tally;
        // The pass that the current step runs in.
        QString passKey;
        QString nextKey;
        bool keyWritten = false;
        bool endCatalogue = false;
        bool endedByQuestion = false;
        QString stoppedAt;
        bool columnRuleDone = false;
        bool restartDone = false;
        bool severalKeysReported = false;
        bool errorLogProblemShown = false;
        // BQERR.LOG as the run's first line to it found it: resolved, checked and opened once.
        bool errorLogOpened = false;
        std::shared_ptr<QFile> errorLog;
        QString errorLogPath;
        qint64 statements = 0;
        qint64 passes = 0;
        // The names of tally.missingScripts for a look-up in any case.
        struct MissingNames {
            QSet<QString> asciiLower;
            bool otherThanAscii = false;
        } missingNames;
        std::optional<int>
            stepLink; // the main connection's link generation when the step's transaction began
        // The main connection's transaction once the step began it, and what first took it to more levels
        // than that without bringing it back.
        std::optional<TransactionMark> stepTransaction;
        QString levelLeftOpenBy;
    };
    RunState state_;
    struct StatisticsWork {
        std::optional<dbaccess::Transaction> tx;
        bool doneBefore = false; // committed by a run stopped before the step's own commit
        bool recorded = false;
    };
    std::optional<StatisticsWork> statisticsWork_; // the current step's, once it sent a statement there
    friend class StepStatisticsScope;
    // The script folder as last listed, with the folder's change time then: its files by their case-folded
    // names, and the names of all it holds (folders, links and hidden files too).
    struct ScriptFolderListing {
        QString path;
        qint64 changedNs = -1;
        QHash<QString, QString> byFoldedName;
        QSet<QString> entries;
    };
    mutable std::optional<ScriptFolderListing> scriptFolder_; // kept while the folder is unchanged
    mutable ScriptFolderListing lastListing_;                 // one too recent to keep
    // The listing kept for the folder while it is still true, else null; *changedNs is the folder's change
    // time now (-1 when it cannot be read).
    const ScriptFolderListing* keptScriptFolder(const QString& folder, qint64* changedNs) const;
    // The folder of the last script asked for: its text before the file name, the folder QFileInfo reads in it
    // and that folder's name for the file system.
    struct ScriptFolderText {
        QString text;
        QString path;
        QByteArray encoded;
    };
    mutable ScriptFolderText lastFolder_;
    // A file name folded as QString::toCaseFolded folds it.
    static QString foldedName(const QString& name);
    // The folder listed anew, kept when its last change is a second old or more.
    const ScriptFolderListing& listScriptFolder(const QString& folder, qint64 changedNs) const;
};

} // namespace catalogues
