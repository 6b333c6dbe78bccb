#pragma once

#include <QSize>
#include <QStringList>

class QWidget;

namespace testsupport {

// The smallest screen the program is used on.
inline constexpr QSize kSmallScreen{1024, 600};

// Shows the window and runs the fit check at its default size, then on the small screen: a resizable window
// is first shrunk to the screen's room (less a title bar), and one that still does not fit it is reported.
// One line per fault, each naming the size it was seen at; empty when all fits.
QStringList fitProblemsOnScreens(QWidget* window);

} // namespace testsupport
