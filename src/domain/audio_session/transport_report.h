#pragma once

#include <chrono>
#include <optional>

#include "domain/audio_session/audio_session_types.h"

namespace kestro {

// Where the playhead of `previous` is `elapsed` later: moving at its rate while playing, else
// where it was.
std::chrono::microseconds expectedTransportPosition(const AudioSessionTransport& previous,
                                                    std::chrono::microseconds elapsed);

// Whether the playhead of `next` is a second or more away from where the clock put that of
// `previous`, `elapsed` after it: a seek, a stall or a jump.
bool transportJumped(const AudioSessionTransport& previous, const AudioSessionTransport& next,
                     std::chrono::microseconds elapsed);

// Whether a transport snapshot is worth reporting after `previous` (none before the first
// report), `elapsed` after that report: always when status, rate or duration changed, else
// only when the playhead is a second or more away from where the clock put it.
bool shouldReportTransport(const std::optional<AudioSessionTransport>& previous,
                           const AudioSessionTransport& next, std::chrono::microseconds elapsed);

} // namespace kestro
