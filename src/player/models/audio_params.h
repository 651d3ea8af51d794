#pragma once

#include <QString>
#include <optional>

namespace kestro::velune {

// libmpv's "audio-params" of the playing audio; everything absent before audio plays.
struct AudioParams {
    std::optional<QString> format;
    std::optional<int> sampleRate;
    std::optional<QString> channels;
    std::optional<int> channelCount;
    std::optional<QString> hrChannels;

    bool operator==(const AudioParams&) const = default;
    // "AudioParams(format: ..., sampleRate: ..., channels: ..., channelCount: ..., hrChannels:
    // ...)".
    QString toString() const;
};

} // namespace kestro::velune
