#include "platform/Paths.h"
#include "support/FolderSwap.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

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

namespace {

mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// A sticky, world-writable folder such as /tmp, inside a scratch folder others may enter.
class SharedFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        shared = dir.filePath(QStringLiteral("tmp"));
        ASSERT_TRUE(QDir().mkdir(shared));
        ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
        own = shared + QStringLiteral("/actualizador-") + QString::number(qulonglong(::geteuid()));
    }

    // Runs a shell command as another user; false when the test cannot act as one.
    static bool asOtherUser(const QString& command)
    {
        const QByteArray line =
            "setpriv --reuid=65534 --regid=65534 --clear-groups sh -c '" + command.toLocal8Bit() + "'";
        return std::system(line.constData()) == 0;
    }

    bool append(const QString& path, QString* problem = nullptr)
    {
        QFile f(path);
        if (!platform::openOwnerOnlyForAppend(f, problem))
            return false;
        return f.write("linea\r\n") == 7;
    }

    QTemporaryDir dir;
    QString shared;
    QString own;
};

} // namespace

TEST_F(SharedFolder, ErrorFilesGoToAFolderOfTheUsersOwnThatOnlyTheUserMayEnter)
{
    QString problem;
    EXPECT_EQ(platform::privateErrorFolder(shared, &problem), own) << problem.toStdString();
    EXPECT_EQ(modeOf(own), mode_t(0700));
    EXPECT_EQ(platform::privateErrorFolder(shared), own);
    // A folder only its owner writes into is used as it is.
    EXPECT_EQ(platform::privateErrorFolder(dir.path()), dir.path());

    // The folder of our name made wider, or a link in its place, is refused.
    ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0777), 0);
    EXPECT_TRUE(platform::privateErrorFolder(shared, &problem).isEmpty());
    EXPECT_TRUE(problem.contains(QStringLiteral("no se usa"))) << problem.toStdString();
    ASSERT_TRUE(QDir(own).removeRecursively());
    ASSERT_TRUE(QFile::link(dir.path(), own));
    EXPECT_TRUE(platform::privateErrorFolder(shared, &problem).isEmpty());
}

TEST_F(SharedFolder, AnErrorFileIsNeverOpenedThroughALinkOrWithASecondName)
{
    const QString target = dir.filePath(QStringLiteral("destino"));
    QFile t(target);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("intacto");
    t.close();

    const QString log = shared + QStringLiteral("/BQERR.LOG");
    ASSERT_TRUE(QFile::link(target, log));
    QString problem;
    EXPECT_FALSE(append(log, &problem));
    EXPECT_TRUE(problem.contains(QStringLiteral("enlace simbolico"))) << problem.toStdString();
    ASSERT_TRUE(QFile::remove(log));

    ASSERT_EQ(::link(QFile::encodeName(target).constData(), QFile::encodeName(log).constData()), 0);
    EXPECT_FALSE(append(log, &problem));
    EXPECT_TRUE(problem.contains(QStringLiteral("mas de un nombre"))) << problem.toStdString();
    EXPECT_EQ(contentOf(target), QByteArray("intacto"));
}

TEST_F(SharedFolder, AnErrorFileIsTheOwnersOnlyWhateverTheUmaskAndAWiderOneIsNarrowed)
{
    const mode_t before = ::umask(0);
    const QString fresh = shared + QStringLiteral("/nuevo.log");
    EXPECT_TRUE(append(fresh));
    ::umask(before);
    EXPECT_EQ(modeOf(fresh), mode_t(0600));

    const QString wide = shared + QStringLiteral("/viejo.log");
    QFile w(wide);
    ASSERT_TRUE(w.open(QIODevice::WriteOnly));
    w.close();
    ASSERT_EQ(::chmod(QFile::encodeName(wide).constData(), 0644), 0);
    EXPECT_TRUE(append(wide));
    EXPECT_EQ(modeOf(wide), mode_t(0600));
}

TEST_F(SharedFolder, FilesAndFoldersAnotherUserPlantedAreRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as a second user needs root (setpriv)";
    // A 0666 file of the other user, where the error log would go, and a link of theirs to a file of ours.
    const QString planted = shared + QStringLiteral("/BQERR.LOG");
    const QString ours = dir.filePath(QStringLiteral("nuestro"));
    QFile o(ours);
    ASSERT_TRUE(o.open(QIODevice::WriteOnly));
    o.write("intacto");
    o.close();
    ASSERT_TRUE(
        asOtherUser(QStringLiteral("umask 0; : > %1; ln -s %2 %3/Script1.TXT").arg(planted, ours, shared)));
    ASSERT_EQ(modeOf(planted), mode_t(0666));
    QString problem;
    // Refused by the owner check, or before it by the kernel's protection of sticky folders.
    EXPECT_FALSE(append(planted, &problem));
    EXPECT_FALSE(problem.isEmpty());
    EXPECT_EQ(contentOf(planted), QByteArray());
    EXPECT_FALSE(append(shared + QStringLiteral("/Script1.TXT"), &problem));
    EXPECT_EQ(contentOf(ours), QByteArray("intacto"));

    // Another user's file where no kernel rule stands in the way: the owner check refuses it.
    const QString foreign = dir.filePath(QStringLiteral("ajeno.log"));
    QFile f(foreign);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
    EXPECT_FALSE(append(foreign, &problem));
    EXPECT_TRUE(problem.contains(QStringLiteral("otro usuario"))) << problem.toStdString();

    // The folder of our name, made by the other user first.
    ASSERT_TRUE(asOtherUser(QStringLiteral("mkdir -m 700 %1").arg(own)));
    EXPECT_TRUE(platform::privateErrorFolder(shared, &problem).isEmpty());
    EXPECT_TRUE(problem.contains(own)) << problem.toStdString();
}

TEST_F(SharedFolder, FilesGoToTheCheckedFolderWhenItIsSwappedForALinkAfterTheCheck)
{
    const QString swapTarget = dir.filePath(QStringLiteral("elegida"));
    ASSERT_TRUE(QDir().mkdir(swapTarget));
    testsupport::swapTheNextPrivateFolderFor(swapTarget);
    QString problem;
    const QString got = platform::privateErrorFolder(shared, &problem);
    platform::setPrivateFolderCheckedHook(nullptr);
    ASSERT_EQ(got, own) << problem.toStdString();
    ASSERT_TRUE(QFileInfo(own).isSymLink());

    EXPECT_TRUE(append(own + QStringLiteral("/BQERR.LOG"), &problem)) << problem.toStdString();
    EXPECT_TRUE(
        platform::writeOwnerOnlyFile(own + QStringLiteral("/ScriptsFaltantes.txt"), "lista", &problem))
        << problem.toStdString();
    EXPECT_TRUE(QDir(swapTarget).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_EQ(contentOf(own + QStringLiteral(".checked/BQERR.LOG")), QByteArray("linea\r\n"));
    EXPECT_EQ(contentOf(own + QStringLiteral(".checked/ScriptsFaltantes.txt")), QByteArray("lista"));
}

TEST_F(SharedFolder, ASharedFolderOfAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a folder of another user needs root (chown)";
    ASSERT_EQ(::chown(QFile::encodeName(shared).constData(), 65534, 65534), 0);
    QString problem;
    EXPECT_TRUE(platform::privateErrorFolder(shared, &problem).isEmpty());
    EXPECT_TRUE(problem.contains(QStringLiteral("pertenece a otro usuario"))) << problem.toStdString();
    EXPECT_FALSE(QFileInfo::exists(own));
}

// A shared folder that cannot hold private files sends them to the user's own private folder, in the home,
// and says where and why.
TEST_F(SharedFolder, WhereASharedFolderIsRefusedFilesGoToTheUsersOwnFolderAndTheNoteSaysWhere)
{
    const QString home = QString::fromLocal8Bit(qgetenv("HOME"));
    const QString mine = home + QStringLiteral("/.actualizador");
    for (const mode_t mode : {mode_t(0777), mode_t(02770)}) {
        ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), mode), 0);
        QString problem;
        QString note;
        EXPECT_TRUE(platform::privateErrorFolder(shared).isEmpty());
        EXPECT_EQ(platform::privateFilesFolder(shared, &problem, &note), mine) << problem.toStdString();
        EXPECT_TRUE(problem.isEmpty());
        EXPECT_TRUE(note.contains(mine) && note.contains(QStringLiteral("sticky"))) << note.toStdString();
        EXPECT_EQ(modeOf(mine), mode_t(0700));
        EXPECT_TRUE(append(mine + QStringLiteral("/BQERR.LOG")));
    }
    EXPECT_FALSE(QFileInfo::exists(own));
}

TEST_F(SharedFolder, AFolderOthersMayWriteIntoHoldsPrivateFilesOnlyInTheUsersOwnFolder)
{
    struct Case {
        mode_t mode;
        bool usable; // a private folder can be had in it
    };
    const Case cases[] = {
        {03770, true},                 // a group's temporary folder
        {01775, true},                 // group-writable, sticky, no set-group bit
        {01777, true},                 // /tmp
        {02770, false},                // a member of the group may rename our folder away
        {0770, false},  {0777, false}, // anyone may
        {0757, false},
    };
    for (const Case& c : cases) {
        QDir(own).removeRecursively();
        ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), c.mode), 0);
        QString problem;
        const QString got = platform::privateErrorFolder(shared, &problem);
        if (c.usable) {
            EXPECT_EQ(got, own) << std::oct << c.mode << " " << problem.toStdString();
        } else {
            EXPECT_TRUE(got.isEmpty()) << std::oct << c.mode;
            EXPECT_TRUE(problem.contains(QStringLiteral("sticky"))) << problem.toStdString();
        }
    }
}

TEST_F(SharedFolder, AFileTheProgramReplacesIsNeverWrittenThroughALinkOrASecondName)
{
    const QString target = dir.filePath(QStringLiteral("destino"));
    QFile t(target);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("intacto");
    t.close();
    const QString list = shared + QStringLiteral("/ScriptsFaltantes.txt");
    QString problem;

    ASSERT_TRUE(QFile::link(target, list));
    EXPECT_FALSE(platform::writeOwnerOnlyFile(list, "lista", &problem));
    EXPECT_TRUE(problem.contains(QStringLiteral("enlace simbolico"))) << problem.toStdString();
    ASSERT_TRUE(QFile::remove(list));
    ASSERT_EQ(::link(QFile::encodeName(target).constData(), QFile::encodeName(list).constData()), 0);
    EXPECT_FALSE(platform::writeOwnerOnlyFile(list, "lista", &problem));
    EXPECT_TRUE(problem.contains(QStringLiteral("mas de un nombre"))) << problem.toStdString();
    EXPECT_EQ(contentOf(target), QByteArray("intacto"));
    ASSERT_TRUE(QFile::remove(list));

    // A file of its own is made with the mode asked for whatever the umask, and replaced whole.
    const mode_t before = ::umask(0);
    EXPECT_TRUE(platform::writeOwnerOnlyFile(list, "una lista larga"));
    ::umask(before);
    EXPECT_EQ(modeOf(list), mode_t(0600));
    EXPECT_TRUE(platform::writeOwnerOnlyFile(list, "corta"));
    EXPECT_EQ(contentOf(list), QByteArray("corta"));
    const QString copy = shared + QStringLiteral("/instalador");
    EXPECT_TRUE(platform::writeOwnerOnlyFile(copy, "#!/bin/sh\n", nullptr, 0700));
    EXPECT_EQ(modeOf(copy), mode_t(0700));
}

TEST_F(SharedFolder, AnotherUsersFileIsNeverReplaced)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as a second user needs root (setpriv)";
    const QString planted = shared + QStringLiteral("/CDB7.SQL");
    ASSERT_TRUE(asOtherUser(QStringLiteral("umask 0; echo ajeno > %1").arg(planted)));
    QString problem;
    EXPECT_FALSE(platform::writeOwnerOnlyFile(planted, "script", &problem));
    EXPECT_FALSE(problem.isEmpty());
    EXPECT_EQ(contentOf(planted), QByteArray("ajeno\n"));
}
