/*
 * Settles who draws the text subtitles by looping until the owner in effect matches the wanted
 * one. sync() raises a pending flag and starts the loop or joins the one under way; work() clears
 * the flag before each look, so a request made during an await brings another round. The coroutine
 * shares ownership of State, which can therefore outlive the object.
 */
#include "domain/player/text_subtitle_ownership.h"

#include "core/logging/file_log_service.h"
#include "toolkit/async/delay.h"
#include "toolkit/kestro_error.h"

namespace kestro {

namespace {
const QString kTextSubtitleOwnershipTag = QStringLiteral("TextureSubtitles");
} // namespace

TextSubtitleOwnership::TextSubtitleOwnership(Callbacks callbacks, CancellableTimerStarter timers)
    : state_(std::make_shared<State>()) {
    state_->callbacks = std::move(callbacks);
    state_->timers = orQtTimers(std::move(timers));
}

SharedFuture<void> TextSubtitleOwnership::sync() {
    state_->pending = true;
    if (state_->running)
        return *state_->running;
    // work() resets running at its end, so storing a worker that finished inside fromTask would
    // make later syncs return it without a new look.
    const SharedFuture<void> worker = SharedFuture<void>::fromTask(work(state_));
    // A worker that had nothing to wait for is over already.
    if (!worker.isFinished())
        state_->running = worker;
    return worker;
}

QCoro::Task<> TextSubtitleOwnership::work(std::shared_ptr<State> state) {
    while (state->pending) {
        state->pending = false;
        const bool wanted = state->callbacks.wanted();
        if (wanted == state->applied)
            continue;
        if (wanted) {
            state->applied = true;
            state->callbacks.report();
            continue;
        }
        bool hidden = false;
        try {
            QCoro::Task<bool> hiding = state->callbacks.hide();
            hidden = co_await std::move(hiding);
        } catch (...) {
            fileLog().warning(kTextSubtitleOwnershipTag,
                              QStringLiteral("hiding mpv subtitles threw: ") +
                                  describeException(std::current_exception()));
        }
        if (!hidden) {
            fileLog().warning(kTextSubtitleOwnershipTag,
                              QStringLiteral("mpv did not take sub-visibility=no: it keeps "
                                             "the text subtitles until the next hand-over"));
            // applied stays true and pending is already false, so the loop ends here unless a sync
            // came during the hide.
            continue;
        }
        QCoro::Task<> settling = delay(kSettleDelay, state->timers);
        co_await std::move(settling);
        // Asked again because the wish may have changed during the hide and the delay. On a change
        // back the hide is undone, and as applied never changed, no report goes out.
        if (state->callbacks.wanted()) {
            try {
                QCoro::Task<> restoring = state->callbacks.restore();
                co_await std::move(restoring);
            } catch (...) {
                fileLog().warning(kTextSubtitleOwnershipTag,
                                  QStringLiteral("restoring sub-visibility threw: ") +
                                      describeException(std::current_exception()));
            }
            continue;
        }
        state->applied = false;
        state->callbacks.report();
    }
    state->running.reset();
}

} // namespace kestro
