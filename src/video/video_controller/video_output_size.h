#pragma once

#include <optional>

namespace kestro::velune {

// The pixel size of a video output's texture.
struct VideoOutputPixels {
    int width = 0;
    int height = 0;

    bool operator==(const VideoOutputPixels&) const = default;

    // A size only when both are given and both are greater than 0.
    static std::optional<VideoOutputPixels> fixedFrom(std::optional<int> width,
                                                      std::optional<int> height);
};

// The size the output must be resized to for a new display size of the video: none while a
// fixed size is imposed or when the display size has not changed, else the new size.
std::optional<VideoOutputPixels> outputSizeForVideo(std::optional<VideoOutputPixels> previous,
                                                    std::optional<VideoOutputPixels> fixed,
                                                    VideoOutputPixels current);

} // namespace kestro::velune
