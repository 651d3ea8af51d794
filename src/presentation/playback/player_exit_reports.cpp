#include "presentation/playback/player_exit_reports.h"

#include "router/app_route.h"
#include "toolkit/async/settles_within.h"

namespace kestro {

const Provider<PlayerExitReports> playerExitReportsProvider{
    "playerExitReportsProvider",
    [](ProviderContainer&) { return std::make_shared<PlayerExitReports>(); }};

QCoro::Task<> PlayerExitReports::settled(CancellableTimerStarter timers) const {
    if (!reports_)
        co_return;
    // A report that failed or hangs leaves the state as it is: the reload reads it anyway.
    const SharedFuture<void> reports = *reports_;
    QCoro::Task<bool> waiting = settlesWithin(kSettleLimit, std::move(timers), reports);
    co_await std::move(waiting);
}

QCoro::Task<> playerRouteClosed(ProviderContainer& ref, AppRoute* route,
                                CancellableTimerStarter timers) {
    // Taken before the wait: the registry may be gone by the time the route closes.
    ref.read(playerExitReportsProvider);
    const std::shared_ptr<PlayerExitReports> reports = ref.shared(playerExitReportsProvider);
    const SharedFuture<QVariant> closed = route->completion();
    co_await closed;
    QCoro::Task<> settling = reports->settled(std::move(timers));
    co_await std::move(settling);
}

} // namespace kestro
