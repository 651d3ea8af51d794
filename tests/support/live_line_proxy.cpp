/*
 * Streams a clip over HTTP in an endless loop while the test steers it from outside. The server
 * calls send again and again for each connection, and each call delivers one chunk and then waits
 * as long as that chunk lasts. play, stall and cutAfter change the mode under the mutex, and send
 * reads it before its next chunk.
 */
#include "support/live_line_proxy.h"

#include <algorithm>
#include <httplib.h>
#include <stdexcept>

namespace kestro::test {

namespace {
constexpr std::size_t kLiveChunk = 8 * 1024;
}

LiveLineProxy::LiveLineProxy(QByteArray clip, std::chrono::milliseconds duration)
    : clip_(std::move(clip)),
      bytesPerMs_(double(clip_.size()) / double(std::max<qint64>(1, duration.count()))),
      server_(std::make_unique<httplib::Server>()) {
    server_->Get("/live.ts", [this](const httplib::Request&, httplib::Response& response) {
        ++connections_;
        // Each connection has its own counters, shared with the provider because that runs after
        // this handler has returned.
        auto sent = std::make_shared<std::size_t>(0);
        auto at = std::make_shared<std::size_t>(0);
        response.set_chunked_content_provider(
            "video/mp2t", [this, sent, at](std::size_t, httplib::DataSink& sink) {
                return send(*sent, *at, &sink);
            });
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0)
        throw std::runtime_error("cannot bind a loopback port");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    for (int i = 0; i < 5000 && !server_->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LiveLineProxy::~LiveLineProxy() {
    {
        // The flag and the wake-up come before the join, since a connection held in a stall would
        // otherwise keep the server thread from ending.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    server_->stop();
    if (thread_.joinable())
        thread_.join();
}

QString LiveLineProxy::url() const {
    return QStringLiteral("http://127.0.0.1:%1/live.ts").arg(port_);
}

void LiveLineProxy::play() {
    {
        std::lock_guard lock(mutex_);
        mode_ = Mode::playing;
    }
    wake_.notify_all();
}

void LiveLineProxy::stall() {
    std::lock_guard lock(mutex_);
    mode_ = Mode::stalled;
}

void LiveLineProxy::cutAfter(std::size_t bytes) {
    {
        std::lock_guard lock(mutex_);
        mode_ = Mode::cutting;
        cutAfter_ = bytes;
    }
    wake_.notify_all();
}

bool LiveLineProxy::send(std::size_t& sent, std::size_t& at, void* sinkPointer) {
    auto& sink = *static_cast<httplib::DataSink*>(sinkPointer);
    std::unique_lock lock(mutex_);
    // A stalled line holds the connection and sends nothing until it plays again.
    wake_.wait(lock, [this] { return stopping_ || mode_ != Mode::stalled; });
    if (stopping_)
        return false;
    // Tested between chunks, so a cut after 10,000 bytes on a long clip lets 16,384 through.
    if (mode_ == Mode::cutting && sent >= cutAfter_)
        return false; // the connection drops without its final chunk
    lock.unlock();
    const std::size_t n = std::min(kLiveChunk, std::size_t(clip_.size()) - at);
    if (!sink.write(clip_.constData() + at, n))
        return false;
    sent += n;
    at = (at + n) % std::size_t(clip_.size());
    // At the clip's own bitrate, as a live source sends it.
    lock.lock();
    wake_.wait_for(lock, std::chrono::microseconds(qint64(double(n) / bytesPerMs_ * 1000)),
                   [this] { return stopping_; });
    return !stopping_;
}

} // namespace kestro::test
