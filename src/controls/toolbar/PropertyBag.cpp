#include "controls/toolbar/PropertyBag.h"

#include <QStringList>

namespace toolbar {

int MapPropertyBag::find(const QString& name) const
{
    for (int k = 0; k < entries_.size(); ++k)
        if (entries_[k].first.compare(name, Qt::CaseInsensitive) == 0)
            return k;
    return -1;
}

QVariant MapPropertyBag::ReadProperty(const QString& name, const QVariant& defaultValue) const
{
    const int k = find(name);
    return k < 0 ? defaultValue : entries_[k].second;
}

void MapPropertyBag::WriteProperty(const QString& name, const QVariant& value, const QVariant& defaultValue)
{
    const int k = find(name);
    if (defaultValue.isValid() && value == defaultValue) {
        if (k >= 0)
            entries_.removeAt(k);
        return;
    }
    if (k >= 0)
        entries_[k].second = value;
    else
        entries_.append({name, value});
}

QStringList MapPropertyBag::names() const
{
    QStringList out;
    for (const auto& e : entries_)
        out << e.first;
    return out;
}

} // namespace toolbar
