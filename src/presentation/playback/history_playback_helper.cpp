/*
 * Starts playback from a play-history entry: resumePlayback splits the entry's reference into
 * source and path, looks up the source and takes one of three roads, for file sources, for media
 * servers by series or for media servers by season. Each road prepares the shared play queue and
 * resolves a playback handle before it opens the player. The roads check the context pointer again
 * after their awaits and stop once the view is gone. What they throw ends in resumePlayback, which
 * opens the player for a credential failure and otherwise shows a snack bar. A process-wide flag
 * keeps a second resume out meanwhile.
 */
#include "presentation/playback/history_playback_helper.h"

#include <QSet>
#include <algorithm>
#include <chrono>
#include <typeinfo>

#include "core/formatting/file_extensions.h"
#include "core/formatting/formatters.h"
#include "core/localization/locale_settings.h"
#include "core/localization/texts.h"
#include "core/logging/debug_console.h"
#include "data/database/app_database.h"
#include "data/database/daos/history_dao.h"
#include "data/database/database_providers.h"
#include "data/models/source_type.h"
#include "domain/history/episode_title_resolver.h"
#include "domain/history/history_providers.h"
#include "domain/history/playback_origin_context.h"
#include "domain/media/filename_parser.h"
#include "domain/media/media_item.h"
#include "domain/media/media_item_x.h"
#include "domain/player/player_providers.h"
#include "domain/playlist/playlist_manager.h"
#include "domain/playlist/playlist_providers.h"
#include "domain/sources/browse_notifier.h"
#include "domain/sources/credentials_unavailable_exception.h"
#include "domain/sources/media_server/media_server_adapter_base.h"
#include "domain/sources/source_manager.h"
#include "domain/sources/source_providers.h"
#include "presentation/providers/app_providers.h"
#include "presentation/providers/browser_providers.h"
#include "presentation/widgets/media/episode_load_failure.h"
#include "router/app_router.h"
#include "router/snack_bar_queue.h"
#include "toolkit/kestro_error.h"

namespace kestro {

namespace {

using Json = nlohmann::ordered_json;

// One resume at a time: a second one (a double click) would push a second player page, and
// the first, having lost the player, would stay behind it showing "Connecting…".
bool resumeInFlight = false;

// Ties the flag to a scope, so it drops on every way out of the coroutine that holds it: a
// co_return, an exception, or the frame being destroyed while suspended. The constructor does not
// look at the flag; the caller has to test it first.
class InFlightResume {
public:
    InFlightResume() { resumeInFlight = true; }
    ~InFlightResume() { resumeInFlight = false; }
    InFlightResume(const InFlightResume&) = delete;
    InFlightResume& operator=(const InFlightResume&) = delete;
};

bool isMediaServer(SourceType type) {
    return sourceTypeCategory(type) == SourceCategory::mediaServer;
}

AppLocale tables() {
    return LocaleSettings::instance().currentLocale();
}

void showFloatingSnackBar(ProviderContainer& ref, const QString& text) {
    ref.read(routerProvider).snackBars().show({.text = text, .floating = true});
}

void openPlayer(ProviderContainer& ref, const PlayerMediaItem& item) {
    ref.read(routerProvider).goToPlayer(QVariant::fromValue(item));
}

// Gives nothing for a missing key, a null or a value of another type; get<std::string>() would
// throw on those. On metadata that is no JSON object find() returns end(), so that case ends here
// too.
std::optional<QString> textAt(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

// Takes JSON integers only: 4 is read, while 4.0 and "4" give nothing.
std::optional<int> intAt(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number_integer())
        return std::nullopt;
    return found->get<int>();
}

// The player metadata of a season's browse entry: its kind as "embyType", its series, season
// and episode, and its year as "productionYear".
Json entryPlayerMetadata(const Json& metadata) {
    Json map = Json::object();
    // Leaves null and missing values out instead of writing nulls, so a reader only has to test
    // for the key: {"episodeNumber": 4, "year": null} becomes {"episodeNumber": 4}.
    const auto copy = [&](const char* from, const char* to) {
        const auto found = metadata.find(from);
        if (found != metadata.end() && !found->is_null())
            map[to] = *found;
    };
    copy("mediaKind", "embyType");
    copy("seriesId", "seriesId");
    copy("seriesName", "seriesName");
    copy("seasonNumber", "seasonNumber");
    copy("episodeNumber", "episodeNumber");
    copy("year", "productionYear");
    return map;
}

// The player metadata of a server item played without a series entry.
Json detailsPlayerMetadata(const MediaItem& details) {
    // The kind is written in every case, the other keys only when the server supplied them. The
    // keys match those of entryPlayerMetadata, except that no "productionYear" is set here.
    Json map = Json::object();
    map["embyType"] = toWire(details.kind).toStdString();
    if (details.seriesId)
        map["seriesId"] = details.seriesId->toStdString();
    if (details.seriesName)
        map["seriesName"] = details.seriesName->toStdString();
    if (details.seasonNumber)
        map["seasonNumber"] = *details.seasonNumber;
    if (details.episodeNumber)
        map["episodeNumber"] = *details.episodeNumber;
    return map;
}

// Folds an empty string into "not set", so that an id of "" is neither compared nor sent to a
// server as if it were real.
std::optional<QString> nonEmpty(const std::optional<QString>& text) {
    if (text && !text->isEmpty())
        return text;
    return std::nullopt;
}

} // namespace

// Cuts at the first colon only, since a path may hold more: "nas:/films/a:b.mkv" gives "nas" and
// "/films/a:b.mkv". Without a colon the path stays empty, which resumePlayback takes as nothing to
// play. An empty id still splits into one empty part, so first() has something to return.
HistoryPlaybackHelper::MediaRefParts HistoryPlaybackHelper::parseMediaRefId(const QString& id) {
    const QStringList parts = id.split(QLatin1Char(':'));
    if (parts.size() < 2)
        return {parts.first(), QString()};
    return {parts.first(), parts.mid(1).join(QLatin1Char(':'))};
}

QString HistoryPlaybackHelper::getParentPath(const QString& path) {
    return parentPathOf(path);
}

// Takes what follows the last slash: "/films/a.mkv" gives "a.mkv", a path without a slash comes
// back whole, and one ending in a slash gives an empty name. A backslash does not separate here.
QString HistoryPlaybackHelper::basename(const QString& path) {
    return path.section(QLatin1Char('/'), -1);
}

QString HistoryPlaybackHelper::buildEpisodeTitle(const SourceItem& entry, AppLocale t) {
    const Json& metadata = entry.metadata;
    QString name;
    // The name comes from the metadata if it has one, even an empty one; then from what the parser
    // finds in the file name; and last from the title without its video extension.
    if (const std::optional<QString> episodeName = textAt(metadata, "episodeName")) {
        name = *episodeName;
    } else {
        name = extractEpisodeNameFromFilename(entry.title)
                   .value_or(FileExtensions::stripVideoExtension(entry.title));
    }
    return Formatters::formatEpisodeTitle(name, intAt(metadata, "episodeNumber"), entry.title,
                                          intAt(metadata, "seasonNumber"),
                                          textAt(metadata, "seriesName"), t);
}

// Each side is known by its season id or, lacking that, its parent id. If both have one, the ids
// alone decide, and differing ids are not overruled by equal numbers. Only when a side has neither
// do the season numbers count; two unset numbers are then equal, a set and an unset one are not.
bool HistoryPlaybackHelper::isSameSeason(const MediaItem& episode, const MediaItem& target) {
    const std::optional<QString> episodeSeason =
        nonEmpty(episode.seasonId) ? episode.seasonId : nonEmpty(episode.parentId);
    const std::optional<QString> targetSeason =
        nonEmpty(target.seasonId) ? target.seasonId : nonEmpty(target.parentId);
    if (episodeSeason && targetSeason)
        return *episodeSeason == *targetSeason;
    return episode.seasonNumber == target.seasonNumber;
}

// Only a real boolean true counts as played; missing user data, a null or a value of another type
// all mean unplayed.
bool HistoryPlaybackHelper::sourceItemIsPlayed(const SourceItem& entry) {
    const auto userData = entry.metadata.find("userData");
    if (userData == entry.metadata.end() || !userData->is_object())
        return false;
    const auto played = userData->find("played");
    return played != userData->end() && played->is_boolean() && played->get<bool>();
}

// The answer tells whether the error was a credential failure of this source, not whether a player
// was opened: with the view gone it is still true, so the caller shows no second message. The path
// stands in the URL's place because no handle could be resolved.
bool HistoryPlaybackHelper::openPlayerForCredentialFailure(
    const QPointer<QObject>& context, ProviderContainer& ref, std::exception_ptr error,
    const QString& path, const QString& sourceId, const std::optional<QString>& thumbnail,
    const QString& title) {
    if (!credentialFailureOf(error, sourceId))
        return false;
    if (context) {
        // No handle: the page's own open meets the credential failure and shows its card.
        PlayerMediaItem::Extras extras;
        extras.thumbnailUrl = thumbnail;
        openPlayer(ref, PlayerMediaItem(path, title, sourceId, path, std::move(extras)));
    }
    return true;
}

// The context, the entry and the road are taken by value, so they live in the coroutine frame
// across the waits. The container is held by reference and has to outlive the task. A resume
// already running, or a reference without source or path, ends the call silently.
QCoro::Task<> HistoryPlaybackHelper::resumePlayback(QPointer<QObject> context,
                                                    ProviderContainer& ref, HistoryItem item,
                                                    ServerRoad road) {
    if (resumeInFlight)
        co_return;
    const MediaRefParts parts = parseMediaRefId(item.mediaRefId);
    if (parts.sourceId.isEmpty() || parts.path.isEmpty())
        co_return;
    // Lives until the coroutine ends, so the flag covers the waits inside the roads as well. No
    // await may come between the test of the flag above and this line, or two calls could both
    // pass the test.
    const InFlightResume inFlight;
    std::exception_ptr failure;
    try {
        QCoro::Task<std::optional<MediaSource>> reading =
            ref.read(sourceManagerProvider).getSource(parts.sourceId);
        const std::optional<MediaSource> source = co_await std::move(reading);
        // Thrown rather than returned, so that a source that no longer exists reaches the user by
        // the same message as a failure inside a road.
        if (!source)
            throw KestroError(QStringLiteral("Source not found"));
        if (!context)
            co_return;
        // The road asked for matters for media servers only; any other source goes to
        // resumeLocalPlayback whatever the caller passed.
        if (isMediaServer(source->type) && road == ServerRoad::season) {
            QCoro::Task<> resuming =
                resumeSeasonPlayback(context, ref, parts.sourceId, parts.path, item);
            co_await std::move(resuming);
        } else if (isMediaServer(source->type)) {
            QCoro::Task<> resuming =
                resumeEmbyPlayback(context, ref, parts.sourceId, parts.path, item);
            co_await std::move(resuming);
        } else {
            QCoro::Task<> resuming =
                resumeLocalPlayback(context, ref, parts.sourceId, parts.path, item);
            co_await std::move(resuming);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    const QString text = failureText(failure);
    // Logged before the view is checked, so a failure leaves a trace even when nobody is left to
    // show it to.
    debugConsole(QStringLiteral("[HistoryPlaybackHelper] resume failed: ") + text);
    if (!context)
        co_return;
    // Asked first, because the player page has its own card for missing credentials; only the
    // other errors become a snack bar.
    if (openPlayerForCredentialFailure(context, ref, failure, parts.path, parts.sourceId,
                                       item.thumbnail, item.title))
        co_return;
    showFloatingSnackBar(ref, trId("player.failedPlay", {text}));
}

// Rebuilds the queue the file was last played from, the favorites or its folder, and then opens
// the player on the file itself. The title, subtitle and thumbnail come from the history entry,
// the URL from the freshly resolved handle.
QCoro::Task<> HistoryPlaybackHelper::resumeLocalPlayback(QPointer<QObject> context,
                                                         ProviderContainer& ref, QString sourceId,
                                                         QString path, HistoryItem item) {
    BrowseNotifier& browse = ref.read(browseNotifierProvider, sourceId);
    QCoro::Task<> initializing = browse.init(false);
    co_await std::move(initializing);
    if (!context)
        co_return;

    // Joins the parts back into the form parseMediaRefId split: "nas" and "/a:b.mkv" give
    // "nas:/a:b.mkv". The string has to match the stored one exactly, as both the history lookup
    // and the search through the favorites compare by it.
    const QString id = sourceId + QLatin1Char(':') + path;
    QCoro::Task<std::optional<PlayHistoryRow>> reading =
        ref.read(databaseProvider).historyDao().getHistoryByMediaRefId(id);
    const std::optional<PlayHistoryRow> row = co_await std::move(reading);
    if (!context)
        co_return;
    // The last playback's origin comes from the database row, not from the entry passed in;
    // without a row it counts as other.
    const PlaybackOrigin origin = row ? originOfLastPlayback(*row) : PlaybackOrigin::other;

    // Stays empty when the file was not last played from the favorites, and also when it is no
    // longer among them.
    std::optional<FavoritesQueue> favorites;
    if (origin == PlaybackOrigin::favorites) {
        QCoro::Task<std::optional<FavoritesQueue>> building =
            buildFavoritesQueue(ref, id, item.title);
        favorites = co_await std::move(building);
        if (!context)
            co_return;
    }
    const ResumeContext rc = resolveResumeContext(favorites.has_value(), origin);
    // The queue is dereferenced on this answer alone, so resolveResumeContext may say yes only
    // when it was told that a favorites queue exists. In the other branch the origin passed on is
    // the one it settled on, not the one read from the row.
    if (rc.useFavoritesQueue) {
        ref.read(playQueueProvider).setQueue(std::move(favorites->items), favorites->currentIndex);
    } else {
        QCoro::Task<> queueing = queueFromDirectory(ref, browse, sourceId, path, rc.origin);
        co_await std::move(queueing);
        if (!context)
            co_return;
    }

    // The resolved handle carries what a bare URL cannot: the headers of a source with a login.
    QCoro::Task<PlaybackHandle> resolving =
        browse.getPlaybackHandle(SourceItem::fromFile(basename(path), path, getParentPath(path)));
    PlaybackHandle handle = co_await std::move(resolving);
    if (!context)
        co_return;
    // Whole seconds, rounded down, and unset below one second: 90.5 s gives 90, while 0.9 s counts
    // as an unknown length.
    std::optional<qint64> durationSeconds;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(item.duration).count();
    if (seconds >= 1)
        durationSeconds = seconds;
    PlayerMediaItem::Extras extras;
    extras.subtitle = item.subtitle;
    extras.thumbnailUrl = item.thumbnail;
    extras.metadata = FilenameParser::buildPlayerMetadata(basename(path), path, durationSeconds);
    extras.origin = rc.origin;
    // Copied before the handle is moved into the extras, since a moved-from handle no longer has a
    // dependable URL.
    const QString url = handle.url;
    extras.playbackHandle = std::move(handle);
    openPlayer(ref, PlayerMediaItem(url, item.title, sourceId, path, std::move(extras)));
}

// Gathers the liked items that do not belong to a media server and marks the one being resumed.
// Gives nothing if that one is not in the result, which sends resumeLocalPlayback to the folder
// instead.
QCoro::Task<std::optional<HistoryPlaybackHelper::FavoritesQueue>>
HistoryPlaybackHelper::buildFavoritesQueue(ProviderContainer& ref, QString id, QString title) {
    QCoro::Task<std::vector<PlaylistItemModel>> reading =
        ref.read(playlistManagerProvider).getPlaylistItems(kLikedPlaylistId);
    const std::vector<PlaylistItemModel> favorites = co_await std::move(reading);
    QCoro::Task<std::vector<MediaSource>> listing = ref.read(sourceManagerProvider).getAllSources();
    const std::vector<MediaSource> sources = co_await std::move(listing);
    // Collects the ids of the media servers once, so the loop needs no source lookup per favorite.
    // A favorite whose source is not listed at all is not in the set and therefore stays in the
    // queue.
    QSet<QString> servers;
    for (const MediaSource& source : sources) {
        if (isMediaServer(source.type))
            servers.insert(source.id);
    }

    FavoritesQueue queue;
    for (const PlaylistItemModel& favorite : favorites) {
        const MediaRefParts parts = parseMediaRefId(favorite.mediaRefId);
        if (servers.contains(parts.sourceId))
            continue;
        const bool resumed = favorite.mediaRefId == id;
        // Taken before the item is appended, so the size is the index it is about to get. With a
        // server item, file B and file C liked and C resumed, the server item is skipped, B gets 0
        // and C gets 1. The test for a negative index keeps the first match if the reference
        // occurs twice.
        if (resumed && queue.currentIndex < 0)
            queue.currentIndex = int(queue.items.size());
        std::optional<qint64> durationSeconds;
        if (favorite.durationMs)
            durationSeconds = *favorite.durationMs / 1000;
        PlayerMediaItem::Extras extras;
        extras.thumbnailUrl = favorite.thumbnailUrl;
        extras.metadata =
            FilenameParser::buildPlayerMetadata(basename(parts.path), parts.path, durationSeconds);
        extras.origin = PlaybackOrigin::favorites;
        // Queue items carry the path where the player's own item has a URL, as no handle is
        // resolved for them here. The resumed item takes the history's title in place of the one
        // saved with the favorite.
        queue.items.emplace_back(parts.path, resumed ? title : favorite.title, parts.sourceId,
                                 parts.path, std::move(extras));
    }
    if (queue.currentIndex < 0)
        co_return std::nullopt;
    co_return queue;
}

// Lists the file's folder with the browser's current hidden-files and sort settings, so the queue
// runs in the order the browser would show.
QCoro::Task<> HistoryPlaybackHelper::queueFromDirectory(ProviderContainer& ref,
                                                        BrowseNotifier& browse, QString sourceId,
                                                        QString path, PlaybackOrigin origin) {
    const QString dir = getParentPath(path);
    const BrowserSettings settings = ref.read(browserSettingsProvider).state();
    QCoro::Task<> listing = browse.browse(dir, false, false, settings.showHidden, settings.sortOrder);
    co_await std::move(listing);
    // A failed listing leaves the state as it was, showing another folder or none.
    std::vector<SourceItem> entries;
    const BrowseState& state = browse.state();
    if (state.currentPath == dir && state.result)
        entries = state.result->items;

    // The listed entry is preferred, as it holds more than a path can tell. If the file is not
    // listed, or the listing failed, an entry is made from the path, so the queue still has a
    // current item.
    const auto listed = std::find_if(entries.begin(), entries.end(),
                                     [&](const SourceItem& entry) { return entry.path == path; });
    // Looks for both kinds of separator: in "/films/a.mkv" the last one is at 6, so the name
    // starts at 7. With neither, both searches give -1 and the whole path is the name.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const SourceItem current =
        listed != entries.end() ? *listed : SourceItem::fromFile(path.mid(cut + 1), path, dir);
    ref.read(playQueueProvider)
        .initQueue(
            current, entries, dir, [](const SourceItem& entry) { return entry.path; }, origin,
            sourceId);
}

// Only an episode that knows its series leads to a request; a film or an episode without a series
// id gets the empty entry at once. The adapter is held by reference across the wait, so the caller
// has to keep its shared pointer alive.
QCoro::Task<SeriesEntry> HistoryPlaybackHelper::resolveSeriesEntry(MediaServerAdapterBase& adapter,
                                                                   MediaItem details,
                                                                   bool forceRefresh) {
    if (details.kind != MediaKind::episode || !nonEmpty(details.seriesId))
        co_return SeriesEntry::empty();
    QCoro::Task<SeriesEntry> resolving = adapter.getSeriesEntry(*details.seriesId, forceRefresh);
    SeriesEntry entry = co_await std::move(resolving);
    co_return entry;
}

// The common start of both server roads: gets the adapter, reads the item id from the last part of
// the path ("/shows/42" gives "42") and fetches the item's details. The adapter is returned with
// them, which keeps it alive for the caller's later requests.
QCoro::Task<HistoryPlaybackHelper::ServerItem>
HistoryPlaybackHelper::serverItemOf(ProviderContainer& ref, QString sourceId, QString path) {
    QCoro::Task<std::shared_ptr<SourceAdapter>> getting =
        ref.read(sourceManagerProvider).getAdapter(sourceId);
    const std::shared_ptr<SourceAdapter> adapter = co_await std::move(getting);
    ServerItem found;
    found.server = std::dynamic_pointer_cast<MediaServerAdapterBase>(adapter);
    if (!found.server) {
        // Through a reference to the object, typeid names the adapter's actual class; applied to
        // the shared pointer it would name the pointer type.
        const SourceAdapter& other = *adapter;
        throw KestroError(QStringLiteral("Resume path expected media-server adapter, got ") +
                          typeNameOf(typeid(other)));
    }
    found.itemId = path.section(QLatin1Char('/'), -1);
    QCoro::Task<MediaServerItemDetails> fetching = found.server->getItemDetailsLegacy(found.itemId);
    MediaServerItemDetails fetched = co_await std::move(fetching);
    found.details = std::move(fetched.item);
    co_return found;
}

// Asks the series which episode comes next, so what plays may differ from the history entry. From
// there on the target, if there is one, supplies path, title, metadata and stream, and the fetched
// details do so otherwise.
QCoro::Task<> HistoryPlaybackHelper::resumeEmbyPlayback(QPointer<QObject> context,
                                                        ProviderContainer& ref, QString sourceId,
                                                        QString path, HistoryItem item) {
    QCoro::Task<ServerItem> fetching = serverItemOf(ref, sourceId, path);
    const ServerItem found = co_await std::move(fetching);
    if (!context)
        co_return;
    const std::shared_ptr<MediaServerAdapterBase>& server = found.server;
    const QString& itemId = found.itemId;
    const MediaItem& details = found.details;
    // A watched entry forces the refresh at once, since the next episode is wanted and cached data
    // may still name this one.
    QCoro::Task<SeriesEntry> resolving = resolveSeriesEntry(*server, details, item.watched);
    SeriesEntry entry = co_await std::move(resolving);
    if (!context)
        co_return;
    // An unwatched entry whose series points elsewhere read a cached entry that is out of date.
    if (!item.watched && entry.episode && entry.episode->id != itemId) {
        QCoro::Task<SeriesEntry> refreshing = resolveSeriesEntry(*server, details, true);
        entry = co_await std::move(refreshing);
        if (!context)
            co_return;
    }
    // With nothing left to watch no player opens: the whole group leaves the continue-watching
    // list. If the view closes during the removal, only the message is dropped.
    if (entry.mode == SeriesEntryMode::complete) {
        QCoro::Task<> removing =
            ref.read(historyProvider).removeGroupFromContinueWatching(item.groupKey);
        co_await std::move(removing);
        if (context)
            showFloatingSnackBar(ref, trId("watchNext.caughtUp"));
        co_return;
    }

    // Refers into entry, so entry must not be reassigned from here on, or the target would change
    // while the source item made from it stayed the same.
    const std::optional<MediaItem>& target = entry.episode;
    std::optional<SourceItem> s;
    if (target)
        s = toSourceItem(*target);
    const QString playPath = s ? s->path : path;
    const QString title = s ? buildEpisodeTitle(*s, tables())
                            : EpisodeTitleResolver::embyItemToTitle(details, tables());
    // The history's picture stays unless another episode plays and has its own: resuming 42 with
    // target 43 shows 43's picture, or 42's if 43 has none.
    std::optional<QString> thumbnail = item.thumbnail;
    if (target && target->id != itemId && s->thumbnailUrl)
        thumbnail = s->thumbnailUrl;
    const Json metadata = target ? toPlayerMetadata(*target) : detailsPlayerMetadata(details);

    std::vector<SourceItem> entries;
    int index = -1;
    // The queue holds just the target's season, picked from the series' episodes. If none of them
    // matches, the target alone fills it, so that the queue is not empty when there is a target.
    if (target) {
        for (const MediaItem& episode : entry.episodes) {
            if (isSameSeason(episode, *target))
                entries.push_back(toSourceItem(episode));
        }
        if (entries.empty())
            entries.push_back(*s);
        const auto at = std::find_if(entries.begin(), entries.end(),
                                     [&](const SourceItem& e) { return e.id == target->id; });
        if (at != entries.end())
            index = int(at - entries.begin());
    } else if (details.kind == MediaKind::episode && nonEmpty(details.seasonId)) {
        QCoro::Task<std::vector<SourceItem>> listing = server->getEpisodesLegacy(*details.seasonId);
        entries = co_await std::move(listing);
        if (!context)
            co_return;
        // The slash makes the whole id count: "/2" does not match a path ending in "/42", where a
        // bare "2" would.
        const QString suffix = QLatin1Char('/') + itemId;
        const auto at = std::find_if(entries.begin(), entries.end(),
                                     [&](const SourceItem& e) { return e.path.endsWith(suffix); });
        if (at != entries.end())
            index = int(at - entries.begin());
    }

    // Resolved before the queue is touched: if the server refuses, the exception leaves the
    // previous queue standing.
    QCoro::Task<PlaybackHandle> streaming = server->getPlaybackHandle(target ? *target : details);
    PlaybackHandle handle = co_await std::move(streaming);
    if (!context)
        co_return;

    PlayQueueManager& queue = ref.read(playQueueProvider);
    if (!entries.empty()) {
        // A target marked played means the viewer watches again: no item counts as watched.
        const bool keepMarks = target && !target->isPlayed;
        std::vector<PlayerMediaItem> items;
        items.reserve(entries.size());
        for (const SourceItem& e : entries) {
            PlayerMediaItem::Extras extras;
            extras.thumbnailUrl = e.thumbnailUrl;
            extras.isWatched = keepMarks && sourceItemIsPlayed(e);
            extras.metadata = entryPlayerMetadata(e.metadata);
            items.emplace_back(e.path, buildEpisodeTitle(e, tables()), sourceId, e.path,
                               std::move(extras));
        }
        // An index still at -1, because the item was not found in the list, becomes 0 and the
        // queue starts at its first episode.
        queue.setQueue(std::move(items), std::max(index, 0), {std::nullopt, sourceId});
    } else {
        PlayerMediaItem::Extras extras;
        extras.thumbnailUrl = thumbnail;
        extras.metadata = metadata;
        queue.setSingleItem(PlayerMediaItem(handle.url, title, sourceId, playPath, std::move(extras)));
    }

    PlayerMediaItem::Extras extras;
    extras.thumbnailUrl = thumbnail;
    extras.metadata = metadata;
    const QString url = handle.url;
    extras.playbackHandle = std::move(handle);
    openPlayer(ref, PlayerMediaItem(url, title, sourceId, playPath, std::move(extras)));
}

// Plays the history entry itself and never moves on to another episode; the series is not
// consulted, and its season only fills the queue. No item is marked as watched here.
QCoro::Task<> HistoryPlaybackHelper::resumeSeasonPlayback(QPointer<QObject> context,
                                                          ProviderContainer& ref,
                                                          QString sourceId, QString path,
                                                          HistoryItem item) {
    QCoro::Task<ServerItem> fetching = serverItemOf(ref, sourceId, path);
    const ServerItem found = co_await std::move(fetching);
    if (!context)
        co_return;
    const std::shared_ptr<MediaServerAdapterBase>& server = found.server;
    const QString& itemId = found.itemId;
    const MediaItem& details = found.details;
    if (details.id.isEmpty())
        throw KestroError(QStringLiteral("Failed to get item details"));
    const QString title = EpisodeTitleResolver::embyItemToTitle(details, tables());
    const Json metadata = detailsPlayerMetadata(details);

    PlayQueueManager& queue = ref.read(playQueueProvider);
    if (details.kind == MediaKind::episode && nonEmpty(details.seasonId)) {
        QCoro::Task<std::vector<SourceItem>> listing = server->getEpisodesLegacy(*details.seasonId);
        const std::vector<SourceItem> episodes = co_await std::move(listing);
        if (!context)
            co_return;
        // An empty season leaves the queue as it was.
        if (!episodes.empty()) {
            const QString suffix = QLatin1Char('/') + itemId;
            const auto at = std::find_if(episodes.begin(), episodes.end(),
                                         [&](const SourceItem& e) { return e.path.endsWith(suffix); });
            // Without a match the queue starts at its first episode; the player's item does not
            // depend on it, being built from the fetched details.
            const int start = at == episodes.end() ? 0 : int(at - episodes.begin());
            std::vector<PlayerMediaItem> items;
            items.reserve(episodes.size());
            for (const SourceItem& e : episodes) {
                PlayerMediaItem::Extras extras;
                extras.thumbnailUrl = e.thumbnailUrl;
                extras.metadata = entryPlayerMetadata(e.metadata);
                items.emplace_back(e.path, buildEpisodeTitle(e, tables()), sourceId, e.path,
                                   std::move(extras));
            }
            queue.setQueue(std::move(items), start, {std::nullopt, sourceId});
        }
    }

    // The player plays the handle the source's playback route gives for the entry itself.
    QCoro::Task<PlaybackHandle> streaming = server->getPlaybackHandle(details);
    PlaybackHandle handle = co_await std::move(streaming);
    if (!context)
        co_return;
    PlayerMediaItem::Extras extras;
    extras.thumbnailUrl = item.thumbnail;
    extras.metadata = metadata;
    const QString url = handle.url;
    // The exact opposite of the condition that led to the season listing, so a single item never
    // replaces a season's queue. The extras are copied, not moved, because the player's item needs
    // them too, and the handle joins them only afterwards, which keeps it out of the queue's copy.
    if (details.kind != MediaKind::episode || !nonEmpty(details.seasonId))
        queue.setSingleItem(PlayerMediaItem(url, title, sourceId, path, extras));
    extras.playbackHandle = std::move(handle);
    openPlayer(ref, PlayerMediaItem(url, title, sourceId, path, std::move(extras)));
}

} // namespace kestro
