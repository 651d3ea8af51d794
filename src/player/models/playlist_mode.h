#pragma once

#include <QString>

namespace kestro::velune {

// The player never repeats or shuffles on its own: the state always holds none.
enum class PlaylistMode { none };

// "PlaylistMode.none".
QString toString(PlaylistMode mode);

} // namespace kestro::velune
