/*
 * Feeds the home page of one media server source: a hero of recently added titles, a
 * continue-watching row and one row for each library with something to show. load() asks the
 * source's adapter for all of it, publishes the results in one step and then starts a second pass
 * that turns the raw continue items into series-aware rows. Views read the lists as variant maps
 * and call back with indexes into those same lists. Playback and row actions run as coroutines
 * that may outlive the page, so they hold a QPointer and check it after a wait before touching the
 * model. Two counters, one for loads and one for continue rows, make results from an outdated run
 * drop out.
 */
#include "presentation/pages/media_server/source_browser_page_model.h"

#include <QPointer>
#include <algorithm>
#include <map>

#include "core/localization/texts.h"
#include "domain/capabilities/streamable.h"
#include "domain/history/history_providers.h"
#include "domain/history/history_service.h"
#include "domain/media/media_item_x.h"
#include "domain/playback/mark_previous_watched.h"
#include "domain/playback/series_entry_resolver.h"
#include "domain/player/play_queue_manager.h"
#include "domain/player/player_providers.h"
#include "domain/sources/media_server/media_server_adapter_base.h"
#include "domain/sources/source_manager.h"
#include "domain/sources/source_providers.h"
#include "domain/tv_focus/tv_focus_manager.h"
#include "domain/tv_focus/tv_focus_providers.h"
#include "presentation/pages/media_server/detail/source_detail_rules.h"
#include "presentation/pages/media_server/library_category_page_model.h"
#include "presentation/playback/player_exit_reports.h"
#include "presentation/providers/app_providers.h"
#include "presentation/providers/home_providers.h"
#include "presentation/widgets/credentials/credential_texts.h"
#include "presentation/widgets/media/card_data.h"
#include "presentation/widgets/media/episode_load_failure.h"
#include "presentation/widgets/media/series_entry_labels.h"
#include "presentation/widgets/watch_next/watch_next_actions.h"
#include "router/app_route.h"
#include "router/app_router.h"
#include "router/route_table.h"
#include "router/snack_bar_queue.h"
#include "toolkit/async/failure_report.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/async/spawn.h"
#include "toolkit/kestro_error.h"
#include "toolkit/state/engine_registry.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

namespace {

const QString kSourceBrowserTag = QStringLiteral("[SourceBrowserPage]");

// Turns the key effect into the string heroKey() hands to the view. The none case leaves the
// switch and yields an empty string, so the view can test for emptiness.
QString heroEffectName(HeroKeyEffect effect) {
    switch (effect) {
    case HeroKeyEffect::previous:
        return QStringLiteral("previous");
    case HeroKeyEffect::next:
        return QStringLiteral("next");
    case HeroKeyEffect::moveUp:
        return QStringLiteral("moveUp");
    case HeroKeyEffect::play:
        return QStringLiteral("play");
    case HeroKeyEffect::none:
        break;
    }
    return {};
}

// Prefers the poster and falls back to the thumbnail. The result is empty when the item has
// neither.
std::optional<QString> posterFirst(const MediaItem& item) {
    return item.images.posterUrl ? item.images.posterUrl : item.images.thumbUrl;
}

// The reverse preference, used when an episode is played directly rather than through its series.
std::optional<QString> thumbFirst(const MediaItem& item) {
    return item.images.thumbUrl ? item.images.thumbUrl : item.images.posterUrl;
}

// The player's item for an episode of the source home: its path key, the title with the
// fallback series name, and its own metadata.
PlayerMediaItem homeEpisodeItem(const QString& sourceId, const MediaItem& episode,
                                const std::optional<QString>& fallbackSeries, QString url,
                                std::optional<QString> thumbnail,
                                std::optional<PlaybackHandle> handle, bool isWatched) {
    PlayerMediaItem::Extras extras;
    extras.thumbnailUrl = std::move(thumbnail);
    extras.metadata = toPlayerMetadata(episode);
    extras.playbackHandle = std::move(handle);
    extras.isWatched = isWatched;
    return PlayerMediaItem(std::move(url), buildEpisodeTitle(episode, fallbackSeries), sourceId,
                           pathKeyOf(episode), std::move(extras));
}

} // namespace

SourceBrowserPageModel::SourceBrowserPageModel(QObject* parent) : QObject(parent) {}

SourceBrowserPageModel::~SourceBrowserPageModel() = default;

// An explicitly set container wins; otherwise the one registered for this object is looked up on
// each call.
ProviderContainer& SourceBrowserPageModel::container() const {
    return container_ ? *container_ : registryOf(this);
}

// Built on first use with the source id of that moment, so sourceId_ has to be set before the
// first load or tap reaches this. Later calls return the same object.
MediaServerItemActions& SourceBrowserPageModel::actions() {
    if (!actions_)
        actions_ = std::make_unique<MediaServerItemActions>(container(), sourceId_);
    return *actions_;
}

// Empty until load() has read the source record.
QString SourceBrowserPageModel::title() const {
    return sourceName_.value_or(QString());
}

// An empty string means the last load did not fail on credentials.
QString SourceBrowserPageModel::credentialStatus() const {
    return credentialFailure_ ? credentialStatusName(credentialFailure_->status()) : QString();
}

// Entries keep the order of recentlyAdded_, because heroInfo(), heroPlay() and publishHero() take
// the position in this list as their index. Missing overview or image values become empty strings,
// so the view gets no null.
QVariantList SourceBrowserPageModel::hero() const {
    QVariantList list;
    for (const MediaItem& item : recentlyAdded_)
        list << QVariantMap{{QStringLiteral("id"), item.id},
                            {QStringLiteral("title"), item.title},
                            {QStringLiteral("typeLabel"), heroTypeLabel(item.kind)},
                            {QStringLiteral("meta"), heroMetaParts(item)},
                            {QStringLiteral("overview"), item.overview.value_or(QString())},
                            {QStringLiteral("imageUrl"), heroImageOf(item).value_or(QString())}};
    return list;
}

// Gives the resolved rows once there are any, and until then wraps each raw continue item in a row
// without an entry, numbered by its position. An engaged but empty continueRows_ counts as
// resolved and stays empty; it does not fall back to the raw items.
std::vector<ContinueRow> SourceBrowserPageModel::continueRowsForDisplay() const {
    if (continueRows_)
        return *continueRows_;
    std::vector<ContinueRow> rows;
    for (std::size_t i = 0; i < continueItems_.size(); ++i)
        rows.push_back({continueItems_[i], std::nullopt, int(i)});
    return rows;
}

QVariantList SourceBrowserPageModel::continueCards() const {
    QVariantList list;
    const std::vector<ContinueRow> rows = continueRowsForDisplay();
    // The limit cuts only the tail, so a card's position here is also its index for
    // continueRowAt().
    for (std::size_t i = 0; i < rows.size() && i < std::size_t(continueLimit); ++i) {
        const ContinueRow& row = rows[i];
        QVariantMap card =
            CardData::fromMediaItem(row.displayItem(), continueRowShowsProgress(row)).toVariantMap();
        std::optional<QString> badge;
        // Only a resolved row has a series entry to take a badge from; the others show an empty
        // badge.
        if (row.entry)
            badge = SeriesEntryLabels::badge(*row.entry);
        card.insert(QStringLiteral("badge"), badge.value_or(QString()));
        list << card;
    }
    return list;
}

// The position of a section and of a card inside it are the two indexes tapSectionItem() expects.
QVariantList SourceBrowserPageModel::sections() const {
    QVariantList list;
    for (const LibrarySection& section : librarySections_) {
        QVariantList cards;
        for (const MediaItem& item : section.items)
            cards << CardData::fromMediaItem(item).toVariantMap();
        list << QVariantMap{{QStringLiteral("libraryId"), section.libraryId},
                            {QStringLiteral("title"), section.title},
                            {QStringLiteral("hasMore"), section.hasMore},
                            {QStringLiteral("cards"), cards}};
    }
    return list;
}

void SourceBrowserPageModel::start() {
    loadData();
}

// Connects once, however many loads run: the stored connection tests as true after the first call.
void SourceBrowserPageModel::followPlayback() {
    if (followsPlayback_)
        return;
    // The player may be opened from a page above this one (a title's page): whoever opened it,
    // its close changes the continue row, so the page reloads once its reports landed. Queued:
    // a router that closes its routes as the view goes leaves no reload behind.
    followsPlayback_ = connect(
        &container().read(routerProvider).playbackRouteObserver(),
        &PlaybackRouteObserver::activeChanged, this,
        [this](bool active) {
            // Only the closing of the player matters; its opening changes nothing here.
            if (!active)
                spawn(reloadAfterPlayback(), kSourceBrowserTag + QStringLiteral(" reload"));
        },
        Qt::QueuedConnection);
}

// Waits until the player's exit reports have settled before reloading. Reading earlier could fetch
// the continue row as it was before the playback just ended.
QCoro::Task<> SourceBrowserPageModel::reloadAfterPlayback() {
    const QPointer<SourceBrowserPageModel> self(this);
    QCoro::Task<> settling = container().read(playerExitReportsProvider).settled();
    co_await std::move(settling);
    // The page may have gone during the wait. Passing true forces fresh series entries, since
    // playback may have moved the position within a series.
    if (self)
        self->loadData(true);
}

void SourceBrowserPageModel::loadData(bool refreshEntries) {
    spawn(load(refreshEntries), kSourceBrowserTag + QStringLiteral(" load"));
}

// Each call outdates the one before it. If load 1 is still waiting when load 2 raises the counter
// to 2, load 1 finds 1 != 2 at its next check and returns without writing anything, so a slow
// answer cannot overwrite a newer one.
QCoro::Task<> SourceBrowserPageModel::load(bool refreshEntries) {
    followPlayback();
    const quint64 generation = ++loadGeneration_;
    isLoading_ = true;
    errorText_.reset();
    credentialFailure_.reset();
    isUnsupported_ = false;
    // The focus flag and held-back rows belong to the content being replaced. Left set, the flag
    // would make commitContinueRows() hold back the first resolved rows of this load.
    continueRowFocused_ = false;
    pendingContinueRows_.reset();
    emit changed();

    const QPointer<SourceBrowserPageModel> self(this);
    // The pointer is tested before the counter, because the counter lives in the page and cannot
    // be read once the page is gone. This check follows the waits below, ahead of any write to
    // members.
    const auto current = [self, generation] {
        return self && generation == self->loadGeneration_;
    };
    // Copied into the coroutine so the id stays readable after a wait, even in the failure path.
    const QString sourceId = sourceId_;
    try {
        const std::shared_ptr<SourceManager> manager = container().shared(sourceManagerProvider);
        QCoro::Task<std::optional<MediaSource>> reading = manager->getSource(sourceId);
        const std::optional<MediaSource> source = co_await std::move(reading);
        if (!current())
            co_return;
        // A source without a name is titled by its type. When no source record is found, the
        // previous title stays.
        if (source)
            sourceName_ = !source->name.isEmpty() ? source->name : sourceTypeLabel(source->type);
        QCoro::Task<std::shared_ptr<SourceAdapter>> asking = manager->getAdapter(sourceId);
        std::shared_ptr<SourceAdapter> adapter = co_await std::move(asking);
        if (!current())
            co_return;
        adapter_ = adapter;
        // Both casts give null when the adapter lacks the ability. A source may thus be browsable
        // without being playable, and the item actions are told so through the null playback
        // adapter.
        mediaServer_ = std::dynamic_pointer_cast<MediaServerAdapterBase>(adapter);
        actions().setPlaybackAdapter(std::dynamic_pointer_cast<Streamable>(adapter));
        const std::shared_ptr<MediaServerAdapterBase> server = mediaServer_;
        // An adapter that is not a media server, or no adapter at all, ends the load as
        // unsupported. This is a separate state from an error, so errorText_ stays empty.
        if (!server) {
            isUnsupported_ = true;
            isLoading_ = false;
            emit changed();
            co_return;
        }
        QCoro::Task<std::vector<MediaItem>> listing = server->getLibraries();
        const HomeLibraries libraries = homeLibrariesOf(co_await std::move(listing));
        if (!current())
            co_return;

        // Two waves: recently added and continue watching together, then every row at once.
        const auto recent =
            SharedFuture<std::vector<MediaItem>>::fromTask(server->getRecentlyAdded(heroLimit));
        // Both requests exist before either is awaited, so the second does not have to wait for
        // the first to finish.
        const auto continuing =
            SharedFuture<std::vector<MediaItem>>::fromTask(server->getContinueWatching(continueLimit));
        std::vector<MediaItem> recentlyAdded = co_await recent;
        std::vector<MediaItem> continueItems = co_await continuing;
        if (!current())
            co_return;
        // Request i belongs to libraries.kept[i]. Awaiting in index order keeps the sections in
        // library order, whichever server answer arrives first.
        std::vector<SharedFuture<std::vector<MediaItem>>> rows;
        rows.reserve(libraries.kept.size());
        for (const MediaItem& library : libraries.kept)
            rows.push_back(SharedFuture<std::vector<MediaItem>>::fromTask(
                server->getRecentlyAdded(sectionLimit, library.id)));
        std::vector<LibrarySection> sections;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::vector<MediaItem> items = co_await rows[i];
            const MediaItem& library = libraries.kept[i];
            // Filtering can leave nothing, and such a library gets no section. Section indexes
            // therefore do not match library indexes.
            std::vector<MediaItem> kept = filterByLibraryKind(items, library.collectionType);
            if (kept.empty())
                continue;
            // The "more" flag looks at the number fetched, not the number kept. With a limit of
            // 20, for example, 20 items fetched and 12 kept still means more may exist, while 15
            // fetched means the library was exhausted.
            sections.push_back({library.id, library.title, std::move(kept),
                                int(items.size()) >= sectionLimit});
        }
        if (!current())
            co_return;
        // Nothing visible has been replaced up to here, so a failure or a newer load during the
        // waits leaves the old lists whole. From this point there is no wait until the signals, so
        // the view does not see a mix of old and new lists.
        recentlyAdded_ = std::move(recentlyAdded);
        continueItems_ = std::move(continueItems);
        // Dropping the resolved rows makes continueRowsForDisplay() fall back to the new raw items
        // until the resolve pass below finishes.
        continueRows_.reset();
        pendingContinueRows_.reset();
        continueStatus_.reset();
        librarySections_ = std::move(sections);
        collectionsLibrary_ = libraries.collections;
        isLoading_ = false;
        // The rows first: the page builds its content once, when it leaves the loading view.
        emit contentChanged();
        emit continueChanged();
        emit changed();
        // Runs as its own task after the page has left the loading state, so slow series lookups
        // delay only the badges and the resolved episodes, not the page.
        spawn(resolveContinueRows(refreshEntries), kSourceBrowserTag + QStringLiteral(" resolve"));
    } catch (...) {
        // A failure of an outdated load is dropped like its results would be; otherwise it would
        // put an error over the newer load's content.
        const std::exception_ptr failure = std::current_exception();
        if (!current())
            co_return;
        // Exactly one of the two is set: a credential failure has its own status for the view, and
        // everything else becomes plain text.
        credentialFailure_ = credentialFailureOf(failure, sourceId);
        if (credentialFailure_)
            errorText_.reset();
        else
            errorText_ = failureText(failure);
        isLoading_ = false;
        emit changed();
    }
}

// ---- the hero and the rows ----

void SourceBrowserPageModel::heroInfo(int index) {
    // Indexes come from the view and may refer to a list that has since been replaced, so one out
    // of range is ignored.
    if (index >= 0 && index < int(recentlyAdded_.size()))
        handleItemTap(recentlyAdded_[std::size_t(index)]);
}

// Unlike heroInfo(), this starts playback directly, whatever the item's tap action would be.
void SourceBrowserPageModel::heroPlay(int index) {
    if (index >= 0 && index < int(recentlyAdded_.size()))
        spawn(playItem(recentlyAdded_[std::size_t(index)], true),
              kSourceBrowserTag + QStringLiteral(" play"));
}

void SourceBrowserPageModel::publishHero(int index) {
    if (index < 0 || index >= int(recentlyAdded_.size()))
        return;
    // The address is taken now and carried by value, so a reload before the queued call runs
    // cannot shift the index to another item. It is empty when the item has no hero image, and
    // that empty value is published too.
    const std::optional<QString> url = heroImageOf(recentlyAdded_[std::size_t(index)]);
    const QPointer<SourceBrowserPageModel> self(this);
    // After the current frame's work, and only while the page stands.
    QMetaObject::invokeMethod(
        this,
        [self, url] {
            if (self)
                self->container().read(heroBackdropUrlProvider).set(url);
        },
        Qt::QueuedConnection);
}

// Changes nothing itself: it reports whether the key is handled and which effect the view should
// carry out.
QVariantMap SourceBrowserPageModel::heroKey(int key, bool hasPrimaryFocus, int currentIndex) const {
    ProviderContainer& ref = container();
    // Existence is asked first, so the focus manager is read only if it is already there. Without
    // one, the key counts as outside the cooldown.
    const bool cooling = ref.exists(tvFocusManagerProvider) &&
                         ref.read(tvFocusManagerProvider).isInNavigationCooldown();
    const HeroKeyResult result =
        heroKeyResult(key, hasPrimaryFocus, currentIndex, int(recentlyAdded_.size()), cooling);
    return {{QStringLiteral("handled"), result.handled},
            {QStringLiteral("effect"), heroEffectName(result.effect)}};
}

// Both indexes are checked, first the section and then the item within it.
void SourceBrowserPageModel::tapSectionItem(int section, int index) {
    if (section < 0 || section >= int(librarySections_.size()))
        return;
    const std::vector<MediaItem>& items = librarySections_[std::size_t(section)].items;
    if (index >= 0 && index < int(items.size()))
        handleItemTap(items[std::size_t(index)]);
}

void SourceBrowserPageModel::openLibrary(int section) {
    if (section < 0 || section >= int(librarySections_.size()))
        return;
    // The location carries the library id, and the title travels beside it as extra data for the
    // opened page.
    const LibrarySection& row = librarySections_[std::size_t(section)];
    container().read(routerProvider).push(sourcePageLocation(sourceId_, QStringLiteral("library"), row.libraryId),
                                          QVariantMap{{QStringLiteral("title"), row.title}});
}

// Does nothing when the last load found no collections library.
void SourceBrowserPageModel::openCollections() {
    if (!collectionsLibrary_)
        return;
    container().read(routerProvider)
        .push(sourcePageLocation(sourceId_, QStringLiteral("library"), collectionsLibrary_->id),
              QVariantMap{{QStringLiteral("title"), collectionsLibrary_->title}});
}

void SourceBrowserPageModel::openFavorites() {
    container().read(routerProvider).goToServerFavorites(sourceId_);
}

void SourceBrowserPageModel::openSearch() {
    container().read(routerProvider).push(sourcePageLocation(sourceId_, QStringLiteral("search")));
}

// Shared by the hero, the library rows and continue items outside a series. playItem() takes its
// item by value, so playback can keep waiting after a reload has replaced the list this reference
// points into.
void SourceBrowserPageModel::handleItemTap(const MediaItem& item) {
    switch (itemTapActionOf(item)) {
    case ItemTapAction::openCollection:
        actions().openCollection(item);
        return;
    case ItemTapAction::openDetail:
        actions().openDetail(item);
        return;
    case ItemTapAction::play:
        spawn(playItem(item, true), kSourceBrowserTag + QStringLiteral(" play"));
        return;
    case ItemTapAction::nothing:
        return;
    }
}

void SourceBrowserPageModel::showNotice(const QString& text) {
    container().read(routerProvider).snackBars().show({.text = text});
}

// ---- playback ----

QCoro::Task<QString> SourceBrowserPageModel::describeUnresolvedSeries(QString seriesId) {
    // Chooses the notice for a series that gave no episode to play. A listing that succeeds but is
    // empty says there are no episodes; a listing with episodes, a failed one or a missing server
    // says the position is unknown.
    const std::shared_ptr<MediaServerAdapterBase> server = mediaServer_;
    if (!server)
        co_return trId("watchNext.positionUnknown");
    try {
        QCoro::Task<std::vector<MediaItem>> listing = server->getSeriesEpisodes(seriesId);
        const std::vector<MediaItem> episodes = co_await std::move(listing);
        if (episodes.empty())
            co_return trId("mediaServer.noEpisodesFound");
    } catch (...) {
        bestEffort(FailureLevel::debug, kSourceBrowserTag,
                   QStringLiteral("Listing the series episodes"));
    }
    co_return trId("watchNext.positionUnknown");
}

// Queues the whole season of the target and starts at the target. It leaves the current queue
// alone when there is no server, no season id or no episode in the season.
QCoro::Task<> SourceBrowserPageModel::setSeasonQueue(const MediaItem& target, bool skipWatched,
                                                     std::optional<QString> fallbackSeries) {
    const std::shared_ptr<MediaServerAdapterBase> server = mediaServer_;
    if (!server || !target.seasonId)
        co_return;
    const QPointer<SourceBrowserPageModel> self(this);
    ProviderContainer& ref = container();
    const QString sourceId = sourceId_;
    // Episodes are matched by path key, which is also the key each queue item carries.
    const QString targetKey = pathKeyOf(target);
    QCoro::Task<std::vector<MediaItem>> listing = server->getEpisodes(*target.seasonId);
    const std::vector<MediaItem> episodes = co_await std::move(listing);
    if (!self || episodes.empty())
        co_return;
    std::vector<PlayerMediaItem> queue;
    queue.reserve(episodes.size());
    // Queue items hold the path key in place of a stream address and have no playback handle. Only
    // the item playItem() opens gets a handle, so no handle is requested for the rest of the
    // season here.
    for (const MediaItem& episode : episodes)
        queue.push_back(homeEpisodeItem(sourceId, episode, fallbackSeries, pathKeyOf(episode),
                                        posterFirst(episode), std::nullopt,
                                        skipWatched && episode.isPlayed));
    // With keys A, B, C and target B the start is 1. A target missing from the season starts the
    // queue at 0.
    const auto first = std::find_if(episodes.begin(), episodes.end(),
                                    [&](const MediaItem& e) { return pathKeyOf(e) == targetKey; });
    const int start = first == episodes.end() ? 0 : int(first - episodes.begin());
    ref.read(playQueueProvider).setQueue(std::move(queue), start, {std::nullopt, sourceId});
}

// Plays a series, an episode or a single title. The queue is set before the router opens the
// player, so the player finds it in place. An adapter that cannot stream ends the call silently.
QCoro::Task<> SourceBrowserPageModel::playItem(MediaItem item, bool skipWatchedAhead) {
    const std::shared_ptr<SourceAdapter> adapter = adapter_;
    const auto playback = std::dynamic_pointer_cast<Streamable>(adapter);
    if (!playback)
        co_return;
    const std::shared_ptr<MediaServerAdapterBase> server = mediaServer_;
    const QPointer<SourceBrowserPageModel> self(this);
    ProviderContainer& ref = container();
    const QString sourceId = sourceId_;
    // Any exception below, including the refusal to open the player, ends up here and becomes one
    // notice after the try block.
    std::exception_ptr failure;
    try {
        std::optional<PlayerMediaItem> played;
        if (item.kind == MediaKind::series) {
            if (!server) {
                showNotice(trId("watchNext.positionUnknown"));
                co_return;
            }
            // Passing false accepts an entry the adapter already has instead of forcing a fresh
            // one.
            QCoro::Task<SeriesEntry> resolving = server->getSeriesEntry(item.id, false);
            const SeriesEntry entry = co_await std::move(resolving);
            if (!self)
                co_return;
            // Without an episode nothing can be played, so the user gets the reason instead of a
            // player.
            if (!entry.episode) {
                QCoro::Task<QString> describing = describeUnresolvedSeries(item.id);
                const QString text = co_await std::move(describing);
                if (self)
                    showNotice(text);
                co_return;
            }
            const MediaItem target = *entry.episode;
            const std::optional<QString> fallback = item.title;
            // Watched episodes are flagged in the queue only when the target itself is unwatched.
            // Starting at an unwatched episode 4 flags the played ones around it, while replaying
            // a watched episode 2 flags none, so a rewatch can run on through the season.
            QCoro::Task<> queueing = setSeasonQueue(target, skipWatchedAhead && !target.isPlayed, fallback);
            co_await std::move(queueing);
            QCoro::Task<PlaybackHandle> asking = playback->getPlaybackHandle(target);
            const PlaybackHandle handle = co_await std::move(asking);
            if (!self)
                co_return;
            // Built with the same path key as the target's queue entry, but with the real stream
            // address and handle. The series title stands in where the episode has no series name
            // of its own.
            played = homeEpisodeItem(sourceId, target, fallback, handle.url, posterFirst(target),
                                     handle, false);
        } else if (item.kind == MediaKind::episode) {
            // A season queue needs both the server and the season id.
            if (server && item.seasonId) {
                QCoro::Task<> queueing =
                    setSeasonQueue(item, skipWatchedAhead && !item.isPlayed, item.seriesName);
                co_await std::move(queueing);
            }
            QCoro::Task<PlaybackHandle> asking = playback->getPlaybackHandle(item);
            const PlaybackHandle handle = co_await std::move(asking);
            if (!self)
                co_return;
            played = homeEpisodeItem(sourceId, item, item.seriesName, handle.url, thumbFirst(item),
                                     handle, false);
        } else {
            // Anything that is neither a series nor an episode plays alone, so the queue is
            // replaced by this one item.
            QCoro::Task<PlaybackHandle> asking = playback->getPlaybackHandle(item);
            const PlaybackHandle handle = co_await std::move(asking);
            if (!self)
                co_return;
            PlayerMediaItem::Extras extras;
            extras.subtitle = item.seriesName;
            extras.thumbnailUrl = posterFirst(item);
            extras.playbackHandle = handle;
            extras.metadata = toPlayerMetadata(item);
            played = PlayerMediaItem(handle.url, item.title, sourceId, pathKeyOf(item), std::move(extras));
            ref.read(playQueueProvider).setSingleItem(*played);
        }
        // The page reloads when the player's route closes (start).
        if (!ref.read(routerProvider).goToPlayer(QVariant::fromValue(*played)))
            throw KestroError(QStringLiteral("The player could not be opened"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self)
        showNotice(trId("mediaServer.playbackFailed", {failureText(failure)}));
}

// ---- the continue-watching row ----

QCoro::Task<> SourceBrowserPageModel::resolveContinueRows(bool forceRefresh, bool immediate,
                                                          std::optional<QString> prioritySeriesId) {
    // Raised before the early returns, so even a call that finds nothing to resolve outdates one
    // still running.
    const int generation = ++continueGeneration_;
    const std::shared_ptr<MediaServerAdapterBase> server = mediaServer_;
    if (!server || continueItems_.empty())
        co_return;
    // The rows are built from this copy, so items and entries match each other even if
    // continueItems_ changes during the waits.
    const std::vector<MediaItem> items = continueItems_;
    // No keys means no item belongs to a series; the raw items then stay as the row.
    const std::vector<QString> keys = continueSeriesKeys(items, prioritySeriesId);
    if (keys.empty())
        co_return;
    const QPointer<SourceBrowserPageModel> self(this);
    std::vector<SharedFuture<SeriesEntry>> asked;
    asked.reserve(keys.size());
    // All lookups are created before the first is awaited, so they need not run one after another.
    // Answer i is then stored under key i.
    for (const QString& key : keys)
        asked.push_back(SharedFuture<SeriesEntry>::fromTask(server->getSeriesEntry(key, forceRefresh)));
    std::map<QString, SeriesEntry> entries;
    for (std::size_t i = 0; i < keys.size(); ++i)
        entries[keys[i]] = co_await asked[i];
    // A later resolve, or a row dropped in the meantime, has raised the counter, and these rows
    // would bring back outdated content.
    if (!self || generation != continueGeneration_)
        co_return;
    commitContinueRows(buildContinueRows(items, entries), immediate);
}

// While the row has focus, new rows are held back so cards do not change under the user. Rows that
// follow the user's own action come with immediate set and replace the row at once.
void SourceBrowserPageModel::commitContinueRows(std::vector<ContinueRow> rows, bool immediate) {
    if (continueRowFocused_ && !immediate) {
        pendingContinueRows_ = std::move(rows);
        return;
    }
    // Focus is handed on before the rows are replaced, while the focused card still stands.
    if (rows.empty())
        handOffContinueRowFocus();
    continueRows_ = std::move(rows);
    // Rows held back earlier are now older than those shown and would overwrite them at the next
    // loss of focus.
    pendingContinueRows_.reset();
    emit continueChanged();
}

// Losing focus is the moment held-back rows are shown. Gaining it only sets the flag.
void SourceBrowserPageModel::setContinueRowFocused(bool hasFocus) {
    continueRowFocused_ = hasFocus;
    if (hasFocus || !pendingContinueRows_)
        return;
    continueRows_ = std::move(*pendingContinueRows_);
    // Moving the value out leaves the optional engaged, so without the reset the next loss of
    // focus would install the emptied rows.
    pendingContinueRows_.reset();
    emit continueChanged();
}

// Acts only when the row has focus. The flag is cleared before the signal, so a second call does
// not hand off again; the signal's argument tells whether the hero has anything to show.
void SourceBrowserPageModel::handOffContinueRowFocus() {
    if (!continueRowFocused_)
        return;
    continueRowFocused_ = false;
    emit continueFocusHandOff(!recentlyAdded_.empty());
}

// An empty value clears the status. Repeating the current text sends no signal.
void SourceBrowserPageModel::setContinueStatus(std::optional<QString> text) {
    if (text == continueStatus_)
        return;
    continueStatus_ = std::move(text);
    emit continueChanged();
}

// Removes an item without asking the server again. Raising the counter stops a resolve already
// under way, whose copied items still include this one, from putting it back.
void SourceBrowserPageModel::dropContinueRow(const ContinueRow& row) {
    ++continueGeneration_;
    // Copied because the row is a reference and its text must survive the erasing below.
    const QString id = row.item.id;
    // Starts from what is displayed, so it works both before and after the rows are resolved.
    std::vector<ContinueRow> remaining = continueRowsForDisplay();
    std::erase_if(remaining, [&](const ContinueRow& r) { return r.item.id == id; });
    if (remaining.empty())
        handOffContinueRowFocus();
    // The raw list loses the item as well; the next resolve builds from that list and would
    // otherwise show it again.
    std::erase_if(continueItems_, [&](const MediaItem& item) { return item.id == id; });
    continueRows_ = std::move(remaining);
    pendingContinueRows_.reset();
    emit continueChanged();
}

// Forces a fresh entry for one series, then resolves the whole row without forcing, so the other
// series are not refetched on purpose. The final rows replace the row at once even under focus,
// because this follows a user's action.
QCoro::Task<> SourceBrowserPageModel::refreshContinueRow(QString seriesId) {
    const std::shared_ptr<MediaServerAdapterBase> server = mediaServer_;
    if (!server)
        co_return;
    const QPointer<SourceBrowserPageModel> self(this);
    QCoro::Task<SeriesEntry> refreshing = server->getSeriesEntry(seriesId, true);
    co_await std::move(refreshing);
    if (!self)
        co_return;
    QCoro::Task<> resolving = resolveContinueRows(false, true, seriesId);
    co_await std::move(resolving);
}

// Returns a copy, so the caller's row stays valid through later waits while the lists change. An
// index out of range gives an empty result.
std::optional<ContinueRow> SourceBrowserPageModel::continueRowAt(int index) const {
    const std::vector<ContinueRow> rows = continueRowsForDisplay();
    if (index < 0 || index >= int(rows.size()))
        return std::nullopt;
    return rows[std::size_t(index)];
}

void SourceBrowserPageModel::playContinue(int index) {
    if (const std::optional<ContinueRow> row = continueRowAt(index))
        spawn(playItem(row->displayItem(), true), kSourceBrowserTag + QStringLiteral(" play"));
}

void SourceBrowserPageModel::showContinueActions(int index) {
    if (const std::optional<ContinueRow> row = continueRowAt(index))
        spawn(runContinueActions(*row), kSourceBrowserTag + QStringLiteral(" actions"));
}

// Offers the actions, waits for the choice and carries it out. An item outside a series gets play
// and mark watched; one in a series gets play, play from start, mark watched, mark previous
// watched and go to series, in that order.
QCoro::Task<> SourceBrowserPageModel::runContinueActions(ContinueRow row) {
    const bool inSeries = seriesKeyOf(row.item).has_value();
    std::vector<WatchNextAction> offered{WatchNextAction::play};
    if (inSeries)
        offered.push_back(WatchNextAction::playFromStart);
    offered.push_back(WatchNextAction::markWatched);
    if (inSeries) {
        offered.push_back(WatchNextAction::markPreviousWatched);
        offered.push_back(WatchNextAction::goToSeries);
    }
    // What the user sees and plays is the resolved item, while series membership is read from the
    // raw one.
    const MediaItem shown = row.displayItem();
    const QPointer<SourceBrowserPageModel> self(this);
    QCoro::Task<std::optional<WatchNextAction>> asking =
        showWatchNextActionsSheet(container().read(routerProvider), offered,
                                  SeriesEntryLabels::primaryAction(row.entry),
                                  shown.seriesName.value_or(shown.title));
    const std::optional<WatchNextAction> chosen = co_await std::move(asking);
    // Closing the sheet without a choice ends here.
    if (!chosen || !self)
        co_return;
    switch (*chosen) {
    case WatchNextAction::play:
        spawn(playItem(shown, true), kSourceBrowserTag + QStringLiteral(" play"));
        break;
    case WatchNextAction::playFromStart: {
        QCoro::Task<> playing = playContinueFromStart(row);
        co_await std::move(playing);
        break;
    }
    case WatchNextAction::markWatched: {
        QCoro::Task<> marking = markContinueWatched(row);
        co_await std::move(marking);
        break;
    }
    case WatchNextAction::markPreviousWatched: {
        QCoro::Task<> marking = markContinuePreviousWatched(row);
        co_await std::move(marking);
        break;
    }
    case WatchNextAction::goToSeries:
        openContinueSeries(row);
        break;
    default:
        break;
    }
}

// Marks the displayed item on the server, then updates the row. A missing server and a refusal
// both leave accepted false and give the same notice, with the row unchanged.
QCoro::Task<> SourceBrowserPageModel::markContinueWatched(ContinueRow row) {
    const std::shared_ptr<MediaServerAdapterBase> server = mediaServer_;
    const QPointer<SourceBrowserPageModel> self(this);
    bool accepted = false;
    if (server) {
        QCoro::Task<bool> marking = server->setPlayed(row.displayItem().id, true);
        accepted = co_await std::move(marking);
        if (!self)
            co_return;
    }
    if (!accepted) {
        showNotice(trId("errors.somethingWentWrong"));
        co_return;
    }
    // An item outside a series has nothing to follow it, so its row goes. A series is resolved
    // again instead, because its position may have moved to another episode.
    const std::optional<QString> key = seriesKeyOf(row.item);
    if (!key) {
        dropContinueRow(row);
        co_return;
    }
    QCoro::Task<> refreshing = refreshContinueRow(*key);
    co_await std::move(refreshing);
}

QCoro::Task<> SourceBrowserPageModel::markContinuePreviousWatched(ContinueRow row) {
    const std::shared_ptr<MediaServerAdapterBase> server = mediaServer_;
    const std::optional<QString> key = seriesKeyOf(row.item);
    if (!server || !key) {
        showNotice(trId("watchNext.positionUnknown"));
        co_return;
    }
    const QPointer<SourceBrowserPageModel> self(this);
    // The entry already on the row is used when there is one, so the count matches the position
    // shown. Only an unresolved row asks the server.
    std::optional<SeriesEntry> entry = row.entry;
    if (!entry) {
        QCoro::Task<SeriesEntry> resolving = server->getSeriesEntry(*key, false);
        entry = co_await std::move(resolving);
        if (!self)
            co_return;
    }
    // The current episode marks where to stop and the list supplies what lies before it; without
    // either there is nothing to compute.
    if (!entry->episode || entry->episodes.empty()) {
        showNotice(trId("watchNext.positionUnknown"));
        co_return;
    }
    const std::vector<MediaItem> earlier = episodesBefore(entry->episodes, *entry->episode);
    if (earlier.empty()) {
        showNotice(trId("watchNext.markPrevious.nothingToMark"));
        co_return;
    }
    const int count = int(earlier.size());
    QCoro::Task<bool> confirming = showMarkPreviousWatchedDialog(
        container().read(routerProvider), SeriesEntryLabels::episodeMarker(entry->episode), count);
    // Nothing is marked until the user has confirmed the number shown in the dialog.
    const bool confirmed = co_await std::move(confirming);
    if (!confirmed || !self)
        co_return;
    // Shows "0 / 3" for three earlier episodes until the first progress report replaces it.
    setContinueStatus(QStringLiteral("0 / ") + QString::number(count));
    // The task gets the adapter by reference, and the shared pointer held in this coroutine keeps
    // it alive meanwhile. The callback checks the page itself, since it can be called after the
    // page has gone.
    QCoro::Task<MarkPreviousResult> marking =
        markEpisodesWatched(earlier, *server, [self](int marked, int total) {
            if (self)
                self->setContinueStatus(QString::number(marked) + QStringLiteral(" / ") +
                                        QString::number(total));
        });
    const MarkPreviousResult result = co_await std::move(marking);
    if (!self)
        co_return;
    setContinueStatus(std::nullopt);
    // Runs for a partial result too, because even some marked episodes can change the series
    // entry.
    QCoro::Task<> refreshing = refreshContinueRow(*key);
    co_await std::move(refreshing);
    if (!self)
        co_return;
    // Three of three gives the done text with 3; two of three gives the partial text with 2 and 3.
    showNotice(result.marked == result.total
                   ? trIdPlural("watchNext.markPrevious.done", result.marked)
                   : trId("watchNext.markPrevious.partial",
                          {QString::number(result.marked), QString::number(result.total)}));
}

// Clears the position locally and then on the server. The server pointer is taken before the first
// wait, so the second half does not touch the page, which may be gone by then.
QCoro::Task<> SourceBrowserPageModel::forgetResumePosition(MediaItem item) {
    const std::shared_ptr<MediaServerAdapterBase> server = mediaServer_;
    try {
        QCoro::Task<> clearing =
            container().read(historyProvider).clearResumePosition(HistoryItemKey{pathKeyOf(item), sourceId_});
        co_await std::move(clearing);
    } catch (...) {
        // The local position is a courtesy; the server's is the one that counts.
        bestEffort(FailureLevel::debug, kSourceBrowserTag,
                   QStringLiteral("Clearing the local resume position"));
    }
    if (!server)
        co_return;
    // The answer is not looked at, so a refusal does not keep playback from starting.
    QCoro::Task<bool> clearing = server->clearResumePosition(item.id);
    co_await std::move(clearing);
}

// Finds the first episode, clears its resume position and plays it. Without an entry on the row,
// the series is looked up first.
QCoro::Task<> SourceBrowserPageModel::playContinueFromStart(ContinueRow row) {
    const std::shared_ptr<MediaServerAdapterBase> server = mediaServer_;
    const QPointer<SourceBrowserPageModel> self(this);
    std::optional<SeriesEntry> entry = row.entry;
    const std::optional<QString> key = seriesKeyOf(row.item);
    if (!entry && server && key) {
        QCoro::Task<SeriesEntry> resolving = server->getSeriesEntry(*key, false);
        entry = co_await std::move(resolving);
        if (!self)
            co_return;
    }
    // The first episode of the series list wins. If a row stands at episode 5 and the list begins
    // with episode 1, episode 1 plays. Without a list the row's own episode is used, and failing
    // that the raw item.
    MediaItem target = row.entry && row.entry->episode ? *row.entry->episode : row.item;
    if (entry && !entry->episodes.empty())
        target = entry->episodes.front();
    // Awaited before playback is requested; otherwise the handle could still be asked for with the
    // old position in place.
    QCoro::Task<> forgetting = forgetResumePosition(target);
    co_await std::move(forgetting);
    if (!self)
        co_return;
    // Passing false leaves no queue item flagged as watched, so starting over also covers episodes
    // already seen.
    QCoro::Task<> playing = playItem(target, false);
    co_await std::move(playing);
}

// Opens the detail page of the item's series. An item outside a series is treated like an ordinary
// tap, which may open a page or start playback depending on its kind.
void SourceBrowserPageModel::openContinueSeries(const ContinueRow& row) {
    if (const std::optional<QString> key = seriesKeyOf(row.item)) {
        container().read(routerProvider).push(sourceDetailLocation(sourceId_, *key));
        return;
    }
    handleItemTap(row.displayItem());
}

} // namespace kestro
