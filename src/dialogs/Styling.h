#pragma once

#include "dialogs/StyleRules.h"

#include <QList>

class QPushButton;
class QWidget;

namespace dialogs {

// The window's cancel button (Esc); Qt has no such property of its own.
void setCancelButton(QPushButton* button);
bool isCancelButton(const QPushButton* button);

// The theme's name for a Qt control's kind.
ControlKind controlKindOf(const QWidget* widget);
// The container a control sits in: the tab control for a page of a tab control.
QWidget* containerOf(const QWidget* widget);
// True when a container up from the control's own, at most 15 steps and stopping at the window,
// is a tab control.
bool EstaEnSSTab(const QWidget* widget);
// Facts of a control; colours not set on the control read as the system colours they stand for.
ControlFacts factsOf(const QWidget* widget);
// The controls of a form, in creation order, without the inner parts of composite controls.
QList<QWidget*> controlsOf(QWidget* window);
// Applies one control's style; settings a control does not have are skipped.
void applyControlStyle(QWidget* widget, const ControlStyle& style);
// True for the main window (its name, upper-cased, is FRMMDI).
bool isMainWindow(const QWidget* window);
// The family's toolbar controls ("UtilZel", "UtilZelBar") below a window.
QList<QWidget*> toolbarControlsOf(QWidget* window);

} // namespace dialogs
