// Start-up of this build, which names no telemetry base URL, over a real preferences file, then
// one of each analytics report: no client is made, so the file gains no "tamb_status_" key and
// neither Qt's message handler nor spawn's error hook is taken. Its own process, since start-up
// sets process-wide state.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQuickWindow>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/startup.h"
#include "core/preferences/preferences_store.h"
#include "core/startup/stats_config.h"
#include "core/storage/app_storage.h"
#include "domain/analytics/playback_analytics.h"
#include "domain/diagnostics/playback_tracker.h"
#include "domain/diagnostics/release_analytics.h"
#include "domain/diagnostics/security_analytics.h"
#include "presentation/app_window.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "tamb_status/error_tracker.h"
#include "tamb_status/tamb_status.h"
#include "toolkit/async/spawn.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

// The members of the preferences file, as it stands on disk.
nlohmann::json preferencesOnDisk(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nlohmann::json();
    const QByteArray bytes = file.readAll();
    return nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
}

QCoro::Task<> reportOneOfEach() {
    const FlagDecision decision{true, FlagReason::compiledDefault, std::nullopt};
    co_await ReleaseAnalytics::reportFeatureArm(RemoteFlag::videoPlane, decision, 3, "v0.41.0");
    co_await ReleaseAnalytics::reportEngineProfile("v0.41.0", "6.1", "0.38");
    co_await ReleaseAnalytics::reportTextureSubsReverted(TextureSubsRevertReason::renderBudget);
    co_await ReleaseAnalytics::reportPlaybackOpenResult(PlaybackOpenResultEvent{});
    co_await ReleaseAnalytics::reportUpdateFunnel(UpdateChannelWire::beta,
                                                  UpdateFunnelStage::installed, 12);
    co_await StabilityAnalytics::reportStartup();
    VaultStatus vault;
    vault.phase = VaultPhase::open;
    co_await SecurityAnalytics::reportVaultStatus(vault);
    co_await SecurityAnalytics::reportCredentialsMigrated({2, true, true});
    co_await SecurityAnalytics::reportTlsCaBundleRejected();
    co_await SecurityAnalytics::reportTlsCertRejected(
        TlsProbeResult::unknownAt(TlsFailureHop::origin), "open", "jellyfin");
    co_await SecurityAnalytics::reportCredentialsReentryShown(CredentialStatus::needsReentry,
                                                              "webdav");
    co_await PlaybackAnalytics::trackStart(SourceType::webdav, false);
    PlaybackAnalytics::trackHeartbeat(SourceType::webdav, 30);
    co_await PlaybackAnalytics::trackEnd(SourceType::webdav, 40, "exited", std::nullopt);
    co_await PlaybackAnalytics::flush();
    PlaybackTracker tracker;
    tracker.start(SourceType::smb, false);
    tracker.setPlaying(true);
    tracker.flush();
    tracker.end(PlaybackTracker::Micros(90'000'000), PlaybackTracker::Micros(45'000'000),
                "completed");
}

TEST(StartupTelemetryOffTest, StartUpAndEveryReportLeaveNoTelemetryKeyHookOrClient) {
    ASSERT_TRUE(StatsConfig::config().serviceBaseUrl.isEmpty()) << "this build names no service";
    TempDir temp;
    XdgEnvGuard xdg(temp.path());
    ScopedInstance<AppStorageResolution> freshResolution{AppStorageResolution{}};
    // A preferences file from an earlier run, so start-up reads and rewrites a real one.
    const QString path = PreferencesStore::defaultPath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    {
        QFile seed(path);
        ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
        seed.write("{\n  \"app_locale\": \"en\"\n}");
    }

    QQuickWindow window;
    AppWindow appWindow(&window);
    runTask(buildStartupSequence(appWindow).run());
    runTask(reportOneOfEach());
    PreferencesStore* store = runTask(PreferencesStore::shared().wait());
    ASSERT_EQ(store->path(), path);
    // A write of its own, so the file on disk is the store's own once it has settled.
    runTask(store->setBool(QStringLiteral("startup_telemetry_off_probe"), true));
    runTask(store->settle());

    const nlohmann::json onDisk = preferencesOnDisk(path);
    ASSERT_TRUE(onDisk.is_object());
    EXPECT_EQ(onDisk.value("app_locale", ""), "en");
    EXPECT_TRUE(onDisk.contains("startup_telemetry_off_probe"));
    for (const auto& [key, value] : onDisk.items())
        EXPECT_FALSE(QString::fromStdString(key).startsWith("tamb_status_")) << key;
    for (const QString& key : store->keys())
        EXPECT_FALSE(key.startsWith("tamb_status_")) << key.toStdString();
    EXPECT_FALSE(TambStatus::isInitialized()) << "no client";
    EXPECT_FALSE(ErrorTracker::isHooked()) << "Qt's message handler is the app's own";
    const SpawnErrorHook spawnHook = setSpawnErrorHook({});
    EXPECT_FALSE(spawnHook) << "nothing sees what escapes a task";
    setSpawnErrorHook(spawnHook);
    EXPECT_EQ(ReleaseAnalytics::installScope(), "");
    releaseAppRegistry();
}

} // namespace
} // namespace kestro::test
