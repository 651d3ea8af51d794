#pragma once

#include <functional>
#include <memory>

namespace kestro::velune {
class PlatformPlayer;
}

namespace kestro {

// Runs `gone` when the player object is destroyed, disposed or not: the watch rides on the
// player's release callbacks, which go with the object. The flag answered turns false just
// before `gone` runs, for work that may outlive the player.
std::shared_ptr<const bool> whenPlayerObjectGone(velune::PlatformPlayer& player,
                                                 std::function<void()> gone);

} // namespace kestro
