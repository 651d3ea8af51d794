#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "domain/engine/playback_tls.h"
#include "domain/thumbnail/engine/thumbnail_messages.h"
#include "domain/thumbnail/thumbnail_scheduler.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/text_map.h"

namespace kestro {

class ThumbnailRunGate;
class ThumbnailSelfHeal;

// What the generator answers for one request.
struct MpvThumbnailOutcome {
    GrabStatus status = GrabStatus::internalError;
    std::int64_t elapsedMs = 0;
    std::optional<QString> detail;

    // A status after which another backend may still try.
    bool allowsFallback() const;
    bool operator==(const MpvThumbnailOutcome&) const = default;
};

// Workers and decoder threads per engine.
struct ThumbnailDevicePolicy {
    int workers = 2;
    int threads = 2;

    // The flag marks a small device; this build never sets it.
    static ThumbnailDevicePolicy forDevice(bool smallDevice);
    static ThumbnailDevicePolicy current() { return forDevice(false); }
    QString toString() const; // "ThumbnailDevicePolicy(workers=2, threads=2)"
    bool operator==(const ThumbnailDevicePolicy&) const = default;
};

// What the generator hands the scheduler factory.
struct MpvSchedulerConfig {
    ThumbnailDevicePolicy policy;
    QString libraryPath;
    ThumbnailRunGate* gate = nullptr;
    ThumbnailScheduler::EngineReady engineReady;
    std::function<std::optional<QString>()> markerPath;
    QString build;
};
using ThumbnailSchedulerFactory =
    std::function<std::unique_ptr<ThumbnailScheduler>(const MpvSchedulerConfig&)>;
// A scheduler whose workers are kestro-thumbnail-worker processes.
std::unique_ptr<ThumbnailScheduler> makeProcessThumbnailScheduler(const MpvSchedulerConfig& config);

// "Name: value" lines in map order; an entry whose name is empty or holds CR, LF or ":", or
// whose value holds CR or LF, is left out.
QStringList httpHeaderFields(const TextMap& headers);
// A file URL as the local path it names (percent-decoded); every other URL unchanged.
QString mpvInputFor(const QString& url);
// The TLS options the player would give this URL under the policy.
QCoro::Task<std::optional<QString>> thumbnailTlsOptions(PlaybackTlsPolicy policy, QString url);

// The front the thumbnail services call: asks the self-heal once whether the headless engine may
// run, walks credentialed redirects, decides the TLS and lavf options, and hands the job to the
// scheduler. UI thread only.
class MpvThumbnailGenerator {
public:
    struct Dependencies {
        // Subscribes the gate to the player and the lifecycle; answers the undo.
        std::function<std::function<void()>()> wireGate;
        ThumbnailScheduler::EngineReady engineReady;
        ThumbnailRunGate& gate;
        ThumbnailSelfHeal& selfHeal;
        ThumbnailSchedulerFactory schedulerFactory = makeProcessThumbnailScheduler;
        // The libmpv the player binding resolved; never resolves it itself.
        std::function<std::optional<QString>()> libraryPath;
    };

    explicit MpvThumbnailGenerator(Dependencies dependencies);
    ~MpvThumbnailGenerator();
    MpvThumbnailGenerator(const MpvThumbnailGenerator&) = delete;
    MpvThumbnailGenerator& operator=(const MpvThumbnailGenerator&) = delete;

    QCoro::Task<MpvThumbnailOutcome> generate(TextMap headers, QString key, QString outputPath,
                                              PlaybackTlsPolicy tlsPolicy, QString url,
                                              std::optional<double> positionSeconds = std::nullopt,
                                              bool still = false);
    bool cancel(const QString& key);
    QCoro::Task<bool> ready();
    bool available() const;
    ThumbnailDevicePolicy policy();
    QCoro::Task<> dispose();
    // The undo of the gate wiring, once it was made.
    std::function<void()> takeGateUndo() { return std::move(gateUndo_); }

private:
    struct Probe {
        SharedFuture<void>::Promise wake;
        bool cancelled = false;
    };

    void wireGateOnce();
    ThumbnailScheduler& scheduler(const QString& libraryPath);
    QCoro::Task<std::optional<MpvThumbnailOutcome>>
    probeRedirects(QString key, QString& url, TextMap& headers, PlaybackTlsPolicy tlsPolicy,
                   std::chrono::steady_clock::time_point started);

    Dependencies deps_;
    std::optional<ThumbnailDevicePolicy> policy_;
    std::unique_ptr<ThumbnailScheduler> scheduler_;
    bool declined_ = false;
    std::map<QString, std::shared_ptr<Probe>> probes_;
    std::function<void()> gateUndo_;
    bool wired_ = false;
    bool optionsLogged_ = false;
    bool disposed_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace kestro
