/*
 * Names the playlist mode; the return after the switch covers every path.
 */
#include "player/models/playlist_mode.h"

namespace kestro::velune {

QString toString(PlaylistMode mode) {
    switch (mode) {
    case PlaylistMode::none:
        break;
    }
    return QStringLiteral("PlaylistMode.none");
}

} // namespace kestro::velune
