#pragma once

#include <optional>
#include <utility>

namespace kestro {

// One slot of a change set: absent (the column is not written), or present with a value,
// or present with null (writes NULL; only meaningful for nullable columns).
template <typename T> class Slot {
public:
    Slot() = default; // absent
    Slot(T value) : present_(true), value_(std::move(value)) {}
    Slot(std::optional<T> value) : present_(true), value_(std::move(value)) {}

    static Slot absent() { return Slot(); }
    static Slot null() { return Slot(std::optional<T>()); }

    bool isPresent() const { return present_; }
    bool isNull() const { return present_ && !value_.has_value(); }
    // The present value; null or absent yields std::nullopt.
    const std::optional<T>& value() const { return value_; }

    bool operator==(const Slot&) const = default;

private:
    bool present_ = false;
    std::optional<T> value_;
};

} // namespace kestro
