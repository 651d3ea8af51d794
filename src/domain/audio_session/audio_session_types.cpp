#include "domain/audio_session/audio_session_types.h"

#include "velune/models/value_text.h"

namespace kestro {

QString toName(TransportStatus status) {
    switch (status) {
    case TransportStatus::idle:
        return QStringLiteral("idle");
    case TransportStatus::buffering:
        return QStringLiteral("buffering");
    case TransportStatus::playing:
        return QStringLiteral("playing");
    case TransportStatus::paused:
        return QStringLiteral("paused");
    case TransportStatus::ended:
        return QStringLiteral("ended");
    }
    return {};
}

QString AudioSessionTransport::toString() const {
    return QStringLiteral("AudioSessionTransport(") + toName(status) + QStringLiteral(", ") +
           velune::value_text::of(position) + QStringLiteral(", x") + velune::value_text::of(rate) +
           QStringLiteral(", duration: ") +
           (duration ? velune::value_text::of(*duration) : QStringLiteral("null")) +
           QLatin1Char(')');
}

} // namespace kestro
