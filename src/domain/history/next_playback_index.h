#pragma once

#include <functional>
#include <optional>

namespace kestro {

// The item to play after `current` of `count`: the first later one not watched, else the next
// one whatever it is; none past the end, for a negative current index or an empty list.
std::optional<int> nextPlaybackIndex(int current, const std::function<bool(int)>& isWatchedAt,
                                     int count);

} // namespace kestro
