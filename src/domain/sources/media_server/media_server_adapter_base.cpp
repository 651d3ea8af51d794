/*
 * Serves the app's media source operations for Emby and Jellyfin through one API client, turning
 * its records into media items, playback handles and progress. Listing calls let request failures
 * reach the caller, while the progress and state calls catch them and answer with false or
 * nothing. Two caches live in the adapter: the library list, shared by the listing and the type
 * lookup, and the resolved series entries, which setPlayed and clearResumePosition drop. Continue
 * watching can run three requests side by side under a time budget. Several coroutines use members
 * after awaiting, so the adapter must outlive them.
 */
#include "domain/sources/media_server/media_server_adapter_base.h"

#include <algorithm>

#include "core/logging/debug_console.h"
#include "core/logging/file_log_service.h"
#include "data/models/emby/emby_tick_helper.h"
#include "domain/playback/series_entry_resolver.h"
#include "domain/playback/watch_rules.h"
#include "domain/sources/emby/emby_api_client.h"
#include "domain/sources/media_server/continue_watching_merge.h"
#include "domain/sources/media_server/item_conversion.h"
#include "domain/sources/media_server/request_failure.h"
#include "toolkit/async/failure_report.h"
#include "toolkit/async/run_on.h"
#include "toolkit/async/settles_within.h"
#include "toolkit/clock.h"

namespace kestro {

namespace {

using std::chrono::duration_cast;
using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::seconds;

// "videos/7/42" gives "42" and a bare id comes back whole; a trailing slash gives an empty id.
QString itemIdOf(const QString& path) {
    return path.section(QLatin1Char('/'), -1);
}

// Keeps a missing position apart from position zero: reportPlaybackStop passes the absence on
// instead of claiming a stop at the start.
std::optional<qint64> ticksOf(const std::optional<microseconds>& position) {
    if (!position)
        return std::nullopt;
    return EmbyTickHelper::durationToTicks(*position);
}

bool containsNoCase(const QString& text, QLatin1String part) {
    return text.contains(part, Qt::CaseInsensitive);
}

// A stored exception's type can only be tested by throwing it again, so this rethrows and lets the
// handlers sort it. The pointer must not be null; bestEffort passes the exception it is handling.
bool isCancellation(std::exception_ptr error) {
    try {
        std::rethrow_exception(std::move(error));
    } catch (const HttpException& failure) {
        return failure.kind == HttpErrorKind::cancel;
    } catch (...) {
        return false;
    }
}

// The list, or empty when the fetch fails; a cancelled fetch is not worth a line. Holds the
// client, never the adapter: the fetch may outlive the row's call and the adapter.
QCoro::Task<std::vector<EmbyItem>>
bestEffort([[maybe_unused]] std::shared_ptr<EmbyApiClient> client, QString tag, QString label,
           QCoro::Task<std::vector<EmbyItem>> fetch) {
    try {
        // The request is already running when it gets here, as QCoro tasks start at once; this
        // only waits for its outcome. The client parameter stays in the coroutine frame until
        // then.
        std::vector<EmbyItem> items = co_await std::move(fetch);
        co_return items;
    } catch (...) {
        if (!isCancellation(std::current_exception()))
            fileLog().warning(tag, label + QStringLiteral(" unavailable (") +
                                       describeRequestFailure(std::current_exception()) +
                                       QLatin1Char(')'));
    }
    co_return std::vector<EmbyItem>{};
}

// A series' episodes are converted on the read pool: 5,000 of them take tens of milliseconds.
// The work holds the client, which may outlive the adapter meanwhile.
QCoro::Task<std::vector<MediaItem>> convertedOffThread(std::shared_ptr<EmbyApiClient> client,
                                                       QString sourceId,
                                                       std::vector<EmbyItem> items) {
    // Client, id and records all move into the lambda, so the worker touches nothing of the
    // adapter. It is mutable because the records are then emptied one by one into the items.
    auto converting =
        runOn(mediaServerReadPool(), [client = std::move(client), sourceId = std::move(sourceId),
                                      items = std::move(items)]() mutable {
            std::vector<MediaItem> out;
            out.reserve(items.size());
            for (EmbyItem& item : items)
                out.push_back(embyItemToMediaItem(std::move(item), *client, sourceId));
            return out;
        });
    co_return co_await std::move(converting);
}

// Waits at most `budget` for a best-effort list; late, it is left out with a WARN line.
QCoro::Task<std::vector<EmbyItem>> withinBudget(SharedFuture<std::vector<EmbyItem>> list,
                                                milliseconds remaining,
                                                CancellableTimerStarter timers, QString tag,
                                                QString label) {
    // Running out of time ends this wait and not the fetch, which other holders of the shared
    // future may still follow.
    QCoro::Task<bool> waiting = settlesWithin(remaining, std::move(timers), list);
    const bool arrived = co_await std::move(waiting);
    if (!arrived) {
        // The line names the whole budget, although this wait had just what the resume fetch left
        // of it.
        fileLog().warning(
            tag, label + QStringLiteral(" over budget (") +
                     QString::number(MediaServerAdapterBase::continueWatchingBudget.count()) +
                     QStringLiteral(" ms), row built without it"));
        co_return std::vector<EmbyItem>{};
    }
    // The list has settled, so its value is at hand; bestEffort has already turned a failed
    // request into an empty list.
    co_return co_await list;
}

} // namespace

MediaServerAdapterBase::MediaServerAdapterBase(MediaSource source,
                                               std::shared_ptr<EmbyApiClient> client,
                                               CancellableTimerStarter timers)
    : source_(std::move(source)), client_(std::move(client)),
      timers_(orQtTimers(std::move(timers))) {}

MediaServerAdapterBase::~MediaServerAdapterBase() = default;

// Tags the log lines by server kind; any kind other than Emby is named as Jellyfin.
QString MediaServerAdapterBase::className() const {
    return client_->kind() == SourceType::emby ? QStringLiteral("EmbyAdapter")
                                               : QStringLiteral("JellyfinAdapter");
}

void MediaServerAdapterBase::consoleLine(const QString& operation, std::exception_ptr error) const {
    debugConsole(QLatin1Char('[') + className() + QStringLiteral("] ") + operation +
                 QStringLiteral(" error: ") + describeException(std::move(error)));
}

MediaItem MediaServerAdapterBase::converted(const EmbyItem& item) const {
    return embyItemToMediaItem(item, *client_, source_.id);
}

// One record that fails to convert fails the whole list; search converts one by one to avoid that.
std::vector<MediaItem> MediaServerAdapterBase::converted(const std::vector<EmbyItem>& items) const {
    std::vector<MediaItem> out;
    out.reserve(items.size());
    for (const EmbyItem& item : items)
        out.push_back(converted(item));
    return out;
}

// ---- source ----

QCoro::Task<ConnectionResult> MediaServerAdapterBase::testConnection() {
    // A failure's description goes into the result, so callers look there and need not catch
    // request errors.
    try {
        co_await client_->getServerInfo();
    } catch (...) {
        co_return ConnectionResult::failure(describeException(std::current_exception()));
    }
    co_return ConnectionResult::success();
}

QCoro::Task<> MediaServerAdapterBase::dispose() {
    client_->dispose();
    libraryCache_.reset();
    co_return;
}

QCoro::Task<> MediaServerAdapterBase::verifySavedLogin() {
    // The list is dropped and not even cached: the call is made for its exception, which goes on
    // to the caller when the request fails.
    co_await client_->getLibraries();
}

// ---- browsing ----

QCoro::Task<std::vector<MediaItem>> MediaServerAdapterBase::getLibraries() {
    // An engaged optional marks the list as loaded, so an empty list from the server is kept too.
    // The cache is filled after the await has succeeded; a failed request leaves it unset and the
    // next call tries again.
    if (!libraryCache_) {
        std::vector<EmbyLibrary> fetched = co_await client_->getLibraries();
        libraryCache_ = std::move(fetched);
    }
    // From here to the end of the loop nothing is awaited, so a dispose on the same thread cannot
    // drop the cache while it is walked.
    std::vector<MediaItem> items;
    for (const EmbyLibrary& library : *libraryCache_)
        items.push_back(embyLibraryToMediaItem(library, *client_, source_.id));
    co_return items;
}

QCoro::Task<EmbyLibraryType> MediaServerAdapterBase::libraryTypeOf(QString libraryId) {
    // Shares getLibraries' cache, so once the libraries have been listed the type costs no
    // request. A failure leaves the cache unset for the next try.
    if (!libraryCache_) {
        try {
            std::vector<EmbyLibrary> fetched = co_await client_->getLibraries();
            libraryCache_ = std::move(fetched);
        } catch (...) {
            // The listing goes on without the type.
            co_return EmbyLibraryType::unknown;
        }
    }
    for (const EmbyLibrary& library : *libraryCache_) {
        if (library.id == libraryId)
            co_return library.type;
    }
    // An id absent from the cached list ends as unknown too, and itemTypesFor then names no types
    // unless the filter does.
    co_return EmbyLibraryType::unknown;
}

namespace {

// The pair is sort field, then direction, the order in which std::tie unpacks it in
// getLibraryItems. The last return covers a value outside the enumerators.
std::pair<QString, QString> serverSort(LibrarySort sort) {
    switch (sort) {
    case LibrarySort::nameAsc:
        return {QStringLiteral("SortName"), QStringLiteral("Ascending")};
    case LibrarySort::nameDesc:
        return {QStringLiteral("SortName"), QStringLiteral("Descending")};
    case LibrarySort::dateAddedDesc:
        return {QStringLiteral("DateCreated"), QStringLiteral("Descending")};
    case LibrarySort::ratingDesc:
        return {QStringLiteral("CommunityRating"), QStringLiteral("Descending")};
    case LibrarySort::yearDesc:
        return {QStringLiteral("ProductionYear"), QStringLiteral("Descending")};
    }
    return {QStringLiteral("SortName"), QStringLiteral("Ascending")};
}

// Kinds without an entry here, such as season or musicTrack, give nothing and drop out of the
// filter.
std::optional<QString> serverTypeOf(MediaKind kind) {
    switch (kind) {
    case MediaKind::movie:
        return QStringLiteral("Movie");
    case MediaKind::series:
        return QStringLiteral("Series");
    case MediaKind::episode:
        return QStringLiteral("Episode");
    case MediaKind::musicAlbum:
        return QStringLiteral("MusicAlbum");
    case MediaKind::musicArtist:
        return QStringLiteral("MusicArtist");
    case MediaKind::collection:
        return QStringLiteral("BoxSet");
    default:
        return std::nullopt;
    }
}

// The filter's kinds as server types, else the library type's; none leaves the request's own.
std::optional<QStringList> itemTypesFor(const std::optional<LibraryFilter>& filter,
                                        EmbyLibraryType type) {
    QStringList types;
    if (filter && filter->kinds) {
        for (MediaKind kind : *filter->kinds) {
            const std::optional<QString> server = serverTypeOf(kind);
            if (server && !types.contains(*server))
                types.append(*server);
        }
    }
    // A filter whose kinds all lack a server type, such as season alone, goes on to the library
    // type's choice below as if it had named none.
    if (!types.isEmpty())
        return types;
    switch (type) {
    case EmbyLibraryType::movies:
        return QStringList{QStringLiteral("Movie")};
    case EmbyLibraryType::tvshows:
        return QStringList{QStringLiteral("Series")};
    case EmbyLibraryType::music:
        return QStringList{QStringLiteral("MusicAlbum"), QStringLiteral("MusicArtist")};
    default:
        return std::nullopt;
    }
}

LibraryPage pageOf(std::vector<MediaItem> items, int totalCount, int startIndex) {
    LibraryPage page;
    page.totalCount = totalCount;
    // Counted before the items are moved away. Starting at 50 with 50 items of 120 gives 100 <
    // 120, so there is more; starting at 100 with 20 gives 120 < 120, the end.
    page.hasMore = startIndex + static_cast<int>(items.size()) < totalCount;
    page.items = std::move(items);
    return page;
}

} // namespace

QCoro::Task<LibraryPage>
MediaServerAdapterBase::getLibraryItems(std::optional<LibraryFilter> filter, QString libraryId,
                                        int limit, LibrarySort sort, int startIndex) {
    (void)limit; // the request's page is 50, which is what the library page asks for
    // The type comes first because it decides the shape of the query; a failed lookup reads as
    // unknown and the listing still runs.
    const EmbyLibraryType type = co_await libraryTypeOf(libraryId);
    LibraryItemsQuery query;
    query.libraryId = libraryId;
    query.startIndex = startIndex;
    // Rating and year bounds apply to box sets too, while the filter's kinds and the chosen sort
    // are used only in the other branch below.
    if (filter) {
        query.minCommunityRating = filter->minRating;
        query.firstYear = filter->minYear;
        query.lastYear = filter->maxYear;
    }
    if (type == EmbyLibraryType::boxsets) {
        // Box sets live across the server, not below their library.
        query.itemTypes = QStringList{QStringLiteral("BoxSet")};
        query.useLibrary = false;
        query.sortBy = QStringLiteral("SortName");
        query.sortOrder = QStringLiteral("Ascending");
    } else {
        query.itemTypes = itemTypesFor(filter, type);
        std::tie(query.sortBy, query.sortOrder) = serverSort(sort);
    }
    const EmbyItemsResult result = co_await client_->getLibraryItems(std::move(query));
    co_return pageOf(converted(result.items), result.totalRecordCount, startIndex);
}

QCoro::Task<std::vector<MediaItem>>
MediaServerAdapterBase::getRecentlyAdded(int limit, std::optional<QString> libraryId) {
    const std::vector<EmbyItem> items = co_await client_->getRecentlyAdded(limit, libraryId);
    co_return converted(items);
}

QCoro::Task<std::vector<MediaItem>>
MediaServerAdapterBase::getCollectionItems(QString collectionId) {
    // The total is not used: what this one request returns is taken as the collection's content.
    const EmbyItemsResult result = co_await client_->getItems(collectionId);
    co_return converted(result.items);
}

QCoro::Task<LibraryPage> MediaServerAdapterBase::getFavorites(int limit, LibrarySort sort,
                                                              int startIndex) {
    (void)limit; // pages of 60 by name, which is what the favourites page asks for
    (void)sort;
    // pageOf counts the records that came back, not the limit, so hasMore follows the page size
    // the request really applied.
    const EmbyItemsResult result = co_await client_->getFavorites(
        std::nullopt, QStringLiteral("SortName"), QStringLiteral("Ascending"), startIndex);
    co_return pageOf(converted(result.items), result.totalRecordCount, startIndex);
}

QCoro::Task<std::vector<MediaItem>> MediaServerAdapterBase::search(QString query, int limit) {
    (void)limit; // the request's own 50 applies
    const std::vector<EmbyItem> found = co_await client_->search(query);
    std::vector<MediaItem> items;
    items.reserve(found.size());
    for (const EmbyItem& item : found) {
        // A record that cannot be converted is logged with its id and type and left out, and the
        // remaining hits are still returned. A failure of the request itself lies outside the try
        // and reaches the caller.
        try {
            items.push_back(converted(item));
        } catch (...) {
            fileLog().error(className(),
                            QStringLiteral("search: skipped item ") + item.id +
                                QStringLiteral(" (") + toWire(item.type) + QLatin1Char(')'),
                            describeException(std::current_exception()));
        }
    }
    co_return items;
}

QCoro::Task<MediaItem> MediaServerAdapterBase::getItemDetails(QString itemId) {
    const EmbyItem item = co_await client_->getItemDetails(itemId);
    co_return converted(item);
}

QCoro::Task<std::vector<MediaItem>> MediaServerAdapterBase::getSeasons(QString seriesId) {
    const std::vector<EmbyItem> seasons = co_await client_->getSeasons(seriesId);
    co_return converted(seasons);
}

QCoro::Task<std::vector<MediaItem>> MediaServerAdapterBase::getEpisodes(QString seasonId) {
    // The episode request needs the series id and the caller gives just the season's, so the
    // season is fetched first. Without a series id the call throws instead of sending a request
    // that names no series.
    const EmbyItem season = co_await client_->getItemDetails(seasonId);
    if (!season.seriesId || season.seriesId->isEmpty())
        throw KestroError(QStringLiteral("Series ID not found for season ") + seasonId);
    std::vector<EmbyItem> episodes = co_await client_->getEpisodes(*season.seriesId, seasonId);
    co_return co_await convertedOffThread(client_, source_.id, std::move(episodes));
}

QCoro::Task<std::vector<MediaItem>> MediaServerAdapterBase::getSeriesEpisodes(QString seriesId) {
    // No season is named, so the series as a whole is asked for and the extra lookup of
    // getEpisodes is not needed.
    std::vector<EmbyItem> episodes = co_await client_->getEpisodes(seriesId);
    co_return co_await convertedOffThread(client_, source_.id, std::move(episodes));
}

QCoro::Task<MediaServerItemDetails> MediaServerAdapterBase::getItemDetailsLegacy(QString itemId) {
    const EmbyItem item = co_await client_->getItemDetails(itemId);
    MediaServerItemDetails details;
    details.item = converted(item);
    // Both URLs are built from the requested id alone, without the fallbacks that the converted
    // item's own images have.
    details.posterUrl = client_->getImageUrl(itemId, QStringLiteral("Primary"), 400);
    details.backdropUrl = client_->getImageUrl(itemId, QStringLiteral("Backdrop"), 1920);
    co_return details;
}

QCoro::Task<std::vector<SourceItem>> MediaServerAdapterBase::getEpisodesLegacy(QString seasonId) {
    // Goes through getEpisodes, so a season without a series id throws here too.
    const std::vector<MediaItem> episodes = co_await getEpisodes(seasonId);
    std::vector<SourceItem> entries;
    entries.reserve(episodes.size());
    for (const MediaItem& episode : episodes)
        entries.push_back(toSourceItem(episode));
    co_return entries;
}

QCoro::Task<std::optional<QString>>
MediaServerAdapterBase::recentlyPlayedEpisodeId(QString seriesId) {
    // The result is a hint and nothing more: a failure is logged and gives nothing, so
    // getSeriesEntry can go on without it.
    try {
        const std::vector<EmbyItem> recent = co_await client_->getEpisodesByRecency(seriesId);
        // Takes the first in the server's order that was finished or has at least one tick of
        // position; an episode merely opened is passed over.
        for (const EmbyItem& item : recent) {
            if (item.userData &&
                (item.userData->played || item.userData->playbackPositionTicks >= 1))
                co_return item.id;
        }
    } catch (...) {
        consoleLine(QStringLiteral("_recentlyPlayedEpisodeId"), std::current_exception());
    }
    co_return std::nullopt;
}

QCoro::Task<SeriesEntry> MediaServerAdapterBase::getSeriesEntry(QString seriesId,
                                                                bool forceRefresh) {
    // A refresh skips the lookup but not the store below, so it also replaces the entry for later
    // callers.
    if (!forceRefresh) {
        const auto cached = seriesEntryCache_.constFind(seriesId);
        if (cached != seriesEntryCache_.constEnd())
            co_return *cached;
    }
    try {
        std::vector<MediaItem> episodes = co_await getSeriesEpisodes(seriesId);
        std::optional<QString> hint;
        // The server's recency list is asked only when no episode tells its last play.
        const bool anyPlayedAt =
            std::any_of(episodes.begin(), episodes.end(),
                        [](const MediaItem& e) { return e.lastPlayedAt.has_value(); });
        if (!anyPlayedAt)
            hint = co_await recentlyPlayedEpisodeId(seriesId);
        // Entries are stored on this path alone. The empty entry returned after a failure is not
        // kept, so the next call tries the server again.
        SeriesEntry entry = resolveSeriesEntry(std::move(episodes), hint);
        seriesEntryCache_.insert(seriesId, entry);
        co_return entry;
    } catch (...) {
        consoleLine(QStringLiteral("getSeriesEntry(") + seriesId + QLatin1Char(')'),
                    std::current_exception());
    }
    co_return SeriesEntry::empty();
}

// setPlayed knows an item id but not its series, so it names none; clearResumePosition has read
// the series id and drops one entry. An item without a series, such as a film, clears the whole
// cache there.
void MediaServerAdapterBase::invalidateSeriesEntry(const std::optional<QString>& seriesId) {
    if (seriesId)
        seriesEntryCache_.remove(*seriesId);
    else
        seriesEntryCache_.clear();
}

// ---- playback ----

QCoro::Task<PlaybackHandle> MediaServerAdapterBase::getPlaybackHandle(MediaItem item) {
    const EmbyPlaybackInfo info = co_await client_->getPlaybackInfo(item.id);
    // The passed item supplies the resume position, the server's answer the streams and URLs.
    co_return buildPlaybackHandle(info, item, item.id);
}

QCoro::Task<QString> MediaServerAdapterBase::getPlaybackUrl(QString path) {
    co_return client_->getStreamUrl(itemIdOf(path));
}

QCoro::Task<EmbyPlaybackInfo> MediaServerAdapterBase::getPlaybackInfo(QString path) {
    EmbyPlaybackInfo info = co_await client_->getPlaybackInfo(itemIdOf(path));
    co_return info;
}

// Numbers the embedded streams in list order and skips the external ones. Video, audio, external
// subtitle, embedded subtitle give 0, 1, none, 2. There is one entry per stream, so positions
// match the input list.
std::vector<std::optional<int>>
MediaServerAdapterBase::embeddedFfIndices(const std::vector<EmbyMediaStream>& streams) {
    std::vector<std::optional<int>> indices;
    indices.reserve(streams.size());
    int next = 0;
    for (const EmbyMediaStream& stream : streams)
        indices.push_back(stream.isExternal ? std::nullopt : std::optional<int>(next++));
    return indices;
}

namespace {

// A marker type outside the enumerators ends as unknown.
MediaMarkerKind markerKindOf(EmbyMarkerType type) {
    switch (type) {
    case EmbyMarkerType::chapter:
        return MediaMarkerKind::chapter;
    case EmbyMarkerType::introStart:
        return MediaMarkerKind::introStart;
    case EmbyMarkerType::introEnd:
        return MediaMarkerKind::introEnd;
    case EmbyMarkerType::creditsStart:
        return MediaMarkerKind::creditsStart;
    }
    return MediaMarkerKind::unknown;
}

// Written the way trackOf writes track ids, so a default index of 3 matches the track with id "3".
std::optional<QString> indexText(const std::optional<int>& index) {
    return index ? std::optional<QString>(QString::number(*index)) : std::nullopt;
}

// The fields audio and subtitle tracks share.
template <typename Track> Track trackOf(const EmbyMediaStream& stream) {
    Track track;
    track.id = QString::number(stream.index);
    track.streamIndex = stream.index;
    track.codec = stream.codec;
    track.language = stream.language;
    // The plain title stands in when the server sends no display title.
    track.displayTitle = stream.displayTitle ? stream.displayTitle : stream.title;
    track.isDefault = stream.isDefault;
    return track;
}

// Null and empty both count as no URL, so the callers can go on to their next choice.
bool nonEmpty(const std::optional<QString>& text) {
    return text && !text->isEmpty();
}

} // namespace

PlaybackHandle MediaServerAdapterBase::buildPlaybackHandle(const EmbyPlaybackInfo& info,
                                                           const MediaItem& item,
                                                           const QString& itemId) const {
    PlaybackHandle handle;
    handle.sessionId = info.playSessionId;
    handle.raw = info.toJson();
    // front() below needs at least one source. With none, the client's plain stream URL is used
    // and there are no tracks or markers to read.
    if (info.mediaSources.empty()) {
        handle.url = client_->getStreamUrl(itemId);
        handle.playMethod = QStringLiteral("DirectPlay");
        return handle;
    }
    // Only the first source is read, whatever else the server lists.
    const EmbyMediaSource& source = info.mediaSources.front();
    // The server's URLs are relative to its base: libmpv would open them as local paths.
    bool transcoding = false;
    // A direct URL wins over a transcoding one; if both are missing or empty, the client builds
    // the URL from item and source id.
    if (nonEmpty(source.directStreamUrl)) {
        handle.url = client_->getSubtitleUrl(*source.directStreamUrl);
    } else if (nonEmpty(source.transcodingUrl)) {
        handle.url = client_->getSubtitleUrl(*source.transcodingUrl);
        transcoding = true;
    } else {
        handle.url = client_->getStreamUrl(itemId, source.id);
    }
    // Transcoding is known from the branch taken, not from the text of the URL. For the others,
    // "Static=true" in any letter case means direct play, and the rest are direct streams.
    if (transcoding)
        handle.playMethod = QStringLiteral("Transcode");
    else if (containsNoCase(handle.url, QLatin1String("static=true")))
        handle.playMethod = QStringLiteral("DirectPlay");
    else
        handle.playMethod = QStringLiteral("DirectStream");

    // Computed over the full stream list, since the loop looks entries up by the same i; numbering
    // the subtitles alone would leave out the video and audio streams before them.
    const std::vector<std::optional<int>> ffIndices = embeddedFfIndices(source.mediaStreams);
    for (std::size_t i = 0; i < source.mediaStreams.size(); ++i) {
        const EmbyMediaStream& stream = source.mediaStreams[i];
        // Compared in lower case, so "Subtitle" and "subtitle" match alike; video and other types
        // make no track.
        const QString type = stream.type.toLower();
        if (type == u"audio") {
            handle.audioTracks.push_back(trackOf<MediaAudioTrack>(stream));
        } else if (type == u"subtitle") {
            auto track = trackOf<MediaSubtitleTrack>(stream);
            track.isForced = stream.isForced;
            track.isExternal = stream.isExternal;
            // An external subtitle needs an address of its own: the server's delivery URL where
            // there is one, otherwise a URL put together from codec, item, source and stream
            // index. An embedded one leaves externalUrl unset and carries its ffIndex instead.
            if (stream.isExternal) {
                track.externalUrl = nonEmpty(stream.deliveryUrl)
                                        ? client_->getSubtitleUrl(*stream.deliveryUrl)
                                        : client_->buildSubtitleStreamUrl(stream.codec, itemId,
                                                                          source.id, stream.index);
            }
            track.ffIndex = ffIndices[i];
            track.title = stream.title;
            handle.subtitleTracks.push_back(std::move(track));
        }
    }
    for (const EmbyChapterInfo& chapter : source.chapters) {
        MediaMarker marker;
        // A position that gives no duration puts the marker at the start instead of dropping it.
        marker.position =
            EmbyTickHelper::ticksToDuration(chapter.startPositionTicks).value_or(microseconds(0));
        marker.kind = markerKindOf(chapter.markerType);
        marker.label = chapter.name;
        marker.index = chapter.chapterIndex;
        handle.markers.push_back(std::move(marker));
    }
    handle.mediaSourceId = source.id;
    handle.container = source.container;
    handle.totalDuration = EmbyTickHelper::ticksToDuration(source.runTimeTicks);
    handle.defaultAudioTrackId = indexText(source.defaultAudioStreamIndex);
    handle.defaultSubtitleTrackId = indexText(source.defaultSubtitleStreamIndex);
    // Either sign is enough, .m3u8 anywhere in the URL or hls as the container, both without
    // regard to case.
    handle.isHls = containsNoCase(handle.url, QLatin1String(".m3u8")) ||
                   source.container.value_or(QString()).toLower() == u"hls";
    // The source's abilities decide, not the URL chosen above.
    handle.isTranscoded = !source.supportsDirectPlay && !source.supportsDirectStream;
    // The resume point comes from the item handed in, so it is as fresh as that item; the server
    // is not asked again.
    handle.startPosition = item.resumePosition;
    return handle;
}

// ---- progress, played and favourite state ----

QCoro::Task<std::optional<PlaybackProgress>> MediaServerAdapterBase::getProgress(MediaItem item) {
    try {
        const EmbyItem details = co_await client_->getItemDetails(item.id);
        // No user data and zero ticks give the same answer, no progress. Past the check below
        // userData must be present, which the dereference for lastPlayedDate relies on.
        const qint64 ticks = details.userData ? details.userData->playbackPositionTicks : 0;
        if (ticks == 0)
            co_return std::nullopt;
        PlaybackProgress progress;
        progress.position = EmbyTickHelper::ticksToDuration(ticks).value_or(microseconds(0));
        progress.duration = EmbyTickHelper::ticksToDuration(details.runTimeTicks);
        // Without a play date the progress is dated now.
        progress.updatedAt = details.userData->lastPlayedDate.value_or(Clock::instance().now());
        co_return progress;
    } catch (...) {
        // With these arguments the call picks another overload than the list-fetching bestEffort
        // above. The caller then gets nothing, the same as for no progress.
        bestEffort(FailureLevel::debug, QStringLiteral("MediaServerAdapterBase"),
                   QStringLiteral("Reading the server progress"));
    }
    co_return std::nullopt;
}

QCoro::Task<bool> MediaServerAdapterBase::syncProgress(MediaItem item, microseconds position,
                                                       std::optional<microseconds> duration,
                                                       std::optional<PlaybackSession> session,
                                                       bool paused) {
    try {
        // Noted before session is moved into the request, so the later test does not rest on a
        // moved-from optional.
        const bool withSession = session.has_value();
        co_await client_->reportPlaybackProgress(item.id, EmbyTickHelper::durationToTicks(position),
                                                 std::move(session), paused);
        // With a session the progress report is the only request; without one the adapter decides
        // itself whether the item counts as played.
        if (!withSession) {
            // Whole seconds, as the server's own played rule counts them.
            const qint64 durationSeconds = duration ? duration_cast<seconds>(*duration).count() : 0;
            const qint64 positionSeconds = duration_cast<seconds>(position).count();
            // The test for zero guards the division: a missing duration, or one under a second,
            // counts as 0 and marks nothing. At 5399.9 of 6000 seconds the fraction is 5399 /
            // 6000, just under 0.9.
            if (durationSeconds > 0 && isWatched(static_cast<double>(positionSeconds) /
                                                 static_cast<double>(durationSeconds)))
                co_await client_->markPlayed(item.id);
        }
        co_return true;
    } catch (...) {
        consoleLine(QStringLiteral("syncProgress"), std::current_exception());
    }
    // False covers either request failing, so the position may have reached the server even then,
    // as when markPlayed alone failed.
    co_return false;
}

QCoro::Task<bool> MediaServerAdapterBase::pushRecordedProgress(QString itemId,
                                                               Timestamp lastPlayedDate,
                                                               microseconds position) {
    try {
        // The time of the recorded play goes along with the position, so a late push does not pass
        // for a play at the time of sending.
        co_await client_->updateUserData(itemId, EmbyTickHelper::durationToTicks(position),
                                         lastPlayedDate);
        co_return true;
    } catch (...) {
        consoleLine(QStringLiteral("pushRecordedProgress"), std::current_exception());
    }
    co_return false;
}

QCoro::Task<> MediaServerAdapterBase::reportPlaybackStart(MediaItem item,
                                                          std::optional<PlaybackSession> session,
                                                          microseconds position, bool paused) {
    // Without a session no start is reported, and the dereference below needs one.
    if (!session)
        co_return;
    try {
        co_await client_->reportPlaybackStart(item.id, *session,
                                              EmbyTickHelper::durationToTicks(position), paused);
    } catch (...) {
        consoleLine(QStringLiteral("reportPlaybackStart"), std::current_exception());
    }
}

QCoro::Task<> MediaServerAdapterBase::reportPlaybackStop(MediaItem item,
                                                         std::optional<microseconds> position,
                                                         std::optional<PlaybackSession> session) {
    try {
        // A missing position or session is passed on as missing; unlike the start, the stop is
        // reported without a session too.
        co_await client_->reportPlaybackStopped(item.id, ticksOf(position), std::move(session));
    } catch (...) {
        consoleLine(QStringLiteral("reportPlaybackStop"), std::current_exception());
    }
}

bool MediaServerAdapterBase::positionlessStopIsExact() const {
    // Decided from the server kind alone, with no request: false for Emby, true otherwise.
    return client_->kind() != SourceType::emby;
}

QCoro::Task<bool> MediaServerAdapterBase::setPlayed(QString itemId, bool played) {
    try {
        if (played)
            co_await client_->markPlayed(itemId);
        else
            co_await client_->markUnplayed(itemId);
        // Runs after the server has taken the change, because played state can alter where a
        // series goes on. A failed request skips it and leaves the cached entries as they were.
        invalidateSeriesEntry();
        co_return true;
    } catch (...) {
        consoleLine(QStringLiteral("setPlayed"), std::current_exception());
    }
    co_return false;
}

QCoro::Task<bool> MediaServerAdapterBase::setFavorite(QString itemId, bool favorite) {
    // The client's configuration is the Emby form of either kind's.
    const std::optional<QString>& userId = client_->config().userId;
    // Without a user id no request is made and nothing is logged; the caller sees the same false
    // as for a failure.
    if (!userId || userId->isEmpty())
        co_return false;
    try {
        co_await client_->setFavorite(itemId, favorite);
        co_return true;
    } catch (...) {
        consoleLine(QStringLiteral("setFavorite"), std::current_exception());
    }
    co_return false;
}

QCoro::Task<bool> MediaServerAdapterBase::clearResumePosition(QString itemId) {
    try {
        co_await client_->updateUserData(itemId, 0, std::nullopt, false);
        // The item is read back for two reasons: its series id tells which cached entry to drop,
        // and its position shows whether the server took the reset.
        const EmbyItem details = co_await client_->getItemDetails(itemId);
        invalidateSeriesEntry(details.seriesId);
        // Absent user data counts as cleared, just as getProgress takes it for no progress.
        co_return !details.userData || details.userData->playbackPositionTicks == 0;
    } catch (...) {
        consoleLine(QStringLiteral("clearResumePosition"), std::current_exception());
    }
    co_return false;
}

// ---- continue watching ----

QCoro::Task<std::vector<MediaItem>> MediaServerAdapterBase::getContinueWatching(int limit) {
    // Asks for twice the limit, up to 50, because collapsing the episodes of one series shortens
    // the list: 12 asks for 24, 30 for 50.
    const int fetch = std::clamp(limit * 2, limit, 50);
    // For Emby the resume list alone makes the row; next-up, recent activity and the budget below
    // serve the other kind.
    if (client_->kind() == SourceType::emby) {
        const std::vector<EmbyItem> resume = co_await client_->getContinueWatching(fetch);
        std::vector<MediaItem> row = collapseResumeBySeries(converted(resume));
        // max keeps a negative limit from turning into a huge size_t.
        if (static_cast<int>(row.size()) > limit)
            row.resize(static_cast<std::size_t>(std::max(limit, 0)));
        co_return row;
    }
    // Goes to the two side requests but not to the resume request, so cancelling does not touch
    // the list the row depends on.
    const CancelToken cancel;
    const QString tag = className();
    // Taken from the monotonic clock, so a change of the system time neither stretches nor shrinks
    // the budget.
    const microseconds started = Clock::instance().monotonic();
    // Both start at once; the resume list is the one the row cannot do without.
    const auto nextUp = SharedFuture<std::vector<EmbyItem>>::fromTask(
        bestEffort(client_, tag, QStringLiteral("Next Up"), client_->getNextUp(cancel, limit * 2)));
    const auto recent = SharedFuture<std::vector<EmbyItem>>::fromTask(
        bestEffort(client_, tag, QStringLiteral("recent activity"),
                   client_->getRecentlyPlayedEpisodes(cancel)));
    std::vector<EmbyItem> resume;
    try {
        resume = co_await client_->getContinueWatching(fetch);
    } catch (...) {
        // Without the resume list there is no row, so the side requests are called off before the
        // failure goes on; bestEffort logs nothing for a cancelled one.
        cancel.cancel(QStringLiteral("continue watching failed"));
        throw;
    }
    // The resume fetch eats into the budget: out of 1000 ms, a fetch of 700 would leave 300. One
    // that takes longer than the budget leaves 0, not a negative wait.
    const milliseconds remaining = std::max(
        milliseconds(0), continueWatchingBudget -
                             duration_cast<milliseconds>(Clock::instance().monotonic() - started));
    // Both waits run from now against the one remainder.
    const auto nextUpWait = SharedFuture<std::vector<EmbyItem>>::fromTask(
        withinBudget(nextUp, remaining, timers_, tag, QStringLiteral("Next Up")));
    const auto recentWait = SharedFuture<std::vector<EmbyItem>>::fromTask(
        withinBudget(recent, remaining, timers_, tag, QStringLiteral("recent activity")));
    // Awaited in turn, but both waits are already running: with 300 ms left, the second runs out
    // along with the first, so together they cost about 300 ms and not 600.
    const std::vector<EmbyItem> nextUpItems = co_await nextUpWait;
    const std::vector<EmbyItem> recentItems = co_await recentWait;
    // Converted once and read twice, for the series merely opened and for the latest activity. If
    // the list came late both are empty, and resume items keep their own dates.
    const std::vector<MediaItem> recentMedia = converted(recentItems);
    std::vector<MediaItem> row =
        mergeResumeAndNextUp(converted(nextUpItems), seriesOnlyOpenedIn(recentMedia),
                             converted(resume), seriesActivityOf(recentMedia), limit);
    // Stops a request that missed the budget, whose answer this row can no longer use.
    cancel.cancel(QStringLiteral("continue watching done"));
    co_return row;
}

} // namespace kestro
