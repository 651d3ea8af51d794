#pragma once

#include <QObject>

#include "domain/audio_session/media_command.h"

namespace kestro {

// Where an open session delivers the commands the platform sends it (lock screen, headset,
// the desktop's media applet and grabbed media keys).
class MediaCommandStream : public QObject {
    Q_OBJECT
signals:
    void commandIssued(const kestro::MediaCommand& command);
};

} // namespace kestro
