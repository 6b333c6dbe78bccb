// Application locks: sp_getapplock and sp_releaseapplock, APPLOCK_MODE and APPLOCK_TEST. The embedded engine
// has one connection to its database, so a lock is granted at once (0); its name and mode are kept for
// APPLOCK_MODE and the release, a transaction's until the transaction ends.

#include "dbaccess/dialect/procedural/ModuleSupport.h"
#include "dbaccess/dialect/procedural/Procedural.h"

#include <sqlite3.h>

namespace dialect::procedural {

namespace {

const QStringList& lockModes()
{
    static const QStringList modes = {QStringLiteral("Shared"), QStringLiteral("Update"),
                                      QStringLiteral("IntentShared"), QStringLiteral("IntentExclusive"),
                                      QStringLiteral("Exclusive")};
    return modes;
}

QString lockKey(const QString& principal, const QString& resource, bool session)
{
    return (principal.isEmpty() ? QStringLiteral("public") : principal.toLower()) + QChar(0x1e) +
           resource.left(255) + QChar(0x1e) + (session ? u'S' : u'T');
}

// The transaction's locks are gone once no transaction is open.
void forgetEndedLocks(Engine& e)
{
    if (e.tranCount() > 0)
        return;
    auto& locks = e.procedural().appLocks;
    for (auto it = locks.begin(); it != locks.end();)
        it = it->session ? std::next(it) : locks.erase(it);
}

// The owner as written: Session or Transaction (the default); false when it is neither.
bool readOwner(const QVariant& owner, bool* session)
{
    const QString o = owner.isNull() ? QStringLiteral("Transaction") : owner.toString().trimmed();
    *session = o.compare(QLatin1String("Session"), Qt::CaseInsensitive) == 0;
    return *session || o.compare(QLatin1String("Transaction"), Qt::CaseInsensitive) == 0;
}

SqlError invalidParameter(const char* name)
{
    return errors::invalidAppLockParameter(QLatin1String(name));
}

bool getLock(Engine& e, const ExecArgs& args)
{
    forgetEndedLocks(e);
    const QVariant resource = args.get(0, "@resource");
    const QVariant mode = args.get(1, "@lockmode");
    bool session = false;
    if (resource.isNull() || resource.toString().isEmpty())
        return e.fail(invalidParameter("@Resource"));
    const auto known = std::find_if(lockModes().begin(), lockModes().end(), [&](const QString& m) {
        return m.compare(mode.toString().trimmed(), Qt::CaseInsensitive) == 0;
    });
    if (mode.isNull() || known == lockModes().end())
        return e.fail(invalidParameter("@LockMode"));
    if (!readOwner(args.get(2, "@lockowner"), &session))
        return e.fail(invalidParameter("@LockOwner"));
    if (!session && e.tranCount() == 0)
        return e.fail(errors::appLockWithoutTransaction());
    State::AppLock& lock =
        e.procedural()
            .appLocks[lockKey(args.get(4, "@dbprincipal").toString(), resource.toString(), session)];
    // a lock taken again in a stronger mode holds that mode
    if (lock.mode.isEmpty() || lockModes().indexOf(*known) > lockModes().indexOf(lock.mode))
        lock.mode = *known;
    lock.session = session;
    ++lock.count;
    return true;
}

bool releaseLock(Engine& e, const ExecArgs& args)
{
    forgetEndedLocks(e);
    const QString resource = args.get(0, "@resource").toString();
    const QString principal = args.get(2, "@dbprincipal").toString();
    bool session = false;
    if (!readOwner(args.get(1, "@lockowner"), &session))
        return e.fail(invalidParameter("@LockOwner"));
    auto& locks = e.procedural().appLocks;
    const auto it = locks.find(lockKey(principal, resource, session));
    if (it == locks.end())
        return e.fail(
            errors::appLockNotHeld(principal.isEmpty() ? QStringLiteral("public") : principal, resource));
    if (--it->count == 0)
        locks.erase(it);
    return true;
}

} // namespace

bool runLockProcedure(Engine& e, const QString& name, const ExecArgs& args, bool* handled)
{
    *handled = true;
    if (name.compare(QLatin1String("sp_getapplock"), Qt::CaseInsensitive) == 0)
        return getLock(e, args);
    if (name.compare(QLatin1String("sp_releaseapplock"), Qt::CaseInsensitive) == 0)
        return releaseLock(e, args);
    *handled = false;
    return false;
}

// APPLOCK_MODE(principal, resource, owner): the mode held, NoLock when none.
void lockModeFunction(sqlite3_context* ctx, int, sqlite3_value** v)
{
    auto& e = *static_cast<Engine*>(sqlite3_user_data(ctx));
    forgetEndedLocks(e);
    bool session = false;
    if (!readOwner(argumentValue(v[2]), &session))
        return sqlite3_result_null(ctx);
    const auto& locks = e.procedural().appLocks;
    const auto it =
        locks.find(lockKey(argumentValue(v[0]).toString(), argumentValue(v[1]).toString(), session));
    const QByteArray mode = it == locks.end() ? QByteArrayLiteral("NoLock") : it->mode.toUtf8();
    sqlite3_result_text(ctx, mode.constData(), int(mode.size()), SQLITE_TRANSIENT);
}

// APPLOCK_TEST(principal, resource, mode, owner): whether the lock could be granted now: on the one
// connection, always.
void lockTestFunction(sqlite3_context* ctx, int, sqlite3_value**)
{
    sqlite3_result_int(ctx, 1);
}

} // namespace dialect::procedural
