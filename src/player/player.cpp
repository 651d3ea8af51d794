/*
 * Makes NativePlayer the platform player behind a Player built from a configuration.
 */
#include "player/player.h"

#include "player/native/native_player.h"

namespace kestro::velune {

Player::Player(PlayerConfiguration configuration)
    : platform_(std::make_unique<NativePlayer>(std::move(configuration))) {}

} // namespace kestro::velune
