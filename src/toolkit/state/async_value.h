#pragma once

#include <QString>
#include <exception>
#include <optional>
#include <utility>

#include "toolkit/kestro_error.h"

namespace kestro {

// The state of an asynchronous or streamed registry entry: loading, a value, or an error.
// A recomputation that is loading keeps the previous value readable.
template <typename T> class AsyncValue {
public:
    static AsyncValue loading(std::optional<T> previous = std::nullopt) {
        AsyncValue state;
        state.value_ = std::move(previous);
        return state;
    }
    static AsyncValue data(T value) {
        AsyncValue state;
        state.loading_ = false;
        state.value_ = std::move(value);
        return state;
    }
    static AsyncValue failure(std::exception_ptr error) {
        AsyncValue state;
        state.loading_ = false;
        state.error_ = std::move(error);
        return state;
    }

    bool isLoading() const { return loading_; }
    bool hasError() const { return static_cast<bool>(error_); }
    // True when the latest outcome is a value.
    bool hasValue() const { return !loading_ && !error_ && value_.has_value(); }
    // The latest value, also while a recomputation loads; nullptr when there is none.
    const T* valueOrNull() const { return value_ ? &*value_ : nullptr; }
    std::exception_ptr error() const { return error_; }
    QString errorText() const { return error_ ? describeException(error_) : QString(); }

    bool operator==(const AsyncValue& other) const {
        if (loading_ != other.loading_ || error_ != other.error_)
            return false;
        if constexpr (requires(const T& a) { a == a; }) {
            return value_ == other.value_;
        } else {
            return false;
        }
    }

private:
    AsyncValue() = default;
    bool loading_ = true;
    std::optional<T> value_;
    std::exception_ptr error_;
};

} // namespace kestro
