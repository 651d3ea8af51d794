#pragma once

#include <QString>
#include <chrono>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>

#include "domain/media/media_kind.h"

namespace kestro {

// A chapter, intro or credits point in a stream.
struct MediaMarker {
    // Where the marker starts.
    std::chrono::microseconds position{0};
    // No producer sets it.
    std::optional<std::chrono::microseconds> endPosition;
    MediaMarkerKind kind = MediaMarkerKind::unknown;
    // The chapter name.
    std::optional<QString> label;
    // The chapter's index on the server.
    std::optional<int> index;

    QString toString() const;
    nlohmann::ordered_json toJson() const;
    bool operator==(const MediaMarker&) const = default;
};
size_t qHash(const MediaMarker& marker, size_t seed = 0);

} // namespace kestro
