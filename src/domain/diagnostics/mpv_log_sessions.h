#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "player/models/player_log.h"
#include "player/models/player_stream.h"
#include "toolkit/subscription.h"

namespace kestro {

// The engine log's session files in diagnostics/mpv, named mpv-YYYYMMDD-HHMMSS.log after the
// local time of Clock::instance(). A new session keeps the two newest older ones.
struct MpvLogSessions {
    static constexpr qint64 kRotateBytes = 12'582'912;
    static constexpr int kKeptOlderSessions = 2;

    // The path of the new current session; none (and a warning) on failure.
    static QCoro::Task<std::optional<QString>> beginSession();
    // A new session's path when the current one has reached 12 MiB; none otherwise.
    static QCoro::Task<std::optional<QString>> rotateIfOversized();
    // The files whose names start with "mpv-", newest first; empty when there are none.
    static QCoro::Task<QStringList> recentSessions();
    // The session last begun in this process.
    static std::optional<QString>& currentSession();
};

// Writes the engine's log lines into the current session file on a thread of its own. libmpv
// is given no "log-file": its own log keeps token URLs and Authorization headers. Every line
// passes the log redaction first, and the file is its owner's alone (0600).
class EngineLogSessionWriter {
public:
    EngineLogSessionWriter();
    // Writes what is queued, then stops the thread.
    ~EngineLogSessionWriter();
    EngineLogSessionWriter(const EngineLogSessionWriter&) = delete;
    EngineLogSessionWriter& operator=(const EngineLogSessionWriter&) = delete;

    // Lines from now on go to `path` (appended).
    void switchTo(const QString& path);
    void write(const velune::PlayerLog& entry);
    // Blocks until everything queued so far is in the file.
    void drain();

    // Every line of the stream into the writer, for as long as the answer lives.
    [[nodiscard]] std::unique_ptr<Subscription>
    listen(const velune::StateStream<velune::PlayerLog>& log);

private:
    struct Item {
        std::optional<QString> path;
        QString line;
    };
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable drained_;
    std::deque<Item> queue_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace kestro
