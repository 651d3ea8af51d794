/*
 * Renders audio parameters as text with named fields, in the order the struct declares them,
 * through the value_text helpers.
 */
#include "player/models/audio_params.h"

#include "player/models/value_text.h"

namespace kestro::velune {

QString AudioParams::toString() const {
    using namespace value_text;
    return record("AudioParams", {field("format", format), field("sampleRate", sampleRate),
                                  field("channels", channels), field("channelCount", channelCount),
                                  field("hrChannels", hrChannels)});
}

} // namespace kestro::velune
