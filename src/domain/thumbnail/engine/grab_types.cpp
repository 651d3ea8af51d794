/*
 * Maps the status enum to the names that cross processes and back, through one table. Writing
 * indexes the table by enum value, while reading searches it by text.
 */
#include "domain/thumbnail/engine/grab_types.h"

#include <array>
#include <utility>

namespace kestro {

namespace {

// Rows must stand in the enum's order, because toWire() uses the status value as the row index:
// noVideoTrack is 5 and finds row 5.
constexpr std::array<std::pair<GrabStatus, const char*>, 12> kStatusNames{{
    {GrabStatus::ok, "ok"},
    {GrabStatus::cancelled, "cancelled"},
    {GrabStatus::unrecognizedFormat, "unrecognizedFormat"},
    {GrabStatus::loadFailed, "loadFailed"},
    {GrabStatus::loadTimeout, "loadTimeout"},
    {GrabStatus::noVideoTrack, "noVideoTrack"},
    {GrabStatus::captureTimeout, "captureTimeout"},
    {GrabStatus::endedBeforeFrame, "endedBeforeFrame"},
    {GrabStatus::encodeFailed, "encodeFailed"},
    {GrabStatus::engineUnavailable, "engineUnavailable"},
    {GrabStatus::workerWedged, "workerWedged"},
    {GrabStatus::internalError, "internalError"},
}};

} // namespace

QString toWire(GrabStatus status) {
    return QString::fromLatin1(kStatusNames[static_cast<std::size_t>(status)].second);
}

GrabStatus parseGrabStatus(const QString& name) {
    for (const auto& [status, text] : kStatusNames) {
        if (name == QLatin1String(text))
            return status;
    }
    // An unknown name must end as a failure, so it can't pass for ok.
    return GrabStatus::loadFailed;
}

QString toString(GrabStatus status) {
    return QStringLiteral("GrabStatus.") + toWire(status);
}

} // namespace kestro
