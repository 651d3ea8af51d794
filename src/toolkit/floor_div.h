#pragma once

#include <cstdint>

namespace kestro {

// Integer division rounded towards minus infinity, so a time before 1970 falls in the second
// (or millisecond) it lies in rather than the next one.
constexpr std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

} // namespace kestro
