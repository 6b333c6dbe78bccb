#include "RecordingServer.h"
#include "SqlFixture.h"

#include "sqltools/ServerAdmin.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

#include <sys/stat.h>
#include <unistd.h>

using sqltools::OracleAdmin;
using sqltools::SqlServerAdmin;

namespace {

const QString kLogin = QStringLiteral(" EXEC  sp_addlogin N'ANA', 'clave1', 'EMPRESA','Spanish'").mid(1);
const QString kServerRoles = QStringLiteral(
    " EXEC sp_addsrvrolemember N'ANA', sysadmin EXEC sp_addsrvrolemember N'ANA', securityadmin"
    " EXEC sp_addsrvrolemember N'ANA', serveradmin EXEC sp_addsrvrolemember N'ANA',  setupadmin"
    " EXEC sp_addsrvrolemember N'ANA', processadmin EXEC sp_addsrvrolemember N'ANA', diskadmin"
    " EXEC sp_addsrvrolemember N'ANA', dbcreator");
const QString kAccess = QStringLiteral(" EXEC sp_grantdbaccess @loginame = 'ANA' , @name_in_db ='ANA'");
const QString kDbRoles = QStringLiteral(
    " EXEC sp_addrolemember N'db_accessadmin', N'ANA' EXEC sp_addrolemember N'db_backupoperator', N'ANA'"
    " EXEC sp_addrolemember N'db_datareader', N'ANA' EXEC sp_addrolemember N'db_datawriter', N'ANA'"
    " EXEC sp_addrolemember N'db_ddladmin', N'ANA' EXEC sp_addrolemember N'db_owner', N'ANA'"
    " EXEC sp_addrolemember N'db_securityadmin', N'ANA'");

} // namespace

class ServerAdminTest : public SqlTest {
protected:
    void SetUp() override
    {
        SqlTest::SetUp();
        db().setLink(&server);
    }
    void TearDown() override { db().setLink(nullptr); }

    void createAna()
    {
        ModGlobal::CreateSqlUser(session, QStringLiteral("EMPRESA"), QStringLiteral("ANA"),
                                 QStringLiteral("clave1"), nullptr, [this](const QString& l) { log << l; });
    }

    RecordingServer server;
    QStringList log;
};

struct LoginCase {
    const char* name;
    const char* failingFragment; // empty: the server accepts everything
    int native;
    const char* expectedMessage; // empty: no message to the operator
    bool rolesSent;
};

void PrintTo(const LoginCase& c, std::ostream* os)
{
    *os << c.name;
}

class LoginAnswerTest : public ServerAdminTest, public ::testing::WithParamInterface<LoginCase> {};

TEST_P(LoginAnswerTest, StatementListFollowsTheServersAnswer)
{
    const LoginCase& c = GetParam();
    if (*c.failingFragment)
        server.failWhen(QString::fromLatin1(c.failingFragment), c.native,
                        QStringLiteral("respuesta del servidor"));
    if (*c.expectedMessage)
        ts.op.expectMessage(QString::fromLatin1(c.expectedMessage), platform::OK);

    createAna();

    QStringList expected{kLogin};
    if (c.rolesSent)
        expected << kServerRoles << kAccess << kDbRoles;
    EXPECT_EQ(server.statements, expected);
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].contains(QStringLiteral("ANA"))) << log[0].toStdString();
    EXPECT_FALSE(log.join(QString()).contains(QStringLiteral("clave1")));
    if (c.rolesSent) {
        EXPECT_TRUE(log[0].contains(QStringLiteral("sysadmin, securityadmin"))) << log[0].toStdString();
        EXPECT_TRUE(log[0].contains(QStringLiteral("db_owner"))) << log[0].toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, LoginAnswerTest,
    ::testing::Values(
        LoginCase{"Accepted", "", 0, "", true}, LoginCase{"LoginExists", "sp_addlogin", 15025, "", true},
        LoginCase{"PasswordPolicy", "sp_addlogin", 15116,
                  "respuesta del servidor\r\nDebe cambiar la contrasena del Usuario ANA para que cumpla",
                  true},
        // the statistics database's script is missing: its message, then the roles all the same
        LoginCase{"NoDefaultDatabase", "sp_addlogin", 15010, "No se encuentra el archivo", true},
        LoginCase{"OtherLoginError", "sp_addlogin", 15007, "", true},
        LoginCase{"UserExistsInDatabase", "sp_grantdbaccess", 15023, "", true},
        LoginCase{"RoleRefused", "sp_addsrvrolemember", 15247, "", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServerAdminTest, ExistingUserInDatabaseIsLoggedAndDatabaseRolesStillFollow)
{
    server.failWhen(QStringLiteral("sp_grantdbaccess"), 15023);
    createAna();
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].contains(QStringLiteral("acceso a EMPRESA (el servidor respondio el error 15023")))
        << log[0].toStdString();
    EXPECT_EQ(server.statements.last(), kDbRoles);
}

TEST_F(ServerAdminTest, StaleErrorOfAnEarlierStatementIsNotTakenForTheLoginsAnswer)
{
    ado::Error stale;
    stale.Number = ado::errnum::CommandText;
    stale.NativeError = 15025;
    db().gCnn.Errors().replace({stale});
    createAna();
    EXPECT_EQ(server.statements.size(), 4);
}

TEST_F(ServerAdminTest, QuotesInNameAndPasswordAreDoubledNotSpliced)
{
    ModGlobal::CreateSqlUser(session, QStringLiteral("EMP'RESA"), QStringLiteral("O'Neil"),
                             QStringLiteral("a'); DROP TABLE X --"), nullptr, [](const QString&) {});
    ASSERT_EQ(server.statements.size(), 4);
    EXPECT_EQ(server.statements[0],
              "EXEC  sp_addlogin N'O''Neil', 'a''); DROP TABLE X --', 'EMP''RESA','Spanish'");
    EXPECT_TRUE(server.statements[1].startsWith(" EXEC sp_addsrvrolemember N'O''Neil', sysadmin"));
    EXPECT_EQ(server.statements[2], " EXEC sp_grantdbaccess @loginame = 'O''Neil' , @name_in_db ='O''Neil'");
}

TEST_F(ServerAdminTest, ServerRolesComeFromTheSettingAndUnknownNamesAreDropped)
{
    session.settings().set(QStringLiteral("Logins"), QStringLiteral("ServerRoles"),
                           QStringLiteral("dbcreator, SetupAdmin,sysadmin; DROP LOGIN sa,bulkadmin"));
    createAna();
    ASSERT_EQ(server.statements.size(), 4);
    EXPECT_EQ(server.statements[1], " EXEC sp_addsrvrolemember N'ANA', dbcreator"
                                    " EXEC sp_addsrvrolemember N'ANA',  setupadmin"
                                    " EXEC sp_addsrvrolemember N'ANA', bulkadmin");
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[0].contains(QStringLiteral("sysadmin; DROP LOGIN sa"))) << log[0].toStdString();
    EXPECT_TRUE(log[1].contains(QStringLiteral("roles de servidor dbcreator, setupadmin, bulkadmin")))
        << log[1].toStdString();
}

TEST_F(ServerAdminTest, EmptyRoleSettingSendsNoServerRoleStatement)
{
    session.settings().set(QStringLiteral("Logins"), QStringLiteral("ServerRoles"), QString());
    createAna();
    EXPECT_EQ(server.statements, (QStringList{kLogin, kAccess, kDbRoles}));
    EXPECT_TRUE(log.last().contains(QStringLiteral("roles de servidor ninguno")));
}

// The statistics database -------------------------------------------------------------------------

class CreateDatabaseTest : public ServerAdminTest {
protected:
    QString cdb7() const { return env.value(QStringLiteral("TEMP")) + QStringLiteral("/CDB7.SQL"); }
    void writeFullScript()
    {
        QFile f(ts.dir().file(QStringLiteral("COMPLETOBQE.SQL")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
};

TEST_F(CreateDatabaseTest, MissingFullScriptNamesThePathAndTouchesNothing)
{
    ts.op.expectMessage(
        QStringLiteral("No se encuentra el archivo ") + ts.dir().path() +
            QStringLiteral("/completobqe.sql, Por favor, ingrese la ruta donde se encuentra! "),
        platform::OK);
    QString database = QStringLiteral(" BQ_ESTADISTICAS ");
    EXPECT_FALSE(ModGlobal::CreateDatabaseBQ(session, QStringLiteral("sqlite"),
                                             QStringLiteral("BQ_ESTADISTICAS"),
                                             QStringLiteral("QX_PLANTIGRADOS"), database));
    EXPECT_FALSE(QFileInfo::exists(cdb7()));
    EXPECT_EQ(database, QStringLiteral(" BQ_ESTADISTICAS "));
}

TEST_F(CreateDatabaseTest, ScriptHoldsAPlaceholderNotThePasswordAndOnlyItsOwnerMayReadIt)
{
    writeFullScript();
    QString database = QStringLiteral(" BQ_ESTADISTICAS ");
    ModGlobal::CreateDatabaseBQ(session, QStringLiteral("tcp/sqlite:1433"), QStringLiteral("BQ_ESTADISTICAS"),
                                QStringLiteral("QX_PLANTIGRADOS"), database);
    EXPECT_EQ(database, QStringLiteral("BQ_ESTADISTICAS"));
    EXPECT_EQ(session.gBaseEstadisticas().gServidor, QStringLiteral("sqlite"));
    EXPECT_EQ(session.gBaseEstadisticas().gUserPassWord, QStringLiteral("QX_PLANTIGRADOS"));
    QFile f(cdb7());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_FALSE(bytes.contains("QX_PLANTIGRADOS"));
    const auto perms = QFileInfo(cdb7()).permissions();
    EXPECT_TRUE(perms.testFlag(QFileDevice::ReadOwner) && perms.testFlag(QFileDevice::WriteOwner));
    EXPECT_FALSE(perms & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                          QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther));
    const QByteArray expected =
        "Create Database BQ_ESTADISTICAS COLLATE Latin1_General_CI_AI \r\r\n"
        "GO\r\r\n"
        "USE BQ_ESTADISTICAS\r\r\n"
        "EXEC  sp_addlogin N'BQ_ESTADISTICAS', '$(BQ_PASSWORD)', 'BQ_ESTADISTICAS'\r\n"
        "EXEC sp_addsrvrolemember N'BQ_ESTADISTICAS', sysadmin\r\n"
        "EXEC sp_addsrvrolemember N'BQ_ESTADISTICAS', securityadmin\r\n"
        "EXEC sp_addsrvrolemember N'BQ_ESTADISTICAS', serveradmin\r\n"
        "EXEC sp_addsrvrolemember N'BQ_ESTADISTICAS',  setupadmin\r\n"
        "EXEC sp_addsrvrolemember N'BQ_ESTADISTICAS', processadmin\r\n"
        "EXEC sp_addsrvrolemember N'BQ_ESTADISTICAS', diskadmin\r\n"
        "EXEC sp_addsrvrolemember N'BQ_ESTADISTICAS', dbcreator\r\n"
        "EXEC sp_grantdbaccess @loginame = 'BQ_ESTADISTICAS' , @name_in_db ='BQ_ESTADISTICAS'\r\n"
        "EXEC sp_addrolemember N'db_accessadmin', N'BQ_ESTADISTICAS'\r\n"
        "EXEC sp_addrolemember N'db_backupoperator', N'BQ_ESTADISTICAS'\r\n"
        "EXEC sp_addrolemember N'db_datareader', N'BQ_ESTADISTICAS'\r\n"
        "EXEC sp_addrolemember N'db_datawriter', N'BQ_ESTADISTICAS'\r\n"
        "EXEC sp_addrolemember N'db_ddladmin', N'BQ_ESTADISTICAS'\r\n"
        "EXEC sp_addrolemember N'db_owner', N'BQ_ESTADISTICAS'\r\n"
        "EXEC sp_addrolemember N'db_securityadmin', N'BQ_ESTADISTICAS'\r\n";
    EXPECT_EQ(bytes, expected);
}

TEST_F(CreateDatabaseTest, WithoutTempTheScriptGoesToTheIdentitysFolder)
{
    writeFullScript();
    env.remove(QStringLiteral("TEMP"));
    QString database = QStringLiteral("BQ_ESTADISTICAS");
    ModGlobal::CreateDatabaseBQ(session, QStringLiteral("sqlite"), QStringLiteral("BQ_ESTADISTICAS"),
                                QStringLiteral("QX_PLANTIGRADOS"), database);
    EXPECT_TRUE(QFileInfo::exists(ts.identity.tempFolder() + QStringLiteral("/CDB7.SQL")));
}

// In a temporary folder other users write into, the script goes to the user's own folder inside it, and a
// link planted under its name there is left alone; with no safe folder, nothing is written anywhere.
TEST_F(CreateDatabaseTest, InASharedTemporaryFolderTheScriptIsWrittenOnlyInTheUsersOwnFolder)
{
    writeFullScript();
    const QString temp = env.value(QStringLiteral("TEMP"));
    ASSERT_TRUE(QDir().mkpath(temp));
    ASSERT_EQ(::chmod(QFile::encodeName(temp).constData(), 03770), 0);
    const QString victim = ts.dir().file(QStringLiteral("victima"));
    QFile v(victim);
    ASSERT_TRUE(v.open(QIODevice::WriteOnly));
    v.write("intacto");
    v.close();
    ASSERT_TRUE(QFile::link(victim, cdb7()));
    const QString own = temp + QStringLiteral("/actualizador-") + QString::number(qulonglong(::geteuid()));

    QString database = QStringLiteral("BQ_ESTADISTICAS");
    ModGlobal::CreateDatabaseBQ(session, QStringLiteral("sqlite"), QStringLiteral("BQ_ESTADISTICAS"),
                                QStringLiteral("QX_PLANTIGRADOS"), database);
    QFile script(own + QStringLiteral("/CDB7.SQL"));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    EXPECT_TRUE(script.readAll().startsWith("Create Database BQ_ESTADISTICAS"));
    EXPECT_EQ(QFileInfo(script.fileName()).permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                              QFileDevice::ReadUser | QFileDevice::WriteUser);

    // The user's folder blocked by a file of that name: the operator is told, and nothing is written.
    ASSERT_TRUE(QDir(own).removeRecursively());
    QFile block(own);
    ASSERT_TRUE(block.open(QIODevice::WriteOnly));
    block.close();
    ts.op.expectMessage(QStringLiteral("CDB7.SQL"), platform::Abort);
    database = QStringLiteral("BQ_ESTADISTICAS");
    EXPECT_FALSE(ModGlobal::CreateDatabaseBQ(session, QStringLiteral("sqlite"),
                                             QStringLiteral("BQ_ESTADISTICAS"),
                                             QStringLiteral("QX_PLANTIGRADOS"), database));
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(QStringLiteral("CDB7.SQL"))));
    QFile check(victim);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("intacto"));
}

TEST_F(CreateDatabaseTest, DatabaseNameThatIsNoPlainNameIsBracketed)
{
    const QStringList lines =
        SqlServerAdmin::creationScript(QStringLiteral("L"), QStringLiteral("BQ]; DROP"), {});
    EXPECT_EQ(lines[0], QStringLiteral("Create Database [BQ]]; DROP] COLLATE Latin1_General_CI_AI "));
    EXPECT_EQ(lines[2], QStringLiteral("USE [BQ]]; DROP]"));
}

// Oracle ------------------------------------------------------------------------------------------

TEST(OracleAdminText, UserTextHasTheGrantsInOrder)
{
    const auto text = OracleAdmin::createUserText(QStringLiteral("ANA"), QStringLiteral("cl ave"));
    ASSERT_TRUE(text.has_value());
    const QStringList lines = text->split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 5 + 33 + 1 + 1 + 35 + 1); // the last is what follows the final CR LF
    EXPECT_EQ(lines[0], QStringLiteral("CREATE USER ANA IDENTIFIED BY \"cl ave\""));
    EXPECT_EQ(lines[4], QStringLiteral(" ACCOUNT UNLOCK"));
    EXPECT_EQ(lines[5], QStringLiteral(" GRANT DBA TO ANA WITH ADMIN OPTION"));
    EXPECT_EQ(lines[8], QStringLiteral(" GRANT \"CONNECT\" TO ANA WITH ADMIN OPTION"));
    EXPECT_EQ(lines[37], QStringLiteral(" GRANT GATHER_SYSTEM_STATISTICS TO ANA WITH ADMIN OPTION"));
    EXPECT_EQ(lines[38], QStringLiteral(" ALTER USER ANA DEFAULT ROLE DBA,\"CONNECT\""));
    EXPECT_EQ(lines[39], QStringLiteral(" GRANT UNLIMITED TABLESPACE TO ANA WITH ADMIN OPTION"));
    EXPECT_EQ(lines[40], QStringLiteral(" GRANT EXECUTE ON CTXSYS.CTX_VALIDATE TO ANA WITH GRANT OPTION"));
    EXPECT_EQ(lines[74], QStringLiteral(" GRANT EXECUTE ON XDB.XDB_DATASTORE_PROC TO ANA WITH GRANT OPTION"));
    EXPECT_TRUE(lines[75].isEmpty());
}

TEST(OracleAdminText, NamesAndPasswordsThatCannotBeQuotedAreRefused)
{
    EXPECT_FALSE(OracleAdmin::createUserText(QStringLiteral("A NA"), QStringLiteral("x")));
    EXPECT_FALSE(OracleAdmin::createUserText(QStringLiteral("ANA;DROP"), QStringLiteral("x")));
    EXPECT_FALSE(OracleAdmin::createUserText(QStringLiteral("ANA"), QStringLiteral("x\" y")));
    EXPECT_TRUE(OracleAdmin::createUserText(QStringLiteral("ANA_1$"), QStringLiteral("x' y")));
}

TEST_F(ServerAdminTest, OracleProviderSendsTheUserTextThroughTheMainConnection)
{
    db().gProveedor = QStringLiteral("OraOLEDB.Oracle.1");
    ModGlobal::CreateSqlUser(session, QStringLiteral("no se usa"), QStringLiteral("ANA"), QStringLiteral("x"),
                             nullptr, [this](const QString& l) { log << l; });
    ASSERT_FALSE(server.statements.isEmpty());
    EXPECT_TRUE(server.statements[0].startsWith(QStringLiteral("CREATE USER ANA IDENTIFIED BY \"x\"")));
    EXPECT_FALSE(server.statements.join(QString()).contains(QStringLiteral("no se usa")));
    ASSERT_EQ(log.size(), 1);

    server.statements.clear();
    ModGlobal::CreateSqlUser(session, QString(), QStringLiteral("A NA"), QStringLiteral("x"), nullptr,
                             [this](const QString& l) { log << l; });
    EXPECT_TRUE(server.statements.isEmpty());
}

TEST_F(ServerAdminTest, AnEmptyOrBlankPasswordMakesNoLoginAndSaysWhy)
{
    const QString blanks[] = {QString(), QStringLiteral(" "), QStringLiteral("   "), QStringLiteral("\t"),
                              QString(QChar(0))};
    for (const QString& password : blanks) {
        ts.op.expectMessage(QStringLiteral("No se crea el login ANA: la contrasena esta vacia"),
                            platform::OK);
        ModGlobal::CreateSqlUser(session, QStringLiteral("EMPRESA"), QStringLiteral("ANA"), password, nullptr,
                                 [this](const QString& l) { log << l; });
    }
    EXPECT_TRUE(server.statements.isEmpty());
    EXPECT_EQ(log.size(), int(std::size(blanks)));
}

// The embedded engine's server catalogue -------------------------------------------------------------

class EmbeddedLoginTest : public SqlTest {
protected:
    // Runs statements on the embedded server's catalogue straight, and gives the first column of the last.
    QStringList onCatalogue(const QStringList& statements)
    {
        const QString name = QUuid::createUuid().toString();
        QStringList out;
        {
            QSqlDatabase cat = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            cat.setDatabaseName(ts.settings.dataFolder() + QStringLiteral("master.sqlite"));
            EXPECT_TRUE(cat.open());
            QSqlQuery q(cat);
            for (const QString& sql : statements)
                EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
            while (q.next())
                out << q.value(0).toString();
        }
        QSqlDatabase::removeDatabase(name);
        return out;
    }
};

TEST_F(EmbeddedLoginTest, AnExistingLoginGetsTheMembershipsItLacks)
{
    QStringList log;
    auto sink = [&log](const QString& l) { log << l; };
    ModGlobal::CreateSqlUser(session, QStringLiteral("EMPRESA"), QStringLiteral("ANA"), QStringLiteral("c'1"),
                             nullptr, sink);
    ASSERT_EQ(log.size(), 1);
    EXPECT_FALSE(log[0].contains(QStringLiteral("error"))) << log[0].toStdString();
    const auto memberships = [this] {
        return onCatalogue({QStringLiteral(
            "SELECT role FROM db_role_members WHERE member = 'ANA' UNION ALL SELECT role FROM "
            "server_role_members WHERE login = 'ANA' UNION ALL SELECT name FROM db_users WHERE login = 'ANA' "
            "ORDER BY 1")});
    };
    const QStringList complete = memberships();
    ASSERT_EQ(complete.size(), 7 + 7 + 1);

    // As a run killed right after the login was made leaves it: the login alone.
    onCatalogue({QStringLiteral("DELETE FROM db_role_members WHERE member = 'ANA'"),
                 QStringLiteral("DELETE FROM server_role_members WHERE login = 'ANA'"),
                 QStringLiteral("DELETE FROM db_users WHERE login = 'ANA'")});
    ASSERT_TRUE(memberships().isEmpty());
    ModGlobal::CreateSqlUser(session, QStringLiteral("EMPRESA"), QStringLiteral("ANA"), QStringLiteral("c'1"),
                             nullptr, sink);
    EXPECT_EQ(memberships(), complete);

    // Once complete, a third call finds everything there and reports no error.
    ModGlobal::CreateSqlUser(session, QStringLiteral("EMPRESA"), QStringLiteral("ANA"), QStringLiteral("c'1"),
                             nullptr, sink);
    ASSERT_EQ(log.size(), 3);
    EXPECT_TRUE(log[2].contains(QStringLiteral("ya existia"))) << log[2].toStdString();
    EXPECT_FALSE(log[2].contains(QStringLiteral("error"))) << log[2].toStdString();
    EXPECT_TRUE(db().gCnn.Errors().isEmpty());
    EXPECT_EQ(memberships(), complete);
}

TEST_F(CreateDatabaseTest, UnwritableScriptIsReportedAndAbortLeavesTheStatisticsConnectionAlone)
{
    writeFullScript();
    env[QStringLiteral("TEMP")] = ts.dir().file(QStringLiteral("no/such/folder"));
    ts.op.expectMessage(QStringLiteral("Ha ocurrido el Siguiente Error (75)"), platform::Retry);
    ts.op.expectMessage(QStringLiteral("Ha ocurrido el Siguiente Error (75)"), platform::Abort);
    session.gBaseEstadisticas().gUsuario = QStringLiteral("antes");
    QString database = QStringLiteral("BQ_ESTADISTICAS");
    EXPECT_FALSE(ModGlobal::CreateDatabaseBQ(session, QStringLiteral("sqlite"),
                                             QStringLiteral("BQ_ESTADISTICAS"),
                                             QStringLiteral("QX_PLANTIGRADOS"), database));
    EXPECT_EQ(session.gBaseEstadisticas().gUsuario, QStringLiteral("antes"));
}
