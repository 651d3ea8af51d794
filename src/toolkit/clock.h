#pragma once

#include <chrono>

#include "toolkit/timestamp.h"
#include "toolkit/toolkit_export.h"

namespace kestro {

// Every timing rule reads time through a Clock so tests can move time instead of sleeping.
class KESTRO_TOOLKIT_EXPORT Clock {
public:
    virtual ~Clock();
    // Monotonic time since an arbitrary origin.
    virtual std::chrono::microseconds monotonic() const = 0;
    // Wall-clock time, local.
    virtual Timestamp now() const = 0;

    // The process clock: the system clock unless a test installed another.
    static Clock& instance();
    // Installs a clock for the process (tests); nullptr restores the system clock.
    static void setInstance(Clock* clock);
};

class KESTRO_TOOLKIT_EXPORT SystemClock final : public Clock {
public:
    std::chrono::microseconds monotonic() const override;
    Timestamp now() const override;
};

} // namespace kestro
