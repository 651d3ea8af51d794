#pragma once

#include <QDBusConnection>
#include <QString>
#include <memory>
#include <optional>

#include "domain/audio_session/audio_session_controller.h"

namespace kestro {

class MprisPlayerObject;

// The audio session as the Linux desktops know it: MPRIS on the D-Bus session bus. GNOME and
// KDE grab the media keys and send them to the MPRIS player, so without it they would never
// reach the window.
//
// One registration per process, made with the first open session and dropped with the last.
// Sessions are tokens: the newest owns what is shown, the actions and the commands, and the
// calls of one it superseded do nothing. Focus is granted at once. With no bus every session
// does nothing, and one warning says so.
class MprisAudioSessionController final : public AudioSessionController {
public:
    // No bus given: the session bus, first reached when a session opens.
    explicit MprisAudioSessionController(std::optional<QDBusConnection> bus = std::nullopt);
    ~MprisAudioSessionController() override;
    MprisAudioSessionController(const MprisAudioSessionController&) = delete;
    MprisAudioSessionController& operator=(const MprisAudioSessionController&) = delete;

    // "org.mpris.MediaPlayer2.kestro.instance<pid>".
    static QString serviceName();
    static constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
    static constexpr const char* kLogTag = "AudioSession";

    QCoro::Task<AudioFocusResult> requestFocus() override;
    std::shared_ptr<AudioSessionLease> openSession(const AudioSessionMetadata& metadata,
                                                   const AudioSessionActions& actions) override;
    void updateTransport(const AudioSessionTransport& transport) override;

private:
    std::unique_ptr<MprisPlayerObject> player_;
};

} // namespace kestro
