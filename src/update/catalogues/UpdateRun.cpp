#include "update/catalogues/UpdateRun.h"

#include "dbaccess/DB_Dll.h"
#include "dbaccess/SqlLiterals.h"
#include "runtime/ConfigStore.h"
#include "runtime/Session.h"
#include "sqltools/ScriptRunner.h"
#include "update/catalogues/StepKey.h"

#include <QDir>
#include <QFileInfo>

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

QString MenuRow::sql() const
{
    using dbaccess::sql::quoted;
    const QString valores = QStringLiteral("'KEST',") + quoted(titulo) + QLatin1Char(',') + quoted(clave) +
                            QLatin1Char(',') + quoted(nombre) + QLatin1Char(',') + quoted(imagen) +
                            QLatin1Char(',') + quoted(proceso);
    switch (form) {
    case Form::Plain:
        return QStringLiteral(
                   "INSERT INTO TA_MENU (MENU,TITULO,CLAVE,NOMBRE,IMAGEN,PROCESO,HABILITADO) VALUES(") +
               valores + QStringLiteral(",1)");
    case Form::WithOrder:
        return QStringLiteral(
                   "INSERT INTO TA_MENU (MENU,TITULO,CLAVE,NOMBRE,IMAGEN,PROCESO,HABILITADO,ORDEN) VALUES(") +
               valores + QStringLiteral(",'1',") + quoted(orden) + QLatin1Char(')');
    case Form::GuardedByClave:
        return QStringLiteral("IF NOT EXISTS(SELECT * FROM TA_MENU WHERE CLAVE = ") + quoted(clave) +
               QStringLiteral(
                   ")  INSERT INTO TA_MENU (Menu,Titulo,Clave,Nombre,Imagen,Proceso,Habilitado,ORDEN) "
                   " VALUES(") +
               valores + QStringLiteral(",1,") + quoted(orden) + QLatin1Char(')');
    case Form::GuardedByTitulo:
        return QStringLiteral("IF NOT EXISTS( SELECT * FROM TA_MENU WHERE Titulo=") + quoted(titulo) +
               QStringLiteral(" AND Clave=") + quoted(clave) +
               QStringLiteral(
                   ") INSERT INTO TA_MENU (MENU,TITULO,CLAVE,NOMBRE,IMAGEN,PROCESO,HABILITADO,ORDEN) "
                   "VALUES(") +
               valores + QStringLiteral(",1,") + quoted(orden) + QLatin1Char(')');
    }
    return {};
}

UpdateRun::UpdateRun(runtime::Session& session) : session_(session)
{
    scriptRunner = [this](const QString& path, const QString& filter, bool& permiteDrop, bool porLinea,
                          bool statistics) {
        if (statistics)
            Sorvalt::Ejecutar(session_, path, nullptr, filter, permiteDrop, porLinea);
        else
            LBM_Common::Ejecutar(session_, path, nullptr, filter, permiteDrop, porLinea);
    };
}

dbaccess::DB_Dll& UpdateRun::db()
{
    return session_.gBaseDatos();
}

bool UpdateRun::automatic() const
{
    return session_.gParametroAdicional.compare(QLatin1String("Automatica"), Qt::CaseInsensitive) == 0;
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

void UpdateRun::VerVistasX(const QString& Archivo, const QString& Solo, bool& PermiteDrop)
{
    if (soloCamposNuevos())
        return;
    if (automatic())
        PermiteDrop = true;
    const QString file = resolveScript(Archivo);
    if (file.isEmpty()) {
        appendLine(QStringLiteral("No se encontro el script ") + QFileInfo(Archivo).fileName());
        return;
    }
    scriptRunner(file, Solo, PermiteDrop, false, false);
}

void UpdateRun::VerVistasXBq(const QString& Archivo, const QString& Solo, bool& PermiteDrop)
{
    if (soloCamposNuevos())
        return;
    if (automatic())
        PermiteDrop = true;
    const QString file = resolveScript(Archivo);
    if (file.isEmpty()) {
        appendLine(QStringLiteral("No se encontro el script ") + QFileInfo(Archivo).fileName());
        return;
    }
    scriptRunner(file, Solo, PermiteDrop, false, true);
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
    if (!current_ || current_->grabaFechaLogs)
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

bool UpdateRun::guardHolds(const Guard& guard)
{
    switch (guard.condition) {
    case Guard::Condition::SoloCamposNuevosClear:
        return !soloCamposNuevos();
    case Guard::Condition::NotAutomatic:
        return !automatic();
    case Guard::Condition::TableMissing:
        return !db().ExisteTablaDB(guard.table);
    case Guard::Condition::TableExists:
        return db().ExisteTablaDB(guard.table);
    case Guard::Condition::ColumnMissing:
        return !db().ExisteCampoDB(guard.table, guard.column);
    }
    return false;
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
                scriptRunner(file, a.filter, drop, a.porLinea, false);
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
                ModGlobal::GrabaCfg(session_, a.key, a.value, QString(), false, a.group, true, false);
            } else if constexpr (std::is_same_v<T, MenuRow>) {
                execute(db(), a.sql());
            } else if constexpr (std::is_same_v<T, Task>) {
                runTask(a.name, a.args);
            } else if constexpr (std::is_same_v<T, Guard>) {
                if (guardHolds(a))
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
        for (const Action& action : step.actions)
            if (std::holds_alternative<AddColumn>(action.v))
                runAction(action);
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

void UpdateRun::runCatalogue(const Catalogue& catalogue, QString& UltimaFecha, bool& Pregunta,
                             bool& NoActualizar)
{
    // The stop flag outlives the entry reset: once a question ended the run, no catalogue fills in.
    if (catalogue.resetsPregunta)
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
    const Catalogue* outer = current_;
    bool* outerPregunta = pregunta_;
    current_ = &catalogue;
    pregunta_ = &Pregunta;
    try {
        loop(catalogue, UltimaFecha, Pregunta, NoActualizar, leftMidway);
    } catch (...) {
        current_ = outer;
        pregunta_ = outerPregunta;
        setBusy(false);
        throw;
    }
    current_ = outer;
    pregunta_ = outerPregunta;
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
