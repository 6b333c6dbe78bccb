#include "sqltools/Progress.h"

#include <QApplication>
#include <QImage>
#include <gtest/gtest.h>

using sqltools::progressFace;

TEST(ProgressFace, PercentRules)
{
    const struct {
        double value;
        bool finished;
        int percent;
    } cases[] = {{50, false, 50}, {100, false, 99}, {100, true, 100},
                 {0.4, false, 1}, {0, false, 1},    {0, true, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(progressFace("x", c.value, 100, c.finished).percent, c.percent) << c.value;
    EXPECT_EQ(progressFace("Analizando Script 0", 0, 100, false).caption, "Analizando Script 0 1%");
}

TEST(ProgressBox, DrawsTheBarAndRedrawsTheKeptValue)
{
    QWidget form;
    auto* box = new sqltools::StatusBox(&form);
    box->resize(200, 20);
    form.show();

    Sorvalt::DibujaAvance(box, 50, 100, false, "Mitad");
    EXPECT_EQ(box->face().caption, "Mitad 50%");
    const QImage img = box->grab().toImage();
    EXPECT_EQ(img.pixelColor(5, 2), QColor(0, 0, 128));
    EXPECT_EQ(img.pixelColor(195, 2), QColor(255, 255, 255));

    // -1 redraws the value kept from the last call, whatever the caller's value.
    Sorvalt::DibujaAvance(box, -1, 100, false, "Otra");
    EXPECT_EQ(box->face().caption, "Otra 50%");
    Sorvalt::DibujaAvance(box, 0, 100, false, "Cero");
    Sorvalt::MuestraAvance(75, "Analizando Script 0", true, &form);
    EXPECT_EQ(box->face().caption, "Analizando Script 0 1%");
}

TEST(ProgressBox, NoWindowOrNoBoxDrawsNothing)
{
    QWidget plain;
    EXPECT_EQ(Sorvalt::CajaDe(nullptr), nullptr);
    EXPECT_EQ(Sorvalt::CajaDe(&plain), nullptr);
    Sorvalt::MuestraAvance(0, "x", std::nullopt, &plain);
    Sorvalt::MuestraAvance(0, "x", std::nullopt, nullptr);
}

TEST(ProgressBox, ManyCallsCostFewRepaintsAndTheLastFaceShows)
{
    QWidget form;
    auto* box = new sqltools::StatusBox(&form);
    box->resize(200, 20);
    form.show();
    for (int i = 0; i < 2000; ++i)
        Sorvalt::MuestraAvance(QStringLiteral("Linea %1").arg(i), box);
    EXPECT_LT(box->immediateRepaints(), 2000);
    EXPECT_EQ(box->face().caption, "Linea 1999 1%");
}
