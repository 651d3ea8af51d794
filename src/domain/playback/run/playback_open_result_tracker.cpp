/*
 * Follows one open attempt at a time and sends a single result event for it. begin() puts the
 * attempt in current_, started() stamps the first frame and asks settle() for a verdict, and a
 * timer closes the attempt if no verdict comes. Every outcome passes through report(), whose
 * reported flag makes the first one final. The event is completed in a detached coroutine that
 * awaits the engine facts and the source type, so no caller waits for it.
 */
#include "domain/playback/run/playback_open_result_tracker.h"

#include "toolkit/async/failure_report.h"
#include "toolkit/async/spawn.h"
#include "toolkit/clock.h"

namespace kestro {

using namespace std::chrono;

// One open being measured. timeToFirstFrame doubles as the mark that playback began, and startedAt
// counts from the tracker's creation.
struct PlaybackOpenResultTracker::Attempt {
    microseconds startedAt{0};
    SharedFuture<std::optional<SourceType>> sourceType;
    bool openingPlayer = false;
    std::optional<microseconds> timeToFirstFrame;
    bool reported = false;
    // Owns the pending settle timer; letting go of it calls the timer off.
    std::shared_ptr<void> settleTimer;
};

PlaybackOpenResultTracker::PlaybackOpenResultTracker(Sides sides)
    : sides_(std::move(sides)), createdAt_(Clock::instance().monotonic()) {
    // started() calls this starter without testing it, unlike the other sides, which may be empty.
    sides_.timers = orQtTimers(std::move(sides_.timers));
}

PlaybackOpenResultTracker::~PlaybackOpenResultTracker() {
    // The timer's callback captures the tracker, so the timer has to go first.
    if (current_)
        current_->settleTimer.reset();
}

microseconds PlaybackOpenResultTracker::elapsed() const {
    return Clock::instance().monotonic() - createdAt_;
}

void PlaybackOpenResultTracker::begin(SharedFuture<std::optional<SourceType>> sourceType) {
    // The previous attempt gets its event before current_ is replaced.
    flush();
    current_ = std::make_shared<Attempt>();
    current_->startedAt = elapsed();
    current_->sourceType = std::move(sourceType);
}

void PlaybackOpenResultTracker::openingPlayer() {
    if (current_)
        current_->openingPlayer = true;
}

void PlaybackOpenResultTracker::started() {
    // A repeated start keeps the first time: begun at 2 s and first playing at 3.5 s stays 1.5 s.
    if (!current_ || current_->reported || current_->timeToFirstFrame)
        return;
    current_->timeToFirstFrame = elapsed() - current_->startedAt;
    if (settle(*current_))
        return;
    // The attempt owns the timer, so a strong pointer in the callback would keep both alive in a
    // cycle.
    std::weak_ptr<Attempt> weak = current_;
    current_->settleTimer = sides_.timers(kSettleWindow, [this, weak] {
        const auto attempt = weak.lock();
        if (!attempt || attempt->reported)
            return;
        // Last look at the picture when the window ends; a check still pending becomes unverified.
        if (!settle(*attempt) && !attempt->reported)
            report(*attempt, PlaybackOpenOutcome::unverified, std::nullopt);
    });
}

bool PlaybackOpenResultTracker::settle(Attempt& attempt) {
    PictureCheck check = PictureCheck::pending;
    // Until the URL has gone to the player a picture check could only speak of something else, so
    // the verdict stays pending.
    if (attempt.openingPlayer && sides_.pictureCheck) {
        try {
            check = sides_.pictureCheck();
        } catch (...) {
            // A check that throws decides nothing; a later change or the timer asks again.
            check = PictureCheck::pending;
        }
    }
    switch (check) {
    case PictureCheck::pending:
        return false;
    case PictureCheck::picture:
        report(attempt, PlaybackOpenOutcome::ok, std::nullopt);
        return true;
    case PictureCheck::noPicture:
        report(attempt, PlaybackOpenOutcome::noPicture, std::nullopt);
        return true;
    case PictureCheck::undecodable:
        report(attempt, PlaybackOpenOutcome::videoUndecodable, std::nullopt);
        return true;
    }
    return false;
}

void PlaybackOpenResultTracker::pictureCheckChanged() {
    // A change before the first frame is passed over, because started() asks for the verdict
    // itself.
    if (current_ && !current_->reported && current_->timeToFirstFrame)
        settle(*current_);
}

void PlaybackOpenResultTracker::failed(OpenFailureKind kind, const std::optional<QString>& detail,
                                       const std::optional<UnsupportedVideo>& unsupported) {
    if (!current_ || current_->reported)
        return;
    // A failure after playback began is sent without a first-frame time.
    current_->timeToFirstFrame.reset();
    const PlaybackOpenResult result = kind;
    // The codec field takes the refused codec first, then the fixed RealVideo name, and otherwise
    // the failure's detail text if it is not blank.
    std::optional<QString> codec;
    if (unsupported && unsupported->kind == UnsupportedVideoKind::codec)
        codec = unsupported->codec;
    else if (unsupported && unsupported->kind == UnsupportedVideoKind::unknownRealVideo)
        codec = QStringLiteral("realvideo");
    else if (detail && !detail->trimmed().isEmpty())
        codec = detail;
    report(*current_, result, codec);
}

void PlaybackOpenResultTracker::timedOut() {
    if (current_ && !current_->reported && !current_->timeToFirstFrame)
        report(*current_, PlaybackOpenOutcome::timeout, std::nullopt);
}

void PlaybackOpenResultTracker::flush() {
    // Detached before anything is reported, so a signal arriving later finds no current attempt.
    const std::shared_ptr<Attempt> attempt = std::move(current_);
    current_.reset();
    if (!attempt)
        return;
    attempt->settleTimer.reset();
    if (attempt->reported)
        return;
    // An attempt begun at 5 s and flushed at 14 s lasted 9 s and sends nothing; flushed at 15 s it
    // counts as abandoned.
    if (!attempt->timeToFirstFrame) {
        if (elapsed() - attempt->startedAt >= kAbandonThreshold)
            report(*attempt, PlaybackOpenOutcome::abandoned, std::nullopt);
        return;
    }
    if (!settle(*attempt))
        report(*attempt, PlaybackOpenOutcome::unverified, std::nullopt);
}

void PlaybackOpenResultTracker::report(Attempt& attempt, PlaybackOpenResult result,
                                       std::optional<QString> codec) {
    // Set before the callbacks below run, so that a signal they cause cannot report the attempt
    // twice.
    attempt.reported = true;
    attempt.settleTimer.reset();
    TlsAndOutput tls;
    // Read now and not in the coroutine, since the player may have moved on to another open by
    // then.
    if (attempt.openingPlayer && sides_.tlsAndOutput) {
        try {
            tls = sides_.tlsAndOutput();
        } catch (...) {
            bestEffort(FailureLevel::debug, QStringLiteral("PlaybackOpenResultTracker"),
                       QStringLiteral("Reading the TLS and output facts"));
        }
    }
    const bool isFailure = std::holds_alternative<OpenFailureKind>(result);
    std::optional<SharedFuture<PlaybackOpenEngineFacts>> facts;
    // Engine facts are asked for only when the player got the URL and the open did not fail;
    // otherwise those fields stay empty.
    if (attempt.openingPlayer && !isFailure && sides_.engineFacts) {
        try {
            facts = SharedFuture<PlaybackOpenEngineFacts>::fromTask(sides_.engineFacts());
        } catch (...) {
            bestEffort(FailureLevel::debug, QStringLiteral("PlaybackOpenResultTracker"),
                       QStringLiteral("Asking for the engine facts"));
        }
    }
    PlaybackOpenResultEvent event;
    event.result = result;
    event.vo = tls.vo;
    event.tlsMode = tls.tlsMode;
    event.codec = std::move(codec);
    if (attempt.timeToFirstFrame)
        event.timeToFirstFrame = duration_cast<milliseconds>(*attempt.timeToFirstFrame);
    // Captures nothing and takes its data as parameters: the closure dies when report() returns,
    // and the tracker may be gone too, while the coroutine still waits.
    auto send = [](PlaybackOpenResultEvent event,
                   std::optional<SharedFuture<PlaybackOpenEngineFacts>> facts,
                   SharedFuture<std::optional<SourceType>> sourceType,
                   std::function<QCoro::Task<>(PlaybackOpenResultEvent)> report) -> QCoro::Task<> {
        try {
            PlaybackOpenEngineFacts engine;
            if (facts) {
                // Each wait has its own try, so a fact that cannot be read leaves its fields empty
                // and the event still goes out.
                try {
                    engine = co_await *facts;
                } catch (...) {
                    bestEffort(FailureLevel::debug, QStringLiteral("PlaybackOpenResultTracker"),
                               QStringLiteral("Reading the engine facts"));
                }
            }
            std::optional<SourceType> type;
            try {
                type = co_await sourceType;
            } catch (...) {
                bestEffort(FailureLevel::debug, QStringLiteral("PlaybackOpenResultTracker"),
                           QStringLiteral("Reading the source type"));
            }
            event.sourceType = type ? std::optional(toWire(*type)) : std::nullopt;
            event.hwdec = engine.hwdec;
            event.bitDepth = engine.bits;
            event.ao = engine.ao;
            // A codec named by the failure wins over the one the engine gives.
            if (!event.codec)
                event.codec = engine.codec;
            if (report)
                co_await report(std::move(event));
        } catch (...) {
            // Analytics never affect playback.
            bestEffort(FailureLevel::debug, QStringLiteral("PlaybackOpenResultTracker"),
                       QStringLiteral("Reporting the open result"));
        }
    };
    spawn(send(std::move(event), std::move(facts), attempt.sourceType, sides_.report),
          QStringLiteral("PlaybackOpenResult"));
}

} // namespace kestro
