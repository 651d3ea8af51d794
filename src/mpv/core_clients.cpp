/*
 * Tracks the owner of each adopted core in a process-wide registry and runs the ordered shutdown.
 * Registration and the shutdown flag share one mutex, so a worker is either in the list that
 * shutdown stops or is refused.
 */
#include "mpv/core_clients.h"

#include <algorithm>
#include <unordered_map>

namespace kestro::velune {
namespace {

std::mutex& registryMutex() {
    static std::mutex mutex;
    return mutex;
}

// Touch this only with registryMutex held. The weak pointers keep the registry from prolonging an
// owner's life.
std::unordered_map<mpv_handle*, std::weak_ptr<CoreClients>>& registry() {
    static std::unordered_map<mpv_handle*, std::weak_ptr<CoreClients>> owners;
    return owners;
}

} // namespace

std::shared_ptr<CoreClients> CoreClients::adopt(const MPV& mpv, mpv_handle* core) {
    std::shared_ptr<CoreClients> owner(new CoreClients(mpv, core));
    std::lock_guard lock(registryMutex());
    registry()[core] = owner;
    return owner;
}

std::shared_ptr<CoreClients> CoreClients::of(mpv_handle* core) {
    std::lock_guard lock(registryMutex());
    const auto found = registry().find(core);
    if (found == registry().end())
        return nullptr;
    std::shared_ptr<CoreClients> owner = found->second.lock();
    if (!owner || owner->shuttingDown())
        return nullptr;
    return owner;
}

CoreClients::~CoreClients() {
    // Stopping workers and destroying the core is left to shutdown. The entry goes only if
    // expired, because adopt may have stored a new owner under the same address.
    std::lock_guard lock(registryMutex());
    const auto found = registry().find(core_);
    if (found != registry().end() && found->second.expired())
        registry().erase(found);
}

// The caller must hold mutex_.
int CoreClients::registerLocked(Stopper stopper) {
    const int id = nextId_++;
    workers_.emplace_back(id, std::move(stopper));
    return id;
}

mpv_handle* CoreClients::createWeakClient(const char* name, Stopper stopper, int* workerId) {
    std::lock_guard lock(mutex_);
    if (shuttingDown_)
        return nullptr;
    // Created under the lock, so shutdown cannot begin between making the client and registering
    // its stopper.
    mpv_handle* client = mpv_.mpv_create_weak_client(core_, name);
    if (!client)
        return nullptr;
    const int id = registerLocked(std::move(stopper));
    if (workerId)
        *workerId = id;
    return client;
}

bool CoreClients::addWorker(Stopper stopper, int* workerId) {
    std::lock_guard lock(mutex_);
    if (shuttingDown_)
        return false;
    const int id = registerLocked(std::move(stopper));
    if (workerId)
        *workerId = id;
    return true;
}

void CoreClients::removeWorker(int workerId) {
    std::lock_guard lock(mutex_);
    std::erase_if(workers_, [workerId](const auto& worker) { return worker.first == workerId; });
}

bool CoreClients::shuttingDown() const {
    std::lock_guard lock(mutex_);
    return shuttingDown_;
}

void CoreClients::shutdown() {
    std::vector<std::pair<int, Stopper>> workers;
    {
        std::lock_guard lock(mutex_);
        // A repeated call returns here without waiting for the first to finish.
        if (shuttingDown_)
            return;
        shuttingDown_ = true;
        // With the list emptied, a removeWorker call from a stopping worker finds nothing to
        // erase.
        workers.swap(workers_);
    }
    {
        std::lock_guard lock(registryMutex());
        registry().erase(core_);
    }
    // Stopped outside the lock: a worker that ends while being stopped calls removeWorker.
    std::for_each(workers.rbegin(), workers.rend(), [](auto& worker) { worker.second(); });
    // Must come last, once the stoppers have returned.
    mpv_.mpv_terminate_destroy(core_);
}

} // namespace kestro::velune
