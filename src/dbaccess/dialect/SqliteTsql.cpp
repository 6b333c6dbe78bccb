#include "dbaccess/dialect/SqliteTsql.h"

#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/Errors.h"
#include "dbaccess/dialect/functions/FunctionSupport.h"
#include "dbaccess/dialect/translate/Translation.h"
#include "dbaccess/dialect/procedural/Procedural.h"
#include "platform/Paths.h"
#include "platform/Secrets.h"
#include "platform/Text.h"
#include "dbaccess/dialect/functions/Functions.h"
#include "dbaccess/dialect/catalog/Catalog.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlError>
#include <QVariant>

#include <algorithm>
#include <cmath>

#include <sqlite3.h>

namespace dialect {

namespace {

constexpr int kCacheLimit = 4096;
// Texts longer than this (a script's batches) come once: kept, their translations would only hold memory.
constexpr qsizetype kCachedTextLimit = 16 * 1024;
constexpr size_t kKeptStatements = 2000;

using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

// A statement's text with its bound values written in, as a failure reads the values it names.
QString expandedText(sqlite3_stmt* st)
{
    char* text = st ? sqlite3_expanded_sql(st) : nullptr;
    const QString out = QString::fromUtf8(text);
    sqlite3_free(text);
    return out;
}

} // namespace

// Engine ---------------------------------------------------------------------------------------

Engine::Engine(QSqlDatabase db, ServerContext context, sqlite3* handle)
    : db_(std::move(db)), context_(std::move(context)), h_(handle ? handle : sqliteHandle(db_)),
      throughDriver_(handle != nullptr)
{
}

bool Engine::install(SqlError* error)
{
    if (!throughDriver_)
        h_ = sqliteHandle(db_);
    if (!h_) {
        if (error)
            *error = errors::connectionNotOpen(QStringLiteral("08001"));
        return false;
    }
    // In DDL a double-quoted name that is no column is an error, as on SQL Server, not a text: an index on a
    // missing column would otherwise index a constant and break the table's next rebuild. Schemas stored
    // before are still read.
    sqlite3_db_config(h_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // The Bloom filter of a join through an automatic index hashes a text's bytes, so it drops rows the
    // collation holds equal ('10 ' beside '10'); this SQLite offers no other switch for it.
    constexpr unsigned kBloomFilter = 0x00080000;
    sqlite3_test_control(SQLITE_TESTCTRL_OPTIMIZATIONS, h_, kBloomFilter);
    if (!registerFunctions(h_, &context_, options_, &constraints_.catalogue) ||
        !registerTransactionFunctions(*this) || !registerRecursionLimit(*this) || !installCatalog(*this) ||
        !upgradeStoredForms(*this, context_.databaseName) || !procedural::install(*this)) {
        if (error)
            *error = error_;
        return false;
    }
    return true;
}

bool Engine::autocommit() const
{
    return h_ && sqlite3_get_autocommit(h_) != 0;
}

qint64 Engine::changes() const
{
    return h_ ? sqlite3_changes64(h_) : 0;
}

bool Engine::fail(int native, const QString& description)
{
    error_ = errors::error(native, description);
    return false;
}

bool Engine::fail(const SqlError& e)
{
    error_ = e;
    return false;
}

SqlError Engine::lastSqliteError(int missingNative, const QString& statement) const
{
    if (!h_)
        return errors::connectionNotOpen(QStringLiteral("08003"));
    const QString message = QString::fromUtf8(sqlite3_errmsg(h_));
    SqlError e;
    if (procedural_ && procedural::functionError(*procedural_, message, &e))
        return e;
    e = mapSqliteError(sqlite3_extended_errcode(h_), message, statement, h_);
    if (missingNative > 0 && e.native == 208)
        e.native = missingNative;
    if (e.native == 1105 && identityExhausted()) {
        const QString statement = e.statement;
        e = errors::arithmeticOverflow(QStringLiteral("bigint"));
        e.description = QStringLiteral("Arithmetic overflow error converting IDENTITY to data type bigint.");
        e.statement = statement;
    }
    return e;
}

// SQLite reports a row number past bigint as a full disk: an identity at its last value says which it is.
bool Engine::identityExhausted() const
{
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(h_, "SELECT 1 FROM main.sqlite_sequence WHERE seq = 9223372036854775807", -1, &raw,
                           nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return false;
    }
    const bool found = sqlite3_step(raw) == SQLITE_ROW;
    sqlite3_finalize(raw);
    return found;
}

bool Engine::exec(const QString& sql)
{
    return exec(sql.toUtf8());
}

bool Engine::exec(const QByteArray& utf8)
{
    rowVersionsMayAppear(utf8);
    if (bindings_)
        return execBound(utf8);
    const char* tail = utf8.constData();
    const char* end = tail + utf8.size();
    while (tail && tail < end) {
        sqlite3_stmt* raw = nullptr;
        const char* start = tail;
        const int prepared = sqlite3_prepare_v2(h_, tail, int(end - tail), &raw, &tail);
        const Statement st(raw, &sqlite3_finalize);
        if (prepared != SQLITE_OK) {
            error_ = lastSqliteError(0, QString::fromUtf8(start, int(end - start)));
            return false;
        }
        if (!st)
            break;
        int rc;
        while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) {
            error_ = lastSqliteError(0, expandedText(st.get()));
            return false;
        }
    }
    return true;
}

bool Engine::execBound(const QByteArray& utf8)
{
    auto found = boundStatements_.find(utf8);
    if (found == boundStatements_.end()) {
        const char* tail = nullptr;
        sqlite3_stmt* raw = nullptr;
        const int prepared = sqlite3_prepare_v2(h_, utf8.constData(), int(utf8.size()), &raw, &tail);
        KeptStatement st(raw, &sqlite3_finalize);
        if (prepared != SQLITE_OK) {
            error_ = lastSqliteError(0, QString::fromUtf8(utf8));
            return false;
        }
        // Texts of several statements (the layer's own) run as they are, prepared each time.
        if (!st || (tail && tail < utf8.constData() + utf8.size() && QByteArray(tail).trimmed().size() > 0)) {
            st.reset();
            const Bindings* keep = bindings_;
            bindings_ = nullptr;
            const bool ok = exec(utf8);
            bindings_ = keep;
            return ok;
        }
        found = boundStatements_.emplace(utf8, std::move(st)).first;
    }
    sqlite3_stmt* st = found->second.get();
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (!bindings_->bind(st, &error_))
        return false;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) {
        error_ = lastSqliteError(0);
        return false;
    }
    return true;
}

bool Engine::query(const QString& sql, const QVariantList& binds, std::vector<QVariantList>* rows)
{
    rows->clear();
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* raw = nullptr;
    const int prepared = sqlite3_prepare_v2(h_, utf8.constData(), int(utf8.size()), &raw, nullptr);
    const Statement owner(raw, &sqlite3_finalize);
    sqlite3_stmt* st = owner.get();
    if (prepared != SQLITE_OK) {
        error_ = lastSqliteError(0, sql);
        return false;
    }
    std::vector<QByteArray> keep;
    keep.reserve(size_t(binds.size()));
    for (int i = 0; i < binds.size(); ++i) {
        const QVariant& v = binds[i];
        if (v.isNull()) {
            sqlite3_bind_null(st, i + 1);
        } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) {
            sqlite3_bind_int64(st, i + 1, v.toLongLong());
        } else if (v.typeId() == QMetaType::QByteArray) {
            keep.push_back(v.toByteArray());
            sqlite3_bind_blob(st, i + 1, keep.back().constData(), int(keep.back().size()), SQLITE_STATIC);
        } else {
            keep.push_back(v.toString().toUtf8());
            sqlite3_bind_text(st, i + 1, keep.back().constData(), int(keep.back().size()), SQLITE_STATIC);
        }
    }
    int rc;
    const int columns = sqlite3_column_count(st);
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QVariantList row;
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                row << QVariant(qlonglong(sqlite3_column_int64(st, c)));
                break;
            case SQLITE_FLOAT:
                row << sqlite3_column_double(st, c);
                break;
            case SQLITE_NULL:
                row << QVariant(QMetaType::fromType<QString>());
                break;
            case SQLITE_BLOB:
                if (Decimal wide; exact::fromWideForm(static_cast<const char*>(sqlite3_column_blob(st, c)),
                                                      sqlite3_column_bytes(st, c), &wide)) {
                    row << exact::text(wide);
                    break;
                }
                [[fallthrough]];
            default:
                row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                         sqlite3_column_bytes(st, c));
            }
        }
        rows->push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) {
        error_ = lastSqliteError(0, expandedText(st));
        return false;
    }
    return true;
}

bool Engine::value(const QString& sql, const QVariantList& binds, QVariant* out)
{
    *out = QVariant();
    std::vector<QVariantList> rows;
    if (!query(sql, binds, &rows))
        return false;
    if (!rows.empty() && !rows.front().isEmpty())
        *out = rows.front().front();
    return true;
}

QString Engine::savepoint()
{
    const QString name = QStringLiteral("tsql_sp%1").arg(++savepointSeq_);
    exec(QLatin1String("SAVEPOINT ") + name);
    ++ownSavepoints_;
    return name;
}

bool Engine::release(const QString& name, bool ok)
{
    --ownSavepoints_;
    if (ok)
        return exec(QLatin1String("RELEASE ") + name);
    const SqlError keep = error_;
    exec(QLatin1String("ROLLBACK TO ") + name);
    exec(QLatin1String("RELEASE ") + name);
    error_ = keep;
    return false;
}

QString Engine::databaseFile(const QString& dbName) const
{
    if (dbName.isEmpty() || dbName.contains(QLatin1Char('/')) || dbName.contains(QLatin1Char('\\')) ||
        dbName.contains(QLatin1String("..")))
        return QString();
    const QDir dir(context_.dataFolder.isEmpty() ? QStringLiteral(".") : context_.dataFolder);
    const QString wanted = dbName + QLatin1String(".sqlite");
    const QStringList files = dir.entryList({QStringLiteral("*.sqlite")}, QDir::Files);
    for (const QString& f : files)
        if (f.compare(wanted, Qt::CaseInsensitive) == 0)
            return dir.filePath(f);
    return QString();
}

bool Engine::useDatabase(const QString& dbName)
{
    if (detail::sameName(dbName, context_.databaseName))
        return true;
    static const char* const kSystem[] = {"master", "model", "msdb", "tempdb"};
    const bool system = std::any_of(std::begin(kSystem), std::end(kSystem), [&](const char* s) {
        return detail::sameName(dbName, QLatin1String(s));
    });
    if (!system && databaseFile(dbName).isEmpty())
        return fail(errors::databaseMissing(dbName));
    return fail(errors::switchingDatabases());
}

bool Engine::attach(const QStringList& names)
{
    for (const QString& n : names) {
        const QString key = n.toLower();
        if (attached_.contains(key))
            continue;
        const QString file = databaseFile(n);
        if (file.isEmpty())
            return fail(errors::databaseNotOnServer(n));
        QString refused;
        if (!platform::checkDataFile(file, context_.filesSharedWithGroup, &refused))
            return fail(errors::databaseFileRefused(n, refused));
        // A file of an earlier build is brought up before any statement reads it.
        if (!upgradeDatabaseFile(*this, file, n))
            return false;
        if (!exec(QStringLiteral("ATTACH DATABASE %1 AS %2").arg(quoteLiteral(file), quoteIdent(n))))
            return false;
        attached_.insert(key);
    }
    return true;
}

bool Engine::execThroughDriver(const QByteArray& utf8)
{
    rowVersionsMayAppear(utf8);
    // The driver takes one statement at a time; SQLite's own parser finds where each ends. A statement is
    // parsed only after the one before it ran, as exec() does, so a text may use what its first part makes.
    const char* tail = utf8.constData();
    const char* end = tail + utf8.size();
    while (tail && tail < end) {
        const char* start = tail;
        sqlite3_stmt* raw = nullptr;
        const int prepared = sqlite3_prepare_v2(h_, start, int(end - start), &raw, &tail);
        const bool empty = raw == nullptr;
        sqlite3_finalize(raw);
        if (prepared != SQLITE_OK) {
            error_ = lastSqliteError(0, QString::fromUtf8(start, int(end - start)));
            return false;
        }
        if (empty)
            break;
        QSqlQuery query(db_);
        query.setForwardOnly(true);
        const QString statement = QString::fromUtf8(start, int(tail - start));
        if (!query.exec(statement)) {
            // The driver leaves SQLite's own code on the connection; a refusal of the driver's has none.
            error_ = sqlite3_errcode(h_) != SQLITE_OK
                         ? lastSqliteError(0, statement)
                         : mapSqliteError(SQLITE_ERROR, query.lastError().databaseText(), statement);
            return false;
        }
    }
    return true;
}

bool Engine::runSql(const Step& step)
{
    // A statement that changes rows of a table with triggers of T-SQL bodies fires them once, after it.
    if (procedural_ && step.missingNative < 0 && procedural::hasTriggers(*procedural_)) {
        // The statement's own count outlives what its triggers ran.
        qint64 count = 0;
        const bool ok = procedural::withTriggers(*this, step, [&] {
            const bool ran = runSqlOnce(step);
            count = options_->rowCount;
            return ran;
        });
        if (ok)
            options_->rowCount = count;
        return ok;
    }
    return runSqlOnce(step);
}

bool Engine::runSqlOnce(const Step& step)
{
    if (!step.attach.isEmpty() && !attach(step.attach))
        return false;
    QString typed;
    if (step.texts && !typedValues(*step.texts, &typed))
        return false;
    QString identity;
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
    if (!step.selectInto.isEmpty()) {
        const QString& sql = typed.isEmpty() ? step.sql : typed;
        const QString as = step.selectInto + QLatin1String(" AS ");
        if (sql.startsWith(as))
            return selectInto(step.selectInto, sql.mid(as.size()));
    }
    if (step.rows) {
        auto query = std::make_unique<QSqlQuery>(db_);
        query->setForwardOnly(true);
        QString statement = typed.isEmpty() ? step.sql : typed;
        if (bindings_ && !procedural::expandVariables(*this, *bindings_, &statement))
            return false;
        if (procedural_ && procedural::collecting(*procedural_))
            return procedural::collectRows(*this, statement);
        if (!query->exec(statement)) {
            error_ = lastSqliteError(step.missingNative, statement);
            return false;
        }
        std::vector<ResultColumn> columns = step.resultColumns;
        detail::readResultTypes(h_, columns);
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
    bool kept = false;
    const bool keptRan = typed.isEmpty() && runKept(step, &kept);
    const QByteArray text = kept                  ? QByteArray()
                            : !typed.isEmpty()    ? typed.toUtf8()
                            : step.utf8.isEmpty() ? step.sql.toUtf8()
                                                  : step.utf8;
    if (kept ? !keptRan : !(throughDriver_ ? execThroughDriver(text) : exec(text))) {
        if (step.missingNative > 0 && error_.native == 208)
            error_.native = step.missingNative;
        levelsAgree();
        return false;
    }
    if (!levelsAgree())
        return false;
    if (step.missingNative < 0)
        recordsAffected_ = changes();
    // Only INSERT, UPDATE and DELETE count rows; SQLite's count would otherwise stay from the one before.
    options_->rowCount = step.missingNative < 0 ? changes() : 0;
    if (step.insert)
        options_->lastIdentity = !identity.isEmpty() && changes() > 0
                                    ? QVariant(qlonglong(sqlite3_last_insert_rowid(h_)))
                                    : QVariant();
    if (step.insert)
        options_->scopeIdentity = options_->lastIdentity;
    return true;
}

QString Engine::identityColumn(const QString& table)
{
    schemaMoved();
    return knownIdentityColumn(table);
}

QString Engine::knownIdentityColumn(const QString& table)
{
    return knownIdentity(table).column;
}

bool Engine::identityRules(const InsertTarget& target, const QString& identity, QString* sql)
{
    const bool on = !identity.isEmpty() && detail::sameName(options_->identityInsert, target.table);
    if (!target.columns.isEmpty()) {
        const bool named = !identity.isEmpty() &&
                           std::any_of(target.columns.begin(), target.columns.end(),
                                       [&](const QString& c) { return detail::sameName(c, identity); });
        if (named && !on)
            return fail(errors::identityInsertOff(target.table));
        if (!named && on)
            return fail(errors::identityValueMissing(target.table));
        return true;
    }
    if (identity.isEmpty())
        return true;
    if (on)
        return fail(errors::identityNeedsColumnList(target.table));
    if (target.listAt < 0)
        return true;
    QStringList columns;
    for (const QString& c : tableColumns(*this, target.table))
        if (!detail::sameName(c, identity))
            columns << quoteIdent(c);
    if (columns.isEmpty())
        return true;
    sql->insert(target.listAt, QLatin1String(" (") + columns.join(QLatin1String(", ")) + QLatin1Char(')'));
    return true;
}

void Engine::dropCatalogViewsWhenIdle()
{
    if (!catalogViewsMade_)
        return;
    // Kept while a statement still reads rows (a result the caller reads later): they go at the next text.
    for (sqlite3_stmt* s = sqlite3_next_stmt(h_, nullptr); s; s = sqlite3_next_stmt(h_, s))
        if (sqlite3_stmt_busy(s))
            return;
    const SqlError keep = error_;
    catalogViewsMade_ = !dropCatalogViews(*this);
    error_ = keep;
}

bool Engine::schemaMoved()
{
    ConstraintCatalogue* catalogue = constraints();
    const quint64 now = catalogue ? catalogue->watch().generation(h_) : seenSchema_ + 1;
    const bool mainMoved = now != seenSchema_;
    // Tables of attached databases are found by their plain names too, and their changes do not show here.
    const bool moved = mainMoved || !attached_.isEmpty();
    seenSchema_ = now;
    if (moved) {
        columnFacts_.clear();
        columnOrders_.clear();
    }
    if (mainMoved) { // identities are read off the main schema only
        identities_.clear();
        forgetRowVersions();
    }
    return moved;
}

Engine::ColumnFacts Engine::columnFacts(const QString& table, const QString& column)
{
    if (table.isEmpty() || column.isEmpty())
        return {};
    const std::pair<QString, QString> key(table, column);
    const auto known = columnFacts_.constFind(key);
    if (known != columnFacts_.constEnd())
        return known.value();
    const char* declared = nullptr;
    const int rc = sqlite3_table_column_metadata(h_, nullptr, table.toUtf8().constData(),
                                                 column.toUtf8().constData(), &declared, nullptr, nullptr,
                                                 nullptr, nullptr);
    ColumnFacts facts;
    if (rc == SQLITE_OK && declared) {
        facts.declared = QString::fromUtf8(declared);
        facts.form = columnForm(facts.declared);
    }
    // SQLITE_ERROR is "no such table or column"; a schema that could not be read is asked again.
    if (rc == SQLITE_OK || rc == SQLITE_ERROR)
        columnFacts_.insert(key, facts);
    return facts;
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

bool Engine::compileText(const Step& step, const QByteArray& utf8, bool keep)
{
    const char* tail = utf8.constData();
    const char* end = tail + utf8.size();
    std::vector<KeptStatement> made;
    while (tail && tail < end) {
        const char* start = tail;
        sqlite3_stmt* raw = nullptr;
        const int prepared = sqlite3_prepare_v2(h_, start, int(end - start), &raw, &tail);
        KeptStatement statement(raw, &sqlite3_finalize);
        if (prepared != SQLITE_OK) {
            const SqlError e = lastSqliteError(0, QString::fromUtf8(start, int(end - start)));
            // SQLite reports a missing column only once the statement's tables are found: a table that
            // exists has its columns resolved as the batch compiles, one the batch makes later at its turn.
            if (errors::reachOf(e.native) == errors::Reach::Compile || e.native == 207)
                return fail(e);
            // A name the batch makes before this statement's turn, or a failure the turn reports itself.
            return true;
        }
        if (!statement)
            break;
        made.push_back(std::move(statement));
    }
    // A long batch keeps its first statements only: each kept statement holds its compiled program, so the
    // rest are checked here and compiled again at their turn.
    if (keep && made.size() == 1 && kept_.size() < kKeptStatements)
        kept_.emplace(&step, std::move(made.front()));
    return true;
}

bool Engine::compileSteps(const Program& program)
{
    for (const Step& step : program) {
        switch (step.kind) {
        case Step::Sql:
            // A result set goes to the caller through the driver, which prepares it itself.
            if (!compileText(step, step.utf8.isEmpty() ? step.sql.toUtf8() : step.utf8,
                             !step.rows && !throughDriver_))
                return false;
            break;
        case Step::If:
            if (!compileText(step, step.sql.toUtf8(), true) || !compileSteps(step.thenSteps) ||
                !compileSteps(step.elseSteps))
                return false;
            break;
        case Step::Native:
            if (!step.syntaxCheck.isEmpty() && !compileText(step, step.syntaxCheck, false))
                return false;
            break;
        case Step::Fail:
        case Step::NoOp:
            break;
        }
    }
    return true;
}

bool Engine::compileBatch(const Program& program)
{
    // A lone statement is compiled at its turn, which is the same moment; options set beside it change no data.
    const Step* lone = nullptr;
    for (const Step& step : program) {
        if (step.kind == Step::NoOp)
            continue;
        if (lone) {
            lone = nullptr;
            break;
        }
        lone = &step;
    }
    if (lone && lone->kind == Step::Sql)
        return true;
    if (compileSteps(program))
        return true;
    kept_.clear();
    return false;
}

bool Engine::runStep(const Step& step)
{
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
    bool ok = true;
    switch (step.kind) {
    case Step::NoOp: // PRINT and the SET options kept without acting count no rows either
        options_->rowCount = 0;
        break;
    case Step::Fail:
        error_ = step.error;
        ok = false;
        break;
    case Step::Sql:
        ok = runSql(step);
        break;
    case Step::If: {
        QVariant v;
        bool kept = false;
        QString typed;
        ok = (step.attach.isEmpty() || attach(step.attach)) &&
             (!step.texts || typedValues(*step.texts, &typed)) &&
             (typed.isEmpty() ? runKept(step, &kept, &v) || (!kept && value(step.sql, {}, &v))
                              : value(typed, {}, &v));
        if (!ok)
            break;
        lastStatementError_ = 0; // the IF is a statement of its own
        return run(v.toInt() != 0 ? step.thenSteps : step.elseSteps);
    }
    case Step::Native:
        // SET, transactions and the like count no rows; natives that run statements count theirs.
        options_->rowCount = 0;
        ok = step.native(*this);
        break;
    }
    if (ok) {
        lastStatementError_ = 0;
        return true;
    }
    options_->rowCount = 0;
    return statementFailed(error_, step.kind == Step::Fail && step.raised);
}

bool Engine::statementFailed(const SqlError& error, bool raised)
{
    error_ = error;
    if (denied_) {
        denied_ = false;
        error_ = errors::uncommittableTransaction();
    }
    lastStatementError_ = error_.native;
    // Inside TRY the error goes to its CATCH block, whatever it would end; under XACT_ABORT the transaction
    // can then only be rolled back.
    if (catching_ > 0) {
        if (options_->xactAbort && visibleLevels() > 0)
            doom(true);
        return false;
    }
    // SQLite undid the statement (or the native its savepoint). Under XACT_ABORT every error ends the batch,
    // but RAISERROR's, which never does.
    if (raised || (!options_->xactAbort && !errors::endsTheBatch(error_.native, false))) {
        statementErrors_.push_back(error_);
        error_ = SqlError{};
        return true;
    }
    failedRunning_ = errors::reachOf(error_.native) != errors::Reach::Compile &&
                     error_.native != errors::native::NotOnEmbeddedEngine;
    return false;
}

void Engine::message(int native, const QString& text)
{
    SqlError m;
    m.native = native;
    m.description = text;
    m.sqlState = QStringLiteral("01000");
    messages_.push_back(std::move(m));
}

procedural::State& Engine::procedural()
{
    if (!procedural_)
        procedural_ = procedural::makeState(options_->rowCount);
    return *procedural_;
}

bool Engine::run(const Program& program)
{
    for (const Step& step : program)
        if (!runStep(step))
            return false;
    return true;
}

std::shared_ptr<const Program> Engine::compiled(const QString& tsql)
{
    // The translator reads some date texts itself: a text met under another date order is another entry.
    const DateOrder order = options_->dateOrder;
    const QString tag = order == DateOrder::Dmy ? QString() : QString(QChar(u'\x10' + int(order)));
    const QString cacheKey = tag.isEmpty() ? tsql : tag + tsql;
    auto it = cache_.constFind(cacheKey);
    if (it != cache_.constEnd())
        return it.value();
    // A text not seen before: one of a known shape takes that shape's translation with its own literals.
    // Such texts seldom come twice (they carry new values), so they stay out of the text cache.
    const LexResult lex = tokenize(tsql);
    std::optional<QString> key = ShapeCache::keyOf(tsql, lex);
    if (key && !tag.isEmpty())
        key->prepend(tag);
    if (key)
        if (auto shared = shapes_.instantiate(*key, lex))
            return shared;
    Program translated = translate(lex, tsql, context_.databaseName, order);
    inlineCatalogViews(translated, lex);
    auto program = std::make_shared<const Program>(std::move(translated));
    if (key && !shapes_.knows(*key))
        shapes_.learn(*key, tsql, lex, *program, context_.databaseName, order);
    if (tsql.size() > kCachedTextLimit)
        return program;
    if (cache_.size() >= kCacheLimit)
        cache_.clear();
    cache_.insert(cacheKey, program);
    return program;
}

bool Engine::runText(const QString& tsql)
{
    // dynamic SQL is a scope of its own: its INSERTs leave the caller's SCOPE_IDENTITY() as it was
    const QVariant scopeIdentity = std::exchange(options_->scopeIdentity, QVariant());
    const auto program = compiled(tsql);
    const bool ok = run(*program);
    options_->scopeIdentity = scopeIdentity;
    return ok;
}

SqliteTsql::Result Engine::execute(const QString& tsql, const SqliteTsql::RowReader* read)
{
    SqliteTsql::Result result;
    read_ = read;
    const auto noReader = qScopeGuard([this] { read_ = nullptr; });
    if (!h_) {
        result.ok = false;
        result.error = errors::connectionNotOpen(QStringLiteral("08003"));
        return result;
    }
    error_ = SqlError{};
    statementErrors_.clear();
    messages_.clear();
    recordsAffected_ = -1;
    rows_.reset();
    rowColumns_.clear();
    dropCatalogViewsWhenIdle();
    const std::vector<quint64> levelsAtStart = openLevels();
    failedRunning_ = false;
    bool began = false;
    // No statement text, however malformed, may end the program: what the layer throws fails the statement.
    try {
        if (tsql.size() > kCachedTextLimit && runLongBatch(tsql, &result.ok)) {
            began = true;
        } else {
            const auto program = compiled(tsql);
            began = compileBatch(*program);
            result.ok = began && run(*program);
        }
    } catch (const std::exception& x) {
        result.ok = fail(errors::layerFailure(x.what()));
    } catch (...) {
        result.ok = fail(errors::layerFailure("unknown"));
    }
    kept_.clear();
    boundStatements_.clear();
    if (procedural_)
        procedural::batchEnded(*procedural_);
    if (heldCatalogue_ && !endHeldCatalogue(result.ok))
        result.ok = false;
    dropCatalogViewsWhenIdle();
    if (!result.ok && began) {
        if (options_->xactAbort && failedRunning_) {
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
    return result;
}

// SqliteTsql -----------------------------------------------------------------------------------

SqliteTsql::SqliteTsql(QSqlDatabase db, ServerContext context)
    : db_(std::move(db)), context_(std::move(context)), engine_(std::make_unique<Engine>(db_, context_))
{
}

SqliteTsql::SqliteTsql(QSqlDatabase db, ServerContext context, ::sqlite3* handle)
    : db_(std::move(db)), context_(std::move(context)),
      engine_(std::make_unique<Engine>(db_, context_, handle))
{
}

SqliteTsql::~SqliteTsql() = default;

bool SqliteTsql::install(SqlError* error)
{
    return engine_->install(error);
}

quint64 SqliteTsql::schemaGeneration()
{
    ConstraintCatalogue* catalogue = engine_->constraints();
    return catalogue ? catalogue->watch().mainGeneration(engine_->handle()) : 0;
}

bool SqliteTsql::useDatabase(const QString& name, SqlError* error)
{
    if (engine_->useDatabase(name))
        return true;
    *error = engine_->lastError();
    return false;
}

QStringList SqliteTsql::upgradeLeftovers() const
{
    return engine_->upgradeLeftovers();
}

SqliteTsql::Result SqliteTsql::execute(const QString& tsql)
{
    return engine_->execute(tsql);
}

SqliteTsql::Result SqliteTsql::execute(const QString& tsql, const RowReader& read)
{
    return engine_->execute(tsql, read ? &read : nullptr);
}

SqliteTsql::OpenTransaction SqliteTsql::openTransaction() const
{
    return engine_->openTransaction();
}

void SqliteTsql::setFrame(bool on)
{
    engine_->setFrame(on);
}

std::shared_ptr<const SessionOptions> SqliteTsql::sessionSettings() const
{
    return std::make_shared<const SessionOptions>(engine_->options());
}

void SqliteTsql::restoreSessionSettings(const SessionOptions& saved)
{
    SessionOptions& now = engine_->options();
    const QVariant lastIdentity = now.lastIdentity; // a value the script made, not a setting
    const QVariant scopeIdentity = now.scopeIdentity;
    now = saved;
    now.lastIdentity = lastIdentity;
    now.scopeIdentity = scopeIdentity;
}

quint64 SqliteTsql::beginBatchGuard()
{
    return engine_->beginGuard();
}

bool SqliteTsql::endBatchGuard(quint64 id, bool keep)
{
    return engine_->endGuard(id, keep);
}

bool SqliteTsql::beginAdoTransaction(SqlError* error)
{
    if (engine_->beginAdoTransaction())
        return true;
    *error = engine_->lastError();
    return false;
}

bool SqliteTsql::endAdoTransaction(bool commit, SqlError* error)
{
    if (engine_->endAdoTransaction(commit))
        return true;
    *error = engine_->lastError();
    return false;
}

QString SqliteTsql::rewrite(const QString& tsql, const QString& currentDb)
{
    Program p;
    try {
        p = translate(tsql, currentDb);
    } catch (const std::exception&) {
        return QString();
    }
    for (const Step& s : p)
        if (s.kind == Step::Sql || s.kind == Step::If || (s.kind == Step::Native && !s.sql.isEmpty()))
            return s.sql;
    return QString();
}

const char* textCollation()
{
    return kCollation;
}

sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    if (!db.isValid() || !db.driver())
        return nullptr;
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(v.constData());
}

} // namespace dialect
