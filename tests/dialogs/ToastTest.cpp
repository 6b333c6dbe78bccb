/*
 * Tests the progress toast. placementFor works out which edge the task bar is on and how far away
 * to keep, toastPosition turns that into the window's corner, and taskbarOf derives the bar from a
 * screen's full and available rectangles. ModNotificacion::MostrarNotificacion animates opening
 * and closing, yielding through a fake event pump that counts its calls. FrmSplashBCK's label
 * updates, clock timer and drawing are also checked. Positions and sizes are in twips, 15 to the
 * pixel, so a 40-pixel bar is 600 twips.
 */
#include "dialogs/Toast.h"
#include "support/Fakes.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

using namespace dialogs;

namespace {

const QRect kScreen(0, 0, 1366, 768); // 20490 x 11520 twips

// Builds a found task bar from pixel edges. rectRead is left at its default, which the
// "unreadable" case turns off.
TaskbarInfo bar(int l, int t, int r, int b)
{
    TaskbarInfo i;
    i.found = true;
    i.left = l, i.top = t, i.right = r, i.bottom = b;
    return i;
}

struct PlacementCase {
    const char* name;
    TaskbarInfo taskbar;
    TaskbarEdge edge;
    int offset;
    QPoint position; // twips, for a 4080 x 1350 window
};

TEST(ToastPlacement, TaskbarOnEachSide)
{
    TaskbarInfo unreadable = bar(0, 0, 0, 0);
    unreadable.rectRead = false;
    // The offset is the bar's thickness in twips: 40 px gives 600, 62 gives 930, 48 gives 720 and
    // 30 gives 450. The toast sits in the screen corner next to the bar. With no bar it sits flush
    // bottom right. An unreadable rectangle, or the 600-pixel bar, gives Unknown, and the position
    // is then the fallback point.
    const PlacementCase cases[] = {
        {"bottom 40 px",
         bar(0, 728, 1366, 768),
         TaskbarEdge::Bottom,
         600,
         {20490 - 4080, 11520 - 1350 - 600}},
        {"right 62 px", bar(1304, 0, 1366, 768), TaskbarEdge::Right, 930, {20490 - 4080 - 930, 11520 - 1350}},
        {"left 48 px", bar(0, 0, 48, 768), TaskbarEdge::Left, 720, {720, 11520 - 1350}},
        {"top 30 px", bar(0, 0, 1366, 30), TaskbarEdge::Top, 450, {20490 - 4080, 450}},
        {"none", TaskbarInfo{}, TaskbarEdge::Bottom, 0, {20490 - 4080, 11520 - 1350}},
        {"unreadable", unreadable, TaskbarEdge::Unknown, 0, {111, 222}},
        {"right edge exactly 600", bar(0, 0, 600, 768), TaskbarEdge::Unknown, 768 * 15, {111, 222}},
    };
    for (const PlacementCase& c : cases) {
        const ToastPlacement p = placementFor(c.taskbar);
        EXPECT_EQ(p.edge, c.edge) << c.name;
        EXPECT_EQ(p.offsetTwips, c.offset) << c.name;
        // The fourth argument, (111, 222), is what toastPosition returns when the edge is Unknown.
        EXPECT_EQ(toastPosition(p, QSize(20490, 11520), QSize(4080, 1350), QPoint(111, 222)), c.position)
            << c.name;
    }
}

TEST(ToastPlacement, TaskbarFromTheScreensAvailableArea)
{
    // Each available area leaves a 40, 62, 48 or 30 pixel strip on one side, which must give the
    // same edges and offsets as the explicit bars above.
    struct Case {
        QRect available;
        TaskbarEdge edge;
        int offset;
    } cases[] = {
        {QRect(0, 0, 1366, 728), TaskbarEdge::Bottom, 600},
        {QRect(0, 0, 1304, 768), TaskbarEdge::Right, 930},
        {QRect(48, 0, 1318, 768), TaskbarEdge::Left, 720},
        {QRect(0, 30, 1366, 738), TaskbarEdge::Top, 450},
    };
    for (const Case& c : cases) {
        const ToastPlacement p = placementFor(taskbarOf(kScreen, c.available));
        EXPECT_EQ(p.edge, c.edge);
        EXPECT_EQ(p.offsetTwips, c.offset);
    }
    // An available area equal to the whole screen means no task bar was found.
    EXPECT_FALSE(taskbarOf(kScreen, kScreen).found);
    // A second screen to the right: the strip is taken relative to that screen.
    const ToastPlacement second =
        placementFor(taskbarOf(QRect(1366, 0, 1920, 1080), QRect(1366, 0, 1920, 1040)));
    EXPECT_EQ(second.edge, TaskbarEdge::Bottom);
    // 1080 - 1040 = 40 pixels at the bottom of that screen, so again 600 twips.
    EXPECT_EQ(second.offsetTwips, 600);
}

TEST(ToastAnimation, OpensGrowingUpwardsFromTheBottomTaskbar)
{
    // The pump only counts yields, so the animation runs to its end inside the call. Opening takes
    // 34 yields.
    testsupport::FakeEventPump pump;
    FrmSplashBCK toast(&pump);
    // Mode 0 opens the toast (1 closes it, below) at opacity 220 out of 255, with a design size of
    // 4080 x 1350 twips, above a 40-pixel bottom bar.
    ModNotificacion::MostrarNotificacion(&toast, 0, 220, 5, 4080, 1350, bar(0, 728, 1366, 768), kScreen,
                                         &pump);
    EXPECT_EQ(pump.calls, 34);
    const QRect t = twipsGeometryOf(&toast);
    // The open toast is 170 twips taller than its design height of 1350. 1520 twips is 101.3
    // pixels, which becomes the 101 checked below.
    EXPECT_EQ(t.height(), 1520);
    EXPECT_EQ(t.width(), 4080);
    EXPECT_EQ(t.bottom() + 1, 11520 - 600); // the bottom edge stays above the task bar
    EXPECT_EQ(t.right() + 1, 20490);
    EXPECT_TRUE(toast.isVisible());
    EXPECT_NEAR(toast.windowOpacity(), 220 / 255.0, 0.01);
    EXPECT_TRUE(toast.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(toast.geometry().height(), 101); // 101.3 pixels
    toast.hide();
}

TEST(ToastAnimation, GrowsDownwardsBelowATopTaskbar)
{
    testsupport::FakeEventPump pump;
    FrmSplashBCK toast(&pump);
    ModNotificacion::MostrarNotificacion(&toast, 0, 220, 5, 4080, 1350, bar(0, 0, 1366, 30), kScreen, &pump);
    const QRect t = twipsGeometryOf(&toast);
    // Below a top bar the toast's top edge sits at the bar's 450-twip offset, and it grows
    // downwards to the same 1520-twip height.
    EXPECT_EQ(t.top(), 450);
    EXPECT_EQ(t.height(), 1520);
    toast.hide();
}

TEST(ToastAnimation, WithoutTaskbarKeepsTheDesignSize)
{
    testsupport::FakeEventPump pump;
    FrmSplashBCK toast(&pump);
    ModNotificacion::MostrarNotificacion(&toast, 0, 220, 5, 4080, 1350, TaskbarInfo{}, kScreen, &pump);
    const QRect t = twipsGeometryOf(&toast);
    // Without a bar the width ends 90 twips below the design's 4080, and the toast sits flush in
    // the bottom-right corner.
    EXPECT_EQ(t.width(), 3990);
    EXPECT_EQ(t.right() + 1, 20490);
    EXPECT_EQ(t.bottom() + 1, 11520);
    toast.hide();
}

TEST(ToastAnimation, ClosingJumpsBackThenShrinksAndUnloads)
{
    testsupport::FakeEventPump pump;
    QPointer<FrmSplashBCK> toast = new FrmSplashBCK(&pump);
    ModNotificacion::MostrarNotificacion(toast, 0, 220, 5, 4080, 1350, bar(0, 728, 1366, 768), kScreen,
                                         &pump);
    ASSERT_EQ(twipsGeometryOf(toast).height(), 1520);
    // Reset so that only the closing animation's yields are counted.
    pump.calls = 0;
    ModNotificacion::MostrarNotificacion(toast, 1, 220, 5, 4080, 1350, bar(0, 728, 1366, 768), kScreen,
                                         &pump);
    EXPECT_EQ(pump.calls, 167);
    // Closing takes the height down to 515 twips and hides the toast. The window then deletes
    // itself, which the QPointer shows below.
    EXPECT_EQ(twipsGeometryOf(toast).height(), 515);
    // The jump back keeps the top, so the shrinking bottom edge sits 170 twips higher.
    EXPECT_EQ(twipsGeometryOf(toast).bottom() + 1, 11520 - 600 - 1520 + 1350);
    EXPECT_FALSE(toast->isVisible());
    // Deferred deletes are normally run by an event loop, so they are delivered by hand here
    // before checking that the pointer went null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(toast.isNull());
}

TEST(ToastWindow, BlankLinesKeepTheirTextAndTheClockTurns)
{
    testsupport::FakeEventPump pump;
    FrmSplashBCK toast(&pump);
    toast.ActualizarDatos(QStringLiteral("Descargando"), QStringLiteral("Conectando"),
                          QStringLiteral("1 de 3"));
    // A status of only blanks keeps the previous "Conectando", while the title and message are
    // replaced.
    toast.ActualizarDatos(QStringLiteral("Actualizacion"), QStringLiteral("   "), QStringLiteral("2 de 3"));
    EXPECT_EQ(toast.LblTitulo->text(), QStringLiteral("Actualizacion"));
    EXPECT_EQ(toast.LblEstado->text(), QStringLiteral("Conectando"));
    EXPECT_EQ(toast.LblMensaje->text(), QStringLiteral("2 de 3"));
    EXPECT_TRUE(toast.Timer1->isActive());
    EXPECT_EQ(toast.Timer1->interval(), 1000);

    QList<int> shown;
    // Each tick advances the picture 1, 2, 3, 4 and wraps to 1, and yields to the pump once, hence
    // 6 calls.
    for (int i = 0; i < 6; ++i) {
        toast.tick();
        shown << toast.shownPicture();
    }
    EXPECT_EQ(shown, (QList<int>{1, 2, 3, 4, 1, 2}));
    EXPECT_EQ(pump.calls, 6);
}

TEST(ToastWindow, Screenshot)
{
    // Built without a pump, and shown for real so that grab renders it.
    FrmSplashBCK toast;
    toast.ActualizarDatos(QStringLiteral("Descarga"), QStringLiteral("Bajando archivos"),
                          QStringLiteral("50%"));
    toast.show();
    const QImage shot = toast.grab().toImage();
    // The image is saved under "screenshots" in the current directory, and the folder is created
    // first if it is missing.
    const QString folder = QDir::current().filePath(QStringLiteral("screenshots"));
    QDir().mkpath(folder);
    shot.save(folder + QStringLiteral("/progress-toast.png"));
    // The toast takes no theme: its background is the plain window colour.
    EXPECT_EQ(shot.pixelColor(QPoint(2, 2) * shot.devicePixelRatio()),
              toast.palette().color(QPalette::Window));
    // Scans the title label's rectangle, scaled to device pixels, for any pixel with lightness
    // below 100, to show that the title text was painted.
    bool dark = false;
    const QRect title = toast.LblTitulo->geometry();
    for (int x = title.left(); x < title.right() && !dark; ++x)
        for (int y = title.top(); y < title.bottom() && !dark; ++y)
            dark = shot.pixelColor(QPoint(x, y) * shot.devicePixelRatio()).lightness() < 100;
    EXPECT_TRUE(dark) << "the title is drawn";
    toast.hide();
}

} // namespace
