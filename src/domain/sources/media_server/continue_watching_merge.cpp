/*
 * Turns the server's resume, next-up and recently played lists into one continue-watching row. The
 * recent list is boiled down to two lookups by series id, when each series was last watched and
 * which were merely opened, and the merge takes both along with the other two lists. Resume items
 * go in first and claim their series, next-up items fill in the rest, and the sort by time and the
 * cut to the limit come last.
 */
#include "domain/sources/media_server/continue_watching_merge.h"

#include <algorithm>
#include <optional>

namespace kestro {

namespace {

bool isEpisode(const MediaItem& item) {
    return item.kind == MediaKind::episode;
}

// An item with neither a played flag nor a position above zero counts as merely opened, even when
// it has a play date.
bool hasProgress(const MediaItem& item) {
    return item.isPlayed || (item.resumePosition && item.resumePosition->count() > 0);
}

// A series id only counts on an episode.
std::optional<QString> episodeSeriesOf(const MediaItem& item) {
    if (!isEpisode(item) || !item.seriesId || item.seriesId->isEmpty())
        return std::nullopt;
    return item.seriesId;
}

bool hasSeries(const MediaItem& item) {
    return item.seriesId && !item.seriesId->isEmpty();
}

struct RowEntry {
    std::optional<Timestamp> at;
    MediaItem item;
    int order = 0;
};

} // namespace

std::vector<MediaItem> collapseResumeBySeries(const std::vector<MediaItem>& items) {
    std::vector<MediaItem> out;
    QHash<QString, std::size_t> placeOf;
    for (const MediaItem& item : items) {
        const std::optional<QString> series = episodeSeriesOf(item);
        if (!series) {
            out.push_back(item);
            continue;
        }
        const auto found = placeOf.constFind(*series);
        if (found == placeOf.constEnd()) {
            // An index, not a pointer, since later push_backs may move the elements; size() is
            // read before the push, so it names the new item's place.
            placeOf.insert(*series, out.size());
            out.push_back(item);
            continue;
        }
        MediaItem& kept = out[*found];
        // An undated item replaces nothing and equal times keep the earlier one. Episodes of one
        // series at 10 and 20 with a film between give the later episode first, then the film.
        if (item.lastPlayedAt && (!kept.lastPlayedAt || *kept.lastPlayedAt < *item.lastPlayedAt))
            kept = item;
    }
    return out;
}

QHash<QString, Timestamp> seriesActivityOf(const std::vector<MediaItem>& recent) {
    QHash<QString, Timestamp> activity;
    for (const MediaItem& item : recent) {
        if (!hasSeries(item) || !item.lastPlayedAt || !hasProgress(item))
            continue;
        const auto found = activity.find(*item.seriesId);
        if (found == activity.end())
            activity.insert(*item.seriesId, *item.lastPlayedAt);
        else if (*found < *item.lastPlayedAt)
            *found = *item.lastPlayedAt;
    }
    return activity;
}

QSet<QString> seriesOnlyOpenedIn(const std::vector<MediaItem>& recent) {
    QSet<QString> opened;
    QSet<QString> engaged;
    for (const MediaItem& item : recent) {
        if (!hasSeries(item))
            continue;
        if (hasProgress(item))
            engaged.insert(*item.seriesId);
        else if (item.lastPlayedAt)
            opened.insert(*item.seriesId);
    }
    // One watched episode is enough to take its series out, wherever it stands in the list.
    return opened.subtract(engaged);
}

std::vector<MediaItem> mergeResumeAndNextUp(const std::vector<MediaItem>& nextUp,
                                            const QSet<QString>& openedOnly,
                                            const std::vector<MediaItem>& resume,
                                            const QHash<QString, Timestamp>& activity, int limit) {
    // Holds the first next-up item of each series, as pointers into the caller's list, which must
    // stay unchanged during the merge.
    QHash<QString, const MediaItem*> nextUpOf;
    for (const MediaItem& item : nextUp) {
        if (hasSeries(item) && !nextUpOf.contains(*item.seriesId))
            nextUpOf.insert(*item.seriesId, &item);
    }
    std::vector<RowEntry> entries;
    QSet<QString> added;
    QSet<QString> seenSeries;
    const auto add = [&](std::optional<Timestamp> at, const MediaItem& item) {
        if (added.contains(item.id))
            return;
        added.insert(item.id);
        entries.push_back({at, item, static_cast<int>(entries.size())});
    };

    for (const MediaItem& item : collapseResumeBySeries(resume)) {
        std::optional<Timestamp> at = item.lastPlayedAt;
        const std::optional<QString> series = episodeSeriesOf(item);
        if (!series) {
            add(at, item);
            continue;
        }
        seenSeries.insert(*series);
        const auto active = activity.constFind(*series);
        // With the series last watched at 20, an item played at 20 or later keeps its own time;
        // one played at 10 gives way to the next-up episode, if there is one, dated 20.
        if (active == activity.constEnd() || (at && !(*at < *active))) {
            add(at, item);
        } else if (!at) {
            add(*active, item);
        } else {
            // The user has played a later episode since: show where the series goes on.
            const MediaItem* next = nextUpOf.value(*series, nullptr);
            add(*active, next ? *next : item);
        }
    }

    for (const MediaItem& item : nextUp) {
        std::optional<Timestamp> at = item.lastPlayedAt;
        if (hasSeries(item)) {
            if (openedOnly.contains(*item.seriesId))
                continue;
            if (seenSeries.contains(*item.seriesId))
                continue;
            seenSeries.insert(*item.seriesId);
            const auto active = activity.constFind(*item.seriesId);
            // The series' activity replaces the item's own date; without any, the item sorts
            // behind the dated ones.
            at = active == activity.constEnd() ? std::nullopt : std::optional<Timestamp>(*active);
        }
        add(at, item);
    }

    // Newest first, undated last; being stable, the sort keeps resume items ahead of next-up ones
    // at equal times.
    std::stable_sort(entries.begin(), entries.end(), [](const RowEntry& a, const RowEntry& b) {
        if (a.at && b.at)
            return *b.at < *a.at;
        return a.at.has_value() && !b.at.has_value();
    });
    std::vector<MediaItem> row;
    for (const RowEntry& entry : entries) {
        if (static_cast<int>(row.size()) >= limit)
            break;
        row.push_back(entry.item);
    }
    return row;
}

} // namespace kestro
