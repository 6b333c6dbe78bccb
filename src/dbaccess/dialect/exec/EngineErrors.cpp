// The embedded engine's failures as SQL Server reports them: every SQLite result code and message a statement
// can meet is read here, once, into SQL Server's native number and words, so no caller (a window, a log, a
// rule reading the number) ever sees SQLite's own. 50000 stays for what the layer itself refuses: a failure
// this table does not know is reported as a statement the embedded engine could not run, without its text.

#include "dbaccess/dialect/errors/Errors.h"
#include "dbaccess/dialect/SqliteTsql.h"
#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/functions/BuiltIns.h"
#include "dbaccess/dialect/schema/Constraints.h"
#include "dbaccess/dialect/schema/NullKeys.h"
#include "dbaccess/dialect/text/Lexer.h"
#include "dbaccess/dialect/text/ObjectNames.h"
#include "dbaccess/dialect/text/Tokens.h"
#include "dbaccess/dialect/types/TypeFacts.h"

#include <QRegularExpression>
#include <QSet>

#include <functional>
#include <optional>

#include <sqlite3.h>

namespace dialect {

namespace {

using errors::error;

// A name as SQLite quotes it in a message, without its quotes and the main schema.
QString bareName(QString name)
{
    for (const QChar q : {u'"', u'[', u']', u'`'})
        name.remove(q);
    return name.startsWith(QLatin1String("main.")) ? name.mid(5) : name;
}

// The name a script wrote for a function the layer calls by a name of its own (tsql_dateadd: DATEADD).
QString writtenName(const QString& name)
{
    if (!name.startsWith(QLatin1String("tsql_"), Qt::CaseInsensitive))
        return name;
    static const std::pair<const char*, const char*> renamed[] = {
        {"replicate_column", "REPLICATE"},
        {"avgint", "AVG"},
        {"avgcolumn", "AVG"},
        {"avgtyped", "AVG"},
        {"sumtyped", "SUM"},
        {"typed_as_column", "ISNULL"},
        {"identity", "@@IDENTITY"},
        {"language", "@@LANGUAGE"},
        {"datefirst", "@@DATEFIRST"},
        {"trancount", "@@TRANCOUNT"},
        {"error", "@@ERROR"},
        {"version", "@@VERSION"},
    };
    const QString own = name.mid(5).toLower();
    for (const auto& [from, to] : renamed)
        if (own == QLatin1String(from))
            return QLatin1String(to);
    return own.toUpper();
}

// No error text names the layer's own functions.
SqlError withWrittenNames(SqlError e)
{
    if (!e.description.contains(QLatin1String("tsql_"), Qt::CaseInsensitive))
        return e;
    static const QRegularExpression own(QStringLiteral("\\btsql_\\w+"),
                                        QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype from = 0;
    for (auto it = own.globalMatch(e.description); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(e.description).mid(from, m.capturedStart() - from);
        out += writtenName(m.captured());
        from = m.capturedEnd();
    }
    out += QStringView(e.description).mid(from);
    e.description = out;
    return e;
}

// The last token of a statement, as SQL Server names the place an unfinished statement ends.
QString lastToken(const QString& statement)
{
    const LexResult lex = tokenize(statement);
    for (auto k = lex.tokens.rbegin(); k != lex.tokens.rend(); ++k)
        if (!k->isOp(";"))
            return k->kind == Token::String ? k->text : tokenSql(*k);
    return QString();
}

SqlError withState(SqlError e, const char* state)
{
    e.sqlState = QLatin1String(state);
    return e;
}

bool sameColumns(const QStringList& a, const QStringList& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i].compare(b[i], Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

// The column names of a key clause's list: "PRIMARY KEY (a, b DESC)".
QStringList clauseColumns(const QString& clause)
{
    QStringList columns;
    const LexResult lex = tokenize(clause);
    bool inList = false;
    bool expectName = false;
    for (const Token& t : lex.tokens) {
        if (!inList) {
            inList = expectName = t.isOp("(");
            continue;
        }
        if (t.isOp(")"))
            break;
        if (t.isOp(","))
            expectName = true;
        else if (expectName && t.isName()) {
            columns << t.text;
            expectName = false;
        }
    }
    return columns;
}

// The column a column's own key clause at `from` of a table text belongs to: the first word of its item.
QString clauseOwner(const QString& tableSql, int from)
{
    const LexResult lex = tokenize(tableSql);
    const std::vector<Token>& t = lex.tokens;
    size_t at = 0;
    while (at < t.size() && t[at].pos < from)
        ++at;
    int depth = 0;
    for (size_t k = at; k-- > 0;) {
        if (t[k].isOp(")")) {
            ++depth;
        } else if ((t[k].isOp("(") && depth-- == 0) || (t[k].isOp(",") && depth == 0)) {
            return k + 1 < t.size() ? t[k + 1].text : QString();
        }
    }
    return {};
}

// The key or unique index of `table` over `columns`, as SQL Server names it: its kind ("PRIMARY KEY",
// "UNIQUE KEY", or empty for an index that is no constraint) and name.
std::optional<std::pair<QString, QString>> keyOver(sqlite3* h, const QString& table,
                                                   const QStringList& columns, int extendedCode)
{
    const auto tableRows = ownRows(h,
                                   "SELECT name, sql FROM main.sqlite_master WHERE type = "
                                   "'table' AND name = ?1 COLLATE " TSQL_NAMES,
                                   {table});
    if (tableRows.empty())
        return std::nullopt;
    const QString tableName = tableRows.front().value(0).toString();
    const QString tableSql = tableRows.front().value(1).toString();
    const auto fromTableText = [&](const char* xtype) -> std::optional<std::pair<QString, QString>> {
        for (const StoredConstraint& c : tableConstraints(tableName, tableSql)) {
            if (c.xtype != QLatin1String(xtype))
                continue;
            QStringList over = clauseColumns(tableSql.mid(c.from, c.to - c.from));
            if (over.isEmpty())
                over << clauseOwner(tableSql, c.from);
            if (sameColumns(over, columns))
                return std::make_pair(
                    QString::fromLatin1(qstrcmp(xtype, "PK") == 0 ? "PRIMARY KEY" : "UNIQUE KEY"), c.name);
        }
        return std::nullopt;
    };
    for (const QVariantList& index :
         ownRows(h, "SELECT name, \"unique\", origin FROM pragma_index_list(?1)", {tableName})) {
        if (index.value(1).toInt() == 0)
            continue;
        const QString name = index.value(0).toString();
        QStringList over;
        for (const QVariantList& column :
             ownRows(h, "SELECT name FROM pragma_index_info(?1) ORDER BY seqno", {name}))
            over << column.value(0).toString();
        if (!sameColumns(over, columns))
            continue;
        const QString origin = index.value(2).toString();
        if (origin != QLatin1String("c"))
            return fromTableText(origin == QLatin1String("pk") ? "PK" : "UQ");
        const auto indexRows =
            ownRows(h, "SELECT sql FROM main.sqlite_master WHERE type = 'index' AND name = ?1", {name});
        const QString kind =
            indexConstraintType(name, indexRows.empty() ? QString() : indexRows.front().value(0).toString());
        return std::make_pair(kind == QLatin1String("PK")   ? QStringLiteral("PRIMARY KEY")
                              : kind == QLatin1String("UQ") ? QStringLiteral("UNIQUE KEY")
                                                            : QString(),
                              name);
    }
    // a key on the row's own number has no index
    if (extendedCode == SQLITE_CONSTRAINT_PRIMARYKEY || extendedCode == SQLITE_CONSTRAINT_ROWID)
        return fromTableText("PK");
    return std::nullopt;
}

// The columns an INSERT's values go to: those it lists after its table (read from `k`, left after them), else
// the table's.
QStringList insertedColumns(sqlite3* h, const QString& table, const std::vector<Token>& t, size_t& k)
{
    QStringList columns;
    if (k < t.size() && t[k].isOp("(")) {
        for (++k; k < t.size() && !t[k].isOp(")"); ++k)
            if (t[k].isName())
                columns << t[k].text;
        ++k;
    } else {
        for (const QVariantList& c : ownRows(h, "SELECT name FROM pragma_table_info(?1)", {table}))
            columns << c.value(0).toString();
    }
    return columns;
}

// The values of the VALUES row whose "(" is at `k` (left after it), each a literal's text, a bound value or
// NULL; invalid where the value is an expression.
QVariantList rowValues(const std::vector<Token>& t, size_t& k, const QVariantList& bound, int& parameter)
{
    QVariantList values;
    QVariant value;
    bool known = true;
    bool negative = false;
    int depth = 0;
    for (++k; k < t.size(); ++k) {
        const Token& x = t[k];
        if (depth == 0 && (x.isOp(",") || x.isOp(")"))) {
            values << (known ? value : QVariant());
            value = QVariant();
            known = true;
            negative = false;
            if (x.isOp(")"))
                break;
            continue;
        }
        if (x.isOp("(")) {
            ++depth;
            known = false;
        } else if (x.isOp(")"))
            --depth;
        else if (x.isOp("-") && !value.isValid())
            negative = true;
        else if (x.isOp("?"))
            value = bound.value(parameter++);
        else if (!value.isValid() && x.is("NULL"))
            value = QVariant::fromValue(nullptr); // a NULL key, which a unique key holds once
        else if (!value.isValid() && x.kind == Token::Number)
            value = negative ? QStringLiteral("-") + x.text : x.text;
        else if (!value.isValid() && (x.kind == Token::String || x.kind == Token::NString))
            value = x.text;
        else
            known = false;
    }
    ++k;
    if (k < t.size() && t[k].isOp(","))
        ++k;
    return values;
}

// The values of a row's `key` columns; none when one is not known. A column the statement does not list is
// NULL where it has no default.
std::optional<QVariantList> keyValuesOf(sqlite3* h, const QString& table, const QStringList& key,
                                        const QStringList& columns, const QVariantList& values)
{
    QVariantList keyValues;
    for (const QString& c : key) {
        const int at = int(columns.indexOf(
            QRegularExpression(QRegularExpression::anchoredPattern(QRegularExpression::escape(c)),
                               QRegularExpression::CaseInsensitiveOption)));
        if (at < 0) {
            const auto rows = ownRows(h,
                                      "SELECT dflt_value IS NULL AND pk = 0 FROM pragma_table_info(?1) "
                                      "WHERE name = ?2 COLLATE NOCASE",
                                      {table, c});
            if (!rows.empty() && rows.front().value(0).toString() == QLatin1String("1")) {
                keyValues << QVariant::fromValue(nullptr);
                continue;
            }
        }
        if (at < 0 || at >= values.size() || !values[at].isValid())
            return std::nullopt;
        keyValues << values[at];
    }
    return keyValues;
}

// Of the rows' key values, the first the table holds already, else the first that repeats an earlier row's.
QString firstDuplicate(sqlite3* h, const QString& table, const QStringList& key,
                       const std::vector<QVariantList>& tuples)
{
    QStringList conditions;
    for (int i = 0; i < key.size(); ++i)
        conditions << quoteIdent(key[i]) + QStringLiteral(" IS ?%1").arg(i + 1);
    const QString exists = QStringLiteral("SELECT 1 FROM main.%1 WHERE %2")
                               .arg(quoteIdent(table), conditions.join(QStringLiteral(" AND ")));
    const auto shown = [](const QVariantList& values) {
        QStringList texts;
        for (const QVariant& v : values)
            texts << (v.isNull() ? QStringLiteral("<NULL>") : v.toString());
        return texts.join(QStringLiteral(", "));
    };
    for (const QVariantList& tuple : tuples)
        if (tuples.size() == 1 || !ownRows(h, exists.toUtf8().constData(), tuple).empty())
            return shown(tuple);
    for (size_t i = 1; i < tuples.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (shown(tuples[i]).compare(shown(tuples[j]), Qt::CaseInsensitive) == 0)
                return shown(tuples[i]);
    return {};
}

// The key value of the row an INSERT ... VALUES could not add, as SQL Server shows it ("3", "3, abc"): the
// first row whose key the table holds already, else the first that repeats an earlier row's. Empty when the
// statement's form does not tell it (a value that is no literal, a statement of another kind).
QString duplicateValue(sqlite3* h, const QString& table, const QStringList& key, const QString& statement,
                       const QVariantList& bound)
{
    const LexResult lex = tokenize(statement);
    const std::vector<Token>& t = lex.tokens;
    size_t k = 0;
    if (t.empty() || !t[0].is("INSERT"))
        return {};
    while (k < t.size() && !t[k].is("INTO"))
        ++k;
    k += 2; // INTO name
    if (k < t.size() && t[k].isOp("."))
        k += 2;
    const QStringList columns = insertedColumns(h, table, t, k);
    if (k >= t.size() || !t[k].is("VALUES"))
        return {};
    int parameter = 0;
    std::vector<QVariantList> tuples;
    for (++k; k < t.size() && t[k].isOp("(");) {
        const QVariantList values = rowValues(t, k, bound, parameter);
        std::optional<QVariantList> keyValues = keyValuesOf(h, table, key, columns, values);
        if (!keyValues)
            return {};
        tuples.push_back(std::move(*keyValues));
    }
    if (tuples.empty())
        return {};
    return firstDuplicate(h, table, key, tuples);
}

SqlError duplicateKey(int extendedCode, const QString& message, sqlite3* h, const QString& statement,
                      const QVariantList& bound)
{
    // "UNIQUE constraint failed: T.A, T.B"
    const QString columns = message.section(QLatin1Char(':'), 1).trimmed();
    // the table's name before its column's: a schema's table holds a dot of its own (S.T.A)
    QString table = columns.section(QLatin1Char(','), 0, 0).trimmed().section(QLatin1Char('.'), 0, -2);
    QStringList names;
    for (const QString& c : columns.split(QLatin1Char(','), Qt::SkipEmptyParts))
        names << c.trimmed().section(QLatin1Char('.'), -1);
    // "UNIQUE constraint failed: index '_tsql_nk_IX'": a key that holds a NULL, under its index's companion
    static const QRegularExpression companion(QStringLiteral("^index '(.*)'$"));
    if (const QRegularExpressionMatch m = companion.match(columns); m.hasMatch() && h) {
        table.clear();
        names.clear();
        const auto rows = ownRows(h,
                                  "SELECT tbl_name, sql FROM main.sqlite_master WHERE type = 'index' "
                                  "AND name = ?1 UNION ALL SELECT tbl_name, sql FROM "
                                  "temp.sqlite_master WHERE type = 'index' AND name = ?1",
                                  {m.captured(1)});
        if (!rows.empty() && isNullKeyIndex(m.captured(1))) {
            table = rows.front().value(0).toString();
            names = nullKeyColumns(rows.front().value(1).toString());
        }
    }
    const auto key = h ? keyOver(h, table, names, extendedCode) : std::nullopt;
    const QString value = key ? duplicateValue(h, table, names, statement, bound) : QString();
    const QString tail =
        value.isNull() ? QString() : errors::duplicateKeyValue(value);
    const QString shown = errors::qualifiedTableName(table);
    if (key && key->first.isEmpty())
        return withState(
            error(2601, QStringLiteral("Cannot insert duplicate key row in object '%1' with unique "
                                       "index '%2'.")
                                .arg(shown, key->second) +
                            tail),
            "23000");
    const QString kind = key                                            ? key->first
                         : extendedCode == SQLITE_CONSTRAINT_PRIMARYKEY ? QStringLiteral("PRIMARY KEY")
                                                                        : QStringLiteral("UNIQUE KEY");
    // without the connection the constraint's name is not known
    const QString named = key ? QStringLiteral(" '%1'").arg(key->second) : QString();
    return withState(
        error(2627, QStringLiteral("Violation of %1 constraint%2. Cannot insert duplicate key in object "
                                   "'%3'.")
                            .arg(kind, named, shown) +
                        tail),
        "23000");
}

SqlError nullNotAllowed(const QString& message)
{
    // "NOT NULL constraint failed: T.A"
    const QString column = message.section(QLatin1Char(':'), 1).trimmed();
    return withState(error(errors::native::NullNotAllowed,
                           QStringLiteral("Cannot insert the value NULL into column '%1', table '%2'; column "
                                          "does not allow nulls.")
                               .arg(column.section(QLatin1Char('.'), -1),
                                    errors::qualifiedTableName(column.section(QLatin1Char('.'), 0, -2)))),
                     "23000");
}

SqlError constraintConflict(int extendedCode, const QString& message)
{
    // "CHECK constraint failed: CK_A" or "FOREIGN KEY constraint failed"
    const bool foreign = extendedCode == SQLITE_CONSTRAINT_FOREIGNKEY;
    const QString name = message.section(QLatin1Char(':'), 1).trimmed();
    QString text = QStringLiteral("The statement conflicted with the %1 constraint")
                       .arg(foreign ? QStringLiteral("FOREIGN KEY") : QStringLiteral("CHECK"));
    if (!name.isEmpty())
        text += QStringLiteral(" \"%1\"").arg(name);
    return withState(error(errors::native::ConstraintConflict, text + QLatin1Char('.')), "23000");
}

// Failures told by their result code alone.
std::optional<SqlError> byCode(int extendedCode, const QString& message, sqlite3* h, const QString& statement,
                               const QVariantList& bound)
{
    switch (extendedCode) {
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_ROWID:
        return duplicateKey(extendedCode, message, h, statement, bound);
    case SQLITE_CONSTRAINT_NOTNULL:
        return nullNotAllowed(message);
    case SQLITE_CONSTRAINT_FOREIGNKEY:
    case SQLITE_CONSTRAINT_CHECK:
        return constraintConflict(extendedCode, message);
    default:
        break;
    }
    switch (extendedCode & 0xff) {
    // Failures after which the database cannot be written any more.
    case SQLITE_FULL:
        return error(1105,
                     QStringLiteral("Could not allocate space in the database because the disk is full."));
    case SQLITE_READONLY:
        return error(3906, QStringLiteral("Failed to update database because the database is read-only."));
    case SQLITE_IOERR:
        return error(823, QStringLiteral("The operating system returned an I/O error on the database file."));
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return error(824, QStringLiteral("A logical consistency-based I/O error was detected in the database "
                                         "file."));
    case SQLITE_CANTOPEN:
        return error(errors::native::CannotOpenDatabase,
                     QStringLiteral("Cannot open database requested by the login. The login failed."));
    case SQLITE_NOMEM:
        return errors::outOfMemory();
    case SQLITE_TOOBIG:
        return error(7119, QStringLiteral("Attempting to grow LOB beyond maximum allowed size of 2147483647 "
                                          "bytes."));
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return withState(error(1222, QStringLiteral("Lock request time out period exceeded.")), "HYT00");
    case SQLITE_INTERRUPT:
        // SQL Server's attention: the client cancelled the statement.
        return withState(error(3617, QStringLiteral("Operation canceled")), "HY008");
    default:
        return std::nullopt;
    }
}

// A message of SQLite's, matched without regard to case; the captures name what SQL Server's text names.
struct MessageRule {
    using Make = std::function<SqlError(const QRegularExpressionMatch&, const QString& statement)>;
    const char* pattern;
    Make make;
};

// A rule whose error takes nothing from the message.
MessageRule::Make fixed(errors::Message<> message)
{
    return [message](const auto&, const auto&) { return message(); };
}

// A rule whose error names what the message's first capture does (as SQLite quotes it, or bare).
MessageRule::Make named(errors::Message<QString> message, bool bare = false)
{
    return [message, bare](const auto& m, const auto&) {
        return message(bare ? bareName(m.captured(1)) : m.captured(1));
    };
}

MessageRule::Make notOnEngine(const char* form)
{
    return [form](const auto&, const auto&) { return errors::notOnEmbeddedEngine(QLatin1String(form)); };
}

const std::vector<MessageRule>& messageRules()
{
    static const std::vector<MessageRule> rules = {
        {"^no such (?:table|view): (.+)$", named(errors::invalidObject, true)},
        {"^no such column: (.+)$",
         [](const auto& m, const auto&) {
             // SQLite names a quoted column as written ("USUARIO") and a qualified one with its table.
             return errors::invalidColumnName(
                 m.captured(1).remove(QLatin1Char('"')).section(QLatin1Char('.'), -1));
         }},
        {"^table .+ has no column named (.+)$", named(errors::invalidColumnName)},
        {"^duplicate column name: (.+)$",
         named({2705, u"Column names in each table must be unique. Column name '%1' is specified more than "
                      u"once."})},
        {"^index (.+) already exists$",
         named({1913, u"The operation failed because an index or statistics with name '%1' already exists."},
               true)},
        {"^(?:table|view|trigger) (.+) already exists$", named(errors::objectAlreadyExists, true)},
        {"^there is already another table or index with this name: (.+)$",
         named(errors::objectAlreadyExists)},
        {"^no such function: (.+)$",
         [](const auto& m, const QString& statement) {
             // the translator writes a call of a schema's function (dbo.f) quoted, and nothing else so
             if (statement.contains(QRegularExpression(QLatin1Char('"') +
                                                           QRegularExpression::escape(m.captured(1)) +
                                                           QLatin1String("\"\\s*\\("),
                                                       QRegularExpression::CaseInsensitiveOption)))
                 return errors::unknownFunction(detail::schemaOfStored(m.captured(1)),
                                                detail::nameOfStored(m.captured(1)));
             if (functions::serverFunction(m.captured(1)))
                 return errors::notOnEmbeddedEngine(m.captured(1).toUpper());
             return errors::unknownBuiltIn(m.captured(1));
         }},
        {"^wrong number of arguments to function (\\w+)\\(\\)$",
         named({174, u"The %1 function requires a different number of arguments."})},
        {"^near \"(.*)\": syntax error$", named(errors::syntaxNear)},
        {"^unrecognized token: \"(.*)\"$", named(errors::syntaxNear)},
        {"^(?:incomplete input|syntax error)$",
         [](const auto&, const QString& statement) { return errors::syntaxNear(lastToken(statement)); }},
        {"^table .+ has (\\d+) columns but (\\d+) values were supplied$",
         fixed({213, u"Column name or number of supplied values does not match table definition."})},
        {"^(\\d+) values for (\\d+) columns$",
         [](const auto& m, const auto&) {
             const QString tail = QStringLiteral(
                 " The number of values in the VALUES clause must match the number of columns specified in "
                 "the INSERT statement.");
             return m.captured(1).toInt() > m.captured(2).toInt()
                        ? error(110, QStringLiteral("There are fewer columns in the INSERT statement than "
                                                    "values specified in the VALUES clause.") +
                                         tail)
                        : error(109, QStringLiteral("There are more columns in the INSERT statement than "
                                                    "values specified in the VALUES clause.") +
                                         tail);
         }},
        {"^all VALUES must have the same number of terms$",
         fixed(
             {10709, u"The number of columns for each row in a table value constructor must be the same."})},
        {"^table (.+) has more than one primary key$", named(errors::primaryKeyExists, true)},
        {"^unknown database (.+)$", named(errors::databaseMissing, true)},
        {"^ambiguous column name: (.+)$",
         [](const auto& m, const auto&) {
             return errors::ambiguousColumn(m.captured(1).section(QLatin1Char('.'), -1));
         }},
        {"^misuse of aggregate(?: function)?:? (\\w+)\\(\\)$",
         fixed({147,
                u"An aggregate may not appear in the WHERE clause unless it is in a subquery contained in "
                u"a HAVING clause or a select list, and the column being aggregated is an outer "
                u"reference."})},
        {"^aggregate functions are not allowed in the GROUP BY clause$",
         fixed({144,
                u"Cannot use an aggregate or a subquery in an expression used for the group by list of a "
                u"GROUP BY clause."})},
        {"^misuse of window function",
         fixed({4108, u"Windowed functions can only appear in the SELECT or ORDER BY clauses."})},
        {"^SELECTs to the left and right of .* do not have the same number of result columns$",
         fixed({205, u"All queries combined using a UNION, INTERSECT or EXCEPT operator must have an equal "
                     u"number of expressions in their target lists."})},
        {"^(\\d+)\\w* ORDER BY term out of range",
         named({108, u"The ORDER BY position number %1 is out of range of the number of items in the select "
                     u"list."})},
        {"^\\d+\\w* GROUP BY term out of range",
         fixed({164, u"Each GROUP BY expression must contain at least one column that is not an outer "
                     u"reference."})},
        {"^too many SQL variables$",
         fixed({8003, u"The incoming request has too many parameters. The server supports a maximum of 2100 "
                      u"parameters. Reduce the number of parameters and resend the request."})},
        {"^(?:Expression tree is too large|parser stack overflow)", fixed(errors::nestedTooDeeply)},
        {"^too many levels of trigger recursion$", fixed(errors::nestingTooDeep)},
        {"^(?:sub-select returns \\d+ columns|row value misused)",
         fixed({116, u"Only one expression can be specified in the select list when the subquery is not "
                     u"introduced with EXISTS."})},
        {"^foreign key mismatch - \"[^\"]*\" referencing \"([^\"]*)\"$",
         named({1776, u"There are no primary or candidate keys in the referenced table '%1' that match the "
                      u"referencing column list in the foreign key."})},
        {"^cannot drop (?:PRIMARY KEY |UNIQUE )?column:? \"?([^\":]+)\"?",
         named({5074, u"The object is dependent on column '%1'."})},
        {"^Cannot add a NOT NULL column with default value NULL$",
         fixed(errors::addedColumnNeedsNullOrDefault)},
        {"^no such collation sequence: (.+)$", named(errors::invalidCollation)},
        {"^view (.+) is circularly defined$",
         named({4429, u"View or function '%1' contains a self-reference. Views or functions cannot reference "
                      u"themselves directly or indirectly."})},
        {"^cannot (?:UPDATE|INSERT into) generated column \"?([^\"]+)\"?$",
         named({271, u"The column \"%1\" cannot be modified because it is either a computed column or is the "
                     u"result of a UNION operator."})},
        {"^no tables specified$", fixed({263, u"Must specify table to select from."})},
        {"^no such index: (.+)$",
         [](const auto& m, const auto&) {
             return errors::cannotDrop(QStringLiteral("index"), m.captured(1));
         }},
        {"^no such trigger: (.+)$",
         [](const auto& m, const auto&) {
             return errors::cannotDrop(QStringLiteral("trigger"), m.captured(1));
         }},
        {"^index associated with UNIQUE or PRIMARY KEY constraint cannot be dropped$",
         fixed({3723, u"An explicit DROP INDEX is not allowed on an index used for PRIMARY KEY or UNIQUE "
                      u"constraint enforcement."})},
        {"^cannot (commit|rollback) - no transaction is active$",
         [](const auto& m, const auto&) { return errors::noTransactionToEnd(m.captured(1).toUpper()); }},
        {"^integer overflow$",
         [](const auto&, const auto&) { return errors::arithmeticOverflow(QStringLiteral("bigint")); }},
        {"^datatype mismatch$", fixed({errors::native::ValueConversion,
                                       u"Conversion failed when converting the value to data type int."})},
        // What SQL Server takes and the embedded engine cannot: the layer's own refusals.
        {"^hex literal too big", notOnEngine("A binary literal longer than 8 bytes")},
        {"^Cannot add a (?:PRIMARY KEY|UNIQUE) column$",
         notOnEngine("ALTER TABLE ADD of a PRIMARY KEY or UNIQUE column")},
        {"^Cannot add a column with non-constant default$",
         notOnEngine("ALTER TABLE ADD of a column whose default is not a constant")},
        {"^(?:object name reserved for internal use|table \\S+ may not be (?:dropped|altered|modified))",
         notOnEngine("A name beginning with sqlite_")},
    };
    return rules;
}

const std::vector<std::pair<QRegularExpression, const MessageRule*>>& compiledRules()
{
    static const std::vector<std::pair<QRegularExpression, const MessageRule*>> compiled = [] {
        std::vector<std::pair<QRegularExpression, const MessageRule*>> out;
        for (const MessageRule& r : messageRules())
            out.emplace_back(
                QRegularExpression(QLatin1String(r.pattern), QRegularExpression::CaseInsensitiveOption), &r);
        return out;
    }();
    return compiled;
}

// A change through a view, which SQLite makes through none: one over several tables is the server's own
// refusal, found as it compiles the batch (4405); one over a single table the server would make, and only the
// layer refuses.
std::optional<SqlError> viewChange(const QString& message, sqlite3* h)
{
    static const QRegularExpression refused(QStringLiteral("^cannot modify (.+) because it is a view$"));
    const QRegularExpressionMatch m = refused.match(message);
    if (!m.hasMatch())
        return std::nullopt;
    const QString view = m.captured(1);
    const std::vector<QVariantList> text =
        h ? ownRows(h, "SELECT sql FROM main.sqlite_master WHERE type = 'view' AND name = ?1", {view})
          : std::vector<QVariantList>();
    if (text.empty())
        return errors::viewNotUpdatable(view);
    using detail::findTop;
    using detail::npos;
    const detail::Toks t = tokenize(text.front().value(0).toString()).tokens;
    const size_t query = findTop(t, 0, t.size(), "AS");
    if (query == npos)
        return errors::viewNotUpdatable(view);
    const size_t from = findTop(t, query + 1, t.size(), "FROM");
    bool several = false;
    for (const ListedWord w : WordList{"UNION", "EXCEPT", "INTERSECT"})
        several = several || findTop(t, query + 1, t.size(), w) != npos;
    if (from != npos && !several) {
        size_t end = t.size();
        for (const ListedWord w : WordList{"WHERE", "GROUP", "HAVING", "ORDER", "LIMIT", "WINDOW"})
            end = std::min(end, findTop(t, from + 1, t.size(), w));
        several = detail::fromSources(t, from + 1, end).size() > 1;
    }
    return several ? errors::modificationOfSeveralTables(view) : errors::viewNotUpdatable(view);
}

} // namespace

SqlError sqliteError(sqlite3* h)
{
    return mapSqliteError(sqlite3_extended_errcode(h), QString::fromUtf8(sqlite3_errmsg(h)));
}

SqlError mapSqliteError(int extendedCode, const QString& message, const QString& statement, sqlite3* h,
                        const QVariantList& bound)
{
    SqlError e;
    // SQLite names a function it was not allowed to call in an error of its own
    if ((extendedCode & 0xff) == SQLITE_AUTH || message.startsWith(QLatin1String("not authorized")))
        if (std::optional<SqlError> refused = Engine::takeRefusal())
            return *refused;
    if (errors::fromFunctionMessage(message, &e))
        return withWrittenNames(e);
    if (auto coded = byCode(extendedCode, message, h, statement, bound))
        return withWrittenNames(*coded);
    const QString m = message.trimmed();
    if (std::optional<SqlError> view = viewChange(m, h))
        return *view;
    for (const auto& [re, rule] : compiledRules())
        if (const QRegularExpressionMatch match = re.match(m); match.hasMatch())
            return withWrittenNames(rule->make(match, statement));
    return errors::error(errors::native::NotOnEmbeddedEngine,
                         QStringLiteral("The statement cannot be run on the embedded engine."));
}

} // namespace dialect
