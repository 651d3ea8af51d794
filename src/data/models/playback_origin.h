#pragma once

#include <QString>
#include <optional>

namespace kestro {

// Where a playback was started; the history keeps the name of the latest one.
enum class PlaybackOrigin { favorites, browser, other };

// "favorites", "browser" or "other".
QString toWire(PlaybackOrigin origin);
// The origin of that name; none for any other text.
std::optional<PlaybackOrigin> playbackOriginFromWire(const QString& name);

} // namespace kestro
