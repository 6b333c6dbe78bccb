#pragma once

#include <QObject>

#include <functional>

class QEvent;
class QLineEdit;

namespace maintenance {

// The field handlers of the data windows: a watched text box turns cyan while it has the focus and white
// when it leaves it, Enter moves on (`enter`), the right button calls `rightButton`.
void watchField(QLineEdit* box, QObject* filter);
// True when the event was an Enter key, which the caller then swallows.
bool fieldEvent(QObject* watched, QEvent* event, const std::function<void()>& enter,
                const std::function<void()>& rightButton);

} // namespace maintenance
