// SQLite's own spellings as a script may write them, read off its tokens: statement forms (INSERT OR,
// REPLACE INTO, ON CONFLICT, CREATE TEMP, CREATE TABLE ... AS SELECT, IF NOT EXISTS, ADD COLUMN, WITHOUT
// ROWID, STRICT, AUTOINCREMENT), clauses (NOT INDEXED, INDEXED BY, VALUES as a query, NULLS FIRST, a JOIN
// without its ON, which SQLite runs as a cross join), operators
// (postfix NOTNULL, ISNULL and NOT NULL, GLOB, REGEXP, MATCH, ->, ->>, ==, IN a table), type names in CAST
// and CONVERT, collation names and the tables' hidden row numbers. The translator writes some of these
// itself; none a script writes reaches SQLite: each gets SQL Server's answer to the same text.

#include "dbaccess/dialect/errors/Errors.h"
#include "dbaccess/dialect/translate/Translation.h"

#include "platform/SqlKeywords.h"

#include <array>

namespace dialect::detail {

namespace {

using platform::sql::isKeyword;
using platform::sql::Keyword;

// The words the reading below looks at: a token of any other word costs one look in this table.
const std::array<bool, platform::sql::kListedWordCount + 1>& spellingWords()
{
    static const std::array<bool, platform::sql::kListedWordCount + 1> words = [] {
        std::array<bool, platform::sql::kListedWordCount + 1> w{};
        for (const ListedWord x :
             WordList{"CONFLICT",      "OR",       "INTO",    "AS",          "TEMP",    "TEMPORARY", "NOT",
                      "INDEXED",       "VALUES",   "NOTNULL", "ISNULL",      "GLOB",    "MATCH",     "REGEXP",
                      "CAST",          "TRY_CAST", "CONVERT", "TRY_CONVERT", "COLLATE", "WITHOUT",   "STRICT",
                      "AUTOINCREMENT", "IF",       "IN",      "NULLS",       "COLUMN",  "ROWID",     "OID",
                      "_ROWID_",       "JOIN",     "DEFAULT", "RULE"})
            w[x.id] = true;
        return w;
    }();
    return words;
}

// Whether the token ends an operand (a name, constant, variable or closing parenthesis), or with `begins`
// may begin one.
bool operandAt(const Token& x, bool begins = false)
{
    if (x.kind == Token::Op)
        return begins ? x.isOp("(") || x.isOp("-") || x.isOp("+") : x.isOp(")");
    return x.kind != Token::Word || !isKeyword(x, Keyword::EndsOperand);
}

// Whether the token at k stands in a condition (WHERE, ON, HAVING, WHEN, IF, WHILE, CHECK) rather than a
// select list or a definition, read back to the word that opens its clause.
bool standsInCondition(const Toks& t, size_t from, size_t k)
{
    static const WordList kConditions{"WHERE", "ON", "HAVING", "WHEN", "AND", "OR", "IF", "WHILE", "CHECK"};
    const auto decides = [](const Token& x) {
        return x.isOp(",") || x.isOp(";") || x.isOneOf(kConditions) ||
               // the statement's first word
               isKeyword(x, Keyword(Keyword::EndsCondition | Keyword::StartsStatement |
                                    Keyword::BeginsStatement)) ||
               x.isOneOf({"SELECT", "SET", "THEN", "ELSE", "RETURN", "BY", "FROM", "JOIN", "INTO", "VALUES",
                          "AS", "BEGIN", "END", "CASE", "PRINT", "TOP", "DISTINCT"});
    };
    for (size_t j = levelStopBack(t, from, k, decides); j != npos; j = levelStopBack(t, from, j, decides)) {
        if (!t[j].isOp("("))
            return t[j].isOneOf(kConditions);
        // a parenthesized condition: what opens it says
        if (!(j > from && (t[j - 1].isOp("(") || t[j - 1].isOneOf(kConditions) || t[j - 1].is("NOT"))))
            return false;
    }
    return false;
}

// Whether the name ending at `last` is the one a CREATE TABLE makes.
bool namesTableMade(const Toks& t, size_t from, size_t last)
{
    while (last >= from + 2 && t[last - 1].isOp(".") && t[last - 2].isName())
        last -= 2;
    return last >= from + 2 && t[last - 1].is("TABLE") && t[last - 2].is("CREATE");
}

// Whether the parenthesis closing at `close` ends the column list of a CREATE TABLE.
bool closesTableDefinition(const Toks& t, size_t from, size_t close)
{
    const size_t open = matchParenBack(t, close);
    return open != npos && open >= from + 3 && t[open - 1].kind != Token::Op &&
           namesTableMade(t, from, open - 1);
}

// A collation of the server: a Windows or SQL collation names its case and accent rules or its binary order.
bool serverCollation(const QString& name)
{
    return name.compare(QLatin1String("DATABASE_DEFAULT"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("CATALOG_DEFAULT"), Qt::CaseInsensitive) == 0 ||
           name.contains(QLatin1String("_CI"), Qt::CaseInsensitive) ||
           name.contains(QLatin1String("_CS"), Qt::CaseInsensitive) ||
           name.contains(QLatin1String("_BIN"), Qt::CaseInsensitive);
}

// SQL Server's answer to the target type of a CAST or CONVERT at `type`, when it is none of its own types.
std::optional<SqlError> castTarget(const Toks& t, size_t type, size_t to)
{
    if (type >= to || !t[type].isName())
        return std::nullopt;
    if (type + 1 < to && t[type + 1].isOp(".")) {
        QString written = t[type].text;
        for (size_t j = type + 1; j + 1 < to && t[j].isOp(".") && t[j + 1].isName(); j += 2)
            written += QLatin1Char('.') + t[j + 1].text;
        return errors::notASystemType(written);
    }
    const TypeInfo ti = readType(t, type, to);
    if (ti.upperName.isEmpty() || isSystemType(ti.upperName))
        return std::nullopt;
    return errors::notASystemType(t[type].text);
}

// SQL Server's answer to a JOIN at `k` that no ON follows before its clause ends, which SQLite would run as
// a cross join (FROM a JOIN b, and FROM a NATURAL JOIN b, where NATURAL is a's alias): the parser stops where
// it wanted ON. A CROSS JOIN takes none, nor does a join hint (OPTION (HASH JOIN)).
std::optional<SqlError> joinWithoutOn(const Toks& t, size_t from, size_t to, size_t k)
{
    if ((k > from && t[k - 1].is("CROSS")) || k + 1 >= to || t[k + 1].isOp(",") || t[k + 1].isOp(")"))
        return std::nullopt;
    const size_t j = levelStop(t, k + 1, to, [](const Token& x) {
        return x.is("ON") || x.isOp(";") ||
               x.isOneOf({"WHERE",  "GROUP", "ORDER",  "HAVING", "UNION",   "EXCEPT", "INTERSECT",
                          "OPTION", "FOR",   "SELECT", "INSERT", "UPDATE",  "DELETE", "SET",
                          "IF",     "ELSE",  "END",    "BEGIN",  "DECLARE", "EXEC",   "EXECUTE",
                          "RETURN", "PRINT", "WHILE",  "CREATE", "ALTER",   "DROP",   "GO"});
    });
    if (j < to && t[j].is("ON"))
        return std::nullopt;
    if (j < to && t[j].kind == Token::Word)
        return errors::syntaxNearKeyword(t[j].text);
    if (j < to && t[j].isOp(")"))
        return errors::syntaxNear(t[j].text);
    return errors::syntaxNear(t[j - 1].text);
}

} // namespace

std::optional<SqlError> statementSpelling(const Toks& t, size_t from, size_t to, size_t k)
{
    const Token& x = t[k];
    const Token* before = k > from ? &t[k - 1] : nullptr;
    const Token* after = k + 1 < to ? &t[k + 1] : nullptr;
    if (x.is("CONFLICT")) {
        if (before && before->is("ON") && after &&
            (after->isOp("(") || after->text.compare(QLatin1String("DO"), Qt::CaseInsensitive) == 0))
            return errors::syntaxNearKeyword(before->text);
    } else if (x.is("OR")) {
        // INSERT OR REPLACE, UPDATE OR IGNORE
        if (before && (before->is("INSERT") || before->is("UPDATE")))
            return errors::syntaxNearKeyword(x.text);
    } else if (x.is("INTO")) {
        // REPLACE INTO as a statement, where no select list makes REPLACE an alias
        if (before && before->is("REPLACE") && (k - 1 == from || !operandAt(t[k - 2]) || t[k - 2].isOp(";")))
            return errors::syntaxNearKeyword(x.text);
    } else if (x.is("AS")) {
        // CREATE TABLE name AS SELECT
        if (before && before->isName() && after &&
            (after->is("SELECT") || after->isOp("(") || after->is("WITH")) && namesTableMade(t, from, k - 1))
            return errors::syntaxNearKeyword(x.text);
    } else if (x.is("TEMP") || x.is("TEMPORARY")) {
        if (before && before->is("CREATE"))
            return errors::unknownObjectType(x.text);
    } else if (x.is("VALUES")) {
        // a query of values alone: a statement of its own, or a set operator's side
        if (!before || before->isOp(";") || before->isOneOf({"UNION", "EXCEPT", "INTERSECT"}) ||
            (before->is("ALL") && k >= from + 2 && t[k - 2].is("UNION")))
            return errors::syntaxNearKeyword(x.text);
    } else if (x.is("IF")) {
        // CREATE TABLE IF NOT EXISTS, and of an index, view or trigger
        if (before && before->isOneOf({"TABLE", "INDEX", "VIEW", "TRIGGER"}) && after && after->is("NOT") &&
            k + 2 < to && t[k + 2].is("EXISTS"))
            return errors::syntaxNearKeyword(x.text);
    } else if (x.is("COLUMN")) {
        // ALTER TABLE ... ADD COLUMN
        if (before && before->is("ADD"))
            return errors::syntaxNearKeyword(x.text);
    }
    return std::nullopt;
}

namespace {

// SQLite's own operators and tests: NOT NULL, NOTNULL and ISNULL after an operand, GLOB, MATCH and REGEXP, IN a
// table, NULLS FIRST or LAST; a type or collation the server does not know (CAST's and CONVERT's target,
// COLLATE's name); a table's forms: INDEXED BY, WITHOUT ROWID, STRICT, AUTOINCREMENT.
std::optional<SqlError> ownSpelling(const Toks& t, size_t from, size_t to, size_t k)
{
    const Token& x = t[k];
    const Token* before = k > from ? &t[k - 1] : nullptr;
    const Token* after = k + 1 < to ? &t[k + 1] : nullptr;
    if (x.is("NOT")) {
        if (after && after->is("INDEXED"))
            return errors::syntaxNearKeyword(x.text);
        // a NOT NULL after an operand in a condition: SQLite's postfix test
        if (after && after->is("NULL") && before && operandAt(*before) && standsInCondition(t, from, k))
            return errors::syntaxNear(after->text);
    } else if (x.is("NOTNULL") || (x.is("ISNULL") && !(after && after->isOp("(")))) {
        // postfix tests; in a select list the word is the column's alias
        if (before && operandAt(*before) && standsInCondition(t, from, k))
            return errors::syntaxNear(x.text);
    } else if (x.isOneOf({"GLOB", "MATCH", "REGEXP"})) {
        if (before && operandAt(*before) &&
            ((after && operandAt(*after, /*begins=*/true)) || standsInCondition(t, from, k)))
            return errors::syntaxNear(x.text);
    } else if (x.is("IN")) {
        // IN a table, without its parentheses
        if (after && after->isName() &&
            !(after->kind == Token::Word && isKeyword(*after, Keyword::EndsOperand)) &&
            !(k + 2 < to && (t[k + 2].isOp("(") || t[k + 2].isOp("."))))
            return errors::syntaxNear(after->text);
    } else if (x.is("NULLS")) {
        if (after && (after->is("FIRST") || after->is("LAST")))
            return errors::syntaxNear(x.text);
    } else if (x.is("CAST") || x.is("TRY_CAST")) {
        if (after && after->isOp("(")) {
            const size_t close = matchParen(t, k + 1);
            const size_t as = close == npos ? npos : findTop(t, k + 2, close, "AS");
            if (as != npos)
                return castTarget(t, as + 1, close);
        }
    } else if (x.is("CONVERT") || x.is("TRY_CONVERT")) {
        if (after && after->isOp("(") && !(before && before->isOp(".")))
            return castTarget(t, k + 2, to);
    } else if (x.is("COLLATE")) {
        if (after && after->isName() && !serverCollation(after->text))
            return errors::invalidCollation(after->text);
    } else if (x.is("INDEXED")) {
        if (after && after->is("BY"))
            return errors::syntaxNearKeyword(after->text);
    } else if (x.is("WITHOUT")) {
        if (after && after->is("ROWID"))
            return errors::syntaxNear(x.text);
    } else if (x.is("STRICT")) {
        if (before && (after == nullptr || after->isOp(";") || after->isOp(",") || after->is("WITHOUT"))) {
            size_t close = k - 1;
            if (before->isOp(","))
                close = k >= from + 4 && t[k - 2].is("ROWID") && t[k - 3].is("WITHOUT") ? k - 4 : npos;
            if (close != npos && t[close].isOp(")") && closesTableDefinition(t, from, close))
                return errors::syntaxNear(x.text);
        }
    } else if (x.is("AUTOINCREMENT")) {
        if (before && before->isOneOf({"KEY", "ASC", "DESC"}))
            return errors::syntaxNear(x.text);
    }
    return std::nullopt;
}

} // namespace

std::optional<SqlError> engineSpelling(const Toks& t, size_t from, size_t to, size_t k)
{
    const Token& x = t[k];
    const Token* after = k + 1 < to ? &t[k + 1] : nullptr;
    if (x.kind == Token::Op) {
        // -> and ->> (JSON's arrows) and ==: the server reads a sign it cannot place
        if (after && after->kind == Token::Op && x.text.size() == 1 &&
            ((x.isOp("-") && after->isOp(">")) || (x.isOp("=") && after->isOp("="))))
            return errors::syntaxNear(after->text);
        return std::nullopt;
    }
    if (x.kind == Token::Quoted)
        return rowNumberName(x) ? unboundRowNumberName(t, from, to, k) : std::nullopt;
    if (x.kind != Token::Word || !spellingWords()[x.wordId])
        return std::nullopt;
    if (x.is("JOIN"))
        return joinWithoutOn(t, from, to, k);
    if (x.isOneOf({"ROWID", "OID", "_ROWID_"}))
        return unboundRowNumberName(t, from, to, k);
    if (x.is("DEFAULT") || x.is("RULE"))
        return columnInConstantPlace(t, from, to, k);
    for (const auto spelling : {statementSpelling, ownSpelling})
        if (std::optional<SqlError> e = spelling(t, from, to, k))
            return e;
    return std::nullopt;
}

} // namespace dialect::detail
