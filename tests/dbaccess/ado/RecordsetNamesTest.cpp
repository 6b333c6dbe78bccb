#include "dbaccess/ado/Recordset.h"

#include <gtest/gtest.h>

namespace {

// A field is found by its name in any case and with blanks around, the first of equal names winning;
// letters past ASCII too.
TEST(RecordsetNames, FieldsAreFoundByNameInAnyCase)
{
    ado::Recordset rs;
    rs.openDetached({{QStringLiteral("Año"), ado::adInteger, 4, 10, 0},
                     {QStringLiteral("NOMBRE"), ado::adVarWChar, 10, 0, 0},
                     {QStringLiteral("nombre"), ado::adVarWChar, 10, 0, 0},
                     {QStringLiteral("\u212A"), ado::adInteger, 4, 10, 0}}, // KELVIN SIGN, lower case "k"
                    {{2024, QStringLiteral("primero"), QStringLiteral("segundo"), 7}});
    const struct {
        const char* name;
        QVariant value;
    } cases[] = {{"Año", 2024},
                 {" AÑO ", 2024},
                 {"año", 2024},
                 {"Nombre", QStringLiteral("primero")},
                 {"nombre", QStringLiteral("primero")},
                 {"k", 7},
                 {"K", 7},
                 {"Ano", QVariant()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rs.value(QString::fromUtf8(c.name)), c.value);
        const ado::Field* field = rs.Fields().Item(QString::fromUtf8(c.name));
        EXPECT_EQ(field ? field->Value() : QVariant(), c.value);
    }
    EXPECT_EQ(rs.Fields().Item(QStringLiteral("nombre"))->Name(), QStringLiteral("NOMBRE"));
}

} // namespace
