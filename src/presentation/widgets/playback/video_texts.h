#pragma once

#include <QString>
#include <optional>

#include "domain/player/player_state.h"

namespace kestro {

// The texts of video the engine cannot decode, in the current language; the live page shows
// them as the player page does.

// The trimmed, lower-cased codec name, or its display name ("H.265 / HEVC").
QString videoCodecDisplayName(const QString& codec);
// "" for a blank codec name; the display name with ", 10-bit" from 9 bits up.
QString videoUndecodableFormat(const VideoUndecodable& verdict);
QString videoUndecodableSilentText(const std::optional<VideoUndecodable>& verdict);
QString videoUndecodableText(const VideoUndecodable& verdict);

} // namespace kestro
