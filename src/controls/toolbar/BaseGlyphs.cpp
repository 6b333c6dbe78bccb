#include "controls/toolbar/ToolbarModel.h"

#include <QPainter>
#include <QPainterPath>

namespace toolbar {

// Simple line pictures of the standard buttons, drawn at start instead of image files.
QImage baseGlyph(int n)
{
    constexpr int size = 32;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (n < 0 || n >= StandardButtonCount)
        return image;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(235, 235, 235), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (n) {
    case 0: // new: a plus
        p.drawLine(16, 6, 16, 26);
        p.drawLine(6, 16, 26, 16);
        break;
    case 1: // delete: a cross
        p.drawLine(8, 8, 24, 24);
        p.drawLine(24, 8, 8, 24);
        break;
    case 2:  // report: a page with lines
    case 15: // screen output
        p.drawRect(8, 5, 16, 22);
        p.drawLine(11, 11, 21, 11);
        p.drawLine(11, 16, 21, 16);
        p.drawLine(11, 21, 18, 21);
        break;
    case 3: // look-up: a lens
        p.drawEllipse(6, 6, 14, 14);
        p.drawLine(18, 18, 26, 26);
        break;
    case 4: // sheet: a grid
        p.drawRect(6, 6, 20, 20);
        p.drawLine(6, 13, 26, 13);
        p.drawLine(6, 20, 26, 20);
        p.drawLine(16, 6, 16, 26);
        break;
    case 5: { // cancel: a turning arrow
        p.drawArc(7, 7, 18, 18, 90 * 16, 270 * 16);
        p.drawLine(16, 7, 12, 4);
        p.drawLine(16, 7, 12, 10);
        break;
    }
    case 6: // save: a disk
        p.drawRect(6, 6, 20, 20);
        p.drawRect(11, 6, 10, 7);
        p.drawRect(10, 18, 12, 8);
        break;
    case 7: // close: a door and an arrow
        p.drawRect(6, 6, 12, 20);
        p.drawLine(14, 16, 27, 16);
        p.drawLine(23, 12, 27, 16);
        p.drawLine(23, 20, 27, 16);
        break;
    case 8: // customer: a person
        p.drawEllipse(11, 5, 10, 10);
        p.drawArc(6, 16, 20, 20, 0, 180 * 16);
        break;
    case 9:  // order
    case 10: // delivery note
        p.drawRect(7, 8, 18, 18);
        p.drawLine(7, 14, 25, 14);
        p.drawLine(12, 4, 12, 10);
        p.drawLine(20, 4, 20, 10);
        break;
    case 11: // till: a box with a slot
        p.drawRect(5, 12, 22, 14);
        p.drawLine(10, 8, 22, 8);
        p.drawLine(12, 18, 20, 18);
        break;
    case 12: // business unit: two arrows
        p.drawLine(6, 11, 26, 11);
        p.drawLine(22, 7, 26, 11);
        p.drawLine(6, 21, 26, 21);
        p.drawLine(6, 21, 10, 25);
        break;
    case 13: // import: an arrow into a tray
        p.drawLine(16, 4, 16, 19);
        p.drawLine(11, 14, 16, 19);
        p.drawLine(21, 14, 16, 19);
        p.drawLine(6, 20, 6, 26);
        p.drawLine(6, 26, 26, 26);
        p.drawLine(26, 26, 26, 20);
        break;
    case 14: { // artificial intelligence: a spark
        QPainterPath star;
        star.moveTo(16, 4);
        star.lineTo(19, 13);
        star.lineTo(28, 16);
        star.lineTo(19, 19);
        star.lineTo(16, 28);
        star.lineTo(13, 19);
        star.lineTo(4, 16);
        star.lineTo(13, 13);
        star.closeSubpath();
        p.drawPath(star);
        break;
    }
    case 16: // printer
        p.drawRect(5, 12, 22, 10);
        p.drawRect(10, 5, 12, 7);
        p.drawRect(10, 19, 12, 8);
        break;
    case 17: // share: three joined dots
        p.drawEllipse(5, 13, 6, 6);
        p.drawEllipse(21, 5, 6, 6);
        p.drawEllipse(21, 21, 6, 6);
        p.drawLine(10, 15, 22, 9);
        p.drawLine(10, 17, 22, 23);
        break;
    case 18: // settings: a wheel
        p.drawEllipse(10, 10, 12, 12);
        for (int k = 0; k < 8; ++k) {
            p.save();
            p.translate(16, 16);
            p.rotate(45 * k);
            p.drawLine(0, 7, 0, 11);
            p.restore();
        }
        break;
    }
    return image;
}

} // namespace toolbar
