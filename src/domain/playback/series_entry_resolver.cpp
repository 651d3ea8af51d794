#include "domain/playback/series_entry_resolver.h"

#include <QSet>
#include <algorithm>

#include "toolkit/clock.h"

namespace kestro {

namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;

constexpr qint64 kSpecialsBase = 1'000'000'000;
constexpr qint64 kCompleteCut = 2'000'000'000;
constexpr qint64 kMicrosPerDay = 86'400'000'000LL;
constexpr qint64 kSameSittingMicros = 120'000'000LL;
// The episode request fetches at most 10 pages of 500.
constexpr std::size_t kFetchedAtMost = 5000;

// Specials after every regular season; an episode without a number last in its season.
qint64 episodeKey(const MediaItem& item) {
    const int season = item.seasonNumber.value_or(1);
    if (season == 0)
        return kSpecialsBase + item.episodeNumber.value_or(0);
    return static_cast<qint64>(season) * 100'000 + item.episodeNumber.value_or(99'999);
}

bool isTouched(const MediaItem& item) {
    return item.isPlayed || isInProgress(item);
}

qint64 micros(const Timestamp& at) {
    return at.microsSinceEpoch;
}

// The highest-key item `keep` accepts; the first of equal keys wins.
template <typename Keep>
const MediaItem* highest(const std::vector<MediaItem*>& ordered, Keep keep) {
    const MediaItem* best = nullptr;
    for (const MediaItem* item : ordered) {
        if (keep(*item) && (!best || episodeKey(*item) > episodeKey(*best)))
            best = item;
    }
    return best;
}

} // namespace

std::optional<double> watchedFraction(const MediaItem& item) {
    if (item.watchedPercent)
        return item.watchedPercent;
    if (!item.duration || !item.resumePosition)
        return std::nullopt;
    const qint64 durationMs = duration_cast<milliseconds>(*item.duration).count();
    if (durationMs < 1)
        return std::nullopt;
    return static_cast<double>(duration_cast<milliseconds>(*item.resumePosition).count()) /
           static_cast<double>(durationMs);
}

bool isInProgress(const MediaItem& item) {
    if (item.isPlayed || !item.resumePosition || *item.resumePosition < std::chrono::seconds(5))
        return false;
    const std::optional<double> fraction = watchedFraction(item);
    return !fraction || (*fraction >= 0.02 && *fraction < 0.9);
}

SeriesEntry resolveSeriesEntry(std::vector<MediaItem> episodes,
                               const std::optional<QString>& recentEpisodeId) {
    const qint64 now = micros(Clock::instance().now());
    // Pointers into the input, whose items end up moved into the entry.
    std::vector<MediaItem*> working;
    QSet<QString> seen;
    for (MediaItem& item : episodes) {
        if (item.isLive || seen.contains(item.id))
            continue;
        seen.insert(item.id);
        working.push_back(&item);
    }
    if (working.empty())
        return SeriesEntry::empty();

    std::vector<MediaItem*> ordered;
    for (MediaItem* item : working) {
        if (episodeKey(*item) < kSpecialsBase)
            ordered.push_back(item);
    }
    if (ordered.empty())
        ordered = std::move(working);
    std::stable_sort(ordered.begin(), ordered.end(), [](MediaItem* a, MediaItem* b) {
        return episodeKey(*a) < episodeKey(*b);
    });

    // The candidate: the furthest episode of the latest sitting.
    std::optional<qint64> latest;
    for (const MediaItem* each : ordered) {
        const MediaItem& item = *each;
        if (isTouched(item) && item.lastPlayedAt)
            latest =
                std::max(latest.value_or(micros(*item.lastPlayedAt)), micros(*item.lastPlayedAt));
    }
    const MediaItem* candidate =
        latest ? highest(ordered,
                         [&](const MediaItem& item) {
                             return isTouched(item) && item.lastPlayedAt &&
                                    *latest - micros(*item.lastPlayedAt) <= kSameSittingMicros;
                         })
               : highest(ordered, isTouched);

    const MediaItem* chosen = candidate;
    bool hintMatched = false;
    if (recentEpisodeId) {
        for (const MediaItem* item : ordered) {
            if (item->id == *recentEpisodeId && isTouched(*item)) {
                chosen = item;
                hintMatched = true;
                break;
            }
        }
    }
    const MediaItem* highestPlayed =
        highest(ordered, [](const MediaItem& item) { return item.isPlayed; });

    const MediaItem* anchor = nullptr;
    if (!chosen) {
        anchor = highestPlayed;
    } else if (hintMatched || !highestPlayed || episodeKey(*chosen) >= episodeKey(*highestPlayed)) {
        anchor = chosen;
    } else {
        // An earlier episode left half-watched counts only while it is recent.
        const bool recent =
            chosen->lastPlayedAt && now - micros(*chosen->lastPlayedAt) <= 30 * kMicrosPerDay;
        anchor = isInProgress(*chosen) && recent ? chosen : highestPlayed;
    }

    SeriesEntry entry;
    const MediaItem* target = nullptr;
    if (!anchor) {
        target = ordered.front();
        entry.mode = SeriesEntryMode::start;
    } else if (isInProgress(*anchor)) {
        target = anchor;
        entry.mode = SeriesEntryMode::resume;
    } else {
        for (const MediaItem* item : ordered) {
            if (episodeKey(*item) > episodeKey(*anchor) && item->id != anchor->id &&
                !item->isPlayed) {
                target = item;
                break;
            }
        }
        if (target) {
            entry.mode = isInProgress(*target) ? SeriesEntryMode::resume : SeriesEntryMode::nextUp;
        } else {
            target = ordered.front();
            entry.mode = SeriesEntryMode::complete;
        }
    }

    const qint64 cut = entry.mode == SeriesEntryMode::complete ? kCompleteCut : episodeKey(*target);
    for (const MediaItem* item : ordered) {
        if (item->id != target->id && isInProgress(*item) && episodeKey(*item) < cut)
            entry.unfinishedBefore.push_back(*item);
    }
    if (latest)
        entry.lastActivity = Timestamp::fromMicros(*latest);
    else if (anchor && anchor->lastPlayedAt)
        entry.lastActivity = anchor->lastPlayedAt;
    entry.isStale = entry.lastActivity && now - micros(*entry.lastActivity) > 30 * kMicrosPerDay;
    entry.episode = *target;
    if (anchor)
        entry.anchor = *anchor;
    entry.episodes.reserve(ordered.size());
    for (MediaItem* item : ordered) {
        if (item == target)
            entry.focusIndex = static_cast<int>(entry.episodes.size());
        entry.episodes.push_back(std::move(*item));
    }
    entry.mayBeTruncated = episodes.size() >= kFetchedAtMost;
    return entry;
}

std::optional<int> episodeFocusIndex(const SeriesEntry& entry, const std::vector<MediaItem>& list) {
    if (!entry.episode)
        return std::nullopt;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].id == entry.episode->id)
            return static_cast<int>(i);
    }
    return std::nullopt;
}

std::vector<MediaItem> episodesBefore(const std::vector<MediaItem>& episodes,
                                      const MediaItem& target) {
    const qint64 cut = episodeKey(target);
    std::vector<MediaItem> before;
    for (const MediaItem& item : episodes) {
        if (episodeKey(item) < cut && !item.isPlayed && !item.isLive)
            before.push_back(item);
    }
    std::stable_sort(before.begin(), before.end(), [](const MediaItem& a, const MediaItem& b) {
        return episodeKey(a) < episodeKey(b);
    });
    return before;
}

} // namespace kestro
