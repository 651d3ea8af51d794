/*
 * Builds a player by moving its configuration into the NativePlayer that it owns.
 */
#include "velune/player/player.h"

#include "velune/player/native/player/native_player.h"

namespace kestro::velune {

Player::Player(PlayerConfiguration configuration)
    : platform_(std::make_unique<NativePlayer>(std::move(configuration))) {}

} // namespace kestro::velune
