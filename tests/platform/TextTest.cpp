#include "platform/Text.h"

#include <gtest/gtest.h>

using namespace platform::text;

TEST(Text, NullSafeValue)
{
    EXPECT_EQ(nullSafe(QVariant()), "");
    EXPECT_EQ(nullSafe(QVariant(QMetaType::fromType<QString>())), "");
    EXPECT_EQ(nullSafe(QVariant(12)), "12");
    EXPECT_EQ(nullSafe(QVariant(QStringLiteral(" a "))), " a ");
}

TEST(Text, TextToCurrency)
{
    struct Case {
        const char* in;
        double out;
    };
    const Case cases[] = {
        {"000125", 125},
        {" 12.5 ", 12.5},
        {"12,5", 12.5},
        {"-3", -3},
        {"1.234,56", 1234.56},
        {"1,234.56", 1234.56},
        {"1.234.567", 1234567},
        {"0.12345", 0.1235},
        {"", 0},
        {"abc", 0},
        {"12a", 0},
        {"1E6", 1000000},
        {"-2.5e-3", -0.0025},
        {"1e", 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(toCurrency(QString::fromUtf8(c.in)), c.out) << c.in;
}

TEST(Text, ReplaceRemoveLeft)
{
    EXPECT_EQ(replaceAll("Select * FROM dbo.T, DBO.U", "dbo.", ""), "Select * FROM T, U");
    EXPECT_EQ(replaceAll("aAa", "a", "b", Qt::CaseSensitive), "bAb");
    EXPECT_EQ(replaceAll("abc", "", "x"), "abc");
    EXPECT_EQ(removeChar("1.234.5", '.'), "12345");
    EXPECT_EQ(left("Ejecutando", 4), "Ejec");
    EXPECT_EQ(left("abc", 10), "abc");
    EXPECT_EQ(left("abc", -1), "");
}

TEST(Text, PadCode)
{
    EXPECT_EQ(padCode("1", UnitCodeWidth), "   1");
    EXPECT_EQ(padCode(" DF ", 4), "  DF");
    EXPECT_EQ(padCode("ABC", ArticleCodeWidth), QString(22, ' ') + "ABC");
    EXPECT_EQ(padCode("12345", 4), "12345");
}

TEST(Text, WordCount)
{
    EXPECT_EQ(wordCount(""), 0);
    EXPECT_EQ(wordCount("  uno "), 1);
    EXPECT_EQ(wordCount("uno dos\ttres\r\ncuatro"), 4);
}

// The one masker lives above this folder and is installed at start-up; until then a text that may hold a
// secret is cut after the word that names it.
TEST(Text, MaskSecretsGoesThroughTheInstalledMasker)
{
    EXPECT_EQ(maskSecrets("No se pudo abrir User ID=sa;Password=s3cret;x"),
              "No se pudo abrir User ID=sa;Password=***");
    EXPECT_EQ(maskSecrets("nada que ocultar"), "nada que ocultar");
    installSecretMasker([](const QString& text) { return QStringLiteral("<") + text + QStringLiteral(">"); });
    EXPECT_EQ(maskSecrets("Password=x"), "<Password=x>");
    installSecretMasker(nullptr);
    EXPECT_EQ(maskSecrets("@Password=abc;"), "@Password=***");
}
