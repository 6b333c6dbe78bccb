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
