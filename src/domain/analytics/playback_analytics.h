#pragma once

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <optional>

#include "data/models/source_type.h"
#include "domain/subtitle/texture_subtitle_report.h"

namespace kestro {

// The watch-time events of the category "playback": start and end as single events, the
// heartbeats through the telemetry client's batch buffer. Each sends only while the client
// runs and never fails towards the caller.
struct PlaybackAnalytics {
    static QCoro::Task<> trackStart(SourceType sourceType, bool isOffline);
    // Buffered; nothing for 0 seconds.
    static void trackHeartbeat(SourceType sourceType, qint64 watchedSeconds);
    static QCoro::Task<> trackEnd(SourceType sourceType, int completionPercent, QString reason,
                                  std::optional<TextureSubsEndFields> textureSubs);
    // Sends the buffered heartbeats.
    static QCoro::Task<> flush();
};

// "le_1080p" for 1920 × 1080; "none" without a canvas.
QString canvasPixelBucket(int width, int height);
// "16_33ms" for 16 ms; "none" without a figure.
QString renderP95Bucket(std::optional<std::chrono::microseconds> p95);
QString toWire(SubRenderer renderer);
QString toWire(SubKind kind);
QString toWire(SubDegrade degrade);

} // namespace kestro
