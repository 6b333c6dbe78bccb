#include "platform/Secrets.h"

#include "platform/SecretsInternal.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <vector>

// The one masker of the program. A text is looked at once for a word that may name a secret; only then is it
// read on its tokens and cut into statements (at semicolons and at the words that begin one, outside
// parentheses); each statement that bears a secret has its values masked; then the assignments of the
// variables those statements were given are masked wherever they are in the text; last, parameter-string
// passwords and connection-text keys.

namespace platform {

using sql::ListedWord;
using sql::OpText;
using sql::Token;
using sql::tokenize;

namespace secrets {

namespace {

// Past this depth a literal inside a literal is masked whole.
constexpr int kSecretNesting = 4;

// Functions whose first argument is a pass-phrase or a password.
const QSet<QString> kSecretFunctions = {QStringLiteral("ENCRYPTBYPASSPHRASE"),
                                        QStringLiteral("DECRYPTBYPASSPHRASE"), QStringLiteral("PWDENCRYPT"),
                                        QStringLiteral("PWDCOMPARE")};

// A password option of a command line, in any case, after any blank: sqlcmd, osql and bcp -P, Windows
// tools' /P, -pSecret, --password and -password, wget's --ftp-password and the like, curl's -u user:password,
// schtasks' /RP, dtexec's /De[crypt], PowerShell's ConvertTo-SecureString, net use's password before
// /user:, runas and the other /user: forms. Runs of option letters and user names are bounded, so a long
// literal is read in one pass.
const QRegularExpression kCommandPassword(
    QStringLiteral(
        "(?:^|[\\s\\p{Z}])(?:(?:--?|/)p(?:[\\s\\p{Z}]+\\S|\\S)|--?[a-z-]{0,64}password|(?:-u|--user)"
        "[\\s\\p{Z}=]{0,64}[^\\s:]{0,256}:\\S|/rp\\b|/de(?:crypt)?\\b)|\\bnet[\\s\\p{Z}]+use\\b|"
        "/user:|/savecred|convertto-securestring"),
    QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);

// Types whose length or precision is written in parentheses: varchar(30) is no value.
const QSet<QString> kSizedTypes = {
    QStringLiteral("CHAR"),     QStringLiteral("VARCHAR"),   QStringLiteral("NCHAR"),
    QStringLiteral("NVARCHAR"), QStringLiteral("BINARY"),    QStringLiteral("VARBINARY"),
    QStringLiteral("DECIMAL"),  QStringLiteral("NUMERIC"),   QStringLiteral("DEC"),
    QStringLiteral("FLOAT"),    QStringLiteral("DATETIME2"), QStringLiteral("DATETIMEOFFSET"),
    QStringLiteral("TIME")};

// Objects whose CREATE or ALTER carries a password or a secret.
const QSet<QString> kSecretObjects = {QStringLiteral("LOGIN"), QStringLiteral("APPLICATION"),
                                      QStringLiteral("CREDENTIAL")};

// The number types a variable may be declared with.
const QSet<QString> kNumberTypes = {
    QStringLiteral("INT"),     QStringLiteral("BIGINT"), QStringLiteral("SMALLINT"),
    QStringLiteral("TINYINT"), QStringLiteral("BIT"),    QStringLiteral("DECIMAL"),
    QStringLiteral("NUMERIC"), QStringLiteral("DEC"),    QStringLiteral("FLOAT"),
    QStringLiteral("REAL"),    QStringLiteral("MONEY"),  QStringLiteral("SMALLMONEY"),
    QStringLiteral("INTEGER")};

const QSet<QString> kRemoteSources = {QStringLiteral("OPENROWSET"), QStringLiteral("OPENDATASOURCE")};

// Keywords in an argument's place that are no value of the caller's.
const QSet<QString> kNotValues = {QStringLiteral("NULL"), QStringLiteral("DEFAULT"), QStringLiteral("OUTPUT"),
                                  QStringLiteral("OUT")};

class SecretMasker : private StatementShape {
public:
    SecretMasker(const QString& text, int nesting)
        : StatementShape(text), nesting_(nesting), masks_(tokens_.size())
    {
    }

    Masked run()
    {
        findSecretLiterals();
        findProcedureVariables();
        bool secret = false;
        findNumberVariables();
        for (const auto& [from, to] : statements_) {
            const Bears bears = bearsSecret(from, to);
            if (bears == Bears::Nothing)
                continue;
            secret = true;
            if (bears == Bears::AssignedValues) {
                maskAssignedValues(from, to);
                continue;
            }
            maskStatement(from, to);
            findPasswordArguments(from, to);
        }
        findSpelledPasswords();
        // A variable only named for a secret has what it is given masked, and nothing around it.
        for (const Token& t : tokens_)
            if (t.kind == Token::Variable && namedForASecret(t.text) &&
                !numberVariables_.contains(t.text.toUpper()))
                passed_.insert(t.text.toUpper());
        maskAssignments();
        if (maskEveryLiteral_)
            maskEveryLiteralButPrinted();
        const bool names = std::any_of(tokens_.begin(), tokens_.end(), [](const Token& t) {
            return (t.isName() && namesASecret(t.text)) || (isLiteral(t) && isSecretKeyName(t.text));
        });
        QSet<QString> shown;
        for (int i = 0; i < n_; ++i)
            if ((tokens_[i].isName() || tokens_[i].kind == Token::TempName) && !masks_[i])
                shown.insert(tokens_[i].text.toUpper());
        for (const Token& t : tokens_)
            if (t.kind == Token::Variable && namedForASecret(t.text) &&
                !numberVariables_.contains(t.text.toUpper()))
                passwordVariables_.insert(t.text.toUpper());
        return {written(), hidden_, secret, names, std::move(shown), std::move(passwordVariables_)};
    }

private:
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

    // Variables given the name of a password procedure: EXEC @proc 'u', 'x' calls it. Variables given a
    // secret configuration key: a statement that names them reads or writes that key.
    void findProcedureVariables()
    {
        for (int i = 0; i < n_; ++i) {
            if (tokens_[i].kind != Token::Variable)
                continue;
            const int eq = assignmentAt(i);
            if (eq < 0 || eq + 1 >= n_ || !isLiteral(tokens_[eq + 1]))
                continue;
            if (isSecretKeyName(tokens_[eq + 1].text))
                keyVariables_.insert(tokens_[i].text.toUpper());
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

    // @password, @smtp_pass, @ClaveWeb: a variable whose name says it holds a secret.
    static bool namedForASecret(const QString& variable)
    {
        const QStringView name = QStringView(variable).mid(variable.lastIndexOf(QLatin1Char('@')) + 1);
        return name.contains(QLatin1String("PASS"), Qt::CaseInsensitive) || namesASecret(name.toString());
    }

    // How much of a statement a secret in it takes: nothing, the values its secret columns are given, or
    // every value.
    enum class Bears { Nothing, AssignedValues, Whole };

    Bears bearsSecret(int from, int to) const
    {
        const bool writes = insertsRows(from) || wordAt(from, "MERGE") || writesAfterWith(from, to);
        // A key's name in a statement reads or writes that key; in a message, or given to a procedure that
        // takes names, it is only a name.
        const bool keysCount = startsAStatement(from) && !callsANamingProcedure(from);
        bool defaultSeen = false;
        bool assigned = false;
        for (int i = from; i < to; ++i) {
            const Token& t = tokens_[i];
            if (isSecretProcedure(t) || nested_.contains(i))
                return Bears::Whole;
            if (t.kind == Token::Variable && (calledThrough(i) || keyVariables_.contains(t.text.toUpper())))
                return Bears::Whole;
            if (isLiteral(t) && ((keysCount && isSecretKeyName(t.text)) || t.text.contains(kCommandPassword)))
                return Bears::Whole;
            if (t.isName()) {
                // A clause key or a password column given a value: PASSWORD =, [Password] =, email_password
                // =.
                if (isSecretAssignment(i)) {
                    assigned = true;
                    continue;
                }
                // A password column written by an INSERT's column list.
                if (writes && namesASecret(t.text))
                    return Bears::Whole;
            }
            if (t.kind != Token::Word)
                continue;
            if ((kSecretFunctions.contains(t.upper) && opAt(i + 1, "(")) ||
                (kRemoteSources.contains(t.upper) && !(opAt(i + 1, "(") && wordAt(i + 2, "BULK"))) ||
                (t.is("IDENTIFIED") && wordAt(i + 1, "BY")) || (t.is("BY") && wordAt(i + 1, "PASSWORD")))
                return Bears::Whole;
            if (t.is("CREATE") || t.is("ALTER"))
                for (int k = i + 1; k < std::min(to, i + 4); ++k)
                    if (tokens_[k].kind == Token::Word && kSecretObjects.contains(tokens_[k].upper))
                        return Bears::Whole;
            defaultSeen = defaultSeen || t.is("DEFAULT");
        }
        // A password column's default written by its table's definition: ADD Password ... DEFAULT 'x'.
        if (defaultSeen && (wordAt(from, "CREATE") || wordAt(from, "ALTER")))
            for (int i = from; i < to; ++i)
                if (tokens_[i].isName() && namesASecret(tokens_[i].text))
                    return Bears::Whole;
        if (!assigned)
            return Bears::Nothing;
        return givesWrittenValues(from, to) ? Bears::AssignedValues : Bears::Whole;
    }

    // An UPDATE, a query or a condition whose secret columns are each given values written in it (texts,
    // numbers, variables, functions of them): those values are the secret. A value taken from another
    // column (src.pw, a subquery), or a clause of a login or a key, leaves every value of it to the mask.
    bool givesWrittenValues(int from, int to) const
    {
        if (!wordAt(from, "UPDATE") && !wordAt(from, "SELECT") && !wordAt(from, "DELETE") &&
            !wordAt(from, "IF") && !wordAt(from, "WHILE"))
            return false;
        for (int i = from; i + 1 < to; ++i) {
            if (!isSecretAssignment(i))
                continue;
            const int end = operandEnd(i + 2);
            for (int k = i + 2; k < end; ++k)
                if (namesAColumn(k))
                    return false;
        }
        return true;
    }

    // The values given to the statement's secret columns are masked; the variables they are made of hold a
    // password.
    void maskAssignedValues(int from, int to)
    {
        for (int i = from; i + 1 < to; ++i) {
            if (!isSecretAssignment(i))
                continue;
            const int end = operandEnd(i + 2);
            for (int k = i + 2; k < end; ++k) {
                const Token& t = tokens_[k];
                if (isLiteral(t) || t.kind == Token::Number) {
                    hideValue(k);
                } else if (t.kind == Token::Variable) {
                    passed_.insert(t.text.toUpper());
                    passwordVariables_.insert(t.text.toUpper());
                }
            }
        }
    }

    // Every literal and number of the text, when a password came from where the text shows none of its
    // own; what the batch prints is its own words, never where a password came from.
    void maskEveryLiteralButPrinted()
    {
        std::vector<bool> printed(tokens_.size(), false);
        for (const auto& [from, to] : statements_)
            if (wordAt(from, "PRINT") || wordAt(from, "RAISERROR") || wordAt(from, "THROW"))
                std::fill(printed.begin() + from, printed.begin() + to, true);
        for (int i = 0; i < n_; ++i)
            if (!printed[i] && (isLiteral(tokens_[i]) || tokens_[i].kind == Token::Number))
                hideValue(i);
    }

    // DECLARE @pass int, a parameter @n smallint: a variable of a number's type, which holds no password.
    void findNumberVariables()
    {
        for (int i = 0; i < n_; ++i) {
            if (tokens_[i].kind != Token::Variable ||
                !(wordAt(i - 1, "DECLARE") || opAt(i - 1, ",") || opAt(i - 1, "(") || isFirstParameter(i)))
                continue;
            const int type = wordAt(i + 1, "AS") ? i + 2 : i + 1;
            if (type < n_ && tokens_[type].kind == Token::Word && kNumberTypes.contains(tokens_[type].upper))
                numberVariables_.insert(tokens_[i].text.toUpper());
        }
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
            ((tokens_[i - 2].kind == Token::Word && isSecretKey(tokens_[i - 2].upper)) ||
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

    // A type's length (varchar(30)) or a hash's algorithm (HASHBYTES('SHA2_256', ...)) is no value of the
    // caller's.
    bool isNoValue(int i) const
    {
        const Token& t = tokens_[i];
        if (isLiteral(t))
            return (opAt(i - 1, "(") && wordAt(i - 2, "HASHBYTES")) || isComparedKeyName(i);
        if (t.kind != Token::Number)
            return false;
        int open = i - 1;
        if (opAt(open, ",") && i >= 3 && tokens_[i - 2].kind == Token::Number)
            open = i - 3;
        return opAt(open, "(") && open >= 1 && tokens_[open - 1].kind == Token::Word &&
               kSizedTypes.contains(tokens_[open - 1].upper) && (opAt(i + 1, ")") || opAt(i + 1, ",")) &&
               !isCharacterCall(open - 1);
    }

    void hideValue(int i)
    {
        const Token& t = tokens_[i];
        if (isNoValue(i))
            return;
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

    // Masks the values of the expression from `from` on, up to its statement's end. `sources` gets the
    // variables the value comes from; `query` tells that it comes from a query.
    void maskExpression(int from, QStringList* sources, bool* query)
    {
        const int end = operandEnd(from);
        // SELECT @p = v FROM t: the value is a column's.
        *query = *query || wordAt(end, "FROM");
        for (int j = from; j < end; ++j) {
            const Token& t = tokens_[j];
            if (isLiteral(t) || t.kind == Token::Number || t.kind == Token::Quoted) {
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
                    (isSecretKey(t.kind == Token::Word ? t.upper : t.text.toUpper()) || namesASecret(t.text)))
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

    // A statement spelled as a text for EXEC or sp_executesql takes its password from the variable joined
    // after the clause's key: '... WITH PASSWORD = ''' + @p, 'Pwd=' + CHAR(39) + @p.
    void findSpelledPasswords()
    {
        static const QRegularExpression key(
            QStringLiteral("(?:\\b(?:password|secret|pwd)\\s*=|\\bidentified\\s+by)\\s*['\"]?\\s*$"),
            QRegularExpression::CaseInsensitiveOption);
        for (int i = 0; i + 2 < n_; ++i) {
            if (!isLiteral(tokens_[i]) || !opAt(i + 1, "+") || !tokens_[i].text.contains(key))
                continue;
            int j = i + 2;
            // A quote joined before the value: '''' or CHAR(39).
            if (j + 1 < n_ && isLiteral(tokens_[j]) && opAt(j + 1, "+"))
                j += 2;
            else if (j + 4 < n_ && (wordAt(j, "CHAR") || wordAt(j, "NCHAR")) && opAt(j + 1, "(") &&
                     tokens_[j + 2].kind == Token::Number && opAt(j + 3, ")") && opAt(j + 4, "+"))
                j += 5;
            if (j < n_ && tokens_[j].kind == Token::Variable) {
                passed_.insert(tokens_[j].text.toUpper());
                passwordVariables_.insert(tokens_[j].text.toUpper());
            }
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

    const int nesting_;
    std::vector<std::optional<QString>> masks_;
    QHash<int, Masked> nested_;
    QSet<QString> passed_;             // variables given to a secret statement, upper case
    QSet<QString> procedureVariables_; // variables holding a password procedure's name, upper case
    QSet<QString> keyVariables_;       // variables holding a secret configuration key's name, upper case
    QSet<QString> passwordVariables_;  // variables that hold a password, upper case
    QSet<QString> numberVariables_;    // variables declared with a number's type, upper case
    bool maskEveryLiteral_ = false;
    QStringList hidden_;
};

} // namespace

namespace {

// A text whose conversion errors quote values with quotes in them: the text around them is masked with
// marks in their places, each value on its own; a value whose mark the masks took goes whole.
Masked maskAroundQuotedValues(const QuotedValues& cut, int nesting)
{
    Masked out = maskText(cut.text, nesting);
    std::vector<Masked> values;
    values.reserve(size_t(cut.values.size()));
    for (const QString& value : cut.values) {
        values.push_back(maskText(value, nesting + 1));
        Masked& inner = values.back();
        out.hidden += inner.hidden;
        out.secret = out.secret || inner.secret;
        out.secretNames = out.secretNames || inner.secretNames;
        out.names.unite(inner.names);
    }
    const auto value = [&](qsizetype k) { return cut.values[k]; };
    out.text =
        putBackQuotedValues(out.text, cut.values.size(), [&](qsizetype k) { return values[size_t(k)].text; });
    for (QString& hidden : out.hidden)
        if (hidden.contains(QChar(kMarkOpen)))
            hidden = putBackQuotedValues(hidden, cut.values.size(), value);
    return out;
}

} // namespace

Masked maskText(const QString& text, int nesting)
{
    if (!namesAHint(text))
        return {text, {}, false};
    if (const QuotedValues cut = cutQuotedValues(text); !cut.values.isEmpty())
        return maskAroundQuotedValues(cut, nesting);
    Masked out = SecretMasker(maskUnclosedQuote(text), nesting).run();
    out.text = maskCommentKeys(
        maskJsonPasswords(maskAddressPasswords(maskConnectionKeys(maskParameterPasswords(out.text)))));
    return out;
}

} // namespace secrets

QString maskSecrets(const QString& text)
{
    return secrets::maskText(text, 0).text;
}

QSet<QString> secretVariables(const QString& text)
{
    return secrets::maskText(text, 0).variables;
}

QString hideValues(QString text, const QStringList& values)
{
    QSet<QString> replaced; // a value hidden many times is looked for once
    for (const QString& value : values)
        if (value.trimmed().size() >= 3 && !replaced.contains(value)) {
            replaced.insert(value);
            text.replace(value, secrets::kHidden);
        }
    return text;
}

} // namespace platform
