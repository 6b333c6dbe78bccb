#include "dbaccess/ShownValue.h"
#include "dbaccess/ado/Types.h"

#include <gtest/gtest.h>

using dbaccess::ShownColumn;
using dbaccess::shownValue;

namespace {

struct ShownNumber {
    const char* name;
    QVariant value;
    ShownColumn column;
    const char* shown; // as SQL Server writes the column's value as text
};

void PrintTo(const ShownNumber& c, std::ostream* os)
{
    *os << c.name;
}

class ShownNumberTest : public ::testing::TestWithParam<ShownNumber> {};

} // namespace

// The grid and the lookups show a decimal or money value by the layer's own rule: the digits the engine
// gives (a double read as its shortest decimal), at the column's scale, rounded half away from zero.
TEST_P(ShownNumberTest, ShowsTheDigitsTheEngineGives)
{
    const ShownNumber& c = GetParam();
    EXPECT_EQ(shownValue(c.value, c.column).toStdString(), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ShownNumberTest,
    ::testing::Values(
        // CAST(593000000000000000000000 AS decimal(38,4)): a double holds it, its binary digits are others
        ShownNumber{
            "decimal_past_a_doubles_digits", 5.93e23, {ado::adNumeric, 4}, "593000000000000000000000.0000"},
        ShownNumber{"negative_decimal_past_a_doubles_digits",
                    -5.93e23,
                    {ado::adNumeric, 2},
                    "-593000000000000000000000.00"},
        // 1.005 and 2.675 as decimal(10,3) shown as decimal(10,2) values: half away from zero
        ShownNumber{"half_rounds_away_from_zero", 1.005, {ado::adNumeric, 2}, "1.01"},
        ShownNumber{"half_rounds_away_from_zero_again", 2.675, {ado::adNumeric, 2}, "2.68"},
        ShownNumber{"negative_half_rounds_away_from_zero", -2.675, {ado::adNumeric, 2}, "-2.68"},
        // a decimal(10,5) value shown in a column of four places
        ShownNumber{"decimal_at_fewer_places", 2.00005, {ado::adNumeric, 4}, "2.0001"},
        ShownNumber{"wide_amount_rounds_its_digits",
                    QStringLiteral("12345678901234567890.125"),
                    {ado::adNumeric, 2},
                    "12345678901234567890.13"}),
    [](const ::testing::TestParamInfo<ShownNumber>& info) { return std::string(info.param.name); });
