#include "verify/VerificationRun.h"

#include "dbaccess/DB_Dll.h"
#include "platform/Operator.h"
#include "platform/Text.h"
#include "platform/Toggle.h"
#include "runtime/Session.h"
#include "sqltools/DatabaseScripts.h"
#include "sqltools/ScriptRunner.h"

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

VerificationRun::VerificationRun(runtime::Session& session, VerificationSeams seams)
    : session_(session), seams_(std::move(seams))
{
    runtime::Session* s = &session_;
    if (!seams_.runScript)
        seams_.runScript = [s](const QString& path, QWidget* window, const QString& filter, bool& drop,
                               bool lineMode) {
            LBM_Common::Ejecutar(*s, path, window, filter, drop, lineMode);
        };
    if (!seams_.createIndexes)
        seams_.createIndexes = [s] { LBM_Common::CreaIndices(*s); };
    if (!seams_.createTable)
        seams_.createTable = [s] { return Sorvalt::CreaTablaPercepcion(*s); };
    if (!seams_.checkFields)
        seams_.checkFields = [s, runner = seams_.runScript] { AseguraCampos(*s, runner); };
}

bool VerificationRun::tablas()
{
    // The table creator has no error handling of its own: its failure comes to the run's dialog.
    for (;;) {
        const ado::Status st = seams_.createTable();
        if (st.ok())
            return true;
        const int answer = dbaccess::errorDialog(session_.op(), st, kRoutine);
        if (answer == platform::Retry)
            continue;
        return answer == platform::Ignore;
    }
}

void VerificationRun::script(const QString& path, QWidget* window, const QString& filter, bool dropAllowed,
                             bool lineMode)
{
    // A fresh permission for every file: a supervisor code given for one file is asked again in the next.
    bool drop = dropAllowed;
    seams_.runScript(path.isEmpty() ? path : resolveScriptPath(path), window, filter, drop, lineMode);
}

VerificationRun::Outcome VerificationRun::run(const VerificationOptions& o, QWidget* window,
                                              const std::function<void(bool)>& showStatus)
{
    NoCommandTimeout noLimit(session_.gBaseDatos().gCnn);
    if (o.tablas && !tablas())
        return Outcome::Aborted;
    if (o.campos)
        seams_.checkFields();
    {
        platform::Toggle status(showStatus);
        if (o.vistasOn)
            script(o.vistas, window, QString(), false, false);
        if (o.disparadores)
            script(o.completo, window, QStringLiteral("CREATE TRIGGER"), false, false);
        if (o.procesos)
            script(o.stores, window, QString(), false, false);
        if (o.menuOn)
            script(o.menu, window, QString(), false, false);
        if (o.indices)
            seams_.createIndexes();
        if (o.completoOn)
            script(o.completo, window, QString(), false, false);
        if (o.desactivarTrigger)
            script(dropScriptPath(o.completo), window, QStringLiteral("drop trigger"), false, false);
        // The operator chose this file: it runs with drops allowed, one statement per line.
        if (o.archivoOn)
            script(o.archivo, window, QString(), true, true);
    }
    session_.op().message(QStringLiteral("PROCESO FINALIZADO"),
                          platform::style::Information | platform::style::OkOnly,
                          QStringLiteral("AVISO AL OPERADOR"), platform::OK);
    return Outcome::Finished;
}

} // namespace verify
