#pragma once

#include <QString>
#include <chrono>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "domain/media/media_marker.h"
#include "domain/media/media_track.h"
#include "toolkit/text_map.h"

namespace kestro {

// What a source adapter hands to the player for one item. A copy with some fields replaced is
// the way to change one (the detail pages set startPosition to zero to play from the start).
struct PlaybackHandle {
    // The stream to open: an http, https or file URL.
    QString url;
    // Sent with every request for the stream, in the order given.
    TextMap headers;
    // The media server's play session id.
    std::optional<QString> sessionId;
    // The media server's id of the chosen media source.
    std::optional<QString> mediaSourceId;
    // "DirectPlay", "DirectStream" or "Transcode".
    std::optional<QString> playMethod;
    std::optional<QString> container;
    std::optional<std::chrono::microseconds> totalDuration;
    std::vector<MediaAudioTrack> audioTracks;
    // Embedded and external subtitle streams, in stream order.
    std::vector<MediaSubtitleTrack> subtitleTracks;
    std::optional<QString> defaultAudioTrackId;
    std::optional<QString> defaultSubtitleTrackId;
    std::vector<MediaMarker> markers;
    bool isHls = false;
    bool isLive = false;
    bool isTranscoded = false;
    // The item's resume position when the media-server adapter made the handle; the player
    // decides where to start by itself and does not read it.
    std::optional<std::chrono::microseconds> startPosition;
    // The media server's playback-information record behind the handle.
    nlohmann::ordered_json raw;

    // "PlaybackHandle(url: ..., ...)", for logs. Header values, the URL's credentials and any in
    // the raw record are masked.
    QString toString() const;

    // Every field counts, raw by deep equality (its objects compared as unordered maps).
    bool operator==(const PlaybackHandle& other) const;
};
size_t qHash(const PlaybackHandle& handle, size_t seed = 0);

} // namespace kestro
