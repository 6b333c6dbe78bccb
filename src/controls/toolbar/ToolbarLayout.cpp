/*
 * Turns a ToolbarModel and a control size in twips into a ToolbarLayout, with one ItemLayout per
 * slot holding rectangles, colours, fonts, texts and visibility. layoutToolbar resets each slot
 * and skips unused and hidden ones. For each shown item it sets the item box, calls PintarBoton
 * for the look, then UbicarPartes for the caption, bar, badge, check box and attention mark, and
 * advances a cursor along x or y. In caption-only mode layoutSoloTitulo lays text buttons out in
 * wrapped rows instead. All text sizes come through the TextMeasurer passed in.
 */
#include "controls/toolbar/ToolbarLayout.h"

#include <QFont>
#include <QFontMetricsF>

#include <algorithm>

namespace toolbar {

namespace {

constexpr double kDesignItemWidth = 840; // the item box's design width
constexpr double kDesignItemHeight = 720;
constexpr double kBarTop = 975;   // a horizontal bar occupies the top 975 twips
constexpr double kBarLeft = 1020; // a vertical one the left 1020
const QChar kNoBreakSpace(0x00A0);

CaptionFont badgeFontPlain()
{
    return {QStringLiteral("MS Sans Serif"), 8.25, false, false};
}

QString noBreak(QString text)
{
    return text.replace(QLatin1Char(' '), kNoBreakSpace);
}

// Colours, fonts, badge text and look of one item.
void PintarBoton(const ToolbarModel& m, int i, ItemLayout& out)
{
    const ToolbarSettings& st = m.settings();
    const ToolbarItem& it = m.item(i);
    const bool solo = st.SoloTitulo;
    const bool marcable = m.CheckablePorIndice(i);
    bool activo = i == m.ItemActivo();
    bool bajo = i == m.ItemBajoMouse();
    const bool usable = m.usable(i);
    const bool imagen = solo ? false : m.MuestraIcono(i);
    // A checkable item is painted as neither active nor hovered, whatever the model's indices say.
    if (marcable)
        activo = bajo = false;
    const Colour normal = m.ColorFondoEfectivo();
    Colour f = activo || bajo ? m.ColorActivoEfectivo() : normal;
    // Style 5 does not use the active colour: the active item gets the normal background darkened
    // by 20, and a hovered one keeps the normal background.
    if (m.EstiloActual() == 5) {
        if (activo)
            f = ToolbarModel::AjustarColor(normal, -20);
        else if (bajo)
            f = normal;
    }
    // A disabled item, or any item while the whole control is disabled, gets the normal background
    // darkened by 6, overriding active and hover.
    if (!usable)
        f = ToolbarModel::AjustarColor(normal, -6);

    out.back = f;
    out.barColour = st.ActiveBarColor;
    out.barVisible = false;
    out.toolTip = it.ToolTip;
    out.captionBack = f;
    out.captionFont = captionFontOf(m, i, imagen);
    out.captionAlign = imagen ? static_cast<CaptionAlign>(m.AlineacionBase()) : CaptionAlign::Centre;
    if (usable)
        out.captionFore = activo ? rgb(250, 250, 250) : rgb(255, 255, 255);
    else
        out.captionFore = solo ? rgb(155, 155, 155) : rgb(138, 138, 138);

    out.badgeText = badgeCaption(it.Badge);
    // There are three badge looks. Attention with a count keeps the count on the attention colour.
    // Attention without a count replaces the text with a transparent bold bullet. No attention
    // uses the fixed background.
    if (it.Attention && it.Badge > 0) {
        out.badgeOpaque = true;
        out.badgeBack = it.AttentionColor;
        out.badgeFont = badgeFontPlain();
    } else if (it.Attention) {
        out.badgeOpaque = false;
        out.badgeText = QString(QChar(0x2022));
        out.badgeBack = 0xD77800;
        out.badgeFont = {QStringLiteral("Arial"), 16, true, false};
    } else {
        out.badgeOpaque = true;
        out.badgeBack = 0xD77800;
        out.badgeFont = badgeFontPlain();
    }
    out.itemBoxVisible = it.Visible;
    out.itemBoxEnabled = usable;
    out.borderSingle = !imagen;
    out.badgeFore = usable ? rgb(255, 255, 255) : rgb(120, 120, 120);
    if (solo) {
        out.itemBoxVisible = false;
        out.iconVisible = false;
    } else {
        out.iconVisible = it.Visible && it.TieneIcono;
    }
    // Without an icon file of its own a standard button shows the glyph of its number.
    out.basePicture = !solo && !it.TieneIcono && imagen ? ToolbarModel::NumeroBotonEstandar(it.Tag) : -1;
}

// Caption, bar, badge and icon box around the item box; check box and attention mark.
void UbicarPartes(const ToolbarModel& m, const TextMeasurer& measure, int i, ItemLayout& out)
{
    const ToolbarSettings& st = m.settings();
    const ToolbarItem& it = m.item(i);
    const double L = out.itemBox.left(), T = out.itemBox.top();
    const double W = out.itemBox.width(), H = out.itemBox.height();
    // Caption height is the font's line height plus 45 twips, at least 400: a 195-twip line gives
    // 240, which is raised to 400.
    double c = measure.textHeight(QStringLiteral("Ag"), out.captionFont) + 45;
    if (c < 400)
        c = 400;
    const QString fitted = noBreak(AjustarTexto(m, measure, out.captionFont, it.Caption, W - 20));
    // With an icon file, the caption goes 10 twips under the box, on one line, shown only when
    // ShowCaptions is set. Without one, the caption fills the box itself, wraps, is centred and
    // always shows.
    if (it.TieneIcono) {
        out.caption = QRectF(L, T + H + 10, W, c);
        out.captionWrap = false;
        out.captionVisible = st.ShowCaptions;
    } else {
        out.caption = QRectF(L, T, W, H);
        out.captionWrap = true;
        out.captionAlign = CaptionAlign::Centre;
        out.captionVisible = true;
    }
    out.captionText = fitted;
    // The accent bar runs from 80 to 20 twips left of the box, from the box's top down to the
    // caption's bottom.
    out.bar = QRectF(L - 80, T, 60, out.caption.bottom() - T);
    // The accent bar marks the active item; nothing else shows it outside style 5.
    out.barVisible = i == m.ItemActivo();
    if (it.Attention && it.Badge < 1)
        out.badge = QRectF(L + W - 210, T + 60, 180, 180);
    else
        out.badge = QRectF(L + W - 315, T + 75, 240, 225);
    out.badgeVisible = it.Badge > 0;
    out.iconBox = out.itemBox;

    // Check box and attention mark are drawn on the icon box, or the item box; both lie on the same
    // rectangle.
    if (m.CheckablePorIndice(i)) {
        // The check box starts 244 twips in from the box's right edge, clamped to the left edge on
        // narrow boxes: W 840 gives x 596.
        double x = W - 244;
        if (x < 0)
            x = 0;
        out.checkBox = true;
        out.checked = m.CheckedPorIndice(i);
        out.checkOrigin = QPointF(L + x, T);
        out.checkBack = out.back;
    }
    if (it.Attention && it.Badge < 1) {
        // The mark's centre is 98 twips in from the right and 98 down, never closer than 70 to the
        // left edge; its shadow is the background darkened by 45.
        double cx = W - 98;
        if (cx < 70)
            cx = 70;
        out.attentionMark = true;
        out.attentionCentre = QPointF(L + cx, T + 98);
        out.attentionColour = it.AttentionColor;
        out.attentionShadow = ToolbarModel::AjustarColor(out.back, -45);
    }
}

void hideAll(ItemLayout& out)
{
    // Resetting to a default ItemLayout leaves shown and every visibility flag false, so nothing
    // from an earlier pass survives in a slot skipped this time.
    out = ItemLayout();
}

void layoutSoloTitulo(const ToolbarModel& m, double width, const TextMeasurer& measure, ToolbarLayout& lay)
{
    const ToolbarSettings& st = m.settings();
    // Row height is half of ItemHeight, 300 when that is not positive, then kept within 255..420:
    // ItemHeight 520 gives 260.
    double r = st.ItemHeight / 2;
    if (r <= 0)
        r = 300;
    if (r < 255)
        r = 255;
    if (r > 420)
        r = 420;
    double b = st.ItemGap + 90;
    if (b < 15)
        b = 15;
    double a = width - 90;
    if (a < 690)
        a = 690;
    double x = 90, y = 45;
    for (int i = 0; i <= m.UltimoControl(); ++i) {
        ItemLayout& out = lay.items[i];
        hideAll(out);
        if (i >= m.CantidadItems() || !m.item(i).Visible)
            continue;
        PintarBoton(m, i, out);
        double bw = AnchoBotonTitulo(m, measure, out.captionFont, i);
        if (bw > a - 90)
            bw = a - 90;
        // Only a button that is not first on its row wraps, so an overlong first button still
        // keeps its row; each new row is r + 30 lower.
        if (x > 90 && x + bw > a) {
            x = 90;
            y += r + 30;
        }
        out.shown = true;
        out.itemBox = QRectF(x, y, bw, r);
        out.caption = out.itemBox;
        out.captionWrap = false;
        out.captionText = noBreak(AjustarTexto(m, measure, out.captionFont, m.item(i).Caption, bw - 30));
        out.captionVisible = true;
        out.barVisible = false;
        out.badgeVisible = false;
        out.itemBoxVisible = false;
        out.iconVisible = false;
        x += bw + b;
    }
}

} // namespace

QRectF ItemLayout::area() const
{
    QRectF r = itemBox.united(caption).united(badge).united(bar);
    if (attentionMark)
        r = r.united(QRectF(attentionCentre - QPointF(80, 80), QSizeF(180, 180)));
    return r;
}

double FontMetricsMeasurer::textWidth(const QString& text, const CaptionFont& font) const
{
    QFont f(font.name);
    f.setPointSizeF(font.pointSize);
    f.setBold(font.bold);
    f.setItalic(font.italic);
    return QFontMetricsF(f).horizontalAdvance(text) * tpp_;
}

double FontMetricsMeasurer::textHeight(const QString&, const CaptionFont& font) const
{
    QFont f(font.name);
    f.setPointSizeF(font.pointSize);
    f.setBold(font.bold);
    f.setItalic(font.italic);
    return QFontMetricsF(f).height() * tpp_;
}

CaptionFont captionFontOf(const ToolbarModel& m, int i, bool withPicture)
{
    CaptionFont f;
    f.name = i <= m.UltimoControl() ? m.face(i).captionFont : QString();
    if (f.name.isEmpty())
        f.name = QStringLiteral("Segoe UI");
    f.pointSize = m.TamanoLetraBase() + (withPicture ? 0 : 2);
    return f;
}

QString badgeCaption(qint32 count)
{
    if (count >= 100)
        return QStringLiteral("99+");
    if (count >= 1)
        return QString::number(count);
    return {};
}

// Line breaks become spaces and the ends are trimmed before measuring; a blank caption gives "".
// When the whole caption is too wide, prefixes are tried from longest to shortest with "..."
// appended, and the first that fits is returned. When none fits, the result is "..." alone,
// however wide that is.
QString AjustarTexto(const ToolbarModel&, const TextMeasurer& measure, const CaptionFont& font,
                     const QString& text, double m)
{
    QString s = text;
    s.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    s = s.trimmed();
    if (s.isEmpty())
        return {};
    if (measure.textWidth(s, font) <= m)
        return s;
    for (int k = s.size(); k >= 1; --k) {
        // The cut is taken from the caption as passed in, line breaks included.
        const QString candidate = text.left(k) + QStringLiteral("...");
        if (measure.textWidth(candidate, font) <= m)
            return candidate;
    }
    return QStringLiteral("...");
}

double AnchoBotonTitulo(const ToolbarModel& m, const TextMeasurer& measure, const CaptionFont& font, int i)
{
    const double w = measure.textWidth(m.item(i).Caption, font) + 420;
    return w < 780 ? 780 : w;
}

ToolbarLayout layoutToolbar(const ToolbarModel& m, double width, double height, const TextMeasurer& measure)
{
    const ToolbarSettings& st = m.settings();
    ToolbarLayout lay;
    lay.back = m.ColorFondoEfectivo();
    lay.soloTitulo = st.SoloTitulo;
    lay.items.resize(m.UltimoControl() + 1);
    if (st.SoloTitulo) {
        layoutSoloTitulo(m, width, measure, lay);
        return lay;
    }
    const double w = kDesignItemWidth;
    double h = kDesignItemHeight;
    if (st.ItemHeight > 0)
        h = st.ItemHeight;
    const bool horizontal = st.AutoOrientacion ? width >= height : st.Horizontal;
    lay.horizontal = horizontal;
    lay.bandColour = m.ColorSeparador();
    // The separator band fills what lies below 975 twips (horizontal) or right of 1020 (vertical),
    // and exists only when the control reaches past that line.
    if (horizontal && height > kBarTop) {
        lay.hasBand = true;
        lay.band = QRectF(0, kBarTop, width, height - kBarTop);
    } else if (!horizontal && width > kBarLeft) {
        lay.hasBand = true;
        lay.band = QRectF(kBarLeft, 0, width - kBarLeft, height);
    }

    double x = st.HorizontalStartPad;
    const double top = st.TopOffset - 60;
    double y = st.TopOffset + 80;
    double step;
    if (horizontal) {
        step = w + st.HorizontalGap + st.ItemGap;
    } else if (st.ShowCaptions) {
        const int n = m.ContarVisibles();
        double g = 20;
        if (n > 1) {
            // g2 shares out the height left after each item's box and a 400-twip caption
            // allowance. It replaces the 20-twip gap only when smaller, and never goes below 0.
            // Height 4500, TopOffset 10 and five items of 520 give (4500 - 60 - 90 - 2600 - 2000)
            // / 4 = -62.5, so the gap is 0.
            const double g2 = (height - 60 - (st.TopOffset + 80) - n * h - n * 400) / (n - 1);
            if (g2 < 20)
                g = g2;
            if (g < 0)
                g = 0;
        }
        step = h + 400 + g + st.ItemGap;
    } else {
        step = h + st.ItemGap;
    }
    const QString t = st.GroupBreakAfterTag.trimmed().toUpper();

    for (int i = 0; i <= m.UltimoControl(); ++i) {
        ItemLayout& out = lay.items[i];
        hideAll(out);
        if (i >= m.CantidadItems() || !m.item(i).Visible)
            continue;
        out.shown = true;
        out.itemBox = horizontal ? QRectF(x, top, w, h) : QRectF(120, y, w, h);
        // PintarBoton must run first: UbicarPartes reads the caption font and background it sets,
        // then overrides its bar visibility and, for items without an icon file, its caption
        // alignment.
        PintarBoton(m, i, out);
        UbicarPartes(m, measure, i, out);
        if (horizontal)
            x += step;
        else
            y += step;
        // After the item whose tag equals the group key (case ignored), an extra GroupGap is
        // added; nothing is added when GroupGap is not positive or the key is blank.
        if (st.GroupGap > 0 && !t.isEmpty() && m.item(i).Tag.toUpper() == t) {
            if (horizontal)
                x += st.GroupGap;
            else
                y += st.GroupGap;
        }
    }
    return lay;
}

} // namespace toolbar
