#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>
#include <vector>

#include "domain/media/media_item.h"

namespace kestro {

// Folder sort orders. The browser settings store the position in this list, so the order of
// the values is part of the stored format.
enum class SortOrder { nameAsc, nameDesc, dateAsc, dateDesc, sizeAsc, sizeDesc };
inline constexpr int kSortOrderCount = 6;

// One listed folder, already filtered and sorted by the adapter; always listed whole.
struct FolderPage {
    QString path;
    std::optional<QString> parentPath;
    std::vector<MediaItem> items;
    int total = 0;
    bool hasMore = false;
    // Set when the listing stopped early: why. The items are those read before that point.
    std::optional<QString> incompleteError;
    bool operator==(const FolderPage&) const = default;
};

// A source whose content is a tree of folders (file systems, IPTV groups).
class FolderBrowsable {
public:
    virtual ~FolderBrowsable() = default;
    // The empty path and "/" mean the root. Names beginning with "." are left out unless
    // `showHidden`.
    virtual QCoro::Task<FolderPage> browseFolder(QString path, SortOrder sortOrder = SortOrder::nameAsc,
                                                 bool showHidden = false) = 0;
};

} // namespace kestro
