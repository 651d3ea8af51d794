/*
 * Takes one raw frame from a video through a headless mpv engine. The engine is first given its
 * options and initialised; a grab then clears what an earlier one left, loads the URL, picks a
 * video track, and only then turns the track on with a scaling filter and seeks. Events are read
 * through a per-grab helper that also gathers the engine's warnings for the result. Once a file
 * has loaded, a grab ends with a stop command unless the file ended by itself. Load, capture and
 * stop have separate deadlines, measured with the injected clock.
 */
#include "domain/thumbnail/engine/frame_grabber.h"

#include <mpv/client.h>

#include <algorithm>
#include <cmath>

#include "domain/thumbnail/engine/headless_mpv.h"

namespace kestro {

using velune::MpvValue;

namespace {

// The newest lines win: a ninth pushes out the oldest.
constexpr int kLogLines = 8;
// An end-file error with this code gets its own status instead of the general load failure.
constexpr int kUnrecognizedFormat = -17;
// Smallest gap between the starts of two screenshot attempts, since events can arrive much faster
// than that.
constexpr std::int64_t kFrameAttemptGapMs = 100;

long nearest(double value) {
    return std::lround(value); // halves away from zero
}

// A property that is missing or not a number gives nullopt, so an unknown duration stays distinct
// from a zero one.
std::optional<double> parseReal(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    bool ok = false;
    const double value = text->toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

// Accepts fractional numbers too and cuts them towards zero; a missing or non-numeric entry gives
// the fallback.
int integerOr(const MpvValue& map, const char* key, int fallback) {
    const auto it = map.find(key);
    if (it == map.end() || !it->is_number())
        return fallback;
    return static_cast<int>(it->get<double>());
}

} // namespace

// No track is selected automatically, so nothing is decoded until a grab sets "vid". "idle" keeps
// the engine alive between files and "pause" keeps playback from running on. With "video-rotate"
// off the picture comes as stored, which is why the rotation travels beside the frame.
std::vector<std::pair<QString, QString>> thumbnailEngineOptions(int decoderThreads) {
    return {
        {"vo", "null"},
        {"ao", "null"},
        {"aid", "no"},
        {"sid", "no"},
        {"sub-auto", "no"},
        {"audio-file-auto", "no"},
        {"cover-art-auto", "no"},
        {"track-auto-selection", "no"},
        {"hwdec", "no"},
        {"vd-lavc-threads", QString::number(decoderThreads)},
        {"hr-seek", "no"},
        {"video-rotate", "no"},
        {"screenshot-sw", "yes"},
        {"pause", "yes"},
        {"idle", "yes"},
        {"cache", "no"},
        {"demuxer-readahead-secs", "0"},
        {"demuxer-max-bytes", "8MiB"},
        {"demuxer-max-back-bytes", "0"},
        {"network-timeout", "10"},
        {"input-default-bindings", "no"},
        {"config", "no"},
        {"load-scripts", "no"},
        {"ytdl", "no"},
        {"load-stats-overlay", "no"},
        {"load-osd-console", "no"},
        {"load-auto-profiles", "no"},
    };
}

// Options go in before initialisation, as several of them act only then. A refused option is noted
// by name and does not end the set-up; the caller reads the initialise code to learn whether the
// engine can be used.
InstanceSetup setUpThumbnailEngine(HeadlessMpv& engine, int decoderThreads) {
    InstanceSetup setup;
    for (const auto& [name, value] : thumbnailEngineOptions(decoderThreads)) {
        if (engine.setOption(name, value) < 0)
            setup.failedOptions.append(name);
    }
    setup.initializeCode = engine.initialize();
    if (setup.initializeCode >= 0)
        engine.requestLogMessages(QStringLiteral("warn"));
    return setup;
}

// Needs the type "video" and an integer id, without which the track could not be selected later.
// The other fields are optional and fall back to defaults.
std::optional<VideoTrackInfo> videoTrackFromEntry(const MpvValue& entry) {
    if (!entry.is_object())
        return std::nullopt;
    const auto type = entry.find("type");
    const auto id = entry.find("id");
    if (type == entry.end() || !type->is_string() || type->get<std::string>() != "video" ||
        id == entry.end() || !id->is_number_integer())
        return std::nullopt;
    VideoTrackInfo track;
    track.id = id->get<std::int64_t>();
    if (const auto codec = entry.find("codec"); codec != entry.end() && !codec->is_null())
        track.codec = QString::fromStdString(codec->is_string() ? codec->get<std::string>()
                                                                : codec->dump());
    track.width = integerOr(entry, "demux-w", 0);
    track.height = integerOr(entry, "demux-h", 0);
    // Brings negative and oversized angles into 0 to 359: -90 becomes 270, and 450 becomes 90.
    track.rotation = ((integerOr(entry, "demux-rotation", 0) % 360) + 360) % 360;
    if (const auto par = entry.find("demux-par"); par != entry.end() && par->is_number())
        track.pixelAspect = par->get<double>();
    const auto art = entry.find("albumart");
    track.albumArt = art != entry.end() && art->is_boolean() && art->get<bool>();
    return track;
}

// Returns the first real video track. Cover art counts as video in the track list, so it is
// remembered and used only when nothing else is found.
std::optional<VideoTrackInfo> pickVideoTrack(const MpvValue& trackList) {
    if (!trackList.is_array())
        return std::nullopt;
    std::optional<VideoTrackInfo> first;
    for (const MpvValue& entry : trackList) {
        std::optional<VideoTrackInfo> track = videoTrackFromEntry(entry);
        if (!track)
            continue;
        if (!track->albumArt)
            return track;
        if (!first)
            first = track;
    }
    return first;
}

// The box is in stored pixels; the pixel aspect serves only to find the displayed short side. It
// never enlarges, and both sides come out even: 854 x 480 with a bound of 360 has scale 0.75, so
// 640.5 becomes 640 and the height 360. A track of unknown size gives nullopt, and the grab then
// runs unscaled.
std::optional<ScaleBox> scaleBox(const VideoTrackInfo& track, int shortSideBound) {
    if (track.width <= 0 || track.height <= 0)
        return std::nullopt;
    const double par = track.pixelAspect > 0 ? track.pixelAspect : 1.0;
    const double shortSide = std::min(track.width * par, static_cast<double>(track.height));
    const double scale = shortSideBound >= shortSide ? 1.0 : shortSideBound / shortSide;
    // Halving, rounding and doubling gives an even number; the floor of 2 keeps a very thin
    // picture from vanishing.
    const int width = std::max(2, static_cast<int>(2 * nearest(track.width * scale / 2)));
    const int height = std::max(2, static_cast<int>(2 * nearest(track.height * scale / 2)));
    return ScaleBox{width, height};
}

// Picks a moment past the opening, in whole seconds. A 200 s video gives 40, a 450 s one 60, a
// 1000 s one 150 and a 7200 s one 300. Without a usable duration of at least one second it gives
// 10.
int smartCaptureSeconds(std::optional<double> duration) {
    if (!duration || std::isnan(*duration) || std::floor(*duration) < 1)
        return 10;
    const long d = static_cast<long>(std::floor(*duration));
    // Keeps the moment a second before the end: for 3 s the minimum of 5 is cut to 2, and for 1 s
    // the result is 0, which means no seek.
    const long cap = d - 1;
    if (d < 300)
        return static_cast<int>(std::min(cap, std::max(5L, nearest(d * 0.2))));
    if (d < 600)
        return static_cast<int>(std::min(cap, 60L));
    if (d < 1800)
        return static_cast<int>(std::min(cap, 150L));
    // Five percent passes the lower bound of 150 at 3000 s and reaches the upper bound of 300 at
    // 6000 s.
    return static_cast<int>(std::min(cap, std::clamp(nearest(d * 0.05), 150L, 300L)));
}

namespace {

// Turns a screenshot reply into a frame, or nullopt when the command failed or the map is not as
// expected; the capture loop takes nullopt as "try again later".
std::optional<GrabbedFrame> frameFrom(const MpvCommandResult& shot, int rotation) {
    if (shot.code < 0 || !shot.data || !shot.data->is_object())
        return std::nullopt;
    const MpvValue& map = *shot.data;
    const auto w = map.find("w");
    const auto h = map.find("h");
    const auto stride = map.find("stride");
    const auto data = map.find("data");
    if (w == map.end() || !w->is_number_integer() || h == map.end() ||
        !h->is_number_integer() || stride == map.end() || !stride->is_number_integer() ||
        data == map.end() || !data->is_binary())
        return std::nullopt;
    // A reply without a format is accepted; one that names another format is refused, as the
    // four-byte pixel checks below rest on bgr0.
    if (const auto format = map.find("format");
        format != map.end() && !(format->is_string() && format->get<std::string>() == "bgr0"))
        return std::nullopt;
    const std::int64_t width = w->get<std::int64_t>();
    const std::int64_t height = h->get<std::int64_t>();
    const std::int64_t rowBytes = stride->get<std::int64_t>();
    const auto& bytes = data->get_binary();
    // Rows may be padded, so the stride can exceed four bytes a pixel, but the last row must be
    // there in full as well. A 640 x 360 frame with stride 2560 needs 921600 bytes.
    if (width <= 0 || height <= 0 || rowBytes < 4 * width ||
        static_cast<std::int64_t>(bytes.size()) < height * rowBytes)
        return std::nullopt;
    // The bytes are copied, so the frame outlives the screenshot reply.
    return GrabbedFrame{static_cast<int>(width), static_cast<int>(height),
                        static_cast<int>(rowBytes),
                        QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<qsizetype>(bytes.size())),
                        rotation};
}

// One grab's running state: the log keeper and the stop.
class GrabRun {
public:
    GrabRun(HeadlessMpv& engine, const MpvFrameGrabber::MillisecondClock& clock,
            const GrabDeadlines& deadlines)
        : engine_(engine), clock_(clock), deadlines_(deadlines) {}

    // The grab's event reads go through here, so log lines that arrive during any wait are kept.
    // The event is still returned, and callers ignore the kinds they don't need.
    HeadlessMpvEvent take(double timeout) {
        HeadlessMpvEvent event = engine_.waitEvent(timeout);
        if (std::optional<QString> line = event.logLine()) {
            log_.append(*line);
            while (log_.size() > kLogLines)
                log_.removeFirst();
        }
        return event;
    }

    // Removes events left from an earlier grab; a late end-of-file would otherwise be taken for
    // the end of the new file. The count bounds the loop if events keep coming, and the old log
    // lines go too.
    void drain() {
        for (int i = 0; i < 1000; ++i) {
            if (take(0).id == MPV_EVENT_NONE)
                break;
        }
        log_.clear();
    }

    GrabResult finish(GrabResult result) const {
        result.log = log_;
        return result;
    }

    // Ends a grab whose file is still open, keeping the status the caller has set. It waits for
    // the end-of-file event so that the next grab starts on an idle engine; if none comes before
    // the stop deadline, the result is marked as stuck, even when it holds a good frame.
    GrabResult stopWith(GrabResult result) {
        engine_.command(QStringLiteral("stop"));
        const std::int64_t sent = clock_();
        bool ended = false;
        while (clock_() - sent < deadlines_.stop.count()) {
            if (take(0.1).id == MPV_EVENT_END_FILE) {
                ended = true;
                break;
            }
        }
        result.engineStuck = !ended;
        return finish(std::move(result));
    }

private:
    // References into the grabber that made this run, so a run must not outlive the call to grab.
    HeadlessMpv& engine_;
    const MpvFrameGrabber::MillisecondClock& clock_;
    const GrabDeadlines& deadlines_;
    QStringList log_;
};

// The stored size from the track, before scaling and rotation; the frame carries its own size.
void describeTrack(GrabResult& result, const VideoTrackInfo& track) {
    result.codec = track.codec;
    result.width = track.width;
    result.height = track.height;
}

} // namespace

MpvFrameGrabber::MpvFrameGrabber(HeadlessMpv& engine, MillisecondClock clock, CancelTest cancelled,
                                 GrabDeadlines deadlines)
    : engine_(engine), clock_(std::move(clock)), cancelled_(std::move(cancelled)),
      deadlines_(deadlines) {}

GrabResult MpvFrameGrabber::grab(const GrabRequest& request) {
    // Asked before the engine is touched, so there is nothing to stop.
    if (cancelled_())
        return GrabResult::statusOnly(GrabStatus::cancelled);
    GrabRun run(engine_, clock_, deadlines_);
    run.drain();

    // These properties outlast a file, so they are reset before each load: the old track choice
    // and scaling box must not apply to the new file, and absent stream options become empty
    // strings to clear earlier ones.
    engine_.setProperty(QStringLiteral("vid"), QStringLiteral("no"));
    engine_.setProperty(QStringLiteral("vf"), QString());
    engine_.setPropertyStringList(QStringLiteral("http-header-fields"), request.headers);
    engine_.setProperty(QStringLiteral("stream-lavf-o"), request.streamLavf.value_or(QString()));
    engine_.setProperty(QStringLiteral("demuxer-lavf-o"), request.demuxerLavf.value_or(QString()));

    const std::int64_t loadStart = clock_();
    if (engine_.command(QStringLiteral("loadfile"),
                        {{QStringLiteral("url"), request.url},
                         {QStringLiteral("flags"), QStringLiteral("replace")}}) < 0)
        return run.finish(GrabResult::statusOnly(GrabStatus::loadFailed));

    GrabResult result;
    for (;;) {
        // The test is asked again to choose the status, so a cancellation wins over a deadline
        // reached at the same time.
        if (cancelled_() || clock_() - loadStart >= deadlines_.load.count()) {
            result.status = cancelled_() ? GrabStatus::cancelled : GrabStatus::loadTimeout;
            result.loadMs = clock_() - loadStart;
            return run.stopWith(result);
        }
        const HeadlessMpvEvent event = run.take(0.1);
        // The file has already ended, so no stop is sent: waiting for a second end event would run
        // into the deadline and mark the engine as stuck.
        if (event.id == MPV_EVENT_END_FILE) {
            result.loadMs = clock_() - loadStart;
            result.endFileError = event.endFileError;
            result.status = result.endFileError == kUnrecognizedFormat
                                ? GrabStatus::unrecognizedFormat
                                : GrabStatus::loadFailed;
            return run.finish(result);
        }
        if (event.id == MPV_EVENT_FILE_LOADED)
            break;
    }
    result.loadMs = clock_() - loadStart;
    result.duration = parseReal(engine_.getProperty(QStringLiteral("duration")));

    const std::optional<MpvValue> trackList = engine_.getPropertyNode(QStringLiteral("track-list"));
    const std::optional<VideoTrackInfo> track =
        trackList ? pickVideoTrack(*trackList) : std::nullopt;
    if (!track) {
        result.status = GrabStatus::noVideoTrack;
        return run.stopWith(result);
    }
    describeTrack(result, *track);

    const std::optional<ScaleBox> box = scaleBox(*track, request.shortSideBound);
    // Cover art is a single picture, so it is taken at 0 even when a position was requested.
    const double captureAt = track->albumArt ? 0.0
                             : request.position
                                 ? *request.position
                                 : static_cast<double>(smartCaptureSeconds(result.duration));
    // Set before the track is turned on, so that the first decoded frame already passes through
    // the scaler.
    engine_.setProperty(QStringLiteral("vf"),
                        box ? QStringLiteral("format=w=%1:h=%2:convert=yes")
                                  .arg(box->width)
                                  .arg(box->height)
                            : QString());
    engine_.setProperty(QStringLiteral("vid"), QString::number(track->id));
    bool seekSent = false;
    // At 0 the first frame serves, and the wait below then needs no restart event.
    if (captureAt > 0) {
        // Lands on a keyframe, which may lie away from the requested time; the real position is
        // read back after the capture.
        engine_.command(QStringLiteral("seek"),
                        {{QStringLiteral("target"), QString::number(captureAt, 'f', 3)},
                         {QStringLiteral("flags"), QStringLiteral("absolute+keyframes")}});
        seekSent = true;
    }

    const std::int64_t captureStart = clock_();
    // A frame is tried once it is there, so that the first attempt takes it: the restart queued
    // by the load, before the track was on, comes ahead of the video's reconfiguration, and only
    // a restart after that shows the sought frame; without a seek the reconfiguration brings the
    // first one. Past the settle time attempts go on regardless.
    bool videoConfigured = false;
    bool frameReady = false;
    std::optional<std::int64_t> lastAttempt;
    for (;;) {
        const std::int64_t now = clock_();
        if (cancelled_() || now - captureStart >= deadlines_.capture.count()) {
            result.status = cancelled_() ? GrabStatus::cancelled : GrabStatus::captureTimeout;
            result.captureMs = now - captureStart;
            return run.stopWith(result);
        }
        const HeadlessMpvEvent event = run.take(0.1);
        if (event.id == MPV_EVENT_END_FILE) {
            result.status = GrabStatus::endedBeforeFrame;
            result.captureMs = clock_() - captureStart;
            result.endFileError = event.endFileError;
            return run.finish(result);
        }
        if (event.id == MPV_EVENT_VIDEO_RECONFIG) {
            videoConfigured = true;
            frameReady = frameReady || !seekSent;
        }
        if (event.id == MPV_EVENT_PLAYBACK_RESTART && videoConfigured)
            frameReady = true;
        const std::int64_t at = clock_();
        // The wait above returns after at most about 0.1 s without an event, so this check also
        // runs when the engine is silent.
        if (!frameReady && at - captureStart < deadlines_.seekSettle.count())
            continue;
        if (lastAttempt && at - *lastAttempt < kFrameAttemptGapMs)
            continue;
        // Stamped before the command, so a failed attempt also counts towards the gap.
        lastAttempt = at;
        const MpvCommandResult shot = engine_.commandWithResult(
            QStringLiteral("screenshot-raw"), {{QStringLiteral("flags"), QStringLiteral("video")}});
        if (std::optional<GrabbedFrame> frame = frameFrom(shot, track->rotation)) {
            result.captureMs = clock_() - captureStart;
            // Read before the stop, which unloads the file and its position with it.
            result.capturedAt = parseReal(engine_.getProperty(QStringLiteral("time-pos")));
            result.frame = std::move(frame);
            result.status = GrabStatus::ok;
            return run.stopWith(result);
        }
    }
}

} // namespace kestro
