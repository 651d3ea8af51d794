#pragma once

#include <QString>
#include <optional>

#include "core/lifecycle/app_lifecycle_state.h"
#include "domain/diagnostics/mpv_property_reader.h"

namespace kestro {

// Which writes attach and detach the plane's surface, and whether they go one by one
// (legacy) or as one batch.
enum class VideoPlaneAttachOrder { legacy, inPlace, surfaceFirst };
// "legacy", "inPlace", "surfaceFirst".
QString toName(VideoPlaneAttachOrder order);

// What a video-params report asks of the plane.
enum class VideoPlaneParamsAction { ignore, verifySameSize, attach };

struct VideoPlaneSize {
    int width = 0;
    int height = 0;

    bool operator==(const VideoPlaneSize&) const = default;
};

// `attached` is the size of the last successful attach, `pending` that of the attaches in
// flight: a new size below 1 is ignored; without an attach pending the same size only
// re-verifies and another attaches; with one pending its own size is ignored.
VideoPlaneParamsAction videoPlaneParamsAction(VideoPlaneSize attached, VideoPlaneSize next,
                                              std::optional<VideoPlaneSize> pending);

// Legacy when requested or for engines before 0.41; else surfaceFirst for a refreshable file
// with audio selected, inPlace otherwise.
VideoPlaneAttachOrder videoPlaneAttachOrderFor(const QString& mpvVersion, bool audioSelected,
                                               bool legacyRequested, bool refreshable);

MpvPropertyWrites videoPlaneAttachWrites(VideoPlaneAttachOrder order, bool voWasGpu,
                                         bool reselect, int width, int height, qint64 wid);
MpvPropertyWrites videoPlaneDetachWrites(VideoPlaneAttachOrder order);
// From the embedded output to "gpu", for software decoding to draw.
MpvPropertyWrites videoPlaneGpuSwitchWrites();
// Back to the embedded output with the video track left off.
MpvPropertyWrites videoPlaneEmbedWithoutTrackWrites();

// inactive, paused, hidden and detached take the surface away.
bool planeLifecycleDetaches(AppLifecycleState state);

// The first real video track's display size from a "track-list" JSON, after the pixel aspect
// and a quarter rotation; none for bad JSON, no such track, a size that is no positive number,
// or a result that is not finite or leaves int range.
std::optional<VideoPlaneSize> videoTrackDisplaySize(const QString& trackListJson);

} // namespace kestro
