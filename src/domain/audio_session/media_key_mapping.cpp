/*
 * Turns Qt key events into media commands in two steps: a lookup from key code to command kind,
 * then a dispatch that decides whether this event should fire the handler.
 */
#include "domain/audio_session/media_key_mapping.h"

#include <QKeyEvent>

namespace kestro {

std::optional<MediaCommandKind> mediaCommandKindForKey(int key) {
    switch (key) {
    // X11's play/pause key arrives as Key_MediaPlay: a plain play would do nothing while
    // playing, so it toggles like the dedicated toggle key.
    case Qt::Key_MediaTogglePlayPause:
    case Qt::Key_MediaPlay:
        return MediaCommandKind::togglePlayPause;
    case Qt::Key_MediaPause:
        return MediaCommandKind::pause;
    case Qt::Key_MediaStop:
        return MediaCommandKind::stop;
    case Qt::Key_MediaNext:
        return MediaCommandKind::next;
    case Qt::Key_MediaPrevious:
        return MediaCommandKind::previous;
    case Qt::Key_AudioForward:
        return MediaCommandKind::fastForward;
    case Qt::Key_AudioRewind:
        return MediaCommandKind::rewind;
    case Qt::Key_ChannelUp:
        return MediaCommandKind::channelUp;
    case Qt::Key_ChannelDown:
        return MediaCommandKind::channelDown;
    default:
        return std::nullopt;
    }
}

bool dispatchMediaKey(const QKeyEvent& event,
                      const std::function<void(const MediaCommand&)>& onCommand) {
    const std::optional<MediaCommandKind> kind = mediaCommandKindForKey(event.key());
    // Returning false leaves the event to the caller's other key handling, and the handler is not
    // called.
    if (!kind)
        return false;
    if (event.type() == QEvent::KeyPress) {
        const bool repeats =
            *kind == MediaCommandKind::fastForward || *kind == MediaCommandKind::rewind;
        // Holding the next key sends one command, since its repeats fail this test; holding rewind
        // sends one for the first press and one per repeat.
        if (!event.isAutoRepeat() || repeats)
            onCommand(MediaCommand{*kind, MediaCommandSource::keyEvent, MediaCommandReason::user});
    }
    // A media key counts as handled even when no command went out.
    return true;
}

} // namespace kestro
