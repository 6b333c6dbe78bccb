#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzInputs.h"

#include <gtest/gtest.h>

namespace {

const QString kCorpus = QStringLiteral(ACT_FIXTURES_DIR "/tsql/corpus.sql");

TEST(DialectFuzz, HandPickedMalformedStatementsFailAsStatements)
{
    dialect::fuzz::Target target(kCorpus);
    for (const char* text : {
             "SELECT AVG(LEN(AVG(LEN()))))",
             "SELECT AVG(AVG(a)) FROM T",
             "SELECT AVG(a), AVG(LEN(AVG(b))) FROM T",
             "SELECT AVG(",
             "SELECT AVG(LEN(",
             "SELECT 1 -> 2",
             "SELECT x'00' ->> 1",
             "SELECT '+' ->> 1",
             "SELECT 1 -> 'int' ->> 1",
             "SELECT ((((((",
             "SELECT 1 + + + ",
             "SELECT CASE WHEN THEN END",
             "SELECT TOP ( FROM",
             "UPDATE SET = ,",
             "INSERT INTO VALUES (",
             "SELECT NULLIF(",
             "SELECT NULLIF()",
             "SELECT a FROM T INTO",
         })
        EXPECT_EQ(target.check(QString::fromUtf8(text)).toStdString(), "") << text;
}

TEST(DialectFuzz, MutatedCorpusStatementsFailAsStatements)
{
    dialect::fuzz::Target target(kCorpus);
    std::vector<QString> seeds;
    for (const corpus::Entry& e : target.entries())
        seeds.push_back(e.text);
    ASSERT_FALSE(seeds.empty());
    std::mt19937 rng(53);
    for (int i = 0; i < 300; ++i) {
        const QString text = dialect::fuzz::mutate(seeds[rng() % unsigned(seeds.size())], seeds, rng);
        ASSERT_EQ(target.check(text).toStdString(), "") << text.toStdString();
    }
}

TEST(DialectFuzz, EveryRegisteredFunctionAnswersAnyArgumentsAsAStatement)
{
    dialect::fuzz::Target target(kCorpus);
    QStringList broken;
    EXPECT_GT(target.callEveryFunction(&broken), 1000);
    EXPECT_EQ(broken.join(QLatin1Char('\n')).toStdString(), "");
}

} // namespace
