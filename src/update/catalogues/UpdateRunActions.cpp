/*
 * Runs the actions of a catalogue step for an UpdateRun. runActions walks a step's action list,
 * sends a run of column additions on an embedded engine to addColumns as one schema change, and
 * dispatches each other action through std::visit to a perform overload. Each perform either
 * clears the connection's errors first or takes a snapshot of them, then turns only the errors of
 * its own work into recorded failures. Guards and questions call runActions again, and a question
 * answered other than Yes can set endCatalogue, which stops every loop on its way out.
 * replayColumns and applyColumnRule rerun the column additions of earlier steps without moving the
 * written key.
 */
#include "update/catalogues/UpdateRun.h"

#include "dbaccess/DB_Dll.h"
#include "dbaccess/ErrorLog.h"
#include "dbaccess/SqlLiterals.h"
#include "dbaccess/Transaction.h"
#include "platform/Text.h"
#include "runtime/ConfigStore.h"
#include "runtime/ReportaError.h"
#include "runtime/Session.h"
#include "sqltools/ScriptRunner.h"
#include "update/catalogues/StepKey.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <exception>
#include <random>

namespace catalogues {

// Evaluates one guard condition. The result of each kind is flipped when negate is set, because
// answer != negate is answer XOR negate; for example, TableExists on a table that is there, with
// negate true, gives false.
bool UpdateRun::holds(const Condition& c)
{
    // The setting is read only by the two setting kinds, trimmed, from the DATOS group.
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
        // Reads the main connection's errors as the earlier actions left them, since nothing here
        // clears them.
        answer = db().gCnn.Errors().Count() == 0;
        break;
    case Condition::Kind::SettingEmpty:
        answer = setting().isEmpty();
        break;
    case Condition::Kind::SettingEquals:
        // Both sides are trimmed and compared case-insensitively, so a setting " si " equals a
        // value "SI".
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
    // PROCESO is resolved once, so the duplicate check and the write see the same text.
    const QString proceso = row.proceso.resolve(session_.settings());
    if (!row.guarded()) {
        // An unguarded row that is there already, word for word, is not written again: TA_MENU has no key
        // on every engine, and repeated steps would otherwise leave copies. Rows sharing a CLAVE stay.
        using dbaccess::sql::quoted;
        ado::Recordset rs;
        ++state_.statements;
        db().AbrirRecordset(QStringLiteral("SELECT COUNT(*) FROM TA_MENU WHERE MENU = 'KEST' AND CLAVE = ") +
                                quoted(row.clave) + QStringLiteral(" AND TITULO = ") + quoted(row.titulo) +
                                QStringLiteral(" AND NOMBRE = ") + quoted(row.nombre) +
                                QStringLiteral(" AND PROCESO = ") + quoted(proceso),
                            rs);
        // When the count query did not open or returned no row, the row is written anyway.
        if (rs.State() == ado::adStateOpen && !rs.Eof() && rs.value(0).toInt() > 0) {
            db().gCnn.Errors().Clear(); // nothing was written, so nothing failed
            return;
        }
    }
    // Guarded rows, and unguarded rows not found, are written with the resolved PROCESO.
    execute(db(), row.sql(proceso));
}

void UpdateRun::addColumn(const AddColumn& a)
{
    // Only a Missing column is added; Skipped and Failed outcomes were already logged by
    // checkColumn, and Present needs nothing.
    if (checkColumn(a) == ColumnCheck::Missing)
        addCheckedColumn(a);
}

UpdateRun::ColumnCheck UpdateRun::checkColumn(const AddColumn& a)
{
    // `DB_Dll.VerCampoDB` with Agregar True, call by call, so that a read that failed is not taken for a
    // missing table and each outcome is counted.
    dbaccess::DB_Dll& target = a.statistics ? session_.gBaseEstadisticas() : db();
    ado::Errors& errors = target.gCnn.Errors();
    const QString name = a.table + QLatin1Char('.') + a.column;
    ++state_.statements;
    // Cleared before the probes, so any error after a probe belongs to that probe and not to an
    // earlier statement.
    errors.Clear();
    const bool table = target.ExisteTablaDB(a.table);
    if (!errors.isEmpty()) {
        recordFailure(QStringLiteral("campo ") + name, errors.Item(0));
        return ColumnCheck::Failed;
    }
    // A missing table skips the column with a log line that names the step when there is one,
    // instead of trying to add it.
    if (!table) {
        ++state_.tally.columnsSkipped;
        appendLine(QStringLiteral("Campo ") + name + QStringLiteral(" omitido") +
                   (state_.passKey.isEmpty() ? QString() : QStringLiteral(" en el paso ") + state_.passKey) +
                   QStringLiteral(": no existe la tabla ") + a.table);
        return ColumnCheck::Skipped;
    }
    const bool there = target.ExisteCampoDB(a.table, a.column);
    if (!errors.isEmpty()) {
        recordFailure(QStringLiteral("campo ") + name, errors.Item(0));
        return ColumnCheck::Failed;
    }
    return there ? ColumnCheck::Present : ColumnCheck::Missing;
}

void UpdateRun::addCheckedColumn(const AddColumn& a)
{
    // Same database choice as checkColumn: statistics columns go to the statistics database,
    // others to the main one.
    dbaccess::DB_Dll& target = a.statistics ? session_.gBaseEstadisticas() : db();
    ado::Errors& errors = target.gCnn.Errors();
    errors.Clear();
    target.AddField(a.table, a.column, a.type, a.nullable, a.defaultValue);
    // On failure the first error is recorded and columnsAdded is left unchanged.
    if (!errors.isEmpty())
        return recordFailure(QStringLiteral("campo ") + a.table + QLatin1Char('.') + a.column,
                             errors.Item(0));
    ++state_.tally.columnsAdded;
}

// Tells how many actions from the given index go to addColumns together. It returns 1 unless that
// action is an AddColumn whose database is embedded; in that case it returns the length of the run
// of consecutive AddColumn actions with the same statistics flag. For example, AddColumn,
// AddColumn, AddColumn(statistics), Statement gives 2 from index 0.
size_t UpdateRun::columnBatchSize(const Actions& actions, size_t from)
{
    const auto* first = std::get_if<AddColumn>(&actions[from].v);
    if (!first || !(first->statistics ? session_.gBaseEstadisticas() : db()).gCnn.isEmbedded())
        return 1;
    size_t end = from + 1;
    for (; end < actions.size(); ++end) {
        const auto* next = std::get_if<AddColumn>(&actions[end].v);
        if (!next || next->statistics != first->statistics)
            break;
    }
    return end - from;
}

void UpdateRun::addColumns(const Actions& actions, size_t from, size_t count)
{
    // Each column is checked as on its own; the missing ones go in together, so that the embedded engine
    // changes its schema once for them all. When that fails each is checked again, and those still missing
    // go in one by one, each with its own outcome.
    const auto sameName = [](const QString& a, const QString& b) {
        return platform::text::sameTrimmedCi(a, b);
    };
    std::vector<const AddColumn*> missing;
    for (size_t i = from; i < from + count; ++i) {
        const AddColumn& a = std::get<AddColumn>(actions[i].v);
        // A column named twice in the batch (compared trimmed and case-insensitively) is checked
        // both times but goes in once.
        const bool twice = std::any_of(missing.begin(), missing.end(), [&](const AddColumn* m) {
            return sameName(m->column, a.column) && sameName(m->table, a.table);
        });
        if (checkColumn(a) == ColumnCheck::Missing && !twice)
            missing.push_back(&a);
        // Checked after each column, as runActions does after each action.
        checkStepLink();
    }
    if (missing.empty())
        return;
    // columnBatchSize gave every column in the batch the same statistics flag, so the first
    // column's database serves them all.
    dbaccess::DB_Dll& target = missing.front()->statistics ? session_.gBaseEstadisticas() : db();
    if (missing.size() > 1) {
        // Groups the missing columns by table, keeping the first spelling of each table name.
        QList<dbaccess::DB_Dll::NewFields> tables;
        for (const AddColumn* a : missing) {
            auto t = std::find_if(tables.begin(), tables.end(), [&](const dbaccess::DB_Dll::NewFields& f) {
                return sameName(f.Tabla, a->table);
            });
            if (t == tables.end())
                t = tables.insert(tables.end(), {a->table, {}});
            t->Campos.push_back({a->column, a->type, a->nullable, a->defaultValue});
        }
        // When AddFields succeeds, every missing column counts as added at once.
        if (target.AddFields(tables)) {
            state_.tally.columnsAdded += int(missing.size());
            return;
        }
    }
    // Fallback after a failed batch, and the only path when a single column was missing.
    for (const AddColumn* a : missing) {
        if (missing.size() > 1) {
            target.gCnn.Errors().Clear();
            if (target.ExisteCampoDB(a->table, a->column) && target.gCnn.Errors().isEmpty()) {
                ++state_.tally.columnsAdded; // went in with its table before another table failed
                continue;
            }
        }
        addCheckedColumn(*a);
        checkStepLink();
    }
}

void UpdateRun::failedIfErrors(dbaccess::DB_Dll& target, const TextOf& what)
{
    // A batch that went on past statements that failed reports each of them.
    if (target.gCnn.Errors().isEmpty())
        return;
    const QString text = what();
    const QList<ado::Error> errors(target.gCnn.Errors().begin(), target.gCnn.Errors().end());
    // A server's messages come with the errors of a statement that failed: they are no failures.
    for (const ado::Error& e : errors) {
        if (e.informational())
            appendLine(e.Description);
        else
            recordFailure(text, e);
    }
}

// Snapshot of the main connection's errors: their count, plus the native number and description of
// the first.
UpdateRun::ErrorMark UpdateRun::errorMark()
{
    const ado::Errors& errors = db().gCnn.Errors();
    return {errors.Count(), errors.Item(0).NativeError, errors.Item(0).Description};
}

// A failure is recorded only when errors remain and differ from the snapshot in count or in the
// first error. A list with one error whose number and text are unchanged is taken as left over
// from before.
void UpdateRun::failedIfNewErrors(const ErrorMark& before, const TextOf& what)
{
    const ErrorMark after = errorMark();
    if (after.count > 0 && (after.count != before.count || after.native != before.native ||
                            after.description != before.description))
        recordFailure(what(), db().gCnn.Errors().Item(0));
}

// The index moves on by the batch size, so a batch of 3 columns at index 2 continues at index 5.
// checkStepTransaction runs only for single actions that have an actor. endCatalogue ends this
// list, and each enclosing runActions sees it too after its nested call returns.
void UpdateRun::runActions(const Actions& actions)
{
    for (size_t i = 0; i < actions.size();) {
        const size_t columns = columnBatchSize(actions, i);
        std::optional<TextOf> actor;
        if (columns > 1) {
            addColumns(actions, i, columns);
        } else {
            runAction(actions[i]);
            actor = transactionActor(actions[i]);
        }
        i += columns;
        checkStepLink();
        if (actor)
            checkStepTransaction(*actor);
        if (state_.endCatalogue)
            return;
    }
}

// Returns a description function for checkStepTransaction, or nullopt for statistics scripts,
// statistics statements and every kind not listed. The lambdas capture a pointer into the action,
// so they are valid only while the action list lives.
std::optional<UpdateRun::TextOf> UpdateRun::transactionActor(const Action& action) const
{
    // Guards and questions are not among them: the actions inside are checked one by one.
    if (const auto* a = std::get_if<Script>(&action.v)) {
        if (a->statistics)
            return std::nullopt;
        return [a] { return QStringLiteral("el script ") + a->file; };
    }
    if (const auto* a = std::get_if<RunScript>(&action.v))
        return [a] { return QStringLiteral("el script ") + a->file; };
    if (const auto* a = std::get_if<Statement>(&action.v)) {
        if (a->statistics)
            return std::nullopt;
        return [a] { return QStringLiteral("la sentencia ") + shortText(a->sql); };
    }
    if (const auto* a = std::get_if<DirectStatement>(&action.v))
        return [a] { return QStringLiteral("la sentencia ") + shortText(a->sql); };
    if (const auto* a = std::get_if<Task>(&action.v))
        return [a] { return QStringLiteral("la tarea ") + a->name; };
    if (const auto* a = std::get_if<Custom>(&action.v))
        return [a] { return a->name; };
    return std::nullopt;
}

void UpdateRun::runAction(const Action& action)
{
    // The perform overload is chosen by the alternative held in action.v.
    std::visit([this](const auto& a) { perform(a); }, action.v);
}

void UpdateRun::perform(const AddColumn& a)
{
    addColumn(a);
}

void UpdateRun::perform(const Script& a)
{
    bool drop = a.dropAllowed;
    if (a.statistics)
        VerVistasXBq(scriptPath(a.file), a.filter, drop);
    else
        VerVistasX(scriptPath(a.file), a.filter, drop);
}

void UpdateRun::perform(const RunScript& a)
{
    // An empty path from resolveScript means the file was not found; missingScript reports it and
    // scriptsRun is not counted.
    const QString file = resolveScript(scriptPath(a.file));
    if (file.isEmpty()) {
        missingScript(a.file);
        return;
    }
    ++state_.tally.scriptsRun;
    bool drop = a.dropAllowed;
    scriptRunner(file, {.filter = a.filter, .byLine = a.porLinea}, drop);
}

void UpdateRun::perform(const Statement& a)
{
    // Statistics statements are left out when statisticsStatementsDue finds that the statistics
    // database already holds this step's work.
    if (a.statistics && !statisticsStatementsDue())
        return;
    dbaccess::DB_Dll& target = a.statistics ? session_.gBaseEstadisticas() : db();
    // Bound statements go straight to the target with their parameters, so the statement count and
    // the error clearing are done here.
    if (a.bound) {
        ++state_.statements;
        target.gCnn.Errors().Clear();
        target.executeWith(a.sql, a.bound->parameters, a.bound->values);
    } else {
        execute(target, a.sql);
    }
    failedIfErrors(target, [&a] { return QStringLiteral("sentencia ") + shortText(a.sql); });
}

// Runs on the connection itself; any failure stops the whole run with StopRun, carrying the error
// number, the step key and the description.
void UpdateRun::perform(const DirectStatement& a)
{
    ++state_.statements;
    db().gCnn.Errors().Clear();
    const ado::Status st = a.bound ? db().gCnn.ExecuteWith(a.sql, a.bound->parameters, a.bound->values)
                                   : db().gCnn.Execute(a.sql);
    if (!st.ok())
        throw StopRun(QStringLiteral("Error ") + QString::number(st.number()) + QStringLiteral(" en ") +
                      state_.passKey + QStringLiteral(": ") + st.description());
}

void UpdateRun::perform(const Message& a)
{
    // The default answer is derived from the message style.
    session_.op().message(a.text, a.style, a.title, platform::defaultAnswerOf(a.style));
}

void UpdateRun::perform(const Notice& a)
{
    session_.op().notice(a.text, a.style, a.title, a.timeoutSeconds);
}

void UpdateRun::perform(const ErrorNotice&)
{
    // Shows only the first error of the main connection, if there is one, as an OK-only message.
    const ado::Errors& errors = db().gCnn.Errors();
    if (errors.Count() > 0)
        session_.op().message(errors.Item(0).Description, platform::style::OkOnly, QString(), platform::OK);
}

void UpdateRun::perform(const Setting& a)
{
    // Cleared so that failedIfErrors sees only errors from writing this setting.
    db().gCnn.Errors().Clear();
    ModGlobal::GrabaCfg(session_, a.key, a.value, {.grupo = a.group});
    failedIfErrors(db(), [&a] { return QStringLiteral("configuracion ") + a.key; });
}

void UpdateRun::perform(const MenuRow& a)
{
    db().gCnn.Errors().Clear();
    writeMenuRow(a);
    failedIfErrors(db(), [&a] { return QStringLiteral("fila de menu ") + a.clave; });
}

void UpdateRun::perform(const MenuUpdate& a)
{
    // The resolved PROCESO is quoted as an SQL literal between head and tail.
    const QString sql = a.head + dbaccess::sql::quoted(a.proceso.resolve(session_.settings())) + a.tail;
    execute(db(), sql);
    failedIfErrors(db(), [&sql] { return QStringLiteral("sentencia ") + shortText(sql); });
}

void UpdateRun::perform(const Task& a)
{
    // A snapshot rather than a clear, so errors left from before the task are not taken as its
    // failures.
    const ErrorMark before = errorMark();
    runTask(a.name, a.args);
    failedIfNewErrors(before, [&a] { return QStringLiteral("tarea ") + a.name; });
}

void UpdateRun::perform(const Guard& a)
{
    if (holds(a.condition))
        runActions(a.actions);
}

void UpdateRun::perform(const Question& a)
{
    const int answer = session_.op().message(a.text, a.style, a.title, a.automaticAnswer);
    // Any answer other than Yes runs onNo, and may end the catalogue.
    if (answer == platform::Yes) {
        runActions(a.onYes);
    } else {
        runActions(a.onNo);
        if (a.noEndsCatalogue)
            state_.endCatalogue = true;
    }
}

void UpdateRun::perform(const LogLine& a)
{
    QString line;
    // Each piece exactly equal to {key} is replaced by the current step key, and other pieces go
    // in as they are; for example, "Paso " followed by "{key}" gives "Paso " plus the key.
    for (const QString& piece : a.pieces)
        line += piece == QLatin1String("{key}") ? state_.passKey : piece;
    appendLine(line);
}

void UpdateRun::perform(const WriteKeyNow&)
{
    // Skipped once the key is written, which applyColumnRule also forces while it reruns an
    // earlier step.
    if (!state_.keyWritten)
        GrabaFecha(state_.nextKey);
}

void UpdateRun::perform(const Custom& a)
{
    // Irregular rows may read the errors of the statement before them: they stay, and only an error of the
    // row's own counts.
    const ErrorMark before = errorMark();
    // A Custom with no run function gets only the error check, which then finds nothing new.
    if (a.run)
        a.run(*this);
    failedIfNewErrors(before, [&a] { return a.name; });
}

// Replays the column additions of each step whose first key parses to a date no later than upTo.
// Steps with no key, or whose first key does not parse, are replayed too, because their date is
// empty.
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
            // Guards testing SoloCamposNuevosClear are never walked; StatisticsOpen guards are
            // walked only while the condition holds.
            if (kind != Condition::Kind::SoloCamposNuevosClear &&
                (kind != Condition::Kind::StatisticsOpen || holds(guard->condition)))
                replayColumns(guard->actions);
        }
    }
}

// Acts at most once per run. When the key being applied parses to a date after the rule's step and
// the rule's column is still missing from the main database, the rule's step runs again. If either
// key fails to parse, nothing happens.
void UpdateRun::applyColumnRule(const ColumnRule& rule, const QString& key)
{
    if (state_.columnRuleDone || !rule.catalogue)
        return;
    const std::optional<QDate> date = StepKey::parse(key);
    const std::optional<QDate> ruleDate = StepKey::parse(rule.stepKey);
    if (!date || !ruleDate || *date <= *ruleDate)
        return;
    if (db().ExisteCampoDB(rule.table, rule.column))
        return;
    // Set before the rerun, so a nested call during it returns at once.
    state_.columnRuleDone = true;
    // The step that adds the column runs again, but the key stays: the rule never rewinds a database.
    if (const Step* step = rule.catalogue().find(rule.stepKey)) {
        const bool written = state_.keyWritten;
        state_.keyWritten = true; // a WriteKeyNow inside must not move the key
        runActions(step->actions);
        state_.keyWritten = written;
    }
}

} // namespace catalogues
