// Cost of the secret masker on texts built to make a careless one slow: each text is made of n pieces, and
// the masker must take time in proportion to n (the fitted complexity reports it; run with
// --benchmark_filter=Secrets). Log lines go through it: a text that grows by four must cost about four times.
#include "platform/Secrets.h"

#include <QString>

#include <benchmark/benchmark.h>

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

// Adversarial texts of a given size in characters: a piece repeated, or a head followed by a piece
// repeated. Each is run at 0.5, 1, 2 and 4 MB, so a time that grows faster than the size shows as a ratio
// above two between neighbours.
QString repeatedTo(int size, const QString& piece, const QString& head = {})
{
    QString text = head;
    text.reserve(size + piece.size());
    while (text.size() < size)
        text += piece;
    return text;
}

QString commentBeforeKey(int size)
{
    return repeatedTo(size, QStringLiteral("/*c*/ pwd=x "));
}

QString commentBeforeKeyTight(int size)
{
    return repeatedTo(size, QStringLiteral("/*c*/pwd=x"));
}

QString commentBeforeKeyLines(int size)
{
    return repeatedTo(size, QStringLiteral("/*c*/ pwd=x\r\n"));
}

QString longCommentRun(int size)
{
    return repeatedTo(size, QStringLiteral("/* Password */ "), QStringLiteral("pwd=x "));
}

QString unclosedQuote(int size)
{
    return repeatedTo(size, QStringLiteral("pwd=x "), QStringLiteral("EXEC sp_addlogin 'u', '"));
}

QString unclosedQuoteMessage(int size)
{
    return repeatedTo(size, QStringLiteral("x' "),
                      QStringLiteral("Unclosed quotation mark after the character string '"));
}

QString manyKeys(int size)
{
    return repeatedTo(size, QStringLiteral("Password=x;pwd=y;Server=s;"));
}

QString quoteRuns(int size)
{
    return repeatedTo(size, QStringLiteral("'' ''' pwd='x'' "));
}

QString lineComments(int size)
{
    return repeatedTo(size, QStringLiteral("-- pwd=x\n"));
}

QString unclosedNestedComments(int size)
{
    return repeatedTo(size, QStringLiteral("/* pwd=x "));
}

QString equalsWithoutValues(int size)
{
    return repeatedTo(size, QStringLiteral("pwd= Password = "));
}

QString longIdentifier(int size)
{
    return repeatedTo(size, QStringLiteral("a"), QStringLiteral("SET Password")) + QStringLiteral(" = 'x'");
}

QString manyStatements(int size)
{
    return repeatedTo(size, QStringLiteral("UPDATE T SET Password = 'x' WHERE CLAVE = 'SMTPPASSWORD';\r\n"));
}

QString manyParameters(int size)
{
    return repeatedTo(size, QStringLiteral("@Password=x @a=b "));
}

QString unclosedQuoteMessages(int size)
{
    return repeatedTo(size, QStringLiteral("Unclosed quotation mark after the character string 'x'. "));
}

QString conversionMessages(int size)
{
    return repeatedTo(size,
                      QStringLiteral("Conversion failed when converting the varchar value 'SET Password = "
                                     "'x'' to data type int.\r\n"));
}

QString optionRuns(int size)
{
    return repeatedTo(size, QStringLiteral("-u-"), QStringLiteral("EXEC xp_cmdshell 'sqlcmd ")) +
           QStringLiteral("'");
}

QString addressDots(int size)
{
    return repeatedTo(size, QStringLiteral("a."), QStringLiteral("pwd ftp:// ")) + QStringLiteral("://");
}

QString longWordInAComment(int size)
{
    return repeatedTo(size, QStringLiteral("a"), QStringLiteral("pwd=x /* ")) + QStringLiteral(" */");
}

QString openTypeParentheses(int size)
{
    return repeatedTo(size, QStringLiteral(", @v varchar( 1 "), QStringLiteral("DECLARE @p int = 1")) +
           QStringLiteral("\r\nEXEC sp_addlogin 'u', @p");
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
BENCHMARK(BM_SecretsOfALongBatch)
    ->Arg(1 << 19)
    ->Arg(1 << 20)
    ->Arg(1 << 21)
    ->Arg(1 << 22)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Complexity();

#define ACT_ADVERSARIAL(make)                                                                                \
    BENCHMARK_TEMPLATE(BM_Secrets, make)                                                                     \
        ->Arg(1 << 19)                                                                                       \
        ->Arg(1 << 20)                                                                                       \
        ->Arg(1 << 21)                                                                                       \
        ->Arg(1 << 22)                                                                                       \
        ->Unit(benchmark::kMillisecond)                                                                      \
        ->Iterations(1)                                                                                      \
        ->Complexity()
ACT_ADVERSARIAL(commentBeforeKey);
ACT_ADVERSARIAL(commentBeforeKeyTight);
ACT_ADVERSARIAL(commentBeforeKeyLines);
ACT_ADVERSARIAL(longCommentRun);
ACT_ADVERSARIAL(unclosedQuote);
ACT_ADVERSARIAL(unclosedQuoteMessage);
ACT_ADVERSARIAL(manyKeys);
ACT_ADVERSARIAL(quoteRuns);
ACT_ADVERSARIAL(lineComments);
ACT_ADVERSARIAL(unclosedNestedComments);
ACT_ADVERSARIAL(equalsWithoutValues);
ACT_ADVERSARIAL(longIdentifier);
ACT_ADVERSARIAL(manyStatements);
ACT_ADVERSARIAL(manyParameters);
ACT_ADVERSARIAL(unclosedQuoteMessages);
ACT_ADVERSARIAL(conversionMessages);
ACT_ADVERSARIAL(optionRuns);
ACT_ADVERSARIAL(addressDots);
ACT_ADVERSARIAL(longWordInAComment);
ACT_ADVERSARIAL(openTypeParentheses);

} // namespace

BENCHMARK_MAIN();
