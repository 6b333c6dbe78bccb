// What the pieces of the secrets masker share: the mask, the hint words, the procedures, the text masks.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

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
    int namePosition = 0; // an argument that is a name, not a value (sp_OAMethod's method)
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
    QStringList hidden;       // what the masks took away
    bool secret = false;      // some statement of it bears a secret
    bool secretNames = false; // it names a password column or a secret key: what an error quotes of its
                              // rows may be a secret
    QSet<QString> names;      // the names it shows unmasked (objects, columns), upper case
};

Masked maskText(const QString& text, int nesting);

// The masks of a text's patterns, applied around the statements' masking (SecretTextMasks.cpp).
QString maskUnclosedQuote(QString text);
QString maskParameterPasswords(const QString& text);
QString maskConnectionKeys(const QString& text);
QString maskAddressPasswords(const QString& text);
QString maskJsonPasswords(const QString& text);
QString maskCommentKeys(const QString& text);

} // namespace platform::secrets
