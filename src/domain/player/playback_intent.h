#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace kestro {

// Who asked for a play or a pause: the viewer, or the app (auto-advance, recovery, resume).
enum class PlaybackCause { user, system };
QString nameOf(PlaybackCause cause); // "user", "system"

enum class PlayVerdict { play, refused, superseded };

// What the viewer wants: a pause the viewer chose holds against automatic plays, and only the
// play request still pending when its audio-focus answer comes may play.
class PlaybackIntent {
public:
    // Drops a pending play; the next load plays unless a chosen pause is held.
    bool beginOpen();
    bool openFocusAnswered(bool granted);
    // None when a system play meets a held pause.
    std::optional<qint64> requestPlay(PlaybackCause cause);
    PlayVerdict focusAnswered(qint64 request, bool granted);
    void pause(PlaybackCause cause);
    void reset();
    void beginSwitch(bool byViewer);
    void dropPendingRequest() { pendingRequest_.reset(); }

    bool pauseHeld() const { return pauseHeld_; }
    bool wantsPlay() const { return wantsPlay_; }
    bool hasPendingRequest() const { return pendingRequest_.has_value(); }

private:
    bool pauseHeld_ = false;
    bool wantsPlay_ = true;
    qint64 requestCounter_ = 0;
    std::optional<qint64> pendingRequest_;
    PlaybackCause lastCause_ = PlaybackCause::user;
};

// Buffering while playing, from the engine's buffering and playing streams. Each input
// answers the folded value when it changed, else none.
class PlaybackBufferingFold {
public:
    std::optional<bool> engine(bool buffering);
    std::optional<bool> playing(bool playing);
    bool value() const { return engineBuffering_ && playing_; }

private:
    std::optional<bool> changeFrom(bool before) const;

    bool engineBuffering_ = false;
    bool playing_ = false;
};

} // namespace kestro
