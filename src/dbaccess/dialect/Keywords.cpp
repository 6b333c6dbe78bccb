// The words the translator's passes stop at, in one table: each pass asks its own question of a word
// (does it end an operand, a name, a table reference, an IF's condition, or begin a statement?), so a
// keyword added for one pass is weighed against the others in the same row.

#include "dbaccess/dialect/Keywords.h"

#include <QHash>

namespace dialect::detail {

namespace {

struct KeywordRow {
    const char* word;
    unsigned roles;
};

const KeywordRow kKeywords[] = {
    {"ADD", EndsOperand},
    {"AFTER", EndsOperand},
    {"ALL", EndsOperand},
    {"ALTER", EndsOperand | EndsCondition},
    {"AND", EndsOperand | EndsName | EndsTableName},
    {"AS", EndsOperand | EndsName | EndsTableName},
    {"ASC", EndsOperand},
    {"BACKUP", BeginsStatement},
    {"BEGIN", EndsOperand | EndsCondition | StartsStatement},
    {"BETWEEN", EndsOperand | EndsName},
    {"BY", EndsOperand | EndsName},
    {"CASE", EndsOperand | EndsName},
    {"CHECK", EndsOperand},
    {"CLOSE", BeginsStatement},
    {"COLLATE", EndsOperand},
    {"COLUMN", EndsOperand},
    {"COMMIT", EndsCondition | StartsStatement},
    {"CONSTRAINT", EndsOperand},
    {"CREATE", EndsOperand | EndsCondition},
    {"CROSS", EndsOperand | EndsTableName},
    {"DBCC", StartsStatement},
    {"DEALLOCATE", BeginsStatement},
    {"DECLARE", EndsCondition | StartsStatement},
    {"DEFAULT", EndsOperand},
    {"DELETE", EndsOperand | EndsCondition},
    {"DENY", EndsCondition},
    {"DESC", EndsOperand},
    {"DISABLE", EndsCondition},
    {"DISTINCT", EndsOperand},
    {"DROP", EndsOperand | EndsCondition},
    {"EACH", EndsOperand},
    {"ELSE", EndsOperand | EndsName | EndsTableName | BeginsStatement},
    {"ENABLE", EndsCondition},
    {"END", EndsOperand | EndsTableName | BeginsStatement},
    {"ESCAPE", EndsOperand},
    {"EXCEPT", EndsOperand | EndsTableName},
    {"EXEC", EndsCondition},
    {"EXECUTE", EndsCondition},
    {"EXISTS", EndsOperand | EndsName},
    {"FETCH", BeginsStatement},
    {"FOR", EndsOperand | EndsTableName},
    {"FROM", EndsOperand | EndsName | EndsTableName},
    {"FULL", EndsOperand | EndsTableName},
    {"GO", BeginsStatement},
    {"GRANT", EndsCondition | StartsStatement},
    {"GROUP", EndsOperand | EndsTableName},
    {"HAVING", EndsOperand | EndsName | EndsTableName},
    {"IF", EndsOperand | EndsCondition},
    {"IN", EndsOperand | EndsName},
    {"INDEX", EndsOperand},
    {"INNER", EndsOperand | EndsTableName},
    {"INSERT", EndsOperand | EndsCondition},
    {"INSTEAD", EndsOperand},
    {"INTERSECT", EndsOperand},
    {"INTO", EndsOperand | EndsTableName},
    {"IS", EndsOperand | EndsName},
    {"JOIN", EndsOperand | EndsName | EndsTableName},
    {"KEY", EndsOperand},
    {"LEFT", EndsOperand | EndsTableName},
    {"LIKE", EndsOperand | EndsName},
    {"LIMIT", EndsOperand | EndsTableName},
    {"MERGE", BeginsStatement},
    {"NOT", EndsOperand | EndsName},
    {"OF", EndsOperand},
    {"OFFSET", EndsOperand},
    {"ON", EndsOperand | EndsName | EndsTableName},
    {"OPEN", BeginsStatement},
    {"OPTION", EndsOperand | EndsTableName},
    {"OR", EndsOperand | EndsName | EndsTableName},
    {"ORDER", EndsOperand | EndsTableName},
    {"OUTER", EndsOperand | EndsTableName},
    {"OVER", EndsOperand},
    {"PARTITION", EndsOperand},
    {"PERCENT", EndsOperand},
    {"PRIMARY", EndsOperand},
    {"PRINT", EndsCondition | StartsStatement},
    {"RAISERROR", EndsCondition | StartsStatement},
    {"REFERENCES", EndsOperand},
    {"RESTORE", BeginsStatement},
    {"RETURN", EndsOperand | EndsName | EndsCondition | StartsStatement},
    {"REVOKE", EndsCondition | StartsStatement},
    {"RIGHT", EndsOperand | EndsTableName},
    {"ROLLBACK", EndsCondition | StartsStatement},
    {"ROW", EndsOperand},
    {"SAVE", EndsCondition | StartsStatement},
    {"SELECT", EndsOperand | EndsName | EndsTableName | EndsCondition},
    {"SET", EndsOperand | EndsName | EndsTableName | EndsCondition},
    {"TABLE", EndsOperand},
    {"THEN", EndsOperand | EndsName | EndsTableName},
    {"THROW", BeginsStatement},
    {"TIES", EndsOperand},
    {"TOP", EndsOperand},
    {"TRIGGER", EndsOperand},
    {"TRUNCATE", EndsCondition | StartsStatement},
    {"UNION", EndsOperand | EndsTableName},
    {"UNIQUE", EndsOperand},
    {"UPDATE", EndsOperand | EndsCondition},
    {"USE", EndsCondition | StartsStatement},
    {"USING", EndsOperand},
    {"VALUES", EndsOperand | EndsName | EndsTableName},
    {"VIEW", EndsOperand},
    {"WAITFOR", EndsCondition | StartsStatement},
    {"WHEN", EndsOperand | EndsName | EndsTableName},
    {"WHERE", EndsOperand | EndsName | EndsTableName},
    {"WHILE", EndsCondition | StartsStatement},
    {"WITH", EndsOperand | EndsTableName},
};

} // namespace

bool isKeyword(const Token& t, Keyword role)
{
    static const QHash<QString, unsigned> roles = [] {
        QHash<QString, unsigned> h;
        for (const KeywordRow& row : kKeywords)
            h.insert(QLatin1String(row.word), row.roles);
        return h;
    }();
    return t.kind == Token::Word && (roles.value(t.upper) & role) != 0;
}

} // namespace dialect::detail
