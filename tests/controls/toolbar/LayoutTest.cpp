/*
 * Checks how layoutToolbar turns a ToolbarModel's items and settings into per-item rectangles,
 * visibility flags and colours for a control of a given width and height. Each test fills the
 * model, changes its settings, then calls run, which passes the fixture's FixedMeasurer so text
 * widths are fixed and the expected coordinates can be plain numbers. Results are read from the
 * returned ToolbarLayout: its orientation, its band and its items array, where an index past the
 * model's items, such as items[3] with three items, reports as not shown.
 */
#include "ToolbarFixtures.h"

#include <gtest/gtest.h>

using namespace toolbar;
using toolbartest::ContextFixture;
using toolbartest::FixedMeasurer;

namespace {

struct Layout : ::testing::Test {
    ContextFixture fx;
    // model is declared after fx because it is built from fx.context, and members are built in
    // declaration order.
    ToolbarModel model{fx.context};
    FixedMeasurer measure;

    void threeItems()
    {
        for (const char* k : {"A", "B", "C"})
            model.AddItem(QString::fromLatin1(k), QString::fromLatin1(k));
    }
    // Each call lays out from scratch, so a test can change a setting and call it again to compare
    // results.
    ToolbarLayout run(double w, double h) { return layoutToolbar(model, w, h, measure); }
};

TEST_F(Layout, VerticalBarSpreadsThreeItems)
{
    threeItems();
    const ToolbarLayout lay = run(1000, 5000);
    ASSERT_FALSE(lay.horizontal);
    // Items start 90 down and step by 940: the 520 item height plus a 420 gap.
    const double ys[] = {90, 1030, 1970};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(lay.items[i].shown);
        EXPECT_DOUBLE_EQ(lay.items[i].itemBox.top(), ys[i]) << i;
        EXPECT_DOUBLE_EQ(lay.items[i].itemBox.left(), 120);
        EXPECT_DOUBLE_EQ(lay.items[i].itemBox.height(), 520);
    }
    EXPECT_FALSE(lay.items[3].shown);
    EXPECT_FALSE(lay.hasBand);
}

TEST_F(Layout, HorizontalBarStandsAboveTheTopEdge)
{
    threeItems();
    // AutoOrientacion is switched off first so that the Horizontal setting decides the
    // orientation.
    model.settings().AutoOrientacion = false;
    model.settings().Horizontal = true;
    model.SetActive(QStringLiteral("A"));
    const ToolbarLayout lay = run(6000, 1500);
    ASSERT_TRUE(lay.horizontal);
    // A top of -50 puts the box above the control's top edge; the bar starts at 40, left of the
    // box at 120.
    EXPECT_DOUBLE_EQ(lay.items[0].itemBox.top(), -50);
    EXPECT_DOUBLE_EQ(lay.items[0].itemBox.left(), 120);
    EXPECT_DOUBLE_EQ(lay.items[0].bar.left(), 40);
    // Items are 840 wide with a 120 gap, so the second box starts at 1080.
    EXPECT_DOUBLE_EQ(lay.items[1].itemBox.left(), 120 + 840 + 120);
    // The accent bar marks the active item only.
    EXPECT_TRUE(lay.items[0].barVisible);
    EXPECT_FALSE(lay.items[1].barVisible);
    ASSERT_TRUE(lay.hasBand);
    // The band runs from 975 down to 1500, the control's full height, across all 6000 of its
    // width.
    EXPECT_EQ(lay.band, QRectF(0, 975, 6000, 525));
    EXPECT_EQ(lay.bandColour, model.ColorSeparador());
}

TEST_F(Layout, SquareControlWithAutomaticOrientationIsHorizontal)
{
    threeItems();
    // A square control counts as horizontal when the orientation is automatic.
    EXPECT_TRUE(run(3000, 3000).horizontal);
}

TEST_F(Layout, TitleOnlyRowHeightsFollowTheItemHeight)
{
    threeItems();
    model.settings().SoloTitulo = true;
    // Item heights 520, 1000 and 480 give caption rows of 260, 420 and 255; in title-only mode
    // only the caption is drawn.
    for (const auto& [itemHeight, row] : {std::pair{520.0, 260.0}, {1000.0, 420.0}, {480.0, 255.0}}) {
        model.settings().ItemHeight = itemHeight;
        const ToolbarLayout lay = run(6000, 2000);
        EXPECT_DOUBLE_EQ(lay.items[0].caption.height(), row) << itemHeight;
        EXPECT_TRUE(lay.items[0].captionVisible);
        EXPECT_FALSE(lay.items[0].itemBoxVisible);
        EXPECT_FALSE(lay.items[0].barVisible);
    }
}

TEST_F(Layout, TitleOnlyButtonsWrapIntoRows)
{
    threeItems();
    model.settings().SoloTitulo = true;
    const ToolbarLayout lay = run(2000, 2000); // usable width 1910: two 780-wide buttons a row
    EXPECT_DOUBLE_EQ(lay.items[0].caption.left(), 90);
    EXPECT_DOUBLE_EQ(lay.items[0].caption.top(), 45);
    EXPECT_DOUBLE_EQ(lay.items[0].caption.width(), 780);
    // The second button follows after a 90 gap; a third at 1830 would end at 2610, beyond the
    // usable width, so it starts row two.
    EXPECT_DOUBLE_EQ(lay.items[1].caption.left(), 90 + 780 + 90);
    EXPECT_DOUBLE_EQ(lay.items[2].caption.left(), 90);
    // Row two starts one 260 row plus a 30 gap below the first.
    EXPECT_DOUBLE_EQ(lay.items[2].caption.top(), 45 + 260 + 30);
    EXPECT_EQ(lay.items[0].captionText, QStringLiteral("A"));
}

TEST_F(Layout, GroupGapFollowsTheTaggedItem)
{
    model.LoadDefaultItems();
    // Item 7 follows GRABAR at index 6 in the default set, so it is the first item below the
    // break; the lower-case tag still matches.
    const double plain = run(1000, 5000).items[7].itemBox.top();
    model.settings().GroupBreakAfterTag = QStringLiteral("grabar");
    model.settings().GroupGap = 200;
    EXPECT_DOUBLE_EQ(run(1000, 5000).items[7].itemBox.top(), plain + 200);
    // A gap of 0 removes the extra space again.
    model.settings().GroupGap = 0;
    EXPECT_DOUBLE_EQ(run(1000, 5000).items[7].itemBox.top(), plain);
}

TEST_F(Layout, CrowdedBarNeverGetsANegativeGap)
{
    model.LoadDefaultItems();
    const ToolbarLayout lay = run(1000, 3000);
    // Seven visible default items of 520 need 3640, more than the 3000 height, yet the step stays
    // 920.
    EXPECT_DOUBLE_EQ(lay.items[1].itemBox.top() - lay.items[0].itemBox.top(), 520 + 400);
    model.ClearItems();
    model.AddItem(QStringLiteral("A"), QStringLiteral("A"));
    model.AddItem(QStringLiteral("B"), QStringLiteral("B"));
    // With A hidden, B takes the first position at a top of 90.
    model.SetItemVisible(QStringLiteral("A"), false);
    // A hidden item takes no room.
    EXPECT_DOUBLE_EQ(run(1000, 3000).items[1].itemBox.top(), 90);
}

TEST(BadgeText, ShowsUpToNinetyNine)
{
    const QStringList expected = {QString(), QStringLiteral("1"), QStringLiteral("99"), QStringLiteral("99+"),
                                  QStringLiteral("99+")};
    // Zero gives an empty caption, and any count above 99 reads 99+.
    const int counts[] = {0, 1, 99, 100, 5000};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(badgeCaption(counts[k]), expected[k]) << counts[k];
}

TEST_F(Layout, CaptionsAreCutToTheWidth)
{
    const CaptionFont font;
    // A cut keeps as many characters as fit and ends in three dots; a width too narrow for any
    // character gives just the dots, and blank text gives an empty string.
    EXPECT_EQ(AjustarTexto(model, measure, font, QStringLiteral("Consultar"), 600), QStringLiteral("Con..."));
    EXPECT_EQ(AjustarTexto(model, measure, font, QStringLiteral("Consultar"), 900),
              QStringLiteral("Consultar"));
    EXPECT_EQ(AjustarTexto(model, measure, font, QStringLiteral("Consultar"), 50), QStringLiteral("..."));
    EXPECT_EQ(AjustarTexto(model, measure, font, QStringLiteral("  "), 50), QString());
    // Measured as one line; the cut comes from the text as passed in.
    EXPECT_EQ(AjustarTexto(model, measure, font, QStringLiteral("ab\ncd"), 500), QStringLiteral("ab cd"));
    // When the text fits, the newline comes back as a space; when it must be cut, the kept
    // characters come from the raw text, newline included.
    EXPECT_EQ(AjustarTexto(model, measure, font, QStringLiteral("ab\ncdef"), 600), QStringLiteral("ab\n..."));
}

TEST_F(Layout, PaintAttributesOfTheItemStates)
{
    // Style 2 supplies the colours expected below.
    model.ApplyColorStyle(2);
    threeItems();
    model.SetItemBadge(QStringLiteral("A"), 3);
    model.SetItemAttention(QStringLiteral("B"), true);
    model.SetItemEnabled(QStringLiteral("C"), false);
    const ToolbarLayout lay = run(1000, 5000);
    const ItemLayout& a = lay.items[0];
    EXPECT_TRUE(a.badgeVisible);
    EXPECT_EQ(a.badgeText, QStringLiteral("3"));
    EXPECT_EQ(a.badgeBack, rgb(0, 120, 215));
    // The 240 by 225 badge sits 315 in from the box's right edge at 960 and 75 below its top.
    EXPECT_EQ(a.badge, QRectF(120 + 840 - 315, 90 + 75, 240, 225));
    // Not a standard key and no icon: caption over the box, framed.
    EXPECT_EQ(a.caption, a.itemBox);
    EXPECT_TRUE(a.borderSingle);
    const ItemLayout& b = lay.items[1];
    EXPECT_FALSE(b.badgeVisible);
    EXPECT_TRUE(b.attentionMark);
    EXPECT_EQ(b.attentionColour, rgb(220, 64, 64));
    // The attention mark is centred 98 in from the right edge and 98 below the top of B's box at
    // 1030.
    EXPECT_EQ(b.attentionCentre, QPointF(120 + 840 - 98, 1030 + 98));
    const ItemLayout& c = lay.items[2];
    // A disabled item's back is the style colour passed through AjustarColor with -6, and its
    // caption is greyed.
    EXPECT_EQ(c.back, ToolbarModel::AjustarColor(rgb(42, 42, 42), -6));
    EXPECT_EQ(c.captionFore, rgb(138, 138, 138));
    EXPECT_EQ(a.captionFore, rgb(255, 255, 255));
}

TEST_F(Layout, CheckableItemsAreNeverShownActiveAndCarryACheckBox)
{
    model.ApplyColorStyle(5);
    // The fourth AddItem argument makes A checkable.
    model.AddItem(QStringLiteral("A"), QStringLiteral("A"), QString(), true);
    model.AddItem(QStringLiteral("B"), QStringLiteral("B"));
    model.SetActive(QStringLiteral("A"));
    ToolbarLayout lay = run(1000, 5000);
    // Although A is active, being checkable it keeps the normal back colour and shows an unchecked
    // box 244 in from its right edge.
    EXPECT_EQ(lay.items[0].back, rgb(122, 122, 122));
    EXPECT_TRUE(lay.items[0].checkBox);
    EXPECT_FALSE(lay.items[0].checked);
    EXPECT_DOUBLE_EQ(lay.items[0].checkOrigin.x(), 120 + 840 - 244);
    model.SetActive(QStringLiteral("B"));
    lay = run(1000, 5000);
    // Style 5 marks the active item 20 darker.
    EXPECT_EQ(lay.items[1].back, rgb(102, 102, 102));
    EXPECT_EQ(lay.items[1].captionFore, rgb(250, 250, 250));
}

} // namespace
