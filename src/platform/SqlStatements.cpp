#include "platform/SqlStatements.h"

#include <QSet>

namespace platform::sql {

namespace {

// Whether the statement [from, k) is ALTER TABLE and its table's name: the one place where ALTER, DROP, SET,
// DISABLE and ENABLE belong to it.
bool rightAfterAlteredTable(const Tokens& t, size_t from, size_t k)
{
    if (k - from < 3 || !t[from].is("ALTER") || !t[from + 1].is("TABLE"))
        return false;
    // its parts apart by dots, one of them left out (db..name)
    bool afterName = false;
    for (size_t j = from + 2; j < k; ++j) {
        if (t[j].isOp(".") && j > from + 2)
            afterName = false;
        else if ((t[j].isName() || t[j].kind == Token::TempName) && !afterName)
            afterName = true;
        else
            return false;
    }
    return afterName;
}

// The words after DROP that make it a statement of its own rather than a part of ALTER TABLE.
bool dropsAnObject(const Token* next)
{
    static const QSet<QString> kObjects = {
        QStringLiteral("TABLE"),    QStringLiteral("VIEW"),       QStringLiteral("PROCEDURE"),
        QStringLiteral("PROC"),     QStringLiteral("FUNCTION"),   QStringLiteral("TRIGGER"),
        QStringLiteral("INDEX"),    QStringLiteral("STATISTICS"), QStringLiteral("DATABASE"),
        QStringLiteral("TYPE"),     QStringLiteral("SYNONYM"),    QStringLiteral("SCHEMA"),
        QStringLiteral("DEFAULT"),  QStringLiteral("RULE"),       QStringLiteral("USER"),
        QStringLiteral("LOGIN"),    QStringLiteral("ROLE"),       QStringLiteral("SEQUENCE"),
        QStringLiteral("ASSEMBLY"), QStringLiteral("FULLTEXT"),   QStringLiteral("XML")};
    return next && next->kind == Token::Word && kObjects.contains(next->upper);
}

// Whether the word at k begins a new statement after the statement [from, k).
bool startsStatement(const Tokens& t, size_t from, size_t k, bool seenSet, bool seenSelect,
                     Keyword alsoBegins)
{
    const Token& first = t[from];
    const Token& prev = t[k - 1];
    const Token& word = t[k];
    const Token* next = k + 1 < t.size() ? &t[k + 1] : nullptr;
    if (prev.isOp("."))
        return false;
    const bool grantLike = first.isOneOf({"GRANT", "REVOKE", "DENY"});
    // a GOTO's label
    if (next && next->isOp(":") && !grantLike)
        return true;
    // a cursor's FOR UPDATE [OF ...]
    if (word.is("UPDATE") && prev.is("FOR"))
        return false;
    if (word.is("SELECT")) {
        if (prev.isOneOf({"UNION", "ALL", "EXCEPT", "INTERSECT", "FOR", "AS"}) || grantLike)
            return false;
        return !(first.is("INSERT") && !seenSelect);
    }
    if (word.isOneOf({"INSERT", "UPDATE", "DELETE"})) {
        // a MERGE clause's action
        if (first.is("MERGE") && prev.is("THEN"))
            return false;
        const bool ddl = first.is("CREATE") || first.is("ALTER");
        return !((ddl && (prev.isOneOf({"ON", "FOR", "AFTER", "OF", "INSTEAD"}) || prev.isOp(","))) ||
                 grantLike);
    }
    const bool alterTable = first.is("ALTER") && k - from > 1 && t[from + 1].is("TABLE");
    if (word.is("SET")) {
        if (alterTable && (rightAfterAlteredTable(t, from, k) || (next && next->isOp("("))))
            return false;
        if (first.is("UPDATE") && !seenSet)
            return false;
        if (prev.isOneOf({"DELETE", "UPDATE"}))
            return false;
        return !(first.is("ALTER") && k - from > 1 && t[from + 1].is("DATABASE"));
    }
    if (word.is("CREATE") || !first.is("ALTER"))
        if (word.isOneOf({"CREATE", "DROP", "ALTER"}))
            return true;
    // Inside ALTER TABLE: its ALTER COLUMN and DROP come right after the table's name, and a DROP of a
    // column's property (ROWGUIDCOL, PERSISTED) after ALTER COLUMN; any other ALTER or DROP begins the
    // next statement, as SQL Server reads a batch without semicolons.
    if (word.is("ALTER")) {
        if (alterTable)
            return !rightAfterAlteredTable(t, from, k);
        return next && next->kind == Token::Word && !next->is("COLUMN");
    }
    if (word.is("DROP")) {
        if (alterTable && rightAfterAlteredTable(t, from, k))
            return false;
        return dropsAnObject(next);
    }
    // Procedural statements, read in full by the procedural parser; FETCH also ends OFFSET ... ROWS.
    if (word.isOneOf({"OPEN", "CLOSE", "DEALLOCATE", "BREAK", "CONTINUE", "THROW", "GOTO"}))
        return !grantLike;
    if (word.is("FETCH"))
        return !prev.isOneOf({"ROWS", "ROW"}) && !grantLike;
    // (a join's hint: INNER MERGE JOIN)
    if (word.is("MERGE"))
        return !prev.isOneOf({"INNER", "OUTER", "LEFT", "RIGHT", "FULL"}) && !grantLike;
    // INSERT ... EXEC takes the procedure's rows, unless the INSERT has its VALUES or its query already.
    if (word.is("EXEC") || word.is("EXECUTE"))
        return !(first.is("INSERT") && !seenSelect) && !grantLike;
    if (word.is("IF"))
        return !prev.isOneOf({"TABLE", "VIEW", "PROCEDURE", "PROC", "FUNCTION", "TRIGGER", "INDEX",
                              "DATABASE", "SEQUENCE", "RULE"}) &&
               !(prev.isOneOf({"USER", "ROLE", "SCHEMA", "DEFAULT"}) && k >= from + 2 && t[k - 2].is("DROP"));
    if (word.is("DISABLE") || word.is("ENABLE"))
        return !first.is("ALTER") || (alterTable && !rightAfterAlteredTable(t, from, k));
    // ALTER DATABASE ... SET option WITH ROLLBACK IMMEDIATE: how other sessions are ended, not a ROLLBACK
    if (word.is("ROLLBACK") && prev.is("WITH") && first.is("ALTER") && k - from > 1 &&
        t[from + 1].is("DATABASE"))
        return false;
    if (isKeyword(word, StartsStatement))
        return !(grantLike && word.is("GRANT"));
    if (alsoBegins == 0)
        return false;
    // Also, for a reader that takes a batch SQL Server would refuse: a common table expression not set
    // off by a semicolon (WITH name AS ( ...).
    if (word.is("WITH") && next && next->isName() && k + 3 < t.size() && t[k + 2].is("AS") &&
        t[k + 3].isOp("("))
        return true;
    return isKeyword(word, alsoBegins);
}

} // namespace

bool isBatchSeparator(const Tokens& t, size_t k)
{
    if (k >= t.size() || !t[k].is("GO") || !t[k].lineStart)
        return false;
    if (k + 1 >= t.size() || t[k + 1].line != t[k].line)
        return true;
    return t[k + 1].kind == Token::Number && (k + 2 >= t.size() || t[k + 2].line != t[k].line);
}

// BEGIN DEFERRED/IMMEDIATE/EXCLUSIVE are SQLite's, and a BEGIN with nothing after it no block.
bool beginsBlock(const Tokens& t, size_t k)
{
    if (!t[k].is("BEGIN"))
        return false;
    // BEGIN; opens a block too when a statement follows it in the batch
    size_t next = k + 1;
    while (next < t.size() && t[next].isOp(";"))
        ++next;
    return next < t.size() && !isBatchSeparator(t, next) &&
           !(next == k + 1 && t[next].isOneOf({"TRAN", "TRANSACTION", "DISTRIBUTED", "TRY", "CATCH",
                                               "DEFERRED", "IMMEDIATE", "EXCLUSIVE"}));
}

size_t simpleStatementEnd(const Tokens& t, size_t from, Keyword alsoBegins)
{
    int depth = 0;
    int caseDepth = 0;
    bool seenSet = false;
    bool seenSelect = false;
    bool withStatement = t[from].is("WITH");
    size_t head = from; // the word the statement's rules go by: its first, or the one after its WITH
    size_t k = from + 1;
    for (; k < t.size(); ++k) {
        const Token& tok = t[k];
        if (depth == 0 && caseDepth == 0) {
            if (tok.isOp(";") || isBatchSeparator(t, k) || tok.is("END") || tok.is("ELSE"))
                break;
            // A common table expression's statement: the first SELECT, INSERT, UPDATE, DELETE or MERGE after
            // its last ")".
            if (withStatement && t[k - 1].isOp(")") &&
                tok.isOneOf({"SELECT", "INSERT", "UPDATE", "DELETE", "MERGE"})) {
                withStatement = false;
                head = k;
                continue;
            }
            if (tok.kind == Token::Word && startsStatement(t, head, k, seenSet, seenSelect, alsoBegins))
                break;
            if (tok.is("SET"))
                seenSet = true;
            if (tok.is("SELECT") || tok.is("VALUES"))
                seenSelect = true;
        }
        if (tok.isOp("("))
            ++depth;
        else if (tok.isOp(")"))
            --depth;
        else if (tok.is("CASE"))
            ++caseDepth;
        else if (tok.is("END") && caseDepth > 0)
            --caseDepth;
    }
    return k;
}

size_t conditionEnd(const Tokens& t, size_t from)
{
    int depth = 0;
    size_t k = from;
    for (; k < t.size(); ++k) {
        const Token& tok = t[k];
        if (depth == 0 && k > from && isKeyword(tok, EndsCondition))
            break;
        if (depth == 0 && (tok.isOp(";") || isBatchSeparator(t, k)))
            break;
        if (tok.isOp("("))
            ++depth;
        else if (tok.isOp(")"))
            --depth;
    }
    return k;
}

std::vector<std::pair<int, int>> statementSpans(const Tokens& t)
{
    std::vector<std::pair<int, int>> out;
    const size_t n = t.size();
    for (size_t k = 0; k < n;) {
        const Token& tok = t[k];
        if (tok.isOp(";") || isBatchSeparator(t, k) || tok.is("END") || tok.is("ELSE") || beginsBlock(t, k)) {
            ++k;
            continue;
        }
        const size_t end = tok.is("IF") ? conditionEnd(t, k + 1) : simpleStatementEnd(t, k, BeginsStatement);
        out.emplace_back(int(k), int(end));
        k = end;
    }
    return out;
}

} // namespace platform::sql
