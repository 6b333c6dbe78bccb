#pragma once

#include <QString>
#include <QWidget>

namespace dialogs {

// Twips to pixels at the 96 dpi the windows were drawn at.
constexpr int tw(int twips)
{
    return twips / 15;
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
