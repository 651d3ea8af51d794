/*
 * Converts playback origins to text and back, with toWire as the single table of names for both
 * directions.
 */
#include "data/models/playback_origin.h"

namespace kestro {

QString toWire(PlaybackOrigin origin) {
    switch (origin) {
    case PlaybackOrigin::favorites:
        return QStringLiteral("favorites");
    case PlaybackOrigin::browser:
        return QStringLiteral("browser");
    case PlaybackOrigin::other:
        // Shares the final return with values outside the enum.
        break;
    }
    return QStringLiteral("other");
}

std::optional<PlaybackOrigin> playbackOriginFromWire(const QString& name) {
    // A new origin must be added to this list to be found.
    for (PlaybackOrigin o :
         {PlaybackOrigin::favorites, PlaybackOrigin::browser, PlaybackOrigin::other}) {
        if (toWire(o) == name)
            return o;
    }
    return std::nullopt;
}

} // namespace kestro
