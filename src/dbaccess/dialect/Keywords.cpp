// The words the translator's passes stop at, in one table: each pass asks its own question of a word
// (does it end an operand, a name, a table reference, an IF's condition, or begin a statement?), so a
// keyword added for one pass is weighed against the others in the same row.

#include "dbaccess/dialect/Keywords.h"

#include <QHash>
#include <QStringList>

#include <algorithm>

namespace dialect::detail {

namespace {

// One row per word. `roles` ORs together the Keyword bits the word answers to.
struct KeywordRow {
    const char* word;
    unsigned roles;
};

// Lookups go through a hash keyed by `word`, so row order does not matter. `QHash::insert` keeps
// the last row of a spelling, so a word listed twice would lose its first roles. Words here must
// be written in uppercase, since tokens are matched by their uppercased text.
const KeywordRow kKeywords[] = {
    {"ADD", EndsOperand},
    {"AFTER", EndsOperand},
    {"ALL", EndsOperand},
    {"ALTER", EndsOperand | EndsCondition},
    {"AND", EndsOperand | EndsName | EndsTableName},
    {"AS", EndsOperand | EndsName | EndsTableName},
    {"ASC", EndsOperand},
    {"AUTOCLAVE", OrdinaryWord},
    {"BACKUP", BeginsStatement},
    {"BEGIN", EndsOperand | EndsCondition | StartsStatement},
    {"BETWEEN", EndsOperand | EndsName},
    {"BY", EndsOperand | EndsName},
    {"CASE", EndsOperand | EndsName},
    {"CHECK", EndsOperand},
    {"CLAVE", JoinedSecretWord},
    {"CLAVEL", OrdinaryWord},
    {"CLOSE", BeginsStatement},
    {"COLLATE", EndsOperand},
    {"COLUMN", EndsOperand},
    {"COMMIT", EndsCondition | StartsStatement},
    {"CONCLAVE", OrdinaryWord},
    {"CONSTRAINT", EndsOperand},
    {"CONTRASENA", SecretWord},
    {"CONTRASEÑA", SecretWord},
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
    {"ENCLAVE", OrdinaryWord},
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
    {"PASSWD", SecretWord},
    {"PASSWORD", SecretWord},
    {"PERCENT", EndsOperand},
    {"PRIMARY", EndsOperand},
    {"PRINT", EndsCondition | StartsStatement},
    {"PWD", SecretWord},
    {"RAISERROR", EndsCondition | StartsStatement},
    {"REFERENCES", EndsOperand},
    {"RESTORE", BeginsStatement},
    {"RETURN", EndsOperand | EndsName | EndsCondition | StartsStatement},
    {"REVOKE", EndsCondition | StartsStatement},
    {"RIGHT", EndsOperand | EndsTableName},
    {"ROLLBACK", EndsCondition | StartsStatement},
    {"ROW", EndsOperand},
    {"SAVE", EndsCondition | StartsStatement},
    {"SECRET", SecretWord},
    {"SECRETAR", OrdinaryWord}, // secretaria, secretario, secretary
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

// Only Word tokens match, so a bracketed [SELECT] (a Quoted token) never counts as a keyword. The
// lookup uses `t.upper`, so "from" finds FROM's row and answers true for EndsName but false for
// EndsCondition. A word with no row gets roles 0 and is never a keyword.
bool isKeyword(const Token& t, Keyword role)
{
    static const QHash<QString, unsigned> roles = [] {
        QHash<QString, unsigned> h;
        for (const KeywordRow& row : kKeywords)
            h.insert(QString::fromUtf8(row.word), row.roles);
        return h;
    }();
    return t.kind == Token::Word && (roles.value(t.upper) & role) != 0;
}

bool namesASecret(QStringView name)
{
    struct Words {
        QStringList secret;
        QStringList joined;
        QStringList ordinary;
    };
    // The three lists are built once from the table's secret, joined-secret and ordinary roles.
    static const Words words = [] {
        Words w;
        for (const KeywordRow& row : kKeywords) {
            const QString word = QString::fromUtf8(row.word);
            if (row.roles & SecretWord)
                w.secret << word;
            if (row.roles & JoinedSecretWord)
                w.joined << word;
            if (row.roles & OrdinaryWord)
                w.ordinary << word;
        }
        return w;
    }();
    // Surrounding whitespace is dropped and the name uppercased, so "contraseña" meets the
    // CONTRASEÑA row.
    const QString upper = name.trimmed().toString().toUpper();
    // The ordinary word that begins at `at`, or covers it, takes the secret word with it.
    const auto ordinaryAt = [&](qsizetype at, const QString& word) {
        for (const QString& ordinary : words.ordinary)
            for (qsizetype k = ordinary.indexOf(word); k >= 0; k = ordinary.indexOf(word, k + 1))
                if (at >= k && QStringView(upper).mid(at - k).startsWith(ordinary))
                    return true;
        return false;
    };
    const auto holds = [&](const QString& word, bool joined) {
        // Every occurrence is tried, so one uncovered occurrence is enough. In
        // "SECRETARIO_SECRET", the first SECRET is covered by SECRETAR but the second is not, so
        // the answer is true.
        for (qsizetype at = upper.indexOf(word); at >= 0; at = upper.indexOf(word, at + 1)) {
            // Alone, or as its plural, a joined word is a name of its own (TA_CONFIGURACION's CLAVE).
            const qsizetype rest = upper.size() - word.size();
            // The rest is measured on the whole name, not on the match. "CLAVE" (rest 0) and
            // "CLAVES" (rest 1, ending in S) are skipped, while "CLAVE_ACCESO" goes on to be
            // checked.
            if (joined && (rest == 0 || (rest == 1 && upper.endsWith(QLatin1Char('S')))))
                continue;
            if (!ordinaryAt(at, word))
                return true;
        }
        return false;
    };
    // Plain secret words count wherever they stand uncovered, for example "USER_PWD". Joined words
    // count only inside a longer name.
    return std::any_of(words.secret.cbegin(), words.secret.cend(),
                       [&](const QString& w) { return holds(w, false); }) ||
           std::any_of(words.joined.cbegin(), words.joined.cend(),
                       [&](const QString& w) { return holds(w, true); });
}

} // namespace dialect::detail
