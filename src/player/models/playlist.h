#pragma once

#include <QString>
#include <vector>

#include "player/models/media/media_native.h"

namespace kestro::velune {

// The player's list of media and the index of the current one.
struct Playlist {
    std::vector<Media> medias;
    int index = 0;

    bool operator==(const Playlist&) const = default;
    // "Playlist(medias: [...], index: 0)".
    QString toString() const;
};

} // namespace kestro::velune
