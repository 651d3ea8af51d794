#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

#include "data/models/playback_origin.h"
#include "domain/media/playback_handle.h"

namespace kestro {

// The fields of a PlayerMediaItem that every caller may leave out.
struct PlayerMediaItemExtras {
    // A second line: the episode or the folder.
    std::optional<QString> subtitle;
    std::optional<QString> thumbnailUrl;
    // Free-form facts handed on to the history record.
    std::optional<nlohmann::ordered_json> metadata;
    // A handle the caller already resolved.
    std::optional<PlaybackHandle> playbackHandle;
    bool isWatched = false;
    PlaybackOrigin origin = PlaybackOrigin::other;
    bool operator==(const PlayerMediaItemExtras&) const = default;
};

// What every screen that plays something hands to the player page. Immutable: a switch to
// another address is a copy through withUrl.
class PlayerMediaItem {
public:
    using Extras = PlayerMediaItemExtras;

    // `url`: an http(s) or file URL, or a location within the source that its adapter turns
    // into one. An empty source id or path is kept as none.
    PlayerMediaItem(QString url, QString title, std::optional<QString> sourceId,
                    std::optional<QString> path, Extras extras = {});

    const QString& url() const { return url_; }
    const QString& title() const { return title_; }
    const std::optional<QString>& subtitle() const { return extras_.subtitle; }
    const std::optional<QString>& thumbnailUrl() const { return extras_.thumbnailUrl; }
    const std::optional<QString>& sourceId() const { return sourceId_; }
    const std::optional<QString>& path() const { return path_; }
    const std::optional<nlohmann::ordered_json>& metadata() const { return extras_.metadata; }
    const std::optional<PlaybackHandle>& playbackHandle() const { return extras_.playbackHandle; }
    bool isWatched() const { return extras_.isWatched; }
    PlaybackOrigin origin() const { return extras_.origin; }

    // The same item at another address: the one actually opened.
    PlayerMediaItem withUrl(QString url) const;

    bool operator==(const PlayerMediaItem&) const = default;

private:
    QString url_;
    QString title_;
    std::optional<QString> sourceId_;
    std::optional<QString> path_;
    Extras extras_;
};

} // namespace kestro
