#pragma once

#include <QCoroTask>
#include <chrono>
#include <functional>

#include "toolkit/async/shared_future.h"

namespace kestro {

class PlaybackRun;
class RunAlive;

// Where an opened item starts again: the local history's position at once, then the media
// server's when it is later and further, each sought and verified against the playhead. Its
// state is the run's ResumeState.
class PlaybackResume {
public:
    explicit PlaybackResume(PlaybackRun& run) : run_(run) {}

    // The resume run of the current item.
    // `decided` is completed once the target is chosen, before the seek to it has landed.
    QCoro::Task<> resumeFromSavedPosition(SharedFuture<void>::Promise decided = {});
    // The common frame of a viewer's seek: the resume gives up and its floor is released, so
    // the progress rules take the new position; once done it is the trusted position, unless
    // the progress tracking was reset meanwhile.
    QCoro::Task<> userSeek(std::chrono::microseconds target,
                           std::function<QCoro::Task<>()> perform);

private:
    QCoro::Task<bool> seekAndVerify(std::chrono::microseconds target, int generation);
    QCoro::Task<bool> seekWithVerify(std::chrono::microseconds target, int attempt);
    bool seekAlive(const RunAlive& alive, int generation) const;

    PlaybackRun& run_;
};

} // namespace kestro
