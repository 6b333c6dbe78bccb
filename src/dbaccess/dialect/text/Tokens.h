#pragma once

// Tokens as the layer's stages build, write back and find them: one token factory for the translator and the
// procedural part.

#include "dbaccess/dialect/text/Lexer.h"

#include <QRegularExpression>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace dialect::detail {

using Toks = std::vector<Token>;
constexpr size_t npos = size_t(-1);
using Range = std::pair<size_t, size_t>;

// A token of `kind` made by the layer (not read from a text): its words are its text.
Token madeToken(Token::Kind kind, const QString& text, bool space);
Token raw(const QString& text, bool space = true);
Token word(const char* w, bool space = true);
Token op(const char* o, bool space = false);
Token str(const QString& s);
Token numberToken(const QString& text, bool space = true);
Token variableToken(const QString& name, bool space);
Token tempNameToken(const QString& name, bool space);
Token quotedToken(const QString& name, bool space);
// The one writer of statement text from tokens: a blank where the text had one, and wherever two tokens
// would otherwise read as one.
void appendSql(QString& out, const Token& t);
// The type a variable's token was declared with (lower case, as readType writes it), where the procedural
// reader knows it: kept where a word keeps its upper-case text, so it goes wherever the token is copied.
inline const QString& declaredTypeOf(const Token& variable)
{
    static const QString none;
    return variable.kind == Token::Variable ? variable.upper : none;
}
// The name of a call of a schema's function (dbo.f(...)), which the normalizer keeps alone: marked where a
// word keeps its upper-case text, so that no built-in function reads as it and the typing of expressions
// reads its result as of the function's RETURNS type.
inline void markSchemaFunction(Token& name)
{
    name.setUpper(QStringLiteral("()"));
}
// The same of a call in an expression or APPLY (not a table's name before its column list or hints, nor a
// table source's): SQLite knows the function by the name ObjectNames.h gives it.
inline void markFunctionCall(Token& name)
{
    name.setUpper(QStringLiteral("(*)"));
}
inline bool isSchemaFunction(const Token& name)
{
    return (name.kind == Token::Word || name.kind == Token::Quoted) &&
           ((name.upper.size() == 2 && name.upper == QLatin1String("()")) ||
            (name.upper.size() == 3 && name.upper == QLatin1String("(*)")));
}
inline bool isFunctionCall(const Token& name)
{
    return (name.kind == Token::Word || name.kind == Token::Quoted) && name.upper.size() == 3 &&
           name.upper == QLatin1String("(*)");
}
QString sqlText(const Toks& t, size_t from = 0, size_t to = npos);
// A condition as the query that answers it: SELECT CASE WHEN condition THEN 1 ELSE 0 END.
Toks conditionQuery(const Toks& condition);
size_t matchParen(const Toks& t, size_t open);
// The ( of the ) at `close`; npos when it has none.
size_t matchParenBack(const Toks& t, size_t close);
// The END of the CASE at `caseAt`, parentheses skipped; npos when it has none.
size_t matchCase(const Toks& t, size_t caseAt);
// The CASE of the END at `endAt`, parentheses skipped; npos when it has none.
size_t matchCaseBack(const Toks& t, size_t endAt);
// First token at paren depth 0 in [from, to) that is the word `w`.
size_t findTop(const Toks& t, size_t from, size_t to, ListedWord w);
// Splits [from, to) at top-level commas.
std::vector<Range> splitCommas(const Toks& t, size_t from, size_t to);
// The column and constraint items of a stored CREATE TABLE text, or nothing when it has no list.
std::optional<std::vector<Range>> columnDefinitions(const Toks& t);
// Whether an item of a table's column list starts a table constraint rather than a column.
bool startsTableConstraint(const Token& first);
bool sameName(const QString& a, const QString& b);
// A name the layer (_tsql_*) or SQLite (sqlite_*, pragma_*, its row sources) keeps for itself: to a script
// it names no object, as SQL Server's internal tables are none.
bool reservedName(const QString& name);
bool isTextType(const QString& upperName);
bool isTextFunction(const QString& upperName);
// A column type written for SQLite: one or two words, an optional (n[,m]) with MAX as -1.
struct TypeInfo {
    QString sql;
    QString upperName;
    bool text = false;
    size_t end = 0; // first token after the type
};
TypeInfo readType(const Toks& t, size_t k, size_t to);
// Reads a (normalized) object name at k: name or db . name. Returns the bare object name.
QString readObject(const Toks& t, size_t& k, QString* sql);
struct Source {
    QString table; // as SQL (may be db.table); empty for a derived table
    QString name;  // bare table name; a derived table's alias
    QString alias;
    size_t derived = npos; // a derived table's "("
};
// Table sources of a FROM clause (normalized tokens) in [from, to); `derived`: with its derived tables
// (`(SELECT ...) alias`) among them.
std::vector<Source> fromSources(const Toks& t, size_t from, size_t to, bool derived = false);

} // namespace dialect::detail
