#pragma once

#include <QString>

namespace dialect {

// Secrets shown as "***", for every text that goes to a log, an error file or a screen. The text is read
// with the T-SQL lexer, so comments, brackets, line breaks and missing commas change nothing:
//  - in a statement that names a password-bearing procedure (sp_addlogin, sp_password, linked-server and
//    application-role logins, ...) or clause (PASSWORD =, SECRET =, IDENTIFIED BY, CREATE/ALTER LOGIN,
//    APPLICATION ROLE or CREDENTIAL, OPENROWSET/OPENDATASOURCE, a connection text with a password), every
//    string literal, number and bare-word or bracketed argument is masked; an unterminated literal to the
//    end of the text;
//  - a literal that holds such a statement (sp_executesql, EXEC('...')) keeps its text, masked the same way;
//  - a variable passed in such a statement is masked where the text assigns it (DECLARE, SET, SELECT);
//  - the "Unclosed quotation mark" message, which echoes the rest of a statement;
//  - and whatever platform::text::maskSecrets masks (parameter strings, connection texts).
// Masking too much is acceptable here, too little is not. A masked text masks to itself.
QString maskSecrets(const QString& text);

// An error's description masked, and also the parts of it that echo a secret of the statement it reports
// (a server quotes the text near a syntax error: "Incorrect syntax near 'abc'.").
QString maskSecretsOf(const QString& description, const QString& statement);

} // namespace dialect
