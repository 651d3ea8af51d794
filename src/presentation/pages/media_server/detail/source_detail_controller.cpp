/*
 * Drives the detail page of one media server title: it loads the item, its seasons, the series
 * entry and one season's episodes, and runs the play, watch-state, favorite and download actions.
 * What the page shows is one SourceDetailState, which the methods replace as a whole through
 * update(). The coroutines hold a QPointer to the controller and check it together with isShown()
 * before they go on after a wait, as the page may have been left. Request and generation numbers
 * tell a late answer from the current one. Where the two layouts differ, isLandscape() picks the
 * branch.
 */
#include "presentation/pages/media_server/detail/source_detail_controller.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>

#include "core/device/cinema_haptics.h"
#include "core/localization/texts.h"
#include "domain/capabilities/favorite_markable.h"
#include "domain/capabilities/played_markable.h"
#include "domain/capabilities/progress_syncable.h"
#include "domain/capabilities/streamable.h"
#include "domain/history/history_providers.h"
#include "domain/playback/mark_previous_watched.h"
#include "domain/playback/series_entry_resolver.h"
#include "domain/player/play_queue_manager.h"
#include "domain/player/player_providers.h"
#include "domain/sources/media_server/media_server_adapter_base.h"
#include "domain/sources/source_manager.h"
#include "domain/sources/source_providers.h"
#include "presentation/pages/media_server/detail/source_detail_rules.h"
#include "presentation/pages/media_server/media_server_item_actions.h"
#include "presentation/playback/player_exit_reports.h"
#include "presentation/providers/app_providers.h"
#include "presentation/providers/home_providers.h"
#include "presentation/widgets/media/episode_load_failure.h"
#include "presentation/widgets/media/series_entry_labels.h"
#include "router/app_route.h"
#include "router/app_router.h"
#include "router/snack_bar_queue.h"
#include "toolkit/async/delay.h"
#include "toolkit/async/failure_report.h"
#include "toolkit/async/spawn.h"
#include "toolkit/kestro_error.h"

namespace kestro {

// Only a name and a message are given here, no value. offersDownload() and offersEpisodeDownload()
// therefore ask exists() before the download methods read the provider.
const Provider<TitleDownloads> titleDownloadsProvider{
    "titleDownloadsProvider", "titleDownloadsProvider is provided by the downloads subsystem"};

namespace {

const QString kSpawnTag = QStringLiteral("[SourceDetail]");

// Returns the position of the first match, or none, so that a hit at position 0 is not mistaken
// for a miss.
std::optional<int> indexOfId(std::span<const MediaItem> list, const QString& id) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].id == id)
            return int(i);
    }
    return std::nullopt;
}

// The roles are found by casting, so they are views of the same adapter object. An adapter that is
// only Streamable gets that one role, and loadDetails() then fails for lack of a metadataProvider;
// a null adapter leaves all roles empty.
DetailRoles rolesOf(const std::shared_ptr<SourceAdapter>& adapter) {
    DetailRoles roles;
    roles.streamable = std::dynamic_pointer_cast<Streamable>(adapter);
    if (auto server = std::dynamic_pointer_cast<MediaServerAdapterBase>(adapter)) {
        roles.metadataProvider = server;
        roles.favoriteMarkable = server;
        roles.playedMarkable = server;
        roles.progressSyncable = server;
    }
    return roles;
}

// Shared by the mark-previous progress and the jump label: 3 and 12 give "3 / 12".
QString progressText(int done, int total) {
    return QStringLiteral("%1 / %2").arg(done).arg(total);
}

} // namespace

// Both conditions must hold: 800 by 600 is landscape, while 800 by 800 and 590 by 300 are
// portrait.
DetailLayout detailLayoutFor(double width, double height) {
    return width >= 600 && width > height ? DetailLayout::landscape : DetailLayout::portrait;
}

bool SourceDetailState::isSeries() const {
    return item && item->kind == MediaKind::series;
}

// Needs the entry and a non-empty season list. They arrive separately, so this gives none until
// the second of them is in, and callers can simply ask again after either one.
std::optional<int> SourceDetailState::targetEpisodeIndex() const {
    if (!seriesEntry || !episodes || episodes->empty())
        return std::nullopt;
    return episodeFocusIndex(*seriesEntry, *episodes);
}

// A title that is not a series counts as a list of one, itself, so the grid methods need no case
// of their own for it. The span points into this state and holds no copy: take out what you need
// before the item or the episodes change.
std::optional<std::span<const MediaItem>> SourceDetailState::displayedEpisodes() const {
    if (!item)
        return std::nullopt;
    if (!isSeries())
        return std::span<const MediaItem>(&*item, 1);
    if (!episodes)
        return std::nullopt;
    return std::span<const MediaItem>(*episodes);
}

std::optional<int> SourceDetailState::displayedTargetIndex() const {
    const std::optional<std::span<const MediaItem>> shown = displayedEpisodes();
    if (!seriesEntry || !shown)
        return std::nullopt;
    return episodeFocusIndex(*seriesEntry, *shown);
}

// Prefers the entry's list, which spans the series, and falls back to the loaded season when the
// entry is missing or has no episodes. With neither the result is empty. It is a copy, so it stays
// valid when the state is replaced.
std::vector<MediaItem> SourceDetailState::episodePool() const {
    if (seriesEntry && !seriesEntry->episodes.empty())
        return seriesEntry->episodes.items();
    return episodes.value_or(std::vector<MediaItem>{});
}

bool SourceDetailState::hasStaleResumes() const {
    return seriesEntry && !seriesEntry->unfinishedBefore.empty();
}

// The total doubles as the flag of a running mark: markPreviousWatched() sets it when it starts
// and puts it back to 0 at the end, which hides the note unless unfinished earlier episodes
// remain.
bool SourceDetailState::showsWatchStateNote() const {
    return markPreviousTotal >= 1 || hasStaleResumes();
}

SourceDetailController::SourceDetailController(ProviderContainer& ref, QString sourceId,
                                               QString itemId, DetailLayout layout,
                                               CancellableTimerStarter timers, QObject* parent)
    : Notifier<SourceDetailState>({}, parent), ref_(ref), sourceId_(std::move(sourceId)),
      itemId_(std::move(itemId)), layout_(layout), timers_(orQtTimers(std::move(timers))) {}

SourceDetailController::~SourceDetailController() = default;

// Edits a copy of the state and publishes it once, so fields set in the same call change together.
// Don't use a reference or span taken from the state before the call once it has returned.
template <typename Change> void SourceDetailController::update(Change change) {
    SourceDetailState next = state();
    change(next);
    publish(std::move(next));
}

// The caller keeps the returned handle and resets it to let go of the pending change, as
// showStatus() and dispose() do. The callback holds a QPointer and not a bare this, so it does
// nothing once the controller is gone; isShown() covers a controller that still exists after its
// page was left.
template <typename Change>
std::shared_ptr<void> SourceDetailController::updateLater(std::chrono::milliseconds delay,
                                                          Change change) {
    const QPointer<SourceDetailController> self(this);
    return timers_(delay, [self, change] {
        if (self && self->isShown())
            self->update(change);
    });
}

// ---- the points where the layouts part ----

// The landscape page asks for the entry even for a series without seasons.
bool SourceDetailController::asksEntryWithoutSeasons() const {
    return isLandscape();
}

// The landscape page's first entry request is not counted, so a refresh cannot drop it.
bool SourceDetailController::guardsFirstEntryRequest() const {
    return !isLandscape();
}

// Once the list and the entry are both in: the portrait list reveals the target card, the
// landscape grid scrolls to its row once per season load.
void SourceDetailController::targetMayShow(int generation) {
    // In portrait the reveal may find no entry yet; resolveSeriesEntry() then tries again with the
    // same generation.
    if (!isLandscape()) {
        scheduleTargetReveal(generation);
        return;
    }
    if (state().targetScrollDone)
        return;
    // The flag is set before the target is looked up, so a load without a target uses up the one
    // scroll as well.
    update([](SourceDetailState& s) { s.targetScrollDone = true; });
    const std::optional<int> target = state().displayedTargetIndex();
    // The first two episodes cause no scroll: target 1 emits nothing, target 5 emits a request for
    // index 5.
    if (target && *target >= 2)
        emit scrollToEpisodeRowRequested(*target, 400);
}

// A new list: the portrait list marks a preserving load as revealed and autofocused; the
// landscape grid forgets its focus and its scroll unless the view is kept or a retry runs.
void SourceDetailController::resetFocusForNewList(SourceDetailState& next, int generation,
                                                  bool preserveView, bool retry) {
    // Works on the copy that loadEpisodes() is about to publish, so the reset and the new
    // generation become visible in one step. Don't call update() from here: the outer update would
    // overwrite its result.
    if (!isLandscape()) {
        if (preserveView) {
            // Claiming the generation ahead of time makes claimEpisodeAutofocus() and
            // scheduleTargetReveal() treat it as served. Without this a refresh after playback
            // would move the list and the focus again.
            autofocusGeneration_ = generation;
            revealedGeneration_ = generation;
        }
        next.requestedEpisodeIndex.reset();
        return;
    }
    if (!preserveView && !retry) {
        next.targetScrollDone = false;
        next.requestedEpisodeIndex.reset();
        next.focusedEpisodeIndex.reset();
    }
}

QString SourceDetailController::episodeLogTag() const {
    return isLandscape() ? QStringLiteral("SourceDetailLandscape") : QStringLiteral("SourceDetail");
}

// A series press before the entry: the portrait label says "Play" at once, the landscape one
// keeps the entry's label.
QString SourceDetailController::seriesPrimaryLabelWithoutEntry() const {
    // In portrait the flag stays set after the entry has arrived, until playback ends, so the
    // label does not change in between.
    if (!isLandscape() && state().pendingPrimaryPress)
        return trId("watchNext.play");
    return SeriesEntryLabels::primaryAction(state().seriesEntry);
}

// The landscape page offers to continue a title that holds a position.
std::optional<QString> SourceDetailController::nonSeriesPrimaryLabel() const {
    // The item must be set; primaryLabel() checks that before it calls this.
    const MediaItem& item = *state().item;
    // A position of zero or a title already played gives no label here, and primaryLabel() then
    // uses its general play text.
    if (isLandscape() && item.resumePosition && item.resumePosition->count() > 0 && !item.isPlayed)
        return trId("mediaServer.continueWatching");
    return std::nullopt;
}

// An entry without a target: the portrait page says so, the landscape page plays the first
// episode it shows.
QCoro::Task<> SourceDetailController::playEntryWithoutTarget() {
    const std::optional<std::span<const MediaItem>> shown = state().displayedEpisodes();
    if (!isLandscape() || !shown || shown->empty()) {
        reportWatchState(trId("watchNext.positionUnknown"));
        co_return;
    }
    // playEpisode() takes the item by value, so the episode is copied out of the span before the
    // state can change during the waits.
    QCoro::Task<> playing = playEpisode(shown->front());
    co_await std::move(playing);
}

// The press left pending before the entry: the portrait press stays pending until the
// playback ends, the landscape one is cleared at once; neither falls back to a first episode.
void SourceDetailController::flushPendingPrimaryPress(const SeriesEntry& entry) {
    if (!state().pendingPrimaryPress)
        return;
    if (isLandscape())
        update([](SourceDetailState& s) { s.pendingPrimaryPress = false; });
    // The playback is spawned, not awaited: the caller is still loading the page and has to go on
    // to the season's episodes.
    if (entry.episode) {
        spawn(playEpisode(*entry.episode), kSpawnTag);
        return;
    }
    // In portrait the press is still pending at this point. With nothing to play, no later step
    // would clear it, and the label would stay as if a press were waiting.
    clearPendingPrimaryPress();
    reportWatchState(trId("watchNext.positionUnknown"));
}

// The portrait queue prefers the loaded season, then the series in play order; the landscape
// queue is the season when it holds the episode, else the series even without it.
std::vector<MediaItem> SourceDetailController::playQueueSourceFor(const MediaItem& episode) const {
    if (!isLandscape())
        return queueSourceFor(episode);
    const std::vector<MediaItem> season = state().episodes.value_or(std::vector<MediaItem>{});
    if (indexOfId(season, episode.id))
        return season;
    // Nothing checks that this list holds the episode. If it does not, playEpisode() starts the
    // queue at index 0 and still opens the pressed episode.
    return state().episodePool();
}

// Sets the watched flag of the item handed to the player. Portrait passes false even for a watched
// episode.
bool SourceDetailController::playedItemWatchedFlag(const MediaItem& episode) const {
    return isLandscape() && episode.isPlayed;
}

QString SourceDetailController::episodeActionsSubtitle(const MediaItem& episode) const {
    return isLandscape() ? buildEpisodeTitle(episode) : buildEpisodeSubtitle(episode);
}

// Watch-state messages: floating notices in portrait, the status pill in landscape.
void SourceDetailController::reportWatchState(const QString& text, bool transient) {
    // The transient flag counts only for the status pill; a notice does not take it.
    if (isLandscape())
        showStatus(text, transient);
    else
        showNotice(text);
}

// A refused played mark: the portrait page says "An error occurred" and refreshes all the
// same; the landscape page shows "Error" and leaves the state as it is.
QCoro::Task<> SourceDetailController::refreshAfterRefusedMark() {
    if (isLandscape()) {
        showStatus(trId("common.error"));
        co_return;
    }
    showNotice(trId("errors.errorOccurred"));
    QCoro::Task<> refreshing = refreshWatchState();
    co_await std::move(refreshing);
}

// The portrait page forgets the position inside playEpisode; the landscape page first
// forgets it here and then plays without skipping watched episodes.
QCoro::Task<> SourceDetailController::playFromStart(MediaItem episode) {
    if (isLandscape()) {
        const QPointer<SourceDetailController> self(this);
        QCoro::Task<bool> forgetting = forgetResumePosition(episode);
        // The answer is not looked at: the episode plays whether or not the server gave up its
        // position.
        co_await std::move(forgetting);
        if (!self || !self->isShown())
            co_return;
    }
    // The true also keeps watched flags out of the queue, see marksOwnFlags in playEpisode().
    QCoro::Task<> playing = playEpisode(episode, true);
    co_await std::move(playing);
}

// ---- life cycle ----

void SourceDetailController::open() {
    // Read before the loading starts, because loadDetails() later sets this provider to the
    // title's own image and deactivate() has to put the earlier one back.
    previousBackdropUrl_ = ref_.read(heroBackdropUrlProvider).state();
    spawn(loadDetails(), kSpawnTag);
}

void SourceDetailController::deactivate() {
    // A backdrop that can't be restored must not stop the page from being left, so the exception
    // ends here.
    try {
        ref_.read(heroBackdropUrlProvider).set(previousBackdropUrl_);
    } catch (...) {
        bestEffort(FailureLevel::debug, kSpawnTag, QStringLiteral("Restoring the hero backdrop"));
    }
}

void SourceDetailController::dispose() {
    disposed_ = true;
    // Lets go of the two timers that would hide the jump label and clear the status text.
    jumpTimer_.reset();
    statusTimer_.reset();
}

// ---- data ----

QCoro::Task<> SourceDetailController::loadDetails() {
    // The waits run in a fixed order: adapter, item, seasons, entry. The item and seasons are
    // published before the entry is asked for, so the page can be drawn meanwhile. This also
    // serves as a reload after a single title was played; the old item then stays in the state
    // until the new one arrives.
    const QPointer<SourceDetailController> self(this);
    const auto shown = [self] { return self && self->isShown(); };
    update([](SourceDetailState& s) {
        s.isLoading = true;
        s.error.reset();
        s.credentialFailure.reset();
    });
    const QString itemId = itemId_;
    std::exception_ptr failure;
    try {
        const std::shared_ptr<SourceManager> manager = ref_.shared(sourceManagerProvider);
        QCoro::Task<std::shared_ptr<SourceAdapter>> asking = manager->getAdapter(sourceId_);
        const std::shared_ptr<SourceAdapter> adapter = co_await std::move(asking);
        if (!shown())
            co_return;
        const DetailRoles roles = rolesOf(adapter);
        // Published before anything else is fetched, because resolveSeriesEntry(), loadEpisodes()
        // and the actions take their roles from the state and not from this method.
        update([&](SourceDetailState& s) { s.roles = roles; });
        // Thrown inside the try block, so an unsuitable adapter ends as the page's error text just
        // like a failed request.
        if (!roles.metadataProvider)
            throw KestroError(QStringLiteral("Source does not support metadata browsing"));
        const std::shared_ptr<MediaServerAdapterBase> server = roles.metadataProvider;
        QCoro::Task<MediaItem> fetching = server->getItemDetails(itemId);
        const MediaItem item = co_await std::move(fetching);
        if (!shown())
            co_return;
        // The poster stands in only when there is no backdrop URL. If the chosen URL is empty, the
        // current hero backdrop stays as it is.
        const std::optional<QString> backdrop =
            item.images.backdropUrl ? item.images.backdropUrl : item.images.posterUrl;
        if (backdrop && !backdrop->isEmpty()) {
            // Runs on a later turn of the event loop. Passing this as the context drops the call
            // if the controller is destroyed first, and isShown() stops it on a page already left,
            // where it would overwrite the backdrop that deactivate() restored.
            QTimer::singleShot(0, this, [this, url = *backdrop] {
                if (isShown())
                    ref_.read(heroBackdropUrlProvider).set(url);
            });
        }
        // Anything but a series is complete with its item: no seasons, entry or episode list
        // follow.
        if (item.kind != MediaKind::series) {
            update([&](SourceDetailState& s) {
                s.item = item;
                s.isFavorite = item.isFavorite;
                s.isLoading = false;
            });
            co_return;
        }
        QCoro::Task<std::vector<MediaItem>> listing = server->getSeasons(itemId);
        std::vector<MediaItem> answered = co_await std::move(listing);
        const std::vector<MediaItem> seasons = orderSeasons(std::move(answered));
        if (!shown())
            co_return;
        update([&](SourceDetailState& s) {
            s.item = item;
            s.isFavorite = item.isFavorite;
            s.seasons = seasons;
            s.isLoading = false;
        });
        // A series without seasons ends here in portrait. Landscape goes on to fetch the entry and
        // stops at the second check for empty seasons below.
        if (seasons.empty() && !asksEntryWithoutSeasons())
            co_return;
        std::optional<SeriesEntry> entry;
        // The counted way gives none when a newer request has overtaken this one. The season is
        // then chosen without an entry.
        if (guardsFirstEntryRequest()) {
            QCoro::Task<std::optional<SeriesEntry>> resolving = resolveSeriesEntry(false);
            entry = co_await std::move(resolving);
        } else {
            // The uncounted way bypasses resolveSeriesEntry(), so the entry must be stored here
            // and a waiting press flushed here too; resolveSeriesEntry() flushes only in portrait.
            QCoro::Task<SeriesEntry> resolving = server->getSeriesEntry(itemId, false);
            entry = co_await std::move(resolving);
            if (shown()) {
                update([&](SourceDetailState& s) { s.seriesEntry = entry; });
                flushPendingPrimaryPress(*entry);
            }
        }
        if (!shown() || seasons.empty())
            co_return;
        // Opens the season of the target episode, or the first in order if none is found; front()
        // is valid because empty seasons have returned above. The load is spawned and keeps its
        // request failures in episodesError, apart from the page's own error.
        const QString seasonToOpen = seasonIdForTarget(entry, seasons).value_or(seasons.front().id);
        spawn(loadEpisodes(seasonToOpen), kSpawnTag);
    } catch (...) {
        failure = std::current_exception();
    }
    // A failure can come from any step above, the entry request included. What was already
    // published, such as the item and its seasons, stays in the state beside the error.
    if (!failure || !shown())
        co_return;
    update([&](SourceDetailState& s) {
        s.error = failureText(failure);
        s.credentialFailure = credentialFailureOf(failure, sourceId_);
        s.isLoading = false;
    });
}

// Returns the entry only if it was also stored in the state. None means that there is no metadata
// provider, the page was left or a newer request took over. For example, request 3 is still
// waiting when a refresh starts request 4: the answer to 3 then finds 4 in the state and is
// dropped. A request that throws passes its exception on to the caller.
QCoro::Task<std::optional<SeriesEntry>> SourceDetailController::resolveSeriesEntry(bool forceRefresh) {
    const std::shared_ptr<MediaServerAdapterBase> server = state().roles.metadataProvider;
    if (!server)
        co_return std::nullopt;
    const QPointer<SourceDetailController> self(this);
    const int request = state().seriesEntryRequest + 1;
    update([&](SourceDetailState& s) { s.seriesEntryRequest = request; });
    QCoro::Task<SeriesEntry> resolving = server->getSeriesEntry(itemId_, forceRefresh);
    const SeriesEntry entry = co_await std::move(resolving);
    // The pointer has to be tested first, since state() belongs to a controller that may have been
    // destroyed during the wait.
    if (!self || !self->isShown() || state().seriesEntryRequest != request)
        co_return std::nullopt;
    update([&](SourceDetailState& s) { s.seriesEntry = entry; });
    // The landscape refresh only takes the new entry: no reveal, no pending press.
    if (!isLandscape()) {
        // The episode list may have come in before the entry, in which case loadEpisodes() found
        // no target to reveal. This is the second chance for the same generation.
        scheduleTargetReveal(state().episodesGeneration);
        flushPendingPrimaryPress(entry);
    }
    std::optional<SeriesEntry> applied = entry;
    co_return applied;
}

// The two flags decide what the page shows during the wait. With preserveView the old list stays,
// with retry the error view stays and is marked as retrying, and with neither the list is cleared.
// All three raise the generation, so only the latest load may write its answer.
QCoro::Task<> SourceDetailController::loadEpisodes(QString seasonId, bool preserveView, bool retry) {
    const std::shared_ptr<MediaServerAdapterBase> server = state().roles.metadataProvider;
    if (!server)
        co_return;
    const QPointer<SourceDetailController> self(this);
    // Taken before the wait, because a failure is logged below even when the controller no longer
    // exists.
    const QString logTag = episodeLogTag();
    // If season A loads as generation 4 and the user switches to season B, B becomes 5. A's late
    // answer then finds 5 in the state and is dropped, whichever of them arrives first.
    const int generation = state().episodesGeneration + 1;
    update([&](SourceDetailState& s) {
        s.episodesGeneration = generation;
        s.selectedSeasonId = seasonId;
        resetFocusForNewList(s, generation, preserveView, retry);
        if (retry) {
            s.retryingEpisodes = true;
        } else if (!preserveView) {
            s.episodes.reset();
            s.episodesError = nullptr;
            s.retryingEpisodes = false;
        }
    });
    std::vector<MediaItem> answer;
    std::exception_ptr failure;
    try {
        QCoro::Task<std::vector<MediaItem>> listing = server->getEpisodes(seasonId);
        answer = co_await std::move(listing);
    } catch (...) {
        failure = std::current_exception();
    }
    // The order matters: state() may be read only after self has been tested.
    const bool current = self && self->isShown() && state().episodesGeneration == generation;
    if (failure) {
        logEpisodeLoadFailure(logTag, seasonId, failure, !current);
        // A failed refresh leaves the list that is already shown and sets no error. The error is
        // stored only for a load that has no list to fall back on or was not meant to keep the
        // view.
        if (!current || (preserveView && state().episodes))
            co_return;
        update([&](SourceDetailState& s) {
            s.episodesError = failure;
            s.retryingEpisodes = false;
        });
        co_return;
    }
    if (!current)
        co_return;
    // Must be asked before the update below clears the error, since afterwards the error view can
    // no longer tell whether it held the focus. The callback may be unset, which counts as no
    // focus.
    const bool focusWasInError = state().episodesError && errorViewFocused_ && errorViewFocused_();
    update([&](SourceDetailState& s) {
        s.episodes = answer;
        s.episodesError = nullptr;
        s.retryingEpisodes = false;
        // Hands the focus from the error view to the target card, or to the first card without a
        // target. An empty list has no card to receive it, so no request is made.
        if (focusWasInError && !answer.empty()) {
            const std::optional<int> target =
                s.seriesEntry ? episodeFocusIndex(*s.seriesEntry, answer) : std::nullopt;
            s.requestedEpisodeIndex = target.value_or(0);
        }
    });
    // A preserving load in landscape must not scroll. In portrait the call goes ahead, but
    // resetFocusForNewList() has already marked this generation as revealed, so no reveal follows.
    if (!preserveView || !isLandscape())
        targetMayShow(generation);
}

QCoro::Task<> SourceDetailController::retryEpisodes() {
    // The retryingEpisodes check keeps repeated presses from starting more loads while one retry
    // is running.
    if (!state().selectedSeasonId || state().retryingEpisodes)
        co_return;
    QCoro::Task<> loading = loadEpisodes(*state().selectedSeasonId, false, true);
    co_await std::move(loading);
}

// Brings the page up to date after playback or a changed mark. The entry comes first and the
// season second, the latter with preserveView so that the list and its position stay in place. If
// the entry request throws, the season is not reloaded and the exception reaches the caller.
QCoro::Task<> SourceDetailController::refreshWatchState() {
    if (!state().item)
        co_return;
    const QPointer<SourceDetailController> self(this);
    // Portrait does nothing for a single title here; playItem() reloads the details itself after
    // the player has closed.
    if (!state().isSeries()) {
        // A single title's state is its details: the landscape page reads them again.
        if (isLandscape()) {
            QCoro::Task<> reloading = loadDetails();
            co_await std::move(reloading);
        }
        co_return;
    }
    // The portrait page drops the adapter's cached entry first; the landscape page only forces
    // the request.
    if (!isLandscape() && state().roles.progressSyncable && state().roles.metadataProvider)
        state().roles.metadataProvider->invalidateSeriesEntry(itemId_);
    QCoro::Task<std::optional<SeriesEntry>> resolving = resolveSeriesEntry(true);
    co_await std::move(resolving);
    if (!self || !self->isShown() || !state().selectedSeasonId)
        co_return;
    QCoro::Task<> loading = loadEpisodes(*state().selectedSeasonId, true);
    co_await std::move(loading);
}

// Called both when the episode list arrives and when the entry arrives; the later of the two finds
// a target and emits. The generation is marked only once there is a target, so the earlier call
// does not use up the reveal, and a repeated call for a served generation does nothing.
void SourceDetailController::scheduleTargetReveal(int generation) {
    if (generation == revealedGeneration_)
        return;
    const std::optional<int> target = state().targetEpisodeIndex();
    if (!target)
        return;
    revealedGeneration_ = generation;
    emit revealTargetRequested(generation, *target);
}

// Answers true to the first caller after a season load and false from then on. After a preserving
// portrait load even the first caller gets false, because resetFocusForNewList() has claimed that
// generation.
bool SourceDetailController::claimEpisodeAutofocus() {
    if (autofocusGeneration_ == state().episodesGeneration)
        return false;
    autofocusGeneration_ = state().episodesGeneration;
    return true;
}

void SourceDetailController::episodeFocusClaimed() {
    // Without this check each claimed focus would publish a state in which nothing has changed.
    if (state().requestedEpisodeIndex)
        update([](SourceDetailState& s) { s.requestedEpisodeIndex.reset(); });
}

void SourceDetailController::toggleOverview() {
    update([](SourceDetailState& s) { s.overviewExpanded = !s.overviewExpanded; });
}

// ---- actions ----

bool SourceDetailController::showsPrimaryPlay() const {
    if (!state().item)
        return false;
    // The landscape page offers Play for every kind.
    return isLandscape() || isPlayableKind(state().item->kind) || state().isSeries();
}

QString SourceDetailController::primaryLabel() const {
    if (!state().item)
        return {};
    if (state().isSeries())
        return seriesPrimaryLabelWithoutEntry();
    return nonSeriesPrimaryLabel().value_or(trId("mediaServer.hero.play"));
}

bool SourceDetailController::showsPlayFromStart() const {
    return state().isSeries() && state().seriesEntry &&
           SeriesEntryLabels::showsPlayFromStart(*state().seriesEntry);
}

// downloadMovie() asks this again before it reads the provider, so the answer has to include
// exists().
bool SourceDetailController::offersDownload() const {
    // Left out until the downloads subsystem provides its slot; the landscape page has none.
    return !isLandscape() && state().item && isPlayableKind(state().item->kind) &&
           ref_.exists(titleDownloadsProvider);
}

// showEpisodeDownloadSheet() relies on this check when it dereferences the episode list and reads
// the provider.
bool SourceDetailController::offersEpisodeDownload() const {
    return !isLandscape() && state().isSeries() && state().episodes && !state().episodes->empty() &&
           ref_.exists(titleDownloadsProvider);
}

// A series press can go three ways: without an entry it is remembered until
// flushPendingPrimaryPress() takes it up, with a target episode it plays that one, and with an
// entry that names none the layout decides in playEntryWithoutTarget(). A single title skips all
// of this.
QCoro::Task<> SourceDetailController::pressPrimary() {
    if (!state().item)
        co_return;
    if (!state().isSeries()) {
        QCoro::Task<> playing = playItem(*state().item);
        co_await std::move(playing);
        co_return;
    }
    // A copy, so a refresh that replaces the entry can't change it halfway through this press.
    const std::optional<SeriesEntry> entry = state().seriesEntry;
    if (!entry) {
        if (!state().pendingPrimaryPress)
            update([](SourceDetailState& s) { s.pendingPrimaryPress = true; });
        co_return;
    }
    if (entry->episode) {
        QCoro::Task<> playing = playEpisode(*entry->episode);
        co_await std::move(playing);
        co_return;
    }
    QCoro::Task<> fallback = playEntryWithoutTarget();
    co_await std::move(fallback);
}

// Looks at isShown() itself, so playEpisode() can call it after the player has closed even if the
// page was left by then.
void SourceDetailController::clearPendingPrimaryPress() {
    if (state().pendingPrimaryPress && isShown())
        update([](SourceDetailState& s) { s.pendingPrimaryPress = false; });
}

// Plays one title and, unlike playEpisode(), leaves the play queue untouched. The coroutine stays
// alive until the player closes and then reloads the details, so the position and the played mark
// on the page reflect the playback.
QCoro::Task<> SourceDetailController::playItem(MediaItem item) {
    const std::shared_ptr<Streamable> streamable = state().roles.streamable;
    if (!streamable)
        co_return;
    const QPointer<SourceDetailController> self(this);
    ProviderContainer& ref = ref_;
    const QString sourceId = sourceId_;
    std::exception_ptr failure;
    try {
        QCoro::Task<PlaybackHandle> asking = streamable->getPlaybackHandle(item);
        const PlaybackHandle handle = co_await std::move(asking);
        if (!self || !self->isShown())
            co_return;
        AppRoute* route = ref.read(routerProvider)
                              .goToPlayer(QVariant::fromValue(playedTitleItem(sourceId, item, handle)));
        // A null route means that no player opened. It is thrown so that the user gets the same
        // notice as for a failed handle.
        if (!route)
            throw KestroError(QStringLiteral("The player could not be opened"));
        QCoro::Task<> closing = playerRouteClosed(ref, route, timers_);
        co_await std::move(closing);
        if (!self || !self->isShown())
            co_return;
        QCoro::Task<> reloading = loadDetails();
        co_await std::move(reloading);
    } catch (...) {
        failure = std::current_exception();
    }
    // loadDetails() puts its load failures into the state itself, so a failure seen here comes
    // from getting the handle, from opening the player or from waiting for it to close.
    if (failure && self && self->isShown())
        showFailure(failure);
}

// Runs from the handle request to the refresh after the player has closed: forget the position if
// asked, get the handle, fill the queue, open the player, wait for it to close, pause and refresh.
// Because it lasts as long as the playback, callers that have other work to do spawn it.
QCoro::Task<> SourceDetailController::playEpisode(MediaItem episode, bool fromStart) {
    const std::shared_ptr<Streamable> streamable = state().roles.streamable;
    if (!streamable) {
        // Nothing is going to play, so the portrait press still waiting has to be cleared here.
        if (!isLandscape())
            clearPendingPrimaryPress();
        co_return;
    }
    const QPointer<SourceDetailController> self(this);
    const auto shown = [self] { return self && self->isShown(); };
    ProviderContainer& ref = ref_;
    const QString sourceId = sourceId_;
    std::exception_ptr failure;
    try {
        // The portrait page forgets the position here and opens at zero; the landscape page
        // did the forgetting before (playFromStart) and keeps the handle as it is.
        const bool zeroesStart = fromStart && !isLandscape();
        if (zeroesStart) {
            QCoro::Task<bool> forgetting = forgetResumePosition(episode);
            co_await std::move(forgetting);
            if (!shown())
                co_return;
        }
        QCoro::Task<PlaybackHandle> asking = streamable->getPlaybackHandle(episode);
        PlaybackHandle handle = co_await std::move(asking);
        // forgetResumePosition() may have been refused and its answer is not checked, so the
        // handle could still carry a position. Setting it to zero makes the start certain.
        if (zeroesStart)
            handle.startPosition = std::chrono::microseconds(0);
        if (!shown())
            co_return;
        // Watched flags go into the queue only for a normal start on an unwatched episode. Say 1
        // and 3 are watched: playing 2 flags both of them, while playing 2 from the start, or
        // pressing the watched 3, queues everything as unwatched.
        const bool marksOwnFlags = !fromStart && !episode.isPlayed;
        const std::vector<MediaItem> source = playQueueSourceFor(episode);
        const int seasons = seasonCount();
        // With no source at all the queue keeps what it held before.
        if (!source.empty()) {
            // The fallback to 0 affects only the queue's starting position; the item opened below
            // is still the pressed episode.
            const int start = indexOfId(source, episode.id).value_or(0);
            std::vector<PlayerMediaItem> items;
            items.reserve(source.size());
            for (const MediaItem& queued : source)
                items.push_back(queuedEpisodeItem(sourceId, queued, seasons,
                                                  marksOwnFlags && queued.isPlayed));
            ref.read(playQueueProvider).setQueue(std::move(items), start, {std::nullopt, sourceId});
        }
        const PlayerMediaItem played = playedEpisodeItem(sourceId, episode, handle, seasons,
                                                         playedItemWatchedFlag(episode));
        AppRoute* route = ref.read(routerProvider).goToPlayer(QVariant::fromValue(played));
        if (!route)
            throw KestroError(QStringLiteral("The player could not be opened"));
        QCoro::Task<> closing = playerRouteClosed(ref, route, timers_);
        co_await std::move(closing);
        // Only the pointer is tested at first, so that the pending press can be cleared before the
        // stricter check below ends the method.
        if (!self)
            co_return;
        if (!isLandscape())
            clearPendingPrimaryPress();
        if (!shown() || !state().selectedSeasonId)
            co_return;
        // The page can also be left during this pause, hence another check before the refresh.
        QCoro::Task<> waiting = delay(refreshAfterPlayer, timers_);
        co_await std::move(waiting);
        if (!shown())
            co_return;
        QCoro::Task<> refreshing = refreshWatchState();
        co_await std::move(refreshing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !shown())
        co_return;
    // A failure before the player closed skips the clearing above, so the portrait press is
    // cleared again here; a second clearing changes nothing.
    if (!isLandscape())
        clearPendingPrimaryPress();
    showFailure(failure);
}

QCoro::Task<> SourceDetailController::playSeriesFromStart() {
    // The portrait page starts from the entry's first episode only; the landscape page falls
    // back to the loaded season.
    const std::vector<MediaItem> list =
        isLandscape() ? state().episodePool()
                      : (state().seriesEntry ? state().seriesEntry->episodes.items()
                                             : std::vector<MediaItem>{});
    if (list.empty())
        co_return;
    QCoro::Task<> playing = playFromStart(list.front());
    co_await std::move(playing);
}

// The season comes back a second time at the end as the last resort, even though it lacks the
// episode. With season 2 loaded and an episode of season 1 pressed, the entry's list is used if it
// holds that episode, otherwise season 2.
std::vector<MediaItem> SourceDetailController::queueSourceFor(const MediaItem& episode) const {
    const std::vector<MediaItem> season = state().episodes.value_or(std::vector<MediaItem>{});
    if (indexOfId(season, episode.id))
        return season;
    if (state().seriesEntry && indexOfId(state().seriesEntry->episodes, episode.id))
        return state().seriesEntry->episodes.items();
    return season;
}

QCoro::Task<bool> SourceDetailController::forgetResumePosition(MediaItem episode) {
    // Taken before the first wait. After it the method reads no member, so it can finish even when
    // the controller has been destroyed meanwhile. The result is the server's answer alone, and
    // false if there is no server role; an exception from the server goes to the caller.
    const std::shared_ptr<ProgressSyncable> progress = state().roles.progressSyncable;
    try {
        // The history key puts a slash before the id: episode 42 is looked up as "/42" together
        // with the source id.
        QCoro::Task<> clearing = ref_.read(historyProvider)
                                     .clearResumePosition(HistoryItemKey{QStringLiteral("/") + episode.id,
                                                                         sourceId_});
        co_await std::move(clearing);
    } catch (...) {
        // The local position is a courtesy; the server's answer decides.
        bestEffort(FailureLevel::debug, kSpawnTag,
                   QStringLiteral("Clearing the local resume position"));
    }
    if (!progress)
        co_return false;
    QCoro::Task<bool> asking = progress->clearResumePosition(episode.id);
    const bool cleared = co_await std::move(asking);
    co_return cleared;
}

// Both play actions are there for every episode; the rest depend on the adapter's roles. Only the
// mark that would change the episode is offered, and clearing a position needs the progress role
// as well as an episode in progress.
std::vector<WatchNextAction> SourceDetailController::episodeActions(const MediaItem& episode) const {
    std::vector<WatchNextAction> actions{WatchNextAction::play, WatchNextAction::playFromStart};
    if (state().roles.playedMarkable) {
        actions.push_back(episode.isPlayed ? WatchNextAction::markUnwatched
                                           : WatchNextAction::markWatched);
        actions.push_back(WatchNextAction::markPreviousWatched);
    }
    if (state().roles.progressSyncable && isInProgress(episode))
        actions.push_back(WatchNextAction::clearResume);
    return actions;
}

QCoro::Task<> SourceDetailController::showEpisodeActions(MediaItem episode) {
    // The landscape grid shows a single title as its own card, and that card has no episode
    // actions.
    if (isLandscape() && !state().isSeries())
        co_return;
    const QPointer<SourceDetailController> self(this);
    QCoro::Task<std::optional<WatchNextAction>> showing = showWatchNextActionsSheet(
        ref_.read(routerProvider), episodeActions(episode), episodeActionsSubtitle(episode),
        SeriesEntryLabels::episodeMarker(episode));
    const std::optional<WatchNextAction> chosen = co_await std::move(showing);
    // No choice means that there is nothing to run, so this is not treated as a failure.
    if (!chosen || !self || !self->isShown())
        co_return;
    QCoro::Task<> running = runEpisodeAction(*chosen, episode);
    co_await std::move(running);
}

QCoro::Task<> SourceDetailController::runEpisodeAction(WatchNextAction action, MediaItem episode) {
    switch (action) {
    case WatchNextAction::play: {
        // In landscape the sheet's coroutine ends at once while the playback goes on by itself; in
        // portrait it lasts until playEpisode() is done.
        if (isLandscape()) {
            spawn(playEpisode(episode), kSpawnTag);
            co_return;
        }
        QCoro::Task<> playing = playEpisode(episode);
        co_await std::move(playing);
        co_return;
    }
    case WatchNextAction::playFromStart: {
        QCoro::Task<> playing = playFromStart(episode);
        co_await std::move(playing);
        co_return;
    }
    case WatchNextAction::markWatched:
    case WatchNextAction::markUnwatched: {
        QCoro::Task<> marking = setEpisodePlayed(episode, action == WatchNextAction::markWatched);
        co_await std::move(marking);
        co_return;
    }
    case WatchNextAction::markPreviousWatched: {
        QCoro::Task<> marking = markPreviousWatched(episode);
        co_await std::move(marking);
        co_return;
    }
    case WatchNextAction::clearResume: {
        QCoro::Task<> clearing = clearEpisodeResume(episode);
        co_await std::move(clearing);
        co_return;
    }
    default:
        co_return;
    }
}

QCoro::Task<> SourceDetailController::setEpisodePlayed(MediaItem episode, bool played) {
    const std::shared_ptr<PlayedMarkable> marks = state().roles.playedMarkable;
    if (!marks)
        co_return;
    const QPointer<SourceDetailController> self(this);
    QCoro::Task<bool> marking = marks->setPlayed(episode.id, played);
    const bool accepted = co_await std::move(marking);
    if (!self || !self->isShown())
        co_return;
    if (!accepted) {
        QCoro::Task<> reporting = refreshAfterRefusedMark();
        co_await std::move(reporting);
        co_return;
    }
    // The played flag is not edited locally. Marking one episode can also move the series target,
    // so entry and list are both fetched again.
    QCoro::Task<> refreshing = refreshWatchState();
    co_await std::move(refreshing);
}

QCoro::Task<> SourceDetailController::markPreviousWatched(MediaItem episode) {
    const std::shared_ptr<PlayedMarkable> marks = state().roles.playedMarkable;
    // The portrait note shows one run at a time; the landscape page does not hold a second
    // one back.
    if (!marks || (!isLandscape() && state().markPreviousTotal != 0))
        co_return;
    // A copy taken before the dialog opens. The number the user confirms and the episodes marked
    // afterwards are therefore the same, even if a refresh replaces the list in between.
    const std::vector<MediaItem> earlier = episodesBefore(state().episodePool(), episode);
    if (earlier.empty()) {
        reportWatchState(trId("watchNext.markPrevious.nothingToMark"));
        co_return;
    }
    const QPointer<SourceDetailController> self(this);
    const auto shown = [self] { return self && self->isShown(); };
    const int count = int(earlier.size());
    QCoro::Task<bool> asking = showMarkPreviousWatchedDialog(
        ref_.read(routerProvider), SeriesEntryLabels::episodeMarker(episode), count);
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !shown())
        co_return;
    // Also handed to markEpisodesWatched(), which may report while the page is being left; a
    // report after that does nothing.
    const auto progress = [self, shown](int done, int total) {
        if (!shown())
            return;
        if (self->isLandscape()) {
            self->showStatus(progressText(done, total), false);
            return;
        }
        self->update([&](SourceDetailState& s) {
            s.markPreviousDone = done;
            s.markPreviousTotal = total;
        });
    };
    // Sent before the first mark. In portrait this sets the total, which shows the note and blocks
    // a second run from then on.
    progress(0, count);
    QCoro::Task<MarkPreviousResult> running = markEpisodesWatched(earlier, *marks, progress);
    const MarkPreviousResult result = co_await std::move(running);
    if (!shown())
        co_return;
    // A total of 0 takes the progress note down and lets the next run start.
    if (!isLandscape())
        progress(0, 0);
    // With 5 earlier episodes, 5 marked gives the message for done, while 4 marked gives the
    // partial message with 4 and 5.
    reportWatchState(result.marked == result.total
                         ? trIdPlural("watchNext.markPrevious.done", result.marked)
                         : trId("watchNext.markPrevious.partial",
                                {QString::number(result.marked), QString::number(result.total)}));
    QCoro::Task<> refreshing = refreshWatchState();
    co_await std::move(refreshing);
}

QCoro::Task<> SourceDetailController::clearEpisodeResume(MediaItem episode) {
    const QPointer<SourceDetailController> self(this);
    const auto shown = [self] { return self && self->isShown(); };
    // The landscape page clears the local position too and refreshes only after a success.
    if (isLandscape()) {
        QCoro::Task<bool> forgetting = forgetResumePosition(episode);
        const bool cleared = co_await std::move(forgetting);
        if (!shown())
            co_return;
        if (!cleared) {
            showStatus(trId("watchNext.serverKeepsPosition"));
            co_return;
        }
        showStatus(trId("watchNext.cleared"));
        QCoro::Task<> refreshing = refreshWatchState();
        co_await std::move(refreshing);
        co_return;
    }
    // Portrait asks only the server, leaves the local position alone and refreshes even after a
    // refusal, so the page shows what the server holds.
    const std::shared_ptr<ProgressSyncable> progress = state().roles.progressSyncable;
    if (!progress) {
        showNotice(trId("watchNext.serverKeepsPosition"));
        co_return;
    }
    QCoro::Task<bool> clearing = progress->clearResumePosition(episode.id);
    const bool cleared = co_await std::move(clearing);
    if (!shown())
        co_return;
    showNotice(cleared ? trId("watchNext.cleared") : trId("watchNext.serverKeepsPosition"));
    QCoro::Task<> refreshing = refreshWatchState();
    co_await std::move(refreshing);
}

QCoro::Task<> SourceDetailController::clearStaleResumes() {
    // The flag is set before the first wait below, so a second press during the clearing returns
    // here.
    if (!state().seriesEntry || !state().hasStaleResumes() || state().clearingStaleResumes)
        co_return;
    const std::shared_ptr<ProgressSyncable> progress = state().roles.progressSyncable;
    if (!progress) {
        showNotice(trId("watchNext.serverKeepsPosition"));
        co_return;
    }
    const QPointer<SourceDetailController> self(this);
    CinemaHaptics::light();
    update([](SourceDetailState& s) { s.clearingStaleResumes = true; });
    // A copy, because a refresh can replace the entry while the loop is waiting.
    const std::vector<MediaItem> stale = state().seriesEntry->unfinishedBefore;
    bool allCleared = true;
    // The requests go out one after the other and a refusal does not stop them. If the second of
    // three is refused, the third is still asked, and the message at the end says that the server
    // keeps a position.
    for (const MediaItem& episode : stale) {
        QCoro::Task<bool> clearing = progress->clearResumePosition(episode.id);
        const bool cleared = co_await std::move(clearing);
        if (!self || !self->isShown())
            co_return;
        allCleared = allCleared && cleared;
    }
    update([](SourceDetailState& s) { s.clearingStaleResumes = false; });
    // Sent before the refresh, which may empty the list of unfinished episodes and so take the
    // note off the page.
    emit redockFocusRequested();
    showNotice(allCleared ? trId("watchNext.cleared") : trId("watchNext.serverKeepsPosition"));
    QCoro::Task<> refreshing = refreshWatchState();
    co_await std::move(refreshing);
}

// Flips the flag before the server has answered, so the page reacts at once. favoriteBusy keeps a
// second press out until the answer is in, so two requests never compete over the flag.
QCoro::Task<> SourceDetailController::toggleFavorite() {
    const std::shared_ptr<FavoriteMarkable> favorites = state().roles.favoriteMarkable;
    if (!favorites || state().favoriteBusy)
        co_return;
    const QPointer<SourceDetailController> self(this);
    const bool wanted = !state().isFavorite;
    update([&](SourceDetailState& s) {
        s.isFavorite = wanted;
        s.favoriteBusy = true;
    });
    CinemaHaptics::light();
    QCoro::Task<bool> asking = favorites->setFavorite(itemId_, wanted);
    const bool accepted = co_await std::move(asking);
    if (!self || !self->isShown())
        co_return;
    // A refusal undoes the early flip: a title that was no favorite went from false to true and
    // now returns to false. Both fields change in one update.
    update([&](SourceDetailState& s) {
        s.favoriteBusy = false;
        if (!accepted)
            s.isFavorite = !wanted;
    });
    if (!accepted)
        showNotice(trId("mediaServer.favoriteFailed"));
    else
        showNotice(wanted ? trId("mediaServer.addedFavorites") : trId("mediaServer.removedFavorites"));
}

QCoro::Task<> SourceDetailController::downloadMovie(MediaItem item) {
    if (!offersDownload())
        co_return;
    const QPointer<SourceDetailController> self(this);
    const std::shared_ptr<TitleDownloads> downloads = ref_.shared(titleDownloadsProvider);
    std::exception_ptr failure;
    try {
        QCoro::Task<std::optional<DownloadItem>> adding =
            downloads->addDownload(titleDownloadRequest(sourceId_, item));
        const std::optional<DownloadItem> added = co_await std::move(adding);
        if (!self || !self->isShown())
            co_return;
        // The manager answers none when it could not add the download: that is no start.
        showNotice(added ? trId("download.downloadStarted") : trId("player.actionFailed"), false);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self && self->isShown())
        showFailure(failure);
}

QCoro::Task<> SourceDetailController::showEpisodeDownloadSheet(MediaItem series) {
    if (!offersEpisodeDownload())
        co_return;
    const QPointer<SourceDetailController> self(this);
    const std::shared_ptr<TitleDownloads> downloads = ref_.shared(titleDownloadsProvider);
    // The listing callback may be unset; the items are then built as if no downloads were held.
    const std::vector<DownloadItem> held =
        downloads->downloads ? downloads->downloads() : std::vector<DownloadItem>{};
    const QString seasonId = state().selectedSeasonId.value_or(QString());
    QString seasonLabel;
    if (state().seasons && !state().seasons->empty()) {
        // The first season's title is the fallback. It is replaced if the selected season is
        // found, and the label stays empty when there are no seasons.
        seasonLabel = state().seasons->front().title;
        for (const MediaItem& season : *state().seasons) {
            if (season.id == seasonId)
                seasonLabel = season.title;
        }
    }
    std::vector<EpisodeSelectItem> items;
    for (const MediaItem& episode : *state().episodes)
        items.push_back(episodeSelectItem(sourceId_, episode, series, seasonId, seasonCount(), held));
    // The callback captures self and the downloads object instead of this, because the choice can
    // be confirmed after the controller is gone.
    QCoro::Task<> showing = showEpisodeSelectSheet(
        ref_.read(routerProvider), std::move(items),
        [self, downloads](std::vector<EpisodeSelectItem> chosen) {
            spawn(queueEpisodeDownloads(self, downloads, std::move(chosen)),
                  QStringLiteral("SourceDetail episode downloads"));
        },
        seasonLabel, series.title);
    co_await std::move(showing);
}

// Receives all it needs as arguments and reaches the controller only through self. The shared
// pointer keeps the downloads object alive until the last request has been added.
QCoro::Task<> SourceDetailController::queueEpisodeDownloads(
    QPointer<SourceDetailController> self, std::shared_ptr<TitleDownloads> downloads,
    std::vector<EpisodeSelectItem> chosen) {
    // The queueing outlives the sheet and, page or not, adds every chosen episode; only the
    // notice needs the page.
    for (const EpisodeSelectItem& item : chosen) {
        QCoro::Task<std::optional<DownloadItem>> adding = downloads->addDownload(item.toRequest());
        co_await std::move(adding);
    }
    if (self && self->isShown())
        self->showNotice(trId("download.downloadStarted"), false);
}

// A running mark takes precedence over the note on unfinished episodes: 3 of 12 reads "3 / 12",
// and the other note returns once the total is back at 0.
std::optional<QString> SourceDetailController::watchStateNoteText() const {
    if (state().markPreviousTotal >= 1)
        return progressText(state().markPreviousDone, state().markPreviousTotal);
    if (!state().seriesEntry)
        return std::nullopt;
    return SeriesEntryLabels::staleNote(*state().seriesEntry);
}

bool SourceDetailController::watchStateNoteBusy() const {
    return state().markPreviousTotal >= 1 || state().clearingStaleResumes;
}

// ---- landscape grid ----

void SourceDetailController::focusEpisode(int index) {
    const std::optional<std::span<const MediaItem>> shown = state().displayedEpisodes();
    // An index outside the list is ignored, so nothing scrolls and no request is stored for a card
    // that does not exist.
    if (!shown || index < 0 || index >= int(shown->size()))
        return;
    emit scrollToEpisodeRowRequested(index, 260);
    // A card that already holds the focus would not report gaining it, and a request for it would
    // never be cleared by onEpisodeFocusChanged(). So no request is made, and one left from an
    // earlier jump is dropped.
    if (state().focusedEpisodeIndex != index)
        update([&](SourceDetailState& s) { s.requestedEpisodeIndex = index; });
    else if (state().requestedEpisodeIndex)
        update([](SourceDetailState& s) { s.requestedEpisodeIndex.reset(); });
}

// Copes with either order of events. When the focus moves from 3 to 4 and the gain of 4 is
// reported first, the later loss of 3 finds 4 stored and changes nothing.
void SourceDetailController::onEpisodeFocusChanged(int index, bool focused) {
    if (focused) {
        update([&](SourceDetailState& s) {
            s.focusedEpisodeIndex = index;
            s.requestedEpisodeIndex.reset();
        });
    } else if (state().focusedEpisodeIndex == index) {
        update([](SourceDetailState& s) { s.focusedEpisodeIndex.reset(); });
    }
}

// False tells the caller that the key was not used. A list no longer than one jump step leaves the
// key alone.
bool SourceDetailController::jumpByPageKey(bool forward) {
    const std::optional<std::span<const MediaItem>> shown = state().displayedEpisodes();
    if (!shown || int(shown->size()) <= jumpStep)
        return false;
    jumpEpisodes(forward ? jumpStep : -jumpStep);
    return true;
}

void SourceDetailController::jumpEpisodes(int delta) {
    const std::optional<std::span<const MediaItem>> shown = state().displayedEpisodes();
    if (!shown || shown->empty())
        return;
    const int count = int(shown->size());
    // A request still waiting for its card counts before the actual focus, so quick repeated jumps
    // add up instead of starting again from the same card. After those come the target episode and
    // finally the first one.
    const int base = state().requestedEpisodeIndex.value_or(
        state().focusedEpisodeIndex.value_or(state().displayedTargetIndex().value_or(0)));
    // With 24 episodes, a base of 20 and a delta of 10, the sum of 30 is held at 23 and the label
    // reads "24 / 24". The early return for an empty list keeps the upper bound from falling below
    // 0.
    const int target = std::clamp(base + delta, 0, count - 1);
    focusEpisode(target);
    CinemaHaptics::selection();
    update([&](SourceDetailState& s) {
        s.jumpLabel = progressText(target + 1, count);
        s.jumpLabelVisible = true;
    });
    // Replaces the handle of the previous jump, so the label's time starts anew with each jump.
    jumpTimer_ = updateLater(jumpLabelTime, [](SourceDetailState& s) { s.jumpLabelVisible = false; });
}

void SourceDetailController::onJumpFadeEnd() {
    // The text is kept while the label fades, with visibility already false, and is removed only
    // here. If another jump came during the fade, the label is visible again and its text must
    // stay.
    if (!state().jumpLabelVisible && state().jumpLabel)
        update([](SourceDetailState& s) { s.jumpLabel.reset(); });
}

void SourceDetailController::showStatus(const QString& text, bool transient) {
    if (!isShown())
        return;
    // Let go before the new text is set; otherwise the timeout of an earlier message could remove
    // this one too soon.
    statusTimer_.reset();
    update([&](SourceDetailState& s) { s.statusText = text; });
    // A lasting text, such as the mark progress, gets no timer and stays until another message
    // replaces it.
    if (!transient)
        return;
    statusTimer_ = updateLater(statusTime, [](SourceDetailState& s) { s.statusText.reset(); });
}

// Example: a window 1280 wide leaves 457.6 after the deductions, half of that divided by 1.05 is
// about 217.9, and the stride comes to about 233.9. Widths up to about 190 leave nothing and get
// the fixed 240.
double SourceDetailController::estimatedRowStride(double windowWidth) {
    const double available = windowWidth * 0.42000000000000004 - 64 - 16;
    if (available <= 0)
        return 240;
    return available / 2 / 1.05 + 16;
}

// ---- notices ----

void SourceDetailController::showNotice(const QString& text, bool floating) {
    // A notice for a page already left is dropped, so callers need to know only that the
    // controller exists.
    if (!isShown())
        return;
    ref_.read(routerProvider).snackBars().show({.text = text, .floating = floating});
}

void SourceDetailController::showFailure(std::exception_ptr failure) {
    showNotice(trId("common.error") + QStringLiteral(": ") + failureText(failure), false);
}

// At least 1, even before the seasons have loaded or when there are none, so the item builders are
// not handed a count of zero.
int SourceDetailController::seasonCount() const {
    return state().seasons && !state().seasons->empty() ? int(state().seasons->size()) : 1;
}

} // namespace kestro
