#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "core/formatting/media_type.h"
#include "toolkit/timestamp.h"

namespace kestro {

struct MediaItem;

// One entry of a folder-like listing as the browsing screens show it. A plain value with no
// JSON form.
struct SourceItem {
    // Equal to path for every entry made from a file, a folder or a media item's path.
    QString id;
    QString title;
    QString path;
    std::optional<QString> parentPath;
    MediaType type = MediaType::unknown;
    std::optional<qint64> size;
    std::optional<Timestamp> modifiedAt;
    std::optional<qint64> durationSeconds;
    std::optional<QString> thumbnailUrl;
    // Extra facts; an empty object for files and folders.
    nlohmann::ordered_json metadata = nlohmann::ordered_json::object();

    // A file entry whose type follows from the title's extension.
    static SourceItem fromFile(QString title, QString path, std::optional<QString> parentPath = {},
                               std::optional<qint64> size = {},
                               std::optional<Timestamp> modifiedAt = {});
    static SourceItem folder(QString title, std::optional<QString> parentPath, QString path,
                             std::optional<Timestamp> modifiedAt = {});

    bool isFolder() const { return type == MediaType::folder; }
    // Binary units up to TB: "512 B", "5.0 B", "1.5 KB", "10 KB"; absent without a size.
    std::optional<QString> formattedSize() const;
    // "SourceItem(name: <title>, type: MediaType.video, path: <path>)".
    QString toString() const;
    bool operator==(const SourceItem&) const = default;
};

// A media item as a folder-style entry, so that folder screens can show media-server items:
// its path is "/" + parentId + "/" + id (or "/" + id), and its metadata carries the facts the
// detail views read ("mediaKind", "overview", "userData", ...).
SourceItem toSourceItem(const MediaItem& item);

// One listing as the browsing screens keep it.
struct BrowseResult {
    QString path;
    std::vector<SourceItem> items;
    // Set when the listing stopped early: why. The items are those read before that point.
    std::optional<QString> incompleteError;
    bool operator==(const BrowseResult&) const = default;
};

} // namespace kestro
