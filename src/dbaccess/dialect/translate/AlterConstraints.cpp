// ALTER TABLE's constraint forms: ADD of a key (a marked unique index), a default, a check or a foreign key
// (clauses of the table text), and DROP CONSTRAINT.

#include "dbaccess/dialect/catalog/Catalog.h"
#include "dbaccess/dialect/catalog/ForeignKeys.h"
#include "dbaccess/dialect/schema/Constraints.h"
#include "dbaccess/dialect/translate/AlterTable.h"
#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/translate/Translation.h"
#include "dbaccess/dialect/types/TypeFacts.h"

namespace dialect::detail {

// Removes the named constraint from a stored CREATE TABLE text. *key tells whether it was a
// PRIMARY KEY or UNIQUE constraint (SQLite keeps an index for those). The key of an identity
// column stays the row's number: only its name goes, so the identity keeps counting.
bool removeConstraint(QString& sql, const QString& cname, bool* key)
{
    const LexResult lr = tokenize(sql);
    const Toks& tk = lr.tokens;
    for (size_t j = 1; j + 1 < tk.size(); ++j) {
        if (!tk[j].is("CONSTRAINT") || !sameName(tk[j + 1].text, cname))
            continue;
        // up to the next top-level comma or constraint, or the closing paren
        size_t end = j + 2;
        int depth = 0;
        bool autoincrement = false;
        *key = false;
        for (; end < tk.size(); ++end) {
            if (tk[end].isOp("("))
                ++depth;
            else if (tk[end].isOp(")")) {
                if (depth == 0)
                    break;
                --depth;
            } else if (depth == 0 && (tk[end].isOp(",") || tk[end].is("CONSTRAINT")))
                break;
            // the column's own [NOT] NULL after a key stays the column's
            else if (depth == 0 && (*key || autoincrement) &&
                     ((tk[end].is("NOT") && end + 1 < tk.size() && tk[end + 1].is("NULL")) || tk[end].is("NULL")))
                break;
            else if (tk[end].is("PRIMARY") || tk[end].is("UNIQUE"))
                *key = true;
            else if (tk[end].is("AUTOINCREMENT"))
                autoincrement = true;
        }
        const bool tableLevel = tk[j - 1].isOp(",") || tk[j - 1].isOp("(");
        int startPos = tk[j].pos;
        if (end < tk.size() && tk[end].isOp(")") && tk[j - 1].isOp(","))
            startPos = tk[j - 1].pos; // table constraint at the end
        else if (end < tk.size() && tk[end].isOp(",") && tableLevel)
            end = end + 1; // whole table constraint followed by a comma
        const int endPos = end < tk.size() ? tk[end].pos : int(sql.size());
        if (*key && autoincrement && !tableLevel) {
            sql.replace(startPos, endPos - startPos,
                        QLatin1String("PRIMARY KEY AUTOINCREMENT ") + QLatin1String(kRowNumberMark) +
                            QLatin1Char(' '));
            *key = false;
        } else {
            sql.remove(startPos, endPos - startPos);
        }
        return true;
    }
    return false;
}

namespace {

// Whether a new constraint's name is taken by an object or another constraint (2714 on SQL Server).
bool constraintNameTaken(Engine& e, const QString& name)
{
    QString type;
    return objectExists(e, name, &type) ||
           (e.constraints() && e.constraints()->byName(e.handle(), name) != nullptr);
}

} // namespace

// Drops one constraint: an added key's index, or its clause in the table text (by its name, or by the name
// an unnamed one is known by).
bool dropConstraint(Engine& e, const QString& table, const QString& cname, bool ifExists)
{
    const QString index = findIndex(e, realTableName(e, table), cname);
    if (!index.isEmpty())
        return dropIndexKeepingKeys(e, index);
    QString sql;
    QString realName;
    if (!storedTableSql(e, table, &sql, &realName))
        return false;
    if (!tokensAsSqlite(sql, tokenize(sql)))
        return e.fail(errors::tableDefinitionFixed(table));
    bool key = false;
    const qsizetype references = sql.count(QLatin1String("REFERENCES"), Qt::CaseInsensitive);
    if (!removeConstraint(sql, cname, &key)) {
        // an unnamed one, by the name the catalogue gives it
        bool found = false;
        for (const StoredConstraint& c : tableConstraints(realName, sql)) {
            if (!c.systemNamed || !sameName(c.name, cname))
                continue;
            found = true;
            key = c.xtype == QLatin1String("PK") || c.xtype == QLatin1String("UQ");
            int from = c.from;
            int to = c.to;
            if (c.columnId == 0) {
                // a table constraint goes with its comma
                const int comma = int(sql.lastIndexOf(QLatin1Char(','), from));
                if (comma >= 0)
                    from = comma;
            }
            sql.remove(from, to - from);
            break;
        }
        if (!found)
            return ifExists || e.fail(errors::notAConstraint(cname));
    }
    if (key) {
        Savepoint sp(e);
        return sp.end(rebuildTable(e, table, sql) && keepTableKeyIndexes(e, realName));
    }
    const auto written = [&] {
        return patchTable(e, table, [&](QString& stored, const LexResult&) {
            stored = sql;
            return true;
        });
    };
    // a foreign key's triggers go with it
    if (references != sql.count(QLatin1String("REFERENCES"), Qt::CaseInsensitive)) {
        Savepoint sp(e);
        return sp.end(written() && dropForeignKeyTriggers(e, cname));
    }
    return written();
}

// ADD [CONSTRAINT name] PRIMARY KEY | UNIQUE (cols): a unique index of that name
void addKey(const Toks& t, size_t j, Range item, const QString& cname, const AlterTarget& a, Program& out)
{
    const QString& table = a.table;
    const QString& tableSql = a.tableSql;
    size_t open = j;
    while (open < item.second && !t[open].isOp("("))
        ++open;
    const size_t close = matchParen(t, open);
    size_t head = j + 1;
    if (t[j].is("PRIMARY") && head < open && t[head].is("KEY"))
        ++head;
    if (head < open && (t[head].is("CLUSTERED") || t[head].is("NONCLUSTERED")))
        ++head;
    if (close == npos || head != open || (t[j].is("PRIMARY") && head == j + 1)) {
        out.push_back(failStep(errors::syntaxNear(cname.isEmpty() ? t[j].text : cname)));
        return;
    }
    // the key's columns, each a name and its order: the server reads nothing else there
    if (close == open + 1 || t[close - 1].isOp(",")) {
        out.push_back(failStep(errors::syntaxNear(t[close].text)));
        return;
    }
    for (const Range& key : splitCommas(t, open + 1, close)) {
        const size_t bad = key.first == key.second   ? key.first
                           : !t[key.first].isName()   ? key.first
                           : key.second - key.first == 1 ? npos
                           : key.second - key.first == 2 && (t[key.first + 1].is("ASC") || t[key.first + 1].is("DESC"))
                               ? npos
                               : key.first + 1;
        if (bad != npos) {
            out.push_back(failStep(errors::syntaxNear(t[std::min(bad, close)].text)));
            return;
        }
    }
    if (const size_t extra = afterStorageClauses(t, close + 1, item.second); extra < item.second) {
        out.push_back(failStep(errors::syntaxNear(t[extra].text)));
        return;
    }
    const bool primary = t[j].is("PRIMARY");
    const QString onSql = QLatin1String(" ON ") + tableSql + QLatin1Char(' ') + sqlText(t, open, close + 1) +
                          QLatin1Char(' ') + QLatin1String(primary ? kPrimaryKeyMark : kUniqueKeyMark);
    QStringList keyColumns;
    if (primary)
        for (const auto& key : splitCommas(t, open + 1, close))
            keyColumns << t[key.first].text;
    const QString keyText = sqlText(t, open, close + 1);
    const std::vector<QStringList> ignoring = keysIgnoringDuplicates(t, {j, item.second}, false);
    out.push_back(nativeStep([onSql, cname, keyText, table, primary, keyColumns, ignoring](Engine& e) {
        QString idx = cname;
        // an unnamed key is named once, as the server names it; the index keeps the name
        for (int again = 0; idx.isEmpty(); ++again) {
            const QString seed = table + QLatin1Char('.') + keyText +
                                 (again ? QLatin1Char('#') + QString::number(again) : QString());
            idx = systemConstraintName(QLatin1String(primary ? "PK" : "UQ"), table, QString(), seed);
            QString taken;
            if (again < 16 && (objectExists(e, idx, &taken) || constraintNameTaken(e, idx)))
                idx.clear();
        }
        const QString sql = QLatin1String("CREATE UNIQUE INDEX ") + quoteIdent(idx) + onSql;
        QString type;
        if (objectExists(e, idx, &type))
            return e.fail(errors::objectAlreadyExists(idx));
        if (primary) {
            QVariant id;
            if (!Engine::OwnStatements::value(
                    e,
                    QStringLiteral(
                        "SELECT id FROM tsql_constraint_list WHERE parent_obj = (SELECT rowid FROM "
                        "main.sqlite_master WHERE type = 'table' AND name = ?1 COLLATE " TSQL_NAMES ") AND "
                        "xtype = 'PK'"),
                    {table}, &id))
                return false;
            if (id.isValid())
                return e.fail(errors::primaryKeyExists(table));
        }
        if (constraintNameTaken(e, idx))
            return e.fail(errors::objectAlreadyExists(idx));
        // A primary key is made on columns that hold no NULL; a nullable one is refused, as the server does.
        for (const QString& key : keyColumns) {
            QVariant notNull;
            if (!e.value(QStringLiteral("SELECT \"notnull\" FROM pragma_table_info(?1) WHERE name = ?2 "
                                        "COLLATE " TSQL_NAMES),
                         {table, key}, &notNull))
                return false;
            if (notNull.isValid() && notNull.toInt() == 0)
                return e.fail(errors::nullableKeyColumn(table));
        }
        if (ignoring.empty())
            return makeUniqueIndex(e, realTableName(e, table), idx, idx, sql);
        Savepoint sp(e);
        return sp.end(makeUniqueIndex(e, realTableName(e, table), idx, idx, sql) &&
                      makeDuplicateSkip(e, realTableName(e, table), ignoring.front()));
    }));
}

// ADD [CONSTRAINT name] DEFAULT (value) FOR column
void addDefault(const Toks& t, size_t j, Range item, const QString& cname, const AlterTarget& a, Program& out)
{
    const QString& table = a.table;
    const size_t forAt = findTop(t, j + 1, item.second, "FOR");
    if (forAt == npos || forAt + 1 >= item.second) {
        out.push_back(failStep(errors::syntaxNear(QStringLiteral("DEFAULT"))));
        return;
    }
    if (forAt + 2 < item.second &&
        !(forAt + 4 == item.second && t[forAt + 2].is("WITH") && t[forAt + 3].is("VALUES"))) {
        out.push_back(failStep(errors::syntaxNear(t[forAt + 2].text)));
        return;
    }
    QString value = sqlText(t, j + 1, forAt).trimmed();
    if (!value.startsWith(QLatin1Char('(')))
        value = QLatin1Char('(') + value + QLatin1Char(')');
    const QString col = t[forAt + 1].text;
    const QString constraint =
        cname.isEmpty() ? QString() : QLatin1String("CONSTRAINT ") + quoteIdent(cname) + QLatin1Char(' ');
    // A constant default of a date column is kept as the column stores it, as CREATE TABLE keeps it.
    const std::optional<Token> literal = defaultConstant(t, j + 1, forAt);
    out.push_back(nativeStep([table, col, constraint, value, literal, cname](Engine& e) {
        if (!cname.isEmpty() && constraintNameTaken(e, cname))
            return e.fail(errors::objectAlreadyExists(cname));
        QString clause = constraint + QLatin1String("DEFAULT ") + value;
        std::vector<StoredColumn> columns;
        if (literal && storedColumns(e, realTableName(e, table), &columns)) {
            for (const StoredColumn& c : columns) {
                if (!sameName(c.name, col) || !isDateType(c.type))
                    continue;
                QString stored;
                bool number = false;
                const double days = literal->text.toDouble(&number);
                if (literal->kind == Token::Number
                        ? number && numberAsDate(days, c.type, &stored)
                        : literal->kind == Token::String &&
                              storedDate(literal->text, c.type, e.options().dateOrder, &stored,
                                         e.options().language))
                    clause =
                        constraint + QLatin1String("DEFAULT (") + quoteLiteral(stored) + QLatin1Char(')');
            }
        }
        bool found = false;
        bool bound = false;
        const bool ok = editColumn(e, table, col, &found, [&](QString& sql, const Toks& tk, Range it) {
            bound = findTop(tk, it.first, it.second, "DEFAULT") != npos;
            if (bound)
                return false;
            sql.insert(tk[it.second - 1].end, QLatin1Char(' ') + clause);
            return true;
        });
        if (!ok)
            return bound ? e.fail(errors::defaultAlreadyBound()) : false;
        if (!found)
            return e.fail(errors::invalidDefaultColumn(col, table));
        return true;
    }));
}

namespace {

// An added check's clause and its condition as the translator wrote it (the clause's own where it wrote none)
// typed as the table's columns are declared now; false when they cannot be read.
bool checkTypedNow(Engine& e, const QString& table, DateOrder order, Toks* clause, Toks* condition)
{
    std::vector<StoredColumn> columns;
    if (!storedColumns(e, realTableName(e, table), &columns))
        return false;
    const auto declaredOf = [&](const QString& name) {
        for (const StoredColumn& c : columns)
            if (sameName(c.name, name))
                return c.type;
        return QString();
    };
    typedChecks(*clause, 0, clause->size(), declaredOf, order);
    // the rows there are read by the translated condition
    if (condition->empty())
        *condition = *clause;
    else
        typedChecks(*condition, 0, condition->size(), declaredOf, order);
    return true;
}

} // namespace

// ADD [CONSTRAINT name] CHECK (...) | FOREIGN KEY ...: kept in the table's definition
void addCheckOrForeignKey(const Toks& t, size_t j, Range item, const QString& cname, const AlterTarget& a,
                          DateOrder dateOrder, Program& out)
{
    const QString& table = a.table;
    const bool check = a.check;
    Toks kept;
    for (size_t k = j; k < item.second; ++k) {
        if (k + 2 < item.second && t[k].is("NOT") && t[k + 1].is("FOR") && t[k + 2].is("REPLICATION")) {
            k += 2;
            continue;
        }
        kept.push_back(t[k]);
    }
    const QString named =
        cname.isEmpty() ? QString() : QLatin1String("CONSTRAINT ") + quoteIdent(cname) + QLatin1Char(' ');
    const bool isCheck = t[j].is("CHECK");
    // Read with the batch: a clause the server cannot read runs none of the batch. A check is its
    // condition in parentheses (a view's text is read without its names being looked up); a foreign key
    // names the table it references.
    QByteArray syntaxCheck;
    Toks condition; // the check's condition as the translator writes it, when it can
    if (isCheck) {
        if (kept.size() < 3 || !kept[1].isOp("(") || matchParen(kept, 1) != kept.size() - 1) {
            out.push_back(failStep(errors::syntaxNear(kept.size() > 1 ? kept[1].text : kept[0].text)));
            return;
        }
        // one condition: a statement's end inside it is the server's syntax error, never a probe's tail
        if (const auto end = std::find_if(kept.begin(), kept.end(), [](const Token& x) { return x.isOp(";"); });
            end != kept.end()) {
            out.push_back(failStep(errors::syntaxNear(end->text)));
            return;
        }
        // the probe reads the condition as translated, never as the script wrote it; a form the translator
        // cannot write is left to the step, which reads it against the table's columns
        Ctx ctx;
        ctx.dateOrder = dateOrder;
        condition = normalize(kept, 1, kept.size(), ctx);
        if (ctx.failed) {
            condition.clear();
        } else {
            syntaxCheck =
                (QLatin1String("CREATE TEMP VIEW tsql_syntax AS SELECT 1 WHERE ") + sqlText(condition)).toUtf8();
            condition.insert(condition.begin(), kept.front()); // CHECK, as the step types its clause
        }
    } else {
        const auto references = std::find_if(kept.begin(), kept.end(), [](const Token& w) { return w.is("REFERENCES"); });
        if (references == kept.end() || references + 1 == kept.end() || !(references + 1)->isName()) {
            out.push_back(failStep(errors::syntaxNear(references == kept.end() ? kept.back().text : references->text)));
            return;
        }
    }
    out.push_back(nativeStep([table, named, kept, condition, check, isCheck, cname, order = dateOrder](Engine& e) {
        if (!cname.isEmpty() && constraintNameTaken(e, cname))
            return e.fail(errors::objectAlreadyExists(cname));
        Toks typed = kept;
        Toks typedCondition = condition;
        if (isCheck && !checkTypedNow(e, table, order, &typed, &typedCondition))
            return false;
        // added WITH NOCHECK: the rows there were not checked
        const QString typedClause = named + clauseInState(sqlText(typed), false, !check);
        const QString checkExpr = isCheck ? sqlText(typedCondition, 1) : QString();
        if (isCheck && check &&
            !noRowWhere(e, table, QLatin1String("NOT ") + checkExpr, errors::checkConflict()))
            return false;
        Savepoint sp(e);
        if (!patchTable(
                e, table,
                [&](QString& sql, const LexResult&) {
                    const int close = int(sql.lastIndexOf(QLatin1Char(')')));
                    if (close < 0)
                        return false;
                    sql.insert(close, QLatin1String(", ") + typedClause);
                    return true;
                },
                TableRows::AsTheyAre)) // no default changes: a row a disabled check would refuse stays unread
            return sp.end(false);
        if (isCheck)
            return sp.end(true);
        // the key added is the table's last
        QString sql;
        QString stored;
        if (!storedTableSql(e, table, &sql, &stored))
            return sp.end(false);
        const std::vector<ForeignKey> keys = foreignKeysOf(stored, sql);
        if (keys.empty())
            return sp.end(true);
        const ForeignKey& added = keys.back();
        return sp.end((!check || rowsKeepKey(e, added)) && makeForeignKeyTriggers(e, added));
    }));
    out.back().syntaxCheck = std::move(syntaxCheck);
}

} // namespace dialect::detail
