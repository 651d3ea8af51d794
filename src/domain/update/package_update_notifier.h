#pragma once

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <random>

#include "core/network/cancel_token.h"
#include "core/network/http_client.h"
#include "domain/diagnostics/release_analytics.h"
#include "domain/update/apk_update.h"
#include "domain/update/update_channels_client.h"
#include "domain/update/update_source.h"
#include "toolkit/async/cancellable_timer.h"
#include "toolkit/async/shared_future.h"

namespace kestro {

class PreferencesStore;

enum class ApkInstallResult { launched, fileNotFound, unsupported };

// The bridge to the system's package installer.
class ApkInstallChannel {
public:
    virtual ~ApkInstallChannel();
    virtual QCoro::Task<bool> canRequestPackageInstalls() = 0;
    virtual QCoro::Task<ApkInstallResult> installApk(QString path) = 0;
};

// This build's channel: Linux has no installer for such a package, and handing one to anything
// else would run downloaded code. Never permitted, never installs.
class InertApkInstallChannel final : public ApkInstallChannel {
public:
    QCoro::Task<bool> canRequestPackageInstalls() override;
    QCoro::Task<ApkInstallResult> installApk(QString path) override;
};

// "130|stable|abc": build, the offer channel's name, install scope.
QString installLaunchedRecord(int build, UpdateChannelWire channel, const QString& scope);
struct InstallLaunched {
    int build = 0;
    UpdateChannelWire channel = UpdateChannelWire::legacy;
    QString scope;
    bool operator==(const InstallLaunched&) const = default;
};
std::optional<InstallLaunched> parseInstallLaunched(const QString& record);

// What the notifier works with; tests replace any part.
struct PackageUpdateSetup {
    using FunnelReporter =
        std::function<QCoro::Task<bool>(UpdateChannelWire, UpdateFunnelStage, int build)>;

    PreferencesStore* store = nullptr;
    // "apk_updates" under the application data folder.
    QString packageDirectory;
    UpdateChannelsTarget target = updateChannelsTargetOfThisBuild();
    QList<TrustedKey> keys = embeddedTrustedKeys();
    HttpClientOptions http = defaultHttpOptions();
    std::shared_ptr<ApkInstallChannel> installer = std::make_shared<InertApkInstallChannel>();
    // The running build; none when it cannot be read.
    std::function<std::optional<int>()> installedBuild = runningBuild;
    CancellableTimerStarter timers;
    FunnelReporter funnel = ReleaseAnalytics::reportUpdateFunnel;
    std::chrono::milliseconds manifestTimeout{20'000};
    std::chrono::milliseconds vettingTimeout{10'000};

    // 10 s to connect, 300 s of silence, redirects answered as they come (and so refused).
    static HttpClientOptions defaultHttpOptions();
    static std::optional<int> runningBuild();
    // The package folder of this installation.
    static QString defaultPackageDirectory();
};

// The package-download update flow: checks the signed channels document and the old manifest,
// offers a build, downloads and verifies it (size and SHA-256, streamed), remembers it across
// restarts and hands it to the install channel. A package is only ever kept as a file. UI
// thread; the app never creates it on this build (its update kind is the native updater).
class PackageUpdateNotifier final : public ApkUpdateNotifier {
    Q_OBJECT
public:
    explicit PackageUpdateNotifier(PackageUpdateSetup setup, QObject* parent = nullptr);
    ~PackageUpdateNotifier() override;

    const ApkUpdateState& state() const override { return state_; }
    // Completes when the pending install found at start has been restored (or dropped).
    SharedFuture<void> pendingLoaded() const { return pendingLoaded_; }

    QCoro::Task<> checkForUpdate() override;
    QCoro::Task<> remindLater() override;
    QCoro::Task<> skipCurrentVersion() override;
    QCoro::Task<> clearSkippedVersion() override;
    bool hasSkippedVersion() const override;
    std::optional<int> skippedBuild() const;
    bool betaChannelEnabled() const;
    QCoro::Task<> setBetaChannelEnabled(bool enabled);
    bool autoCheckEnabled() const override;
    QCoro::Task<> setAutoCheckEnabled(bool enabled) override;
    void reset() override;
    void dispose();

    QCoro::Task<> downloadApk() override;
    void cancelDownload() override;
    QCoro::Task<bool> installApk() override;
    void cancelInstallCheck() override;
    QCoro::Task<bool> retryInstallAfterPermission() override;
    QCoro::Task<bool> vetPendingInstall();
    QCoro::Task<> cleanupDownloads();

    UpdateChannelWire offerChannel() const { return offerChannel_; }
    QString packagePath(int build) const;

private:
    struct NotedChannels {
        std::optional<UpdateChannelsDocument> document;
        std::chrono::microseconds monotonic{0};
        QDateTime utc;
    };

    void publish(ApkUpdateState next);
    ApkUpdateState initialState() const;
    QCoro::Task<> restorePending();
    QCoro::Task<> reportInstalled();
    QCoro::Task<AndroidUpdateInfo> readLegacyManifest();
    QCoro::Task<> answerFromBoth(UpdateChannelsDocument document, QString keyName,
                                 std::optional<int> readyBuild, int generation);
    QCoro::Task<> applyResult(std::optional<AndroidUpdateInfo> record, std::optional<int> installed,
                              int generation, QString checkTime, std::optional<int> readyBuild,
                              UpdateChannelWire channel, bool fromBeta);
    void applyCheckError(ApkUpdateError error, int generation, std::optional<int> readyBuild);
    QCoro::Task<> recordCheck(QString checkTime, UpdateSource source);
    QCoro::Task<> saveVeto(UpdateChannelsDocument document);
    std::optional<SavedVeto> savedVeto() const;
    QCoro::Task<bool> takeback(UpdateChannelsDocument document);
    bool autoSurfaceFor(int build) const;
    void report(UpdateFunnelStage stage, int build, std::optional<UpdateChannelWire> channel = {});
    void noteChannels(std::optional<UpdateChannelsDocument> document);
    std::optional<UpdateChannelsDocument> freshChannels() const;
    std::optional<int> pendingBuild() const;
    std::optional<int> readyBuild() const;
    // Size, then (with `hash`) SHA-256: the digest taken as the download was written when given,
    // else the file read back.
    QCoro::Task<bool> verifyFile(QString path, AndroidUpdateInfo record, bool hash,
                                 std::optional<QString> written = {});
    QCoro::Task<> savePending(AndroidUpdateInfo record, QString path);
    void prune(std::optional<int> keep);
    QCoro::Task<bool> runVetting();
    void onProgress(qint64 received, qint64 total);
    // Reports the stage, deletes the file and ends in error: verifyFailed as integrityFailed,
    // downloadFailed as itself.
    void failDownload(UpdateFunnelStage stage, int build, const QString& path);
    void backToOffer();

    PackageUpdateSetup setup_;
    PreferencesStore& store_;
    std::unique_ptr<HttpClient> http_;
    UpdateChannelsClient channels_;
    ApkUpdateState state_;
    UpdateChannelWire offerChannel_ = UpdateChannelWire::legacy;
    bool fromBeta_ = false;
    int checkGeneration_ = 0;
    bool hadReadyAtCheck_ = false;
    std::optional<NotedChannels> noted_;
    int installGeneration_ = 0;
    std::optional<CancelToken> cancel_;
    int lastPercent_ = -1;
    std::chrono::microseconds sampleAt_{0};
    qint64 sampleBytes_ = 0;
    std::mt19937 random_{std::random_device{}()};
    std::optional<SharedFuture<bool>> vetting_;
    SharedFuture<void> pendingLoaded_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace kestro
