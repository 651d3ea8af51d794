#pragma once

#include <QString>
#include <cstddef>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

namespace kestro {

// Artwork URLs of an item. Only the media-server adapter fills anything, and only the first
// three; a default-constructed set is the empty one.
struct MediaImageSet {
    std::optional<QString> posterUrl;
    std::optional<QString> backdropUrl;
    std::optional<QString> thumbUrl;
    std::optional<QString> logoUrl;
    std::optional<QString> bannerUrl;
    std::map<QString, QString> extra;

    // "MediaImageSet(posterUrl: ..., ...)"; URLs appear without credentials.
    QString toString() const;
    nlohmann::ordered_json toJson() const;
    bool operator==(const MediaImageSet&) const = default;
};
size_t qHash(const MediaImageSet& images, size_t seed = 0);

} // namespace kestro
