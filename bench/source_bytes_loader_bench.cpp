// Ranged reads through the source bytes loader. Goal: a 200 MB body over loopback in 8 MiB
// ranges at 800 MB/s or more, into one buffer reserved from the announced total.
// The server is a small keep-alive HTTP/1.1 responder on 127.0.0.1 that answers Range from
// memory, so the figure is the client's.

#include <arpa/inet.h>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstring>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "../tests/support/unscripted_sources.h"
#include "await_task.h"
#include "domain/capabilities/streamable.h"
#include "domain/sources/source_bytes_loader.h"

namespace {

using namespace kestro;

// In 8 MiB ranges this is 23 full ones and a last one of 7,062,016 bytes. At the goal of 800 MB/s
// one read takes 250 ms.
constexpr std::size_t kBodySize = 200'000'000;

// Serves one body at every path, honouring "Range: bytes=a-b".
class RangeServer {
public:
    // The port is left at zero, so the system picks a free one and getsockname reads it back. The
    // accept thread starts last, when the socket is listening and all members, also those declared
    // after thread_, are constructed.
    explicit RangeServer(std::string body) : body_(std::move(body)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 8);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { acceptLoop(); });
    }
    // The order matters. Shutting the listener down wakes the blocked accept, and joining that
    // thread first means that no connection is added afterwards. The clients are then shut down,
    // which ends their recv calls, and their threads joined; only then are the descriptors closed,
    // so that no running thread holds a number the system may have given out again.
    ~RangeServer() {
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
        {
            // Wakes connections the client keeps open.
            std::lock_guard lock(mutex_);
            for (const int client : clients_)
                ::shutdown(client, SHUT_RDWR);
        }
        for (std::thread& connection : connections_)
            connection.join();
        for (const int client : clients_)
            ::close(client);
    }
    int port() const { return port_; }

private:
    void acceptLoop() {
        while (!stopping_) {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0)
                return;
            // Held over both additions, so the destructor sees a client's descriptor and its
            // thread together.
            std::lock_guard lock(mutex_);
            clients_.push_back(client);
            // The descriptor is captured by value, because the local variable is gone by the next
            // turn of the loop.
            connections_.emplace_back([this, client] { serve(client); });
        }
    }

    // Answers requests on one connection until the client closes it or a send fails. Bytes gather
    // in pending until a blank line ends a head; whatever follows that head stays there for the
    // next request. The search runs over all of pending, so an end split between two recv calls is
    // still found.
    void serve(int client) {
        std::string pending;
        char buffer[4096];
        for (;;) {
            const std::size_t end = pending.find("\r\n\r\n");
            if (end == std::string::npos) {
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                pending.append(buffer, std::size_t(n));
                continue;
            }
            const std::string head = pending.substr(0, end);
            pending.erase(0, end + 4);
            std::size_t first = 0;
            // Without a Range header the reply is the whole body. Both ends are inclusive, hence
            // the - 1 here and the + 1 in the lengths below.
            std::size_t last = body_.size() - 1;
            std::string status = "200 OK";
            std::string extra;
            if (const auto at = head.find("Range: bytes="); at != std::string::npos) {
                // 13 is the length of "Range: bytes=", and stoull stops at the dash.
                first = std::stoull(head.substr(at + 13));
                // Clamped to the body's end: 192937984-201326591 becomes 192937984-199999999, a
                // reply of 7,062,016 bytes.
                last = std::min<std::size_t>(last,
                                             std::stoull(head.substr(head.find('-', at + 13) + 1)));
                status = "206 Partial Content";
                // The number after the slash is the size of the whole body, from which a client
                // learns the total on its first range.
                extra = "Content-Range: bytes " + std::to_string(first) + "-" +
                        std::to_string(last) + "/" + std::to_string(body_.size()) + "\r\n";
            }
            // The connection stays open after a reply, so the client needs Content-Length to know
            // where the body ends.
            const std::string reply =
                "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(last - first + 1) +
                "\r\n" + extra + "Content-Type: application/octet-stream\r\n\r\n";
            if (!sendAll(client, reply.data(), reply.size()) ||
                !sendAll(client, body_.data() + first, last - first + 1))
                break;
        }
    }

    // One send may take only part of the data, so the loop goes on from where it stopped.
    // MSG_NOSIGNAL turns a connection closed by the client into an error return instead of a
    // SIGPIPE that would end the benchmark.
    static bool sendAll(int client, const char* data, std::size_t size) {
        while (size > 0) {
            const ssize_t n = ::send(client, data, size, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            data += n;
            size -= std::size_t(n);
        }
        return true;
    }

    std::string body_;
    int listener_ = -1;
    int port_ = 0;
    // Atomic because the destructor sets it while the accept thread reads it.
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    std::vector<std::thread> connections_;
    // Guards clients_ and connections_ while the accept thread runs.
    std::mutex mutex_;
    std::vector<int> clients_; // closed once their threads are joined
};

// Gives the same address for any item, so the paths asked of the loader need not exist anywhere;
// the playback reports do nothing.
class UrlAdapter : public SourceAdapter, public Streamable {
public:
    explicit UrlAdapter(QString url) : url_(std::move(url)) {}
    QCoro::Task<ConnectionResult> testConnection() override {
        co_return ConnectionResult::success();
    }
    QCoro::Task<> dispose() override { co_return; }
    QCoro::Task<PlaybackHandle> getPlaybackHandle(MediaItem) override {
        PlaybackHandle handle;
        handle.url = url_;
        co_return handle;
    }
    QCoro::Task<> reportPlaybackStart(MediaItem, std::optional<PlaybackSession>,
                                      std::chrono::microseconds, bool) override {
        co_return;
    }
    QCoro::Task<> reportPlaybackStop(MediaItem, std::optional<std::chrono::microseconds>,
                                     std::optional<PlaybackSession>) override {
        co_return;
    }
    bool positionlessStopIsExact() const override { return true; }

private:
    QString url_;
};

// Answers any source id with the one adapter, so the "s" passed by the benchmark is arbitrary.
class OneSourceManager : public test::UnscriptedSourceManager {
public:
    explicit OneSourceManager(std::shared_ptr<SourceAdapter> adapter)
        : adapter_(std::move(adapter)) {}
    QCoro::Task<std::shared_ptr<SourceAdapter>> getAdapter(QString) override {
        // Copied first: a returned member would be moved out.
        std::shared_ptr<SourceAdapter> adapter = adapter_;
        co_return adapter;
    }

private:
    std::shared_ptr<SourceAdapter> adapter_;
};

void BM_RangedRead200MB(benchmark::State& state) {
    std::string body(kBodySize, '\0');
    // 31 is odd, so the bytes run through all 256 values before repeating: 0, 31, 62 and so on.
    // Only the size of the result is checked, not this pattern.
    for (std::size_t i = 0; i < body.size(); ++i)
        body[i] = char(i * 31);
    // Server, manager and loader are built once, outside the timing. They are destroyed in
    // reverse, so the loader is gone before the server stops.
    RangeServer server(std::move(body));
    OneSourceManager manager(std::make_shared<UrlAdapter>(
        QStringLiteral("http://127.0.0.1:%1/body.bin").arg(server.port())));
    SourceBytesLoader loader(manager);
    int n = 0;
    for (auto _ : state) {
        // A new path each time: the cache would otherwise not hold it anyway (over 64 MiB).
        const QByteArray bytes =
            bench::await(loader.readBytes("s", QStringLiteral("/body-%1.bin").arg(n++)));
        if (bytes.size() != qsizetype(kBodySize))
            state.SkipWithError("short read");
        benchmark::DoNotOptimize(bytes.constData());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBodySize));
    // kIsRate divides the sum by the elapsed time: ten reads make 2,000 MB, which in 2.5 s gives
    // 800.
    state.counters["MB_per_s"] = benchmark::Counter(double(state.iterations()) * kBodySize / 1e6,
                                                    benchmark::Counter::kIsRate);
}
// Real time, because the transfer also waits on the server's threads, which the main thread's CPU
// time would leave out.
BENCHMARK(BM_RangedRead200MB)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

} // namespace
