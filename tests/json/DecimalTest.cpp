/*
 * Checks json::Decimal parsing and printing against a table of texts, then checks equality by
 * value. Each row gives a text and the parse result it should give. Only for Ok rows, it also
 * gives the text toString() must return; the other rows leave printed as nullptr, and it is never
 * read. The rows pin the rules: leading zeros, a plus sign and trailing zeros are dropped, and at
 * most 28 places are kept, rounded half to even. A magnitude above 79228162514264337593543950335
 * overflows, while a zero mantissa accepts any exponent.
 */
#include "json/Decimal.h"

#include <gtest/gtest.h>

using json::Decimal;

namespace {

struct ParseCase {
    const char16_t* text;
    Decimal::ParseResult result;
    const char16_t* printed; // toString() when Ok
};

// gtest calls this to name a row in failure output, so a failing row shows its source text rather
// than the struct's raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << QString::fromUtf16(c.text).toStdString();
}

class DecimalParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(DecimalParse, ReadsAndPrints)
{
    const ParseCase& c = GetParam();
    Decimal d;
    // ASSERT ends the row on a wrong result, so toString() is never checked after a parse that
    // went a different way than expected.
    ASSERT_EQ(Decimal::parse(QStringView(c.text), d), c.result) << QString::fromUtf16(c.text).toStdString();
    if (c.result == Decimal::ParseResult::Ok) {
        EXPECT_EQ(d.toString(), QString::fromUtf16(c.printed));
    }
}

using R = Decimal::ParseResult;
// The tie "0.00000000000000000000000000025" rounds to the even digit 2, while "...251" is past the
// tie and goes up to 3. In the same way, "79228162514264337593543950334.5" rounds down to the even
// integer and stays in range. The same .5 on the top value would have to round up past it, so that
// row overflows.
INSTANTIATE_TEST_SUITE_P(
    Table, DecimalParse,
    ::testing::Values(
        ParseCase{u"007", R::Ok, u"7"}, ParseCase{u"+5", R::Ok, u"5"}, ParseCase{u".5", R::Ok, u"0.5"},
        ParseCase{u"1e3", R::Ok, u"1000"}, ParseCase{u"-0.25E-2", R::Ok, u"-0.0025"},
        ParseCase{u"-0", R::Ok, u"0"}, ParseCase{u"1.50", R::Ok, u"1.5"}, ParseCase{u"5.", R::Ok, u"5"},
        ParseCase{u"79228162514264337593543950335", R::Ok, u"79228162514264337593543950335"},
        ParseCase{u"79228162514264337593543950336", R::Overflow, nullptr},
        ParseCase{u"1e29", R::Overflow, nullptr}, ParseCase{u"1e999999999999999", R::Overflow, nullptr},
        ParseCase{u"0e999999999999999", R::Ok, u"0"},
        // 28 places kept; the 29th rounds half to even.
        ParseCase{u"0.00000000000000000000000000015", R::Ok, u"0.0000000000000000000000000002"},
        ParseCase{u"0.00000000000000000000000000025", R::Ok, u"0.0000000000000000000000000002"},
        ParseCase{u"0.000000000000000000000000000251", R::Ok, u"0.0000000000000000000000000003"},
        ParseCase{u"1e-40", R::Ok, u"0"},
        // More significant digits than 96 bits hold: fewer places, rounded.
        ParseCase{u"1.23456789012345678901234567890123", R::Ok, u"1.2345678901234567890123456789"},
        ParseCase{u"7.9228162514264337593543950335", R::Ok, u"7.9228162514264337593543950335"},
        ParseCase{u"79228162514264337593543950335.5", R::Overflow, nullptr},
        ParseCase{u"79228162514264337593543950334.5", R::Ok, u"79228162514264337593543950334"},
        ParseCase{u"", R::Malformed, nullptr}, ParseCase{u".", R::Malformed, nullptr},
        ParseCase{u"+", R::Malformed, nullptr}, ParseCase{u"1-2", R::Malformed, nullptr},
        ParseCase{u"1e", R::Malformed, nullptr}, ParseCase{u"e5", R::Malformed, nullptr},
        ParseCase{u"1.2.3", R::Malformed, nullptr}, ParseCase{u"--1", R::Malformed, nullptr}));

// "1.50" and "1.5" must compare equal although they were written with different numbers of places,
// and fromInt(0) must equal a default-constructed Decimal.
TEST(Decimal, ComparesByValueNotByScale)
{
    Decimal a, b, c;
    ASSERT_EQ(Decimal::parse(u"1.50", a), Decimal::ParseResult::Ok);
    ASSERT_EQ(Decimal::parse(u"1.5", b), Decimal::ParseResult::Ok);
    ASSERT_EQ(Decimal::parse(u"-1.5", c), Decimal::ParseResult::Ok);
    EXPECT_EQ(a, b);
    EXPECT_NE(b, c);
    EXPECT_EQ(Decimal::fromInt(0), Decimal());
    EXPECT_EQ(Decimal::fromInt(-42).toString(), QStringLiteral("-42"));
}

} // namespace
