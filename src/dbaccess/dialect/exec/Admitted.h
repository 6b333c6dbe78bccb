#pragma once

// What the layer's door (translate/Door.h) let through: a translation, or a tree read off a text, that passed
// the translator and the gate. Nothing but the door makes one, and the shape cache, which makes a text's
// program out of an admitted one of the same shape with only its literals put in.

#include <memory>
#include <utility>

namespace dialect {

class ShapeCache;
class Door;

// Empty only as made by default, before the door filled it.
template <class Made>
class Admitted {
public:
    Admitted() = default;
    const Made& operator*() const { return *made_; }
    const Made* operator->() const { return made_.get(); }
    explicit operator bool() const { return made_ != nullptr; }
    const std::shared_ptr<const Made>& shared() const { return made_; }

private:
    friend class Door;
    friend class ShapeCache;
    explicit Admitted(std::shared_ptr<const Made> made) : made_(std::move(made)) {}
    std::shared_ptr<const Made> made_;
};

} // namespace dialect
