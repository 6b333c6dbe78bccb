// ALTER TABLE's column forms: ADD of one or several columns (an identity's rows numbered from its seed),
// several ADDs of a batch in one edit, and ALTER COLUMN (the values converted to the new type).

#include "dbaccess/dialect/catalog/Catalog.h"
#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/functions/FunctionSupport.h"
#include "dbaccess/dialect/functions/Functions.h"
#include "dbaccess/dialect/schema/Constraints.h"
#include "dbaccess/dialect/schema/GeneratedValues.h"
#include "dbaccess/dialect/translate/AlterTable.h"
#include "dbaccess/dialect/translate/Translation.h"
#include "dbaccess/dialect/types/TypeFacts.h"

#include <algorithm>

namespace dialect::detail {

bool noRowWhere(Engine& e, const QString& table, const QString& condition, const SqlError& refusal)
{
    QVariant row;
    if (!e.value(QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT 1").arg(quoteIdent(table), condition), {},
                 &row))
        return false;
    return !row.isValid() || e.fail(refusal);
}

bool editColumn(Engine& e, const QString& table, const QString& column, bool* found,
                const std::function<bool(QString& sql, const Toks& tk, Range definition)>& edit,
                const ExpectedColumns& columns)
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

bool dependentOf(Engine& e, const QString& table, const QString& column, QString* object)
{
    std::vector<QVariantList> rows;
    if (!e.query(QStringLiteral("SELECT il.name FROM pragma_index_list(?1) il, pragma_index_info(il.name) ii "
                                "WHERE ii.name = ?2 COLLATE " TSQL_NAMES
                                " AND il.name NOT LIKE '!_tsql!_%' ESCAPE "
                                "'!'"),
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
        // the constraint's own name and a foreign key's referenced columns are not this table's columns
        const LexResult lr = tokenize(sql.mid(c.from, c.to - c.from));
        const Toks& tk = lr.tokens;
        for (size_t k = 0; k < tk.size() && !tk[k].is("REFERENCES"); ++k) {
            if (tk[k].is("CONSTRAINT")) {
                ++k;
                continue;
            }
            if (tk[k].isName() && sameName(tk[k].text, column)) {
                *object = c.name;
                return true;
            }
        }
    }
    return true;
}

namespace {

// Whether a column of the declared type `before` can become `after` while an index, key or constraint
// depends on it: a type left as it was (its nullability aside), or a variable length grown.
bool keepsDependents(const QString& before, const QString& after)
{
    int lengthBefore = 0, scaleBefore = -1, lengthAfter = 0, scaleAfter = -1;
    const QString typeBefore = baseType(before, &lengthBefore, &scaleBefore);
    const QString typeAfter = baseType(after, &lengthAfter, &scaleAfter);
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
    const QString type = baseType(after, &length, &scale);
    const QString value = quoteIdent(column);
    if (isCharType(type)) {
        const int oldScale = declaredScale(before);
        const bool money = baseType(before, &length, &scale).endsWith(QLatin1String("money"));
        return QStringLiteral("tsql_convert(%1, %2, 0, %3)")
            .arg(quoteLiteral(after), value)
            .arg(money ? functions::kMoneyValue : oldScale);
    }
    if (columnForm(after).kind == ColumnForm::Free)
        return QString();
    return QStringLiteral("tsql_store(%1, %2)").arg(value, quoteLiteral(after));
}

// Whether the column `col` of `table` may take the definition (SQL Server's order of refusals: a column not
// there, NULLs in a column made NOT NULL, an index or constraint the change leaves invalid); its stored
// column into *was.
bool alterationAllowed(Engine& e, const QString& table, const QString& realName, const QString& col,
                       const QString& type, bool nullable, StoredColumn* was)
{
    std::vector<StoredColumn> stored;
    if (!storedColumns(e, realName, &stored))
        return false;
    const auto found =
        std::find_if(stored.begin(), stored.end(), [&](const StoredColumn& c) { return sameName(c.name, col); });
    if (found == stored.end() && !stored.empty())
        return e.fail(errors::alteredColumnMissing(col, table));
    if (!nullable && !noRowWhere(e, table, quoteIdent(col) + QLatin1String(" IS NULL"),
                                 errors::nullsInAlteredColumn(col, table)))
        return false;
    if (found == stored.end())
        return e.fail(errors::alteredColumnMissing(col, table));
    *was = *found;
    if (keepsDependents(was->type, type))
        return true;
    QString object;
    if (!dependentOf(e, realName, was->name, &object))
        return false;
    if (!object.isEmpty())
        return e.fail(errors::columnHasDependents(object, was->name, QStringLiteral("ALTER")));
    return true;
}

// The stored definition [it) of an identity column, which stays the row's number: only the type its mark
// keeps changes (the mark may follow the definition's last word).
void identityRetyped(QString& sql, const Toks& tk, Range it, const QString& type)
{
    const qsizetype end = tk[it.second - 1].end;
    QString column = sql.mid(tk[it.first].pos, end - tk[it.first].pos);
    qsizetype after = end;
    while (after < sql.size() && sql[after] == QLatin1Char(' '))
        ++after;
    qsizetype markEnd = end;
    if (sql.mid(after).startsWith(QLatin1String(kIdentityTypeMarkStart)))
        markEnd = sql.indexOf(QLatin1String("*/"), after) + 2;
    const qsizetype mark = column.indexOf(QLatin1String(kIdentityTypeMarkStart));
    if (mark >= 0)
        column.remove(mark, column.indexOf(QLatin1String("*/"), mark) + 2 - mark);
    sql.replace(tk[it.first].pos, markEnd - tk[it.first].pos, column.trimmed() + identityTypeMark(type));
}

// The stored definition [it) of a column replaced by `def`, keeping the column's DEFAULT / PRIMARY KEY /
// UNIQUE / REFERENCES / CHECK constraints.
void definitionReplaced(QString& sql, const Toks& tk, Range it, const QString& def)
{
    QString keep;
    const auto kept = [](const Token& w) {
        return w.is("DEFAULT") || w.is("PRIMARY") || w.is("UNIQUE") || w.is("REFERENCES") || w.is("CHECK");
    };
    for (size_t j = it.first + 1; j < it.second; ++j) {
        if (kept(tk[j]) || (tk[j].is("CONSTRAINT") && j + 2 < it.second && kept(tk[j + 2]))) {
            keep = sql.mid(tk[j].pos, tk[it.second - 1].end - tk[j].pos);
            break;
        }
    }
    const QString repl = def + (keep.isEmpty() ? QString() : QLatin1Char(' ') + keep);
    sql.replace(tk[it.first].pos, tk[it.second - 1].end - tk[it.first].pos, repl);
}

// The rows still hold the column's values as the old type `before` stored them: each is converted to
// `type`, and a text longer than the new length is refused, not cut.
bool valuesConverted(Engine& e, const QString& realName, const QString& column, const QString& before,
                     const QString& type)
{
    const QString converted = convertedValue(column, before, type);
    int length = 0, scale = -1;
    const QString base = baseType(type, &length, &scale);
    if (length > 0 && (isCharType(base) || isBinaryType(type))) {
        QString whole = convertedValue(column, before, base + QLatin1String("(max)"));
        if (whole.isEmpty())
            whole = quoteIdent(column);
        if (!noRowWhere(e, realName, QStringLiteral("length(%1) > %2").arg(whole).arg(length),
                        errors::dataTruncated()))
            return false;
    }
    if (converted.isEmpty())
        return true;
    return updateExistingRows(e, realName, quoteIdent(column) + QLatin1String(" = ") + converted);
}

// The views and the triggers SQLite runs itself that name the table, made again from their texts once one of
// its columns took another collation: their translations compare its texts in the one it had. Each keeps its
// definition as written.
bool dependentsRemade(Engine& e, const QString& realName)
{
    std::vector<QVariantList> objects;
    {
        const Engine::OwnStatements own(e);
        bool texts = false;
        if (!layerTableKept(e, "_tsql_object_texts", &texts))
            return false;
        if (!texts)
            return true;
        if (!e.query(
                QStringLiteral("SELECT t.name, t.type, t.definition FROM main._tsql_object_texts t JOIN "
                               "main.sqlite_master m ON m.type = t.type AND m.name = t.name COLLATE NOCASE "
                               "WHERE t.type IN ('view', 'trigger') ORDER BY m.rowid"),
                {}, &objects))
            return false;
    }
    for (const QVariantList& o : objects) {
        QString text = o[2].toString();
        const LexResult lr = tokenize(text);
        const Toks& t = lr.tokens;
        const bool namesTable = std::any_of(
            t.begin(), t.end(), [&](const Token& x) { return x.isName() && sameName(x.text, realName); });
        if (!namesTable || t.size() < 2 || !t[0].is("CREATE"))
            continue;
        if (!t[1].is("OR"))
            text.replace(t[0].pos, t[0].end - t[0].pos, QLatin1String("ALTER"));
        const QByteArray type = o[1].toString().toLatin1();
        if (!e.runText(text) || !recordObjectText(e, o[0].toString(), type.constData(), o[2].toString()))
            return false;
    }
    return true;
}

} // namespace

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
        const QString realName = realTableName(e, table);
        StoredColumn was;
        if (!alterationAllowed(e, table, realName, col, type, nullable, &was))
            return false;
        const QString before = was.type;
        const bool identity = sameName(e.identityColumn(realName), was.name);
        const QString collation = declaredCollation(e.handle(), realName, was.name);
        Savepoint sp(e);
        bool found = false;
        const bool ok = editColumn(
            e, table, col, &found,
            [&](QString& sql, const Toks& tk, Range it) {
                if (identity)
                    identityRetyped(sql, tk, it, type);
                else
                    definitionReplaced(sql, tk, it, def);
                return true;
            },
            [&](std::vector<StoredColumn>& columns) {
                for (StoredColumn& c : columns) {
                    if (sameName(c.name, col)) {
                        c.name = col;
                        if (!identity)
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
        // a column made nullable, or of another collation, changes what its unique keys hold equal
        if (!keepNullKeys(e, realName))
            return sp.end(false);
        // a text column that took another collation
        const QString now = declaredCollation(e.handle(), realName, was.name);
        if (!collation.isEmpty() && !now.isEmpty() && now != collation && !dependentsRemade(e, realName))
            return sp.end(false);
        if (identity || sameDeclaredType(before, type))
            return sp.end(true);
        return sp.end(valuesConverted(e, realName, was.name, before, type));
    }));
}

namespace {

// An added identity column becomes the table's row number, so the rows there are numbered from its seed.
bool addIdentityColumn(Engine& e, const QString& table, const ColumnDef& c)
{
    const QString realName = realTableName(e, table);
    if (!e.identityColumn(realName).isEmpty())
        return e.fail(errors::multipleIdentities(realName));
    QString sql;
    if (!storedTableSql(e, realName, &sql))
        return false;
    const LexResult written = tokenize(sql);
    const auto definitions = columnDefinitions(written.tokens);
    if (!definitions || definitions->empty() || !tokensAsSqlite(sql, written))
        return e.fail(errors::tableDefinitionFixed(table));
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
            const auto listed = columnDefinitions(clause);
            if (!listed)
                return e.fail(errors::tableDefinitionFixed(table));
            for (const Range& r : *listed)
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
    // the new column goes after the last column, before the table's constraints
    const LexResult lr = tokenize(sql);
    const auto items = columnDefinitions(lr.tokens);
    if (!items)
        return e.fail(errors::tableDefinitionFixed(table));
    size_t last = 0;
    for (size_t i = 0; i < items->size(); ++i)
        if (!startsTableConstraint(lr.tokens[(*items)[i].first]))
            last = i;
    QString def = c.sql;
    const qsizetype typeAt = def.indexOf(c.type, c.name.size());
    if (c.type.isEmpty() || typeAt < 0)
        return e.fail(errors::tableDefinitionFixed(table));
    def.replace(typeAt, c.type.size(),
                QLatin1String("INTEGER PRIMARY KEY AUTOINCREMENT ") + QLatin1String(kRowNumberMark));
    if (c.nullable)
        def += QLatin1String(" NOT NULL");
    def += c.identityMark;
    sql.insert(lr.tokens[(*items)[last].second - 1].end, QLatin1String(", ") + def);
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
             Engine::OwnStatements::exec(
                 e,
                 QStringLiteral("UPDATE main.sqlite_sequence SET seq = IFNULL((SELECT MAX(%1) FROM main.%2), "
                                "%3) WHERE name = %4")
                     .arg(id, quoteIdent(realName))
                     .arg(seed - increment)
                     .arg(quoteLiteral(realName)));
    }
    return sp.end(ok);
}

// An added computed column's definition with the type its expression has over the table's columns, as
// CREATE TABLE keeps it.
QString typedComputedColumn(Engine& e, const QString& table, const ColumnDef& c)
{
    std::vector<QVariantList> rows;
    if (c.computed.empty() ||
        !e.query(QStringLiteral("SELECT name, type FROM pragma_table_xinfo(?1)"), {table}, &rows))
        return c.sql;
    QHash<QString, QString> declared;
    for (const QVariantList& r : rows)
        declared.insert(r[0].toString().toLower(), r[1].toString());
    const DeclaredColumnType declaredOf = [&](const QString&, const QString& column) {
        return declared.value(column.toLower());
    };
    const QLatin1String generated(" GENERATED ALWAYS AS (");
    QString sql = c.sql;
    const qsizetype at = sql.indexOf(generated);
    if (at >= 0 && QStringView(sql).mid(at + generated.size()).startsWith(c.computedSql))
        sql.replace(at + generated.size(), c.computedSql.size(),
                    sqlText(computedExpression(c.computed, 0, c.computed.size(), declaredOf, c.persisted)));
    const QString type = c.typeQuery.empty() ? QString() : computedColumnType(c.typeQuery, declaredOf);
    return type.isEmpty() ? sql : withComputedTypeMark(sql, at, type);
}

// The rows there given an added column's default as the server gives it to them: computed as a statement
// computes it (its arithmetic checked), in the column's stored form, and none left NULL in a NOT NULL column;
// else the server's error (8134, 245, 8152, 515), before the column is declared.
bool filledWithDefault(Engine& e, const QString& table, const ColumnDef& c)
{
    const LexResult lr = tokenize(c.computedDefault);
    const QString value = sqlText(computedExpression(lr.tokens, 0, lr.tokens.size(), {}, false));
    if (!updateExistingRows(
            e, table,
            QStringLiteral("%1 = tsql_store((%2), %3)").arg(quoteIdent(c.name), value, quoteLiteral(c.type))))
        return false;
    if (c.nullable)
        return true;
    return noRowWhere(e, table, quoteIdent(c.name) + QLatin1String(" IS NULL"),
                      errors::nullsInAddedColumn(c.name, table));
}

// A column's definition without its CHECKs (*bare) and their conditions, each in its parentheses; false when
// it has none.
bool checksApart(const QString& column, QString* bare, QStringList* conditions)
{
    if (!column.contains(QLatin1String("CHECK"), Qt::CaseInsensitive))
        return false;
    const LexResult lr = tokenize(column);
    const Toks& t = lr.tokens;
    *bare = column;
    int cut = 0; // what *bare lost before the next check
    for (size_t k = 0; k + 1 < t.size(); ++k) {
        if (!t[k].is("CHECK") || !t[k + 1].isOp("("))
            continue;
        const size_t close = matchParen(t, k + 1);
        if (close == npos)
            return false;
        const size_t from = k >= 2 && t[k - 2].is("CONSTRAINT") ? k - 2 : k;
        *conditions << column.mid(t[k + 1].pos, t[close].end - t[k + 1].pos);
        bare->remove(t[from].pos - cut, t[close].end - t[from].pos);
        cut += t[close].end - t[from].pos;
        k = close;
    }
    return !conditions->isEmpty();
}

// 547 when a row there breaks one of an added column's CHECK `conditions`, read as a script's statement reads.
bool rowsKeepChecks(Engine& e, const QString& table, const QStringList& conditions)
{
    for (const QString& condition : conditions) {
        const Engine::StoredText script(e);
        if (!noRowWhere(e, table, QLatin1String("NOT ") + condition, errors::checkConflict()))
            return false;
    }
    return true;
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
        QString bare;
        QStringList conditions;
        checksApart(c.sql, &bare, &conditions);
        Savepoint sp(e);
        bool found = false;
        const bool ok = e.exec(prefix + quoteIdent(c.name) + QLatin1Char(' ') + c.type) &&
                        ((c.nullable && !c.withValues) || filledWithDefault(e, table, c)) &&
                        rowsKeepChecks(e, table, conditions) &&
                        editColumn(e, table, c.name, &found, [&](QString& sql, const Toks& tk, Range it) {
                            sql.replace(tk[it.first].pos, tk[it.second - 1].end - tk[it.first].pos, c.sql);
                            return true;
                        });
        return sp.end(ok && found);
    }
    const QString column = typedComputedColumn(e, table, c);
    // SQLite reads the rows there by a column's CHECK with a query of its own, which no statement of a
    // script's may run: such a column comes without its checks, the rows are read by them as a script's
    // statement reads, and then the definition is written whole.
    QString bare;
    QStringList conditions;
    const bool checked = checksApart(column, &bare, &conditions);
    // the column's clauses are the script's
    const auto added = [&] {
        const Engine::StoredText script(e);
        return e.exec(prefix + (checked ? bare : column));
    };
    const bool late = c.nullable && c.hasDefault && !c.withValues;
    if (!late && !checked)
        return added();
    Savepoint sp(e);
    // SQL Server leaves the existing rows NULL where the default is late; SQLite would show them the default.
    bool ok = added() && (!late || updateExistingRows(e, table, quoteIdent(c.name) + QLatin1String(" = NULL")));
    if (!checked)
        return sp.end(ok);
    ok = ok && rowsKeepChecks(e, table, conditions);
    bool found = false;
    ok = ok && editColumn(e, table, c.name, &found, [&](QString& sql, const Toks& tk, Range it) {
             sql.replace(tk[it.first].pos, tk[it.second - 1].end - tk[it.first].pos, column);
             return true;
         });
    return sp.end(ok && found);
}

} // namespace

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
    // a constant the rows there would not hold as written is given to them as a computed one is
    if (c.identity || c.inlinePk || !c.computedDefault.isEmpty())
        return false;
    bool nullDefault = false;
    for (size_t k = item.first + 1; k < item.second; ++k) {
        const Token& w = t[k];
        if (w.isOneOf({"PRIMARY", "UNIQUE", "CHECK", "REFERENCES", "FOREIGN", "AS", "GENERATED", "COLLATE",
                       "IDENTITY"}))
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

namespace {

// sameName() for a name checked against each of a table's columns: two names of ASCII alone are compared
// here; any other character goes to the full comparison, since some fold to ASCII letters.
bool sameColumnName(const QString& a, const QString& b)
{
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    const QChar* x = a.constData();
    const QChar* y = b.constData();
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t c = x[i].unicode();
        const char16_t d = y[i].unicode();
        if ((c | d) >= 0x80)
            return sameName(a, b);
        if (lower(c) != lower(d))
            return false;
    }
    const QString& longer = a.size() > b.size() ? a : b;
    for (qsizetype i = common; i < longer.size(); ++i)
        if (longer[i].unicode() >= 0x80)
            return sameName(a, b);
    return a.size() == b.size();
}

// The columns appended to the stored table texts in one edit: the schema is read again once, not once per
// column or table. False when a table text cannot take them so (the caller then adds them one by one).
bool appendColumns(Engine& e, const std::vector<const ColumnAddition*>& additions)
{
    struct Table {
        QString name; // as first written: SQLite finds it as it finds the stored name
        std::vector<StoredColumn> appended;
        std::vector<const ColumnDef*> defs;
        QString added;
        QStringList readNull; // by the rows there
    };
    // Grouped by name as written, not by a look-up of each name: the edit finds every table's stored text
    // and name once.
    std::vector<Table> tables; // in the order first named
    for (const ColumnAddition* a : additions) {
        auto table = std::find_if(tables.begin(), tables.end(),
                                  [&](const Table& t) { return sameName(t.name, a->table); });
        if (table == tables.end()) {
            tables.push_back({a->table, {}, {}, {}, {}});
            table = tables.end() - 1;
        }
        for (const AddedColumn& c : a->columns) {
            table->appended.push_back({c.def.name, c.def.type, 0});
            table->defs.push_back(&c.def);
        }
    }
    for (Table& t : tables) {
        // SQL Server leaves the rows there NULL in a nullable column with a default
        const auto late = [](const ColumnDef* c) { return c->nullable && c->hasDefault && !c->withValues; };
        QVariant row;
        const bool rows =
            std::any_of(t.defs.begin(), t.defs.end(), late) &&
            (!e.value(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(quoteIdent(t.name)), {}, &row) ||
             row.isValid());
        for (const ColumnDef* c : t.defs) {
            t.added += QLatin1String(", ") + (rows && late(c) ? lateDefault(c->sql) : c->sql);
            if (rows && late(c))
                t.readNull << c->name;
        }
    }
    // The rows already there read an appended column as its default, as after ADD COLUMN (a late default
    // reads as NULL): no row changes.
    std::vector<TableEdit> edits;
    for (const Table& t : tables) {
        // SQLite's own ADD COLUMN where hidden and generated columns are kept apart, and for a name that is
        // there
        const auto columns = [appended = t.appended](std::vector<StoredColumn>& columns) {
            if (std::any_of(columns.begin(), columns.end(),
                            [](const StoredColumn& c) { return c.hidden != 0; }))
                return false;
            for (const StoredColumn& c : appended) {
                if (std::any_of(columns.begin(), columns.end(),
                                [&](const StoredColumn& s) { return sameColumnName(s.name, c.name); }))
                    return false;
                columns.push_back(c);
            }
            return true;
        };
        edits.push_back({t.name, {}, columns});
        edits.back().onlyAppends = true;
        edits.back().readNull = t.readNull;
        edits.back().appended = t.added;
    }
    // each caller holds the edit in a savepoint of its own
    return patchTables(e, edits, TableRows::AsTheyAre, true);
}

} // namespace

void addColumns(const std::shared_ptr<const ColumnAddition>& addition, bool oneEdit, const AlterTarget& a,
                Program& out)
{
    const QString prefix = QLatin1String("ALTER TABLE ") + a.tableSql + QLatin1String(" ADD COLUMN ");
    out.push_back(nativeStep([addition, oneEdit, prefix](Engine& e) {
        if (oneEdit) {
            Savepoint edit(e);
            if (edit.end(appendColumns(e, {addition.get()})))
                return true;
        }
        Savepoint all(e);
        bool ok = true;
        for (const AddedColumn& c : addition->columns)
            ok = ok && addOneColumn(e, prefix, addition->table, c.def);
        return all.end(ok);
    }));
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
        return e.runHeld(alone);
    }));
}

} // namespace dialect::detail
