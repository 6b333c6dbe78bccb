// The folder named for private files is reached from the root down without following a link another user
// can have planted on the way: such a path is refused, and the files go to the user's own folder, which the
// note names. A link only root or the user can have put there is followed.

#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

bool isEmptyFolder(const QString& path)
{
    return QDir(path).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

class PlantedLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The folder the link leads to: closed, the user's own, where the files must not go unasked.
        target = dir.filePath(QStringLiteral("cerrada"));
        ASSERT_TRUE(QDir().mkpath(target + QStringLiteral("/sub")));
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0700), 0);
        parent = dir.filePath(QStringLiteral("padre"));
        ASSERT_TRUE(QDir().mkdir(parent));
        link = parent + QStringLiteral("/t");
        ASSERT_TRUE(QFile::link(target, link));
    }

    QTemporaryDir dir;
    QString target;
    QString parent;
    QString link;
};

} // namespace

TEST_F(PlantedLink, ALinkInAFolderOthersMayWriteIntoIsNotFollowed)
{
    const QString home = QString::fromLocal8Bit(qgetenv("HOME")) + QStringLiteral("/.actualizador");
    for (const mode_t mode : {mode_t(0777), mode_t(0770), mode_t(02775)})
        for (const QString& named : {link, link + QStringLiteral("/sub")}) {
            ASSERT_EQ(::chmod(QFile::encodeName(parent).constData(), mode), 0);
            QString problem;
            EXPECT_TRUE(platform::privateErrorFolder(named, &problem).isEmpty()) << named.toStdString();
            EXPECT_TRUE(problem.contains(link) && problem.contains(QStringLiteral("enlace simbolico")))
                << problem.toStdString();
            QString note;
            EXPECT_EQ(platform::privateFilesFolder(named, &problem, &note), home) << problem.toStdString();
            EXPECT_TRUE(note.contains(home) && note.contains(link)) << note.toStdString();
        }
    EXPECT_TRUE(isEmptyFolder(target + QStringLiteral("/sub")));
    EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("sub")});
}

TEST_F(PlantedLink, ALinkOnlyTheUserOrRootCanHavePutThereIsFollowed)
{
    // A closed folder of the user's, and a sticky one where the link is the user's.
    for (const mode_t mode : {mode_t(0755), mode_t(01777)}) {
        ASSERT_EQ(::chmod(QFile::encodeName(parent).constData(), mode), 0);
        QString problem;
        EXPECT_EQ(platform::privateErrorFolder(link + QStringLiteral("/sub"), &problem),
                  link + QStringLiteral("/sub"))
            << problem.toStdString();
        QFile f(link + QStringLiteral("/sub/BQERR.LOG"));
        ASSERT_TRUE(platform::openOwnerOnlyForAppend(f, &problem)) << problem.toStdString();
        f.close();
        EXPECT_TRUE(QFile::exists(target + QStringLiteral("/sub/BQERR.LOG")));
        ASSERT_TRUE(QFile::remove(target + QStringLiteral("/sub/BQERR.LOG")));
    }
}

TEST_F(PlantedLink, ALinkAnotherUserPlantedIsNotFollowedWhereverTheFolderIsAndWhoeverOwnsItsTarget)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a folder and a link of another user need root (chown)";
    // The link in a closed folder of another user's, leading to a folder only root may enter.
    ASSERT_EQ(::chmod(QFile::encodeName(parent).constData(), 0755), 0);
    ASSERT_EQ(::chown(QFile::encodeName(parent).constData(), 65534, 65534), 0);
    QString problem;
    EXPECT_TRUE(platform::privateErrorFolder(link, &problem).isEmpty());
    EXPECT_TRUE(problem.contains(link)) << problem.toStdString();

    // The other user's own link in a sticky folder of root's.
    ASSERT_EQ(::chown(QFile::encodeName(parent).constData(), 0, 0), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(parent).constData(), 01777), 0);
    ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), 65534, 65534), 0);
    EXPECT_TRUE(platform::privateErrorFolder(link, &problem).isEmpty());
    EXPECT_TRUE(problem.contains(link)) << problem.toStdString();
    EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("sub")});
}
