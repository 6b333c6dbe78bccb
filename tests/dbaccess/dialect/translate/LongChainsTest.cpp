// Flat chains of operators, as generated scripts write them: read in one pass over their length, answered
// as SQL Server answers them, from the left, up to the server's 65,535 operands and refused with 8632 beyond.

#include "Fixture.h"

namespace {

// SELECT first op term op term ..., `terms` operands in all; `term(i)` writes the i-th.
template <typename Term> QString chain(const char* op, int terms, Term term)
{
    QString out = QStringLiteral("select ") + term(0);
    out.reserve(out.size() + qsizetype(terms) * 6);
    for (int i = 1; i < terms; ++i)
        out += QLatin1String(op) + term(i);
    return out;
}

class LongChains : public DialectTest {};

} // namespace

TEST_F(LongChains, TextsJoinedUpToTheServersLimitAnswerTheWholeTextInOrder)
{
    const auto digit = [](int i) { return QStringLiteral("'%1'").arg(i % 10); };
    QString expected;
    for (int i = 0; i < 65535; ++i)
        expected += QChar(u'0' + i % 10);
    auto r = tsql_->execute(chain("+", 65535, digit));
    ASSERT_TRUE(r.ok) << r.error.description.toStdString();
    ASSERT_TRUE(r.rows && r.rows->next());
    EXPECT_EQ(r.rows->value(0).toString(), expected);
    // conversions among the texts, with comments and line breaks between them
    QString mixedText;
    const auto mixed = [&mixedText](int i) {
        mixedText += i % 1000 == 0 ? QString::number(i) : QStringLiteral("-");
        return i % 1000 == 0 ? QStringLiteral("/*c*/CAST(%1 AS varchar)\n").arg(i) : QStringLiteral("'-'");
    };
    r = tsql_->execute(chain("+", 20000, mixed));
    ASSERT_TRUE(r.ok) << r.error.description.toStdString();
    ASSERT_TRUE(r.rows && r.rows->next());
    EXPECT_EQ(r.rows->value(0).toString(), mixedText);
}

TEST_F(LongChains, NumbersAnswerFromTheLeftAsTheServerUpToItsLimitOfOperands)
{
    const auto one = [](int) { return QStringLiteral("1"); };
    // int's range is checked at each step from the left: 2147483647+1-1... fails at its first step
    const auto swing = [](int first) {
        return [first](int i) { return i == 0 ? QString::number(first) : QLatin1String(i % 2 ? "1" : "-1"); };
    };
    const BuiltBatch cases[] = {
        {chain("+", 400, one), "400"},
        {chain("*", 300, one) + QStringLiteral("-1"), "0"},
        {chain("+", 65535, one), "65535"},
        {chain("+", 65536, one), nullptr, 8632},
        {chain(" - ", 100000, [](int i) { return QString::number(i); }), nullptr, 8632},
        {chain("+", 301, swing(2147483647)), nullptr, 8115},
        {chain("+", 301, swing(2147483646)), "2147483646"},
        {chain("+", 300, [](int i) { return QLatin1String(i == 0 ? "'1'" : "1"); }), "300"},
        {chain("+", 600, [](int i) { return QLatin1String(i % 2 ? "3" : "2*"); }).replace("*+", "*"), "1800"},
        // decimals exact at their scale, not doubles
        {chain("+", 1000, [](int) { return QStringLiteral("0.1"); }), "100"},
    };
    runBatches(cases);
}

TEST_F(LongChains, ColumnsAnswerByTheirDeclaredTypesFromTheLeftUpToTheServersLimit)
{
    ok(QStringLiteral("CREATE TABLE [dbo].[Importes]([uno] int, [tope] int, [grande] bigint,"
                      " [decimo] decimal(3,1), [cent] money, [medio] float)\n"
                      "insert into Importes values(1,2147483647,2147483647,0.1,0.01,0.5)"));
    const auto named = [](const char* column) {
        return [column](int i) {
            // the spellings scripts use: brackets or not, comments and line breaks between operands
            return i % 7 == 3   ? QStringLiteral("/*x*/[%1]").arg(QLatin1String(column))
                   : i % 5 == 1 ? QStringLiteral("\n%1").arg(QLatin1String(column)).toUpper()
                                : QLatin1String(column);
        };
    };
    const auto swing = [](const char* column) {
        return [column](int i) { return i == 0 ? QLatin1String(column) : QLatin1String(i % 2 ? "1" : "-1"); };
    };
    // SELECT <chain> FROM Importes
    const auto over = [](const QString& select) { return select + QStringLiteral(" from Importes"); };
    const BuiltBatch cases[] = {
        {over(chain("+", 66, named("uno"))), "66"},
        {over(chain("+", 128, named("uno"))), "128"},
        {over(chain("+", 400, named("uno"))), "400"},
        {over(chain("+", 65535, named("uno"))), "65535"},
        {over(chain("+", 65536, named("uno"))), nullptr, 8632},
        // int's range by the column's declared type, at each step from the left
        {over(chain("+", 101, swing("tope"))), nullptr, 8115},
        {over(chain("+", 301, swing("tope"))), nullptr, 8115},
        {over(chain("+", 301, swing("grande"))), "2147483647"},
        {over(chain("-", 300, named("uno")) + QStringLiteral("*2+1")), "-298"},
        {over(chain("+", 300, [](int) { return QStringLiteral("uno*2"); })), "600"},
        // decimals and money exact at their scale, not doubles
        {over(chain("+", 1000, named("decimo"))), "100"},
        {over(chain("+", 90, named("decimo"))), "9"},
        {over(chain("+", 1000, named("cent"))), "10"},
        {over(chain("+", 100, named("decimo")) + QStringLiteral("/3")), "9.933333"},
        // a float first makes every step a float's; int's division truncates
        {over(chain("+", 100, [](int i) { return QLatin1String(i ? "uno" : "medio"); }) + QStringLiteral("/2")),
         "98.5"},
        {QStringLiteral("select count(*) from Importes where ") + chain("+", 200, named("uno")).mid(7) +
             QStringLiteral("=200"),
         "1"},
    };
    runBatches(cases);
}
