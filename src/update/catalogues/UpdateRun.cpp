#include "update/catalogues/UpdateRun.h"

#include "dbaccess/DB_Dll.h"
#include "dbaccess/ErrorLog.h"
#include "dbaccess/SqlLiterals.h"
#include "dbaccess/Transaction.h"
#include "dbaccess/dialect/SqliteTsql.h"
#include "platform/Paths.h"
#include "platform/Secrets.h"
#include "platform/Text.h"
#include "platform/TextCodec.h"
#include "runtime/ConfigStore.h"
#include "runtime/ReportaError.h"
#include "runtime/Session.h"
#include "sqltools/ScriptRunner.h"
#include "update/catalogues/MissingScripts.h"
#include "update/catalogues/StepKey.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStringBuilder>

#include <exception>
#include <random>
#include <sys/stat.h>

namespace catalogues {

namespace {
const QString kLinea = QStringLiteral("Actualizando...");
const QString kFin = QStringLiteral("ACTUALIZACION FINALIZADA..");

// A pass key of digits and slashes: a line made of it, our own texts and a catalogue's file names holds no
// secret, so it is not looked at for one.
bool keyOfDigits(const QString& key)
{
    for (const QChar c : key)
        if ((c < QLatin1Char('0') || c > QLatin1Char('9')) && c != QLatin1Char('/'))
            return false;
    return true;
}
} // namespace

QString UpdateRun::shortText(const QString& sql)
{
    // Masked whole first: a literal cut short would lose the quote that shows where its secret ends.
    const QString one = platform::maskSecrets(sql).simplified();
    return one.size() > 160 ? one.left(157) + QStringLiteral("...") : one;
}

const Step* Catalogue::find(const QString& key) const
{
    if (!keyIndex || keyIndex->steps != steps.data() || keyIndex->count != steps.size()) {
        auto index = std::make_shared<KeyIndex>();
        index->steps = steps.data();
        index->count = steps.size();
        for (size_t i = 0; i < steps.size(); ++i)
            for (const QString& k : steps[i].keys) {
                const QString form = StepKey::lookupForm(k);
                if (!index->byKey.contains(form))
                    index->byKey.insert(form, i);
            }
        keyIndex = std::move(index);
    }
    const auto found = keyIndex->byKey.constFind(StepKey::lookupForm(key));
    return found == keyIndex->byKey.cend() ? nullptr : &steps[*found];
}

Catalogue::Pass Catalogue::passFor(const QString& key) const
{
    if (key.isEmpty() && preKey)
        return {Pass::Kind::PreKey, nullptr, preKey->firstKey};
    if (const Step* step = find(key))
        return {Pass::Kind::Step, step, step->next};
    if (endKey && StepKey::equals(key, *endKey))
        return {};
    const std::optional<QDate> date = StepKey::parse(key);
    if (!date)
        return {Pass::Kind::Invalid, nullptr, QString()};
    if (*date > fillBound)
        return {};
    return {Pass::Kind::FillDay, nullptr, StepKey::format(date->addDays(1))};
}

UpdateRun::UpdateRun(runtime::Session& session) : session_(session)
{
    scriptRunner = [this](const QString& path, const ScriptRun& how, bool& permiteDrop) {
        runScriptFile(path, how, permiteDrop);
    };
    colourSource = [] {
        // Never seeded, as the family's programs: every start gives the same colours.
        static std::minstd_rand generator;
        std::uniform_int_distribution<quint32> channel(0, 255);
        const quint32 red = channel(generator);
        const quint32 green = channel(generator);
        const quint32 blue = channel(generator);
        return red + 256 * green + 65536 * blue;
    };
}

void UpdateRun::runScriptFile(const QString& path, const ScriptRun& how, bool& permiteDrop)
{
    const QString file = QFileInfo(path).fileName();
    sqltools::ScriptRunner runner(session_, how.statistics ? session_.gBaseEstadisticas() : db(),
                                  how.statistics ? sqltools::RunnerOptions::statisticsDatabase()
                                                 : sqltools::RunnerOptions::mainDatabase());
    // Each batch on the main database may end the step's transaction; nothing of the script runs after one
    // that did, as nothing would undo it.
    std::optional<QString> lost;
    if (!how.statistics)
        runner.goOn = [&](const QString& statement) {
            lost = stepTransactionLost(
                [&] {
                    return QStringLiteral("el script ") + file + QStringLiteral(" (") + shortText(statement) +
                           QLatin1Char(')');
                },
                false);
            return !lost;
        };
    runner.Ejecutar(path, nullptr, how.filter, permiteDrop, how.byLine);
    scriptFailed(file, runner.failures());
    if (lost) {
        state_.stepTransaction.reset();
        throw StopRun(*lost);
    }
}

dbaccess::DB_Dll& UpdateRun::db()
{
    return session_.gBaseDatos();
}

void UpdateRun::setText1(const QString& text)
{
    text1_ = text;
}

void UpdateRun::appendLine(const QString& text)
{
    // Failed statements reach the log whole: a login statement's password must not.
    appendMaskedLine(platform::maskSecrets(text));
}

void UpdateRun::appendMaskedLine(const QString& line)
{
    text1_.append(QLatin1String("\r\n")).append(line);
    if (logSink)
        logSink(line);
}

QString UpdateRun::scriptPath(const QString& file) const
{
    QString folder = session_.programFolder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    return folder + file;
}

QString UpdateRun::resolveScript(const QString& path) const
{
    QString normal = path;
    normal.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The scripts asked for share a folder: the last one's, as QFileInfo reads it, serves the next.
    const qsizetype slash = normal.lastIndexOf(QLatin1Char('/'));
    QString name;
    if (slash > 0 && lastFolder_.text.size() == slash && QStringView(normal).left(slash) == lastFolder_.text) {
        name = normal.mid(slash + 1);
    } else {
        const QFileInfo info(normal);
        name = info.fileName();
        lastFolder_.text = slash > 0 ? normal.left(slash) : QString();
        lastFolder_.path = info.dir().path();
        lastFolder_.encoded = QFile::encodeName(lastFolder_.path);
    }
    const QString& folder = lastFolder_.path;
    // A listing kept since the folder last changed tells a name that is not there without asking for it.
    qint64 changedNs = -1;
    const ScriptFolderListing* kept = keptScriptFolder(folder, &changedNs);
    if ((!kept || kept->entries.contains(name)) && QFileInfo::exists(normal))
        return normal;
    const ScriptFolderListing& listing = kept ? *kept : listScriptFolder(folder, changedNs);
    const QString file = listing.byFoldedName.value(foldedName(name));
    return file.isEmpty() ? QString() : QDir(folder).filePath(file);
}

QString UpdateRun::foldedName(const QString& name)
{
    // The names are ASCII but for a few: those fold as toCaseFolded does, the others are read whole.
    QString folded(name.size(), Qt::Uninitialized);
    QChar* w = folded.data();
    for (const QChar ch : name) {
        const char16_t c = ch.unicode();
        if (c >= 0x80)
            return name.toCaseFolded();
        *w++ = QChar(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c);
    }
    return folded;
}

// A run asks for over a thousand scripts, most of them missing from the folder: it is listed again only
// when it has changed since. A listing taken within a second of a change is not kept, as a further change
// within the same tick of the file system's clock would not show.
const UpdateRun::ScriptFolderListing* UpdateRun::keptScriptFolder(const QString& folder, qint64* changedNs) const
{
    struct stat st {};
    const QByteArray encoded = folder == lastFolder_.path ? lastFolder_.encoded : QFile::encodeName(folder);
    *changedNs = ::stat(encoded.constData(), &st) == 0
                     ? qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec
                     : -1;
    if (scriptFolder_ && *changedNs >= 0 && scriptFolder_->path == folder &&
        scriptFolder_->changedNs == *changedNs)
        return &*scriptFolder_;
    return nullptr;
}

const UpdateRun::ScriptFolderListing& UpdateRun::listScriptFolder(const QString& folder, qint64 changedNs) const
{
    const QDir dir(folder);
    ScriptFolderListing listing{folder, changedNs, {}, {}};
    // Names match in any case; of two that differ only in case the first listed is taken.
    for (const QString& file : dir.entryList(QDir::Files)) {
        const QString folded = file.toCaseFolded();
        if (!listing.byFoldedName.contains(folded))
            listing.byFoldedName.insert(folded, file);
    }
    for (const QString& entry : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        listing.entries.insert(entry);
    if (changedNs >= 0 && QDateTime::currentMSecsSinceEpoch() - changedNs / 1000000 >= 1000) {
        scriptFolder_ = std::move(listing);
        return *scriptFolder_;
    }
    scriptFolder_.reset();
    lastListing_ = std::move(listing);
    return lastListing_;
}

void UpdateRun::runWrapper(const QString& Archivo, const QString& Solo, bool& PermiteDrop, bool statistics)
{
    if (soloCamposNuevos())
        return;
    if (session_.automaticMode())
        PermiteDrop = true;
    const QString file = resolveScript(Archivo);
    if (file.isEmpty()) {
        missingScript(Archivo.mid(Archivo.lastIndexOf(QLatin1Char('/')) + 1)); // QFileInfo's file name
        return;
    }
    ++state_.tally.scriptsRun;
    scriptRunner(file, {.filter = Solo, .statistics = statistics}, PermiteDrop);
}

void UpdateRun::VerVistasX(const QString& Archivo, const QString& Solo, bool& PermiteDrop)
{
    runWrapper(Archivo, Solo, PermiteDrop, false);
}

void UpdateRun::VerVistasXBq(const QString& Archivo, const QString& Solo, bool& PermiteDrop)
{
    runWrapper(Archivo, Solo, PermiteDrop, true);
}

void UpdateRun::setLblMensaje(const QString& text, std::optional<quint32> backColour)
{
    lblMensaje_ = text;
    lblMensajeColour_ = backColour;
}

void UpdateRun::runTask(const QString& name, const QStringList&)
{
    appendLine(QStringLiteral("Tarea no disponible: ") + name);
}

void UpdateRun::execute(dbaccess::DB_Dll& database, const QString& sql, qint64* affected)
{
    ++state_.statements;
    database.gCnn.Errors().Clear();
    database.EjecutaConsultaSQL(sql, affected);
}

QString UpdateRun::readKey()
{
    bool fallo = false;
    ++state_.statements;
    const QString value =
        ModGlobal::Cfg(session_, QStringLiteral("FECHAUPDATE"), nullptr, QStringLiteral("DATOS"), &fallo);
    if (fallo)
        throw StopRun(QStringLiteral("No se pudo leer la fecha de actualizacion (FECHAUPDATE). "
                                     "La actualizacion se detiene sin cambiar nada."));
    return value.trimmed();
}

void UpdateRun::GrabaFecha(const QString& next)
{
    checkStepLink();
    checkStepTransaction({}, /*keyWrite=*/true);
    if (!current_ || current_->keyWriteLogs)
        passLine(state_.passKey);
    // By CLAVE alone: where the key has rows in several groups, all of them move together.
    execute(db(), QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = ") % dbaccess::sql::quoted(next) %
                      QStringLiteral(" WHERE CLAVE = 'FECHAUPDATE'"));
    state_.keyWritten = true;
    verifyKey(next, QStringLiteral("No se pudo grabar la fecha de actualizacion ") + next);
    ++state_.tally.keyWrites;
}

std::optional<QStringList> UpdateRun::storedKeys()
{
    ado::Recordset rs;
    ++state_.statements;
    if (!db().gCnn
             .Execute(QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'FECHAUPDATE'"),
                      nullptr, &rs)
             .ok())
        return std::nullopt;
    QStringList values;
    for (; rs.State() == ado::adStateOpen && !rs.Eof(); rs.MoveNext())
        values << rs.value(0).toString().trimmed();
    return values;
}

QString UpdateRun::keyAsStored()
{
    const std::optional<QStringList> keys = storedKeys();
    if (!keys)
        return QStringLiteral("(no se pudo leer)");
    if (keys->isEmpty())
        return QStringLiteral("(sin fila)");
    return keys->join(QStringLiteral(", "));
}

void UpdateRun::verifyKey(const QString& expected, const QString& failure)
{
    QString reason;
    if (!db().gCnn.Errors().isEmpty())
        reason = QStringLiteral(": ") + db().gCnn.Errors().Item(0).Description.trimmed();
    const std::optional<QStringList> keys = storedKeys();
    if (!keys)
        throw StopRun(failure + reason +
                      QStringLiteral(" (no se pudo leer de nuevo). La actualizacion se detiene."));
    if (keys->size() > 1 && !state_.severalKeysReported) {
        state_.severalKeysReported = true;
        appendLine(QStringLiteral("Hay ") + QString::number(keys->size()) +
                   QStringLiteral(" filas FECHAUPDATE en TA_CONFIGURACION; se graban todas."));
    }
    bool held = !keys->isEmpty();
    for (const QString& k : *keys)
        held = held && k == expected.trimmed();
    if (!held)
        throw StopRun(failure + reason + QStringLiteral(". La actualizacion se detiene."));
}

void UpdateRun::writeFirstKey(const QString& key)
{
    checkStepTransaction({}, /*keyWrite=*/true);
    // A row that exists with an empty value is updated, so the key never has two rows.
    const std::optional<QStringList> keys = storedKeys();
    if (!keys)
        throw StopRun(QStringLiteral("No se pudo leer la fecha de actualizacion (FECHAUPDATE). "
                                     "La actualizacion se detiene."));
    if (!keys->isEmpty()) {
        GrabaFecha(key);
        return;
    }
    execute(db(), QStringLiteral(
                      "INSERT INTO TA_CONFIGURACION (GRUPO,CLAVE,VALOR) VALUES ('DATOS','FECHAUPDATE',") +
                      dbaccess::sql::quoted(key) + QLatin1Char(')'));
    verifyKey(key, QStringLiteral("No se pudo grabar la primera fecha de actualizacion ") + key);
    ++state_.tally.keyWrites;
}

bool UpdateRun::atomicHere(std::optional<Atomicity> own) const
{
    const Atomicity a = own.value_or(current_ ? current_->atomicity : Atomicity::EmbeddedOnly);
    if (session_.gBaseDatos().gCnn.isEmbedded())
        return a != Atomicity::Never;
    return a == Atomicity::Everywhere;
}

void UpdateRun::beginStep(std::optional<dbaccess::Transaction>& tx, std::optional<Atomicity> own)
{
    state_.stepLink.reset();
    state_.stepTransaction.reset();
    state_.levelLeftOpenBy.clear();
    if (!atomicHere(own))
        return;
    // On the embedded engine the scripts, statements and tasks of the step see none of its transaction, as
    // a script sees none on a server that runs it statement by statement: their own COMMIT or ROLLBACK ends
    // only what they began.
    tx.emplace(db().gCnn, transactionByTranCount ? dbaccess::Transaction::Levels::Visible
                                                 : dbaccess::Transaction::Levels::Hidden);
    if (!tx->active())
        throw StopRun(QStringLiteral("No se pudo iniciar la transaccion del paso ") + state_.passKey +
                      QStringLiteral(": ") + tx->beginStatus().description() +
                      QStringLiteral(". La actualizacion se detiene."));
    state_.stepLink = db().linkGeneration();
    state_.stepTransaction = openTransaction();
    if (!state_.stepTransaction)
        throw StopRun(QStringLiteral("No se pudo leer la transaccion del paso ") + state_.passKey +
                      QStringLiteral(". La actualizacion se detiene."));
}

std::optional<UpdateRun::TransactionMark> UpdateRun::openTransaction()
{
    if (!transactionByTranCount)
        if (const dialect::SqliteTsql* layer = db().gCnn.tsql()) {
            const dialect::SqliteTsql::OpenTransaction open = layer->openTransaction();
            return TransactionMark{open.levels, open.id};
        }
    ++state_.statements;
    ado::Recordset rs;
    db().EjecutaConsultaSQL(QStringLiteral("SELECT @@TRANCOUNT"), nullptr, &rs);
    if (rs.State() != ado::adStateOpen || rs.Eof())
        return std::nullopt;
    return TransactionMark{rs.value(0).toInt(), 0};
}

std::optional<QString> UpdateRun::stepTransactionLost(const TextOf& whatOf, bool keyWrite)
{
    if (!state_.stepTransaction)
        return std::nullopt;
    const auto what = [&] { return whatOf ? whatOf() : QString(); };
    const auto stop = [&] {
        return QStringLiteral(". La actualizacion se detiene en el paso ") + state_.passKey +
               QStringLiteral(" sin pasar al paso siguiente; lo que quedaba abierto se deshace y el "
                              "paso se repite completo en la proxima ejecucion.");
    };
    const auto where = [&] {
        const QString named = what();
        return named.isEmpty() ? QStringLiteral("antes de grabar la fecha") : named;
    };
    const std::optional<TransactionMark> now = openTransaction();
    if (!now)
        return QStringLiteral("No se pudo leer la transaccion del paso ") + state_.passKey +
               QStringLiteral(" despues de ") + where() + stop();
    // On a server only the count tells; the embedded engine also tells a transaction begun anew apart.
    if (now->levels < state_.stepTransaction->levels || now->id != state_.stepTransaction->id)
        return QStringLiteral("La transaccion del paso ") + state_.passKey + QStringLiteral(" termino en ") +
               where() + stop();
    if (now->levels == state_.stepTransaction->levels) {
        state_.levelLeftOpenBy.clear();
    } else if (state_.levelLeftOpenBy.isEmpty()) {
        const QString named = what();
        state_.levelLeftOpenBy = named.isEmpty() ? QStringLiteral("una accion del paso") : named;
    }
    if (keyWrite && now->levels != state_.stepTransaction->levels)
        return QStringLiteral("Quedo abierta una transaccion que inicio ") + state_.levelLeftOpenBy +
               QStringLiteral(" dentro de la del paso ") + state_.passKey + stop();
    return std::nullopt;
}

void UpdateRun::checkStepTransaction(const TextOf& what, bool keyWrite)
{
    if (const std::optional<QString> lost = stepTransactionLost(what, keyWrite)) {
        state_.stepTransaction.reset();
        throw StopRun(*lost);
    }
}

void UpdateRun::checkStepLink()
{
    // A link that broke during the step took the step's transaction, and the work done in it, along; what
    // would run after the reconnect would run alone. The step stops here and runs again next time.
    if (state_.stepLink && db().linkGeneration() != *state_.stepLink)
        throw StopRun(
            QStringLiteral("Se perdio la conexion durante el paso ") + state_.passKey +
            QStringLiteral("; el paso se repite en la proxima ejecucion. La actualizacion se detiene."));
}

void UpdateRun::commitStep(std::optional<dbaccess::Transaction>& tx)
{
    if (!tx)
        return;
    checkStepLink();
    checkStepTransaction({}, /*keyWrite=*/true);
    state_.stepLink.reset();
    state_.stepTransaction.reset();
    const ado::Status st = tx->commit();
    tx.reset();
    if (!st.ok())
        throw StopRun(QStringLiteral("No se pudo confirmar el paso ") + state_.passKey +
                      QStringLiteral(": (") + QString::number(st.error().NativeError) + QStringLiteral(") ") +
                      st.description().trimmed() + QStringLiteral(". La actualizacion se detiene."));
}

void UpdateRun::recordFailure(const QString& what, int number, const QString& description, bool unwritable)
{
    ++state_.tally.statementsFailed;
    const QString where = state_.passKey.isEmpty() ? QStringLiteral("antes de la primera fecha")
                                                   : QStringLiteral("en el paso ") + state_.passKey;
    // `what` is a label or a statement masked by shortText; the error's text is masked on its own tokens.
    const QString text = platform::maskSecrets(description.trimmed());
    appendMaskedLine(QStringLiteral("Error ") + where + QStringLiteral(": ") + what + QStringLiteral(": (") +
                     QString::number(number) + QStringLiteral(") ") + text);
    appendErrorLog(dbaccess::errorLogLineOfMaskedNow(
        QStringLiteral("VerificaCampos"),
        dbaccess::errorLogPrompt(number, text + QStringLiteral(" [") + where + QStringLiteral(": ") + what +
                                             QLatin1Char(']')),
        0));
    if (unwritable)
        stopUnwritable(number, text);
}

void UpdateRun::appendErrorLog(const QString& line)
{
    QString problem;
    if (!state_.errorLogOpened) {
        state_.errorLogOpened = true;
        QString note;
        state_.errorLogPath = ModGlobal::ArchivoLogErrores(session_, &problem, &note);
        if (!note.isEmpty())
            appendLine(note);
        if (!state_.errorLogPath.isEmpty()) {
            auto file = std::make_shared<QFile>(state_.errorLogPath);
            if (platform::openOwnerOnlyForAppend(*file, &problem))
                state_.errorLog = std::move(file);
        }
    }
    if (state_.errorLog) {
        // Flushed at once: the other writers of the file append between the run's lines.
        if (state_.errorLog->write(platform::toWindows1252(line).append("\r\n", 2)) >= 0 &&
            state_.errorLog->flush())
            return;
        problem = state_.errorLog->errorString();
    }
    if (!state_.errorLogProblemShown) {
        state_.errorLogProblemShown = true;
        appendLine(QStringLiteral("No se escribe el registro de errores ") + state_.errorLogPath +
                   QStringLiteral(": ") + problem);
    }
}

void UpdateRun::stopUnwritable(int number, const QString& description)
{
    // A lock another session held: the step goes back whole and runs again next time, never half done.
    const QString why = ado::Error::isLockConflict(number)
                            ? QStringLiteral("La base de datos esta bloqueada por otro proceso (")
                            : QStringLiteral("La base de datos no admite mas cambios (");
    throw StopRun(why + QString::number(number) + QStringLiteral(": ") + description.trimmed() +
                  QStringLiteral("). La actualizacion se detiene ") +
                  (state_.passKey.isEmpty() ? QStringLiteral("antes de la primera fecha")
                                            : QStringLiteral("en el paso ") + state_.passKey) +
                  QStringLiteral(" sin pasar al paso siguiente."));
}

void UpdateRun::recordFailure(const QString& what, const ado::Error& error)
{
    recordFailure(what, error.NativeError ? error.NativeError : error.Number, error.Description,
                  error.databaseUnwritable() || error.lockConflict());
}

void UpdateRun::missingScript(const QString& file)
{
    ++state_.tally.scriptMisses;
    if (!listedAsMissing(file))
        state_.tally.missingScripts << file;
    const QString line = state_.passKey.isEmpty()
                             ? QString(QStringLiteral("No se encontró el script ") % file)
                             : QString(QStringLiteral("No se encontró el script ") % file %
                                       QStringLiteral(" (paso ") % state_.passKey % QLatin1Char(')'));
    const QString prompt = dbaccess::errorLogPrompt(53, line);
    // The file name is the catalogue's own: only a key read from the table could bring a secret in.
    if (keyOfDigits(state_.passKey)) {
        appendMaskedLine(line);
        appendErrorLog(dbaccess::errorLogLineOfMaskedNow(QStringLiteral("VerificaCampos"), prompt, 0));
        return;
    }
    appendLine(line);
    appendErrorLog(dbaccess::errorLogLineOfMaskedNow(QStringLiteral("VerificaCampos"),
                                                     platform::maskSecrets(prompt.trimmed()), 0));
}

bool UpdateRun::listedAsMissing(const QString& file)
{
    // Names match without regard to case. Over ASCII names that is their lower case; a list that holds any
    // other name is searched as a whole.
    bool ascii = true;
    QString lower(file.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < file.size() && ascii; ++i) {
        const char16_t c = file[i].unicode();
        ascii = c < 0x80;
        lower[i] = QChar(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c);
    }
    RunState::MissingNames& seen = state_.missingNames;
    if (!ascii || seen.otherThanAscii) {
        const bool listed = state_.tally.missingScripts.contains(file, Qt::CaseInsensitive);
        if (!listed && !ascii)
            seen.otherThanAscii = true;
        else if (!listed)
            seen.asciiLower.insert(lower);
        return listed;
    }
    if (seen.asciiLower.contains(lower))
        return true;
    seen.asciiLower.insert(lower);
    return false;
}

void UpdateRun::scriptFailed(const QString& file, const std::vector<sqltools::ScriptFailure>& failures)
{
    const sqltools::ScriptFailure* stop = nullptr;
    for (const sqltools::ScriptFailure& f : failures) {
        recordFailure(QStringLiteral("script ") + file + QStringLiteral(": ") + shortText(f.statement),
                      f.native, f.description, false);
        if (f.unwritable && !stop)
            stop = &f;
    }
    if (stop)
        stopUnwritable(stop->native, stop->description);
}

void UpdateRun::passLine(const QString& key)
{
    const QString line = kLinea % key;
    if (keyOfDigits(key))
        appendMaskedLine(line);
    else
        appendLine(line);
}

void UpdateRun::muestra(const QString& key)
{
    passLine(key);
    if (pregunta_)
        *pregunta_ = true;
}

// The catalogue being run and its Pregunta, put back on every way out; leaving by an exception also drops the
// busy pointer.
class CatalogueScope {
public:
    CatalogueScope(UpdateRun& run, const Catalogue& catalogue, bool& Pregunta)
        : run_(run), outer_(run.current_), outerQuestionFlag_(run.pregunta_),
          exceptions_(std::uncaught_exceptions())
    {
        run.current_ = &catalogue;
        run.pregunta_ = &Pregunta;
    }
    ~CatalogueScope()
    {
        run_.current_ = outer_;
        run_.pregunta_ = outerQuestionFlag_;
        if (std::uncaught_exceptions() > exceptions_)
            run_.setBusy(false);
    }
    CatalogueScope(const CatalogueScope&) = delete;
    CatalogueScope& operator=(const CatalogueScope&) = delete;

private:
    UpdateRun& run_;
    const Catalogue* outer_;
    bool* outerQuestionFlag_;
    int exceptions_;
};

// A step's statistics transaction, rolled back however the step is left before it committed.
class StepStatisticsScope {
public:
    explicit StepStatisticsScope(UpdateRun& run) : run_(run) { run_.statisticsWork_.reset(); }
    ~StepStatisticsScope() { run_.statisticsWork_.reset(); }
    StepStatisticsScope(const StepStatisticsScope&) = delete;
    StepStatisticsScope& operator=(const StepStatisticsScope&) = delete;

private:
    UpdateRun& run_;
};

// While a catalogue runs, the messages of what it sends (PRINT, RAISERROR WITH NOWAIT) reach the run's log as
// the engine makes them, not with the statement's end nor as failures; whatever listened before listens again
// after.
class MessagesToLog {
public:
    explicit MessagesToLog(UpdateRun& run)
        : main_(run.session().gBaseDatos().gCnn), statistics_(run.session().gBaseEstadisticas().gCnn),
          mainBefore_(main_.infoMessage()), statisticsBefore_(statistics_.infoMessage())
    {
        const auto toLog = [&run](const ado::Error& m) { run.appendLine(m.Description); };
        main_.setInfoMessage(toLog);
        statistics_.setInfoMessage(toLog);
    }
    ~MessagesToLog()
    {
        main_.setInfoMessage(mainBefore_);
        statistics_.setInfoMessage(statisticsBefore_);
    }
    MessagesToLog(const MessagesToLog&) = delete;
    MessagesToLog& operator=(const MessagesToLog&) = delete;

private:
    ado::Connection& main_;
    ado::Connection& statistics_;
    ado::Connection::InfoMessage mainBefore_;
    ado::Connection::InfoMessage statisticsBefore_;
};

void UpdateRun::runCatalogue(const Catalogue& catalogue, QString& UltimaFecha, bool& Pregunta,
                             bool& NoActualizar)
{
    const MessagesToLog messages(*this);
    // The stop flag outlives the entry reset: once a question ended the run, no catalogue fills in.
    if (catalogue.resetsFlagsOnEntry)
        Pregunta = false;
    if (catalogue.predecessor) {
        runCatalogue(catalogue.predecessor(), UltimaFecha, Pregunta, NoActualizar);
        if (NoActualizar) {
            if (catalogue.closingLine)
                appendLine(kFin);
            return;
        }
    }
    bool leftMidway = false;
    {
        const CatalogueScope scope(*this, catalogue, Pregunta);
        loop(catalogue, UltimaFecha, Pregunta, NoActualizar, leftMidway);
    }
    if (leftMidway)
        return;
    if (catalogue.closingLine)
        appendLine(kFin);
}

void UpdateRun::loop(const Catalogue& catalogue, QString& UltimaFecha, bool&, bool& NoActualizar,
                     bool& leftMidway)
{
    bool preKeyDone = false;
    // The key a pass ended by writing and reading back: nothing runs between that read and the next pass,
    // so the next pass starts from it instead of reading the same row again.
    std::optional<QString> readBack;
    for (;;) {
        ++state_.passes;
        setBusy(true);
        const QString key = readBack ? *std::exchange(readBack, std::nullopt) : readKey();
        UltimaFecha = key;
        state_.passKey = key;
        showKey(key);
        if (catalogue.columnRule)
            applyColumnRule(*catalogue.columnRule, key);
        if (!catalogue.soloCamposRestart.empty() && soloCamposNuevos() && !state_.restartDone && pregunta_ &&
            !*pregunta_) {
            // Under "Solo Campos nuevos" the steps already passed add their columns again, once a run;
            // nothing else of them runs and the key does not move back.
            state_.restartDone = true;
            if (const std::optional<QDate> upTo = StepKey::parse(key))
                for (auto source : catalogue.soloCamposRestart)
                    replayColumns(source(), *upTo);
        }
        session_.services.pump.keepResponsive();

        const Catalogue::Pass pass = catalogue.passFor(key);
        if (pass.kind == Catalogue::Pass::Kind::PreKey) {
            if (preKeyDone)
                throw StopRun(
                    QStringLiteral("La fecha de actualizacion sigue vacia. La actualizacion se detiene."));
            preKeyDone = true;
            std::optional<dbaccess::Transaction> tx;
            beginStep(tx, std::nullopt);
            muestra(QString());
            state_.keyWritten = false;
            state_.nextKey = pass.next;
            ++state_.tally.stepsRun;
            runActions(catalogue.preKey->actions);
            if (beforeKeyWrite)
                beforeKeyWrite(catalogue, key);
            writeFirstKey(pass.next);
            commitStep(tx);
            readBack = pass.next.trimmed();
            setBusy(false);
            continue;
        }

        if (pass.kind == Catalogue::Pass::Kind::Step) {
            const Step* step = pass.step;
            // Rolled back if the step does not get as far as its commit (a stop, or the program ends).
            std::optional<dbaccess::Transaction> tx;
            const StepStatisticsScope statistics(*this);
            beginStep(tx, step->atomicity);
            state_.keyWritten = false;
            state_.nextKey = step->next;
            state_.endCatalogue = false;
            if (step->muestra)
                muestra(key);
            ++state_.tally.stepsRun;
            runActions(step->actions);
            commitStatisticsWork();
            if (state_.endCatalogue) {
                // What ran before the No stays, as it always has; the key stays at this step.
                commitStep(tx);
                forgetStatisticsWork();
                state_.endCatalogue = false;
                state_.endedByQuestion = true;
                state_.stoppedAt = key;
                NoActualizar = true;
                leftMidway = true;
                return;
            }
            if (beforeKeyWrite)
                beforeKeyWrite(catalogue, key);
            const bool writesKey = !state_.keyWritten;
            if (writesKey)
                GrabaFecha(step->next);
            commitStep(tx);
            if (writesKey)
                readBack = step->next.trimmed();
            forgetStatisticsWork();
            setBusy(false);
            if (catalogue.leaveAfterLastStep && step == &catalogue.steps.back())
                break;
            continue;
        }

        if (pass.kind == Catalogue::Pass::Kind::Invalid)
            throw StopRun(QStringLiteral("La fecha de actualizacion '") + key +
                          QStringLiteral("' no es una fecha valida (dd/mm/aaaa). La actualizacion se detiene "
                                         "sin cambiar nada."));
        if (pass.kind == Catalogue::Pass::Kind::Leave)
            break;
        state_.nextKey = pass.next;
        GrabaFecha(state_.nextKey);
        readBack = state_.nextKey.trimmed();
        setBusy(false);
    }
    if (soloCamposNuevos())
        GrabaFecha(state_.passKey);
    setBusy(false);
}

void UpdateRun::keepMissingScriptsList()
{
    QString problem;
    const QString path = missingScriptsFilePath(ModGlobal::ArchivoLogErrores(session_, &problem));
    const bool written = writeMissingScripts(path, state_.tally.missingScripts, &problem);
    state_.tally.missingScriptsFile = written && !state_.tally.missingScripts.isEmpty() ? path : QString();
    state_.tally.missingScriptsProblem = written ? QString() : problem;
}

} // namespace catalogues
