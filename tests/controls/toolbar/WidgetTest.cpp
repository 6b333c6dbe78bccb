/*
 * Draws the UtilZel widget and checks pixel colours, item layout and mouse events against the
 * model. Layout values are in twips and are divided by the fixture's 15 twips per pixel to find
 * pixels in a grabbed image. The fixture calls InitProperties, then place resizes the widget and
 * runs Redistribuir before anything is measured. Mouse tests also call showBar, so events reach a
 * widget that is on screen and laid out at its shown size.
 */
#include "ToolbarFixtures.h"

#include "controls/toolbar/UtilZel.h"
#include "support/FitCheck.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace toolbar;
using toolbartest::ContextFixture;

namespace {

struct Widget : ::testing::Test {
    ContextFixture fx;
    UtilZel bar{fx.context};

    Widget() { bar.InitProperties(); }

    // Sizes take effect at the next relayout, as in the family's control.
    void place(int w, int h)
    {
        bar.resize(w, h);
        // Resizing alone does not move items; Redistribuir makes the new size take effect.
        bar.model().Redistribuir();
    }
    // Values are truncated, so 450 twips becomes 30 pixels and 449 becomes 29.
    QPoint pixel(double xTwips, double yTwips) const { return QPoint(int(xTwips / 15), int(yTwips / 15)); }
    QColor at(const QImage& image, QPoint p) const { return image.pixelColor(p); }
    // Gives the pixel centre of item i's box, used as the target for mouse events.
    QPoint centreOf(int i) const { return bar.currentLayout().items[i].itemBox.center().toPoint() / 15; }
    void showBar()
    {
        bar.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
        // The layout is redone after exposure, so item boxes match the size the window really got.
        bar.model().Redistribuir();
    }
};

TEST_F(Widget, FaceTakesTheColourOfEachStyle)
{
    place(80, 500);
    // For each style from 1 to 5, a point 30 twips right of and 200 twips below the first item's
    // corner (2, 13 px) must show that style's normal colour.
    for (int style = 1; style <= 5; ++style) {
        bar.setEstilo(style);
        const QImage image = bar.grab().toImage();
        const QRectF box = bar.currentLayout().items[0].itemBox;
        EXPECT_EQ(at(image, pixel(box.left() + 30, box.top() + 200)), toQColor(paletaEstilo(style).normal))
            << style;
    }
}

TEST_F(Widget, HorizontalBarFillsTheBandBelowIt)
{
    bar.setHorizontal(true);
    place(600, 100);
    const QImage image = bar.grab().toImage();
    // At 600x100 px, the row at y=90 near the bottom edge shows the separator colour, and (3, 30)
    // shows the effective background.
    EXPECT_EQ(at(image, QPoint(300, 90)), toQColor(bar.model().ColorSeparador()));
    EXPECT_EQ(at(image, QPoint(3, 30)), toQColor(bar.model().ColorFondoEfectivo()));
}

// QRect's right() and bottom() are inclusive, so the loops use <= to cover every pixel of the
// area.
int countPixels(const QImage& image, const QRect& area, const QColor& colour)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) == colour)
                ++n;
    return n;
}

TEST_F(Widget, CheckBoxShowsAWhiteTickOnlyWhenChecked)
{
    bar.setEstilo(2);
    bar.ClearItems();
    bar.AddItem(QStringLiteral("MARCA"), QString(), QString(), true);
    place(80, 500);
    const ItemLayout& it = bar.currentLayout().items[0];
    // The box is 240 x 250 twips from checkOrigin, about 16 x 17 px once aligned outward.
    const QRect area = QRectF(it.checkOrigin / 15, QSizeF(240.0 / 15, 250.0 / 15)).toAlignedRect();
    const QColor white(255, 255, 255);
    // The unchecked box is drawn in the style 2 background lightened by 34. White pixels appear
    // only after the item is checked.
    const QColor light = toQColor(ToolbarModel::AjustarColor(rgb(42, 42, 42), 34));
    QImage image = bar.grab().toImage();
    EXPECT_EQ(countPixels(image, area, white), 0);
    EXPECT_GT(countPixels(image, area, light), 0);
    bar.SetItemChecked(QStringLiteral("MARCA"), true);
    image = bar.grab().toImage();
    EXPECT_GT(countPixels(image, area, white), 0);
}

TEST_F(Widget, BadgeAndDisabledLook)
{
    bar.setEstilo(2);
    place(80, 500);
    bar.SetItemBadge(QStringLiteral("BORRAR"), 3);
    bar.SetItemEnabled(QStringLiteral("NUEVO"), false);
    const QImage image = bar.grab().toImage();
    const ItemLayout& borrar = bar.currentLayout().items[1];
    // In the default item list, item 1 is BORRAR, whose badge shows as blue. Item 0 is NUEVO,
    // whose disabled face is 36,36,36 instead of style 2's 42,42,42.
    EXPECT_EQ(at(image, pixel(borrar.badge.left() + 20, borrar.badge.top() + 20)), QColor(0, 120, 215));
    const QRectF nuevo = bar.currentLayout().items[0].itemBox;
    EXPECT_EQ(at(image, pixel(nuevo.left() + 30, nuevo.top() + 200)), QColor(36, 36, 36));
}

TEST_F(Widget, PngIconIsShrunkKeepingItsProportionsAndCentred)
{
    // A PNG named after the item NUEVO in img_menu beside the program is used as its icon once
    // RefreshIcons runs.
    QDir().mkpath(fx.dir.file(QStringLiteral("img_menu")));
    QImage red(128, 96, QImage::Format_ARGB32);
    red.fill(QColor(200, 30, 30));
    ASSERT_TRUE(red.save(fx.dir.file(QStringLiteral("img_menu/NUEVO.png")), "PNG"));
    place(80, 700);
    bar.RefreshIcons();
    ASSERT_TRUE(bar.model().item(0).TieneIcono);
    const ItemLayout& it = bar.currentLayout().items[0];
    ASSERT_TRUE(it.iconVisible);
    // 42 x 32 pixels (128 x 96 scaled to 42 wide) in a 56 x 35 box: 7 pixels in from the left.
    const QImage image = bar.grab().toImage();
    const QPoint corner = (it.iconBox.topLeft() / 15).toPoint();
    const int mid = corner.y() + 17;
    // The image spans columns 7 to 48 of the box: pixels 8 and 47 lie inside it, while 4 and 52
    // lie in the margins.
    EXPECT_EQ(at(image, QPoint(corner.x() + 8, mid)), QColor(200, 30, 30));
    EXPECT_EQ(at(image, QPoint(corner.x() + 47, mid)), QColor(200, 30, 30));
    EXPECT_NE(at(image, QPoint(corner.x() + 4, mid)), QColor(200, 30, 30));
    EXPECT_NE(at(image, QPoint(corner.x() + 52, mid)), QColor(200, 30, 30));
    // The caption moves below the box.
    EXPECT_DOUBLE_EQ(it.caption.top(), it.itemBox.bottom() + 10);
    // A second grab does not raise the count, so the scaled image is kept and reused rather than
    // rescaled at each paint.
    EXPECT_EQ(bar.model().icons().resampleCount(), 1);
    bar.grab();
    EXPECT_EQ(bar.model().icons().resampleCount(), 1);
}

TEST_F(Widget, HoverRepaintsTheOldAndTheNewItemOnly)
{
    bar.LoadVSCodeSample();
    place(80, 700);
    showBar();
    std::vector<int> repainted;
    bar.setRepaintObserver([&repainted](int i) { repainted.push_back(i); });
    QTest::mouseMove(&bar, centreOf(2));
    EXPECT_EQ(bar.model().ItemBajoMouse(), 2);
    // Cleared after the first move, so only the change from item 2 to item 5 is counted.
    repainted.clear();
    QTest::mouseMove(&bar, centreOf(5));
    EXPECT_EQ(repainted, (std::vector<int>{2, 5}));
    repainted.clear();
    // Moving within the same item repaints nothing.
    QTest::mouseMove(&bar, centreOf(5) + QPoint(1, 1));
    EXPECT_TRUE(repainted.empty());
}

TEST_F(Widget, ClickOnACheckableItemReportsTheCheckThenTheClick)
{
    bar.ClearItems();
    bar.AddItem(QStringLiteral("IMPRESORA"), QStringLiteral("Impresora"), QString(), true);
    bar.AddItem(QStringLiteral("nuevo"), QStringLiteral("Nuevo"));
    place(80, 500);
    showBar();
    QStringList events;
    QObject::connect(&bar, &UtilZel::CheckClick, [&events](const QString& caption, bool checked) {
        events << QStringLiteral("check %1 %2")
                      .arg(caption, checked ? QStringLiteral("true") : QStringLiteral("false"));
    });
    QObject::connect(&bar, &UtilZel::ItemClick, [&events](const QString& tag) { events << tag; });
    // The first click is on the checkable item and reports the check before the click. The tag
    // "nuevo" comes back uppercased, and only the clicked plain item becomes active.
    QTest::mouseClick(&bar, Qt::LeftButton, {}, centreOf(0));
    QTest::mouseClick(&bar, Qt::LeftButton, {}, centreOf(1));
    EXPECT_EQ(events, (QStringList{QStringLiteral("check Impresora true"), QStringLiteral("IMPRESORA"),
                                   QStringLiteral("NUEVO")}));
    EXPECT_TRUE(bar.ImpresoraChecked());
    EXPECT_EQ(bar.model().ItemActivo(), 1);

    events.clear();
    // With the whole control disabled, a click emits neither signal.
    bar.setEnabledProperty(false);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, centreOf(1));
    EXPECT_TRUE(events.isEmpty());
}

// A bar filled before its window is shown lays its items out at the size it is first shown with, without
// a Redistribuir from its host. Laid out at a child's first 100x30 px, a bar that takes its orientation from
// its shape came out horizontal, and only its first item lay inside the narrow column it is shown in.
TEST(FirstShow, ItemsAreLaidOutAtTheSizeTheBarIsFirstShownWith)
{
    ContextFixture fx;
    QWidget host;
    auto* row = new QHBoxLayout(&host);
    row->setContentsMargins(0, 0, 0, 0);
    auto* side = new UtilZel(fx.context, &host);
    side->InitProperties();
    side->LoadVSCodeSample();
    side->setFixedWidth(68);
    row->addWidget(side);
    row->addWidget(new QLabel(QStringLiteral("Formulario")), 1);
    host.resize(640, 560);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    // The layout is taken straight after the first show, with no Redistribuir from the test, and
    // is then compared with the one a later Redistribuir gives.
    const ToolbarLayout first = side->currentLayout();
    EXPECT_FALSE(first.horizontal);
    // The widget's size converted to twips, the unit the item boxes use.
    const QRectF bar(0, 0, side->width() * 15.0, side->height() * 15.0);
    int shown = 0;
    for (const ItemLayout& item : first.items) {
        if (!item.shown)
            continue;
        ++shown;
        EXPECT_TRUE(bar.contains(item.itemBox)) << shown;
    }
    // Every item counted as visible is placed inside the bar, and the bar holds more than one
    // item.
    EXPECT_EQ(shown, side->model().ContarVisibles());
    EXPECT_GT(shown, 1);
    side->model().Redistribuir();
    ASSERT_EQ(side->currentLayout().items.size(), first.items.size());
    for (size_t i = 0; i < first.items.size(); ++i)
        EXPECT_EQ(side->currentLayout().items[i].itemBox, first.items[i].itemBox) << i;
}

TEST(DemoHost, ShowsAVerticalAndAHorizontalToolbar)
{
    ContextFixture fx;
    QWidget host;
    host.setWindowTitle(QStringLiteral("UtilZel"));
    auto* column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Created without a parent; adding it to a layout installed on host makes host its owner.
    auto* top = new UtilZel(fx.context);
    top->InitProperties();
    top->LoadVSCodeSample();
    top->setHorizontal(true);
    top->setEstilo(1);
    top->setFixedHeight(65);
    column->addWidget(top);
    auto* row = new QHBoxLayout;
    auto* side = new UtilZel(fx.context);
    side->InitProperties();
    side->setEstilo(2);
    side->setFixedWidth(68);
    // The side bar shows a badge of 120, an attention mark and an active item together, so the
    // screenshot covers each of these looks.
    side->SetItemBadge(QStringLiteral("BORRAR"), 120);
    side->SetItemAttention(QStringLiteral("REPORTE"), true);
    side->SetActive(QStringLiteral("GRABAR"));
    row->addWidget(side);
    row->addWidget(new QLabel(QStringLiteral("Formulario")), 1);
    column->addLayout(row, 1);
    host.resize(640, 560);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // saveScreenshot returns true once the image of the whole host is written.
    EXPECT_TRUE(testsupport::saveScreenshot(&host, QStringLiteral("toolbar_demo")));
}

} // namespace
