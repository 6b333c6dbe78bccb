#include "support/ScreenFit.h"

#include "support/FitCheck.h"

#include <QApplication>
#include <QWidget>

namespace testsupport {

namespace {

// Room a window manager's title bar and frame take from the screen.
constexpr int kFrameHeight = 30;

QStringList tagged(const QStringList& problems, const QString& where)
{
    QStringList out;
    for (const QString& p : problems)
        out << where + QStringLiteral(": ") + p;
    return out;
}

} // namespace

QStringList fitProblemsOnScreens(QWidget* window)
{
    window->show();
    QApplication::processEvents();
    QStringList problems = tagged(fitProblems(window), QStringLiteral("default size"));

    const QSize room(kSmallScreen.width(), kSmallScreen.height() - kFrameHeight);
    const QString small = QStringLiteral("%1x%2").arg(kSmallScreen.width()).arg(kSmallScreen.height());
    if (window->minimumSize() != window->maximumSize())
        window->resize(window->size().boundedTo(room).expandedTo(window->minimumSize()));
    QApplication::processEvents();
    if (window->width() > room.width() || window->height() > room.height())
        problems << QStringLiteral("%1: the window's %2x%3 px do not fit the screen")
                        .arg(small)
                        .arg(window->width())
                        .arg(window->height());
    problems << tagged(fitProblems(window), small);
    return problems;
}

} // namespace testsupport
