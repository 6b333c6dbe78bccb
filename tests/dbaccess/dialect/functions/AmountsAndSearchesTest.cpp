#include "Fixture.h"

// Signs after a binary operator, LIKE under the collation, and decimal and money amounts, answered as
// SQL Server answers them.
class ServerForms : public DialectTest {
protected:
    void SetUp() override
    {
        DialectTest::SetUp();
        ok("CREATE TABLE tab0 (col0 int, col1 int, col2 int)");
        ok("INSERT INTO tab0 VALUES (83, 0, 38)");
        ok("INSERT INTO tab0 VALUES (26, 1, NULL)");
        ok("INSERT INTO tab0 VALUES (43, 81, 24)");
    }
};

// The forms of the public SQL logic suite: a sign after a binary + or - on a comparison's right side.
TEST_F(ServerForms, SignsAfterABinaryOperatorInComparisons)
{
    struct Case {
        const char* tsql;
        const char* rows;
    };
    for (const Case& c : {
             Case{"SELECT col0 FROM tab0 WHERE col0 > col1 + -1 ORDER BY col0", "26,83"},
             Case{"SELECT col0 FROM tab0 WHERE col1 = col1 + +0 ORDER BY col0", "26,43,83"},
             Case{"SELECT col0 FROM tab0 WHERE col0 = col2 + +45", "83"},
             Case{"SELECT col0 FROM tab0 WHERE col0 > ISNULL(col2, 0) + -1 ORDER BY col0", "26,43,83"},
             Case{"SELECT col0 FROM tab0 WHERE col0 < col1 - - 1 ORDER BY col0", "43"},
             Case{"SELECT col0 FROM tab0 WHERE - col1 + - 1 < col0 + - - 3 ORDER BY col0", "26,43,83"},
             Case{"SELECT col0 FROM tab0 WHERE NOT + col0 * - col1 > - 9 ORDER BY col0", "26,43"},
             Case{"SELECT ALL + 73 + + col0 FROM tab0 WHERE col2 + - 38 = 0", "156"},
             Case{"SELECT CASE WHEN col0 > col1 + -1 THEN 'y' ELSE 'n' END FROM tab0 ORDER BY col0", "y,n,y"},
             Case{"SELECT COUNT(*) FROM tab0 WHERE col1 + - col0 >= - 82 + - 1", "3"},
             Case{"SELECT col0 FROM tab0 WHERE col2 + -24 IN (0, 14) ORDER BY col0", "43,83"},
             Case{"SELECT col0 FROM tab0 WHERE col0 > col1 + CASE WHEN col2 IS NULL THEN 0 ELSE 1 END "
                  "ORDER BY col0",
                  "26,83"},
             Case{"SELECT col0 FROM tab0 WHERE col0 > col1 + - CASE WHEN col2 IS NULL THEN 0 ELSE 1 END "
                  "ORDER BY col0",
                  "26,83"},
             Case{"SELECT col0 FROM tab0 WHERE col0 BETWEEN col1 + -1 AND col2 + +50 ORDER BY col0", "83"},
         })
        EXPECT_EQ(column(QString::fromUtf8(c.tsql)).toStdString(), c.rows) << c.tsql;
    ok("UPDATE tab0 SET col1 = col1 WHERE col0 > col1 + -1");
    EXPECT_EQ(tsql_->execute(QStringLiteral("UPDATE tab0 SET col1 = col1 + 1 WHERE col0 > col2 + -30"))
                  .recordsAffected,
              2);
}

// LIKE as SQL_Latin1_General_CP1_CI_AS matches: every letter's case ignored, accents kept apart.
TEST_F(ServerForms, LikeFollowsTheCollation)
{
    struct Case {
        const char* tsql; // a condition
        int answer;       // 1 true, 0 false, -1 NULL
    };
    for (const Case& c : {
             Case{"N'ÁRBOL' LIKE N'árbol'", 1},
             Case{"N'ñu' LIKE N'Ñ%'", 1},
             Case{"N'MUÑOZ PÉREZ' LIKE N'muñoz%'", 1},
             Case{"N'MUNOZ' LIKE N'muñoz%'", 0},
             Case{"N'árbol' LIKE N'arbol'", 0},
             Case{"'abc' LIKE 'ABC'", 1},
             Case{"'b' LIKE '[a-c]'", 1},
             Case{"'B' LIKE '[a-c]'", 1},
             Case{"'d' LIKE '[a-c]'", 0},
             Case{"N'á' LIKE '[a-c]'", 1},
             Case{"'x' LIKE '[^x]'", 0},
             Case{"'X' LIKE '[^x]'", 0},
             Case{"'y' LIKE '[^x]'", 1},
             Case{"'a-b' LIKE 'a[-]b'", 1},
             Case{"'50%' LIKE '50[%]'", 1},
             Case{"'500' LIKE '50[%]'", 0},
             Case{"'10%' LIKE '10!%' ESCAPE '!'", 1},
             Case{"'100' LIKE '10!%' ESCAPE '!'", 0},
             Case{"'a_b' LIKE 'a\\_b' ESCAPE '\\'", 1},
             Case{"'axb' LIKE 'a\\_b' ESCAPE '\\'", 0},
             Case{"'abc' LIKE 'a_c'", 1},
             Case{"'abc   ' LIKE 'abc'", 1},
             Case{"'abc' LIKE 'abc '", 0},
             Case{"'abc ' LIKE 'abc '", 1},
             Case{"' abc' LIKE 'abc'", 0},
             Case{"'abcabd' LIKE '%ab_'", 1},
             Case{"'Tornillo' NOT LIKE 't%o'", 0},
             Case{"'[x' LIKE '[x'", 1},
             Case{"NULL LIKE 'a'", -1},
             Case{"10 LIKE '1%'", 1},
         }) {
        const QVariant v =
            scalar(QStringLiteral("SELECT CASE WHEN %1 THEN 1 WHEN NOT (%1) THEN 0 END").arg(QString::fromUtf8(c.tsql)));
        EXPECT_EQ(v.isNull() ? -1 : v.toInt(), c.answer) << c.tsql;
    }
    EXPECT_EQ(native("SELECT 1 WHERE 'a' LIKE 'a' ESCAPE 'xy'"), 506);
    ok("CREATE TABLE Clientes (Nombre nvarchar(40))");
    ok("INSERT INTO Clientes VALUES (N'MUÑOZ'), (N'Muñiz'), (N'Munoz'), (N'Ñandú')");
    EXPECT_EQ(column("SELECT Nombre FROM Clientes WHERE Nombre LIKE N'mu[ñ]%' ORDER BY Nombre").toStdString(),
              "Muñiz,MUÑOZ");
    EXPECT_EQ(column("SELECT COUNT(*) FROM Clientes WHERE Nombre LIKE N'%Ú'").toStdString(), "1");
}

// Names that share their first letters sort by the collation whatever their case, accents and trailing
// blanks: the accent only orders names otherwise equal, and an index keeps the same order.
TEST_F(ServerForms, SharedBeginningsSortByTheCollation)
{
    ok("CREATE TABLE Apellidos (k int, n nvarchar(20))\n"
       "insert into Apellidos values (1,N'PeñaZ'),(2,N'Peñas'),(3,'Pena'),(4,N'PEÑA'),(5,'Penas'),(6,'pena  '),"
       "(7,'Pen'),(8,'PENA'),(9,N'Peña')");
    const char* order = "7,3,6,8,4,9,5,2,1";
    EXPECT_EQ(column("SELECT k FROM Apellidos ORDER BY n,k").toStdString(), order);
    EXPECT_EQ(column("SELECT COUNT(DISTINCT n) FROM Apellidos").toStdString(), "6");
    ok("CREATE INDEX IX_Apellidos ON Apellidos (n, k)");
    EXPECT_EQ(column("SELECT k FROM Apellidos WHERE n >= N'Pen' ORDER BY n,k").toStdString(), order);
    EXPECT_EQ(column("SELECT COUNT(*) FROM Apellidos WHERE n = N'peña' OR n=N'PENAS '").toStdString(), "3");
}

// A voucher's lines balance when their debits and credits do: decimal and money sums are exact at their
// scale, as the server's are.
class Vouchers : public ServerForms {
protected:
    void SetUp() override
    {
        ServerForms::SetUp();
        ok("CREATE TABLE MV_ASIENTOS (Asiento int, Renglon int, Cuenta nvarchar(20), Debe decimal(12,2), "
           "Haber decimal(12,2), Importe money)");
        // voucher 1: 0.10 + 0.20 against 0.30; voucher 2: ten lines of 0.07 against one of 0.70
        ok("INSERT INTO MV_ASIENTOS VALUES (1, 1, '1.1.01', 0.10, 0, 0.10)");
        ok("INSERT INTO MV_ASIENTOS VALUES (1, 2, '1.1.02', 0.20, 0, 0.20)");
        ok("INSERT INTO MV_ASIENTOS VALUES (1, 3, '2.1.01', 0, 0.30, -0.30)");
        for (int line = 1; line <= 10; ++line)
            ok(QStringLiteral("INSERT INTO MV_ASIENTOS VALUES (2, %1, '1.1.01', 0.07, 0, 0.07)").arg(line));
        ok("INSERT INTO MV_ASIENTOS VALUES (2, 11, '2.1.01', 0, 0.70, -0.70)");
    }
};

TEST_F(Vouchers, DebitsAndCreditsBalance)
{
    EXPECT_EQ(column("SELECT Asiento FROM MV_ASIENTOS GROUP BY Asiento HAVING SUM(Debe) = SUM(Haber) "
                     "ORDER BY Asiento")
                  .toStdString(),
              "1,2");
    EXPECT_EQ(column("SELECT Asiento FROM MV_ASIENTOS GROUP BY Asiento HAVING SUM(Debe) - SUM(Haber) = 0 "
                     "ORDER BY Asiento")
                  .toStdString(),
              "1,2");
    EXPECT_EQ(column("SELECT Asiento FROM MV_ASIENTOS GROUP BY Asiento HAVING SUM(Importe) = 0 ORDER BY Asiento")
                  .toStdString(),
              "1,2");
    EXPECT_EQ(column("SELECT CASE WHEN SUM(Importe) = 0.30 THEN 1 ELSE 0 END FROM MV_ASIENTOS "
                     "WHERE Asiento = 1 AND Importe > 0")
                  .toStdString(),
              "1");
    // by account, and the account's balance against the voucher's total
    EXPECT_EQ(column("SELECT SUM(Debe - Haber) FROM MV_ASIENTOS GROUP BY Cuenta ORDER BY Cuenta").toStdString(),
              "0.8,0.2,-1");
    EXPECT_EQ(column("SELECT COUNT(*) FROM MV_ASIENTOS a WHERE Cuenta = '2.1.01' AND Haber = "
                     "(SELECT SUM(Debe) FROM MV_ASIENTOS b WHERE b.Asiento = a.Asiento)")
                  .toStdString(),
              "2");
    EXPECT_EQ(column("SELECT SUM(Debe) OVER (ORDER BY Renglon) FROM MV_ASIENTOS WHERE Asiento = 1 "
                     "ORDER BY Renglon")
                  .toStdString(),
              "0.1,0.3,0.3");
    EXPECT_EQ(column("SELECT COUNT(*) FROM (SELECT SUM(Debe) OVER (ORDER BY Renglon ROWS 1 PRECEDING) AS s "
                     "FROM MV_ASIENTOS WHERE Asiento = 2) x WHERE s = 0.14")
                  .toStdString(),
              "9");
    EXPECT_EQ(column("SELECT AVG(Debe) FROM MV_ASIENTOS WHERE Asiento = 1").toStdString(), "0.1");
    EXPECT_EQ(column("SELECT SUM(Renglon) FROM MV_ASIENTOS WHERE Asiento = 2").toStdString(), "66");
    EXPECT_EQ(native("SELECT SUM(CAST(9223372036854775807 AS bigint)) FROM MV_ASIENTOS"), 8115);
}

// A value the column's precision cannot hold raises 8115 and writes nothing.
TEST_F(Vouchers, PrecisionIsEnforcedWithNothingWritten)
{
    ok("CREATE TABLE Importes (d10 decimal(10,2), d5 decimal(5,2), m money, sm smallmoney)");
    ok("INSERT INTO Importes VALUES (12345678.12, 999.99, 922337203685477, 214748)");
    for (const char* refused : {
             "INSERT INTO Importes (d10) VALUES (123456789.12)",
             "INSERT INTO Importes (d5) VALUES (123456789.13)",
             "INSERT INTO Importes (d5) VALUES (999.995)",
             "INSERT INTO Importes (d5) VALUES (-1000)",
             "INSERT INTO Importes (m) VALUES (1000000000000000)",
             "INSERT INTO Importes (sm) VALUES (214749)",
             "INSERT INTO Importes (d5) SELECT Debe * 10000 FROM MV_ASIENTOS",
             "UPDATE Importes SET d5 = d5 + 1",
             "UPDATE MV_ASIENTOS SET Debe = Debe * 100000000000",
             "SELECT CAST(123.456 AS decimal(4,2))",
         })
        EXPECT_EQ(native(QString::fromUtf8(refused)), 8115) << refused;
    EXPECT_EQ(column("SELECT COUNT(*) FROM Importes").toStdString(), "1");
    EXPECT_EQ(column("SELECT d5 FROM Importes").toStdString(), "999.99");
    EXPECT_EQ(column("SELECT SUM(Debe) FROM MV_ASIENTOS").toStdString(), "1");
    const auto r = tsql_->execute(QStringLiteral("INSERT INTO Importes (d5) VALUES (123.456)"));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(tsql_->execute(QStringLiteral("INSERT INTO Importes (d10) VALUES (123456789.12)"))
                  .error.description.toStdString(),
              "Arithmetic overflow error converting numeric to data type numeric.");
}

// What SQL Server answers for amounts written as literals, their text and their rounding.
TEST_F(ServerForms, DecimalsAndMoneyAsTheServerAnswers)
{
    struct Case {
        const char* tsql;
        const char* answer;
    };
    for (const Case& c : {
             Case{"SELECT CASE WHEN 0.10 + 0.20 = 0.30 THEN 1 ELSE 0 END", "1"},
             Case{"SELECT CASE WHEN 1.1 * 1.1 = 1.21 THEN 1 ELSE 0 END", "1"},
             Case{"SELECT CASE WHEN 0.3 - 0.1 = 0.2 THEN 1 ELSE 0 END", "1"},
             Case{"SELECT CAST(2.50 AS varchar)", "2.50"},
             Case{"SELECT CAST(1.0/3 AS varchar)", "0.333333"},
             Case{"SELECT CAST(ROUND(1.005, 2) AS varchar)", "1.010"},
             Case{"SELECT CONVERT(varchar(20), 0.5 * 3)", "1.5"},
             Case{"SELECT CONVERT(varchar(20), 0.50 * 3)", "1.50"},
             Case{"SELECT CONVERT(varchar(20), CAST(2.5 AS money))", "2.50"},
             Case{"SELECT CONVERT(varchar(20), CAST(7 AS decimal(10,3)))", "7.000"},
             Case{"SELECT 'Total: ' + CAST(12.30 + 0.05 AS varchar(10))", "Total: 12.35"},
             Case{"SELECT CAST(5 AS varchar)", "5"},
             Case{"SELECT ROUND(1234.567, -2)", "1200"},
             Case{"SELECT CAST(ROUND(1234.567, -2) AS varchar)", "1200.000"},
             Case{"SELECT ROUND(1234, -2)", "1200"},
             Case{"SELECT ROUND(1250, -2)", "1300"},
             Case{"SELECT ROUND(-2.5, 0)", "-3"},
             Case{"SELECT ROUND(2.675, 2)", "2.68"},
             Case{"SELECT ROUND(1.2399, 2, 1)", "1.23"},
             Case{"SELECT ROUND(-1.2399, 2, 1)", "-1.23"},
             Case{"SELECT ROUND(NULL, 2)", "NULL"},
         }) {
        EXPECT_EQ(column(QString::fromUtf8(c.tsql)).toStdString(), c.answer) << c.tsql;
    }
}

// A malformed RAISERROR, a missing quoted column and a LIMIT get the server's own errors.
TEST_F(ServerForms, ServerErrorsForFormsItRefuses)
{
    struct Case {
        const char* tsql;
        int native;
        const char* message;
    };
    for (const Case& c : {
             Case{"RAISERROR x", 102, "Incorrect syntax near 'x'."},
             Case{"RAISERROR ('Falta el cliente', 16, 1)", 50000, "Falta el cliente"},
             Case{"RAISERROR (50001, 16, 1)", 18054,
                  "Error 50001, severity 16, state 1 was raised, but no message with that error number was "
                  "found in sys.messages. If error is larger than 50000, make sure the user-defined message is "
                  "added using sp_addmessage."},
             Case{"CREATE INDEX IX_U ON tab0 (\"USUARIO\")", 207, "Invalid column name 'USUARIO'."},
             Case{"SELECT tab0.USUARIO FROM tab0", 207, "Invalid column name 'USUARIO'."},
             Case{"SELECT col0 FROM tab0 LIMIT 5", 102, "Incorrect syntax near '5'."},
             Case{"SELECT col0 FROM tab0 ORDER BY col0 LIMIT 1", 102, "Incorrect syntax near '1'."},
         }) {
        const auto r = tsql_->execute(QString::fromUtf8(c.tsql));
        ASSERT_FALSE(r.ok) << c.tsql;
        EXPECT_EQ(r.error.native, c.native) << c.tsql;
        EXPECT_EQ(r.error.description.toStdString(), c.message) << c.tsql;
    }
    ok("RAISERROR ('aviso', 10, 1)");
}
