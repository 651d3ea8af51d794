#include "presentation/pages/player/player_page_queue.h"

#include <utility>

#include "core/logging/file_log_service.h"
#include "domain/playback/run/playback_exit_work.h"
#include "domain/playback/run/playback_open_result_tracker.h"
#include "domain/player/play_queue_manager.h"
#include "domain/subtitle/streaming_sidecars.h"
#include "presentation/pages/player/player_input_rules.h"
#include "presentation/pages/player/player_page_controller.h"
#include "presentation/pages/player/player_page_runtime.h"
#include "toolkit/async/spawn.h"

namespace kestro {

using namespace std::chrono;

namespace {

const QString kPlayerPageQueueTag = QStringLiteral("Player");

} // namespace

QString PlayerPageQueue::handleStartupKey(int key) {
    const StartupOverlay overlay = page_.startupOverlay();
    if (overlayOwnsFocus(overlay))
        return QStringLiteral("ignored");
    const bool select = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Select ||
                        key == Qt::Key_Space;
    if (overlay == StartupOverlay::recoveryWaiting && !page_.run().recovery.probing && select) {
        page_.run().opener().retryNow();
        return QStringLiteral("handled");
    }
    // Playback keys are swallowed so they do not act on a player that is not ready.
    return isSwallowedAtStartup(key) ? QStringLiteral("handled") : QStringLiteral("ignored");
}

QCoro::Task<> PlayerPageQueue::handleEnd() {
    QPointer<PlayerPageController> alive(&page_);
    PlaybackRun& run = page_.run();
    PlayerPageRuntime& rt = page_.runtime();
    PlayerSession* session = rt.session();
    if (!session)
        co_return;
    if (!alive || run.open.openPhase != PlayerOpenPhase::started || page_.run().closing)
        co_return;
    PlayQueueManager* queue = rt.queue();
    if (!queue)
        co_return;
    const PlayQueueState queueState = queue->state();
    if (queueState.repeatMode == RepeatMode::one ||
        (queueState.repeatMode == RepeatMode::all && queueState.length() <= 1)) {
        if (!run.open.switchingItem) {
            QCoro::Task<> rewinding = session->seek(microseconds(0));
            co_await std::move(rewinding);
            if (alive)
                co_await session->play(PlaybackCause::system);
        }
        co_return;
    }
    if (queueState.repeatMode == RepeatMode::all) {
        std::optional<PlayerMediaItem> next =
            queueState.hasNext() ? queue->next() : (run.open.switchingItem ? std::nullopt : queue->goToIndex(0));
        if (next) {
            QCoro::Task<> switching = switchToItem(*next, QStringLiteral("repeat"));
            co_await std::move(switching);
        }
        co_return;
    }
    if (queueState.autoContinue && queueState.hasNext())
        co_await playNextAuto();
}

QCoro::Task<> PlayerPageQueue::playNextAuto() {
    PlayQueueManager* queue = page_.runtime().queue();
    if (!queue || !canNavigateQueue())
        co_return;
    const std::optional<PlayQueueManager::Advance> advance = queue->autoAdvance();
    if (!advance)
        co_return;
    page_.mutableFields().switchingToTitle = advance->item.title();
    page_.run().view().runChanged();
    if (advance->skipped > 0)
        page_.run().view().showSnackBar(qtTrId("player.skippedWatchedEpisodes", advance->skipped));
    QCoro::Task<> switching = switchToItem(advance->item, QStringLiteral("auto"), false);
    co_await std::move(switching);
}

void PlayerPageQueue::handleAutoSkip() {
    PlayerPageRuntime& rt = page_.runtime();
    SkipController* skips = rt.services.skips;
    PlayerSession* session = rt.session();
    if (!skips || !session)
        return;
    const AppSettings settings = rt.services.settings ? rt.services.settings() : AppSettings{};
    const SkipState skip = skips->state();
    if (settings.autoSkipIntro && skip.showSkipIntro && skip.introEnd) {
        spawn(session->seek(*skip.introEnd), QStringLiteral("PlayerPage"));
        skips->markIntroSkipped();
    }
    PlayQueueManager* queue = rt.queue();
    if (!settings.autoSkipCredits || !skip.showSkipCredits || !queue)
        return;
    const PlayQueueState state = queue->state();
    if (state.repeatMode == RepeatMode::one || !state.hasNext())
        return;
    if (state.repeatMode == RepeatMode::all)
        spawn(playNext(), QStringLiteral("PlayerPage"));
    else
        spawn(playNextAuto(), QStringLiteral("PlayerPage"));
}

void PlayerPageQueue::applyMarkersFromHandle(const PlaybackHandle& handle) {
    SkipController* skips = page_.runtime().services.skips;
    if (!skips || handle.markers.empty())
        return;
    std::optional<microseconds> introStart;
    std::optional<microseconds> introEnd;
    std::optional<microseconds> creditsStart;
    for (const MediaMarker& marker : handle.markers) {
        if (marker.kind == MediaMarkerKind::introStart)
            introStart = marker.position;
        else if (marker.kind == MediaMarkerKind::introEnd)
            introEnd = marker.position;
        else if (marker.kind == MediaMarkerKind::creditsStart)
            creditsStart = marker.position;
    }
    if (introStart || introEnd || creditsStart)
        skips->setMarkers(introStart, introEnd, creditsStart);
}

bool PlayerPageQueue::canNavigateQueue() const {
    const PlaybackRun& run = page_.run();
    return !run.open.switchingItem && run.open.openPhase == PlayerOpenPhase::started && !page_.run().closing;
}

QCoro::Task<> PlayerPageQueue::playNext(bool byViewer) {
    PlayQueueManager* queue = page_.runtime().queue();
    if (!queue || !canNavigateQueue())
        co_return;
    const std::optional<PlayerMediaItem> next = queue->next();
    if (!next)
        co_return;
    page_.mutableFields().switchingToTitle = next->title();
    page_.run().view().runChanged();
    QCoro::Task<> switching = switchToItem(*next, QStringLiteral("next"), byViewer);
    co_await std::move(switching);
}

QCoro::Task<> PlayerPageQueue::playPrevious() {
    PlayQueueManager* queue = page_.runtime().queue();
    if (!queue || !canNavigateQueue())
        co_return;
    const std::optional<PlayerMediaItem> previous = queue->previous();
    if (!previous)
        co_return;
    page_.mutableFields().switchingToTitle = previous->title();
    page_.run().view().runChanged();
    QCoro::Task<> switching = switchToItem(*previous, QStringLiteral("previous"));
    co_await std::move(switching);
}

QCoro::Task<> PlayerPageQueue::playAtIndex(int index) {
    PlayQueueManager* queue = page_.runtime().queue();
    if (!queue || !canNavigateQueue())
        co_return;
    const std::optional<PlayerMediaItem> item = queue->goToIndex(index);
    if (!item)
        co_return;
    QCoro::Task<> switching = switchToItem(*item, QStringLiteral("index"));
    co_await std::move(switching);
}

QCoro::Task<> PlayerPageQueue::switchToItem(PlayerMediaItem item, QString reason, bool byViewer) {
    QPointer<PlayerPageController> alive(&page_);
    PlayerPageFields& f = page_.mutableFields();
    PlaybackRun& run = page_.run();
    PlayerPageRuntime& rt = page_.runtime();
    // The session adapter may die with the page before the switch ends.
    QPointer<PlayerSession> session(rt.session());
    if (page_.run().closing || run.open.switchingItem || run.open.openPhase != PlayerOpenPhase::started || !session)
        co_return;
    fileLog().info(kPlayerPageQueueTag,
                   QStringLiteral("Switching item (%1%2)")
                       .arg(reason, byViewer ? QString() : QStringLiteral(", automatic")));
    run.open.switchingItem = true;
    run.opener().results().flush();
    const qint64 token = session->beginMediaSwitch(byViewer);
    run.open.openedUrl.reset();
    f.deferredRouteChange.reset();
    f.deferredFileEnd.reset();
    emit page_.switchStarted();
    page_.run().view().runChanged();
    std::exception_ptr failure;
    try {
        QCoro::Task<> switching = switchSteps(std::move(item));
        co_await std::move(switching);
    } catch (...) {
        failure = std::current_exception();
    }
    if (session)
        session->endMediaSwitch(token);
    if (alive) {
        run.open.switchingItem = false;
        f.switchingToTitle.reset();
        page_.run().view().runChanged();
        const std::optional<VideoRouteChange> route = std::exchange(f.deferredRouteChange, std::nullopt);
        if (route && !page_.run().closing && route->url == run.open.openedUrl)
            run.opener().applyVideoRouteChange(*route);
        const std::optional<FileEndError> fileEnd = std::exchange(f.deferredFileEnd, std::nullopt);
        if (fileEnd && !page_.run().closing && session && session->state().fileEndError == *fileEnd)
            run.opener().applyFileEnd(*fileEnd);
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> PlayerPageQueue::switchSteps(PlayerMediaItem item) {
    QPointer<PlayerPageController> alive(&page_);
    PlayerPageFields& f = page_.mutableFields();
    PlaybackRun& run = page_.run();
    PlayerPageRuntime& rt = page_.runtime();
    PlayerSession* session = rt.session();
    const auto live = [alive] { return alive && !alive->closing(); };

    // The item being left: a thumbnail when it has none, its progress and its server session.
    captureIfNoThumbnail(run);
    spawn(page_.run().reports().savePlaybackProgress(), QStringLiteral("PlayerPage"));
    if (page_.run().item && page_.run().item->sourceId() && page_.run().item->path()) {
        const bool held = session->holds(page_.run().lease);
        page_.run().reports().reportPlaybackStop(held ? std::optional(session->state().position) : std::nullopt,
                                        held ? std::optional(session->state().duration) : std::nullopt);
    }
    run.opener().endTracking(QStringLiteral("switched"));
    page_.run().recoverer().cancelTimers();

    QCoro::Task<PlaybackUrl> resolving = page_.run().routes().getPlaybackUrl(item, false);
    const PlaybackUrl resolved = co_await std::move(resolving);
    if (!live())
        co_return;
    page_.run().item = item.withUrl(resolved.url);
    run.open.playingLocalFile = resolved.isLocal;
    run.resume.resumeSettled = false;
    run.report.playbackObserved = false;
    page_.run().reports().resetProgressTracking();
    ++run.resume.resumeGeneration;
    // The old item's choices in flight must not touch the new file.
    ++run.trackChoice.subtitleChoiceGeneration;
    ++run.trackChoice.audioChoiceGeneration;
    page_.run().view().runChanged();
    page_.syncAudioSession();
    PlayerSubtitleChoice* choice = rt.services.subtitleChoice;
    if (choice)
        choice->reset();
    page_.run().trackChooser().retireStreamingSidecars();
    page_.run().comments().clear();
    if (rt.services.skips)
        rt.services.skips->clearMarkers();
    if (choice)
        choice->attachPlayer();

    QCoro::Task<PlaybackTlsPolicy> deciding = page_.run().routes().tlsPolicyFor(item);
    const PlaybackTlsPolicy policy = co_await std::move(deciding);
    if (!live())
        co_return;
    run.opener().clearCertificateFailure();
    run.open.openedUrl = resolved.url;
    page_.run().view().runChanged();

    // The switch passes the route's headers, so a source with a login plays after a switch.
    QCoro::Task<PlayerOpenOutcome> opening =
        session->open(resolved.url, page_.run().lease, item.title(), policy, resolved.headers);
    const PlayerOpenOutcome outcome = co_await std::move(opening);
    if (!live())
        co_return;
    if (outcome == PlayerOpenOutcome::superseded && !session->holds(page_.run().lease))
        co_return;
    if (outcome == PlayerOpenOutcome::failed && run.opener().showUnsupportedVideoIfRefused())
        co_return;

    // A queue item plays without a server session handle.
    run.open.playbackHandle.reset();
    run.open.playMethod.reset();
    page_.run().recoverer().resetPrematureEofTracking();
    page_.run().recoverer().clearRecoveryPhase();
    run.open.loopbackUrl = isLoopbackUrl(resolved.url);
    run.report.stopReported = false;
    spawn(run.opener().startTracking(page_.run().routes().resolveSourceType()), QStringLiteral("PlayerPage"));

    // A speed boost in force is not carried over: the speed before it is.
    double speed = session->state().playbackSpeed;
    if (f.boostRestoreSpeed)
        speed = *std::exchange(f.boostRestoreSpeed, std::nullopt);
    if (speed != 1.0) {
        QCoro::Task<> speeding = session->setPlaybackSpeed(speed);
        co_await std::move(speeding);
        if (!live())
            co_return;
    }
    spawn(page_.run().resumer().resumeFromSavedPosition(), QStringLiteral("PlayerPage"));
    spawn(page_.run().trackChooser().applySmartSubtitle(), QStringLiteral("PlayerPage"));
    spawn(page_.run().trackChooser().applySmartAudioTrack(), QStringLiteral("PlayerPage"));
    page_.run().comments().afterSwitch();
}

} // namespace kestro
