#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "mpv/mpv.h"

namespace kestro::velune {

// The one owner of every client handle of one libmpv core. Workers that call into the core
// (the engine channel's reply pump, the read workers, the screenshot worker, the video output)
// get their client here and register how to stop; shutdown stops them all before the core is
// destroyed, so that no call ever reaches a destroyed core. Thread-safe.
class CoreClients {
public:
    // Stops a worker and waits until it has ended and destroyed its own client. Called once, on
    // the shutting-down thread, never on the worker's own thread.
    using Stopper = std::function<void()>;

    // Made by the core's creator right after the core exists; registered for `of`.
    static std::shared_ptr<CoreClients> adopt(const MPV& mpv, mpv_handle* core);
    // The owner of the core whose handle this is; null when unknown or already shut down.
    static std::shared_ptr<CoreClients> of(mpv_handle* core);

    CoreClients(const CoreClients&) = delete;
    CoreClients& operator=(const CoreClients&) = delete;
    ~CoreClients();

    mpv_handle* core() const { return core_; }
    const MPV& mpv() const { return mpv_; }

    // A new weak client of the core (mpv_create_weak_client) together with the worker's
    // stopper, registered in one step; null once shutdown has begun or when libmpv refuses.
    // The worker destroys the client itself (mpv_destroy) when it ends.
    mpv_handle* createWeakClient(const char* name, Stopper stopper, int* workerId = nullptr);
    // Registers a worker that holds no client of its own (the video output's render context).
    // False once shutdown has begun: the worker must not start.
    bool addWorker(Stopper stopper, int* workerId = nullptr);
    // The worker ended on its own (its client already destroyed); it is not stopped again.
    void removeWorker(int workerId);

    bool shuttingDown() const;
    // Stops every registered worker in reverse order of registration, then runs
    // mpv_terminate_destroy on the core. Blocks: call it off the UI thread. Runs once; later
    // calls return at once.
    void shutdown();

private:
    CoreClients(const MPV& mpv, mpv_handle* core) : mpv_(mpv), core_(core) {}
    int registerLocked(Stopper stopper);

    const MPV& mpv_;
    mpv_handle* core_;
    mutable std::mutex mutex_;
    bool shuttingDown_ = false;
    int nextId_ = 1;
    std::vector<std::pair<int, Stopper>> workers_;
};

} // namespace kestro::velune
