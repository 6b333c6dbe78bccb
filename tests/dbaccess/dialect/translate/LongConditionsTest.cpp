// Long conditions and CASE expressions as generated scripts write them: runs of thousands of AND and OR terms
// and CASEs of a hundred thousand branches answer as the server answers them, wherever they stand (a query's
// clauses, an UPDATE, IF and WHILE, a procedure), and CASE stands in CASE to the server's ten levels.

#include "Fixture.h"

namespace {

// `count` terms, `term(i)` the i-th, joined by `sign`.
template <typename Term> QString joined(int count, const char* sign, Term term)
{
    QString out;
    out.reserve(qsizetype(count) * 16);
    for (int i = 0; i < count; ++i) {
        if (i)
            out += QLatin1String(sign);
        out += term(i);
    }
    return out;
}

// `name` is none of 100000 ... 100000+n-1, in the spellings scripts use
QString notAny(int n, const QString& name = QStringLiteral("k"))
{
    const bool plain = name.front().isLetter() && !name.contains(QLatin1Char('.'));
    const QString bracketed = plain ? QLatin1Char('[') + name + QLatin1Char(']') : name;
    return joined(n, " AND ", [&](int i) {
        return i % 3 == 0   ? QStringLiteral("%1<>%2").arg(bracketed).arg(100000 + i)
               : i % 3 == 1 ? QStringLiteral("%1 <> %2 /*c*/").arg(name).arg(100000 + i)
                            : QStringLiteral("\n%1!=%2").arg(name.toUpper()).arg(100000 + i);
    });
}

// `name` is one of first ... first+n-1
QString oneOf(int first, int n, const QString& name = QStringLiteral("k"))
{
    return joined(n, "\nor ", [&](int i) { return QStringLiteral("%1=%2").arg(name).arg(first + i); });
}

class LongConditions : public DialectTest {};

} // namespace

TEST_F(LongConditions, RunsOfThousandsOfTermsAnswerAsWritten)
{
    ok(QStringLiteral("CREATE TABLE dbo.Filas ([k] int, v varchar(10))\n"
                      "INSERT INTO Filas VALUES (5,'a'),(7,'b'),(9999,'c'),(NULL,'d')"));
    // k=2i AND v='a' OR ... : AND binds first, so only k=5 with 'a' matches at i... none; k=9999 needs odd
    const QString pairs = joined(5000, " OR ", [](int i) {
        return QStringLiteral("k=%1 AND v='%2'").arg(2 * i + 1).arg(2 * i + 1 == 9999 ? "c" : "x");
    });
    const BuiltBatch cases[] = {
        {QStringLiteral("SELECT COUNT(*) FROM Filas WHERE ") + notAny(10000), "3"},
        {QStringLiteral("select count(*) from Filas where ") + notAny(10000) + QStringLiteral(" AND k<>7"), "2"},
        {QStringLiteral("SELECT v FROM Filas WHERE ") + oneOf(9000, 1000) + QStringLiteral(" ORDER BY v"), "c"},
        {QStringLiteral("SELECT COUNT(*) FROM Filas WHERE ") + oneOf(0, 10000), "3"},
        {QStringLiteral("SELECT COUNT(*) FROM Filas WHERE ") + pairs, "1"},
        // BETWEEN's AND within the run; NOT binds to its term
        {QStringLiteral("SELECT COUNT(*) FROM Filas WHERE k BETWEEN 1 AND 9 AND ") + notAny(3000) +
             QStringLiteral(" AND NOT k=7 AND k between 0 and 100000"),
         "1"},
        // in a CASE's WHEN, in a select list with an alias after it, and in a join's ON before another join
        {QStringLiteral("SELECT SUM(CASE WHEN ") + oneOf(0, 10000) +
             QStringLiteral(" THEN 1 ELSE 0 END) AS [n] FROM Filas"),
         "3"},
        {QStringLiteral("SELECT COUNT(*) FROM Filas a INNER JOIN Filas b ON a.k=b.k AND ") + notAny(4000, QStringLiteral("a.k")) +
             QStringLiteral(" LEFT JOIN Filas c ON c.k=a.k WHERE c.v IS NOT NULL"),
         "3"},
        {QStringLiteral("SELECT COUNT(*) FROM Filas GROUP BY v HAVING ") + oneOf(9990, 100, QStringLiteral("MAX(k)")) +
             QStringLiteral(" OR MAX(k)=-1"),
         "1"},
        // a long statement alone in its batch that does not compile gives the server's error for it
        {QStringLiteral("SELECT COUNT(*) FROM Filas WHERE ") + notAny(10000) + QStringLiteral(" AND [nosuch]=1"),
         nullptr, 207},
        {QStringLiteral("select count(*) from Filas where ") + notAny(10000) + QStringLiteral(" and"), nullptr, 102},
        {QStringLiteral("SELECT COUNT(*) FROM NoHay WHERE ") + oneOf(0, 10000), nullptr, 208},
        // an UPDATE's SET and WHERE
        {QStringLiteral("UPDATE Filas SET v = CASE WHEN ") + notAny(5000) +
             QStringLiteral(" THEN 'z' END WHERE ") + oneOf(0, 8) + QStringLiteral("\nSELECT COUNT(*) FROM Filas WHERE v='z'"),
         "2"},
    };
    runBatches(cases);
}

TEST_F(LongConditions, RunsOfThousandsOfTermsInControlFlowAndProcedures)
{
    ok(QStringLiteral("CREATE TABLE Filas (k int)\nINSERT INTO Filas VALUES (5)"));
    ok(QStringLiteral("CREATE PROCEDURE dbo.pMuchos @k int AS\nIF ") + oneOf(0, 10000, QStringLiteral("@k")) +
       QStringLiteral(" SELECT 'si' ELSE SELECT 'no'"));
    const BuiltBatch cases[] = {
        {QStringLiteral("DECLARE @k int = 5\nIF ") + notAny(10000, QStringLiteral("@k")) +
             QStringLiteral("\n  SELECT 'si'\nELSE\n  SELECT 'no'"),
         "si"},
        {QStringLiteral("declare @n int = 0\nwhile @n<3 and ") + notAny(10000, QStringLiteral("@n")) +
             QStringLiteral(" set @n=@n+1\nselect @n"),
         "3"},
        {QStringLiteral("EXEC dbo.pMuchos 9999"), "si"},
        {QStringLiteral("EXEC dbo.pMuchos @k=10000"), "no"},
    };
    runBatches(cases);
}

// One expression holds at most the server's 65,535 names and constants (8632 beyond), counted after the
// text is read, so that a CASE of 100,000 branches is answered in about the time of its reading.
TEST_F(LongConditions, CaseOfAHundredThousandBranchesAnswersAtTheServersLimit)
{
    ok(QStringLiteral("CREATE TABLE Filas (k int)\nINSERT INTO Filas VALUES (99998)"));
    const auto searched = [](int n) {
        return QStringLiteral("DECLARE @x int = 99998\nSELECT CASE") +
               joined(n, "", [](int i) { return QStringLiteral("\n WHEN @x=%1 THEN N'v%1'").arg(i); }) +
               QStringLiteral(" ELSE 'ninguno' END AS r");
    };
    const auto simple = [](int first, int n) {
        return QStringLiteral("select case [k]") +
               joined(n, "", [&](int i) { return QStringLiteral(" when %1 then 'v%1'").arg(first + i); }) +
               QStringLiteral(" end from Filas");
    };
    const BuiltBatch cases[] = {
        {searched(100000), nullptr, 8632},
        {searched(20000), "ninguno"},
        {searched(1000), "ninguno"},
        {simple(0, 20000), "NULL"},
        {simple(70000, 30000), "v99998"},
        {simple(0, 99999), nullptr, 8632},
        {QStringLiteral("UPDATE Filas SET k = CASE k") +
             joined(20000, "", [](int i) { return QStringLiteral(" WHEN %1 THEN %2").arg(i + 90000).arg(-i); }) +
             QStringLiteral(" END\nSELECT k FROM Filas"),
         "-9998"},
        {QStringLiteral("UPDATE Filas SET k = CASE k") +
             joined(40000, "", [](int i) { return QStringLiteral(" WHEN %1 THEN %2").arg(i).arg(-i); }) +
             QStringLiteral(" END"),
         nullptr, 8632},
        {QStringLiteral("SELECT k FROM Filas"), "-9998"},
    };
    runBatches(cases);
}

// The same limit over runs of AND and OR, wherever they stand; each item of a select list, and a subquery,
// is an expression of its own.
TEST_F(LongConditions, RunsOfAndAndOrAnswerUpToTheServersLimit)
{
    ok(QStringLiteral("CREATE TABLE dbo.Filas ([k] int, v varchar(10))\nINSERT INTO Filas VALUES (5,'a'),(7,'b')"));
    const BuiltBatch cases[] = {
        {QStringLiteral("SELECT COUNT(*) FROM Filas WHERE ") + notAny(30000), "2"},
        {QStringLiteral("SELECT COUNT(*) FROM Filas WHERE ") + notAny(40000), nullptr, 8632},
        {QStringLiteral("select count(*) from Filas where k in (") +
             joined(70000, ",", [](int i) { return QString::number(i); }) + QStringLiteral(")"),
         nullptr, 8632},
        {QStringLiteral("DECLARE @k int=1\nIF ") + oneOf(0, 35000, QStringLiteral("@k")) +
             QStringLiteral(" SELECT 1"),
         nullptr, 8632},
        {QStringLiteral("SELECT CASE WHEN ") + notAny(20000) + QStringLiteral(" THEN 1 END, CASE WHEN ") +
             notAny(20000) + QStringLiteral(" THEN 2 END FROM Filas WHERE k=5"),
         "1"},
        {QStringLiteral("SELECT COUNT(*) FROM Filas WHERE ") + notAny(20000) +
             QStringLiteral(" AND k IN (SELECT k FROM Filas WHERE ") + notAny(20000) + QStringLiteral(")"),
         "2"},
    };
    runBatches(cases);
}

TEST_F(LongConditions, CaseStandsInCaseToTheServersTenLevels)
{
    const auto nested = [](int levels) {
        QString text = QStringLiteral("SELECT ");
        for (int i = 0; i < levels; ++i)
            text += QStringLiteral("CASE WHEN %1=%1 THEN ").arg(i);
        text += QStringLiteral("'hondo'");
        for (int i = 0; i < levels; ++i)
            text += QStringLiteral(" END");
        return text;
    };
    ok(QStringLiteral("CREATE TABLE Huella (n int)"));
    const BuiltBatch cases[] = {
        {nested(10), "hondo"},
        {nested(11), nullptr, 125},
        {QStringLiteral("INSERT INTO Huella VALUES (1)\n") + nested(40), nullptr, 125},
        // side by side is no deeper
        {QStringLiteral("SELECT ") + joined(200, "+", [](int) { return QStringLiteral("CASE WHEN 1=1 THEN 1 END"); }),
         "200"},
        {QStringLiteral("SELECT COUNT(*) FROM Huella"), "0"},
    };
    runBatches(cases);
    const auto r = tsql_->execute(nested(11));
    EXPECT_EQ(r.error.description, QStringLiteral("Case expressions may only be nested to level 10."));
}
