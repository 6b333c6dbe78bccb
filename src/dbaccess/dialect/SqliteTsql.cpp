#include "dbaccess/dialect/SqliteTsql.h"

#include "dbaccess/dialect/Engine.h"
#include "dbaccess/dialect/Errors.h"
#include "dbaccess/dialect/FunctionSupport.h"
#include "dbaccess/dialect/Secrets.h"
#include "dbaccess/dialect/Translation.h"
#include "platform/Paths.h"
#include "platform/Text.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSqlDriver>
#include <QSqlError>
#include <QVariant>

#include <algorithm>
#include <cmath>

#include <sqlite3.h>

namespace dialect {

namespace {

constexpr int kCacheLimit = 4096;

using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

QString quotedName(const QString& message, const char* after)
{
    const int at = int(message.indexOf(QLatin1String(after)));
    if (at < 0)
        return QString();
    QString rest = message.mid(at + int(qstrlen(after))).trimmed();
    const int space = int(rest.indexOf(QLatin1Char(' ')));
    if (space > 0)
        rest = rest.left(space);
    if (rest.startsWith(QLatin1String("main.")))
        rest = rest.mid(5);
    return rest;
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
    if (!registerFunctions(h_, &context_, &constraints_.catalogue) || !registerTransactionFunctions(*this) ||
        !installCatalog(*this) || !upgradeStoredForms(*this, context_.databaseName)) {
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

SqlError Engine::lastSqliteError(int missingNative) const
{
    const int code = h_ ? sqlite3_extended_errcode(h_) : SQLITE_ERROR;
    const QString msg =
        h_ ? QString::fromUtf8(sqlite3_errmsg(h_)) : QStringLiteral("The connection is not open.");
    SqlError e = mapSqliteError(code, msg);
    if (missingNative > 0 && e.native == 208)
        e.native = missingNative;
    return e;
}

bool Engine::exec(const QString& sql)
{
    return exec(sql.toUtf8());
}

bool Engine::exec(const QByteArray& utf8)
{
    const char* tail = utf8.constData();
    const char* end = tail + utf8.size();
    while (tail && tail < end) {
        sqlite3_stmt* raw = nullptr;
        const int prepared = sqlite3_prepare_v2(h_, tail, int(end - tail), &raw, &tail);
        const Statement st(raw, &sqlite3_finalize);
        if (prepared != SQLITE_OK) {
            error_ = lastSqliteError(0);
            return false;
        }
        if (!st)
            break;
        int rc;
        while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) {
            error_ = lastSqliteError(0);
            return false;
        }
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
        error_ = lastSqliteError(0);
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
            default:
                row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                         sqlite3_column_bytes(st, c));
            }
        }
        rows->push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) {
        error_ = lastSqliteError(0);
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
            error_ = lastSqliteError(0);
            return false;
        }
        if (empty)
            break;
        QSqlQuery query(db_);
        query.setForwardOnly(true);
        if (!query.exec(QString::fromUtf8(start, int(tail - start)))) {
            // The driver leaves SQLite's own code on the connection; a refusal of the driver's has none.
            error_ = sqlite3_errcode(h_) != SQLITE_OK
                         ? lastSqliteError(0)
                         : mapSqliteError(SQLITE_ERROR, query.lastError().databaseText());
            return false;
        }
    }
    return true;
}

bool Engine::runSql(const Step& step)
{
    if (!step.attach.isEmpty() && !attach(step.attach))
        return false;
    QString typed;
    if (step.texts && !typedValues(*step.texts, &typed))
        return false;
    if (step.rows) {
        auto query = std::make_unique<QSqlQuery>(db_);
        query->setForwardOnly(true);
        if (!query->exec(typed.isEmpty() ? step.sql : typed)) {
            error_ = lastSqliteError(step.missingNative);
            if (error_.description.isEmpty())
                error_.description = query->lastError().databaseText();
            return false;
        }
        rows_ = std::move(query);
        return true;
    }
    const QByteArray text = !typed.isEmpty()      ? typed.toUtf8()
                            : step.utf8.isEmpty() ? step.sql.toUtf8()
                                                  : step.utf8;
    if (!(throughDriver_ ? execThroughDriver(text) : exec(text))) {
        if (step.missingNative > 0 && error_.native == 208)
            error_.native = step.missingNative;
        levelsAgree();
        return false;
    }
    if (!levelsAgree())
        return false;
    if (step.missingNative < 0)
        recordsAffected_ = changes();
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
    if (schemaProbe_ && sqlite3_db_handle(schemaProbe_.get()) != h_)
        schemaProbe_.reset();
    if (!schemaProbe_) {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(h_, "SELECT 1 FROM main.sqlite_master, temp.sqlite_master LIMIT 0", -1, &raw,
                               nullptr) != SQLITE_OK) {
            sqlite3_finalize(raw);
            return true;
        }
        schemaProbe_ = {raw, &sqlite3_finalize};
        schemaProbeCount_ = -1;
    }
    sqlite3_stmt* probe = schemaProbe_.get();
    const bool ran = sqlite3_step(probe) == SQLITE_DONE;
    sqlite3_reset(probe);
    const int count = sqlite3_stmt_status(probe, SQLITE_STMTSTATUS_REPREPARE, 0);
    // Tables of attached databases are found by their plain names too, and their changes do not show here.
    const bool moved = !ran || count != schemaProbeCount_ || !attached_.isEmpty();
    schemaProbeCount_ = ran ? count : -1;
    if (moved) {
        columnFacts_.clear();
        columnOrders_.clear();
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
        facts.date = isDateType(facts.declared);
        facts.scale = declaredScale(facts.declared);
    }
    // SQLITE_ERROR is "no such table or column"; a schema that could not be read is asked again.
    if (rc == SQLITE_OK || rc == SQLITE_ERROR)
        columnFacts_.insert(key, facts);
    return facts;
}

bool Engine::typedValues(const ColumnTexts& texts, QString* sql)
{
    struct Edit {
        size_t from;
        size_t end;
        std::vector<Token> with;
    };
    std::vector<Edit> edits;
    schemaMoved();
    for (const ColumnTexts::Slot& slot : texts.places) {
        ColumnFacts facts;
        if (slot.compared) {
            for (const ColumnTexts::Source& source : texts.sources) {
                if (!slot.qualifier.isEmpty() &&
                    slot.qualifier.compare(source.alias.isEmpty() ? source.name : source.alias,
                                           Qt::CaseInsensitive) != 0)
                    continue;
                facts = columnFacts(source.name, slot.column);
                if (!facts.declared.isEmpty())
                    break;
            }
        } else {
            QString column = slot.column;
            if (column.isEmpty()) {
                const auto known = columnOrders_.constFind(texts.table);
                if (known != columnOrders_.constEnd()) {
                    column = known.value().value(slot.position);
                } else {
                    const QStringList order = tableColumns(*this, texts.table);
                    if (!order.isEmpty()) // an empty list may be a failed read
                        columnOrders_.insert(texts.table, order);
                    column = order.value(slot.position);
                }
            }
            facts = columnFacts(texts.table, column); // SQLite reports a missing table or column itself
        }
        const QString& declared = facts.declared;
        if (declared.isEmpty())
            continue;
        const Token& first = texts.tokens[slot.token];
        const size_t length = slot.end - slot.token;
        const bool signedNumber = length == 2 && (first.isOp("-") || first.isOp("+")) &&
                                  texts.tokens[slot.token + 1].kind == Token::Number;
        if (facts.date) {
            Token value = first;
            value.kind = Token::String;
            if (length == 1 && first.kind == Token::String) {
                if (!storedDate(first.text, declared, &value.text))
                    return fail(errors::dateTextNotStored(first.text, declared));
            } else if (!slot.compared && ((length == 1 && first.kind == Token::Number) || signedNumber)) {
                // A number is the days since 1900-01-01.
                bool ok = false;
                const double days =
                    detail::sqlText(std::vector<Token>(texts.tokens.begin() + qsizetype(slot.token),
                                                       texts.tokens.begin() + qsizetype(slot.end)))
                        .remove(QLatin1Char(' '))
                        .toDouble(&ok);
                // (a number past a double's range reads as no number)
                if (!ok || !numberAsDate(days, declared, &value.text))
                    return fail(errors::arithmeticOverflow(dateTypeName(declared)));
            } else if (!slot.compared) {
                // Whatever else is written into a date column takes its stored form as it is written.
                std::vector<Token> wrapped{detail::raw(QStringLiteral("tsql_date"), first.spaceBefore),
                                           detail::op("(")};
                wrapped.insert(wrapped.end(), texts.tokens.begin() + qsizetype(slot.token),
                               texts.tokens.begin() + qsizetype(slot.end));
                wrapped.push_back(detail::op(","));
                wrapped.push_back(detail::str(declared));
                wrapped.push_back(detail::op(")"));
                edits.push_back({slot.token, slot.end, std::move(wrapped)});
                continue;
            } else {
                continue;
            }
            if (length == 1 && value.text == first.text && first.kind == Token::String)
                continue;
            edits.push_back({slot.token, slot.end, {value}});
            continue;
        }
        const int scale = slot.compared || slot.plain ? -1 : facts.scale;
        if (scale < 0 || (length == 1 && first.kind == Token::String))
            continue;
        const size_t number = signedNumber ? slot.token + 1 : slot.token;
        const double limit = declaredLimit(declared); // the column's precision
        if ((length == 1 && first.kind == Token::Number) || signedNumber) {
            const Token& n = texts.tokens[number];
            bool ok = false;
            const double d = n.text.toDouble(&ok);
            if (!ok)
                continue;
            const double r = functions::roundToScale(d, scale);
            if (limit > 0 && std::fabs(r) >= limit)
                return fail(errors::numericOverflow(overflowType(declared)));
            if (r == d)
                continue;
            Token rounded = n;
            rounded.text = QString::number(r, 'g', QLocale::FloatingPointShortest);
            edits.push_back({number, number + 1, {rounded}});
            continue;
        }
        std::vector<Token> wrapped{detail::raw(QStringLiteral("tsql_round"), first.spaceBefore),
                                   detail::op("(")};
        wrapped.insert(wrapped.end(), texts.tokens.begin() + qsizetype(slot.token),
                       texts.tokens.begin() + qsizetype(slot.end));
        wrapped.push_back(detail::op(","));
        wrapped.push_back(detail::raw(QString::number(scale)));
        wrapped.push_back(detail::op(","));
        wrapped.push_back(detail::raw(QString::number(limit, 'g', 17)));
        wrapped.push_back(detail::op(","));
        wrapped.push_back(detail::str(overflowType(declared)));
        wrapped.push_back(detail::op(")"));
        edits.push_back({slot.token, slot.end, std::move(wrapped)});
    }
    if (edits.empty())
        return true;
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.from < b.from; });
    std::vector<Token> changed;
    changed.reserve(texts.tokens.size() + 6 * edits.size());
    size_t at = 0;
    for (Edit& e : edits) {
        if (e.from < at)
            continue; // inside a value already changed
        changed.insert(changed.end(), texts.tokens.begin() + qsizetype(at),
                       texts.tokens.begin() + qsizetype(e.from));
        changed.insert(changed.end(), std::make_move_iterator(e.with.begin()),
                       std::make_move_iterator(e.with.end()));
        at = e.end;
    }
    changed.insert(changed.end(), texts.tokens.begin() + qsizetype(at), texts.tokens.end());
    *sql = texts.build(changed);
    return true;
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

bool Engine::runStep(const Step& step)
{
    if (heldCatalogue_ && !step.serverCatalogue && !endHeldCatalogue(true))
        return false;
    // Made again each time: a rollback takes back views made inside its transaction.
    if (step.catalogViews) {
        catalogViewsMade_ = true;
        if (!installCatalogViews(*this))
            return false;
    }
    bool ok = true;
    switch (step.kind) {
    case Step::NoOp:
        break;
    case Step::Fail:
        error_ = step.error;
        ok = false;
        break;
    case Step::Sql:
        ok = runSql(step);
        break;
    case Step::If: {
        if (!step.attach.isEmpty() && !attach(step.attach))
            return false;
        QVariant v;
        if (!value(step.sql, {}, &v))
            return false;
        lastStatementError_ = 0; // the IF is a statement of its own
        return run(v.toInt() != 0 ? step.thenSteps : step.elseSteps);
    }
    case Step::Native:
        ok = step.native(*this);
        break;
    }
    if (ok) {
        lastStatementError_ = 0;
        return true;
    }
    lastStatementError_ = error_.native;
    // SQLite undid the statement (or the native its savepoint); under XACT_ABORT every error ends the batch.
    if (xactAbort_ || !errors::endsOnlyItsStatement(error_.native))
        return false;
    statementErrors_.push_back(error_);
    error_ = SqlError{};
    return true;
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
    auto it = cache_.constFind(tsql);
    if (it != cache_.constEnd())
        return it.value();
    // A text not seen before: one of a known shape takes that shape's translation with its own literals.
    // Such texts seldom come twice (they carry new values), so they stay out of the text cache.
    const LexResult lex = tokenize(tsql);
    const std::optional<QString> key = ShapeCache::keyOf(tsql, lex);
    if (key)
        if (auto shared = shapes_.instantiate(*key, lex))
            return shared;
    Program translated = translate(lex, tsql, context_.databaseName);
    inlineCatalogViews(translated, lex);
    auto program = std::make_shared<const Program>(std::move(translated));
    if (key && !shapes_.knows(*key))
        shapes_.learn(*key, tsql, lex, *program, context_.databaseName);
    if (cache_.size() >= kCacheLimit)
        cache_.clear();
    cache_.insert(tsql, program);
    return program;
}

bool Engine::runText(const QString& tsql)
{
    const auto program = compiled(tsql);
    return run(*program);
}

SqliteTsql::Result Engine::execute(const QString& tsql)
{
    SqliteTsql::Result result;
    if (!h_) {
        result.ok = false;
        result.error = errors::connectionNotOpen(QStringLiteral("08003"));
        return result;
    }
    error_ = SqlError{};
    statementErrors_.clear();
    recordsAffected_ = -1;
    rows_.reset();
    dropCatalogViewsWhenIdle();
    const std::vector<quint64> levelsAtStart = openLevels();
    // No statement text, however malformed, may end the program: what the layer throws fails the statement.
    try {
        const auto program = compiled(tsql);
        result.ok = run(*program);
    } catch (const std::exception& x) {
        result.ok = fail(errors::layerFailure(x.what()));
    } catch (...) {
        result.ok = fail(errors::layerFailure("unknown"));
    }
    if (heldCatalogue_ && !endHeldCatalogue(result.ok))
        result.ok = false;
    dropCatalogViewsWhenIdle();
    if (!result.ok) {
        if (xactAbort_) {
            // XACT_ABORT: the error rolls back the transaction statements see (a step's own stays).
            if (visibleLevels() > 0) {
                const SqlError keep = error_;
                rollbackFrom(frameLevels());
                error_ = keep;
            }
        } else {
            // An error that ended the batch left a COMMIT further on unrun: what the batch began is rolled
            // back here, or it would hold every later statement (a step's key write included) uncommitted.
            giveBackOpenTransactions(levelsAtStart);
        }
    }
    result.recordsAffected = recordsAffected_;
    result.rows = std::move(rows_);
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
            e.description = maskSecretsOf(e.description, tsql);
            e.statement = maskSecrets(tsql);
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

SqliteTsql::Result SqliteTsql::execute(const QString& tsql)
{
    return engine_->execute(tsql);
}

SqliteTsql::OpenTransaction SqliteTsql::openTransaction() const
{
    return engine_->openTransaction();
}

void SqliteTsql::setFrame(bool on)
{
    engine_->setFrame(on);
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
        if (s.kind == Step::Sql || s.kind == Step::If)
            return s.sql;
    return QString();
}

const char* textCollation()
{
    return kCollation;
}

SqlError mapSqliteError(int extendedCode, const QString& message)
{
    SqlError e;
    if (errors::fromFunctionMessage(message, &e))
        return e;
    e.description = message;
    e.sqlState = QStringLiteral("42000");
    const QString m = message.toLower();
    switch (extendedCode) {
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_UNIQUE:
        e.native = 2627;
        e.sqlState = QStringLiteral("23000");
        e.description =
            QStringLiteral("Violation of PRIMARY KEY or UNIQUE KEY constraint. Cannot insert duplicate "
                           "key (%1).")
                .arg(message);
        return e;
    case SQLITE_CONSTRAINT_NOTNULL:
        e.native = 515;
        e.sqlState = QStringLiteral("23000");
        e.description =
            QStringLiteral("Cannot insert the value NULL into column '%1'; column does not allow nulls.")
                .arg(quotedName(message, "failed:"));
        return e;
    case SQLITE_CONSTRAINT_FOREIGNKEY:
    case SQLITE_CONSTRAINT_CHECK:
        e.native = 547;
        e.sqlState = QStringLiteral("23000");
        e.description = QStringLiteral("The statement conflicted with a constraint (%1).").arg(message);
        return e;
    default:
        break;
    }
    // Failures after which the database cannot be written any more, as SQL Server numbers them.
    switch (extendedCode & 0xff) {
    case SQLITE_FULL:
        e.native = 1105;
        e.sqlState = QStringLiteral("42000");
        e.description =
            QStringLiteral("Could not allocate space in the database because the disk is full (%1).")
                .arg(message);
        return e;
    case SQLITE_READONLY:
        e.native = 3906;
        e.description =
            QStringLiteral("Failed to update database because the database is read-only (%1).").arg(message);
        return e;
    case SQLITE_IOERR:
        e.native = 823;
        e.description = QStringLiteral("The operating system returned an I/O error (%1).").arg(message);
        return e;
    default:
        break;
    }
    if ((extendedCode & 0xff) == SQLITE_BUSY || (extendedCode & 0xff) == SQLITE_LOCKED) {
        e.native = 1222;
        e.sqlState = QStringLiteral("HYT00");
        e.description = QStringLiteral("Lock request time out period exceeded (%1).").arg(message);
        return e;
    }
    if (m.contains(QLatin1String("no such table")) || m.contains(QLatin1String("no such view"))) {
        e.native = 208;
        const QString name = quotedName(message, ":");
        e.description = QStringLiteral("Invalid object name '%1'.").arg(name);
    } else if (m.contains(QLatin1String("no such column"))) {
        e.native = 207;
        // SQLite names a quoted column as written ("USUARIO") and a qualified one with its table
        const QString name = quotedName(message, ":").remove(QLatin1Char('"'));
        e.description = QStringLiteral("Invalid column name '%1'.").arg(name.section(QLatin1Char('.'), -1));
    } else if (m.startsWith(QLatin1String("table")) && m.contains(QLatin1String("has no column named"))) {
        // An INSERT naming a column the table lacks.
        e.native = 207;
        e.description = QStringLiteral("Invalid column name '%1'.").arg(quotedName(message, "column named"));
    } else if (m.contains(QLatin1String("duplicate column name"))) {
        e.native = 2705;
        e.description =
            QStringLiteral("Column names in each table must be unique. Column name '%1' is specified "
                           "more than once.")
                .arg(quotedName(message, ":"));
    } else if (m.startsWith(QLatin1String("index")) && m.contains(QLatin1String("already exists"))) {
        e.native = 1913;
        e.description =
            QStringLiteral("The operation failed because an index or statistics with name '%1' already "
                           "exists.")
                .arg(quotedName(message, "index"));
    } else if (m.contains(QLatin1String("already exists")) || m.contains(QLatin1String("there is already"))) {
        e.native = 2714;
        QString name = quotedName(message, "table");
        if (name.isEmpty())
            name = quotedName(message, "view");
        if (name.isEmpty())
            name = quotedName(message, "trigger");
        e.description = QStringLiteral("There is already an object named '%1' in the database.").arg(name);
    } else if (m.startsWith(QLatin1String("cannot modify")) &&
               m.endsWith(QLatin1String("because it is a view"))) {
        return errors::viewNotUpdatable(quotedName(message, "modify"));
    } else if (m.contains(QLatin1String("no such function"))) {
        e.native = 195;
        e.description =
            QStringLiteral("'%1' is not a recognized built-in function name.").arg(quotedName(message, ":"));
    } else if (m.startsWith(QLatin1String("near \"")) && m.endsWith(QLatin1String("\": syntax error"))) {
        // near "LIMIT": syntax error
        return errors::syntaxNear(message.mid(6, message.size() - 6 - 15));
    } else if (m.contains(QLatin1String("syntax error")) || m.contains(QLatin1String("incomplete input")) ||
               m.contains(QLatin1String("unrecognized token"))) {
        e.native = 102;
        e.description = QStringLiteral("Incorrect syntax (%1).").arg(message);
    } else if (m == QLatin1String("integer overflow")) {
        return errors::arithmeticOverflow(QStringLiteral("bigint"));
    } else if (m.contains(QLatin1String("datatype mismatch"))) {
        e.native = 245;
    } else {
        e.native = 50000;
    }
    return e;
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
