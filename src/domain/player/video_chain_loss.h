#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

#include "domain/diagnostics/mpv_property_reader.h"
#include "domain/player/video_plane_writes.h"
#include "domain/player/video_verdict_applier.h"
#include "toolkit/async/cancellable_timer.h"

namespace kestro {

// "current=… requested=… vo=…", for the log.
QString describeHwdecReading(const HwdecReading& reading);

// The video chain never came up for a new file while the surface still shows the last one.
struct VideoChainLoss {
    QString path;
    std::optional<VideoPlaneSize> displaySize;
    HwdecReading reading;

    bool operator==(const VideoChainLoss&) const = default;
};

// Watches a file that just opened on the plane until mpv decodes in hardware, the file has no
// real video, another file plays, or two readings in a row show the chain gone: after the
// first delay, up to 8 counted attempts a step apart, within the budget.
class VideoChainLossCheck {
public:
    using Read = std::function<QCoro::Task<std::optional<MpvPropertyTexts>>(QStringList names)>;

    VideoChainLossCheck(Read read, std::function<bool()> isCurrent,
                        CancellableTimerStarter timers = {},
                        std::chrono::milliseconds firstDelay = std::chrono::seconds(1),
                        std::chrono::milliseconds step = std::chrono::milliseconds(400),
                        std::chrono::milliseconds budget = std::chrono::seconds(30));

    // The loss, or none when the check ended without one.
    QCoro::Task<std::optional<VideoChainLoss>> run();

private:
    Read read_;
    std::function<bool()> isCurrent_;
    CancellableTimerStarter timers_;
    std::chrono::milliseconds firstDelay_;
    std::chrono::milliseconds step_;
    std::chrono::milliseconds budget_;
};

} // namespace kestro
