#pragma once

// What the source files of the grid lookup window share; not for use outside it.

#include "dialogs/Theme.h"

#include <QColor>
#include <QString>
#include <QTreeWidgetItem>

namespace lookup::grid {

// A row's mark in single choice, where the rows carry no check box (Marcar inverts it all the same).
constexpr int kMarkRole = Qt::UserRole + 1;

inline bool isSi(const QString& value)
{
    return value.trimmed().compare(QLatin1String("SI"), Qt::CaseInsensitive) == 0;
}

inline QColor colourOf(qint64 ole)
{
    const auto c = dialogs::OleColor(ole);
    return QColor(dialogs::redOf(c), dialogs::greenOf(c), dialogs::blueOf(c));
}

inline bool marked(const QTreeWidgetItem* item, bool checkBoxes)
{
    return checkBoxes ? item->checkState(0) == Qt::Checked : item->data(0, kMarkRole).toBool();
}

inline void setMarked(QTreeWidgetItem* item, bool checkBoxes, bool on)
{
    if (checkBoxes)
        item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    else
        item->setData(0, kMarkRole, on);
}

} // namespace lookup::grid
