/*
 * Ties a callback and a shared alive flag to a player's lifetime by storing a guard object inside
 * one of its release callbacks, so dropping the last copy of that callback fires both.
 */
#include "domain/engine/player_object_watch.h"

#include <QCoroTask>

#include "player/platform_player.h"

namespace kestro {

namespace {

struct Watch {
    explicit Watch(std::function<void()> onGone) : gone(std::move(onGone)) {}
    // A copy would run gone a second time.
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    ~Watch() {
        *alive = false;
        // The flag is already false when gone runs.
        gone();
    }

    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    std::function<void()> gone;
};

QCoro::Task<> nothingToRelease() { co_return; }

} // namespace

std::shared_ptr<const bool> whenPlayerObjectGone(velune::PlatformPlayer& player,
                                                 std::function<void()> gone) {
    auto watch = std::make_shared<Watch>(std::move(gone));
    std::shared_ptr<const bool> alive = watch->alive;
    // Does nothing at disposal: it only carries the watch.
    player.addReleaseCallback([watch] { return nothingToRelease(); });
    return alive;
}

} // namespace kestro
