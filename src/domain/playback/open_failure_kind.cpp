/*
 * Turns an open failure into its wire name and its log text by using the enum value as an index
 * into a name table.
 */
#include "domain/playback/open_failure_kind.h"

#include <array>

namespace kestro {

namespace {

// Must keep the enum's order and length: smbUnsupported is 3 and picks the fourth name.
constexpr std::array<const char*, 12> kFailureNames = {
    "sourceMissing",          "sourceError",         "streamServerUnavailable",
    "smbUnsupported",         "playerFailed",        "unsupportedVideoCodec",
    "unrecognizedFormat",     "certificateRejected", "credentialsUnavailable",
    "videoUndecodableSilent", "nothingToPlay",       "fileUnreadable"};

} // namespace

QString toWire(OpenFailureKind kind) {
    // at() throws std::out_of_range for a value past the table.
    return QString::fromLatin1(kFailureNames.at(static_cast<std::size_t>(kind)));
}

QString toString(OpenFailureKind kind) {
    return QStringLiteral("OpenFailureKind.") + toWire(kind);
}

} // namespace kestro
