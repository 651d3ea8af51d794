#pragma once

#include <QString>
#include <optional>

namespace kestro::velune {

// libmpv's "video-params" of the playing video; everything absent before a video plays.
struct VideoParams {
    std::optional<QString> pixelformat;
    std::optional<QString> hwPixelformat;
    std::optional<int> w;
    std::optional<int> h;
    // The display size after aspect correction.
    std::optional<int> dw;
    std::optional<int> dh;
    std::optional<double> aspect;
    std::optional<double> par;
    std::optional<QString> colormatrix;
    std::optional<QString> colorlevels;
    std::optional<QString> primaries;
    std::optional<QString> gamma;
    std::optional<double> sigPeak;
    std::optional<QString> light;
    std::optional<QString> chromaLocation;
    // Degrees.
    std::optional<int> rotate;
    std::optional<QString> stereoIn;
    std::optional<int> averageBpp;
    std::optional<QString> alpha;

    bool operator==(const VideoParams&) const = default;
    // "VideoParams(pixelformat: ..., ..., alpha: ...)".
    QString toString() const;
};

} // namespace kestro::velune
