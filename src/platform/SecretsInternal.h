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
    QStringList hidden;       // what the masks took away
    bool secret = false;      // some statement of it bears a secret
    bool secretNames = false; // it names a password column or a secret key: what an error quotes of its
                              // rows may be a secret
    QSet<QString> names = {}; // the names it shows unmasked (objects, columns), upper case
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

// The masks of a text's patterns, applied around the statements' masking (SecretTextMasks.cpp).
QString maskUnclosedQuote(QString text);
QString maskParameterPasswords(const QString& text);
QString maskConnectionKeys(const QString& text);
QString maskAddressPasswords(const QString& text);
QString maskJsonPasswords(const QString& text);
QString maskCommentKeys(const QString& text);

} // namespace platform::secrets
