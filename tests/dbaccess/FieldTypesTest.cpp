/*
 * Tests the helpers that classify ADO type numbers and cut qualified table and field names. Most
 * helpers take an optional Status that reports bad input: 13 for a value that is not a number, 94
 * for null, and 5 for a name too short to cut. A few reject input quietly instead.
 */
#include "dbaccess/FieldTypes.h"

#include <gtest/gtest.h>

using namespace dbaccess::fieldtypes;

namespace {

TEST(FieldTypes, ClassifyAdoTypeNumbers)
{
    // 135 and 137 count as dates, and 8 does not.
    EXPECT_TRUE(adodate(135));
    EXPECT_TRUE(adodate(137));
    EXPECT_FALSE(adodate(8));
    // Text types get a single quote as their delimiter; numeric type 3 gets none.
    EXPECT_EQ(ADOComilla(7), QStringLiteral("'"));
    EXPECT_EQ(ADOComilla(200), QStringLiteral("'"));
    EXPECT_EQ(ADOComilla(3), QString());
    EXPECT_FALSE(ADONumeric(6));
    EXPECT_TRUE(ADONumeric(131));
    EXPECT_TRUE(ADOCurrency(6));
    // The type may also come as a numeric string.
    EXPECT_TRUE(ADOBoolean(QStringLiteral("11")));
    EXPECT_TRUE(ADOText(203));
}

TEST(FieldTypes, BadTypesAreErrors)
{
    ado::Status st;
    // A non-numeric string fails with 13 and a null fails with 94, but adodate returns false on
    // null and leaves its Status ok.
    EXPECT_FALSE(ADOText(QStringLiteral("abc"), &st));
    EXPECT_EQ(st.number(), 13);
    ado::Status nullError;
    EXPECT_FALSE(ADOCurrency(QVariant(), &nullError));
    EXPECT_EQ(nullError.number(), 94);
    ado::Status quiet;
    EXPECT_FALSE(adodate(QVariant(), &quiet));
    EXPECT_TRUE(quiet.ok());
}

TEST(NameHelpers, CutQualifiedNames)
{
    QString name = QStringLiteral("dbo.TABLA.CAMPO");
    // With 5, everything up to the first dot is removed and the argument itself is changed. With 0
    // or 1, the part before or after the dot is returned.
    EXPECT_EQ(stSTF(name, 5), QStringLiteral("TABLA.CAMPO"));
    EXPECT_EQ(name, QStringLiteral("TABLA.CAMPO"));
    EXPECT_EQ(stSTF(name, 0), QStringLiteral("TABLA"));
    EXPECT_EQ(stSTF(name, 1), QStringLiteral("CAMPO"));
    QString owner = QStringLiteral("dbo.CLIENTES");
    // StripOwner also writes the shortened name back into its argument.
    EXPECT_EQ(StripOwner(owner), QStringLiteral("CLIENTES"));
    EXPECT_EQ(owner, QStringLiteral("CLIENTES"));

    // Brackets are added only when the name has a blank and is not already bracketed.
    EXPECT_EQ(AddBrackets(QStringLiteral("Mi Tabla")), QStringLiteral("[Mi Tabla]"));
    EXPECT_EQ(AddBrackets(QStringLiteral("[Mi Tabla]")), QStringLiteral("[Mi Tabla]"));
    EXPECT_EQ(AddBrackets(QStringLiteral("MiTabla")), QStringLiteral("MiTabla"));
    EXPECT_EQ(StripConnect(QStringLiteral("CLIENTES -> BASE2")), QStringLiteral("CLIENTES"));
    EXPECT_EQ(StripBrackets(QStringLiteral("[Mi Tabla]")), QStringLiteral("Mi Tabla"));
    // The first and last characters are dropped whatever they are, so "[ab" gives "a".
    EXPECT_EQ(StripBrackets(QStringLiteral("[ab")), QStringLiteral("a"));
    // Everything from the last backslash on is removed; a name with no folder before it gives an
    // empty string.
    EXPECT_EQ(StripFileName(QStringLiteral("C:\\Datos\\base.mdb")), QStringLiteral("C:\\Datos"));
    EXPECT_EQ(StripFileName(QStringLiteral("base.mdb")), QString());
    EXPECT_EQ(StripFileName(QStringLiteral("\\base.mdb")), QString());

    ado::Status st;
    // Nothing before the arrow, and a lone bracket, both fail with 5.
    StripConnect(QStringLiteral("->X"), &st);
    EXPECT_EQ(st.number(), 5);
    ado::Status st2;
    StripBrackets(QStringLiteral("["), &st2);
    EXPECT_EQ(st2.number(), 5);
}

} // namespace
