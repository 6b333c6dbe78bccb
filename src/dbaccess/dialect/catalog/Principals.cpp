// Server principals, databases, and the system procedures: logins and server roles in the server catalogue,
// renames, sp_helpindex and sp_helptext.

#include "dbaccess/dialect/catalog/Principals.h"
#include "dbaccess/dialect/errors/Errors.h"
#include "dbaccess/dialect/catalog/Catalog.h"
#include "dbaccess/dialect/catalog/ForeignKeys.h"
#include "dbaccess/dialect/catalog/ServerCatalogue.h"
#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/functions/Functions.h"
#include "dbaccess/dialect/schema/Constraints.h"
#include "dbaccess/dialect/text/ObjectNames.h"
#include "dbaccess/dialect/types/TypeFacts.h"
#include "platform/Paths.h"

#include <cstddef>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <sodium.h>
#include <sqlite3.h>

namespace dialect {

using namespace servercatalogue;

namespace {

// Role names accepted by sp_addsrvrolemember and sp_dropsrvrolemember. A name outside this list is
// refused before the catalogue is opened.
const char* const kServerRoles[] = {"sysadmin",     "securityadmin", "serveradmin", "setupadmin",
                                    "processadmin", "diskadmin",     "dbcreator",   "bulkadmin"};
// A database exists if it is one of the four system names, is the engine's current database
// (compared without case), or has a file that the engine can find for it.
bool databaseExists(Engine& e, const QString& name)
{
    return isSystemDatabase(name) || name.compare(e.context().databaseName, Qt::CaseInsensitive) == 0 ||
           !e.databaseFile(name).isEmpty();
}

// Argon2id at the commonly recommended floor for stored passwords (19 MiB, two passes): converting a
// company's users makes one hash per login, and libsodium's interactive setting takes three times the
// memory and time of this one. The setting goes into each stored hash, so hashes made with another one
// still verify.
constexpr unsigned long long kHashPasses = 2;
// 19 × 1024 × 1024 = 19,922,944 bytes.
constexpr std::size_t kHashMemory = 19 * 1024 * 1024;

// Returns libsodium's self-describing hash string, which carries its own salt and settings. It
// returns an empty string if libsodium cannot start or hashing fails, and callers treat empty as a
// failure. An empty password is hashed like any other.
QString hashPassword(const QString& password)
{
    if (sodium_init() < 0)
        return QString();
    const QByteArray p = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, p.constData(), quint64(p.size()), kHashPasses, kHashMemory) != 0)
        return QString();
    return QString::fromLatin1(out);
}

// Arguments are taken by position or by parameter name. The checks run in this order: empty login,
// catalogue open, duplicate login, default database, hashing, insert. So a duplicate is reported
// even when the database is also unknown.
bool addLogin(Engine& e, const ExecArgs& a)
{
    const QString login = text(a.get(0, "@loginame"));
    const QString password = a.get(1, "@passwd").toString();
    QString defdb = text(a.get(2, "@defdb"));
    const QString language = text(a.get(3, "@deflanguage"));
    if (login.isEmpty())
        return unknownLogin(e, QString());
    // An omitted or empty default database becomes master.
    if (defdb.isEmpty())
        defdb = QStringLiteral("master");
    WritableCatalogue c(e);
    if (!c->ok())
        return catalogueFailed(e, *c);
    if (c->has("SELECT 1 FROM logins WHERE name = ?1", {login}))
        return e.fail(errors::loginAlreadyExists(login));
    if (!databaseExists(e, defdb))
        return e.fail(errors::unknownDatabase(defdb, /*detail=*/true));
    const QString hash = hashPassword(password);
    if (hash.isEmpty())
        return e.fail(errors::passwordNotStored(login));
    // The creation time is stored as local time in ISO form with milliseconds.
    if (!c->run("INSERT INTO logins (name, password_hash, default_db, language, created) VALUES "
                "(?1, ?2, ?3, ?4, strftime('%Y-%m-%dT%H:%M:%f','now','localtime'))",
                {login, hash, defdb, language}))
        return catalogueFailed(e, *c);
    return true;
}

// Deletes the login and then its server role memberships. If either statement fails, the failure
// is reported through catalogueFailed.
bool dropLogin(Engine& e, const ExecArgs& a)
{
    const QString login = text(a.get(0, "@loginame"));
    WritableCatalogue c(e);
    if (!c->ok())
        return catalogueFailed(e, *c);
    if (!c->has("SELECT 1 FROM logins WHERE name = ?1", {login}))
        return unknownLogin(e, login);
    return (c->run("DELETE FROM logins WHERE name = ?1", {login}) &&
            c->run("DELETE FROM server_role_members WHERE login = ?1", {login})) ||
           catalogueFailed(e, *c);
}

// Adding uses INSERT OR IGNORE, so adding a member twice leaves one row. The added role is stored
// in lower case.
bool serverRole(Engine& e, const ExecArgs& a, bool add)
{
    const QString login = text(a.get(0, "@loginame"));
    const QString role = text(a.get(1, "@rolename"));
    if (!oneOf(kServerRoles, role))
        return e.fail(errors::notAServerRole(role));
    WritableCatalogue c(e);
    if (!c->ok())
        return catalogueFailed(e, *c);
    if (!c->has("SELECT 1 FROM logins WHERE name = ?1", {login}))
        return unknownLogin(e, login);
    const char* sql = add ? "INSERT OR IGNORE INTO server_role_members (role, login) VALUES (lower(?1), ?2)"
                          : "DELETE FROM server_role_members WHERE role = ?1 AND login = ?2";
    return c->run(sql, {role, login}) || catalogueFailed(e, *c);
}

// The new default database must exist under the same rule as in addLogin. The login must exist,
// and that is checked first.
bool defaultDb(Engine& e, const ExecArgs& a)
{
    const QString login = text(a.get(0, "@loginame"));
    const QString db = text(a.get(1, "@defdb"));
    WritableCatalogue c(e);
    if (!c->ok())
        return catalogueFailed(e, *c);
    if (!c->has("SELECT 1 FROM logins WHERE name = ?1", {login}))
        return unknownLogin(e, login);
    if (!databaseExists(e, db))
        return e.fail(errors::unknownDatabase(db, /*detail=*/false));
    return c->run("UPDATE logins SET default_db = ?2 WHERE name = ?1", {login, db}) || catalogueFailed(e, *c);
}

// Only the new password (position 1) is read. The old one is not checked. An empty login means the
// session's own login.
bool setPassword(Engine& e, const ExecArgs& a)
{
    const QString newPassword = a.get(1, "@new").toString();
    QString login = text(a.get(2, "@loginame"));
    if (login.isEmpty())
        login = e.context().loginName;
    WritableCatalogue c(e);
    if (!c->ok())
        return catalogueFailed(e, *c);
    if (!c->has("SELECT 1 FROM logins WHERE name = ?1", {login}))
        return unknownLogin(e, login);
    const QString hash = hashPassword(newPassword);
    // A failed hash is reported through catalogueFailed like a failed update.
    return (!hash.isEmpty() &&
            c->run("UPDATE logins SET password_hash = ?2 WHERE name = ?1", {login, hash})) ||
           catalogueFailed(e, *c);
}

// An index keeps its text under a new name (an added key's index, its mark included).
bool renameIndex(Engine& e, const QString& name, const QString& newName)
{
    QString existing;
    // The new name must not already name any object.
    if (objectExists(e, newName, &existing))
        return e.fail(errors::objectAlreadyExists(newName));
    QVariant sql;
    if (!Engine::OwnStatements::value(
            e,
            QStringLiteral(
                "SELECT sql FROM main.sqlite_master WHERE type = 'index' AND name = ?1 COLLATE " TSQL_NAMES),
            {name}, &sql))
        return false;
    const QString text = sql.toString();
    const LexResult lr = tokenize(text);
    size_t at = 0;
    // The token after INDEX is taken as the index's name, as in CREATE UNIQUE INDEX name ON t(a).
    while (at < lr.tokens.size() && !lr.tokens[at].is("INDEX"))
        ++at;
    // sql is invalid when no index of that name is stored.
    if (!sql.isValid() || at + 1 >= lr.tokens.size())
        return e.fail(errors::ambiguousRename(QString()));
    const Token& n = lr.tokens[at + 1];
    // Only the name token is replaced. CREATE INDEX ix_a ON t(a) renamed to ix_b becomes CREATE
    // INDEX followed by the quoted ix_b and then ON t(a), with the rest of the text unchanged.
    const QString renamed = text.left(n.pos) + quoteIdent(newName) + text.mid(n.end);
    Savepoint sp(e);
    // The index is dropped and recreated from its edited text. Both steps share one savepoint,
    // which is ended with their combined result.
    return sp.end(e.exec(QLatin1String("DROP INDEX main.") + quoteIdent(name)) && e.exec(renamed));
}

// A constraint of a table text takes the new name in its CONSTRAINT clause (one is written for an unnamed
// one).
bool renameConstraint(Engine& e, const QString& name, const QString& newName)
{
    // The constraint list gives the table that holds the constraint. When there is no row, the
    // name is not a constraint.
    std::vector<QVariantList> rows;
    if (!e.query(QStringLiteral(
                     "SELECT parent_name FROM tsql_constraint_list WHERE name = ?1 COLLATE " TSQL_NAMES),
                 {name}, &rows))
        return false;
    if (rows.empty())
        return e.fail(errors::ambiguousRename(QString()));
    QVariant taken;
    QString existing;
    // The new name must be free among both constraints and objects.
    if (!e.value(QStringLiteral("SELECT 1 FROM tsql_constraint_list WHERE name = ?1 COLLATE " TSQL_NAMES),
                 {newName}, &taken))
        return false;
    if (taken.isValid() || objectExists(e, newName, &existing))
        return e.fail(errors::objectAlreadyExists(newName));
    const QString table = rows.front().front().toString();
    // The lambda edits the table's CREATE text. It returns false when no constraint has the name,
    // or when a named one does not begin with CONSTRAINT.
    return patchTable(
        e, table,
        [&](QString& sql, const LexResult&) {
            for (const StoredConstraint& c : tableConstraints(table, sql)) {
                if (c.name.compare(name, Qt::CaseInsensitive) != 0)
                    continue;
                // A system-named constraint has no CONSTRAINT clause in the text, so one carrying
                // the new name is inserted where the constraint starts.
                if (c.systemNamed) {
                    sql.insert(c.from, QLatin1String("CONSTRAINT ") + quoteIdent(newName) + QLatin1Char(' '));
                    return true;
                }
                const LexResult lr = tokenize(sql.mid(c.from, c.to - c.from));
                if (lr.tokens.size() < 2 || !lr.tokens[0].is("CONSTRAINT"))
                    return false;
                // Token 1 of the constraint's text is its name, and it is replaced where it stands
                // within the table's text.
                sql.replace(c.from + lr.tokens[1].pos, lr.tokens[1].end - lr.tokens[1].pos,
                            quoteIdent(newName));
                return true;
            }
            return false;
        },
        TableRows::AsTheyAre);
}

// Declared here because rename, below, calls it.
bool renameOnce(Engine& e, const ExecArgs& a);

// The foreign keys' triggers name tables, columns and keys in their checks and errors.
bool rename(Engine& e, const ExecArgs& a)
{
    // Any rename is followed by rebuilding the foreign keys' triggers. Both run inside one
    // savepoint.
    Savepoint sp(e);
    return sp.end(renameOnce(e, a) && remakeForeignKeyTriggers(e));
}

// A name is tried as a column first, then as an index of a table, then as a single object (a
// table, an added key's index, or a constraint). Any other @objtype is refused. For example,
// sp_rename 'dbo.t.c', 'd' gives parts [stored name of dbo.t, c]. With no type, and c being a
// column of t, it becomes ALTER TABLE ... RENAME COLUMN.
bool renameOnce(Engine& e, const ExecArgs& a)
{
    const QString newName = text(a.get(1, "@newname"));
    const QString type = text(a.get(2, "@objtype")).toUpper();
    QStringList parts = detail::namePartsOfText(text(a.get(0, "@objname")));
    // schema.table.column or schema.table.index: the table as it is kept in its schema; dbo.object
    if (parts.size() == 3)
        parts = QStringList{detail::storedName(parts[0], parts[1]), parts[2]};
    else if (parts.size() == 2 && parts[0].compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0)
        parts.removeFirst();
    // Nothing is left to rename when the parsed name is empty.
    if (parts.isEmpty())
        return e.fail(errors::ambiguousRename(type));
    // the layer's and SQLite's own names are taken
    if (detail::reservedName(newName))
        return e.fail(errors::renameTaken(newName, type.isEmpty() ? QStringLiteral("object") : type));
    // SQLite finds a table and a column by the case of their ASCII letters alone: their stored spellings
    if (parts.size() <= 2 && !parts.isEmpty())
        parts[0] = realTableName(e, parts[0]);
    // The column part is replaced with the column's stored spelling when a column matches it by
    // name.
    if (parts.size() == 2)
        for (const QString& c : tableColumns(e, parts[0]))
            if (detail::sameName(c, parts[1]))
                parts[1] = c;
    // without a type a table.column name that is one is the column's, as the server resolves it
    const bool column =
        type == QLatin1String("COLUMN") ||
        (type.isEmpty() && parts.size() == 2 &&
         tableColumns(e, parts[0]).contains(parts[1], Qt::CaseInsensitive));
    if (column) {
        if (parts.size() != 2)
            return e.fail(errors::ambiguousRename(QStringLiteral("COLUMN")));
        // After SQLite renames the column, the pending dates entries for it follow the new name.
        return alterColumn(e, QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3")
                                  .arg(quoteIdent(parts[0]), quoteIdent(parts[1]), quoteIdent(newName))) &&
               pendingDatesRenamed(e, parts[0], parts[1], newName);
    }
    // An untyped two-part name that is not a column is read as table.index. A one-part name with
    // type INDEX finds nothing here and fails.
    if (type == QLatin1String("INDEX") || (type.isEmpty() && parts.size() == 2)) {
        const QString stored =
            parts.size() == 2 ? findIndex(e, realTableName(e, parts[0]), parts[1]) : QString();
        if (stored.isEmpty())
            return e.fail(errors::ambiguousRename(type));
        return renameIndex(e, stored, newName);
    }
    // Only one-part names reach this point. A table is renamed by SQLite. A view, procedure or
    // other kind of object is refused at the end.
    if (type.isEmpty() || type == QLatin1String("OBJECT")) {
        QString kind;
        if (parts.size() != 1)
            return e.fail(errors::ambiguousRename(QString()));
        if (objectExists(e, parts[0], &kind) && kind == QLatin1String("table"))
            return e.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2")
                              .arg(quoteIdent(parts[0]), quoteIdent(newName))) &&
                   pendingDatesRenamed(e, parts[0], QString(), newName);
        // indexes are no objects, but a key or unique constraint added later is one, kept as an index
        if (kind.isEmpty() && !findIndex(e, QString(), parts[0]).isEmpty())
            kind = QStringLiteral("index");
        // Only indexes listed in the constraint list, that is keys added later, can be renamed by
        // their bare name. A plain index needs the table.index form.
        if (kind == QLatin1String("index")) {
            QVariant added;
            if (!e.value(
                    QStringLiteral("SELECT 1 FROM tsql_constraint_list WHERE name = ?1 COLLATE " TSQL_NAMES),
                    {parts[0]}, &added))
                return false;
            if (!added.isValid())
                return e.fail(errors::ambiguousRename(QString()));
            return renameIndex(e, parts[0], newName);
        }
        // A name that is neither an object nor an index is tried as a constraint inside a table's
        // text.
        if (kind.isEmpty())
            return renameConstraint(e, parts[0], newName);
        return e.fail(errors::ambiguousRename(QString()));
    }
    // Types other than COLUMN, INDEX and OBJECT, or an empty type, are not handled.
    return e.fail(errors::renameNotSupported());
}

} // namespace

// Keeps the pending dates table in step with a rename. It does nothing when that layer table is
// not kept. With an empty column, every entry of the table gets the new table name. Otherwise only
// entries for that column of that table get the new column name.
bool pendingDatesRenamed(Engine& e, const QString& table, const QString& column, const QString& newName)
{
    const Engine::OwnStatements own(e);
    bool listed = false;
    if (!layerTableKept(e, kPendingDates, &listed))
        return false;
    if (!listed)
        return true;
    // as the open reads them back: the names without regard to case
    return column.isEmpty()
               ? e.value(QStringLiteral("UPDATE main.%1 SET tbl = ?2 WHERE tbl = ?1 COLLATE NOCASE")
                             .arg(QLatin1String(kPendingDates)),
                         {table, newName})
               : e.value(
                     QStringLiteral("UPDATE main.%1 SET col = ?3 WHERE tbl = ?1 COLLATE NOCASE AND col = ?2 "
                                    "COLLATE NOCASE")
                         .arg(QLatin1String(kPendingDates)),
                     {table, column, newName});
}

// The name is trimmed and compared without case, so " Master " counts as a system database.
bool isSystemDatabase(const QString& name)
{
    static const QStringList system = {QStringLiteral("master"), QStringLiteral("model"),
                                       QStringLiteral("msdb"), QStringLiteral("tempdb")};
    return system.contains(name.trimmed(), Qt::CaseInsensitive);
}

// The server catalogue is master.sqlite in the data folder, or in the current directory when no
// folder is set.
QString serverCatalogPath(const ServerContext& c)
{
    return QDir(c.dataFolder.isEmpty() ? QStringLiteral(".") : c.dataFolder)
        .filePath(QStringLiteral("master.sqlite"));
}

// Names are compared exactly, including the @. A position is used only when that argument was
// passed without a name. For EXEC sp_addlogin 'bob', @defdb = 'x', get(0, "@loginame") gives
// 'bob'. get(1, "@passwd") gives an invalid QVariant, because slot 1 is named @defdb.
QVariant ExecArgs::get(int position, const char* name) const
{
    const QString n = QLatin1String(name);
    for (int i = 0; i < names.size(); ++i)
        if (names[i] == n)
            return values.value(i);
    // positional arguments come before named ones
    if (position < names.size() && names[position].isEmpty())
        return values.value(position);
    return QVariant();
}

namespace {

// The system procedures that work on the server catalogue.
struct CatalogueProcedure {
    // The procedure's name, matched without case.
    const char* name;
    bool (*run)(Engine&, const ExecArgs&);
};
// sp_revokedbaccess and sp_dropuser run the same function. The add and drop variants differ only
// in the flag their lambda passes.
const CatalogueProcedure kCatalogueProcedures[] = {
    {"sp_addlogin", addLogin},
    {"sp_droplogin", dropLogin},
    {"sp_addsrvrolemember", [](Engine& e, const ExecArgs& a) { return serverRole(e, a, true); }},
    {"sp_dropsrvrolemember", [](Engine& e, const ExecArgs& a) { return serverRole(e, a, false); }},
    {"sp_grantdbaccess", [](Engine& e, const ExecArgs& a) { return grantDbAccess(e, a, false); }},
    {"sp_adduser", [](Engine& e, const ExecArgs& a) { return grantDbAccess(e, a, true); }},
    {"sp_revokedbaccess", revokeDbAccess},
    {"sp_dropuser", revokeDbAccess},
    {"sp_addrolemember", [](Engine& e, const ExecArgs& a) { return databaseRole(e, a, true); }},
    {"sp_droprolemember", [](Engine& e, const ExecArgs& a) { return databaseRole(e, a, false); }},
    {"sp_defaultdb", defaultDb},
    {"sp_password", setPassword},
};

// A linear, case-insensitive lookup. It returns a pointer into the static table, or nullptr.
const CatalogueProcedure* catalogueProcedure(const QString& name)
{
    for (const CatalogueProcedure& p : kCatalogueProcedures)
        if (name.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

} // namespace

bool usesServerCatalogue(const QString& procedure)
{
    return catalogueProcedure(procedure) != nullptr;
}

namespace {

// sp_helpindex: a row per index, its description and keys as the server writes them.
bool helpIndex(Engine& e, const QString& written)
{
    QString database;
    // A database part, when present, must name the current database. Only tables and views are
    // accepted.
    const QString object = detail::storedNameOfText(written, &database);
    QString kind;
    if (object.isEmpty() || (!database.isEmpty() && !detail::sameName(database, e.context().databaseName)) ||
        !objectExists(e, object, &kind) || (kind != QLatin1String("table") && kind != QLatin1String("view")))
        return e.fail(errors::objectNotInDatabase(written, e.context().databaseName));
    QString literal = object;
    // Single quotes are doubled so that the name can sit inside the N'...' literal below.
    literal.replace(QLatin1Char('\''), QLatin1String("''"));
    // The report is a T-SQL query over sys.indexes, run by the engine itself. index_id > 0 leaves
    // out the heap entry, at most 32 key columns are listed, and descending keys are marked (-).
    return e.runText(
        QStringLiteral(
            "SELECT i.name AS index_name, (CASE WHEN i.type = 1 THEN 'clustered' ELSE 'nonclustered' END + "
            "CASE WHEN i.is_unique = 1 THEN ', unique' ELSE '' END + CASE WHEN i.is_primary_key = 1 THEN "
            "', primary key' WHEN i.is_unique_constraint = 1 THEN ', unique key' ELSE '' END + ' located on "
            "PRIMARY') AS index_description, (SELECT STRING_AGG(c.n, ', ') FROM (SELECT TOP 32 "
            "COL_NAME(ic.object_id, ic.column_id) + CASE WHEN ic.is_descending_key = 1 THEN '(-)' ELSE '' "
            "END "
            "AS n FROM sys.index_columns ic WHERE ic.object_id = i.object_id AND ic.index_id = i.index_id "
            "ORDER BY ic.key_ordinal) c) AS index_keys FROM sys.indexes i WHERE i.object_id = "
            "OBJECT_ID(N'%1') "
            "AND i.index_id > 0 ORDER BY i.name")
            .arg(literal));
}

// A module's text in the rows of sp_helptext's Text column (nvarchar(255)), as the server's procedure cuts
// it: each line with its CR LF, a stretch longer than the column cut every 255 characters (a CR LF may fall
// apart there); the blanks ending the text are one blank.
QStringList helpTextLines(const QString& text)
{
    constexpr qsizetype kWidth = 255;
    qsizetype length = text.size();
    // Only the trailing blanks at the very end are left out of length. Any before the last CR LF
    // are kept.
    while (length > 0 && text[length - 1] == u' ')
        --length;
    QStringList lines;
    qsizetype base = 0;
    for (qsizetype end; (end = text.indexOf(QLatin1String("\r\n"), base)) >= 0; base = end + 2) {
        // A line of 254 characters plus CR LF needs 256 > 255, so its first row is the 254
        // characters and the CR, and the LF becomes a row of its own. A 300-character line gives
        // rows of 255 and 47 characters.
        for (; end - base + 2 > kWidth; base += kWidth)
            lines << text.mid(base, kWidth);
        lines << text.mid(base, end - base + 2);
    }
    if (base < length) {
        for (; length - base > kWidth; base += kWidth)
            lines << text.mid(base, kWidth);
        QString last = text.mid(base, length - base);
        // The dropped trailing blanks come back as one blank when the last row has room: "abc   "
        // gives "abc ".
        if (length < text.size() && last.size() < kWidth)
            last += u' ';
        lines << last;
    }
    return lines;
}

// sp_helptext: one result of a column Text, the object's text (OBJECT_DEFINITION) by lines.
bool helpText(Engine& e, const ExecArgs& args)
{
    const QString object = args.get(0, "@objname").toString();
    const QString column = args.get(1, "@columnname").toString();
    const QStringList parts = detail::namePartsOfText(object);
    // The database part is the third from the end, so it must be empty or name the current
    // database.
    if (parts.size() >= 3 && !parts.at(parts.size() - 3).isEmpty() &&
        parts.at(parts.size() - 3).compare(e.context().databaseName, Qt::CaseInsensitive) != 0)
        return e.fail(errors::otherDatabaseQualifier());
    std::vector<QVariantList> rows;
    if (!e.query(QStringLiteral("SELECT OBJECT_ID(?1), OBJECT_DEFINITION(OBJECT_ID(?1)), "
                                "OBJECTPROPERTY(OBJECT_ID(?1), 'IsUserTable'), "
                                "COLUMNPROPERTY(OBJECT_ID(?1), ?2, 'IsComputed')"),
                 {object, column}, &rows))
        return false;
    // When no row comes back, every field is treated as NULL, so the object is reported as
    // missing.
    const QVariantList found =
        rows.empty() ? QVariantList{QVariant(), QVariant(), QVariant(), QVariant()} : rows.front();
    if (found.at(0).isNull())
        return e.fail(errors::objectNotInDatabase(object, e.context().databaseName));
    // With a column named, the table and computed-column checks decide which error is given. Even
    // a valid computed column is refused.
    if (!column.isEmpty()) {
        if (found.at(2).toInt() != 1)
            return e.fail(errors::notATable(object));
        if (found.at(3).isNull())
            return e.fail(errors::computedColumnMissing(column));
        if (found.at(3).toInt() != 1)
            return e.fail(errors::notAComputedColumn(column));
        return e.fail(errors::notOnEmbeddedEngine(QStringLiteral("sp_helptext of a computed column")));
    }
    // Objects without a definition, such as tables, have no text.
    if (found.at(1).isNull())
        return e.fail(errors::noTextForObject(object));
    QStringList values;
    const QStringList lines = helpTextLines(found.at(1).toString());
    // Rows are numbered so that ORDER BY n keeps the line order in the result.
    for (qsizetype i = 0; i < lines.size(); ++i)
        values << QStringLiteral("(%1, N%2)").arg(i + 1).arg(quoteLiteral(lines.at(i)));
    // An empty definition still yields one empty Text row.
    if (values.isEmpty())
        values << QStringLiteral("(1, N'')");
    return e.runText(
        QStringLiteral("SELECT CAST([Text] AS nvarchar(255)) AS [Text] FROM (VALUES %1) AS t (n, "
                       "[Text]) ORDER BY n")
            .arg(values.join(QLatin1String(", "))));
}

} // namespace

// Requests are tried in order as a server catalogue procedure, an extended property procedure, the
// procedures named below, and finally the accepted no-ops. *handled is false only when none of
// these matches, and then false is returned.
bool runSystemProcedure(Engine& e, const QString& name, const ExecArgs& args, bool* handled)
{
    *handled = true;
    if (const CatalogueProcedure* p = catalogueProcedure(name))
        return p->run(e, args);
    bool property = false;
    // property reports whether the name was one of the extended property procedures, whatever
    // their result.
    const bool changed = runExtendedPropertyProcedure(e, name, args, &property);
    if (property)
        return changed;
    const QString n = name.toLower();
    if (n == QLatin1String("sp_rename"))
        return rename(e, args);
    if (n == QLatin1String("sp_addtype")) {
        // A type is nullable unless @nulltype is NOT NULL after trimming, in any case. An omitted
        // @nulltype or NULL gives a nullable type.
        const QString nulltype = args.get(2, "@nulltype").toString().trimmed();
        return addAliasType(e, args.get(0, "@typename").toString(), args.get(1, "@phystype").toString(),
                            nulltype.compare(QLatin1String("NOT NULL"), Qt::CaseInsensitive) != 0);
    }
    if (n == QLatin1String("sp_droptype"))
        return dropAliasType(e, args.get(0, "@typename").toString());
    if (n == QLatin1String("sp_helpindex"))
        return helpIndex(e, args.get(0, "@objname").toString());
    if (n == QLatin1String("sp_helptext"))
        return helpText(e, args);
    if (n == QLatin1String("sp_executesql")) {
        // Any argument beyond the statement, such as a parameter list, is refused.
        if (args.values.size() > 1)
            return e.fail(errors::executeSqlParametersNotSupported());
        return e.runText(args.get(0, "@stmt").toString());
    }
    // accepted, with nothing to do on the embedded engine
    static const char* const noops[] = {"sp_refreshview",     "sp_recompile",     "sp_updatestats",
                                        "sp_dboption",        "sp_changedbowner", "sp_configure",
                                        "sp_defaultlanguage", "sp_flush_log"};
    for (const char* p : noops)
        if (n == QLatin1String(p))
            return true;
    *handled = false;
    return false;
}

// Returns the first rule the name breaks, as a message, or an empty string when it breaks none.
// The checks run in this order: empty, length, characters, "..", extension.
QString databaseNameFault(const QString& name)
{
    // Letters of any alphabet, as SQL Server takes them; the file's name, with the longest name the engine
    // gives a file beside it (".sqlite.update.lock"), must fit the file system's 255 bytes.
    static const QRegularExpression fileName(QStringLiteral("^[\\p{L}\\p{Nd}_][\\p{L}\\p{Nd}_ .-]*$"),
                                             QRegularExpression::UseUnicodePropertiesOption);
    constexpr qsizetype kMostCharacters = 128;
    // 255 − 19 = 236 bytes, leaving room for the longest suffix.
    constexpr qsizetype kMostBytes = 255 - qsizetype(sizeof(".sqlite.update.lock") - 1);
    if (name.isEmpty())
        return QStringLiteral("The database has no name.");
    if (name.size() > kMostCharacters || name.toUtf8().size() > kMostBytes)
        return QStringLiteral("A database name of the embedded engine has at most %1 characters (%2 bytes "
                              "in UTF-8).")
            .arg(kMostCharacters)
            .arg(kMostBytes);
    // The first character cannot be a blank, '.' or '-'. Slashes and other separators never match.
    if (!fileName.match(name).hasMatch())
        return QStringLiteral(
            "A database name of the embedded engine begins with a letter, a digit or '_' and "
            "holds only letters, digits, '_', blanks, '.' and '-'.");
    if (name.contains(QLatin1String("..")))
        return QStringLiteral("A database name of the embedded engine does not hold \"..\".");
    // The file is the name and ".sqlite": a name with the extension would make a second one.
    if (name.endsWith(QLatin1String(".sqlite"), Qt::CaseInsensitive))
        return QStringLiteral("A database name of the embedded engine is written without its file's "
                              "extension: %1, not %2.")
            .arg(name.chopped(7), name);
    return {};
}

namespace {

// A database's own collation is the declared collation of a column of the layer's table, which the engine
// reads off the schema (databaseCollationOf).
QByteArray collationTable(const QString& collation)
{
    // The two statements are joined by "; ". alterDatabaseCollation splits them on exactly that
    // text, while createDatabase hands the whole text to sqlite3_exec.
    return QStringLiteral("DROP TABLE IF EXISTS main.%1; CREATE TABLE main.%1 (collation varchar(128) COLLATE %2)")
        .arg(QLatin1String(kDatabaseCollationTable), engineCollationName(collation))
        .toUtf8();
}

} // namespace

// A database name other than the current one returns true with nothing changed. An empty name
// means the current database.
bool alterDatabaseCollation(Engine& e, const QString& db, const QString& collation)
{
    if (!db.isEmpty() && db.compare(e.context().databaseName, Qt::CaseInsensitive) != 0)
        return true; // another database's file is not this engine's to change
    const Engine::OwnStatements own(e);
    const QStringList statements = QString::fromUtf8(collationTable(collation)).split(QLatin1String("; "));
    const bool ok = e.exec(statements[0]) && e.exec(statements[1]);
    // The cached collation is dropped even when a statement failed, so that the next read takes it
    // from the schema again.
    e.forgetDatabaseCollation();
    return ok;
}

// The steps are: check the name, refuse an existing database, create the file, initialise it with
// user_version 0 and VACUUM, add the collation table if needed, then record the database in the
// server catalogue.
bool createDatabase(Engine& e, const QString& name, const QString& collation)
{
    if (const QString fault = databaseNameFault(name); !fault.isEmpty())
        return e.fail(errors::databaseNameRefused(name, fault));
    if (databaseExists(e, name))
        return e.fail(errors::databaseAlreadyExists(name));
    const QString path = QDir(e.context().dataFolder.isEmpty() ? QStringLiteral(".") : e.context().dataFolder)
                             .filePath(name + QLatin1String(".sqlite"));
    if (!platform::createDataFile(path, e.context().filesSharedWithGroup))
        return e.fail(errors::databaseFileNotCreated(name));
    sqlite3* h = nullptr;
    const QByteArray p = QFile::encodeName(path);
    const int rc = sqlite3_open_v2(p.constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // No collation table is made for an empty collation or for the engine's default. Otherwise the
    // server collations are registered on this handle first, so that the COLLATE in the table's
    // definition can be resolved.
    const bool ok = rc == SQLITE_OK &&
                    sqlite3_exec(h, "PRAGMA user_version = 0; VACUUM;", nullptr, nullptr, nullptr) == SQLITE_OK &&
                    (engineCollationName(collation) == QLatin1String(kCollation) || collation.isEmpty() ||
                     (registerServerCollations(h) &&
                      sqlite3_exec(h, collationTable(collation).constData(), nullptr, nullptr, nullptr) == SQLITE_OK));
    // The handle is closed whether or not the open or any statement succeeded.
    sqlite3_close(h);
    if (!ok)
        return e.fail(errors::databaseFileNotCreated(name));
    WritableCatalogue c(e);
    if (!c->ok())
        return catalogueFailed(e, *c);
    // INSERT OR REPLACE leaves a single catalogue row per name.
    return c->run("INSERT OR REPLACE INTO databases (name, created) VALUES (?1, "
                  "strftime('%Y-%m-%dT%H:%M:%f','now','localtime'))",
                  {name}) ||
           catalogueFailed(e, *c);
}

// Reads the stored hash from the catalogue opened read-only. It returns false when the catalogue
// cannot be read, the login is missing, libsodium cannot start, or the password does not match.
bool verifyLogin(const ServerContext& context, const QString& login, const QString& password)
{
    Catalogue c(context, Catalogue::Use::Read);
    QString hash;
    bool found = false;
    if (!c.ok() || !c.run("SELECT password_hash FROM logins WHERE name = ?1", {login}, &found, &hash) ||
        !found)
        return false;
    if (sodium_init() < 0)
        return false;
    const QByteArray h = hash.toLatin1();
    const QByteArray p = password.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), p.constData(), quint64(p.size())) == 0;
}

} // namespace dialect
