#include "AnswerTables.h"
#include "Fixture.h"

// Built-in functions vendors' scripts call, as SQL Server answers them: HASHBYTES over a varchar's code page
// bytes and an nvarchar's UTF-16, CONCAT_WS, REVERSE, STRING_SPLIT's rows and PARSE and TRY_PARSE in a
// culture (the Spanish session's when none is named).
class VendorBuiltIns : public DialectTest {};

namespace {

using BuiltInAnswer = DialectTest::ServerAnswer;
const QVariant kNoValue;

const char* const kCustomersSetUp[] = {
    "CREATE TABLE [dbo].[Clientes] ([Id] int NOT NULL PRIMARY KEY, [Nombre] varchar(40) NULL, "
    "[NombreN] nvarchar(40) NULL, [Clave] varbinary(64) NULL, [Lista] varchar(100) NULL)",
    "INSERT INTO dbo.Clientes VALUES (1,'Muñoz',N'Muñoz',NULL,'a,b,,c'),(2,NULL,NULL,0x0102,NULL)",
};

const BuiltInAnswer kBuiltInCases[] = {
    // HASHBYTES: a varchar hashes its code page bytes, an nvarchar its UTF-16LE ones
    {"SELECT CONVERT(varchar(40), HASHBYTES('MD5', 'abc'), 2)", "900150983CD24FB0D6963F7D28E17F72"},
    {"SELECT CONVERT(varchar(40),HASHBYTES('md5',N'abc'),2)", "CE1473CF80C6B3FDA8E3DFC006ADC315"},
    {"select convert(varchar(50), hashbytes('Sha1', 'abc'), 2)", "A9993E364706816ABA3E25717850C26C9CD0D89D"},
    {"SELECT CONVERT(varchar(80), HASHBYTES('SHA2_256', N'abc'), 2)",
     "13E228567E8249FCE53337F25D7970DE3BD68AB2653424C7B8F9FD05E33CAEDF"},
    {"SELECT CONVERT(varchar(200), HASHBYTES('sha2_512', 'abc'), 2)",
     "DDAF35A193617ABACC417349AE20413112E6FA4E89A97EA20A9EEEE64B55D39A2192992A274FC1A836BA3C23A3FEEBBD454D442"
     "3643CE80E2A9AC94FA54CA49F"},
    {"SELECT CONVERT(varchar(40), HASHBYTES('MD5', [Nombre]), 2) FROM [dbo].[Clientes] WHERE [Id]=1",
     "294180B0CF0F1F42E98DE2E478980FC4"},
    {"SELECT CONVERT(varchar(40), HASHBYTES('MD5', c.NombreN), 2) FROM dbo.Clientes c WHERE c.Id=1",
     "B23E892A2EF3A43373CD683F63DEC5CE"},
    {"DECLARE @v varchar(20)='Muñoz'; SELECT CONVERT(varchar(50), HASHBYTES('SHA1', @v), 2)",
     "77428E84BE7BB7E610D40FFC1276FDE00F58B8DD"},
    {"DECLARE @n nvarchar(20)=N'Muñoz'; SELECT CONVERT(varchar(50), HASHBYTES('SHA1', @n), 2)",
     "076F3C98DE72D00FE84D567AF448E7763FA57AE3"},
    {"SELECT CONVERT(varchar(40), HASHBYTES('MD5', '€'), 2)", "8D39DD7EEF115EA6975446EF4082951F"},
    {"SELECT CONVERT(varchar(50), HASHBYTES('SHA1', Clave), 2) FROM Clientes WHERE Id=2",
     "0CA623E2855F2C75C842AD302FE820E41B4D197D"},
    {"SELECT CONVERT(varchar(40), HASHBYTES('MD5', ''), 2)", "D41D8CD98F00B204E9800998ECF8427E"},
    {"SELECT DATALENGTH(HASHBYTES('SHA2_512', N'x'))", 64},
    {"SELECT HASHBYTES('MD5', Nombre) FROM Clientes WHERE Id=2", kNoValue},
    {"SELECT HASHBYTES('MD5', NULL)", kNoValue},
    {"SELECT HASHBYTES('SHA3', 'abc')", kNoValue},
    {"SELECT HASHBYTES('MD5', 'a', 'b')", kNoValue, 174},
    {"DECLARE @h varbinary(32); SET @h=HASHBYTES('SHA2_256',N'abc'); SELECT CONVERT(varchar(80),@h,2)",
     "13E228567E8249FCE53337F25D7970DE3BD68AB2653424C7B8F9FD05E33CAEDF"},
    {"UPDATE Clientes SET Clave=HASHBYTES('SHA1',Nombre) WHERE Id=1; "
     "SELECT CONVERT(varchar(50),Clave,2) FROM Clientes WHERE Id=1",
     "77428E84BE7BB7E610D40FFC1276FDE00F58B8DD"},
    // CONCAT_WS: NULLs left out with their separators; a NULL separator is an empty one
    {"SELECT CONCAT_WS(', ', 'Muñoz', NULL, 'Ibáñez', 'Madrid')", "Muñoz, Ibáñez, Madrid"},
    {"SELECT concat_ws('-',Id,Nombre,NombreN) FROM Clientes WHERE Id=2", "2"},
    {"SELECT CONCAT_WS(NULL, 'a', 'b')", "ab"},
    {"SELECT CONCAT_WS(',', NULL, NULL)", ""},
    {"SELECT CONCAT_WS(',', 'a')", kNoValue, 189},
    // REVERSE
    {"SELECT REVERSE('Muñoz')", "zoñuM"},
    {"SELECT Reverse([NombreN]) FROM Clientes WHERE Id=1", "zoñuM"},
    {"SELECT REVERSE(12.5)", "5.21"},
    {"SELECT REVERSE(Nombre) FROM Clientes WHERE Id=2", kNoValue},
    // STRING_SPLIT: a row a piece, empty pieces kept
    {"SELECT COUNT(*) FROM STRING_SPLIT('a,b,,c', ',')", 4},
    {"SELECT value FROM string_split(N'uno;dos', ';') WHERE value LIKE 'd%'", "dos"},
    {"SELECT STRING_AGG(s.value, '|') FROM Clientes c CROSS APPLY STRING_SPLIT(c.Lista, ',') s", "a|b||c"},
    {"SELECT ordinal FROM STRING_SPLIT('x y z', ' ', 1) WHERE value='z'", 3},
    {"SELECT COUNT(*) FROM STRING_SPLIT(NULL, ',')", 0},
    {"SELECT COUNT(*) FROM STRING_SPLIT('A,b ,c', ',') WHERE value IN ('a','B')", 2},
    {"SELECT * FROM STRING_SPLIT('p;q', ';', 1) ORDER BY ordinal DESC", "q"},
    {"SELECT COUNT(*) FROM STRING_SPLIT('', ',')", 1},
    {"SELECT value FROM STRING_SPLIT('a,b', ',,')", kNoValue, 214},
    // PARSE and TRY_PARSE: the session's culture (Spanish) or the one named
    {"SELECT PARSE('1.234,5' AS decimal(10,2))", "1234.5"},
    {"SELECT PARSE('1,234.5' AS decimal(10,2) USING 'en-US')", "1234.5"},
    {"SELECT TRY_PARSE('abc' AS int)", kNoValue},
    {"SELECT PARSE('abc' AS int)", kNoValue, 9819},
    {"SELECT CONVERT(varchar(10), PARSE('13/12/2024' AS date), 112)", "20241213"},
    {"SELECT CONVERT(varchar(10), TRY_PARSE('12/13/2024' AS datetime USING 'en-US'), 112)", "20241213"},
    {"SELECT TRY_PARSE('12/13/2024' AS date)", kNoValue},
    {"SELECT PARSE('1' AS int USING 'xx-nope')", kNoValue, 9818},
    {"SELECT PARSE('345,98 €' AS money)", "345.98"},
    {"SELECT TRY_PARSE('1.5' AS int USING 'en-US')", kNoValue},
    {"SELECT PARSE(N'100,00' AS int)", 100},
};

const bool kBuiltInCasesRespelled =
    answertables::spellingsHold({"VendorBuiltInsTest.kBuiltInCases", kBuiltInCases, kCustomersSetUp});

} // namespace

TEST_F(VendorBuiltIns, EachAsTheServerGivesIt)
{
    for (const char* s : kCustomersSetUp)
        ok(QString::fromUtf8(s));
    expectAnswers(kBuiltInCases);
}
