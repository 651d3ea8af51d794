/*
 * Decides whether a video output needs another pixel size, with no state of its own.
 */
#include "video/video_controller/video_output_size.h"

namespace kestro::velune {

std::optional<VideoOutputPixels> VideoOutputPixels::fixedFrom(std::optional<int> width,
                                                              std::optional<int> height) {
    if (!width || !height || *width <= 0 || *height <= 0)
        return std::nullopt;
    return VideoOutputPixels{*width, *height};
}

std::optional<VideoOutputPixels> outputSizeForVideo(std::optional<VideoOutputPixels> previous,
                                                    std::optional<VideoOutputPixels> fixed,
                                                    VideoOutputPixels current) {
    // An empty previous size never equals current, so without a fixed size the first one is
    // returned; 1280x720 after 1280x720 gives none, 1920x1080 after it gives 1920x1080.
    if (fixed || previous == current)
        return std::nullopt;
    return current;
}

} // namespace kestro::velune
