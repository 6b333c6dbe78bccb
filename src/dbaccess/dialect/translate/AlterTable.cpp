#include "dbaccess/dialect/catalog/Constraints.h"
#include "dbaccess/dialect/catalog/ForeignKeys.h"
#include "dbaccess/dialect/functions/FunctionSupport.h"
#include "dbaccess/dialect/translate/Translation.h"
#include "dbaccess/dialect/catalog/Catalog.h"

#include <algorithm>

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
    out.push_back(nativeStep([name, tbl, all, enable](Engine& e) {
        return enable ? enableTrigger(e, name, tbl, all) : disableTrigger(e, name, tbl, all);
    }));
}

namespace {

// The table an ALTER TABLE names, and whether it checks existing rows (WITH CHECK).
struct AlterTarget {
    QString table;
    QString tableSql;
    QStringList attach;
    bool check = true;
};

// Edits the stored definition of one column; *found tells whether the table has the column.
// `columns` is what the edit leaves of the table's columns (none: the same).
bool editColumn(Engine& e, const QString& table, const QString& column, bool* found,
                const std::function<bool(QString& sql, const Toks& tk, Range definition)>& edit,
                const ExpectedColumns& columns = {})
{
    *found = false;
    return patchTable(
        e, table,
        [&](QString& sql, const LexResult& lr) {
            const auto items = columnDefinitions(lr.tokens);
            if (!items)
                return false;
            for (const auto& it : *items) {
                if (sameName(lr.tokens[it.first].text, column) &&
                    !startsTableConstraint(lr.tokens[it.first])) {
                    *found = true;
                    return edit(sql, lr.tokens, it);
                }
            }
            return true;
        },
        TableRows::RewrittenFirst, columns);
}

// Whether a new constraint's name is taken by an object or another constraint (2714 on SQL Server).
bool constraintNameTaken(Engine& e, const QString& name)
{
    QString type;
    return objectExists(e, name, &type) ||
           (e.constraints() && e.constraints()->byName(e.handle(), name) != nullptr);
}

// Drops one constraint: an added key's index, or its clause in the table text (by its name, or by the name
// an unnamed one is known by).
bool dropConstraint(Engine& e, const QString& table, const QString& cname, bool ifExists)
{
    const QString index = findIndex(e, realTableName(e, table), cname);
    if (!index.isEmpty())
        return e.exec(QLatin1String("DROP INDEX main.") + quoteIdent(index));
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
    if (key)
        return rebuildTable(e, table, sql);
    // a foreign key's triggers go with it
    if (references != sql.count(QLatin1String("REFERENCES"), Qt::CaseInsensitive)) {
        Savepoint sp(e);
        return sp.end(patchTable(e, table,
                                 [&](QString& stored, const LexResult&) {
                                     stored = sql;
                                     return true;
                                 }) &&
                      dropForeignKeyTriggers(e, cname));
    }
    return patchTable(e, table, [&](QString& stored, const LexResult&) {
        stored = sql;
        return true;
    });
}

// The first index, key or constraint of the table that names the column; empty when none.
bool dependentOf(Engine& e, const QString& table, const QString& column, QString* object)
{
    std::vector<QVariantList> rows;
    if (!e.query(QStringLiteral("SELECT il.name FROM pragma_index_list(?1) il, pragma_index_info(il.name) ii "
                                "WHERE ii.name = ?2 COLLATE NOCASE"),
                 {table, column}, &rows))
        return false;
    QString sql;
    if (!storedTableSql(e, table, &sql))
        return false;
    const auto constraints = tableConstraints(table, sql);
    if (!rows.empty()) {
        *object = rows.front().front().toString();
        if (object->startsWith(QLatin1String("sqlite_autoindex_"))) // a key of the table text
            for (const StoredConstraint& c : constraints)
                if (c.xtype == QLatin1String("PK") || c.xtype == QLatin1String("UQ")) {
                    *object = c.name;
                    break;
                }
        return true;
    }
    for (const StoredConstraint& c : constraints) {
        if (c.xtype != QLatin1String("C") && c.xtype != QLatin1String("F") && c.xtype != QLatin1String("D"))
            continue;
        if (sameName(c.column, column)) {
            *object = c.name;
            return true;
        }
        if (c.xtype == QLatin1String("D"))
            continue;
        const LexResult lr = tokenize(sql.mid(c.from, c.to - c.from));
        for (const Token& w : lr.tokens)
            if (w.isName() && sameName(w.text, column)) {
                *object = c.name;
                return true;
            }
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
                // an index, key or constraint on the column keeps it, and only this statement fails
                QString object;
                if (it != columns.end() && !dependentOf(e, realName, *it, &object))
                    return false;
                if (!object.isEmpty())
                    return e.fail(errors::columnHasDependents(object, *it, QStringLiteral("DROP")));
                return e.exec(sql);
            }));
            continue;
        }
        out.push_back(nativeStep(
            [table, name, ifExists](Engine& e) { return dropConstraint(e, table, name, ifExists); }));
    }
}

// Whether a column of the declared type `before` can become `after` while an index, key or constraint
// depends on it: a type left as it was (its nullability aside), or a variable length grown.
bool keepsDependents(const QString& before, const QString& after)
{
    int lengthBefore = 0, scaleBefore = -1, lengthAfter = 0, scaleAfter = -1;
    const QString typeBefore = functions::baseType(before, &lengthBefore, &scaleBefore);
    const QString typeAfter = functions::baseType(after, &lengthAfter, &scaleAfter);
    if (typeBefore != typeAfter)
        return false;
    if (lengthBefore == lengthAfter && scaleBefore == scaleAfter)
        return true;
    const bool variable = typeAfter == QLatin1String("varchar") || typeAfter == QLatin1String("nvarchar") ||
                          typeAfter == QLatin1String("varbinary");
    // (max) reads as a negative length
    return variable && (lengthAfter < 0 || (lengthBefore >= 0 && lengthAfter >= lengthBefore));
}

// The expression that gives a stored value of a column declared `before` its form as `after` declares it,
// failing on one that does not convert; empty when the values stay as they are.
QString convertedValue(const QString& column, const QString& before, const QString& after)
{
    int length = 0, scale = -1;
    const QString type = functions::baseType(after, &length, &scale);
    const QString value = quoteIdent(column);
    if (functions::isCharType(type)) {
        const int oldScale = declaredScale(before);
        const bool money = functions::baseType(before, &length, &scale).endsWith(QLatin1String("money"));
        return QStringLiteral("tsql_convert(%1, %2, 0, %3)")
            .arg(quoteLiteral(after), value)
            .arg(money ? functions::kMoneyValue : oldScale);
    }
    if (columnForm(after).kind == ColumnForm::Free)
        return QString();
    return QStringLiteral("tsql_store(%1, %2)").arg(value, quoteLiteral(after));
}

// ALTER COLUMN: the stored definition changes, then every value takes the new type's form; a value that does
// not convert fails the statement whole. An index or constraint on the column keeps it only when the change
// keeps them valid.
void alterColumn(const ColumnDef& column, const AlterTarget& a, Program& out)
{
    const QString& table = a.table;
    const QString col = column.name;
    const QString def = column.sql;
    const QString type = column.type;
    const bool nullable = column.nullable;
    out.push_back(nativeStep([table, col, def, type, nullable](Engine& e) {
        if (!nullable) {
            QVariant any;
            if (!e.value(QStringLiteral("SELECT 1 FROM %1 WHERE %2 IS NULL LIMIT 1")
                             .arg(quoteIdent(table), quoteIdent(col)),
                         {}, &any))
                return false;
            if (any.isValid())
                return e.fail(errors::nullsInAlteredColumn(col, table));
        }
        const QString realName = realTableName(e, table);
        std::vector<StoredColumn> stored;
        if (!storedColumns(e, realName, &stored))
            return false;
        const auto was = std::find_if(stored.begin(), stored.end(),
                                      [&](const StoredColumn& c) { return sameName(c.name, col); });
        if (was == stored.end())
            return e.fail(errors::alteredColumnMissing(col, table));
        const QString before = was->type;
        if (!keepsDependents(before, type)) {
            QString object;
            if (!dependentOf(e, realName, was->name, &object))
                return false;
            if (!object.isEmpty())
                return e.fail(errors::columnHasDependents(object, was->name, QStringLiteral("ALTER")));
        }
        Savepoint sp(e);
        bool found = false;
        const bool ok = editColumn(
            e, table, col, &found,
            [&](QString& sql, const Toks& tk, Range it) {
                // keep the column's DEFAULT / PRIMARY KEY / UNIQUE / REFERENCES / CHECK constraints
                QString keep;
                const auto kept = [](const Token& w) {
                    return w.is("DEFAULT") || w.is("PRIMARY") || w.is("UNIQUE") || w.is("REFERENCES") ||
                           w.is("CHECK");
                };
                for (size_t j = it.first + 1; j < it.second; ++j) {
                    if (kept(tk[j]) || (tk[j].is("CONSTRAINT") && j + 2 < it.second && kept(tk[j + 2]))) {
                        keep = sql.mid(tk[j].pos, tk[it.second - 1].end - tk[j].pos);
                        break;
                    }
                }
                const QString repl = def + (keep.isEmpty() ? QString() : QLatin1Char(' ') + keep);
                sql.replace(tk[it.first].pos, tk[it.second - 1].end - tk[it.first].pos, repl);
                return true;
            },
            [&](std::vector<StoredColumn>& columns) {
                for (StoredColumn& c : columns) {
                    if (sameName(c.name, col)) {
                        c.name = col;
                        c.type = type; // a generated column stays one
                        break;
                    }
                }
                return true;
            });
        if (!ok)
            return sp.end(false);
        if (!found)
            return sp.end(e.fail(errors::alteredColumnMissing(col, table)));
        if (sameDeclaredType(before, type))
            return sp.end(true);
        // The rows still hold the values as the old type stored them: each is converted, and a text longer
        // than the new length is refused, not cut.
        const QString converted = convertedValue(was->name, before, type);
        int length = 0, scale = -1;
        const QString base = functions::baseType(type, &length, &scale);
        if (length > 0 && (functions::isCharType(base) || isBinaryType(type))) {
            QString whole = convertedValue(was->name, before, base + QLatin1String("(max)"));
            if (whole.isEmpty())
                whole = quoteIdent(was->name);
            QVariant longer;
            if (!e.value(QStringLiteral("SELECT 1 FROM %1 WHERE length(%2) > %3 LIMIT 1")
                             .arg(quoteIdent(realName), whole)
                             .arg(length),
                         {}, &longer))
                return sp.end(false);
            if (longer.isValid())
                return sp.end(e.fail(errors::dataTruncated()));
        }
        if (converted.isEmpty())
            return sp.end(true);
        return sp.end(
            updateExistingRows(e, realName, quoteIdent(was->name) + QLatin1String(" = ") + converted));
    }));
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
    if (close == npos) {
        out.push_back(failStep(errors::syntaxNear(cname)));
        return;
    }
    if (const size_t extra = afterStorageClauses(t, close + 1, item.second); extra < item.second) {
        out.push_back(failStep(errors::syntaxNear(t[extra].text)));
        return;
    }
    const bool primary = t[j].is("PRIMARY");
    const QString idx =
        cname.isEmpty()
            ? QStringLiteral("%1__%2__%3").arg(QLatin1String(primary ? "PK" : "UQ"), table).arg(open)
            : cname;
    const QString sql = QLatin1String("CREATE UNIQUE INDEX ") + quoteIdent(idx) + QLatin1String(" ON ") +
                        tableSql + QLatin1Char(' ') + sqlText(t, open, close + 1) + QLatin1Char(' ') +
                        QLatin1String(primary ? kPrimaryKeyMark : kUniqueKeyMark);
    QStringList keyColumns;
    if (primary)
        for (const auto& key : splitCommas(t, open + 1, close))
            keyColumns << t[key.first].text;
    out.push_back(nativeStep([sql, idx, table, primary, keyColumns](Engine& e) {
        QString type;
        if (objectExists(e, idx, &type))
            return e.fail(errors::objectAlreadyExists(idx));
        if (primary) {
            QVariant id;
            if (!e.value(QStringLiteral(
                             "SELECT id FROM tsql_constraint_list WHERE parent_obj = (SELECT rowid FROM "
                             "main.sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE) AND "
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
                                        "COLLATE NOCASE"),
                         {table, key}, &notNull))
                return false;
            if (notNull.isValid() && notNull.toInt() == 0)
                return e.fail(errors::nullableKeyColumn(table));
        }
        return e.exec(sql);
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
    // A literal default of a date column is kept as the column stores it, as CREATE TABLE keeps it.
    size_t lit = j + 1;
    while (lit < forAt && t[lit].isOp("("))
        ++lit;
    const bool minus = lit + 1 < forAt && t[lit].isOp("-") && t[lit + 1].kind == Token::Number;
    const std::optional<Token> literal =
        (minus ? lit + 1 : lit) < forAt ? std::optional<Token>(t[minus ? lit + 1 : lit]) : std::nullopt;
    out.push_back(nativeStep([table, col, constraint, value, literal, minus, cname](Engine& e) {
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
                const double days = (minus ? -1 : 1) * literal->text.toDouble(&number);
                if (literal->kind == Token::Number
                        ? number && numberAsDate(days, c.type, &stored)
                        : literal->kind == Token::String &&
                              storedDate(literal->text, c.type, e.options().dateOrder, &stored,
                                         e.options().language))
                    clause = constraint + QLatin1String("DEFAULT (") + quoteLiteral(stored) + QLatin1Char(')');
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
    out.push_back(nativeStep([table, named, kept, check, isCheck, cname, order = dateOrder](Engine& e) {
        if (!cname.isEmpty() && constraintNameTaken(e, cname))
            return e.fail(errors::objectAlreadyExists(cname));
        Toks typed = kept;
        if (isCheck) {
            std::vector<StoredColumn> columns;
            if (!storedColumns(e, realTableName(e, table), &columns))
                return false;
            typedChecks(
                typed, 0, typed.size(),
                [&](const QString& name) {
                    for (const StoredColumn& c : columns)
                        if (sameName(c.name, name))
                            return c.type;
                    return QString();
                },
                order);
        }
        // added WITH NOCHECK: the rows there were not checked
        const QString typedClause = named + clauseInState(sqlText(typed), false, !check);
        const QString checkExpr = isCheck ? sqlText(typed, 1) : QString();
        if (isCheck && check) {
            QVariant bad;
            if (!e.value(
                    QStringLiteral("SELECT 1 FROM %1 WHERE NOT %2 LIMIT 1").arg(quoteIdent(table), checkExpr),
                    {}, &bad))
                return false;
            if (bad.isValid())
                return e.fail(errors::checkConflict());
        }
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
}

bool addIdentityColumnTo(Engine& e, const QString& table, const QString& realName, QString sql,
                         const LexResult& lr, const std::vector<Range>& items, size_t last,
                         const ColumnDef& c, const QString& keyIndex);

// An added identity column becomes the table's row number, so the rows there are numbered from its seed.
bool addIdentityColumn(Engine& e, const QString& table, const ColumnDef& c)
{
    const QString realName = realTableName(e, table);
    if (!e.identityColumn(realName).isEmpty())
        return e.fail(errors::multipleIdentities(realName));
    QString sql;
    if (!storedTableSql(e, realName, &sql))
        return false;
    const LexResult lr = tokenize(sql);
    const auto items = columnDefinitions(lr.tokens);
    if (!items || items->empty() || !tokensAsSqlite(sql, lr))
        return e.fail(errors::tableDefinitionFixed(table));
    size_t last = 0;
    for (size_t i = 0; i < items->size(); ++i)
        if (!startsTableConstraint(lr.tokens[(*items)[i].first]))
            last = i;
    // A primary key the table has becomes its own unique index under its name, as an added key is.
    QString keyIndex;
    for (const StoredConstraint& k : tableConstraints(realName, sql)) {
        if (k.xtype != QLatin1String("PK"))
            continue;
        QStringList keyColumns;
        if (k.columnId > 0) {
            keyColumns << quoteIdent(k.column);
        } else {
            const Toks clause = tokenize(sql.mid(k.from, k.to - k.from)).tokens;
            size_t open = 0;
            while (open < clause.size() && !clause[open].isOp("("))
                ++open;
            const size_t close = open < clause.size() ? matchParen(clause, open) : npos;
            if (close == npos)
                return e.fail(errors::tableDefinitionFixed(table));
            for (const Range& r : splitCommas(clause, open + 1, close))
                keyColumns << sqlText(clause, r.first, r.second);
        }
        keyIndex = QLatin1String("CREATE UNIQUE INDEX ") + quoteIdent(k.name) + QLatin1String(" ON ") +
                   quoteIdent(realName) + QLatin1String(" (") + keyColumns.join(QLatin1String(", ")) +
                   QLatin1String(") ") + QLatin1String(kPrimaryKeyMark);
        // the columns stay NOT NULL; a table clause goes with the comma before it
        const qsizetype comma = k.columnId > 0 ? -1 : sql.lastIndexOf(QLatin1Char(','), k.from);
        const qsizetype from = comma >= 0 ? comma : k.from;
        sql.replace(from, k.to - from, k.columnId > 0 ? QStringLiteral("NOT NULL") : QString());
        break;
    }
    if (!keyIndex.isEmpty()) {
        const LexResult again = tokenize(sql);
        const auto kept = columnDefinitions(again.tokens);
        if (!kept)
            return e.fail(errors::tableDefinitionFixed(table));
        for (size_t i = 0; i < kept->size(); ++i)
            if (!startsTableConstraint(again.tokens[(*kept)[i].first]))
                last = i;
        return addIdentityColumnTo(e, table, realName, sql, again, *kept, last, c, keyIndex);
    }
    return addIdentityColumnTo(e, table, realName, sql, lr, *items, last, c, keyIndex);
}

bool addIdentityColumnTo(Engine& e, const QString& table, const QString& realName, QString sql,
                         const LexResult& lr, const std::vector<Range>& items, size_t last,
                         const ColumnDef& c, const QString& keyIndex)
{
    QString def = c.sql;
    const qsizetype typeAt = def.indexOf(c.type, c.name.size());
    if (c.type.isEmpty() || typeAt < 0)
        return e.fail(errors::tableDefinitionFixed(table));
    def.replace(typeAt, c.type.size(),
                QLatin1String("INTEGER PRIMARY KEY AUTOINCREMENT ") + QLatin1String(kRowNumberMark));
    if (c.nullable)
        def += QLatin1String(" NOT NULL");
    def += c.identityMark;
    sql.insert(lr.tokens[items[last].second - 1].end, QLatin1String(", ") + def);
    qint64 seed = 1;
    qint64 increment = 1;
    readIdentityMark(c.identityMark, &seed, &increment);
    Savepoint sp(e);
    bool ok = rebuildTable(e, realName, sql, {{c.name, QStringLiteral("INTEGER"), 0}}) &&
              (keyIndex.isEmpty() || e.exec(keyIndex));
    if (ok && (seed != 1 || increment != 1)) {
        // the copy numbered them 1, 2, ...; negated first so that no number is taken twice on the way
        const QString id = quoteIdent(c.name);
        ok = updateExistingRows(e, realName, QStringLiteral("%1 = -%1").arg(id)) &&
             updateExistingRows(
                 e, realName, QStringLiteral("%1 = %2 + (-%1 - 1) * %3").arg(id).arg(seed).arg(increment)) &&
             e.exec(
                 QStringLiteral("UPDATE main.sqlite_sequence SET seq = IFNULL((SELECT MAX(%1) FROM main.%2), "
                                "%3) WHERE name = %4")
                     .arg(id, quoteIdent(realName))
                     .arg(seed - increment)
                     .arg(quoteLiteral(realName)));
    }
    return sp.end(ok);
}

// One added column, as SQLite's ADD COLUMN adds it.
bool addOneColumn(Engine& e, const QString& prefix, const QString& table, const ColumnDef& c)
{
    if (c.identity && !c.inlinePk)
        return addIdentityColumn(e, table, c);
    if (!c.nullable && !c.hasDefault) {
        QVariant any;
        if (e.value(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(quoteIdent(table)), {}, &any) &&
            any.isValid())
            return e.fail(errors::addedColumnNeedsNullOrDefault());
    }
    if (!c.computedDefault.isEmpty()) {
        // SQLite adds no column whose default is computed: the column comes bare, the rows there get the
        // value where SQL Server gives it to them (NOT NULL, WITH VALUES), and then the definition is written
        // whole.
        Savepoint sp(e);
        bool found = false;
        const bool ok =
            e.exec(prefix + quoteIdent(c.name) + QLatin1Char(' ') + c.type) &&
            ((c.nullable && !c.withValues) || updateExistingRows(e, table,
                                                                 quoteIdent(c.name) + QLatin1String(" = (") +
                                                                     c.computedDefault + QLatin1Char(')'))) &&
            editColumn(e, table, c.name, &found, [&](QString& sql, const Toks& tk, Range it) {
                sql.replace(tk[it.first].pos, tk[it.second - 1].end - tk[it.first].pos, c.sql);
                return true;
            });
        return sp.end(ok && found);
    }
    const QString sql = prefix + c.sql;
    if (!(c.nullable && c.hasDefault) || c.withValues)
        return e.exec(sql);
    // SQL Server leaves the existing rows NULL; SQLite would show them the default.
    Savepoint sp(e);
    return sp.end(e.exec(sql) && updateExistingRows(e, table, quoteIdent(c.name) + QLatin1String(" = NULL")));
}

// ADD column definition
void addColumn(const ColumnDef& column, const AlterTarget& a, Program& out)
{
    const QString table = a.table;
    const QString prefix = QLatin1String("ALTER TABLE ") + a.tableSql + QLatin1String(" ADD COLUMN ");
    out.push_back(
        nativeStep([prefix, table, column](Engine& e) { return addOneColumn(e, prefix, table, column); }));
}

// Whether SQLite's ADD COLUMN would take the column as written: no key, UNIQUE, check, reference, computed
// or identity value, and a default that is one constant (non-NULL on a NOT NULL column).
bool takenAsWritten(const Toks& t, Range item, const ColumnDef& c)
{
    if (c.identity || c.inlinePk)
        return false;
    bool nullDefault = false;
    for (size_t k = item.first + 1; k < item.second; ++k) {
        const Token& w = t[k];
        for (const char* refused : {"PRIMARY", "UNIQUE", "CHECK", "REFERENCES", "FOREIGN", "AS", "GENERATED",
                                    "COLLATE", "IDENTITY"})
            if (w.is(refused))
                return false;
        if (!w.is("DEFAULT"))
            continue;
        size_t j = k + 1;
        int open = 0;
        for (; j < item.second && t[j].isOp("("); ++j)
            ++open;
        if (j + 1 < item.second && (t[j].isOp("-") || t[j].isOp("+")) && t[j + 1].kind == Token::Number)
            ++j;
        if (j >= item.second)
            return false;
        const Token& v = t[j];
        if (v.is("NULL"))
            nullDefault = true;
        else if (!(v.kind == Token::String || v.kind == Token::NString ||
                   (v.kind == Token::Number && !v.text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))))
            return false;
        for (++j; open > 0; --open, ++j)
            if (j >= item.second || !t[j].isOp(")"))
                return false;
        k = j - 1;
    }
    return c.nullable || (c.hasDefault && !nullDefault);
}

} // namespace

struct AddedColumn {
    ColumnDef def;
    bool asWritten = false;
};

struct ColumnAddition {
    QString table;
    std::vector<AddedColumn> columns;
};

namespace {

// The columns appended to the stored table texts in one edit: the schema is read again once, not once per
// column or table. False when a table text cannot take them so (the caller then adds them one by one).
bool appendColumns(Engine& e, const std::vector<const ColumnAddition*>& additions)
{
    struct Table {
        QString realName;
        std::vector<StoredColumn> appended;
        QString added;
        QStringList nulls;
    };
    std::vector<Table> tables; // in the order first named
    for (const ColumnAddition* a : additions) {
        const QString realName = realTableName(e, a->table);
        auto table = std::find_if(tables.begin(), tables.end(),
                                  [&](const Table& t) { return sameName(t.realName, realName); });
        if (table == tables.end()) {
            tables.push_back({realName, {}, {}, {}});
            table = tables.end() - 1;
        }
        for (const AddedColumn& c : a->columns) {
            table->appended.push_back({c.def.name, c.def.type, 0});
            table->added += QLatin1String(", ") + c.def.sql;
            if (c.def.nullable && c.def.hasDefault && !c.def.withValues)
                table->nulls << quoteIdent(c.def.name) + QLatin1String(" = NULL");
        }
    }
    // The rows already there read an appended column as its default, as after ADD COLUMN: no row changes.
    std::vector<TableEdit> edits;
    for (const Table& t : tables) {
        const auto append = [added = t.added](QString& sql, const LexResult& lr) {
            const auto items = columnDefinitions(lr.tokens);
            if (!items || items->empty())
                return false;
            // and where a STRICT table checks the types
            for (size_t k = items->back().second; k < lr.tokens.size(); ++k)
                if (lr.tokens[k].is("STRICT"))
                    return false;
            // after the last column, before the table's own constraints, as ADD COLUMN does
            int at = -1;
            for (const Range& item : *items) {
                if (item.first >= item.second || startsTableConstraint(lr.tokens[item.first]))
                    break;
                at = lr.tokens[item.second - 1].end;
            }
            if (at < 0)
                return false;
            sql.insert(at, added);
            return true;
        };
        // SQLite's own ADD COLUMN where hidden and generated columns are kept apart, and for a name that is
        // there
        const auto columns = [appended = t.appended](std::vector<StoredColumn>& columns) {
            if (std::any_of(columns.begin(), columns.end(),
                            [](const StoredColumn& c) { return c.hidden != 0; }))
                return false;
            for (const StoredColumn& c : appended) {
                if (std::any_of(columns.begin(), columns.end(),
                                [&](const StoredColumn& s) { return sameName(s.name, c.name); }))
                    return false;
                columns.push_back(c);
            }
            return true;
        };
        edits.push_back({t.realName, append, columns});
    }
    if (!patchTables(e, edits, TableRows::AsTheyAre))
        return false;
    // SQL Server leaves the existing rows NULL in a nullable column with a default: one pass a table.
    for (const Table& t : tables)
        if (!t.nulls.isEmpty() && !updateExistingRows(e, t.realName, t.nulls.join(QLatin1String(", "))))
            return false;
    return true;
}

// ADD of several columns, all or none, as on SQL Server.
void addColumns(const std::shared_ptr<const ColumnAddition>& addition, bool oneEdit, const AlterTarget& a,
                Program& out)
{
    const QString prefix = QLatin1String("ALTER TABLE ") + a.tableSql + QLatin1String(" ADD COLUMN ");
    out.push_back(nativeStep([addition, oneEdit, prefix](Engine& e) {
        Savepoint all(e);
        if (oneEdit) {
            Savepoint edit(e);
            if (edit.end(appendColumns(e, {addition.get()})))
                return all.end(true);
        }
        bool ok = true;
        for (const AddedColumn& c : addition->columns)
            ok = ok && addOneColumn(e, prefix, addition->table, c.def);
        return all.end(ok);
    }));
}

} // namespace

// ALTER TABLE t [WITH [NO]CHECK] ADD ... | ALTER COLUMN | DROP ... | [NO]CHECK CONSTRAINT | DISABLE/ENABLE
// TRIGGER
void Translator::alterTable(const Toks& t, Ctx& ctx, Program& out)
{
    size_t k = 2;
    AlterTarget a;
    a.table = readObject(t, k, &a.tableSql);
    a.attach = ctx.attach;
    if (k < t.size() && t[k].is("WITH") && k + 1 < t.size() &&
        (t[k + 1].is("NOCHECK") || t[k + 1].is("CHECK"))) {
        a.check = t[k + 1].is("CHECK");
        k += 2;
    }
    if (k >= t.size()) {
        out.push_back(failStep(errors::syntaxNear(a.table)));
        return;
    }
    if (t[k].is("DISABLE") || t[k].is("ENABLE")) {
        triggerSwitch(t, k + 1, a.table, t[k].is("ENABLE"), out);
        return;
    }
    if (t[k].is("NOCHECK") || t[k].is("CHECK")) {
        // [NO]CHECK CONSTRAINT ALL | name [, name]
        const std::vector<Range> names = k + 1 < t.size() && t[k + 1].is("CONSTRAINT")
                                             ? splitCommas(t, k + 2, t.size())
                                             : std::vector<Range>{};
        for (const Range& r : names) {
            if (r.second != r.first + 1) {
                out.push_back(
                    failStep(errors::syntaxNear(r.first < r.second ? t[r.first + 1].text : t[k].text)));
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
        // re-enabling checks the rows only when WITH CHECK says so
        const bool withCheck = k >= 2 && t[k - 2].is("WITH") && t[k - 1].is("CHECK");
        out.push_back(nativeStep([table = a.table, named, enable = t[k].is("CHECK"), withCheck](Engine& e) {
            return switchConstraints(e, table, named, enable, withCheck);
        }));
        return;
    }
    if (t[k].is("SET") && k + 1 < t.size() && t[k + 1].isOp("(")) {
        out.push_back(Step{}); // LOCK_ESCALATION and the like: storage options the engine has no use for
        return;
    }
    if (t[k].is("DROP")) {
        dropPart(t, k + 1, a, out);
        return;
    }
    if (t[k].is("ALTER") && k + 1 < t.size() && t[k + 1].is("COLUMN")) {
        alterColumn(columnDef(t, k + 2, t.size()), a, out);
        return;
    }
    if (!t[k].is("ADD")) {
        out.push_back(sqlStep(sqlText(t), ctx.attach));
        return;
    }
    const std::vector<Range> items = splitCommas(t, k + 1, t.size());
    // ADD with nothing after it, an empty item or a constraint's name without its rule does not compile.
    for (const Range& item : items) {
        const size_t named =
            item.first < item.second && t[item.first].is("CONSTRAINT") ? item.first + 2 : item.first;
        if (named >= item.second) {
            out.push_back(failStep(errors::syntaxNear(t[std::min(item.second, t.size()) - 1].text)));
            return;
        }
    }
    if (items.empty()) {
        out.push_back(failStep(errors::syntaxNear(t.back().text)));
        return;
    }
    const auto isColumn = [&](const Range& item) {
        const Token& f = t[item.first];
        return item.first < item.second && !startsTableConstraint(f) && !f.is("DEFAULT");
    };
    if (!items.empty() && std::all_of(items.begin(), items.end(), isColumn)) {
        auto addition = std::make_shared<ColumnAddition>();
        addition->table = a.table;
        for (const Range& item : items) {
            AddedColumn c{columnDef(t, item.first, item.second)};
            c.asWritten = takenAsWritten(t, item, c.def);
            addition->columns.push_back(std::move(c));
        }
        const bool oneEdit =
            a.attach.isEmpty() && std::all_of(addition->columns.begin(), addition->columns.end(),
                                              [](const AddedColumn& c) { return c.asWritten; });
        if (addition->columns.size() > 1)
            addColumns(addition, oneEdit, a, out);
        else
            addColumn(addition->columns.front().def, a, out);
        if (oneEdit)
            out.back().addition = addition;
        return;
    }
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
            addCheckOrForeignKey(t, j, item, cname, a, dateOrder, out);
        else
            addColumn(columnDef(t, j, item.second), a, out);
    }
}

void joinColumnAdditions(Program& program)
{
    if (program.size() < 2 ||
        !std::all_of(program.begin(), program.end(), [](const Step& s) { return s.addition != nullptr; }))
        return;
    std::vector<std::shared_ptr<const ColumnAddition>> additions;
    for (const Step& s : program)
        additions.push_back(s.addition);
    Program alone;
    alone.swap(program);
    // When one edit cannot take them all, the statements run one by one as written, as on SQL Server: those
    // before a failing one stay.
    program.push_back(nativeStep([additions, alone = std::move(alone)](Engine& e) {
        std::vector<const ColumnAddition*> all;
        for (const auto& a : additions)
            all.push_back(a.get());
        Savepoint edit(e);
        if (edit.end(appendColumns(e, all)))
            return true;
        return e.run(alone);
    }));
}

} // namespace dialect::detail
