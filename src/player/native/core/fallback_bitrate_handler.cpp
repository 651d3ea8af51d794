/*
 * Estimates the bitrate of local audio files; extractFilePath() decides by extension whether an
 * address qualifies, and calculateBitrate() asks it before looking at the file.
 */
#include "player/native/core/fallback_bitrate_handler.h"

#include <QFileInfo>
#include <QSet>

#include "player/models/media/media_native.h"

namespace kestro::velune {

namespace {
const QSet<QString> kEstimatedExtensions = {
    QStringLiteral("AAC"),  QStringLiteral("M4A"),  QStringLiteral("OGG"),
    QStringLiteral("OPUS"), QStringLiteral("FLAC"),
};
} // namespace

std::optional<QString> FallbackBitrateHandler::extractFilePath(const QString& uri) {
    const UriClass kind = classifyUri(uri);
    if (kind.kind != UriKind::localFile)
        return std::nullopt;
    const QString name = QFileInfo(kind.localPath).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || !kEstimatedExtensions.contains(name.mid(dot + 1).toUpper()))
        return std::nullopt;
    return kind.localPath;
}

QCoro::Task<std::optional<double>>
FallbackBitrateHandler::calculateBitrate(QString uri, std::chrono::microseconds duration) {
    // Fractions are cut off, so 2.9 s divides by 2, and anything under one second leaves below
    // instead of dividing by zero.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
    if (seconds <= 0)
        co_return std::nullopt;
    const std::optional<QString> path = extractFilePath(uri);
    if (!path)
        co_return 0.0;
    const QFileInfo info(*path);
    const qint64 size = info.exists() ? info.size() : 0;
    // A file of 3,000,000 bytes lasting 200 s gives 120,000 bits per second.
    co_return double(size) * 8.0 / double(seconds);
}

} // namespace kestro::velune
