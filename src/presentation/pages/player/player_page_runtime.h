#pragma once

#include <QMetaObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "presentation/pages/player/player_session.h"
#include "toolkit/async/cancellable_timer.h"

namespace kestro {

class PlayQueueManager;
class PlayerPageController;

// A repeating timer on the timer seam: re-armed after each tick; cancel (or destruction)
// stops it, also from inside its own tick.
class RepeatingTimer {
public:
    void start(const CancellableTimerStarter& timers, std::chrono::milliseconds interval,
               std::function<void()> tick);
    void cancel();
    bool active() const { return state_ != nullptr; }

private:
    struct State;
    std::shared_ptr<State> state_;
};

// What the page works with. Empty members are read from the app's registry at attach; tests
// give scripted ones.
struct PlayerPageServices {
    // Not owned; the registry's session behind NotifierPlayerSession when null.
    PlayerSession* session = nullptr;
    PlayQueueManager* queue = nullptr;
    // Every timer and wait of the page; QTimer ones when empty.
    CancellableTimerStarter timers;
};

// The page's services and its live wiring: what attach made and the detach undoes.
class PlayerPageRuntime {
public:
    explicit PlayerPageRuntime(PlayerPageController& page) : page_(page) {}
    PlayerPageRuntime(const PlayerPageRuntime&) = delete;
    PlayerPageRuntime& operator=(const PlayerPageRuntime&) = delete;

    PlayerPageServices services;
    // The session adapter the page made over the registry's notifier.
    std::unique_ptr<PlayerSession> ownedSession;
    std::vector<QMetaObject::Connection> connections;

    PlayerSession* session() const { return services.session; }
    PlayQueueManager* queue() const { return services.queue; }
    // Reads the registry for what the services lack.
    void completeFromRegistry();
    void disconnectAll();

private:
    PlayerPageController& page_;
};

} // namespace kestro
