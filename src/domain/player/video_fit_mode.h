#pragma once

#include <array>

namespace kestro {

// The aspect choices of the player's video area. The page starts at auto.
enum class VideoFitMode { autoFit, contain, cover, fill, ratio16x9, ratio4x3 };

// Every mode, in the order the settings sheet offers them.
inline constexpr std::array<VideoFitMode, 6> kVideoFitModes{
    VideoFitMode::autoFit, VideoFitMode::contain,   VideoFitMode::cover,
    VideoFitMode::fill,    VideoFitMode::ratio16x9, VideoFitMode::ratio4x3};

// How the native plane's view draws a mode: it knows only cover, fill (stretched) and contain.
constexpr VideoFitMode planeViewFit(VideoFitMode mode) {
    return mode == VideoFitMode::cover || mode == VideoFitMode::fill ? mode
                                                                     : VideoFitMode::contain;
}

} // namespace kestro
