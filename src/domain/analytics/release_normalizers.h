#pragma once

#include <QString>
#include <chrono>
#include <optional>

namespace kestro {

// The closed vocabularies the analytics send, so a field value never carries free text.

// A video output path, as the open result names it.
enum class PlaybackVo {
    videoPlaneEmbed,
    videoPlaneOsd,
    videoPlaneGpu,
    textureEmbed,
    textureOsd,
    textureGpu,
    textureDefault,
    unknown
};
struct PlaybackVoNames {
    // The value whose name is `name` ("textureDefault"); unknown when none is.
    static PlaybackVo forPathName(const QString& name);
};
QString toWire(PlaybackVo vo); // "texture_default"

// Every capital letter becomes "_" and the letter in lower case.
QString snakeCase(const QString& name);

QString sanitizeEngineTag(const QString& tag);
QString normalizeMinorVersion(const QString& version);
QString normalizeVideoCodec(const std::optional<QString>& codec);
QString normalizeHwdec(const std::optional<QString>& hwdec);
QString normalizeAo(const std::optional<QString>& ao);
QString bitDepthWire(std::optional<int> bitDepth);
QString tlsModeWire(const std::optional<QString>& mode);
QString ttffBucket(std::optional<std::chrono::milliseconds> timeToFirstFrame);
// "linux", "android", "ios", "macos" pass; anything else is "other".
QString platformWire(const QString& platform);

} // namespace kestro
