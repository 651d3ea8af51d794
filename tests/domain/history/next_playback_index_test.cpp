// The item to play after the current one: the next unwatched, else simply the next.
#include <gtest/gtest.h>

#include <set>

#include "domain/history/next_playback_index.h"

namespace kestro {
namespace {

// Watched items are passed over, but if everything after the current one is watched, the direct
// successor is taken: from 1 with 2, 3 and 4 watched, the result is 2.
TEST(NextPlaybackIndexTest, PassesOverWatchedItemsButNeverBeyondTheEnd) {
    struct Case {
        int current;
        std::set<int> watched;
        int count;
        std::optional<int> next;
    };
    // An index outside the list, such as 7 or -1 for five items, gives nothing, as do the last
    // item and a count of zero or less.
    const std::vector<Case> cases = {
        {0, {}, 5, 1},
        {1, {2, 3}, 5, 4},
        {1, {2, 3, 4}, 5, 2},
        {2, {0, 1, 2, 3, 4}, 5, 3},
        {4, {}, 5, std::nullopt},
        {4, {0, 1, 2, 3, 4}, 5, std::nullopt},
        {7, {}, 5, std::nullopt},
        {-1, {}, 5, std::nullopt},
        {0, {}, 0, std::nullopt},
        {0, {}, -2, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto watched = [&c](int i) { return c.watched.count(i) > 0; };
        EXPECT_EQ(nextPlaybackIndex(c.current, watched, c.count), c.next)
            << "current " << c.current << " of " << c.count;
    }
}

} // namespace
} // namespace kestro
