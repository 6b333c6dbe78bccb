// Texts compare as the server's default collation compares them wherever they come from: trailing blanks and
// letter case ignored, LIKE with its own rule. SQL Server's answers.

#include "Fixture.h"

namespace {

// TrailingBlanks adds nothing to DialectTest; it only gives these tests their own suite name.
class TrailingBlanks : public DialectTest {};

TEST_F(TrailingBlanks, VariablesParametersAndLiterals)
{
    // Each entry pairs a batch with SQL Server's answer to it. LIKE differs from '=': a trailing
    // blank in the pattern counts, so varchar 'IN' LIKE 'IN ' gives 0. In the last case 'IN ' and
    // 'in' fall into one group, so its single row holds COUNT(*) = 2.
    const ServerAnswer cases[] = {
        {"DECLARE @t char(3)='IN' SELECT CASE WHEN @t='IN' THEN 1 ELSE 0 END", 1},
        {"declare @t CHAR(3) = 'IN'; select case when @t in ('IN','OUT') then 1 else 0 end", 1},
        {"DECLARE @t char(3)='IN' SELECT CASE WHEN @t NOT IN('IN','OUT') THEN 1 ELSE 0 END", 0},
        {"DECLARE @t char(3)='IN' SELECT CASE WHEN @t<>'IN' THEN 1 ELSE 0 END", 0},
        {"DECLARE @t char(3)='IN' SELECT CASE WHEN @t>'IN' OR @t<'IN' THEN 1 ELSE 0 END", 0},
        {"DECLARE @t char(3)='IN' SELECT CASE WHEN @t BETWEEN 'IN' AND 'IN' THEN 1 ELSE 0 END", 1},
        {"DECLARE @t char(3)='IN' SELECT CASE @t WHEN 'IN' THEN 1 ELSE 0 END", 1},
        {"DECLARE @t char(3)='IN' SELECT CASE WHEN @t='in' THEN 1 ELSE 0 END", 1},
        {"DECLARE @v varchar(10)='IN   ' SELECT CASE WHEN @v='IN' THEN 1 ELSE 0 END", 1},
        {"DECLARE @n nchar(5)=N'IN' SELECT CASE WHEN @n=N'IN' THEN 1 ELSE 0 END", 1},
        {"DECLARE @c char(5)='ab', @v varchar(5)='AB' SELECT CASE WHEN @c=@v THEN 1 ELSE 0 END", 1},
        {"DECLARE @c char(5)='ab' SELECT CASE WHEN 'ab'=@c THEN 1 ELSE 0 END", 1},
        {"DECLARE @t char(3)='IN' SELECT CASE WHEN @t LIKE 'IN' THEN 1 ELSE 0 END", 1},
        {"DECLARE @t varchar(3)='IN' SELECT CASE WHEN @t LIKE 'IN ' THEN 1 ELSE 0 END", 0},
        {"DECLARE @t char(3)='IN' SELECT COUNT(*) FROM (SELECT @t AS k) d WHERE d.k='IN'", 1},
        {"DECLARE @t char(3)='IN' IF @t NOT IN ('IN','OUT') SELECT 0 ELSE SELECT 1", 1},
        {"DECLARE @t char(3)='IN' IF @t='IN' SELECT 1 ELSE SELECT 0", 1},
        {"DECLARE @t char(3)='IN' WHILE @t<>'IN' SET @t='IN' SELECT 1", 1},
        {"SELECT COUNT(*) FROM (SELECT DISTINCT x FROM (SELECT 'a' AS x UNION ALL SELECT 'a  ' UNION ALL "
         "SELECT 'A') u) d",
         1},
        {"SELECT COUNT(*) FROM (SELECT x FROM (SELECT 'a' AS x UNION ALL SELECT 'a  ') u GROUP BY x) d", 1},
        {"DECLARE @a char(4)='a', @b varchar(4)='A' SELECT COUNT(*) FROM (SELECT @a AS x UNION SELECT @b) u",
         1},
        {"SELECT COUNT(*) FROM (SELECT DISTINCT x FROM (VALUES ('a'),('a  '),('A')) v(x)) d", 1},
        {"SELECT CASE WHEN (CASE WHEN 1=1 THEN 'IN ' END)='IN' THEN 1 ELSE 0 END", 1},
        {"DECLARE @t char(3)='IN' SELECT CASE WHEN (SELECT @t)='IN' THEN 1 ELSE 0 END", 1},
        {"DECLARE @t char(3)='IN' SELECT CASE WHEN 'IN'=(SELECT @t) THEN 1 ELSE 0 END", 1},
        {"DECLARE @t char(3)='IN' SELECT @t AS k INTO #k SELECT COUNT(*) FROM #k WHERE k='in'", 1},
        {"DECLARE @t char(3)='IN' SELECT CASE WHEN @t+'' = 'IN' THEN 1 ELSE 0 END", 1},
        {"DECLARE @t char(3)='IN' SELECT CASE WHEN RTRIM(@t)+' ' = @t THEN 1 ELSE 0 END", 1},
        {"DECLARE @t char(3)='IN', @u varchar(9)='in  ' SELECT CASE WHEN @t=@u THEN 1 ELSE 0 END", 1},
        {"DECLARE @t char(3)='IN' SELECT COUNT(*) FROM (SELECT 'IN' AS k UNION ALL SELECT 'OUT') v WHERE "
         "v.k=@t",
         1},
        {"DECLARE @t char(3)='IN' SELECT COUNT(*) FROM (SELECT 'IN' AS k) v JOIN (SELECT @t AS k) w ON "
         "v.k=w.k",
         1},
        {"DECLARE @t char(3)='IN' SELECT COUNT(*) FROM (SELECT @t AS k UNION ALL SELECT 'in') v GROUP BY k",
         2},
    };
    expectAnswers(cases);
}

// A trigger's inserted rows, a function's result, a procedure's parameter and a table variable's key compare
// as the table's own columns do.
TEST_F(TrailingBlanks, TriggerRowsFunctionResultsParametersAndKeys)
{
    // Stock starts at 180 so that the trigger's additions and subtractions show in one number.
    ok("CREATE TABLE Mov (Id int IDENTITY PRIMARY KEY, [Tipo] char(3), Qty int)\n"
       "CREATE TABLE Stock (Qty int)\n"
       "INSERT Stock VALUES (180)");
    // The trigger adds the Qty of inserted rows whose Tipo equals 'IN' and subtracts those equal
    // to 'out'. The comment between i.Tipo and '=' must not disturb the comparison.
    ok("create trigger trMov on Mov after insert as\n"
       "update Stock set Qty=Qty+(select sum(Qty) from inserted where [Tipo]='IN')\n"
       "  -(select isnull(sum(i.Qty),0) from inserted i where i.Tipo/*tipo*/='out')");
    ok("INSERT Mov (Tipo, Qty) VALUES ('IN',2),('in ',4),('OUT',1)");
    // 'IN' and 'in ' both match 'IN', and 'OUT' matches 'out', so 180 + 2 + 4 - 1 = 185.
    EXPECT_EQ(scalar("SELECT Qty FROM Stock").toInt(), 185);
    // The char(3) return type pads the result to 'IN ', so the comparisons below test a padded
    // function result.
    ok("CREATE FUNCTION dbo.Kind() RETURNS char(3) AS BEGIN RETURN 'IN' END");
    EXPECT_EQ(scalar("SELECT CASE WHEN dbo.Kind()='IN' THEN 1 ELSE 0 END").toInt(), 1);
    // The lowercase literal on the left checks that operand order and letter case change nothing.
    EXPECT_EQ(scalar("SELECT CASE WHEN 'in'=dbo.Kind() THEN 1 ELSE 0 END").toInt(), 1);
    ok("CREATE PROCEDURE pTipo @t char(3) AS\n"
       "IF @t NOT IN ('IN','OUT') RAISERROR('must be IN or OUT',16,1) ELSE SELECT 1");
    // A zero from native here means the procedure took its ELSE branch, so 'IN' passed the NOT IN
    // check.
    EXPECT_EQ(native("EXEC pTipo 'IN'"), 0);
    // A named, lowercase argument must pass the same check as 'IN'.
    EXPECT_EQ(native("EXEC dbo.pTipo @t='in'"), 0);
    // RAISERROR with a message text raises error number 50000, which native reports.
    EXPECT_EQ(native("EXEC pTipo 'UP'"), 50000);
    // 'A ' equals 'a' under the key's comparison, so the second insert violates the primary key
    // and fails with 2627.
    EXPECT_EQ(
        native("DECLARE @k TABLE (k varchar(5) PRIMARY KEY) INSERT @k VALUES ('a') INSERT @k VALUES ('A ')"),
        2627);
}

} // namespace
