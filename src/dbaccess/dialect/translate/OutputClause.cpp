// The OUTPUT clause of INSERT, UPDATE, DELETE and MERGE. The statement runs without it while the engine keeps
// the rows it changes in its table; they are then set out as the clause's inserted and deleted tables, and
// the clause's items read from them: as rows for the caller, or into the table of its INTO.

#include "dbaccess/dialect/catalog/Catalog.h"
#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/translate/Translation.h"

namespace dialect::detail {

namespace {

const char kInsertedRows[] = "#tsql_inserted";
const char kDeletedRows[] = "#tsql_deleted";
const char kActions[] = "#tsql_actions";

// Where the clause's items end in an INSERT (its rows' source) or another statement (FROM, WHERE, OPTION).
bool endsOutputItems(const Token& t)
{
    return t.isOneOf({"INTO", "VALUES", "SELECT", "DEFAULT", "EXEC", "EXECUTE", "FROM", "WHERE", "OPTION",
                      "WITH"}) ||
           t.isOp(";");
}

// The clause's rows: its inserted and deleted tables paired by their row numbers, read by `row`, a name the
// changed table's columns leave free.
Toks rowsSource(char kind, const QString& row)
{
    Toks out;
    const auto table = [&](const char* name, const char* alias) {
        out.insert(out.end(), {tempNameToken(QLatin1String(name), true), word("AS"), word(alias)});
    };
    if (kind != 'D')
        table(kInsertedRows, "inserted");
    if (kind == 'D' || kind == 'U' || kind == 'M') {
        if (!out.empty())
            out.push_back(word("JOIN"));
        table(kDeletedRows, "deleted");
        if (kind != 'D')
            out.insert(out.end(), {word("ON"), word("deleted"), op("."), raw(row, false), op("=", true),
                                   word("inserted"), op("."), raw(row, false)});
    }
    if (kind == 'M') {
        out.push_back(word("JOIN"));
        table(kActions, "tsql_actions");
        out.insert(out.end(), {word("ON"), word("tsql_actions"), op("."), word("rowid", false), op("=", true),
                               word("inserted"), op("."), raw(row, false)});
    }
    return out;
}

} // namespace

bool cutOutputClause(const Toks& t, size_t body, char kind, const QString& rowNumber, Toks* statement,
                     OutputClause* clause)
{
    const size_t at = findTop(t, body, t.size(), "OUTPUT");
    if (at == npos)
        return false;
    const size_t end = levelStop(t, at + 1, t.size(), endsOutputItems);
    Toks items;
    for (size_t k = at + 1; k < end; ++k) {
        // $action: what MERGE did to the row
        if (t[k].isOp("$") && k + 1 < end && t[k + 1].is("ACTION")) {
            items.insert(items.end(),
                         {word("tsql_actions", t[k].spaceBefore), op("."), word("action", false)});
            ++k;
            continue;
        }
        items.push_back(t[k]);
    }
    Toks& c = clause->consumer;
    c.clear();
    clause->into = end < t.size() && t[end].is("INTO");
    size_t after = end;
    if (clause->into) {
        size_t k = end + 1;
        readObject(t, k, nullptr);
        if (k + 1 < t.size() && t[k].isOp("(") && !t[k + 1].is("SELECT") && !t[k + 1].is("WITH"))
            k = matchParen(t, k) + 1;
        c.push_back(word("INSERT", false));
        appendRange(c, t, end, k);
        after = k;
    }
    c.push_back(word("SELECT", clause->into));
    c.insert(c.end(), items.begin(), items.end());
    c.push_back(word("FROM"));
    const Toks source = rowsSource(kind, rowNumber);
    c.insert(c.end(), source.begin(), source.end());
    statement->assign(t.begin(), t.begin() + qsizetype(at));
    appendRange(*statement, t, after, t.size());
    return true;
}

namespace {

// 334: rows back to the caller from a table with an enabled trigger on the statement's action (a MERGE's:
// any). A table not there yet is checked when the statement runs.
bool outputAllowed(Engine& e, const QString& table, char kind, ChangedRows* rows)
{
    bool triggered = false;
    if (!watchChangedRows(e, table, rows) || !hasEnabledTriggers(e, *rows, kind, &triggered))
        return false;
    return !triggered || e.fail(errors::outputOfTriggeredTable(table));
}

} // namespace

Step statementStep(const QString& table, std::vector<StatementPart> parts, std::optional<Step> consumer,
                   char kind, const QStringList& workTables)
{
    const QString inserted = kind != 'D' ? QLatin1String(kInsertedRows) : QString();
    const QString deleted = kind != 'I' ? QLatin1String(kDeletedRows) : QString();
    const QString actions = kind == 'M' ? QLatin1String(kActions) : QString();
    Step step = nativeStep([=](Engine& e) {
        ChangedRows rows;
        if (consumer &&
            !(consumer->rows ? outputAllowed(e, table, kind, &rows) : watchChangedRows(e, table, &rows)))
            return false;
        // one statement: what it did goes back whole when a later part of it fails (a result for the caller
        // is read after it, and so outside it)
        const bool several = parts.size() > 1 || (consumer && !consumer->rows);
        const Bindings* was = e.setBindings(nullptr);
        std::optional<Savepoint> whole;
        if (several)
            whole.emplace(e);
        e.setBindings(was);
        const auto end = [&](bool ok) {
            if (!whole)
                return ok;
            e.setBindings(nullptr);
            const bool kept = whole->end(ok);
            whole.reset();
            e.setBindings(was);
            return kept && ok;
        };
        qint64 count = 0;
        const auto runParts = [&] {
            for (const StatementPart& part : parts) {
                qint64 times = 1;
                if (part.times && !part.times(e, &times))
                    return false;
                for (qint64 i = 0; i < times; ++i) {
                    e.captureNext(consumer && part.counted ? &rows : nullptr);
                    const bool ran = e.runStatement(part.step);
                    e.captureNext(nullptr);
                    if (!ran)
                        return false;
                    if (part.counted)
                        count += e.options().rowCount;
                }
            }
            // gone before the triggers fire: a MERGE they run makes its own
            return std::all_of(workTables.begin(), workTables.end(), [&](const QString& name) {
                return e.exec(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(quoteIdent(name)));
            });
        };
        bool ok = kind == 'M' ? e.runActions(runParts) : runParts();
        SqlError error = e.lastError();
        if (!ok) {
            for (const QString& name : workTables)
                e.exec(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(quoteIdent(name)));
            end(false);
            return e.fail(error);
        }
        if (consumer && consumer->rows && !end(true))
            return false;
        if (consumer) {
            QStringList drops;
            for (const QString& name : {inserted, deleted, actions})
                if (!name.isEmpty())
                    drops << QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(quoteIdent(name));
            // a result the caller has not read may still read the tables of an earlier clause
            QVariant there;
            {
                const Engine::OwnStatements own(e);
                if (!Engine::OwnStatements::value(
                        e, QStringLiteral("SELECT 1 FROM temp.sqlite_master WHERE name IN (?1, ?2, ?3)"),
                        {inserted, deleted, actions}, &there))
                    return false;
            }
            if (there.isValid() && !e.releaseRows())
                return false;
            // the statement's @@IDENTITY stays its own where the rows INTO made none
            const QVariant identity = e.options().lastIdentity;
            ok = setOutChangedRows(e, rows, inserted, deleted, actions) && e.runStatement(*consumer);
            if (ok && e.options().lastIdentity.isNull())
                e.options().lastIdentity = identity;
            error = e.lastError();
            // a result for the caller still reads them: they go once it is read
            const bool dropped = e.alterTempTables(drops, consumer->rows);
            if (!ok) {
                end(false);
                return e.fail(error);
            }
            ok = dropped;
        }
        ok = end(ok);
        e.options().rowCount = count;
        e.setRecordsAffected(count);
        return ok;
    });
    if (consumer && consumer->rows)
        step.compileCheck = [table, kind](Engine& e) {
            ChangedRows rows;
            return outputAllowed(e, table, kind, &rows);
        };
    return step;
}

} // namespace dialect::detail
