#include "dbaccess/dialect/catalog/Catalog.h"
#include "dbaccess/dialect/catalog/ForeignKeys.h"
#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/functions/FunctionSupport.h"
#include "dbaccess/dialect/schema/Constraints.h"
#include "dbaccess/dialect/schema/GeneratedValues.h"
#include "dbaccess/dialect/translate/Translation.h"

#include <QLocale>

#include <algorithm>
#include <tuple>

namespace dialect::detail {

void typedChecks(Toks& t, size_t from, size_t to, const std::function<QString(const QString&)>& declaredOf,
                 DateOrder order)
{
    for (size_t c = from; c + 1 < to; ++c) {
        if (!t[c].is("CHECK") || !t[c + 1].isOp("("))
            continue;
        const size_t close = matchParen(t, c + 1);
        if (close == npos || close > to)
            return;
        for (size_t k = c + 2; k < close; ++k) {
            Token& w = t[k];
            // the time now, one value of the statement: SQLite runs no value that may change within one here
            if (w.text.startsWith(QLatin1String("strftime('%Y-%m-%dT%H:%M:%f','now'"))) {
                w.text = w.text.contains(QLatin1String("localtime")) ? QStringLiteral("tsql_check_now(0)")
                                                                     : QStringLiteral("tsql_check_now(1)");
                continue;
            }
            if (w.kind != Token::String && w.kind != Token::NString)
                continue;
            // a date text beside a date column: compared as the column stores dates
            const auto compares = [&](size_t at) {
                static constexpr platform::sql::OpText kCompared[] = {"=", "<", ">", "<=", ">=", "<>", "!="};
                for (const platform::sql::OpText o : kCompared)
                    if (t[at].isOp(o))
                        return true;
                return false;
            };
            QString declared;
            if (k >= c + 4 && compares(k - 1) && t[k - 2].isName())
                declared = declaredOf(t[k - 2].text);
            else if (k + 2 < close && compares(k + 1) && t[k + 2].isName())
                declared = declaredOf(t[k + 2].text);
            for (size_t b = k; declared.isEmpty() && b > c + 3 && b + 4 > k;) {
                --b;
                if (t[b].is("BETWEEN") && t[b - 1].isName())
                    declared = declaredOf(t[b - 1].text);
            }
            QString stored;
            if (!declared.isEmpty() && isDateType(declared) && storedDate(w.text, declared, order, &stored)) {
                w.kind = Token::String;
                w.text = stored;
            }
        }
        c = close;
    }
}

namespace {

// Where the expression of a computed column item [from, to), `name AS expression`, ends: at its PERSISTED or
// its first constraint.
size_t computedEnd(const Toks& t, size_t from, size_t to)
{
    size_t end = from + 2;
    for (int depth = 0, cases = 0; end < to; ++end) {
        const Token& x = t[end];
        if (x.isOp("("))
            ++depth;
        else if (x.isOp(")"))
            --depth;
        else if (x.is("CASE"))
            ++cases;
        else if (x.is("END"))
            --cases;
        else if (end > from + 2 && depth == 0 && cases == 0 &&
                 x.isOneOf({"PERSISTED", "CONSTRAINT", "PRIMARY", "UNIQUE", "NOT", "NULL", "CHECK",
                            "REFERENCES", "FOREIGN"}))
            break;
    }
    return end;
}

// `name AS expression [PERSISTED] [constraints]`: SQLite's generated column, computed when it is read (or
// when its row is written, PERSISTED); the expression may call the database's scalar functions.
ColumnDef computedColumn(const Toks& t, size_t from, size_t to, ColumnDef c,
                         const DeclaredColumnType& declared)
{
    const size_t end = computedEnd(t, from, to);
    const bool persisted = end < to && t[end].is("PERSISTED");
    const Toks expression = computedExpression(t, from + 2, end, declared, persisted);
    c.persisted = persisted;
    c.computed = Toks(t.begin() + qsizetype(from + 2), t.begin() + qsizetype(end));
    c.computedSql = sqlText(expression);
    c.sql = tokenSql(t[from]) + QLatin1String(" GENERATED ALWAYS AS (") + sqlText(expression) +
            QLatin1String(persisted ? ") STORED" : ") VIRTUAL");
    size_t first = from + 2;
    size_t last = end;
    while (last - first > 2 && t[first].isOp("(") && matchParen(t, first) == last - 1) {
        ++first;
        --last;
    }
    if (last - first > 2 && isSchemaFunction(t[first]) && t[first + 1].isOp("(") &&
        matchParen(t, first + 1) == last - 1) {
        c.typedBy = t[first].text.toLower();
        c.typeAt = tokenSql(t[from]).size();
    }
    if (end + (persisted ? 1 : 0) < to)
        c.sql += QLatin1Char(' ') + sqlText(t, end + (persisted ? 1 : 0), to);
    c.nullable = !(end < to && findTop(t, end, to, "NOT") != npos);
    return c;
}

// The words of a column definition after its type, written for SQLite: what they say (identity, NULL, a
// default, a key, WITH VALUES, a collation of its own) noted in `c`.
QString columnWords(const Toks& t, const TypeInfo& ti, size_t to, const std::optional<TypedDefault>& typed,
                    ColumnDef& c, bool* collate)
{
    QString rest;
    for (size_t k = ti.end; k < to; ++k) {
        if (typed && k == typed->from) {
            rest += QLatin1Char(' ') + typed->sql;
            k = typed->end - 1;
            continue;
        }
        if (t[k].is("IDENTITY")) {
            c.identity = true;
            if (k + 1 < to && t[k + 1].isOp("(")) {
                const size_t close = matchParen(t, k + 1);
                if (close != npos)
                    k = close;
            }
            continue;
        }
        if (t[k].is("ROWGUIDCOL"))
            continue;
        if (t[k].is("NOT") && k + 2 < to && t[k + 1].is("FOR") && t[k + 2].is("REPLICATION")) {
            k += 2;
            continue;
        }
        if (t[k].is("NOT") && k + 1 < to && t[k + 1].is("NULL"))
            c.nullable = false;
        if (t[k].is("DEFAULT")) {
            c.hasDefault = true;
            // DEFAULT getdate(): SQLite takes a call only in parentheses
            if (!(typed && typed->from == k + 1) && k + 1 < to &&
                (t[k + 1].kind == Token::Word || isSchemaFunction(t[k + 1])) &&
                ((k + 2 < to && t[k + 2].isOp("(")) || t[k + 1].text.contains(QLatin1Char('(')))) {
                size_t end = k + 2;
                if (end < to && t[end].isOp("(")) {
                    const size_t close = matchParen(t, end);
                    end = close == npos || close >= to ? to : close + 1;
                }
                rest += QLatin1String(" DEFAULT (") + sqlText(t, k + 1, end) + QLatin1Char(')');
                k = end - 1;
                continue;
            }
        }
        // a column's CONSTRAINT x FOREIGN KEY REFERENCES t (id): SQLite's column form has REFERENCES alone
        if (t[k].is("FOREIGN") && k + 2 < to && t[k + 1].is("KEY") && t[k + 2].is("REFERENCES")) {
            ++k;
            continue;
        }
        if (t[k].is("WITH") && k + 1 < to && t[k + 1].is("VALUES")) {
            c.withValues = true;
            ++k;
            continue;
        }
        if (t[k].is("COLLATE")) {
            *collate = true;
            if (k + 1 < to && !defaultCollation(t[k + 1].text))
                if (const DatabaseNames* known = databaseNames())
                    known->collatedColumn = true;
        }
        if (t[k].is("PRIMARY"))
            c.inlinePk = true;
        if (t[k].is("KEY") && c.inlinePk && c.identity) {
            rest += QLatin1String(" KEY AUTOINCREMENT");
            continue;
        }
        if (t[k].is("WITH") && k + 1 < to && t[k + 1].isOp("(")) {
            const size_t close = matchParen(t, k + 1);
            if (close != npos) {
                k = close;
                continue;
            }
        }
        if (rest.isEmpty())
            rest = QStringLiteral(" ");
        appendSql(rest, t[k]);
    }
    return rest;
}

} // namespace

// One column definition of CREATE TABLE / ALTER TABLE ADD, written for SQLite.
QString Translator::columnsCollation() const
{
    if (tempColumns)
        return QLatin1String(kCollation);
    QString collation = databaseCollation();
    if (collation != QLatin1String(kCollation))
        if (const DatabaseNames* known = databaseNames())
            known->collatedColumn = true;
    return collation;
}

ColumnDef Translator::columnDef(const Toks& t, size_t from, size_t to)
{
    ColumnDef c;
    if (from >= to)
        return c;
    c.name = t[from].text;
    QString out = tokenSql(t[from]);
    if (from + 2 < to && t[from + 1].is("AS")) {
        c = computedColumn(t, from, to, c, [this](const QString&, const QString& column) {
            return definedColumns.value(column.toLower());
        });
        if (c.typedBy.isEmpty())
            c.typeQuery = computedQueries.value(c.name.toLower());
        return c;
    }
    const TypeInfo ti = readType(t, from + 1, to);
    if (ti.sql.isEmpty()) {
        c.sql = out + QLatin1Char(' ') + sqlText(t, from + 1, to);
        return c;
    }
    QString typeSql = ti.sql;
    bool collate = false;
    const std::optional<TypedDefault> typed = typedDefault(t, ti, to, dateOrder);
    QString rest = columnWords(t, ti, to, typed, c, &collate);
    if (c.identity && c.inlinePk)
        typeSql = QStringLiteral("INTEGER");
    // A row version is the database's: every row gets the next one as it is written.
    if ((ti.upperName == QLatin1String("TIMESTAMP") || ti.upperName == QLatin1String("ROWVERSION")) &&
        !c.hasDefault) {
        if (c.nullable)
            rest += QLatin1String(" NOT NULL");
        rest += QLatin1String(" DEFAULT (tsql_rowversion(1))");
        c.nullable = false;
        c.hasDefault = true;
    }
    c.type = typeSql;
    out += QLatin1Char(' ') + typeSql;
    // a uniqueidentifier orders by its byte groups, as the server orders it
    if (ti.upperName == QLatin1String("UNIQUEIDENTIFIER") && !collate)
        out += QLatin1String(" COLLATE ") + QLatin1String(kGuidCollation);
    else if (ti.text && !collate)
        out += QLatin1String(" COLLATE ") + columnsCollation();
    c.sql = out + rest;
    if (c.hasDefault)
        c.computedDefault = computedDefault(c.sql);
    if (c.hasDefault && c.computedDefault.isEmpty() && !typed && (!c.nullable || c.withValues))
        c.computedDefault = unstoredDefault(t, ti, to, dateOrder);
    if (c.identity)
        c.identityMark = identityMark(t, {from, to}) + identityTypeMark(ti.sql);
    return c;
}

size_t afterStorageClauses(const Toks& t, size_t k, size_t to)
{
    while (k < to) {
        const Token& w = t[k];
        if (w.is("WITH") && k + 1 < to && t[k + 1].isOp("(")) {
            const size_t close = matchParen(t, k + 1);
            if (close == npos || close >= to)
                return k;
            k = close + 1;
        } else if (w.is("WITH") && k + 3 < to && t[k + 1].is("FILLFACTOR") && t[k + 2].isOp("=") &&
                   t[k + 3].kind == Token::Number) {
            k += 4;
        } else if (w.isOneOf({"ON", "TEXTIMAGE_ON", "FILESTREAM_ON"}) && k + 1 < to && t[k + 1].isName()) {
            k += 2;
            if (k < to && t[k].isOp("(")) { // a partition scheme's column
                const size_t close = matchParen(t, k);
                if (close == npos || close >= to)
                    return k;
                k = close + 1;
            }
        } else {
            return k;
        }
    }
    return k;
}

namespace {

// Where a column item goes on into a table constraint written without a comma before it
// ("b int CONSTRAINT PK_k8 PRIMARY KEY (a)"): a key over a column list or a foreign key; `to` when none.
size_t tableConstraintInside(const Toks& t, size_t from, size_t to)
{
    for (size_t k = from + 1; k < to; ++k) {
        if (t[k].isOp("(")) {
            const size_t close = matchParen(t, k);
            if (close == npos || close >= to)
                return to;
            k = close;
            continue;
        }
        size_t j = k;
        if (t[j].is("CONSTRAINT") && j + 2 < to)
            j += 2;
        if (t[j].is("FOREIGN") && j + 2 < to && t[j + 1].is("KEY") && t[j + 2].isOp("("))
            return k;
        if ((t[j].is("PRIMARY") || t[j].is("UNIQUE"))) {
            size_t after = j + 1;
            if (after < to && t[after].is("KEY"))
                ++after;
            if (after < to && (t[after].is("CLUSTERED") || t[after].is("NONCLUSTERED")))
                ++after;
            if (after < to && t[after].isOp("("))
                return k;
        }
    }
    return to;
}

// A PRIMARY KEY table constraint's name (empty when unnamed) and columns; nothing for another item.
struct TableKey {
    QString name;
    QStringList columns;
};

std::optional<TableKey> tableKey(const Toks& t, Range item)
{
    size_t k = item.first;
    TableKey key;
    if (t[k].is("CONSTRAINT") && k + 1 < item.second) {
        key.name = t[k + 1].text;
        k += 2;
    }
    if (!(k + 1 < item.second && t[k].is("PRIMARY") && t[k + 1].is("KEY")))
        return std::nullopt;
    k += 2;
    if (k < item.second && (t[k].is("CLUSTERED") || t[k].is("NONCLUSTERED")))
        ++k;
    if (k >= item.second || !t[k].isOp("("))
        return std::nullopt;
    const size_t close = matchParen(t, k);
    if (close == npos || close > item.second)
        return std::nullopt;
    for (const Range& c : splitCommas(t, k + 1, close))
        key.columns << t[c.first].text;
    return key;
}

// IDENTITY(seed, increment) of a column item: its seed and increment, 1 where none is written.
std::pair<qint64, qint64> identityArguments(const Toks& t, Range item)
{
    for (size_t k = item.first; k + 2 < item.second; ++k) {
        if (!t[k].is("IDENTITY") || !t[k + 1].isOp("("))
            continue;
        qint64 n[2] = {1, 1};
        size_t j = k + 2;
        for (int a = 0; a < 2 && j < item.second; ++a) {
            const bool minus = t[j].isOp("-");
            if (minus)
                ++j;
            if (j < item.second && t[j].kind == Token::Number)
                n[a] = (minus ? -1 : 1) * t[j].text.toLongLong();
            j += 2; // past the number and the comma
        }
        return {n[0], n[1]};
    }
    return {1, 1};
}

} // namespace

// The seed and increment an identity column keeps in its table's text when either is not 1.
QString identityMark(const Toks& t, Range item)
{
    const auto [seed, increment] = identityArguments(t, item);
    if (seed == 1 && increment == 1)
        return QString();
    return QStringLiteral(" %1%2,%3*/").arg(QLatin1String(kIdentityMarkStart)).arg(seed).arg(increment);
}

namespace {

// A table constraint as SQLite takes it: WITH (...) and FILLFACTOR dropped.
QString constraintSql(const Toks& t, Range item)
{
    QString c;
    for (size_t j = item.first; j < item.second; ++j) {
        if (t[j].is("NOT") && j + 2 < item.second && t[j + 1].is("FOR") && t[j + 2].is("REPLICATION")) {
            j += 2;
            continue;
        }
        if (t[j].is("WITH") && j + 1 < item.second) {
            if (t[j + 1].isOp("(")) {
                const size_t cl = matchParen(t, j + 1);
                if (cl != npos) {
                    j = cl;
                    continue;
                }
            } else if (t[j + 1].is("FILLFACTOR")) {
                j += 3;
                continue;
            }
        }
        if (!c.isEmpty())
            c += QLatin1Char(' ');
        c += tokenSql(t[j]);
    }
    return c;
}

// A PRIMARY KEY made UNIQUE (and a column's also NOT NULL): the identity column is the table's row number.
QString keyAsUnique(QString def, bool column)
{
    static const QRegularExpression key(QStringLiteral("\\bPRIMARY\\s+KEY\\b(\\s+(NON)?CLUSTERED\\b)?"),
                                        QRegularExpression::CaseInsensitiveOption);
    return def.replace(key, column ? QStringLiteral("UNIQUE NOT NULL") : QStringLiteral("UNIQUE"));
}

} // namespace

// SQL Server's IDENTITY is the table's row number here (INTEGER PRIMARY KEY AUTOINCREMENT), which counts
// from its seed: a PRIMARY KEY on that column alone, inline or as a table constraint, is that key under its
// name; a key on other columns keeps them unique and not null.
void Translator::createTable(const Toks& t, Ctx& ctx, Program& out)
{
    size_t k = 2;
    QString nameSql;
    const bool temp = k < t.size() && t[k].kind == Token::TempName;
    tempColumns = temp;
    const QString table = readObject(t, k, &nameSql);
    if (k >= t.size() || !t[k].isOp("(")) {
        out.push_back(sqlStep(sqlText(t), ctx.attach));
        return;
    }
    const size_t close = matchParen(t, k);
    if (close == npos) {
        out.push_back(failStep(errors::syntaxNear(QStringLiteral("("))));
        return;
    }
    if (const size_t extra = afterStorageClauses(t, close + 1, t.size()); extra < t.size()) {
        out.push_back(failStep(errors::syntaxNear(t[extra].text)));
        return;
    }
    std::vector<Range> items;
    for (const Range& it : splitCommas(t, k + 1, close)) {
        const size_t inside = it.first < it.second && !startsTableConstraint(t[it.first])
                                  ? tableConstraintInside(t, it.first, it.second)
                                  : it.second;
        items.push_back({it.first, inside});
        if (inside < it.second)
            items.push_back({inside, it.second});
    }
    if (const std::optional<SqlError> stray = strayInColumns(t, items)) {
        out.push_back(failStep(*stray));
        return;
    }
    // A type of no known name is an alias type, read from the database as the statement runs.
    if (namesAliasType(t, items)) {
        out.push_back(nativeStep([t, items, translator = *this, ctx](Engine& e) mutable {
            return tableOfAliases(e, translator, t, items, ctx);
        }));
        return;
    }
    // CHECKs compare as the columns they name are typed
    Toks typed = t;
    {
        QHash<QString, QString> declared;
        for (const Range& it : items)
            if (it.first < it.second && !startsTableConstraint(t[it.first]))
                declared.insert(t[it.first].text.toLower(), readType(t, it.first + 1, it.second).sql);
        definedColumns = declared;
        if (!declared.isEmpty())
            typedChecks(
                typed, k + 1, close, [&](const QString& c) { return declared.value(c.toLower()); },
                dateOrder);
    }
    createTableTyped(typed, items, temp, table, nameSql, ctx, out);
}

QHash<QString, Toks> computedColumnQueries(const Toks& in)
{
    QHash<QString, Toks> queries;
    // CREATE TABLE name (items) or ALTER TABLE name ADD items
    size_t k = 2;
    while (k + 1 < in.size() && in[k + 1].isOp("."))
        k += 2;
    ++k;
    std::vector<Range> items;
    if (in[0].is("CREATE") && k < in.size() && in[k].isOp("(") && matchParen(in, k) != npos)
        items = splitCommas(in, k + 1, matchParen(in, k));
    else if (in[0].is("ALTER") && k < in.size() && in[k].is("ADD"))
        items = splitCommas(in, k + 1, in.size());
    for (const auto& [a, b] : items) {
        if (!(b > a + 2 && in[a].isName() && in[a + 1].is("AS")))
            continue;
        // the expression, read as a query's column
        Toks query{word("SELECT", false)};
        appendRange(query, in, a + 2, computedEnd(in, a, b));
        query.insert(query.end(), {word("FROM"), raw(QStringLiteral("tsql_computed"))});
        queries.insert(in[a].text.toLower(), std::move(query));
    }
    return queries;
}

QString computedColumnType(const Toks& query, const DeclaredColumnType& declared)
{
    return expressionTypeName(query, 1, query.size() - 2, declared);
}

QHash<QString, QString> computedColumnTypes(const Toks& in, const QHash<QString, Toks>& queries)
{
    QHash<QString, QString> types;
    if (queries.isEmpty())
        return types;
    size_t k = 2;
    while (k < in.size() && (in[k].isName() || in[k].kind == Token::TempName || in[k].isOp(".")))
        ++k;
    const size_t close = k < in.size() && in[k].isOp("(") ? matchParen(in, k) : npos;
    if (close == npos)
        return types;
    const std::vector<Range> items = splitCommas(in, k + 1, close);
    QHash<QString, QString> declared;
    for (const auto& [a, b] : items)
        if (b > a + 1 && in[a].isName() && !in[a + 1].is("AS") && !startsTableConstraint(in[a]))
            declared.insert(in[a].text.toLower(), readType(in, a + 1, b).sql);
    for (auto q = queries.cbegin(); q != queries.cend(); ++q) {
        const QString type = computedColumnType(
            q.value(), [&](const QString&, const QString& column) { return declared.value(column.toLower()); });
        if (!type.isEmpty())
            types.insert(q.key(), type);
    }
    return types;
}

namespace {

// A CREATE TABLE's items read: each column's definition (none for a table constraint), the identity column,
// the table constraint that makes it the key alone, and the columns of the table's keys.
struct TableItems {
    std::vector<std::optional<ColumnDef>> columns;
    int identity = -1;
    std::optional<size_t> identityKeyItem;
    QStringList keyColumns;
};

TableItems readTableItems(Translator& tr, const Toks& t, const std::vector<Range>& items)
{
    TableItems read;
    read.columns.resize(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].first >= items[i].second || startsTableConstraint(t[items[i].first]))
            continue;
        read.columns[i] = tr.columnDef(t, items[i].first, items[i].second);
        if (read.columns[i]->identity && read.identity < 0)
            read.identity = int(i);
    }
    for (size_t i = 0; i < items.size(); ++i) {
        if (read.columns[i] || items[i].first >= items[i].second)
            continue;
        const std::optional<TableKey> key = tableKey(t, items[i]);
        if (key)
            read.keyColumns << key->columns;
        if (key && read.identity >= 0 && key->columns.size() == 1 &&
            sameName(key->columns.front(), read.columns[read.identity]->name))
            read.identityKeyItem = i;
    }
    return read;
}

// The SQLite definition of the column of item `i`: its computed type marked, the identity column the row
// number key (named as the table constraint that makes it the key names it), another column's own key
// unique, and a key or identity column NOT NULL.
QString columnDefinition(const Toks& t, const std::vector<Range>& items, size_t i, const TableItems& read,
                         const QHash<QString, QString>& computedTypes)
{
    const ColumnDef& column = *read.columns[i];
    QString def = column.sql;
    if (const QString type = computedTypes.value(column.name.toLower()); !type.isEmpty() && column.typedBy.isEmpty())
        def = withComputedTypeMark(def, tokenSql(t[items[i].first]).size(), type);
    if (int(i) == read.identity && !column.inlinePk) {
        const TypeInfo ti = readType(t, items[i].first + 1, items[i].second);
        // marked: a key the table's text does not declare is no constraint of the catalogue
        QString key = QLatin1String("INTEGER PRIMARY KEY AUTOINCREMENT ") + QLatin1String(kRowNumberMark);
        if (read.identityKeyItem) {
            const std::optional<TableKey> named = tableKey(t, items[*read.identityKeyItem]);
            if (!named->name.isEmpty())
                key = QStringLiteral("INTEGER CONSTRAINT ") + quoteIdent(named->name) +
                      QStringLiteral(" PRIMARY KEY AUTOINCREMENT");
        }
        def.replace(def.indexOf(ti.sql), ti.sql.size(), key);
    } else if (read.identity >= 0 && int(i) != read.identity && column.inlinePk) {
        def = keyAsUnique(def, true);
    }
    // A key or identity column holds no NULL, whether its declaration says so or not.
    if (column.nullable &&
        (column.identity || column.inlinePk || read.keyColumns.contains(column.name, Qt::CaseInsensitive)))
        def += QLatin1String(" NOT NULL");
    if (int(i) == read.identity)
        def += column.identityMark;
    return def;
}

// The definitions of the table's columns and constraints, in order.
QStringList tableDefinitions(const Toks& t, const std::vector<Range>& items, const TableItems& read,
                             const QHash<QString, QString>& computedTypes)
{
    QStringList defs;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].first >= items[i].second)
            continue;
        if (read.columns[i]) {
            defs << columnDefinition(t, items, i, read, computedTypes);
            continue;
        }
        if (read.identityKeyItem == i)
            continue;
        QString c = constraintSql(t, items[i]);
        if (read.identity >= 0 && tableKey(t, items[i]))
            c = keyAsUnique(c, false);
        defs << c;
    }
    return defs;
}

// The CREATE TABLE itself: a computed column calling a function alone is of the function's RETURNS type
// (money shows as money), read as the statement runs.
Step createStep(const QString& create, const QStringList& defs, const std::vector<Range>& items,
                const TableItems& read, const QStringList& attach)
{
    std::vector<std::pair<qsizetype, const ColumnDef*>> typedBy;
    for (size_t i = 0, def = 0; i < items.size(); ++i) {
        if (items[i].first >= items[i].second || (!read.columns[i] && read.identityKeyItem == i))
            continue;
        if (read.columns[i] && !read.columns[i]->typedBy.isEmpty())
            typedBy.emplace_back(qsizetype(def), &*read.columns[i]);
        ++def;
    }
    if (typedBy.empty() || !attach.isEmpty())
        return sqlStep(create + QLatin1String(" (") + defs.join(QLatin1String(", ")) + QLatin1Char(')'), attach);
    std::vector<std::tuple<qsizetype, qsizetype, QString>> types;
    for (const auto& [def, column] : typedBy)
        types.emplace_back(def, column->typeAt, column->typedBy);
    Step s = nativeStep([create, defs, types](Engine& e) {
        QStringList typed = defs;
        for (const auto& [def, at, function] : types)
            if (ConstraintCatalogue* c = e.constraints(); c && !c->functionType(function).isEmpty())
                typed[def].insert(at, QLatin1Char(' ') + c->functionType(function));
        return e.exec(create + QLatin1String(" (") + typed.join(QLatin1String(", ")) + QLatin1Char(')'));
    });
    s.sql = create + QLatin1String(" (") + defs.join(QLatin1String(", ")) + QLatin1Char(')');
    s.syntaxCheck = s.sql.toUtf8();
    return s;
}

// What follows the CREATE: the skips of its keys that ignore duplicates; its unique keys' companions, which
// admit one NULL key; its foreign keys' triggers (SQL Server makes no table whose key references a missing
// one); an identity's seed.
void afterCreate(const Toks& t, const std::vector<Range>& items, int identity, bool temp, const QString& table,
                 const QString& nameSql, const Ctx& ctx, Program& out)
{
    std::vector<QStringList> ignoring;
    for (const Range& it : items)
        if (it.first < it.second)
            for (QStringList& key : keysIgnoringDuplicates(t, it, !startsTableConstraint(t[it.first])))
                ignoring.push_back(std::move(key));
    if (!ignoring.empty() && ctx.attach.isEmpty())
        out.push_back(nativeStep([table, ignoring](Engine& e) {
            return std::all_of(ignoring.begin(), ignoring.end(),
                               [&](const QStringList& key) { return makeDuplicateSkip(e, table, key); });
        }));
    if (ctx.attach.isEmpty() && std::any_of(t.begin(), t.end(), [](const Token& w) { return w.is("UNIQUE"); }))
        out.push_back(nativeStep([table, temp](Engine& e) { return keepNullKeys(e, table, temp); }));
    if (!temp && ctx.attach.isEmpty() &&
        std::any_of(t.begin(), t.end(), [](const Token& w) { return w.is("REFERENCES"); }))
        out.push_back(nativeStep([table](Engine& e) {
            if (makeTableForeignKeyTriggers(e, table))
                return true;
            const SqlError error = e.lastError();
            e.exec(QLatin1String("DROP TABLE main.") + quoteIdent(table));
            return e.fail(error);
        }));
    const auto [seed, increment] =
        identity >= 0 ? identityArguments(t, items[identity]) : std::pair{1LL, 1LL};
    if (seed != 1 || increment != 1) {
        // the value before the seed, as if given; a table that was there keeps its own (a database's counter
        // named: the connection's would be found first once a #table has one)
        const QString schema = temp ? QStringLiteral("temp.")
                               : nameSql.contains(QLatin1Char('.'))
                                   ? nameSql.section(QLatin1Char('.'), 0, -2) + QLatin1Char('.')
                                   : QStringLiteral("main.");
        const QString counter =
            QStringLiteral(
                "INSERT INTO %1sqlite_sequence (name, seq) SELECT %2, %3 WHERE NOT EXISTS (SELECT 1 "
                "FROM %1sqlite_sequence WHERE name = %2)")
                .arg(schema, quoteLiteral(table), QString::number(seed - increment));
        out.push_back(nativeStep([counter, attach = ctx.attach](Engine& e) {
            return (attach.isEmpty() || e.attach(attach)) && Engine::OwnStatements::exec(e, counter);
        }));
    }
}

} // namespace

void Translator::createTableTyped(const Toks& t, const std::vector<Range>& items, bool temp,
                                  const QString& table, const QString& nameSql, Ctx& ctx, Program& out)
{
    const TableItems read = readTableItems(*this, t, items);
    const QStringList defs = tableDefinitions(t, items, read, computedTypes);
    // An index holding the name in SQLite's namespace moves to its table-scoped name first.
    // a name written whole ([a.b], dbo.[a.b]) is dbo's, dots and all; a schema's reaches here made anew
    const bool ofDbo = nameSql == tokenSql(t[2]) && t[2].kind == Token::Quoted && t[2].end > t[2].pos;
    if (!temp && ctx.attach.isEmpty())
        out.push_back(nativeStep([table, ofDbo](Engine& e) { return makeWayForObject(e, table, ofDbo); }));
    const QString create = QLatin1String(temp ? "CREATE TEMP TABLE " : "CREATE TABLE ") + nameSql;
    out.push_back(createStep(create, defs, items, read, ctx.attach));
    afterCreate(t, items, read.identity, temp, table, nameSql, ctx, out);
}

} // namespace dialect::detail
