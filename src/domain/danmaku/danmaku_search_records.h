#pragma once

#include <QString>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <vector>

namespace kestro {

// One episode of an anime a search found.
struct DanmakuSearchEpisode {
    qint64 episodeId = 0;
    QString episodeTitle;

    QString toString() const;
    nlohmann::ordered_json toJson() const;
    bool operator==(const DanmakuSearchEpisode&) const = default;
};
size_t qHash(const DanmakuSearchEpisode& episode, size_t seed = 0);

// One anime a search found, with its episodes in the server's order.
struct DanmakuSearchAnime {
    qint64 animeId = 0;
    QString animeTitle;
    // The server's type code ("tvseries", "movie", "ova", ...).
    QString type;
    QString typeDescription;
    std::vector<DanmakuSearchEpisode> episodes;

    QString toString() const;
    nlohmann::ordered_json toJson() const;
    bool operator==(const DanmakuSearchAnime&) const = default;
};
size_t qHash(const DanmakuSearchAnime& anime, size_t seed = 0);

// The episode a media item is bound to.
struct DanmakuMatchResult {
    qint64 episodeId = 0;
    QString animeTitle;
    QString episodeTitle;

    QString toString() const;
    nlohmann::ordered_json toJson() const;
    bool operator==(const DanmakuMatchResult&) const = default;
};
size_t qHash(const DanmakuMatchResult& match, size_t seed = 0);

} // namespace kestro
