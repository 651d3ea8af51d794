#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>
#include <vector>

#include "domain/media/media_item.h"
#include "domain/media/media_kind.h"

namespace kestro {

enum class LibrarySort { nameAsc, nameDesc, dateAddedDesc, ratingDesc, yearDesc };

// Server-side filter of a library listing; all absent means no filter.
struct LibraryFilter {
    std::optional<int> minYear;
    std::optional<int> maxYear;
    std::optional<double> minRating; // minimum community rating
    std::optional<std::vector<MediaKind>> kinds;
    bool operator==(const LibraryFilter&) const = default;
};

// One page of a library or favourites listing.
struct LibraryPage {
    std::vector<MediaItem> items;
    int totalCount = 0; // the server's total for the query
    bool hasMore = false;
    bool operator==(const LibraryPage&) const = default;
};

class LibraryBrowsable {
public:
    virtual ~LibraryBrowsable() = default;
    // One item per library.
    virtual QCoro::Task<std::vector<MediaItem>> getLibraries() = 0;
    virtual QCoro::Task<LibraryPage> getLibraryItems(std::optional<LibraryFilter> filter,
                                                     QString libraryId, int limit,
                                                     LibrarySort sort, int startIndex) = 0;
    virtual QCoro::Task<std::vector<MediaItem>>
    getRecentlyAdded(int limit, std::optional<QString> libraryId = {}) = 0;
};

} // namespace kestro
