// Statements as vendor scripts spell them: no blank after "=", a sign or a parenthesis right after a
// keyword, a keyword right after a parenthesis. SQL Server reads them by their tokens, so they answer as
// the spaced forms do.

#include "AnswerTables.h"

namespace {

class TokenSpelling : public DialectTest {
public:
    using DialectTest::ServerAnswer;

protected:
    void SetUp() override;
};

const char* const kSpelledTables[] = {
    "CREATE TABLE t (k int NOT NULL, v varchar(10) NULL)",
    "INSERT INTO t VALUES (1, 'a')",
    "INSERT INTO t VALUES (2, 'b')",
    "INSERT INTO t VALUES (5, 'c')",
    "CREATE TABLE p (m money NULL, n2 decimal(28,2) NULL)",
    "INSERT INTO p VALUES (4.50, 6.25)",
    "INSERT INTO p VALUES (-2, 3.00)",
    "CREATE PROCEDURE pr_doble @a int, @r int OUTPUT AS SET @r=@a*2",
    "CREATE FUNCTION dbo.fn_triple(@x int)RETURNS int AS BEGIN RETURN@x*3 END",
};

void TokenSpelling::SetUp()
{
    DialectTest::SetUp();
    for (const char* sql : kSpelledTables)
        ok(QString::fromUtf8(sql));
}

// SQL Server's answers; the records only read the tables.
const TokenSpelling::ServerAnswer kTightSpellings[] = {
    // assignments with nothing after "="
    {"DECLARE @d int SET @d=3 SELECT @d", 3},
    {"DECLARE @n int=5 SELECT @n", 5},
    {"declare @n int select @n=count(*) from t select @n", 3},
    {"DECLARE @x datetime SET @x=GETDATE() SELECT CASE WHEN @x IS NULL THEN 0 ELSE 1 END", 1},
    {"DECLARE @a int=2,@b int=5 SELECT @a=@a*2,@b=@b+1 SELECT @a*10+@b", 46},
    {"DECLARE @m decimal(10,2) SET @m=10.5*2 SELECT @m", 21.0},
    {"DECLARE @q int SELECT @q=MAX(k) FROM t SELECT @q", 5},
    {"DECLARE @c int SELECT @c=COUNT(*)FROM t WHERE k>1 SELECT @c", 2},
    {"DECLARE @v varchar(10) SELECT @v=v FROM t WHERE k=5 SELECT @v", "c"},
    {"DECLARE @v varchar(10) SELECT TOP 1 @v=v FROM t ORDER BY k DESC SELECT @v", "c"},
    {"DECLARE @i int=0 WHILE(@i<3)BEGIN SET @i+=1 END SELECT @i", 3},
    {"DECLARE @d datetime set @d=convert(datetime,'20240131',112) SELECT DAY(@d)", 31},
    {"DECLARE @d datetime=DATEADD(day,1,'20240131') SELECT MONTH(@d)", 2},
    {"DECLARE @s varchar(10) SET @s=REPLACE('aXb','X','-') SELECT @s", "a-b"},
    {"DECLARE @l int SET @l=LEN('abc') SELECT @l", 3},
    {"DECLARE @x int=ISNULL(NULL,7) SELECT @x", 7},
    {"DECLARE @s varchar(10)=UPPER('x') SELECT @s", "X"},
    {"DECLARE @x int EXEC pr_doble @a=4,@r=@x OUTPUT SELECT @x", 8},
    {"DECLARE @s int=0,@k int DECLARE c CURSOR FOR SELECT k FROM dbo.t OPEN c FETCH NEXT FROM c INTO @k "
     "WHILE @@FETCH_STATUS=0 BEGIN SET @s=@s+@k FETCH NEXT FROM c INTO @k END CLOSE c DEALLOCATE c SELECT @s",
     8},
    {"DECLARE @r int=0 IF(SELECT SUM(m) FROM p)>0 SET @r=1 SELECT @r", 1},
    {"DECLARE @r int SET @r = 0 IF(SELECT SUM(m) FROM p)>0 SET @r = 1 SELECT @r", 1},
    // a sign or parenthesis right after a keyword, a keyword right after a parenthesis
    {"SELECT-m FROM p WHERE m>0", -4.5},
    {"SELECT-(n2*2) FROM p WHERE m>0", -12.5},
    {"SELECT k FROM t WHERE-k<-4", 5},
    {"SELECT TOP 1 k FROM t ORDER BY-k", 5},
    {"SELECT CASE WHEN-m>0 THEN 1 ELSE 0 END FROM p WHERE m<0", 1},
    {"SELECT COUNT(*) FROM p WHERE NOT(n2)>5", 1},
    {"SELECT COUNT(*) FROM p WHERE(m)>3", 1},
    {"SELECT COUNT(*) FROM p WHERE(n2)>=6.25", 1},
    {"SELECT COUNT(*) FROM p WHERE m<=CAST(12.5 AS money)OR 1=0", 2},
    // a variable, temporary table or money right after a reserved word
    {"DECLARE @v int SELECT@v=2 SELECT@v", 2},
    {"DECLARE@v int=7 PRINT@v SELECT@v", 7},
    {"DECLARE @v int SET@v=4 SELECT@v+1", 5},
    {"DECLARE @a int=2 SELECT COUNT(*)FROM t WHERE@a=k", 1},
    {"declare @a int=1 select count(*) from t where k>@a and@a=1", 2},
    {"SELECT dbo.fn_triple(4)", 12},
    {"DECLARE @m int=1 SELECT CASE WHEN@m=1 THEN'x'ELSE'y'END", "x"},
    {"DECLARE @x int,@s int EXEC@s=pr_doble 3,@x OUTPUT SELECT@x+@s", 6},
    {"SELECT k INTO#n FROM t WHERE k=5 INSERT INTO#n VALUES(4) SELECT MIN(k)FROM#n", 4},
    {"SELECT@@ROWCOUNT*0", 0},
    // hints alone are no statement
    {"WITH(NOLOCK)", QVariant(), 102},
    {"with (nolock)", QVariant(), 102},
};

TEST_F(TokenSpelling, StatementsAnswerByTheirTokens)
{
    for (const ServerAnswer& c : kTightSpellings)
        expectAnswers(std::span(&c, 1));
}

const bool kTightSpellingsRespelled = answertables::spellingsHold(
    {"TokenSpellingTest.kTightSpellings", kTightSpellings, kSpelledTables, answertables::Order::Each});

const char* const kMarkedNamesTables[] = {
    "CREATE TABLE Cta#1 (Id int CONSTRAINT PK_Cta#1 PRIMARY KEY, a@b int NULL, Total$ money NULL)",
    "insert Cta#1(Id,a@b,Total$) values(1,10,$5)",
};

// A plain name may hold @, # and $ after its first character; one that begins with @ is a variable and with
// # a temporary table, as ever. Records read in order: a SELECT's first value, any other statement's error.
const TokenSpelling::ServerAnswer kMarkedNames[] = {
    {"SELECT Total$+a@b FROM dbo.Cta#1 WHERE Id=1", 15.0},
    {"INSERT INTO [dbo].Cta#1 (Id, a@b, Total$) VALUES (2, 20, 7.25)"},
    {"UPDATE Cta#1 SET Total$=Total$*2,a@b=a@b+1 WHERE a@b>=20"},
    {"SELECT c.Total$ FROM Cta#1 AS c WHERE c.a@b=21", 14.5},
    {"select Cta#1.a@b from Cta#1 where Id=2", 21},
    {"SELECT x@1 FROM (SELECT a@b AS x@1, Total$ AS [y$] FROM Cta#1 WHERE Id=1) AS d#", 10},
    {"CREATE INDEX IX_Cta#1_a@b ON Cta#1 (a@b DESC)"},
    {"ALTER TABLE Cta#1 ADD Nota#2 varchar(10) NULL"},
    {"CREATE VIEW dbo.V_Cta#1 AS SELECT Id, a@b, Total$ AS Saldo$ FROM Cta#1 WHERE Nota#2 IS NULL"},
    {"SELECT SUM(Saldo$) FROM V_Cta#1", 19.5},
    {"SELECT COUNT(*) FROM sys.columns WHERE object_id=OBJECT_ID('Cta#1') AND name IN ('a@b','Total$')", 2},
    {"CREATE TABLE #t@1 (n#1 int)"},
    {"INSERT#t@1 SELECT a@b FROM Cta#1"},
    {"SELECT MAX(n#1) FROM #t@1", 21},
    {"DELETE Cta#1 WHERE a@b=21"},
    {"SELECT COUNT(*)FROM Cta#1", 1},
    // a reserved word still ends before the mark
    {"SELECT COUNT(*)FROM#t@1 WHERE n#1=10", 1},
};

TEST_F(TokenSpelling, PlainNamesHoldMarksAfterTheirFirstCharacter)
{
    for (const char* sql : kMarkedNamesTables)
        ok(QString::fromUtf8(sql));
    runAnswers(kMarkedNames);
}

const bool kMarkedNamesRespelled = answertables::spellingsHold(
    {"TokenSpellingTest.kMarkedNames", kMarkedNames, kMarkedNamesTables, answertables::Order::Script});

// An error names the statement as written, never the layer's own words.
TEST_F(TokenSpelling, ErrorsNameWhatTheStatementSays)
{
    const auto r = tsql_->execute(QStringLiteral("SELECT-m FROM p WHERE m>0 ORDER"));
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.error.native, 102);
    EXPECT_FALSE(r.error.description.contains(QLatin1String("tsql_"), Qt::CaseInsensitive))
        << r.error.description.toStdString();
    EXPECT_FALSE(r.error.description.contains(QLatin1String("SELECTtsql"), Qt::CaseInsensitive));
}

} // namespace
