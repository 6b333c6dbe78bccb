#include "Fixture.h"

// A binary value compared with a text converts to the text's type, as SQL Server's precedence says, and
// compares in the text's collation: beside a character column, a character function's result or a character
// variable, so a hash kept in a varchar column is found by the hash itself. Beside a binary column it stays
// its bytes, beside a number column a number. SQL Server's answers.
class ComparedBinaries : public DialectTest {};

namespace {

using Batch = DialectTest::BatchAnswer;

const Batch kBinariesCompared[] = {
    {"CREATE TABLE [dbo].[Usuarios]([Id] int NOT NULL, [Nombre] varchar(20) NULL, [Clave] varchar(50) NULL, "
     "[Ancha] nvarchar(50) NULL, [Huella] varbinary(20) NULL)"},
    {"INSERT INTO dbo.Usuarios (Id, Nombre, Clave) VALUES (1, 'ana', HASHBYTES('SHA1', 'secreto'))"},
    {"INSERT INTO dbo.Usuarios VALUES (2, 'luis', 'AB', N'AB', 0x4142)"},
    {"CREATE FUNCTION dbo.fClave(@p varchar(50)) RETURNS varchar(50) AS BEGIN RETURN HASHBYTES('SHA1', @p) END"},
    {"CREATE PROCEDURE dbo.pEntrar @n varchar(20), @p varchar(20) AS\nSELECT COUNT(*) FROM dbo.Usuarios WHERE "
     "Nombre = @n AND Clave = HASHBYTES('SHA1', @p)"},
    // a character column
    {"SELECT COUNT(*) FROM Usuarios WHERE Clave = HASHBYTES('SHA1', 'secreto')", "1"},
    {"select Nombre from dbo.Usuarios where hashbytes('SHA1','secreto')=Clave", "ana"},
    {"SELECT COUNT(*) FROM [dbo].[Usuarios] [u] WHERE [u].[Clave]<>HASHBYTES('SHA1', 'secreto')", "1"},
    {"DECLARE @p varchar(20) = 'secreto'\nSELECT Id FROM Usuarios WHERE Clave = HASHBYTES('SHA1', @p)", "1"},
    {"EXEC dbo.pEntrar 'ana', 'secreto'", "1"},
    {"exec dbo.pEntrar @n='ana', @p='otra'", "0"},
    {"SELECT Id FROM Usuarios WHERE Clave = 0x4142", "2"},
    {"SELECT Id FROM Usuarios WHERE Clave = 0x6162 /* in the column's collation */", "2"},
    {"SELECT Id FROM Usuarios WHERE Clave IN (0x00, 0x4142)", "2"},
    {"SELECT Id FROM Usuarios WHERE Clave = CONVERT(varbinary(50), 'AB')", "2"},
    {"SELECT Id FROM Usuarios WHERE CAST('AB' AS varbinary(50))=[Clave]", "2"},
    {"SELECT Id FROM Usuarios WHERE Ancha = 0x41004200", "2"},
    {"SELECT Id FROM Usuarios WHERE Ancha = CAST(N'AB' AS varbinary(10))", "2"},
    // a schema function's character result
    {"SELECT CASE WHEN dbo.fClave('secreto') = HASHBYTES('SHA1', 'secreto') THEN 1 ELSE 0 END", "1"},
    {"SELECT CASE WHEN HASHBYTES('SHA1','secreto')<>[dbo].[fClave]('secreto') THEN 1 ELSE 0 END", "0"},
    {"IF dbo.fClave('secreto') = HASHBYTES('SHA1', 'secreto') SELECT 'igual' ELSE SELECT 'distinta'", "igual"},
    {"SELECT COUNT(*) FROM Usuarios WHERE Clave = dbo.fClave('secreto')", "1"},
    // a character variable beside a binary literal
    {"DECLARE @v varchar(10) = 'AB' SELECT CASE WHEN @v = 0x4142 THEN 1 ELSE 0 END", "1"},
    {"DECLARE @v varchar(10) = 'AB'\nSELECT CASE WHEN 0x4142=@v THEN 1 ELSE 0 END", "1"},
    {"DECLARE @n nvarchar(10) = N'AB' SELECT CASE WHEN @n = 0x41004200 THEN 1 ELSE 0 END", "1"},
    // a binary column compares bytes, a number column numbers
    {"SELECT Id FROM Usuarios WHERE Huella = 0x4142", "2"},
    {"SELECT COUNT(*) FROM Usuarios WHERE Huella = 0x6162", "0"},
    {"SELECT COUNT(*) FROM Usuarios WHERE Huella = CONVERT(varbinary(20), 'AB')", "1"},
    {"SELECT Nombre FROM Usuarios WHERE Id = 0x01", "ana"},
};

} // namespace

TEST_F(ComparedBinaries, ABinaryBesideATextIsReadAsThatText)
{
    runBatches(kBinariesCompared);
}
