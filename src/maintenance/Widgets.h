#pragma once

#include "dialogs/Twips.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QCloseEvent;
class QCheckBox;
class QLabel;

namespace dialogs {
class StyleService;
}
namespace runtime {
class Session;
}

namespace maintenance {

using dialogs::make;
using dialogs::tw;

// A label for progress texts: centred, on a pale background.
QLabel* messageLabel(QWidget* parent, const QRect& twips, const QColor& background);

// Fixes a window's size: the size drawn (in twips), grown where its controls reach further, so none lies
// outside it.
void fitWindow(QWidget* window, int widthTwips, int heightTwips);

// A check box whose caption wraps inside its place, as the family's check boxes do: the box without text
// and a label beside it that ticks it when clicked.
QCheckBox* wrappedCheckBox(QWidget* parent, const QString& name, const QString& caption, const QRect& twips);

// The theme of the settings with the flat look, as every window applies it when it loads.
void applyTheme(QWidget* window, dialogs::StyleService* style);

// The family icon and the toolbar style of the settings.
void setFamilyIcon(QWidget* window, runtime::Session& session);

// Window flags of a fixed window with a title and a close box only.
Qt::WindowFlags fixedWindowFlags();

// One run of a window at a time: while it goes on its start buttons are out of reach and the window refuses
// to close (the run lets window events through).
class RunState {
public:
    bool running() const { return running_; }
    // Runs the work unless a run is already going on; false when it was refused.
    bool run(const QList<QWidget*>& startButtons, const std::function<void()>& work);
    // Ignores a close while a run goes on; true when the close may proceed.
    bool allowsClose(QCloseEvent* event) const;

private:
    bool running_ = false;
};

} // namespace maintenance
