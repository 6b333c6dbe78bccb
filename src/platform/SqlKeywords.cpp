// The words the translator's passes stop at, in one table: each pass asks its own question of a word
// (does it end an operand, a name, a table reference, an IF's condition, or begin a statement?), so a
// keyword added for one pass is weighed against the others in the same row.

#include "platform/SqlKeywords.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <array>

namespace platform::sql {

namespace {

struct KeywordRow {
    const char* word;
    unsigned roles;
};

const KeywordRow kKeywords[] = {
    {"ACCESO", AccessWord},
    {"ADD", EndsOperand},
    {"ADMIN", AccessWord},
    {"AFTER", EndsOperand},
    {"ALL", EndsOperand},
    {"ALTER", EndsOperand | EndsCondition},
    {"AND", EndsOperand | EndsName | EndsTableName},
    {"AS", EndsOperand | EndsName | EndsTableName},
    {"ASC", EndsOperand},
    {"ATTEMPTS", PolicyWord},
    {"AUTOCLAVE", OrdinaryWord},
    {"BACKUP", BeginsStatement},
    {"BEGIN", EndsOperand | EndsCondition | StartsStatement},
    {"BETWEEN", EndsOperand | EndsName},
    {"BY", EndsOperand | EndsName},
    {"CADUCA", PolicyWord},
    {"CAMBIAR", PolicyWord}, // CambiarPassword: whether it must change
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
    {"CORREO", AccessWord},
    {"CREATE", EndsOperand | EndsCondition},
    {"CROSS", EndsOperand | EndsTableName},
    {"DAYS", PolicyWord},
    {"DBCC", EndsCondition | StartsStatement},
    {"DEALLOCATE", BeginsStatement},
    {"DECLARE", EndsCondition | StartsStatement},
    {"DEFAULT", EndsOperand},
    {"DELETE", EndsOperand | EndsCondition},
    {"DENY", EndsCondition},
    {"DESC", EndsOperand},
    {"DIAS", PolicyWord},
    {"DISABLE", EndsCondition},
    {"DISTINCT", EndsOperand},
    {"DROP", EndsOperand | EndsCondition},
    {"EACH", EndsOperand},
    {"ELSE", EndsOperand | EndsName | EndsTableName | BeginsStatement},
    {"EMAIL", AccessWord},
    {"ENABLE", EndsCondition},
    {"ENCLAVE", OrdinaryWord},
    {"END", EndsOperand | EndsTableName | BeginsStatement},
    {"ENTRADA", AccessWord},
    {"ESCAPE", EndsOperand},
    {"EXCEPT", EndsOperand | EndsTableName},
    {"EXEC", EndsCondition},
    {"EXECUTE", EndsCondition},
    {"EXISTS", EndsOperand | EndsName},
    {"EXPIR", PolicyWord},
    {"EXPIRA", PolicyWord},
    {"FECHA", PolicyWord},
    {"FETCH", BeginsStatement},
    {"FOR", EndsOperand | EndsTableName},
    {"FROM", EndsOperand | EndsName | EndsTableName},
    {"FTP", AccessWord},
    {"FULL", EndsOperand | EndsTableName},
    {"GO", BeginsStatement},
    {"GRANT", EndsCondition | StartsStatement},
    {"GROUP", EndsOperand | EndsTableName},
    {"HAVING", EndsOperand | EndsName | EndsTableName},
    {"HISTORIAL", PolicyWord},
    {"HISTORY", PolicyWord},
    {"IF", EndsOperand | EndsCondition},
    {"IN", EndsOperand | EndsName},
    {"INDEX", EndsOperand},
    {"INNER", EndsOperand | EndsTableName},
    {"INSERT", EndsOperand | EndsCondition},
    {"INSTEAD", EndsOperand},
    {"INTENTOS", PolicyWord},
    {"INTERSECT", EndsOperand},
    {"INTO", EndsOperand | EndsTableName},
    {"IS", EndsOperand | EndsName},
    {"JOIN", EndsOperand | EndsName | EndsTableName},
    {"KEY", EndsOperand},
    {"LARGO", PolicyWord},
    {"LEFT", EndsOperand | EndsTableName},
    {"LENGTH", PolicyWord},
    {"LIKE", EndsOperand | EndsName},
    {"LIMIT", EndsOperand | EndsTableName},
    {"LOGIN", AccessWord},
    {"LONGITUD", PolicyWord},
    {"MAIL", AccessWord},
    {"MAXIMA", PolicyWord},
    {"MAXIMO", PolicyWord},
    {"MERGE", BeginsStatement},
    {"MINIMA", PolicyWord},
    {"MINIMO", PolicyWord},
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
    {"PEDIR", PolicyWord}, // PEDIR_CLAVE_SUPERVISOR: whether to ask for it
    {"PERCENT", EndsOperand},
    {"POLICY", PolicyWord},
    {"POLITICA", PolicyWord},
    {"PRIMARY", EndsOperand},
    {"PRINT", EndsCondition | StartsStatement},
    {"PWD", SecretWord},
    {"RAISERROR", EndsCondition | StartsStatement},
    {"RECONFIGURE", BeginsStatement},
    {"RED", AccessWord},
    {"REFERENCES", EndsOperand},
    {"REQUIERE", PolicyWord},
    {"RESTORE", BeginsStatement},
    {"RETURN", EndsOperand | EndsName | EndsCondition | StartsStatement},
    {"REVOKE", EndsCondition | StartsStatement},
    {"RIGHT", EndsOperand | EndsTableName},
    {"ROLLBACK", EndsCondition | StartsStatement},
    {"ROW", EndsOperand},
    {"SAVE", EndsCondition | StartsStatement},
    {"SECRET", SecretWord},
    {"SECRETA", AccessWord},
    {"SECRETAR", OrdinaryWord}, // secretaria, secretario, secretary
    {"SELECT", EndsOperand | EndsName | EndsTableName | EndsCondition},
    {"SET", EndsOperand | EndsName | EndsTableName | EndsCondition},
    {"SISTEMA", AccessWord},
    {"SMTP", AccessWord},
    {"SQL", AccessWord},
    {"SUPERVISOR", AccessWord},
    {"TABLE", EndsOperand},
    {"THEN", EndsOperand | EndsName | EndsTableName},
    {"THROW", BeginsStatement},
    {"TIES", EndsOperand},
    {"TOP", EndsOperand},
    {"TRIGGER", EndsOperand},
    {"TRUNCATE", EndsCondition | StartsStatement},
    {"ULTIMOCAMBIO", PolicyWord},
    {"UNION", EndsOperand | EndsTableName},
    {"UNIQUE", EndsOperand},
    {"UPDATE", EndsOperand | EndsCondition},
    {"USE", EndsCondition | StartsStatement},
    {"USING", EndsOperand},
    {"USR", AccessWord},
    {"USUARIO", AccessWord},
    {"VALUES", EndsOperand | EndsName | EndsTableName},
    {"VENCE", PolicyWord},
    {"VENCIMIENTO", PolicyWord},
    {"VIEW", EndsOperand},
    {"WAITFOR", EndsCondition | StartsStatement},
    {"WEB", AccessWord},
    {"WHEN", EndsOperand | EndsName | EndsTableName},
    {"WHERE", EndsOperand | EndsName | EndsTableName},
    {"WHILE", EndsCondition | StartsStatement},
    {"WITH", EndsOperand | EndsTableName},
};

bool isAscii(QChar c)
{
    return c.unicode() < 0x80;
}

} // namespace

bool isKeyword(const Token& t, Keyword role)
{
    // By the word's id; the few rows outside the listed words (not ASCII) by their text.
    struct Roles {
        std::array<unsigned, kListedWordCount + 1> listed{};
        QHash<QString, unsigned> unlisted;
        bool unlistedAscii = false;
    };
    static const Roles roles = [] {
        Roles r;
        for (const KeywordRow& row : kKeywords) {
            const QString word = QString::fromUtf8(row.word);
            if (const std::uint16_t id = listedWordId(word)) {
                r.listed[id] = row.roles;
                continue;
            }
            // The parts of secrets' names are read off the names' texts, never asked of a token.
            if ((row.roles &
                 ~unsigned(SecretWord | JoinedSecretWord | OrdinaryWord | AccessWord | PolicyWord)) == 0)
                continue;
            r.unlisted.insert(word, row.roles);
            r.unlistedAscii = r.unlistedAscii || std::all_of(word.cbegin(), word.cend(), isAscii);
        }
        return r;
    }();
    if (t.kind != Token::Word)
        return false;
    if (t.wordId != 0)
        return (roles.listed[t.wordId] & role) != 0;
    if (!roles.unlistedAscii && std::all_of(t.upper.cbegin(), t.upper.cend(), isAscii))
        return false;
    return (roles.unlisted.value(t.upper) & role) != 0;
}

namespace {

// PASS is a secret's name only as a part of its own: usr_pass, pass_smtp, SmtpPass, not Passport or BYPASS.
bool holdsPassAsAPart(QStringView name)
{
    for (qsizetype at = name.indexOf(QLatin1String("pass"), 0, Qt::CaseInsensitive); at >= 0;
         at = name.indexOf(QLatin1String("pass"), at + 1, Qt::CaseInsensitive)) {
        const QChar before = at > 0 ? name[at - 1] : QChar();
        const qsizetype end = at + 4;
        const QChar after = end < name.size() ? name[end] : QChar();
        const bool startsPart = at == 0 || !before.isLetter() || (before.isLower() && name[at].isUpper());
        const bool endsPart = end == name.size() || !after.isLetter() ||
                              (after.isUpper() && name[end - 1].isLower()) ||
                              QStringView(name).mid(end).startsWith(QLatin1String("wd"), Qt::CaseInsensitive);
        if (startsPart && endsPart)
            return true;
    }
    return false;
}

} // namespace

bool namesASecret(QStringView name)
{
    struct Words {
        QStringList secret;
        QStringList joined;
        QStringList ordinary;
        QStringList access;
        QStringList policy;
    };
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
            if (row.roles & AccessWord)
                w.access << word;
            if (row.roles & PolicyWord)
                w.policy << word;
        }
        return w;
    }();
    const QString upper = name.trimmed().toString().toUpper();
    // A password policy's setting (contrasena_dias, PasswordExpiraDias) holds a number, not a password.
    const auto anyIn = [&upper](const QStringList& list) {
        return std::any_of(list.cbegin(), list.cend(),
                           [&upper](const QString& w) { return upper.contains(w); });
    };
    if (anyIn(words.policy))
        return false;
    // The ordinary word that begins at `at`, or covers it, takes the secret word with it.
    const auto ordinaryAt = [&](qsizetype at, const QString& word) {
        for (const QString& ordinary : words.ordinary)
            for (qsizetype k = ordinary.indexOf(word); k >= 0; k = ordinary.indexOf(word, k + 1))
                if (at >= k && QStringView(upper).mid(at - k).startsWith(ordinary))
                    return true;
        return false;
    };
    const auto holds = [&](const QString& word, bool joined) {
        for (qsizetype at = upper.indexOf(word); at >= 0; at = upper.indexOf(word, at + 1)) {
            if (ordinaryAt(at, word))
                continue;
            if (!joined)
                return true;
            // A joined word (CLAVE) is a password at the end of a name (email_clave, UsuarioClave) or before
            // a word of access (claveweb, ClaveAcceso); alone, or before another word, it is a key or a code
            // (TA_CONFIGURACION's CLAVE, ClaveProducto, clave_articulo).
            const qsizetype end = at + word.size();
            const QStringView rest = QStringView(upper).mid(end);
            if (at > 0 && (rest.isEmpty() || rest == QLatin1String("S")))
                return true;
            const QStringView next = rest.startsWith(QLatin1Char('_')) ? rest.mid(1) : rest;
            if (std::any_of(words.access.cbegin(), words.access.cend(),
                            [&next](const QString& w) { return next.startsWith(w); }))
                return true;
        }
        return false;
    };
    return holdsPassAsAPart(name.trimmed()) ||
           std::any_of(words.secret.cbegin(), words.secret.cend(),
                       [&](const QString& w) { return holds(w, false); }) ||
           std::any_of(words.joined.cbegin(), words.joined.cend(),
                       [&](const QString& w) { return holds(w, true); });
}

} // namespace platform::sql
