#pragma once

#include <QCoroTask>
#include <chrono>
#include <optional>

#include "toolkit/async/cancellable_timer.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

class AppRoute;

// What a closed player page still sends on its way out: the stop report to the server and the
// last local history write. The page's route closes before they land, so a page that reads the
// watch state again after playback waits for them here first, or it reads the state they replace.
class PlayerExitReports {
public:
    // A report that hangs holds a reload back no longer than this.
    static constexpr std::chrono::seconds kSettleLimit{5};

    // The reports of the player page that is closing now; they replace the previous page's.
    void hold(SharedFuture<void> reports) { reports_ = std::move(reports); }
    // Done once the last held reports settled (at once when none are held), or after the limit.
    QCoro::Task<> settled(CancellableTimerStarter timers = {}) const;

private:
    std::optional<SharedFuture<void>> reports_;
};

extern const Provider<PlayerExitReports> playerExitReportsProvider;

// Awaits the close of a player route, then the reports its page left behind.
QCoro::Task<> playerRouteClosed(ProviderContainer& ref, AppRoute* route,
                                CancellableTimerStarter timers = {});

} // namespace kestro
