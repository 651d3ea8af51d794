#pragma once

#include <QVariant>
#include <QtGlobal>
#include <chrono>
#include <optional>

namespace kestro::velune {

// Render timings of one video output as its native side measures them: how many renders the
// figures cover (`count`) out of all renders so far (`total`), wall-clock and processor time.
struct VideoRenderStats {
    qint64 count = 0;
    qint64 total = 0;
    std::chrono::microseconds wallP50{0};
    std::chrono::microseconds wallP95{0};
    std::chrono::microseconds wallMax{0};
    std::chrono::microseconds cpuP50{0};
    std::chrono::microseconds cpuP95{0};

    bool operator==(const VideoRenderStats&) const = default;

    // A value only for a map holding all seven keys ("count", "total", "wallP50Us",
    // "wallP95Us", "wallMaxUs", "cpuP50Us", "cpuP95Us"), each an integer.
    static std::optional<VideoRenderStats> fromMap(const QVariant& value);
    // "VideoRenderStats(n=3/5 wall p50=...us p95=...us max=...us cpu p50=...us p95=...us)".
    QString toString() const;
};

} // namespace kestro::velune
