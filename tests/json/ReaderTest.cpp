/*
 * Checks JSON::ReadJson against a table of texts, comparing describe() of the returned tree and
 * the exact ReadErrors() text. Further tests cover value kinds, the reset of errors on each read,
 * separate errors per reader, the depth limit, the bound on error text and long escaped strings.
 * The reader goes on after most errors and returns the partial tree, so both columns matter in
 * every row.
 */
#include "JsonTestUtil.h"
#include "json/JsonReader.h"

#include <gtest/gtest.h>

using json::JSON;
using json::Value;
using json::testing::describe;

namespace {

struct ReadCase {
    const char16_t* name;
    const char16_t* text;
    const char16_t* tree; // describe() of the result; "nothing" when ReadJson gives none
    // This holds the expected ReadErrors() text. Every line ends in CRLF except the bare "Invalid
    // JSON", which is given when the text has no object or array root.
    const char16_t* errors;
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << QString::fromUtf16(c.name).toStdString();
}

class ReadJsonTable : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadJsonTable, GivesTreeAndErrorLines)
{
    const ReadCase& c = GetParam();
    JSON reader;
    // An empty root means no tree was produced; the test prints it as "nothing" because describe()
    // would print "~".
    const Value root = reader.ReadJson(QString::fromUtf16(c.text));
    EXPECT_EQ((root.isEmpty() ? QStringLiteral("nothing") : describe(root)).toStdString(),
              QString::fromUtf16(c.tree).toStdString());
    EXPECT_EQ(reader.ReadErrors().toStdString(), QString::fromUtf16(c.errors).toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadJsonTable,
    ::testing::Values(
        ReadCase{u"EmptyText", u"", u"nothing", u"Invalid JSON"},
        ReadCase{u"BlanksAndComments", u" /* c */ // x\n\t", u"nothing", u"Invalid JSON"},
        ReadCase{u"RootString", u"\"a\"", u"nothing", u"Invalid JSON"},
        ReadCase{u"RootNumber", u"5", u"nothing", u"Invalid JSON"},
        ReadCase{u"RootLiteral", u"true", u"nothing", u"Invalid JSON"},
        ReadCase{u"TextAfterRootIgnored", u"{} and more [", u"{}", u""},
        ReadCase{u"Apostrophes", u"{'a' : 'b'}", u"{a:\"b\"}", u""},
        ReadCase{u"BareKey", u"{a : \"b\"}", u"{a:\"b\"}", u""},
        ReadCase{u"BlanksDroppedFromKeys", u"{first name: 1}", u"{firstname:1}", u""},
        ReadCase{u"KeysKeepCase", u"{\"A\":1,\"a\":2}", u"{A:1,a:2}", u""},
        ReadCase{u"DuplicateKeyStops", u"{\"a\":1,\"a\":2,\"b\":3}", u"{a:1}",
                 u"This key is already associated with an element of this collection: a\r\n"},
        ReadCase{u"ArrayWithoutCommas", u"[1 2]", u"[1,2]", u""},
        ReadCase{u"ArrayLeadingComma", u"[,1,2]", u"[1,2]", u""},
        ReadCase{u"ObjectWithoutCommas", u"{a:1 b:2}", u"{a:1,b:2}", u""},
        ReadCase{u"ObjectLeadingComma", u"{,a:1}", u"{a:1}", u""},
        ReadCase{u"TrailingCommaInArray", u"[1,]", u"[1]", u"Type mismatch: ]\r\n"},
        ReadCase{u"TrailingCommaNested", u"[1,[2,]]", u"[1,[2]]",
                 u"Type mismatch: ]]\r\nType mismatch: ]]\r\n"},
        ReadCase{u"ParenthesesAndComments", u"[(1) /* two */ 2 // end\n]", u"[1,2]", u""},
        ReadCase{u"StarSlashOutsideOpensLineComment", u"[1 */ 2\n 3]", u"[1,3]", u""},
        ReadCase{u"Numbers", u"[007,+5,.5,1e3,-0.25E-2]", u"[7,5,0.5,1000,-0.0025]", u""},
        ReadCase{u"NumberRunsToEnd", u"[1", u"[~]", u"Missing ']': [1\r\n"},
        ReadCase{u"MissingBraceLast20", u"{\"name\":\"a long value\"", u"{name:\"a long value\"}",
                 u"Missing '}': name\":\"a long value\"\r\n"},
        ReadCase{u"KeyWithoutColon", u"{\"a\" 1}", u"{a:1}", u"Invalid Key at position 6 : a\r\n"},
        ReadCase{u"CommaBeforeBraceAtEnd", u"{\"a\":1,}", u"{a:1,}:~}", u"Missing '}': {\"a\":1,}\r\n"},
        ReadCase{u"Escapes", u"[\"\\u0041\\u00e9\\q\\n\\/\"]", u"[\"Aéq\n/\"]", u""},
        ReadCase{u"ShortUnicodeEscapeTakesFour", u"[\"\\u41\"]", u"[\"A\"]", u"Missing ']': [\"\\u41\"]\r\n"},
        ReadCase{u"OpenString", u"{a:\"abc", u"{a:\"abc\"}", u"Missing '}': {a:\"abc\r\n"},
        ReadCase{u"InvalidTrueInObject", u"{\"a\":tru}", u"{a:false,tru}:~}",
                 u"Invalid Boolean at position 6 : tru}\r\nMissing '}': {\"a\":tru}\r\n"},
        ReadCase{u"InvalidTrueInArrayEndsIt", u"[tru, 1]", u"[false]",
                 u"Invalid Boolean at position 2 : tru, 1]\r\n"},
        ReadCase{u"InvalidNullInArrayEndsIt", u"[1,nul]", u"[1,~]",
                 u"Invalid null value at position 4 : nul]\r\n"},
        ReadCase{u"CapitalisedTrue", u"[True]", u"[]", u"Type mismatch: True]\r\n"},
        ReadCase{u"Literals", u"[true,false,null]", u"[true,false,null]", u""},
        ReadCase{u"EscapedQuoteInKey", u"{\"a\\\"b\":1,'c\\'d':2}", u"{a\"b:1,c'd:2}", u""},
        ReadCase{u"Overflow", u"{\"n\":1e40}", u"{}", u"Overflow: n\r\n"},
        ReadCase{u"FailureUnwindsEveryLevel", u"{\"o\":{\"n\":1e40,\"m\":1}}", u"{o:{}}",
                 u"Overflow: n\r\nOverflow: o\r\n"},
        ReadCase{u"MalformedNumber", u"[1-2]", u"[]", u"Type mismatch: ]\r\n"}));

TEST(ReadJson, NumbersAreDecimalsAndLiteralsKeepTheirKinds)
{
    JSON reader;
    const Value root = reader.ReadJson(QStringLiteral("[1.5, \"x\", true, null]"));
    ASSERT_TRUE(root.isCollection());
    const auto& c = *root.toCollection();
    ASSERT_EQ(c.Count(), 4);
    EXPECT_EQ(c.Item(1).kind(), Value::Kind::Number);
    EXPECT_EQ(c.Item(2).kind(), Value::Kind::Text);
    EXPECT_EQ(c.Item(3).kind(), Value::Kind::Boolean);
    EXPECT_EQ(c.Item(4).kind(), Value::Kind::Null);
    // Item counts from 1, so with four items Item(5) is past the end and throws
    // json::RuntimeError.
    EXPECT_THROW(c.Item(5), json::RuntimeError);
}

TEST(ReadJson, ErrorTextIsResetByTheNextRead)
{
    JSON reader;
    reader.ReadJson(QStringLiteral("[1,]"));
    EXPECT_FALSE(reader.ReadErrors().isEmpty());
    // A clean read after a failing one must leave ReadErrors() empty, which shows errors are not
    // carried over between reads.
    reader.ReadJson(QStringLiteral("[1]"));
    EXPECT_EQ(reader.ReadErrors(), QString());
}

TEST(ReadJson, TwoReadersKeepTheirOwnErrors)
{
    JSON a, b;
    // "x" has no object or array root, so a gets the single "Invalid JSON" text while b stays
    // empty.
    a.ReadJson(QStringLiteral("x"));
    b.ReadJson(QStringLiteral("{}"));
    EXPECT_EQ(a.ReadErrors(), QStringLiteral("Invalid JSON"));
    EXPECT_EQ(b.ReadErrors(), QString());
}

TEST(ReadJson, DeepNestingStopsWithALineInsteadOfOverflowingTheStack)
{
    JSON reader;
    // 100000 open brackets go far past MaxDepth. Reading must stop with one error line at position
    // 513 instead of recursing through every bracket.
    const QString deep = QString(100000, u'[');
    const Value root = reader.ReadJson(deep);
    EXPECT_EQ(reader.ReadErrors(), QStringLiteral("Nesting too deep at position 513\r\n"));
    int depth = 0;
    // The walk follows the single item at each level. The innermost collection is empty; it is
    // counted once and ends the walk, so depth equals the number of collection levels in the
    // returned tree.
    for (Value v = root; v.isCollection() && v.toCollection()->Count() <= 1; ++depth) {
        if (v.toCollection()->Count() == 0) {
            ++depth;
            break;
        }
        v = v.toCollection()->Item(1);
    }
    EXPECT_EQ(depth, JSON::MaxDepth);

    // Exactly MaxDepth levels, each closed, must read with no error, which shows the limit is not
    // off by one.
    const QString exact = QString(JSON::MaxDepth, u'[') + QString(JSON::MaxDepth, u']');
    reader.ReadJson(exact);
    EXPECT_EQ(reader.ReadErrors(), QString());
}

TEST(ReadJson, ManyInvalidWordsQuotingAHugeRestKeepTheErrorTextBounded)
{
    // Every invalid word quotes the whole rest of the text: without a bound the lines would grow
    // with the square of the text.
    QString text = QStringLiteral("{");
    // Each "kN:t " pair makes t an invalid boolean. The error line quotes the rest of the text, so
    // without a bound the error text would run to hundreds of millions of characters.
    for (int i = 0; i < 20000; ++i)
        text += QStringLiteral("k%1:t ").arg(i);
    JSON reader;
    const Value root = reader.ReadJson(text);
    ASSERT_TRUE(root.isDictionary());
    // The dictionary must hold 20001 entries, one more than the 20000 keys the loop wrote.
    EXPECT_EQ(root.toDictionary()->Count(), 20001);
    // The error text must have exactly MaxErrorText characters, so it is cut at the bound rather
    // than dropped. Its start still shows the first error, which is at position 5 in "{k0:t".
    EXPECT_EQ(reader.ReadErrors().size(), JSON::MaxErrorText);
    EXPECT_TRUE(reader.ReadErrors().startsWith(QStringLiteral("Invalid Boolean at position 5 : t k1:t")));
}

TEST(ReadJson, LongStringsWithEscapesKeepEveryCharacter)
{
    QString content;
    // Every seventh character is a \n escape, which spreads 4286 escapes through the 30000
    // characters.
    for (int i = 0; i < 30000; ++i)
        content += (i % 7 == 0) ? QStringLiteral("\\n") : QString(QChar(u'a' + i % 26));
    JSON reader;
    const Value root = reader.ReadJson(QStringLiteral("[\"") + content + QStringLiteral("\"]"));
    ASSERT_EQ(reader.ReadErrors(), QString());
    QString expected = content;
    expected.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    // Item counts from 1, so Item(1) is the only string read.
    EXPECT_EQ(root.toCollection()->Item(1).toText(), expected);
}

} // namespace
