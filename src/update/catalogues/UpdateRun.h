#pragma once

#include "update/catalogues/Step.h"

#include <QString>

#include <functional>
#include <stdexcept>

namespace runtime {
class Session;
}
namespace dbaccess {
class DB_Dll;
}

namespace catalogues {

// Ends the run in order: the key stays where it was, the message is shown and logged.
class StopRun : public std::runtime_error {
public:
    explicit StopRun(const QString& message) : std::runtime_error(message.toStdString()), text(message) {}
    QString text;
};

// Runs the catalogues' steps with one protocol: read FECHAUPDATE, run the one step of that key (or move
// one day), write the next key, read again. The update window derives from it and lends its controls.
class UpdateRun {
public:
    explicit UpdateRun(runtime::Session& session);
    virtual ~UpdateRun() = default;

    // One catalogue call with its predecessors, on the shared run variables. Throws StopRun.
    void runCatalogue(const Catalogue& catalogue, QString& UltimaFecha, bool& Pregunta, bool& NoActualizar);

    // The log box `Text1`: each line is appended after CR LF.
    const QString& Text1() const { return text1_; }
    void setText1(const QString& text);
    void appendLine(const QString& line);

    // The window's side; the defaults run without a screen.
    virtual bool soloCamposNuevos() const { return soloCamposNuevos_; }
    void setSoloCamposNuevos(bool on) { soloCamposNuevos_ = on; }
    virtual void showKey(const QString&) {}
    virtual void setBusy(bool) {}
    virtual void VerVistasX(const QString& Archivo, const QString& Solo, bool& PermiteDrop);
    virtual void VerVistasXBq(const QString& Archivo, const QString& Solo, bool& PermiteDrop);
    virtual void runTask(const QString& name, const QStringList& args);

    bool automatic() const;
    runtime::Session& session() { return session_; }
    dbaccess::DB_Dll& db();

    // Every log line also goes here (standard output in the automatic mode).
    std::function<void(const QString&)> logSink;
    // The script runner (main or statistics database); tests count calls through it.
    std::function<void(const QString& path, const QString& filter, bool& permiteDrop, bool porLinea,
                       bool statistics)>
        scriptRunner;

    // The program folder with one trailing separator plus the file name.
    QString scriptPath(const QString& file) const;
    // The file of that name in the program folder, matched without regard to case; empty when missing.
    QString resolveScript(const QString& path) const;

    // Runs actions as a step does (the pass key and next key of the current step apply).
    void runActions(const Actions& actions);
    // FECHAUPDATE, read afresh; a failed read stops the run.
    QString readKey();
    // Writes `next` as FECHAUPDATE and checks that it took: one row changed, read back equal.
    void GrabaFecha(const QString& next);

    // Statements sent (key reads and writes included), for the benchmark.
    qint64 statements() const { return statements_; }
    qint64 passes() const { return passes_; }
    // Set when a question's No ended a catalogue: nothing else runs.
    bool endedByQuestion() const { return endedByQuestion_; }

protected:
    // The pass that the current step runs in.
    QString passKey_;
    QString nextKey_;
    bool keyWritten_ = false;

private:
    void loop(const Catalogue& catalogue, QString& UltimaFecha, bool& Pregunta, bool& NoActualizar,
              bool& leftMidway);
    void runAction(const Action& action);
    void muestra(const QString& key);
    void writeFirstKey(const QString& key);
    bool guardHolds(const Guard& guard);
    void replayColumns(const Catalogue& catalogue, const QDate& upTo);
    void applyColumnRule(const ColumnRule& rule, const QString& key);
    void execute(dbaccess::DB_Dll& db, const QString& sql, qint64* affected = nullptr);

    runtime::Session& session_;
    QString text1_;
    bool soloCamposNuevos_ = false;
    bool* pregunta_ = nullptr;
    bool endCatalogue_ = false;
    bool endedByQuestion_ = false;
    bool columnRuleDone_ = false;
    bool restartDone_ = false;
    const Catalogue* current_ = nullptr;
    qint64 statements_ = 0;
    qint64 passes_ = 0;
};

} // namespace catalogues
