// A folder nobody else may write into is used for private files only when it is the user's or root's, and
// then through the handle held from its check, as a private folder in a shared one is.

#include "platform/Paths.h"
#include "support/FolderSwap.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

QByteArray bytesIn(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

class ClosedFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        temp = dir.filePath(QStringLiteral("TEMP"));
        ASSERT_TRUE(QDir().mkdir(temp));
        ASSERT_EQ(::chmod(QFile::encodeName(temp).constData(), 0755), 0);
    }
    QTemporaryDir dir;
    QString temp;
};

} // namespace

TEST_F(ClosedFolder, AClosedFolderOfAnotherUserIsRefusedAndFilesGoToTheUsersOwnFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a folder of another user needs root (chown)";
    ASSERT_EQ(::chown(QFile::encodeName(temp).constData(), 65534, 65534), 0);
    QString problem;
    EXPECT_TRUE(platform::privateErrorFolder(temp, &problem).isEmpty());
    EXPECT_TRUE(problem.contains(QStringLiteral("pertenece a otro usuario"))) << problem.toStdString();
    QString note;
    const QString got = platform::privateFilesFolder(temp, &problem, &note);
    EXPECT_FALSE(got.isEmpty());
    EXPECT_NE(QDir::cleanPath(got), QDir::cleanPath(temp));
    EXPECT_TRUE(note.contains(got) && note.contains(QStringLiteral("pertenece a otro usuario")))
        << note.toStdString();
    EXPECT_TRUE(QDir(temp).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST_F(ClosedFolder, FilesGoToTheCheckedFolderWhenItIsSwappedForALinkAfterTheCheck)
{
    const QString elsewhere = dir.filePath(QStringLiteral("elegida"));
    ASSERT_TRUE(QDir().mkdir(elsewhere));
    testsupport::swapTheNextPrivateFolderFor(elsewhere);
    QString problem;
    const QString got = platform::privateErrorFolder(temp, &problem);
    platform::setPrivateFolderCheckedHook(nullptr);
    ASSERT_EQ(got, temp) << problem.toStdString();
    ASSERT_TRUE(QFileInfo(temp).isSymLink());

    EXPECT_TRUE(
        platform::writeOwnerOnlyFile(temp + QStringLiteral("/ScriptsFaltantes.txt"), "lista", &problem))
        << problem.toStdString();
    EXPECT_TRUE(QDir(elsewhere).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_EQ(bytesIn(temp + QStringLiteral(".checked/ScriptsFaltantes.txt")), QByteArray("lista"));
}
