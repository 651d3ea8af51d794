/*
 * Puts the controller interface on top of a single MprisPlayerObject, which receives every session
 * and transport snapshot.
 */
#include "domain/audio_session/mpris_audio_session_controller.h"

#include <QCoreApplication>

#include "domain/audio_session/mpris_player_object.h"

namespace kestro {

MprisAudioSessionController::MprisAudioSessionController(std::optional<QDBusConnection> bus)
    : player_(std::make_unique<MprisPlayerObject>(std::move(bus))) {}

// Defaulted here because the unique_ptr needs the complete MprisPlayerObject type, which the
// header only forward-declares.
MprisAudioSessionController::~MprisAudioSessionController() = default;

QString MprisAudioSessionController::serviceName() {
    // The process id keeps two running instances from claiming the same bus name: pid 4321 gives a
    // name ending in "instance4321".
    return QStringLiteral("org.mpris.MediaPlayer2.kestro.instance") +
           QString::number(QCoreApplication::applicationPid());
}

QCoro::Task<AudioFocusResult> MprisAudioSessionController::requestFocus() {
    co_return AudioFocusResult::granted;
}

std::shared_ptr<AudioSessionLease>
MprisAudioSessionController::openSession(const AudioSessionMetadata& metadata,
                                         const AudioSessionActions& actions) {
    auto lease = std::make_shared<MprisLease>(*player_);
    // The player is handed a raw pointer, while the shared ownership made here goes to the caller.
    player_->opened(lease.get(), metadata, actions);
    return lease;
}

void MprisAudioSessionController::updateTransport(const AudioSessionTransport& transport) {
    player_->setTransport(transport);
}

} // namespace kestro
