#include "update/catalogues/UpdateRun.h"

#include "dbaccess/DB_Dll.h"
#include "dbaccess/SqlLiterals.h"
#include "runtime/ConfigStore.h"
#include "runtime/Session.h"
#include "sqltools/ScriptRunner.h"
#include "update/catalogues/StepKey.h"

#include <QDir>
#include <QFileInfo>

#include <exception>
#include <random>

namespace catalogues {

namespace {
const QString kLinea = QStringLiteral("Actualizando...");
const QString kFin = QStringLiteral("ACTUALIZACION FINALIZADA..");
} // namespace

const Step* Catalogue::find(const QString& key) const
{
    for (const Step& step : steps)
        for (const QString& k : step.keys)
            if (StepKey::equals(k, key))
                return &step;
    return nullptr;
}

UpdateRun::UpdateRun(runtime::Session& session) : session_(session)
{
    scriptRunner = [this](const QString& path, const ScriptRun& how, bool& permiteDrop) {
        if (how.statistics)
            Sorvalt::Ejecutar(session_, path, nullptr, how.filter, permiteDrop, how.byLine);
        else
            LBM_Common::Ejecutar(session_, path, nullptr, how.filter, permiteDrop, how.byLine);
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

dbaccess::DB_Dll& UpdateRun::db()
{
    return session_.gBaseDatos();
}

void UpdateRun::setText1(const QString& text)
{
    text1_ = text;
}

void UpdateRun::appendLine(const QString& line)
{
    text1_ += QStringLiteral("\r\n") + line;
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
    const QFileInfo info(normal);
    if (info.exists())
        return info.filePath();
    const QDir dir = info.dir();
    const QStringList names = dir.entryList(QDir::Files);
    for (const QString& name : names)
        if (name.compare(info.fileName(), Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    return {};
}

void UpdateRun::runWrapper(const QString& Archivo, const QString& Solo, bool& PermiteDrop, bool statistics)
{
    if (soloCamposNuevos())
        return;
    if (session_.automaticMode())
        PermiteDrop = true;
    const QString file = resolveScript(Archivo);
    if (file.isEmpty()) {
        appendLine(QStringLiteral("No se encontro el script ") + QFileInfo(Archivo).fileName());
        return;
    }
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
    ++statements_;
    database.gCnn.Errors().Clear();
    database.EjecutaConsultaSQL(sql, affected);
}

QString UpdateRun::readKey()
{
    bool fallo = false;
    ++statements_;
    const QString value =
        ModGlobal::Cfg(session_, QStringLiteral("FECHAUPDATE"), nullptr, QStringLiteral("DATOS"), &fallo);
    if (fallo)
        throw StopRun(QStringLiteral("No se pudo leer la fecha de actualizacion (FECHAUPDATE). "
                                     "La actualizacion se detiene sin cambiar nada."));
    return value.trimmed();
}

void UpdateRun::GrabaFecha(const QString& next)
{
    if (!current_ || current_->keyWriteLogs)
        appendLine(kLinea + passKey_);
    qint64 affected = -1;
    execute(db(),
            QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = ") + dbaccess::sql::quoted(next) +
                QStringLiteral(" WHERE CLAVE = 'FECHAUPDATE'"),
            &affected);
    keyWritten_ = true;
    const QString back = affected == 1 ? readKey() : QString();
    if (affected != 1 || back != next.trimmed())
        throw StopRun(QStringLiteral("No se pudo grabar la fecha de actualizacion ") + next +
                      QStringLiteral(" (FECHAUPDATE sigue en ") + passKey_ +
                      QStringLiteral("). La actualizacion se detiene."));
}

void UpdateRun::writeFirstKey(const QString& key)
{
    // A row that exists with an empty value is updated, so the key never has two rows.
    ado::Recordset rs;
    ++statements_;
    db().AbrirRecordset(QStringLiteral("SELECT COUNT(*) FROM TA_CONFIGURACION WHERE CLAVE = 'FECHAUPDATE'"),
                        rs);
    const bool exists = rs.State() == ado::adStateOpen && !rs.Eof() && rs.value(0).toInt() > 0;
    if (exists) {
        GrabaFecha(key);
        return;
    }
    qint64 affected = -1;
    execute(
        db(),
        QStringLiteral("INSERT INTO TA_CONFIGURACION (GRUPO,CLAVE,VALOR) VALUES ('DATOS','FECHAUPDATE',") +
            dbaccess::sql::quoted(key) + QLatin1Char(')'),
        &affected);
    if (affected != 1 || readKey() != key)
        throw StopRun(QStringLiteral("No se pudo grabar la primera fecha de actualizacion ") + key +
                      QStringLiteral(". La actualizacion se detiene."));
}

void UpdateRun::muestra(const QString& key)
{
    appendLine(kLinea + key);
    if (pregunta_)
        *pregunta_ = true;
}

bool UpdateRun::holds(const Condition& c)
{
    const auto setting = [&] {
        return ModGlobal::Cfg(session_, c.key, nullptr, QStringLiteral("DATOS")).trimmed();
    };
    bool answer = false;
    switch (c.kind) {
    case Condition::Kind::SoloCamposNuevosClear:
        answer = !soloCamposNuevos();
        break;
    case Condition::Kind::NotAutomatic:
        answer = !session_.automaticMode();
        break;
    case Condition::Kind::TableMissing:
        answer = !db().ExisteTablaDB(c.table);
        break;
    case Condition::Kind::TableExists:
        answer = db().ExisteTablaDB(c.table);
        break;
    case Condition::Kind::ColumnMissing:
        answer = !db().ExisteCampoDB(c.table, c.column);
        break;
    case Condition::Kind::ErrorsEmpty:
        answer = db().gCnn.Errors().Count() == 0;
        break;
    case Condition::Kind::SettingEmpty:
        answer = setting().isEmpty();
        break;
    case Condition::Kind::SettingEquals:
        answer = setting().compare(c.value.trimmed(), Qt::CaseInsensitive) == 0;
        break;
    case Condition::Kind::StatisticsOpen:
        answer = session_.gBaseEstadisticas().gOpenFlag;
        break;
    }
    return answer != c.negate;
}

void UpdateRun::writeMenuRow(const MenuRow& row)
{
    const QString proceso = row.proceso.resolve(session_.settings());
    if (!row.guarded()) {
        // An unguarded row that is there already, word for word, is not written again: TA_MENU has no key
        // on every engine, and repeated steps would otherwise leave copies. Rows sharing a CLAVE stay.
        using dbaccess::sql::quoted;
        ado::Recordset rs;
        ++statements_;
        db().AbrirRecordset(QStringLiteral("SELECT COUNT(*) FROM TA_MENU WHERE MENU = 'KEST' AND CLAVE = ") +
                                quoted(row.clave) + QStringLiteral(" AND TITULO = ") + quoted(row.titulo) +
                                QStringLiteral(" AND NOMBRE = ") + quoted(row.nombre) +
                                QStringLiteral(" AND PROCESO = ") + quoted(proceso),
                            rs);
        if (rs.State() == ado::adStateOpen && !rs.Eof() && rs.value(0).toInt() > 0) {
            db().gCnn.Errors().Clear(); // nothing was written, so nothing failed
            return;
        }
    }
    execute(db(), row.sql(proceso));
}

void UpdateRun::runActions(const Actions& actions)
{
    for (const Action& action : actions) {
        runAction(action);
        if (endCatalogue_)
            return;
    }
}

void UpdateRun::runAction(const Action& action)
{
    platform::Operator& op = session_.op();
    std::visit(
        [&](const auto& a) {
            using T = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<T, AddColumn>) {
                dbaccess::DB_Dll& target = a.statistics ? session_.gBaseEstadisticas() : db();
                ++statements_;
                target.gCnn.Errors().Clear();
                target.VerCampoDB(a.table, a.column, true, a.type, a.nullable, a.defaultValue);
            } else if constexpr (std::is_same_v<T, Script>) {
                bool drop = a.dropAllowed;
                if (a.statistics)
                    VerVistasXBq(scriptPath(a.file), a.filter, drop);
                else
                    VerVistasX(scriptPath(a.file), a.filter, drop);
            } else if constexpr (std::is_same_v<T, RunScript>) {
                const QString file = resolveScript(scriptPath(a.file));
                if (file.isEmpty()) {
                    appendLine(QStringLiteral("No se encontro el script ") + a.file);
                    return;
                }
                bool drop = a.dropAllowed;
                scriptRunner(file, {.filter = a.filter, .byLine = a.porLinea}, drop);
            } else if constexpr (std::is_same_v<T, Statement>) {
                execute(a.statistics ? session_.gBaseEstadisticas() : db(), a.sql);
            } else if constexpr (std::is_same_v<T, DirectStatement>) {
                ++statements_;
                db().gCnn.Errors().Clear();
                const ado::Status st = db().gCnn.Execute(a.sql);
                if (!st.ok())
                    throw StopRun(QStringLiteral("Error ") + QString::number(st.number()) +
                                  QStringLiteral(" en ") + passKey_ + QStringLiteral(": ") +
                                  st.description());
            } else if constexpr (std::is_same_v<T, Message>) {
                op.message(a.text, a.style, a.title, platform::defaultAnswerOf(a.style));
            } else if constexpr (std::is_same_v<T, Notice>) {
                op.notice(a.text, a.style, a.title, a.timeoutSeconds);
            } else if constexpr (std::is_same_v<T, ErrorNotice>) {
                const ado::Errors& errors = db().gCnn.Errors();
                if (errors.Count() > 0)
                    op.message(errors.Item(0).Description, platform::style::OkOnly, QString(), platform::OK);
            } else if constexpr (std::is_same_v<T, Setting>) {
                ModGlobal::GrabaCfg(session_, a.key, a.value, {.grupo = a.group});
            } else if constexpr (std::is_same_v<T, MenuRow>) {
                writeMenuRow(a);
            } else if constexpr (std::is_same_v<T, MenuUpdate>) {
                execute(db(),
                        a.head + dbaccess::sql::quoted(a.proceso.resolve(session_.settings())) + a.tail);
            } else if constexpr (std::is_same_v<T, Task>) {
                runTask(a.name, a.args);
            } else if constexpr (std::is_same_v<T, Guard>) {
                if (holds(a.condition))
                    runActions(a.actions);
            } else if constexpr (std::is_same_v<T, Question>) {
                const int answer = op.message(a.text, a.style, a.title, a.automaticAnswer);
                if (answer == platform::Yes) {
                    runActions(a.onYes);
                } else {
                    runActions(a.onNo);
                    if (a.noEndsCatalogue)
                        endCatalogue_ = true;
                }
            } else if constexpr (std::is_same_v<T, LogLine>) {
                QString line;
                for (const QString& piece : a.pieces)
                    line += piece == QLatin1String("{key}") ? passKey_ : piece;
                appendLine(line);
            } else if constexpr (std::is_same_v<T, WriteKeyNow>) {
                if (!keyWritten_)
                    GrabaFecha(nextKey_);
            } else if constexpr (std::is_same_v<T, Custom>) {
                if (a.run)
                    a.run(*this);
            }
        },
        action.v);
}

void UpdateRun::replayColumns(const Catalogue& catalogue, const QDate& upTo)
{
    for (const Step& step : catalogue.steps) {
        const std::optional<QDate> date =
            step.keys.isEmpty() ? std::nullopt : StepKey::parse(step.keys.first());
        if (date && *date > upTo)
            continue;
        replayColumns(step.actions);
    }
}

void UpdateRun::replayColumns(const Actions& actions)
{
    // Guards are walked into whatever they test (a column addition does nothing when the column is there),
    // but not the box's own guard, and never a question: its columns belong to the operator's answer.
    for (const Action& action : actions) {
        if (std::holds_alternative<AddColumn>(action.v)) {
            runAction(action);
        } else if (const Guard* guard = std::get_if<Guard>(&action.v)) {
            // The statistics database's columns only while it answers: a closed one would bring the error
            // dialog that the step itself avoids.
            const Condition::Kind kind = guard->condition.kind;
            if (kind != Condition::Kind::SoloCamposNuevosClear &&
                (kind != Condition::Kind::StatisticsOpen || holds(guard->condition)))
                replayColumns(guard->actions);
        }
    }
}

void UpdateRun::applyColumnRule(const ColumnRule& rule, const QString& key)
{
    if (columnRuleDone_ || !rule.catalogue)
        return;
    const std::optional<QDate> date = StepKey::parse(key);
    const std::optional<QDate> ruleDate = StepKey::parse(rule.stepKey);
    if (!date || !ruleDate || *date <= *ruleDate)
        return;
    if (db().ExisteCampoDB(rule.table, rule.column))
        return;
    columnRuleDone_ = true;
    // The step that adds the column runs again, but the key stays: the rule never rewinds a database.
    if (const Step* step = rule.catalogue().find(rule.stepKey)) {
        const bool written = keyWritten_;
        keyWritten_ = true; // a WriteKeyNow inside must not move the key
        runActions(step->actions);
        keyWritten_ = written;
    }
}

// The catalogue being run and its Pregunta, put back on every way out; leaving by an exception also drops the
// busy pointer.
class CatalogueScope {
public:
    CatalogueScope(UpdateRun& run, const Catalogue& catalogue, bool& Pregunta)
        : run_(run), outer_(run.current_), outerPregunta_(run.pregunta_),
          exceptions_(std::uncaught_exceptions())
    {
        run.current_ = &catalogue;
        run.pregunta_ = &Pregunta;
    }
    ~CatalogueScope()
    {
        run_.current_ = outer_;
        run_.pregunta_ = outerPregunta_;
        if (std::uncaught_exceptions() > exceptions_)
            run_.setBusy(false);
    }
    CatalogueScope(const CatalogueScope&) = delete;
    CatalogueScope& operator=(const CatalogueScope&) = delete;

private:
    UpdateRun& run_;
    const Catalogue* outer_;
    bool* outerPregunta_;
    int exceptions_;
};

void UpdateRun::runCatalogue(const Catalogue& catalogue, QString& UltimaFecha, bool& Pregunta,
                             bool& NoActualizar)
{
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
    for (;;) {
        ++passes_;
        setBusy(true);
        const QString key = readKey();
        UltimaFecha = key;
        passKey_ = key;
        showKey(key);
        if (catalogue.columnRule)
            applyColumnRule(*catalogue.columnRule, key);
        if (!catalogue.soloCamposRestart.empty() && soloCamposNuevos() && !restartDone_ && pregunta_ &&
            !*pregunta_) {
            // Under "Solo Campos nuevos" the steps already passed add their columns again, once a run;
            // nothing else of them runs and the key does not move back.
            restartDone_ = true;
            if (const std::optional<QDate> upTo = StepKey::parse(key))
                for (auto source : catalogue.soloCamposRestart)
                    replayColumns(source(), *upTo);
        }
        session_.services.pump.processEvents();

        if (key.isEmpty() && catalogue.preKey) {
            if (preKeyDone)
                throw StopRun(
                    QStringLiteral("La fecha de actualizacion sigue vacia. La actualizacion se detiene."));
            preKeyDone = true;
            muestra(QString());
            keyWritten_ = false;
            nextKey_ = catalogue.preKey->firstKey;
            runActions(catalogue.preKey->actions);
            writeFirstKey(catalogue.preKey->firstKey);
            setBusy(false);
            continue;
        }

        if (const Step* step = catalogue.find(key)) {
            keyWritten_ = false;
            nextKey_ = step->next;
            endCatalogue_ = false;
            if (step->muestra)
                muestra(key);
            runActions(step->actions);
            if (endCatalogue_) {
                endCatalogue_ = false;
                endedByQuestion_ = true;
                stoppedAt_ = key;
                NoActualizar = true;
                leftMidway = true;
                return;
            }
            if (!keyWritten_)
                GrabaFecha(step->next);
            setBusy(false);
            if (catalogue.leaveAfterLastStep && step == &catalogue.steps.back())
                break;
            continue;
        }

        if (catalogue.endKey && StepKey::equals(key, *catalogue.endKey))
            break;
        const std::optional<QDate> date = StepKey::parse(key);
        if (!date)
            throw StopRun(QStringLiteral("La fecha de actualizacion '") + key +
                          QStringLiteral("' no es una fecha valida (dd/mm/aaaa). La actualizacion se detiene "
                                         "sin cambiar nada."));
        if (*date > catalogue.fillBound)
            break;
        nextKey_ = StepKey::format(date->addDays(1));
        GrabaFecha(nextKey_);
        setBusy(false);
    }
    if (soloCamposNuevos())
        GrabaFecha(passKey_);
    setBusy(false);
}

} // namespace catalogues
