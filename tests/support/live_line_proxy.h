#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>

namespace httplib {
class Server;
}

namespace kestro::test {

// A live line on loopback: serves a clip's bytes again and again without a length, paced at
// the clip's bitrate, as an IPTV stream arrives. On demand it stalls (every connection stays
// open and gets no byte) or cuts (each connection is dropped after a number of bytes).
class LiveLineProxy {
public:
    // `clip` is an MPEG-TS file's bytes lasting `duration`.
    LiveLineProxy(QByteArray clip, std::chrono::milliseconds duration);
    ~LiveLineProxy();
    LiveLineProxy(const LiveLineProxy&) = delete;
    LiveLineProxy& operator=(const LiveLineProxy&) = delete;

    // http://127.0.0.1:<port>/live.ts
    QString url() const;
    void play();
    void stall();
    void cutAfter(std::size_t bytes);
    int connections() const { return connections_.load(); }

private:
    enum class Mode { playing, stalled, cutting };
    bool send(std::size_t& sent, std::size_t& at, void* sink);

    QByteArray clip_;
    double bytesPerMs_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    Mode mode_ = Mode::playing;
    std::size_t cutAfter_ = 0;
    bool stopping_ = false;
};

} // namespace kestro::test
