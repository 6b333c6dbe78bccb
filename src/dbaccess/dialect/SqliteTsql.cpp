// The layer's one facade: a connection's T-SQL in, SQL Server's answers out, through the engine.

#include "dbaccess/dialect/SqliteTsql.h"

#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/translate/Translation.h"
#include "dbaccess/dialect/types/TypeFacts.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

namespace dialect {

// engine_ is built from db_ and context_ after they are moved in, which works because both members
// are declared before engine_.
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
    // 0 while the engine has no constraint catalogue; otherwise the catalogue's watch gives the
    // main schema's generation on the engine's handle.
    return catalogue ? catalogue->watch().mainGeneration(engine_->handle()) : 0;
}

bool SqliteTsql::useDatabase(const QString& name, SqlError* error)
{
    // `error` is written only on failure, so it must be non-null then; on success it is left as it
    // was.
    if (engine_->useDatabase(name))
        return true;
    *error = engine_->lastError();
    return false;
}

QStringList SqliteTsql::upgradeLeftovers() const
{
    return engine_->upgradeLeftovers();
}

QStringList SqliteTsql::upgradeChanges() const
{
    return engine_->upgradeChanges();
}

SqliteTsql::Result SqliteTsql::execute(const QString& tsql)
{
    return engine_->execute(tsql);
}

SqliteTsql::Result SqliteTsql::execute(const QString& tsql, const RowReader& read)
{
    // An empty reader is passed as null, so the engine keeps the batch's last result set in
    // Result::rows instead.
    return engine_->execute(tsql, read ? &read : nullptr);
}

SqliteTsql::Result SqliteTsql::execute(const QString& tsql, const StatementValues& values, const RowReader& read)
{
    return engine_->execute(tsql, read ? &read : nullptr, &values);
}

SqliteTsql::OpenTransaction SqliteTsql::openTransaction() const
{
    return engine_->openTransaction();
}

void SqliteTsql::setMessageSink(MessageSink sink)
{
    engine_->setMessageSink(std::move(sink));
}

void SqliteTsql::setFrame(bool on)
{
    engine_->setFrame(on);
}

std::shared_ptr<const SessionOptions> SqliteTsql::sessionSettings() const
{
    // A copy of the options as they are now, so later SET statements leave the saved settings
    // unchanged.
    return std::make_shared<const SessionOptions>(engine_->options());
}

void SqliteTsql::restoreSessionSettings(const SessionOptions& saved)
{
    SessionOptions& now = engine_->options();
    // The identity values are taken before the assignment and put back after it, so a restore
    // keeps the identities the script produced.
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
        // A translation that throws gives an empty text rather than passing the exception to a
        // test or tool.
        p = translate(tsql, currentDb);
    } catch (const std::exception&) {
        return QString();
    }
    // The first step that carries SQLite text is used: an Sql or If step, or a Native step whose
    // sql is not empty.
    for (const Step& s : p)
        if (s.kind == Step::Sql || s.kind == Step::If || (s.kind == Step::Native && !s.sql.isEmpty()))
            return s.sql;
    return QString();
}

sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    if (!db.isValid() || !db.driver())
        return nullptr;
    const QVariant v = db.driver()->handle();
    // Only a handle whose type name is "sqlite3*" is read; any other driver's handle gives
    // nullptr.
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(v.constData());
}

} // namespace dialect
