#include "controls/toolbar/ToolbarModel.h"

#include <QPainter>
#include <QPainterPath>

#include <array>

namespace toolbar {

namespace {

// new: a plus
void glyphPlus(QPainter& p)
{
    p.drawLine(16, 6, 16, 26);
    p.drawLine(6, 16, 26, 16);
}

// delete: a cross
void glyphCross(QPainter& p)
{
    p.drawLine(8, 8, 24, 24);
    p.drawLine(24, 8, 8, 24);
}

// report: a page with lines; screen output
void glyphPage(QPainter& p)
{
    p.drawRect(8, 5, 16, 22);
    p.drawLine(11, 11, 21, 11);
    p.drawLine(11, 16, 21, 16);
    p.drawLine(11, 21, 18, 21);
}

// look-up: a lens
void glyphLens(QPainter& p)
{
    p.drawEllipse(6, 6, 14, 14);
    p.drawLine(18, 18, 26, 26);
}

// sheet: a grid
void glyphGrid(QPainter& p)
{
    p.drawRect(6, 6, 20, 20);
    p.drawLine(6, 13, 26, 13);
    p.drawLine(6, 20, 26, 20);
    p.drawLine(16, 6, 16, 26);
}

// cancel: a turning arrow
void glyphTurningArrow(QPainter& p)
{
    p.drawArc(7, 7, 18, 18, 90 * 16, 270 * 16);
    p.drawLine(16, 7, 12, 4);
    p.drawLine(16, 7, 12, 10);
}

// save: a disk
void glyphDisk(QPainter& p)
{
    p.drawRect(6, 6, 20, 20);
    p.drawRect(11, 6, 10, 7);
    p.drawRect(10, 18, 12, 8);
}

// close: a door and an arrow
void glyphDoor(QPainter& p)
{
    p.drawRect(6, 6, 12, 20);
    p.drawLine(14, 16, 27, 16);
    p.drawLine(23, 12, 27, 16);
    p.drawLine(23, 20, 27, 16);
}

// customer: a person
void glyphPerson(QPainter& p)
{
    p.drawEllipse(11, 5, 10, 10);
    p.drawArc(6, 16, 20, 20, 0, 180 * 16);
}

// order; delivery note
void glyphForm(QPainter& p)
{
    p.drawRect(7, 8, 18, 18);
    p.drawLine(7, 14, 25, 14);
    p.drawLine(12, 4, 12, 10);
    p.drawLine(20, 4, 20, 10);
}

// till: a box with a slot
void glyphTill(QPainter& p)
{
    p.drawRect(5, 12, 22, 14);
    p.drawLine(10, 8, 22, 8);
    p.drawLine(12, 18, 20, 18);
}

// business unit: two arrows
void glyphArrows(QPainter& p)
{
    p.drawLine(6, 11, 26, 11);
    p.drawLine(22, 7, 26, 11);
    p.drawLine(6, 21, 26, 21);
    p.drawLine(6, 21, 10, 25);
}

// import: an arrow into a tray
void glyphImport(QPainter& p)
{
    p.drawLine(16, 4, 16, 19);
    p.drawLine(11, 14, 16, 19);
    p.drawLine(21, 14, 16, 19);
    p.drawLine(6, 20, 6, 26);
    p.drawLine(6, 26, 26, 26);
    p.drawLine(26, 26, 26, 20);
}

// artificial intelligence: a spark
void glyphSpark(QPainter& p)
{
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
}

// printer
void glyphPrinter(QPainter& p)
{
    p.drawRect(5, 12, 22, 10);
    p.drawRect(10, 5, 12, 7);
    p.drawRect(10, 19, 12, 8);
}

// share: three joined dots
void glyphShare(QPainter& p)
{
    p.drawEllipse(5, 13, 6, 6);
    p.drawEllipse(21, 5, 6, 6);
    p.drawEllipse(21, 21, 6, 6);
    p.drawLine(10, 15, 22, 9);
    p.drawLine(10, 17, 22, 23);
}

// settings: a wheel
void glyphWheel(QPainter& p)
{
    p.drawEllipse(10, 10, 12, 12);
    for (int k = 0; k < 8; ++k) {
        p.save();
        p.translate(16, 16);
        p.rotate(45 * k);
        p.drawLine(0, 7, 0, 11);
        p.restore();
    }
}

const std::array<void (*)(QPainter&), StandardButtonCount> kGlyphs = {
    glyphPlus,  glyphCross,  glyphPage,    glyphLens,  glyphGrid, glyphTurningArrow, glyphDisk,
    glyphDoor,  glyphPerson, glyphForm,    glyphForm,  glyphTill, glyphArrows,       glyphImport,
    glyphSpark, glyphPage,   glyphPrinter, glyphShare, glyphWheel};

} // namespace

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
    kGlyphs[std::size_t(n)](p);
    return image;
}

} // namespace toolbar
