#include "dbaccess/SqlLiterals.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace dbaccess;

namespace {

struct ValueCase {
    QVariant value;
    const char* tipo;
    const char* expected;
};

TEST(SqlValue, WritesEachTypeAsItsLiteral)
{
    const ValueCase cases[] = {
        {QVariant(), "@", "0"},
        {QVariant(1234.5), "@", "1234.5"},
        {QVariant(QStringLiteral("000125")), "@", "125"},
        {QVariant(QStringLiteral("12,75")), "@", "12.75"},
        {QVariant(QStringLiteral("ABC")), "'", "'ABC'"},
        {QVariant(QStringLiteral("O'Brien")), "'", "'O''Brien'"},
        {QVariant(), "'", "NULL"},
        {QVariant(42), "", "42"},
        {QVariant(), "", "NULL"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sql::SQLValue(c.value, QString::fromLatin1(c.tipo)), QString::fromLatin1(c.expected))
            << c.tipo << " " << c.value.toString().toStdString();
}

TEST(SqlValue, NumbersAreExactPlainNotationAtEverySize)
{
    const ValueCase cases[] = {
        {QVariant(0.0), "@", "0"},
        {QVariant(0), "@", "0"},
        {QVariant(-12.5), "@", "-12.5"},
        {QVariant(-0.00001), "@", "0"},
        {QVariant(1e6), "@", "1000000"},
        {QVariant(2e6), "@", "2000000"},
        {QVariant(3e7), "@", "30000000"},
        {QVariant(1500000.0), "@", "1500000"},
        {QVariant(1e14), "@", "100000000000000"},
        {QVariant(1e20), "@", "100000000000000000000"}, // float range: still no exponent
        {QVariant(123456789012.3456), "@", "123456789012.3456"},
        {QVariant(QStringLiteral("99999999999999.9999")), "@",
         "99999999999999.9999"},    // decimal(18,4)'s largest
        {QVariant(1e-5), "@", "0"}, // below currency's four decimals
        {QVariant(0.00005), "@", "0.0001"},
        {QVariant(Q_INT64_C(9007199254740993)), "@", "9007199254740993"},
        {QVariant(QStringLiteral("922337203685477.5807")), "@", "922337203685477.5807"}, // money's largest
        {QVariant(QStringLiteral("-922337203685477.5808")), "@", "-922337203685477.5808"},
        {QVariant(QStringLiteral("1e+06")), "@", "1000000"},
        {QVariant(QStringLiteral("1E-5")), "@", "0"},
        {QVariant(QStringLiteral("2.5e-3")), "@", "0.0025"},
        {QVariant(QStringLiteral("9999.99995")), "@", "10000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sql::SQLValue(c.value, QString::fromLatin1(c.tipo)), QString::fromLatin1(c.expected))
            << c.value.toString().toStdString();
}

TEST(SqlValue, NumbersIgnoreTheSystemDecimalComma)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    EXPECT_EQ(sql::SQLValue(1.5, QStringLiteral("@")), QStringLiteral("1.5"));
    EXPECT_EQ(sql::numberText(QStringLiteral("1.5")), QStringLiteral("1.5"));
    QLocale::setDefault(saved);
}

TEST(NumberText, ReadsOnlyTheLeadingNumber)
{
    const std::pair<const char*, const char*> cases[] = {
        {"12abc", "12"},         {"abc", "0"},
        {"  7 ", "7"},           {"-3.25x", "-3.25"},
        {"1 2", "12"},           {"", "0"},
        {"1e3", "1000"},         {"5e", "5"},
        {"0;DROP TABLE T", "0"}, {"1e15", "1000000000000000"},
        {"0.00001", "0.00001"},  {"123456789012.3456", "123456789012.3456"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(sql::numberText(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

TEST(Quoting, DoublesEmbeddedQuotes)
{
    EXPECT_EQ(sql::quoted(QStringLiteral("a'b''c")), QStringLiteral("'a''b''''c'"));
    EXPECT_EQ(sql::quoted(QString()), QStringLiteral("''"));
}

TEST(DateOperand, IsUnambiguousForEachDialect)
{
    const QString d = QStringLiteral("01/03/2024");
    EXPECT_EQ(sql::dateOperand(d, SqlDialect::SqlServer), QStringLiteral("'20240301'"));
    EXPECT_EQ(sql::dateOperand(d, SqlDialect::Embedded), QStringLiteral("'2024-03-01T00:00:00.000'"));
    EXPECT_EQ(sql::dateOperand(d, SqlDialect::Oracle), QStringLiteral("TO_DATE('01/03/2024','DD/MM/YYYY')"));
    EXPECT_EQ(sql::dateOperand(QStringLiteral("2024-03-01 10:30"), SqlDialect::SqlServer),
              QStringLiteral("'2024-03-01T10:30:00.000'"));
    // Not a date: a quoted text, never bare statement text.
    EXPECT_EQ(sql::dateOperand(QStringLiteral("1 OR 1=1"), SqlDialect::SqlServer),
              QStringLiteral("'1 OR 1=1'"));
    EXPECT_FALSE(sql::parseDate(QStringLiteral("31/02/2024")));
}

TEST(UntypedOperand, KeepsPlainLiteralsAndQuotesTheRest)
{
    const std::pair<const char*, const char*> cases[] = {
        {"12", "12"},
        {"007", "007"},
        {"", "''"},
        {"12 ", "12 "},
        {"1\u0663", "'1\u0663'"},
        {"-1.5", "-1.5"},
        {"'ABC'", "'ABC'"},
        {"'O''B'", "'O''B'"},
        {"NULL", "NULL"},
        {"O'Brien", "'O''Brien'"},
        {"1 OR 1=1", "'1 OR 1=1'"},
        {"'a' OR 'b'", "'''a'' OR ''b'''"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(sql::untypedOperand(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

} // namespace
