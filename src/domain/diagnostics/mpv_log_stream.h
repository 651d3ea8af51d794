#pragma once

#include <QString>
#include <chrono>
#include <memory>
#include <optional>

#include "player/models/player_log.h"
#include "player/models/player_stream.h"
#include "toolkit/subscription.h"

namespace kestro {

namespace velune {
class Player;
}

// Collapses engine messages that repeat within a second. The window runs from the last copy
// let through, so a message repeated without pause gets through once a second.
class MpvLogCollapser {
public:
    static constexpr std::chrono::microseconds kWindow{1'000'000};

    // -1 when the message is to be dropped; otherwise the number of copies dropped since the
    // last one let through. `at` is monotonic time.
    int acceptAndFlush(const QString& key, std::chrono::microseconds at);

private:
    std::optional<QString> lastKey_;
    std::optional<std::chrono::microseconds> lastEmitted_;
    int suppressed_ = 0;
};

// "warn", "error" and "fatal": the engine levels the app log takes.
bool isLoggableMpvLevel(const QString& level);

// Copies the player's warnings and errors into the app log under the tag "mpv", repeats within
// a second collapsed into a count. The app log's redaction is all that stands between engine
// messages and the file, so nothing else of libmpv's log is kept. The player holds the answer
// and drops it when it is disposed.
[[nodiscard]] std::unique_ptr<Subscription> wireMpvLogStream(velune::Player& player);
[[nodiscard]] std::unique_ptr<Subscription>
wireMpvLogStream(const velune::StateStream<velune::PlayerLog>& log);

} // namespace kestro
