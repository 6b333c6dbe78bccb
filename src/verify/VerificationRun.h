#pragma once

#include "dbaccess/ado/Errors.h"
#include "verify/AseguraCampos.h"

#include <vector>

#include <QString>

#include <functional>

class QWidget;

namespace runtime {
class Session;
}
namespace sqltools {
struct ScriptFailure;
}

namespace verify {

// What the window's boxes say when a run starts.
struct VerificationOptions {
    QString vistas;                 // TxtVistas
    QString stores;                 // TxtStores
    QString menu;                   // TxtMenu
    QString completo;               // TxtCompleto
    QString archivo;                // txtArchSQL
    bool tablas = false;            // Chk(0)
    bool campos = false;            // Chk(1)
    bool vistasOn = false;          // Chk(2)
    bool disparadores = false;      // Chk(3): trigger batches of the complete script
    bool procesos = false;          // Chk(4)
    bool menuOn = false;            // Chk(5)
    bool completoOn = false;        // Chk(6)
    bool indices = false;           // Chk(7)
    bool desactivarTrigger = false; // ChkDesactivarTrigger
    bool archivoOn = false;         // chkArchSQL
};

// The work a run hands out; each defaults to the real one.
struct VerificationSeams {
    ScriptRunnerFn runScript;                 // LBM_Common::Ejecutar
    std::function<void()> createIndexes;      // LBM_Common::CreaIndices
    std::function<ado::Status()> createTable; // Sorvalt::CreaTablaPercepcion
    std::function<StepEnd()> checkFields;     // AseguraCampos
};

// A script run as the verification judges it: Abortar answered in it stops the run; a failure other than
// the ones a repeated run always meets (an object that already exists) is a failure of the step. A missing
// object (208) is passed over only in batches, which later passes run again; a file run one statement per
// line (`lineMode`) has no later pass, so the statement is lost.
StepEnd judgeScriptRun(bool aborted, const std::vector<sqltools::ScriptFailure>& failures, bool lineMode);

// The drop script of a complete script: every "COMPLETO.SQL", in any case, becomes "COMPLETODROP.SQL".
QString dropScriptPath(const QString& completo);

// The verification run: the steps of the ticked boxes in their fixed order, without a screen of its own.
// "PROCESO FINALIZADO" closes only a run in which nothing failed; Abortar ends the run where it is given.
class VerificationRun {
public:
    enum class Outcome { Finished, Failed, Aborted };

    explicit VerificationRun(runtime::Session& session, VerificationSeams seams = {});

    // `window` is the one whose picStatus the runner draws in; `showStatus` shows or hides that box.
    // The connection's command time-out is 0 during the run and restored however it ends.
    Outcome run(const VerificationOptions& options, QWidget* window,
                const std::function<void(bool)>& showStatus = {});

    const VerificationSeams& seams() const { return seams_; }

private:
    StepEnd tablas();
    StepEnd script(const QString& path, QWidget* window, const QString& filter, bool dropAllowed,
                   bool lineMode);

    runtime::Session& session_;
    VerificationSeams seams_;
};

} // namespace verify
