// The checks SQL Server makes of an operand's value or type: a subquery used as an expression gives one row
// at most (512), a text beside a number column or number expression is converted to its number (245, 235,
// 8114), a text or a date takes no unary minus (8117). Each with SQL Server's answer, in the spellings vendor
// scripts use.
#include "AnswerTables.h"

namespace {

const char* const kConversionSetUp[] = {
    "CREATE TABLE [dbo].[PEDIDOS] (ID int NOT NULL, I int NULL, M money NULL, N2 decimal(10,2) NULL, "
    "F float NULL, S varchar(20) NULL, D datetime NULL, B bigint NULL)",
    "INSERT INTO PEDIDOS VALUES (1, 12, 5.5, 3.25, 1.5, 'uno', '20240105', 7), "
    "(2, 30, 7, 4, 2.5, 'dos', '20240110', 8)",
    "CREATE TABLE LINEAS (ID int NULL, X int NULL)",
    "INSERT INTO LINEAS VALUES (1, 10)",
    "CREATE PROCEDURE dbo.PR_UNO AS SELECT (SELECT ID FROM PEDIDOS)",
    "CREATE PROCEDURE PR_IMPORTE AS SELECT COUNT(*) FROM PEDIDOS WHERE M<'x'",
    "CREATE PROCEDURE PR_NEGA AS SELECT -S FROM PEDIDOS",
};

} // namespace

class ConversionChecks : public DialectTest {
public:
    using DialectTest::ServerAnswer;

protected:
    void SetUp() override
    {
        DialectTest::SetUp();
        for (const char* sql : kConversionSetUp)
            ok(QString::fromUtf8(sql));
    }
};

namespace {

const QVariant kNoValue;

const ConversionChecks::ServerAnswer kChecks[] = {
    // 512: a second row of a subquery used as an expression
    {"SELECT (SELECT ID FROM PEDIDOS)", kNoValue, 512},
    {"select (select [ID] from [dbo].[PEDIDOS] where ID>0)+1", kNoValue, 512},
    {"SELECT COUNT(*) FROM LINEAS WHERE X=(SELECT I FROM PEDIDOS)", kNoValue, 512},
    {"SELECT COUNT(*) FROM LINEAS WHERE X<>(\n  SELECT I -- each order's\n  FROM PEDIDOS)", kNoValue, 512},
    {"SELECT ISNULL((SELECT S FROM PEDIDOS WHERE ID IN (1,2)),'-')", kNoValue, 512},
    {"UPDATE LINEAS SET X=(SELECT I FROM PEDIDOS)", kNoValue, 512},
    {"IF (SELECT ID FROM PEDIDOS)=1 SELECT 1 ELSE SELECT 0", kNoValue, 512},
    {"DECLARE @v int; SET @v=(SELECT ID FROM PEDIDOS)", kNoValue, 512},
    {"DECLARE @v int\nBEGIN TRY\n SET @v = (SELECT ID FROM PEDIDOS)\nEND TRY\nBEGIN CATCH\n SELECT "
     "ERROR_NUMBER()\n"
     "END CATCH",
     512},
    {"EXEC dbo.PR_UNO", kNoValue, 512},
    {"BEGIN TRY EXEC PR_UNO END TRY BEGIN CATCH SELECT ERROR_NUMBER() END CATCH", 512},
    // 245, 235, 8114: a text beside a number column is converted to the column's number
    {"SELECT COUNT(*) FROM PEDIDOS WHERE I<'x'", kNoValue, 245},
    {"select count(*) from PEDIDOS where 'x'>i", kNoValue, 245},
    {"SELECT COUNT(*) FROM PEDIDOS WHERE [I] IN ('12','x')", kNoValue, 245},
    {"SELECT COUNT(*) FROM PEDIDOS WHERE I BETWEEN '1' AND 'z'", kNoValue, 245},
    {"SELECT COUNT(*) FROM PEDIDOS WHERE M<'x'", kNoValue, 235},
    {"SELECT COUNT(*) FROM PEDIDOS P WHERE P.N2='x'", kNoValue, 8114},
    {"SELECT COUNT(*) FROM PEDIDOS WHERE F='x'", kNoValue, 8114},
    {"SELECT COUNT(*) FROM PEDIDOS WHERE B='x'", kNoValue, 8114},
    {"SELECT COUNT(*) FROM PEDIDOS WHERE I='12.0'", kNoValue, 245},
    {"DELETE FROM PEDIDOS WHERE I='x'", kNoValue, 245},
    {"UPDATE PEDIDOS SET S='tres' WHERE I<'x'", kNoValue, 245},
    {"BEGIN TRY SELECT ID FROM PEDIDOS WHERE I='x' END TRY BEGIN CATCH SELECT ERROR_NUMBER() END CATCH", 245},
    {"EXEC PR_IMPORTE", kNoValue, 235},
    // beside a number the form of its operand tells: a number function, arithmetic, a count
    {"SELECT COUNT(*) FROM PEDIDOS WHERE YEAR(D)='2024'", 2},
    {"SELECT COUNT(*) FROM PEDIDOS WHERE I+1>'x'", kNoValue, 245},
    {"SELECT COUNT(*) FROM PEDIDOS WHERE LEN(S)='x'", kNoValue, 245},
    {"IF (SELECT COUNT(*) FROM PEDIDOS)>'1' SELECT 1 ELSE SELECT 0", 1},
    // 8117: a unary minus of a text or a date
    {"SELECT -'abc'", kNoValue, 8117},
    {"SELECT - N'12'", kNoValue, 8117},
    {"SELECT -S FROM PEDIDOS WHERE ID=1", kNoValue, 8117},
    {"SELECT -D FROM PEDIDOS WHERE ID=1", kNoValue, 8117},
    {"SELECT -GETDATE()", kNoValue, 8117},
    {"BEGIN TRY EXEC PR_NEGA END TRY BEGIN CATCH SELECT ERROR_NUMBER() END CATCH", 8117},
};

// What the checks leave as it was: subqueries that give one row or are read as rows, numbers and texts
// compared as before, a number's minus.
const ConversionChecks::ServerAnswer kUnchanged[] = {
    {"SELECT (SELECT ID FROM PEDIDOS WHERE ID=2)", 2},
    {"SELECT (SELECT ID FROM PEDIDOS WHERE ID=9)", QVariant()},
    {"SELECT (SELECT MAX(ID) FROM PEDIDOS)", 2},
    {"SELECT (SELECT COUNT(*) FROM PEDIDOS WHERE ID=9)", 0},
    {"SELECT (SELECT TOP 1 ID FROM PEDIDOS ORDER BY ID DESC)", 2},
    {"SELECT COUNT(*) FROM LINEAS WHERE EXISTS (SELECT ID FROM PEDIDOS)", 1},
    {"SELECT COUNT(*) FROM LINEAS WHERE X IN (SELECT ID*10 FROM PEDIDOS)", 1},
    {"SELECT COUNT(*) FROM (SELECT ID FROM PEDIDOS) AS T", 2},
    {"SELECT COUNT(*) FROM PEDIDOS P WHERE I=(SELECT X+2 FROM LINEAS L WHERE L.ID=P.ID)", 1},
    {"SELECT ID FROM PEDIDOS WHERE I='12'", 1},
    {"SELECT ID FROM PEDIDOS WHERE I=' 12 '", 1},
    {"SELECT ID FROM PEDIDOS WHERE N2='4'", 2},
    {"SELECT COUNT(*) FROM PEDIDOS WHERE S='uno'", 1},
    {"SELECT -I FROM PEDIDOS WHERE ID=1", -12},
};

const bool kConversionChecksRespelled =
    answertables::spellingsHold({"ConversionChecksTest.kChecks", kChecks, kConversionSetUp});
const bool kConversionUnchangedRespelled =
    answertables::spellingsHold({"ConversionChecksTest.kUnchanged", kUnchanged, kConversionSetUp});

} // namespace

TEST_F(ConversionChecks, FailAsTheServerDoes)
{
    expectAnswers(kChecks);
    // the failed statements changed nothing
    EXPECT_EQ(scalar(QStringLiteral("SELECT X FROM LINEAS")).toInt(), 10);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PEDIDOS WHERE S='tres'")).toInt(), 0);
}

TEST_F(ConversionChecks, LeaveWhatPassesAsItWas)
{
    expectAnswers(kUnchanged);
}
