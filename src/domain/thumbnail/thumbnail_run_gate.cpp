/*
 * Joins two inputs into one open state, signalling only when that state flips, and falls silent
 * for good once disposed.
 */
#include "domain/thumbnail/thumbnail_run_gate.h"

namespace kestro {

void ThumbnailRunGate::update(bool foreground, bool playbackActive) {
    const bool wasOpen = isOpen();
    foreground_ = foreground;
    playbackActive_ = playbackActive;
    if (isOpen() != wasOpen && !disposed_)
        emit changed(isOpen());
}

void ThumbnailRunGate::dispose() {
    if (disposed_)
        return;
    disposed_ = true;
    emit streamClosed();
}

} // namespace kestro
