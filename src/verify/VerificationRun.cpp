#include "verify/VerificationRun.h"

#include "dbaccess/DB_Dll.h"
#include "platform/Operator.h"
#include "platform/Text.h"
#include "platform/Toggle.h"
#include "runtime/Session.h"
#include "sqltools/DatabaseScripts.h"
#include "sqltools/ScriptRunner.h"
#include "sqltools/ScriptText.h"

#include <optional>

namespace verify {

namespace {

// Takes the time limit off the main connection for the run and gives the old one back on every exit:
// left at 0, every later statement of the program would run without a limit.
class NoCommandTimeout {
public:
    explicit NoCommandTimeout(ado::Connection& cnn) : cnn_(cnn), saved_(cnn.CommandTimeout())
    {
        cnn_.setCommandTimeout(0);
    }
    ~NoCommandTimeout() { cnn_.setCommandTimeout(saved_); }
    NoCommandTimeout(const NoCommandTimeout&) = delete;
    NoCommandTimeout& operator=(const NoCommandTimeout&) = delete;

private:
    ado::Connection& cnn_;
    int saved_;
};

const QString kRoutine = QStringLiteral("VerificaCampos");

} // namespace

QString dropScriptPath(const QString& completo)
{
    return platform::text::replaceAll(completo, QStringLiteral("COMPLETO.SQL"),
                                      QStringLiteral("COMPLETODROP.SQL"));
}

StepEnd judgeScriptRun(bool aborted, const std::vector<sqltools::ScriptFailure>& failures, bool lineMode)
{
    constexpr int kNoSuchObject = 208;
    if (aborted)
        return StepEnd::Aborted;
    for (const sqltools::ScriptFailure& f : failures)
        if (!sqltools::isQuietError(f.native) || (lineMode && f.native == kNoSuchObject))
            return StepEnd::Failed;
    return StepEnd::Ran;
}

VerificationRun::VerificationRun(runtime::Session& session, VerificationSeams seams)
    : session_(session), seams_(std::move(seams))
{
    runtime::Session* s = &session_;
    if (!seams_.runScript)
        seams_.runScript = [s](const QString& path, QWidget* window, const QString& filter, bool& drop,
                               bool lineMode) {
            sqltools::ScriptRunner runner(*s, s->gBaseDatos(), sqltools::RunnerOptions::mainDatabase());
            runner.Ejecutar(path, window, filter, drop, lineMode);
            return judgeScriptRun(runner.aborted(), runner.failures(), lineMode);
        };
    if (!seams_.createIndexes)
        seams_.createIndexes = [s] { LBM_Common::CreaIndices(*s); };
    if (!seams_.createTable)
        seams_.createTable = [s] { return Sorvalt::CreaTablaPercepcion(*s); };
    if (!seams_.checkFields)
        seams_.checkFields = [s, runner = seams_.runScript] { return AseguraCampos(*s, runner); };
}

StepEnd VerificationRun::tablas()
{
    // The table creator has no error handling of its own: its failure comes to the run's dialog.
    for (;;) {
        const ado::Status st = seams_.createTable();
        if (st.ok())
            return StepEnd::Ran;
        const int answer = dbaccess::errorDialog(session_.op(), st, kRoutine);
        if (answer == platform::Retry)
            continue;
        return answer == platform::Ignore ? StepEnd::Failed : StepEnd::Aborted;
    }
}

StepEnd VerificationRun::script(const QString& path, QWidget* window, const QString& filter, bool dropAllowed,
                                bool lineMode)
{
    // A fresh permission for every file: a supervisor code given for one file is asked again in the next.
    bool drop = dropAllowed;
    return seams_.runScript(path.isEmpty() ? path : resolveScriptPath(path), window, filter, drop, lineMode);
}

VerificationRun::Outcome VerificationRun::run(const VerificationOptions& o, QWidget* window,
                                              const std::function<void(bool)>& showStatus)
{
    NoCommandTimeout noLimit(session_.gBaseDatos().gCnn);
    struct Step {
        bool ticked;
        QString name; // as the closing message names a step that failed
        std::function<StepEnd()> run;
        bool inStatusBox; // runs while the progress box shows
    };
    const auto scriptStep = [&](const QString& path, const QString& filter, bool drop, bool lineMode) {
        return [=, this] { return script(path, window, filter, drop, lineMode); };
    };
    const std::vector<Step> steps{
        {o.tablas, QStringLiteral("Tablas"), [this] { return tablas(); }, false},
        {o.campos, QStringLiteral("Campos"), [this] { return seams_.checkFields(); }, false},
        {o.vistasOn, QStringLiteral("Vistas"), scriptStep(o.vistas, QString(), false, false), true},
        {o.disparadores, QStringLiteral("Disparadores"),
         scriptStep(o.completo, QStringLiteral("CREATE TRIGGER"), false, false), true},
        {o.procesos, QStringLiteral("Procesos Almacenados"), scriptStep(o.stores, QString(), false, false),
         true},
        {o.menuOn, QStringLiteral("Menú"), scriptStep(o.menu, QString(), false, false), true},
        // A statement that fails here (an index already there) is passed over by design.
        {o.indices, QStringLiteral("Índices"),
         [this] {
             seams_.createIndexes();
             return StepEnd::Ran;
         },
         true},
        {o.completoOn, QStringLiteral("Objetos de la base"), scriptStep(o.completo, QString(), false, false),
         true},
        {o.desactivarTrigger, QStringLiteral("Desactivar disparadores"),
         scriptStep(dropScriptPath(o.completo), QStringLiteral("drop trigger"), false, false), true},
        // The operator chose this file: it runs with drops allowed, one statement per line.
        {o.archivoOn, QStringLiteral("Archivo SQL"), scriptStep(o.archivo, QString(), true, true), true},
    };

    QStringList failed;
    {
        std::optional<platform::Toggle> status;
        for (const Step& step : steps) {
            if (step.inStatusBox && !status)
                status.emplace(showStatus);
            if (!step.ticked)
                continue;
            const StepEnd end = step.run();
            if (end == StepEnd::Aborted) {
                // Without a word the window would look as if nothing had been asked of it.
                QString text = QStringLiteral("El proceso fue abortado en: ") + step.name + QLatin1Char('.');
                if (!failed.isEmpty())
                    text += QStringLiteral(" Antes hubo errores en: ") + failed.join(QStringLiteral(", ")) +
                            QLatin1Char('.');
                status.reset();
                session_.op().message(text, platform::style::Exclamation | platform::style::OkOnly,
                                      QStringLiteral("AVISO AL OPERADOR"), platform::OK);
                return Outcome::Aborted;
            }
            if (end == StepEnd::Failed)
                failed << step.name;
        }
    }
    if (!failed.isEmpty()) {
        session_.op().message(QStringLiteral("El proceso terminó con errores en: ") +
                                  failed.join(QStringLiteral(", ")) + QLatin1Char('.'),
                              platform::style::Critical | platform::style::OkOnly,
                              QStringLiteral("AVISO AL OPERADOR"), platform::OK);
        return Outcome::Failed;
    }
    session_.op().message(QStringLiteral("PROCESO FINALIZADO"),
                          platform::style::Information | platform::style::OkOnly,
                          QStringLiteral("AVISO AL OPERADOR"), platform::OK);
    return Outcome::Finished;
}

} // namespace verify
