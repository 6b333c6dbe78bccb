// What the pieces of the secrets masker share: the mask, the hint words, the procedures, the statements'
// shape, the text masks.
#pragma once

#include "platform/SqlLexer.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace platform::secrets {

inline const QString kHidden = QStringLiteral("***");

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
    int namePosition = 0;                // an argument that is a name, not a value (sp_OAMethod's method)
    const char* nameParameter = nullptr; // and that argument's parameter
};

// The procedures by their names in upper case.
const QHash<QString, const SecretProcedure*>& secretProceduresByName();

// A password procedure of the table, or one whose own name says so (sp_..._password).
bool isSecretProcedureName(const QString& upper);

// Whether the text names one of the words that may hint at a secret.
bool namesAHint(const QString& text);

// A name that holds a secret: a password column, a configuration key such as SMTPPASSWORD, by the secret
// words of the keyword table.
bool namesASecret(const QString& name);

struct Masked {
    QString text;
    QStringList hidden;           // what the masks took away
    bool secret = false;          // some statement of it bears a secret
    bool secretNames = false;     // it names a password column or a secret key: what an error quotes of its
                                  // rows may be a secret
    QSet<QString> names = {};     // the names it shows unmasked (objects, columns), upper case
    QSet<QString> variables = {}; // the variables that hold a secret, upper case
};

Masked maskText(const QString& text, int nesting);

// The values a conversion error quotes as they are, quotes and all (a module's text keeps its own literals
// inside the quote): each one that holds a quote is cut out and its place given a mark without quotes, so
// the text around it reads as written and the value is read as a text of its own.
struct QuotedValues {
    QString text; // the text with the marks in the values' places
    QStringList values;
};
QuotedValues cutQuotedValues(const QString& text);
// The text with each mark still in it given back its value: put(k) gives the k-th value as it goes back.
template <typename Put> QString putBackQuotedValues(const QString& text, qsizetype count, Put put);
constexpr char16_t kMarkOpen = 0xFDD0; // noncharacters, which no text of the program holds
constexpr char16_t kMarkClose = 0xFDD1;

template <typename Put> QString putBackQuotedValues(const QString& text, qsizetype count, Put put)
{
    QString out;
    qsizetype copied = 0;
    for (qsizetype at = text.indexOf(QChar(kMarkOpen)); at >= 0;
         at = text.indexOf(QChar(kMarkOpen), at + 1)) {
        const qsizetype close = text.indexOf(QChar(kMarkClose), at);
        if (close < 0)
            break;
        bool ok = false;
        const qsizetype k = QStringView(text).mid(at + 1, close - at - 1).toLongLong(&ok);
        if (!ok || k < 0 || k >= count)
            continue;
        out += QStringView(text).mid(copied, at - copied);
        out += put(k);
        copied = close + 1;
        at = close;
    }
    if (copied == 0)
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

// A literal that is only a name that holds a secret: a secret configuration key's, or a pattern matching
// one (LIKE '%PASSWORD%', 'SMTP[_]PASS%').
bool isSecretKeyName(const QString& text);
// A clause key whose value is a secret when an "=" follows it (PASSWORD, SECRET, KEY_SOURCE, ...), upper
// case.
bool isSecretKey(const QString& upper);

// A text's tokens cut into statements, and what their shape says: where a statement begins, which word is a
// column, a type or a key's name, where a value ends (SecretStatementShape.cpp). The masker reads a text
// through it.
class StatementShape {
protected:
    using OpText = sql::OpText;
    using ListedWord = sql::ListedWord;
    using Token = sql::Token;

    explicit StatementShape(const QString& text);

    bool opAt(int i, OpText op) const { return i >= 0 && i < n_ && tokens_[i].isOp(op); }
    bool wordAt(int i, ListedWord word) const { return i >= 0 && i < n_ && tokens_[i].is(word); }
    static bool isLiteral(const Token& t) { return t.kind == Token::String || t.kind == Token::NString; }
    // A MERGE's WHEN ... THEN UPDATE / INSERT / DELETE is part of the MERGE: its values come from the
    // source written before it.
    void joinMergeActions();
    // WITH c AS (...) read as the end of the statement before it (whose semicolon the server wants) is the
    // beginning of the one after it.
    void joinCommonTableExpressions();
    // WITH name ( or WITH name AS at i.
    bool startsCommonTableExpression(int i) const;
    // A password procedure's name.
    static bool isSecretProcedure(const Token& t);
    // A clause key or a password column given a value: PASSWORD =, [Password] =, email_password =.
    bool isSecretAssignment(int i) const;
    // A name inside a value that reads a column, rather than a function's, a type's or a keyword's.
    bool namesAColumn(int k) const;
    // Where the value that begins at `from` ends: at a comma, a closing parenthesis or a clause of its
    // statement (WHERE, FROM, AND, THEN, ...) outside parentheses and CASE.
    int operandEnd(int from) const;
    // INSERT [INTO] table [(columns)] VALUES / SELECT / EXEC / DEFAULT: a statement, not the word in a
    // message ("Cannot insert duplicate key in object").
    bool insertsRows(int from) const;
    // A statement's first word, as a statement begins (a message's first word is not one).
    bool startsAStatement(int from) const;
    // EXEC sp_rename 'TA_USUARIOS.Password', ...: the procedures whose arguments are names.
    bool callsANamingProcedure(int from) const;
    // WITH c (login, password) AS (...) INSERT ...: a common table expression's columns, named in its list
    // or by AS inside it, are what the statement after it writes.
    bool writesAfterWith(int from, int to) const;
    // A procedure's call: EXEC [@r =] name ..., or a password procedure named first.
    bool isCall(int from) const;
    // A key's name or pattern a condition compares a column with (WHERE CLAVE = 'SMTPPASSWORD', LIKE
    // '%PASSWORD%', IN ('SMTP_PASS')): it says which row, not what the row holds.
    bool isComparedKeyName(int i) const;
    // CHAR(81) in an expression is a character given by its code, which may spell a password: a type stands
    // after a name, a variable, AS or CONVERT's parenthesis.
    bool isCharacterCall(int i) const;
    // The token of a called procedure's argument that is a name (sp_OAMethod's method), or -1.
    int nameArgument(int from, int to) const;
    // The token at i is the variable that names the parameter `name`.
    bool isParameterNamed(int i, const char* name) const;
    // The "=" of an assignment to the variable at i: SET/SELECT @v = ..., DECLARE @v [AS] type[(n)] = ...
    int assignmentAt(int i) const;
    // The variable at i is a module's first parameter: CREATE PROCEDURE [schema.]name @p type = default.
    bool isFirstParameter(int i) const;
    // The variable at i is given a value by a FETCH, an UPDATE (SET @p = col) or a procedure's output.
    bool readElsewhere(int i) const;

    const QString text_;
    const std::vector<Token> tokens_;
    const int n_;
    std::vector<std::pair<int, int>> statements_;
    std::vector<int> statementEnd_; // the end of the statement each token is part of
};

// The masks of a text's patterns, applied around the statements' masking (SecretTextMasks.cpp).
QString maskUnclosedQuote(QString text);
QString maskParameterPasswords(const QString& text);
QString maskConnectionKeys(const QString& text);
QString maskAddressPasswords(const QString& text);
QString maskJsonPasswords(const QString& text);
QString maskCommentKeys(const QString& text);

} // namespace platform::secrets
