#pragma once

#include <functional>
#include <utility>

namespace platform {

// Switches something on for a scope and off again however the scope is left (a window out of reach
// during a run, a progress box shown). An empty function does nothing.
class Toggle {
public:
    explicit Toggle(std::function<void(bool)> set) : set_(std::move(set))
    {
        if (set_)
            set_(true);
    }
    ~Toggle()
    {
        if (set_)
            set_(false);
    }
    Toggle(const Toggle&) = delete;
    Toggle& operator=(const Toggle&) = delete;

private:
    std::function<void(bool)> set_;
};

} // namespace platform
