#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

namespace dialogs {

// The windows were drawn at 96 dpi.
constexpr int kTwipsPerPixel = 15;

constexpr int tw(int twips)
{
    return twips / kTwipsPerPixel;
}

inline QRect twips(int x, int y, int w, int h)
{
    return QRect(tw(x), tw(y), tw(w), tw(h));
}

// A control of a window, named and placed in twips.
template <typename W> W* make(QWidget* parent, const QString& name, int left, int top, int width, int height)
{
    auto* w = new W(parent);
    w->setObjectName(name);
    w->setGeometry(tw(left), tw(top), tw(width), tw(height));
    return w;
}

} // namespace dialogs
