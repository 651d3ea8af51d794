/*
 * Hands its two callbacks on at construction: the lifecycle one goes to the foreground tracker,
 * the exit one is registered with the exit request under kExitBound, its subscription kept as a
 * member.
 */
#include "domain/player/t1_lifecycle_observer.h"

#include "toolkit/app_exit_request.h"

namespace kestro {

T1LifecycleObserver::T1LifecycleObserver(std::function<void(bool)> onLifecycle,
                                         std::function<QCoro::Task<>()> onExitRequested,
                                         AppExitRequest& exits, QWindow* window, QObject* parent)
    : QObject(parent), watch_(std::move(onLifecycle), window) {
    exitHandler_ =
        exits.addHandler(QStringLiteral("T1 session"), kExitBound, std::move(onExitRequested));
}

T1LifecycleObserver::~T1LifecycleObserver() = default;

} // namespace kestro
