#include "dbaccess/dialect/Secrets.h"

#include "dbaccess/dialect/Lexer.h"
#include "platform/Text.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <optional>

// The text is cut into statements (at semicolons and at the words that begin one, outside parentheses);
// each statement that bears a secret has its values masked; then the assignments of the variables those
// statements were given are masked wherever they are in the text.

namespace dialect {

namespace {

const QString kHidden = QStringLiteral("***");

// Past this depth a literal inside a literal is masked whole.
constexpr int kSecretNesting = 4;

// A text that names none of these holds no statement secret, and is left to the plain rules.
const QRegularExpression
    kSecretHint(QStringLiteral("pass|pwd|login|secret|identified|approle|linked|"
                               "openrowset|opendatasource|credential|unclosed quotation"),
                QRegularExpression::CaseInsensitiveOption);

const QSet<QString> kStatementStarts = {
    QStringLiteral("SELECT"),   QStringLiteral("INSERT"),    QStringLiteral("UPDATE"),
    QStringLiteral("DELETE"),   QStringLiteral("MERGE"),     QStringLiteral("CREATE"),
    QStringLiteral("ALTER"),    QStringLiteral("DROP"),      QStringLiteral("EXEC"),
    QStringLiteral("EXECUTE"),  QStringLiteral("DECLARE"),   QStringLiteral("SET"),
    QStringLiteral("IF"),       QStringLiteral("ELSE"),      QStringLiteral("WHILE"),
    QStringLiteral("BEGIN"),    QStringLiteral("END"),       QStringLiteral("PRINT"),
    QStringLiteral("RETURN"),   QStringLiteral("GO"),        QStringLiteral("USE"),
    QStringLiteral("GRANT"),    QStringLiteral("REVOKE"),    QStringLiteral("DENY"),
    QStringLiteral("TRUNCATE"), QStringLiteral("RAISERROR"), QStringLiteral("THROW"),
    QStringLiteral("OPEN"),     QStringLiteral("CLOSE"),     QStringLiteral("FETCH"),
    QStringLiteral("BACKUP"),   QStringLiteral("RESTORE"),   QStringLiteral("DEALLOCATE"),
};

// System procedures that take a password, a secret or a connection text.
const QSet<QString> kSecretProcedures = {
    QStringLiteral("SP_ADDLOGIN"),          QStringLiteral("SP_PASSWORD"),
    QStringLiteral("SP_ADDLINKEDSRVLOGIN"), QStringLiteral("SP_ADDLINKEDSERVER"),
    QStringLiteral("SP_ADDAPPROLE"),        QStringLiteral("SP_APPROLEPASSWORD"),
    QStringLiteral("SP_SETAPPROLE"),        QStringLiteral("SP_CHANGE_USERS_LOGIN"),
    QStringLiteral("SP_ADDREMOTELOGIN"),    QStringLiteral("SP_CONTROL_DBMASTERKEY_PASSWORD"),
};

// Clause keys whose value is a secret when an "=" follows them.
const QSet<QString> kSecretKeys = {QStringLiteral("PASSWORD"), QStringLiteral("OLD_PASSWORD"),
                                   QStringLiteral("MEDIAPASSWORD"), QStringLiteral("SECRET"),
                                   QStringLiteral("PWD")};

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
    QStringList hidden; // what the masks took away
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
        for (const auto& [from, to] : statements())
            if (bearsSecret(from, to))
                maskStatement(from, to);
        maskAssignments();
        return {written(), hidden_};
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
            if (!isLiteral(t) || !t.text.contains(kSecretHint))
                continue;
            if (nesting_ >= kSecretNesting) {
                nested_.insert(i, {kHidden, {t.text}});
                continue;
            }
            Masked inner = maskText(t.text, nesting_ + 1);
            if (inner.text != t.text)
                nested_.insert(i, std::move(inner));
        }
    }

    bool startsStatement(int i) const
    {
        const Token& t = tokens_[i];
        if (t.kind != Token::Word || !kStatementStarts.contains(t.upper))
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
        for (int i = from; i < to; ++i) {
            const Token& t = tokens_[i];
            if (isSecretProcedure(t) || nested_.contains(i))
                return true;
            if (t.kind == Token::Variable) {
                const QString name = t.text.toUpper();
                if (name.contains(QLatin1String("PASS")) || name.contains(QLatin1String("PWD")) ||
                    name.contains(QLatin1String("SECRET")))
                    return true;
            }
            if (t.kind != Token::Word)
                continue;
            if ((kSecretKeys.contains(t.upper) && opAt(i + 1, "=")) || kRemoteSources.contains(t.upper) ||
                (t.is("IDENTIFIED") && wordAt(i + 1, "BY")) || (t.is("BY") && wordAt(i + 1, "PASSWORD")))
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
            else if (t.kind == Token::Variable && !opAt(i + 1, "="))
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
    QSet<QString> passed_; // variables given to a secret statement, upper case
    QStringList hidden_;
};

Masked maskText(const QString& text, int nesting)
{
    if (!text.contains(kSecretHint))
        return {platform::text::maskSecrets(text), {}};
    Masked out = SecretMasker(maskUnclosedQuote(text), nesting).run();
    out.text = platform::text::maskSecrets(out.text);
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
    const QStringList hidden = maskText(statement, 0).hidden;
    if (hidden.isEmpty())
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
