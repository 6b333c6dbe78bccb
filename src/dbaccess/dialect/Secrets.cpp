#include "dbaccess/dialect/Secrets.h"

#include "dbaccess/dialect/Keywords.h"
#include "dbaccess/dialect/Lexer.h"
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

namespace dialect {

namespace {

const QString kHidden = QStringLiteral("***");

// Past this depth a literal inside a literal is masked whole.
constexpr int kSecretNesting = 4;

// A text that names none of these holds no secret: it is given back as it is.
const char* const kHintWords[] = {"pass",       "pwd",        "login",
                                  "secret",     "identified", "approle",
                                  "linked",     "openrowset", "opendatasource",
                                  "credential", "key_source", "identity_value",
                                  "cmdshell",   "jobstep",    "unclosed quotation"};

// The words as one pattern, for texts with a character other than ASCII that matches a letter without
// regard to case.
const QRegularExpression kSecretHint = [] {
    QStringList words;
    for (const char* word : kHintWords)
        words << QString::fromLatin1(word);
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
    static const auto byFirst = [] {
        std::array<std::vector<QLatin1StringView>, 26> table;
        for (const char* word : kHintWords)
            table[size_t(word[0] - 'a')].emplace_back(word);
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
        for (const QLatin1StringView word : byFirst[c - u'a']) {
            if (n - i < word.size())
                continue;
            qsizetype k = 1;
            while (k < word.size() && lower(t[i + k]) == char16_t(uchar(word.data()[k])))
                ++k;
            if (k == word.size())
                return true;
        }
    }
    return false;
}

// System procedures that take a password, a secret or a connection text.
const QSet<QString> kSecretProcedures = {
    QStringLiteral("SP_ADDLOGIN"),          QStringLiteral("SP_PASSWORD"),
    QStringLiteral("SP_ADDLINKEDSRVLOGIN"), QStringLiteral("SP_ADDLINKEDSERVER"),
    QStringLiteral("SP_ADDAPPROLE"),        QStringLiteral("SP_APPROLEPASSWORD"),
    QStringLiteral("SP_SETAPPROLE"),        QStringLiteral("SP_CHANGE_USERS_LOGIN"),
    QStringLiteral("SP_ADDREMOTELOGIN"),    QStringLiteral("SP_CONTROL_DBMASTERKEY_PASSWORD"),
};

// Clause keys (and column names) whose value is a secret when an "=" follows them.
const QSet<QString> kSecretKeys = {QStringLiteral("PASSWORD"),      QStringLiteral("OLD_PASSWORD"),
                                   QStringLiteral("MEDIAPASSWORD"), QStringLiteral("SECRET"),
                                   QStringLiteral("PWD"),           QStringLiteral("KEY_SOURCE"),
                                   QStringLiteral("IDENTITY_VALUE")};

// Functions whose first argument is a pass-phrase or a password.
const QSet<QString> kSecretFunctions = {QStringLiteral("ENCRYPTBYPASSPHRASE"),
                                        QStringLiteral("DECRYPTBYPASSPHRASE"), QStringLiteral("PWDENCRYPT"),
                                        QStringLiteral("PWDCOMPARE")};

// A password option of a command line (sqlcmd, osql and bcp -P, Windows tools' /P, -pSecret) with its value.
const QRegularExpression kCommandPassword(QStringLiteral("(?:^|\\s)[-/][Pp](?:\\s+\\S|[^\\s])"));

// A name that holds a secret: a password column, a configuration key such as SMTPPASSWORD.
bool namesASecret(const QString& name)
{
    const QString upper = name.trimmed().toUpper();
    return upper.contains(QLatin1String("PASSWORD")) || upper.contains(QLatin1String("PASSWD")) ||
           upper.contains(QLatin1String("PWD")) || upper.contains(QLatin1String("SECRET"));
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
// Operators after which a word is an operand, not the start of a new statement.
const QSet<QString> kOperandBefore = {QStringLiteral("="),  QStringLiteral(","),  QStringLiteral("("),
                                      QStringLiteral("+"),  QStringLiteral("-"),  QStringLiteral("/"),
                                      QStringLiteral("%"),  QStringLiteral("<"),  QStringLiteral(">"),
                                      QStringLiteral("<="), QStringLiteral(">="), QStringLiteral("<>"),
                                      QStringLiteral("!="), QStringLiteral("||"), QStringLiteral(".")};

const QSet<QString> kNotValues = {QStringLiteral("NULL"), QStringLiteral("DEFAULT"), QStringLiteral("OUTPUT"),
                                  QStringLiteral("OUT")};

struct Masked {
    QString text;
    QStringList hidden;       // what the masks took away
    bool secret = false;      // some statement of it bears a secret
    bool secretNames = false; // it names a password column or a secret key: what an error quotes of its
                              // rows may be a secret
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
        for (const auto& [from, to] : statements())
            if (bearsSecret(from, to)) {
                secret = true;
                maskStatement(from, to);
            }
        maskAssignments();
        const bool names = std::any_of(tokens_.begin(), tokens_.end(), [](const Token& t) {
            return (t.isName() && namesASecret(t.text)) || (isLiteral(t) && isSecretKeyName(t.text));
        });
        return {written(), hidden_, secret, names};
    }

private:
    bool opAt(int i, const char* op) const { return i >= 0 && i < n_ && tokens_[i].isOp(op); }
    bool wordAt(int i, const char* word) const { return i >= 0 && i < n_ && tokens_[i].is(word); }
    static bool isLiteral(const Token& t) { return t.kind == Token::String || t.kind == Token::NString; }

    static bool isSecretProcedure(const Token& t)
    {
        if (!t.isName())
            return false;
        const QString name = t.kind == Token::Word ? t.upper : t.text.toUpper();
        return kSecretProcedures.contains(name) ||
               (name.startsWith(QLatin1String("SP_")) && name.contains(QLatin1String("PASSWORD")));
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

    // The words that begin a statement come from the layer's keyword table.
    static bool beginsStatement(const Token& t)
    {
        return detail::isKeyword(
            t, detail::Keyword(detail::EndsCondition | detail::StartsStatement | detail::BeginsStatement));
    }

    bool startsStatement(int i) const
    {
        const Token& t = tokens_[i];
        if (!beginsStatement(t))
            return false;
        if (i == 0)
            return true;
        // A word in a value's place (after "=", "," or "(") is an argument, not a new statement.
        const Token& prev = tokens_[i - 1];
        return prev.kind != Token::Op || !kOperandBefore.contains(prev.text);
    }

    std::vector<std::pair<int, int>> statements() const
    {
        std::vector<std::pair<int, int>> out;
        int depth = 0;
        int start = 0;
        for (int i = 0; i < n_; ++i) {
            const Token& t = tokens_[i];
            if (t.isOp("(")) {
                ++depth;
            } else if (t.isOp(")")) {
                depth = std::max(0, depth - 1);
            } else if (depth == 0 && t.isOp(";")) {
                out.emplace_back(start, i);
                start = i + 1;
            } else if (depth == 0 && i > start && startsStatement(i)) {
                out.emplace_back(start, i);
                start = i;
            }
        }
        out.emplace_back(start, n_);
        return out;
    }

    bool bearsSecret(int from, int to) const
    {
        const bool writes = wordAt(from, "INSERT") || wordAt(from, "MERGE");
        for (int i = from; i < to; ++i) {
            const Token& t = tokens_[i];
            if (isSecretProcedure(t) || nested_.contains(i))
                return true;
            if (t.kind == Token::Variable) {
                const QString name = t.text.toUpper();
                if (name.contains(QLatin1String("PASS")) || name.contains(QLatin1String("PWD")) ||
                    name.contains(QLatin1String("SECRET")))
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
        }
        return false;
    }

    // A bare or bracketed word in a value's place: after "=", ",", BY, a secret procedure's name, or
    // another value (a missing comma). Not an option's name, a function or a qualified name's part.
    bool isArgument(int i, int from) const
    {
        const Token& t = tokens_[i];
        if (i == from || (t.kind == Token::Word && kNotValues.contains(t.upper)) || isSecretProcedure(t))
            return false;
        // A clause word (WHERE, AND, FROM, ...) goes on the statement's shape, not its values.
        if (detail::isKeyword(t, detail::Keyword(detail::EndsOperand | detail::EndsName |
                                                 detail::EndsTableName | detail::EndsCondition |
                                                 detail::StartsStatement | detail::BeginsStatement)))
            return false;
        if (opAt(i + 1, "=") || opAt(i + 1, "(") || opAt(i + 1, "."))
            return false;
        const Token& prev = tokens_[i - 1];
        return prev.isOp("=") || prev.isOp(",") || prev.is("BY") || isSecretProcedure(prev) ||
               isLiteral(prev) || prev.kind == Token::Number || masks_[i - 1].has_value();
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

    void maskStatement(int from, int to)
    {
        for (int i = from; i < to; ++i) {
            const Token& t = tokens_[i];
            if (isLiteral(t) || t.kind == Token::Number || (t.isName() && isArgument(i, from)))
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

    // Masks the values of the expression from `from` on; true when it names a variable not yet followed.
    bool maskExpression(int from)
    {
        bool grew = false;
        int depth = 0;
        for (int j = from; j < n_; ++j) {
            const Token& t = tokens_[j];
            if (t.isOp("(")) {
                ++depth;
            } else if (t.isOp(")")) {
                if (depth-- == 0)
                    break;
            } else if (depth == 0 && (t.isOp(",") || t.isOp(";") || (j > from && startsStatement(j)))) {
                break;
            } else if (isLiteral(t) || t.kind == Token::Number || t.kind == Token::Quoted) {
                hideValue(j);
            } else if (t.kind == Token::Variable && !passed_.contains(t.text.toUpper())) {
                passed_.insert(t.text.toUpper());
                grew = true;
            }
        }
        return grew;
    }

    // A variable a secret statement was given is masked where it is assigned, and so, in turn, is every
    // variable its value came from.
    void maskAssignments()
    {
        for (bool grew = !passed_.isEmpty(); grew;) {
            grew = false;
            for (int i = 0; i < n_; ++i) {
                const Token& t = tokens_[i];
                if (t.kind != Token::Variable || !passed_.contains(t.text.toUpper()))
                    continue;
                const int eq = assignmentAt(i);
                if (eq >= 0 && maskExpression(eq + 1))
                    grew = true;
            }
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
    QStringList hidden_;
};

// Parameter-string passwords, found as the string's readers find them.
QString maskParameterPasswords(const QString& text)
{
    QString out;
    qsizetype copied = 0;
    for (auto item = platform::text::nextParameterItem(text); item;
         item = platform::text::nextParameterItem(text, item->at + 1)) {
        if (!item->name.contains(QLatin1String("password"), Qt::CaseInsensitive) || item->valueTo <= copied)
            continue;
        // A value inside one masked already only stretches the mask.
        if (item->valueFrom >= copied) {
            out += QStringView(text).mid(copied, item->valueFrom - copied);
            out += kHidden;
        }
        copied = item->valueTo;
    }
    if (copied == 0)
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

// Connection texts' password keys. A value masked already (by the statement rules or an earlier masking)
// is left as it is, so masking a masked text changes nothing; a value the statement rules masked in pieces
// ("*** ***") becomes one mask.
QString maskConnectionKeys(const QString& text)
{
    static const QRegularExpression key(
        QStringLiteral("\\b((?:password|pwd)\\s*=\\s*+)(?!N?'\\*\\*\\*'|\\*\\*\\*(?!\\w|\\s+\\*\\*\\*))"
                       "(?:\"[^\"]*\"|'(?:[^']|'')*'|\\{(?:[^}]|\\}\\})*\\}|[^;\\r\\n]*)"),
        QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    out.replace(key, QStringLiteral("\\1***"));
    return out;
}

Masked maskText(const QString& text, int nesting)
{
    if (!namesAHint(text))
        return {text, {}, false};
    Masked out = SecretMasker(maskUnclosedQuote(text), nesting).run();
    out.text = maskConnectionKeys(maskParameterPasswords(out.text));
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
    // What the server quotes of a statement with secrets is taken for one of them.
    static const QRegularExpression quoted(QStringLiteral("'(?:[^']|'')*'?"));
    out.replace(quoted, QStringLiteral("'***'"));
    for (const QString& value : hidden)
        if (value.trimmed().size() >= 3)
            out.replace(value, kHidden);
    return out;
}

} // namespace dialect
