#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <map>
#include <optional>
#include <vector>

#include "domain/history/series_entry.h"
#include "domain/media/media_item.h"

namespace kestro {

// One card of a source home's continue-watching row: the server's item, its series' entry
// once resolved, and its place in the server's list.
struct ContinueRow {
    MediaItem item;
    std::optional<SeriesEntry> entry;
    int order = 0;

    // The entry's episode when it has one, else the item.
    const MediaItem& displayItem() const;
    bool operator==(const ContinueRow&) const = default;
};

// A series' own id, else the series an episode belongs to.
std::optional<QString> seriesKeyOf(const MediaItem& item);
// The item's path, else "/" and its id.
QString pathKeyOf(const MediaItem& item);

// The series whose entries a resolution asks for: the first 12 distinct keys in list order,
// and `priority` beside them when it is not one of them.
std::vector<QString> continueSeriesKeys(const std::vector<MediaItem>& items,
                                        const std::optional<QString>& priority);
// The row after resolution: resumed and next-up entries replace their item, a started or
// complete series keeps an item only while it is itself in progress and not one of the
// series' episodes; then by continueRowBefore.
std::vector<ContinueRow> buildContinueRows(const std::vector<MediaItem>& items,
                                           const std::map<QString, SeriesEntry>& entries);
// Stale rows last, then the newest activity first (rows without a time after those with
// one), then the server's order.
bool continueRowBefore(const ContinueRow& a, const ContinueRow& b);
// The card's progress is shown: for an entry, in resume mode; else while the item is in
// progress.
bool continueRowShowsProgress(const ContinueRow& row);

// The libraries a source home shows a row for, in the server's order, and its first box-set
// library, which the top bar's Collection button opens.
struct HomeLibraries {
    std::vector<MediaItem> kept;
    std::optional<MediaItem> collections;
};
HomeLibraries homeLibrariesOf(const std::vector<MediaItem>& libraries);

// The hero's badge: "MOVIE", "SERIES", "EPISODE", else "VIDEO".
QString heroTypeLabel(MediaKind kind);
// "45m" below an hour, else "1h 30m"; whole minutes, cut down.
QString heroDurationText(qint64 seconds);
// The hero's meta line, as parts in order: the year, the rating with one decimal ("rating":
// drawn after a star), the duration and the first two genres joined by " · ".
QVariantList heroMetaParts(const MediaItem& item);
// The backdrop a hero page shows and publishes: backdrop, else thumbnail, else poster.
std::optional<QString> heroImageOf(const MediaItem& item);

// The hero banner's answer to a key-down: whether it takes it, and what it does.
enum class HeroKeyEffect { none, previous, next, moveUp, play };
struct HeroKeyResult {
    bool handled = false;
    HeroKeyEffect effect = HeroKeyEffect::none;
    bool operator==(const HeroKeyResult&) const = default;
};
HeroKeyResult heroKeyResult(int key, bool hasPrimaryFocus, int currentIndex, int count,
                            bool inNavigationCooldown);

// The banner's height for a screen: 0.82 of it on TV, on a tablet 0.74 landscape and 0.62
// otherwise, elsewhere 0.78 and 0.70.
double heroBannerHeight(double screenWidth, double screenHeight, bool isTV, bool isTablet);

} // namespace kestro
