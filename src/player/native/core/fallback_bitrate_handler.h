#pragma once

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <optional>

namespace kestro::velune {

// libmpv reports no useful audio bitrate for some local audio files; for those the bitrate is
// estimated from the file's size and the duration.
class FallbackBitrateHandler {
public:
    // The local file's path when it is an AAC, M4A, OGG, OPUS or FLAC file (by extension, any
    // case); nothing otherwise.
    static std::optional<QString> extractFilePath(const QString& uri);
    static bool supported(const QString& uri) { return extractFilePath(uri).has_value(); }
    // Size in bits over the duration's whole seconds; nothing under one second (there is no
    // estimate to make yet), 0.0 when the file cannot be read.
    static QCoro::Task<std::optional<double>> calculateBitrate(QString uri,
                                                               std::chrono::microseconds duration);
};

} // namespace kestro::velune
