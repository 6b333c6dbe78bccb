// What of the engine a script's text may not reach, read off the tokens it writes: SQLite's and the layer's own
// tables (sqlite_*, _tsql_*, pragma_* and SQLite's row sources), read or written, the engine's functions
// (SQLite's and the layer's) called by any name but that of a built-in SQL Server has, and SQLite's spellings
// of statements (RETURNING, ALTER TABLE RENAME, CREATE VIRTUAL). A batch holding one is refused whole with SQL
// Server's answer to the same text, before any of it is translated; the connection's authorizer stops
// SQLite's functions, virtual tables and row sources again where SQLite prepares.

#include "dbaccess/dialect/catalog/Catalog.h"
#include "dbaccess/dialect/errors/Errors.h"
#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/functions/BuiltIns.h"
#include "dbaccess/dialect/functions/Functions.h"
#include "dbaccess/dialect/text/ObjectNames.h"
#include "dbaccess/dialect/translate/TokenForms.h"
#include "dbaccess/dialect/translate/Translation.h"


namespace dialect::detail {

namespace {

thread_local const DatabaseNames* knownNames = nullptr;

// Where the name at `k` begins, its database and schema included.
size_t nameStart(const Toks& t, size_t k)
{
    while (k >= 2 && t[k - 1].isOp(".") && t[k - 2].isName())
        k -= 2;
    return k;
}

// The name from `from` to `k` as written, its database and schema included.
QString writtenName(const Toks& t, size_t from, size_t k)
{
    QString name;
    for (size_t j = from; j <= k; j += 2)
        name += (j == from ? QString() : QStringLiteral(".")) + t[j].text;
    return name;
}

// SQL Server's answer to a reserved name where it stands: a name made there is taken (2714; an index's
// 1913), one dropped there is missing (3701), a table altered there is not found (4902), any other names
// no object (208).
SqlError reservedNameError(const Toks& t, size_t k)
{
    const QString& name = t[k].text;
    const size_t at = nameStart(t, k);
    const Token* before = at >= 1 ? &t[at - 1] : nullptr;
    size_t verb = at >= 2 ? at - 2 : npos;
    if (before && before->is("INDEX")) {
        while (verb != npos && verb > 0 && t[verb].isOneOf({"UNIQUE", "CLUSTERED", "NONCLUSTERED"}))
            --verb;
        if (verb != npos && t[verb].is("CREATE")) {
            size_t on = k + 1;
            if (on < t.size() && t[on].is("ON")) {
                ++on;
                return errors::indexExists(name, readObject(t, on, nullptr));
            }
            return errors::indexExists(name, QString());
        }
    }
    const bool madeOrDropped = before && (before->is("TABLE") || before->is("VIEW") ||
                                          before->is("PROCEDURE") || before->is("PROC") ||
                                          before->is("FUNCTION") || before->is("TRIGGER") ||
                                          before->is("INDEX"));
    if (madeOrDropped && verb != npos && t[verb].is("EXISTS") && verb >= 2 && t[verb - 1].is("IF"))
        verb -= 2;
    if (madeOrDropped && verb != npos &&
        (t[verb].is("CREATE") || (t[verb].is("ALTER") && verb > 0 && t[verb - 1].is("OR"))))
        return errors::objectAlreadyExists(name);
    if (madeOrDropped && verb != npos && t[verb].is("ALTER") && before->is("TABLE"))
        return errors::cannotFindObject(errors::native::TableNotFound, writtenName(t, at, k));
    if (madeOrDropped && verb != npos && t[verb].is("DROP"))
        return errors::cannotDrop(before->is("PROC") ? QStringLiteral("procedure") : before->upper.toLower(),
                                  writtenName(t, at, k));
    // SELECT ... INTO makes its table; INSERT INTO and MERGE INTO write one
    if (before && before->is("INTO") && !(at >= 2 && (t[at - 2].is("INSERT") || t[at - 2].is("MERGE"))))
        return errors::objectAlreadyExists(name);
    return errors::invalidObject(writtenName(t, at, k));
}

// Whether the name at `k`, before a "(", is a function's in a call rather than an object's (a table, an
// index's, a module's, a common table expression's) or time's with its precision.
bool inCallPlace(const Toks& t, size_t from, size_t at, size_t k)
{
    if (at == from)
        return true;
    const Token& before = t[at - 1];
    if (before.isOneOf({"FROM",       "JOIN",      "APPLY",   "TABLE",     "VIEW",    "INTO",    "INDEX",
                        "UPDATE",     "PROCEDURE", "PROC",    "FUNCTION",  "TRIGGER", "INSERT",  "REFERENCES",
                        "KEY",        "EXEC",      "EXECUTE", "WITH",      "AS",      "RETURNS", "TYPE",
                        "STATISTICS", "MERGE",     "USING",   "CONSTRAINT"}))
        return false;
    // CREATE INDEX ... ON t (columns)
    if (before.is("ON"))
        for (size_t j = at - 1; j > from && j + 8 > at; --j)
            if (t[j - 1].is("INDEX") || t[j - 1].is("STATISTICS"))
                return false;
    // time(7) declared for a column or a variable, or CONVERT's type
    if (at == k && t[k].text.compare(QLatin1String("time"), Qt::CaseInsensitive) == 0 &&
        (before.kind == Token::Variable || before.kind == Token::Quoted ||
         (before.isOp("(") && at >= from + 2 && (t[at - 2].is("CONVERT") || t[at - 2].is("TRY_CONVERT"))) ||
         (before.kind == Token::Word &&
          !before.isOneOf({"SELECT",   "WHERE", "AND", "OR",     "NOT",     "WHEN", "THEN",    "ELSE",
                           "RETURN",   "PRINT", "IF",  "WHILE",  "BY",      "CASE", "DEFAULT", "HAVING",
                           "DISTINCT", "ALL",   "IS",  "LIKE",   "BETWEEN", "SET",  "VALUES",  "ESCAPE",
                           "TOP",      "ON",    "IN",  "EXISTS", "OUTPUT"}))))
        return false;
    // the columns of a common table expression: name (a, b) AS (
    if (before.isOp(",")) {
        const size_t close = matchParen(t, k + 1);
        if (close != npos && close + 2 < t.size() && t[close + 1].is("AS") && t[close + 2].isOp("("))
            return false;
    }
    return true;
}

// Whether the name at `k` is a catalogue view's (sys.x) written where a statement changes rows: INSERT
// [INTO], UPDATE, DELETE [FROM], MERGE [INTO], TRUNCATE TABLE.
bool catalogueWritten(const Toks& t, size_t from, size_t k)
{
    if (!(t[k].text.size() == 3 && t[k].isName() && sameName(t[k].text, QStringLiteral("sys")) &&
          k + 2 < t.size() && t[k + 1].isOp(".") && t[k + 2].isName()) ||
        (k > from && t[k - 1].isOp(".")) || k == from)
        return false;
    const Token& before = t[k - 1];
    if (before.isOneOf({"UPDATE", "INSERT", "MERGE", "DELETE"}))
        return true;
    const Token* verb = k >= from + 2 ? &t[k - 2] : nullptr;
    return verb &&
           ((before.is("INTO") && verb->isOneOf({"INSERT", "MERGE"})) ||
            (before.is("FROM") && verb->is("DELETE")) || (before.is("TABLE") && verb->is("TRUNCATE")));
}

// Whether the expression at `at` is a column's default: DEFAULT, then opening parentheses alone.
bool inDefault(const Toks& t, size_t from, size_t at)
{
    size_t j = at;
    while (j > from && t[j - 1].isOp("("))
        --j;
    return j > from && t[j - 1].is("DEFAULT");
}

// Whether the ON at `on` opens a join's condition rather than naming where a table or index is kept (ON
// scheme(column) after a definition's list) or what a permission is on (GRANT ... ON t (columns)).
bool joinCondition(const Toks& t, size_t from, size_t on)
{
    if (t[from].isOneOf({"GRANT", "DENY", "REVOKE"}))
        return false;
    if (!t[from].isOneOf({"CREATE", "ALTER"}) || on == from || !t[on - 1].isOp(")"))
        return true;
    for (size_t j = from; j < on; ++j)
        if (t[j].isOneOf({"SELECT", "UPDATE", "DELETE", "MERGE"}))
            return true;
    return false;
}

// Whether a name at `at` before a "(" stands where only an expression does: after an operator, a comma or a
// word that opens an expression. A name after any other word is a type's, an option's or an object's.
bool unknownCallPlace(const Toks& t, size_t from, size_t at)
{
    if (at == from)
        return false;
    const Token& before = t[at - 1];
    if (before.kind == Token::Op)
        return !before.isOp(")") && !before.isOp(":") && !before.isOp(".");
    if (before.is("ON"))
        return joinCondition(t, from, at - 1);
    return before.isOneOf({"SELECT", "WHERE", "AND",   "OR",     "NOT",  "WHEN",    "THEN",     "ELSE",
                           "RETURN", "PRINT", "IF",    "WHILE",  "BY",   "CASE",    "HAVING",   "DISTINCT",
                           "IS",     "LIKE",  "BETWEEN", "VALUES", "TOP", "IN",     "EXISTS",   "ESCAPE"});
}

// Whether the name at `at` is an item of a FROM list (a table-valued function's place) rather than of an
// expression.
bool inFromList(const Toks& t, size_t from, size_t at)
{
    const size_t j = levelStopBack(t, from, at, [](const Token& x) {
        return x.isOneOf({"FROM", "JOIN", "APPLY", "SELECT", "WHERE", "ON", "SET", "VALUES", "HAVING", "BY",
                          "RETURN", "WHEN", "THEN", "ELSE", "CASE", "IF", "WHILE", "PRINT", "INTO"});
    });
    return j != npos && t[j].isOneOf({"FROM", "JOIN", "APPLY"});
}

// A name the translator reads as a call of a form of its own though SQL Server lists no function of the name
// (the listed words, keywords among them, are the translator's too): a table source of a document.
bool translatedCall(const Token& x)
{
    return x.text.compare(QLatin1String("OPENJSON"), Qt::CaseInsensitive) == 0;
}

// Whether the name at `at` is CONVERT's type, as generated scripts write it bracketed: CONVERT([varchar](10), x).
bool conversionsType(const Toks& t, size_t from, size_t at)
{
    return at >= from + 2 && t[at - 1].isOp("(") && (t[at - 2].is("CONVERT") || t[at - 2].is("TRY_CONVERT")) &&
           isSystemType(t[at].text.toUpper());
}

// SQL Server's answer to a script's call of the function named at `k` (its "(" follows) where the engine
// would answer it with a function of its own: one SQL Server does not have (195), or any of the engine's
// called by a name of more parts, which only the database's own functions have (4121). None when the call
// is the server's, or names no function the engine has (SQL Server's missing function is then the
// engine's own answer when the statement is prepared).
std::optional<SqlError> callRefused(const Toks& t, size_t from, size_t k)
{
    const Token& x = t[k];
    if (!x.isName())
        return std::nullopt;
    size_t at = k;
    while (at >= from + 2 && t[at - 1].isOp(".") && (t[at - 2].isName() || t[at - 2].isOp(".")))
        at -= t[at - 2].isOp(".") ? 1 : 2;
    if (at > from && t[at - 1].isOp("."))
        return std::nullopt; // a column's method, x.value(
    if (!inCallPlace(t, from, at, k))
        return std::nullopt;
    const QStringView name(x.text);
    if (at == k) {
        // a built-in SQL Server has, where the engine's function of that name is the one the layer keeps
        const functions::BuiltIn* builtIn = functions::usedBuiltIn(name);
        if (builtIn ? !builtIn->serverName
                    : functions::engineFunction(name) && !functions::serverFunction(name))
            return errors::unknownBuiltIn(x.text);
        // a name the engine has no function of, called in an expression
        if (!builtIn && !functions::serverFunction(name) && unknownCallPlace(t, from, at) &&
            !(x.kind == Token::Word && (x.wordId != 0 || isSystemType(x.upper) || translatedCall(x))) &&
            !conversionsType(t, from, at))
            if (const DatabaseNames* known = databaseNames();
                !(known && known->function && known->function(x.text)) || !inFromList(t, from, at))
                return errors::unknownBuiltIn(x.text);
        return std::nullopt;
    }
    // a column's default names a function the database has when it is made, as the server resolves it then
    if (at + 2 == k && inDefault(t, from, at))
        if (const DatabaseNames* known = databaseNames();
            known && known->function && !known->function(storedName(t[at].text, x.text)))
            return errors::unknownFunction(t[at].text, x.text);
    if (!functions::engineFunction(name) && !functions::serverFunction(name))
        return std::nullopt;
    // a function of the database is kept under its schema's name and its own (ObjectNames.h)
    const QString schema = t[k - 2].isName() ? t[k - 2].text : QStringLiteral("dbo");
    if (const DatabaseNames* known = databaseNames();
        known && known->function && known->function(storedName(schema, x.text)))
        return std::nullopt;
    // named by its first part and the rest as written: "db.dbo.f", "db..f"
    QString rest;
    for (size_t j = at + 2; j <= k; ++j)
        rest += t[j].isOp(".") ? QStringLiteral(".") : t[j].text;
    return errors::unknownFunction(t[at].text, rest);
}

} // namespace

std::optional<SqlError> engineSurfaceIn(const Toks& t, size_t from, size_t to)
{
    to = std::min(to, t.size());
    for (size_t k = from; k < to; ++k) {
        const Token& x = t[k];
        // a table hint's index and column names are no calls: WITH (FORCESEEK (ix (a)))
        if (x.is("WITH") && k + 2 < to && t[k + 1].isOp("(") && isTableHint(t[k + 2])) {
            if (const size_t close = matchParen(t, k + 1); close != npos && close < to) {
                if (std::optional<SqlError> missing = hintedIndexMissing(t, from, k, close))
                    return missing;
                k = close;
                continue;
            }
        }
        if (std::optional<SqlError> spelled = engineSpelling(t, from, to, k))
            return spelled;
        if (x.kind == Token::Variable && x.text.size() > errors::kLongestIdentifier)
            return errors::identifierTooLong(x.text);
        if (x.kind != Token::Word && x.kind != Token::Quoted)
            continue;
        if (x.text.size() > errors::kLongestIdentifier)
            return errors::identifierTooLong(x.text);
        if (catalogueWritten(t, from, k))
            return errors::error(259, QStringLiteral("Ad hoc updates to system catalogs are not allowed."));
        if (k + 1 < to && t[k + 1].isOp("("))
            if (std::optional<SqlError> refused = callRefused(t, from, k))
                return refused;
        if (reservedName(x.text))
            return reservedNameError(t, k);
        if (x.kind != Token::Word)
            continue;
        if (x.is("RETURNING") && !(k > from && t[k - 1].is("AS")))
            return errors::syntaxNear(x.text);
        if (x.is("RENAME")) {
            const size_t at = nameStart(t, k - (k > from ? 1 : 0));
            if (at >= from + 2 && t[at - 1].is("TABLE") && t[at - 2].is("ALTER"))
                return errors::syntaxNear(x.text);
        }
        if (x.is("VIRTUAL") && k > from && t[k - 1].is("CREATE"))
            return errors::unknownObjectType(x.text);
    }
    return std::nullopt;
}

std::optional<SqlError> engineSurfaceInWrittenAgain(const Toks& t)
{
    // a token the layer made has no place in any text
    const auto made = [&](size_t k) { return t[k].end == 0; };
    for (size_t k = 0; k < t.size();) {
        if (made(k)) {
            ++k;
            continue;
        }
        size_t end = k + 1;
        while (end < t.size() && !made(end))
            ++end;
        if (std::optional<SqlError> refused = engineSurfaceIn(t, k, end))
            return refused;
        k = end;
    }
    return std::nullopt;
}

std::optional<SqlError> engineSurfaceInStoredText(const Toks& t,
                                                  const std::function<bool(const QString&)>& callable)
{
    for (size_t k = 0; k < t.size(); ++k) {
        const Token& x = t[k];
        if (std::optional<SqlError> spelled = statementSpelling(t, 0, t.size(), k))
            return spelled;
        if (x.kind == Token::Word && x.is("RETURNING"))
            return errors::syntaxNear(x.text);
        if (x.kind != Token::Word && x.kind != Token::Quoted)
            continue;
        // the layer's own tables are the authorizer's to let through, to the layer's objects alone; the JSON
        // row sources are what the translation of an APPLY reads its rows from
        if (reservedName(x.text) && !x.text.startsWith(QLatin1String("_tsql_"), Qt::CaseInsensitive) &&
            x.text.compare(QLatin1String("json_each"), Qt::CaseInsensitive) != 0)
            return reservedNameError(t, k);
        if (k + 1 >= t.size() || !t[k + 1].isOp("(") || (k > 0 && t[k - 1].isOp(".")))
            continue;
        // a row a trigger's program skips, as the layer's own triggers skip one
        if (x.kind == Token::Word && x.text.compare(QLatin1String("RAISE"), Qt::CaseInsensitive) == 0 &&
            k + 3 < t.size() && t[k + 2].text.compare(QLatin1String("IGNORE"), Qt::CaseInsensitive) == 0 &&
            t[k + 3].isOp(")"))
            continue;
        size_t at = k;
        if (!inCallPlace(t, 0, at, k) || (x.kind == Token::Word && x.wordId != 0 && !callable(x.text)))
            continue;
        if (!callable(x.text) || functions::ownStatementsOnly(x.text.toLower().toStdString()))
            return errors::unknownBuiltIn(x.text);
    }
    return std::nullopt;
}

const DatabaseNames* databaseNames()
{
    return knownNames;
}

DatabaseNames databaseNamesOf(Engine& e)
{
    DatabaseNames known;
    known.function = [&e](const QString& name) { return e.userFunction(name); };
    known.tableColumn = [&e](const QString& table, const QString& column) {
        return tableDeclaresColumn(e, table, column);
    };
    known.defaultCollation = e.databaseCollation();
    known.tableIndex = [&e](const QString& table, const QString& index) { return hintableIndex(e, table, index); };
    if (e.collatedColumns())
        known.columnCollation = [&e](const QString& tables, const QString& column) {
            return declaredCollation(e.handle(), tables, column);
        };
    return known;
}

DatabaseNamesScope::DatabaseNamesScope(const DatabaseNames* known)
    : outer_(std::exchange(knownNames, known))
{
}

DatabaseNamesScope::~DatabaseNamesScope()
{
    knownNames = outer_;
}

} // namespace dialect::detail
