#include "Fixture.h"

namespace {

struct ColumnsCase {
    const char* name;
    const char* query;
    QStringList types;  // empty when SQLite's own report stands
    QList<bool> unnamed;
};

class ResultColumnsTest : public DialectTest, public ::testing::WithParamInterface<ColumnsCase> {};

} // namespace

TEST_P(ResultColumnsTest, TheWrittenFormTellsEachColumnsTypeAndName)
{
    const ColumnsCase& c = GetParam();
    ok(QStringLiteral("CREATE TABLE R1 (a int, b datetime)"));
    const auto r = ok(QString::fromUtf8(c.query));
    QStringList types;
    QList<bool> unnamed;
    for (const dialect::ResultColumn& col : r.rowColumns) {
        types << col.type;
        unnamed << col.unnamed;
    }
    EXPECT_EQ(types, c.types);
    EXPECT_EQ(unnamed, c.unnamed);
}

INSTANTIATE_TEST_SUITE_P(
    Queries, ResultColumnsTest,
    ::testing::Values(
        ColumnsCase{"columns_as_they_are", "SELECT a, R1.b FROM R1", {}, {}},
        ColumnsCase{"aliases_in_every_form",
                    "SELECT CAST(a AS bit) AS x, GETDATE() AS [y], CONVERT(decimal(12,2), a) z FROM R1",
                    {"bit", "datetime", "decimal(12,2)"},
                    {false, false, false}},
        ColumnsCase{"expressions_without_a_name",
                    "SELECT TOP 5 a + 1, 2.50, 1e10, 'x', NULL FROM R1 ORDER BY a",
                    {"", "decimal(3,2)", "float", "", ""},
                    {true, true, true, true, true}},
        ColumnsCase{"an_operand_is_no_alias", "SELECT 1 - a FROM R1", {""}, {true}},
        ColumnsCase{
            "decimals_and_money_typed_as_the_operators_type_them",
            "SELECT 1.0/3 q, 100.00/7 r, CAST(10 AS money)/3 m, -0.5 h, ROUND(748.58, 1) x, (2.5 * 2) y, "
            "CAST(1 AS decimal(10,2)) + 1 z, CONVERT(decimal(4,1), a) / 4 w, 7 / 2 i FROM R1",
            {"decimal(7,6)", "decimal(9,6)", "money", "decimal(1,1)", "decimal(5,2)", "decimal(4,1)",
             "decimal(11,2)", "decimal(9,6)", ""},
            {false, false, false, false, false, false, false, false, false}},
        ColumnsCase{
            "texts_keep_the_type_their_values_give", "SELECT CAST(a AS varchar(10)) AS t FROM R1", {}, {}},
        ColumnsCase{"a_star_hides_the_places", "SELECT *, GETDATE() FROM R1", {}, {}}),
    [](const ::testing::TestParamInfo<ColumnsCase>& info) { return std::string(info.param.name); });
