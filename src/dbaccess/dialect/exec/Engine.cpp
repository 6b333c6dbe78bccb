// The engine's own work on its connection: running SQLite text and queries, savepoints, attached
// databases, the identity rules of an INSERT, the column facts it reads, and how an error reaches the batch.

#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/errors/Errors.h"
#include "dbaccess/dialect/functions/FunctionSupport.h"
#include "dbaccess/dialect/types/TypeFacts.h"

#include <QDir>
#include <QSqlError>
#include <QSqlResult>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <cctype>

namespace dialect {

namespace {

using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

} // namespace

// A statement's text with its bound values written in, as a failure reads the values it names.
void doubleQuotesAreNames(sqlite3* h)
{
    sqlite3_db_config(h, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_db_config(h, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
}

QString expandedText(sqlite3_stmt* st)
{
    char* text = st ? sqlite3_expanded_sql(st) : nullptr;
    const QString out = QString::fromUtf8(text);
    sqlite3_free(text);
    return out;
}

Engine::Engine(QSqlDatabase db, ServerContext context, sqlite3* handle)
    : db_(std::move(db)), context_(std::move(context)), h_(handle ? handle : sqliteHandle(db_)),
      throughDriver_(handle != nullptr)
{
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

// SQLite reports a row number past bigint as a full disk: an identity at its last value says which it is.
bool Engine::identityExhausted() const
{
    sqlite3_stmt* raw = nullptr;
    const OwnLookup lookup(h_);
    if (sqlite3_prepare_v2(h_, "SELECT 1 FROM main.sqlite_sequence WHERE seq = 9223372036854775807", -1, &raw,
                           nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return false;
    }
    const bool found = sqlite3_step(raw) == SQLITE_ROW;
    sqlite3_finalize(raw);
    return found;
}

namespace {

// Where the text after a statement holds another: its first character, or null when only blanks, comments
// and ';' follow.
const char* anotherStatement(const char* at, const char* end)
{
    while (at && at < end) {
        if (*at == ';' || std::isspace(static_cast<unsigned char>(*at))) {
            ++at;
        } else if (at + 1 < end && at[0] == '-' && at[1] == '-') {
            while (at < end && *at != '\n')
                ++at;
        } else if (at + 1 < end && at[0] == '/' && at[1] == '*') {
            const char* close = std::search(at + 2, end, "*/", "*/" + 2);
            at = close == end ? end : close + 2;
        } else {
            return at;
        }
    }
    return nullptr;
}

} // namespace

bool Engine::tailRefused(const char* tail, const char* end)
{
    if (own_ > 0 || batches_ == 0)
        return false;
    const char* next = anotherStatement(tail, end);
    if (!next)
        return false;
    // SQLite prepares one statement a text while a batch runs: the translator writes each on its own, so
    // a second one is a script's text that got past it, never run
    const char* word = next;
    while (word < end && (std::isalnum(static_cast<unsigned char>(*word)) || *word == '_'))
        ++word;
    error_ = errors::syntaxNear(QString::fromUtf8(next, int(std::max<qsizetype>(word - next, 1))));
    return true;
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
        if (tailRefused(tail, end))
            return false;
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

int Engine::prepareOneRow(const QByteArray& utf8, sqlite3_stmt** out)
{
    const unsigned before = optimizationsOff_;
    turnOffOptimizations(before | kFactorOutConst);
    const int rc = sqlite3_prepare_v2(h_, utf8.constData(), int(utf8.size()), out, nullptr);
    turnOffOptimizations(before);
    return rc;
}

void Engine::turnOffOptimizations(unsigned mask)
{
    if (mask == optimizationsOff_)
        return;
    optimizationsOff_ = mask;
    sqlite3_test_control(SQLITE_TESTCTRL_OPTIMIZATIONS, h_, mask);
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
        row.reserve(columns);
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
                if (QVariant base; variantBaseValue(QByteArray::fromRawData(
                                                        static_cast<const char*>(sqlite3_column_blob(st, c)),
                                                        sqlite3_column_bytes(st, c)),
                                                    &base)) {
                    row << base;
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
    std::vector<QVariantList> rows;
    const bool ran = query(sql, binds, &rows);
    if (out)
        *out = ran && !rows.empty() && !rows.front().isEmpty() ? rows.front().front() : QVariant();
    return ran;
}

QString Engine::savepoint()
{
    const QString name = QStringLiteral("tsql_sp%1").arg(++savepointSeq_);
    exec(QLatin1String("SAVEPOINT ") + name);
    ++ownSavepoints_;
    return name;
}

bool Engine::keyPoint(int step)
{
    static const char* const kTexts[] = {"SAVEPOINT tsql_keys", "RELEASE tsql_keys", "ROLLBACK TO tsql_keys"};
    auto& st = keyPoints_[step];
    if (!st) {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v3(h_, kTexts[step], -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr) != SQLITE_OK) {
            sqlite3_finalize(raw);
            return exec(QByteArray(kTexts[step])); // records the error
        }
        st = {raw, &sqlite3_finalize};
    }
    const std::vector<IdentityCounter> counters =
        step == 2 ? identityCounters() : std::vector<IdentityCounter>();
    const int rc = sqlite3_step(st.get());
    sqlite3_reset(st.get());
    if (rc == SQLITE_DONE && step == 2) {
        keepIdentityCounters(counters);
        keepSequenceNumbers();
    }
    if (rc == SQLITE_DONE)
        return true;
    error_ = lastSqliteError(0, QString::fromUtf8(kTexts[step]));
    return false;
}

bool Engine::release(const QString& name, int seq, bool ok)
{
    --ownSavepoints_;
    if (seq >= cancelled_.first && seq <= cancelled_.second) // a trigger's ROLLBACK took it away
        return ok;
    if (ok)
        return exec(QLatin1String("RELEASE ") + name);
    const SqlError keep = error_;
    // what a failed statement's rows took of identity values stays taken, as after any rollback
    const std::vector<IdentityCounter> counters = identityCounters();
    exec(QLatin1String("ROLLBACK TO ") + name);
    exec(QLatin1String("RELEASE ") + name);
    keepIdentityCounters(counters);
    keepSequenceNumbers();
    error_ = keep;
    return false;
}

bool Engine::isServersDatabase(const QString& dbName)
{
    static const char* const kSystemDatabases[] = {"master", "model", "msdb", "tempdb"};
    return std::any_of(std::begin(kSystemDatabases), std::end(kSystemDatabases),
                       [&](const char* s) { return detail::sameName(dbName, QLatin1String(s)); });
}

QString Engine::databaseFile(const QString& dbName) const
{
    // the server's own databases are no files of it: the server catalogue beside them is the layer's
    if (dbName.isEmpty() || dbName.contains(QLatin1Char('/')) || dbName.contains(QLatin1Char('\\')) ||
        dbName.contains(QLatin1String("..")) || isServersDatabase(dbName))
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
    if (!isServersDatabase(dbName) && databaseFile(dbName).isEmpty())
        return fail(errors::databaseMissing(dbName));
    return fail(errors::switchingDatabases(dbName));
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
        if (tailRefused(tail, end))
            return false;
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
        wideProbes_.clear();
        indexOrders_.clear();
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
    const int rc =
        sqlite3_table_column_metadata(h_, nullptr, table.toUtf8().constData(), column.toUtf8().constData(),
                                      &declared, nullptr, nullptr, nullptr, nullptr);
    ColumnFacts facts;
    if (rc == SQLITE_ERROR) // a view's column is typed as the column it reads
        facts.declared = functions::columnType(h_, table, column);
    else if (rc == SQLITE_OK && declared)
        facts.declared = QString::fromUtf8(declared);
    if (!facts.declared.isEmpty()) {
        facts.form = columnForm(facts.declared);
        facts.comparedNumber = numberConversionOf(facts.declared);
    }
    // SQLITE_ERROR is "no such table or column"; a schema that could not be read is asked again.
    if (rc == SQLITE_OK || rc == SQLITE_ERROR)
        columnFacts_.insert(key, facts);
    return facts;
}

namespace {

// `probe` prepared when every part of its plan searches an index; else null, as the question would read the
// whole table each time it is asked.
sqlite3_stmt* indexedProbe(sqlite3* h, const QString& probe)
{
    const QByteArray utf8 = probe.toUtf8();
    sqlite3_stmt* plan = nullptr;
    bool searched =
        sqlite3_prepare_v2(h, ("EXPLAIN QUERY PLAN " + utf8).constData(), -1, &plan, nullptr) == SQLITE_OK &&
        plan;
    bool any = false;
    while (searched && sqlite3_step(plan) == SQLITE_ROW) {
        const auto* detail = reinterpret_cast<const char*>(sqlite3_column_text(plan, 3));
        searched = detail && qstrncmp(detail, "SEARCH ", 7) == 0;
        any = true;
    }
    sqlite3_finalize(plan);
    sqlite3_stmt* st = nullptr;
    if (!searched || !any ||
        sqlite3_prepare_v3(h, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr) !=
            SQLITE_OK) {
        sqlite3_finalize(st);
        return nullptr;
    }
    return st;
}

} // namespace

bool Engine::holdsNoWide(const QString& tables, const QString& column)
{
    bool any = false;
    QStringList asked;
    for (const QString& table : tables.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (asked.contains(table, Qt::CaseInsensitive))
            continue;
        asked << table;
        const ColumnFacts facts = columnFacts(table, column);
        if (facts.declared.isEmpty())
            continue;
        any = true;
        if (facts.form.kind != ColumnForm::Exact)
            continue;
        const std::pair<QString, QString> key(table, column);
        auto found = wideProbes_.find(key);
        if (found == wideProbes_.end()) {
            // such an amount is a blob, which SQLite orders after everything else
            const QString probe = QLatin1String("SELECT 1 FROM ") + quoteIdent(table) +
                                  QLatin1String(" WHERE ") + quoteIdent(column) +
                                  QLatin1String(" >= X'' LIMIT 1");
            found = wideProbes_.emplace(key, KeptStatement(indexedProbe(h_, probe), &sqlite3_finalize)).first;
        }
        sqlite3_stmt* probe = found->second.get();
        if (!probe)
            return false;
        const int rc = sqlite3_step(probe);
        sqlite3_reset(probe);
        if (rc != SQLITE_DONE)
            return false;
    }
    return any;
}

bool Engine::orderedByIndex(const QString& from, const QString& operand)
{
    const std::pair<QString, QString> key(from, operand);
    if (const auto known = indexOrders_.constFind(key); known != indexOrders_.constEnd())
        return known.value();
    // SQLite sorts what no index (nor the rowid) gives in order
    const QByteArray plan = QByteArrayLiteral("EXPLAIN QUERY PLAN SELECT ") + operand.toUtf8() +
                            QByteArrayLiteral(" FROM ") + from.toUtf8() + QByteArrayLiteral(" ORDER BY ") +
                            operand.toUtf8();
    sqlite3_stmt* raw = nullptr;
    bool ordered = sqlite3_prepare_v2(h_, plan.constData(), int(plan.size()), &raw, nullptr) == SQLITE_OK && raw;
    const KeptStatement st(raw, &sqlite3_finalize);
    while (ordered && sqlite3_step(raw) == SQLITE_ROW) {
        const auto* detail = reinterpret_cast<const char*>(sqlite3_column_text(raw, 3));
        ordered = detail && qstrncmp(detail, "USE TEMP B-TREE", 15) != 0;
    }
    indexOrders_.insert(key, ordered);
    return ordered;
}

bool Engine::statementFailed(const SqlError& error, bool raised)
{
    // (a trigger SQLite runs itself fails its firing statement on SQLite's side: no body of ours saw it)
    const bool inNativeBody = std::exchange(nativeTriggerBodies_, 0) > 0;
    const bool fromTrigger = (std::exchange(failedInTrigger_, false) || inNativeBody) && !firing();
    // an error XACT_ABORT made end the batch in a module ends it for every caller too, whatever SET options
    // they get back when the module returns (its XACT_ABORT ends with it)
    const bool endedBelow = std::exchange(endedBatch_, false);
    const bool thrown = std::exchange(thrown_, false);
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
    // SQLite undid the statement (or the native its savepoint). Under XACT_ABORT, which a trigger's body runs
    // under whatever the session set, every error ends the batch, but RAISERROR's, which never does.
    const bool xactAbort = options_->xactAbort || firing() || fromTrigger || endedBelow;
    if (raised || (!xactAbort && !thrown && !errors::endsTheBatch(error_.native, false))) {
        error_.messagesBefore = int(messageCount_);
        statementErrors_.push_back(error_);
        if (error_.native == 8152)
            statementErrors_.push_back(errors::statementTerminated());
        error_ = SqlError{};
        return true;
    }
    failedRunning_ = errors::reachOf(error_.native) != errors::Reach::Compile &&
                     error_.native != errors::native::NotOnEmbeddedEngine;
    failedInTrigger_ = firing();
    abortsTransaction_ = abortsTransaction_ || fromTrigger || (xactAbort && failedRunning_);
    endedBatch_ = xactAbort;
    thrown_ = thrown;
    return false;
}

namespace {

// What a batch keeps of its messages until it ends: a script that prints without end fills no memory.
constexpr size_t kKeptMessages = 10000;
constexpr qsizetype kKeptMessageChars = 2 * 1024 * 1024;
// PRINT's longest text: a varchar's 8,000 bytes (one a character in the server's code page).
constexpr qsizetype kPrintedChars = 8000;

// A message of the program's own about the batch's messages, in the operator's language: to the sink while
// the batch runs, else with the batch's messages.
void ownNotice(const SqliteTsql::MessageSink& sink, std::vector<SqlError>& kept, const QString& text)
{
    SqlError m;
    m.sqlState = QStringLiteral("01000");
    m.description = text;
    if (sink)
        sink(m);
    else
        kept.push_back(std::move(m));
}

} // namespace

void Engine::message(int native, const QString& text)
{
    const QString shown = native == 0 ? text.left(kPrintedChars) : text;
    if (messageCount_ >= kKeptMessages || messageChars_ + shown.size() > kKeptMessageChars) {
        // The reader learns at once why the messages stop, not when the batch ends.
        if (droppedMessages_++ == 0)
            ownNotice(messageSink_, messages_,
                      QStringLiteral("El lote llegó al límite de mensajes que se guardan: los siguientes no "
                                     "se guardan."));
        return;
    }
    ++messageCount_;
    messageChars_ += shown.size();
    SqlError m;
    m.native = native;
    m.description = shown;
    m.sqlState = QStringLiteral("01000");
    if (messageSink_)
        messageSink_(m);
    else
        messages_.push_back(std::move(m));
}

void Engine::endMessages()
{
    if (droppedMessages_ > 0)
        ownNotice(messageSink_, messages_,
                  QStringLiteral("%1 mensajes más del lote no se guardaron.").arg(droppedMessages_));
    droppedMessages_ = 0;
    messageCount_ = 0;
    messageChars_ = 0;
}

QStringList tableColumns(Engine& e, const QString& table)
{
    std::vector<QVariantList> rows;
    QStringList cols;
    // a #table or table variable is temp's
    if (!e.query(QStringLiteral("SELECT name FROM pragma_table_info(?1, ?2) ORDER BY cid"),
                 {table, QLatin1String(table.startsWith(QLatin1Char('#')) ? "temp" : "main")}, &rows))
        return cols;
    for (const QVariantList& r : rows)
        cols << r[0].toString();
    return cols;
}

} // namespace dialect
