/*
 * Fills in the services a player page works with and drops its signal connections again.
 * Completion runs in two stages: unless the page's maker supplied the services, empty members are
 * first read from the provider registry, then a few getters are derived from whatever is present
 * by that point. Members that are already set win at both stages, so a scripted service survives.
 * Some providers are read only if the registry has them, and their members otherwise stay empty,
 * so code using the services has to allow for that.
 */
#include "presentation/pages/player/player_page_runtime.h"

#include "core/preferences/preferences_providers.h"
#include "data/database/database_providers.h"
#include "domain/danmaku/danmaku_providers.h"
#include "domain/audio_session/audio_session_binding.h"
#include "domain/audio_session/audio_session_providers.h"
#include "domain/download/download_providers.h"
#include "domain/history/history_providers.h"
#include "domain/player/play_queue_manager.h"
#include "domain/player/player_providers.h"
#include "domain/sources/source_manager.h"
#include "domain/sources/source_providers.h"
#include "domain/subtitle/subtitle_providers.h"
#include "domain/sync/pending_report_service.h"
#include "domain/sync/sync_providers.h"
#include "domain/thumbnail/thumbnail_providers.h"
#include "domain/thumbnail/thumbnail_service.h"
#include "domain/tv_focus/tv_focus_manager.h"
#include "domain/tv_focus/tv_focus_providers.h"
#include "presentation/pages/player/player_page_controller.h"
#include "presentation/pages/player/player_page_queue.h"
#include "presentation/playback/player_exit_reports.h"
#include "presentation/providers/app_providers.h"
#include "toolkit/state/engine_registry.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

// Members are initialised in declaration order, so queueing is built before page_ is bound; that
// is why it takes the parameter and not the member.
PlayerPageRuntime::PlayerPageRuntime(PlayerPageController& page)
    : queueing(std::make_unique<PlayerPageQueue>(page)),
      page_(page) {}

// Defaulted here and not in the header, because the unique_ptr members need the full
// PlayerPageQueue and AudioSessionBinding types to delete them, and the header only
// forward-declares those.
PlayerPageRuntime::~PlayerPageRuntime() = default;

void PlayerPageRuntime::completeFromRegistry() {
    if (!servicesGiven) {
        ProviderContainer* container = &registryOf(&page_);
        // Subtitles, the subtitle choice and the sidecar loader are filled only together with a
        // registry session. When a session was already set, these three stay as they were, even if
        // null.
        if (!services.session) {
            PlayerNotifier& notifier = container->read(playerProvider);
            // services.session is a plain pointer into ownedSession, so resetting ownedSession
            // leaves it dangling.
            ownedSession = std::make_unique<NotifierPlayerSession>(notifier);
            services.session = ownedSession.get();
            if (!services.subtitles) {
                SubtitleNotifier& subtitles = container->read(subtitleProvider);
                // The subtitle notifier is tied to the same player the session drives before it is
                // published in the services.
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
            // The closures keep a raw pointer to the notifier, so it must outlive every copy of
            // services.history.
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
            services.thumbnails = PlaybackThumbnails{
                [thumbnails](QString sourceId, QString path, QString title, QByteArray bytes) {
                    return thumbnails->saveScreenshotData(std::move(sourceId), std::move(path),
                                                          std::move(title), std::move(bytes));
                },
                [thumbnails](QString sourceId, QString path, QByteArray bytes) {
                    return thumbnails->saveHeroScreenshot(std::move(sourceId), std::move(path),
                                                          std::move(bytes));
                },
                [thumbnails](QString sourceId, QString path) {
                    // The lookup key joins both parts with a colon: source "nas" and path "/a.mkv"
                    // give "nas:/a.mkv".
                    return thumbnails->getThumbnailPath(sourceId + u':' + path);
                }};
            // Reached only when the thumbnails were built just above; a preset services.thumbnails
            // keeps its own headlessStill, set or not.
            if (container->exists(smbThumbnailServiceProvider)) {
                SmbThumbnailService* background = &container->read(smbThumbnailServiceProvider);
                services.thumbnails->headlessStill = [background](auto url, QString sourceId,
                                                                  QString path, auto position) {
                    // The inner closure copies the url, path, position and source id, since the
                    // parameters are gone once headlessStill returns.
                    return StillSource([=] {
                        return background->grabPlayheadStill(url, path, position, sourceId);
                    });
                };
            }
        }
        // This read and the next three have no exists check, unlike the optional providers, so
        // they rely on the registry being able to supply them.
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
        // Independent of the danmaku service: with preferences but no danmaku provider, the switch
        // and display settings are still filled while services.danmaku stays null.
        if (container->exists(sharedPreferencesProvider)) {
            if (!services.commentsSwitch)
                services.commentsSwitch = &container->read(danmakuEnabledProvider);
            if (!services.commentDisplay)
                services.commentDisplay = &container->read(danmakuDisplayConfigProvider);
        }
        // The settings live in the preferences store, which start-up opens.
        if (!services.settings && container->exists(sharedPreferencesProvider)) {
            SettingsNotifier* settings = &container->read(settingsProvider);
            // Reads the state on each call, so a setting changed during playback shows up at the
            // next call.
            services.settings = [settings] { return settings->state(); };
        }
    }
    // From here on the steps also apply to services the maker supplied, as they need no registry.
    services.timers = orQtTimers(std::move(services.timers));
    if (DanmakuEnabledNotifier* on = services.commentsSwitch; on && !services.commentsEnabled)
        services.commentsEnabled = [on] { return on->state(); };
    // Captures a copy of the settings function, so replacing services.settings later does not
    // change this getter. Without settings it stays empty, and callers must check before calling
    // it.
    if (services.settings && !services.subtitleLanguage)
        services.subtitleLanguage = [settings = services.settings] {
            return settings().preferredSubtitleLanguage;
        };
    if (services.settings && !services.defaultPlaybackSpeed)
        services.defaultPlaybackSpeed = [settings = services.settings] {
            return settings().defaultPlaybackSpeed;
        };
}

void PlayerPageRuntime::disconnectAll() {
    // Destroying a Connection handle does not disconnect it, so each one is disconnected
    // explicitly before the list is cleared. With the list empty, a repeated call does nothing.
    for (const auto& connection : connections)
        QObject::disconnect(connection);
    connections.clear();
}

} // namespace kestro
