#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace toolbar {

// The host's store of named entries for one control. Names match without regard to case.
class PropertyBag {
public:
    virtual ~PropertyBag() = default;
    // The stored value, or the default when the bag holds no entry of that name.
    virtual QVariant ReadProperty(const QString& name, const QVariant& defaultValue = {}) const = 0;
    // Stores the value, except when it equals the default given; an invalid default always stores.
    virtual void WriteProperty(const QString& name, const QVariant& value,
                               const QVariant& defaultValue = {}) = 0;
};

class MapPropertyBag : public PropertyBag {
public:
    QVariant ReadProperty(const QString& name, const QVariant& defaultValue = {}) const override;
    void WriteProperty(const QString& name, const QVariant& value,
                       const QVariant& defaultValue = {}) override;

    bool contains(const QString& name) const { return find(name) >= 0; }
    // Entry names in the order they were first written.
    QStringList names() const;
    int size() const { return static_cast<int>(entries_.size()); }

private:
    int find(const QString& name) const;
    QList<QPair<QString, QVariant>> entries_;
};

} // namespace toolbar
