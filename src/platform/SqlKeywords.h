#pragma once

#include "platform/SqlLexer.h"

namespace platform::sql {

// What a pass asks of a keyword (the table is in SqlKeywords.cpp).
enum Keyword : unsigned {
    EndsOperand = 1,        // ends an operand or an expression: never a column
    EndsName = 2,           // a clause word: never a name to qualify
    EndsTableName = 4,      // ends a table reference rather than being its alias
    EndsCondition = 8,      // begins the statement after an IF's condition
    StartsStatement = 16,   // begins a statement of its own wherever it stands
    BeginsStatement = 32,   // begins a statement, for the words no other role has (the secret masker's cut)
    SecretWord = 64,        // a part of a name that makes it a password column or key (email_password)
    JoinedSecretWord = 128, // the same only joined to another word: claveweb, not CLAVE alone
    OrdinaryWord = 256,     // an ordinary word that holds a secret word: Secretaria, clavel
    AccessWord = 512,       // after a joined secret word makes it a password: claveweb, ClaveAcceso
    PolicyWord = 1024,      // makes a password's name a policy setting: contrasena_dias, pwd_intentos
};
bool isKeyword(const Token& t, Keyword role);

// Whether a column, key or variable name names a secret by the secret words of the table: a word of it may
// stand anywhere in the name, in any case (SMTPPASSWORD, ClaveAcceso, email_clave, usr_pass), but not as the
// start of one of the ordinary words (SecretariaId), nor in a policy's setting (PasswordExpiraDias).
bool namesASecret(QStringView name);

} // namespace platform::sql
