#include "Fixture.h"

class PrincipalFormsTest : public DialectTest {
public:
    using DialectTest::ServerAnswer;

protected:
    // The refusal's text, which must name the form it refuses.
    std::string refusalOf(const char* tsql)
    {
        const auto r = tsql_->execute(QString::fromUtf8(tsql));
        EXPECT_FALSE(r.ok) << tsql;
        EXPECT_EQ(r.error.native, 50000) << tsql << " -> " << r.error.description.toStdString();
        return r.error.description.toStdString();
    }
};

namespace {

// Users are kept in the server catalogue: of a login (FOR or FROM), or of none. SQL Server's answers.
const PrincipalFormsTest::ServerAnswer kCreateUserAnswers[] = {
    {"EXEC sp_addlogin 'ana', 'Clave1'", QVariant(), 0},
    {"CREATE USER [ana_app] FROM LOGIN [ana] WITH DEFAULT_SCHEMA=[dbo]", QVariant(), 0},
    {"CREATE USER ana_otro FOR LOGIN ana", QVariant(), 15063},
    {"create user  rosa\r\n\tWITHOUT LOGIN;", QVariant(), 0},
    {"CREATE USER [rosa] WITHOUT/*sin inicio*/LOGIN", QVariant(), 15023},
    {"EXEC sp_addrolemember N'db_datareader', N'rosa'", QVariant(), 0},
    {"EXEC sp_dropuser 'rosa'", QVariant(), 0},
    {"CREATE USER rosa WITHOUT LOGIN", QVariant(), 0},
    {"CREATE PROCEDURE dbo.alta_usuarios AS CREATE USER [auditor] WITHOUT LOGIN", QVariant(), 0},
    {"EXEC dbo.alta_usuarios", QVariant(), 0},
    {"EXEC dbo.alta_usuarios", QVariant(), 15023},
    // a password is for a contained database only; the engine's are not
    {"CREATE USER[pepe]WITH PASSWORD='Clave1'", QVariant(), 33233},
    {"CREATE USER firma FOR CERTIFICATE cert_firma", QVariant(), 50000},
    {"CREATE USER [externo] FROM EXTERNAL PROVIDER", QVariant(), 50000},
};

} // namespace

TEST_F(PrincipalFormsTest, CreateUserMakesTheUserOfALoginOrOfNone)
{
    runAnswers(kCreateUserAnswers);
}

namespace {

// The database's own roles beside the fixed ones, their members users or roles; DROP USER. SQL Server's answers.
const PrincipalFormsTest::ServerAnswer kRoleAnswers[] = {
    {"CREATE USER rosa WITHOUT LOGIN", QVariant(), 0},
    {"CREATE ROLE lectores", QVariant(), 0},
    {"create role [editores] authorization [dbo];", QVariant(), 0},
    {"CREATE ROLE\r\n\t[LECTORES] -- para informes\r\n", QVariant(), 15023},
    {"CREATE ROLE rosa", QVariant(), 15023},
    {"ALTER ROLE lectores ADD MEMBER rosa", QVariant(), 0},
    {"ALTER ROLE [db_datareader] ADD MEMBER [editores]", QVariant(), 0},
    {"alter role editores add member nadie", QVariant(), 15151},
    {"ALTER ROLE auditores ADD MEMBER rosa", QVariant(), 15151},
    {"EXEC sp_addrolemember 'editores', 'rosa'", QVariant(), 0},
    {"DROP ROLE lectores", QVariant(), 15144},
    {"ALTER ROLE lectores DROP MEMBER rosa", QVariant(), 0},
    {"DROP ROLE lectores", QVariant(), 0},
    {"DROP ROLE lectores", QVariant(), 15151},
    {"DROP ROLE IF EXISTS lectores", QVariant(), 0},
    {"IF 1=1 BEGIN CREATE ROLE lectores END", QVariant(), 0},
    {"DROP USER rosa", QVariant(), 0},
    {"DROP USER rosa", QVariant(), 15151},
    {"DROP USER IF EXISTS [rosa];", QVariant(), 0},
    {"ALTER ROLE lectores WITH NAME = lectura", QVariant(), 50000},
};

} // namespace

// CREATE ROLE makes a role of the database, which ALTER ROLE, sp_addrolemember and DROP ROLE then find.
TEST_F(PrincipalFormsTest, RolesOfTheDatabaseAreMadeAndTakeMembers)
{
    runAnswers(kRoleAnswers);
}

// USE of another database of the server is refused as the layer refuses what it does not run (SQL Server
// switches), and ends the batch: what follows would have run in that database. No cloud-service 40508.
TEST_F(PrincipalFormsTest, UseOfAnotherDatabaseIsRefusedByName)
{
    ok("CREATE DATABASE OTRA");
    ok("CREATE TABLE k (a int NULL)");
    EXPECT_EQ(native("USE OTRA\r\nINSERT INTO k (a) VALUES (1)"), 50000);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM k").toInt(), 0);
    EXPECT_NE(refusalOf("use [otra];").find("USE [otra]"), std::string::npos);
    EXPECT_NE(refusalOf("USE master").find("embedded engine"), std::string::npos);
    dialect::SqlError error;
    EXPECT_FALSE(tsql_->useDatabase(QStringLiteral("OTRA"), &error));
    EXPECT_EQ(error.native, 50000);
}

namespace {

// sys.database_principals lists the users and roles the database's scripts make beside the fixed ones, as its
// own batch leaves them; an installer's guard before CREATE ROLE and CREATE USER runs again. SQL Server's
// answers.
const PrincipalFormsTest::ServerAnswer kListedPrincipals[] = {
    {"IF NOT EXISTS (SELECT * FROM sys.database_principals WHERE name = N'lectores' AND type = 'R')\r\n"
     "    CREATE ROLE [lectores] AUTHORIZATION [dbo]",
     QVariant(), 0},
    {"if not exists(select 1 from [sys].[database_principals] where [name]=N'lectores' and [type]='R')create "
     "role lectores",
     QVariant(), 0},
    {"IF NOT EXISTS (SELECT name FROM sys.database_principals WHERE name='app_web') CREATE USER app_web "
     "WITHOUT LOGIN",
     QVariant(), 0},
    {"IF NOT EXISTS (SELECT name FROM sys.database_principals WHERE name='APP_WEB') CREATE USER app_web "
     "WITHOUT LOGIN",
     QVariant(), 0},
    {"SELECT type_desc FROM sys.database_principals WHERE name='LECTORES'", "DATABASE_ROLE"},
    {"SELECT type+'/'+default_schema_name FROM sys.database_principals WHERE name=N'app_web'", "S/dbo"},
    {"SELECT COUNT(DISTINCT principal_id) FROM sys.database_principals WHERE principal_id BETWEEN 5 AND "
     "16383 "
     "AND is_fixed_role=0",
     2},
    {"SELECT COUNT(*) FROM sys.database_principals p WHERE p.principal_id IN (SELECT principal_id FROM "
     "sys.database_principals GROUP BY principal_id HAVING COUNT(*)>1)",
     0},
    // the batch that makes one sees it
    {"CREATE ROLE editores\r\nIF NOT EXISTS (SELECT * FROM sys.database_principals WHERE name='editores') "
     "RAISERROR('no listada', 16, 1)",
     QVariant(), 0},
    {"DROP ROLE lectores;DROP USER [app_web]", QVariant(), 0},
    {"SELECT COUNT(*) FROM sys.database_principals WHERE name IN ('lectores', 'app_web')", 0},
    {"SELECT COUNT(*) FROM sys.database_principals WHERE is_fixed_role=0 AND type='R' AND name<>'public'", 1},
};

} // namespace

TEST_F(PrincipalFormsTest, TheDatabasesOwnUsersAndRolesAreListed)
{
    runAnswers(kListedPrincipals);
}

// Another database of the server lists its own.
TEST_F(PrincipalFormsTest, AnotherDatabasesUsersAreNotListed)
{
    ok("CREATE ROLE lectores");
    close();
    open(QStringLiteral("OTRA"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sys.database_principals WHERE name='lectores'").toInt(), 0);
    ok("CREATE ROLE lectores");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sys.database_principals WHERE name='lectores'").toInt(), 1);
}
