#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

#include "domain/media/media_kind.h"

namespace kestro {

// What a file name and the two folders above it say about a video. A default-constructed value
// is the unknown result: kind unknown, confidence 0, nothing else.
struct ParsedMediaInfo {
    // episode, movie or unknown.
    MediaKind kind = MediaKind::unknown;
    std::optional<QString> seriesName;
    std::optional<int> seasonNumber;
    std::optional<int> episodeNumber;
    std::optional<int> productionYear;
    // How sure the rule that produced the result is, from 0 to 1.
    double confidence = 0.0;

    bool operator==(const ParsedMediaInfo&) const = default;
};

// Guesses from names alone what a video of a folder-like source is: an episode with season and
// episode numbers, a movie with a year, or nothing. Reads no files and forms no title. Runs on
// every listed video, so each pattern is compiled once.
namespace FilenameParser {

// fileName with its extension; parentDir and grandParentDir are folder names, not paths.
ParsedMediaInfo parse(const QString& fileName, const std::optional<QString>& parentDir,
                      const std::optional<QString>& grandParentDir = std::nullopt);

// The player metadata map of a file at `path` inside its source: "embyType" ("movie" for the
// unknown result), then "seriesName", "seasonNumber", "episodeNumber", "productionYear" and
// "durationSeconds" where known.
nlohmann::ordered_json buildPlayerMetadata(const QString& fileName,
                                           const std::optional<QString>& path,
                                           std::optional<qint64> durationSeconds = std::nullopt);

// The trimmed name is "Season 2", "S02", "第二季" or alike.
bool isSeasonFolder(const std::optional<QString>& name);

} // namespace FilenameParser

} // namespace kestro
