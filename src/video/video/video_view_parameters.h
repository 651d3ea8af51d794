#pragma once

#include <QColor>
#include <QPointF>
#include <optional>

#include "video/subtitle/subtitle_view_configuration.h"
#include "video/video/video_box_layout.h"

namespace kestro::velune {

enum class FilterQuality { none, low, medium, high };

// What a video view currently draws with.
struct VideoViewParameters {
    BoxFit fit = BoxFit::contain;
    QColor fill = QColor(0, 0, 0);
    // -1 .. 1 on each axis; (0, 0) is the centre.
    QPointF alignment;
    std::optional<double> aspectRatio;
    FilterQuality filterQuality = FilterQuality::low;
    SubtitleViewConfiguration subtitleViewConfiguration;

    // The filter quality is left out: it does not change what is laid out.
    bool operator==(const VideoViewParameters& other) const {
        return fit == other.fit && fill == other.fill && alignment == other.alignment &&
               aspectRatio == other.aspectRatio &&
               subtitleViewConfiguration == other.subtitleViewConfiguration;
    }

    VideoViewParameters copyWith(BoxFit newFit, std::optional<double> newAspectRatio,
                                 SubtitleViewConfiguration newSubtitle) const {
        VideoViewParameters copy = *this;
        copy.fit = newFit;
        copy.aspectRatio = newAspectRatio;
        copy.subtitleViewConfiguration = std::move(newSubtitle);
        return copy;
    }
};

} // namespace kestro::velune
