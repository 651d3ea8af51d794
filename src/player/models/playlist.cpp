/*
 * Writes a playlist as text, each entry through Media's own masked form.
 */
#include "player/models/playlist.h"

#include "player/models/value_text.h"

namespace kestro::velune {

QString Playlist::toString() const {
    using namespace value_text;
    return record("Playlist", {field("medias", medias), field("index", index)});
}

} // namespace kestro::velune
