#include "sqltools/ScriptRunner.h"

#include "dbaccess/DB_Dll.h"
#include "dbaccess/ado/Recordset.h"
#include "dbaccess/dialect/errors/Errors.h"
#include "dbaccess/dialect/SqliteTsql.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/TextCodec.h"
#include "runtime/ConfigStore.h"
#include "runtime/Helpers.h"
#include "runtime/ReportaError.h"
#include "runtime/Session.h"
#include "sqltools/Progress.h"
#include "sqltools/ScriptSession.h"

#include <QFile>
#include <QScopeGuard>

#include <algorithm>

#include <memory>
#include <optional>
#include <utility>

namespace sqltools {

namespace {

// A batch's place in a script's text: from the line after a separator to the next separator line.
struct BatchSpan {
    qsizetype from = 0;
    qsizetype to = 0;
    bool asWritten = true;       // the text there is the batch itself (no line left out or changed)
    std::optional<QString> made = std::nullopt; // the batch, when it is not taken from the text as it runs
};

// The line at `at` without its end; `at` moves past the end (CRLF, CR or LF), as lineViews cuts lines.
QStringView nextLine(const QString& text, qsizetype& at)
{
    const qsizetype start = at;
    const qsizetype n = text.size();
    while (at < n && text.at(at) != QLatin1Char('\r') && text.at(at) != QLatin1Char('\n'))
        ++at;
    const QStringView line = QStringView(text).mid(start, at - start);
    if (at < n) {
        if (text.at(at) == QLatin1Char('\r') && at + 1 < n && text.at(at + 1) == QLatin1Char('\n'))
            ++at;
        ++at;
    }
    return line;
}

using platform::text::kCrLf;
const QString kRoutine = QStringLiteral("Ejecutar");
constexpr int kMaxPasses = 20;
constexpr int kNoSuchObject = 208;
constexpr int kPathAccess = 75;

bool has(const QString& text, QLatin1String what)
{
    return platform::text::containsCi(text, what);
}

QString withoutLineEnds(QString text)
{
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

// Undone: failed under a guard that gave its work back, so it may run again.
enum class BatchState { Pending, Done, Failed, Undone, HeldBack, Skipped };

// What a transaction cannot hold or give back (other databases, logins, server options, files) is never
// undone, nor a drop (drops run in the first pass only).
bool undoable(const QString& text)
{
    const BatchStatements read = readBatchStatements(text);
    return !read.outside && !read.drops;
}

// A run that met a missing object before anything of it changed anything may run again, guard or none.
bool endedBeforeAnyChange(const ado::Errors& errors, const QString& text)
{
    const ado::Error* ending = nullptr;
    for (const ado::Error& e : errors)
        if (!dialect::errors::endsOnlyItsStatement(e.NativeError))
            ending = &e;
    return ending && ending->NativeError == kNoSuchObject &&
           failedAtItsFirstChange(text, ending->Description);
}

// One run of a batch that may be run again, undone when it fails. On the embedded engine a level of the
// layer's that the batch's statements neither see nor end; on SQL Server a transaction of the runner's (a
// savepoint when the script's own transaction is open), ended by @@TRANCOUNT as the batch left it. Oracle
// ends a transaction at every DDL statement: nothing is undone there.
class BatchGuard {
public:
    explicit BatchGuard(dbaccess::DB_Dll& db) : db_(db) {}

    void begin()
    {
        active_ = false;
        if (dialect::SqliteTsql* layer = this->layer()) {
            guard_ = layer->beginBatchGuard();
            active_ = guard_ != 0;
            return;
        }
        if (db_.gCnn.ConnectionString().contains(QLatin1String("ORACLE"), Qt::CaseInsensitive))
            return;
        const std::optional<int> before =
            ask(QStringLiteral(
                    "SELECT @@TRANCOUNT; IF @@TRANCOUNT = 0 BEGIN TRANSACTION ELSE SAVE TRANSACTION ") +
                kSavepoint);
        if (!before)
            return;
        began_ = *before == 0;
        levels_ = *before;
        active_ = true;
    }

    // Keeps the run or gives it back; false when `keep` was false and the run could not be given back.
    bool end(bool keep)
    {
        if (!active_)
            return keep;
        active_ = false;
        if (dialect::SqliteTsql* layer = this->layer())
            return layer->endBatchGuard(guard_, keep);
        // The batch's error is the caller's; the guard's own statements leave the list as they found it.
        const ado::Errors kept = db_.gCnn.Errors();
        const bool ok = endOnServer(keep);
        db_.gCnn.Errors() = kept;
        return ok;
    }

private:
    static constexpr QLatin1String kSavepoint{"ActualizadorLote"};

    // The embedded engine's levels are the layer's own, whatever link the statements take.
    dialect::SqliteTsql* layer() const { return db_.gCnn.tsql(); }

    std::optional<int> ask(const QString& sql)
    {
        ado::Recordset rs;
        if (!db_.link().execute(db_.gCnn, sql, nullptr, &rs).ok() || rs.State() != ado::adStateOpen ||
            rs.Eof())
            return std::nullopt;
        return rs.value(0).toInt();
    }

    bool endOnServer(bool keep)
    {
        ado::Recordset rs;
        if (!db_.link()
                 .execute(db_.gCnn, QStringLiteral("SELECT @@TRANCOUNT, XACT_STATE(), @@OPTIONS & 16384"),
                          nullptr, &rs)
                 .ok() ||
            rs.State() != ado::adStateOpen || rs.Eof())
            return keep;
        const int levels = rs.value(0).toInt();
        const int state = rs.value(1).toInt();
        const bool xactAbort = rs.value(2).toInt() != 0;
        const auto send = [&](const QString& sql) {
            return db_.link().execute(db_.gCnn, sql, nullptr, nullptr).ok();
        };
        if (began_) {
            // Nothing open: the batch's COMMIT or ROLLBACK ended the runner's transaction too, unless
            // XACT_ABORT rolled it back with the error.
            if (levels == 0)
                return keep || xactAbort;
            return send(keep ? QStringLiteral("COMMIT TRANSACTION")
                             : QStringLiteral("ROLLBACK TRANSACTION")) ||
                   keep;
        }
        if (keep)
            return true;
        if (levels < levels_ || state != 1)
            return false;
        // Back to the savepoint; levels the batch began after it are closed again.
        QString sql = QStringLiteral("ROLLBACK TRANSACTION ") + kSavepoint;
        for (int k = levels_; k < levels; ++k)
            sql += QStringLiteral("; COMMIT TRANSACTION");
        return send(sql);
    }

    dbaccess::DB_Dll& db_;
    bool active_ = false;
    bool began_ = false;
    int levels_ = 0;
    quint64 guard_ = 0;
};

// A line of the script as the runner reads it (none: a comment line it leaves out).
std::optional<QString> scriptLine(QStringView view, const RunnerOptions& options)
{
    QString line = view.toString();
    if (options.dropCommentLines && trimBlanks(line).startsWith(QLatin1String("--")))
        return std::nullopt;
    if (!options.statistics && trimBlanks(line).startsWith(QStringLiteral("ï»¿")))
        line = trimBlanks(line).mid(3);
    return line;
}

// A batch as the lines of its place in the text make it.
QString batchText(const QString& text, const BatchSpan& span, const RunnerOptions& options)
{
    if (span.made)
        return *span.made;
    if (span.asWritten)
        return text.mid(span.from, span.to - span.from);
    QStringList made{QString()};
    for (qsizetype at = span.from; at < span.to;)
        if (const std::optional<QString> line = scriptLine(nextLine(text, at), options))
            addBatchLine(made, *line);
    return made.front();
}

// A script that is mostly one batch (a data script without GO) gives that batch its own text, cut in place,
// rather than a copy of it: the other batches are made now.
void cutBiggestBatch(QString& text, std::vector<BatchSpan>& spans, const RunnerOptions& options)
{
    const auto biggest = std::max_element(spans.begin(), spans.end(), [](const auto& a, const auto& b) {
        return a.to - a.from < b.to - b.from;
    });
    if (!biggest->asWritten || 2 * (biggest->to - biggest->from) <= text.size())
        return;
    for (BatchSpan& span : spans)
        if (&span != &*biggest)
            span.made = batchText(text, span, options);
    text.truncate(biggest->to);
    text.remove(0, biggest->from);
    biggest->made = std::move(text);
    text = QString();
}

// Whether a pass runs a batch whose text is `text`; when it does not, `state` is what the batch is left in.
// The first pass holds back the statistics batch; later passes run no drop again.
bool runsInPass(int pass, const QString& text, bool skipUtf16Batches, BatchState& state)
{
    const bool blank = trimBlanks(text).isEmpty();
    if (skipUtf16Batches && text.contains(QStringLiteral("ÿþ"))) {
        state = BatchState::Skipped;
    } else if (pass == 1) {
        if (has(text, QLatin1String("FMT_ESTADISTICAFH")))
            state = BatchState::HeldBack;
        else if (blank)
            state = BatchState::Skipped;
        else
            return true;
    } else if (readBatchStatements(text).drops) {
        // Drops run in the first pass only.
    } else if (blank) {
        state = BatchState::Skipped;
    } else {
        return true;
    }
    return false;
}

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
        if (!e.informational())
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

bool ScriptRunner::readScript(const QString& path, QString& text)
{
    for (;;) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            text = decodeScript(file.readAll());
            return true;
        }
        const QString what = file.exists() ? QStringLiteral("No se puede leer el archivo ")
                                           : QStringLiteral("No se encontró el archivo ");
        const int answer = report(file.exists() ? kPathAccess : kFileNotFound, what + path);
        if (answer == platform::Retry)
            continue;
        // Ignore goes on with no lines to read.
        text.clear();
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
    // One record for the batch: a big batch's text is written once, whatever number of its statements
    // failed. A message that came with the errors is no error of it.
    QList<ScriptErrorLine> lines;
    for (const ado::Error& e : db_.gCnn.Errors())
        if (!isQuietError(e.NativeError) && !e.informational())
            lines.append({e.NativeError, e.Description});
    if (lines.isEmpty())
        return;
    logged_ = true;
    if (!run.errors && run.errorFolderSafe && !run.errorFileTried) {
        run.errorFileTried = true;
        auto file = std::make_unique<QFile>(errorFile_);
        if (platform::openOwnerOnlyForAppend(*file, &run.errorFileProblem))
            run.errors = std::move(file);
    }
    if (!run.errors)
        return;
    run.errors->write(platform::toWindows1252(scriptErrorRecord(clock_(), lines, statement, forms_)));
    run.errors->flush();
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

// A script's batches while they run: each as its place in the script's text (or its own text once made), the
// state the passes left it in and the failures of its last run.
struct ScriptRunner::Batches {
    explicit Batches(QString script, dbaccess::DB_Dll& db) : text(std::move(script)), guard(db) {}

    QString text;
    std::vector<BatchSpan> spans{BatchSpan{}};
    std::vector<BatchState> state;
    std::vector<std::vector<ScriptFailure>> lastFailures;
    BatchGuard guard;
    bool stopped = false;
};

bool ScriptRunner::readBatches(Run& run, Batches& batches, bool& PermiteDrop)
{
    const QString& text = batches.text;
    std::vector<BatchSpan>& spans = batches.spans;
    int index = 0;
    int shown = -1; // the batch the box last told of: its words change only at a separator
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype start = at;
        const QStringView view = nextLine(text, at);
        const std::optional<QString> line = scriptLine(view, options_);
        if (!line) {
            spans.back().asWritten = false;
            continue;
        }
        if (std::exchange(shown, index) != index)
            progress(run, QStringLiteral("Analizando Script ") + QString::number(index));
        if (!dropGuard(run, *line, PermiteDrop))
            return false;
        if (isSeparatorLine(*line)) {
            ++index;
            spans.back().to = start;
            spans.push_back(BatchSpan{.from = at, .to = at});
        } else {
            // The text holds the batch as the runner writes it: lines kept as they are, each ended by CRLF.
            spans.back().asWritten = spans.back().asWritten && !trimBlanks(*line).isEmpty() &&
                                     line->size() == view.size() && at - start == view.size() + 2 &&
                                     text.at(at - 1) == QLatin1Char('\n');
        }
        session_.services.pump.keepResponsive();
    }
    spans.back().to = text.size();
    batches.state.assign(spans.size(), BatchState::Pending);
    batches.lastFailures.assign(spans.size(), {});
    return true;
}

// A run that may be repeated is guarded and undone when a missing object ends it, so that no statement's work
// is applied twice; any other failure stands at its turn, as one run of the batch leaves it, and the batch is
// not run again. The last pass is not guarded.
void ScriptRunner::runBatch(Run& run, Batches& batches, qsizetype i, QString& text, bool mayRepeat, bool& repeat)
{
    ado::Errors& errors = db_.gCnn.Errors();
    const bool guarded = mayRepeat && undoable(text);
    if (guarded)
        batches.guard.begin();
    execute(text);
    bool ended = false;
    bool missing = false; // what ended it was a missing object
    for (const ado::Error& e : errors) {
        if (!dialect::errors::endsOnlyItsStatement(e.NativeError)) {
            ended = true;
            missing = e.NativeError == kNoSuchObject;
        }
        repeat = repeat || e.NativeError == kNoSuchObject;
    }
    const bool undone = missing && ((guarded && batches.guard.end(false)) ||
                                    (!guarded && mayRepeat && endedBeforeAnyChange(errors, text)));
    if (guarded && !undone)
        batches.guard.end(true);
    batches.state[i] = undone ? BatchState::Undone : ended ? BatchState::Failed : BatchState::Done;
    batches.lastFailures[i].clear();
    if (!undone) {
        if (!errors.isEmpty())
            batches.lastFailures[i] = failuresOf(text);
        logFailure(run, text);
    }
    errors.Clear();
    if (goOn && !goOn(text))
        batches.stopped = true;
}

void ScriptRunner::runPasses(Run& run, Batches& batches, const QString& Filtro)
{
    ado::Errors& errors = db_.gCnn.Errors();
    const QString database = db_.gDBName;
    const qsizetype count = qsizetype(batches.spans.size());
    const QString last = QString::number(count - 1);
    std::vector<BatchState>& state = batches.state;
    for (int pass = 1; pass <= kMaxPasses && !batches.stopped; ++pass) {
        bool repeat = false;
        for (qsizetype i = 0; i < count && !batches.stopped; ++i) {
            // Later passes run again only what was undone or held back: no batch's work is applied twice.
            if (pass > 1 && state[i] != BatchState::Undone && state[i] != BatchState::HeldBack)
                continue;
            QString text = withPlaceholders(batchText(batches.text, batches.spans[i], options_), database);
            session_.services.pump.keepResponsive();
            if (!Filtro.isEmpty() && !text.contains(Filtro, Qt::CaseInsensitive)) {
                state[i] = BatchState::Skipped;
                continue;
            }
            if (replacesAccountsView(run.path, text))
                text = restrictedAccountsView(run.confidential);
            progress(run, QStringLiteral("Ciclo: ") + QString::number(pass) + QLatin1Char('(') +
                              QString::number(i) + QStringLiteral(" de ") + last + QLatin1Char(')'));
            if (runsInPass(pass, text, options_.skipUtf16Batches, state[i]))
                runBatch(run, batches, i, text, pass < kMaxPasses, repeat);
            else
                errors.Clear();
            session_.services.pump.keepResponsive();
        }
        if (!repeat)
            break;
    }
}

void ScriptRunner::runBatches(Run& run, QString text, const QString& Filtro, bool& PermiteDrop)
{
    // Reading: every line goes through the guard before any statement runs. A batch is kept as its place in
    // the text and made when it runs, so a big script is held as its text and the running batch at most.
    Batches batches(std::move(text), db_);
    if (!readBatches(run, batches, PermiteDrop))
        return;
    cutBiggestBatch(batches.text, batches.spans, options_);

    ado::Errors& errors = db_.gCnn.Errors();
    QString nocount = QStringLiteral("SET NOCOUNT ON");
    execute(nocount);
    if (!errors.isEmpty()) {
        failures_.push_back(failureOf(nocount));
        failureNotice(errors.Item(0).Description);
        errors.Clear();
    }

    runPasses(run, batches, Filtro);
    for (qsizetype i = 0; i < qsizetype(batches.spans.size()); ++i)
        if (batches.state[i] == BatchState::Failed || batches.state[i] == BatchState::Done)
            for (ScriptFailure& f : batches.lastFailures[i])
                failures_.push_back(std::move(f));
}

void ScriptRunner::finish(Run& run)
{
    if (run.box)
        run.box->flush();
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

bool mayChangeSessionDates(QStringView text)
{
    return platform::text::containsAnyCi(
        text, {QLatin1String("DATEFORMAT"), QLatin1String("LANGUAGE"), QLatin1String("DATEFIRST")});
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
    QString text;
    if (!readScript(Archivo, text)) {
        finish(run);
        return;
    }
    // What the script sets lasts until it ends: on SQL Server it would outlive it on the connection, and the
    // program's own statements and later steps' scripts would run under it.
    ScriptSession settings(db_);
    settings.note(text);
    if (!PorLinea)
        settings.noteOwnOptions();
    settings.take();
    // The script's messages show as they come where nobody else takes them; they are none of its errors.
    const ado::Connection::InfoMessage listening = db_.gCnn.infoMessage();
    if (!listening)
        db_.gCnn.setInfoMessage([this, &run](const ado::Error& m) { progress(run, m.Description); });
    const auto stopListening = qScopeGuard([&] {
        if (!listening)
            db_.gCnn.setInfoMessage({});
    });
    // The box's timer for a text it held back cannot fire while a statement runs: the text is painted from
    // the connection's call while it runs.
    const std::function<void()> ticking = db_.gCnn.whileRunning();
    if (run.box && !ticking)
        db_.gCnn.setWhileRunning([box = run.box] { box->flush(); });
    const auto stopTicking = qScopeGuard([&] {
        if (run.box && !ticking)
            db_.gCnn.setWhileRunning({});
    });
    if (PorLinea)
        runByLine(run, splitLines(text), PermiteDrop);
    else
        runBatches(run, std::move(text), Filtro, PermiteDrop);
    settings.giveBack();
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
