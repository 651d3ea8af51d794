/*
 * Decides what a source home shows and how its hero answers keys, as free functions that keep no
 * state between calls. For the continue-watching row, continueSeriesKeys picks the series to
 * resolve, and buildContinueRows joins the resolved entries back to the server's items before
 * sorting with continueRowBefore. Both sides derive the key with seriesKeyOf, so an entry map
 * keyed in another way would leave the items as plain rows. The rest turns libraries, titles, key
 * presses and screen sizes into display values.
 */
#include "presentation/pages/media_server/source_browser_rules.h"

#include <algorithm>
#include <chrono>

#include "domain/playback/series_entry_resolver.h"
#include "domain/tv_focus/tv_remote_keys.h"

namespace kestro {

namespace {

// Limits the lookups, not the row: an item whose series has no resolved entry still gets a plain
// row in buildContinueRows.
constexpr std::size_t kMaxContinueSeries = 12;
// The entry's time wins over the item's own; an entry without a time falls back to the item.
std::optional<Timestamp> activityOf(const ContinueRow& row) {
    if (row.entry && row.entry->lastActivity)
        return row.entry->lastActivity;
    return row.item.lastPlayedAt;
}

} // namespace

// The reference points into this row, so it must not outlive the row or a change to its entry.
const MediaItem& ContinueRow::displayItem() const {
    return entry && entry->episode ? *entry->episode : item;
}

std::optional<QString> seriesKeyOf(const MediaItem& item) {
    if (item.kind == MediaKind::series)
        return item.id;
    return item.seriesId;
}

QString pathKeyOf(const MediaItem& item) {
    return item.path.value_or(QStringLiteral("/") + item.id);
}

std::vector<QString> continueSeriesKeys(const std::vector<MediaItem>& items,
                                        const std::optional<QString>& priority) {
    std::vector<QString> keys;
    for (const MediaItem& item : items) {
        // The limit is tested before `priority` is looked at, so a priority series past the first
        // twelve makes a thirteenth key instead of pushing one out.
        if (keys.size() >= kMaxContinueSeries)
            break;
        const std::optional<QString> key = seriesKeyOf(item);
        // Several episodes of one series share a key and ask for its entry once.
        if (key && std::find(keys.begin(), keys.end(), *key) == keys.end())
            keys.push_back(*key);
    }
    if (priority && std::find(keys.begin(), keys.end(), *priority) == keys.end())
        keys.push_back(*priority);
    return keys;
}

std::vector<ContinueRow> buildContinueRows(const std::vector<MediaItem>& items,
                                           const std::map<QString, SeriesEntry>& entries) {
    std::vector<ContinueRow> rows;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const MediaItem& item = items[i];
        const int order = int(i);
        const std::optional<QString> key = seriesKeyOf(item);
        // An item without a series key skips the lookup and takes the plain-row path below.
        const auto found = key ? entries.find(*key) : entries.end();
        if (found == entries.end() || !found->second.episode) {
            rows.push_back({item, std::nullopt, order});
            continue;
        }
        const SeriesEntry& entry = found->second;
        if (entry.mode == SeriesEntryMode::resume || entry.mode == SeriesEntryMode::nextUp) {
            rows.push_back({item, entry, order});
            continue;
        }
        // With the series at neither resume nor next-up, an item listed among the entry's episodes
        // is dropped. One in progress that the entry doesn't list stays, without the entry, so
        // that the card shows the item itself.
        const bool oneOfItsEpisodes =
            std::any_of(entry.episodes.begin(), entry.episodes.end(),
                        [&](const MediaItem& episode) { return episode.id == item.id; });
        if (!oneOfItsEpisodes && isInProgress(item))
            rows.push_back({item, std::nullopt, order});
    }
    // Dropped items leave gaps in `order` (0 and 2 when item 1 goes), which is harmless because
    // the values are only compared.
    std::stable_sort(rows.begin(), rows.end(), continueRowBefore);
    return rows;
}

// Must stay a strict ordering for the sort: a stale row played at 10:00, a fresh one without a
// time and a fresh one played at 9:00 come out as 9:00, no time, stale.
bool continueRowBefore(const ContinueRow& a, const ContinueRow& b) {
    const bool aStale = a.entry && a.entry->isStale;
    const bool bStale = b.entry && b.entry->isStale;
    if (aStale != bStale)
        return bStale;
    const std::optional<Timestamp> aTime = activityOf(a);
    const std::optional<Timestamp> bTime = activityOf(b);
    if (aTime && bTime && aTime->microsSinceEpoch != bTime->microsSinceEpoch)
        return aTime->microsSinceEpoch > bTime->microsSinceEpoch;
    if (aTime.has_value() != bTime.has_value())
        return aTime.has_value();
    return a.order < b.order;
}

// A next-up entry hides the bar even when the server's item is itself in progress, because the
// card then shows the entry's episode.
bool continueRowShowsProgress(const ContinueRow& row) {
    if (row.entry)
        return row.entry->mode == SeriesEntryMode::resume;
    return isInProgress(row.item);
}

HomeLibraries homeLibrariesOf(const std::vector<MediaItem>& libraries) {
    static const QStringList kShown = {QStringLiteral("movies"),     QStringLiteral("tvshows"),
                                       QStringLiteral("mixed"),      QStringLiteral("homevideos"),
                                       QStringLiteral("musicvideos"), QStringLiteral("unknown")};
    HomeLibraries home;
    for (const MediaItem& library : libraries) {
        // Lower-casing lets "TvShows" match "tvshows". A library without a type is recognised
        // below by the missing value, not by this fallback text.
        const QString type = library.collectionType.value_or(QString()).toLower();
        if (type == u"boxsets") {
            // Later box-set libraries are neither kept as rows nor allowed to replace the first.
            if (!home.collections)
                home.collections = library;
        } else if (!library.collectionType || kShown.contains(type)) {
            home.kept.push_back(library);
        }
    }
    return home;
}

QString heroTypeLabel(MediaKind kind) {
    switch (kind) {
    case MediaKind::movie:
        return QStringLiteral("MOVIE");
    case MediaKind::series:
        return QStringLiteral("SERIES");
    case MediaKind::episode:
        return QStringLiteral("EPISODE");
    default:
        return QStringLiteral("VIDEO");
    }
}

QString heroDurationText(qint64 seconds) {
    // 5400 seconds give 1 and 30, so "1h 30m"; 3600 give "1h 0m", and 59 give "0m".
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds % 3600 / 60;
    if (hours < 1)
        return QString::number(minutes) + u'm';
    return QString::number(hours) + QStringLiteral("h ") + QString::number(minutes) + u'm';
}

// A missing value adds no part, so the view tells parts by "kind" and not by position.
QVariantList heroMetaParts(const MediaItem& item) {
    QVariantList parts;
    const auto part = [&](const char* kind, const QString& text) {
        parts << QVariantMap{{QStringLiteral("kind"), QLatin1String(kind)},
                             {QStringLiteral("text"), text}};
    };
    if (item.productionYear)
        part("year", QString::number(*item.productionYear));
    if (item.communityRating)
        part("rating", QString::number(*item.communityRating, 'f', 1));
    if (item.duration)
        part("duration",
             heroDurationText(std::chrono::duration_cast<std::chrono::seconds>(*item.duration).count()));
    if (!item.genres.isEmpty())
        part("genres", item.genres.mid(0, 2).join(QStringLiteral(" · ")));
    return parts;
}

std::optional<QString> heroImageOf(const MediaItem& item) {
    if (item.images.backdropUrl)
        return item.images.backdropUrl;
    if (item.images.thumbUrl)
        return item.images.thumbUrl;
    return item.images.posterUrl;
}

HeroKeyResult heroKeyResult(int key, bool hasPrimaryFocus, int currentIndex, int count,
                            bool inNavigationCooldown) {
    switch (key) {
    // Left on the first page and Right on the last stay unhandled: with a count of 3, index 2 is
    // not below 2, so Right is left to the caller.
    case Qt::Key_Left:
        if (hasPrimaryFocus && currentIndex > 0)
            return {true, HeroKeyEffect::previous};
        return {};
    case Qt::Key_Right:
        if (hasPrimaryFocus && currentIndex < count - 1)
            return {true, HeroKeyEffect::next};
        return {};
    case Qt::Key_Up:
        if (hasPrimaryFocus)
            return {true, HeroKeyEffect::moveUp};
        return {};
    default:
        break;
    }
    // Select needs no primary focus here. During the cooldown it is still reported as handled,
    // with no effect, so the press neither plays nor passes on.
    if (TVRemoteKeys::isSelectKey(key))
        return {true, inNavigationCooldown ? HeroKeyEffect::none : HeroKeyEffect::play};
    return {};
}

// TV takes precedence over tablet, and a square screen counts as portrait. A TV 1080 high gets
// 1080 * 0.82 = 885.6.
double heroBannerHeight(double screenWidth, double screenHeight, bool isTV, bool isTablet) {
    const bool landscape = screenWidth > screenHeight;
    double factor = landscape ? 0.78 : 0.70;
    if (isTV)
        factor = 0.82;
    else if (isTablet)
        factor = landscape ? 0.74 : 0.62;
    return screenHeight * factor;
}

} // namespace kestro
