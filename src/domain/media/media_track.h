#pragma once

#include <QString>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>

namespace kestro {

// An audio stream of an item as a media server describes it.
struct MediaAudioTrack {
    // The stream index as decimal text.
    QString id;
    // The stream's index in the media.
    int streamIndex = 0;
    std::optional<QString> codec;
    std::optional<QString> language;
    std::optional<QString> displayTitle;
    // No producer sets channels or bitrate.
    std::optional<int> channels;
    std::optional<int> bitrate;
    bool isDefault = false;

    QString toString() const;
    nlohmann::ordered_json toJson() const;
    bool operator==(const MediaAudioTrack&) const = default;
};
size_t qHash(const MediaAudioTrack& track, size_t seed = 0);

// A subtitle stream of an item, embedded in the media or a separate file on the server.
struct MediaSubtitleTrack {
    // The stream index as decimal text.
    QString id;
    int streamIndex = 0;
    std::optional<QString> codec;
    std::optional<QString> language;
    std::optional<QString> displayTitle;
    bool isDefault = false;
    bool isForced = false;
    // The subtitle is a separate file on the server, fetched from externalUrl.
    bool isExternal = false;
    std::optional<QString> externalUrl;
    // The stream's position among all streams embedded in the file, counted from 0 over streams
    // of every type; absent for an external subtitle.
    std::optional<int> ffIndex;
    // The stream's own title.
    std::optional<QString> title;

    // "MediaSubtitleTrack(id: ..., ...)"; the external URL appears without credentials.
    QString toString() const;
    nlohmann::ordered_json toJson() const;
    bool operator==(const MediaSubtitleTrack&) const = default;
};
size_t qHash(const MediaSubtitleTrack& track, size_t seed = 0);

} // namespace kestro
