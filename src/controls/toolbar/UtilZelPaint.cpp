/*
 * Draws the toolbar from a precomputed layout whose coordinates are in twips. paintEvent fills the
 * background and the optional band, then paintItem draws each shown item in a fixed order: box and
 * glyph, icon, check mark, attention mark, caption, badge and active bar. Each later part is
 * painted over the earlier ones. Every coordinate goes through toPixels, which divides by the
 * context's twips per pixel, or by 15 when that is not positive. Icons and glyphs come from the
 * model and its icon store; the layout is only read here.
 */
#include "controls/toolbar/UtilZel.h"
#include "controls/toolbar/UtilZelValues.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace toolbar {

using detail::clamp16;

void UtilZel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), toQColor(layout_.back));
    if (layout_.hasBand)
        p.fillRect(toPixels(layout_.band), toQColor(layout_.bandColour));
    // Items not flagged as shown are skipped; the index goes along because paintIcon looks up the
    // model item by it.
    for (int i = 0; i < static_cast<int>(layout_.items.size()); ++i)
        if (layout_.items[i].shown)
            paintItem(p, i, layout_.items[i]);
}

namespace {

QFont qfont(const CaptionFont& f)
{
    QFont font(f.name);
    font.setPointSizeF(f.pointSize);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    return font;
}

Qt::Alignment horizontalAlignment(CaptionAlign a)
{
    switch (a) {
    case CaptionAlign::Left:
        return Qt::AlignLeft;
    case CaptionAlign::Right:
        return Qt::AlignRight;
    default:
        return Qt::AlignHCenter;
    }
}

} // namespace

void UtilZel::paintItem(QPainter& p, int i, const ItemLayout& it)
{
    // Antialiasing stays off so rectangles and lines are crisp; paintAttentionMark turns it on for
    // its circles only and then turns it off again.
    p.setRenderHint(QPainter::Antialiasing, false);
    // In caption-only mode the caption face replaces box, icon, marks, badge and bar.
    if (layout_.soloTitulo) {
        paintCaptionFace(p, it);
        return;
    }
    const bool glyph = paintBox(p, it);
    if (it.iconVisible)
        paintIcon(p, i, it);
    if (it.checkBox)
        paintCheckMark(p, it);
    if (it.attentionMark)
        paintAttentionMark(p, it);
    if (it.captionVisible)
        paintCaption(p, it, glyph);
    if (it.badgeVisible)
        paintBadge(p, it);
    if (it.barVisible)
        p.fillRect(toPixels(it.bar), toQColor(it.barColour));
}

QPointF UtilZel::toPixels(const QPointF& twips) const
{
    // Example: a width of 600 twips becomes 40 px at 15 twips per pixel.
    const double t = ctx_.twipsPerPixel > 0 ? ctx_.twipsPerPixel : 15;
    return QPointF(twips.x() / t, twips.y() / t);
}

// The opaque caption is the button's face.
void UtilZel::paintCaptionFace(QPainter& p, const ItemLayout& it)
{
    const QRectF r = toPixels(it.caption);
    p.fillRect(r, toQColor(it.captionBack));
    p.setPen(toQColor(it.captionFore));
    p.setFont(qfont(it.captionFont));
    p.drawText(r, Qt::AlignVCenter | horizontalAlignment(it.captionAlign) | Qt::TextSingleLine,
               it.captionText);
}

bool UtilZel::paintBox(QPainter& p, const ItemLayout& it)
{
    const QRectF box = toPixels(it.itemBox);
    if (it.itemBoxVisible) {
        p.fillRect(box, toQColor(it.back));
        if (it.borderSingle) {
            p.setPen(toQColor(ToolbarModel::AjustarColor(it.back, -40)));
            // The outline is shrunk by one pixel at the right and bottom so that it stays inside
            // the filled box.
            p.drawRect(box.adjusted(0, 0, -1, -1));
        }
    }
    // The glyph is drawn only when the item names a base picture and the model has captured its
    // base icons; the returned flag makes paintCaption align the text to the bottom.
    const bool glyph = it.basePicture >= 0 && model_->iconosBaseCapturados();
    if (glyph) {
        // An item without an icon file shows its standard button's glyph above the caption.
        const QImage& image = model_->baseIcon(it.basePicture);
        // Example: a 40 px box with a 16 px font line leaves room for 20. With IconPx 32 the side
        // is min(32, 20) = 20, kept within 8..24, centred, and placed 2 px below the top.
        const double room = box.height() - QFontMetricsF(qfont(it.captionFont)).height() - 4;
        const double side = std::clamp<double>(std::min<double>(model_->settings().IconPx, room), 8, 24);
        const QRectF target(box.center().x() - side / 2, box.top() + 2, side, side);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.drawImage(target, image);
    }
    return glyph;
}

void UtilZel::paintCheckMark(QPainter& p, const ItemLayout& it)
{
    // All offsets below are twips from checkOrigin; the frame is a 230-twip square that starts 14
    // twips down.
    const QPointF o = it.checkOrigin;
    const double x = o.x(), y0 = o.y() + 14;
    auto line = [&](double x1, double y1, double x2, double y2, Colour c) {
        p.setPen(QPen(toQColor(c), 1));
        p.drawLine(toPixels(QPointF(x1, y1)), toPixels(QPointF(x2, y2)));
    };
    // The background extends 4 twips beyond the frame on every side.
    p.fillRect(toPixels(QRectF(QPointF(x - 4, o.y() + 10), QPointF(x + 234, o.y() + 248))),
               toQColor(it.checkBack));
    p.setPen(QPen(QColor(238, 238, 238), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(toPixels(QRectF(x, y0, 230, 230)));
    // When checked, the tick is drawn dark and then twice in white, shifted one twip up-left and
    // one twip down-right. When unchecked, one tick is drawn in the back colour adjusted by 34.
    if (it.checked) {
        const Colour dark = ToolbarModel::AjustarColor(it.checkBack, -55);
        const Colour white = rgb(255, 255, 255);
        line(x + 45, y0 + 127, x + 85, y0 + 167, dark);
        line(x + 85, y0 + 167, x + 179, y0 + 61, dark);
        line(x + 44, y0 + 126, x + 84, y0 + 166, white);
        line(x + 84, y0 + 166, x + 178, y0 + 60, white);
        line(x + 46, y0 + 128, x + 86, y0 + 168, white);
        line(x + 86, y0 + 168, x + 180, y0 + 62, white);
    } else {
        const Colour light = ToolbarModel::AjustarColor(it.checkBack, 34);
        line(x + 44, y0 + 126, x + 84, y0 + 166, light);
        line(x + 84, y0 + 166, x + 178, y0 + 60, light);
    }
}

void UtilZel::paintAttentionMark(QPainter& p, const ItemLayout& it)
{
    const double t = ctx_.twipsPerPixel > 0 ? ctx_.twipsPerPixel : 15;
    p.setRenderHint(QPainter::Antialiasing, true);
    // The radius is 70 twips, about 4.7 px at 15 twips per pixel.
    const double r = 70 / t;
    p.setPen(Qt::NoPen);
    p.setBrush(toQColor(it.attentionShadow));
    // The shadow goes first, 10 twips right and down, so the mark covers all of it except the
    // offset edge.
    p.drawEllipse(toPixels(it.attentionCentre + QPointF(10, 10)), r, r);
    p.setBrush(toQColor(it.attentionColour));
    p.drawEllipse(toPixels(it.attentionCentre), r, r);
    p.setBrush(Qt::NoBrush);
    p.setRenderHint(QPainter::Antialiasing, false);
}

void UtilZel::paintCaption(QPainter& p, const ItemLayout& it, bool glyph)
{
    const QRectF r = toPixels(it.caption);
    // Exact rectangle equality decides whether the caption sits on the box.
    const bool overBox = it.caption == it.itemBox;
    // Over the item box the caption shares its colour; filling it would hide the glyph and the marks.
    if (!overBox)
        p.fillRect(r, toQColor(it.captionBack));
    p.setPen(toQColor(it.captionFore));
    p.setFont(qfont(it.captionFont));
    Qt::Alignment align = horizontalAlignment(it.captionAlign);
    // With a glyph the text sits at the bottom, under it; on the box it is centred; a separate
    // caption area is top-aligned.
    align |= glyph ? Qt::AlignBottom : (overBox ? Qt::AlignVCenter : Qt::AlignTop);
    const int flags = static_cast<int>(align) | (it.captionWrap ? Qt::TextWordWrap : Qt::TextSingleLine);
    // With a glyph the text area is inset 1 px on each side and 3 px at the bottom.
    p.drawText(glyph ? r.adjusted(1, 0, -1, -3) : r, flags, it.captionText);
}

void UtilZel::paintBadge(QPainter& p, const ItemLayout& it)
{
    const QRectF r = toPixels(it.badge);
    // A transparent badge draws only its text over whatever lies beneath.
    if (it.badgeOpaque)
        p.fillRect(r, toQColor(it.badgeBack));
    p.setPen(toQColor(it.badgeFore));
    p.setFont(qfont(it.badgeFont));
    p.drawText(r, Qt::AlignCenter, it.badgeText);
}

void UtilZel::paintIcon(QPainter& p, int i, const ItemLayout& it)
{
    ToolbarModel& m = *model_;
    const ToolbarItem& item = m.item(i);
    const double t = ctx_.twipsPerPixel > 0 ? ctx_.twipsPerPixel : 15;
    // The state-specific file is preferred, then the item's own file; with neither, no icon is
    // drawn.
    QString file = m.RutaIconoSegunEstado(i);
    if (file.isEmpty())
        file = item.ArchivoIcono;
    if (file.isEmpty())
        return;
    const QRectF box = toPixels(it.iconBox);
    const int s = m.settings().IconPx;
    // wanted is IconPx converted to twips and clamped to 16 bits. Dividing it by t gives the
    // target in pixels again, and a non-positive result lets the box size take over.
    const int wanted = clamp16(static_cast<int>(std::nearbyint(m.PixelesATwips(s))));
    if (file.trimmed().toLower().endsWith(QLatin1String(".png"))) {
        int iw = 0, ih = 0;
        if (m.icons().ExisteArchivoIcono(file) && m.icons().TamanoImagen(file, iw, ih)) {
            const int bw = static_cast<int>(std::nearbyint(box.width()));
            const int bh = static_cast<int>(std::nearbyint(box.height()));
            int ww = static_cast<int>(std::nearbyint(wanted / t));
            int wh = ww;
            if (ww < 1)
                ww = bw;
            if (wh < 1)
                wh = bh;
            if (bw > 0 && bh > 0) {
                int dw = iw, dh = ih;
                // Images are only shrunk, never enlarged, and keep their aspect. A 64x32 image
                // with a 32 px target gives f = 0.5, which is 32x16. A 128x256 image first gets f
                // = 0.25, making its height 64, so f becomes 0.125, which is 16x32.
                if (ww < iw || wh < ih) {
                    double f = static_cast<double>(ww) / iw;
                    if (ih * f > wh)
                        f = static_cast<double>(wh) / ih;
                    dw = std::max(1, static_cast<int>(std::nearbyint(iw * f)));
                    dh = std::max(1, static_cast<int>(std::nearbyint(ih * f)));
                }
                // The image is centred in the box, but never placed left of or above the box
                // corner when it is larger than the box.
                const int x = std::max(0, (bw - dw) / 2);
                const int y = std::max(0, (bh - dh) / 2);
                const QImage bitmap = m.icons().BitmapEscalado(file, dw, dh);
                // A null scaled bitmap, an unknown size or an empty box falls through to the
                // general loader below.
                if (!bitmap.isNull()) {
                    p.drawImage(QPointF(box.left() + x, box.top() + y), bitmap);
                    return;
                }
            }
        }
    }
    // The general path loads the file or, failing that, the item's embedded image, then applies
    // the same shrink-to-fit in fractional pixels with smooth scaling.
    QImage picture = m.icons().CargarImagenArchivo(file);
    if (picture.isNull())
        picture = item.ImagenIcono;
    if (picture.isNull())
        return;
    double pw = picture.width(), ph = picture.height();
    double mw = wanted / t, mh = wanted / t;
    if (mw <= 0)
        mw = box.width();
    if (mh <= 0)
        mh = box.height();
    if (pw > mw || ph > mh) {
        double r = mw / pw;
        if (ph * r > mh)
            r = mh / ph;
        pw *= r;
        ph *= r;
    }
    const double x = std::max(0.0, (box.width() - pw) / 2);
    const double y = std::max(0.0, (box.height() - ph) / 2);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(QRectF(box.left() + x, box.top() + y, pw, ph), picture);
}

} // namespace toolbar
