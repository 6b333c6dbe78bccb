// A batch on the engine: compiled whole (or read as it runs when long), its steps run in order, with the
// functions, catalogue and procedural part installed on the connection first.

#include "dbaccess/dialect/errors/Errors.h"
#include "dbaccess/dialect/catalog/Catalog.h"
#include "dbaccess/dialect/catalog/ForeignKeys.h"
#include "dbaccess/dialect/catalog/Principals.h"
#include "dbaccess/dialect/exec/ChangedRows.h"
#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/functions/Functions.h"
#include "dbaccess/dialect/functions/Registration.h"
#include "dbaccess/dialect/procedural/Procedural.h"
#include "dbaccess/dialect/procedural/Tree.h"
#include "dbaccess/dialect/translate/Rules.h"
#include "dbaccess/dialect/translate/Shapes.h"
#include "dbaccess/dialect/translate/Translation.h"
#include "dbaccess/dialect/upgrade/Upgrade.h"
#include "platform/Paths.h"
#include "platform/Secrets.h"

#include <sqlite3.h>

#include <algorithm>
#include <new>

namespace dialect {

namespace {

// A SELECT, INSERT ... SELECT, UPDATE or DELETE of SQLite text that reads or changes at most `limit` rows
// (SET ROWCOUNT): its own LIMIT (a TOP) stays when smaller. Empty for any other statement.
QString withRowLimit(const QString& sql, qint64 limit)
{
    const LexResult lex = tokenize(sql);
    const std::vector<Token>& t = lex.tokens;
    if (t.empty() || lex.unterminated)
        return {};
    const Token& first = t.front();
    const bool insert = first.is("INSERT") || first.is("REPLACE");
    if (!(first.is("SELECT") || first.is("WITH") || first.is("UPDATE") || first.is("DELETE") || insert))
        return {};
    int depth = 0;
    size_t lastLimit = detail::npos;
    size_t offset = detail::npos;
    bool selects = false;
    size_t end = t.size();
    for (size_t k = 0; k < t.size(); ++k) {
        if (t[k].isOp("("))
            ++depth;
        else if (t[k].isOp(")"))
            --depth;
        if (depth != 0)
            continue;
        if (t[k].isOp(";")) {
            if (k + 1 < t.size())
                return {}; // more than one statement
            end = k;
            break;
        }
        if (t[k].is("RETURNING") || t[k].is("VALUES"))
            return {};
        if (t[k].is("SELECT"))
            selects = true;
        if (t[k].is("LIMIT")) {
            lastLimit = k;
            offset = detail::npos;
        } else if (t[k].is("OFFSET") && lastLimit != detail::npos) {
            offset = k;
        }
    }
    if (insert && !selects)
        return {};
    const QString n = QString::number(limit);
    if (lastLimit == detail::npos || lastLimit + 1 >= end) {
        const qsizetype at = t[end - 1].end;
        return sql.left(at) + QLatin1String(" LIMIT ") + n + sql.mid(at);
    }
    const size_t countEnd = offset == detail::npos ? end : offset;
    if (countEnd <= lastLimit + 1)
        return {};
    const qsizetype from = t[lastLimit + 1].pos;
    const qsizetype to = t[countEnd - 1].end;
    return sql.left(from) + QLatin1String("min(") + n + QLatin1String(", (") + sql.mid(from, to - from) +
           QLatin1String("))") + sql.mid(to);
}

} // namespace

bool Engine::install(SqlError* error)
{
    if (!throughDriver_)
        h_ = sqliteHandle(db_);
    if (!h_) {
        if (error)
            *error = errors::connectionNotOpen(QStringLiteral("08001"));
        return false;
    }
    // A double-quoted name that is no column is an error, as on SQL Server, not a text: a misspelt name in a
    // WHERE would otherwise match every row, an index on it index a constant. Texts read under QUOTED_IDENTIFIER
    // OFF are made strings by the translator.
    doubleQuotesAreNames(h_);
    // No statement of a batch opens another file or changes the engine's settings (ATTACH, PRAGMA).
    sqlite3_set_authorizer(h_, &Engine::authorize, this);
    sqlite3_test_control(SQLITE_TESTCTRL_OPTIMIZATIONS, h_, optimizationsOff_);
    // What the connection had before the layer's functions (SQLite's own extensions', a driver's) stays out
    // of a statement's reach.
    const QSet<QByteArray> earlier = functionsAtOpen();
    DefinedFunctions defined(h_);
    if (!registerFunctions(h_, &context_, options_, &constraints_.catalogue) ||
        !registerTransactionFunctions(*this) || !registerKeyMoves(*this) || !registerIdentityNotes(*this) ||
        !registerRecursionLimit(*this) || !registerForeignKeyFunctions(*this) || !registerSequences(*this) ||
        !detail::registerRules(*this) || !registerStatistics(*this) || !registerDuplicateSkips(*this) ||
        !registerExtendedProperties(*this) ||
        !registerDatabasePrincipals(*this) || !installCatalog(*this) ||
        !upgradeStoredForms(*this, context_.databaseName) || !procedural::install(*this)) {
        if (error)
            *error = error_;
        return false;
    }
    layerFunctions_ = defined.names() - earlier;
    // what the file keeps only as SQLite text is read before anything can run it
    gateStoredTexts(*this, context_.databaseName);
    // made through the translator, which calls the layer's functions: known as its own only now
    makeRecordedTriggers(*this, context_.databaseName);
    procedural::remakeWholeRowTriggers(*this, context_.databaseName);
    return true;
}

bool Engine::runSql(const Step& step)
{
    if (!sequenceRows_.isEmpty() && functionBodies_ == 0)
        sequenceRows_.clear();
    // Foreign keys are checked when the statement's rows and their cascades are written, before its
    // triggers fire; a statement that fails them is undone whole.
    const bool keys = keysKept_ && step.missingNative < 0 && !step.rows && functionBodies_ == 0;
    // A statement that changes rows of a table with triggers of T-SQL bodies fires them once, after it.
    if (procedural_ && step.missingNative < 0 && functionBodies_ == 0 && procedural::hasTriggers(*procedural_)) {
        // The statement's own count outlives what its triggers ran; so does its @@IDENTITY, unless its
        // triggers made identity values (the last of them is then the session's).
        qint64 count = 0;
        qint64 affected = -1;
        QVariant identity;
        quint64 made = 0;
        const bool ok = procedural::withTriggers(*this, step, [&] {
            const bool ran = keys ? runSqlCheckingKeys(step) : runSqlOnce(step);
            count = options_->rowCount;
            affected = recordsAffected_;
            identity = options_->lastIdentity;
            made = identitiesMade_;
            return ran;
        });
        if (ok) {
            options_->rowCount = count;
            recordsAffected_ = affected;
        }
        if (ok && step.insert)
            options_->lastIdentity = identitiesMade_ == made ? identity : identityMade_;
        return ok;
    }
    if (keys) {
        if (!keyPoint(0))
            return false;
        ++ownSavepoints_;
        const bool ok = runSqlCheckingKeys(step);
        --ownSavepoints_;
        if (ok)
            return keyPoint(1);
        const SqlError keep = error_;
        keyPoint(2);
        keyPoint(1);
        error_ = keep;
        return false;
    }
    return runSqlOnce(step);
}

bool Engine::runSqlCheckingKeys(const Step& step)
{
    std::vector<KeyCheck> checks;
    std::vector<KeyCheck>* outer = std::exchange(keyChecks_, &checks);
    QString outerDelete = std::exchange(checkedDelete_, step.deletes);
    const int outerAtOnce = std::exchange(refusedAtOnce_, -1);
    const bool ran = runSqlOnce(step);
    keyChecks_ = outer;
    checkedDelete_ = std::move(outerDelete);
    refusedAtOnce_ = outerAtOnce;
    return ran && (checks.empty() || keysHold(*this, checks));
}

bool Engine::textAsItRuns(const Step& step, QString* typedText, QString* targetIdentity)
{
    QString& typed = *typedText;
    QString& identity = *targetIdentity;
    if (step.texts && !typedValues(*step.texts, &typed, false, bindings_))
        return false;
    if (step.insert) {
        // typedValues has just asked whether the schema moved
        identity = step.texts ? knownIdentityColumn(step.insert->table) : identityColumn(step.insert->table);
        if (!identity.isEmpty() || !options_->identityInsert.isEmpty()) {
            if (typed.isEmpty())
                typed = step.sql;
            const qsizetype unlisted = typed.size();
            if (!identityRules(*step.insert, identity, &typed))
                return false;
            // the list identityRules may have given it stands before the source
            if (!identity.isEmpty() && step.insert->sourceAt >= 0 &&
                !numberIdentity(*step.insert, step.insert->sourceAt + typed.size() - unlisted, &typed))
                return false;
        }
    }
    if (step.insert && !step.insert->defaults.empty()) {
        if (typed.isEmpty())
            typed = step.sql;
        if (!valuesDefaults(*step.insert, identity, &typed))
            return false;
    }
    if (!step.updates.isEmpty()) {
        if (!step.texts) // else typedValues has just asked
            schemaMoved();
        const QString column = knownRowVersion(step.updates);
        if (!column.isEmpty()) {
            if (typed.isEmpty())
                typed = step.sql;
            renewRowVersion(column, &typed);
        }
    }
    if (options_->rowCountLimit > 0 && step.selectInto.isEmpty()) {
        const QString limited = withRowLimit(typed.isEmpty() ? step.sql : typed, options_->rowCountLimit);
        if (!limited.isEmpty())
            typed = limited;
    }
    return true;
}

bool Engine::runRows(const Step& step, const QString& typed)
{
    auto query = std::make_unique<QSqlQuery>(db_);
    query->setForwardOnly(true);
    const QString& statement = typed.isEmpty() ? step.sql : typed;
    if (procedural_ && procedural::collecting(*procedural_))
        return procedural::collectRows(*this, statement, bindings_);
    if (!tempTableEnds_.isEmpty()) {
        rows_.reset();
        alterTempTables({}, true);
    }
    bool bound = true;
    if (!(bindings_ ? queryBound(*query, statement, &bound) : query->exec(statement))) {
        if (bound)
            error_ = lastSqliteError(step.missingNative, statement);
        return false;
    }
    std::vector<ResultColumn> columns = step.resultColumns;
    detail::readResultTypes(h_, constraints(), columns);
    if (read_) {
        rows_.reset();
        qint64 count = 0;
        if ((*read_)(*query, columns, &count)) {
            options_->rowCount = count;
            return true;
        }
        error_ = lastSqliteError(step.missingNative, statement);
        return false;
    }
    // Rows the caller reads later are not counted here: reading them again would cost a second query.
    options_->rowCount = 0;
    rows_ = std::move(query);
    rowColumns_ = std::move(columns);
    return true;
}

bool Engine::runSqlOnce(const Step& step)
{
    const StatementLength length(*this, std::max(step.sql.size(), step.utf8.size()));
    if (!step.attach.isEmpty() && !attach(step.attach))
        return false;
    QString typed;
    QString identity;
    if (!textAsItRuns(step, &typed, &identity))
        return false;
    if (!step.selectInto.isEmpty()) {
        const QString& sql = typed.isEmpty() ? step.sql : typed;
        const QString as = step.selectInto + QLatin1String(" AS ");
        if (sql.startsWith(as)) {
            const QString select = sql.mid(as.size());
            const QString limited =
                options_->rowCountLimit > 0 ? withRowLimit(select, options_->rowCountLimit) : QString();
            bool hidden = false;
            if (tempFrame_ && !hideCallersTempTable(step, &hidden))
                return false;
            std::vector<ResultColumn> columns = step.resultColumns;
            detail::readResultTypes(h_, constraints(), columns);
            QStringList types;
            for (const ResultColumn& c : columns)
                types << c.type;
            if (!selectInto(step.selectInto, limited.isEmpty() ? select : limited, types))
                return false;
            if (tempTables_ && !hidden)
                noteTempTable(step);
            return true;
        }
    }
    if (step.rows)
        return runRows(step, typed);
    bool hidden = false;
    if (tempFrame_ && !hideCallersTempTable(step, &hidden))
        return false;
    // an OUTPUT clause's rows: the statement's own changes, not those of what runs after it
    ChangedRows* const capture = std::exchange(capture_, nullptr);
    if (capture)
        keepChangedRows(h_, capture);
    const auto captured = qScopeGuard([&] {
        if (capture)
            keepChangedRows(h_, nullptr);
    });
    // under IDENTITY_INSERT ON the rows bring their own values: a failed one takes none
    IdentityTaken taken(*this, identity.isEmpty() || detail::sameName(options_->identityInsert, step.insert->table)
                                   ? nullptr
                                   : &step.insert->table);
    bool kept = false;
    duplicatesIgnored_ = 0;
    const bool keptRan = typed.isEmpty() && runKept(step, &kept);
    const QByteArray text = kept                  ? QByteArray()
                            : !typed.isEmpty()    ? typed.toUtf8()
                            : step.utf8.isEmpty() ? step.sql.toUtf8()
                                                  : step.utf8;
    // What a failed UPDATE noted of its rows and variables goes with it when it runs again with its keys
    // moved.
    const procedural::Noted notedBefore =
        step.keyMove && procedural_ ? procedural::notedSoFar(*procedural_) : procedural::Noted();
    const size_t checked = step.keyMove && keyChecks_ ? keyChecks_->size() : 0;
    const quint64 noted = triggerIdentities_;
    // Over another driver a statement with the procedural code's variables runs on the driver's own SQLite
    // connection, bound there: the driver binds no names.
    if (kept ? !keptRan : !(throughDriver_ && !bindings_ ? execThroughDriver(text) : execShaped(text))) {
        taken.failed();
        // (an OUTPUT clause would give the rows of both of its writes)
        const bool moved = step.keyMove && !capture && errors::duplicateKey(error_.native) && [&] {
            if (procedural_)
                procedural::forgetNotedAfter(*procedural_, notedBefore);
            if (keyChecks_)
                keyChecks_->erase(keyChecks_->begin() + long(checked), keyChecks_->end());
            return moveKeys(step);
        }();
        if (moved)
            return levelsAgree() && countChanges(step, identity, hidden, noted);
        if (step.missingNative > 0 && error_.native == 208)
            error_.native = step.missingNative;
        levelsAgree();
        return false;
    }
    return levelsAgree() && countChanges(step, identity, hidden, noted);
}

bool Engine::countChanges(const Step& step, const QString& identity, bool hidden, quint64 triggerIdentities)
{
    if (step.missingNative < 0)
        recordsAffected_ = changes();
    // Only INSERT, UPDATE and DELETE count rows; SQLite's count would otherwise stay from the one before.
    options_->rowCount = step.missingNative < 0 ? changes() : 0;
    // SCOPE_IDENTITY() is the last value its scope made: an INSERT that made none leaves it
    if (step.insert) {
        const bool made = !identity.isEmpty() && changes() > 0;
        options_->lastIdentity = made ? QVariant(qlonglong(sqlite3_last_insert_rowid(h_))) : QVariant();
        if (made) {
            options_->scopeIdentity = identityMade_ = options_->lastIdentity;
            ++identitiesMade_;
        }
    }
    // the triggers it fired made identity values after its own
    if (triggerIdentities_ != triggerIdentities) {
        options_->lastIdentity = identityMade_ = triggerIdentity_;
        ++identitiesMade_;
    }
    if (duplicatesIgnored_ > 0) {
        duplicatesIgnored_ = 0;
        const SqlError ignored = errors::duplicateKeyIgnored();
        message(ignored.native, ignored.description);
    }
    if (tempTables_ && !hidden)
        noteTempTable(step);
    return true;
}

bool Engine::busyStatement() const
{
    for (sqlite3_stmt* s = sqlite3_next_stmt(h_, nullptr); s; s = sqlite3_next_stmt(h_, s))
        if (sqlite3_stmt_busy(s))
            return true;
    return false;
}

void Engine::dropCatalogViewsWhenIdle()
{
    // Kept while a statement still reads rows (a result the caller reads later): they go at the next text.
    if (!catalogViewsMade_ || busyStatement())
        return;
    const SqlError keep = error_;
    catalogViewsMade_ = !dropCatalogViews(*this);
    error_ = keep;
}

bool Engine::endHeldCatalogue(bool report)
{
    const std::unique_ptr<HeldCatalogue> held = std::move(heldCatalogue_);
    SqlError error;
    if (held->end(&error))
        return true;
    if (report)
        error_ = error;
    return false;
}

bool Engine::runKept(const Step& step, bool* found, QVariant* firstValue)
{
    const auto at = kept_.find(&step);
    *found = at != kept_.end();
    if (!*found)
        return false;
    const KeptStatement statement = std::move(at->second);
    kept_.erase(at);
    rowVersionsMayAppear(step.utf8);
    sqlite3_stmt* st = statement.get();
    int rc = sqlite3_step(st);
    if (firstValue && rc == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL)
        *firstValue = qlonglong(sqlite3_column_int64(st, 0));
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(st);
    if (rc != SQLITE_DONE) {
        error_ = lastSqliteError(0, expandedText(st));
        return false;
    }
    return true;
}

bool Engine::stepReady(const Step& step)
{
    schemaWork_ = SchemaWork::None;
    if (heldCatalogue_ && !step.serverCatalogue && !endHeldCatalogue(true)) {
        failedRunning_ = true;
        return false;
    }
    // Made again each time: a rollback takes back views made inside its transaction.
    if (step.catalogViews) {
        catalogViewsMade_ = true;
        if (!installCatalogViews(*this)) {
            failedRunning_ = true;
            return false;
        }
    }
    return true;
}

bool Engine::stepWork(const Step& step)
{
    switch (step.kind) {
    case Step::NoOp: // PRINT and the SET options kept without acting count no rows either
        options_->rowCount = 0;
        return true;
    case Step::Fail:
        error_ = step.error;
        return false;
    case Step::Sql:
        return runSql(step) || changedThroughView(step);
    case Step::If: // a statement of its own, never one step of another's
        return run(Program{step});
    case Step::Native:
        // SET, transactions and the like count no rows; natives that run statements count theirs.
        options_->rowCount = 0;
        return step.native(*this);
    }
    return true;
}

bool Engine::runStep(const Step& step)
{
    if (!stepReady(step))
        return false;
    bool ok = true;
    if (step.kind == Step::If) {
        QVariant v;
        bool kept = false;
        QString typed;
        {
            const OwnStatements own(*this, step.layers);
            ok = (step.attach.isEmpty() || attach(step.attach)) &&
                 (!step.texts || typedValues(*step.texts, &typed, false, bindings_)) &&
                 (typed.isEmpty() ? runKept(step, &kept, &v) || (!kept && value(step.sql, {}, &v))
                                  : value(typed, {}, &v));
        }
        if (ok) {
            lastStatementError_ = 0; // the IF is a statement of its own
            return run(v.toInt() != 0 ? step.thenSteps : step.elseSteps);
        }
    } else {
        ok = stepWork(step);
    }
    if (ok) {
        lastStatementError_ = 0;
        return true;
    }
    options_->rowCount = 0;
    return statementFailed(error_, step.kind == Step::Fail && step.raised);
}

bool Engine::runStatementSteps(const Step* first, const Step* last)
{
    Savepoint whole(*this);
    const Step* failed = nullptr;
    for (const Step* step = first; step <= last && !failed; ++step) {
        if (!stepReady(*step)) {
            whole.end(false);
            return false;
        }
        if (!stepWork(*step))
            failed = step;
    }
    if (!failed && whole.end(true)) {
        lastStatementError_ = 0;
        return true;
    }
    if (failed)
        whole.end(false);
    options_->rowCount = 0;
    return statementFailed(error_, failed && failed->kind == Step::Fail && failed->raised);
}

bool Engine::capturesFollowTables(const QStringList& triggers)
{
    return triggers.isEmpty() || procedural::capturesFollowTables(*this, triggers);
}

procedural::State& Engine::procedural()
{
    if (!procedural_)
        procedural_ = procedural::makeState(options_->rowCount);
    return *procedural_;
}

bool Engine::changedThroughView(const Step& step)
{
    if (!step.throughView || !errors::isViewNotUpdatable(error_))
        return false;
    const SqlError refused = error_;
    if (const std::optional<bool> ran = (*step.throughView)(*this))
        return *ran;
    error_ = refused;
    return false;
}

bool Engine::runStatement(const Step& step)
{
    if (step.kind == Step::Sql)
        return runSql(step) || changedThroughView(step);
    if (step.kind == Step::Fail) {
        error_ = step.error;
        return false;
    }
    return step.kind != Step::Native || step.native(*this);
}

bool Engine::runActions(const std::function<bool()>& actions)
{
    if (!procedural_ || !procedural::hasTriggers(*procedural_))
        return actions();
    return procedural::withTriggersOnce(*this, actions);
}

bool Engine::releaseRows()
{
    rows_.reset();
    return alterTempTables({}, true);
}

bool Engine::run(const Admitted<Program>& admitted)
{
    const AdmittedRun running(*this, admitted);
    return run(*admitted);
}

bool Engine::runHeld(const Program& steps)
{
    if (admittedRuns_ == 0)
        return fail(errors::layerFailure("steps run past the door"));
    return run(steps);
}

bool Engine::run(const Program& program)
{
    const Step* const end = program.data() + program.size();
    for (const Step* step = program.data(); step != end; ++step) {
        if (!step->continues) {
            if (!runStep(*step))
                return false;
            continue;
        }
        const Step* last = step;
        while (last->continues && last + 1 != end)
            ++last;
        if (!runStatementSteps(step, last))
            return false;
        step = last;
    }
    return true;
}

bool Engine::runText(const QString& tsql)
{
    // dynamic SQL is a scope of its own: its INSERTs leave the caller's SCOPE_IDENTITY() as it was, and what
    // it sets with SET ends with it
    const SessionOptions settings = *options_;
    const QVariant scopeIdentity = std::exchange(options_->scopeIdentity, QVariant());
    const auto program = compiled(tsql);
    bool ok = false;
    {
        // its #tables of its caller's names are its own, as a procedure's are
        procedural::Frame frame(procedural());
        {
            const TempTableScope temp(*this, &frame);
            ok = run(program);
        }
        procedural::releaseTables(*this, frame);
    }
    options_->restoreSettings(settings);
    options_->scopeIdentity = scopeIdentity;
    return ok;
}

void Engine::startBatch()
{
    error_ = SqlError{};
    // each batch the caller sends is a scope of its own
    if (batches_ == 1)
        options_->scopeIdentity = QVariant();
    statementErrors_.clear();
    messages_.clear();
    endMessages();
    recordsAffected_ = -1;
    rows_.reset();
    rowColumns_.clear();
    dropCatalogViewsWhenIdle();
    if (!tempTableEnds_.isEmpty())
        alterTempTables({}, true);
    failedRunning_ = false;
}

bool Engine::runBatch(const QString& tsql, bool* began, const StatementValues* values)
{
    bool ok = false;
    // No statement text, however malformed, may end the program: what the layer throws fails the statement.
    try {
        if (values) {
            *began = true;
            ok = procedural::runWithValues(*this, tsql, *values);
        } else if (tsql.size() > kCachedTextLimit && runLongBatch(tsql, &ok)) {
            *began = true;
        } else {
            const auto program = compiled(tsql);
            *began = compileBatch(*program);
            ok = *began && run(program);
        }
    } catch (const std::exception& x) {
        ok = fail(errors::layerFailure(x.what()));
    } catch (...) {
        ok = fail(errors::layerFailure("unknown"));
    }
    return ok;
}

bool Engine::endBatch(bool ok, bool began, const std::vector<quint64>& levelsAtStart)
{
    kept_.clear();
    boundStatements_.clear();
    for (const Utf8Text& t : std::exchange(lentToDriver_, {}))
        giveBack(t);
    if (procedural_)
        procedural::batchEnded(*procedural_);
    if (heldCatalogue_ && !endHeldCatalogue(ok))
        ok = false;
    dropCatalogViewsWhenIdle();
    if (!ok && began) {
        if ((options_->xactAbort || abortsTransaction_) && failedRunning_) {
            // XACT_ABORT: the error rolls back the transaction statements see (a step's own stays).
            if (visibleLevels() > 0) {
                const SqlError keep = error_;
                rollbackFrom(firstVisible());
                error_ = keep;
            }
        } else {
            // An error that ended the batch left a COMMIT further on unrun: what the batch began is rolled
            // back here, or it would hold every later statement (a step's key write included) uncommitted.
            giveBackOpenTransactions(levelsAtStart);
        }
    }
    abortsTransaction_ = false;
    failedInTrigger_ = false;
    endedBatch_ = false;
    thrown_ = false;
    nativeTriggerBodies_ = 0;
    if (!ok && ownSavepoints_ == 0 && tranLevels_.empty() && !autocommit()) {
        // A statement cut short (a timeout, a cancel) where the layer's own savepoint could not be ended: what
        // it began goes, as any failed statement's work goes, so the next batch finds no transaction.
        const SqlError keep = error_;
        exec(QStringLiteral("ROLLBACK"));
        error_ = keep;
    }
    if (doomed_) {
        // an uncommittable transaction the batch left open is rolled back at its end
        if (visibleLevels() > 0) {
            rollbackFrom(firstVisible());
            statementErrors_.push_back(
                errors::error(3998, QStringLiteral("Uncommittable transaction is "
                                                   "detected at the end of the batch. "
                                                   "The transaction is rolled back.")));
        }
        doom(false);
    }
    return ok;
}

void Engine::batchResult(const QString& tsql, SqliteTsql::Result& result)
{
    endMessages();
    result.messages = std::move(messages_);
    messages_.clear();
    result.recordsAffected = recordsAffected_;
    result.rows = std::move(rows_);
    result.rowColumns = std::move(rowColumns_);
    rowColumns_.clear();
    if (!result.ok)
        result.errors = std::move(statementErrors_);
    else if (!statementErrors_.empty())
        result.errors.swap(statementErrors_); // the batch ran to its end past statements that failed
    statementErrors_.clear();
    if (!result.ok)
        result.errors.push_back(error_);
    if (!result.errors.empty()) {
        result.ok = false;
        for (SqlError& e : result.errors) {
            if (e.sqlState.isEmpty())
                e.sqlState = QStringLiteral("42000");
            e.description = platform::maskSecretsOf(e.description, tsql);
            e.statement = platform::maskSecrets(tsql);
        }
        result.error = result.errors.front();
    }
}

SqliteTsql::Result Engine::execute(const QString& tsql, const SqliteTsql::RowReader* read,
                                   const StatementValues* values)
{
    SqliteTsql::Result result;
    read_ = read;
    ++batches_;
    const auto noReader = qScopeGuard([this] {
        read_ = nullptr;
        --batches_;
    });
    if (!h_) {
        result.ok = false;
        result.error = errors::connectionNotOpen(QStringLiteral("08003"));
        return result;
    }
    startBatch();
    // what a run with bound values prepared serves the next run of its text, and no other batch
    if (!values)
        boundStatements_.clear();
    const std::vector<quint64> levelsAtStart = openLevels();
    bool began = false;
    try {
        result.ok = runBatch(tsql, &began, values);
    } catch (const std::bad_alloc&) {
        // memory the script took ends its batch, and what the batch began is given back
        result.ok = fail(errors::outOfMemory());
    }
    std::map<QByteArray, KeptStatement> prepared;
    if (values)
        prepared.swap(boundStatements_);
    result.ok = endBatch(result.ok, began, levelsAtStart);
    boundStatements_.swap(prepared);
    batchResult(tsql, result);
    return result;
}

// SqliteTsql -----------------------------------------------------------------------------------

SqlError Engine::lastSqliteError(int missingNative, const QString& statement) const
{
    if (!h_)
        return errors::connectionNotOpen(QStringLiteral("08003"));
    const QString message = QString::fromUtf8(sqlite3_errmsg(h_));
    SqlError e;
    if (procedural_ && procedural::functionError(*procedural_, message, &e))
        return e;
    e = mapSqliteError(sqlite3_extended_errcode(h_), message, statement, h_);
    if (missingNative == errors::native::TableNotFound && e.native == 208) {
        e.native = missingNative;
        e.description = errors::cannotFindObject(missingNative, e.description.section(QLatin1Char('\''), 1, -2))
                            .description;
    } else if (missingNative > 0 && e.native == 208)
        e.native = missingNative;
    if (e.native == 1105 && identityExhausted()) {
        const QString statement = e.statement;
        e = errors::arithmeticOverflow(QStringLiteral("bigint"));
        e.description = QStringLiteral("Arithmetic overflow error converting IDENTITY to data type bigint.");
        e.statement = statement;
    }
    return e;
}

bool Engine::attach(const QStringList& names)
{
    for (const QString& n : names) {
        const QString key = n.toLower();
        if (attached_.contains(key))
            continue;
        // The server's own databases hold no table a script may name (its catalogue is the layer's, reached
        // through the catalogue views and the procedures of logins and roles): each is an empty one here, and a
        // name in it is missing when the statement runs, as any other missing name.
        if (isServersDatabase(n)) {
            const OwnStatements own(*this);
            if (!exec(QStringLiteral("ATTACH DATABASE ':memory:' AS %1").arg(quoteIdent(n))))
                return false;
            attached_.insert(key);
            continue;
        }
        const QString file = databaseFile(n);
        if (file.isEmpty())
            return fail(errors::databaseNotOnServer(n));
        QString refused;
        if (!platform::checkDataFile(file, context_.filesSharedWithGroup, &refused))
            return fail(errors::databaseFileRefused(n, refused));
        // A file of an earlier build is brought up before any statement reads it.
        if (!upgradeDatabaseFile(*this, file, n))
            return false;
        const OwnStatements own(*this);
        if (!exec(QStringLiteral("ATTACH DATABASE %1 AS %2").arg(quoteLiteral(file), quoteIdent(n))))
            return false;
        attached_.insert(key);
    }
    return true;
}

} // namespace dialect
