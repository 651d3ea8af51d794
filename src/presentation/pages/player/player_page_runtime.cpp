#include "presentation/pages/player/player_page_runtime.h"

#include "core/logging/debug_console.h"
#include "core/logging/file_log_service.h"
#include "core/preferences/preferences_providers.h"
#include "data/database/database_providers.h"
#include "domain/danmaku/danmaku_providers.h"
#include "domain/audio_session/audio_session_binding.h"
#include "domain/audio_session/audio_session_providers.h"
#include "domain/download/download_providers.h"
#include "domain/history/history_providers.h"
#include "domain/media/media_item.h"
#include "domain/playback/run/playback_open_result_tracker.h"
#include "domain/playback/run/player_page_rules.h"
#include "domain/playback/watch_rules.h"
#include "domain/player/play_queue_manager.h"
#include "domain/player/player_providers.h"
#include "domain/sources/source_manager.h"
#include "domain/sources/source_providers.h"
#include "domain/subtitle/streaming_sidecars.h"
#include "domain/subtitle/subtitle_providers.h"
#include "domain/sync/pending_report_service.h"
#include "domain/sync/sync_providers.h"
#include "domain/thumbnail/exit_still.h"
#include "domain/thumbnail/thumbnail_providers.h"
#include "domain/thumbnail/thumbnail_service.h"
#include "domain/tv_focus/tv_focus_manager.h"
#include "domain/tv_focus/tv_focus_providers.h"
#include "presentation/pages/player/player_page_controller.h"
#include "presentation/pages/player/player_page_open.h"
#include "presentation/playback/player_exit_reports.h"
#include "presentation/providers/app_providers.h"
#include "toolkit/async/failure_report.h"
#include "toolkit/async/spawn.h"
#include "toolkit/clock.h"
#include "toolkit/state/engine_registry.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

using namespace std::chrono;

namespace {

const QString kResumeTag = QStringLiteral("Resume");

SharedFuture<void> done() {
    SharedFuture<void>::Promise promise;
    promise.complete();
    return promise.future();
}

// Done when every piece settled, failed ones included. Each piece settles the whole on its own
// turn: the pieces do not wait on one another.
SharedFuture<void> allSettled(std::vector<SharedFuture<void>> pieces) {
    struct Pending {
        int left = 0;
        SharedFuture<void>::Promise done;
    };
    auto pending = std::make_shared<Pending>();
    pending->left = int(pieces.size());
    const SharedFuture<void> all = pending->done.future();
    if (pieces.empty())
        pending->done.complete();
    for (SharedFuture<void>& each : pieces) {
        spawn(
            [](SharedFuture<void> piece, std::shared_ptr<Pending> pending) -> QCoro::Task<> {
                try {
                    co_await piece;
                } catch (...) {
                    bestEffort(FailureLevel::debug, kResumeTag,
                               QStringLiteral("Waiting for an exit step"));
                }
                if (--pending->left == 0)
                    pending->done.complete();
            }(std::move(each), pending),
            QStringLiteral("PlayerPage"));
    }
    return all;
}

} // namespace

PlayerPageRuntime::PlayerPageRuntime(PlayerPageController& page)
    : open(std::make_unique<PlayerPageOpen>(page)),
      page_(page) {}

PlayerPageRuntime::~PlayerPageRuntime() = default;

void PlayerPageRuntime::completeFromRegistry() {
    if (!servicesGiven) {
        ProviderContainer* container = &registryOf(&page_);
        if (!services.session) {
            PlayerNotifier& notifier = container->read(playerProvider);
            ownedSession = std::make_unique<NotifierPlayerSession>(notifier);
            services.session = ownedSession.get();
            if (!services.subtitles) {
                SubtitleNotifier& subtitles = container->read(subtitleProvider);
                subtitles.attachPlayer(notifier.player(), &notifier);
                services.subtitles = &subtitles;
            }
            if (!services.subtitleChoice) {
                ownedSubtitleChoice = std::make_unique<NotifierSubtitleChoice>(
                    container->read(subtitleProvider), notifier);
                services.subtitleChoice = ownedSubtitleChoice.get();
            }
            if (!services.sidecarLoader)
                services.sidecarLoader = &container->read(streamingSidecarLoaderProvider);
        }
        if (!services.queue)
            services.queue = &container->read(playQueueProvider);
        if (!services.sources && container->exists(sourceManagerProvider))
            services.sources = &container->read(sourceManagerProvider);
        if (!services.downloads && container->exists(downloadManagerProvider))
            services.downloads = &container->read(downloadManagerProvider);
        // The queue lives in the library: without one there is nowhere to keep a report.
        if (!services.pendingReports && container->exists(databaseProvider) &&
            container->exists(sourceManagerProvider))
            services.pendingReports = &container->read(pendingReportServiceProvider);
        if (!services.history && container->exists(historyProvider)) {
            HistoryNotifier* history = &container->read(historyProvider);
            services.history = PlaybackHistoryAccess{
                [history](HistoryPlayback playback) {
                    return history->updatePosition(std::move(playback));
                },
                [history](QString sourceId, QString path) {
                    return history->getHistoryItem(std::move(sourceId), std::move(path));
                }};
        }
        if (!services.thumbnails && container->exists(thumbnailServiceProvider)) {
            ThumbnailService* thumbnails = &container->read(thumbnailServiceProvider);
            services.thumbnails = PlayerPageThumbnails{
                [thumbnails](QString sourceId, QString path, QString title, QByteArray bytes) {
                    return thumbnails->saveScreenshotData(std::move(sourceId), std::move(path),
                                                          std::move(title), std::move(bytes));
                },
                [thumbnails](QString sourceId, QString path, QByteArray bytes) {
                    return thumbnails->saveHeroScreenshot(std::move(sourceId), std::move(path),
                                                          std::move(bytes));
                },
                [thumbnails](QString sourceId, QString path) {
                    return thumbnails->getThumbnailPath(sourceId + u':' + path);
                }};
            if (container->exists(smbThumbnailServiceProvider)) {
                SmbThumbnailService* background = &container->read(smbThumbnailServiceProvider);
                services.thumbnails->headlessStill = [background](auto url, QString sourceId,
                                                                  QString path, auto position) {
                    return StillSource([=] {
                        return background->grabPlayheadStill(url, path, position, sourceId);
                    });
                };
            }
        }
        if (!services.skips)
            services.skips = &container->read(skipControllerProvider);
        if (!services.audioSession)
            services.audioSession = &container->read(audioSessionControllerProvider);
        if (!services.focusManager)
            services.focusManager = &container->read(tvFocusManagerProvider);
        if (!services.exitReports)
            services.exitReports = &container->read(playerExitReportsProvider);
        // Comments need a library (the servers and the cache live in it) and the preferences.
        if (!services.danmaku && container->exists(danmakuProvider))
            services.danmaku = &container->read(danmakuProvider);
        if (container->exists(sharedPreferencesProvider)) {
            if (!services.commentsSwitch)
                services.commentsSwitch = &container->read(danmakuEnabledProvider);
            if (!services.commentDisplay)
                services.commentDisplay = &container->read(danmakuDisplayConfigProvider);
        }
        // The settings live in the preferences store, which start-up opens.
        if (!services.settings && container->exists(sharedPreferencesProvider)) {
            SettingsNotifier* settings = &container->read(settingsProvider);
            services.settings = [settings] { return settings->state(); };
        }
    }
    services.timers = orQtTimers(std::move(services.timers));
    if (DanmakuEnabledNotifier* on = services.commentsSwitch; on && !services.commentsEnabled)
        services.commentsEnabled = [on] { return on->state(); };
    if (services.settings && !services.subtitleLanguage)
        services.subtitleLanguage = [settings = services.settings] {
            return settings().preferredSubtitleLanguage;
        };
    PlayerSession* session = services.session;
    QPointer<PlayerPageController> alive(&page_);
    // Each side answers that nothing is known once the page no longer holds its lease.
    PlaybackOpenResultTracker::Sides sides;
    sides.report = services.reportOpenResult ? services.reportOpenResult
                                             : [](PlaybackOpenResultEvent event) {
                                                   return ReleaseAnalytics::reportPlaybackOpenResult(
                                                       std::move(event));
                                               };
    sides.engineFacts = [this, session]() -> QCoro::Task<PlaybackOpenEngineFacts> {
        if (!session || !page_.run().holdsLease())
            return []() -> QCoro::Task<PlaybackOpenEngineFacts> { co_return {}; }();
        return session->playbackOpenEngineFacts();
    };
    sides.tlsAndOutput = [this, session] {
        if (!session || !page_.run().holdsLease())
            return PlaybackOpenResultTracker::TlsAndOutput{};
        return PlaybackOpenResultTracker::TlsAndOutput{session->tlsModeName(),
                                                       session->videoOutputName()};
    };
    sides.pictureCheck = [this, session] {
        return session && page_.run().holdsLease() ? session->pictureCheck() : PictureCheck::pending;
    };
    sides.timers = services.timers;
    openResult = std::make_unique<PlaybackOpenResultTracker>(std::move(sides));
}

void PlayerPageRuntime::disconnectAll() {
    for (const auto& connection : connections)
        QObject::disconnect(connection);
    connections.clear();
}

void PlayerPageRuntime::onPosition(microseconds position) {
    PlaybackRun& run = page_.run();
    PlayerSession* player = session();
    if (run.closing || !player)
        return;
    open->checkStarted();
    page_.run().trackChooser().onPosition(position);
    page_.run().recoverer().confirmProgress(position);
    if (!run.report.playbackObserved && run.open.openPhase == PlayerOpenPhase::started &&
        !page_.fields().switchingItem)
        run.report.playbackObserved = player->state().isPlaying && !player->state().isBuffering;
    if (run.open.openPhase != PlayerOpenPhase::started)
        return;
    if (SkipController* skips = services.skips) {
        skips->updatePosition(position);
        open->handleAutoSkip();
    }
    if (run.recovery.interruptionPosition &&
        position > *run.recovery.interruptionPosition + seconds(10))
        page_.run().recoverer().resetPrematureEofTracking();
}

void PlayerPageRuntime::endTracking(const QString& reason) {
    if (!page_.run().tracker.isActive())
        return;
    PlayerSession* session = services.session;
    // The session's subtitle facts, when a player and the subtitle state are there to tell.
    std::optional<TextureSubsEndFields> textureSubs;
    if (session && services.subtitles) {
        if (const auto report = session->textureSubtitleReport(services.subtitles->state()))
            textureSubs = report->toEndFields();
    }
    page_.run().tracker.end(session ? session->state().duration : microseconds(0),
                session ? session->lastPosition() : microseconds(0), reason, textureSubs);
}

QCoro::Task<> PlayerPageRuntime::startTracking(SharedFuture<std::optional<SourceType>> sourceType) {
    QPointer<PlayerPageController> alive(&page_);
    std::optional<SourceType> type;
    try {
        type = co_await sourceType;
    } catch (...) {
        bestEffort(FailureLevel::debug, kResumeTag, QStringLiteral("Reading the source type"));
    }
    if (!type || !alive || page_.run().closing)
        co_return;
    endTracking(QStringLiteral("restarted"));
    page_.run().tracker.start(*type, page_.run().open.playingLocalFile);
    if (PlayerSession* session = services.session) {
        page_.run().tracker.setBuffering(session->state().isBuffering);
        page_.run().tracker.setPlaying(session->state().isPlaying);
    }
}

void PlayerPageRuntime::captureIfNoThumbnail() {
    PlayerSession* session = services.session;
    if (!page_.run().item || !page_.run().item->sourceId() || !page_.run().item->path() || !session ||
        !services.thumbnails)
        return;
    const PlayerMediaItem item = *page_.run().item;
    const PlayerPageThumbnails thumbnails = *services.thumbnails;
    if (thumbnails.thumbnailPath && thumbnails.thumbnailPath(*item.sourceId(), *item.path()))
        return;
    if (session->lastPosition() < kStartLimit)
        return;
    spawn(
        [](PlayerSession* session, PlayerPageThumbnails thumbnails,
           PlayerMediaItem item) -> QCoro::Task<> {
            try {
                const std::optional<QByteArray> bytes = co_await session->screenshot();
                if (bytes && !bytes->isEmpty()) {
                    QCoro::Task<std::optional<QString>> saving = thumbnails.saveScreenshot(
                        *item.sourceId(), *item.path(), item.title(), *bytes);
                    co_await std::move(saving);
                }
            } catch (...) {
                bestEffort(FailureLevel::debug, kResumeTag,
                           QStringLiteral("Saving the exit screenshot"));
            }
        }(session, thumbnails, item),
        QStringLiteral("PlayerPage"));
}

SharedFuture<void> PlayerPageRuntime::captureAndSaveOnExit() {
    const PlaybackRun& run = page_.run();
    PlayerSession* session = services.session;
    if (!page_.run().item || !page_.run().item->sourceId() || !page_.run().item->path() || !session) {
        debugConsole(QStringLiteral("[PlayerPage] _captureAndSaveOnDispose: skipped - no "
                                    "sourceId/path"));
        screenshotTaken = done();
        exitReports = done();
        return done();
    }
    const PlayerMediaItem item = *page_.run().item;
    const bool owned = page_.run().holdsLease();
    const std::optional<microseconds> position =
        owned ? std::optional(session->lastPosition()) : std::nullopt;
    const std::optional<microseconds> duration =
        owned ? std::optional(session->state().duration) : std::nullopt;
    std::vector<SharedFuture<void>> work;
    // What the pages below read again after playback: the history write and the stop report.
    std::vector<SharedFuture<void>> reports;
    if (!position || !duration || *duration < seconds(1) || !services.history) {
        const QString reason = !owned              ? QStringLiteral("player not ours")
                               : !services.history ? QStringLiteral("no notifier")
                                                   : QStringLiteral("duration is 0");
        debugConsole(QStringLiteral("[PlayerPage] _captureAndSaveOnDispose: local save skipped - ") +
                     reason);
    } else {
        const double fraction = double(duration_cast<milliseconds>(*position).count()) /
                                double(duration_cast<milliseconds>(*duration).count());
        const bool keepHero = !isWatched(fraction);
        if (exitStillAllowed(run.open.openPhase, run.report.playbackObserved, *position) && services.thumbnails) {
            // Asked while the media is still loaded; the release waits for the answer (or 1 s).
            // The answer is kept beside a void signal, which every waiter awaits.
            struct Shot {
                std::optional<QByteArray> bytes;
                SharedFuture<void>::Promise answered;
            };
            const auto shot = std::make_shared<Shot>();
            spawn(
                [](PlayerSession* session, std::shared_ptr<Shot> shot) -> QCoro::Task<> {
                    try {
                        shot->bytes = co_await session->screenshot();
                    } catch (...) {
                        bestEffort(FailureLevel::debug, kResumeTag,
                                   QStringLiteral("Taking the exit screenshot"));
                    }
                    shot->answered.complete();
                }(session, shot),
                QStringLiteral("PlayerPage"));
            screenshotTaken = shot->answered.future();
            // The media's own URL only when it was a local file.
            std::optional<QString> opened = session->state().currentMediaUrl;
            if (opened && !opened->startsWith(QLatin1String("file:")) && !opened->startsWith(u'/'))
                opened.reset();
            StillSource headless;
            if (services.thumbnails->headlessStill)
                headless = services.thumbnails->headlessStill(opened, *item.sourceId(), *item.path(),
                                                              duration_cast<milliseconds>(*position));
            auto save = [](std::shared_ptr<Shot> shot, PlayerPageThumbnails thumbnails,
                           PlayerMediaItem item, bool keepHero, StillSource headless) -> QCoro::Task<> {
                // Made before the co_await: GCC 12 destroys the captures of a lambda made inside
                // the awaited expression twice, which freed the shot under its other waiters.
                auto stillTask =
                    captureExitStill(headless, [shot]() -> QCoro::Task<std::optional<QByteArray>> {
                        co_await shot->answered.future();
                        co_return shot->bytes;
                    });
                const std::optional<ExitStill> still = co_await std::move(stillTask);
                debugConsole(QStringLiteral("[PlayerPage] _captureAndSaveOnDispose: still = ") +
                             (still ? QStringLiteral("%1 bytes from %2")
                                          .arg(still->bytes.size())
                                          .arg(toString(still->origin))
                                    : QStringLiteral("none")));
                if (!still)
                    co_return;
                try {
                    QCoro::Task<std::optional<QString>> saving = thumbnails.saveScreenshot(
                        *item.sourceId(), *item.path(), item.title(), still->bytes);
                    co_await std::move(saving);
                    if (keepHero) {
                        QCoro::Task<std::optional<QString>> keeping =
                            thumbnails.saveHero(*item.sourceId(), *item.path(), still->bytes);
                        co_await std::move(keeping);
                    }
                } catch (const std::exception& error) {
                    debugConsole(QStringLiteral("[PlayerPage] _saveExitStill: save error = ") +
                                 QString::fromUtf8(error.what()));
                }
            };
            work.push_back(SharedFuture<void>::fromTask(
                save(shot, *services.thumbnails, item, keepHero, headless)));
        } else {
            debugConsole(QStringLiteral("[PlayerPage] _captureAndSaveOnDispose: screenshot skipped "
                                        "- not started, not played yet, position < 5s or no "
                                        "thumbnailService"));
        }
        const SessionReportPosition report = page_.run().reports().sessionReportFor(position, duration)(false);
        const auto* at = std::get_if<ReportPosition>(&report);
        if (at && (at->source == SessionReportSource::reading ||
                   at->source == SessionReportSource::lastTrusted) &&
            services.history->updatePosition) {
            HistoryPlayback playback;
            playback.duration = duration_cast<milliseconds>(*duration);
            playback.metadata = item.metadata();
            playback.origin = item.origin();
            playback.path = *item.path();
            playback.position = duration_cast<milliseconds>(at->position);
            playback.sourceId = *item.sourceId();
            playback.title = item.title();
            reports.push_back(SharedFuture<void>::fromTask(
                [](std::function<QCoro::Task<>(HistoryPlayback)> write,
                   HistoryPlayback playback) -> QCoro::Task<> {
                    try {
                        co_await write(std::move(playback));
                    } catch (...) {
                        bestEffort(FailureLevel::debug, kResumeTag,
                                   QStringLiteral("Writing the history position"));
                    }
                }(services.history->updatePosition, std::move(playback))));
            work.push_back(reports.back());
        } else {
            debugConsole(QStringLiteral("[PlayerPage] _captureAndSaveOnDispose: local progress "
                                        "skipped - not writable"));
        }
    }
    if (!screenshotTaken)
        screenshotTaken = done();
    page_.run().reports().reportPlaybackStop(position, duration);
    if (const auto stop = page_.run().reports().stopReport()) {
        work.push_back(*stop);
        reports.push_back(*stop);
    }
    exitReports = allSettled(reports);
    return allSettled(std::move(work));
}

} // namespace kestro
