/*
 * Reacts to the application going to the background, coming back and quitting, and runs the
 * one-off work that follows the first drawn frame. Qt's state signals are mapped and passed to
 * handleLifecycleState, which records the time of a pause in pausedAt_; resumeHandling later
 * measures from it and clears it. Start-up calls markFirstFrameOnceAttached, which leads to
 * afterFirstFrame. The longer steps are spawned coroutines, and those that use the view-model
 * again after a delay keep a QPointer to it.
 */
#include "presentation/kestro_app/kestro_app_view_model.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QTimer>
#include <chrono>

#include "core/device/device_utils.h"
#include "core/image_cache/legacy_image_cache.h"
#include "core/localization/locale_settings.h"
#include "core/logging/debug_console.h"
#include "core/logging/file_log_service.h"
#include "core/preferences/preferences_providers.h"
#include "core/preferences/preferences_store.h"
#include "core/startup/changelog.h"
#include "data/database/database_providers.h"
#include "domain/danmaku/danmaku_cache_janitor.h"
#include "domain/player/remote_switches.h"
#include "domain/playlist/playlist_manager.h"
#include "domain/playlist/playlist_providers.h"
#include "domain/security/sweeper_providers.h"
#include "domain/sources/source_providers.h"
#include "presentation/app_window.h"
#include "presentation/kestro_app/kestro_app_providers.h"
#include "presentation/providers/app_providers.h"
#include "toolkit/async/delay.h"
#include "toolkit/async/spawn.h"
#include "toolkit/clock.h"

namespace kestro {

namespace {
const QString kKestroAppTag = QStringLiteral("KestroApp");
// Compared with a difference of two microsecond timestamps: 60'000'000 is 60 s. The log texts in
// resumeHandling spell out the 60 s, so they have to change along with this value.
constexpr std::int64_t kBackgroundThresholdMicros = 60'000'000;
const QString kLastSeenVersionKey = QStringLiteral("last_seen_version");
} // namespace

KestroAppViewModel::KestroAppViewModel(ProviderContainer& container, QObject* parent,
                                       CancellableTimerStarter timers)
    : QObject(parent), container_(container), timers_(std::move(timers)) {
    // Without a QGuiApplication, for instance when no application object exists, nothing is
    // connected and lifecycle states arrive solely through direct calls of handleLifecycleState.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    if (auto mapped = lifecycleStateFromQt(state)) handleLifecycleState(*mapped);
                });
        // Quitting is reported through its own signal and treated as detached, so the player gets
        // its stop request on that path too.
        connect(app, &QCoreApplication::aboutToQuit, this,
                [this] { handleLifecycleState(AppLifecycleState::detached); });
    }
}

void KestroAppViewModel::handleLifecycleState(AppLifecycleState state) {
    fileLog().info(kKestroAppTag, QStringLiteral("AppLifecycleState changed to: ") + toWire(state));
    switch (state) {
    case AppLifecycleState::resumed:
        RemoteSwitches::onResume();
        spawn(resumeHandling(), QStringLiteral("resume handling"));
        break;
    case AppLifecycleState::inactive:
    case AppLifecycleState::paused:
        // The latest call wins: inactive at 10 s followed by paused at 12 s leaves 12 s, and the
        // background time counts from there.
        pausedAt_ = Clock::instance().now();
        break;
    case AppLifecycleState::hidden:
        break;
    case AppLifecycleState::detached:
        fileLog().info(kKestroAppTag,
                       QStringLiteral("App detached - stopping player to release resources"));
        // The catch covers the lookup and the call that makes the stop task. It keeps an exception
        // from leaving the slot that runs while the application is quitting.
        try {
            if (container_.exists(playerStopProvider))
                spawn(container_.read(playerStopProvider)(), QStringLiteral("stop player"));
        } catch (const std::exception& e) {
            fileLog().warning(kKestroAppTag, QStringLiteral("Failed to stop player on detach: ") +
                                                 QString::fromUtf8(e.what()));
        }
        break;
    }
}

QCoro::Task<> KestroAppViewModel::resumeHandling() {
    // Without a recorded pause there is no duration to judge, as with a resume that no pause came
    // before. The flush of pending reports at the end is skipped as well.
    if (!pausedAt_) {
        fileLog().debug(kKestroAppTag,
                        QStringLiteral("_onAppResumed: _pausedAt is null, skipping"));
        co_return;
    }
    const std::int64_t elapsed =
        Clock::instance().now().microsSinceEpoch - pausedAt_->microsSinceEpoch;
    // Whole seconds for the log texts, rounded down: 61'500'000 gives 61. The threshold test below
    // uses the exact microseconds, so 60'400'000 counts as over 60 s although it is logged as 60.
    const std::int64_t seconds = elapsed / 1'000'000;
    fileLog().info(kKestroAppTag, QStringLiteral("App resumed after: %1s").arg(seconds));
    // Cleared before the awaits below, so a pause that comes meanwhile is measured afresh.
    pausedAt_.reset();
    QPointer<KestroAppViewModel> alive(this);
    // The container outlives the view-model, which may go while the steps below are awaited.
    ProviderContainer& container = container_;
    if (elapsed <= kBackgroundThresholdMicros) {
        fileLog().debug(kKestroAppTag,
                        QStringLiteral("Background duration %1s < threshold 60s, skipping restart")
                            .arg(seconds));
    } else {
        fileLog().info(
            kKestroAppTag,
            QStringLiteral("Background timeout exceeded (>60s), restarting SMB stream server..."));
        if (container.exists(smbStreamRestartProvider)) {
            // Held in a local so the function and all it captures last until its task has
            // finished, whatever happens to the slot during the wait.
            const SmbStreamRestart restart = container.read(smbStreamRestartProvider);
            const QString result = co_await restart();
            fileLog().info(kKestroAppTag, QStringLiteral("restartStreamServer result: ") + result);
        }
        if (container.exists(smbConnectionsClearProvider)) {
            const SmbConnectionsClear clear = container.read(smbConnectionsClearProvider);
            co_await clear();
            fileLog().info(kKestroAppTag, QStringLiteral("Cleared cached connections"));
        }
    }
    // A short background gets here too, since its branch merely logs. After a long one the SMB
    // steps have finished first, so the reports go out with the stream server already restarted.
    if (alive && container.exists(pendingReportFlushProvider)) {
        spawn(container.read(pendingReportFlushProvider)(), QStringLiteral("pending reports"));
    }
}

void KestroAppViewModel::afterFirstFrame() {
    spawn(whatsNewCheck(), QStringLiteral("whats new"));
    LegacyImageCache::instance().frameDrawn();
    DanmakuCacheJanitor::frameDrawn();
    runCredentialSweepAfterFirstFrame(container_);
    spawn(migrateFavoritesLater(), QStringLiteral("favorites migration"));
}

QCoro::Task<> KestroAppViewModel::migrateFavoritesLater() {
    QPointer<KestroAppViewModel> alive(this);
    // The wait goes through timers_, so a caller that passes its own timer starter decides when
    // the migration begins. The view-model may be gone afterwards, hence the check before
    // container_ is used.
    co_await delay(kFavoritesMigrationDelay, timers_);
    if (!alive || !container_.exists(databaseProvider))
        co_return;
    co_await migrateLocalServerFavoritesToServer(container_.read(playlistManagerProvider),
                                                 container_.read(sourceManagerProvider));
}

QCoro::Task<> KestroAppViewModel::whatsNewCheck() {
    PreferencesStore& store = container_.read(sharedPreferencesProvider);
    const QString current = QStringLiteral(KESTRO_VERSION);
    const auto lastSeen = store.getString(kLastSeenVersionKey);
    // No stored version means there is nothing to compare with: the current one is noted and no
    // dialog appears. The next start with a different version is the first that can show a
    // changelog.
    if (!lastSeen) {
        co_await store.setString(kLastSeenVersionKey, current);
        co_return;
    }
    if (*lastSeen == current) co_return;
    const QString language = toWire(LocaleSettings::instance().currentLocale());
    const auto changelog = Changelog::getChangelog(current, language);
    // Stored before the dialog is shown and even when there is no changelog, so a version is
    // announced at most once, also if the application closes during the delay below.
    co_await store.setString(kLastSeenVersionKey, current);
    if (!changelog) co_return;
    QPointer<KestroAppViewModel> alive(this);
    QCoro::Task<> settling = delay(std::chrono::milliseconds(800));
    co_await std::move(settling);
    if (alive && container_.exists(whatsNewOpenerProvider))
        container_.read(whatsNewOpenerProvider)(*changelog, current);
}

void KestroAppViewModel::dependenciesResolved(QSizeF viewSize) {
    if (orientationApplied_)
        return;
    // Set before the task is spawned, so a second call that comes while the orientation is still
    // being applied already returns early.
    orientationApplied_ = true;
    spawn(DeviceUtils::setDefaultOrientation(viewSize),
          QStringLiteral("DeviceUtils.setDefaultOrientation"));
}

void KestroAppViewModel::markFirstFrameOnceAttached(AppWindow& window,
                                                    std::function<void()> drawn) {
    // The render thread swaps many frames while the UI thread is still busy after the first
    // sync: a single-shot connection lets go as the first swap is signalled, so only that one
    // queues the work, however many follow before it runs.
    QObject::connect(
        window.window(), &QQuickWindow::frameSwapped, &window,
        [&window, drawn = std::move(drawn)] {
            // The queued call runs in the thread of the window, not in the render thread that
            // emits the signal. As the window is also the connection's context object, the call is
            // dropped once the window is destroyed, which keeps the captured reference valid.
            debugConsole(QStringLiteral("[Startup] first frame of the root view"));
            // The view-model is looked up when the frame arrives, not when the connection is made.
            // A root without one skips afterFirstFrame, but `drawn` is still called.
            if (auto* root = window.content()) {
                if (auto* app = root->property("app").value<KestroAppViewModel*>()) {
                    app->afterFirstFrame();
                }
            }
            if (drawn)
                drawn();
        },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
}

} // namespace kestro
