#include "platform/PasswordCodec.h"
#include "support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

using platform::PasswordCodec;

TEST(PasswordCodec, RoundTripsAndStoresNoClearText)
{
    testsupport::TempDir dir;
    const PasswordCodec codec(dir.file("keys/.actualizador.key"));
    for (const QString& clear : {QString::fromUtf8("contraseña"), QString(), QStringLiteral("a,b\r\nc")}) {
        const QString stored = codec.encode(clear);
        EXPECT_TRUE(PasswordCodec::isEncoded(stored));
        EXPECT_FALSE(stored.contains(',') || stored.contains('\r') || stored.contains('\n'))
            << stored.toStdString();
        if (!clear.isEmpty()) {
            EXPECT_FALSE(stored.contains(clear));
        }
        EXPECT_EQ(codec.decode(stored), clear);
    }
    EXPECT_NE(codec.encode("x"), codec.encode("x")); // a fresh nonce each time
}

TEST(PasswordCodec, KeyFileIsPrivateAndKeptForTheInstallation)
{
    testsupport::TempDir dir;
    const QString keyFile = dir.file(".actualizador.key");
    const QString stored = PasswordCodec(keyFile).encode("secreto");
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(keyFile).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(PasswordCodec(keyFile).decode(stored), "secreto"); // a later run reads the same key
}

TEST(PasswordCodec, ClearTextOfOldFilesPassesUnchanged)
{
    testsupport::TempDir dir;
    const PasswordCodec codec(dir.file(".k"));
    EXPECT_EQ(codec.decode("clave vieja"), "clave vieja");
    EXPECT_EQ(codec.decode(""), "");
    EXPECT_FALSE(QFile::exists(dir.file(".k"))); // reading makes no key
}

TEST(PasswordCodec, AnotherInstallationsTextDoesNotOpen)
{
    testsupport::TempDir dir;
    const QString stored = PasswordCodec(dir.file("a.key")).encode("secreto");
    const PasswordCodec other(dir.file("b.key"));
    other.encode("make b's key");
    EXPECT_FALSE(other.tryDecode(stored).has_value());
    EXPECT_EQ(other.decode(stored), stored);
    EXPECT_FALSE(PasswordCodec(dir.file("none.key")).tryDecode(stored).has_value());
    QString damaged = stored;
    damaged[damaged.size() - 2] = damaged[damaged.size() - 2] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(PasswordCodec(dir.file("a.key")).tryDecode(damaged).has_value());
}

TEST(PasswordCodec, DamagedKeyFileIsAnError)
{
    testsupport::TempDir dir;
    QFile f(dir.file("bad.key"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("short");
    f.close();
    EXPECT_THROW(PasswordCodec(dir.file("bad.key")).encode("x"), platform::CodecError);
}
