/*
 * Table-driven tests for oracleDialect, which rewrites SQL Server statements into Oracle syntax,
 * and for findTopOutsideLiterals. Each case pairs an input with its expected output. Cases whose
 * output equals the input record text that must be left alone.
 */
#include "dbaccess/OracleDialect.h"

#include <gtest/gtest.h>

using namespace dbaccess;

namespace {

// One input and its expected output, both read as Latin-1.
struct OracleCase {
    const char* in;
    const char* out;
};

TEST(OracleDialect, TranslatesThePartsExamples)
{
    // A bare LEN becomes LENGTH, but LEN nested in MAX does not. [name] becomes "name". dd/mm/yyyy
    // literals are wrapped in TO_DATE, and yyyy-mm-dd literals are reordered first. CONVERT with
    // 103 becomes TO_CHAR only without a length. = '' turns into IS NULL in WHERE but not in SET.
    // TOP n turns into a ROWNUM clause added with WHERE or AND. The double spaces are part of the
    // expected output.
    const OracleCase cases[] = {
        {"len", "LENGTH"},
        {"ISNULL(", "ISNULL("},
        {"SELECT LEN(NOMBRE) FROM T", "SELECT LENGTH(NOMBRE) FROM T"},
        {"SELECT MAX(LEN(NOMBRE)) FROM T", "SELECT MAX(LEN(NOMBRE)) FROM T"},
        {"SELECT [NUMERO ASIENTO] FROM MV_ASIENTOS", "SELECT \"NUMERO ASIENTO\" FROM MV_ASIENTOS"},
        {"SELECT * FROM T WHERE FECHA >= '01/03/2024'",
         "SELECT * FROM T WHERE FECHA >= TO_DATE('01/03/2024','DD/MM/YYYY')"},
        {"SELECT * FROM T WHERE FECHA >= TO_DATE('01/03/2024','DD/MM/YYYY')",
         "SELECT * FROM T WHERE FECHA >= TO_DATE('01/03/2024','DD/MM/YYYY')"},
        {"SELECT * FROM T WHERE A = '2024-03-31' OR B = '2024-03-31'",
         "SELECT * FROM T WHERE A = TO_DATE('31/03/2024','DD/MM/YYYY') OR B = "
         "TO_DATE('31/03/2024','DD/MM/YYYY')"},
        {"SELECT CONVERT(NVARCHAR, FECHA, 103) FROM T", "SELECT TO_CHAR( FECHA, 'DD/MM/YYYY') FROM T"},
        {"SELECT CONVERT(NVARCHAR(10), FECHA, 103) FROM T",
         "SELECT CONVERT(NVARCHAR(10), FECHA, 103) FROM T"},
        {"UPDATE T SET A = '' WHERE B = ''", "UPDATE T SET A = '' WHERE B  IS NULL "},
        {"SELECT Charindex('a', X), SUBSTRING(X,1,2), ISNULL(Y,0), CONVERT(INT, Z) FROM T",
         "SELECT InStr('a', X), SUBSTR(X,1,2), NVL(Y,0), TO_NUMBER( Z) FROM T"},
        {"SELECT TOP 1 * FROM TA_EMPRESA", "SELECT  * FROM TA_EMPRESA  WHERE ROWNUM <= 1  "},
        {"SELECT TOP 3 A FROM T WHERE B = 1", "SELECT  A FROM T WHERE B = 1  AND ROWNUM <= 3  "},
        {"SELECT * FROM T WHERE A = 'ABC'", "SELECT * FROM T WHERE A = 'ABC'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(oracleDialect(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

TEST(OracleDialect, RowLimitIsAppliedAfterOrderingAndGrouping)
{
    // When ORDER BY, GROUP BY or OR follows, the statement is wrapped in a subquery, so ROWNUM
    // limits rows after ordering or grouping and cannot become part of an OR. A leading INSERT
    // INTO stays outside the wrap.
    const OracleCase cases[] = {
        {"SELECT TOP 5 CODIGO, NOMBRE FROM MA_CUENTAS WHERE ACTIVA = 1 ORDER BY NOMBRE",
         "SELECT * FROM (SELECT CODIGO, NOMBRE FROM MA_CUENTAS WHERE ACTIVA = 1 ORDER BY NOMBRE) WHERE "
         "ROWNUM <= 5"},
        {"SELECT TOP 2 A, COUNT(*) FROM T GROUP BY A ORDER BY 2",
         "SELECT * FROM (SELECT A, COUNT(*) FROM T GROUP BY A ORDER BY 2) WHERE ROWNUM <= 2"},
        {"INSERT INTO X SELECT TOP 1 A FROM T ORDER BY A",
         "INSERT INTO X SELECT * FROM (SELECT A FROM T ORDER BY A) WHERE ROWNUM <= 1"},
        {"SELECT TOP 1 A FROM T WHERE B = 1 OR C = 2",
         "SELECT * FROM (SELECT A FROM T WHERE B = 1 OR C = 2) WHERE ROWNUM <= 1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(oracleDialect(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

TEST(OracleDialect, TopInsideLiteralsOrWordsIsNoRowLimit)
{
    const QString literal = QStringLiteral("SELECT * FROM ART WHERE NOMBRE = 'LAPTOP DELL' AND X = 1");
    EXPECT_EQ(oracleDialect(literal), literal);
    const QString word = QStringLiteral("SELECT DESKTOP FROM T WHERE A = 1");
    EXPECT_EQ(oracleDialect(word), word);
    // The 'top 1' inside the quotes is skipped. In "SELECT 'top 1' , TOP 2 A" the T of the real
    // TOP is at zero-based index 17.
    EXPECT_EQ(findTopOutsideLiterals(QStringLiteral("SELECT 'top 1' , TOP 2 A")), 17);
}

TEST(OracleDialect, OddQuotesLeaveTheTextUnchanged)
{
    // With an unbalanced quote, nothing is translated, not even the brackets or TOP.
    const QString broken = QStringLiteral("SELECT TOP 1 [A] FROM T WHERE B = 'x");
    EXPECT_EQ(oracleDialect(broken), broken);
}

} // namespace
