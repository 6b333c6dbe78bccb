// The upgrade of what an earlier build stored of views, triggers and unique indexes: trigger bodies writing
// stored forms, double-quoted names read as texts, unique keys marked, triggers only recorded made again,
// the bodies of triggers SQLite runs itself marked.
#include "dbaccess/dialect/catalog/Catalog.h"
#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/translate/Translation.h"
#include "dbaccess/dialect/upgrade/Upgrade.h"

#include <algorithm>
#include <memory>

#include <sqlite3.h>

namespace dialect {

// A stored trigger's statements again with the values they write in their columns' stored forms, as a trigger
// made now writes them; the text is left as it is when nothing changes or it cannot be read as SQLite reads
// it.
bool upgradeTriggerBodies(Engine& e)
{
    std::vector<QVariantList> triggers;
    if (!e.query(QStringLiteral("SELECT name, sql FROM main.sqlite_master WHERE type = 'trigger'"), {},
                 &triggers))
        return false;
    for (const QVariantList& trigger : triggers) {
        QString sql = trigger[1].toString();
        const LexResult lr = tokenize(sql);
        const detail::Toks& t = lr.tokens;
        if (!tokensAsSqlite(sql, lr))
            continue;
        size_t begin = 0;
        while (begin < t.size() && !t[begin].is("BEGIN"))
            ++begin;
        if (begin + 1 >= t.size() || !t.back().is("END"))
            continue;
        // Statements from the back, so that the places of those before stay right.
        std::vector<detail::Range> statements;
        for (size_t from = begin + 1, k = from; k + 1 < t.size(); ++k) {
            if (t[k].isOp(";")) {
                if (k > from)
                    statements.push_back({from, k});
                from = k + 1;
            }
        }
        bool changed = false;
        for (auto it = statements.rbegin(); it != statements.rend(); ++it) {
            const detail::Toks statement(t.begin() + qsizetype(it->first), t.begin() + qsizetype(it->second));
            const std::shared_ptr<ColumnTexts> texts =
                statement[0].is("INSERT")   ? detail::insertTexts(statement)
                : statement[0].is("UPDATE") ? detail::updateTexts(statement)
                                            : nullptr;
            if (!texts || texts->places.empty())
                continue;
            texts->tokens = statement;
            texts->build = [](const detail::Toks& written) { return detail::sqlText(written); };
            QString typed;
            if (!e.typedValues(*texts, &typed, /*errorsWhenRun=*/true))
                return false;
            if (typed.isEmpty())
                continue;
            sql.replace(t[it->first].pos, t[it->second - 1].end - t[it->first].pos, typed);
            changed = true;
        }
        const QString name = trigger[0].toString();
        if (changed && !remakeStoredObject(e, "TRIGGER", name, sql))
            return false;
    }
    return true;
}

// A UNIQUE constraint an earlier build kept as an unmarked unique index: made again with the mark that
// makes it a constraint in the catalogue, as one added now is.
bool markUniqueKeys(Engine& e)
{
    std::vector<QVariantList> indexes;
    if (!e.query(QStringLiteral("SELECT name, sql FROM main.sqlite_master WHERE type = 'index' AND sql LIKE "
                                "'CREATE UNIQUE INDEX %' AND name LIKE 'UQ%' AND instr(sql, '/*') = 0"),
                 {}, &indexes))
        return false;
    for (const QVariantList& index : indexes) {
        const QString name = index[0].toString();
        if (!remakeStoredObject(e, "INDEX", name,
                                index[1].toString() + QLatin1Char(' ') + QLatin1String(kUniqueKeyMark)))
            return false;
    }
    return true;
}

namespace {

// The name SQLite finds no column for (its message: "no such column: X") when it prepares a statement that
// reads the view or fires the trigger; empty when it prepares, or fails otherwise.
QString unresolvedName(Engine& e, const QString& type, const QString& name, const QString& table,
                       const detail::Toks& t)
{
    QString sql;
    if (type == QLatin1String("view")) {
        sql = QLatin1String("SELECT * FROM main.") + quoteIdent(name);
    } else {
        const auto event = std::find_if(t.begin(), t.end(), [](const Token& x) {
            return x.is("INSERT") || x.is("UPDATE") || x.is("DELETE");
        });
        if (event == t.end())
            return {};
        const QString target = QLatin1String("main.") + quoteIdent(table);
        if (event->is("INSERT")) {
            sql = QLatin1String("INSERT INTO ") + target + QLatin1String(" DEFAULT VALUES");
        } else if (event->is("DELETE")) {
            sql = QLatin1String("DELETE FROM ") + target;
        } else {
            QStringList sets;
            for (const QString& c : tableColumns(e, table))
                sets << quoteIdent(c) + QLatin1Char('=') + quoteIdent(c);
            if (sets.isEmpty())
                return {};
            sql = QLatin1String("UPDATE ") + target + QLatin1String(" SET ") + sets.join(QLatin1Char(','));
        }
    }
    sqlite3_stmt* st = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(e.handle(), utf8.constData(), int(utf8.size()), &st, nullptr);
    sqlite3_finalize(st);
    if (rc == SQLITE_OK)
        return {};
    const QString message = QString::fromUtf8(sqlite3_errmsg(e.handle()));
    const QLatin1String noColumn("no such column: ");
    return message.startsWith(noColumn) ? message.mid(noColumn.size()) : QString();
}

} // namespace

// Earlier builds' views and triggers with the double-quoted names SQLite read as texts written as those
// texts. A name is looked for where SQLite reports it, until every object prepares or names no such token of
// its own (an object another one's name breaks prepares once that one is written).
bool doubleQuotedTexts(Engine& e)
{
    std::vector<QVariantList> objects;
    if (!e.query(QStringLiteral("SELECT type, name, tbl_name, sql FROM main.sqlite_master WHERE type IN "
                                "('view', 'trigger') AND sql LIKE '%\"%'"),
                 {}, &objects))
        return false;
    for (bool changed = true; changed;) {
        changed = false;
        for (QVariantList& o : objects) {
            QString sql = o[3].toString();
            const LexResult lr = tokenize(sql);
            if (!tokensAsSqlite(sql, lr))
                continue;
            const QString name =
                unresolvedName(e, o[0].toString(), o[1].toString(), o[2].toString(), lr.tokens);
            if (name.isEmpty())
                continue;
            bool written = false;
            for (auto it = lr.tokens.rbegin(); it != lr.tokens.rend(); ++it)
                if (it->kind == Token::Quoted && sql[it->pos] == QLatin1Char('"') &&
                    detail::sameName(it->text, name)) {
                    sql.replace(it->pos, it->end - it->pos, quoteLiteral(it->text));
                    written = true;
                }
            if (!written)
                continue;
            if (!remakeStoredObject(e, o[0].toString() == QLatin1String("view") ? "VIEW" : "TRIGGER",
                                    o[1].toString(), sql))
                return false;
            o[3] = sql;
            changed = true;
        }
    }
    return true;
}

// The triggers of a database's own that SQLite runs itself, which earlier builds made without the marks of
// their body's start and end: made again with them, so that a failure in one ends the batch as it does now.
// The layer's own triggers (keys, rules, the captures of bodies it runs) are left as they are.
bool markNativeTriggerBodies(Engine& e)
{
    std::vector<QVariantList> triggers;
    if (!e.query(QStringLiteral("SELECT name, sql FROM main.sqlite_master WHERE type = 'trigger' AND name NOT "
                                "LIKE '!_tsql!_%' ESCAPE '!' AND instr(sql, 'tsql_capture(') = 0 AND "
                                "instr(sql, 'tsql_instead(') = 0 AND instr(sql, 'tsql_touched(') = 0 AND "
                                "instr(sql, 'tsql_trigger_begins(') = 0"),
                 {}, &triggers))
        return false;
    for (const QVariantList& trigger : triggers) {
        QString sql = trigger[1].toString();
        const LexResult lr = tokenize(sql);
        const detail::Toks& t = lr.tokens;
        const auto begin = std::find_if(t.begin(), t.end(), [](const Token& x) { return x.is("BEGIN"); });
        if (begin == t.end() || t.size() < 2 || !t.back().is("END") || !t[t.size() - 2].isOp(";"))
            continue;
        sql.insert(t.back().pos, QLatin1String(kNativeTriggerEnds) + QLatin1String("; "));
        sql.insert(begin->end, QLatin1Char(' ') + QLatin1String(kNativeTriggerBegins) + QLatin1Char(';'));
        const QString name = trigger[0].toString();
        if (!remakeStoredObject(e, "TRIGGER", name, sql))
            return false;
    }
    return true;
}

void makeRecordedTriggers(Engine& e, const QString& database)
{
    std::vector<QVariantList> rows;
    // "not made: ..." is how a build marked one it gave up on; a read-only or foreign file has no such table
    if (!e.query(QStringLiteral("SELECT name, definition FROM main._tsql_modules WHERE xtype = 'TR' AND "
                                "IFNULL(reason, '') NOT IN ('', 'disabled') AND definition IS NOT NULL"),
                 {}, &rows)) {
        e.fail(SqlError{});
        return;
    }
    for (const QVariantList& r : rows) {
        const QString name = r[0].toString();
        Savepoint made(e);
        SqliteTsql::Result result;
        {
            const Engine::OwnStatements own(e);
            result.ok = e.exec(QStringLiteral("DELETE FROM main._tsql_modules WHERE name = %1 COLLATE NOCASE "
                                              "AND xtype = 'TR'")
                                   .arg(quoteLiteral(name)));
            if (!result.ok)
                result.error = e.lastError();
        }
        if (result.ok)
            result = e.execute(r[1].toString());
        if (made.end(result.ok))
            continue;
        e.upgradeLeftovers().append(
            QStringLiteral("%1: trigger %2 was not made again (%3); it is tried again at "
                           "the next open")
                .arg(database, name, result.error.description));
    }
    e.fail(SqlError{});
}

} // namespace dialect
