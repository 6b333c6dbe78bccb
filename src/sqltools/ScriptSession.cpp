#include "sqltools/ScriptSession.h"

#include "dbaccess/DB_Dll.h"
#include "dbaccess/ado/Recordset.h"
#include "dbaccess/dialect/SqliteTsql.h"
#include "platform/Text.h"
#include "sqltools/ScriptRunner.h"

#include <QRegularExpression>

namespace sqltools {

namespace {

// @@OPTIONS bits and the SET option each stands for.
struct OptionBit {
    int bit;
    const char* name;
};
constexpr OptionBit kOptionBits[] = {
    {2, "IMPLICIT_TRANSACTIONS"}, {8, "ANSI_WARNINGS"},  {16, "ANSI_PADDING"},
    {32, "ANSI_NULLS"},           {64, "ARITHABORT"},    {128, "ARITHIGNORE"},
    {256, "QUOTED_IDENTIFIER"},   {512, "NOCOUNT"},      {4096, "CONCAT_NULL_YIELDS_NULL"},
    {8192, "NUMERIC_ROUNDABORT"}, {16384, "XACT_ABORT"},
};

const char* const kIsolationLevels[] = {"READ COMMITTED",  "READ UNCOMMITTED", "READ COMMITTED",
                                        "REPEATABLE READ", "SERIALIZABLE",     "SNAPSHOT"};

bool mayChangeOptions(QStringView text)
{
    return platform::text::containsAnyCi(
        text,
        {QLatin1String("XACT_ABORT"), QLatin1String("IDENTITY_INSERT"), QLatin1String("ROWCOUNT"),
         QLatin1String("NOCOUNT"), QLatin1String("ANSI_"), QLatin1String("ARITHABORT"),
         QLatin1String("ARITHIGNORE"), QLatin1String("CONCAT_NULL"), QLatin1String("QUOTED_IDENTIFIER"),
         QLatin1String("ISOLATION"), QLatin1String("LOCK_TIMEOUT"), QLatin1String("TEXTSIZE"),
         QLatin1String("DEADLOCK"), QLatin1String("IMPLICIT_TRANSACTIONS"), QLatin1String("ROUNDABORT")});
}

// The statement that gives a server's session its SET options back, read off the session; nothing when they
// cannot be read.
std::optional<QString> serverOptionsNow(dbaccess::DB_Dll& db)
{
    ado::Recordset rs;
    if (!db.link()
             .execute(db.gCnn,
                      QStringLiteral(
                          "SELECT @@OPTIONS, @@LOCK_TIMEOUT, @@TEXTSIZE, s.transaction_isolation_level, "
                          "s.deadlock_priority FROM sys.dm_exec_sessions s WHERE s.session_id = @@SPID"),
                      nullptr, &rs)
             .ok() ||
        rs.State() != ado::adStateOpen || rs.Eof())
        return std::nullopt;
    const int options = rs.value(0).toInt();
    QStringList sets;
    for (const OptionBit& o : kOptionBits)
        sets << QStringLiteral("SET %1 %2")
                    .arg(QLatin1String(o.name),
                         (options & o.bit) ? QStringLiteral("ON") : QStringLiteral("OFF"));
    sets << QStringLiteral("SET ROWCOUNT 0");
    sets << QStringLiteral("SET LOCK_TIMEOUT %1").arg(rs.value(1).toLongLong());
    sets << QStringLiteral("SET TEXTSIZE %1").arg(rs.value(2).toLongLong());
    const int level = rs.value(3).toInt();
    if (level >= 0 && level < int(std::size(kIsolationLevels)))
        sets << QStringLiteral("SET TRANSACTION ISOLATION LEVEL ") + QLatin1String(kIsolationLevels[level]);
    sets << QStringLiteral("SET DEADLOCK_PRIORITY %1").arg(rs.value(4).toInt());
    return sets.join(QStringLiteral("; "));
}

} // namespace

ScriptSession::ScriptSession(dbaccess::DB_Dll& db) : db_(db) {}

dialect::SqliteTsql* ScriptSession::layer() const
{
    return db_.gCnn.tsql();
}

ScriptSession::~ScriptSession() = default;

void ScriptSession::note(QStringView text)
{
    dates_ = dates_ || mayChangeSessionDates(text);
    // The embedded engine's settings are taken whole: only a server's need reading off the script.
    if (layer() || !mayChangeOptions(text))
        return;
    options_ = true;
    static const QRegularExpression kIdentityInsert(
        QStringLiteral(
            R"(SET\s+IDENTITY_INSERT\s+((?:\[[^\]]+\]|[A-Za-z_#][\w#$@]*)(?:\.(?:\[[^\]]+\]|[A-Za-z_][\w#$@]*)){0,2})\s+ON\b)"),
        QRegularExpression::CaseInsensitiveOption);
    for (auto m = kIdentityInsert.globalMatch(text); m.hasNext();) {
        const QString table = m.next().captured(1);
        if (!identityTables_.contains(table, Qt::CaseInsensitive))
            identityTables_ << table;
    }
}

void ScriptSession::take()
{
    taken_ = true;
    if (dates_)
        datesBack_ = sessionDatesNow(db_);
    if (dialect::SqliteTsql* tsql = layer())
        embedded_ = tsql->sessionSettings(); // whole, at no cost to the script
    else if (options_)
        optionsBack_ = serverOptionsNow(db_);
}

void ScriptSession::giveBack()
{
    if (!taken_)
        return;
    taken_ = false;
    if (dialect::SqliteTsql* tsql = layer(); tsql && embedded_)
        tsql->restoreSessionSettings(*embedded_);
    embedded_.reset();
    // The connection's error list is the script's; what is sent here leaves it as it was.
    const ado::Errors kept = db_.gCnn.Errors();
    for (const QString& table : identityTables_)
        db_.link().execute(db_.gCnn, QStringLiteral("SET IDENTITY_INSERT ") + table + QStringLiteral(" OFF"),
                           nullptr, nullptr);
    if (optionsBack_)
        db_.link().execute(db_.gCnn, *optionsBack_, nullptr, nullptr);
    if (datesBack_)
        db_.link().execute(db_.gCnn, *datesBack_, nullptr, nullptr);
    db_.gCnn.Errors() = kept;
    datesBack_.reset();
    optionsBack_.reset();
}

} // namespace sqltools
