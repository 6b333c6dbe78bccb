// Runs the fuzz target on mutations of the corpus's statements for a bounded number of iterations; files
// given on the command line are replayed instead.
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzInputs.h"
#include "support/FuzzDriver.h"

#include <QCoreApplication>
#include <cstdint>
#include <cstdio>

namespace {

void runText(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                           std::size_t(bytes.size()));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int status = 0;
    const std::optional<fuzzdriver::Run> run = fuzzdriver::parse(argc, argv, 2000, &status);
    if (!run)
        return status;
    const long iterations = run->iterations;
    const unsigned seed = run->seed;

    std::vector<QString> seeds;
    for (const corpus::Entry& e : corpus::readCorpus(QStringLiteral(ACT_FIXTURES_DIR "/tsql/corpus.sql")))
        seeds.push_back(e.text);
    seeds.push_back(QStringLiteral("SELECT AVG(LEN(AVG(LEN()))))"));
    // Amounts through the aggregates and operators, whose state holds 128-bit integers: run as written
    // first, so that the sanitizers see every one of them at least once.
    const char* const amounts[] = {
        "SELECT SUM(x) FROM (SELECT 1.5 AS x UNION ALL SELECT 2) t",
        "SELECT AVG(x), SUM(x) OVER (ORDER BY x) FROM (SELECT 0.1 AS x UNION ALL SELECT 0.25) t",
        "SELECT CAST(CAST(10 AS money) / 3 AS varchar(30)), ROUND(748.58, -3), 100.00 / 7",
        "SELECT CAST(0.0001 AS money) * CAST(0.0001 AS money), 1.0 / 3, CEILING(CAST(2.5 AS money))",
        "SELECT STUFF('abcdef', 2, 3, 'x'), PATINDEX('%[0-9]%', 'ab1'), STR(1.5, 10, 100000000)",
        "SELECT REPLICATE('ab', 1000000000), SPACE(2000000000), EOMONTH('20240115', 1)",
        // operations carrying type texts, well formed and not
        "SELECT 1 -> '/?(c1:T1:a/i1.0)' ->> 3, 2 -> '+?(((' ->> 1, 5 -> '*?c99999:x' ->> 2, 4 -> '-?c2:ab' "
        "->> 1",
        "SELECT CONVERT(varchar(30), 1.5, 0, 'S(A(C(m19.4)))'), CONVERT(varchar(30), 2, 0, 'c4:ab')",
        // runs of a long chain whose steps read their types as they run, well formed and not
        "SELECT 1 -> tsql_operands('*', tsql_operands('6:=i10.03:+<?9:int*<d5.2', NULL, 2, 1.5), "
        "tsql_operands('13:-<(i1.0+d3.1)', 3), tsql_operands('9:/<c1:T1:a', 0))",
        "SELECT 2 -> tsql_operands('*', 0x0102), 3 -> tsql_operands('2:=(4:/<c1', NULL, 0), "
        "4 -> tsql_operands('2:=(', NULL)",
        // 38 digits rounded, scaled and operated on at their limits
        "SELECT CAST('0.99999999999999999999999999999999999999' AS decimal(38,0)), "
        "CAST('-99999999999999999999999999999999999999' AS decimal(38,0)), "
        "ROUND(CAST('0.5' AS decimal(38,37)), 0), 1 -> '*37' ->> 1e37, 1e37 -> '%38' ->> 3, "
        "7 -> '/38' ->> 0.0000000000000000000000000000000000003, 7.5 % 2, CAST(1e38 AS decimal(38,0))",
        "SELECT 99999999999999999999999999999999999999 * 10, 1 -> '$' ->> 9e18, 1 -> 'f' ->> 0, "
        "CAST(1e-30 AS varchar(60)), 1 -> '+?(d38.38|(m19.4%i10.0))' ->> 2, 3 -> '%?(f15.0|d5.2)' ->> 2",
        // aggregates typed by a type text, well formed and not; texts beside numbers in a choice
        "SELECT tsql_sumtyped(x, 'i10.0'), tsql_avgtyped(x, 'A(d38.2)'), tsql_sumtyped(x, '((('), "
        "tsql_avgtyped(x, 'c99999:x') FROM (SELECT 2147483647 AS x UNION ALL SELECT 1.5) t",
        "SELECT CASE WHEN 1 = 1 THEN 'x' ELSE 1 END, COALESCE(NULL, ' 7 ', 2.5), IIF(1 = 0, 'y', 2)",
        // values no double holds, carried as wide values through operators, functions and aggregates
        "SELECT CAST('-99999999999999999999999999999999999999' AS decimal(38,0)) -> '-' ->> 1, "
        "-CAST('0.99999999999999999999999999999999999999' AS decimal(38,38)) -> '*' ->> 1e37, "
        "CEILING(CAST('99999999999999999999999999999999999.99' AS decimal(37,2))), "
        "POWER(CAST('9999999999999.99999' AS decimal(18,5)), 3), ROUND(CAST('922337203685477.5807' AS "
        "money), "
        "-38), CAST(CAST('12345678901234567890.5' AS decimal(21,1)) AS bigint), X'1E23392E39' -> '/' ->> 7",
        "SELECT SUM(x), AVG(x), tsql_sumtyped(x, 'm19.4'), SUM(x) OVER (ORDER BY x) FROM (SELECT "
        "CAST('99999999999999999999999999999999999999' AS decimal(38,0)) AS x UNION ALL SELECT "
        "CAST('-0.00000000000000000000000000000000000001' AS decimal(38,38))) t",
        // sort keys of amounts past a double and back, keys well formed and not
        "SELECT tsql_sorted_value(MIN(tsql_sort_key(x))), tsql_sorted_value(MAX(tsql_sort_key(x))) FROM "
        "(SELECT -922337203685477.5807 AS x UNION ALL SELECT 1e300 UNION ALL SELECT -2.5e-300 UNION ALL "
        "SELECT 0 UNION ALL SELECT '12345678901234567890.5' UNION ALL SELECT 0x0102) t",
        "SELECT tsql_sorted_value(0x017FFFC6C5C4C3C2C1C0FF01), "
        "tsql_sorted_value(0x03FFFF31323334353637380A), "
        "tsql_sorted_value(0x030000313233343536373801), tsql_sorted_value(0x0202020202020202020202), "
        "tsql_exact_compare(1, 'x'), tsql_exact_between(1.5, 1, NULL)",
    };
    for (const char* text : amounts) {
        seeds.push_back(QString::fromUtf8(text));
        runText(seeds.back());
    }
    {
        // Every function the layer registers, called as a script can no longer call it: none may read past
        // its arguments or take a value of a kind it does not expect for another.
        dialect::fuzz::Target target(QStringLiteral(ACT_FIXTURES_DIR "/tsql/corpus.sql"));
        QStringList broken;
        const int calls = target.callEveryFunction(&broken);
        if (!broken.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(broken.join(QLatin1Char('\n'))));
            return 1;
        }
        std::printf("%d calls of the layer's functions\n", calls);
        for (const char* text : amounts)
            target.runOnEngine(QString::fromUtf8(text));
    }
    {
        // Runs of AND and OR and a CASE as long as generated scripts write them, once each as written: no stage
        // goes into them by a level a term.
        QString ands = QStringLiteral("SELECT COUNT(*) FROM sysobjects WHERE id <> 0");
        QString ors = QStringLiteral("IF 1=0");
        QString cases = QStringLiteral("DECLARE @x int = 7 SELECT CASE");
        for (int i = 0; i < 10000; ++i) {
            ands += QStringLiteral(" AND id<>%1").arg(i + 1);
            ors += QStringLiteral(" OR @@ROWCOUNT=%1").arg(i);
            cases += QStringLiteral(" WHEN @x=%1 THEN '%1'").arg(i);
        }
        for (const QString& text : {ands, ors + QStringLiteral(" PRINT 1"), cases + QStringLiteral(" END")})
            runText(text);
    }
    {
        // A catalogue result read across schema changes on its connection: the sanitizers see the reads.
        dialect::fuzz::Target target(QStringLiteral(ACT_FIXTURES_DIR "/tsql/corpus.sql"));
        target.interleaved(QStringLiteral("CREATE TABLE ck (a int NULL, CONSTRAINT CK_1 CHECK (a > 1), "
                                          "CONSTRAINT CK_2 CHECK (a > 2), CONSTRAINT CK_3 CHECK (a > 3))"),
                           {});
        const QString seen =
            target.interleaved(QStringLiteral("SELECT name FROM sysobjects WHERE xtype = 'C'"),
                               {QStringLiteral("ALTER TABLE ck ADD CONSTRAINT CK_9 CHECK (a < 100)"),
                                QStringLiteral("ALTER TABLE ck DROP CONSTRAINT CK_2")});
        if (seen != QLatin1String("CK_1,CK_2,CK_3")) {
            std::fprintf(stderr, "catalogue rows read across a schema change: %s\n", qPrintable(seen));
            return 1;
        }
    }
    std::mt19937 rng(seed);
    for (long i = 0; i < iterations; ++i) {
        const QString& base = seeds[rng() % unsigned(seeds.size())];
        runText(dialect::fuzz::mutate(base, seeds, rng));
    }
    std::printf("%ld inputs, seed %u: no fault\n", iterations, seed);
    return 0;
}
