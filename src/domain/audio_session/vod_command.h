#pragma once

#include <QString>
#include <chrono>
#include <variant>

#include "domain/audio_session/media_command.h"

namespace kestro {

struct VodIgnore {
    bool operator==(const VodIgnore&) const = default;
};
struct VodPlay {
    bool operator==(const VodPlay&) const = default;
};
struct VodPause {
    bool operator==(const VodPause&) const = default;
};
// A seek relative to the playhead.
struct VodSeekBy {
    std::chrono::microseconds delta{0};
    bool operator==(const VodSeekBy&) const = default;
};
struct VodNextEpisode {
    bool operator==(const VodNextEpisode&) const = default;
};
struct VodPreviousEpisode {
    bool operator==(const VodPreviousEpisode&) const = default;
};

// What a media command means for the video player.
using VodAction =
    std::variant<VodIgnore, VodPlay, VodPause, VodSeekBy, VodNextEpisode, VodPreviousEpisode>;

// The type's name: "VodIgnore", "VodSeekBy", ...
QString toName(const VodAction& action);

// The facts of the video page when the command arrives.
struct VodCommandContext {
    // The page is in a state where transport commands apply.
    bool acceptsTransport = false;
    bool isPlaying = false;
    bool hasNext = false;
    bool hasPrevious = false;
};

// Stop pauses (a key never closes the page); next and previous seek 10 s at the queue's ends.
VodAction resolveVodCommand(const MediaCommand& command, const VodCommandContext& context);

} // namespace kestro
