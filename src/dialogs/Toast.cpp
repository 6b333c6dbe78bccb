/*
 * Places, grows and shrinks a toast window beside the task bar, and builds the progress toast that
 * sits in it. taskbarOf turns a screen's full and available rectangles into a task-bar strip.
 * placementFor picks the edge and offset from that strip, and toastPosition puts the window in the
 * matching corner. MostrarNotificacion keeps the window's geometry in twips, relative to the
 * screen, on a property, so setTwipsGeometry can round to pixels on every step without losing the
 * remainder. FrmSplashBCK cycles four drawn clock faces on a one-second timer once ActualizarDatos
 * starts it.
 */
#include "dialogs/Toast.h"
#include "dialogs/Twips.h"

#include "platform/Seams.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QtMath>

namespace dialogs {

namespace {

// Name of the dynamic property holding the last screen-relative twips rectangle; setTwipsGeometry
// writes it and twipsGeometryOf reads it back.
const char* const kTwipsProperty = "geometryTwips";

int toPixels(int twips)
{
    // Rounds to the nearest pixel, so at 15 twips per pixel 22 twips gives 1 and 23 gives 2.
    return int(std::lround(twips / double(kTwipsPerPixel)));
}

QPixmap clockPicture(int index)
{
    QPixmap pm(48, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x2C, 0x5B, 0xB1), 3));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(24, 24), 20, 20);
    // Face 0 points the hand straight up and each index turns it 90 degrees clockwise; at index 1
    // the hand ends at (38, 24).
    const double angle = qDegreesToRadians(90.0 * index);
    p.drawLine(QPointF(24, 24), QPointF(24 + 14 * std::sin(angle), 24 - 14 * std::cos(angle)));
    return pm;
}

QLabel* centredLabel(QWidget* parent, const char* name, QRect twips, const QFont& font)
{
    auto* l = new QLabel(QStringLiteral("..."), parent);
    l->setObjectName(QLatin1String(name));
    // Plain integer division truncates here, unlike toPixels, which rounds.
    l->setGeometry(twips.x() / kTwipsPerPixel, twips.y() / kTwipsPerPixel, twips.width() / kTwipsPerPixel,
                   twips.height() / kTwipsPerPixel);
    l->setAlignment(Qt::AlignCenter);
    l->setFont(font);
    return l;
}

} // namespace

ToastPlacement placementFor(const TaskbarInfo& t)
{
    // With no strip found, the toast goes to the bottom-right corner, flush with the screen edge.
    if (!t.found)
        return {TaskbarEdge::Bottom, 0};
    // A strip whose rectangle could not be read gives Unknown, so toastPosition leaves the window
    // where it is.
    if (!t.rectRead)
        return {TaskbarEdge::Unknown, 0};
    // The offset defaults to the strip's height in twips, which Bottom and Top use as is; a strip
    // from 1040 to 1080 pixels gives 600 twips.
    ToastPlacement p{TaskbarEdge::Unknown, (t.bottom - t.top) * kTwipsPerPixel};
    // The edge is judged from the strip's left and top: a strip that starts at the left edge but
    // below the top is the bottom bar.
    if (t.left <= 0 && t.top > 0) {
        p.edge = TaskbarEdge::Bottom;
    } else if (t.left > 0 && t.top <= 0) {
        p.edge = TaskbarEdge::Right;
        p.offsetTwips = (t.right - t.left) * kTwipsPerPixel;
    } else if (t.left <= 0 && t.top <= 0 && t.right < 600) {
        p.edge = TaskbarEdge::Left;
        p.offsetTwips = t.right * kTwipsPerPixel;
    } else if (t.left <= 0 && t.top <= 0 && t.right > 600) {
        p.edge = TaskbarEdge::Top;
    }
    return p;
}

TaskbarInfo taskbarOf(const QRect& g, const QRect& a)
{
    TaskbarInfo t;
    const int w = g.width(), h = g.height();
    // An available area equal to the screen, or an empty one, means no reserved strip, so found
    // stays false.
    if (a == g || a.isEmpty())
        return t;
    t.found = true;
    // Sides are tried in this order, so only one strip is reported. Example: a 1920x1080 screen at
    // (0,0) with available height 1040 gives a strip with top 1040 and bottom 1080.
    if (a.bottom() < g.bottom()) {
        t.left = 0, t.top = a.bottom() + 1 - g.top(), t.right = w, t.bottom = h;
    } else if (a.top() > g.top()) {
        t.left = 0, t.top = 0, t.right = w, t.bottom = a.top() - g.top();
    } else if (a.left() > g.left()) {
        t.left = 0, t.top = 0, t.right = a.left() - g.left(), t.bottom = h;
    } else {
        // Reached when the available area touches the screen's left, top and bottom; the strip is
        // what lies to the right of it.
        t.left = a.right() + 1 - g.left(), t.top = 0, t.right = w, t.bottom = h;
    }
    return t;
}

QPoint toastPosition(const ToastPlacement& p, QSize s, QSize win, QPoint current)
{
    switch (p.edge) {
    case TaskbarEdge::Bottom:
        // Bottom-right corner, with the window's bottom on the strip's top. On a 28800x16200-twip
        // screen with a 600-twip strip, a 4000x1500 window lands at (24800, 14100).
        return {s.width() - win.width(), s.height() - win.height() - p.offsetTwips};
    case TaskbarEdge::Right:
        return {s.width() - win.width() - p.offsetTwips, s.height() - win.height()};
    case TaskbarEdge::Left:
        // The left bar pushes the window right by the bar's width, into the bottom-left corner.
        return {p.offsetTwips, s.height() - win.height()};
    case TaskbarEdge::Top:
        return {s.width() - win.width(), p.offsetTwips};
    case TaskbarEdge::Unknown:
        break;
    }
    return current;
}

QRect twipsGeometryOf(const QWidget* window)
{
    // A stored rectangle is used only when it is valid. Otherwise the pixel geometry is scaled up,
    // and it is still in global coordinates.
    const QVariant stored = window->property(kTwipsProperty);
    if (stored.canConvert<QRect>() && stored.toRect().isValid())
        return stored.toRect();
    const QRect g = window->geometry();
    return {g.x() * kTwipsPerPixel, g.y() * kTwipsPerPixel, g.width() * kTwipsPerPixel,
            g.height() * kTwipsPerPixel};
}

void setTwipsGeometry(QWidget* window, const QRect& t, QPoint origin)
{
    // The unrounded twips rectangle is stored before the pixel geometry is set, so the next step
    // continues from exact twips rather than rounded pixels.
    window->setProperty(kTwipsProperty, t);
    // The height is kept to at least one pixel, so a window shrunk below 8 twips still has a
    // geometry.
    window->setGeometry(origin.x() + toPixels(t.x()), origin.y() + toPixels(t.y()), toPixels(t.width()),
                        std::max(1, toPixels(t.height())));
}

namespace ModNotificacion {

void MostrarNotificacion(QWidget* window, int closing, int alpha, int step, int width, int height,
                         platform::EventPump* pump)
{
    // Uses the window's own screen and falls back to the primary screen; with neither, nothing
    // happens.
    QScreen* screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    MostrarNotificacion(window, closing, alpha, step, width, height,
                        taskbarOf(screen->geometry(), screen->availableGeometry()), screen->geometry(), pump);
}

void MostrarNotificacion(QWidget* window, int closing, int alpha, int step, int width, int height,
                         const TaskbarInfo& taskbar, const QRect& screenGeometry, platform::EventPump* pump)
{
    if (!window)
        return;
    const QPoint origin = screenGeometry.topLeft();
    // Positions are kept relative to the screen.
    QRect t = twipsGeometryOf(window);
    // Only geometry read from the window itself is global. A stored rectangle is already
    // screen-relative and is not shifted again.
    if (!window->property(kTwipsProperty).isValid())
        t.moveTopLeft(QPoint(t.x() - origin.x() * kTwipsPerPixel, t.y() - origin.y() * kTwipsPerPixel));
    // width and height are in twips and replace the current size only when a strip was found.
    if (taskbar.found) {
        t.setHeight(height);
        t.setWidth(width);
    }
    const ToastPlacement placement = placementFor(taskbar);
    // alpha is clamped to 0..255 and mapped to opacity, so 128 gives about 0.5.
    window->setWindowOpacity(qBound(0, alpha, 255) / 255.0);
    // One event-pump pass per step lets the window repaint between steps; it is skipped when there
    // is no pump.
    auto pass = [&] {
        if (pump)
            pump->processEvents();
    };

    if (closing != 0) {
        setTwipsGeometry(window, t, origin);
        // Shrinks by step twips per pass while the height is at least 520. The cap of 1001 passes
        // ends the loop even with a zero or negative step.
        for (int i = 0; i <= 1000 && t.height() >= 520; ++i) {
            pass();
            const int bottom = t.y() + t.height();
            t.setHeight(t.height() - step);
            // The bottom stays fixed, so the toast sinks toward the bar; with a top bar the top
            // stays fixed instead.
            if (placement.edge != TaskbarEdge::Top)
                t.moveTop(bottom - t.height());
            setTwipsGeometry(window, t, origin);
        }
        window->close();
        // Deletion waits for the event loop; the window pointer must not be used once control
        // returns there.
        window->deleteLater();
        return;
    }

    const QSize screenTwips(screenGeometry.width() * kTwipsPerPixel,
                            screenGeometry.height() * kTwipsPerPixel);
    // The position is computed once from the starting size; afterwards growth moves only the top.
    t.moveTopLeft(toastPosition(placement, screenTwips, t.size(), t.topLeft()));
    setTwipsGeometry(window, t, origin);
    // The toast stays on top and is shown without taking focus from the active window.
    window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    window->setAttribute(Qt::WA_ShowWithoutActivating, true);
    window->show();
    // Grows while the height is at most 1515. From 900 twips with step 15 that is 42 passes,
    // ending at 1530.
    for (int i = 0; i <= 1000 && t.height() <= 1515; ++i) {
        pass();
        const int bottom = t.y() + t.height();
        t.setHeight(t.height() + step);
        if (placement.edge != TaskbarEdge::Top)
            t.moveTop(bottom - t.height());
        setTwipsGeometry(window, t, origin);
    }
}

} // namespace ModNotificacion

// A frameless tool window that stays on top and does not accept focus.
FrmSplashBCK::FrmSplashBCK(platform::EventPump* pump, QWidget* parent)
    : QWidget(parent,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      pump_(pump)
{
    setObjectName(QStringLiteral("FrmSplashBCK"));
    setWindowTitle(QStringLiteral("Realizando BackUp"));
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    // 3990x1350 twips, which is 266x90 pixels.
    resize(3990 / kTwipsPerPixel, 1350 / kTwipsPerPixel);

    QFont title(QStringLiteral("Calibri"));
    title.setPointSizeF(12);
    title.setBold(true);
    QFont small(QStringLiteral("Calibri"));
    small.setPointSizeF(8.25);
    LblTitulo = centredLabel(this, "LblTitulo", QRect(0, 120, 3975, 255), title);
    LblEstado = centredLabel(this, "LblEstado", QRect(0, 600, 3135, 375), small);
    LblMensaje = centredLabel(this, "LblMensaje", QRect(0, 1080, 3135, 255), small);

    // Four faces, index 0 to 3, are drawn once here and shown in turn by tick.
    for (int i = 0; i < 4; ++i)
        Iml1[size_t(i)] = clockPicture(i);
    ImgReloj = new QLabel(this);
    ImgReloj->setObjectName(QStringLiteral("ImgReloj"));
    ImgReloj->setGeometry(3000 / kTwipsPerPixel, 360 / kTwipsPerPixel, 960 / kTwipsPerPixel,
                          960 / kTwipsPerPixel);
    // The 48-pixel faces are scaled to fill the 64-pixel label.
    ImgReloj->setScaledContents(true);
    ImgReloj->setPixmap(Iml1[0]);

    Timer1 = new QTimer(this);
    // One face per second, but only after ActualizarDatos starts the timer.
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &FrmSplashBCK::tick);
}

void FrmSplashBCK::ActualizarDatos(const QString& titulo, const QString& estado, const QString& mensaje)
{
    const std::pair<QLabel*, const QString*> lines[] = {
        {LblTitulo, &titulo}, {LblEstado, &estado}, {LblMensaje, &mensaje}};
    for (auto [label, text] : lines) {
        // Whitespace-only text counts as blank and keeps the old line.
        if (text->trimmed().isEmpty())
            continue;
        label->setText(*text);
        // repaint draws at once rather than scheduling a paint for later.
        label->repaint();
    }
    // start restarts a running timer, so each update pushes the next tick a full second away.
    Timer1->start();
}

void FrmSplashBCK::tick()
{
    // counter_ runs from 1 to 4 and is 0 only before the first tick.
    if (counter_ == 0)
        counter_ = 1;
    if (pump_)
        pump_->processEvents();
    // counter_ 1 shows face 0, with the hand pointing up.
    ImgReloj->setPixmap(Iml1[size_t(counter_ - 1)]);
    shown_ = counter_;
    // After 4 it wraps to 1, so the faces shown are 0, 1, 2, 3, 0 and so on.
    counter_ = counter_ == 4 ? 1 : counter_ + 1;
}

} // namespace dialogs
