#pragma once

#include <QtGlobal>
#include <functional>
#include <optional>

#include "domain/engine/mpv_file_event.h"

namespace kestro {

// Watches the engine channel's file events for the end of the file the current open started,
// and reports that file's error end once. A file started before the open was armed is not
// the open's; a redirect waits for the file it leads to.
class FileEndWatch {
public:
    using OnError = std::function<void(qint64 epoch, int error)>;
    // Asked first; true leaves the end to someone else.
    using HandledElsewhere = std::function<bool(qint64 epoch, int error)>;

    FileEndWatch(OnError onError, HandledElsewhere handledElsewhere);

    void begin(qint64 epoch);
    // Forgets the armed file: its end is reported by nobody (a re-open takes it over).
    void disarm() { armedEpoch_.reset(); }
    void onFileEvent(const MpvFileEvent& event);

    std::optional<qint64> armedEpoch() const { return armedEpoch_; }
    bool isDone() const { return done_; }

private:
    OnError onError_;
    HandledElsewhere handledElsewhere_;
    std::optional<qint64> armedEpoch_;
    std::optional<qint64> startedEntry_;
    bool done_ = false;
    qint64 highestEntry_ = -1;
    qint64 baselineEntry_ = -1;
};

} // namespace kestro
