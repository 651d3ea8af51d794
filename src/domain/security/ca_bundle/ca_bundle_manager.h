#pragma once

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QSslCertificate>
#include <QString>
#include <QThreadPool>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "toolkit/async/cancellable_timer.h"
#include "toolkit/async/shared_future.h"

namespace kestro {

// The platform's trust anchors, as the system's TLS configuration lists them (on Debian the
// ca-certificates store). Blocking: call it off the UI thread.
QList<QSslCertificate> systemTrustAnchors();

// Keeps the process's CA bundle: a PEM file of the platform's trust anchors in the cache
// folder that verified playback hands to the engine. The bundle is built once, on a worker
// thread, when the first TLS decision asks for it: reading the trust store maps the TLS
// libraries and runs OpenSSL's certificate code, which a run that verifies nothing never needs.
// It is usable while its file exists and the engine has not rejected it. Everything else runs
// on the UI loop.
class CaBundleManager {
public:
    // Blocking; runs on the manager's worker thread.
    using TrustAnchorSource = std::function<QList<QSslCertificate>()>;
    // The folder the bundle files live in.
    using BundleDirectory = std::function<QCoro::Task<QString>()>;
    // Called the first time the bundle is reported rejected in this process.
    using RejectionReporter = std::function<void()>;

    // How long a TLS decision waits for a build in flight before it goes on without a bundle.
    static constexpr std::chrono::milliseconds kBuildWait{3000};

    // The process's manager: the system's trust anchors, bundles in the cache folder's
    // "ca_bundle" folder.
    static CaBundleManager& instance();

    // The build wait runs on `timers` (QTimer ones when none are given).
    CaBundleManager(TrustAnchorSource anchors, BundleDirectory directory,
                    RejectionReporter reportRejected = {}, CancellableTimerStarter timers = {});
    ~CaBundleManager();
    CaBundleManager(const CaBundleManager&) = delete;
    CaBundleManager& operator=(const CaBundleManager&) = delete;

    // Gathers the anchors, writes the bundle and checks that it parses back into the same
    // certificates; only then does it become the current bundle. Calls during a build share
    // it. Never fails: a failed build is logged and leaves the current bundle as it was.
    QCoro::Task<> build();
    bool isBuilding() const;

    // The current bundle's path while the bundle is usable, else nothing.
    std::optional<QString> usableBundlePath() const;
    // As usableBundlePath, once the bundle is built: the first call starts the build, and a
    // call waits at most kBuildWait for a build in flight, so that the first opens of a run
    // are verified rather than let through unverified.
    QCoro::Task<std::optional<QString>> usableBundlePathAfterBuild();

    std::optional<QString> currentBundlePath() const;
    QString currentLabel() const { return label_; }
    bool isRejected() const { return rejected_; }

    // Writes the current bundle again when the engine found its file missing; answers whether
    // the file at `path` now holds it. One restore at a time; callers during one share it.
    QCoro::Task<bool> restore(QString path);
    // Notes that the engine rejected the bundle at `path`: for the rest of the process no
    // bundle is usable. Logs and reports once.
    void markRejected(const QString& path);

private:
    static void finishWorkAtExit();
    QCoro::Task<> runBuild();
    void startBuild();
    QCoro::Task<bool> runRestore(QString path);

    TrustAnchorSource anchors_;
    BundleDirectory directory_;
    RejectionReporter reportRejected_;
    CancellableTimerStarter timers_;
    std::unique_ptr<QThreadPool> worker_;

    std::optional<QString> pem_;
    std::optional<QString> path_;
    QString label_;
    bool rejected_ = false;
    QSet<QString> reportedEvents_;
    SharedFuture<void> building_;
    bool buildStarted_ = false; // a failed build is not tried again in this process
    SharedFuture<bool> restoring_;
};

} // namespace kestro
