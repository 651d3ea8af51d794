#pragma once

#include <QString>

namespace kestro {

// Why an open did not lead to playback; the order is the failure card's.
enum class OpenFailureKind {
    sourceMissing,
    sourceError,
    streamServerUnavailable,
    smbUnsupported,
    playerFailed,
    unsupportedVideoCodec,
    unrecognizedFormat,
    certificateRejected,
    credentialsUnavailable,
    videoUndecodableSilent,
    nothingToPlay,
    fileUnreadable,
};
QString toWire(OpenFailureKind kind); // "sourceMissing"
// "OpenFailureKind.sourceMissing", as the log prints it.
QString toString(OpenFailureKind kind);

} // namespace kestro
