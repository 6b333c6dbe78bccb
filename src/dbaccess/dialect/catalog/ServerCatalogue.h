#pragma once

// The server catalogue: a small SQLite file beside the databases that keeps logins, server roles, databases,
// and each database's users and roles; the handles that read and write it.

#include "dbaccess/dialect/errors/Errors.h"
#include "dbaccess/dialect/catalog/Principals.h"
#include "dbaccess/dialect/exec/Engine.h"
#include "platform/Paths.h"

#include <QFile>

#include <functional>
#include <memory>

#include <sqlite3.h>

namespace dialect::servercatalogue {

template <size_t N> inline bool oneOf(const char* const (&list)[N], const QString& name)
{
    for (const char* r : list)
        if (name.compare(QLatin1String(r), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

inline constexpr const char* kCatalogueTables =
    "CREATE TABLE IF NOT EXISTS logins (name TEXT PRIMARY KEY COLLATE NOCASE, password_hash TEXT, "
    "default_db TEXT, language TEXT, created TEXT);"
    "CREATE TABLE IF NOT EXISTS server_role_members (role TEXT COLLATE NOCASE, login TEXT COLLATE "
    "NOCASE, PRIMARY KEY (role, login));"
    "CREATE TABLE IF NOT EXISTS databases (name TEXT PRIMARY KEY COLLATE NOCASE, created TEXT);"
    "CREATE TABLE IF NOT EXISTS db_users (db TEXT COLLATE NOCASE, name TEXT COLLATE NOCASE, login "
    "TEXT "
    "COLLATE NOCASE, PRIMARY KEY (db, name));"
    "CREATE TABLE IF NOT EXISTS db_role_members (db TEXT COLLATE NOCASE, role TEXT COLLATE NOCASE, "
    "member TEXT COLLATE NOCASE, PRIMARY KEY (db, role, member));"
    "CREATE TABLE IF NOT EXISTS db_roles (db TEXT COLLATE NOCASE, name TEXT COLLATE NOCASE, PRIMARY KEY (db, "
    "name));";

// The server catalogue: a small SQLite file beside the databases. Reading opens it per operation; the
// operations that write hold it open in a transaction that the engine ends (Engine::HeldCatalogue), so a
// batch of them costs one commit instead of one each.
class Catalogue : public Engine::HeldCatalogue {
public:
    enum class Use { Read, Write };

    Catalogue(const ServerContext& c, Use use)
    {
        // Every login's hash is in it: made with the owner's mode before SQLite makes it.
        const QByteArray path = QFile::encodeName(serverCatalogPath(c));
        if (!platform::createDataFile(serverCatalogPath(c), c.filesSharedWithGroup, &refused_) ||
            sqlite3_open_v2(path.constData(), &h_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
                SQLITE_OK) {
            sqlite3_close(h_);
            h_ = nullptr;
            return;
        }
        sqlite3_busy_timeout(h_, 5000);
        doubleQuotesAreNames(h_);
        // The tables are made in one transaction too, the first time.
        if (!exec(use == Use::Write ? "BEGIN IMMEDIATE" : "BEGIN"))
            return;
        ok_ = exec(kCatalogueTables);
        if (!ok_ || use == Use::Read)
            ok_ = exec(ok_ ? "COMMIT" : "ROLLBACK") && ok_;
        else
            writing_ = true;
    }
    ~Catalogue() override
    {
        if (writing_)
            exec("COMMIT");
        sqlite3_close(h_);
    }
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

    bool end(SqlError* error) override
    {
        if (!writing_)
            return true;
        writing_ = false;
        if (exec("COMMIT"))
            return true;
        *error = errors::serverCatalogueUnusable(this->error());
        exec("ROLLBACK");
        return false;
    }

    bool ok() const { return ok_; }
    QString error() const
    {
        if (!refused_.isEmpty())
            return refused_;
        return h_ ? sqliteError(h_).description : QStringLiteral("cannot open");
    }

    bool exec(const char* sql) { return sqlite3_exec(h_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    // Runs a statement with text parameters (a null one is NULL), giving `row` its rows while it asks for the
    // next one.
    bool each(const char* sql, const QStringList& args, const std::function<bool(sqlite3_stmt*)>& row)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h_, sql, -1, &st, nullptr) != SQLITE_OK)
            return false;
        for (int i = 0; i < args.size(); ++i) {
            if (args[i].isNull()) {
                sqlite3_bind_null(st, i + 1);
                continue;
            }
            const QByteArray utf8 = args[i].toUtf8();
            sqlite3_bind_text(st, i + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        }
        int rc = sqlite3_step(st);
        while (rc == SQLITE_ROW && row(st))
            rc = sqlite3_step(st);
        sqlite3_finalize(st);
        return rc == SQLITE_ROW || rc == SQLITE_DONE;
    }

    // Runs a statement with text parameters; *found tells whether it returned a row, *first its first value.
    bool run(const char* sql, const QStringList& args, bool* found = nullptr, QString* first = nullptr)
    {
        if (found)
            *found = false;
        return each(sql, args, [&](sqlite3_stmt* st) {
            if (found)
                *found = true;
            if (first && sqlite3_column_text(st, 0))
                *first = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            return false;
        });
    }

    bool has(const char* sql, const QStringList& args)
    {
        bool found = false;
        return run(sql, args, &found) && found;
    }

private:
    sqlite3* h_ = nullptr;
    bool ok_ = false;
    bool writing_ = false;
    QString refused_; // why the file was refused, as the main database's refusal says it
};

// The catalogue a writing operation works on: the one the engine holds, else a new one it then holds.
// One that could not be opened is not held, so the next operation tries again.
class WritableCatalogue {
public:
    explicit WritableCatalogue(Engine& e)
    {
        if (auto* held = dynamic_cast<Catalogue*>(e.heldCatalogue().get())) {
            c_ = held;
            return;
        }
        auto fresh = std::make_unique<Catalogue>(e.context(), Catalogue::Use::Write);
        c_ = fresh.get();
        if (fresh->ok())
            e.heldCatalogue() = std::move(fresh);
        else
            unusable_ = std::move(fresh);
    }
    Catalogue& operator*() const { return *c_; }
    Catalogue* operator->() const { return c_; }

private:
    Catalogue* c_ = nullptr;
    std::unique_ptr<Catalogue> unusable_;
};

inline bool catalogueFailed(Engine& e, const Catalogue& c)
{
    return e.fail(errors::serverCatalogueUnusable(c.error()));
}

inline bool unknownLogin(Engine& e, const QString& login)
{
    return e.fail(errors::unknownLogin(login));
}

inline QString text(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString().trimmed();
}

// The system procedures of the database's users and roles (DatabasePrincipals.cpp).
bool grantDbAccess(Engine& e, const ExecArgs& a, bool adduser);
bool revokeDbAccess(Engine& e, const ExecArgs& a);
bool databaseRole(Engine& e, const ExecArgs& a, bool add);

} // namespace dialect::servercatalogue
