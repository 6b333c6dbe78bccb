#include "platform/Text.h"

#include <QLocale>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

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

// The cheap search answers as QString's own one, non-ASCII texts included (some of their characters fold
// to an ASCII letter: the long s to "s", the Kelvin sign to "k").
TEST(Text, ContainsCiAnswersAsQStringDoes)
{
    const struct {
        const char16_t* text;
        const char* word;
    } cases[] = {
        {u"SELECT * FROM ma_cuentas", "MA_CUENTAS"},
        {u"SELECT * FROM MA_CUENTA", "MA_CUENTAS"},
        {u"MA_CUENTAS", "MA_CUENTAS"},
        {u"xMA_CUENTAs", "MA_CUENTAS"},
        {u"MA_CUENTA", "MA_CUENTAS"},
        {u"", "ORACLE"},
        {u"Provider=OraOLEDB.Oracle.1;Data Source=x", "ORACLE"},
        {u"Provider=SQLOLEDB;Server=s", "ORACLE"},
        {u"ORACL", "ORACLE"},
        {u"MA_CUENTA\u017F", "MA_CUENTAS"},   // long s
        {u"MA_CUENTAS \u00D1", "MA_CUENTAS"}, // a match before a non-ASCII letter
        {u"\u00D1 ma_cuenta", "MA_CUENTAS"},
        {u"\u212Aey", "KEY"}, // Kelvin sign
        {u"a@admin_b", "@ADMIN_"},
        {u"[@", "@"},
        {u"{", "["}, // "{" is "[" + 32: no letter, no fold
        {u"x", ""},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const QLatin1StringView word(c.word);
        EXPECT_EQ(containsCi(text, word), text.contains(word, Qt::CaseInsensitive)) << c.word;
    }
    EXPECT_TRUE(containsCi(QString::fromUtf16(u"MA_CUENTA\u017F"), QLatin1StringView("MA_CUENTAS")));
}

// Several words looked for at once answer as QString's search of each: letters in either case, words sharing
// a first letter, signs first, a word of one character, a word at the very end, and texts whose other
// characters fold to ASCII.
TEST(Text, ContainsAnyCiAnswersAsQStringDoesForEachWord)
{
    const QList<QLatin1StringView> words{QLatin1StringView("DATABASE"), QLatin1StringView("DROP"),
                                         QLatin1StringView("sp_"), QLatin1StringView("@ADMIN_"),
                                         QLatin1StringView("KEY"), QLatin1StringView("#")};
    const char16_t* const texts[] = {
        u"INSERT INTO B (a) VALUES (1)\r\nINSERT INTO B (a) VALUES (2)",
        u"insert into t values ('x')\r\ndrop table t",
        u"EXEC Sp_Who",
        u"SELECT 1 -- dro",
        u"a@admin_b",
        u"[@",
        u"DATABAS",
        u"ALTER DATABASE",
        u"MA_CUENTA\u017F d\u0430tabase", // long s; a Cyrillic a, no ASCII letter
        u"\u212Aey",                      // Kelvin sign
        u"\u00D1 y",
        u"",
        u"SELECT * FROM [#t]",
        u"k\u00E9y #",
        u"DRO\u00D1P #",
    };
    for (const char16_t* raw : texts) {
        const QString text = QString::fromUtf16(raw);
        bool any = false;
        for (QLatin1StringView w : words)
            any = any || text.contains(w, Qt::CaseInsensitive);
        EXPECT_EQ(containsAnyCi(text, {words[0], words[1], words[2], words[3], words[4], words[5]}), any)
            << text.toStdString();
        EXPECT_EQ(containsAnyCi(text, {QLatin1StringView("DROP")}),
                  containsCi(text, QLatin1StringView("DROP")))
            << text.toStdString();
    }
    EXPECT_FALSE(containsAnyCi(QStringLiteral("anything"), {}));
    EXPECT_TRUE(containsAnyCi(QStringLiteral("x"), {QLatin1StringView("y"), QLatin1StringView("")}));
}

// Names compared trimmed and in any case answer as QString's own comparison of the trimmed names, also where
// a first letter outside ASCII folds to an ASCII one.
TEST(Text, TrimmedNamesCompareAsQStringCompares)
{
    const struct {
        const char16_t* a;
        const char16_t* b;
    } cases[] = {
        {u"MA_CUENTAS", u"ma_cuentas"},
        {u" Id ", u"ID"},
        {u"\tId", u"iD\n"},
        {u"Id", u"Idx"},
        {u"Id", u"Nd"},
        {u"\u212Aey", u"KEY"},
        {u"key", u"\u212AEY"},
        {u"\u017Fal", u"SAL"},
        {u"A\u00D1o", u"a\u00F1O"},
        {u"\u00D1", u"\u00F1"},
        {u"", u""},
        {u"", u" "},
        {u"x", u""},
        {u"[a]", u"{A}"},
        {u"_a", u"_A"},
        {u"\u00A0Id", u"id"},
    };
    for (const auto& c : cases) {
        const QString a = QString::fromUtf16(c.a);
        const QString b = QString::fromUtf16(c.b);
        const bool expected = a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
        EXPECT_EQ(sameTrimmedCi(a, b), expected) << a.toStdString() << " / " << b.toStdString();
        EXPECT_EQ(sameTrimmedCi(b, a), expected) << b.toStdString() << " / " << a.toStdString();
    }
    EXPECT_TRUE(sameTrimmedCi(QString::fromUtf16(u"\u212Aey"), QStringLiteral("KEY")));
}

// Amounts written as a double is written in full are read on a shorter path: they give what the general
// reading gives them (an "e0" sends a text there).
TEST(Text, PlainAmountsGiveWhatTheGeneralReadingGives)
{
    QStringList texts = {
        QStringLiteral("0"),        QStringLiteral("-0"),        QStringLiteral("0.5"),
        QStringLiteral("-0.00005"), QStringLiteral("-0.00004"),  QStringLiteral("9999.99995"),
        QStringLiteral("007.5"),    QStringLiteral("123.45675"), QStringLiteral("99.99994"),
        QStringLiteral("-9.99995"), QStringLiteral("100"),       QStringLiteral("0.00001")};
    std::mt19937 generator(7);
    std::uniform_real_distribution<double> amount(-1e6, 1e6);
    for (int i = 0; i < 2000; ++i)
        texts << QString::number(amount(generator) / std::pow(10.0, int(generator() % 9)), 'f',
                                 QLocale::FloatingPointShortest);
    for (const QString& t : texts)
        EXPECT_EQ(currencyText(t), currencyText(t + QStringLiteral("e0"))) << t.toStdString();
    EXPECT_EQ(currencyText(QStringLiteral("9999.99995")), QStringLiteral("10000"));
    EXPECT_EQ(currencyText(QStringLiteral("-0.00005")), QStringLiteral("-0.0001"));
    EXPECT_EQ(currencyText(QStringLiteral("-0.00004")), QStringLiteral("0"));
}

// Names compared in any case answer as QString's own comparison, also with characters outside ASCII that fold
// to ASCII letters, and with lengths that differ.
TEST(Text, SameCiAnswersAsQStringCompares)
{
    const struct {
        const char16_t* a;
        const char16_t* b;
    } cases[] = {
        {u"ma_cuentas", u"MA_CUENTAS"},
        {u"MA_CUENTA", u"MA_CUENTAS"},
        {u"", u""},
        {u"", u"x"},
        {u"a{", u"A["},
        {u"\u212Aey", u"KEY"},
        {u"key", u"\u212AEY"},
        {u"A\u00D1o", u"a\u00F1O"},
        {u"A\u00D1o", u"a\u00F1"},
        {u"Stra\u00DFe", u"STRASSE"},
        {u"@x", u"`X"},
        {u"\U00010400", u"\U00010428"},
        {u"ab\U00010400", u"AB"},
        {u"z", u"Z"},
        {u"_", u"_"},
    };
    for (const auto& c : cases) {
        const QString a = QString::fromUtf16(c.a);
        const QString b = QString::fromUtf16(c.b);
        EXPECT_EQ(sameCi(a, b), a.compare(b, Qt::CaseInsensitive) == 0)
            << a.toStdString() << " " << b.toStdString();
        EXPECT_EQ(sameCi(b, a), b.compare(a, Qt::CaseInsensitive) == 0)
            << a.toStdString() << " " << b.toStdString();
    }
}

// A text between quotes, each quote inside it doubled, as the replacing forms gave it.
TEST(Text, QuotedDoublingDoublesTheQuote)
{
    for (const char16_t* t : {u"", u"abc", u"'", u"O'Brien's", u"''", u"\"x\"", u"a\u00F1'\U00010400"}) {
        const QString text = QString::fromUtf16(t);
        EXPECT_EQ(quotedDoubling(text, u'\''),
                  QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) +
                      QLatin1Char('\''));
        EXPECT_EQ(quotedDoubling(text, u'"'),
                  QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
                      QLatin1Char('"'));
    }
}

// The upper case made without Unicode's tables is QString's own for every text it is used on.
TEST(Text, UpperCaseWithoutUnicodeTablesMatchesQt)
{
    for (const QString& s : {QString(), QStringLiteral("SELECT"), QStringLiteral("nvarchar(50)"),
                             QStringLiteral("[dbo].[Tabla_1]"), QStringLiteral("Año"), QStringLiteral("straße"),
                             QStringLiteral("ﬁn"), QStringLiteral("a\u0131b"), QStringLiteral("x@#_9z")}) {
        switch (upperCaseOf(s)) {
        case UpperCase::Same:
            EXPECT_EQ(s, s.toUpper()) << qPrintable(s);
            break;
        case UpperCase::Ascii: {
            QString out(s.size(), Qt::Uninitialized);
            writeAsciiUpper(s, reinterpret_cast<char16_t*>(out.data()));
            EXPECT_EQ(out, s.toUpper()) << qPrintable(s);
            break;
        }
        case UpperCase::Unicode:
            EXPECT_NE(s.toLatin1(), s.toUtf8()) << qPrintable(s); // only texts beyond ASCII go to the tables
            break;
        }
    }
}
