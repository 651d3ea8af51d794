#pragma once

#include <QObject>

namespace kestro {

// Holds headless thumbnail work back while the app is in the background or the main player is
// busy: open when foreground and not playback-active. `changed` carries the new open state after
// every change of it.
class ThumbnailRunGate : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool isOpen() const { return foreground_ && !playbackActive_; }
    bool disposed() const { return disposed_; }
    void setForeground(bool foreground) { update(foreground, playbackActive_); }
    void setPlaybackActive(bool active) { update(foreground_, active); }
    // Closes the change stream: nothing is delivered after it.
    void dispose();

signals:
    void changed(bool open);
    void streamClosed();

private:
    void update(bool foreground, bool playbackActive);

    bool foreground_ = true;
    bool playbackActive_ = false;
    bool disposed_ = false;
};

} // namespace kestro
