#include "app/startup.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScopeGuard>
#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <utility>

#include "app/download_slots.h"
#include "core/device/device_utils.h"
#include "core/image_cache/kestro_image_cache_manager.h"
#include "core/image_cache/legacy_image_cache.h"
#include "core/localization/app_locale.h"
#include "core/localization/locale_settings.h"
#include "core/logging/debug_console.h"
#include "core/logging/file_log_service.h"
#include "core/preferences/preferences_providers.h"
#include "core/preferences/preferences_store.h"
#include "core/startup/bundled_font_license.h"
#include "core/startup/exit_settle.h"
#include "core/startup/stats_config.h"
#include "core/storage/app_storage.h"
#include "core/storage/private_files.h"
#include "data/database/app_database.h"
#include "data/database/database_providers.h"
#include "domain/danmaku/danmaku_providers.h"
#include "domain/diagnostics/diagnostics_service.h"
#include "domain/diagnostics/release_analytics.h"
#include "domain/diagnostics/security_analytics.h"
#include "domain/download/download_providers.h"
#include "domain/engine/playback_tls.h"
#include "domain/epg/epg_providers.h"
#include "domain/epg/programme_guide.h"
#include "domain/live/live_providers.h"
#include "domain/player/player_providers.h"
#include "domain/player/remote_switches.h"
#include "domain/player/video_plane_switch.h"
#include "domain/remote_flags/remote_flags_runtime.h"
#include "domain/security/ca_bundle/ca_bundle_manager.h"
#include "domain/security/credential_vault.h"
#include "domain/security/sweeper_providers.h"
#include "domain/security/vault_providers.h"
#include "domain/sources/registry/source_registry.h"
#include "domain/sources/source_bytes_loader.h"
#include "domain/sources/source_manager.h"
#include "domain/sources/source_providers.h"
#include "domain/subtitle/osd_plane.h"
#include "domain/subtitle/sidecar_copies.h"
#include "domain/sync/pending_report_service.h"
#include "domain/sync/sync_providers.h"
#include "domain/thumbnail/thumbnail_path_helper.h"
#include "domain/thumbnail/thumbnail_providers.h"
#include "mpv/native_library.h"
#include "player/velune.h"
#include "presentation/app_window.h"
#include "presentation/kestro_app/kestro_app_providers.h"
#include "presentation/kestro_app/kestro_app_view_model.h"
#include "presentation/pages/storage_failure/wait_for_database_location.h"
#include "presentation/providers/app_providers.h"
#include "presentation/providers/library_providers.h"
#include "presentation/widgets/release_notes/whats_new_dialog.h"
#include "router/app_router.h"
#include "router/router_qml.h"
#include "tamb_status/tamb_status.h"
#include "toolkit/app_exit_request.h"
#include "toolkit/app_host.h"
#include "toolkit/async/failure_report.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/async/spawn.h"
#include "toolkit/frame_timings.h"
#include "toolkit/texture_item.h"

namespace kestro {

namespace {
const QString kToolkitErrorTag = QStringLiteral("QtError");
const QString kAsyncErrorTag = QStringLiteral("AsyncError");

QtMessageHandler previousMessageHandler = nullptr;

// How long an exit waits for the preferences to reach their file.
constexpr std::chrono::milliseconds kExitSettleBound{2000};

// The main database from its start-up step until the registry takes it over; the registry
// owns it from then on, and a restart within the process hands it to the next registry.
std::unique_ptr<AppDatabase> openedDatabase;

// The running app's registry and the window whose views read it, from its start-up step until
// a restart replaces it or the application object's post routine drops it.
std::unique_ptr<ProviderContainer> runningRegistry;
QPointer<AppWindow> registryWindow;

// Disposes the running registry, if any, and gives `next` to `window`'s views in its place.
void replaceRunningRegistry(std::unique_ptr<ProviderContainer> next, AppWindow* window) {
    if (registryWindow)
        registryWindow->setRegistry(nullptr);
    std::unique_ptr<ProviderContainer> previous = std::exchange(runningRegistry, std::move(next));
    registryWindow = window;
    if (registryWindow)
        registryWindow->setRegistry(runningRegistry.get());
    if (previous) {
        try {
            previous->dispose();
        } catch (...) {
            // A restart of start-up must not fail on the old registry's clean-up.
            bestEffort(FailureLevel::debug, QStringLiteral("Startup"),
                       QStringLiteral("Disposing the old registry"));
        }
    }
}

ProviderContainer& registry() {
    if (!runningRegistry)
        throw KestroError(QStringLiteral("start-up has not made the registry yet"));
    return *runningRegistry;
}

// The database the current registry owns, if start-up got that far.
std::shared_ptr<AppDatabase> registryDatabase() {
    return runningRegistry ? runningRegistry->shared(databaseProvider) : nullptr;
}

// Settled at the first frame of the root view; work that frame has no use for waits for it.
SharedFuture<void>::Promise& firstFrameDrawn() {
    static SharedFuture<void>::Promise promise;
    return promise;
}

// Settled when the player warm-up has ended, however: the thumbnail engine starts after it.
SharedFuture<void>::Promise& playerWarmedUp() {
    static SharedFuture<void>::Promise promise;
    return promise;
}

// Qt's critical and fatal messages are the toolkit's errors: log them and flush at once, so
// the entry survives a crash that follows.
void toolkitErrorHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (previousMessageHandler)
        previousMessageHandler(type, context, text);
    if (type != QtCriticalMsg && type != QtFatalMsg)
        return;
    fileLog().error(kToolkitErrorTag, text);
    fileLog().flushSync();
}

void reportStartupStopped(const std::exception& e) {
    debugConsole(QStringLiteral("[Startup] start-up stopped: %1").arg(QString::fromUtf8(e.what())));
    fileLog().error(QStringLiteral("Startup"), QStringLiteral("start-up stopped"),
                    QString::fromUtf8(e.what()));
    fileLog().flushSync();
}

// Without libmpv nothing can play: the window says why, and closing it ends the process with
// exit code 1 (the host turns the close into an exit request).
void showEngineMissing(AppWindow& window, const QString& message) {
    QQuickWindow* shown = window.window();
    if (!shown) {
        QCoreApplication::exit(1);
        return;
    }
    AppExitRequest::instance().setExitCode(1);
    shown->setTitle(QStringLiteral("Kestro"));
    if (!window.setContent(QStringLiteral("EngineMissingApp"),
                           {{QStringLiteral("message"), message}})) {
        QCoreApplication::exit(1);
    }
}

// The device service reads the stages for its crash detection: the first frame came, alive.
QCoro::Task<> markPlaneFirstFrame() {
    QCoro::Task<> staging = VideoPlaneSwitch::instance().markStage(QStringLiteral("firstFrame"));
    co_await std::move(staging);
    QCoro::Task<> living = VideoPlaneSwitch::instance().markAlive();
    co_await std::move(living);
}

void installErrorHooks() {
    previousMessageHandler = qInstallMessageHandler(toolkitErrorHandler);
    setFailureReporter([](FailureLevel level, const QString& tag, const QString& message) {
        switch (level) {
        case FailureLevel::debug:
            fileLog().debug(tag, message);
            return;
        case FailureLevel::warning:
            fileLog().warning(tag, message);
            return;
        case FailureLevel::error:
            // Escaped async work: the process may be about to end, so the line is written now.
            fileLog().error(kAsyncErrorTag, QStringLiteral("%1: %2").arg(tag, message), message);
            fileLog().flushSync();
            return;
        }
    });
}

} // namespace

void applyStoredLocale(const PreferencesStore& store) {
    if (const auto fixed = fixedLocaleOf(store.getString(kAppLocalePreference))) {
        LocaleSettings::instance().setLocale(*fixed);
    } else {
        LocaleSettings::instance().useDeviceLocale();
    }
}

void releaseAppRegistry() {
    replaceRunningRegistry(nullptr, nullptr);
}

StartupSequence buildStartupSequence(AppWindow& window) {
    StartupSequence sequence;
    sequence.synchronous(QStringLiteral("bind toolkit"), [&window] {
        // Before any view loads: the storage-failure page imports the module first.
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        // The playback diagnostics measure this window's frames while the overlay is open.
        FrameTimings::instance().setWindow(window.window());
        TextureItem::registerQmlType();
        registerBundledFontLicenses();
        // The root view's types load on the engine's loader thread while the steps below wait
        // for their files; "run app" then only creates it.
        window.preloadContent(QStringLiteral("KestroApp"));
    });
    sequence.synchronous(QStringLiteral("player binding"),
                         [] { velune::Velune::ensureInitialized(); });
    // Before anything touches sources.
    sequence.synchronous(QStringLiteral("source registry"),
                         [] { SourceRegistry::instance().bootstrap(); });
    sequence.awaited(QStringLiteral("device facts"), [] { return DeviceUtils::initialize(); });
    // Decided once, before any player exists; without a device service it stays off.
    sequence.awaited(QStringLiteral("video plane"), []() -> QCoro::Task<> {
        QCoro::Task<> deciding = VideoPlaneSwitch::instance().initialize();
        co_await std::move(deciding);
        QCoro::Task<> staging = VideoPlaneSwitch::instance().markStage(QStringLiteral("main"));
        co_await std::move(staging);
    });
    sequence.awaited(QStringLiteral("storage layout and log"), []() -> QCoro::Task<> {
        const AppStorageMigrationReport report = co_await AppStorage::ensureMigrated();
        co_await fileLog().initialize();
        if (!report.isNoOp())
            fileLog().info(QStringLiteral("AppStorage"), report.describe());
    });
    sequence.awaited(QStringLiteral("database location"), [&window]() -> QCoro::Task<> {
        const bool held = co_await waitForDatabaseLocation(window);
        // The log could not find its folder while the location was broken; now it can.
        if (held)
            co_await fileLog().initialize();
    });
    // Before any player exists: the player reads the engine-log switch once, when it is made.
    // The exit capture goes on in the background.
    sequence.awaited(QStringLiteral("diagnostics"), [] { return DiagnosticsService::bootstrap(); });
    // Not awaited; the runtime's hooks may fire while start-up goes on.
    sequence.started(QStringLiteral("remote switches"), [] { return RemoteSwitches::install(); });
    sequence.awaited(QStringLiteral("OSD plane"), [] { return OsdPlane::instance().initialize(); });
    sequence.started(QStringLiteral("preview files"),
                     [] { return SourceBytesLoader::clearTempFiles(); });
    sequence.started(QStringLiteral("sidecar copies"), [] { return clearSidecarCopies(); });
    sequence.started(QStringLiteral("legacy caches"),
                     []() -> QCoro::Task<> { co_await AppStorage::deleteLegacyCaches(); });
    // Built off the UI thread after the first frame when a source's playback verifies against
    // it. Without one the first TLS decision that asks builds it: reading the trust store maps
    // the TLS libraries, which a library of local folders and playlists never needs.
    sequence.started(QStringLiteral("CA bundle"), []() -> QCoro::Task<> {
        const SharedFuture<void> drawn = firstFrameDrawn().future();
        co_await drawn;
        ProviderContainer& container = registry();
        if (!container.exists(databaseProvider))
            co_return;
        QCoro::Task<std::vector<MediaSource>> listing =
            container.read(sourceManagerProvider).getAllSources();
        const std::vector<MediaSource> sources = co_await std::move(listing);
        const bool verifies = std::ranges::any_of(sources, [](const MediaSource& source) {
            return playbackTlsPolicyFor(source) == PlaybackTlsPolicy::verify;
        });
        if (verifies)
            co_await CaBundleManager::instance().build();
    });
    sequence.synchronous(QStringLiteral("error hooks"), installErrorHooks);
    sequence.awaited(QStringLiteral("thumbnail paths"), [] { return ThumbnailPathHelper::init(); });
    // After the error hooks, so the telemetry error tracker wraps them. Off (no base URL) it
    // makes nothing and settles the analytics at once, so no report waits for it.
    sequence.awaited(QStringLiteral("telemetry"), []() -> QCoro::Task<> {
        try {
            co_await TambStatus::init(StatsConfig::config());
        } catch (...) {
            ReleaseAnalytics::sdkSettled(false);
            throw;
        }
        ReleaseAnalytics::sdkSettled(TambStatus::isInitialized());
        co_await StabilityAnalytics::reportStartup();
    });
    sequence.awaited(QStringLiteral("preferred orientations"), [] {
        return setPreferredOrientations(
            {DeviceOrientation::portraitUp, DeviceOrientation::portraitDown,
             DeviceOrientation::landscapeLeft, DeviceOrientation::landscapeRight});
    });
    sequence.awaited(QStringLiteral("preferences"),
                     []() -> QCoro::Task<> { co_await PreferencesStore::shared(); });
    // The connection opens on its own thread at the first statement.
    sequence.synchronous(QStringLiteral("database"), [] {
        if (openedDatabase || registryDatabase())
            return;
        openedDatabase = AppDatabase::openMain();
    });
    // Only starts creating the cache folder; the index is located at the first image request.
    sequence.synchronous(QStringLiteral("image cache"), [] {
        KestroImageCacheManager::instance();
        LegacyImageCache::instance().scheduleAfterFirstFrame();
    });
    sequence.awaited(QStringLiteral("state registry"), [&window]() -> QCoro::Task<> {
        PreferencesStore* store = co_await PreferencesStore::shared();
        std::shared_ptr<AppDatabase> database =
            openedDatabase ? std::shared_ptr<AppDatabase>(std::move(openedDatabase))
                           : registryDatabase();
        // A restart within the process disposes the previous registry before the new one.
        releaseAppRegistry();
        auto container = std::make_unique<ProviderContainer>();
        // The store is opened once per process and outlives every registry.
        container->provide(sharedPreferencesProvider,
                           std::shared_ptr<PreferencesStore>(store, [](PreferencesStore*) {}));
        if (database)
            container->provide(databaseProvider, std::move(database));
        // The sweeper's source owners, before the sweeper is first read after the first frame.
        installSourceSecretOwners(*container);
        container->provide(credentialsMigratedReportProvider,
                           std::make_shared<CredentialsMigratedReport>(
                               [](ProviderContainer&, CredentialsMigratedFacts facts) {
                                   return SecurityAnalytics::reportCredentialsMigrated(facts);
                               }));
        // The comment servers, their sweeper owners and the cache janitor, over the library.
        installDanmaku(*container);
        ProviderContainer* registry = container.get();
        container->provide(playerStopProvider, std::make_shared<PlayerStop>([registry] {
                               return registry->read(playerProvider).stop();
                           }));
        container->provide(appBusyProvider, std::make_shared<AppBusyProbe>([](ProviderContainer& c) {
                               return playerKeepsAppBusy(c) || downloadsKeepAppBusy(c);
                           }));
        provideDownloadSlots(*container);
        // The video plane's layer refresh hands the device's state map to the OSD plane.
        container->provide(osdPlaneNativeStateProvider,
                           std::make_shared<OsdNativeStateApply>(
                               [](const std::optional<QVariantMap>& device) {
                                   OsdPlane::instance().applyNativeState(device);
                               }));
        provideWhatsNewOpener(*container);
        provideLiveTv(*container);
        // Makes no client, worker or file until the first guide lookup.
        container->provide<EpgService>(
            epgServiceProvider,
            std::make_shared<ProgrammeGuide>(
                std::shared_ptr<PreferencesStore>(store, [](PreferencesStore*) {})));
        container->provide(sidecarCopiesPurgeProvider,
                           std::make_shared<SidecarCopiesPurge>(purgeSidecarCopies));
        // The queue lives in the library: without one there is nothing to replay.
        if (container->exists(databaseProvider))
            container->provide(pendingReportFlushProvider,
                               std::make_shared<PendingReportFlush>([registry] {
                                   return registry->read(pendingReportServiceProvider).flush();
                               }));
        replaceRunningRegistry(std::move(container), &window);
    });
    // The queue requeues what the last run left and starts transfers only after the first frame.
    sequence.started(QStringLiteral("download queue"), []() -> QCoro::Task<> {
        const SharedFuture<void> drawn = firstFrameDrawn().future();
        co_await drawn;
        beginDownloads(registry());
    });
    // Replays what a media server missed last time; the replays wait for the vault on their own.
    sequence.started(QStringLiteral("pending reports"), []() -> QCoro::Task<> {
        ProviderContainer& container = registry();
        if (!container.exists(pendingReportFlushProvider))
            co_return;
        spawn(container.read(pendingReportFlushProvider)(), QStringLiteral("pending reports"));
    });
    // Opened while start-up goes on; its failures end in the vault's own status, never here.
    sequence.started(QStringLiteral("vault"), []() -> QCoro::Task<> {
        CredentialVault& vault = registry().read(credentialVaultProvider);
        // Every status the vault publishes goes to its field report, while telemetry runs.
        if (TambStatus::isInitialized())
            QObject::connect(&vault, &CredentialVault::statusChanged, &vault,
                             [](const VaultStatus& status) {
                                 spawn(SecurityAnalytics::reportVaultStatus(status),
                                       QStringLiteral("vault status"));
                             });
        const SharedFuture<void> opened = vault.open();
        co_await opened;
    });
    // Made now, so that the completion listener below finds the queue; its folders wait for the
    // first frame and its engine for the warm-up.
    sequence.synchronous(QStringLiteral("thumbnail services"), [] {
        provideThumbnailSlots(registry(),
                              ThumbnailSlotTiming{playerWarmedUp().future(), firstFrameDrawn().future()});
    });
    sequence.synchronous(QStringLiteral("thumbnail completion"), [] {
        // Read once so that its listener runs from now on; the thumbnails subsystem provides
        // the service it listens to.
        ProviderContainer& container = registry();
        if (container.exists(smbThumbnailServiceProvider))
            container.read(thumbnailCompletionProvider);
    });
    // The session is made first, so that its libmpv core is the process's oldest: FFmpeg's own
    // log lines reach only that one. It waits for the first frame, so that libmpv and its
    // libraries load after it, and the warm-up for the remote flags (or their time-out). What
    // start-up freed by then goes back to the system.
    sequence.started(QStringLiteral("player warm-up"), []() -> QCoro::Task<> {
        const auto warmedUp = qScopeGuard([] {
            playerWarmedUp().complete();
            ::malloc_trim(0);
        });
        const SharedFuture<void> drawn = firstFrameDrawn().future();
        co_await drawn;
        PlayerNotifier& player = registry().read(playerProvider);
        const QPointer<PlayerNotifier> session(&player);
        QCoro::Task<bool> flagsReady = RemoteFlagsRuntime::instance().ready();
        co_await std::move(flagsReady);
        if (!session)
            co_return;
        QCoro::Task<> warming = session->warmUp();
        co_await std::move(warming);
    });
    sequence.awaited(QStringLiteral("locale"), []() -> QCoro::Task<> {
        applyStoredLocale(*co_await PreferencesStore::shared());
    });
    sequence.synchronous(QStringLiteral("first frame callback"), [&window] {
        KestroAppViewModel::markFirstFrameOnceAttached(window, [] {
            if (!firstFrameDrawn().isDone()) {
                firstFrameDrawn().complete();
                spawn(markPlaneFirstFrame(), QStringLiteral("video plane first frame"));
                spawn(RemoteSwitches::checkAfterFirstFrame(), QStringLiteral("remote flags check"));
            }
        });
    });
    sequence.synchronous(QStringLiteral("run app"), [&window] {
        spawn(VideoPlaneSwitch::instance().markStage(QStringLiteral("runApp")),
              QStringLiteral("video plane stage"));
        LocaleSettings::instance().attachEngine(&window.engine());
        exposeRouterToQml(window.engine(), registry().read(routerProvider));
        auto* root = new KestroAppViewModel(registry(), &window);
        if (!window.setContent(QStringLiteral("KestroApp"),
                               {{QStringLiteral("app"), QVariant::fromValue(root)}})) {
            throw KestroError(QStringLiteral("the root view could not be created"));
        }
        root->dependenciesResolved(window.window()->size());
    });
    return sequence;
}

int startApp(AppHost& host) {
    // Before the process writes its first file.
    usePrivateFileModes();
    // Before any SQLite connection of the process exists.
    configureSqliteTempDirectory();
    auto* window = new AppWindow(host.window, QCoreApplication::instance());
    // The window's items lay their text out again as they are torn down, which needs the
    // application's font database: they go when the event loop ends, not with the application.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                     QCoreApplication::instance(), [guard = QPointer<AppWindow>(window)] {
                         delete guard.data();
                     });
    // The registry's services (the player, the database's connection thread) end while the
    // application object still stands.
    qAddPostRoutine(releaseAppRegistry);
    // Whatever an exit's handlers stored or logged reaches its file before the process ends.
    AppExitRequest::instance().setFinalStep(kExitSettleBound, settleForExit);
    spawn(
        [window]() -> QCoro::Task<> {
            try {
                co_await buildStartupSequence(*window).run();
            } catch (const velune::LibmpvNotFoundError& e) {
                reportStartupStopped(e);
                showEngineMissing(*window, e.message());
            } catch (const std::exception& e) {
                reportStartupStopped(e);
                QCoreApplication::exit(1);
            }
        },
        QStringLiteral("startup"));
    return 0;
}

} // namespace kestro
