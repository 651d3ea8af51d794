/*
 * Picks the episode a series opens on and whether that is a start, a resume, the next one up or a
 * completed series. resolveSeriesEntry packs the episodes into Facts, sorts them by episodeKey and
 * narrows them step by step: the candidate of the latest sitting, the anchor that stands for how
 * far the viewer got, then the target to open. The Facts point into the episode vector, so its
 * items stay in place until inWatchingOrder rearranges them as the last step. episodesBefore uses
 * the same key, so both agree on what comes earlier.
 */
#include "domain/playback/series_entry_resolver.h"

#include <QSet>
#include <algorithm>
#include <iterator>

#include "domain/playback/watch_rules.h"
#include "toolkit/clock.h"

namespace kestro {

namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;

// Divides the keys: regular seasons up to 9999 stay below it, since season 9999 without an episode
// number gives 999'999'999.
constexpr qint64 kSpecialsBase = 1'000'000'000;
constexpr qint64 kCompleteCut = 2'000'000'000;
constexpr qint64 kMicrosPerDay = 86'400'000'000LL;
constexpr qint64 kSameSittingMicros = 120'000'000LL;
// The episode request fetches at most 10 pages of 500.
constexpr std::size_t kFetchedAtMost = 5000;

// Specials after every regular season; an episode without a number last in its season.
qint64 episodeKey(const MediaItem& item) {
    // A missing season counts as the first. S2E5 gives 200'005, an unnumbered episode of season 2
    // gives 299'999 and special 3 gives 1'000'000'003.
    const int season = item.seasonNumber.value_or(1);
    if (season == 0)
        return kSpecialsBase + item.episodeNumber.value_or(0);
    return static_cast<qint64>(season) * 100'000 + item.episodeNumber.value_or(99'999);
}

qint64 micros(const Timestamp& at) {
    return at.microsSinceEpoch;
}

// What the decision reads of an episode, packed side by side: the passes below then walk a
// small array instead of thousands of large items spread over the heap.
struct Facts {
    MediaItem* item = nullptr;
    qint64 key = 0;
    std::optional<qint64> lastPlayed;
    bool played = false;
    bool touched = false;
    bool inProgress = false;
};

Facts factsOf(MediaItem& item) {
    const bool inProgress = isInProgress(item);
    Facts facts{.item = &item,
                .key = episodeKey(item),
                .played = item.isPlayed,
                .touched = item.isPlayed || inProgress,
                .inProgress = inProgress};
    if (item.lastPlayedAt)
        facts.lastPlayed = micros(*item.lastPlayedAt);
    return facts;
}

// The highest-key entry `keep` accepts; the first of equal keys wins.
template <typename Keep>
const Facts* highest(const std::vector<Facts>& ordered, Keep keep) {
    const Facts* best = nullptr;
    for (const Facts& facts : ordered) {
        if (keep(facts) && (!best || facts.key > best->key))
            best = &facts;
    }
    return best;
}

// The input reordered in place to `ordered`, the rest dropped: a long series is neither copied
// nor moved into a second list.
std::vector<MediaItem> inWatchingOrder(std::vector<MediaItem> episodes,
                                       const std::vector<Facts>& ordered) {
    // The entries of `ordered` must point into this vector's buffer; moving the vector in keeps
    // that buffer, so the pointers still give each item's input index.
    const std::size_t count = episodes.size();
    std::vector<std::size_t> positionOf(count); // where each input item is now
    std::vector<std::size_t> itemAt(count);     // which input item a position holds
    for (std::size_t i = 0; i < count; ++i) {
        positionOf[i] = i;
        itemAt[i] = i;
    }
    for (std::size_t k = 0; k < ordered.size(); ++k) {
        // The pointer serves only for the input index, as earlier swaps may have put another item
        // there. With input A, B, C and order C, A, the first swap gives C, B, A, the second finds
        // A at position 2 and gives C, A, B, and the erase drops B.
        const auto wanted = static_cast<std::size_t>(ordered[k].item - episodes.data());
        const std::size_t from = positionOf[wanted];
        if (from == k)
            continue;
        std::swap(episodes[k], episodes[from]);
        // The displaced item is recorded first, while itemAt[k] still names it; the last line
        // overwrites that.
        positionOf[itemAt[k]] = from;
        itemAt[from] = itemAt[k];
        positionOf[wanted] = k;
        itemAt[k] = wanted;
    }
    episodes.erase(episodes.begin() + static_cast<std::ptrdiff_t>(ordered.size()), episodes.end());
    return episodes;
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
    return !item.isPlayed && item.resumePosition &&
           isInProgress(*item.resumePosition, watchedFraction(item));
}

SeriesEntry resolveSeriesEntry(std::vector<MediaItem> episodes,
                               const std::optional<QString>& recentEpisodeId) {
    const qint64 now = micros(Clock::instance().now());
    // Facts point into the input, which becomes the entry's list.
    std::vector<Facts> working;
    working.reserve(episodes.size());
    QSet<QString> seen;
    seen.reserve(static_cast<qsizetype>(episodes.size()));
    bool anyRegular = false;
    for (MediaItem& item : episodes) {
        if (item.isLive)
            continue;
        // An unchanged size means the id was there already, so the first of several items with one
        // id is kept.
        const qsizetype before = seen.size();
        seen.insert(item.id);
        if (seen.size() == before)
            continue;
        working.push_back(factsOf(item));
        anyRegular = anyRegular || working.back().key < kSpecialsBase;
    }
    if (working.empty())
        return SeriesEntry::empty();

    // Specials only when the series has nothing else.
    std::vector<Facts> ordered;
    if (anyRegular) {
        ordered.reserve(working.size());
        std::copy_if(working.begin(), working.end(), std::back_inserter(ordered),
                     [](const Facts& facts) { return facts.key < kSpecialsBase; });
    } else {
        ordered = std::move(working);
    }
    // From here on `ordered` keeps its size and order, because the candidate, anchor and target
    // below point into it.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Facts& a, const Facts& b) { return a.key < b.key; });

    // The candidate: the furthest episode of the latest sitting.
    std::optional<qint64> latest;
    for (const Facts& facts : ordered) {
        if (facts.touched && facts.lastPlayed)
            latest = std::max(latest.value_or(*facts.lastPlayed), *facts.lastPlayed);
    }
    // Episodes last played within 120 s of the latest one count as one sitting, and the furthest
    // wins: with E3 at 100 s and E4 at 40 s it is E4. Without any play time, the furthest touched
    // episode is taken.
    const Facts* candidate =
        latest ? highest(ordered,
                         [&](const Facts& facts) {
                             return facts.touched && facts.lastPlayed &&
                                    *latest - *facts.lastPlayed <= kSameSittingMicros;
                         })
               : highest(ordered, [](const Facts& facts) { return facts.touched; });

    const Facts* chosen = candidate;
    bool hintMatched = false;
    if (recentEpisodeId) {
        for (const Facts& facts : ordered) {
            if (facts.touched && facts.item->id == *recentEpisodeId) {
                chosen = &facts;
                hintMatched = true;
                break;
            }
        }
    }
    const Facts* highestPlayed = highest(ordered, [](const Facts& facts) { return facts.played; });

    const Facts* anchor = nullptr;
    // Nothing chosen means nothing touched, and so nothing played either: the anchor stays null
    // and the series starts at its first episode.
    if (!chosen) {
        anchor = highestPlayed;
    } else if (hintMatched || !highestPlayed || chosen->key >= highestPlayed->key) {
        anchor = chosen;
    } else {
        // An earlier episode left half-watched counts only while it is recent.
        const bool recent = chosen->lastPlayed && now - *chosen->lastPlayed <= 30 * kMicrosPerDay;
        // With E5 played and E2 chosen, E2 is the anchor if it is in progress and was played 10
        // days ago; at 31 days, or when E2 is itself played, E5 is.
        anchor = chosen->inProgress && recent ? chosen : highestPlayed;
    }

    SeriesEntry entry;
    const Facts* target = nullptr;
    if (!anchor) {
        target = &ordered.front();
        entry.mode = SeriesEntryMode::start;
    } else if (anchor->inProgress) {
        target = anchor;
        entry.mode = SeriesEntryMode::resume;
    } else {
        // The list ascends by key, so the first hit is the nearest unplayed episode after the
        // anchor: with E1 unplayed and E2 and E3 played, E4 is chosen and the gap at E1 is
        // ignored.
        for (const Facts& facts : ordered) {
            if (facts.key > anchor->key && !facts.played && facts.item->id != anchor->item->id) {
                target = &facts;
                break;
            }
        }
        if (target) {
            entry.mode = target->inProgress ? SeriesEntryMode::resume : SeriesEntryMode::nextUp;
        } else {
            target = &ordered.front();
            entry.mode = SeriesEntryMode::complete;
        }
    }

    // A complete series targets its first episode, whose own key would leave nothing before it;
    // the high cut lists half-watched episodes from the whole series instead.
    const qint64 cut = entry.mode == SeriesEntryMode::complete ? kCompleteCut : target->key;
    for (const Facts& facts : ordered) {
        if (facts.inProgress && facts.key < cut && facts.item->id != target->item->id)
            entry.unfinishedBefore.push_back(*facts.item);
    }
    if (latest)
        entry.lastActivity = Timestamp::fromMicros(*latest);
    else if (anchor && anchor->lastPlayed)
        entry.lastActivity = anchor->item->lastPlayedAt;
    entry.isStale = entry.lastActivity && now - micros(*entry.lastActivity) > 30 * kMicrosPerDay;
    // Copied before the reordering below, after which these pointers may lead to other items.
    entry.episode = *target->item;
    if (anchor)
        entry.anchor = *anchor->item;
    // Valid for entry.episodes as well, which gets the order of `ordered`. The size check after it
    // counts the input, live and repeated items included, and so has to come before the move.
    entry.focusIndex = static_cast<int>(target - ordered.data());
    entry.mayBeTruncated = episodes.size() >= kFetchedAtMost;
    entry.episodes = inWatchingOrder(std::move(episodes), ordered);
    return entry;
}

std::optional<int> episodeFocusIndex(const SeriesEntry& entry, std::span<const MediaItem> list) {
    if (!entry.episode)
        return std::nullopt;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].id == entry.episode->id)
            return static_cast<int>(i);
    }
    return std::nullopt;
}

std::vector<MediaItem> episodesBefore(std::span<const MediaItem> episodes, const MediaItem& target) {
    // The cut is strict, so the target and others with its key are left out; a special as target
    // has the regular episodes before it.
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
