#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "support/run_task.h"

namespace kestro::test {

// The results a watch delivered, in order.
template <typename T> class Emissions {
public:
    std::function<void(const T&)> sink() {
        return [this](const T& value) { values.push_back(value); };
    }
    // Turns the event loop until at least `n` results arrived.
    bool waitFor(std::size_t n) {
        return processEventsUntil([&] { return values.size() >= n; });
    }
    const T& last() const { return values.back(); }

    std::vector<T> values;
};

} // namespace kestro::test
