/*
 * Decides whether the engine can show a file's video from what mpv reports while loading it.
 * EngineLoadWatch turns file events and error lines into flags and polls properties until it has a
 * report or gives up. judgeEngineLoad makes a verdict of such a report, and VideoRouteCache keeps
 * verdicts by path. LoadErrorHold keeps back the error lines of the file being judged until the
 * same watch collects them through end().
 */
#include "domain/player/video_codec_route.h"

#include <algorithm>

#include "toolkit/clock.h"

namespace kestro {

namespace {

const QString kUnrecognizedLine = QStringLiteral("Failed to recognize file format.");
constexpr int kUnknownFormat = -17;

} // namespace

VideoRouteVerdict judgeEngineLoad(const EngineLoadReport& report,
                                  const MpvDecoderCapability& capability) {
    if (report.unrecognizedFormat)
        return VideoRouteVerdict::refused({QString(), UnsupportedVideoKind::unrecognizedFormat});
    // A negative count means the decoder table is unknown, and a named codec then gets
    // direct(true) instead of a refusal. With a count of -1 an "hevc" track passes, while an empty
    // codec name is still refused because that test comes first.
    const bool unknownTable = capability.count < 0;
    std::vector<const EngineVideoTrack*> real;
    for (const EngineVideoTrack& track : report.videoTracks) {
        if (!track.cover)
            real.push_back(&track);
    }
    // Covers don't count as video, so a song with cover art goes direct. The exception is an "rm"
    // container, where the answer hangs on whether rv60 can be decoded.
    if (real.empty()) {
        if (report.fileFormat.toLower() != u"rm")
            return VideoRouteVerdict::direct();
        if (unknownTable)
            return VideoRouteVerdict::direct(true);
        if (capability.canDecode(QStringLiteral("rv60")))
            return VideoRouteVerdict::direct();
        return VideoRouteVerdict::refused({QString(), UnsupportedVideoKind::unknownRealVideo});
    }
    const auto selected = std::find_if(real.begin(), real.end(),
                                       [](const EngineVideoTrack* track) { return track->selected; });
    const EngineVideoTrack& track = selected != real.end() ? **selected : *real.front();
    if (track.codec.isEmpty())
        return VideoRouteVerdict::refused({QString(), UnsupportedVideoKind::codec});
    if (unknownTable)
        return VideoRouteVerdict::direct(true);
    if (capability.canDecode(track.codec))
        return VideoRouteVerdict::direct();
    return VideoRouteVerdict::refused({track.codec, UnsupportedVideoKind::codec});
}

std::optional<VideoRouteVerdict> VideoRouteCache::lookup(const QString& path) {
    const auto found = index_.constFind(path);
    if (found == index_.constEnd())
        return std::nullopt;
    // A hit moves to the back, which leaves the least recently used entry at the front. splice
    // keeps list iterators valid, so index_ needs no update.
    order_.splice(order_.end(), order_, *found);
    return order_.back().second;
}

void VideoRouteCache::remember(const QString& path, VideoRouteVerdict verdict) {
    // The old entry has to go first: if it stayed in the list, its later eviction would remove the
    // index entry of the new one.
    if (const auto found = index_.constFind(path); found != index_.constEnd()) {
        order_.erase(*found);
        index_.erase(found);
    }
    order_.emplace_back(path, std::move(verdict));
    index_.insert(path, std::prev(order_.end()));
    while (int(order_.size()) > kCapacity) {
        index_.remove(order_.front().first);
        order_.pop_front();
    }
}

EngineLoadWatch::EngineLoadWatch(CancellableTimerStarter timers)
    : timers_(orQtTimers(std::move(timers))) {}

std::shared_ptr<EngineLoadWatch> EngineLoadWatch::start(ListenLines fallbackErrors,
                                                        ListenFileEvents fileEvents,
                                                        std::vector<Listen> wakeStreams,
                                                        CancellableTimerStarter timers) {
    std::shared_ptr<EngineLoadWatch> watch(new EngineLoadWatch(std::move(timers)));
    // The callbacks hold the watch weakly, since it owns their subscriptions and strong references
    // could keep it alive.
    const std::weak_ptr<EngineLoadWatch> weak = watch;
    if (fileEvents)
        watch->fileSub_ = fileEvents([weak](const MpvFileEvent& event) {
            if (const auto self = weak.lock())
                self->onFileEvent(event);
        });
    for (const Listen& listen : wakeStreams) {
        watch->wakeSubs_.push_back(listen([weak] {
            if (const auto self = weak.lock())
                self->wake();
        }));
    }
    if (fallbackErrors)
        watch->errorSub_ = fallbackErrors([weak](const QString& line) {
            if (const auto self = weak.lock())
                self->onErrorLine(line);
        });
    return watch;
}

void EngineLoadWatch::onFileEvent(const MpvFileEvent& event) {
    if (const auto* started = std::get_if<MpvFileStarted>(&event)) {
        // The first entry started is adopted, and ends of other entries are ignored. A redirect
        // clears the adoption: after start 4, end 4 by redirect and start 5, entry 5 is the one
        // watched.
        if (!adopted_)
            adopted_ = started->entryId;
        wake();
        return;
    }
    const auto& ended = std::get<MpvFileEnded>(event);
    if (!adopted_ || *adopted_ != ended.entryId)
        return;
    if (ended.reason == MpvFileEnded::kReasonError && ended.error == kUnknownFormat)
        unrecognizedFormat_ = true;
    else if (ended.reason == MpvFileEnded::kReasonRedirect)
        adopted_.reset();
    else
        fileEnded_ = true;
    wake();
}

void EngineLoadWatch::onErrorLine(const QString& line) {
    if (line.trimmed() != kUnrecognizedLine)
        return;
    unrecognizedFormat_ = true;
    wake();
}

void EngineLoadWatch::wake() {
    // The promise is taken out before it completes, so code resumed by it can put a new one in
    // wake_ without losing it, and a second wake finds nothing to do.
    if (std::optional<SharedFuture<void>::Promise> taken = std::exchange(wake_, std::nullopt))
        taken->complete();
}

QCoro::Task<> EngineLoadWatch::cancel() {
    cancelled_ = true;
    wake();
    fileSub_.reset();
    wakeSubs_.clear();
    errorSub_.reset();
    co_return;
}

QCoro::Task<std::optional<EngineLoadReport>> EngineLoadWatch::wait(std::function<bool()> current,
                                                                   Read read) {
    std::optional<EngineLoadReport> report;
    std::exception_ptr failure;
    try {
        QCoro::Task<std::optional<EngineLoadReport>> waitingFor =
            waiting(std::move(current), std::move(read));
        report = co_await std::move(waitingFor);
    } catch (...) {
        // co_await isn't allowed in a catch block, so the exception is kept and rethrown after the
        // cancel. The watch ends cancelled either way, and another wait on it returns none at
        // once.
        failure = std::current_exception();
    }
    QCoro::Task<> cancelling = cancel();
    co_await std::move(cancelling);
    if (failure)
        std::rethrow_exception(failure);
    co_return report;
}

QCoro::Task<std::optional<EngineLoadReport>>
EngineLoadWatch::waiting(std::function<bool()> current, Read read) {
    using std::chrono::microseconds;
    const microseconds started = Clock::instance().monotonic();
    const auto elapsed = [started] { return Clock::instance().monotonic() - started; };
    int idle = 0;
    while (true) {
        if (elapsed() >= kBudget || cancelled_ || !current())
            co_return std::nullopt;
        if (unrecognizedFormat_)
            co_return EngineLoadReport::unrecognized();
        if (fileEnded_)
            co_return std::nullopt;
        QCoro::Task<std::optional<MpvPropertyTexts>> reading =
            read({QStringLiteral("file-format"), QStringLiteral("track-list"),
                  QStringLiteral("idle-active")});
        const std::optional<MpvPropertyTexts> answer = co_await std::move(reading);
        if (cancelled_ || !current())
            co_return std::nullopt;
        if (unrecognizedFormat_)
            co_return EngineLoadReport::unrecognized();
        if (answer) {
            if (std::optional<EngineLoadReport> report =
                    parseEngineLoad(answer->value(QStringLiteral("file-format")),
                                    answer->value(QStringLiteral("track-list"))))
                co_return report;
            // Tested after the parse, so a complete report still counts when the file ended during
            // the read.
            if (fileEnded_)
                co_return std::nullopt;
            // Idle answers are totalled over the whole wait; a busy one between them doesn't reset
            // the count.
            if (answer->value(QStringLiteral("idle-active")).trimmed() == u"yes" &&
                ++idle >= kIdleAnswers)
                co_return std::nullopt;
        }
        const microseconds left = std::chrono::duration_cast<microseconds>(kBudget) - elapsed();
        if (left <= microseconds::zero())
            co_return std::nullopt;
        // The cast rounds down: with 700 µs left the pause becomes 0 ms, and the wait ends instead
        // of starting an empty timer.
        const auto pause = std::min(std::chrono::duration_cast<std::chrono::milliseconds>(left),
                                    kPoll);
        if (pause <= std::chrono::milliseconds::zero())
            co_return std::nullopt;
        // A wake or the poll, whichever comes first, settles the one promise.
        wake_.emplace();
        const SharedFuture<void> woken = wake_->future();
        const std::shared_ptr<void> poll = timers_(pause, [promise = *wake_]() mutable {
            promise.complete();
        });
        co_await woken;
    }
}

void LoadErrorHold::begin(std::shared_ptr<EngineLoadWatch> watch, qint64 file) {
    // Cancelling the replaced watch ends its wait; the lines held for it are discarded below.
    if (watch_ && watch_ != watch)
        spawn(watch_->cancel(), QStringLiteral("LoadErrorHold.begin"));
    watch_ = std::move(watch);
    file_ = file;
    held_.clear();
}

LoadErrorFate LoadErrorHold::offer(const QString& line,
                                   const std::function<bool(qint64)>& isCurrent) {
    // This comes before the hold, so a refused file that is still current loses its lines even
    // while a watch is set.
    if (refusedFile_ && isCurrent(*refusedFile_))
        return LoadErrorFate::drop;
    if (!watch_ || !file_)
        return LoadErrorFate::publish;
    if (isCurrent(*file_)) {
        held_ << line;
        return LoadErrorFate::hold;
    }
    return LoadErrorFate::publish;
}

std::optional<QStringList> LoadErrorHold::end(const std::shared_ptr<EngineLoadWatch>& watch) {
    // Only the watch that began the current hold can end it; a replaced one gets none and leaves
    // the newer hold untouched. An empty list, by contrast, means the hold ended with no lines
    // kept.
    if (!watch || watch != watch_)
        return std::nullopt;
    QStringList held = std::exchange(held_, {});
    watch_.reset();
    file_.reset();
    return held;
}

} // namespace kestro
