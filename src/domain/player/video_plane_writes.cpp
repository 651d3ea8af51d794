/*
 * Computes what the video plane should do and which mpv properties that takes, leaving the writing
 * itself to the caller. A track list or a video-params report yields a size, the size yields an
 * action, and the engine version and the track selection yield an order from which the list of
 * writes is built. Nothing is kept between calls. The lists must be applied from front to back,
 * since some name "vo" twice and rely on the step between.
 */
#include "domain/player/video_plane_writes.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/engine_build/engine_versions.h"

namespace kestro {

QString toName(VideoPlaneAttachOrder order) {
    switch (order) {
    case VideoPlaneAttachOrder::legacy:
        return QStringLiteral("legacy");
    case VideoPlaneAttachOrder::inPlace:
        return QStringLiteral("inPlace");
    case VideoPlaneAttachOrder::surfaceFirst:
        return QStringLiteral("surfaceFirst");
    }
    // Reached only by a value outside the enumerators; the result is then a null string.
    return {};
}

VideoPlaneParamsAction videoPlaneParamsAction(VideoPlaneSize attached, VideoPlaneSize next,
                                              std::optional<VideoPlaneSize> pending) {
    if (next.width < 1 || next.height < 1)
        return VideoPlaneParamsAction::ignore;
    // With an attach in flight only its size matters: attached 1920x1080, pending 1280x720 and
    // next 1920x1080 attaches again, because the pending one is about to replace the old size.
    if (!pending)
        return next == attached ? VideoPlaneParamsAction::verifySameSize
                                : VideoPlaneParamsAction::attach;
    return next == *pending ? VideoPlaneParamsAction::ignore : VideoPlaneParamsAction::attach;
}

VideoPlaneAttachOrder videoPlaneAttachOrderFor(const QString& mpvVersion, bool audioSelected,
                                               bool legacyRequested, bool refreshable) {
    if (legacyRequested)
        return VideoPlaneAttachOrder::legacy;
    // A minor of 41 passes and 40 does not. A version text that gives no minor falls back to
    // legacy.
    const std::optional<int> minor = parseMpvMinor(mpvVersion);
    if (minor && *minor > 40)
        return refreshable && audioSelected ? VideoPlaneAttachOrder::surfaceFirst
                                            : VideoPlaneAttachOrder::inPlace;
    return VideoPlaneAttachOrder::legacy;
}

MpvPropertyWrites videoPlaneAttachWrites(VideoPlaneAttachOrder order, bool voWasGpu,
                                         bool reselect, int width, int height, qint64 wid) {
    const QString size = QString::number(width) + QLatin1Char('x') + QString::number(height);
    const QString surface = QString::number(wid);
    MpvPropertyWrites writes;
    auto add = [&](const char* name, const QString& value) {
        writes.emplace_back(QString::fromLatin1(name), value);
    };
    // A reselect closes the track before the output whatever the order is. Otherwise legacy, or
    // leaving the gpu output, only drops the output, and inPlace from an embedded output starts
    // straight with the surface size.
    if (reselect || order == VideoPlaneAttachOrder::surfaceFirst) {
        add("vid", QStringLiteral("no"));
        add("vo", QStringLiteral("null"));
    } else if (order == VideoPlaneAttachOrder::legacy || voWasGpu) {
        add("vo", QStringLiteral("null"));
    }
    // Size and wid come before "vo", so the output that opens finds the new surface, and "vid"
    // comes last, so the decoder starts with hwdec and output in place. For inPlace at 1920x1080
    // from an embedded output these five writes are the whole list.
    add("android-surface-size", size);
    add("wid", surface);
    add("hwdec", QStringLiteral("mediacodec"));
    add("vo", QStringLiteral("mediacodec_embed"));
    add("vid", QStringLiteral("auto"));
    return writes;
}

// Both lists clear "wid" only after "vo" is null, so the surface is not taken from an output still
// using it. They differ in whether the track is closed before or after that.
MpvPropertyWrites videoPlaneDetachWrites(VideoPlaneAttachOrder order) {
    if (order == VideoPlaneAttachOrder::legacy)
        return {{"vo", "null"}, {"wid", "0"}, {"vid", "no"}};
    return {{"vid", "no"}, {"vo", "null"}, {"wid", "0"}};
}

// "vid" returns to auto last, so the track reopens with software decoding already chosen.
MpvPropertyWrites videoPlaneGpuSwitchWrites() {
    return {{"vid", "no"}, {"vo", "null"}, {"vo", "gpu"}, {"hwdec", "no"}, {"vid", "auto"}};
}

MpvPropertyWrites videoPlaneEmbedWithoutTrackWrites() {
    return {{"vo", "null"}, {"hwdec", "mediacodec"}, {"vo", "mediacodec_embed"}};
}

bool planeLifecycleDetaches(AppLifecycleState state) {
    return state != AppLifecycleState::resumed;
}

std::optional<VideoPlaneSize> videoTrackDisplaySize(const QString& trackListJson) {
    // Exceptions are switched off here; bad JSON gives a discarded value, which is no array.
    const nlohmann::json list = nlohmann::json::parse(trackListJson.toStdString(), nullptr, false);
    if (!list.is_array())
        return std::nullopt;
    const nlohmann::json* video = nullptr;
    for (const nlohmann::json& entry : list) {
        if (!entry.is_object())
            continue;
        const auto type = entry.find("type");
        if (type == entry.end() || *type != "video")
            continue;
        const auto albumart = entry.find("albumart");
        if (albumart != entry.end() && *albumart == true)
            continue;
        // The first match settles it: if this track lacks a usable size, later tracks are not
        // tried. The pointer refers into list, which lives to the end of the function.
        video = &entry;
        break;
    }
    if (!video)
        return std::nullopt;
    const auto number = [&](const char* key) -> std::optional<double> {
        const auto found = video->find(key);
        if (found == video->end() || !found->is_number())
            return std::nullopt;
        return found->get<double>();
    };
    const std::optional<double> w = number("demux-w");
    const std::optional<double> h = number("demux-h");
    if (!w || !h || !(*w > 0) || !(*h > 0))
        return std::nullopt;
    // In double throughout: a crafted aspect must not overflow an int on the way.
    double width = std::trunc(*w);
    double height = std::trunc(*h);
    // The aspect only ever enlarges a side: 720x480 with 0.5 becomes 720x960. The small addend
    // absorbs rounding, so 1440 times 1.3333333333 gives 1920 and not 1919.
    if (const std::optional<double> par = number("demux-par"); par && *par > 0) {
        if (*par > 1)
            width = std::floor(width * *par + 0.000001);
        else if (*par < 1)
            height = std::floor(height / *par + 0.000001);
    }
    // Done after the aspect, which applies to the unrotated picture: 1920x1080 at 90 becomes
    // 1080x1920, while 180 changes nothing.
    if (const std::optional<double> rotation = number("demux-rotation");
        rotation && (*rotation == 90 || *rotation == 270))
        std::swap(width, height);
    // Converting a double outside int range is undefined behaviour, so the check must come before
    // the casts.
    const auto fits = [](double value) {
        return std::isfinite(value) && value >= std::numeric_limits<int>::min() &&
               value <= std::numeric_limits<int>::max();
    };
    if (!fits(width) || !fits(height))
        return std::nullopt;
    return VideoPlaneSize{int(width), int(height)};
}

} // namespace kestro
