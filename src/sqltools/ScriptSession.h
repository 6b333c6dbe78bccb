#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace dbaccess {
class DB_Dll;
}
namespace dialect {
class SqliteTsql;
struct SessionOptions;
} // namespace dialect

namespace sqltools {

// The session settings a script may change last until it ends: SET options (XACT_ABORT, NOCOUNT, ROWCOUNT,
// the ANSI ones, ARITHABORT, CONCAT_NULL_YIELDS_NULL, QUOTED_IDENTIFIER, TEXTSIZE, LOCK_TIMEOUT,
// DEADLOCK_PRIORITY, the isolation level), IDENTITY_INSERT, and the language, date order and first weekday.
// Taken before the script's first statement and given back after its last, so no later step's script or
// statement runs under them.
class ScriptSession {
public:
    explicit ScriptSession(dbaccess::DB_Dll& db);
    ~ScriptSession();
    ScriptSession(const ScriptSession&) = delete;
    ScriptSession& operator=(const ScriptSession&) = delete;

    // Reads a part of the script (a line or the whole text) for the settings it may change.
    void note(QStringView text);
    // The runner changes settings of its own (SET NOCOUNT ON): they are given back too.
    void noteOwnOptions() { options_ = true; }
    // Takes the settings as they are now; then giveBack() restores them.
    void take();
    void giveBack();

private:
    // The embedded engine's layer, or nullptr on a server.
    dialect::SqliteTsql* layer() const;

    dbaccess::DB_Dll& db_;
    bool dates_ = false;
    bool options_ = false;
    QStringList identityTables_; // the tables a server's IDENTITY_INSERT may be left on for
    std::optional<QString> datesBack_;
    std::optional<QString> optionsBack_;
    std::shared_ptr<const dialect::SessionOptions> embedded_;
    bool taken_ = false;
};

} // namespace sqltools
