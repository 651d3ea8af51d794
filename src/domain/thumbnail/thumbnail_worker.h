#pragma once

#include <QCoroTask>
#include <cstdint>
#include <functional>
#include <memory>

#include "domain/thumbnail/engine/thumbnail_messages.h"

namespace kestro {

// The owner's handle on one thumbnail worker: jobs out, result maps back, a cancel cell, a
// polite shutdown and an abandon that never waits. UI thread only; no call blocks.
class ThumbnailWorker {
public:
    virtual ~ThumbnailWorker() = default;

    // The job's result map; never fails. A closed worker answers cancelled at once; one that
    // dies with the job pending answers workerWedged.
    virtual QCoro::Task<ThumbnailMessage> run(std::int64_t id, ThumbnailMessage job) = 0;
    // Writes the id into the worker's cancel cell: the grab of that job stops at its next poll.
    virtual void cancel(std::int64_t id) = 0;
    // Asks the worker to finish and end; completes when it is gone.
    virtual QCoro::Task<> shutdown() = 0;
    // Lets go of a silent worker at once: pending jobs end as workerWedged.
    virtual void abandon() = 0;
    // Closed by shutdown, abandon or the worker's own end. Final.
    virtual bool closed() const = 0;
    // The worker ended by itself (a crash); its slot should drop it.
    virtual bool ended() const = 0;
};

using ThumbnailWorkerSpawn = std::function<QCoro::Task<std::shared_ptr<ThumbnailWorker>>()>;

} // namespace kestro
