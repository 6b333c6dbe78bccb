// Procedural T-SQL on the embedded engine, against SQL Server's answers.

#include "ProceduralFixture.h"

#include <QSqlQuery>

namespace {

// SQL Server's answers; each text is one batch, run in order on the same database.
const ProceduralTest::Answer kAnswers[] = {
    // variables
    {"DECLARE @a int SELECT @a", QVariant()},
    {"DECLARE @a int = 5 SELECT @a", 5},
    {"DECLARE @a int = 5, @b int = 7 SELECT @a + @b", 12},
    {"DECLARE @a int, @b varchar(10) = 'x' SET @a = 3 SELECT @b + CAST(@a AS varchar(5))", "x3"},
    {"DECLARE @s varchar(3) = 'abcdef' SELECT @s", "abc"},
    {"DECLARE @s varchar SET @s = 'xyz' SELECT @s", "x"},
    {"DECLARE @c char(4) = 'ab' SELECT LEN(@c)", 2},
    {"DECLARE @i int SET @i = 7.9 SELECT @i", 7},
    {"DECLARE @i int SET @i = '12' SELECT @i * 2", 24},
    {"DECLARE @i int SET @i = 'abc'", QVariant(), 245},
    {"DECLARE @d decimal(10,2) = 1.005 SELECT @d", "1.01"},
    {"DECLARE @b bit = 5 SELECT @b", 1},
    {"DECLARE @a int = 1 SET @a += 4 SELECT @a", 5},
    {"DECLARE @a int = 10 SET @a -= 4 SELECT @a", 6},
    {"DECLARE @v varchar(20) SELECT @v = v FROM k WHERE id = 2 SELECT @v", "dos"},
    {"DECLARE @v varchar(20) = 'antes' SELECT @v = v FROM k WHERE id = 99 SELECT @v", "antes"},
    {"DECLARE @v varchar(20) SELECT @v = v FROM k ORDER BY id SELECT @v", "tres"},
    {"DECLARE @a int, @b varchar(20) SELECT @a = id, @b = v FROM k WHERE id = 1 SELECT @b", "uno"},
    {"DECLARE @n int SELECT @n = COUNT(*) FROM k SELECT @n", 3},
    {"DECLARE @id int = 2 SELECT v FROM k WHERE id = @id", "dos"},
    {"DECLARE @t int = 2 SELECT TOP (@t) id FROM k ORDER BY id DESC", 3},
    {"DECLARE @x int = 4 SELECT ABS(@x - 10)", 6},
    {"DECLARE @x varchar(10) = 'UNO' SELECT id FROM k WHERE v = @x", 1},
    {"DECLARE @a int = 1 DECLARE @a int", QVariant(), 134},
    {"SELECT @nada", QVariant(), 137},
    {"SET DATEFORMAT mdy DECLARE @d datetime = '02/03/2024' SELECT MONTH(@d)", 2},
    {"SET DATEFORMAT dmy DECLARE @d datetime = '02/03/2024' SELECT MONTH(@d)", 3},
    {"DECLARE @d datetime = '20240131' SELECT DAY(@d)", 31},
    {"DECLARE @a int SET @a = 1 SELECT @@ROWCOUNT", 1},
    {"DECLARE @v int SELECT @v = id FROM k SELECT @@ROWCOUNT", 3},
    // control flow
    {"DECLARE @a int = 1 IF @a = 1 SELECT 'si' ELSE SELECT 'no'", "si"},
    {"DECLARE @a int = 2 IF @a = 1 SELECT 'si' ELSE SELECT 'no'", "no"},
    {"IF EXISTS (SELECT * FROM k WHERE id = 1) SELECT 'hay' ELSE SELECT 'nada'", "hay"},
    {"DECLARE @r varchar(5) IF (SELECT COUNT(*) FROM k) > 2 SET @r = 'm' ELSE SET @r = 'p' SELECT @r", "m"},
    {"DECLARE @a int = NULL IF @a = 1 SELECT 1 ELSE SELECT 2", 2},
    {"DECLARE @i int = 0 WHILE @i < 10 SET @i = @i + 1 SELECT @i", 10},
    {"DECLARE @i int = 0, @s int = 0 WHILE @i < 10 BEGIN SET @i = @i + 1 IF @i % 2 = 0 CONTINUE SET @s = @s "
     "+ @i "
     "END SELECT @s",
     25},
    {"DECLARE @i int = 0 WHILE 1 = 1 BEGIN SET @i = @i + 1 IF @i >= 4 BREAK END SELECT @i", 4},
    {"DECLARE @i int = 0, @j int, @n int = 0 WHILE @i < 3 BEGIN SET @i += 1 SET @j = 0 WHILE @j < 3 BEGIN "
     "SET @j "
     "+= 1 IF @j = 2 BREAK SET @n += 1 END END SELECT @n",
     3},
    {"DECLARE @a int = 1 BEGIN SET @a = 2 BEGIN SET @a = 3 END END SELECT @a", 3},
    {"DECLARE @a int = 1 IF @a = 1 BEGIN SET @a = 5 SET @a = @a * 2 END SELECT @a", 10},
    {"DECLARE @a int = 1 RETURN SELECT 2", QVariant(), -1},
    {"PRINT 'hola' SELECT 1", 1},
    {"RAISERROR('aviso %d', 10, 1, 5) SELECT 1", 1},
    {"RAISERROR('fallo %s', 16, 1, 'x')", QVariant(), 50000},
    {"THROW 50001, 'propio', 1", QVariant(), 50001},
    {"THROW 50001, 'propio', 1 SELECT 1", QVariant(), 50001},
    // GOTO and labels
    {"GOTO fin", QVariant(), 133},
    {"DECLARE @a int = 1 GOTO fin SET @a = 2 fin: SELECT @a", 1},
    {"DECLARE @i int = 0\narriba:\nSET @i = @i + 1\nIF @i < 5 GOTO arriba\nSELECT @i", 5},
    {"DECLARE @i int = 0 WHILE 1 = 1 BEGIN SET @i += 1 IF @i = 3 GOTO fuera END\nfuera:\nSELECT @i", 3},
    {"DECLARE @a int = 0 GOTO dentro SET @a = 100 BEGIN SET @a = 50\ndentro:\nSET @a = @a + 1 END SELECT @a",
     1},
    {"DECLARE @i int = 0, @n int = 0 WHILE @i < 2 BEGIN SET @i += 1\notra:\nSET @n += 1 IF @n % 3 <> 0 GOTO "
     "otra END SELECT @n",
     6},
    {"DECLARE @a int = 0 BEGIN TRY GOTO fuera END TRY BEGIN CATCH END CATCH SET @a = 9 fuera: SELECT @a", 0},
    {"GOTO a1\na1:\nSELECT 1\na1:\nSELECT 2", QVariant(), 132},
    // TRY ... CATCH
    {"BEGIN TRY SELECT 1 / 0 END TRY BEGIN CATCH SELECT ERROR_NUMBER() END CATCH", 8134},
    {"BEGIN TRY INSERT INTO k VALUES (1, 'x', 0) END TRY BEGIN CATCH SELECT ERROR_NUMBER() END CATCH", 2627},
    {"BEGIN TRY RAISERROR('mio', 16, 1) END TRY BEGIN CATCH SELECT ERROR_MESSAGE() END CATCH", "mio"},
    {"BEGIN TRY RAISERROR('mio', 16, 3) END TRY BEGIN CATCH SELECT ERROR_STATE() END CATCH", 3},
    {"BEGIN TRY RAISERROR('mio', 14, 1) END TRY BEGIN CATCH SELECT ERROR_SEVERITY() END CATCH", 14},
    {"BEGIN TRY THROW 50005, 'lanzado', 1 END TRY BEGIN CATCH SELECT ERROR_NUMBER() END CATCH", 50005},
    {"BEGIN TRY SELECT 1 END TRY BEGIN CATCH SELECT 2 END CATCH SELECT ERROR_NUMBER()", QVariant()},
    {"DECLARE @e int BEGIN TRY SELECT CAST('x' AS int) END TRY BEGIN CATCH SET @e = ERROR_NUMBER() END CATCH "
     "SELECT @e",
     245},
    {"BEGIN TRY BEGIN TRY SELECT 1/0 END TRY BEGIN CATCH THROW END CATCH END TRY BEGIN CATCH SELECT "
     "ERROR_NUMBER() + 1 END CATCH",
     8135},
    {"BEGIN TRY SELECT 1/0 END TRY BEGIN CATCH THROW END CATCH", QVariant(), 8134},
    {"BEGIN TRY INSERT INTO k VALUES (1, 'x', 0) END TRY BEGIN CATCH END CATCH SELECT COUNT(*) FROM k", 3},
    {"BEGIN TRY\n  SELECT 1\n\n  SELECT 1 / 0\nEND TRY\nBEGIN CATCH\n  SELECT ERROR_LINE()\nEND CATCH", 4},
    {"\nDECLARE @a int\nBEGIN TRY\n  IF 1 = 1\n  BEGIN\n    SET @a = 1\n    RAISERROR('x', 16, 1)\n  "
     "END\nEND "
     "TRY\nBEGIN CATCH\n  SELECT ERROR_LINE()\nEND CATCH",
     7},
    {"BEGIN TRY EXEC sp_executesql N'SELECT 1\nSELECT 1\nSELECT 1 / 0' END TRY BEGIN CATCH SELECT "
     "ERROR_LINE() "
     "END CATCH",
     3},
    {"BEGIN TRAN BEGIN TRY SELECT 1 / 0 END TRY BEGIN CATCH SELECT XACT_STATE() END CATCH ROLLBACK", 1},
    // dynamic SQL
    {"EXEC('SELECT 4')", 4},
    {"DECLARE @s varchar(100) = 'SELECT v FROM k WHERE id = 3' EXEC(@s)", "tres"},
    {"DECLARE @s nvarchar(100) = N'SELECT v FROM k WHERE id = ' + CAST(1 AS nvarchar(5)) EXEC (@s)", "uno"},
    {"EXEC sp_executesql N'SELECT v FROM k WHERE id = @i', N'@i int', @i = 2", "dos"},
    {"EXEC sp_executesql N'SELECT v FROM k WHERE id = @i', N'@i int', 3", "tres"},
    {"DECLARE @n int EXEC sp_executesql N'SELECT @o = COUNT(*) FROM k', N'@o int OUTPUT', @o = @n OUTPUT "
     "SELECT "
     "@n",
     3},
    {"DECLARE @a int = 5 EXEC('SELECT @a')", QVariant(), 137},
    {"EXEC sp_executesql N'SELECT 1 +'", QVariant(), 102},
    // cursors
    {"DECLARE @id int, @s int = 0 DECLARE c CURSOR FOR SELECT id FROM k ORDER BY id OPEN c FETCH NEXT FROM c "
     "INTO @id WHILE @@FETCH_STATUS = 0 BEGIN SET @s = @s + @id FETCH NEXT FROM c INTO @id END CLOSE c "
     "DEALLOCATE c SELECT @s",
     6},
    {"DECLARE @v varchar(20) DECLARE c CURSOR LOCAL FAST_FORWARD FOR SELECT v FROM k ORDER BY id OPEN c "
     "FETCH "
     "NEXT FROM c INTO @v FETCH NEXT FROM c INTO @v CLOSE c DEALLOCATE c SELECT @v",
     "dos"},
    {"DECLARE @v int DECLARE c SCROLL CURSOR FOR SELECT id FROM k ORDER BY id OPEN c FETCH LAST FROM c INTO "
     "@v "
     "CLOSE c DEALLOCATE c SELECT @v",
     3},
    {"DECLARE @v int DECLARE c SCROLL CURSOR FOR SELECT id FROM k ORDER BY id OPEN c FETCH ABSOLUTE 2 FROM c "
     "INTO "
     "@v CLOSE c DEALLOCATE c SELECT @v",
     2},
    {"DECLARE @v int DECLARE c CURSOR FOR SELECT id FROM k WHERE id > 5 OPEN c FETCH NEXT FROM c INTO @v "
     "SELECT "
     "@@FETCH_STATUS CLOSE c DEALLOCATE c",
     -1},
    {"DECLARE c2 CURSOR FOR SELECT id FROM k OPEN c2 OPEN c2", QVariant(), 16905},
    {"DECLARE c2 CURSOR FOR SELECT id FROM k", QVariant(), 16915},
    {"CLOSE c2 DEALLOCATE c2 SELECT 1", 1},
    {"CLOSE nocursor", QVariant(), 16916},
    {"DECLARE c CURSOR FOR SELECT id FROM k DEALLOCATE c DECLARE c CURSOR FOR SELECT v FROM k DEALLOCATE c "
     "SELECT 1",
     1},
    // cursor variables and CURSOR_STATUS
    {"DECLARE @c CURSOR, @v int SET @c = CURSOR FOR SELECT id FROM k ORDER BY id OPEN @c FETCH NEXT FROM @c "
     "INTO @v FETCH NEXT FROM @c INTO @v CLOSE @c DEALLOCATE @c SELECT @v",
     2},
    {"DECLARE @c CURSOR SELECT CURSOR_STATUS('variable', '@c')", -2},
    {"DECLARE @c CURSOR SET @c = CURSOR LOCAL FAST_FORWARD FOR SELECT id FROM k SELECT "
     "CURSOR_STATUS('variable', '@c')",
     -1},
    {"DECLARE @c CURSOR SET @c = CURSOR FOR SELECT id FROM k OPEN @c SELECT CURSOR_STATUS('variable', '@c')",
     1},
    {"DECLARE @c CURSOR SET @c = CURSOR FOR SELECT id FROM k WHERE id > 9 OPEN @c SELECT "
     "CURSOR_STATUS('variable', '@c')",
     0},
    {"DECLARE @c CURSOR SET @c = CURSOR FOR SELECT id FROM k OPEN @c CLOSE @c SELECT "
     "CURSOR_STATUS('variable', "
     "'@c')",
     -1},
    {"DECLARE @c CURSOR SET @c = CURSOR FOR SELECT id FROM k OPEN @c CLOSE @c DEALLOCATE @c SELECT "
     "CURSOR_STATUS('variable', '@c')",
     -2},
    {"SELECT CURSOR_STATUS('variable', '@zz')", -3},
    {"DECLARE @c CURSOR SET @c = CURSOR FOR SELECT id FROM k OPEN @c SET @c = CURSOR FOR SELECT id FROM k "
     "WHERE id = 2 OPEN @c DECLARE @v int FETCH NEXT FROM @c INTO @v FETCH NEXT FROM @c INTO @v SELECT @v * "
     "10 "
     "+ @@FETCH_STATUS",
     19},
    {"SELECT CURSOR_STATUS('global', 'nada')", -3},
    {"DECLARE @s int DECLARE cs CURSOR FOR SELECT id FROM k SET @s = CURSOR_STATUS('global', 'cs') OPEN cs "
     "SET @s = @s * 10 + CURSOR_STATUS('local', 'cs') CLOSE cs SET @s = @s * 10 + CURSOR_STATUS('global', "
     "'cs') DEALLOCATE cs SELECT @s, CURSOR_STATUS('global', 'cs')",
     -131},
    {"DECLARE @c CURSOR OPEN @c", QVariant(), 16950},
    // table variables, common table expressions, INSERT ... EXEC
    {"DECLARE @t TABLE (a int) SELECT COUNT(*) FROM @t", 0},
    {"DECLARE @t TABLE (a int, b varchar(10)) INSERT INTO @t VALUES (1, 'x') INSERT INTO @t VALUES (2, 'Y') "
     "SELECT COUNT(*) FROM @t WHERE b = 'y'",
     1},
    {"DECLARE @t TABLE (a int PRIMARY KEY) INSERT INTO @t SELECT id FROM k SELECT SUM(t.a) FROM @t t JOIN k "
     "ON "
     "k.id = t.a",
     6},
    {"DECLARE @t TABLE (a int) INSERT INTO @t EXEC('SELECT id FROM k') SELECT MAX(a) FROM @t", 3},
    {"DECLARE @t TABLE (a int) DECLARE @u TABLE (a int) INSERT INTO @u VALUES (4) SELECT COUNT(*) FROM @t",
     0},
    {"WITH c AS (SELECT id FROM k WHERE id > 1) SELECT COUNT(*) FROM c", 2},
    {"WITH c (n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 5) SELECT SUM(n) FROM c", 15},
    {"DECLARE @m int = 2; WITH c AS (SELECT id FROM k WHERE id >= @m) SELECT COUNT(*) FROM c", 2},
    // recursion stops at MAXRECURSION levels, 100 unless OPTION says (0: none)
    {"WITH c (n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 101) SELECT MAX(n) FROM c", 101},
    {"WITH c (n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 102) SELECT MAX(n) FROM c", QVariant(),
     530},
    {"WITH c (n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 200) SELECT MAX(n) FROM c OPTION "
     "(MAXRECURSION 300)",
     200},
    {"WITH c (n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 20) SELECT COUNT(*) FROM c OPTION "
     "(MAXRECURSION 5)",
     QVariant(), 530},
    {"WITH c (n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 150) SELECT MAX(n) FROM c OPTION "
     "(MAXRECURSION 0)",
     150},
    {"WITH c AS (SELECT 1 AS n UNION ALL SELECT p.n + 1 FROM c p WHERE p.n < 150) SELECT MAX(n) FROM c",
     QVariant(), 530},
    {"WITH c AS (SELECT id AS n, 0 AS d FROM k UNION ALL SELECT c.n, c.d + 1 FROM c WHERE c.d < 60) SELECT "
     "COUNT(*) FROM c",
     183},
    {"DECLARE @t TABLE (n int); WITH c (n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c) INSERT INTO @t SELECT "
     "n "
     "FROM c",
     QVariant(), 530},
    {"DECLARE @t TABLE (n int); WITH c (n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 4) INSERT "
     "INTO "
     "@t SELECT n FROM c SELECT SUM(n) FROM @t",
     10},
    // last: they change k
    {"WITH c AS (SELECT id FROM k WHERE id = 3) UPDATE k SET v = 'TRES' WHERE id IN (SELECT id FROM c) "
     "SELECT v "
     "FROM k WHERE id = 3",
     "TRES"},
    {"WITH c AS (SELECT id FROM k WHERE id = 3) DELETE FROM k WHERE id IN (SELECT id FROM c) SELECT COUNT(*) "
     "FROM "
     "k",
     2},
};

// The result is held in a namespace-scope const bool, so the check runs during static
// initialisation, before any test. It is given the table's name, kAnswers, the fixture's rows and
// answertables::Order::Each.
const bool kAnswersRespelled = answertables::spellingsHold(
    {"ProceduralTest.kAnswers", kAnswers, kProceduralRows, answertables::Order::Each});

// Cursors that write the row they stand on, and KEYSET and DYNAMIC cursors reading rows again; in order.
const ProceduralTest::Answer kCursorWrites[] = {
    {"DECLARE @id int DECLARE c CURSOR FOR SELECT id FROM k WHERE id >= 2 ORDER BY id FOR UPDATE OPEN c "
     "FETCH "
     "NEXT FROM c INTO @id UPDATE k SET v = 'cambiado' WHERE CURRENT OF c CLOSE c DEALLOCATE c SELECT v FROM "
     "k WHERE id = 2",
     "cambiado"},
    {"DECLARE @c CURSOR, @v varchar(20) SET @c = CURSOR FOR SELECT v FROM k WHERE id = 3 OPEN @c FETCH NEXT "
     "FROM @c INTO @v UPDATE k SET v = UPPER(@v) WHERE CURRENT OF @c CLOSE @c DEALLOCATE @c SELECT v FROM k "
     "WHERE id = 3",
     "TRES"},
    {"DECLARE @a int, @b varchar(20), @n decimal(10,2) DECLARE c CURSOR FOR SELECT * FROM dbo.k AS x WHERE "
     "x.id = 1 OPEN c FETCH NEXT FROM c INTO @a, @b, @n DELETE FROM k WHERE CURRENT OF c CLOSE c DEALLOCATE "
     "c "
     "INSERT INTO k VALUES (@a, @b, @n) SELECT COUNT(*) FROM k WHERE v = 'uno' AND n = 1.5",
     1},
    {"DECLARE @v int DECLARE c CURSOR FOR SELECT DISTINCT LEN(v) * 0 FROM k OPEN c FETCH NEXT FROM c INTO @v "
     "FETCH NEXT FROM c INTO @v SELECT @@FETCH_STATUS CLOSE c DEALLOCATE c",
     -1},
    {"DECLARE c CURSOR FOR SELECT id FROM k OPEN c UPDATE k SET v = 'x' WHERE CURRENT OF c", QVariant(),
     16930},
    {"CLOSE c DEALLOCATE c DECLARE c CURSOR FAST_FORWARD FOR SELECT id FROM k OPEN c FETCH NEXT FROM c "
     "UPDATE "
     "k SET v = 'x' WHERE CURRENT OF c",
     QVariant(), 16929},
    {"CLOSE c DEALLOCATE c DECLARE c CURSOR FOR SELECT id FROM k FOR READ ONLY OPEN c FETCH NEXT FROM c "
     "DELETE "
     "FROM k WHERE CURRENT OF c",
     QVariant(), 16929},
    {"CLOSE c DEALLOCATE c SELECT COUNT(*) FROM k WHERE v = 'x'", 0},
    {"DECLARE c CURSOR FOR SELECT k.id FROM k JOIN k k2 ON k2.id = k.id OPEN c FETCH NEXT FROM c DELETE FROM "
     "k WHERE CURRENT OF c",
     QVariant(), 50000},
    {"CLOSE c DEALLOCATE c SELECT COUNT(*) FROM k", 3},
    {"DECLARE @v varchar(20) DECLARE c CURSOR KEYSET FOR SELECT v FROM k WHERE id = 1 OPEN c UPDATE k SET v "
     "= "
     "'nuevo' WHERE id = 1 FETCH NEXT FROM c INTO @v CLOSE c DEALLOCATE c SELECT @v",
     "nuevo"},
    {"DECLARE @v varchar(20) DECLARE c CURSOR STATIC FOR SELECT v FROM k WHERE id = 1 OPEN c UPDATE k SET v "
     "= "
     "'otro' WHERE id = 1 FETCH NEXT FROM c INTO @v CLOSE c DEALLOCATE c SELECT @v",
     "nuevo"},
    {"DECLARE @v int DECLARE c CURSOR KEYSET FOR SELECT id FROM k ORDER BY id OPEN c DELETE FROM k WHERE id "
     "= "
     "1 FETCH NEXT FROM c INTO @v SELECT @@FETCH_STATUS CLOSE c DEALLOCATE c",
     -2},
    {"DECLARE @v int DECLARE c CURSOR DYNAMIC FOR SELECT id FROM k ORDER BY id OPEN c DELETE FROM k WHERE id "
     "= "
     "2 FETCH NEXT FROM c INTO @v CLOSE c DEALLOCATE c SELECT @v",
     3},
    {"INSERT INTO k VALUES (4, 'cuatro', 0) INSERT INTO k VALUES (5, 'cinco', 0) DECLARE @id int DECLARE c "
     "CURSOR LOCAL FOR SELECT id FROM k ORDER BY id OPEN c FETCH NEXT FROM c INTO @id WHILE @@FETCH_STATUS = "
     "0 "
     "BEGIN IF @id % 2 = 1 DELETE FROM k WHERE CURRENT OF c FETCH NEXT FROM c INTO @id END CLOSE c "
     "DEALLOCATE c SELECT SUM(id) FROM k",
     4},
};

// Runs kCursorWrites as one sequence on one database, so each entry starts from what the entries
// before it left in k and in cursor c.
TEST_F(ProceduralTest, CursorsWriteTheRowTheyStandOn)
{
    // The order matters. The third entry deletes id 1 through the cursor and inserts it again. The
    // KEYSET delete then removes id 1 for good and the DYNAMIC one removes id 2, so the DYNAMIC
    // fetch lands on 3. The STATIC entry answers 'nuevo' because the KEYSET entry before it had
    // already written that value. The last entry adds 4 and 5 to the remaining 3, deletes the odd
    // ids 3 and 5 through the cursor and leaves SUM(id) = 4.
    expectAnswers(kCursorWrites);
}

// Checks each kAnswers batch in table order on one database. Entries depend on their neighbours:
// cursor c2 is left open by one entry, refused a second DECLARE by the next and closed by the one
// after, and the last two entries change k.
TEST_F(ProceduralTest, BatchesAnswerAsTheServer)
{
    for (const ServerAnswer& c : kAnswers) {
        // A native of -1 is not an error number but a mark: the batch must succeed and produce no
        // row, as with a RETURN placed before its SELECT.
        if (c.native == -1) { // a batch that returns before its result
            const auto r = tsql_->execute(QString::fromUtf8(c.tsql));
            EXPECT_TRUE(r.ok) << c.tsql;
            // Fails only if rows exists and yields a first row; a null rows counts as no result.
            EXPECT_FALSE(r.rows && r.rows->next()) << c.tsql;
            continue;
        }
        // Every other entry goes through expectAnswers alone, as a one-element span, while the
        // database keeps whatever the earlier entries wrote.
        expectAnswers(std::span<const ServerAnswer>(&c, 1));
    }
}

// These answers depend on the order they run in. The log sum 7 is the 3 and the 4 written by the
// two calls of p_add before it. p_out doubles its input into @r (5 gives 10, 6 gives 12) but
// leaves @o NULL when the call omits OUTPUT. ERROR_LINE 4 counts lines within p_line's own text,
// where SELECT 1 / 0 is the fourth line, not within the calling batch.
const ProceduralTest::Answer kModuleAnswers[] = {
    {"EXEC p_add 3 SELECT COUNT(*) FROM log", 1},
    {"EXEC p_add @v = 4 SELECT COUNT(*) FROM log", 2},
    {"SELECT SUM(a) FROM log", 7},
    {"DECLARE @o int EXEC p_out 5, @o OUTPUT SELECT @o", 10},
    {"DECLARE @o int EXEC p_out @r = @o OUTPUT, @x = 6 SELECT @o", 12},
    {"DECLARE @o int EXEC p_out 5, @o SELECT @o", QVariant()},
    {"DECLARE @rc int EXEC @rc = p_rc 1 SELECT @rc", 7},
    {"DECLARE @rc int EXEC @rc = p_rc 0 SELECT @rc", 0},
    {"EXEC p_def", 11},
    {"EXEC p_def 5", 5},
    {"EXEC p_add", QVariant(), 201},
    {"EXEC p_add 1, 2", QVariant(), 8144},
    {"EXEC p_add @zz = 1", QVariant(), 8145},
    {"EXEC p_rows", "uno"},
    {"EXEC p_nest 3", 3},
    {"EXEC p_nest 40", QVariant(), 217},
    {"SELECT dbo.f_dbl(21)", 42},
    {"SELECT f_dbl(2)", QVariant(), 195},
    {"SELECT v FROM k WHERE dbo.f_dbl(id) = 4", "dos"},
    {"SELECT dbo.f_name(3)", "tres"},
    {"SELECT dbo.f_fact(5)", 120},
    {"DECLARE @x int = dbo.f_dbl(4) SELECT @x", 8},
    {"EXEC no_such_proc", QVariant(), 2812},
    {"BEGIN TRY\n  EXEC p_line 1\nEND TRY\nBEGIN CATCH\n  SELECT ERROR_LINE()\nEND CATCH", 4},
    {"BEGIN TRY EXEC p_line 1 END TRY BEGIN CATCH SELECT ERROR_PROCEDURE() END CATCH", "p_line"},
    {"BEGIN TRY SELECT 1 / 0 END TRY BEGIN CATCH SELECT ISNULL(ERROR_PROCEDURE(), 'lote') END CATCH", "lote"},
    {"SELECT dbo.f_loop(1)", QVariant(), 217},
    {"SELECT COUNT(*) FROM dbo.f_from(2)", 2},
    {"SELECT t.v FROM k JOIN dbo.f_from(3) t ON t.id = k.id", "tres"},
    {"DECLARE @m int = 1 SELECT COUNT(*) FROM f_from(@m) x", 3},
    {"SELECT COUNT(*) FROM k WHERE id IN (SELECT id FROM dbo.f_from(3))", 1},
    {"DECLARE @g TABLE (v varchar(20)) INSERT INTO @g EXEC p_rows SELECT COUNT(*) FROM @g", 3},
    {"DECLARE @g TABLE (v varchar(20)) INSERT INTO @g (v) EXEC p_def 8 SELECT MAX(v) FROM @g", "8"},
};

// Creates the procedures and functions that kModuleAnswers calls, then checks every answer against
// the same database.
TEST_F(ProceduralTest, ProceduresAndFunctionsRunAsTheServerRunsThem)
{
    // log starts empty, so COUNT(*) in the first two answers reads 1 and then 2.
    ok("CREATE TABLE log (a int)");
    ok("CREATE PROCEDURE p_add @v int AS INSERT INTO log VALUES (@v)");
    ok("CREATE PROCEDURE p_out @x int, @r int OUTPUT AS BEGIN SET NOCOUNT ON SET @r = @x * 2 END");
    // With @x = 1 the first RETURN gives 7; any other value falls to the bare RETURN, which the
    // answers expect as 0.
    ok("CREATE PROC p_rc @x int AS IF @x = 1 RETURN 7 RETURN");
    // The default 11 applies only when the call passes nothing. EXEC p_def gives 11, EXEC p_def 5
    // gives 5, and INSERT ... EXEC p_def 8 stores '8' in a varchar column.
    ok("CREATE PROCEDURE p_def @x int = 11 AS SELECT @x");
    ok("CREATE PROCEDURE p_rows AS SELECT v FROM k ORDER BY id");
    // The line breaks are part of the test: the division sits on the fourth line of this text,
    // which is the ERROR_LINE the CATCH in the answers expects.
    ok("CREATE PROCEDURE p_line @x int AS\nBEGIN\n  SET @x = @x + 1\n  SELECT 1 / 0\nEND");
    // Each call with @n above 1 calls itself with @n - 1, so EXEC p_nest 3 reaches @@NESTLEVEL 3
    // on its third call. EXEC p_nest 40 nests deep enough to end in 217.
    ok("CREATE PROCEDURE p_nest @n int AS BEGIN IF @n > 1 BEGIN SET @n = @n - 1 EXEC p_nest @n END ELSE "
       "SELECT "
       "@@NESTLEVEL END");
    // Created with a dbo prefix. Calls spelled dbo.f_dbl answer, while the unprefixed f_dbl(2) in
    // the answers expects 195.
    ok("CREATE FUNCTION dbo.f_dbl (@x int) RETURNS int AS BEGIN RETURN @x * 2 END");
    // Reads v for the given id into a variable and returns it, so dbo.f_name(3) answers 'tres'.
    ok("CREATE FUNCTION f_name (@id int) RETURNS varchar(20) AS BEGIN DECLARE @v varchar(20) SELECT @v = v "
       "FROM "
       "k WHERE id = @id RETURN @v END");
    // An inline table-valued function: f_from(2) returns ids 2 and 3. Unlike the scalar f_dbl, it
    // is also called without a schema, with f_from(1) giving all 3 rows.
    ok("CREATE FUNCTION dbo.f_from (@min int) RETURNS TABLE AS RETURN (SELECT id, v FROM k WHERE id >= "
       "@min)");
    // Calls itself with no stopping case. The answers expect SELECT dbo.f_loop(1) to end in 217,
    // the same number the deep p_nest 40 gets.
    ok("CREATE FUNCTION f_loop (@n int) RETURNS int AS BEGIN RETURN dbo.f_loop(@n + 1) END");
    // Recursion with a base case: f_fact(5) is 5 * 4 * 3 * 2 * f_fact(1) = 120.
    ok("CREATE FUNCTION f_fact (@n int) RETURNS int AS BEGIN IF @n <= 1 RETURN 1 RETURN @n * dbo.f_fact(@n - "
       "1) "
       "END");
    expectAnswers(kModuleAnswers);
}

// Checks that CREATE parses a module's body at once, storing nothing on a syntax error. It also
// checks that CREATE must open its batch unless a GO line splits the text.
TEST_F(ProceduralTest, ModulesCompileWhenCreatedAndOpenTheirBatch)
{
    // a syntax error in the body stores nothing
    EXPECT_EQ(native("CREATE PROCEDURE p_bad AS BEGIN SELECT 1 +  END"), 102);
    // The EXEC gets the same number as an EXEC of a name never created, so the failed CREATE left
    // no p_bad behind.
    EXPECT_EQ(native("EXEC p_bad"), 2812);
    EXPECT_EQ(native("CREATE TRIGGER tr_bad ON k AFTER INSERT AS BEGIN IF END"), 102);
    // The failed trigger is checked through the catalogue, which must hold no row named tr_bad.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sysobjects WHERE name = 'tr_bad'").toInt(), 0);
    // not first in the batch: 111, and nothing of the batch runs
    for (const char* text : {"SELECT 1 CREATE PROCEDURE p2 AS SELECT 1",
                             "INSERT INTO k VALUES (9, 'n', 0)\n"
                             "CREATE VIEW v2 AS SELECT 1 AS a",
                             "SET NOCOUNT ON; CREATE TRIGGER t2 ON k FOR INSERT AS SELECT 1",
                             "DECLARE @a int CREATE FUNCTION f2() RETURNS int AS BEGIN RETURN 1 END"})
        EXPECT_EQ(native(QString::fromUtf8(text)), 111) << text;
    // k still holds the fixture's three rows: the INSERT of id 9 in the second text did not run,
    // because the whole batch was refused before any of it executed.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM k").toInt(), 3);
    // after GO it is first
    ok("SELECT 1\nGO\nCREATE PROCEDURE p3 AS SELECT 3");
    // The GO line splits the text into two batches, so CREATE PROCEDURE opens the second one and
    // p3 exists.
    EXPECT_EQ(scalar("EXEC p3").toInt(), 3);
    // ALTER replaces the body
    ok("ALTER PROCEDURE p3 AS SELECT 4");
    // ALTER keeps the name and swaps the body, so the same EXEC now answers 4.
    EXPECT_EQ(scalar("EXEC p3").toInt(), 4);
    // a multi-statement table-valued function's body compiles too
    EXPECT_EQ(native("CREATE FUNCTION f_t () RETURNS @t TABLE (a int) AS BEGIN INSERT INTO @t VALUES (1 +) "
                     "RETURN END"),
              102);
    // As with the procedure, the failed CREATE FUNCTION leaves no sysobjects row behind.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sysobjects WHERE name = 'f_t'").toInt(), 0);
    ok("CREATE FUNCTION f_t () RETURNS @t TABLE (a int) AS BEGIN INSERT INTO @t VALUES (1) RETURN END");
    // The valid body of the same function is stored, and sysobjects lists it with xtype 'TF'.
    EXPECT_EQ(scalar("SELECT xtype FROM sysobjects WHERE name = 'f_t'").toString(), "TF");
}

// The vendor forms of the family's scripts.
TEST_F(ProceduralTest, StockTriggerFiresOncePerStatementOverEveryRow)
{
    ok("CREATE TABLE stock (art varchar(10) PRIMARY KEY, cant int)");
    ok("CREATE TABLE mov (id int, art varchar(10), cant int)");
    ok("INSERT INTO stock VALUES ('A', 0)");
    ok("INSERT INTO stock VALUES ('B', 0)");
    ok("CREATE TABLE calls (n int)");
    // The body joins inserted to stock, so one firing adds each row's quantity to its article. It
    // also records how many rows inserted held when it fired.
    ok("CREATE TRIGGER TRG_MOV ON mov AFTER INSERT AS\nBEGIN\n SET NOCOUNT ON;\n UPDATE s SET cant = s.cant "
       "+ "
       "i.cant FROM stock s JOIN inserted i ON i.art = s.art;\n INSERT INTO calls SELECT COUNT(*) FROM "
       "inserted\n"
       "END");
    // One INSERT of three rows. The 'x' row has no stock row, so the join skips it while inserted
    // still counts it.
    ok("INSERT INTO mov SELECT 1, 'A', 5 UNION ALL SELECT 2, 'B', 7 UNION ALL SELECT 3, 'x', 1");
    // Looked up as 'a' although stored as 'A': the expected 5 relies on varchar comparison
    // ignoring case.
    EXPECT_EQ(scalar("SELECT cant FROM stock WHERE art = 'a'").toInt(), 5);
    EXPECT_EQ(scalar("SELECT cant FROM stock WHERE art = 'B'").toInt(), 7);
    // once, seeing the three rows
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM calls").toInt(), 1);
    // n = 3 in a single calls row shows the trigger fired once for the statement and saw all three
    // rows, 'x' included.
    EXPECT_EQ(scalar("SELECT n FROM calls").toInt(), 3);
    // The trigger is also listed in sysobjects with xtype 'TR'.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sysobjects WHERE name = 'TRG_MOV' AND xtype = 'TR'").toInt(), 1);
}

TEST_F(ProceduralTest, TriggerBodiesWithIfVariablesAndUpdateOfAColumn)
{
    ok("CREATE TABLE aud (id int, what varchar(20))");
    // What the trigger logs depends on the statement. On an UPDATE whose SET list has v, it logs
    // each updated id as 'v'. On any other UPDATE, it logs the count of deleted rows as 'otra'. On
    // a DELETE, where inserted is empty, it logs that count as 'borrado'.
    ok("CREATE TRIGGER tr_k ON k FOR UPDATE, DELETE AS BEGIN DECLARE @n int SELECT @n = COUNT(*) FROM "
       "deleted IF "
       "UPDATE(v) INSERT INTO aud SELECT id, 'v' FROM inserted ELSE IF EXISTS (SELECT * FROM inserted) "
       "INSERT INTO "
       "aud VALUES (@n, 'otra') ELSE INSERT INTO aud VALUES (@n, 'borrado') END");
    // Rows 1 and 2 change v, so two 'v' rows appear.
    ok("UPDATE k SET v = 'cambio' WHERE id <= 2");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM aud WHERE what = 'v'").toInt(), 2);
    ok("UPDATE k SET n = 0");
    // Setting n touches all three rows without v, so the 'otra' row carries @n = 3, the count of
    // deleted.
    EXPECT_EQ(scalar("SELECT id FROM aud WHERE what = 'otra'").toInt(), 3);
    ok("DELETE FROM k WHERE id = 3");
    // Deleting one row leaves inserted empty, so the last ELSE logs 1 as 'borrado'.
    EXPECT_EQ(scalar("SELECT id FROM aud WHERE what = 'borrado'").toInt(), 1);
    // triggers that write each other's tables stop at 32 levels; one never fires itself again
    ok("CREATE TABLE ping (n int)");
    ok("CREATE TABLE pong (n int)");
    // tr_ping and tr_pong each insert n + 1 into the other's table, so one row in ping starts a
    // chain with no end of its own.
    ok("CREATE TRIGGER tr_ping ON ping AFTER INSERT AS BEGIN INSERT INTO pong SELECT n + 1 FROM inserted "
       "END");
    ok("CREATE TRIGGER tr_pong ON pong AFTER INSERT AS BEGIN INSERT INTO ping SELECT n + 1 FROM inserted "
       "END");
    // The chain does not stop quietly: the outer INSERT itself returns 217.
    EXPECT_EQ(native("INSERT INTO ping VALUES (1)"), 217);
    // The failure takes back the first INSERT as well, so ping stays empty.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ping").toInt(), 0);
    // Only ids below 100 are echoed as id + 100, so inserting 50 leaves 50 and its echo 150 in
    // aud.
    ok("CREATE TRIGGER tr_self ON aud AFTER INSERT AS BEGIN INSERT INTO aud SELECT id + 100, 'eco' FROM "
       "inserted "
       "WHERE id < 100 END");
    ok("INSERT INTO aud VALUES (50, 'uno')");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM aud WHERE id IN (50, 150)").toInt(), 2);
    // Dropped so that later inserts into aud leave no echo rows beside them.
    ok("DROP TRIGGER tr_self");
    // ROLLBACK in the body takes back the statement and ends the batch (3609)
    ok("CREATE TRIGGER tr_no ON aud AFTER INSERT AS BEGIN IF EXISTS (SELECT * FROM inserted WHERE id < 0) "
       "BEGIN "
       "RAISERROR('negativo', 16, 1) ROLLBACK TRANSACTION END END");
    // A non-negative id passes the trigger's check, so the row stays.
    ok("INSERT INTO aud VALUES (5, 'bien')");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM aud WHERE id = 5").toInt(), 1);
    // Two statements in one batch: the first fires tr_no's RAISERROR and ROLLBACK, and the second
    // must never run.
    const auto r =
        tsql_->execute("INSERT INTO aud VALUES (-1, 'mal') INSERT INTO aud VALUES (6, 'no llega')");
    ASSERT_FALSE(r.ok);
    // Two errors in order: the trigger's RAISERROR, reported as 50000, then 3609 for the batch
    // ended by the ROLLBACK.
    EXPECT_EQ(r.errors.size(), 2u);
    EXPECT_EQ(r.errors.front().native, 50000);
    EXPECT_EQ(r.errors.back().native, 3609);
    // Neither -1, taken back by the rollback, nor 6, from the statement that never ran, is in aud.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM aud WHERE id IN (-1, 6)").toInt(), 0);
}

// Multi-statement table-valued functions and APPLY; SQL Server's answers.
const ProceduralTest::Answer kTableFunctionAnswers[] = {
    {"SELECT COUNT(*) FROM dbo.f_mult(2)", 2},
    {"SELECT SUM(dbl) FROM f_mult(1)", 12},
    {"SELECT m.v FROM k JOIN dbo.f_mult(3) m ON m.id = k.id", "tres"},
    {"DECLARE @m int = 2 SELECT MIN(v) FROM dbo.f_mult(@m)", "dos"},
    {"SELECT total FROM dbo.f_lines(1)", 12},
    {"SELECT COUNT(*) FROM dbo.f_lines(3)", 0},
    {"SELECT MAX(i) FROM dbo.f_seq(5)", 5},
    {"SELECT COUNT(*) FROM dbo.f_seq(0)", 0},
    {"SELECT COUNT(*) FROM dbo.f_seq(3) a JOIN dbo.f_seq(2) b ON a.i = b.i", 2},
    {"SELECT COUNT(*) FROM k WHERE id IN (SELECT i FROM dbo.f_seq(2))", 2},
    {"SELECT COUNT(*) FROM k CROSS APPLY dbo.f_lin(k.id) l", 3},
    {"SELECT COUNT(*) FROM k OUTER APPLY dbo.f_lin(k.id) AS l", 4},
    {"SELECT SUM(l.total) FROM k CROSS APPLY dbo.f_lines(k.id) l", 16},
    {"SELECT k.v FROM k OUTER APPLY f_lines(k.id) l WHERE l.n IS NULL", "tres"},
    {"SELECT COUNT(*) FROM k CROSS APPLY dbo.f_seq(k.id) s", 6},
    {"SELECT MAX(s.i) FROM k AS o OUTER APPLY dbo.f_seq(o.id - 1) s", 2},
    {"SELECT COUNT(*) FROM k CROSS APPLY (SELECT TOP 1 cant FROM lin WHERE lin.kid = k.id ORDER BY cant) x", 2},
};

// Creates lin and four functions over it and checks kTableFunctionAnswers. Then it calls a
// function that declares its own table variable, and one altered before the database is reopened.
TEST_F(ProceduralTest, TableFunctionsAndApplyAnswerAsTheServer)
{
    ok("CREATE TABLE lin (id int, kid int, cant int)");
    ok("INSERT INTO lin VALUES (1, 1, 5)");
    ok("INSERT INTO lin VALUES (2, 1, 7)");
    // lin gives kid 1 two rows summing 12 (5 + 7), kid 2 one row of 4, and kid 3 none. So CROSS
    // APPLY dbo.f_lin(k.id) counts 2 + 1 + 0 = 3 rows, and OUTER APPLY counts 4 because id 3 keeps
    // one NULL row. SUM(l.total) over f_lines is 12 + 4 = 16.
    ok("INSERT INTO lin VALUES (3, 2, 4)");
    // a trigger with a body puts the functions' statements inside a savepoint each, while the query runs
    ok("CREATE TRIGGER tr_lin ON lin AFTER INSERT AS BEGIN SET NOCOUNT ON END");
    // f_mult fills @t from k with dbl = id * 2, so f_mult(1) sums 2 + 4 + 6 = 12 and f_mult(2)
    // returns two rows.
    ok("CREATE FUNCTION dbo.f_mult (@min int) RETURNS @t TABLE (id int, v varchar(20), dbl int) AS BEGIN "
       "INSERT INTO @t SELECT id, v, id * 2 FROM k WHERE id >= @min RETURN END");
    // Writes one row of count and sum for @kid and deletes it again when the count is 0. So
    // f_lines(3) returns no rows, and OUTER APPLY pairs 'tres' with NULLs.
    ok("CREATE FUNCTION f_lines (@kid int) RETURNS @r TABLE (n int, total int) AS BEGIN DECLARE @c int "
       "SELECT @c = COUNT(*) FROM lin WHERE kid = @kid INSERT INTO @r VALUES (@c, (SELECT SUM(cant) FROM lin "
       "WHERE kid = @kid)) IF @c = 0 DELETE FROM @r RETURN END");
    // Builds 1 to @n in a loop. f_seq(0) never enters the loop and returns no rows, and CROSS
    // APPLY f_seq(k.id) yields 1 + 2 + 3 = 6 rows.
    ok("CREATE FUNCTION dbo.f_seq (@n int) RETURNS @s TABLE (i int PRIMARY KEY) AS BEGIN DECLARE @i int = 1 "
       "WHILE @i <= @n BEGIN INSERT INTO @s VALUES (@i) SET @i += 1 END RETURN END");
    // An inline function over lin, used by the APPLY answers beside the multi-statement ones.
    ok("CREATE FUNCTION dbo.f_lin (@kid int) RETURNS TABLE AS RETURN (SELECT id, cant FROM lin WHERE kid = "
       "@kid)");
    expectAnswers(kTableFunctionAnswers);
    // a table variable of the body, called again and again inside one query, beside the batch's own
    ok("CREATE FUNCTION f_tv (@n int) RETURNS @r TABLE (a int) AS BEGIN DECLARE @x TABLE (b int) INSERT INTO "
       "@x SELECT id FROM k WHERE id <= @n INSERT INTO @r SELECT b * 10 FROM @x RETURN END");
    // f_tv(2) copies ids 1 and 2 into its own @x and returns them times 10: 10 + 20 = 30.
    EXPECT_EQ(scalar("SELECT SUM(a) FROM f_tv(2)").toInt(), 30);
    // One call per row of k gives 1 + 2 + 3 = 6 rows; the count holds only if each call starts
    // from an empty @x.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM k CROSS APPLY f_tv(k.id) t").toInt(), 6);
    // The batch's own @x, a different table with one row, sits beside the body's @x. f_tv(3) gives
    // 10 + 20 + 30 = 60, and adding COUNT(*) = 1 makes 61.
    EXPECT_EQ(scalar("DECLARE @x TABLE (c varchar(5)) INSERT INTO @x VALUES ('z') SELECT (SELECT SUM(a) FROM "
                     "f_tv(3)) + (SELECT COUNT(*) FROM @x)")
                  .toInt(),
              61);
    // ALTER gives the function new columns; a database opened again calls it as before
    ok("ALTER FUNCTION f_mult (@min int) RETURNS @t TABLE (id int, tri int) AS BEGIN INSERT INTO @t SELECT "
       "id, id * 3 FROM k WHERE id >= @min RETURN END");
    // After ALTER, tri is id * 3, so f_mult(2) sums 6 + 9 = 15.
    EXPECT_EQ(scalar("SELECT SUM(tri) FROM dbo.f_mult(2)").toInt(), 15);
    close();
    open(QStringLiteral("EMPRESA"));
    // Reopened, the database still knows the altered columns: f_mult(1) sums 3 + 6 + 9 = 18.
    EXPECT_EQ(scalar("SELECT SUM(tri) FROM dbo.f_mult(1)").toInt(), 18);
    // f_lines, untouched by the ALTER, still gives kid 2's total of 4 after the reopen.
    EXPECT_EQ(scalar("SELECT total FROM k CROSS APPLY dbo.f_lines(k.id) l WHERE k.id = 2").toInt(), 4);
}

TEST_F(ProceduralTest, InsteadOfTriggersRunTheirBodyInPlaceOfTheStatement)
{
    ok("CREATE TABLE ped (id int PRIMARY KEY, cant int, estado varchar(10))");
    ok("CREATE TABLE rech (id int, cant int)");
    ok("CREATE TABLE calls (n int)");
    // Runs in place of the INSERT. It logs the row count, copies rows with cant above 0 into ped
    // marked 'ok', and sends the rest to rech.
    ok("CREATE TRIGGER tr_ped ON ped INSTEAD OF INSERT AS BEGIN SET NOCOUNT ON INSERT INTO calls SELECT "
       "COUNT(*) FROM inserted INSERT INTO ped SELECT id, cant, 'ok' FROM inserted WHERE cant > 0 INSERT "
       "INTO "
       "rech SELECT id, cant FROM inserted WHERE cant <= 0 END");
    // Rows (1, 5), (2, 0) and (3, 2): ids 1 and 3 go to ped, id 2 goes to rech, and calls gets one
    // row of 3.
    ok("INSERT INTO ped (id, cant) SELECT 1, 5 UNION ALL SELECT 2, 0 UNION ALL SELECT 3, 2");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ped WHERE estado = 'ok'").toInt(), 2);
    EXPECT_EQ(scalar("SELECT id FROM rech").toInt(), 2);
    EXPECT_EQ(scalar("SELECT n FROM calls").toInt(), 3);
    // a soft delete; a plain body too runs in place of the statement
    ok("CREATE TRIGGER tr_ped_del ON ped INSTEAD OF DELETE AS UPDATE ped SET estado = 'baja' WHERE id IN "
       "(SELECT id FROM deleted)");
    // The DELETE is replaced by the UPDATE, so ped still holds 2 rows and id 1 reads 'baja'.
    ok("DELETE FROM ped WHERE id = 1");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ped").toInt(), 2);
    EXPECT_EQ(scalar("SELECT estado FROM ped WHERE id = 1").toString(), "baja");
    // When cant is in the SET list, the change goes to rech instead of ped. Any other UPDATE is
    // applied by joining inserted to ped.
    ok("CREATE TRIGGER tr_ped_upd ON ped INSTEAD OF UPDATE AS BEGIN IF UPDATE(cant) INSERT INTO rech SELECT "
       "id, cant FROM inserted ELSE UPDATE p SET estado = i.estado FROM ped p JOIN inserted i ON i.id = p.id "
       "END");
    ok("UPDATE ped SET cant = 99 WHERE id = 3");
    // id 3 keeps cant 2 in ped, while rech gets (3, 99).
    EXPECT_EQ(scalar("SELECT cant FROM ped WHERE id = 3").toInt(), 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM rech WHERE id = 3 AND cant = 99").toInt(), 1);
    ok("UPDATE ped SET estado = 'x' WHERE id = 3");
    // Only estado is set, so the ELSE branch writes 'x' to ped.
    EXPECT_EQ(scalar("SELECT estado FROM ped WHERE id = 3").toString(), "x");
    // on a view, once for the statement's rows; its body's INSERT into ped fires ped's own in its turn
    ok("CREATE VIEW v_ped AS SELECT id, cant FROM ped");
    // An INSTEAD OF trigger on a view. Its body writes 'vista', but its INSERT into ped is itself
    // replaced by tr_ped, which writes 'ok' and logs again.
    ok("CREATE TRIGGER tr_vped ON v_ped INSTEAD OF INSERT AS BEGIN INSERT INTO calls SELECT COUNT(*) FROM "
       "inserted INSERT INTO ped SELECT id, cant, 'vista' FROM inserted END");
    ok("INSERT INTO v_ped SELECT 7, 1 UNION ALL SELECT 8, 1");
    // Both rows end as 'ok', tr_ped's value, not 'vista'.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ped WHERE id IN (7, 8) AND estado = 'ok'").toInt(), 2);
    // Two calls rows of 2: one from tr_vped and one from tr_ped, for the same two rows.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM calls WHERE n = 2").toInt(), 2);
}

// COLUMNS_UPDATED(): bits by column ordinal, the first column the lowest bit of the leftmost byte; as a
// number the server reads the bytes big-endian. SQL Server's answers for a table of ten columns.
TEST_F(ProceduralTest, ColumnsUpdatedTellsTheColumnsOfTheStatement)
{
    ok("CREATE TABLE cu (c1 int, c2 int, c3 int, c4 int, c5 int, c6 int, c7 int, c8 int, c9 int, c10 int)");
    // IDENTITY numbers the log rows 1, 2, 3, 4 in the order the cases run, which the loop relies
    // on to find each case's row.
    ok("CREATE TABLE cu_log (id int IDENTITY(1, 1), whole int, b1 int, b2 int, two int)");
    // Logs the whole mask, its first and second byte, and whether the mask ANDed with 2 is
    // nonzero.
    ok("CREATE TRIGGER tr_cu ON cu AFTER INSERT, UPDATE AS BEGIN INSERT INTO cu_log (whole, b1, b2, two) "
       "SELECT COLUMNS_UPDATED(), SUBSTRING(COLUMNS_UPDATED(), 1, 1), SUBSTRING(COLUMNS_UPDATED(), 2, 1), "
       "CASE WHEN (COLUMNS_UPDATED() & 2) > 0 THEN 1 ELSE 0 END END");
    struct Case {
        const char* statement;
        int whole, b1, b2, two;
    };
    // With ten columns the mask is two bytes; column n sits at bit (n - 1) % 8 of byte (n - 1) / 8
    // + 1. c2 and c10 each set bit 1 of their byte, giving 0x02 and 0x02, read big-endian as
    // 0x0202. c3 alone gives 0x0400 and c9 alone gives 0x0001. The INSERT names only c1 yet
    // expects 0xFF and 0x03: all ten columns are flagged.
    const Case cases[] = {
        {"INSERT INTO cu (c1) VALUES (1)", 0xFF03, 0xFF, 0x03, 1},
        {"UPDATE cu SET c2 = 5, c10 = 1", 0x0202, 0x02, 0x02, 1},
        {"UPDATE cu SET c3 = 1", 0x0400, 0x04, 0x00, 0},
        {"UPDATE cu SET c9 = c9", 0x0001, 0x00, 0x01, 0},
    };
    // Follows cu_log's IDENTITY, which starts at 1; it is bumped before the first read.
    int id = 0;
    for (const Case& c : cases) {
        ok(c.statement);
        ++id;
        const QString row = QStringLiteral("FROM cu_log WHERE id = %1").arg(id);
        EXPECT_EQ(scalar("SELECT whole " + row).toInt(), c.whole) << c.statement;
        EXPECT_EQ(scalar("SELECT b1 " + row).toInt(), c.b1) << c.statement;
        EXPECT_EQ(scalar("SELECT b2 " + row).toInt(), c.b2) << c.statement;
        // two tests bit 1 of the number's low byte, which is the second byte, the one holding c10.
        // The INSERT (0xFF03) and the c2 and c10 update (0x0202) give 1, while c3 (0x0400) and c9
        // (0x0001) give 0.
        EXPECT_EQ(scalar("SELECT two " + row).toInt(), c.two) << c.statement;
    }
}

TEST_F(ProceduralTest, ScopeIdentityStaysWithItsScope)
{
    ok("CREATE TABLE doc (id int IDENTITY(1, 1), x int)");
    ok("CREATE TABLE hist (hid int IDENTITY(100, 1), id int)");
    // tr_doc writes one hist row for each doc row, so every doc insert also moves @@IDENTITY to
    // hist's next value, starting at 100.
    ok("CREATE TRIGGER tr_doc ON doc AFTER INSERT AS BEGIN INSERT INTO hist (id) SELECT id FROM inserted "
       "END");
    // a trigger of one plain statement, which SQLite runs itself
    ok("CREATE TABLE nota (id int IDENTITY(1, 1), x int)");
    // Written in lower case and without BEGIN ... END, it still must move @@IDENTITY into hist, as
    // the last answer shows.
    ok("create trigger tr_nota on nota for insert as insert into hist (id) select id from inserted");
    ok("CREATE PROCEDURE p_hist AS INSERT INTO hist (id) VALUES (0)");
    // p_doc reads SCOPE_IDENTITY inside its own scope, after its own doc insert.
    ok("CREATE PROCEDURE p_doc AS BEGIN INSERT INTO doc (x) VALUES (0) SELECT SCOPE_IDENTITY() END");
    // doc takes 1, 2, 3 and onward, and hist takes 100, 101 and onward. Doc 3 fires hist 102 and
    // p_hist then adds 103, so the batch answers 3/103, because the procedure's insert is another
    // scope. p_doc inserts doc 4 and hist 104 and answers 4, and the dynamic insert takes 105. Doc
    // 5, hist 106 and the dynamic 107 answer 5/107. nota's first row, 1, fires hist 108.
    const ProceduralTest::Answer answers[] = {
        {"INSERT INTO doc (x) VALUES (1) SELECT SCOPE_IDENTITY()", 1},
        {"SELECT @@IDENTITY", 100},
        {"INSERT INTO doc (x) VALUES (5) SELECT CAST(SCOPE_IDENTITY() AS varchar) + '/' + CAST(@@IDENTITY AS "
         "varchar)",
         "2/101"},
        {"INSERT INTO doc (x) VALUES (9) EXEC p_hist SELECT CAST(SCOPE_IDENTITY() AS varchar) + '/' + "
         "CAST(@@IDENTITY AS varchar)",
         "3/103"},
        {"EXEC p_doc", 4},
        {"EXEC('INSERT INTO hist (id) VALUES (1)') SELECT @@IDENTITY", 105},
        {"INSERT INTO doc (x) VALUES (2) EXEC('INSERT INTO hist (id) VALUES (1)') SELECT "
         "CAST(SCOPE_IDENTITY() AS varchar) + '/' + CAST(@@IDENTITY AS varchar)",
         "5/107"},
        {"INSERT INTO nota (x) VALUES (1) SELECT CAST(SCOPE_IDENTITY() AS varchar) + '/' + CAST(@@IDENTITY AS "
         "varchar)",
         "1/108"},
    };
    expectAnswers(answers);
}

// SQL Server fires an AFTER trigger once for each statement, also one that changes no row (@@ROWCOUNT 0).
TEST_F(ProceduralTest, TriggersWithBodiesFireForStatementsOfNoRows)
{
    ok("CREATE TABLE z (id int, v int)");
    ok("CREATE TABLE z_log (n int)");
    // Logs @@ROWCOUNT as the body sees it on entry, which the later check of 3 shows is the firing
    // statement's row count.
    ok("CREATE TRIGGER tr_z ON z AFTER INSERT, UPDATE, DELETE AS BEGIN INSERT INTO z_log VALUES (@@ROWCOUNT) "
       "END");
    // z is empty, so none of the four statements changes a row. k has no id above 10, so the
    // INSERT ... SELECT adds nothing either.
    for (const char* statement : {"UPDATE z SET v = 1 WHERE id = 99", "DELETE FROM z",
                                  "INSERT INTO z SELECT id, 0 FROM k WHERE id > 10",
                                  "UPDATE z SET v = 1 FROM z JOIN k ON k.id = z.id"})
        ok(statement);
    // One log row of 0 per statement: the trigger fired four times though no row changed.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM z_log WHERE n = 0").toInt(), 4);
    ok("INSERT INTO z SELECT id, 0 FROM k");
    // Copying k's three rows logs 3.
    EXPECT_EQ(scalar("SELECT MAX(n) FROM z_log").toInt(), 3);
    // a statement on another table fires nothing
    ok("UPDATE k SET v = 'x' WHERE id = 99");
    // Still 5 rows, the four zeros and the 3: the UPDATE on k did not fire tr_z.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM z_log").toInt(), 5);
    // UPDATE(col) of no row answers from the SET list
    ok("CREATE TRIGGER tr_zv ON z AFTER UPDATE AS BEGIN IF UPDATE(v) INSERT INTO z_log VALUES (100) END");
    // No row of z has id 99, yet v is in the SET list, so UPDATE(v) is true and 100 is logged.
    ok("UPDATE z SET v = 2 WHERE id = 99");
    ok("UPDATE z SET id = id WHERE id = 99");
    // Setting only id leaves UPDATE(v) false, so exactly one 100 row exists.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM z_log WHERE n = 100").toInt(), 1);
}

// Bodies without control flow whose statements count, add up or do not read the rows fire once per statement
// too; SQL Server's answers after one INSERT of three rows and one DELETE of two.
TEST_F(ProceduralTest, PlainTriggersThatCountFireOncePerStatement)
{
    struct Case {
        const char* body;
        int logRows;
        int logSum;
    };
    // The INSERT adds 4, 5 and 6, and the DELETE removes 4 and 5. COUNT(*) of inserted logs 3 then
    // 0 (sum 3), and SUM(id) of deleted logs NULL then 9. A constant logs 7 twice (14), and
    // @@ROWCOUNT logs 3 then 2 (5). Copying inserted's ids logs 4, 5, 6 and nothing on the DELETE
    // (3 rows, 15), while deleted's ids log 4 and 5 (2 rows, 9).
    const Case cases[] = {
        {"INSERT INTO lg SELECT COUNT(*) FROM inserted", 2, 3},
        {"INSERT INTO lg SELECT SUM(id) FROM deleted", 2, 9},
        {"INSERT INTO lg VALUES (7)", 2, 14},
        {"INSERT INTO lg VALUES (@@ROWCOUNT)", 2, 5},
        {"INSERT INTO lg SELECT id FROM inserted", 3, 15},
        {"SET NOCOUNT ON INSERT INTO lg SELECT id FROM deleted", 2, 9},
    };
    ok("CREATE TABLE tt (id int)");
    ok("CREATE TABLE lg (n int)");
    for (const Case& c : cases) {
        // Both resets run after the previous trigger was dropped and before this case's trigger
        // exists, so they fire nothing and each case starts from empty tables.
        ok("DELETE FROM tt");
        ok("DELETE FROM lg");
        // The same trigger name each time; the DROP at the end of the loop frees it for the next
        // case.
        ok(QStringLiteral("CREATE TRIGGER tr_tt ON tt FOR INSERT, DELETE AS %1").arg(QLatin1String(c.body)));
        ok("INSERT INTO tt SELECT id + 3 FROM k");
        ok("DELETE FROM tt WHERE id <= 5");
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM lg").toInt(), c.logRows) << c.body;
        EXPECT_EQ(scalar("SELECT SUM(n) FROM lg").toInt(), c.logSum) << c.body;
        ok("DROP TRIGGER tr_tt");
    }
}

TEST_F(ProceduralTest, DefaultConstraintDroppedThroughItsCatalogueName)
{
    // The default is named explicitly, so the catalogue lookup below has a known name to find.
    ok("CREATE TABLE art (id int, precio money CONSTRAINT DF_art_precio DEFAULT 0)");
    // Finds the constraint's name by joining sys.default_constraints to the column through
    // default_object_id. It then drops the constraint with dynamic SQL, since ALTER TABLE cannot
    // take the name from a variable.
    ok("DECLARE @n sysname\n"
       "SELECT @n = d.name FROM sys.default_constraints d JOIN sys.columns c ON c.default_object_id = "
       "d.object_id\n"
       "WHERE d.parent_object_id = OBJECT_ID('art') AND c.name = 'precio'\n"
       "IF @n IS NOT NULL EXEC('ALTER TABLE art DROP CONSTRAINT ' + @n)");
    // No default constraint remains on art.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sys.default_constraints WHERE parent_object_id = OBJECT_ID('art')")
                  .toInt(),
              0);
    // Dropping the column last checks that nothing left of the constraint still ties it to the
    // table.
    ok("ALTER TABLE art DROP COLUMN precio");
}

// PRINT and RAISERROR of severity 10 or less reach the caller as the server's informational messages.
TEST_F(ProceduralTest, MessagesReachTheCallerInOrder)
{
    struct Case {
        const char* tsql;
        std::vector<std::pair<int, const char*>> messages;
        int error = 0;
    };
    // Each message is a (native, text) pair. PRINT reports 0, and RAISERROR reports 50000 at
    // severity 10 and at 0 WITH NOWAIT alike; PRINT @i turns the integer into text. After 1 / 0
    // the batch stops, so 'despues' never arrives. A RAISERROR of severity 16 is an error and
    // sends no message.
    const Case cases[] = {
        {"PRINT 'solo'", {{0, "solo"}}},
        {"PRINT N'uno' DECLARE @n int = 2 PRINT 'dos ' + CAST(@n AS varchar(5)) RAISERROR('tres %d', 10, 1, "
         "3) "
         "RAISERROR('cuatro', 0, 1) WITH NOWAIT SELECT 1",
         {{0, "uno"}, {0, "dos 2"}, {50000, "tres 3"}, {50000, "cuatro"}}},
        {"PRINT 'antes' SELECT 1 / 0 PRINT 'despues'", {{0, "antes"}}, 8134},
        {"DECLARE @i int = 0 WHILE @i < 2 BEGIN SET @i += 1 PRINT @i END", {{0, "1"}, {0, "2"}}},
        {"RAISERROR('grave', 16, 1)", {}, 50000},
    };
    for (const Case& c : cases) {
        const auto r = tsql_->execute(QString::fromUtf8(c.tsql));
        // ok must be true exactly when the case expects no error.
        EXPECT_EQ(r.ok, c.error == 0) << c.tsql;
        if (c.error) {
            EXPECT_EQ(r.error.native, c.error) << c.tsql;
        }
        // ASSERT ends the test on a count mismatch, before the indexed loop could read past the
        // end of messages.
        ASSERT_EQ(r.messages.size(), c.messages.size()) << c.tsql;
        for (size_t k = 0; k < c.messages.size(); ++k) {
            EXPECT_EQ(r.messages[k].native, c.messages[k].first) << c.tsql;
            EXPECT_EQ(r.messages[k].description.toStdString(), c.messages[k].second) << c.tsql;
            // Every informational message carries SQLSTATE 01000, whatever its native number.
            EXPECT_EQ(r.messages[k].sqlState.toStdString(), "01000") << c.tsql;
        }
    }
}

// Under XACT_ABORT an error caught in CATCH leaves the transaction uncommittable: reads and ROLLBACK only.
TEST_F(ProceduralTest, DoomedTransactionOnlyRollsBack)
{
    // XACT_ABORT is a session setting, so it stays on for every batch until the OFF near the end.
    ok("SET XACT_ABORT ON");
    // Inside CATCH, with the transaction doomed, the batch may still write a table variable and
    // read k before its ROLLBACK.
    const auto read = tsql_->execute(
        "DECLARE @t TABLE (a int) BEGIN TRAN INSERT INTO k VALUES (7, 'siete', 0) BEGIN TRY SELECT 1 / 0 END "
        "TRY "
        "BEGIN CATCH DECLARE @s int = XACT_STATE() INSERT INTO @t VALUES (@s) SELECT COUNT(*) FROM k "
        "ROLLBACK SELECT @s * 100 + XACT_STATE() * 10 + @@TRANCOUNT END CATCH");
    ASSERT_TRUE(read.ok) << read.error.description.toStdString();
    ASSERT_TRUE(read.rows && read.rows->next());
    // @s is -1, XACT_STATE of the doomed transaction. After the ROLLBACK, XACT_STATE and
    // @@TRANCOUNT are both 0, so -1 * 100 + 0 + 0 = -100.
    EXPECT_EQ(read.rows->value(0).toInt(), -100);
    struct Case {
        const char* tsql;
        int error; // the first; the transaction is rolled back by the end of the batch
    };
    // The first two write inside CATCH, with an UPDATE and a COMMIT, and expect 3930. The third
    // only reads, reaches the end of the batch with the doomed transaction open, and expects 3998.
    // The fourth rolls back in CATCH, after which new writes run without error.
    const Case cases[] = {
        {"BEGIN TRAN INSERT INTO k VALUES (7, 'siete', 0) BEGIN TRY SELECT CAST('x' AS int) END TRY BEGIN "
         "CATCH "
         "UPDATE k SET v = 'no' END CATCH",
         3930},
        {"BEGIN TRAN BEGIN TRY INSERT INTO k VALUES (1, 'x', 0) END TRY BEGIN CATCH COMMIT END CATCH", 3930},
        {"BEGIN TRAN INSERT INTO k VALUES (7, 'siete', 0) BEGIN TRY SELECT 1 / 0 END TRY BEGIN CATCH SELECT "
         "1 END "
         "CATCH",
         3998},
        {"BEGIN TRAN BEGIN TRY SELECT 1 / 0 END TRY BEGIN CATCH ROLLBACK END CATCH INSERT INTO k VALUES (9, "
         "'n', "
         "0) DELETE FROM k WHERE id = 9",
         0},
    };
    for (const Case& c : cases) {
        const auto r = tsql_->execute(QString::fromUtf8(c.tsql));
        // Only the first error is compared; 0 stands for a batch with none.
        EXPECT_EQ(r.errors.empty() ? 0 : r.errors.front().native, c.error) << c.tsql;
        // Whatever the error, no transaction outlives the batch.
        EXPECT_EQ(scalar("SELECT @@TRANCOUNT").toInt(), 0) << c.tsql;
    }
    // Each inserted id 7 was taken back and the UPDATE to 'no' never took effect, so k keeps the
    // fixture's three rows.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM k").toInt(), 3);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM k WHERE v = 'no'").toInt(), 0);
    // without XACT_ABORT the transaction stays committable
    ok("SET XACT_ABORT OFF");
    // Without XACT_ABORT the same 1 / 0 leaves XACT_STATE at 1, a transaction that can still
    // commit.
    EXPECT_EQ(
        scalar("BEGIN TRAN BEGIN TRY SELECT 1 / 0 END TRY BEGIN CATCH SELECT XACT_STATE() END CATCH").toInt(),
        1);
    // The BEGIN TRAN above is still open, so this COMMIT closes it.
    ok("COMMIT");
}

TEST_F(ProceduralTest, DeclareBesideSettingsLetsTheSettingApply)
{
    // A setting, a DECLARE and a CREATE TABLE share one batch; the INSERT below runs in a later
    // batch.
    ok("SET DATEFORMAT mdy\nDECLARE @x int = 1\nCREATE TABLE dd (d datetime)");
    ok("INSERT INTO dd VALUES ('02/03/2024')");
    // '02/03/2024' reads as month 2 only under mdy, so the setting from the first batch is still
    // in force.
    EXPECT_EQ(scalar("SELECT MONTH(d) FROM dd").toInt(), 2);
}

TEST_F(ProceduralTest, LoopStatementsAreTranslatedOnce)
{
    ok("CREATE TABLE many (i int)");
    // The loop body runs 200 times inside one transaction, committed at the end of the same batch.
    ok("BEGIN TRAN DECLARE @i int = 0 WHILE @i < 200 BEGIN INSERT INTO many VALUES (@i) SET @i = @i + 1 END "
       "COMMIT");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM many").toInt(), 200);
    // Values 0 to 199 sum to 199 * 200 / 2 = 19900, so each value was inserted exactly once.
    EXPECT_EQ(scalar("SELECT SUM(i) FROM many").toInt(), 19900);
}

} // namespace
