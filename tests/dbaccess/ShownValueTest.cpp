#include "dbaccess/ShownValue.h"
#include "dbaccess/ado/Types.h"

#include <QDateTime>
#include <gtest/gtest.h>

using dbaccess::ShownColumn;
using dbaccess::shownValue;

namespace {

struct ShownCase {
    const char* name;
    QVariant value;
    ShownColumn column;
    const char* shown;
};

class ShownValueTest : public ::testing::TestWithParam<ShownCase> {};

const ShownColumn kMoney{ado::adCurrency, 4};
const ShownColumn kDecimal2{ado::adNumeric, 2};

} // namespace

TEST_P(ShownValueTest, ReadsAsTheConsoleAndTheLookupsShowIt)
{
    const ShownCase& c = GetParam();
    EXPECT_EQ(shownValue(c.value, c.column), QString::fromUtf8(c.shown));
}

INSTANTIATE_TEST_SUITE_P(
    Values, ShownValueTest,
    ::testing::Values(
        ShownCase{"null", QVariant(), {}, ""},
        ShownCase{"typed_null", QVariant(QMetaType::fromType<QString>()), kMoney, ""},
        ShownCase{"date_and_time",
                  QDateTime(QDate(2026, 12, 14), QTime(10, 30, 5, 319)),
                  {},
                  "14/12/2026 10:30:05"},
        ShownCase{
            "midnight_is_the_date_alone", QDateTime(QDate(2026, 12, 14), QTime(0, 0)), {}, "14/12/2026"},
        ShownCase{"date", QDate(2026, 1, 2), {}, "02/01/2026"},
        ShownCase{"time", QTime(7, 5, 9), {}, "07:05:09"}, ShownCase{"bool_true", true, {}, "Verdadero"},
        ShownCase{"bool_false", false, {}, "Falso"},
        ShownCase{"bit_column_as_number", 1, {ado::adBoolean, 0}, "Verdadero"},
        ShownCase{"money_takes_its_scale", 1234.5, kMoney, "1234.5000"},
        ShownCase{"negative_money", -0.25, kMoney, "-0.2500"},
        ShownCase{"decimal_takes_its_scale", 12.5, kDecimal2, "12.50"},
        ShownCase{"decimal_rounds_to_its_scale", 12.3456, kDecimal2, "12.35"},
        ShownCase{"exact_decimal_text_is_padded", QStringLiteral("123456789012345678.5"), kDecimal2,
                  "123456789012345678.50"},
        ShownCase{"integer_in_a_decimal_column", 7, kDecimal2, "7.00"},
        ShownCase{"decimal_of_scale_zero", 7.0, {ado::adNumeric, 0}, "7"},
        ShownCase{"float_as_its_text", 0.1, {ado::adDouble, 0}, "0.1"},
        ShownCase{"large_float_in_plain_digits", 1e10, {ado::adDouble, 0}, "10000000000"},
        ShownCase{"small_float_in_plain_digits", -2.5e-5, {ado::adDouble, 0}, "-0.000025"},
        ShownCase{"unknown_column_keeps_the_value", 1234.5, {}, "1234.5"},
        ShownCase{"text", QStringLiteral("uno"), {ado::adVarWChar, 0}, "uno"}),
    [](const ::testing::TestParamInfo<ShownCase>& info) { return std::string(info.param.name); });
