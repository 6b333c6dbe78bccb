#include "platform/PasswordCodec.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

const QLatin1String kPrefix("sbx1:");
constexpr auto kBase64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

void initSodium()
{
    if (sodium_init() < 0)
        throw CodecError("the cipher library could not start");
}

std::optional<QByteArray> readKey(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray key = f.read(crypto_secretbox_KEYBYTES + 1);
    if (key.size() != crypto_secretbox_KEYBYTES)
        throw CodecError("the key file " + path.toStdString() + " is damaged");
    return key;
}

// A new key is written to a private temporary file and linked into place, so a second program starting
// at the same time either sees the whole key or makes none of its own.
QByteArray makeKey(const QString& path)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        throw CodecError("cannot create the folder of the key file " + path.toStdString());
    QByteArray tmpl = QFile::encodeName(info.absolutePath() + QStringLiteral("/.keyXXXXXX"));
    const int fd = mkstemp(tmpl.data());
    if (fd < 0)
        throw CodecError("cannot write the key file: " + std::string(std::strerror(errno)));
    QByteArray key(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    randombytes_buf(key.data(), size_t(key.size()));
    const bool written = fchmod(fd, S_IRUSR | S_IWUSR) == 0 &&
                         write(fd, key.constData(), size_t(key.size())) == key.size() && fsync(fd) == 0;
    close(fd);
    const QByteArray target = QFile::encodeName(path);
    const bool linked = written && link(tmpl.constData(), target.constData()) == 0;
    const int linkErrno = errno;
    unlink(tmpl.constData());
    if (linked)
        return key;
    if (written && linkErrno == EEXIST)
        if (auto existing = readKey(path))
            return *existing;
    throw CodecError("cannot write the key file " + path.toStdString());
}

} // namespace

PasswordCodec::PasswordCodec(const QString& keyFilePath) : keyFile_(keyFilePath) {}

bool PasswordCodec::isEncoded(const QString& stored)
{
    return stored.startsWith(kPrefix);
}

QString PasswordCodec::encode(const QString& clear) const
{
    initSodium();
    auto key = readKey(keyFile_);
    if (!key)
        key = makeKey(keyFile_);
    const QByteArray message = clear.toUtf8();
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(),
                   Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(box.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(message.constData()),
                          static_cast<unsigned long long>(message.size()), nonce,
                          reinterpret_cast<const unsigned char*>(key->constData()));
    sodium_memzero(key->data(), size_t(key->size()));
    return kPrefix + QString::fromLatin1(box.toBase64(kBase64));
}

std::optional<QString> PasswordCodec::tryDecode(const QString& stored) const
{
    if (!isEncoded(stored))
        return stored;
    initSodium();
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(kPrefix.size()).toLatin1(),
                                                        kBase64 | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded ||
        decoded.decoded.size() < qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        return std::nullopt;
    std::optional<QByteArray> key;
    try {
        key = readKey(keyFile_);
    } catch (const CodecError&) {
        return std::nullopt;
    }
    if (!key)
        return std::nullopt;
    const QByteArray& box = decoded.decoded;
    const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
    const qsizetype cipherSize = box.size() - crypto_secretbox_NONCEBYTES;
    QByteArray message(cipherSize - crypto_secretbox_MACBYTES, Qt::Uninitialized);
    const int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(message.data()),
                                              nonce + crypto_secretbox_NONCEBYTES,
                                              static_cast<unsigned long long>(cipherSize), nonce,
                                              reinterpret_cast<const unsigned char*>(key->constData()));
    sodium_memzero(key->data(), size_t(key->size()));
    if (rc != 0)
        return std::nullopt;
    return QString::fromUtf8(message);
}

QString PasswordCodec::decode(const QString& stored) const
{
    return tryDecode(stored).value_or(stored);
}

} // namespace platform
