#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "domain/thumbnail/engine/thumbnail_messages.h"

namespace kestro {

class HeadlessMpv;

// The worker process's side of the messages: runs jobs one at a time on its engine (renewed
// after its jobs-per-engine, a stuck stop or an error), writes each JPEG whole through ".tmp" and
// a rename, and keeps the in-flight marker in place exactly while it is inside engine work.
class ThumbnailWorkerLoop {
public:
    using Send = std::function<void(const ThumbnailMessage&)>;

    ThumbnailWorkerLoop(MpvWorkerConfig config, std::int64_t appPid,
                        const std::atomic<std::int64_t>& cancelCell, Send send);
    ~ThumbnailWorkerLoop();

    // One message from the owner: ["job", id, map] or ["shutdown"]; anything else is ignored.
    void handle(const ThumbnailMessage& message);
    bool finished() const { return finished_; }

private:
    MpvThumbnailJobResult runJob(std::int64_t id, const ThumbnailMessage& map);
    void destroyEngine();
    void armMarker() const;
    void disarmMarker() const;

    MpvWorkerConfig config_;
    std::int64_t appPid_;
    const std::atomic<std::int64_t>& cancelCell_;
    Send send_;
    std::unique_ptr<HeadlessMpv> engine_;
    std::int64_t serial_ = 0;
    int jobsOnEngine_ = 0;
    QStringList failedOptions_;
    bool finished_ = false;
};

// The worker process's main: reads the start message and then the owner's messages from `input`
// (a reader thread stores ["cancel", id] in the cancel cell at once), answers on `output`, and
// returns the exit code. The owner going away counts as a shutdown.
int runThumbnailWorkerProcess(int input, int output);

} // namespace kestro
