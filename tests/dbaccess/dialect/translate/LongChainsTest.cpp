// Flat chains of operators, as generated scripts write them: read in one pass over their length, answered
// as SQL Server answers them where the engine can nest them, refused with 191 where it cannot.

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

TEST_F(LongChains, AHundredThousandTextsJoinedAnswerTheWholeTextInOrder)
{
    const auto digit = [](int i) { return QStringLiteral("'%1'").arg(i % 10); };
    QString expected;
    for (int i = 0; i < 100000; ++i)
        expected += QChar(u'0' + i % 10);
    auto r = tsql_->execute(chain("+", 100000, digit));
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

TEST_F(LongChains, NumbersAddedAnswerTheirSumUpToTheEnginesDepthAndAreRefusedWith191Beyond)
{
    const auto one = [](int) { return QStringLiteral("1"); };
    EXPECT_EQ(scalar(chain("+", 400, one)).toInt(), 400);
    EXPECT_EQ(scalar(chain("*", 300, one) + QStringLiteral("-1")).toInt(), 0);
    EXPECT_EQ(native(chain("+", 100000, one)), 191);
    EXPECT_EQ(native(chain(" - ", 100000, [](int i) { return QStringLiteral("%1").arg(i); })), 191);
}
