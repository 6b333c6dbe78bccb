// A script's table named as a catalogue view is ([sys.objects]) and the view are two objects, the catalogue
// is never written nor lists the table under the server's schema; a rule or default reads no object and calls
// no function of the database's, and a column's default names a function the database has when it is made.

#include "dbaccess/dialect/Fixture.h"

namespace {

class CatalogueNames : public DialectTest {};

const DialectTest::BatchAnswer kTwoObjects[] = {
    {"CREATE TABLE [sys.objects] (name varchar(20) NULL, type char(2) NULL)"},
    {"INSERT INTO [sys.objects] (name) VALUES ('mine')"},
    {"insert [dbo].[sys.objects](name,type)values('otro','U')"},
    {"SELECT COUNT(*) FROM [sys.objects]", "2"},
    {"select o.name from [sys.objects] o where o.type='U'", "otro"},
    {"UPDATE [sys.objects] SET type='X' WHERE name='mine'"},
    {"SELECT COUNT(*) FROM [sys.objects] WHERE type='X'", "1"},
    // the catalogue knows the table, and holds none of its rows
    {"SELECT OBJECTPROPERTY(OBJECT_ID('[sys.objects]'),'IsUserTable')", "1"},
    {"SELECT COUNT(*) FROM sys.objects WHERE name IN ('mine','otro')", "0"},
    {"SELECT COUNT(*) FROM sys.objects o JOIN [sys.objects] m ON m.name=o.name", "0"},
    // listed as dbo's, by its whole name, wherever the catalogue lists it
    {"SELECT SCHEMA_NAME(schema_id)+'|'+name FROM sys.objects WHERE name LIKE 'sys%'", "dbo|sys.objects"},
    {"select s.name from sys.objects o join sys.schemas s on s.schema_id=o.schema_id where o.type='U'",
     "dbo"},
    {"SELECT TABLE_SCHEMA+'|'+TABLE_NAME FROM INFORMATION_SCHEMA.TABLES", "dbo|sys.objects"},
    {"SELECT OBJECT_SCHEMA_NAME(OBJECT_ID('[sys.objects]'))", "dbo"},
    {"SELECT COUNT(*) FROM sys.objects WHERE SCHEMA_NAME(schema_id) IN ('sys','INFORMATION_SCHEMA')", "0"},
    // the server's schemas hold none of the database's objects
    {"CREATE TABLE sys.mine (a int)", nullptr, 2760},
    {"create table [INFORMATION_SCHEMA].[mine] (a int)", nullptr, 2760},
    // the catalogue is not written, whatever the spelling
    {"INSERT INTO sys.objects (name) VALUES ('x')", nullptr, 259},
    {"insert sys.objects(name) select name from [sys.objects]", nullptr, 259},
    {"UPDATE sys.objects SET name='y'", nullptr, 259},
    {"DELETE FROM sys.objects WHERE name='mine'", nullptr, 259},
    {"delete [sys].[objects]", nullptr, 259},
    {"TRUNCATE TABLE sys.objects", nullptr, 259},
    {"EXEC('UPDATE sys.columns SET name=''z''')", nullptr, 259},
    {"DELETE FROM [sys.objects] WHERE name='otro'"},
    {"SELECT COUNT(*) FROM [sys.objects]", "1"},
};

} // namespace

TEST_F(CatalogueNames, ATableNamedAsACatalogueViewIsItsOwnAndTheCatalogueIsNeverWritten)
{
    runBatches(kTwoObjects);
}

TEST_F(CatalogueNames, ARuleOrDefaultReadsNoObject)
{
    const BatchAnswer batches[] = {
        {"CREATE RULE dbo.r_login AS @v IN (SELECT name FROM master..logins)", nullptr, 1046},
        {"create rule r_uno as @v>(select count(*) from sys.objects)", nullptr, 1046},
        {"CREATE DEFAULT dbo.d_login AS (SELECT TOP 1 name FROM master.dbo.logins)", nullptr, 1046},
        {"CREATE DEFAULT d_uno AS (/* c */ select 1)", nullptr, 1046},
        // nor calls a function of the database's, which is an object too
        {"CREATE FUNCTION dbo.f_uno (@v int) RETURNS int AS BEGIN RETURN @v END"},
        {"CREATE RULE dbo.r_f AS dbo.f_uno(@v)=1", nullptr, 4105},
        {"create rule r_f as @v>[dbo].[f_uno](0) /* c */", nullptr, 4105},
        {"CREATE DEFAULT dbo.d_f AS dbo.f_uno(1)", nullptr, 4105},
        {"CREATE DEFAULT d_f AS 1+DBO.F_UNO(1)", nullptr, 4105},
        {"CREATE RULE r_f AS f_uno(@v)=1", nullptr, 195},
        {"create default d_f as no_esta(1)", nullptr, 195},
        {"SELECT COUNT(*) FROM sys.objects WHERE type IN ('R','D')", "0"},
        {"CREATE RULE dbo.r_ok AS @v BETWEEN 1 AND 9"},
        {"CREATE RULE r_f AS @v IN (1,2) AND LEN(CAST(@v AS varchar(10)))<3"},
        {"CREATE DEFAULT dbo.d_ok AS 5"},
    };
    runBatches(batches);
}

TEST_F(CatalogueNames, AColumnsDefaultNamesAFunctionTheDatabaseHasWhenItIsMade)
{
    const BatchAnswer batches[] = {
        {"CREATE TABLE P (Id int PRIMARY KEY, a int DEFAULT (dbo.f_missing()))", nullptr, 4121},
        {"create table P (Id int primary key, a int constraint df_a default ((dbo.f_missing())))", nullptr,
         4121},
        {"SELECT OBJECT_ID('P')", "NULL"},
        {"CREATE TABLE P (Id int PRIMARY KEY, a int NULL)"},
        {"ALTER TABLE P ADD CONSTRAINT df_a DEFAULT (dbo.f_missing()) FOR a", nullptr, 4121},
        {"ALTER TABLE P ADD b int NOT NULL DEFAULT [dbo].[f_missing]()", nullptr, 4121},
        {"CREATE FUNCTION dbo.f_missing() RETURNS int AS BEGIN RETURN 7 END"},
        {"ALTER TABLE P ADD CONSTRAINT df_a DEFAULT (dbo.f_missing()) FOR a"},
        {"INSERT INTO P (Id) VALUES (1)"},
        {"SELECT a FROM P", "7"},
        {"DELETE FROM P"},
        {"SELECT COUNT(*) FROM P", "0"},
    };
    runBatches(batches);
}
