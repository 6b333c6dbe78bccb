// ALTER TABLE read and handed to its forms; DISABLE/ENABLE TRIGGER, [NO]CHECK CONSTRAINT and DROP items here.

#include "dbaccess/dialect/translate/AlterTable.h"
#include "dbaccess/dialect/catalog/Catalog.h"
#include "dbaccess/dialect/catalog/ForeignKeys.h"
#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/translate/Rules.h"
#include "dbaccess/dialect/translate/Translation.h"

#include <algorithm>

#include <sqlite3.h>

namespace dialect::detail {

void Translator::triggerSwitch(const Toks& t, size_t k, const QString& table, bool enable, Program& out)
{
    // TRIGGER name|ALL [ON table]
    if (k < t.size() && t[k].is("TRIGGER"))
        ++k;
    const bool all = k < t.size() && t[k].is("ALL");
    QString name;
    if (!all && k < t.size())
        name = readObject(t, k, nullptr);
    else
        ++k;
    QString tbl = table;
    if (k < t.size() && t[k].is("ON")) {
        ++k;
        if (k < t.size() && (t[k].is("DATABASE") || t[k].is("SERVER"))) {
            out.push_back(Step{}); // database triggers: none here
            return;
        }
        tbl = readObject(t, k, nullptr);
    }
    // the table switched is found first: ALTER TABLE's is 4902 when missing, ENABLE/DISABLE ... ON's 1088
    const int missing = table.isEmpty() ? 1088 : errors::native::TableNotFound;
    out.push_back(nativeStep([name, tbl, all, enable, missing](Engine& e) {
        QString type;
        if (!tbl.isEmpty() && !tbl.startsWith(QLatin1Char('#')) &&
            !(objectExists(e, realTableName(e, tbl), &type) &&
              (type == QLatin1String("table") || type == QLatin1String("view"))))
            return e.fail(errors::cannotFindObject(missing, tbl));
        const auto gate = [&e](const Toks& text) {
            return engineSurfaceInStoredText(
                text, [&e](const QString& f) { return e.callable(f.toLower().toUtf8().constData()); });
        };
        return enable ? enableTrigger(e, name, tbl, all, gate) : disableTrigger(e, name, tbl, all);
    }));
}

namespace {

// A column SQLite keeps as the table's row number (an identity whose key was dropped) is no column its ALTER
// drops: the table is made again without it. *done is false for any other column.
bool dropRowNumberColumn(Engine& e, const QString& realName, const QString& column, bool* done)
{
    *done = false;
    QString sql;
    if (!storedTableSql(e, realName, &sql))
        return false;
    const LexResult lex = tokenize(sql);
    const Toks& t = lex.tokens;
    const auto items = columnDefinitions(t);
    if (!items || !tokensAsSqlite(sql, lex))
        return true;
    for (size_t i = 0; i < items->size(); ++i) {
        const auto [a, b] = (*items)[i];
        if (a >= b || !sameName(t[a].text, column))
            continue;
        bool rowNumber = false;
        for (size_t k = a; k + 1 < b; ++k)
            rowNumber = rowNumber || (t[k].is("PRIMARY") && t[k + 1].is("KEY"));
        if (!rowNumber)
            return true;
        // the definition goes with one of the commas beside it
        const int from = i == 0 ? t[a].pos : t[a - 1].pos;
        const int to = i == 0 && i + 1 < items->size() ? t[b].pos + 1 : t[b].pos;
        sql.remove(from, to - from);
        *done = true;
        Savepoint sp(e);
        QStringList captured;
        return sp.end(dropFromTriggerRows(e, realName, column, &captured) &&
                      rebuildTable(e, realName, sql, {}, column) && e.capturesFollowTables(captured));
    }
    return true;
}

// DROP [CONSTRAINT] [IF EXISTS] name [, ...] | DROP COLUMN [IF EXISTS] a [, [COLUMN] b]: without either word
// a name is a constraint's, and each item is of the kind named last.
void dropPart(const Toks& t, size_t k, const AlterTarget& a, Program& out)
{
    const QString& table = a.table;
    bool column = false;
    for (const auto& part : splitCommas(t, k, t.size())) {
        size_t j = part.first;
        if (j < part.second && t[j].is("COLUMN")) {
            column = true;
            ++j;
        } else if (j < part.second && t[j].is("CONSTRAINT")) {
            column = false;
            ++j;
        }
        bool ifExists = false;
        if (j + 1 < part.second && t[j].is("IF") && t[j + 1].is("EXISTS")) {
            ifExists = true;
            j += 2;
        }
        if (j >= part.second) {
            out.push_back(failStep(errors::syntaxNear(j < t.size() ? t[j].text : t.back().text)));
            return;
        }
        // DROP CONSTRAINT name WITH (ONLINE = ON ...)
        const size_t extra = j + 1;
        if (extra < part.second && !(t[extra].is("WITH") && !column)) {
            out.push_back(failStep(errors::syntaxNear(t[extra].text)));
            return;
        }
        const QString name = t[j].text;
        if (column) {
            const QString sql =
                QLatin1String("ALTER TABLE ") + a.tableSql + QLatin1String(" DROP COLUMN ") + tokenSql(t[j]);
            if (!a.attach.isEmpty()) {
                out.push_back(sqlStep(sql, a.attach));
                continue;
            }
            out.push_back(nativeStep([table, name, sql, ifExists](Engine& e) {
                const QString realName = realTableName(e, table);
                const QStringList columns = tableColumns(e, realName);
                const auto it = std::find_if(columns.begin(), columns.end(),
                                             [&](const QString& c) { return sameName(c, name); });
                if (it == columns.end() && ifExists)
                    return true;
                if (it == columns.end() && !columns.isEmpty())
                    return e.fail(errors::droppedColumnMissing(name, table));
                // an index, key or constraint on the column keeps it, and only this statement fails
                QString object;
                if (it != columns.end() &&
                    (!dependentOf(e, realName, *it, &object) ||
                     (object.isEmpty() && !ruleOfColumn(e, realName, *it, &object)) ||
                     (object.isEmpty() && !statisticOfColumn(e, realName, *it, &object))))
                    return false;
                if (!object.isEmpty())
                    return e.fail(errors::columnHasDependents(object, *it, QStringLiteral("DROP")));
                bool rebuilt = false;
                if (it != columns.end() && !dropRowNumberColumn(e, realName, *it, &rebuilt))
                    return false;
                return rebuilt || alterColumn(e, sql, realName, it == columns.end() ? QString() : *it);
            }));
            continue;
        }
        out.push_back(nativeStep(
            [table, name, ifExists](Engine& e) { return dropConstraint(e, table, name, ifExists); }));
    }
}

// The defaults of the columns an ADD makes, compiled as the server compiles the statement, before any of it
// runs: a column named in one is 128, a function the engine does not know 195.
bool defaultsCompile(Engine& e, const QStringList& defaults)
{
    for (const QString& d : defaults) {
        const QByteArray sql = (QLatin1String("SELECT ") + d).toUtf8();
        sqlite3_stmt* raw = nullptr;
        const int rc = sqlite3_prepare_v2(e.handle(), sql.constData(), int(sql.size()), &raw, nullptr);
        sqlite3_finalize(raw);
        if (rc == SQLITE_OK)
            continue;
        const SqlError error =
            mapSqliteError(sqlite3_extended_errcode(e.handle()),
                           QString::fromUtf8(sqlite3_errmsg(e.handle())), QString::fromUtf8(sql), e.handle());
        if (error.native == errors::invalidColumnName(QString()).native)
            return e.fail(errors::columnNotPermitted(error.description.section(QLatin1Char('\''), 1, 1)));
        return e.fail(error);
    }
    return true;
}

// The statement's first step checks its added columns' defaults when the batch compiles.
void checkDefaults(Program& out, size_t first, const QStringList& defaults)
{
    if (defaults.isEmpty() || first >= out.size())
        return;
    Step& s = out[first];
    if (s.kind != Step::Native && s.kind != Step::Fail)
        return;
    s.compileCheck = [inner = std::move(s.compileCheck), defaults](Engine& e) {
        return (!inner || inner(e)) && defaultsCompile(e, defaults);
    };
}

} // namespace

// ALTER TABLE of a table there is none of: SQL Server's 4902, which ends only the statement, where the steps
// would fail with the 208 of a name missing when it runs.
void Translator::alterTable(const Toks& t, Ctx& ctx, Program& out)
{
    const size_t first = out.size();
    alterTableForms(t, ctx, out);
    size_t k = 2;
    const QString table = readObject(t, k, nullptr);
    const QString missing = errors::invalidObject(table).description;
    for (size_t i = first; i < out.size(); ++i) {
        Step& s = out[i];
        if (s.kind == Step::Sql && s.missingNative == 0)
            s.missingNative = errors::native::TableNotFound;
        if (s.kind != Step::Native || !s.native)
            continue;
        s.native = [inner = std::move(s.native), table, missing](Engine& e) {
            if (inner(e))
                return true;
            if (e.lastError().native != errors::native::InvalidObject || e.lastError().description != missing)
                return false;
            return e.fail(errors::cannotFindObject(errors::native::TableNotFound, table));
        };
    }
}

// ALTER TABLE t [WITH [NO]CHECK] ADD ... | ALTER COLUMN | DROP ... | [NO]CHECK CONSTRAINT | DISABLE/ENABLE
// TRIGGER
namespace {

// The ADD list with each column's own UNIQUE ([CONSTRAINT name] UNIQUE [CLUSTERED | NONCLUSTERED]) moved to
// a key of its own after the column, which is how the server makes them; nothing when no column has one.
std::optional<Toks> columnKeysApart(const Toks& t, size_t add, const std::vector<Range>& items)
{
    Toks out(t.begin(), t.begin() + qsizetype(add + 1));
    bool moved = false;
    for (const auto& [from, to] : items) {
        if (out.size() > add + 1)
            out.push_back(op(","));
        size_t unique = npos;
        if (from < to && !startsTableConstraint(t[from]) && !t[from].is("DEFAULT"))
            for (size_t j = from + 1, depth = 0; j < to && unique == npos; ++j) {
                depth += t[j].isOp("(") ? 1 : t[j].isOp(")") ? -1 : 0;
                if (depth == 0 && t[j].is("UNIQUE"))
                    unique = j;
            }
        if (unique == npos) {
            out.insert(out.end(), t.begin() + qsizetype(from), t.begin() + qsizetype(to));
            continue;
        }
        const size_t start = unique >= from + 3 && t[unique - 2].is("CONSTRAINT") ? unique - 2 : unique;
        size_t end = unique + 1;
        if (end < to && (t[end].is("CLUSTERED") || t[end].is("NONCLUSTERED")))
            ++end;
        out.insert(out.end(), t.begin() + qsizetype(from), t.begin() + qsizetype(start));
        out.insert(out.end(), t.begin() + qsizetype(end), t.begin() + qsizetype(to));
        out.push_back(op(","));
        out.insert(out.end(), t.begin() + qsizetype(start), t.begin() + qsizetype(end));
        out.insert(out.end(), {op("("), t[from], op(")")});
        moved = true;
    }
    return moved ? std::optional<Toks>(std::move(out)) : std::nullopt;
}

// [NO]CHECK CONSTRAINT ALL | name [, name] at `k`: the switch of the table's constraints, re-enabling
// checking the rows only when WITH CHECK says so.
void constraintSwitch(const Toks& t, size_t k, const QString& table, Program& out)
{
    const std::vector<Range> names =
        k + 1 < t.size() && t[k + 1].is("CONSTRAINT") ? splitCommas(t, k + 2, t.size()) : std::vector<Range>{};
    for (const Range& r : names) {
        if (r.second != r.first + 1) {
            out.push_back(failStep(errors::syntaxNear(r.first < r.second ? t[r.first + 1].text : t[k].text)));
            return;
        }
    }
    if (names.empty()) {
        out.push_back(failStep(errors::syntaxNear(t[k].text)));
        return;
    }
    QStringList named;
    for (const Range& r : names)
        if (!t[r.first].is("ALL"))
            named << t[r.first].text;
    const bool withCheck = k >= 2 && t[k - 2].is("WITH") && t[k - 1].is("CHECK");
    out.push_back(nativeStep([table, named, enable = t[k].is("CHECK"), withCheck](Engine& e) {
        return switchConstraints(e, table, named, enable, withCheck);
    }));
}

// ADD with nothing after it, an empty item or a constraint's name without its rule does not compile; nor a
// column list with a stray word.
std::optional<SqlError> addListRefused(const Toks& t, const std::vector<Range>& items)
{
    for (const Range& item : items) {
        const size_t named =
            item.first < item.second && t[item.first].is("CONSTRAINT") ? item.first + 2 : item.first;
        if (named >= item.second)
            return errors::syntaxNear(t[std::min(item.second, t.size()) - 1].text);
    }
    if (items.empty())
        return errors::syntaxNear(t.back().text);
    return strayInColumns(t, items);
}

// ADD of columns only, all or none; one column too, when it can, as an edit of the stored text: SQLite's own
// ADD COLUMN reads the whole schema again.
void addOnlyColumns(Translator& tr, const Toks& t, const std::vector<Range>& items, const AlterTarget& a,
                    Program& out)
{
    const size_t first = out.size();
    QStringList defaults;
    auto addition = std::make_shared<ColumnAddition>();
    addition->table = a.table;
    for (const Range& item : items) {
        AddedColumn c{tr.columnDef(t, item.first, item.second)};
        c.asWritten = takenAsWritten(t, item, c.def);
        if (!c.def.computedDefault.isEmpty())
            defaults << c.def.computedDefault;
        addition->columns.push_back(std::move(c));
    }
    const bool oneEdit = a.attach.isEmpty() && std::all_of(addition->columns.begin(), addition->columns.end(),
                                                           [](const AddedColumn& c) { return c.asWritten; });
    if (addition->columns.size() > 1 || oneEdit)
        addColumns(addition, oneEdit, a, out);
    else
        addColumn(addition->columns.front().def, a, out);
    if (oneEdit)
        out.back().addition = addition;
    checkDefaults(out, first, defaults);
}

// ADD of constraints, or of columns and constraints: each item in its turn.
void addEachItem(Translator& tr, const Toks& t, const std::vector<Range>& items, const AlterTarget& a,
                 Program& out)
{
    const size_t first = out.size();
    QStringList defaults;
    for (const auto& item : items) {
        size_t j = item.first;
        QString cname;
        if (t[j].is("CONSTRAINT") && j + 1 < item.second) {
            cname = t[j + 1].text;
            j += 2;
        }
        if (j >= item.second)
            continue;
        if (t[j].is("PRIMARY") || t[j].is("UNIQUE"))
            addKey(t, j, item, cname, a, out);
        else if (t[j].is("DEFAULT"))
            addDefault(t, j, item, cname, a, out);
        else if (t[j].is("FOREIGN") || t[j].is("CHECK"))
            addCheckOrForeignKey(t, j, item, cname, a, tr.dateOrder, out);
        else {
            const ColumnDef column = tr.columnDef(t, j, item.second);
            if (!column.computedDefault.isEmpty())
                defaults << column.computedDefault;
            addColumn(column, a, out);
        }
    }
    checkDefaults(out, first, defaults);
}

} // namespace

void Translator::alterTableForms(const Toks& t, Ctx& ctx, Program& out)
{
    size_t k = 2;
    AlterTarget a;
    tempColumns = k < t.size() && t[k].kind == Token::TempName;
    a.table = readObject(t, k, &a.tableSql);
    a.attach = ctx.attach;
    if (k < t.size() && t[k].is("WITH") && k + 1 < t.size() &&
        (t[k + 1].is("NOCHECK") || t[k + 1].is("CHECK"))) {
        a.check = t[k + 1].is("CHECK");
        k += 2;
    }
    if (k >= t.size())
        return out.push_back(failStep(errors::syntaxNear(a.table)));
    if (t[k].is("DISABLE") || t[k].is("ENABLE"))
        return !a.attach.isEmpty() ? out.push_back(failStep(
                                         errors::cannotFindObject(errors::native::TableNotFound, a.tableSql)))
                                   : triggerSwitch(t, k + 1, a.table, t[k].is("ENABLE"), out);
    if (t[k].is("NOCHECK") || t[k].is("CHECK"))
        return constraintSwitch(t, k, a.table, out);
    if (t[k].is("SET") && k + 1 < t.size() && t[k + 1].isOp("("))
        return out.push_back(Step{}); // LOCK_ESCALATION and the like: storage options the engine has no use for
    // the table's storage made anew, with options the engine has no use for
    if (t[k].is("REBUILD"))
        return out.push_back(nativeStep([table = a.table](Engine& e) {
            QString type;
            return (objectExists(e, realTableName(e, table), &type) && type == QLatin1String("table")) ||
                   e.fail(errors::cannotFindObject(errors::native::TableNotFound, table));
        }));
    if (t[k].is("DROP"))
        return dropPart(t, k + 1, a, out);
    if (t[k].is("ALTER") && k + 1 < t.size() && t[k + 1].is("COLUMN"))
        return alterColumn(columnDef(t, k + 2, t.size()), a, out);
    if (!t[k].is("ADD"))
        return out.push_back(sqlStep(sqlText(t), ctx.attach));
    const std::vector<Range> items = splitCommas(t, k + 1, t.size());
    if (const std::optional<SqlError> refused = addListRefused(t, items))
        return out.push_back(failStep(*refused));
    if (const std::optional<Toks> apart = columnKeysApart(t, k, items))
        return alterTableForms(*apart, ctx, out);
    // A type of no known name is an alias type, read from the database as the statement runs, before any of
    // it.
    if (namesAliasType(t, items)) {
        out.push_back(nativeStep([t, items, translator = *this, ctx](Engine& e) mutable {
            return tableOfAliases(e, translator, t, items, ctx);
        }));
        return;
    }
    const auto isColumn = [&](const Range& item) {
        const Token& f = t[item.first];
        return item.first < item.second && !startsTableConstraint(f) && !f.is("DEFAULT");
    };
    if (std::all_of(items.begin(), items.end(), isColumn))
        addOnlyColumns(*this, t, items, a, out);
    else
        addEachItem(*this, t, items, a, out);
}

} // namespace dialect::detail
