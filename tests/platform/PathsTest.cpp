#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(Paths, FolderEndsInExactlyOneSeparator)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"/opt/app", "/opt/app/"},
        {"/opt/app///", "/opt/app/"},
        {"C:\\Prog\\", "C:\\Prog\\"},
        {"C:\\Prog", "C:\\Prog\\"},
        {"/", "/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::withTrailingSeparator(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(Paths, FileIsFoundInItsFolderWhateverTheLetterCase)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("Completo.sql")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString expected = dir.filePath(QStringLiteral("Completo.sql"));
    EXPECT_EQ(platform::findFileIgnoringCase(expected), expected);
    EXPECT_EQ(platform::findFileIgnoringCase(dir.filePath(QStringLiteral("COMPLETO.SQL"))), expected);
    EXPECT_EQ(platform::findFileIgnoringCase(dir.path().replace(QLatin1Char('/'), QLatin1Char('\\')) +
                                             QStringLiteral("\\completo.SQL")),
              expected);
    EXPECT_TRUE(platform::findFileIgnoringCase(dir.filePath(QStringLiteral("COMPLETODROP.SQL"))).isEmpty());
    EXPECT_TRUE(platform::findFileIgnoringCase(QString()).isEmpty());
    // A folder of that name is no file.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("vistas.sql")));
    EXPECT_TRUE(platform::findFileIgnoringCase(dir.filePath(QStringLiteral("VISTAS.SQL"))).isEmpty());
}
