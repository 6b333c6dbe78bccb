#include "dbaccess/dialect/types/DateTexts.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <random>

namespace {

// Texts of the characters dates are written with, and a few others.
std::vector<QString> dateLikeTexts()
{
    std::vector<QString> out = {
        QString(), QStringLiteral(" "), QStringLiteral("1/2/2020"), QStringLiteral(" 01/02/2020 "),
        QStringLiteral("1/2/2020 10:30"), QStringLiteral("1/2/2020\t10:30:15"), QStringLiteral("1/2/2020 10:30:1"),
        QStringLiteral("1/2/2020 10:301"), QStringLiteral("1/2/20201"), QStringLiteral("001/2/2020"),
        QStringLiteral("20200102"), QStringLiteral("20200102T10:30"), QStringLiteral("2020-01-02 T 10:30:00.123"),
        QStringLiteral("2020.1.2"), QStringLiteral("2020-01-02\n"), QStringLiteral("202001021"),
        QStringLiteral("2020-01-02T"), QStringLiteral("1/2/2020 T10:30"), QStringLiteral("12345-1-1"),
        QStringLiteral("1-123-1"), QStringLiteral("1-1-12345"), QStringLiteral("1/2/2020 10:30 "),
        QStringLiteral("Ene 1 2020"), QStringLiteral("1/2/2020 ١٠:30"), QStringLiteral("١/2/2020"),
        QStringLiteral("1/2/2020\u00a010:30"), QStringLiteral("2020-01-02\u200310:30"),
    };
    // dates of every form near the ones read, and past them
    for (const char* lead : {"", " "})
        for (const char* day : {"", "1", "01", "123", "2020"})
            for (const char* sep : {"/", "-", "."})
                for (const char* month : {"1", "12", "123"})
                    for (const char* year : {"20", "2020", "20201"})
                        for (const char* time : {"", " 1:00", " 10:00", "  10:00:00", " 10:00:0", " 10:0", "\t1:00 ",
                                                 " 1:00:00 ", "T10:00", " 10:00x", " 10:00:00.5", " 100:00"})
                            for (const char* tail : {"", " ", "\n", "x"})
                                out.push_back(QLatin1String(lead) + QLatin1String(day) + QLatin1String(sep) +
                                              QLatin1String(month) + QLatin1String(sep) + QLatin1String(year) +
                                              QLatin1String(time) + QLatin1String(tail));
    // runs of digits between separators and blanks, so that many texts come near a date
    const QString marks = QStringLiteral("///:: -.T\t\nx");
    std::mt19937 random(20261216);
    for (int k = 0; k < 60000; ++k) {
        QString text;
        for (int pieces = int(random() % 9); pieces > 0; --pieces) {
            if (random() % 2) {
                for (int d = int(random() % 3 == 0 ? random() % 10 : 1 + random() % 4); d > 0; --d)
                    text += QChar(u'0' + char16_t(random() % 10));
            } else {
                text += marks[qsizetype(random() % quint32(marks.size()))];
            }
        }
        out.push_back(text);
    }
    return out;
}

} // namespace

// A day-first date text, perhaps with a time after any blanks, is found as a date.
TEST(DateForms, DayFirstDatesAreFoundAsDates)
{
    const QRegularExpression dayFirst(
        QStringLiteral("^\\s*(\\d{1,2})/(\\d{1,2})/(\\d{4})(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?\\s*$"));
    for (const QString& text : dateLikeTexts())
        if (dayFirst.match(text).hasMatch()) {
            EXPECT_TRUE(dialect::looksLikeDate(text)) << text.toStdString();
        }
}

// A text of a date form in digits is found as the expression finds it.
TEST(DateForms, DigitDatesReadAsTheExpressionReadsThem)
{
    const QRegularExpression re(QStringLiteral(
        "^\\s*(?:\\d{8}|\\d{1,4}[-/.]\\d{1,2}[-/.]\\d{1,4})(?:[\\sT]+\\d{1,2}:\\d{2}[0-9:.]*)?\\s*$"));
    for (const QString& text : dateLikeTexts()) {
        qsizetype first = 0;
        while (first < text.size() && text[first].isSpace())
            ++first;
        const bool expected = first < text.size() && text.size() <= 40 &&
                              (text[first].isDigit() ? re.match(text).hasMatch() || dialect::namesAMonth(text)
                                                     : dialect::namesAMonth(text));
        EXPECT_EQ(dialect::looksLikeDate(text), expected) << text.toStdString();
    }
}
