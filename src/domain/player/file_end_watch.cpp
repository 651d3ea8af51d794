#include "domain/player/file_end_watch.h"

#include <algorithm>
#include <utility>
#include <variant>

namespace kestro {

namespace {} // namespace

FileEndWatch::FileEndWatch(OnError onError, HandledElsewhere handledElsewhere)
    : onError_(std::move(onError)), handledElsewhere_(std::move(handledElsewhere)) {}

void FileEndWatch::begin(qint64 epoch) {
    armedEpoch_ = epoch;
    startedEntry_.reset();
    done_ = false;
    baselineEntry_ = highestEntry_;
}

void FileEndWatch::onFileEvent(const MpvFileEvent& event) {
    const qint64 entry = entryIdOf(event);
    highestEntry_ = std::max(highestEntry_, entry);
    if (!armedEpoch_ || done_)
        return;
    if (std::holds_alternative<MpvFileStarted>(event)) {
        if (entry > baselineEntry_ && !startedEntry_)
            startedEntry_ = entry;
        return;
    }
    const auto& ended = std::get<MpvFileEnded>(event);
    if (startedEntry_ != entry)
        return;
    if (ended.reason == MpvFileEnded::kReasonRedirect) {
        startedEntry_.reset();
        return;
    }
    done_ = true;
    if (ended.reason != MpvFileEnded::kReasonError)
        return;
    const qint64 epoch = *armedEpoch_;
    if (handledElsewhere_ && handledElsewhere_(epoch, ended.error))
        return;
    if (onError_)
        onError_(epoch, ended.error);
}

} // namespace kestro
