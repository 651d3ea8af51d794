#pragma once

#include <QCoroTask>
#include <QMap>
#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>

#include "domain/update/android_update_info.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

// The package-update flow's states, in the order the update channels' service defines them.
enum class ApkUpdateStatus {
    idle,
    checking,
    available,
    downloading,
    verifying,
    readyToInstall,
    awaitingPermission,
    redownloading,
    error,
    upToDate
};

enum class ApkUpdateError {
    none,
    offline,
    serverUnavailable,
    invalidManifest,
    integrityFailed,
    downloadFailed,
    installFailed,
    withdrawn
};

// One snapshot of the flow. `totalBytes` below 1 means no size was announced.
struct ApkUpdateState {
    ApkUpdateStatus status = ApkUpdateStatus::idle;
    std::optional<AndroidUpdateInfo> updateInfo;
    double downloadProgress = 0;
    // The verified package on disk.
    std::optional<QString> downloadedApkPath;
    ApkUpdateError errorType = ApkUpdateError::none;
    // ISO-8601 UTC time of the last completed check.
    std::optional<QString> lastCheckedDate;
    std::int64_t receivedBytes = 0;
    std::int64_t totalBytes = 0;
    double bytesPerSecond = 0;
    // 1 to 3 while downloading.
    int downloadAttempt = 0;
    bool isMandatory = false;
    // The offer may be shown without the user asking.
    bool autoSurface = false;
    bool checkingBeforeInstall = false;

    bool operator==(const ApkUpdateState&) const = default;
};

// The package-update state holder the update dialog and the package update tile show and drive
// (their seam; the working one is PackageUpdateNotifier). This build offers updates through its
// native updater, so the app never provides it: the dialog never opens and the tile never shows.
class ApkUpdateNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual const ApkUpdateState& state() const = 0;

    virtual QCoro::Task<> checkForUpdate() = 0;
    virtual QCoro::Task<> downloadApk() = 0;
    virtual void cancelDownload() = 0;
    // True when the system installer was launched.
    virtual QCoro::Task<bool> installApk() = 0;
    virtual void cancelInstallCheck() = 0;
    virtual QCoro::Task<bool> retryInstallAfterPermission() = 0;
    virtual QCoro::Task<> remindLater() = 0;
    virtual QCoro::Task<> skipCurrentVersion() = 0;
    virtual bool hasSkippedVersion() const = 0;
    virtual QCoro::Task<> clearSkippedVersion() = 0;
    virtual bool autoCheckEnabled() const = 0;
    virtual QCoro::Task<> setAutoCheckEnabled(bool enabled) = 0;
    virtual void reset() = 0;

signals:
    // A new snapshot was published.
    void stateChanged();
};

extern const Provider<ApkUpdateNotifier> apkUpdateProvider;

// A short size: "0 B" below 1, else B, KB, MB or GB (at most three divisions by 1024), with one
// decimal below 100 once divided. 1536 → "1.5 KB", 150000 → "146 KB".
QString formatUpdateBytes(double bytes);

// The detail line under the download bar: sizes, rate and seconds left, joined by " · ", or
// "Calculating…" with none of them.
QString updateDownloadDetailLine(const ApkUpdateState& state);

// The percentage of the download, truncated toward zero.
int updateDownloadPercent(const ApkUpdateState& state);

} // namespace kestro
