#pragma once

#include <QString>
#include <optional>

#include "toolkit/async/shared_future.h"

namespace kestro {
namespace velune {
class MPV;
}

// The versions of the engine this process really loaded, next to the shipped build's record:
// libmpv and FFmpeg come from the system here, so the licences page names what runs.
struct EngineVersions {
    QString mpvVersion;    // libmpv's "mpv-version", e.g. "mpv 0.35.1"
    QString ffmpegVersion; // libmpv's "ffmpeg-version", e.g. "5.1.4-0+deb12u1"

    bool operator==(const EngineVersions&) const = default;
};

// Both versions from a short-lived handle of the library behind `mpv` (blocking: creates and
// initialises a handle that plays nothing, then destroys it). Nothing when libmpv gives no
// handle or either version is blank.
std::optional<EngineVersions> readEngineVersions(const velune::MPV& mpv);

// The loaded libmpv's versions, read once per process off the UI thread; nothing before
// Velune::ensureInitialized found libmpv (asked again on the next call) or when the read fails.
SharedFuture<std::optional<EngineVersions>> loadedEngineVersions();

// The engine's tag from libmpv's "mpv-version": "v0.35.1" for "mpv 0.35.1"; empty when it
// names no release.
QString engineTagOf(const QString& mpvVersion);

// The engine's minor version from a version text: 35 for "mpv 0.35.1" or "mpv v0.38.0-dirty";
// for a build named by its ten-digit commit ("mpv ed162a9101") the minor known for that
// commit; nothing otherwise.
std::optional<int> parseMpvMinor(const QString& version);

} // namespace kestro
