/*
 * Writes the video parameters as text. Each member is optional, so one that is absent still
 * appears, as "null", and the fields keep the same places in every line: "VideoParams(pixelformat:
 * null, ..." before a video plays.
 */
#include "player/models/video_params.h"

#include "player/models/value_text.h"

namespace kestro::velune {

QString VideoParams::toString() const {
    using namespace value_text;
    return record(
        "VideoParams",
        {field("pixelformat", pixelformat), field("hwPixelformat", hwPixelformat), field("w", w),
         field("h", h), field("dw", dw), field("dh", dh), field("aspect", aspect),
         field("par", par), field("colormatrix", colormatrix), field("colorlevels", colorlevels),
         field("primaries", primaries), field("gamma", gamma), field("sigPeak", sigPeak),
         field("light", light), field("chromaLocation", chromaLocation), field("rotate", rotate),
         field("stereoIn", stereoIn), field("averageBpp", averageBpp), field("alpha", alpha)});
}

} // namespace kestro::velune
