#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace testsupport {

// What a shown window has that an operator could not read: a label, button, check box, group-box or window
// title whose text needs more room than its widget gives it (font metrics against the widget's contents
// rectangle), or a visible child that lies partly outside its parent. One line per fault; empty when all
// fits.
QStringList fitProblems(const QWidget* window);

// What of a shown top-level window lies off its screen's available area (the area without the desktop's
// panels): its frame, with at least a window manager's title bar above it (the offscreen platform draws only
// a thin border), and every visible button. One line per fault; empty when all is on the screen.
QStringList screenProblems(const QWidget* window);

// Saves the window's painted pixels as screenshots/<name>.png under the working folder, for a look at it.
bool saveScreenshot(QWidget* window, const QString& name);

} // namespace testsupport
