// Cost of the secret masker on texts built to make a careless one slow: each text is made of n pieces, and
// the masker must take time in proportion to n (the fitted complexity reports it; run with
// --benchmark_filter=Secrets). Log lines go through it: a text that grows by four must cost about four times.
#include "platform/Secrets.h"

#include <QString>

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A password handed down a chain of variables, each given the one before.
QString variableChain(int n)
{
    QString text = QStringLiteral("DECLARE @v0 varchar(20) = 'x0'\r\n");
    for (int i = 1; i <= n; ++i)
        text += QStringLiteral("DECLARE @v%1 varchar(20) = @v%2\r\n").arg(i).arg(i - 1);
    return text + QStringLiteral("EXEC sp_addlogin 'u', @v%1").arg(n);
}

// Comments between keys that take a value.
QString commentsAndKeys(int n)
{
    QString text;
    for (int i = 0; i < n; ++i)
        text += i % 2 ? QStringLiteral("/* c */ pwd=x; ") : QStringLiteral("/* d */ ");
    return text;
}

// Lines each with a key in their comment.
QString keysInLineComments(int n)
{
    return QStringLiteral("SELECT 1 -- Password=x\n").repeated(n);
}

// Comments inside comments, each with a key without a value.
QString nestedComments(int n)
{
    return QStringLiteral("/* a /* Password= */ */ /* Password= */ SELECT 'x'\r\n").repeated(n);
}

template <QString (*Make)(int)> void BM_Secrets(benchmark::State& state)
{
    const QString text = Make(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::maskSecrets(text));
    state.SetComplexityN(state.range(0));
}

BENCHMARK_TEMPLATE(BM_Secrets, variableChain)->RangeMultiplier(4)->Range(256, 4096)->Complexity();
BENCHMARK_TEMPLATE(BM_Secrets, commentsAndKeys)->RangeMultiplier(4)->Range(1024, 65536)->Complexity();
BENCHMARK_TEMPLATE(BM_Secrets, keysInLineComments)->RangeMultiplier(4)->Range(2048, 131072)->Complexity();
BENCHMARK_TEMPLATE(BM_Secrets, nestedComments)->RangeMultiplier(4)->Range(1024, 65536)->Complexity();

// 0.5, 1, 2 and 4 MB, once each: the ratio between neighbours shows how the time grows.
void atLargeSizes(benchmark::internal::Benchmark* b)
{
    for (int size = 1 << 19; size <= 1 << 22; size *= 2)
        b->Arg(size);
    b->Unit(benchmark::kMillisecond)->Iterations(1)->Complexity();
}

// An error of a long batch of distinct secrets: the error's text is searched for what the batch hid.
void BM_SecretsOfALongBatch(benchmark::State& state)
{
    QString statement;
    for (int i = 0; statement.size() < state.range(0); ++i)
        statement += QStringLiteral("EXEC sp_addlogin 'u%1', 'p%1'\r\n").arg(i);
    const QString description = QStringLiteral("Incorrect syntax near 'x'. ") +
                                QStringLiteral("The login already exists. ").repeated(80);
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::maskSecretsOf(description, statement));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SecretsOfALongBatch)->Apply(atLargeSizes);

// Adversarial texts of a given size in characters: a head, a piece repeated to the size, then a tail. Each is
// run at 0.5, 1, 2 and 4 MB, so a time that grows faster than the size shows as a ratio above two between
// neighbours.
struct Adversarial {
    const char* name;
    const char* head;
    const char* piece;
    const char* tail;
};

const Adversarial kAdversarial[] = {
    {"commentBeforeKey", "", "/*c*/ pwd=x ", ""},
    {"commentBeforeKeyTight", "", "/*c*/pwd=x", ""},
    {"commentBeforeKeyLines", "", "/*c*/ pwd=x\r\n", ""},
    {"longCommentRun", "pwd=x ", "/* Password */ ", ""},
    {"unclosedQuote", "EXEC sp_addlogin 'u', '", "pwd=x ", ""},
    {"unclosedQuoteMessage", "Unclosed quotation mark after the character string '", "x' ", ""},
    {"manyKeys", "", "Password=x;pwd=y;Server=s;", ""},
    {"quoteRuns", "", "'' ''' pwd='x'' ", ""},
    {"lineComments", "", "-- pwd=x\n", ""},
    {"unclosedNestedComments", "", "/* pwd=x ", ""},
    {"equalsWithoutValues", "", "pwd= Password = ", ""},
    {"longIdentifier", "SET Password", "a", " = 'x'"},
    {"manyStatements", "", "UPDATE T SET Password = 'x' WHERE CLAVE = 'SMTPPASSWORD';\r\n", ""},
    {"manyParameters", "", "@Password=x @a=b ", ""},
    {"unclosedQuoteMessages", "", "Unclosed quotation mark after the character string 'x'. ", ""},
    {"conversionMessages", "",
     "Conversion failed when converting the varchar value 'SET Password = 'x'' to data type int.\r\n", ""},
    {"optionRuns", "EXEC xp_cmdshell 'sqlcmd ", "-u-", "'"},
    {"addressDots", "pwd ftp:// ", "a.", "://"},
    {"longWordInAComment", "pwd=x /* ", "a", " */"},
    {"openTypeParentheses", "DECLARE @p int = 1", ", @v varchar( 1 ", "\r\nEXEC sp_addlogin 'u', @p"},
};

QString adversarialText(const Adversarial& shape, int size)
{
    QString text = QString::fromUtf8(shape.head);
    const QString piece = QString::fromUtf8(shape.piece);
    text.reserve(size + piece.size());
    while (text.size() < size)
        text += piece;
    return text + QString::fromUtf8(shape.tail);
}

void BM_Adversarial(benchmark::State& state, const Adversarial& shape)
{
    const QString text = adversarialText(shape, int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::maskSecrets(text));
    state.SetComplexityN(state.range(0));
}

const bool adversarialRegistered = [] {
    for (const Adversarial& shape : kAdversarial)
        benchmark::RegisterBenchmark((std::string("BM_Secrets<") + shape.name + ">").c_str(), BM_Adversarial,
                                     shape)
            ->Apply(atLargeSizes);
    return true;
}();

} // namespace

BENCHMARK_MAIN();
