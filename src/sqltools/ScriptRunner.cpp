#include "sqltools/ScriptRunner.h"

#include "dbaccess/DB_Dll.h"
#include "dbaccess/ado/Recordset.h"
#include "dbaccess/dialect/Errors.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/TextCodec.h"
#include "runtime/ConfigStore.h"
#include "runtime/Helpers.h"
#include "runtime/ReportaError.h"
#include "runtime/Session.h"
#include "sqltools/Progress.h"

#include <QFile>

#include <algorithm>

#include <memory>

namespace sqltools {

namespace {

using platform::text::kCrLf;
const QString kRoutine = QStringLiteral("Ejecutar");
constexpr int kMaxPasses = 20;
constexpr int kNoSuchObject = 208;
constexpr int kPathAccess = 75;

bool has(const QString& text, QLatin1String what)
{
    return text.contains(what, Qt::CaseInsensitive);
}

QString withoutLineEnds(QString text)
{
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

enum class BatchState { Pending, Done, Failed, HeldBack, Skipped };

} // namespace

QString supervisorCode(const platform::Settings& settings)
{
    return settings.text(QStringLiteral("Security"), QStringLiteral("SupervisorCode"),
                         QStringLiteral("DRUV@"));
}

struct ScriptRunner::Run {
    QString path;
    std::unique_ptr<QFile> errors;
    bool errorFolderSafe = false; // the error file may be made, at the first error to write
    bool errorFileTried = false;
    QString errorFileProblem; // why no error file is written
    StatusBox* box = nullptr;
    bool confidential = false;
    bool showErrors = true;
};

ScriptRunner::ScriptRunner(runtime::Session& session, dbaccess::DB_Dll& db, RunnerOptions options)
    : session_(session), db_(db), options_(options), clock_([] { return QDateTime::currentDateTime(); })
{
}

int ScriptRunner::report(int number, const QString& description)
{
    const int answer =
        ModGlobal::ReportaError(session_, runtime::ErrorInfo{number, description, session_.programName},
                                ModGlobal::BotonesError, kRoutine);
    if (answer == platform::Abort)
        aborted_ = true;
    return answer;
}

void ScriptRunner::progress(Run& run, const QString& text)
{
    if (run.box)
        Sorvalt::MuestraAvance(text, run.box);
}

QString ScriptRunner::withPlaceholders(const QString& text, const QString& database) const
{
    // The clock is read only for a text that needs it.
    return holdsPlaceholder(text) ? substitutePlaceholders(text, clock_(), database, forms_) : text;
}

void ScriptRunner::execute(QString& statement)
{
    // A success leaves the error list as it was: an earlier failure must not be taken for this one's.
    db_.gCnn.Errors().Clear();
    db_.EjecutaConsultaSQL(statement);
    ++executed_;
}

ScriptFailure ScriptRunner::failureOf(const QString& statement) const
{
    return failuresOf(statement).front();
}

std::vector<ScriptFailure> ScriptRunner::failuresOf(const QString& statement) const
{
    // A batch reports every statement that failed in it: those that ended only their statement, then the
    // one that ended the batch.
    std::vector<ScriptFailure> out;
    for (const ado::Error& e : db_.gCnn.Errors())
        out.push_back({e.NativeError ? e.NativeError : e.Number, e.Description, statement,
                       e.databaseUnwritable() || e.lockConflict()});
    if (out.empty())
        out.push_back({});
    return out;
}

bool ScriptRunner::openErrorFile(Run& run)
{
    QString folder = session_.env(QStringLiteral("TEMP")).trimmed();
    if (folder.isEmpty())
        folder = session_.services.identity.tempFolder();
    // Where a shared folder is refused, the user's own private folder: the notice names the file there.
    const QString own = platform::privateFilesFolder(folder, &run.errorFileProblem);
    errorFile_ = scriptErrorFilePath(own.isEmpty() ? folder : own, clock_().time());
    // Made only when there is an error to write: a script that runs clean leaves no empty file. Without a
    // safe folder the script still runs; the end notice says why its errors were not written.
    run.errorFolderSafe = !own.isEmpty();
    return true;
}

bool ScriptRunner::readScript(const QString& path, QStringList& lines)
{
    for (;;) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            lines = splitLines(decodeScript(file.readAll()));
            return true;
        }
        const QString what = file.exists() ? QStringLiteral("No se puede leer el archivo ")
                                           : QStringLiteral("No se encontró el archivo ");
        const int answer = report(file.exists() ? kPathAccess : kFileNotFound, what + path);
        if (answer == platform::Retry)
            continue;
        // Ignore goes on with no lines to read.
        lines.clear();
        failures_.push_back({file.exists() ? kPathAccess : kFileNotFound, what + path, QString(), false});
        return answer == platform::Ignore;
    }
}

bool ScriptRunner::dropGuard(Run& run, const QString& line, bool& PermiteDrop)
{
    if (PermiteDrop || !lineNeedsDropCode(line))
        return true;
    platform::InputRequest ask;
    ask.prompt = QStringLiteral("Ingresa la Clave para permitir ejecutar este comando..") + kCrLf + line;
    ask.title = QStringLiteral("Atencion");
    ask.secret = true;
    const platform::InputAnswer answer = session_.op().input(ask);
    if (!answer.cancelled && isSupervisorCode(answer.text, supervisorCode(session_.settings()))) {
        PermiteDrop = true;
        return true;
    }
    const QString text =
        QStringLiteral(
            "SE HA DETECTADO UN COMANDO DE ELIMINACION DE TABLA... NO ESTA PERMITIDO LA EJECUCION DE "
            "ESTOS COMANDOS...") +
        kCrLf + QStringLiteral("OPERACION ABORTADA!!!");
    if (options_.noticesAsMessages)
        session_.op().message(text, platform::style::Critical | platform::style::OkOnly,
                              QStringLiteral("ATENCION!"), platform::OK);
    else
        platform::MsgBoxTemporal::MostrarAvisoTemporal(session_.op(), text, platform::style::Critical,
                                                       QStringLiteral("ATENCION!"), 0);
    (void)run;
    failures_.push_back({0, text, line, false});
    return false;
}

void ScriptRunner::failureNotice(const QString& description)
{
    if (options_.noticesAsMessages)
        session_.op().message(description, platform::style::OkOnly, QString(), platform::OK);
    else
        platform::MsgBoxTemporal::MostrarAvisoTemporal(session_.op(), description, 0,
                                                       QStringLiteral("ATENCION"), 0);
}

void ScriptRunner::logFailure(Run& run, const QString& statement)
{
    for (const ado::Error& e : db_.gCnn.Errors()) {
        if (isQuietError(e.NativeError))
            continue;
        logged_ = true;
        if (!run.errors && run.errorFolderSafe && !run.errorFileTried) {
            run.errorFileTried = true;
            auto file = std::make_unique<QFile>(errorFile_);
            if (platform::openOwnerOnlyForAppend(*file, &run.errorFileProblem))
                run.errors = std::move(file);
        }
        if (!run.errors)
            return;
        run.errors->write(platform::toWindows1252(
            scriptErrorRecord(clock_(), e.NativeError, e.Description, statement, forms_)));
        run.errors->flush();
    }
}

void ScriptRunner::runByLine(Run& run, const QStringList& lines, bool& PermiteDrop)
{
    ado::Errors& errors = db_.gCnn.Errors();
    const auto lineFailed = [&](const QString& statement) {
        if (errors.isEmpty())
            return;
        for (ScriptFailure& f : failuresOf(statement))
            failures_.push_back(std::move(f));
        if (run.showErrors) {
            const QString text = QStringLiteral("Ocurrio el siguiente error ") + errors.Item(0).Description +
                                 kCrLf +
                                 QStringLiteral("- De continuar los errores, desea seguir visualizandolos?");
            if (session_.op().message(text, platform::style::YesNo, QStringLiteral("Atencion"),
                                      platform::No) == platform::No)
                run.showErrors = false;
        }
        progress(run, QStringLiteral("Ejecutando... ERROR"));
        errors.Clear();
    };

    const QString database = db_.gDBName;
    QString pending;
    bool firstLine = true;
    for (QString line : lines) {
        if (options_.dropCommentLines && trimBlanks(line).startsWith(QLatin1String("--")))
            continue;
        if (!options_.statistics && trimBlanks(line).startsWith(QStringLiteral("ï»¿")))
            line = trimBlanks(line).mid(3);
        progress(run, QStringLiteral("Analizando Script 0"));
        if (options_.insertLinesAlone && has(line, QLatin1String("INSERT INTO")) &&
            !line.contains(QLatin1Char('#'))) {
            QString statement = line.mid(line.indexOf(QLatin1String("INSERT INTO"), 0, Qt::CaseInsensitive));
            statement = withPlaceholders(statement, database);
            execute(statement);
            lineFailed(statement);
            if (goOn && !goOn(statement))
                return;
            continue;
        }
        if (!dropGuard(run, line, PermiteDrop))
            return;
        const QString trimmed = trimBlanks(line);
        if (trimmed.startsWith(QLatin1String("go"), Qt::CaseInsensitive))
            continue;
        if (line.startsWith(QLatin1String("IF NOT EXISTS"), Qt::CaseInsensitive) && !firstLine) {
            QString statement = withoutLineEnds(pending);
            execute(statement);
            lineFailed(statement);
            if (goOn && !goOn(statement))
                return;
            pending = line + kCrLf;
        } else if (!trimmed.isEmpty()) {
            pending += line + kCrLf;
        }
        session_.services.pump.keepResponsive();
        progress(run, QStringLiteral("Ejecutando... ") + platform::text::left(line, 100));
        firstLine = false;
    }
    if (!trimBlanks(pending).isEmpty()) {
        QString statement = withoutLineEnds(pending);
        execute(statement);
        if (!errors.isEmpty()) {
            for (ScriptFailure& f : failuresOf(statement))
                failures_.push_back(std::move(f));
            failureNotice(errors.Item(0).Description);
            errors.Clear();
        }
        if (goOn)
            goOn(statement);
    }
}

void ScriptRunner::runBatches(Run& run, const QStringList& lines, const QString& Filtro, bool& PermiteDrop)
{
    // Reading: every line goes through the guard before any statement runs.
    QStringList kept;
    kept.reserve(lines.size());
    int index = 0;
    for (QString line : lines) {
        if (options_.dropCommentLines && trimBlanks(line).startsWith(QLatin1String("--")))
            continue;
        if (!options_.statistics && trimBlanks(line).startsWith(QStringLiteral("ï»¿")))
            line = trimBlanks(line).mid(3);
        progress(run, QStringLiteral("Analizando Script ") + QString::number(index));
        if (!dropGuard(run, line, PermiteDrop))
            return;
        if (isSeparatorLine(line))
            ++index;
        kept << line;
        session_.services.pump.keepResponsive();
    }
    const QStringList batches = splitBatches(kept);

    ado::Errors& errors = db_.gCnn.Errors();
    QString nocount = QStringLiteral("SET NOCOUNT ON");
    execute(nocount);
    if (!errors.isEmpty()) {
        failures_.push_back(failureOf(nocount));
        failureNotice(errors.Item(0).Description);
        errors.Clear();
    }

    const QString database = db_.gDBName;
    const QString last = QString::number(batches.size() - 1);
    std::vector<BatchState> state(batches.size(), BatchState::Pending);
    std::vector<std::vector<ScriptFailure>> lastFailures(batches.size());
    bool stopped = false;
    for (int pass = 1; pass <= kMaxPasses && !stopped; ++pass) {
        bool repeat = false;
        for (qsizetype i = 0; i < batches.size(); ++i) {
            // Later passes re-run only what failed, so a batch that worked is never run twice.
            if (pass > 1 && state[i] != BatchState::Failed && state[i] != BatchState::HeldBack)
                continue;
            QString text = withPlaceholders(batches[i], database);
            session_.services.pump.keepResponsive();
            if (!Filtro.isEmpty() && !text.contains(Filtro, Qt::CaseInsensitive)) {
                state[i] = BatchState::Skipped;
                continue;
            }
            if (replacesAccountsView(run.path, text))
                text = restrictedAccountsView(run.confidential);
            progress(run, QStringLiteral("Ciclo: ") + QString::number(pass) + QLatin1Char('(') +
                              QString::number(i) + QStringLiteral(" de ") + last + QLatin1Char(')'));
            const bool blank = trimBlanks(text).isEmpty();
            bool ran = false;
            if (options_.skipUtf16Batches && text.contains(QStringLiteral("ÿþ"))) {
                state[i] = BatchState::Skipped;
            } else if (pass == 1) {
                if (has(text, QLatin1String("FMT_ESTADISTICAFH")))
                    state[i] = BatchState::HeldBack;
                else if (blank)
                    state[i] = BatchState::Skipped;
                else
                    ran = true;
            } else if (has(text, QLatin1String("drop "))) {
                // Drops run in the first pass only.
            } else if (blank) {
                state[i] = BatchState::Skipped;
            } else {
                ran = true;
            }
            if (ran) {
                execute(text);
                // A batch whose errors each ended only their statement ran to its end: it is never run again.
                bool ended = false;
                for (const ado::Error& e : errors) {
                    ended = ended || !dialect::errors::endsOnlyItsStatement(e.NativeError);
                    repeat = repeat || e.NativeError == kNoSuchObject;
                }
                state[i] = ended ? BatchState::Failed : BatchState::Done;
                lastFailures[i].clear();
                if (!errors.isEmpty())
                    lastFailures[i] = failuresOf(text);
                logFailure(run, text);
            }
            errors.Clear();
            if (ran && goOn && !goOn(text)) {
                stopped = true;
                break;
            }
            session_.services.pump.keepResponsive();
        }
        if (!repeat)
            break;
    }
    for (qsizetype i = 0; i < batches.size(); ++i)
        if (state[i] == BatchState::Failed || state[i] == BatchState::Done)
            for (ScriptFailure& f : lastFailures[i])
                failures_.push_back(std::move(f));
}

void ScriptRunner::finish(Run& run)
{
    if (run.errors)
        run.errors->close();
    if (!logged_ || session_.automaticMode())
        return;
    if (!run.errors) {
        failureNotice(QStringLiteral("Se detectaron errores; no se escribe el archivo de errores ") +
                      errorFile_ + QStringLiteral(": ") + run.errorFileProblem);
        return;
    }
    const QString text = QStringLiteral("Se detectaron errores, consulte el archivo ") + errorFile_;
    if (options_.noticesAsMessages)
        session_.op().message(text, platform::style::OkOnly, QString(), platform::OK);
    else
        platform::MsgBoxTemporal::MostrarAvisoTemporal(session_.op(), text, 0, QStringLiteral("ATENCION"), 2);
    ModGlobal::EjecutarComando(session_, errorFile_, true);
}

bool mayChangeSessionDates(const QString& text)
{
    return text.contains(QLatin1String("DATEFORMAT"), Qt::CaseInsensitive) ||
           text.contains(QLatin1String("LANGUAGE"), Qt::CaseInsensitive) ||
           text.contains(QLatin1String("DATEFIRST"), Qt::CaseInsensitive);
}

std::optional<QString> sessionDatesNow(dbaccess::DB_Dll& db)
{
    ado::Recordset rs;
    if (!db.link().execute(db.gCnn, QStringLiteral("SELECT @@LANGUAGE, @@DATEFIRST"), nullptr, &rs) ||
        rs.State() != ado::adStateOpen || rs.Eof())
        return std::nullopt;
    const QString language = rs.value(0).toString();
    const int dateFirst = rs.value(1).toInt();
    if (language.isEmpty() || dateFirst < 1 || dateFirst > 7)
        return std::nullopt;
    // SET LANGUAGE gives the language's date order back as well.
    return QStringLiteral("SET LANGUAGE N'%1'; SET DATEFIRST %2")
        .arg(QString(language).replace(QLatin1Char('\''), QLatin1String("''")))
        .arg(dateFirst);
}

void ScriptRunner::Ejecutar(const QString& Archivo, QWidget* Formulario, const QString& Filtro,
                            bool& PermiteDrop, bool PorLinea)
{
    errorFile_.clear();
    logged_ = false;
    executed_ = 0;
    aborted_ = false;
    failures_.clear();
    if (Archivo.isEmpty())
        return;
    Run run;
    run.path = Archivo;
    run.box = Sorvalt::CajaDe(Formulario);
    if (!openErrorFile(run)) {
        finish(run);
        return;
    }
    if (has(Archivo, QLatin1String("VISTAS")))
        run.confidential = ModGlobal::Cfg(session_, QStringLiteral("SS_Confidencialidad"), nullptr,
                                          QStringLiteral("DATOS")) == QLatin1String("SI");
    QStringList lines;
    if (!readScript(Archivo, lines)) {
        finish(run);
        return;
    }
    // A script's SET LANGUAGE or SET DATEFORMAT lasts until it ends: on SQL Server it would outlive it on the
    // connection, and the program's own date texts after it are written day first.
    const bool mayChange = std::any_of(lines.begin(), lines.end(),
                                       [](const QString& line) { return mayChangeSessionDates(line); });
    const std::optional<QString> loginDates = mayChange ? sessionDatesNow(db_) : std::nullopt;
    if (PorLinea)
        runByLine(run, lines, PermiteDrop);
    else
        runBatches(run, lines, Filtro, PermiteDrop);
    if (loginDates)
        db_.link().execute(db_.gCnn, *loginDates, nullptr, nullptr);
    finish(run);
}

} // namespace sqltools

namespace LBM_Common {
void Ejecutar(runtime::Session& session, const QString& Archivo, QWidget* Formulario, const QString& Filtro,
              bool& PermiteDrop, bool PorLinea, std::vector<sqltools::ScriptFailure>* failures)
{
    sqltools::ScriptRunner runner(session, session.gBaseDatos(), sqltools::RunnerOptions::mainDatabase());
    runner.Ejecutar(Archivo, Formulario, Filtro, PermiteDrop, PorLinea);
    if (failures)
        *failures = runner.failures();
}
} // namespace LBM_Common

namespace Sorvalt {
void Ejecutar(runtime::Session& session, const QString& Archivo, QWidget* Formulario, const QString& Filtro,
              bool& PermiteDrop, bool PorLinea, std::vector<sqltools::ScriptFailure>* failures)
{
    sqltools::ScriptRunner runner(session, session.gBaseEstadisticas(),
                                  sqltools::RunnerOptions::statisticsDatabase());
    runner.Ejecutar(Archivo, Formulario, Filtro, PermiteDrop, PorLinea);
    if (failures)
        *failures = runner.failures();
}
} // namespace Sorvalt
