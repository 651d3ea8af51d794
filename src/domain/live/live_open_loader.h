#pragma once

#include <QByteArray>
#include <QList>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "domain/epg/live_open.h"
#include "domain/sources/source_manager.h"
#include "toolkit/async/cancellable_timer.h"

namespace kestro {

// The watchdog of one load: how long the load may wait for the first byte and between two
// progress reports, and where progress goes.
class LiveOpenLoadWatch {
public:
    static constexpr std::chrono::seconds kIdleTimeout{30};
    static constexpr std::chrono::seconds kFirstByteTimeout{45};

    LiveOpenLoadWatch(CancellableTimerStarter timers,
                      std::function<void(std::chrono::seconds)> onStall,
                      std::function<void(const LiveOpenProgress&)> onProgress);

    // (Re-)arms the watchdog with 45 s while no byte came, else 30 s.
    void waiting(bool firstByte);
    void idle();
    void report(const LiveOpenProgress& progress);
    // Final: no timer is armed and no progress reported after it.
    void stop();
    bool isStopped() const { return stopped_; }

    // Aborts the in-flight work of this load (the probe) once the load is answered.
    const std::shared_ptr<OpenCancelToken> ownToken = std::make_shared<OpenCancelToken>();
    // Answered instead of a timeout when the load gives up (a direct stream plays as is).
    std::optional<LiveOpenResult> fallbackResult;

private:
    CancellableTimerStarter timers_;
    std::function<void(std::chrono::seconds)> onStall_;
    std::function<void(const LiveOpenProgress&)> onProgress_;
    std::shared_ptr<void> timer_;
    bool stopped_ = false;
};

// What the direct-stream probe saw: the type the server announced, the bytes of a text answer
// (none for media), the redirects followed and the status.
struct LiveStreamProbe {
    std::optional<QString> contentType;
    QByteArray bytes;
    QList<QUrl> redirects;
    int status = 0;
};

// Opens IPTV sources: a playlist through its adapter, a direct stream after a probe that tells
// a stream from an HLS master or a whole channel list. Bounded by a total deadline and by the
// watchdog; the first of run, deadline, watchdog and cancellation answers.
class SourceLiveOpenLoader final : public LiveOpenLoader {
public:
    static constexpr std::chrono::seconds kDeadline{300};
    static constexpr std::chrono::seconds kProbeCap{10};
    static constexpr std::chrono::seconds kProbeConnectTimeout{8};
    // A probed text above this many bytes is taken for media.
    static constexpr qsizetype kMaxProbeBytes = 33'554'432;
    // Bytes inspected for binary ones before an unlabelled answer counts as text.
    static constexpr qsizetype kInspectedBytes = 1024;

    // `sources` is read at each load, so the source manager is made only when first needed.
    explicit SourceLiveOpenLoader(std::function<SourceManager&()> sources,
                                  CancellableTimerStarter timers = {});

    QCoro::Task<LiveOpenResult>
    load(MediaSource source, std::shared_ptr<OpenCancelToken> token, LiveOpenLabels labels,
         std::function<void(const LiveOpenProgress&)> onProgress) override;

    struct Run;

private:
    std::function<SourceManager&()> sources_;
    CancellableTimerStarter timers_;
};

} // namespace kestro
