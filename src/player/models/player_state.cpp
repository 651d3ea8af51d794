/*
 * Derives a new player snapshot from an old one and writes a snapshot as text. copyWith works on a
 * copy, so the state it is called on stays as it was, and its result can be compared with the old
 * one. The text is put together from the field and record helpers that the other models use too.
 */
#include "player/models/player_state.h"

#include "player/models/value_text.h"

namespace kestro::velune {

namespace {
// Moves the value out of the change, which is fine because copyWith owns its Changes by value. It
// fits only fields that are not optional themselves.
template <typename T> void take(T& field, std::optional<T>& change) {
    if (change)
        field = std::move(*change);
}
} // namespace

PlayerState PlayerState::copyWith(Changes changes) const {
    PlayerState next = *this;
    take(next.playlist, changes.playlist);
    take(next.playing, changes.playing);
    take(next.completed, changes.completed);
    take(next.position, changes.position);
    take(next.duration, changes.duration);
    take(next.volume, changes.volume);
    take(next.rate, changes.rate);
    take(next.buffering, changes.buffering);
    take(next.buffer, changes.buffer);
    take(next.bufferingPercentage, changes.bufferingPercentage);
    take(next.audioParams, changes.audioParams);
    take(next.videoParams, changes.videoParams);
    // The field is itself optional, so T would be deduced as both optional<double> and double and
    // take would not compile. Width and height are assigned directly for the same reason.
    if (changes.audioBitrate)
        next.audioBitrate = changes.audioBitrate;
    take(next.audioDevice, changes.audioDevice);
    take(next.audioDevices, changes.audioDevices);
    take(next.track, changes.track);
    take(next.tracks, changes.tracks);
    if (changes.width)
        next.width = changes.width;
    if (changes.height)
        next.height = changes.height;
    take(next.subtitle, changes.subtitle);
    // These have no counterpart in Changes and are reset even when the old state held something
    // else: pitch 1.5 with only volume 50 given comes back as volume 50, pitch 1.0.
    next.pitch = 1.0;
    next.playlistMode = PlaylistMode::none;
    next.shuffle = false;
    return next;
}

QString PlayerState::toString() const {
    using namespace value_text;
    // The enum has no toString member for field to call, so its entry is written out; the
    // qualified name is needed because the member toString hides the free function.
    return record("Player", {field("playlist", playlist),
                             field("playing", playing),
                             field("completed", completed),
                             field("position", position),
                             field("duration", duration),
                             field("volume", volume),
                             field("rate", rate),
                             field("pitch", pitch),
                             field("buffering", buffering),
                             field("bufferingPercentage", bufferingPercentage),
                             field("buffer", buffer),
                             QStringLiteral("playlistMode: ") + velune::toString(playlistMode),
                             field("shuffle", shuffle),
                             field("audioParams", audioParams),
                             field("videoParams", videoParams),
                             field("audioBitrate", audioBitrate),
                             field("audioDevice", audioDevice),
                             field("audioDevices", audioDevices),
                             field("track", track),
                             field("tracks", tracks),
                             field("width", width),
                             field("height", height),
                             field("subtitle", subtitle)});
}

} // namespace kestro::velune
