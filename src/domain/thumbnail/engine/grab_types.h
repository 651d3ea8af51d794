#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <optional>

namespace kestro {

// The outcome of one headless grab, from the worker through the scheduler to the services; it
// crosses processes as its name.
enum class GrabStatus {
    ok,
    cancelled,
    unrecognizedFormat,
    loadFailed,
    loadTimeout,
    noVideoTrack,
    captureTimeout,
    endedBeforeFrame,
    encodeFailed,
    engineUnavailable,
    workerWedged,
    internalError,
};

QString toWire(GrabStatus status); // "noVideoTrack"
// Any name that is not a status reads as loadFailed.
GrabStatus parseGrabStatus(const QString& name);
QString toString(GrabStatus status); // "GrabStatus.noVideoTrack"

// One grab: what to load, how, and the short-side bound of the frame (360 thumbnail, 1080 still).
struct GrabRequest {
    QString url;
    QStringList headers; // "Name: value" lines
    // "stream-lavf-o" and "demuxer-lavf-o": the owner decides them as the player does, so a
    // remote open keeps "file" out of its protocol whitelist.
    std::optional<QString> streamLavf;
    std::optional<QString> demuxerLavf;
    std::optional<double> position;
    int shortSideBound = 360;
    bool operator==(const GrabRequest&) const = default;
};

struct GrabDeadlines {
    std::chrono::milliseconds load{15000};
    std::chrono::milliseconds capture{20000};
    std::chrono::milliseconds seekSettle{5000};
    std::chrono::milliseconds stop{5000};
    bool operator==(const GrabDeadlines&) const = default;
};
inline constexpr GrabDeadlines kGrabDeadlines{};

struct VideoTrackInfo {
    std::int64_t id = 0;
    QString codec;
    int width = 0;
    int height = 0;
    int rotation = 0; // 0..359
    double pixelAspect = 1.0;
    bool albumArt = false;
    bool operator==(const VideoTrackInfo&) const = default;
};

// One raw frame, 4 bytes a pixel in "bgr0" order.
struct GrabbedFrame {
    int width = 0;
    int height = 0;
    int stride = 0;
    QByteArray data;
    int rotation = 0;
    bool operator==(const GrabbedFrame&) const = default;
};

struct GrabResult {
    GrabStatus status = GrabStatus::loadFailed;
    std::optional<GrabbedFrame> frame;
    std::optional<QString> codec;
    std::optional<int> width;
    std::optional<int> height;
    std::optional<double> duration;
    std::optional<double> capturedAt;
    std::int64_t loadMs = 0;
    std::int64_t captureMs = 0;
    std::optional<int> endFileError;
    bool engineStuck = false;
    QStringList log;

    static GrabResult statusOnly(GrabStatus status) { return GrabResult{.status = status}; }
    GrabResult withStatus(GrabStatus other) const {
        GrabResult copy = *this;
        copy.status = other;
        return copy;
    }
    bool operator==(const GrabResult&) const = default;
};

// What preparing an engine gave: the options it refused, in option order, and initialise's code.
struct InstanceSetup {
    QStringList failedOptions;
    int initializeCode = 0;
    bool operator==(const InstanceSetup&) const = default;
};

} // namespace kestro
