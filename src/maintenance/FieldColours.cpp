/*
 * Colours watched line edits and routes their keys and clicks. `watchField` marks a box and
 * installs the caller's filter. The filter's eventFilter then hands events to `fieldEvent`, which
 * ignores every object that lacks the mark.
 */
#include "maintenance/FieldColours.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace maintenance {

void watchField(QLineEdit* box, QObject* filter)
{
    box->setProperty("watchedField", true);
    box->installEventFilter(filter);
}

bool fieldEvent(QObject* watched, QEvent* event, const std::function<void()>& enter,
                const std::function<void()>& rightButton)
{
    auto* box = qobject_cast<QLineEdit*>(watched);
    // Objects that are not line edits, and line edits that were never passed to `watchField`, fall
    // through untouched.
    if (!box || !box->property("watchedField").toBool())
        return false;
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
        QPalette p = box->palette();
        p.setColor(QPalette::Base,
                   event->type() == QEvent::FocusIn ? QColor(0, 255, 255) : QColor(255, 255, 255));
        box->setPalette(p);
        // Returning false lets the box still receive its focus event.
        return false;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        if (enter)
            enter();
        // Enter and Return are swallowed even when no `enter` callback is set.
        return true;
    }
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton && rightButton)
            rightButton();
        // The right click still reaches the box after the callback runs.
        return false;
    default:
        return false;
    }
}

} // namespace maintenance
