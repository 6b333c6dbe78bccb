#pragma once

#include "controls/toolbar/ToolbarModel.h"

#include <QPointF>
#include <QRectF>

#include <vector>

namespace toolbar {

struct CaptionFont {
    QString name;
    double pointSize = 8.25;
    bool bold = false;
    bool italic = false;
};

// Text sizes in twips. The widget measures with the screen's fonts; tests inject fixed numbers.
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    virtual double textWidth(const QString& text, const CaptionFont& font) const = 0;
    virtual double textHeight(const QString& text, const CaptionFont& font) const = 0;
};

class FontMetricsMeasurer : public TextMeasurer {
public:
    explicit FontMetricsMeasurer(double twipsPerPixel) : tpp_(twipsPerPixel) {}
    double textWidth(const QString& text, const CaptionFont& font) const override;
    double textHeight(const QString& text, const CaptionFont& font) const override;

private:
    double tpp_;
};

enum class CaptionAlign { Left = 0, Right = 1, Centre = 2 };

// The five elements of one item slot, in twips from the control's top-left corner, with what painting
// gives them.
struct ItemLayout {
    bool shown = false; // visible and in use: laid out this time
    QRectF itemBox;
    bool itemBoxVisible = false;
    bool itemBoxEnabled = true;
    bool borderSingle = false;
    Colour back = 0;
    QString toolTip;

    QRectF iconBox;
    bool iconVisible = false;
    int basePicture = -1; // glyph of a standard button that has no icon file of its own

    QRectF caption;
    bool captionVisible = false;
    QString captionText;
    bool captionWrap = false;
    CaptionAlign captionAlign = CaptionAlign::Centre;
    CaptionFont captionFont;
    Colour captionBack = 0;
    Colour captionFore = 0;

    QRectF badge;
    bool badgeVisible = false;
    bool badgeOpaque = true;
    QString badgeText;
    CaptionFont badgeFont;
    Colour badgeBack = 0;
    Colour badgeFore = 0;

    QRectF bar;
    bool barVisible = false;
    Colour barColour = 0;

    // Check box of a checkable item: drawn from `checkOrigin` (x, y of the box's frame top-left).
    bool checkBox = false;
    bool checked = false;
    QPointF checkOrigin;
    Colour checkBack = 0;

    // Attention mark of an item with attention and no count.
    bool attentionMark = false;
    QPointF attentionCentre;
    Colour attentionColour = 0;
    Colour attentionShadow = 0;

    // Union of what this item paints, for update requests.
    QRectF area() const;
};

struct ToolbarLayout {
    Colour back = 0;
    bool horizontal = false;
    bool soloTitulo = false;
    bool hasBand = false;
    QRectF band;
    Colour bandColour = 0;
    std::vector<ItemLayout> items; // slots 0 .. UltimoControl
};

// The whole arrangement for a control of the given size (twips).
ToolbarLayout layoutToolbar(const ToolbarModel& model, double width, double height,
                            const TextMeasurer& measure);

// The caption that fits m twips, cut with "..." when needed.
QString AjustarTexto(const ToolbarModel& model, const TextMeasurer& measure, const CaptionFont& font,
                     const QString& text, double m);
double AnchoBotonTitulo(const ToolbarModel& model, const TextMeasurer& measure, const CaptionFont& font,
                        int i);
QString badgeCaption(qint32 count);
// The label font of item i's caption as painting leaves it.
CaptionFont captionFontOf(const ToolbarModel& model, int i, bool withPicture);

} // namespace toolbar
