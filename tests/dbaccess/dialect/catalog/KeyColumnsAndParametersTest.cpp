/*
 * Checks that sys.foreign_key_columns and INFORMATION_SCHEMA.PARAMETERS answer as SQL Server does
 * once a few tables, keys, a procedure and two functions exist. The table of batches runs in order
 * on one database. Each query compares its single value with the answer beside it, and later
 * queries count on what earlier batches made. The test then runs one query naming every column of
 * the parameters view, and that query only has to succeed.
 */
#include "Fixture.h"

// sys.foreign_key_columns and INFORMATION_SCHEMA.PARAMETERS as installers' guards and generators read them.
class KeyColumnsAndParametersTest : public DialectTest {
public:
    using DialectTest::BatchAnswer;
};

namespace {

// FK_Hijo_Par pairs (z,x) with (b,a), so constraint column 1 is z to b and column 2 is x to a. The
// query for column 2 therefore answers x, and parent column 3 of Hijo (z) in constraint column 1
// names Par. REFERENCES Pais with no column list takes the primary key, hence Pais>Codigo. @Id
// OUTPUT is listed as INOUT, which leaves AltaPais two IN parameters. ORDINAL_POSITION 0 is a
// function's result. The final 7 is AltaPais's 3 plus a parameter and a result each for Doble and
// Ciudades; '@nombre' still matches '@Nombre'.
const KeyColumnsAndParametersTest::BatchAnswer kKeyColumns[] = {
    {"CREATE TABLE Pais (Codigo char(2) PRIMARY KEY, Nombre varchar(30))"},
    {"CREATE TABLE Ciudad (Id int IDENTITY PRIMARY KEY, Pais char(2), Nombre varchar(30),\r\n"
     "CONSTRAINT FK_Ciudad_Pais FOREIGN KEY (Pais) REFERENCES Pais)"},
    {"CREATE TABLE [dbo].[Par] ([a] int NOT NULL, [b] int NOT NULL, CONSTRAINT PK_Par PRIMARY KEY ([a], "
     "[b]))"},
    {"CREATE TABLE Hijo (x int, y int, z int)"},
    {"ALTER TABLE Hijo ADD CONSTRAINT FK_Hijo_Par FOREIGN KEY (z,x) REFERENCES dbo.Par(b,a)"},
    {"SELECT COL_NAME(fkc.parent_object_id,fkc.parent_column_id)+'>'+COL_NAME(fkc.referenced_object_id,"
     "fkc.referenced_column_id) FROM sys.foreign_key_columns fkc INNER JOIN sys.foreign_keys fk ON "
     "fk.object_id=fkc.constraint_object_id WHERE fk.name='FK_Ciudad_Pais'",
     "Pais>Codigo"},
    {"SELECT COUNT(*) FROM sys.foreign_key_columns WHERE parent_object_id=OBJECT_ID('dbo.Hijo')", "2"},
    {"select col_name(parent_object_id,parent_column_id) from sys.foreign_key_columns where "
     "referenced_object_id=object_id(N'[dbo].[Par]') and constraint_column_id=2",
     "x"},
    {"SELECT OBJECT_NAME(referenced_object_id) FROM sys.foreign_key_columns WHERE constraint_column_id=1 AND "
     "parent_column_id=3",
     "Par"},
    {"CREATE PROCEDURE dbo.AltaPais @Codigo char(2), @Nombre varchar(30) = NULL, @Id int OUTPUT AS SELECT 1"},
    {"CREATE FUNCTION dbo.Doble (@Valor decimal(10,2)) RETURNS decimal(12,2) AS BEGIN RETURN @Valor*2 END"},
    {"CREATE FUNCTION dbo.Ciudades (@Pais char(2)) RETURNS TABLE AS RETURN SELECT * FROM Ciudad WHERE "
     "Pais=@Pais"},
    {"SELECT COUNT(*) FROM INFORMATION_SCHEMA.PARAMETERS WHERE SPECIFIC_NAME='AltaPais' AND "
     "SPECIFIC_SCHEMA='dbo' AND PARAMETER_MODE='IN'",
     "2"},
    {"SELECT PARAMETER_NAME+'|'+PARAMETER_MODE+'|'+DATA_TYPE+'|'+IS_RESULT FROM "
     "INFORMATION_SCHEMA.PARAMETERS "
     "WHERE SPECIFIC_NAME='AltaPais' AND ORDINAL_POSITION=3",
     "@Id|INOUT|int|NO"},
    {"SELECT CHARACTER_MAXIMUM_LENGTH FROM INFORMATION_SCHEMA.PARAMETERS WHERE PARAMETER_NAME='@nombre'",
     "30"},
    {"SELECT CAST(NUMERIC_PRECISION AS varchar)+','+CAST(NUMERIC_SCALE AS varchar)+IS_RESULT+PARAMETER_MODE "
     "FROM INFORMATION_SCHEMA.PARAMETERS WHERE SPECIFIC_NAME='Doble' AND ORDINAL_POSITION=0",
     "12,2YESOUT"},
    {"SELECT DATA_TYPE FROM INFORMATION_SCHEMA.PARAMETERS WHERE SPECIFIC_NAME='Ciudades' AND "
     "ORDINAL_POSITION=0",
     "TABLE"},
    {"SELECT COUNT(*) FROM INFORMATION_SCHEMA.PARAMETERS", "7"},
};

} // namespace

TEST_F(KeyColumnsAndParametersTest, TheViewsListKeyColumnsAndParameters)
{
    // The batches must run first, so that the view holds rows of a procedure, a scalar function
    // and a table function when the full column list below is read.
    runBatches(kKeyColumns);
    // every documented column, in SQL Server's order
    ok("SELECT SPECIFIC_CATALOG, SPECIFIC_SCHEMA, SPECIFIC_NAME, ORDINAL_POSITION, PARAMETER_MODE, "
       "IS_RESULT, "
       "AS_LOCATOR, PARAMETER_NAME, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, CHARACTER_OCTET_LENGTH, "
       "COLLATION_CATALOG, COLLATION_SCHEMA, COLLATION_NAME, CHARACTER_SET_CATALOG, CHARACTER_SET_SCHEMA, "
       "CHARACTER_SET_NAME, NUMERIC_PRECISION, NUMERIC_PRECISION_RADIX, NUMERIC_SCALE, DATETIME_PRECISION, "
       "INTERVAL_TYPE, INTERVAL_PRECISION, USER_DEFINED_TYPE_CATALOG, USER_DEFINED_TYPE_SCHEMA, "
       "USER_DEFINED_TYPE_NAME, SCOPE_CATALOG, SCOPE_SCHEMA, SCOPE_NAME FROM INFORMATION_SCHEMA.PARAMETERS");
}
