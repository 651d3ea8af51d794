#pragma once

#include <utility>

namespace kestro {

// The one test seam of a process-wide service or seam object T: for the lifetime of the
// ScopedInstance, T::instance() holds `replacement`; the previous instance is back when the
// scope ends, also when the test fails half-way. T has `static T& instance()` and is movable.
template <typename T> class ScopedInstance {
public:
    explicit ScopedInstance(T replacement)
        : previous_(std::exchange(T::instance(), std::move(replacement))) {}
    ~ScopedInstance() { T::instance() = std::move(previous_); }
    ScopedInstance(const ScopedInstance&) = delete;
    ScopedInstance& operator=(const ScopedInstance&) = delete;

    // The installed instance, which the test may change while the scope lasts.
    T& operator*() const { return T::instance(); }
    T* operator->() const { return &T::instance(); }

private:
    T previous_;
};

} // namespace kestro
