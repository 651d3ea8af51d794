/*
 * Turns playback facts into analytics properties with a small, fixed set of texts and hands them
 * to the telemetry client. Start and end events go out through trackAnalyticsQuietly, while
 * heartbeats are put in the client's buffer, which flush() sends. trackEnd does not flush, so a
 * caller that wants the last heartbeats sent has to call flush() as well. While the client is not
 * initialized, each call drops its data instead of keeping it for later.
 */
#include "domain/analytics/playback_analytics.h"

#include "domain/analytics/analytics_gate.h"
#include "tamb_status/tamb_status.h"
#include "toolkit/async/failure_report.h"

namespace kestro {

namespace {
using Json = nlohmann::ordered_json;
const QString kPlaybackAnalyticsTag = QStringLiteral("PlaybackAnalytics");

Json baseProperties(SourceType sourceType) {
    // Cuts "SourceCategory.mediaServer" at the dot and keeps "mediaServer".
    const QString category = toString(sourceTypeCategory(sourceType)).section(QLatin1Char('.'), 1);
    return Json{{"source_type", toWire(sourceType).toStdString()},
                {"source_category", category.toStdString()}};
}
} // namespace

QString canvasPixelBucket(int width, int height) {
    if (width <= 0 || height <= 0)
        return QStringLiteral("none");
    // Widened before multiplying: 50000 × 50000 is 2,500,000,000, which overflows a 32-bit int.
    const qint64 pixels = qint64(width) * height;
    // The limits are the pixel counts of 16:9 frames, here 1280 × 720 = 921,600, and include the
    // limit itself. Only the area counts: 1080 × 1920 falls in le_1080p just as 1920 × 1080 does,
    // and 2560 × 1080 = 2,764,800 in le_1440p.
    if (pixels <= 921'600)
        return QStringLiteral("le_720p");
    if (pixels <= 2'073'600)
        return QStringLiteral("le_1080p");
    if (pixels <= 3'686'400)
        return QStringLiteral("le_1440p");
    if (pixels <= 8'294'400)
        return QStringLiteral("le_2160p");
    return QStringLiteral("gt_2160p");
}

QString renderP95Bucket(std::optional<std::chrono::microseconds> p95) {
    using namespace std::chrono_literals;
    if (!p95 || *p95 < 0us)
        return QStringLiteral("none");
    // Compared in microseconds, so nothing is rounded: 3,999 µs is lt_4ms and 4,000 µs is already
    // 4_8ms.
    if (*p95 < 4ms)
        return QStringLiteral("lt_4ms");
    if (*p95 < 8ms)
        return QStringLiteral("4_8ms");
    if (*p95 < 16ms)
        return QStringLiteral("8_16ms");
    // Tested before the last return, which is left with 16 ms up to just under 33 ms.
    if (*p95 >= 33ms)
        return QStringLiteral("ge_33ms");
    return QStringLiteral("16_33ms");
}

// The wire names are spelled out, so renaming an enumerator does not change what is reported.
QString toWire(SubRenderer renderer) {
    switch (renderer) {
    case SubRenderer::none:
        return QStringLiteral("none");
    case SubRenderer::mpvOsd:
        return QStringLiteral("mpv_osd");
    case SubRenderer::mpvOsdTexture:
        return QStringLiteral("mpv_osd_texture");
    case SubRenderer::mpvCanvas:
        return QStringLiteral("mpv_canvas");
    case SubRenderer::mpvSource:
        return QStringLiteral("mpv_source");
    case SubRenderer::tessel:
        return QStringLiteral("tessel");
    }
    return {};
}

QString toWire(SubKind kind) {
    switch (kind) {
    case SubKind::none:
        return QStringLiteral("none");
    case SubKind::bitmap:
        return QStringLiteral("bitmap");
    case SubKind::ass:
        return QStringLiteral("ass");
    case SubKind::text:
        return QStringLiteral("text");
    }
    return {};
}

QString toWire(SubDegrade degrade) {
    switch (degrade) {
    case SubDegrade::none:
        return QStringLiteral("none");
    case SubDegrade::canvas075:
        return QStringLiteral("canvas_075");
    case SubDegrade::sourceSize:
        return QStringLiteral("source_size");
    case SubDegrade::tessel:
        return QStringLiteral("tessel");
    }
    return {};
}

QCoro::Task<> PlaybackAnalytics::trackStart(SourceType sourceType, bool isOffline) {
    if (!TambStatus::isInitialized())
        co_return;
    Json properties = baseProperties(sourceType);
    properties["is_offline"] = isOffline;
    co_await trackAnalyticsQuietly(QStringLiteral("playback"), QStringLiteral("playback_start"),
                                   std::move(properties));
}

void PlaybackAnalytics::trackHeartbeat(SourceType sourceType, qint64 watchedSeconds) {
    // Negative spans are dropped along with zero, so a heartbeat can't lower a watched total.
    if (!TambStatus::isInitialized() || watchedSeconds <= 0)
        return;
    Json properties = baseProperties(sourceType);
    properties["watched_seconds"] = watchedSeconds;
    TambStatus::instance().trackBuffered(std::move(properties));
}

QCoro::Task<> PlaybackAnalytics::trackEnd(SourceType sourceType, int completionPercent,
                                          QString reason,
                                          std::optional<TextureSubsEndFields> textureSubs) {
    if (!TambStatus::isInitialized())
        co_return;
    Json properties = baseProperties(sourceType);
    properties["completion_percent"] = completionPercent;
    properties["end_reason"] = reason.toStdString();
    // The five subtitle properties are added together or not at all. An event without them had no
    // subtitle report, which differs from one whose sub_renderer is "none".
    if (textureSubs) {
        properties["sub_renderer"] = toWire(textureSubs->renderer).toStdString();
        properties["sub_kind"] = toWire(textureSubs->kind).toStdString();
        // Size and render time go out as buckets; the exact figures are not part of the event.
        properties["canvas_px_bucket"] =
            canvasPixelBucket(textureSubs->canvasWidth, textureSubs->canvasHeight).toStdString();
        properties["sub_render_p95_bucket"] = renderP95Bucket(textureSubs->renderP95).toStdString();
        properties["sub_degrade"] = toWire(textureSubs->degrade).toStdString();
    }
    co_await trackAnalyticsQuietly(QStringLiteral("playback"), QStringLiteral("playback_end"),
                                   std::move(properties));
}

QCoro::Task<> PlaybackAnalytics::flush() {
    if (!TambStatus::isInitialized())
        co_return;
    // A failed flush is passed to bestEffort and goes no further, so the awaiting caller sees a
    // normal return.
    try {
        co_await TambStatus::instance().flushEvents();
    } catch (...) {
        bestEffort(FailureLevel::debug, kPlaybackAnalyticsTag, QStringLiteral("Flushing"));
    }
}

} // namespace kestro
