#pragma once

#include <QString>
#include <chrono>
#include <optional>

namespace kestro {

// The closed vocabularies the analytics send, so a field value never carries free text.

// The wire name of a video output path given by its `MpvVideoOutputPath` name
// ("textureDefault" → "texture_default"); "unknown" when no path has that name.
QString playbackVoWire(const QString& pathName);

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
