// Long CASE expressions and long runs of AND and OR, as generated scripts write them, run through the T-SQL
// layer beside the lexing of the same texts; reports the ratio of their processor times. Under callgrind,
// --toggle-collect='*lexText*' and --toggle-collect='*runText*' count each side's instructions alone.
#include "BenchRatio.h"
#include "MemoryLayer.h"
#include "dbaccess/dialect/text/Lexer.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

enum Shape { SearchedCase, SimpleCase, AndRun, OrRun };

QString textOf(Shape shape)
{
    QString out;
    out.reserve(4 << 20);
    switch (shape) {
    case SearchedCase:
        out = QStringLiteral("DECLARE @x int = 99998\nSELECT CASE");
        for (int i = 0; i < 100000; ++i)
            out += QStringLiteral("\n WHEN @x=%1 THEN N'v%1'").arg(i);
        out += QStringLiteral(" ELSE 'ninguno' END AS r");
        break;
    case SimpleCase:
        out = QStringLiteral("select case [k]");
        for (int i = 0; i < 100000; ++i)
            out += QStringLiteral(" when %1 then 'v%1'").arg(i);
        out += QStringLiteral(" end from Filas");
        break;
    case AndRun:
    case OrRun:
        out = QStringLiteral("SELECT COUNT(*) FROM Filas WHERE ");
        for (int i = 0; i < 10000; ++i) {
            if (i)
                out += QLatin1String(shape == AndRun ? " AND " : "\nor ");
            out += QString::fromLatin1(shape == AndRun ? "k<>%1" : "[k]=%1").arg(100000 + i);
        }
        break;
    }
    return out;
}

__attribute__((noinline)) size_t lexText(const QString& text)
{
    return dialect::tokenize(text).tokens.size();
}

__attribute__((noinline)) bool runText(dialect::SqliteTsql& layer, const QString& text)
{
    auto r = layer.execute(text);
    return r.ok && r.rows && r.rows->next();
}

void BM_Lex(benchmark::State& state)
{
    const QString text = textOf(Shape(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(lexText(text));
}

void BM_Run(benchmark::State& state)
{
    const QString text = textOf(Shape(state.range(0)));
    auto layer = benchlayer::open(QStringLiteral("long"));
    layer->execute(QStringLiteral("CREATE TABLE Filas (k int)\nINSERT INTO Filas VALUES (99998)"));
    for (auto _ : state)
        if (!runText(*layer, text))
            state.SkipWithError("the statement failed");
    benchlayer::close(layer, QStringLiteral("long"));
}

} // namespace

// 0: a searched CASE of 100,000 branches; 1: a simple CASE of 100,000; 2 and 3: 10,000 AND and OR terms.
BENCHMARK(BM_Lex)->DenseRange(0, 3)->ArgName("shape")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Run)->DenseRange(0, 3)->ArgName("shape")->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    std::vector<benchratio::Ratio> ratios;
    for (const char* shape : {"0", "1", "2", "3"})
        ratios.push_back({std::string("shape ") + shape + ", run / lexing",
                          std::string("BM_Run/shape:") + shape, std::string("BM_Lex/shape:") + shape, true});
    benchratio::Reporter reporter(ratios);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
