#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "domain/thumbnail/engine/grab_types.h"
#include "mpv/mpv_node.h"

namespace kestro {

class HeadlessMpv;

// The options a fresh engine gets, in order: software decoding without output, paused and idle,
// no track chosen by itself, no rotation, a small demuxer; then what keeps user files and
// scripts out of a worker.
std::vector<std::pair<QString, QString>> thumbnailEngineOptions(int decoderThreads);
// Sets the options (a refused one is noted and the rest still set), initialises, and on success
// asks for warnings and errors only.
InstanceSetup setUpThumbnailEngine(HeadlessMpv& engine, int decoderThreads);

// The pure steps of a grab.
std::optional<VideoTrackInfo> videoTrackFromEntry(const velune::MpvValue& entry);
// The first video track that is not album art, else the first video track, else none.
std::optional<VideoTrackInfo> pickVideoTrack(const velune::MpvValue& trackList);
struct ScaleBox {
    int width = 0;
    int height = 0;
    bool operator==(const ScaleBox&) const = default;
};
std::optional<ScaleBox> scaleBox(const VideoTrackInfo& track, int shortSideBound);
// Whole seconds into the media where a thumbnail is taken.
int smartCaptureSeconds(std::optional<double> duration);

// Turns one engine into a grabber for one request: load, pick the track, seek, take one raw frame
// scaled by the engine, stop again; every step under its deadline, cancellable at each 0.1 s
// event wait.
class MpvFrameGrabber {
public:
    using MillisecondClock = std::function<std::int64_t()>;
    using CancelTest = std::function<bool()>;

    MpvFrameGrabber(HeadlessMpv& engine, MillisecondClock clock, CancelTest cancelled,
                    GrabDeadlines deadlines = kGrabDeadlines);

    GrabResult grab(const GrabRequest& request);

private:
    HeadlessMpv& engine_;
    MillisecondClock clock_;
    CancelTest cancelled_;
    GrabDeadlines deadlines_;
};

} // namespace kestro
