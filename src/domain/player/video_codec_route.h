#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <QHash>
#include <vector>

#include "domain/diagnostics/mpv_property_reader.h"
#include "domain/engine/mpv_decoder_capability.h"
#include "domain/engine/mpv_file_event.h"
#include "domain/player/engine_load_report.h"
#include "domain/player/video_verdicts.h"
#include "toolkit/async/cancellable_timer.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/subscription.h"

namespace kestro {

// The route a load report allows with the decoders at hand; provisional while the decoder
// table is unknown.
VideoRouteVerdict judgeEngineLoad(const EngineLoadReport& report,
                                  const MpvDecoderCapability& capability);

// Route verdicts per path for the session, the 256 most recently used.
class VideoRouteCache {
public:
    static constexpr int kCapacity = 256;

    std::optional<VideoRouteVerdict> lookup(const QString& path);
    void remember(const QString& path, VideoRouteVerdict verdict);
    int size() const { return int(order_.size()); }

private:
    std::list<std::pair<QString, VideoRouteVerdict>> order_; // oldest first
    QHash<QString, std::list<std::pair<QString, VideoRouteVerdict>>::iterator> index_;
};

// Waits, at most 20 s, for the engine's load report of one open: woken by the engine's file
// events and by the streams given, and polling every 250 ms otherwise.
class EngineLoadWatch {
public:
    static constexpr std::chrono::milliseconds kBudget{20000};
    static constexpr std::chrono::milliseconds kPoll{250};
    static constexpr int kIdleAnswers = 3;

    using Read = std::function<QCoro::Task<std::optional<MpvPropertyTexts>>(QStringList keys)>;
    // Subscribes a listener to one stream; dropping the answer ends it.
    using Listen = std::function<std::unique_ptr<Subscription>(std::function<void()> onEvent)>;
    using ListenFileEvents = std::function<std::unique_ptr<Subscription>(
        std::function<void(const MpvFileEvent&)> onEvent)>;
    using ListenLines =
        std::function<std::unique_ptr<Subscription>(std::function<void(const QString&)> onLine)>;

    // Error lines are only watched (the unrecognised-format line) when `fallbackErrors` is given.
    static std::shared_ptr<EngineLoadWatch> start(ListenLines fallbackErrors,
                                                  ListenFileEvents fileEvents,
                                                  std::vector<Listen> wakeStreams,
                                                  CancellableTimerStarter timers = {});

    QCoro::Task<std::optional<EngineLoadReport>> wait(std::function<bool()> current, Read read);
    QCoro::Task<> cancel();
    bool cancelled() const { return cancelled_; }

    // The stream entry points.
    void onFileEvent(const MpvFileEvent& event);
    void onErrorLine(const QString& line);
    void wake();

private:
    explicit EngineLoadWatch(CancellableTimerStarter timers);
    QCoro::Task<std::optional<EngineLoadReport>> waiting(std::function<bool()> current, Read read);

    CancellableTimerStarter timers_;
    bool cancelled_ = false;
    std::optional<qint64> adopted_;
    bool unrecognizedFormat_ = false;
    bool fileEnded_ = false;
    std::optional<SharedFuture<void>::Promise> wake_;
    std::unique_ptr<Subscription> fileSub_;
    std::vector<std::unique_ptr<Subscription>> wakeSubs_;
    std::unique_ptr<Subscription> errorSub_;
};

// Holds the error lines written while a load is judged, and drops those of a refused file.
class LoadErrorHold {
public:
    void begin(std::shared_ptr<EngineLoadWatch> watch, qint64 file);
    LoadErrorFate offer(const QString& line, const std::function<bool(qint64)>& isCurrent);
    // The held lines, when `watch` is the active one.
    std::optional<QStringList> end(const std::shared_ptr<EngineLoadWatch>& watch);
    void setRefusedFile(qint64 file) { refusedFile_ = file; }

    const std::shared_ptr<EngineLoadWatch>& watch() const { return watch_; }

private:
    std::shared_ptr<EngineLoadWatch> watch_;
    std::optional<qint64> file_;
    QStringList held_;
    std::optional<qint64> refusedFile_;
};

} // namespace kestro
