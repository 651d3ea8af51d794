/*
 * Decides whether playback should run from opens, play requests, audio-focus answers and pauses. A
 * play takes two steps: requestPlay hands out a number, and focusAnswered turns the answer for
 * that number into a verdict. A held pause outlives opens until a granted viewer play, a viewer's
 * switch or reset lifts it.
 */
#include "domain/player/playback_intent.h"

namespace kestro {

QString nameOf(PlaybackCause cause) {
    return cause == PlaybackCause::user ? QStringLiteral("user") : QStringLiteral("system");
}

bool PlaybackIntent::beginOpen() {
    pendingRequest_.reset();
    wantsPlay_ = !pauseHeld_;
    return wantsPlay_;
}

bool PlaybackIntent::openFocusAnswered(bool granted) {
    if (!granted)
        wantsPlay_ = false;
    return wantsPlay_;
}

std::optional<qint64> PlaybackIntent::requestPlay(PlaybackCause cause) {
    if (cause == PlaybackCause::system && pauseHeld_)
        return std::nullopt;
    lastCause_ = cause;
    pendingRequest_ = ++requestCounter_;
    return pendingRequest_;
}

PlayVerdict PlaybackIntent::focusAnswered(qint64 request, bool granted) {
    // After requests 1 and 2, an answer to 1 is superseded and leaves 2 pending. With nothing
    // pending the empty optional equals no number.
    if (pendingRequest_ != request)
        return PlayVerdict::superseded;
    pendingRequest_.reset();
    if (!granted)
        return PlayVerdict::refused;
    if (lastCause_ != PlaybackCause::system)
        pauseHeld_ = false;
    wantsPlay_ = true;
    return PlayVerdict::play;
}

void PlaybackIntent::pause(PlaybackCause cause) {
    pendingRequest_.reset();
    wantsPlay_ = false;
    if (cause != PlaybackCause::system)
        pauseHeld_ = true;
}

void PlaybackIntent::reset() {
    pauseHeld_ = false;
    wantsPlay_ = true;
    // The counter keeps running, so a late answer from before the reset cannot match a newer
    // request.
    pendingRequest_.reset();
}

void PlaybackIntent::beginSwitch(bool byViewer) {
    if (byViewer)
        pauseHeld_ = false;
    wantsPlay_ = !pauseHeld_;
}

std::optional<bool> PlaybackBufferingFold::changeFrom(bool before) const {
    if (value() == before)
        return std::nullopt;
    return value();
}

std::optional<bool> PlaybackBufferingFold::engine(bool buffering) {
    const bool before = value();
    engineBuffering_ = buffering;
    return changeFrom(before);
}

std::optional<bool> PlaybackBufferingFold::playing(bool playing) {
    const bool before = value();
    playing_ = playing;
    return changeFrom(before);
}

} // namespace kestro
