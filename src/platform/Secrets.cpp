#include "platform/Secrets.h"

#include "platform/SqlStatements.h"
#include "platform/Text.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

// The one masker of the program. A text is looked at once for a word that may name a secret; only then is it
// read on its tokens and cut into statements (at semicolons and at the words that begin one, outside
// parentheses); each statement that bears a secret has its values masked; then the assignments of the
// variables those statements were given are masked wherever they are in the text; last, parameter-string
// passwords and connection-text keys.

namespace platform {

using sql::Token;
using sql::tokenize;

namespace {

const QString kHidden = QStringLiteral("***");

// Past this depth a literal inside a literal is masked whole.
constexpr int kSecretNesting = 4;

// The server's procedures that take a password or a secret, with the position and the name of each such
// parameter as their documented signatures give them (position 0: known by its name only, past parameters
// whose order changed between versions). A call names them positionally or by name, with or without a
// database and schema before the procedure's name.
struct SecretParameter {
    int position;
    const char* name;
};
struct SecretProcedure {
    const char* name;
    std::vector<SecretParameter> parameters;
    int namePosition = 0; // an argument that is a name, not a value (sp_OAMethod's method)
};

const std::vector<SecretProcedure> kSecretProcedures = {
    {"sp_addlogin", {{2, "@passwd"}}},
    {"sp_password", {{1, "@old"}, {2, "@new"}}},
    {"sp_addlinkedsrvlogin", {{5, "@rmtpassword"}}},
    {"sp_addlinkedserver", {{6, "@provstr"}}}, // a provider text may hold a password
    {"sp_addapprole", {{2, "@password"}}},
    {"sp_approlepassword", {{2, "@newpwd"}}},
    {"sp_setapprole", {{2, "@password"}}},
    {"sp_change_users_login", {{4, "@password"}}},
    {"sp_addremotelogin", {}},
    {"sp_control_dbmasterkey_password", {{2, "@password"}}},
    {"sp_xp_cmdshell_proxy_account", {{2, nullptr}}},
    {"sp_adddistributor", {{3, "@password"}}},
    {"sp_changedistributor_password", {{1, "@password"}}},
    {"sp_adddistributiondb", {{0, "@password"}}},
    {"sp_adddistpublisher", {{5, "@password"}}},
    {"sp_changedistpublisher", {{3, "@value"}}},
    {"sp_addsubscriber", {{4, "@password"}}},
    {"sp_changesubscriber", {{4, "@password"}}},
    {"sp_link_publication", {{6, "@password"}}},
    {"sp_addpushsubscription_agent",
     {{6, "@subscriber_password"}, {8, "@job_password"}, {0, "@distributor_password"}}},
    {"sp_addpullsubscription_agent",
     {{8, "@subscriber_password"}, {13, "@distributor_password"}, {0, "@job_password"}}},
    {"sp_addmergepushsubscription_agent",
     {{0, "@subscriber_password"}, {0, "@publisher_password"}, {0, "@job_password"}}},
    {"sp_addmergepullsubscription_agent",
     {{0, "@publisher_password"},
      {0, "@distributor_password"},
      {0, "@internet_password"},
      {0, "@job_password"}}},
    {"sp_changesubscription", {{6, "@value"}}},
    {"sp_changemergesubscription", {{5, "@value"}}},
    {"sp_addlogreader_agent", {{2, "@job_password"}, {6, "@publisher_password"}}},
    {"sp_changelogreader_agent", {{2, "@job_password"}, {5, "@publisher_password"}}},
    {"sp_addqreader_agent", {{2, "@job_password"}}},
    {"sp_changeqreader_agent", {{2, "@job_password"}}},
    {"sp_addpublication_snapshot", {{0, "@job_password"}, {0, "@publisher_password"}}},
    {"sp_changepublication_snapshot", {{0, "@job_password"}, {0, "@publisher_password"}}},
    {"sp_changereplicationserverpasswords", {{3, "@password"}}},
    {"sysmail_add_account_sp", {{10, "@password"}}},
    {"sysmail_update_account_sp", {{11, "@password"}, {12, "@password"}}}, // 12 where it takes @timeout
    // An object's method (an ADO connection's Open takes a user and a password): every argument but the
    // method's name.
    {"sp_OAMethod", {}, 2},
};

// The procedures by their names in upper case.
const QHash<QString, const SecretProcedure*>& secretProceduresByName()
{
    static const auto byName = [] {
        QHash<QString, const SecretProcedure*> h;
        for (const SecretProcedure& p : kSecretProcedures)
            h.insert(QString::fromLatin1(p.name).toUpper(), &p);
        return h;
    }();
    return byName;
}

// A password procedure of the table, or one whose own name says so (sp_..._password).
bool isSecretProcedureName(const QString& upper)
{
    return secretProceduresByName().contains(upper) ||
           (upper.startsWith(QLatin1String("SP_")) && upper.contains(QLatin1String("PASSWORD")));
}

bool isNameCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// A hint word followed by a check of where it stands; the check sees the text and the word's bounds.
using HintCheck = bool (*)(QStringView text, qsizetype from, qsizetype to);

// CLAVE alone is TA_CONFIGURACION's key column: only a name that joins it to another word may be a secret.
bool joinedToAWord(QStringView text, qsizetype from, qsizetype to)
{
    return (from > 0 && isNameCharacter(text[from - 1])) || (to < text.size() && isNameCharacter(text[to]));
}

// "sp_" and "sysmail_" begin many procedures: only the names of the table hint at a secret.
bool beginsASecretProcedure(QStringView text, qsizetype from, qsizetype)
{
    if (from > 0 && isNameCharacter(text[from - 1]))
        return false;
    qsizetype to = from;
    while (to < text.size() && isNameCharacter(text[to]))
        ++to;
    return isSecretProcedureName(text.mid(from, to - from).toString().toUpper());
}

struct HintWord {
    const char* word; // lower case
    HintCheck check = nullptr;
};

// A text that names none of these holds no secret: it is given back as it is.
const HintWord kHintWords[] = {{"pass"},
                               {"pwd"},
                               {"login"},
                               {"secret"},
                               {"identified"},
                               {"approle"},
                               {"linked"},
                               {"openrowset"},
                               {"opendatasource"},
                               {"credential"},
                               {"key_source"},
                               {"identity_value"},
                               {"cmdshell"},
                               {"jobstep"},
                               {"unclosed quotation"},
                               {"contrase"},
                               {"clave", joinedToAWord},
                               {"sp_", beginsASecretProcedure},
                               {"sysmail_", beginsASecretProcedure},
                               {"net use"},
                               {"runas"},
                               {"sqlcmd"},
                               {"osql"},
                               {"bcp"},
                               {"curl"},
                               {"wget"},
                               {"securestring"},
                               {"schtasks"},
                               {"dtexec"}};

// The words as one pattern, for texts with a character other than ASCII that matches a letter without
// regard to case; it leaves the checks out, which only costs a closer look.
const QRegularExpression kSecretHint = [] {
    QStringList words;
    for (const HintWord& hint : kHintWords)
        words << QString::fromLatin1(hint.word);
    return QRegularExpression(words.join(QLatin1Char('|')), QRegularExpression::CaseInsensitiveOption);
}();

// The characters other than ASCII that kSecretHint takes for a letter: the long s and the Kelvin sign.
constexpr char16_t kLongS = 0x017F;
constexpr char16_t kKelvin = 0x212A;

// Whether the text names one of the words, as kSecretHint would answer. Every line of the logs is asked:
// the text is read once, each letter tried against the words it begins; a text with one of the two other
// characters goes to the pattern.
bool namesAHint(const QString& text)
{
    // An address with credentials names no word: scheme://user:password@host.
    if (text.contains(QLatin1String("://")))
        return true;
    static const auto byFirst = [] {
        std::array<std::vector<const HintWord*>, 26> table;
        for (const HintWord& hint : kHintWords)
            table[size_t(hint.word[0] - 'a')].push_back(&hint);
        return table;
    }();
    const auto lower = [](char16_t c) -> char16_t { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    const char16_t* t = QStringView(text).utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = lower(t[i]);
        if (c < u'a' || c > u'z') {
            // Of the other characters only these two match a letter without regard to case.
            if (c == kLongS || c == kKelvin)
                return text.contains(kSecretHint);
            continue;
        }
        for (const HintWord* hint : byFirst[c - u'a']) {
            const QLatin1StringView word(hint->word);
            if (n - i < word.size())
                continue;
            qsizetype k = 1;
            while (k < word.size() && lower(t[i + k]) == char16_t(uchar(word.data()[k])))
                ++k;
            if (k == word.size() && (!hint->check || hint->check(text, i, i + k)))
                return true;
        }
    }
    return false;
}

// Clause keys (and column names) whose value is a secret when an "=" follows them.
const QSet<QString> kSecretKeys = {QStringLiteral("PASSWORD"),      QStringLiteral("OLD_PASSWORD"),
                                   QStringLiteral("MEDIAPASSWORD"), QStringLiteral("SECRET"),
                                   QStringLiteral("PWD"),           QStringLiteral("KEY_SOURCE"),
                                   QStringLiteral("IDENTITY_VALUE")};

// Functions whose first argument is a pass-phrase or a password.
const QSet<QString> kSecretFunctions = {QStringLiteral("ENCRYPTBYPASSPHRASE"),
                                        QStringLiteral("DECRYPTBYPASSPHRASE"), QStringLiteral("PWDENCRYPT"),
                                        QStringLiteral("PWDCOMPARE")};

// A password option of a command line, in any case, after any blank: sqlcmd, osql and bcp -P, Windows
// tools' /P, -pSecret, --password and -password, wget's --ftp-password and the like, curl's -u user:password,
// schtasks' /RP, dtexec's /De[crypt], PowerShell's ConvertTo-SecureString, net use's password before
// /user:, runas and the other /user: forms.
const QRegularExpression kCommandPassword(
    QStringLiteral(
        "(?:^|[\\s\\p{Z}])(?:(?:--?|/)p(?:[\\s\\p{Z}]+\\S|\\S)|--?[a-z-]*password|(?:-u|--user)[\\s\\p{Z}=]*"
        "[^\\s:]*:\\S|/rp\\b|/de(?:crypt)?\\b)|\\bnet[\\s\\p{Z}]+use\\b|/user:|/savecred|"
        "convertto-securestring"),
    QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);

// A name that holds a secret: a password column, a configuration key such as SMTPPASSWORD, by the secret
// words of the keyword table.
bool namesASecret(const QString& name)
{
    return sql::namesASecret(name);
}

// A literal that is only such a name: the statement reads or writes a secret configuration key.
bool isSecretKeyName(const QString& text)
{
    static const QRegularExpression oneWord(QStringLiteral("^\\s*[A-Za-z_][A-Za-z0-9_.]*\\s*$"));
    return namesASecret(text) && oneWord.match(text).hasMatch();
}

// Objects whose CREATE or ALTER carries a password or a secret.
const QSet<QString> kSecretObjects = {QStringLiteral("LOGIN"), QStringLiteral("APPLICATION"),
                                      QStringLiteral("CREDENTIAL")};

const QSet<QString> kRemoteSources = {QStringLiteral("OPENROWSET"), QStringLiteral("OPENDATASOURCE")};

// Keywords in an argument's place that are no value of the caller's.
const QSet<QString> kNotValues = {QStringLiteral("NULL"), QStringLiteral("DEFAULT"), QStringLiteral("OUTPUT"),
                                  QStringLiteral("OUT")};

struct Masked {
    QString text;
    QStringList hidden;       // what the masks took away
    bool secret = false;      // some statement of it bears a secret
    bool secretNames = false; // it names a password column or a secret key: what an error quotes of its
                              // rows may be a secret
    QSet<QString> names;      // the names it shows unmasked (objects, columns), upper case
};

Masked maskText(const QString& text, int nesting);

// SQL Server's message echoes the rest of the statement from the open quote: all of it goes.
QString maskUnclosedQuote(QString text)
{
    static const QString lead = QStringLiteral("Unclosed quotation mark after the character string '");
    for (qsizetype at = text.indexOf(lead, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(lead, at + lead.size(), Qt::CaseInsensitive)) {
        const qsizetype from = at + lead.size();
        if (QStringView(text).mid(from).startsWith(QLatin1String("***'")))
            continue;
        const qsizetype close = text.lastIndexOf(QLatin1String("'."));
        const qsizetype to = close >= from ? close : text.size();
        text.replace(from, to - from, kHidden);
    }
    return text;
}

class SecretMasker {
public:
    SecretMasker(const QString& text, int nesting)
        : text_(text), tokens_(tokenize(text).tokens), n_(int(tokens_.size())), nesting_(nesting),
          masks_(tokens_.size())
    {
    }

    Masked run()
    {
        findSecretLiterals();
        findProcedureVariables();
        bool secret = false;
        statements_ = sql::statementSpans(tokens_);
        statementEnd_.assign(tokens_.size(), 0);
        for (int i = 0; i < n_; ++i)
            statementEnd_[i] = i + 1;
        for (const auto& [from, to] : statements_)
            for (int i = from; i < to; ++i)
                statementEnd_[i] = to;
        for (const auto& [from, to] : statements_)
            if (bearsSecret(from, to)) {
                secret = true;
                maskStatement(from, to);
                findPasswordArguments(from, to);
            }
        maskAssignments();
        if (maskEveryLiteral_)
            for (int i = 0; i < n_; ++i)
                if (isLiteral(tokens_[i]) || tokens_[i].kind == Token::Number)
                    hideValue(i);
        const bool names = std::any_of(tokens_.begin(), tokens_.end(), [](const Token& t) {
            return (t.isName() && namesASecret(t.text)) || (isLiteral(t) && isSecretKeyName(t.text));
        });
        QSet<QString> shown;
        for (int i = 0; i < n_; ++i)
            if ((tokens_[i].isName() || tokens_[i].kind == Token::TempName) && !masks_[i])
                shown.insert(tokens_[i].text.toUpper());
        return {written(), hidden_, secret, names, std::move(shown)};
    }

private:
    bool opAt(int i, const char* op) const { return i >= 0 && i < n_ && tokens_[i].isOp(op); }
    bool wordAt(int i, const char* word) const { return i >= 0 && i < n_ && tokens_[i].is(word); }
    static bool isLiteral(const Token& t) { return t.kind == Token::String || t.kind == Token::NString; }

    static bool isSecretProcedure(const Token& t)
    {
        if (!t.isName())
            return false;
        return isSecretProcedureName(t.kind == Token::Word ? t.upper : t.text.toUpper());
    }

    // Literals that hold a statement or connection text with a secret: read as text of their own. They are
    // masked whole, since a text kept with its quotes doubled would confuse the connection-text rules.
    void findSecretLiterals()
    {
        for (int i = 0; i < n_; ++i) {
            const Token& t = tokens_[i];
            if (!isLiteral(t) || !namesAHint(t.text))
                continue;
            if (nesting_ >= kSecretNesting) {
                nested_.insert(i, {kHidden, {t.text}});
                continue;
            }
            // A literal that is only a name ('sp_addlogin' given to a variable) holds no statement.
            static const QRegularExpression oneName(QStringLiteral("^\\s*[\\w.\\[\\]]+\\s*$"));
            Masked inner = maskText(t.text, nesting_ + 1);
            if ((inner.secret && !oneName.match(t.text).hasMatch()) || inner.text != t.text)
                nested_.insert(i, std::move(inner));
        }
    }

    // Variables given the name of a password procedure: EXEC @proc 'u', 'x' calls it.
    void findProcedureVariables()
    {
        for (int i = 0; i < n_; ++i) {
            if (tokens_[i].kind != Token::Variable)
                continue;
            const int eq = assignmentAt(i);
            if (eq < 0 || eq + 1 >= n_ || !isLiteral(tokens_[eq + 1]))
                continue;
            QString name = tokens_[eq + 1].text.trimmed();
            name = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1);
            name.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
            Token named;
            named.kind = Token::Quoted;
            named.text = name;
            if (isSecretProcedure(named))
                procedureVariables_.insert(tokens_[i].text.toUpper());
        }
    }

    // EXEC [@r =] @proc, the variable at i holding a password procedure's name: the name is no secret.
    bool calledThrough(int i) const
    {
        return procedureVariables_.contains(tokens_[i].text.toUpper()) && !opAt(i + 1, "=") &&
               (wordAt(i - 1, "EXEC") || wordAt(i - 1, "EXECUTE") || opAt(i - 1, "="));
    }

    bool bearsSecret(int from, int to) const
    {
        const bool writes = wordAt(from, "INSERT") || wordAt(from, "MERGE");
        bool defaultSeen = false;
        for (int i = from; i < to; ++i) {
            const Token& t = tokens_[i];
            if (isSecretProcedure(t) || nested_.contains(i))
                return true;
            if (t.kind == Token::Variable) {
                const QStringView name = QStringView(t.text).mid(t.text.lastIndexOf(QLatin1Char('@')) + 1);
                if (name.contains(QLatin1String("PASS"), Qt::CaseInsensitive) ||
                    namesASecret(name.toString()))
                    return true;
                if (calledThrough(i))
                    return true;
            }
            if (isLiteral(t) && (isSecretKeyName(t.text) || t.text.contains(kCommandPassword)))
                return true;
            if (t.isName()) {
                const QString name = t.kind == Token::Word ? t.upper : t.text.toUpper();
                // A clause key or a password column given a value: PASSWORD =, [Password] =, email_password
                // =.
                if ((kSecretKeys.contains(name) || namesASecret(name)) && opAt(i + 1, "="))
                    return true;
                // A password column written by an INSERT's column list.
                if (writes && namesASecret(name))
                    return true;
            }
            if (t.kind != Token::Word)
                continue;
            if ((kSecretFunctions.contains(t.upper) && opAt(i + 1, "(")) ||
                kRemoteSources.contains(t.upper) || (t.is("IDENTIFIED") && wordAt(i + 1, "BY")) ||
                (t.is("BY") && wordAt(i + 1, "PASSWORD")))
                return true;
            if (t.is("CREATE") || t.is("ALTER"))
                for (int k = i + 1; k < std::min(to, i + 4); ++k)
                    if (tokens_[k].kind == Token::Word && kSecretObjects.contains(tokens_[k].upper))
                        return true;
            defaultSeen = defaultSeen || t.is("DEFAULT");
        }
        // A password column's default written by its table's definition: ADD Password ... DEFAULT 'x'.
        if (defaultSeen && (wordAt(from, "CREATE") || wordAt(from, "ALTER")))
            for (int i = from; i < to; ++i)
                if (tokens_[i].isName() && namesASecret(tokens_[i].text))
                    return true;
        return false;
    }

    // A procedure's call: EXEC [@r =] name ..., or a password procedure named first.
    bool isCall(int from) const
    {
        return wordAt(from, "EXEC") || wordAt(from, "EXECUTE") || isSecretProcedure(tokens_[from]);
    }

    // A bare, bracketed or double-quoted word that is a value, never a name: in a call, a word in an
    // argument's place (after "=", ",", the procedure's name, or another value: a missing comma); elsewhere
    // only a password clause's word (IDENTIFIED BY x, PASSWORD = x) and a double-quoted text among VALUES.
    // Column lists, a column given another column, object and option names stay.
    bool isArgument(int i, int from, bool call, bool values) const
    {
        const Token& t = tokens_[i];
        if (i == from || (t.kind == Token::Word && kNotValues.contains(t.upper)) || isSecretProcedure(t))
            return false;
        // A clause word (WHERE, AND, FROM, ...) goes on the statement's shape, not its values.
        if (sql::isKeyword(t, sql::Keyword(sql::EndsOperand | sql::EndsName | sql::EndsTableName |
                                           sql::EndsCondition | sql::StartsStatement | sql::BeginsStatement)))
            return false;
        if (opAt(i + 1, "=") || opAt(i + 1, "(") || opAt(i + 1, ".") || opAt(i - 1, "."))
            return false;
        const Token& prev = tokens_[i - 1];
        if (prev.is("BY"))
            return true;
        if (call)
            return prev.isOp("=") || prev.isOp(",") || isSecretProcedure(prev) || isLiteral(prev) ||
                   prev.kind == Token::Number || masks_[i - 1].has_value();
        if (prev.isOp("=") && i >= 2 && tokens_[i - 2].isName() &&
            ((tokens_[i - 2].kind == Token::Word && kSecretKeys.contains(tokens_[i - 2].upper)) ||
             namesASecret(tokens_[i - 2].text)))
            return true;
        if (masks_[i - 1].has_value() && tokens_[i - 1].isName())
            return true;
        return values && t.kind == Token::Quoted && text_.at(t.pos) == QLatin1Char('"') &&
               (prev.isOp(",") || prev.isOp("("));
    }

    void hide(int i, QString by)
    {
        if (masks_[i])
            return;
        if (const auto inner = nested_.constFind(i); inner != nested_.cend())
            hidden_ += inner->hidden;
        hidden_ << tokens_[i].text;
        masks_[i] = std::move(by);
    }

    void hideValue(int i)
    {
        const Token& t = tokens_[i];
        switch (t.kind) {
        case Token::String:
            hide(i, QStringLiteral("'***'"));
            break;
        case Token::NString:
            hide(i, QStringLiteral("N'***'"));
            break;
        case Token::Quoted:
            hide(i,
                 text_.at(t.pos) == QLatin1Char('[') ? QStringLiteral("[***]") : QStringLiteral("\"***\""));
            break;
        default:
            hide(i, kHidden);
            break;
        }
    }

    // The token of a called procedure's argument that is a name (sp_OAMethod's method), or -1.
    int nameArgument(int from, int to) const
    {
        int at = from;
        while (at < to && !isSecretProcedure(tokens_[at]))
            ++at;
        if (at == to)
            return -1;
        const Token& name = tokens_[at];
        const SecretProcedure* known =
            secretProceduresByName().value(name.kind == Token::Word ? name.upper : name.text.toUpper());
        if (!known || known->namePosition == 0)
            return -1;
        int position = 1;
        int depth = 0;
        for (int i = at + 1; i < to; ++i) {
            if (tokens_[i].isOp("("))
                ++depth;
            else if (tokens_[i].isOp(")"))
                --depth;
            else if (depth == 0 && tokens_[i].isOp(","))
                ++position;
            else if (depth == 0 && position == known->namePosition && isLiteral(tokens_[i]))
                return i;
        }
        return -1;
    }

    void maskStatement(int from, int to)
    {
        const bool call = isCall(from);
        const int kept = call ? nameArgument(from, to) : -1;
        bool values = false;
        for (int i = from; i < to; ++i) {
            if (i == kept)
                continue;
            const Token& t = tokens_[i];
            values = values || t.is("VALUES");
            if (isLiteral(t) || t.kind == Token::Number || (t.isName() && isArgument(i, from, call, values)))
                hideValue(i);
            else if (t.kind == Token::Variable && !opAt(i + 1, "=") && !calledThrough(i))
                passed_.insert(t.text.toUpper());
        }
    }

    // The "=" of an assignment to the variable at i: SET/SELECT @v = ..., DECLARE @v [AS] type[(n)] = ...
    int assignmentAt(int i) const
    {
        static const char* const assign[] = {"=", "+=", "-=", "*=", "/="};
        for (const char* op : assign)
            if (opAt(i + 1, op))
                return i + 1;
        if (!wordAt(i - 1, "DECLARE") && !opAt(i - 1, ","))
            return -1;
        int j = i + 1;
        if (wordAt(j, "AS"))
            ++j;
        if (j < n_ && tokens_[j].isName())
            ++j;
        if (opAt(j, "(")) {
            while (j < n_ && !tokens_[j].isOp(")"))
                ++j;
            ++j;
        }
        return opAt(j, "=") ? j : -1;
    }

    // Masks the values of the expression from `from` on, up to its statement's end. `sources` gets the
    // variables the value comes from; `query` tells that it comes from a query.
    void maskExpression(int from, QStringList* sources, bool* query)
    {
        int depth = 0;
        const int end = from < n_ ? statementEnd_[from] : n_;
        for (int j = from; j < end; ++j) {
            const Token& t = tokens_[j];
            if (t.isOp("(")) {
                ++depth;
            } else if (t.isOp(")")) {
                if (depth-- == 0)
                    break;
            } else if (depth == 0 && (t.isOp(",") || t.isOp(";"))) {
                break;
            } else if (isLiteral(t) || t.kind == Token::Number || t.kind == Token::Quoted) {
                hideValue(j);
            } else if (t.is("SELECT") || t.is("FROM")) {
                *query = true;
            } else if (t.kind == Token::Variable) {
                *sources << t.text.toUpper();
            }
        }
    }

    // A variable a secret statement was given is masked where it is assigned, and so, in turn, is every
    // variable its value came from. Each variable is followed once as passed and once more when it turns out
    // to hold a password, so a long chain of variables costs its length, not its square.
    // A password whose value comes from where a text shows no literal of its own (a table, a cursor, a
    // procedure's output) may be any literal of the text: then every literal is masked.
    void maskAssignments()
    {
        if (passed_.isEmpty())
            return;
        QHash<QString, std::vector<int>> uses;
        for (int i = 0; i < n_; ++i)
            if (tokens_[i].kind == Token::Variable)
                uses[tokens_[i].text.toUpper()].push_back(i);
        std::vector<QString> work(passed_.cbegin(), passed_.cend());
        QHash<QString, int> followed; // 1: as passed, 2: as a password
        while (!work.empty()) {
            const QString variable = std::move(work.back());
            work.pop_back();
            const bool password = passwordVariables_.contains(variable);
            const int level = password ? 2 : 1;
            if (followed.value(variable) >= level)
                continue;
            followed.insert(variable, level);
            for (const int i : uses.value(variable)) {
                if (password && readElsewhere(i))
                    maskEveryLiteral_ = true;
                const int eq = assignmentAt(i);
                if (eq < 0)
                    continue;
                QStringList sources;
                bool query = false;
                maskExpression(eq + 1, &sources, &query);
                maskEveryLiteral_ = maskEveryLiteral_ || (password && query);
                for (const QString& source : std::as_const(sources)) {
                    bool grew = false;
                    if (!passed_.contains(source)) {
                        passed_.insert(source);
                        grew = true;
                    }
                    if (password && !passwordVariables_.contains(source)) {
                        passwordVariables_.insert(source);
                        grew = true;
                    }
                    if (grew)
                        work.push_back(source);
                }
            }
        }
    }

    // The variable at i is given a value by a FETCH, an UPDATE or a procedure's output.
    bool readElsewhere(int i) const
    {
        const auto in = std::upper_bound(statements_.begin(), statements_.end(), i,
                                         [](int at, const auto& s) { return at < s.first; });
        const int first = in == statements_.begin() ? 0 : std::prev(in)->first;
        return wordAt(first, "FETCH") || wordAt(first, "UPDATE") || wordAt(first, "MERGE") ||
               wordAt(i + 1, "OUTPUT") || wordAt(i + 1, "OUT");
    }

    // The variables given to a password parameter of a procedure (by its position or its name, or to any
    // parameter of a procedure called through a variable or known by its name only), or to a password
    // clause (PASSWORD = @p).
    void findPasswordArguments(int from, int to)
    {
        for (int i = from; i < to; ++i) {
            const Token& t = tokens_[i];
            const bool throughVariable = t.kind == Token::Variable && calledThrough(i);
            if ((!throughVariable && !isSecretProcedure(t)) || opAt(i + 1, ".")) {
                if (t.isName() && opAt(i + 1, "=") && i + 2 < to && tokens_[i + 2].kind == Token::Variable &&
                    (kSecretKeys.contains(t.kind == Token::Word ? t.upper : t.text.toUpper()) ||
                     namesASecret(t.text)))
                    passwordVariables_.insert(tokens_[i + 2].text.toUpper());
                continue;
            }
            const SecretProcedure* known =
                throughVariable
                    ? nullptr
                    : secretProceduresByName().value(t.kind == Token::Word ? t.upper : t.text.toUpper());
            passwordArguments(known, i + 1, to);
            return;
        }
    }

    void passwordArguments(const SecretProcedure* procedure, int from, int to)
    {
        const auto isPassword = [&](int position, const QString& name) {
            if (!procedure)
                return true;
            for (const SecretParameter& p : procedure->parameters) {
                if (name.isEmpty()
                        ? (p.position == position || p.position == 0)
                        : (p.name && name.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0))
                    return true;
            }
            return false;
        };
        int position = 1;
        int depth = 0;
        int start = from;
        for (int i = from; i <= to; ++i) {
            if (i < to && tokens_[i].isOp("(")) {
                ++depth;
                continue;
            }
            if (i < to && tokens_[i].isOp(")")) {
                depth = std::max(0, depth - 1);
                continue;
            }
            if (i < to && !(depth == 0 && tokens_[i].isOp(",")))
                continue;
            int value = start;
            QString name;
            if (start + 1 < i && tokens_[start].kind == Token::Variable && tokens_[start + 1].isOp("=")) {
                name = tokens_[start].text;
                value = start + 2;
            }
            if (isPassword(position, name))
                for (int k = value; k < i; ++k)
                    if (tokens_[k].kind == Token::Variable)
                        passwordVariables_.insert(tokens_[k].text.toUpper());
            ++position;
            start = i + 1;
        }
    }

    QString written() const
    {
        QString out;
        int copied = 0;
        for (int i = 0; i < n_; ++i) {
            if (!masks_[i])
                continue;
            out += QStringView(text_).mid(copied, tokens_[i].pos - copied);
            out += *masks_[i];
            copied = tokens_[i].end;
        }
        if (copied == 0)
            return text_;
        out += QStringView(text_).mid(copied);
        return out;
    }

    const QString text_;
    const std::vector<Token> tokens_;
    const int n_;
    const int nesting_;
    std::vector<std::optional<QString>> masks_;
    QHash<int, Masked> nested_;
    QSet<QString> passed_;             // variables given to a secret statement, upper case
    QSet<QString> procedureVariables_; // variables holding a password procedure's name, upper case
    QSet<QString> passwordVariables_;  // variables that hold a password, upper case
    std::vector<std::pair<int, int>> statements_;
    std::vector<int> statementEnd_; // the end of the statement each token is part of
    bool maskEveryLiteral_ = false;
    QStringList hidden_;
};

// The contents of a text's comments as the lexer reads them (between "/*" and its "*/", nested, or after
// "--" to the line's end): a key written in a comment has its value there, never past the comment's end.
using Spans = std::vector<std::pair<qsizetype, qsizetype>>;

Spans commentContents(const QString& text)
{
    Spans out;
    if (!text.contains(QLatin1String("--")) && !text.contains(QLatin1String("/*")))
        return out;
    const std::vector<Token> tokens = tokenize(text).tokens;
    const auto starts = [&](qsizetype i, const char* two, qsizetype to) {
        return i + 1 < to && text.at(i) == QLatin1Char(two[0]) && text.at(i + 1) == QLatin1Char(two[1]);
    };
    qsizetype gapFrom = 0;
    for (size_t k = 0; k <= tokens.size(); ++k) {
        const qsizetype gapTo = k < tokens.size() ? tokens[k].pos : text.size();
        for (qsizetype i = gapFrom; i < gapTo;) {
            if (starts(i, "--", gapTo)) {
                qsizetype end = text.indexOf(QLatin1Char('\n'), i);
                if (end < 0 || end > gapTo)
                    end = gapTo;
                out.emplace_back(i + 2, end);
                i = end;
            } else if (starts(i, "/*", gapTo)) {
                // A nested comment's markers end the text around them: a value never runs over a "*/".
                int depth = 0;
                qsizetype j = i;
                qsizetype piece = i + 2;
                while (j < gapTo) {
                    if (starts(j, "/*", gapTo)) {
                        if (depth++ > 0)
                            out.emplace_back(piece, j);
                        piece = j += 2;
                    } else if (starts(j, "*/", gapTo)) {
                        out.emplace_back(piece, j);
                        piece = j += 2;
                        if (--depth == 0)
                            break;
                    } else {
                        ++j;
                    }
                }
                if (depth > 0)
                    out.emplace_back(piece, gapTo);
                i = j;
            } else {
                ++i;
            }
        }
        if (k < tokens.size())
            gapFrom = tokens[k].end;
    }
    return out;
}

// Where the piece of comment holding `at` ends, or -1 outside comments. The pieces come in the text's order.
qsizetype commentEnd(const Spans& comments, qsizetype at)
{
    const auto after = std::upper_bound(comments.begin(), comments.end(), at,
                                        [](qsizetype a, const auto& span) { return a < span.first; });
    if (after == comments.begin())
        return -1;
    const auto& [from, to] = *std::prev(after);
    return at >= from && at < to ? to : -1;
}

// A value cut at its comment's end loses the blanks before the end, so that "pwd=x */" masks to "pwd=*** */".
qsizetype withoutTrailingBlanks(const QString& text, qsizetype from, qsizetype to)
{
    while (to > from && text.at(to - 1).isSpace())
        --to;
    return to;
}

// A text with spans of it replaced by the mask, the spans given in the text's order.
class Spliced {
public:
    explicit Spliced(const QString& text) : text_(text) {}
    // Where the text is copied up to.
    qsizetype copied() const { return copied_; }
    void hide(qsizetype from, qsizetype to)
    {
        out_ += QStringView(text_).mid(copied_, from - copied_);
        out_ += kHidden;
        copied_ = to;
    }
    // A span inside the last one hidden only stretches it.
    void stretch(qsizetype to) { copied_ = to; }
    QString result()
    {
        if (copied_ == 0)
            return text_;
        out_ += QStringView(text_).mid(copied_);
        return std::move(out_);
    }

private:
    const QString& text_;
    QString out_;
    qsizetype copied_ = 0;
};

// Parameter-string passwords, found as the string's readers find them.
QString maskParameterPasswords(const QString& text)
{
    const Spans comments = commentContents(text);
    Spliced out(text);
    qsizetype semicolon = -2;
    for (auto item = platform::text::nextParameterItem(text, 0, &semicolon); item;
         item = platform::text::nextParameterItem(text, item->at + 1, &semicolon)) {
        if (!item->name.contains(QLatin1String("password"), Qt::CaseInsensitive))
            continue;
        qsizetype valueTo = item->valueTo;
        if (const qsizetype end = commentEnd(comments, item->at); end >= 0 && valueTo > end) {
            valueTo = withoutTrailingBlanks(text, item->valueFrom, end);
            if (valueTo == item->valueFrom)
                continue;
        }
        if (valueTo <= out.copied())
            continue;
        if (item->valueFrom >= out.copied())
            out.hide(item->valueFrom, valueTo);
        else
            out.stretch(valueTo);
    }
    return out.result();
}

// Connection texts' password keys. A value masked already (by the statement rules or an earlier masking)
// is left as it is, so masking a masked text changes nothing; a value the statement rules masked in pieces
// ("*** ***") becomes one mask.
QString maskConnectionKeys(const QString& text)
{
    static const QRegularExpression key(
        QStringLiteral(
            "\\b((?:passwd|password|pwd)\\s*=\\s*+)(?!N?'\\*\\*\\*'|\\*\\*\\*(?!\\w|\\s+\\*\\*\\*))"
            "(?:\"[^\"]*\"|'(?:[^']|'')*'|\\{(?:[^}]|\\}\\})*\\}|[^;\\r\\n]*)"),
        QRegularExpression::CaseInsensitiveOption);
    const Spans comments = commentContents(text);
    // The text is checked for valid UTF-16 once, not at every match: a lone surrogate is matched as a
    // replacement character of the same length.
    QString valid;
    if (!text.isValidUtf16()) {
        valid = text;
        for (QChar& c : valid)
            if (c.isSurrogate())
                c = QChar::ReplacementCharacter;
    }
    const QString& subject = valid.isEmpty() ? text : valid;
    Spliced out(text);
    for (qsizetype from = 0; from <= text.size();) {
        const QRegularExpressionMatch m = key.match(subject, from, QRegularExpression::NormalMatch,
                                                    QRegularExpression::DontCheckSubjectStringMatchOption);
        if (!m.hasMatch())
            break;
        const qsizetype at = m.capturedStart(0);
        qsizetype valueFrom = m.capturedEnd(1);
        qsizetype valueTo = m.capturedEnd(0);
        if (const qsizetype end = commentEnd(comments, at); end >= 0 && valueTo > end) {
            const QRegularExpressionMatch cut =
                key.match(QStringView(subject).mid(at, end - at), 0, QRegularExpression::NormalMatch,
                          QRegularExpression::AnchorAtOffsetMatchOption |
                              QRegularExpression::DontCheckSubjectStringMatchOption);
            valueTo = cut.hasMatch()
                          ? withoutTrailingBlanks(text, at + cut.capturedEnd(1), at + cut.capturedEnd(0))
                          : 0;
            if (!cut.hasMatch() || valueTo == at + cut.capturedEnd(1)) {
                from = at + 1;
                continue;
            }
            valueFrom = at + cut.capturedEnd(1);
        }
        out.hide(valueFrom, valueTo);
        from = std::max(valueTo, at + 1);
    }
    return out.result();
}

// Replaces group 1 of every match of `pattern` with the mask, unless it is the mask already; a match is
// taken only where `wanted` says so.
template <typename Wanted>
QString maskGroup(const QString& text, const QRegularExpression& pattern, Wanted wanted)
{
    Spliced out(text);
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedView(1) == kHidden || m.capturedLength(1) == 0 || !wanted(m))
            continue;
        out.hide(m.capturedStart(1), m.capturedEnd(1));
    }
    return out.result();
}

// The password of an address with credentials: scheme://user:password@host.
QString maskAddressPasswords(const QString& text)
{
    static const QRegularExpression address(
        QStringLiteral("\\b[a-z][a-z0-9+.-]*://[^\\s/:@'\"]*:([^\\s/@'\"]+)@"),
        QRegularExpression::CaseInsensitiveOption);
    if (!text.contains(QLatin1String("://")))
        return text;
    return maskGroup(text, address, [](const QRegularExpressionMatch&) { return true; });
}

// A JSON member whose name names a secret: "password": "value".
QString maskJsonPasswords(const QString& text)
{
    static const QRegularExpression value(
        QStringLiteral("\"[^\"\\\\]{1,64}\"\\s*:\\s*\"((?:[^\"\\\\]|\\\\.)*)\""));
    if (!text.contains(QLatin1Char('"')) || !text.contains(QLatin1Char(':')))
        return text;
    return maskGroup(text, value, [](const QRegularExpressionMatch& m) {
        const QStringView whole = m.capturedView(0);
        return namesASecret(whole.mid(1, whole.indexOf(QLatin1Char('"'), 1) - 1).toString());
    });
}

// A key written in a comment with ":" or "=" (-- contraseña: x, /* password: x */): its value up to the end
// of that piece of comment.
QString maskCommentKeys(const QString& text)
{
    static const QRegularExpression key(QStringLiteral("[\\w.]+\\s*[:=]\\s*"),
                                        QRegularExpression::UseUnicodePropertiesOption);
    const Spans comments = commentContents(text);
    Spliced out(text);
    for (const auto& [from, to] : comments) {
        const QStringView piece = QStringView(text).mid(from, to - from);
        for (auto it = key.globalMatch(piece); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QStringView name = m.capturedView(0).trimmed();
            if (!namesASecret(name.chopped(1).trimmed().toString()))
                continue;
            const qsizetype valueFrom = from + m.capturedEnd(0);
            const qsizetype semicolon =
                QStringView(text).mid(valueFrom, to - valueFrom).indexOf(QLatin1Char(';'));
            const qsizetype end = semicolon < 0 ? to : valueFrom + semicolon;
            const qsizetype valueTo = withoutTrailingBlanks(text, valueFrom, end);
            if (valueTo > valueFrom && QStringView(text).mid(valueFrom, valueTo - valueFrom) != kHidden &&
                valueFrom >= out.copied())
                out.hide(valueFrom, valueTo);
            break;
        }
    }
    return out.result();
}

Masked maskText(const QString& text, int nesting)
{
    if (!namesAHint(text))
        return {text, {}, false};
    Masked out = SecretMasker(maskUnclosedQuote(text), nesting).run();
    out.text = maskCommentKeys(
        maskJsonPasswords(maskAddressPasswords(maskConnectionKeys(maskParameterPasswords(out.text)))));
    return out;
}

} // namespace

QString maskSecrets(const QString& text)
{
    return maskText(text, 0).text;
}

QString maskSecretsOf(const QString& description, const QString& statement)
{
    QString out = maskSecrets(description);
    const Masked masked = maskText(statement, 0);
    const QStringList& hidden = masked.hidden;
    if (hidden.isEmpty() && !masked.secretNames)
        return out;
    // What the server quotes of a statement with secrets is taken for one of them, unless it is a name the
    // statement shows (Invalid object name 'dbo.T').
    static const QRegularExpression quoted(QStringLiteral("'((?:[^']|'')*)'?"));
    const auto isShownName = [&masked](QStringView quote) {
        if (quote.isEmpty())
            return false;
        for (QStringView part : quote.split(QLatin1Char('.'))) {
            part = part.trimmed();
            if (part.startsWith(QLatin1Char('[')) && part.endsWith(QLatin1Char(']')))
                part = part.mid(1, part.size() - 2);
            if (!masked.names.contains(part.toString().toUpper()))
                return false;
        }
        return true;
    };
    out = maskGroup(out, quoted,
                    [&](const QRegularExpressionMatch& m) { return !isShownName(m.capturedView(1)); });
    for (const QString& value : hidden)
        if (value.trimmed().size() >= 3)
            out.replace(value, kHidden);
    return out;
}

} // namespace platform
