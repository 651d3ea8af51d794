#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "domain/engine/mpv_decoder_capability.h"
#include "player/models/track.h"

namespace kestro {

// The audio track to switch to when a file's tracks become known, and the rule that chose it:
// "compatible+lang", "default+compatible", "compatible" or "default-fallback".
struct AudioTrackPick {
    velune::AudioTrack track;
    // The chosen track's id is not the default track's.
    bool differsFromDefault = false;
    QString reason;
    bool operator==(const AudioTrackPick&) const = default;
};

// Prefers a decodable track in the preferred language, then the default when it decodes, then
// any decodable track, and keeps the default when nothing decodes. The default is the first
// track flagged default, else the first track. A preferred "en" matches "eng" and "en-us", a
// preferred "zh-hans" matches "zh". None when the file has no real audio track.
std::optional<AudioTrackPick> selectBestAudioTrack(const std::vector<velune::AudioTrack>& tracks,
                                                   const MpvDecoderCapability& capability,
                                                   const QString& preferredLanguage);

} // namespace kestro
