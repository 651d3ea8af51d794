#pragma once

#include <QString>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "data/models/emby/emby_chapter_info.h"

namespace kestro {

// One video, audio or subtitle stream of a media source.
struct EmbyMediaStream {
    int index = 0;
    QString type = QStringLiteral("Unknown"); // "Video", "Audio", "Subtitle", ...
    std::optional<QString> codec;
    std::optional<QString> language;
    std::optional<QString> displayTitle;
    std::optional<QString> title;
    bool isDefault = false;
    bool isForced = false;
    bool isExternal = false;
    std::optional<QString> path;
    // Server-relative or absolute; absent for a stream that is not delivered as a file.
    std::optional<QString> deliveryUrl;

    // Throws MediaServerFormatError without an integer "Index".
    static EmbyMediaStream fromServer(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    QString toString() const;
    bool operator==(const EmbyMediaStream&) const = default;
};

// One playable version of an item.
struct EmbyMediaSource {
    QString id;
    std::optional<QString> path;
    std::optional<QString> protocol;
    std::optional<QString> container;
    std::optional<qint64> size;
    std::optional<qint64> runTimeTicks;
    bool supportsDirectPlay = false;
    bool supportsDirectStream = false;
    bool supportsTranscoding = false;
    std::optional<QString> directStreamUrl;
    std::optional<QString> transcodingUrl;
    std::optional<int> defaultAudioStreamIndex;
    std::optional<int> defaultSubtitleStreamIndex;
    std::vector<EmbyMediaStream> mediaStreams;
    std::vector<EmbyChapterInfo> chapters;

    // Throws MediaServerFormatError without an "Id" text.
    static EmbyMediaSource fromServer(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    QString toString() const;
    bool operator==(const EmbyMediaSource&) const = default;
};

// The answer of the playback-information request.
struct EmbyPlaybackInfo {
    QString playSessionId;
    std::vector<EmbyMediaSource> mediaSources;

    // One unreadable source or stream fails the whole read.
    static EmbyPlaybackInfo fromServer(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    QString toString() const;
    bool operator==(const EmbyPlaybackInfo&) const = default;
};

size_t qHash(const EmbyMediaStream& stream, size_t seed = 0);
size_t qHash(const EmbyMediaSource& source, size_t seed = 0);
size_t qHash(const EmbyPlaybackInfo& info, size_t seed = 0);

} // namespace kestro
