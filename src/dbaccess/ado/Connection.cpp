/*
 * Implements an ADO-style connection over a shared detail::Core that holds settings, the open
 * engine, the error collection and the secrets of the running statement. Open resolves the
 * connection text into a DriverTarget, creates an embedded database file when needed, opens either
 * the SQLite or the ODBC engine, and passes on the lock-wait notice, running tick and message
 * listener. Execute and ExecuteWith set core.running for the length of the engine call, so
 * messages can be masked, and send failures through providerFailure, which replaces the Errors
 * collection. BeginTrans tracks a single level that Close rolls back.
 */
#include "dbaccess/ado/Connection.h"

#include "dbaccess/ado/ConnectionText.h"
#include "dbaccess/ado/Engine.h"
#include "dbaccess/ado/Recordset.h"
#include "dbaccess/dialect/SqliteTsql.h"
#include "platform/Paths.h"
#include "platform/Secrets.h"

#include <QAtomicInt>
#include <QFileInfo>

namespace ado {

namespace {

// This source is set on errors raised before a provider is known. Open also uses it when the text
// names no Provider.
const QString kConnectionSource = QStringLiteral("ADODB.Connection");

// fetchAndAddRelaxed returns the old value, so the first name ends in 1. Each engine opened in the
// process gets a distinct name, even across threads.
QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("ado-connection-%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}

// A failing provider call replaces the collection and raises its first error. Servers echo parts of the
// statement in their messages: what it held secret is masked there too.
Status providerFailure(detail::Core& core, QList<Error> errors, const QString& statement = {})
{
    // The provider's own Source is kept; only an empty one gets the connection's.
    for (Error& e : errors) {
        if (e.Source.isEmpty())
            e.Source = core.source;
        e.Description = platform::maskSecretsOf(e.Description, statement);
    }
    // A failure that came without errors still gets one unspecified error, so the returned Status
    // and the collection are never empty.
    if (errors.isEmpty()) {
        Error e;
        e.Number = errnum::Unspecified;
        e.Description = QStringLiteral("Unspecified error");
        e.Source = core.source;
        errors.append(e);
    }
    // The collection holds only this call's errors, not those of earlier calls.
    core.errors.replace(errors);
    return Status(errors.first());
}

// The embedded engine's layer hands its messages to the listener as they come; the engine lives no longer
// than the core.
void passInfoMessages(detail::Core& core)
{
    // Only the embedded engine has a layer; with any other engine there is nothing to wire.
    dialect::SqliteTsql* layer = core.engine ? core.engine->tsql() : nullptr;
    if (!layer)
        return;
    // With no listener the sink is cleared, so the layer stops calling into the core.
    if (!core.infoMessage) {
        layer->setMessageSink({});
        return;
    }
    // The sink captures the core by reference and checks infoMessage again on each call, so a
    // listener removed later is not called.
    layer->setMessageSink([&core](const dialect::SqlError& m) {
        Error e = detail::errorFromTsql(m);
        e.Source = core.source;
        // A message may print what its batch holds secret, as an error may quote it.
        e.Description = core.running.mask(e.Description);
        if (core.infoMessage)
            core.infoMessage(e);
    });
}

// SQLite makes a database's -wal and -shm files with the database's mode: made while the file was read-only
// (an open that was then refused), they stay so after the owner makes the file writable again, and the next
// open would be refused for them. Files of the same owner follow the database's mode again.
void journalFilesFollowTheDatabase(const QString& file)
{
    const QFileInfo db(file);
    // The fix applies only to a real, owner-writable database file; a missing or read-only file or
    // a symlink leaves the journals alone.
    if (!db.exists() || db.isSymLink() || !(db.permissions() & QFileDevice::WriteOwner))
        return;
    for (const char* suffix : {"-wal", "-shm"}) {
        const QFileInfo journal(file + QLatin1String(suffix));
        // Only journals of the database's owner that are not owner-writable are changed, and they
        // get exactly the database's permissions.
        if (journal.exists() && !journal.isSymLink() && journal.ownerId() == db.ownerId() &&
            !(journal.permissions() & QFileDevice::WriteOwner))
            QFile::setPermissions(journal.filePath(), db.permissions());
    }
}

// An embedded database is created here, before SQLite creates it with the umask's mode: it holds the
// users' passwords, and SQLite gives its journal, WAL and shm files the database's mode.
// *created says whether it was made here, so a connection that then fails to open can take it back.
bool createEmbeddedFile(const DriverTarget& target, const Environment& env, QList<Error>* errors,
                        bool* created)
{
    *created = false;
    // Server targets have no file; true lets Open go on.
    if (target.kind != DriverTarget::Embedded && target.kind != DriverTarget::EmbeddedOdbc)
        return true;
    QString problem;
    if (platform::createDataFile(target.file, env.filesSharedWithGroup, &problem, created)) {
        journalFilesFollowTheDatabase(target.file);
        return true;
    }
    Error e;
    e.Number = errnum::Unspecified;
    e.NativeError = 4060; // cannot open database
    e.SQLState = QStringLiteral("42000");
    // The message names the trimmed catalog followed by the text createDataFile gave for the
    // problem.
    e.Description = QStringLiteral("Cannot open database \"%1\". %2").arg(target.catalog.trimmed(), problem);
    errors->append(e);
    return false;
}

} // namespace

// The core is created here, so every later call can reach core_ without a null check.
Connection::Connection(Environment environment) : core_(std::make_shared<detail::Core>())
{
    core_->env = std::move(environment);
}

Connection::~Connection()
{
    // A closed connection makes Close return a failure, which is ignored here. An open one has any
    // BeginTrans rolled back.
    Close();
}

const Environment& Connection::environment() const
{
    return core_->env;
}

void Connection::setEnvironment(const Environment& environment)
{
    core_->env = environment;
}

QString Connection::ConnectionString() const
{
    return core_->connectionString;
}

void Connection::setConnectionString(const QString& text)
{
    core_->connectionString = text;
}

QString Connection::maskedConnectionString() const
{
    return platform::maskSecrets(core_->connectionString);
}

int Connection::ConnectionTimeout() const
{
    return core_->connectionTimeout;
}

void Connection::setConnectionTimeout(int seconds)
{
    // Negative timeouts are stored as 0.
    core_->connectionTimeout = qMax(0, seconds);
}

int Connection::CommandTimeout() const
{
    return core_->commandTimeout;
}

void Connection::setCommandTimeout(int seconds)
{
    core_->commandTimeout = qMax(0, seconds);
}

int Connection::CursorLocation() const
{
    return core_->cursorLocation;
}

void Connection::setCursorLocation(int location)
{
    core_->cursorLocation = location;
}

Status Connection::Open(const QString& connectionString, const QString& user, const QString& password, int)
{
    // A second Open is refused while an engine exists; Close must come first.
    if (core_->engine)
        return Status::fail(errnum::ObjectOpen,
                            QStringLiteral("Operation is not allowed when the object is open."),
                            kConnectionSource);
    // An empty argument reuses the text set earlier through setConnectionString.
    if (!connectionString.isEmpty())
        core_->connectionString = connectionString;
    DriverTarget target;
    Status resolved = resolveConnectionText(core_->connectionString, core_->env, &target);
    if (!resolved.ok())
        return resolved;
    // Non-empty user and password arguments override the ones the connection text resolved to.
    if (!user.isEmpty())
        target.user = user;
    if (!password.isEmpty())
        target.password = password;
    core_->target = target;
    // The Provider clause becomes the source of later provider errors, with kConnectionSource as
    // the fallback.
    core_->source = connectionTextValue(core_->connectionString, {QStringLiteral("Provider")});
    if (core_->source.isEmpty())
        core_->source = kConnectionSource;

    // The text's own clause is the provider's; without one the property applies.
    const int loginTimeout = target.connectTimeout >= 0 ? target.connectTimeout : core_->connectionTimeout;
    QList<Error> errors;
    bool created = false;
    // The file is created before any engine exists, so a failure here needs no cleanup.
    if (!createEmbeddedFile(target, core_->env, &errors, &created))
        return providerFailure(*core_, errors);
    std::unique_ptr<detail::Engine> engine;
    if (target.kind == DriverTarget::Embedded)
        engine = detail::openSqliteEngine(target, core_->env, nextConnectionName(), &errors);
    else
        engine = detail::openOdbcEngine(target, core_->env, nextConnectionName(), loginTimeout, &errors);
    if (!engine) {
        // Only a file created by this call is removed, so an existing database is never deleted
        // because an open failed.
        if (created)
            QFile::remove(target.file);
        return providerFailure(*core_, errors);
    }
    // Settings made before Open are handed to the new engine here, and the level is reset because
    // no transaction can be open on a fresh engine.
    core_->engine = std::move(engine);
    core_->engine->setLockWaitNotice(core_->lockWaitNotice);
    core_->engine->setWhileRunning(core_->whileRunning);
    passInfoMessages(*core_);
    core_->transactionLevel = 0;
    return {};
}

void Connection::setLockWaitNotice(const LockWaitNotice& notice)
{
    // The notice is kept in the core so that a later Open passes it on; an open engine gets it at
    // once.
    core_->lockWaitNotice = notice;
    if (core_->engine)
        core_->engine->setLockWaitNotice(notice);
}

void Connection::setInfoMessage(InfoMessage listener)
{
    core_->infoMessage = std::move(listener);
    // The sink is rewired at once, so a listener set after Open starts receiving messages
    // immediately.
    passInfoMessages(*core_);
}

const Connection::InfoMessage& Connection::infoMessage() const
{
    return core_->infoMessage;
}

void Connection::setWhileRunning(std::function<void()> tick)
{
    core_->whileRunning = std::move(tick);
    if (core_->engine)
        core_->engine->setWhileRunning(core_->whileRunning);
}

const std::function<void()>& Connection::whileRunning() const
{
    return core_->whileRunning;
}

void Connection::Cancel()
{
    if (core_->engine)
        core_->engine->cancel();
}

Status Connection::Close()
{
    if (!core_->engine)
        return Status::fail(errnum::ObjectClosed,
                            QStringLiteral("Operation is not allowed when the object is closed."),
                            kConnectionSource);
    // Only a BeginTrans level is rolled back here; levels opened by statement text are left to the
    // engine's own teardown.
    if (core_->transactionLevel > 0)
        core_->engine->rollback();
    core_->transactionLevel = 0;
    core_->engine.reset();
    return {};
}

ObjectState Connection::State() const
{
    return core_->engine ? adStateOpen : adStateClosed;
}

Status Connection::Execute(const QString& commandText, qint64* recordsAffected, Recordset* result, int)
{
    // The count stays -1 unless the statement succeeds.
    if (recordsAffected)
        *recordsAffected = -1;
    if (!core_->engine)
        return Status::fail(errnum::ObjectClosed,
                            QStringLiteral("Operation is not allowed when the object is closed."),
                            kConnectionSource);
    // The recordset is closed before the statement runs, so it is closed even when the statement
    // then fails.
    if (result && result->State() == adStateOpen)
        result->Close();
    // The secrets are set just before and cleared just after the engine call, so only messages
    // from this statement are masked with them.
    core_->running = platform::StatementSecrets(commandText);
    detail::Outcome out = core_->engine->execute(commandText, core_->commandTimeout);
    core_->running = platform::StatementSecrets();
    // Rows the engine returned are opened into the recordset before the ok check, so a failing
    // batch still hands over what it produced.
    if (result && out.rows) {
        std::vector<Recordset::Column> columns;
        columns.reserve(out.rows->fields.size());
        for (const detail::FieldInfo& f : out.rows->fields)
            columns.push_back({f.name, f.type, f.definedSize, f.precision, f.scale});
        result->openDetached(columns, std::move(out.rows->rows));
    }
    if (!out.ok)
        return providerFailure(*core_, out.errors, commandText);
    if (recordsAffected)
        *recordsAffected = out.recordsAffected;
    return {};
}

Status Connection::ExecuteWith(const QString& commandText, const QString& parameters, const QVariantList& values,
                               qint64* recordsAffected)
{
    if (recordsAffected)
        *recordsAffected = -1;
    if (!core_->engine)
        return Status::fail(errnum::ObjectClosed,
                            QStringLiteral("Operation is not allowed when the object is closed."),
                            kConnectionSource);
    core_->running = platform::StatementSecrets(commandText);
    // Parameters go to the engine separately from the text; this path returns no rows.
    const detail::Outcome out =
        core_->engine->executeWith(commandText, {parameters, values}, core_->commandTimeout);
    core_->running = platform::StatementSecrets();
    if (!out.ok)
        return providerFailure(*core_, out.errors, commandText);
    if (recordsAffected)
        *recordsAffected = out.recordsAffected;
    return {};
}

Errors& Connection::Errors()
{
    return core_->errors;
}

const Errors& Connection::Errors() const
{
    return core_->errors;
}

Status Connection::BeginTrans()
{
    if (!core_->engine)
        return invalidConnection(kConnectionSource);
    // Only one level is supported: a second BeginTrans fails without reaching the engine.
    if (core_->transactionLevel > 0)
        return Status::fail(errnum::Unspecified,
                            QStringLiteral("Only one transaction can be active on this session."),
                            core_->source);
    detail::Outcome out = core_->engine->begin();
    if (!out.ok)
        return providerFailure(*core_, out.errors);
    core_->transactionLevel = 1;
    return {};
}

Status Connection::CommitTrans()
{
    return endTransaction(true);
}

Status Connection::RollbackTrans()
{
    return endTransaction(false);
}

Status Connection::endTransaction(bool commit)
{
    if (!core_->engine || core_->transactionLevel == 0)
        return Status::fail(errnum::Unspecified, QStringLiteral("No transaction is active."), core_->source);
    // The level is cleared before the engine call, so a failed commit or rollback still leaves no
    // transaction recorded.
    core_->transactionLevel = 0;
    detail::Outcome out = commit ? core_->engine->commit() : core_->engine->rollback();
    if (!out.ok)
        return providerFailure(*core_, out.errors);
    return {};
}

QString Connection::DefaultDatabase() const
{
    return core_->engine ? core_->engine->currentDatabase() : QString();
}

Status Connection::setDefaultDatabase(const QString& database)
{
    if (!core_->engine)
        return invalidConnection(kConnectionSource);
    // The name is trimmed before the engine switches databases.
    detail::Outcome out = core_->engine->setCurrentDatabase(database.trimmed());
    if (!out.ok)
        return providerFailure(*core_, out.errors);
    return {};
}

Status Connection::OpenSchema(int schema, const QVariantList& restrictions, Recordset* result)
{
    if (!core_->engine)
        return invalidConnection(kConnectionSource);
    if (!result)
        return Status::fail(errnum::IllegalOperation,
                            QStringLiteral("Operation is not allowed in this context."), kConnectionSource);
    // A missing or null restriction becomes an empty text, which below means no filter on that
    // position (0 catalog, 1 schema, 2 table, 3 type or column).
    const auto restriction = [&](int i) {
        return i < restrictions.size() && !restrictions.at(i).isNull() ? restrictions.at(i).toString()
                                                                       : QString();
    };
    detail::Outcome out;
    if (schema == adSchemaTables) {
        // The engine is asked by catalog and table only. Schema, table and type are then filtered
        // here without regard to case; compare returns nonzero on a difference, which drops the
        // row.
        out = core_->engine->tables(restriction(0), restriction(2));
        if (out.ok && out.rows) {
            const QString schemaName = restriction(1), table = restriction(2), type = restriction(3);
            std::erase_if(out.rows->rows, [&](const QVariantList& row) {
                return (!schemaName.isEmpty() &&
                        row.at(1).toString().compare(schemaName, Qt::CaseInsensitive)) ||
                       (!table.isEmpty() && row.at(2).toString().compare(table, Qt::CaseInsensitive)) ||
                       (!type.isEmpty() && row.at(3).toString().compare(type, Qt::CaseInsensitive));
            });
        }
    } else if (schema == adSchemaColumns) {
        // Columns are fetched by catalog and table; schema and column name are filtered here the
        // same way.
        out = core_->engine->columns(restriction(0), restriction(2));
        if (out.ok && out.rows) {
            const QString schemaName = restriction(1), column = restriction(3);
            std::erase_if(out.rows->rows, [&](const QVariantList& row) {
                return (!schemaName.isEmpty() &&
                        row.at(1).toString().compare(schemaName, Qt::CaseInsensitive)) ||
                       (!column.isEmpty() && row.at(3).toString().compare(column, Qt::CaseInsensitive));
            });
        }
    } else {
        // Only the tables and columns schemas are answered; any other schema code fails before the
        // engine is asked.
        return Status::fail(
            errnum::FeatureNotAvailable,
            QStringLiteral("Object or provider is not capable of performing requested operation."),
            kConnectionSource);
    }
    if (!out.ok)
        return providerFailure(*core_, out.errors);
    std::vector<Recordset::Column> columns;
    for (const detail::FieldInfo& f : out.rows->fields)
        columns.push_back({f.name, f.type, f.definedSize, f.precision, f.scale});
    result->openDetached(columns, std::move(out.rows->rows));
    return {};
}

std::optional<bool> Connection::tableListed(const QString& catalog, const QString& name)
{
    // On a closed connection nullopt means not known, which is kept distinct from false.
    return core_->engine ? core_->engine->tableListed(catalog, name) : std::nullopt;
}

std::optional<QStringList> Connection::columnNames(const QString& catalog, const QString& table)
{
    return core_->engine ? core_->engine->columnNames(catalog, table) : std::nullopt;
}

bool Connection::isEmbedded() const
{
    // The kind comes from the last successful resolution in Open and is not reset by Close.
    return core_->target.kind == DriverTarget::Embedded || core_->target.kind == DriverTarget::EmbeddedOdbc;
}

QSqlDatabase Connection::database() const
{
    return core_->engine ? core_->engine->database() : QSqlDatabase();
}

QString Connection::embeddedFile() const
{
    return isEmbedded() ? core_->target.file : QString();
}

QString Connection::embeddedFileOf(const QString& connectionText) const
{
    // The text is resolved without opening anything; a text that does not resolve gives an empty
    // path.
    DriverTarget target;
    if (!resolveConnectionText(connectionText, core_->env, &target).ok())
        return {};
    return target.kind == DriverTarget::Embedded || target.kind == DriverTarget::EmbeddedOdbc ? target.file
                                                                                              : QString();
}

dialect::SqliteTsql* Connection::tsql() const
{
    // Null when the connection is closed or the engine has no embedded layer.
    return core_->engine ? core_->engine->tsql() : nullptr;
}

} // namespace ado
