#include "JsonTestUtil.h"
#include "fuzz/FuzzInputs.h"
#include "json/JsonReader.h"

#include <gtest/gtest.h>

using json::Collection;
using json::Decimal;
using json::Dictionary;
using json::JSON;
using json::Value;

namespace {

// Builds a Decimal from decimal text, so exact values such as -0.0025 reach the writer without
// passing through a double.
Value number(const char16_t* text)
{
    Decimal d;
    Decimal::parse(QStringView(text), d);
    return d;
}

TEST(WriteJson, WritesStrictJsonInMemberOrder)
{
    auto inner = Collection::create();
    inner->Add(number(u"1"));
    inner->Add(Collection::create());
    auto root = Dictionary::create();
    root->Add(QStringLiteral("z"), QStringLiteral("a\"b\\c\n\t\x01/"));
    root->Add(QStringLiteral("n"), number(u"-0.0025"));
    root->Add(QStringLiteral("t"), true);
    root->Add(QStringLiteral("f"), false);
    root->Add(QStringLiteral("null"), Value::null());
    // A default-constructed Value is written as null, just like the explicit Value::null() above
    // it.
    root->Add(QStringLiteral("empty"), Value());
    root->Add(QStringLiteral("arr"), inner);
    root->Add(QStringLiteral("o"), Dictionary::create());
    EXPECT_EQ(JSON::WriteJson(root).toStdString(),
              R"({"z":"a\"b\\c\n\t\u0001/","n":-0.0025,"t":true,"f":false,"null":null,"empty":null,)"
              R"("arr":[1,[]],"o":{}})");
}

TEST(WriteJson, KeepsSurrogatePairsAndEscapesLoneHalves)
{
    auto root = Collection::create();
    root->Add(QString(QChar(0xD83D)) + QChar(0xDE00) + QChar(0xDC00) + QChar(0xD800));
    const QString text = JSON::WriteJson(root);
    EXPECT_EQ(text,
              QStringLiteral("[\"") + QChar(0xD83D) + QChar(0xDE00) + QStringLiteral("\\udc00\\ud800\"]"));
    EXPECT_EQ(JSON::WriteJsonUtf8(root), text.toUtf8());
    JSON reader;
    EXPECT_EQ(reader.ReadJson(text), Value(root));
}

TEST(WriteJson, EveryCharacterOutsideTheEscapesIsWrittenAsItself)
{
    // Noncharacters and characters beyond the first plane included: nothing may be replaced on the way.
    QString all;
    QString expected = QStringLiteral("[\"");
    // Steps one code point at a time through the first plane, then by 0x3FF above it, so every
    // supplementary plane is sampled without building a string of about a million characters.
    for (char32_t c = 0x20; c <= 0x10FFFF; c += c < 0x10000 ? 1 : 0x3FF) {
        // Surrogate units are not characters, and quote and backslash must be escaped, so all
        // three are left out of the text that is expected verbatim.
        if ((c >= 0xD800 && c <= 0xDFFF) || c == u'"' || c == u'\\')
            continue;
        const QString one = QString::fromUcs4(&c, 1);
        all += one;
        expected += one;
    }
    expected += QStringLiteral("\"]");
    auto root = Collection::create();
    root->Add(all);
    const QString text = JSON::WriteJson(root);
    EXPECT_EQ(text, expected);
    EXPECT_EQ(JSON::WriteJsonUtf8(root), expected.toUtf8());
    QString appended = QStringLiteral("x");
    // The two-argument form appends to the string it is given instead of replacing its content.
    JSON::WriteJson(root, appended);
    EXPECT_EQ(appended, QStringLiteral("x") + expected);
}

TEST(WriteJson, KeysEscapeBlanksAndApostrophesSoTheyReadBack)
{
    auto root = Dictionary::create();
    root->Add(QStringLiteral("first name's"), number(u"1"));
    const QString text = JSON::WriteJson(root);
    EXPECT_EQ(text, QStringLiteral(R"({"first\u0020name\u0027s":1})"));
    JSON reader;
    EXPECT_EQ(reader.ReadJson(text), Value(root));
}

TEST(WriteJson, HostValuesHaveATextForm)
{
    auto root = Collection::create();
    root->Add(1.5);
    // A date-time at midnight is written as the date alone; any other time is written as date,
    // blank, time.
    root->Add(QDateTime(QDate(2024, 1, 15), QTime(0, 0)));
    root->Add(QDateTime(QDate(2024, 1, 15), QTime(13, 5, 9)));
    EXPECT_EQ(JSON::WriteJson(root), QStringLiteral(R"([1.5,"2024-01-15","2024-01-15 13:05:09"])"));
}

TEST(WriteJson, ReadingTheOutputGivesTheSameTreeInTheSameOrder)
{
    // A fixed seed makes every failure reproducible with the same 2000 trees.
    std::mt19937 rng(20240115);
    JSON reader;
    for (int i = 0; i < 2000; ++i) {
        auto root = Collection::create();
        root->Add(json::fuzz::randomTree(rng));
        const QString text = JSON::WriteJson(root);
        const Value back = reader.ReadJson(text);
        ASSERT_EQ(reader.ReadErrors(), QString()) << text.toStdString();
        ASSERT_EQ(back, Value(root)) << text.toStdString() << "\n"
                                     << json::testing::describe(back).toStdString();
        // Writing the tree that was read back must give the identical text, so member order and
        // number form survive the round trip.
        ASSERT_EQ(JSON::WriteJson(back), text);
        ASSERT_EQ(JSON::WriteJsonUtf8(back), text.toUtf8());
    }
}

TEST(WriteJson, ReadsBackTheLenientFormsAsStrictJson)
{
    JSON reader;
    // The input uses unquoted keys, single quotes, a block comment, missing commas and a number
    // with a leading dot and an exponent. The strict output quotes everything and writes .5e1 as
    // 5.
    const Value v = reader.ReadJson(QStringLiteral("{b: 'x' /* c */ a:[1 2 .5e1] 'k k':null}"));
    EXPECT_EQ(JSON::WriteJson(v), QStringLiteral(R"({"b":"x","a":[1,2,5],"kk":null})"));
}

} // namespace
