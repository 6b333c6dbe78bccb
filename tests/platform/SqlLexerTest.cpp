#include "platform/SqlLexer.h"

#include <gtest/gtest.h>

using platform::sql::Token;
using platform::sql::tokenize;

namespace {

// Each text ends where its size says, as any string's does.
void expectEnded(const QString& text)
{
    EXPECT_EQ(text.utf16()[text.size()], 0) << text.toStdString();
}

} // namespace

// Token texts share the storage of their read: each stays its own text when another changes, when the source
// text is gone, and when it changes itself.
TEST(SqlLexer, TokenTextsAreIndependentStrings)
{
    std::vector<Token> tokens;
    {
        QString text = QStringLiteral("select [Cliente  ],@Var,#tmp,12.50,N'don''t',\"q\"/*x*/from dbo.Tabla");
        tokens = tokenize(text).tokens;
        text.fill(QLatin1Char('z'));
    }
    ASSERT_EQ(tokens.size(), 16u);
    const QStringList expected{QStringLiteral("select"), QStringLiteral("Cliente"), QStringLiteral(","),
                               QStringLiteral("@Var"), QStringLiteral(","), QStringLiteral("#tmp"),
                               QStringLiteral(","), QStringLiteral("12.50"), QStringLiteral(","),
                               QStringLiteral("don't"), QStringLiteral(","), QStringLiteral("q"),
                               QStringLiteral("from"), QStringLiteral("dbo"), QStringLiteral("."),
                               QStringLiteral("Tabla")};
    for (size_t k = 0; k < tokens.size(); ++k) {
        EXPECT_EQ(tokens[k].text, expected[qsizetype(k)]);
        expectEnded(tokens[k].text);
    }
    EXPECT_EQ(tokens[0].upper, QStringLiteral("SELECT"));
    expectEnded(tokens[0].upper);
    EXPECT_TRUE(tokens[0].is("SELECT"));
    EXPECT_EQ(tokens[15].upper, QStringLiteral("TABLA"));

    // a change to one text leaves its neighbours as they were
    tokens[1].text.append(QStringLiteral("XYZ"));
    tokens[3].text[1] = QLatin1Char('w');
    tokens[7].text.prepend(QLatin1Char('-'));
    tokens[12].text.replace(0, 1, QStringLiteral("FR"));
    EXPECT_EQ(tokens[1].text, QStringLiteral("ClienteXYZ"));
    EXPECT_EQ(tokens[3].text, QStringLiteral("@war"));
    EXPECT_EQ(tokens[7].text, QStringLiteral("-12.50"));
    EXPECT_EQ(tokens[12].text, QStringLiteral("FRrom"));
    EXPECT_EQ(tokens[5].text, QStringLiteral("#tmp"));
    EXPECT_EQ(tokens[9].text, QStringLiteral("don't"));
    EXPECT_EQ(tokens[13].text, QStringLiteral("dbo"));
    EXPECT_EQ(tokens[0].upper, QStringLiteral("SELECT"));

    // the last holder of a text may change it in place without touching what once stood beside it
    QString last = tokens[14].text;
    tokens.clear();
    last.append(QStringLiteral("more text"));
    EXPECT_EQ(last, QStringLiteral(".more text"));
    expectEnded(last);
}

// Empty texts are empty strings, not null ones; a bracketed name loses its trailing blanks but one.
TEST(SqlLexer, EmptyAndBlankTexts)
{
    const std::vector<Token> tokens = tokenize(QStringLiteral("SELECT '', [], [ ], [a ], \"\"")).tokens;
    ASSERT_EQ(tokens.size(), 10u);
    EXPECT_TRUE(tokens[1].text.isEmpty());
    EXPECT_FALSE(tokens[1].text.isNull());
    EXPECT_TRUE(tokens[3].text.isEmpty());
    EXPECT_FALSE(tokens[3].text.isNull());
    EXPECT_EQ(tokens[5].text, QStringLiteral(" "));
    EXPECT_EQ(tokens[7].text, QStringLiteral("a"));
    EXPECT_TRUE(tokens[9].text.isEmpty());
    EXPECT_FALSE(tokens[9].text.isNull());
}

// A long text's tokens fill more than one block of storage.
TEST(SqlLexer, ManyTokensKeepTheirTexts)
{
    QString text;
    for (int k = 0; k < 5000; ++k)
        text += QStringLiteral("insert into t%1 values ('v%1', %1);\n").arg(k);
    const std::vector<Token> tokens = tokenize(text).tokens;
    ASSERT_EQ(tokens.size(), 5000u * 10);
    for (int k = 0; k < 5000; k += 499) {
        const Token* row = &tokens[size_t(k) * 10];
        EXPECT_EQ(row[2].text, QStringLiteral("t%1").arg(k));
        EXPECT_EQ(row[2].upper, QStringLiteral("T%1").arg(k));
        EXPECT_EQ(row[5].text, QStringLiteral("v%1").arg(k));
        EXPECT_EQ(row[7].text, QString::number(k));
        expectEnded(row[5].text);
    }
}
