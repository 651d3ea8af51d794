#pragma once

#include <QCoroTask>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "mpv/core_clients.h"
#include "player/native/core/initializer.h"
#include "player/velune.h"
#include "support/run_task.h"

namespace kestro::test {

// A libmpv core of the test's own (no player), owned by its CoreClients as a player's is.
class BareCore {
public:
    explicit BareCore(const velune::MpvOptions& options = {{"vo", "null"}, {"ao", "null"}}) {
        velune::Velune::ensureInitialized();
        velune::Initializer& initializer = velune::Initializer::instance();
        handle_ = initializer.create([](mpv_event*) -> QCoro::Task<> { co_return; }, options);
        clients_ = velune::CoreClients::adopt(initializer.mpv(), handle_);
    }
    BareCore(const BareCore&) = delete;
    BareCore& operator=(const BareCore&) = delete;
    ~BareCore() { shutdown(); }

    mpv_handle* handle() const { return handle_; }
    qint64 address() const { return static_cast<qint64>(reinterpret_cast<quintptr>(handle_)); }
    velune::CoreClients& clients() const { return *clients_; }
    const velune::MPV& mpv() const { return velune::Initializer::instance().mpv(); }

    // Stops every worker and destroys the core off the UI thread, as a player's disposal does,
    // while the UI loop keeps turning so that workers' last messages arrive. Runs once.
    void shutdown() {
        if (!clients_)
            return;
        velune::Initializer::instance().dispose(handle_);
        std::atomic<bool> done{false};
        std::thread stopping([this, &done] {
            clients_->shutdown();
            done = true;
        });
        processEventsUntil([&] { return done.load(); }, std::chrono::seconds(30));
        stopping.join();
        clients_.reset();
    }

private:
    mpv_handle* handle_ = nullptr;
    std::shared_ptr<velune::CoreClients> clients_;
};

} // namespace kestro::test
