#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

namespace platform {

// Secrets shown as "***", for every text that goes to a log, an error file or a screen: the program's one
// masker. A text naming
// none of a few words ("pass", "pwd", "login", ...) is given back after that one look; otherwise it is read
// with the T-SQL lexer, so comments, brackets, line breaks and missing commas change nothing:
//  - in a statement that names a password-bearing procedure (the server's procedures that take a password,
//    known with the position and name of each such parameter, with or without a database and schema before
//    them, or a variable holding such a name) or clause (PASSWORD =, SECRET =,
//    KEY_SOURCE =, IDENTITY_VALUE =, IDENTIFIED BY, CREATE/ALTER LOGIN, APPLICATION ROLE or CREDENTIAL,
//    OPENROWSET/OPENDATASOURCE, the pass-phrase and password functions, a password column given a value or
//    named in an INSERT (by the keyword table's secret words, Spanish ones too: Contraseña, claveweb, but
//    not CLAVE alone nor an ordinary word such as Secretaria), a secret-named configuration key, a command
//    text with a password option (-P, /P, --password, net use, /user:) after any blank, a connection text
//    with a password), every string literal, number and bare-word or bracketed argument is masked; an
//    unterminated literal to the end of the text. An UPDATE, a query or a condition whose secret is only
//    a password column given values written in it masks those values alone (SET Password = NULL,
//    CambiarPassword = 1 WHERE Nombre = 'ANA' keeps all of it). A key's name or pattern a condition
//    compares a column with stays (CLAVE = 'SMTPPASSWORD', LIKE '%PASSWORD%'); so do the arguments of a
//    procedure that takes names (sp_rename), and a message's words ("Invalid column name 'Password'");
//  - a variable only named for a secret (@pass) has what it is given masked, unless it is declared a number;
//  - a literal that holds such a statement (sp_executesql, EXEC('...')) is masked whole;
//  - a variable passed in such a statement is masked where the text assigns it (DECLARE, SET, SELECT); when
//    a password's variable takes its value from a query, a cursor or an output, every literal of the text
//    but what it prints (PRINT, RAISERROR, THROW);
//  - the "Unclosed quotation mark" message, which echoes the rest of a statement;
//  - parameter-string passwords (as the string's readers find them) and connection-text password keys.
// Comments are comments: a key written in one masks its value up to the comment's end, and nothing else.
// Masking too much is acceptable here, too little is not. A masked text masks to itself.
QString maskSecrets(const QString& text);

// An error's description masked on its own tokens, and also the parts of it that echo a secret of the
// statement it reports (a server quotes the text near a syntax error: "Incorrect syntax near 'abc'.") or
// quote a row of a statement that names a password column or key (a conversion error quotes the value).
QString maskSecretsOf(const QString& description, const QString& statement);

// The variables of a batch's or a module's text that hold a secret, upper case with their "@": those given
// to a password parameter or clause (of a statement it spells for EXEC too), the variables their values come
// from, and those named for one (@password) but for a number's type. What a running batch prints of them is
// hidden by its values.
QSet<QString> secretVariables(const QString& text);
// `text` with each of `values` that has three characters or more (a shorter one would hide ordinary words)
// shown as "***" wherever it stands.
QString hideValues(QString text, const QStringList& values);

// maskSecretsOf for many texts of one statement (the messages a batch makes as it runs): the statement is
// read once, at the first text that needs it.
class StatementSecrets {
public:
    explicit StatementSecrets(QString statement = {});
    ~StatementSecrets();
    StatementSecrets(StatementSecrets&&) noexcept;
    StatementSecrets& operator=(StatementSecrets&&) noexcept;
    QString mask(const QString& description);

private:
    struct Read;
    QString statement_;
    std::unique_ptr<Read> read_;
};

} // namespace platform
