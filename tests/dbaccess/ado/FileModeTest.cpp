#include "dbaccess/ado/Connection.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The files of the embedded engine as a run under a permissive umask leaves them.
class EmbeddedFileModes : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        env.dataFolder = dir.path();
        umask_ = ::umask(0);
    }
    void TearDown() override { ::umask(umask_); }

    void use(const char* database, const QStringList& statements)
    {
        ado::Connection c(env);
        ASSERT_TRUE(
            c.Open(
                 QStringLiteral("Provider=SQLOLEDB;Server=sqlite;Database=%1;").arg(QLatin1String(database)))
                .ok());
        for (const QString& sql : statements)
            ASSERT_TRUE(c.Execute(sql).ok()) << sql.toStdString();
    }

    QString file(const char* name) const { return dir.filePath(QLatin1String(name)); }

    QTemporaryDir dir;
    ado::Environment env;
    mode_t umask_ = 0;
};

} // namespace

TEST_F(EmbeddedFileModes, DatabasesJournalsAndTheServerCatalogueAreTheOwnersOnly)
{
    use("NUEVA", {QStringLiteral("CREATE TABLE T (a int)"), QStringLiteral("EXEC sp_addlogin 'ANA', 'clave'"),
                  QStringLiteral("CREATE DATABASE OTRA")});
    for (const char* name : {"NUEVA.sqlite", "master.sqlite", "OTRA.sqlite"})
        EXPECT_EQ(modeOf(file(name)), mode_t(0600)) << name;
    // SQLite gives the WAL and shared-memory files the database's mode.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("wal"));
        db.setDatabaseName(file("NUEVA.sqlite"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA journal_mode = WAL")));
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO T (a) VALUES (1)")));
        for (const char* name : {"NUEVA.sqlite-wal", "NUEVA.sqlite-shm"})
            EXPECT_EQ(modeOf(file(name)), mode_t(0600)) << name;
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("wal"));
}

TEST_F(EmbeddedFileModes, AnInstallationMayShareThemWithTheGroupAndAFileThatExistsKeepsItsMode)
{
    env.filesSharedWithGroup = true;
    use("COMPARTIDA", {QStringLiteral("CREATE TABLE T (a int)")});
    EXPECT_EQ(modeOf(file("COMPARTIDA.sqlite")), mode_t(0660));

    env.filesSharedWithGroup = false;
    QFile old(file("VIEJA.sqlite"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    ASSERT_EQ(::chmod(QFile::encodeName(old.fileName()).constData(), 0644), 0);
    use("vieja", {QStringLiteral("CREATE TABLE T (a int)")});
    EXPECT_EQ(modeOf(old.fileName()), mode_t(0644));
    EXPECT_FALSE(QFile::exists(file("vieja.sqlite")));
}

TEST_F(EmbeddedFileModes, JournalFilesLeftReadOnlyByARefusedOpenFollowTheDatabaseAgain)
{
    use("DIARIO", {QStringLiteral("CREATE TABLE T (a int)")});
    // What a refused open leaves while the file was read-only, after its owner made the file writable again.
    for (const char* name : {"DIARIO.sqlite-wal", "DIARIO.sqlite-shm"}) {
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        ASSERT_EQ(::chmod(QFile::encodeName(f.fileName()).constData(), 0400), 0);
    }
    ado::Connection c(env);
    ASSERT_TRUE(c.Open(QStringLiteral("Provider=SQLOLEDB;Server=sqlite;Database=DIARIO;")).ok());
    EXPECT_EQ(modeOf(file("DIARIO.sqlite-wal")), modeOf(file("DIARIO.sqlite")));
    EXPECT_EQ(modeOf(file("DIARIO.sqlite-shm")), modeOf(file("DIARIO.sqlite")));
}

namespace {

// What opening `database` and running `statement` on it answer: empty when both work.
QString failureOf(const ado::Environment& env, const QString& database, const QString& statement = {})
{
    ado::Connection c(env);
    const ado::Status opened =
        c.Open(QStringLiteral("Provider=SQLOLEDB;Server=sqlite;Database=%1;").arg(database));
    if (!opened.ok())
        return opened.description();
    if (statement.isEmpty())
        return {};
    const ado::Status ran = c.Execute(statement);
    return ran.ok() ? QString() : ran.description() + QLatin1Char(' ');
}

} // namespace

// In a data folder others may write into, a database and the files SQLite keeps beside it are checked at
// every open, not only when they are made: a link planted there is never followed.
TEST_F(EmbeddedFileModes, InASharedDataFolderALinkInPlaceOfADatabaseFileIsRefusedAtEveryOpen)
{
    use("PROPIA", {QStringLiteral("CREATE TABLE T (a int)"), QStringLiteral("CREATE DATABASE OTRA")});
    use("OTRA", {QStringLiteral("CREATE TABLE T (a int)")});
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 01777), 0);
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath(QStringLiteral("victima"));
    QFile v(victim);
    ASSERT_TRUE(v.open(QIODevice::WriteOnly));
    v.write("intacto");
    v.close();

    struct Case {
        const char* planted;
        const char* database;
        const char* statement;
    };
    const Case cases[] = {
        {"DEMO.sqlite", "DEMO", ""},         // a database that is a link
        {"PROPIA.sqlite", "PROPIA", ""},     // an existing one replaced by a link
        {"DEMO.sqlite-journal", "DEMO", ""}, // the files SQLite opens beside it
        {"DEMO.sqlite-wal", "DEMO", ""},
        {"DEMO.sqlite-shm", "DEMO", ""},
        {"OTRA.sqlite", "PROPIA", "SELECT * FROM OTRA.dbo.T"}, // another database reached by name
    };
    for (const Case& c : cases) {
        const QString planted = file(c.planted);
        const QString kept = planted + QStringLiteral(".guardado");
        if (QFile::exists(planted)) {
            ASSERT_TRUE(QFile::rename(planted, kept));
        }
        ASSERT_TRUE(QFile::link(victim, planted));
        const QString failure = failureOf(env, QLatin1String(c.database), QString::fromLatin1(c.statement));
        EXPECT_TRUE(failure.contains(QLatin1String(c.planted)) && failure.contains(QLatin1String("enlace")))
            << c.planted << ": " << failure.toStdString();
        ASSERT_TRUE(QFile::remove(planted));
        if (QFile::exists(kept)) {
            ASSERT_TRUE(QFile::rename(kept, planted));
        }
        QFile::remove(file("DEMO.sqlite"));
    }
    QFile check(victim);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("intacto"));

    // Anyone could rename a database away in a world-writable folder without the sticky bit.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    EXPECT_TRUE(failureOf(env, QStringLiteral("PROPIA")).contains(QLatin1String("sticky")));
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0700), 0);
    EXPECT_EQ(failureOf(env, QStringLiteral("PROPIA"), QStringLiteral("SELECT * FROM OTRA.dbo.T")),
              QString());
}

TEST_F(EmbeddedFileModes, InASharedDataFolderAnotherUsersDatabaseIsRefusedUnlessTheGroupSharesIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    use("AJENA", {QStringLiteral("CREATE TABLE T (a int)")});
    const QByteArray path = QFile::encodeName(file("AJENA.sqlite"));
    struct stat folder {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.path()).constData(), &folder), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 02770), 0);
    // A private folder trusts what its owner put there.
    ASSERT_EQ(::chown(path.constData(), 65534, 65534), 0);
    EXPECT_TRUE(failureOf(env, QStringLiteral("AJENA")).contains(QLatin1String("otro usuario")));
    env.filesSharedWithGroup = true;
    EXPECT_TRUE(failureOf(env, QStringLiteral("AJENA")).contains(QLatin1String("otro usuario")));
    // A group member's database of the folder's group is the installation's.
    ASSERT_EQ(::chown(path.constData(), 65534, folder.st_gid), 0);
    EXPECT_EQ(failureOf(env, QStringLiteral("AJENA")), QString());
    env.filesSharedWithGroup = false;
    EXPECT_TRUE(failureOf(env, QStringLiteral("AJENA")).contains(QLatin1String("otro usuario")));
}
