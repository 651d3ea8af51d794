/*
 * Decodes the native side's timing reply into a VideoRenderStats and prints one as text. Decoding
 * is all or nothing: one missing number discards the whole reply.
 */
#include "video/video_controller/video_render_stats.h"

#include <QVariantMap>

#include "toolkit/method_channel.h"

namespace kestro::velune {

namespace {

std::optional<qint64> integerOf(const QVariantMap& map, const char* key) {
    const auto found = map.constFind(QLatin1String(key));
    if (found == map.cend())
        return std::nullopt;
    return channelInteger(*found);
}

} // namespace

std::optional<VideoRenderStats> VideoRenderStats::fromMap(const QVariant& value) {
    // Checked by exact type, since toMap() on an unrelated type yields an empty map instead of an
    // error.
    if (value.metaType().id() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = value.toMap();
    const auto count = integerOf(map, "count");
    const auto total = integerOf(map, "total");
    const auto wallP50 = integerOf(map, "wallP50Us");
    const auto wallP95 = integerOf(map, "wallP95Us");
    const auto wallMax = integerOf(map, "wallMaxUs");
    const auto cpuP50 = integerOf(map, "cpuP50Us");
    const auto cpuP95 = integerOf(map, "cpuP95Us");
    // Tests presence, not value: a count of 0 passes, while a map without "cpuP95Us" gives none.
    if (!count || !total || !wallP50 || !wallP95 || !wallMax || !cpuP50 || !cpuP95)
        return std::nullopt;
    using std::chrono::microseconds;
    // Filled by position, so this order must match the order of the fields; two swapped timings
    // would still compile.
    return VideoRenderStats{*count,
                            *total,
                            microseconds(*wallP50),
                            microseconds(*wallP95),
                            microseconds(*wallMax),
                            microseconds(*cpuP50),
                            microseconds(*cpuP95)};
}

QString VideoRenderStats::toString() const {
    // With a count of 120 and a total of 3000 the text starts with "VideoRenderStats(n=120/3000".
    return QStringLiteral("VideoRenderStats(n=%1/%2 wall p50=%3us p95=%4us max=%5us cpu p50=%6us "
                          "p95=%7us)")
        .arg(count)
        .arg(total)
        .arg(qint64(wallP50.count()))
        .arg(qint64(wallP95.count()))
        .arg(qint64(wallMax.count()))
        .arg(qint64(cpuP50.count()))
        .arg(qint64(cpuP95.count()));
}

} // namespace kestro::velune
