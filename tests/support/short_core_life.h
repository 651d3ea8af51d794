#pragma once

#include <chrono>

#include "player/native/native_player.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {

// A disposed player's engine core goes 200 ms after disposal instead of the app's five seconds,
// so a fixture that disposes its players does not wait the grace out in every test. Declare it
// before the players so that it outlives their disposal.
class ShortCoreLife {
public:
    ShortCoreLife() : life_(velune::CoreLifeAfterDisposal{std::chrono::milliseconds(200)}) {}

private:
    ScopedInstance<velune::CoreLifeAfterDisposal> life_;
};

} // namespace kestro::test
