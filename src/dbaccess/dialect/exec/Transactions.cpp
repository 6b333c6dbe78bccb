// SQL Server's transaction statements on SQLite. BEGIN TRANSACTION counts levels as SQL Server does
// (@@TRANCOUNT); the outermost is SQLite's transaction and every inner one a savepoint of its own, so that a
// failed batch can give back exactly what it began. SAVE TRANSACTION makes a savepoint that ROLLBACK
// TRANSACTION name returns to without ending any level; ROLLBACK without a name ends them all. A frame (an
// update step's transaction) hides the levels below it: statements count, commit and roll back only their
// own. No transaction is ever open on SQLite without a level here: SQLite's own transaction statements are
// refused, and a statement that opened one anyway fails and is rolled back.

#include "dbaccess/dialect/errors/Errors.h"
#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/types/TypeFacts.h"

#include <sqlite3.h>

#include <algorithm>
#include <utility>

namespace dialect {

namespace {

QString levelSavepoint(quint64 id)
{
    return QStringLiteral("tsql_tran%1").arg(id);
}

QString savedSavepoint(quint64 id)
{
    return QStringLiteral("tsql_save%1").arg(id);
}

} // namespace

void Engine::doom(bool on)
{
    if (on == doomed_ || !h_)
        return;
    doomed_ = on;
    denied_ = false;
}

void Engine::dropEndedLevels()
{
    if (autocommit()) {
        tranLevels_.clear();
        savedPoints_.clear();
    }
}

std::vector<quint64> Engine::openLevels() const
{
    std::vector<quint64> ids;
    if (autocommit())
        return ids;
    for (const TranLevel& level : tranLevels_)
        ids.push_back(level.id);
    return ids;
}

SqliteTsql::OpenTransaction Engine::openTransaction() const
{
    if (autocommit() || tranLevels_.empty())
        return {};
    return {int(tranLevels_.size()), tranLevels_.front().id};
}

size_t Engine::frameLevels() const
{
    if (!frameTop_)
        return 0;
    for (size_t k = 0; k < tranLevels_.size(); ++k)
        if (tranLevels_[k].id == frameTop_)
            return k + 1;
    return 0; // the frame's transaction is gone
}

int Engine::visibleLevels() const
{
    if (autocommit())
        return 0;
    int n = 0;
    for (size_t k = frameLevels(); k < tranLevels_.size(); ++k)
        n += tranLevels_[k].guard ? 0 : 1;
    return n;
}

size_t Engine::firstVisible() const
{
    size_t k = frameLevels();
    while (k < tranLevels_.size() && tranLevels_[k].guard)
        ++k;
    return k;
}

size_t Engine::lastVisible() const
{
    for (size_t k = tranLevels_.size(); k > frameLevels(); --k)
        if (!tranLevels_[k - 1].guard)
            return k - 1;
    return tranLevels_.size();
}

void Engine::setFrame(bool on)
{
    frameTop_ = on && !autocommit() && !tranLevels_.empty() ? tranLevels_.back().id : 0;
}

bool Engine::beginTransaction(const QString& name)
{
    dropEndedLevels();
    const quint64 id = ++tranSeq_;
    if (autocommit()) {
        // A deferred BEGIN that read before writing would fail at once with SQLITE_BUSY once another
        // connection committed; taking the write lock first makes it wait for the lock instead.
        if (!exec(QStringLiteral("BEGIN IMMEDIATE")))
            return false;
        tranLevels_.push_back({id, QString(), name});
        return true;
    }
    if (!exec(QLatin1String("SAVEPOINT ") + levelSavepoint(id)))
        return false;
    tranLevels_.push_back({id, levelSavepoint(id), name});
    return true;
}

bool Engine::commitTransaction()
{
    if (doomed_ && visibleLevels() > 0)
        return fail(errors::uncommittableTransaction());
    if (visibleLevels() == 0) {
        dropEndedLevels();
        return fail(errors::noTransactionToEnd(QStringLiteral("COMMIT")));
    }
    const size_t k = lastVisible();
    // (a level with a savepoint began inside a transaction begun otherwise: a trigger's statement's)
    if (k > 0 || !tranLevels_[k].savepoint.isEmpty()) {
        // A batch guard above the level goes with it: what the batch did can no longer be undone alone.
        const TranLevel level = tranLevels_[k];
        tranLevels_.resize(k);
        // A savepoint made inside the level outlives its COMMIT on SQL Server: the level's own savepoint then
        // stays on SQLite's stack (released with the outermost) so that the savepoint can still be returned
        // to.
        bool holdsSaved = false;
        for (SavedPoint& saved : savedPoints_) {
            if (saved.levels > tranLevels_.size()) {
                saved.levels = tranLevels_.size();
                holdsSaved = true;
            }
        }
        return holdsSaved || exec(QLatin1String("RELEASE ") + level.savepoint);
    }
    tranLevels_.clear();
    savedPoints_.clear();
    return exec(QStringLiteral("COMMIT"));
}

namespace {

using HeldValue = std::unique_ptr<sqlite3_value, void (*)(sqlite3_value*)>;

// A table variable's table as a rollback found it: its definition, its indexes and its rows as stored,
// rowid first.
struct HeldTable {
    QString name;
    QString definition;
    QStringList indexes;
    QStringList columns;
    std::vector<HeldValue> values; // row after row
};

bool holdTable(Engine& e, const QString& name, HeldTable* out)
{
    std::vector<QVariantList> schema;
    std::vector<QVariantList> columns;
    if (!Engine::OwnStatements::query(
            e,
            QStringLiteral("SELECT type, sql FROM temp.sqlite_master WHERE tbl_name = ?1 AND sql IS NOT "
                           "NULL ORDER BY type = 'index'"),
            {name}, &schema) ||
        schema.empty() || schema[0][0].toString() != QLatin1String("table") ||
        !e.query(QStringLiteral("SELECT name FROM pragma_table_info(?1, 'temp')"), {name}, &columns))
        return false;
    out->name = name;
    out->definition = schema[0][1].toString();
    for (size_t i = 1; i < schema.size(); ++i)
        out->indexes << schema[i][1].toString();
    out->columns << QStringLiteral("rowid");
    for (const QVariantList& c : columns)
        out->columns << quoteIdent(c[0].toString());
    const QByteArray sql = QStringLiteral("SELECT %1 FROM temp.%2")
                               .arg(out->columns.join(QLatin1String(", ")), quoteIdent(name))
                               .toUtf8();
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(e.handle(), sql.constData(), int(sql.size()), &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return false;
    }
    const int n = sqlite3_column_count(raw);
    while (sqlite3_step(raw) == SQLITE_ROW)
        for (int c = 0; c < n; ++c)
            out->values.emplace_back(sqlite3_value_dup(sqlite3_column_value(raw, c)), &sqlite3_value_free);
    return sqlite3_finalize(raw) == SQLITE_OK;
}

bool putBack(Engine& e, const HeldTable& t)
{
    // the definition SQLite keeps names no schema: the table is made again among the temporary ones
    const QString definition =
        QLatin1String("CREATE TEMP ") + t.definition.mid(QLatin1String("CREATE ").size());
    if (!e.exec(QLatin1String("DROP TABLE IF EXISTS temp.") + quoteIdent(t.name)) || !e.exec(definition))
        return false;
    for (const QString& index : t.indexes)
        if (!e.exec(index))
            return false;
    QStringList marks;
    for (qsizetype i = 1; i <= t.columns.size(); ++i)
        marks << QStringLiteral("?%1").arg(i);
    const QByteArray sql =
        QStringLiteral("INSERT INTO temp.%1 (%2) VALUES (%3)")
            .arg(quoteIdent(t.name), t.columns.join(QLatin1String(", ")), marks.join(QLatin1String(", ")))
            .toUtf8();
    sqlite3_stmt* raw = nullptr;
    bool ok = sqlite3_prepare_v2(e.handle(), sql.constData(), int(sql.size()), &raw, nullptr) == SQLITE_OK;
    const size_t n = size_t(t.columns.size());
    for (size_t row = 0; ok && row < t.values.size(); row += n) {
        sqlite3_reset(raw);
        for (size_t c = 0; c < n; ++c)
            sqlite3_bind_value(raw, int(c) + 1, t.values[row + c].get());
        ok = sqlite3_step(raw) == SQLITE_DONE;
    }
    return sqlite3_finalize(raw) == SQLITE_OK && ok;
}

} // namespace

// Table variables are in no transaction: what a rollback would take back of them (their rows, or the table
// itself when it was declared inside the transaction) is put back as it was.
bool Engine::rollbackSqlite(const QString& sql)
{
    const std::vector<IdentityCounter> counters = identityCounters();
    if (tableVariables_.isEmpty()) {
        const bool ok = exec(sql);
        keepIdentityCounters(counters);
        keepSequenceNumbers();
        return ok;
    }
    const Bindings* was = std::exchange(bindings_, nullptr);
    const OwnStatements own(*this);
    std::vector<HeldTable> held(size_t(tableVariables_.size()));
    for (qsizetype i = 0; i < tableVariables_.size(); ++i)
        if (!holdTable(*this, tableVariables_[i], &held[size_t(i)]))
            held[size_t(i)].name.clear();
    const bool ok = exec(sql);
    keepIdentityCounters(counters);
    const SqlError keep = error_;
    const bool doomed = std::exchange(doomed_, false);
    for (const HeldTable& t : held)
        if (!t.name.isEmpty())
            putBack(*this, t);
    doomed_ = doomed;
    error_ = keep;
    bindings_ = was;
    keepSequenceNumbers();
    return ok;
}

Engine::~Engine()
{
    if (h_ && autocommit())
        keepSequenceNumbers();
}

// A sequence's record as its last number left it, where a rollback took that number back (the record a
// rollback took away, or one changed to hand out lower numbers, stays as it is).
void Engine::keepSequenceNumbers()
{
    if (sequenceNumbers_.isEmpty())
        return;
    const SqlError keep = error_;
    const Bindings* was = std::exchange(bindings_, nullptr);
    const OwnStatements own(*this);
    for (auto it = sequenceNumbers_.cbegin(); it != sequenceNumbers_.cend(); ++it)
        OwnStatements::value(
            *this,
            QStringLiteral("UPDATE main._tsql_modules SET translated = json_set(translated, '$.last', ?2, "
                           "'$.current', ?2) "
                           "WHERE name = ?1 COLLATE " TSQL_NAMES
                           " AND xtype = 'SO' AND (json_extract(translated, "
                           "'$.last') IS NULL OR (json_extract(translated, '$.increment') > 0) = (?2 > "
                           "json_extract(translated, '$.last')))"),
            {it.key(), it.value()});
    error_ = keep;
    bindings_ = was;
}

bool Engine::rollbackAll()
{
    doom(false);
    tranLevels_.clear();
    savedPoints_.clear();
    return rollbackSqlite(QStringLiteral("ROLLBACK"));
}

bool Engine::rollbackFrom(size_t first)
{
    if (first == 0 && tranLevels_[0].savepoint.isEmpty())
        return rollbackAll();
    const QString savepoint = tranLevels_[first].savepoint;
    tranLevels_.resize(first);
    if (visibleLevels() == 0)
        doom(false);
    std::erase_if(savedPoints_, [&](const SavedPoint& p) { return p.levels > first; });
    const bool back = rollbackSqlite(QLatin1String("ROLLBACK TO ") + savepoint);
    return exec(QLatin1String("RELEASE ") + savepoint) && back;
}

void Engine::beginFiring(const QString& savepoint, int seq)
{
    firing_ = {savepoint, seq, visibleLevels() == 0, false};
}

bool Engine::rollbackInTrigger()
{
    // What SQLite drops with the levels: every savepoint made since the statement's, its own too unless it
    // stays to hold what the triggers still do.
    cancelled_ = {firing_.implied ? firing_.seq + 1 : firing_.seq, savepointSeq_};
    firing_.ended = true;
    if (!firing_.implied)
        return rollbackFrom(firstVisible());
    // the levels statements see began in the triggers, inside the statement's savepoint
    const size_t first = firstVisible();
    tranLevels_.resize(first);
    std::erase_if(savedPoints_, [&](const SavedPoint& p) { return p.levels > first; });
    doom(false);
    return rollbackSqlite(QLatin1String("ROLLBACK TO ") + firing_.savepoint);
}

bool Engine::rollbackTransaction(const QString& name)
{
    // In a trigger, ROLLBACK without a savepoint's name ends the transaction the statement is part of.
    if (firing() && !firing_.ended &&
        (name.isEmpty() || visibleLevels() == 0 || tranLevels_[firstVisible()].name == name))
        return rollbackInTrigger();
    if (visibleLevels() == 0) {
        dropEndedLevels();
        return fail(errors::noTransactionToEnd(QStringLiteral("ROLLBACK")));
    }
    // Without a name, or with the name of the outermost level statements see: every such level, as on SQL
    // Server (a step's own transaction below them stays).
    const size_t first = firstVisible();
    if (name.isEmpty() || tranLevels_[first].name == name)
        return rollbackFrom(first);
    auto saved = std::find_if(savedPoints_.rbegin(), savedPoints_.rend(),
                              [&](const SavedPoint& p) { return p.name == name && p.levels > first; });
    if (saved == savedPoints_.rend())
        return fail(errors::noSavepointNamed(name));
    const SavedPoint point = *saved;
    savedPoints_.erase(saved.base(), savedPoints_.end());
    if (!rollbackSqlite(QLatin1String("ROLLBACK TO ") + point.savepoint))
        return false;
    // The levels begun after the savepoint stay open (@@TRANCOUNT does not change), but SQLite dropped
    // their savepoints: each gets a new one where it now starts.
    for (size_t k = point.levels; k < tranLevels_.size(); ++k)
        if (!tranLevels_[k].savepoint.isEmpty() &&
            !exec(QLatin1String("SAVEPOINT ") + tranLevels_[k].savepoint))
            return false;
    return true;
}

bool Engine::saveTransaction(const QString& name)
{
    if (visibleLevels() == 0) {
        dropEndedLevels();
        return fail(errors::noTransactionToSave());
    }
    const QString savepoint = savedSavepoint(++tranSeq_);
    if (!exec(QLatin1String("SAVEPOINT ") + savepoint))
        return false;
    savedPoints_.push_back({name, savepoint, tranLevels_.size()});
    return true;
}

bool Engine::beginAdoTransaction()
{
    if (!beginTransaction(QString()))
        return false;
    adoLevel_ = tranLevels_.back().id;
    return true;
}

bool Engine::endAdoTransaction(bool commit)
{
    dropEndedLevels();
    const quint64 id = std::exchange(adoLevel_, 0);
    const auto level =
        std::find_if(tranLevels_.begin(), tranLevels_.end(), [&](const TranLevel& l) { return l.id == id; });
    if (!id || level == tranLevels_.end()) // a statement ended it
        return fail(
            errors::noTransactionToEnd(commit ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK")));
    const size_t first = size_t(level - tranLevels_.begin());
    if (!commit)
        return rollbackFrom(first);
    const QString savepoint = level->savepoint;
    tranLevels_.resize(first);
    std::erase_if(savedPoints_, [&](const SavedPoint& p) { return p.levels > first; });
    return exec(first == 0 ? QStringLiteral("COMMIT") : QLatin1String("RELEASE ") + savepoint);
}

quint64 Engine::beginGuard()
{
    if (!beginTransaction(QString()))
        return 0;
    tranLevels_.back().guard = true;
    return tranLevels_.back().id;
}

bool Engine::endGuard(quint64 id, bool keep)
{
    dropEndedLevels();
    const auto level =
        std::find_if(tranLevels_.begin(), tranLevels_.end(), [&](const TranLevel& l) { return l.id == id; });
    // Gone with a transaction the batch or SQLite ended: what the batch did stands as it ended it.
    if (level == tranLevels_.end())
        return keep;
    const size_t at = size_t(level - tranLevels_.begin());
    const SqlError keepError = error_;
    bool ok = true;
    if (!keep) {
        ok = rollbackFrom(at);
    } else if (at + 1 == tranLevels_.size() &&
               (at == 0 || std::none_of(savedPoints_.begin(), savedPoints_.end(),
                                        [&](const SavedPoint& p) { return p.levels > at; }))) {
        // Nothing the batch began stays open above it: released, or committed when it is the outermost (its
        // savepoints end with it, as on SQL Server).
        const QString savepoint = level->savepoint;
        tranLevels_.pop_back();
        std::erase_if(savedPoints_, [&](const SavedPoint& p) { return p.levels > at; });
        ok = exec(at == 0 ? QStringLiteral("COMMIT") : QLatin1String("RELEASE ") + savepoint);
    } else {
        // The batch left its own transaction or savepoint open: the guard's savepoint stays on SQLite's stack
        // inside them until they end, and the levels forget it.
        tranLevels_.erase(level);
        for (SavedPoint& saved : savedPoints_)
            if (saved.levels > at)
                --saved.levels;
    }
    error_ = keepError;
    return ok;
}

bool Engine::giveBackOpenTransactions(const std::vector<quint64>& levelsAtStart)
{
    if (autocommit()) { // SQLite itself rolled it back
        dropEndedLevels();
        return false;
    }
    // The first level that was not open when the batch began, compared by identity: a batch that committed
    // a transaction and began another at the same depth began that one.
    size_t first = 0;
    while (first < tranLevels_.size() && first < levelsAtStart.size() &&
           tranLevels_[first].id == levelsAtStart[first])
        ++first;
    if (first >= tranLevels_.size())
        return false;
    const SqlError keep = error_;
    rollbackFrom(first);
    error_ = errors::openTransactionRolledBack(keep, first == 0);
    return true;
}

bool Engine::levelsAgree()
{
    if (ownSavepoints_ > 0 || autocommit() == tranLevels_.empty())
        return true;
    if (autocommit()) {
        // Ended by SQLite itself (a failure that rolls the transaction back): nothing is left to give back.
        dropEndedLevels();
        return true;
    }
    const SqlError keep = error_;
    exec(QStringLiteral("ROLLBACK"));
    savedPoints_.clear();
    error_ = keep.native ? keep : errors::transactionOpenedBehindTheLayer();
    return false;
}

namespace {

void tranCountFunction(sqlite3_context* ctx, int, sqlite3_value**)
{
    const auto* e = static_cast<const Engine*>(sqlite3_user_data(ctx));
    sqlite3_result_int(ctx, e->tranCount());
}

// 1 with a transaction open, -1 when it can no longer commit, 0 without one.
void xactStateFunction(sqlite3_context* ctx, int, sqlite3_value**)
{
    const auto* e = static_cast<const Engine*>(sqlite3_user_data(ctx));
    sqlite3_result_int(ctx, e->tranCount() > 0 ? (e->doomed() ? -1 : 1) : 0);
}

// @@ERROR
void errorFunction(sqlite3_context* ctx, int, sqlite3_value**)
{
    const auto* e = static_cast<const Engine*>(sqlite3_user_data(ctx));
    sqlite3_result_int(ctx, e->lastStatementError());
}

// tsql_trigger_begins() and tsql_trigger_ends(): the first and last statements of a trigger SQLite runs
// itself.
void triggerBeginsFunction(sqlite3_context* ctx, int, sqlite3_value**)
{
    static_cast<Engine*>(sqlite3_user_data(ctx))->nativeTriggerBody(true);
    sqlite3_result_null(ctx);
}

void triggerEndsFunction(sqlite3_context* ctx, int, sqlite3_value**)
{
    static_cast<Engine*>(sqlite3_user_data(ctx))->nativeTriggerBody(false);
    sqlite3_result_null(ctx);
}

} // namespace

Savepoint::~Savepoint()
{
    if (!done_)
        e_.release(name_, seq_, false);
}

bool Savepoint::end(bool ok)
{
    done_ = true;
    return e_.release(name_, seq_, ok);
}

bool registerTransactionFunctions(Engine& e)
{
    const auto add = [&](const char* name, void (*f)(sqlite3_context*, int, sqlite3_value**)) {
        return createFunction(e.handle(), name, 0, SQLITE_UTF8, &e, f, nullptr, nullptr, nullptr) ==
               SQLITE_OK;
    };
    if (add("tsql_trancount", tranCountFunction) && add("XACT_STATE", xactStateFunction) &&
        add("tsql_error", errorFunction) && add("tsql_trigger_begins", triggerBeginsFunction) &&
        add("tsql_trigger_ends", triggerEndsFunction))
        return true;
    return e.fail(errors::notOnEmbeddedEngine(QStringLiteral("@@TRANCOUNT")));
}

} // namespace dialect
