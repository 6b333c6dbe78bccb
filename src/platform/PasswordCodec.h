#pragma once

#include <QString>
#include <optional>
#include <stdexcept>

namespace platform {

class CodecError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Stored passwords, enciphered with a key of this installation. The encoded text is printable and holds
// no comma, CR or LF. The key file is made with mode 0600 on the first encode.
class PasswordCodec {
public:
    explicit PasswordCodec(const QString& keyFilePath);

    const QString& keyFilePath() const { return keyFile_; }

    // Throws CodecError when the key cannot be read or made.
    QString encode(const QString& clear) const;
    // Text not in the encoded form is returned unchanged (old files hold clear text); an encoded text
    // that does not open with this key also comes back unchanged.
    QString decode(const QString& stored) const;
    // nullopt for an encoded text that does not open (wrong key, damaged, no key file).
    std::optional<QString> tryDecode(const QString& stored) const;

    static bool isEncoded(const QString& stored);

private:
    QString keyFile_;
};

} // namespace platform
